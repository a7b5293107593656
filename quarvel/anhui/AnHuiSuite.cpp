/*
 * Registers the Anhui menu entries and carries values from one screen to the others. All the
 * screens live in one AnHuiScreens object that the registry keeps, so each entry's open callback
 * hands back the same screen every time and its fields last between openings. 特殊功能 is the source:
 * when it closes, its address (passed through handOverAddress) and both passwords go into the
 * registry's shared texts. The other entries read those texts as they open: 综合信息 takes all three,
 * the set-up screens take the address and the level-two password, and the reading screens take the
 * address only.
 */
#include "AnHuiSuite.h"

#include <utility>

#include "AnHuiReadWindows.h"
#include "AnHuiShiDuanFeiLv.h"
#include "AnHuiShowCode.h"
#include "AnHuiTeShuGongNeng.h"
#include "AnHuiTiaoXingMa.h"
#include "AnHuiZhongHeXingXi.h"
#include "common/screen/SuiteRegistry.h"
#include "quarvel/link/MeterCodec.h"

namespace quarvel {

namespace {

const QString kPersona = QStringLiteral("anhui");
constexpr int kAddressLength = 12;

// The persistent Anhui screens: built with the catalog, so their entries survive
// between openings.
struct AnHuiScreens {
    CAnHuiTeShuGongNeng teShuGongNeng;
    CAnHuiZhongHeXingXi zhongHeXingXi;
    CAnHuiRiShiDuanFeiLvDianLiang riShiDuanFeiLvDianLiang;
    CAnHuiDianLiangQingLingJiLu dianLiangQingLingJiLu;
    CAnHuiZuiDaXuLiangQingLingJiLv zuiDaXuLiangQingLingJiLv;
    CAnHuiZuiDaXuLiangXingXi zuiDaXuLiangXingXi;
    CAnHuiDuanXiangXingXi duanXiangXingXi;
    CAnHuiDuanLiuXingXi duanLiuXingXi;
    CAnHuiYouGongXingXi youGongXingXi;
    CAnHuiWuGongXingXi wuGongXingXi;
    CAnHuiDianYaXingXi dianYaXingXi;
    CAnHuiDianLiSunShiLiang dianLiSunShiLiang;
    CAnHuiShiDuanFeiLv shiDuanFeiLv;
    CAnHuiShowCode showCode;
    CAnHuiTiaoXingMa tiaoXingMa;
};

}  // namespace

// Pads with A in front to twelve characters, so "12345678" becomes "AAAA12345678".
QString handOverAddress(const QString& address) {
    return PadLeft(address, kAddressLength, QLatin1Char('A'));
}

void registerSuite_anhui(screen::SuiteRegistry& registry) {
    // The callbacks below capture this reference, and the registry as a pointer, so they stay
    // valid only while the registry that keeps the screens lives.
    AnHuiScreens& screens = registry.keep<AnHuiScreens>();
    screen::SuiteRegistry* shared = &registry;

    registry.add(screen::ScreenEntry{
        .menu = kAnhuiMenu,
        .caption = kSpecialCaption,
        .prompt = QStringLiteral("包括广播校时、写设备地址、更改通信速率"),
        .open = [&screens] { return &screens.teShuGongNeng; },
        .closed =
            [&screens, shared](screen::Screen*) {
                // Reads from the kept screen object itself rather than from the Screen pointer the
                // callback receives.
                const CAnHuiTeShuGongNeng& closed = screens.teShuGongNeng;
                // Only the address is padded; the passwords are passed on as typed.
                shared->shared(kSharedAddressKey) = handOverAddress(closed.address());
                shared->shared(kSharedPassword1Key) = closed.password1();
                shared->shared(kSharedPassword2Key) = closed.password2();
            },
        .persona = kPersona,
    });
    registry.add(screen::ScreenEntry{
        .menu = kAnhuiMenu,
        .caption = kInfoCaption,
        .prompt = QStringLiteral("包括日期、时间、状态字、显示数据等"),
        .open =
            [&screens, shared] {
                CAnHuiZhongHeXingXi& screen = screens.zhongHeXingXi;
                // The shared texts are read at each opening, so the screen gets whatever 特殊功能 left
                // at its last close.
                screen.setSharedAddress(shared->sharedText(kSharedAddressKey));
                screen.setSharedPassword1(shared->sharedText(kSharedPassword1Key));
                screen.setSharedPassword2(shared->sharedText(kSharedPassword2Key));
                return &screen;
            },
        .closed = {},
        .persona = kPersona,
    });

    // The three set-up windows get the shared address and level-two password.
    auto setUp = [&registry, shared](const char* caption, const char* prompt, auto* screen) {
        registry.add(screen::ScreenEntry{
            .menu = kAnhuiMenu,
            .caption = QString::fromUtf8(caption),
            .prompt = QString::fromUtf8(prompt),
            .open =
                [screen, shared] {
                    screen->setSharedAddress(shared->sharedText(kSharedAddressKey));
                    screen->setSharedPassword2(shared->sharedText(kSharedPassword2Key));
                    return screen;
                },
            .closed = {},
            .persona = kPersona,
        });
    };
    setUp("时段费率(&S)", "包括年时区表、日时段表、费率数等", &screens.shiDuanFeiLv);

    // The reading windows: each gets the shared address before it opens.
    const std::pair<const char*, anhui::CAnHuiReadScreen*> readers[] = {
        {"日时段费率表切换电量记录(R)", &screens.riShiDuanFeiLvDianLiang},
        {"电量清零记录(&D)", &screens.dianLiangQingLingJiLu},
        {"最大需量清零记录(&J)", &screens.zuiDaXuLiangQingLingJiLv},
        {"最大需量信息(&I)", &screens.zuiDaXuLiangXingXi},
        {"断相信息(&O)", &screens.duanXiangXingXi},
        {"断流信息(&P)", &screens.duanLiuXingXi},
        {"有功信息(&Y)", &screens.youGongXingXi},
        {"无功信息(&W)", &screens.wuGongXingXi},
        {"电压信息(&V)", &screens.dianYaXingXi},
        {"电力瞬时量(&L)", &screens.dianLiSunShiLiang},
    };
    // All readers are held through the common anhui::CAnHuiReadScreen base, so one loop can
    // register them and set their address.
    for (const auto& entry : readers) {
        // A plain copy: structured bindings cannot be captured by every compiler we build with.
        const auto reader = entry.second;
        const char* caption = entry.first;
        registry.add(screen::ScreenEntry{
            .menu = kAnhuiMenu,
            .caption = QString::fromUtf8(caption),
            .prompt = {},
            .open =
                [reader, shared] {
                    reader->setSharedAddress(shared->sharedText(kSharedAddressKey));
                    return reader;
                },
            .closed = {},
            .persona = kPersona,
        });
    }
    // These two set-up entries come after the readers and have no prompt text.
    setUp("手动、自动选择显示数据域(&X)", "", &screens.showCode);
    setUp("产品条形码(&M)", "", &screens.tiaoXingMa);
}

}  // namespace quarvel
