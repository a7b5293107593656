/*
 * Turns link failures into user feedback: alarm tunes of ten 100 ms tones through the bound link's
 * sound, and status-bar text through its host; both do nothing while g_comm is unbound.
 */
#include "common/platform/Sound.h"
#include "common/platform/UserHost.h"
#include "quarvel/link/AlarmTunes.h"
#include "quarvel/link/Communication.h"

namespace quarvel {

namespace {

constexpr int kToneCount = 10;
constexpr int kToneMs = 100;
constexpr int kBaseHz = 768;
constexpr int kScaleStepHz = 80;
constexpr int kHighHz = 1536;

}  // namespace

void PlayAlarmTune(platform::Sound& sound, int pattern) {
    if (pattern != 1 && pattern != 2) return;
    for (int i = 0; i < kToneCount; ++i) {
        // Tune 1 climbs 768, 848, … 1488 Hz; tune 2 alternates 768 and 1536 Hz.
        const int hz = pattern == 1 ? kBaseHz + kScaleStepHz * i : (i % 2 == 0 ? kBaseHz : kHighHz);
        sound.tone(hz, kToneMs);
    }
}

QString ParityErrorText(int bytes) {
    return QStringLiteral("收到的数据有奇偶校验错：%1 个字节").arg(bytes);
}

void ShowStatusText(const QString& text) {
    if (g_comm) g_comm->host().showStatus(text, 0);
}

void AlarmBeep(int pattern) {
    if (g_comm) PlayAlarmTune(g_comm->sound(), pattern);
}

}  // namespace quarvel
