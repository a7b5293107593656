/*
 * Builds Prollen's menu bar as one static list and turns it into screen entries for the front
 * ends. The constructor fills the registry through installProllenSuites; after that, each caption
 * maps to a screen factory, a command, or nothing. entries() walks the menu in order and keeps
 * only Screen, Command and Disabled items. An item gets an opener only when it is not Disabled and
 * its caption has a factory or a command. Each opening makes the screen afresh through makeScreen
 * and keeps it in m_open under its caption.
 */
#include "ProllenCatalog.h"

#include "MenuCommands.h"

namespace prollen {

using Kind = MenuItem::Kind;

// The list is built on the first call as a function-local static and returned by reference, so
// every caller shares one list in menu order.
const std::vector<MenuItem>& ProllenMenu() {
    static const QString comms = QStringLiteral("通讯功能");
    static const QString basic = QStringLiteral("基本命令");
    static const QString meter = QStringLiteral("表操作");
    static const QString special = QStringLiteral("特殊命令");
    static const QString help = QStringLiteral("帮助(&H)");
    static const std::vector<MenuItem> menu{
        {comms, QStringLiteral("端口初始化"), QStringLiteral("初始化当前通讯端口"), Kind::Command},
        {comms, QStringLiteral("从站设置"), QStringLiteral("设置从站地址及密码"), Kind::Screen},
        {comms, QStringLiteral("端口设置"), QStringLiteral("设置当前通讯端口参数"), Kind::Screen},
        {comms, QStringLiteral("选项设置"), QStringLiteral("选项设置"), Kind::Screen},
        {comms, QStringLiteral("任意命令"), {}, Kind::Screen},
        {comms, QStringLiteral("退出(&X)"), {}, Kind::Exit},
        {basic, QStringLiteral("广播较时"), QStringLiteral("强制主站.从站时间同步"), Kind::Command},
        {basic, QStringLiteral("写设备地址"), QStringLiteral("设置从站地址码"), Kind::Command},
        {basic, QStringLiteral("更改通讯速率"), QStringLiteral(" 请求用1200bps以外的速率通讯"),
         Kind::Screen},
        {basic, QStringLiteral("修改密码"), QStringLiteral("改变从站当前密码"), Kind::Screen},
        {basic, QStringLiteral("最大需量清零"), QStringLiteral("最大需量清零"), Kind::Command},
        {basic, QStringLiteral("电表清0"), {}, Kind::Command},
        {meter, QStringLiteral("读电量"), {}, Kind::Screen},
        {meter, QStringLiteral("读最大需量"), {}, Kind::Screen},
        {meter, QStringLiteral("读取发生时间"), {}, Kind::Screen},
        {meter, QStringLiteral("读写变量表"), {}, Kind::Screen},
        {meter, QStringLiteral("读写参量表"), {}, Kind::Screen},
        {meter, QStringLiteral("读自定义数据"), {}, Kind::Screen},
        {meter, QStringLiteral("读负荷记录数据"), {}, Kind::Screen},
        {meter, QStringLiteral("负荷数据（西宁表一）"), {}, Kind::Screen},
        {meter, QStringLiteral("负荷数据（西宁表二）"), {}, Kind::Screen},
        {meter, QStringLiteral("负荷数据（配变表）"), {}, Kind::Screen},
        {meter, QStringLiteral("负荷记录数据（配变表）"), {}, Kind::Disabled},
        {special, QStringLiteral("单相表"), {}, Kind::Screen},
        {help, QStringLiteral("帮助主题(&H)"), {}, Kind::HelpTopics},
        {help, QStringLiteral("关于 prollen(&A)..."), {}, Kind::About},
    };
    return menu;
}

// The registry must be filled here, before entries(), command() or makeScreen() look anything up
// in it.
ProllenCatalog::ProllenCatalog(CProllenComm& comm) : m_registry(comm) {
    installProllenSuites(m_registry);
}

// A caption the registry lacks, or one registered only as a screen, gives an empty function.
std::function<void()> ProllenCatalog::command(const QString& caption) const {
    const ProllenRegistry::Registered* found = m_registry.find(caption);
    return found ? found->run : std::function<void()>();
}

std::unique_ptr<screen::Screen> ProllenCatalog::makeScreen(const QString& caption) const {
    const ProllenRegistry::Registered* found = m_registry.find(caption);
    if (!found) return nullptr;
    // When a caption has both a factory and a command, the factory wins; a command alone is
    // wrapped in a screen whose one button runs it.
    if (found->make) return found->make();
    if (found->run) return std::make_unique<CCommandScreen>(caption, found->run);
    return nullptr;
}

std::vector<screen::ScreenEntry> ProllenCatalog::entries() {
    std::vector<screen::ScreenEntry> out;
    for (const MenuItem& item : ProllenMenu()) {
        // Exit, HelpTopics and About items are handled by the front ends and get no entry.
        if (item.kind != Kind::Screen && item.kind != Kind::Command && item.kind != Kind::Disabled)
            continue;
        screen::ScreenEntry entry;
        entry.menu = item.menu;
        entry.caption = item.caption;
        entry.prompt = item.prompt;
        const ProllenRegistry::Registered* found = m_registry.find(item.caption);
        // A Disabled item, or a caption with neither factory nor command, keeps no opener and no
        // persona.
        if (item.kind != Kind::Disabled && found && (found->make || found->run)) {
            const QString caption = item.caption;
            entry.persona = found->persona;
            // The opener captures this, so the catalog must outlive every entry it hands out.
            entry.open = [this, caption] {
                // Assigning to the slot destroys the screen kept from the previous opening of the
                // same caption, so a returned pointer is valid only until that caption opens
                // again.
                auto& slot = m_open[caption];
                slot = makeScreen(caption);
                return slot.get();
            };
        }
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace prollen
