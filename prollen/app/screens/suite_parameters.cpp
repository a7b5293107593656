// The parameter tables of the meter menu: the tariff calendar and the two
// screens of further parameters opened from it.
#include "ParameterTables.h"
#include "ProllenSuites.h"

namespace prollen {

void registerSuite_parameters(ProllenRegistry& registry) {
    CProllenComm& comm = registry.comm();
    registry.screen(QStringLiteral("读写参量表"),
                    [&comm] { return std::make_unique<CParameterCalendar>(comm); });
}

}  // namespace prollen
