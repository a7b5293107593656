#pragma once

#include <QString>

#include "common/screen/Screen.h"

namespace prollen {

class CProllenComm;

// "从站设置": the meter address and its three passwords, stored on 确定.
class CSlaveSetup : public screen::Screen {
public:
    explicit CSlaveSetup(CProllenComm& comm);

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    bool confirm();

    QString m_address;
    QString m_password1;
    QString m_password2;
    QString m_password3;

private:
    CProllenComm& m_comm;
};

}  // namespace prollen
