#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"

namespace quarvel {

// Reads and writes the time-of-use set-up of an Anhui three-phase meter: the
// counts, the twelve year time zones, one of the eight day tables and one of the
// three public-holiday blocks, one request per ticked item.
class CAnHuiShiDuanFeiLv : public screen::Screen {
public:
    static constexpr int kItemCount = 11;
    static constexpr int kZoneCount = 12;
    static constexpr int kPeriodCount = 10;
    static constexpr int kHolidayCount = 10;
    static constexpr int kDayTables = 8;
    static constexpr int kHolidayBlocks = 3;

    // Items in screen order.
    enum Item {
        kCurrentTable,
        kTariffs,
        kHolidayBlock,
        kHolidays,
        kZones,
        kPeriodBlock,
        kTables,
        kPeriods,
        kSwitchFlag,
        kZoneBlock,
        kRestDayTable,
    };

    CAnHuiShiDuanFeiLv();

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    // Called by the main window before each opening.
    void setSharedAddress(const QString& address) { m_address = address; }
    void setSharedPassword2(const QString& password) { m_password2 = password; }

    // Button handlers.
    void readData();
    void writeData();
    void selectAll();

    // Fills the fields from a reply frame the check accepted, as the reply handler does.
    void decodeReply(const platform::Bytes& frame);

    // The identifier an item reads and writes with the current selectors.
    std::uint16_t identifier(int item) const;

private:
    void handleReply();
    // The value bytes of a writable item (without the offset).
    platform::Bytes valueBytes(int item);
    // The fields a write of the item sends.
    std::vector<QString*> itemFields(int item);
    QString* countField(int item);

    QString m_address;
    QString m_password2;
    // The identifier the running read asked for; 0 outside a read.
    std::uint16_t m_asked = 0;
    int m_dayTable = 0;
    int m_holidayBlock = 0;
    std::array<bool, kItemCount> m_items{};

    QString m_currentTable;
    QString m_tariffs;
    QString m_holidayCount;
    QString m_zoneCount;
    QString m_tableCount;
    QString m_periodCount;
    QString m_switchFlag;
    QString m_restDayTable;
    std::array<QString, kZoneCount> m_zones;
    std::array<QString, kPeriodCount> m_periods;
    std::array<QString, kHolidayCount> m_holidays;

    QString m_selectAllCaption;
};

}  // namespace quarvel
