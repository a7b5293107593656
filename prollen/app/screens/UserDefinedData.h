#pragma once

#include <array>
#include <cstdint>

#include "DataScreen.h"

namespace prollen {

// "读自定义数据": up to ten most recent occurrences of one of 39 event kinds.
class CUserDefinedData : public screen::Screen {
public:
    static constexpr int kKinds = 39;
    static constexpr int kOccurrences = 10;

    explicit CUserDefinedData(CProllenComm& comm);

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    void read();
    void tickAll(bool ticked);
    // Identifier of occurrence n (1 .. 10) of event kind k (0 .. 38).
    static std::uint16_t identifier(int kind, int occurrence);
    static QStringList kindNames();

    int m_kind = -1;  // none selected counts as the first kind
    std::array<bool, kOccurrences> m_ticks{};
    std::array<QString, kOccurrences> m_times;    // wide field
    std::array<QString, kOccurrences> m_values;   // first narrow field
    std::array<QString, kOccurrences> m_failure;  // second narrow field: "无" on failure

private:
    CProllenComm& m_comm;
};

}  // namespace prollen
