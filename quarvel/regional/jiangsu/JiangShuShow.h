#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "common/screen/Screen.h"

namespace quarvel {

// The Jiangsu display window: broadcasts one command that makes every meter on
// the line show the chosen item for one display cycle. Made afresh at each opening.
class CJiangShuShow : public screen::Screen {
public:
    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    QString escapeButton() const override;
    // What this window's frames are for a traffic decoding: 0x0F is its display
    // broadcast, not a password change. Empty for other codes.
    QString functionName(std::uint8_t function) const;

    // Sends the display command once (no meter answers a broadcast).
    void send();

    int choice() const { return m_choice; }
    void setChoice(int choice) { m_choice = choice; }

private:
    int m_choice = 0;  // the choice code: 0x00 日期 .. 0x14 清零次数
};

}  // namespace quarvel
