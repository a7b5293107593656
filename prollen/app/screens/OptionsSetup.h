#pragma once

#include <QString>
#include <array>

#include "common/screen/Screen.h"

namespace prollen {

class CProllenComm;

// "选项设置": the RS-485 line control options and the four delays. 确定 stores
// them and keeps the screen open showing what was stored. Each delay takes the
// range in kDelaySettings (ms).
class COptionsSetup : public screen::Screen {
public:
    explicit COptionsSetup(CProllenComm& comm);

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    // Stores the options; false (nothing stored, the range message shown) when a
    // ticked delay is not a number within its range.
    bool confirm();

    // One check box with its field, stored as a C-key and a text key.
    struct Delay {
        const char* caption;
        const char* checkKey;
        const char* textKey;
        const char* defaultText;
        bool enabled = false;
        QString text;
    };

    bool m_useDtr = false;
    int m_dtrLevel = -1;  // 0 高, 1 低, -1 none
    bool m_useRts = false;
    int m_rtsLevel = -1;
    std::array<Delay, 4> m_delays;

private:
    void load();

    CProllenComm& m_comm;
};

}  // namespace prollen
