#pragma once

#include <QString>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"

namespace quarvel {

// Settings keys (section kvl485) of the nameplate texts set at each opening, and
// their defaults.
inline const QString kMakerNameKey = QStringLiteral("AnHuiMakerName");
inline const QString kMakerNameDefault = QStringLiteral("KZMORVEL");
inline const QString kProductionDateKey = QStringLiteral("AnHuiProductionDate");
inline const QString kProductionDateDefault = QStringLiteral("20040304");
inline const QString kMeterModelKey = QStringLiteral("AnHuiMeterModel");
inline const QString kMeterModelDefault = QStringLiteral("QMX7410");

// Reads and writes the 60-byte nameplate record (D406) of an Anhui three-phase
// meter. Character fields are stored last character first, digit fields as BCD
// with the least significant byte first.
class CAnHuiTiaoXingMa : public screen::Screen {
public:
    static constexpr int kRecordBytes = 60;
    static constexpr int kWrittenBytes = 36;  // record bytes 16 to 51

    CAnHuiTiaoXingMa();

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    void setSharedAddress(const QString& address) { m_address = address; }
    void setSharedPassword2(const QString& password) { m_password2 = password; }

    // Button handlers.
    void readData();
    void writeData();

    // The data bytes a write sends after the password (without the offset).
    platform::Bytes writtenBytes() const;
    void decodeReply(const platform::Bytes& frame);

private:
    screen::Control modelField();
    void handleReply();

    QString m_address;
    QString m_password2;

    QString m_maker;
    QString m_date;
    QString m_model;
    QString m_serial;
    QString m_ratedCurrent;
    QString m_maxCurrent;
    QString m_voltage;
    int m_activeClass = 0;
    int m_reactiveClass = 0;
    int m_wiring = 0;
    QString m_makeCode;
    int m_meterType = 0;
};

}  // namespace quarvel
