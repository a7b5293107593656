#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "ZJshijian.h"
#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"

namespace quarvel {

// The test screen of the Zhejiang single-phase multi-rate meters: reads and
// writes a chosen set of items of one meter, changes its password and number,
// broadcasts the clock, clears the energy and opens the event record window.
class CZheJiang : public screen::Screen {
public:
    static constexpr int kItemCount = 33;
    static constexpr int kMonths = 3;    // 当月, 上月, 上上月
    static constexpr int kEnergies = 5;  // 总电量, 费率1 .. 费率4
    static constexpr int kSegments = 8;
    static constexpr int kUnreadDisplayTime = 99;  // shown when a display-time read failed

    // Text fields besides the energies and the segments.
    enum Field {
        kNumber,        // 表号
        kDate,          // 日期 YYMMDDWW
        kTime,          // 时间 hhmmss
        kConstant,      // 电表常数
        kAutoDay,       // 自动抄表日 DDhh
        kStartReading,  // 有功电能起始读数
        kProgramTime,   // 最近一次编程时间
        kProgramCount,  // 编程次数
        kClearTime,     // 最近一次清零时间
        kClearCount,    // 清零次数
        kFieldCount
    };

    CZheJiang();

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    QString escapeButton() const override;
    QString itemName(std::uint16_t identifier) const override;

    // Button handlers.
    void communicate();
    void selectAll();
    void clearAll();
    void broadcastClock();
    void clearEnergy();
    void setMeterNumber();
    void showHelp();
    // Builds the address header and hands it to the event window.
    screen::Screen* openEvents();

    // The screen's outcome of a reply frame the check accepted (from its first 0x68).
    void applyReply(const platform::Bytes& frame);

    // The address header of the last command (what the event window receives).
    const platform::Bytes& header() const { return m_header; }
    CZJshijian& events() { return m_events; }

private:
    void readPass();
    void writePass();
    void handleReply();
    void decode(std::uint16_t di, const platform::Bytes& data);
    void clearItemFields(int item);
    platform::Bytes writeData(int item) const;
    QString itemWriteName(int item) const;
    bool refuseUnreadDisplayTimes();

    QString& energy(int month, int column) {
        return m_energy[static_cast<std::size_t>(month)][static_cast<std::size_t>(column)];
    }

    // Values.
    std::array<QString, kFieldCount> m_fields;
    std::array<std::array<QString, kEnergies>, kMonths> m_energy;
    std::array<QString, kSegments> m_segments;
    QString m_fill = QStringLiteral("9");
    QString m_oldPassword;
    QString m_newPassword;
    QString m_newNumber;
    int m_cycleTime = 2;
    int m_holdTime = 2;
    int m_mode = 0;  // 0 读, 1 写

    // Item boxes by item number, and the boxes without an item.
    std::array<bool, kItemCount> m_items{};
    bool m_setClock = false;
    bool m_compareClock = false;
    // A display time that holds the 99 of a failed read rather than a value.
    bool m_cycleTimeUnread = false;
    bool m_holdTimeUnread = false;

    platform::Bytes m_header;
    platform::Bytes m_passwordBlock;
    QString m_comparison;  // clock comparison text of the current reply
    CZJshijian m_events;
};

}  // namespace quarvel
