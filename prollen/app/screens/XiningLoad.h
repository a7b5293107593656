#pragma once

#include <array>
#include <cstdint>

#include "DataScreen.h"

namespace prollen {

// "负荷数据（西宁表一）": load rates, unbalance, voltage qualification, extremes
// and minimum demand of the Xining meter, one ReadData per ticked item.
class CXiningLoadOne : public screen::Screen {
public:
    static constexpr int kItems = 13;
    static constexpr int kFields = 36;
    // Item indexes of the items with a choice.
    static constexpr int kQualification = 8;
    static constexpr int kExtremes = 9;

    explicit CXiningLoadOne(CProllenComm& comm);

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    void read();
    // The identifier and data length item `item` reads with the current choices.
    std::uint16_t identifier(int item) const;
    int length(int item) const;

    std::array<bool, kItems> m_ticks{};
    int m_month = 0;    // 电压合格率: 本月, 上月
    int m_extreme = 0;  // the list of twelve kinds
    std::array<QString, kFields> m_fields;

private:
    CProllenComm& m_comm;
};

// "负荷数据（西宁表二）": the hourly voltage, current or neutral current of one day.
class CXiningLoadTwo : public screen::Screen {
public:
    static constexpr int kHours = 24;

    explicit CXiningLoadTwo(CProllenComm& comm);

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    void read();
    std::uint16_t identifier() const;
    int length() const;

    int m_day = 0;   // 5日, 15日, 25日
    int m_data = 0;  // 电压, 电流, 中线性电流
    std::array<std::array<QString, 3>, kHours> m_values;  // [hour][phase]

private:
    CProllenComm& m_comm;
};

}  // namespace prollen
