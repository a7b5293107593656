#include "AnHuiCommon.h"

#include "common/platform/SettingsStore.h"
#include "quarvel/link/Communication.h"

namespace quarvel::anhui {

QString DefaultMeterPassword() {
    if (!g_comm) return kDefaultPassword;
    return g_comm->settings().readText(kSection, kDefaultPasswordKey, kDefaultPassword);
}

QString PadLeft(const QString& text, int width, QChar fill) {
    return text.size() >= width ? text : QString(width - text.size(), fill) + text;
}

QString PadRight(const QString& text, int width, QChar fill) {
    return text.size() >= width ? text : text + QString(width - text.size(), fill);
}

Bytes PairBytes(const QString& text, std::initializer_list<int> positions) {
    Bytes bytes;
    bytes.reserve(positions.size());
    for (const int position : positions)
        bytes.push_back(CCommunication::HexToByte(text.mid(position, 2)));
    return bytes;
}

std::uint8_t NumberToBcd(int value) {
    return CCommunication::HexToByte(QString::number(value % 100));
}

Bytes BeijingClockBytes(const QDateTime& utc) {
    // addSecs does the calendar arithmetic: day, month and year roll over with the hours.
    const QDateTime local = utc.toUTC().addSecs(8 * 3600);
    const QDate date = local.date();
    const QTime time = local.time();
    return {NumberToBcd(time.second()), NumberToBcd(time.minute()), NumberToBcd(time.hour()),
            NumberToBcd(date.day()),    NumberToBcd(date.month()),  NumberToBcd(date.year() % 100)};
}

}  // namespace quarvel::anhui
