// The data screens of the meter menu: registers, variable table, event records
// and load records.
#include "LoadRecordScreen.h"
#include "ProllenSuites.h"
#include "RegisterReads.h"
#include "UserDefinedData.h"
#include "VariableTable.h"
#include "XiningLoad.h"

namespace prollen {

// Registers the data screens by caption. Each factory captures comm by reference, so the
// registry's comm must outlive every factory, and each call to a factory builds a new screen.
void registerSuite_data(ProllenRegistry& registry) {
    CProllenComm& comm = registry.comm();
    using Kind = CRegisterReads::Kind;
    const std::pair<const char16_t*, Kind> registers[] = {
        {u"读电量", Kind::Energy}, {u"读最大需量", Kind::Demand}, {u"读取发生时间", Kind::DemandTime}};
    for (const auto& entry : registers) {
        // kind is copied into each lambda, so every register entry keeps its own kind after the
        // loop ends. 读电量, 读最大需量 and 读取发生时间 open the same class with different kinds.
        const Kind kind = entry.second;
        registry.screen(QString::fromUtf16(entry.first),
                        [&comm, kind] { return std::make_unique<CRegisterReads>(comm, kind); });
    }
    registry.screen(QStringLiteral("读写变量表"),
                    [&comm] { return std::make_unique<CVariableTable>(comm); });
    registry.screen(QStringLiteral("读自定义数据"),
                    [&comm] { return std::make_unique<CUserDefinedData>(comm); });
    registry.screen(QStringLiteral("读负荷记录数据"),
                    [&comm] { return std::make_unique<CLoadRecordScreen>(comm); });
    registry.screen(QStringLiteral("负荷数据（西宁表一）"),
                    [&comm] { return std::make_unique<CXiningLoadOne>(comm); });
    registry.screen(QStringLiteral("负荷数据（西宁表二）"),
                    [&comm] { return std::make_unique<CXiningLoadTwo>(comm); });
}

}  // namespace prollen
