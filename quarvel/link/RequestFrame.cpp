/*
 * Builds the request frames sent on the line. CycleSettings::read loads the duration, preamble and
 * trailer counts, and success and failure counts from the settings store. BuildAddressHeader turns
 * a twelve-digit address text into the 68 A0..A5 68 header. BuildRequest wraps that header, a
 * control code and the data in the preamble, length byte, 0x33 offset, checksum and trailer.
 */
#include <algorithm>

#include "common/platform/SettingsStore.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"

namespace quarvel {

namespace {

constexpr int kAddressLength = 12;
constexpr std::uint8_t kFrameStart = 0x68;
constexpr std::uint8_t kFrameEnd = 0x16;
constexpr std::uint8_t kPreamble = 0xFE;
constexpr std::uint8_t kDataOffset = 0x33;
// Preamble and trailer counts beyond any sensible line use are cut here, so a
// damaged settings file cannot make a request of gigabytes.
constexpr int kMaxPadBytes = 1000;

}  // namespace

CycleSettings CycleSettings::read() {
    CycleSettings s;
    // Without a communication object there is no store, so the struct's own defaults come back
    // unchanged.
    if (!g_comm) return s;
    platform::SettingsStore& store = g_comm->settings();
    s.mlys = ReadDurationSetting(store, "MLYS");
    s.countFe = store.readInt(kSection, QStringLiteral("COUNTFE"), 4);
    s.count16 = store.readInt(kSection, QStringLiteral("COUNT16"), 0);
    s.successCount = store.readInt(kSection, QStringLiteral("SUCCESSCOUNT"), 1);
    s.failureCount = store.readInt(kSection, QStringLiteral("FAILURECOUNT"), 1);
    return s;
}

QString PadAddressRight(const QString& text, QChar pad) {
    QString padded = text;
    while (padded.size() < kAddressLength) padded.append(pad);
    return padded;
}

QString PadAddressLeft(const QString& text, QChar pad) {
    QString padded = text;
    while (padded.size() < kAddressLength) padded.prepend(pad);
    return padded;
}

Bytes BuildAddressHeader(const QString& paddedAddress) {
    Bytes header{kFrameStart};
    // Pairs are taken from the right end, so the low byte goes first: "123456789012" gives 12 90
    // 78 56 34 12.
    for (int pos = kAddressLength - 2; pos >= 0; pos -= 2)
        header.push_back(CCommunication::HexToByte(paddedAddress.mid(pos, 2)));
    header.push_back(kFrameStart);
    return header;
}

Bytes BuildRequest(const Bytes& header, std::uint8_t control, const Bytes& data,
                   const CycleSettings& settings) {
    const int countFe = std::clamp(settings.countFe, 0, kMaxPadBytes);
    const int count16 = std::clamp(settings.count16, 0, kMaxPadBytes);

    Bytes frame(static_cast<std::size_t>(countFe), kPreamble);
    const std::size_t frameStart = frame.size();
    frame.insert(frame.end(), header.begin(), header.end());
    frame.push_back(control);
    frame.push_back(static_cast<std::uint8_t>(data.size()));
    // Each data byte goes out with 0x33 added, wrapping modulo 256, so 0xCD is sent as 0x00.
    for (const std::uint8_t b : data) frame.push_back(static_cast<std::uint8_t>(b + kDataOffset));

    // The checksum covers the frame from its first 0x68, not the preamble.
    std::uint8_t sum = 0;
    for (std::size_t i = frameStart; i < frame.size(); ++i)
        sum = static_cast<std::uint8_t>(sum + frame[i]);
    // The checksum is the byte sum modulo 256 of everything from the first 0x68 through the last
    // data byte.
    frame.push_back(sum);
    frame.push_back(kFrameEnd);
    // One 0x16 always ends the frame, and count16 more follow it, so a count16 of 0 still gives a
    // single 0x16.
    frame.insert(frame.end(), static_cast<std::size_t>(count16), kFrameEnd);
    return frame;
}

}  // namespace quarvel
