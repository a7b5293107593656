#pragma once

#include <array>

#include "DataScreen.h"
#include "prollen/link/LoadRecord.h"

namespace prollen {

// "读负荷记录数据": one load-record block by ReadBlock, split at its separators;
// the record's time replaces the given time, so the next read asks for it again.
class CLoadRecordScreen : public screen::Screen {
public:
    enum Option { kGivenTime, kCurrent, kLatest, kEarliest };

    explicit CLoadRecordScreen(CProllenComm& comm);

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    void read();
    // The selector of the chosen option (DI0 DI1 01, then mm hh DD MM for a given time).
    Bytes selector() const;

    int m_option = kGivenTime;
    QString m_time;  // MMDDhhmm
    std::array<QString, kLoadFieldCount> m_fields;

private:
    void fillAll(const QString& text);

    CProllenComm& m_comm;
};

}  // namespace prollen
