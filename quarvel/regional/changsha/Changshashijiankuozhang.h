#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"

namespace quarvel {

// Reads the Changsha meter's reverse-energy counters and times per phase, the last
// ten records of one of seven event kinds and the forward and reverse energy per phase.
class CChangshashijiankuozhang : public screen::Screen {
public:
    static constexpr int kItemCount = 24;
    static constexpr int kKindCount = 7;
    static constexpr int kFirstRecordItem = 6;

    CChangshashijiankuozhang();

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;
    QString escapeButton() const override;

    // The address header the Changsha screen built.
    void handOver(const platform::Bytes& header) { m_header = header; }
    const platform::Bytes& header() const { return m_header; }

    void readPass();
    void selectAll();

    // Fills the fields from a frame the check accepted and shows its outcome.
    void handleFrame(const platform::Bytes& frame);

    // The identifier of the record of `age` (0 .. 9) of event kind `kind` (0 .. 6).
    static std::uint16_t RecordIdentifier(int kind, int age);

private:
    void handleReply();
    void decodeRead(std::uint16_t di, const platform::Bytes& data);

    std::array<QString, kItemCount> m_fields;
    std::array<bool, kItemCount> m_items{};
    int m_kind = 0;
    QString m_selectAllCaption;
    platform::Bytes m_header;
};

}  // namespace quarvel
