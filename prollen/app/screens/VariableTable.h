#pragma once

#include <array>

#include "DataScreen.h"

namespace prollen {

// "读写变量表": phase-failure records, instantaneous values and programming
// records, one ReadData per ticked box, grid rows A, B, C, total, then single items.
class CVariableTable : public screen::Screen {
public:
    static constexpr int kRows = 12;
    static constexpr int kColumns = 4;
    static constexpr int kSingles = 7;

    explicit CVariableTable(CProllenComm& comm);

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;
    QString itemName(std::uint16_t identifier) const override;

    void read();
    // Ticks (or clears) every box but those of 全失压时间 and 失流时间.
    void tickAll(bool ticked);

    std::array<std::array<bool, kColumns>, kRows> m_gridTicks{};
    std::array<std::array<QString, kColumns>, kRows> m_grid;
    std::array<bool, kSingles> m_singleTicks{};
    std::array<QString, kSingles> m_singles;

private:
    CProllenComm& m_comm;
};

}  // namespace prollen
