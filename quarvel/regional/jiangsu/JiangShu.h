#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"

namespace quarvel {

// The test screen of the Jiangsu single-phase three-tariff meters: reads and
// writes their items, changes the clear and programming passwords, writes the
// starting energy registers, sets the display selection and the meter's numbers.
class CJiangShu : public screen::Screen {
public:
    static constexpr int kItemCount = 43;  // item numbers 0 .. 42 (some unused)
    static constexpr int kSegments = 12;
    static constexpr int kDisplayBoxes = 8;  // per group
    static constexpr int kMonths = 12;

    enum Field {
        kAddress,        // 表地址
        kFactoryNumber,  // beside 抄读表号 / 修改表号为
        kNewAddress,     // beside 改表址
        kTotal,          // 总电量
        kPeak,           // 峰费率
        kFlat,           // 平费率
        kValley,         // 谷费率
        kDate,
        kTime,
        kConstant,
        kAutoDay,
        kProgramTime,
        kProgramCount,
        kClearTime,
        kClearCount,
        kRunStatus,      // 运行状态字
        kReverseEnergy,  // 反向累计电量
        kHistoryTotal,   // 历史电量记录: 总, 峰, 平, 谷
        kHistoryPeak,
        kHistoryFlat,
        kHistoryValley,
        kReverseStart,     // 最后一次反向起始时间
        kReverseDuration,  // 反向累计时间
        kDisplayDuration,  // 显示持续时间
        kFactoryState,     // 出厂状态
        kTemperature,      // 温度补偿值
        kFieldCount
    };
    // The run-status indicators.
    enum Indicator {
        kBattery,
        kHardware,
        kComms,
        kClock,
        kDirection,
        kClockSetting,
        kTariff,
        kIndicatorCount
    };

    CJiangShu();

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;
    QString escapeButton() const override;
    QString itemName(std::uint16_t identifier) const override;

    // Button handlers.
    void communicate();
    void selectAll();
    void clearAll();
    void broadcastClock();
    void writeStartingReadings();
    void setMeterNumber();
    void showHelp();

    // The screen's outcome of a reply frame the check accepted (from its first 0x68).
    void applyReply(const platform::Bytes& frame);

private:
    void readPass();
    void writePass();
    void handleReply();
    void decode(std::uint16_t di, const platform::Bytes& data);
    void showRunStatus(std::uint8_t word);
    void clearItemFields(int item);
    platform::Bytes writeData(int item) const;
    platform::Bytes header() const;

    std::array<QString, kFieldCount> m_fields;
    std::array<QString, kSegments> m_segments;
    QString m_fill = QStringLiteral("A");
    QString m_oldPassword;
    QString m_clearPassword;
    QString m_programPassword;
    int m_month = 0;  // 上1月 .. 上12月
    int m_mode = 0;   // 0 读, 1 写
    std::array<bool, kItemCount> m_items{};
    bool m_setClock = false;
    bool m_compareClock = false;
    std::array<bool, kDisplayBoxes> m_display1{};
    std::array<bool, kDisplayBoxes> m_display2{};
    std::array<QString, kIndicatorCount> m_indicatorText;
    std::array<bool, kIndicatorCount> m_indicatorLit{};
    bool m_passwordsLoaded = false;

    // Of the running pass: the old password as the pass began (both changes use
    // it), and the level of the password change being sent.
    QString m_passOldPassword;
    int m_changingLevel = -1;
    QString m_comparison;
};

}  // namespace quarvel
