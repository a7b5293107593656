#include "Modbus1.h"
#include "common/screen/SuiteRegistry.h"

namespace quarvel {

// The Modbus reader lives as long as the main view: boxes and values persist.
void registerSuite_modbus(screen::SuiteRegistry& registry) {
    CModbus1& screen = registry.keep<CModbus1>();
    registry.add(screen::ScreenEntry{
        .menu = QStringLiteral("Mod_bus(&M)"),
        .caption = QStringLiteral("埃塞俄比亚表(&A)"),
        .prompt = {},
        .open = [&screen] { return &screen; },
        .closed = {},
        .persona = QStringLiteral("modbus"),
    });
}

}  // namespace quarvel
