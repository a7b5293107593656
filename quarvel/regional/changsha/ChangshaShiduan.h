#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"

namespace quarvel {

// The Changsha meter's tariff schedule: six prices, the numbers of time zones,
// day tables, periods and tariffs, twelve time zones, the ten periods of one of
// eight day tables, the settlement time, metering mode word 1 and the energy
// decimals; also changes the meter's RS-485 rate and re-opens the port at it.
class CChangshaShiduan : public screen::Screen {
public:
    // Value fields.
    enum Field : int {
        kSettlement,
        kZoneCount,
        kTableCount,
        kPeriodCount,
        kTariffCount,
        kPrice,                // prices 1 to 6
        kZone = kPrice + 6,    // time zones 1 to 12
        kPeriod = kZone + 12,  // periods 1 to 10 of the chosen day table
        kModeWord = kPeriod + 10,
        kDecimals,
        kFieldCount
    };
    static constexpr int kItemCount = 22;
    static constexpr int kRateItem = 19;
    static constexpr int kDayTables = 8;
    static constexpr int kRates[6] = {300, 600, 1200, 2400, 4800, 9600};

    CChangshaShiduan();

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;
    QString escapeButton() const override;

    // The address header and password block the Changsha screen built.
    void handOver(const platform::Bytes& header, const platform::Bytes& passwordBlock);
    const platform::Bytes& header() const { return m_header; }
    const platform::Bytes& passwordBlock() const { return m_passwordBlock; }

    // 通信: a read or a write pass, as 读/写 says.
    void communicate();
    void readPass();
    void writePass();
    void tickAll(bool ticked);

    // Fills the fields from a frame the check accepted and shows its outcome, as
    // the reply handler does (0x8C: the rate change's verdict and port re-open).
    void handleFrame(const platform::Bytes& frame);

    // The rate code of a baud-rate change: the rate's code, plus 1 for 永远.
    static std::uint8_t RateCode(int rate, bool permanent);

private:
    void handleReply();
    void modeWordEdited();
    bool checkWrites();
    void decodeRead(std::uint16_t di, const platform::Bytes& data);
    void rateChangeAnswered(const platform::Bytes& frame);
    platform::Bytes writeValue(int item) const;
    QString& field(int id) { return m_fields[static_cast<std::size_t>(id)]; }

    std::array<QString, kFieldCount> m_fields;
    std::array<bool, kItemCount> m_items{};
    int m_dayTable = 0;
    int m_rate = 2;  // 1200
    bool m_permanent = false;
    bool m_reopen = false;
    int m_direction = 0;  // 0 读, 1 写
    int m_sentRate = 0;   // rate of the change last sent in this pass

    platform::Bytes m_header;
    platform::Bytes m_passwordBlock;
};

}  // namespace quarvel
