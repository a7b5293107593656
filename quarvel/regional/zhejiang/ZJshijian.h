#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"

namespace quarvel {

// The event record window of the Zhejiang meters: reads the last 4 or 10 records
// of one kind and shows one line per record. Opened from the Zhejiang screen,
// which hands over its address header.
class CZJshijian : public screen::Screen {
public:
    static constexpr int kLines = 10;
    static constexpr int kMultiLines = 4;  // lines 1 to 4 hold several lines of text

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;
    QString escapeButton() const override;

    void setHeader(const platform::Bytes& header) { m_header = header; }
    const platform::Bytes& header() const { return m_header; }

    // Reads every record of the chosen kind.
    void read();
    // The window's outcome of a reply frame the check accepted (from its first 0x68).
    void applyReply(const platform::Bytes& frame);

    const QString& line(int index) const { return m_lines[static_cast<std::size_t>(index)]; }
    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }

private:
    // Receives and checks one reply with this window's own failure texts.
    void checkReply();
    void decode(std::uint16_t di, const platform::Bytes& data);

    platform::Bytes m_header;
    int m_kind = 0;
    std::array<QString, kLines> m_lines;
};

// The line text of one event record reply (data after the identifier, offset
// kept); empty when the identifier is none of the listed records or the reply
// is too short. `line` is set to the record's line (0 to 9).
QString ZheJiangEventLine(std::uint16_t di, const platform::Bytes& data, int& line);

}  // namespace quarvel
