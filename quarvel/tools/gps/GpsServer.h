#pragma once

#include <QString>

#include "common/screen/Screen.h"

namespace quarvel {

// Sets the clock from a GPS time receiver on one of the serial ports: listens at
// the receiver's line settings, checks the record and sets the clock from it, then
// opens the port again with the stored meter settings.
class CGpsServer : public screen::Screen {
public:
    CGpsServer() = default;

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;

    void setTime();

    // The receiver's line settings, given to the port for one listen only.
    static constexpr int kBaud = 4800;
    static constexpr int kDataBits = 8;
    static constexpr int kStopBits = 10;
    static constexpr int kParity = 1;  // none
    static constexpr int kReceiveDelay = 0;
    // Receives tried before giving up on a whole record (a listen that began
    // in the middle of a record gets the next one a second later).
    static constexpr int kListens = 3;

private:
    int m_port = -1;  // 串口1, 串口2; -1 no choice
};

}  // namespace quarvel
