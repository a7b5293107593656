/*
 * Defines Quarvel's menu commands and the catalog of screens behind them. QuarvelMenu lists every
 * command in menu order with its prompt, whether or not a screen exists for it. The constructor
 * registers the shell's own settings screen, and then every suite's screens, in one SuiteRegistry.
 * entries() has the registry lay those registrations out over the menu list.
 */
#include "QuarvelScreens.h"

#include "CommDlg1.h"
#include "QuarvelSuites.h"
#include "common/platform/UserHost.h"
#include "quarvel/link/Communication.h"

namespace quarvel {

using screen::Screen;
using screen::ScreenEntry;

namespace {
const QString kProtocolMenu = QStringLiteral("通信协议(&T)");
const QString kModbusMenu = QStringLiteral("Mod_bus(&M)");
const QString kViewMenu = QStringLiteral("查看(&V)");

// The entry gets only its menu, caption and prompt; open, closed and persona keep their defaults.
ScreenEntry slot(const QString& menu, const QString& caption, const QString& prompt = {}) {
    return ScreenEntry{.menu = menu, .caption = caption, .prompt = prompt};
}
}  // namespace

std::vector<ScreenEntry> QuarvelMenu() {
    std::vector<ScreenEntry> menu{
        slot(kSettingsMenu, kSettingsCaption),
        slot(kProtocolMenu, QStringLiteral("上海协议")),
        slot(kProtocolMenu, QStringLiteral("上海协议2(&S)"), QStringLiteral("上海通信协议")),
        slot(kProtocolMenu, QStringLiteral("浙江协议(单相表)(&Z)"),
             QStringLiteral("浙江复费费通信规约测试")),
        slot(kProtocolMenu, QStringLiteral("长沙澄岭表规约(&C)"),
             QStringLiteral("长沙澄岭三相表（非通用表）通信规约测试")),
        slot(kProtocolMenu, QStringLiteral("江苏协议(单相表)(&J)"),
             QStringLiteral("江苏单相表部分的测试")),
        slot(kProtocolMenu, QStringLiteral("江苏显示扩展"),
             QStringLiteral("广播命令，电表收到命令会显示所选择项目，显示时间为循显时间")),
        slot(kAnhuiMenu, kSpecialCaption, QStringLiteral("包括广播校时、写设备地址、更改通信速率")),
        slot(kAnhuiMenu, kInfoCaption, QStringLiteral("包括日期、时间、状态字、显示数据等")),
        slot(kAnhuiMenu, QStringLiteral("时段费率(&S)"),
             QStringLiteral("包括年时区表、日时段表、费率数等")),
        slot(kAnhuiMenu, QStringLiteral("日时段费率表切换电量记录(R)"),
             QStringLiteral("不含公共假日和厂休费率表")),
    };
    // These Anhui commands have no prompt and are appended in this order after the four above.
    // fromUtf8 is needed because the captions are plain char literals.
    for (const char* caption :
         {"电量清零记录(&D)", "最大需量清零记录(&J)", "最大需量信息(&I)", "断相信息(&O)",
          "断流信息(&P)", "有功信息(&Y)", "无功信息(&W)", "电压信息(&V)", "电力瞬时量(&L)",
          "手动、自动选择显示数据域(&X)", "产品条形码(&M)"})
        menu.push_back(slot(kAnhuiMenu, QString::fromUtf8(caption)));
    menu.push_back(slot(
        kModbusMenu, QStringLiteral("埃塞俄比亚表(&A)"),
        QStringLiteral("03命令，抄读电表的寄存器数据，包括电量、功率、电压、电流及最大需量")));
    menu.push_back(slot(kViewMenu, QStringLiteral("GPS对时"), QStringLiteral("通过串口与GPS对时")));
    menu.push_back(slot(kViewMenu, QStringLiteral("比较时钟"),
                        QStringLiteral("645协议抄读，与计算机进行时钟比较")));
    return menu;
}

QuarvelScreens::QuarvelScreens() {
    // The shell's own screen: the communication settings, made afresh at each opening.
    m_registry.add(ScreenEntry{
        .menu = kSettingsMenu,
        .caption = kSettingsCaption,
        .prompt = {},
        .open =
            [this] {
                // Each opening replaces m_fresh, which destroys the dialog of the previous
                // opening; the pointer returned stays valid until the next opening.
                m_fresh = std::make_unique<CCommDlg1>();
                return m_fresh.get();
            },
        .closed =
            [](Screen* shown) {
                // The cast holds because this entry's open always makes a CCommDlg1.
                auto* dialog = static_cast<CCommDlg1*>(shown);
                // A dialog closed without confirming leaves the port as it was; a confirmed one
                // reopens it and reports whether that worked.
                if (!dialog->confirmed()) return;
                const bool opened = g_comm->OpenPort();
                g_comm->host().message(opened ? QStringLiteral("串口初始化成功！")
                                              : QStringLiteral("串口初始化失败！"));
            },
        .persona = {},
    });
    // The settings screen is registered ahead of every suite's screens.
    installQuarvelSuites(m_registry);
}

QuarvelScreens::~QuarvelScreens() = default;

std::vector<ScreenEntry> QuarvelScreens::entries() {
    // Screens are matched against QuarvelMenu's list, so the menu order comes from there rather
    // than from the order of registration.
    return m_registry.arrange(QuarvelMenu());
}

}  // namespace quarvel
