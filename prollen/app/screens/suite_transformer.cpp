// The transformer meter's load data of the meter menu.
#include "ProllenSuites.h"
#include "TransformerLoad.h"

namespace prollen {

void registerSuite_transformer(ProllenRegistry& registry) {
    CProllenComm& comm = registry.comm();
    registry.screen(QStringLiteral("负荷数据（配变表）"),
                    [&comm] { return std::make_unique<CTransformerLoad>(comm); });
}

}  // namespace prollen
