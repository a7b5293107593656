#include "AnHuiSuite.h"

#include "AnHuiTeShuGongNeng.h"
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
};

}  // namespace

QString handOverAddress(const QString& address) {
    return PadLeft(address, kAddressLength, QLatin1Char('A'));
}

void registerSuite_anhui(screen::SuiteRegistry& registry) {
    AnHuiScreens& screens = registry.keep<AnHuiScreens>();
    screen::SuiteRegistry* shared = &registry;

    registry.add(screen::ScreenEntry{
        .menu = kAnhuiMenu,
        .caption = kSpecialCaption,
        .prompt = QStringLiteral("包括广播校时、写设备地址、更改通信速率"),
        .open = [&screens] { return &screens.teShuGongNeng; },
        .closed =
            [&screens, shared](screen::Screen*) {
                const CAnHuiTeShuGongNeng& closed = screens.teShuGongNeng;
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
                screen.setSharedAddress(shared->sharedText(kSharedAddressKey));
                screen.setSharedPassword1(shared->sharedText(kSharedPassword1Key));
                screen.setSharedPassword2(shared->sharedText(kSharedPassword2Key));
                return &screen;
            },
        .closed = {},
        .persona = kPersona,
    });
}

}  // namespace quarvel
