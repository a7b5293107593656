#include "QuarvelScreens.h"

#include "CommDlg1.h"
#include "common/platform/UserHost.h"
#include "quarvel/anhui/AnHuiTeShuGongNeng.h"
#include "quarvel/anhui/AnHuiZhongHeXingXi.h"
#include "quarvel/link/Communication.h"

// To add a built screen: include its header, give it a member in Persistent (or
// make it in its entry for afresh screens), and give its entry an open function.

namespace quarvel {

using screen::Screen;
using screen::ScreenEntry;

namespace {
constexpr int kAddressLength = 12;
const QString kProtocolMenu = QStringLiteral("通信协议(&T)");
const QString kModbusMenu = QStringLiteral("Mod_bus(&M)");
const QString kViewMenu = QStringLiteral("查看(&V)");

ScreenEntry notBuilt(const QString& menu, const QString& caption, const QString& prompt = {}) {
    return ScreenEntry{.menu = menu, .caption = caption, .prompt = prompt};
}
}  // namespace

QString handOverAddress(const QString& address) {
    QString padded = address;
    while (padded.size() < kAddressLength) padded.prepend(QLatin1Char('A'));
    return padded;
}

// The persistent screens, built with the catalog.
struct QuarvelScreens::Persistent {
    CAnHuiTeShuGongNeng teShuGongNeng;
    CAnHuiZhongHeXingXi zhongHeXingXi;
};

QuarvelScreens::QuarvelScreens() : m_screens(std::make_unique<Persistent>()) {}

QuarvelScreens::~QuarvelScreens() = default;

std::vector<ScreenEntry> QuarvelScreens::entries() {
    std::vector<ScreenEntry> list;
    list.push_back(ScreenEntry{
        .menu = kSettingsMenu,
        .caption = kSettingsCaption,
        .prompt = {},
        .open =
            [this] {
                m_fresh = std::make_unique<CCommDlg1>();
                return m_fresh.get();
            },
        .closed =
            [](Screen* shown) {
                auto* dialog = static_cast<CCommDlg1*>(shown);
                if (!dialog->confirmed()) return;
                const bool opened = g_comm->OpenPort();
                g_comm->host().message(opened ? QStringLiteral("串口初始化成功！")
                                              : QStringLiteral("串口初始化失败！"));
            },
    });

    list.push_back(notBuilt(kProtocolMenu, QStringLiteral("上海协议")));
    list.push_back(
        notBuilt(kProtocolMenu, QStringLiteral("上海协议2(&S)"), QStringLiteral("上海通信协议")));
    list.push_back(notBuilt(kProtocolMenu, QStringLiteral("浙江协议(单相表)(&Z)"),
                            QStringLiteral("浙江复费费通信规约测试")));
    list.push_back(notBuilt(kProtocolMenu, QStringLiteral("长沙澄岭表规约(&C)"),
                            QStringLiteral("长沙澄岭三相表（非通用表）通信规约测试")));
    list.push_back(notBuilt(kProtocolMenu, QStringLiteral("江苏协议(单相表)(&J)"),
                            QStringLiteral("江苏单相表部分的测试")));
    list.push_back(
        notBuilt(kProtocolMenu, QStringLiteral("江苏显示扩展"),
                 QStringLiteral("广播命令，电表收到命令会显示所选择项目，显示时间为循显时间")));

    list.push_back(ScreenEntry{
        .menu = kAnhuiMenu,
        .caption = kSpecialCaption,
        .prompt = QStringLiteral("包括广播校时、写设备地址、更改通信速率"),
        .open = [this] { return &m_screens->teShuGongNeng; },
        .closed =
            [this](Screen*) {
                const CAnHuiTeShuGongNeng& closed = m_screens->teShuGongNeng;
                m_sharedAddress = handOverAddress(closed.address());
                m_sharedPassword1 = closed.password1();
                m_sharedPassword2 = closed.password2();
            },
    });
    list.push_back(ScreenEntry{
        .menu = kAnhuiMenu,
        .caption = kInfoCaption,
        .prompt = QStringLiteral("包括日期、时间、状态字、显示数据等"),
        .open =
            [this] {
                CAnHuiZhongHeXingXi& screen = m_screens->zhongHeXingXi;
                screen.setSharedAddress(m_sharedAddress);
                screen.setSharedPassword1(m_sharedPassword1);
                screen.setSharedPassword2(m_sharedPassword2);
                return &screen;
            },
    });
    list.push_back(notBuilt(kAnhuiMenu, QStringLiteral("时段费率(&S)"),
                            QStringLiteral("包括年时区表、日时段表、费率数等")));
    list.push_back(notBuilt(kAnhuiMenu, QStringLiteral("日时段费率表切换电量记录(R)"),
                            QStringLiteral("不含公共假日和厂休费率表")));
    for (const char* caption :
         {"电量清零记录(&D)", "最大需量清零记录(&J)", "最大需量信息(&I)", "断相信息(&O)",
          "断流信息(&P)", "有功信息(&Y)", "无功信息(&W)", "电压信息(&V)", "电力瞬时量(&L)",
          "手动、自动选择显示数据域(&X)", "产品条形码(&M)"})
        list.push_back(notBuilt(kAnhuiMenu, QString::fromUtf8(caption)));

    list.push_back(notBuilt(
        kModbusMenu, QStringLiteral("埃塞俄比亚表(&A)"),
        QStringLiteral("03命令，抄读电表的寄存器数据，包括电量、功率、电压、电流及最大需量")));

    list.push_back(
        notBuilt(kViewMenu, QStringLiteral("GPS对时"), QStringLiteral("通过串口与GPS对时")));
    list.push_back(notBuilt(kViewMenu, QStringLiteral("比较时钟"),
                            QStringLiteral("645协议抄读，与计算机进行时钟比较")));
    return list;
}

}  // namespace quarvel
