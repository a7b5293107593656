#pragma once

#include <QString>

#include "common/screen/Screen.h"

namespace prollen {

class CProllenComm;

// "更改密码": changes one of the meter's three passwords with the password above it.
class CPasswordChange : public screen::Screen {
public:
    explicit CPasswordChange(CProllenComm& comm);

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    void confirm();

    QString m_superior;
    QString m_newPassword;
    int m_class = 0;  // 0 最高, 1 编程, 2 清需量

private:
    CProllenComm& m_comm;
};

}  // namespace prollen
