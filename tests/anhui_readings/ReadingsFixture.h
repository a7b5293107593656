#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "quarvel/anhui/AnHuiReadWindows.h"
#include "tests/anhui/AnHuiFixture.h"

namespace readings_test {

using anhui_test::AnHuiFixture;
using anhui_test::ScreenDriver;
using platform::Bytes;
using Frames = std::vector<Bytes>;

inline QString U(const char* text) {
    return QString::fromUtf8(text);
}

// A read request to the wildcard address as the meter hears it: 68, AA x 6, 68,
// 01, 02, DI0 + 33, DI1 + 33, checksum, 16.
inline Bytes ReadFrame(std::uint8_t di0Wire, std::uint8_t di1Wire, std::uint8_t checksum) {
    return {0x68, 0xAA, 0xAA, 0xAA,    0xAA,    0xAA,     0xAA,
            0x68, 0x01, 0x02, di0Wire, di1Wire, checksum, 0x16};
}

// The identifiers of read requests, in order.
inline std::vector<std::uint16_t> SentCodes(const Frames& requests) {
    std::vector<std::uint16_t> codes;
    for (const Bytes& f : requests)
        if (f.size() >= 12)
            codes.push_back(
                static_cast<std::uint16_t>(static_cast<std::uint8_t>(f[11] - 0x33) << 8 |
                                           static_cast<std::uint8_t>(f[10] - 0x33)));
    return codes;
}

// One reading window, freshly opened with no shared address, against the
// simulated Anhui meter.
template <class Window>
class WindowTest : public AnHuiFixture {
protected:
    WindowTest() {
        screen.setSharedAddress(QString());
        screen.opening();
    }
    void read() { ui.press(QStringLiteral("抄  读")); }
    bool& tick(const char* caption, const char* group = nullptr) {
        return ui.tick(U(caption), group ? U(group) : QString());
    }
    QString& field(const char* caption, const char* group = nullptr) {
        return ui.text(U(caption), group ? U(group) : QString());
    }
    // The month, record or N choice (radio group or list).
    int& choice() {
        for (const screen::Control& c : ui.controls())
            if (c.kind == screen::ControlKind::Radio || c.kind == screen::ControlKind::List)
                return *c.number;
        ADD_FAILURE() << "no choice";
        return m_noChoice;
    }
    // The fields from `first` on, as the screen holds them.
    QStringList fields(int first, int count) const {
        QStringList out;
        for (int i = first; i < first + count; ++i) out << screen.field(i);
        return out;
    }
    // The reply's identifier replaced: the meter answers `asked` with the data of `given`.
    void answerWith(std::uint16_t asked, std::uint16_t given) {
        meter.setCommandHandler(
            0x01,
            [asked, given](sim::MeterSim& m, const sim::Request& r) -> std::optional<sim::Reply> {
                sim::Request other = r;
                if (r.data.size() >= 2 &&
                    static_cast<std::uint16_t>(r.data[0] | r.data[1] << 8) == asked)
                    other.data = {static_cast<std::uint8_t>(given & 0xFF),
                                  static_cast<std::uint8_t>(given >> 8)};
                return m.standardReply(other);
            });
    }

    Window screen;
    ScreenDriver ui{screen};

private:
    int m_noChoice = 0;
};

}  // namespace readings_test
