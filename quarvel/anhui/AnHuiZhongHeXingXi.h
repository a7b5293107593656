#pragma once

#include <QString>
#include <array>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"

namespace quarvel {

// Reads and writes the clock, status words, constants, thresholds, counters and
// identification data of an Anhui three-phase meter, one request per ticked item.
class CAnHuiZhongHeXingXi : public screen::Screen {
public:
    static constexpr int kItemCount = 40;
    static constexpr int kFieldCount = 36;
    static constexpr int kDayCount = 7;  // 日, 1 .. 6

    CAnHuiZhongHeXingXi();

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;
    QString itemName(std::uint16_t identifier) const override;

    // Called by the main window before each opening.
    void setSharedAddress(const QString& address) { m_address = address; }
    void setSharedPassword1(const QString& password) { m_password1 = password; }
    void setSharedPassword2(const QString& password) { m_password2 = password; }

    // Button handlers.
    void readData();
    void writeData();
    void selectAll();
    void selectSettable();
    void broadcastClock();

    // Fills the fields from a reply frame the check accepted (from its first 0x68),
    // as the reply handler does: a normal read reply fills the row of its
    // identifier when all the row's bytes arrived; anything else changes nothing.
    void decodeReply(const platform::Bytes& frame);

private:
    // After mode word `field` was edited: takes the values in; if that field now
    // holds the shortcut trigger ("KVL") it gets the shortcut value.
    void modeWordEdited(int field);
    void handleReply();
    void decode(std::uint16_t di, const platform::Bytes& data);
    platform::Bytes itemValueBytes(int item) const;
    platform::Bytes passwordBlock() const;
    std::uint8_t restDayByte() const;

    QString m_address;
    QString m_password1;  // carried, not used
    QString m_password2;

    std::array<bool, kItemCount> m_items{};
    std::array<QString, kFieldCount> m_fields;

    // 电表运行状态字: each pair is (clear, set) of one bit.
    bool m_autoReading = false, m_manualReading = false;
    bool m_slidingDemand = false, m_blockDemand = false;
    bool m_batteryOk = false, m_batteryLow = false;
    bool m_forwardActive = false, m_reverseActive = false;
    bool m_forwardReactive = false, m_reverseReactive = false;
    // 电网运行状态字: loss of voltage and over-voltage of phases A, B, C.
    std::array<bool, 3> m_voltageLoss{};
    std::array<bool, 3> m_overVoltage{};
    // 周休日状态字: ticked = working day; index 0 is Sunday.
    std::array<bool, kDayCount> m_days{};

    QString m_selectAllCaption;
};

}  // namespace quarvel
