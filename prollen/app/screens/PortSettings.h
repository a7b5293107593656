#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "common/screen/Screen.h"

namespace prollen {

class CProllenComm;

// "端口设置": port, data bits, stop bits, rate and parity of section "test";
// on 确定 stores the chosen values and offers to reopen the port.
class CPortSettings : public screen::Screen {
public:
    explicit CPortSettings(CProllenComm& comm);

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    bool confirm();

    // Index of the chosen entry in each group; -1 none.
    int m_port = -1;
    int m_dataBits = -1;
    int m_stopBits = -1;
    int m_baud = -1;
    int m_parity = -1;
    // The device each of COM1..COM4 means (section "test", keys "COM1".."COM4").
    std::array<QString, 4> m_devices;
    // The serial devices present, looked up once per opening (not at every
    // rebuild of the controls).
    std::optional<QStringList> m_present;

private:
    CProllenComm& m_comm;
};

}  // namespace prollen
