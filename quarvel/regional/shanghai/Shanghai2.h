#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"
#include "quarvel/link/Shanghai.h"

namespace quarvel {

// The second Shanghai protocol screen: the user ticks items and presses 读数据 or
// 写数据; every ticked item is one request through the command cycle, in the
// Shanghai framing with the preamble and trailer of the settings.
class CShanghai2 : public screen::Screen {
public:
    static constexpr int kItemCount = 21;
    static constexpr int kPeriods = shanghai::kPeriods;

    // Text fields by number (the reply decoding fills them through a table).
    enum Field {
        kAddress,
        kOldPassword,
        kNewPassword,
        kFlat,
        kValley,
        kClock,
        kPcClock,
        kDateClock,
        kMeterConstant,
        kMeterConstantDecimal,
        kMotorConstant,
        kMotorConstantDecimal,
        kPeak3,
        kFlat3,
        kValley3,
        kAutoDay,
        kLastPeak,
        kLastFlat,
        kLastValley,
        kLastDemand,
        kLastDemandTime,
        kLastClearTime,
        kCurrentDemand,
        kManualDemand,
        kManualDemandTime,
        kManualClearTime,
        kLastProgram,
        kDemandPeriod,
        kFieldCount
    };

    CShanghai2();

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;
    QString escapeButton() const override;

    void readPass();
    void writePass();
    void setClockFromPc();
    void selectAll(bool on);
    void showHelp();

    // Decodes one accepted reply frame; returns the outcome text ("" for a read).
    QString applyReply(const platform::Bytes& frame);

private:
    platform::Bytes chosenAddress() const;
    void handleReply();
    // Checks every ticked write item before anything is sent; false after telling
    // the user what is wrong.
    bool checkWrites();
    platform::Bytes writeData(int item) const;

    QString& field(Field f) { return m_fields[static_cast<std::size_t>(f)]; }
    const QString& field(Field f) const { return m_fields[static_cast<std::size_t>(f)]; }

    // Values.
    std::array<QString, kFieldCount> m_fields;
    int m_addressMode = 0;  // 0 广播地址, 1 指定地址
    int m_lastMonth = 1;    // 0 上月数据（平谷电量）, 1 上月数据（总）
    std::array<bool, kItemCount> m_items{};
    std::array<QString, kPeriods> m_periods;
    std::array<bool, kPeriods> m_periodTicked{};
    std::array<bool, 4> m_display{};  // 显示峰电量, 平, 谷, 最大需量
    std::array<bool, 2> m_freeze{};   // 最大需量自动清零冻结, 手动清零冻结
    bool m_passwordSet = false;

    // Held for one opening.
    int m_countFe = 4;
    int m_count16 = 0;
    int m_mlys = 800;

    int m_itemInFlight = -1;  // the write item whose reply is awaited
};

}  // namespace quarvel
