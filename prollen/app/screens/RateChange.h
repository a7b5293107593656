#pragma once

#include "common/screen/Screen.h"

namespace prollen {

class CProllenComm;

// "更改通讯速率": asks the meter to change its rate, then follows with the port.
class CRateChange : public screen::Screen {
public:
    explicit CRateChange(CProllenComm& comm);

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    void confirm();

    int m_rate = 2;             // index into 300, 600, 1200, 2400, 4800, 9600
    bool m_autoFollow = false;  // shown and kept; no action uses it

private:
    CProllenComm& m_comm;
};

}  // namespace prollen
