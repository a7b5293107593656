#pragma once

#include <array>
#include <cstdint>

#include "DataScreen.h"

namespace prollen {

// "读电量", "读最大需量", "读取发生时间": one month's register per tariff and the
// total, active or reactive, by direction or quadrant; one ReadData per ticked item.
class CRegisterReads : public screen::Screen {
public:
    enum class Kind { Energy, Demand, DemandTime };
    static constexpr int kTariffs = 14;
    // Direction choices: 正向, 反向, then quadrants 1 to 4.
    static constexpr int kForward = 0;
    static constexpr int kFirstQuadrant = 2;
    static constexpr int kActive = 0;
    static constexpr int kReactive = 1;

    CRegisterReads(CProllenComm& comm, Kind kind);

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;
    QString itemName(std::uint16_t identifier) const override;

    void read();
    // The identifier of item `item` (0 the total, 1..14 the tariffs) for the
    // current choices; 0 for a quadrant with 有功, which has none.
    std::uint16_t identifier(int item) const;

    int m_month = 0;
    int m_type = kActive;
    int m_direction = kForward;
    std::array<bool, kTariffs> m_tariffTicks{};
    bool m_totalTick = true;
    std::array<QString, kTariffs> m_tariffs;
    QString m_total;

private:
    void typeEdited();
    void directionEdited();

    CProllenComm& m_comm;
    Kind m_kind;
};

}  // namespace prollen
