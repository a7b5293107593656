#pragma once

#include <array>

#include "DataScreen.h"

namespace prollen {

// "负荷数据（配变表）": the daily extremes record of one of the last forty days,
// one kind of load data in four fields and the single instantaneous items of a
// distribution-transformer meter, one ReadData per item.
class CTransformerLoad : public screen::Screen {
public:
    static constexpr int kDays = 40;       // 当日, 上1日 … 上39日
    static constexpr int kKinds = 24;      // the load-data list
    static constexpr int kRows = 4;        // 电压, 电流, 有功功率, 无功功率
    static constexpr int kPairs = 4;       // A相, B相, C相, then 总电流 or 温度
    static constexpr int kPlaces = 56;     // two-byte values of a daily record
    static constexpr int kLoadFields = 4;  // A相, B相, C相, 供电可靠率
    enum Grid : int { Upper, Lower };      // maxima, minima
    enum Row : int { Voltage, Current, Active, Reactive };
    enum Slot : int { Value, Time };
    enum Single : int {
        DeviationA,
        DeviationB,
        DeviationC,
        OverA,
        OverB,
        OverC,
        OverTotal,
        Frequency,
        Temperature,
        Unbalance,
        kSingles
    };

    explicit CTransformerLoad(CProllenComm& comm);

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;
    QString itemName(std::uint16_t identifier) const override;

    void read();

    // The daily record's fields: [grid][row][pair][value or time].
    using Cells = std::array<std::array<std::array<QString, 2>, kPairs>, kRows>;
    std::array<Cells, 2> m_grids;
    bool m_dailyTick = false;
    int m_day = -1;  // -1: no day chosen
    bool m_loadTick = false;
    int m_kind = -1;  // -1: no kind chosen
    std::array<QString, kLoadFields> m_load;
    std::array<bool, kSingles> m_singleTicks{};
    std::array<QString, kSingles> m_singles;

private:
    CProllenComm& m_comm;
};

}  // namespace prollen
