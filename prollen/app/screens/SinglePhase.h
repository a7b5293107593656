#pragma once

#include <QString>

#include "common/screen/Screen.h"

namespace prollen {

class CProllenComm;

// The simulated-meter persona of the single-phase screen in demo mode.
inline const QString kSinglePhasePersona = QStringLiteral("single-phase");

// "单相表": the single-phase meter's current reading and status word, its relay
// control flag, the energy start reading and the device address. 确定 stores the
// address as DZY and DEVICE, then runs the ticked items in order.
class CSinglePhase : public screen::Screen {
public:
    static constexpr int kClose = 0;  // 合闸
    static constexpr int kOpen = 1;   // 拉闸

    explicit CSinglePhase(CProllenComm& comm);

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    void confirm();

    QString m_address;
    bool m_readReading = false;
    QString m_reading;
    bool m_readStatus = false;
    QString m_status;
    bool m_writeFlag = false;
    int m_relay = kClose;
    QString m_flag;
    bool m_setStart = false;
    QString m_start;
    bool m_writeAddress = false;

private:
    void writeFlag();
    void setStart();
    void writeAddress();
    // Empty data item or characters that are not hexadecimal digits: the user is
    // told (naming the field) and false is returned.
    bool dataItemUsable(const QString* field, bool evenLength);

    CProllenComm& m_comm;
};

}  // namespace prollen
