// Registers the Shanghai protocol screens (persona "shanghai").
#include "Shanghai1.h"
#include "Shanghai2.h"
#include "common/screen/SuiteRegistry.h"

namespace quarvel {

void registerSuite_shanghai(screen::SuiteRegistry& registry) {
    // The open lambda captures the reference keep returns, so every opening of this entry hands
    // back the same CShanghai1 object rather than a new one.
    CShanghai1& first = registry.keep<CShanghai1>();
    registry.add(screen::ScreenEntry{
        .menu = QStringLiteral("通信协议(&T)"),
        .caption = QStringLiteral("上海协议"),
        .prompt = {},
        .open = [&first] { return &first; },
        .closed = {},
        .persona = QStringLiteral("shanghai"),
    });
    // Both entries share the menu and the persona; only this one has a prompt, and it likewise
    // reopens a single kept CShanghai2.
    CShanghai2& second = registry.keep<CShanghai2>();
    registry.add(screen::ScreenEntry{
        .menu = QStringLiteral("通信协议(&T)"),
        .caption = QStringLiteral("上海协议2(&S)"),
        .prompt = QStringLiteral("上海通信协议"),
        .open = [&second] { return &second; },
        .closed = {},
        .persona = QStringLiteral("shanghai"),
    });
}

}  // namespace quarvel
