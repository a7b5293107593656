#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"

namespace quarvel {

// Reads a meter's time of day (C011) several times and shows the average
// difference between the meter's clock and the PC's, in seconds (positive: the
// meter is ahead).
class CCompareTime : public screen::Screen {
public:
    CCompareTime();

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;

    // 开  始: the reads and the average.
    void start();

    // The difference of one reply's time of day from the PC's UTC time `pcUtc`,
    // in seconds: the meter's date is taken as the Beijing date nearest to the PC's
    // (a read across midnight is not a day off). Empty when the frame is not a
    // normal C011 reply with three BCD time bytes.
    static std::optional<double> Difference(const platform::Bytes& frame, const QDateTime& pcUtc);

    // The address text a run uses: empty is the broadcast address, a shorter text
    // is filled with "0" in front.
    static QString RunAddress(const QString& text);

private:
    void handleReply();

    QString m_address;
    QString m_reads;
    QString m_average;

    // The run: sum of the good differences and how many there were.
    double m_sum = 0;
    int m_good = 0;
};

}  // namespace quarvel
