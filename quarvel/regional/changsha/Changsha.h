#pragma once

#include <QString>
#include <array>
#include <vector>

#include "ChangshaItems.h"
#include "ChangshaShiduan.h"
#include "Changshashijiankuozhang.h"
#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"

namespace quarvel {

struct CycleSettings;

// The Changsha three-phase prepayment meter: reads 46 data items (energy by month,
// credit, phase-failure, programming, power-down, clock-setting and cover-opening
// records, display settings, identity numbers, the error word), writes twenty of
// them and opens the time-zone and the event-record windows.
class CChangsha : public screen::Screen {
public:
    static constexpr int kIndicatorCount = 8;

    CChangsha();

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;
    QString itemName(std::uint16_t identifier) const override;
    QString escapeButton() const override { return QStringLiteral("退　出"); }

    // 通　信: a read or a write pass over the ticked items, as 读/写 says.
    void communicate();
    void readPass();
    void writePass();
    void selectAll();

    // What the window buttons hand over before opening their window.
    CChangshaShiduan* openShiduan();
    CChangshashijiankuozhang* openEvents();

    // Fills the fields from a frame the check accepted (from its first 0x68) and
    // shows its outcome, as the reply handler does.
    void handleFrame(const platform::Bytes& frame);

    // The address header and password block the last pass or window button built.
    const platform::Bytes& header() const { return m_header; }
    const platform::Bytes& passwordBlock() const { return m_passwordBlock; }

    CChangshaShiduan& shiduan() { return m_shiduan; }
    CChangshashijiankuozhang& events() { return m_events; }

private:
    void handleReply();
    void buildHeaderAndPassword();
    void decodeRead(std::uint16_t di, const platform::Bytes& data);
    void readItem(int item, const CycleSettings& settings);
    void runRead(const platform::Bytes& frame, const QString& name, const CycleSettings& settings);
    bool runStatusValid() const;
    platform::Bytes writeValue(int item, int request) const;
    QString& field(int id) { return m_fields[static_cast<std::size_t>(id)]; }

    std::array<QString, changsha::kFieldCount> m_fields;
    std::array<bool, changsha::kItemCount> m_items{};
    int m_month = 0;
    int m_direction = 0;  // 0 读, 1 写
    std::array<QString, kIndicatorCount> m_indicatorText;
    std::array<bool, kIndicatorCount> m_indicatorLit{};
    QString m_selectAllCaption;

    platform::Bytes m_header;
    platform::Bytes m_passwordBlock;

    CChangshaShiduan m_shiduan;
    CChangshashijiankuozhang m_events;
};

}  // namespace quarvel
