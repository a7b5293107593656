/*
 * Edits the RS-485 DTR/RTS line control and four delay settings, which are held in CProllenComm's
 * settings store. opening() loads the stored values into the members that the controls are bound
 * to. 确定 runs confirm(), which first checks every ticked delay against its DelaySetting range. It
 * then writes all keys through one SettingsWrites batch in kSection and reloads, so the fields
 * show what was stored. No key is written if any check fails, and if the batch reports a failure,
 * the fields keep what was typed.
 */
#include "OptionsSetup.h"

#include <utility>

#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "common/screen/Fields.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

const QString kLineGroup = QStringLiteral("RS-485控制");
// Index 0 is 高 and index 1 is 低, matching the values of m_dtrLevel and m_rtsLevel.
const QStringList kLevels{QStringLiteral("高"), QStringLiteral("低")};
// The range of a delay field's key.
const DelaySetting& rangeOf(const COptionsSetup::Delay& d) {
    // This dereferences the lookup directly, so every textKey in m_delays needs a DelaySetting.
    return *FindDelaySetting(QString::fromLatin1(d.textKey));
}

}  // namespace

// Each entry gives the caption, check key, text key and the default text used when a ticked delay
// has no stored text.
COptionsSetup::COptionsSetup(CProllenComm& comm)
    : m_delays{{{"两条命令之间延时", "CMLYS", "MLYS", "100", false, {}},
                {"命令等待超时时间", "CMLDDSJ", "MLDDSJ", "3000", false, {}},
                {"读数据查询时间间隔", "CZJYS", "ZJYS", "10", false, {}},
                {"发送字节间延时", "CFSZJYS", "FSZJYS", "10", false, {}}}},
      m_comm(comm) {}

QString COptionsSetup::title() const {
    return QStringLiteral("选项设置");
}

std::vector<screen::Control> COptionsSetup::controls() {
    const QString sending = QStringLiteral("发送时");
    std::vector<screen::Control> out{
        screen::check(QStringLiteral("使用DTR控制"), &m_useDtr, kLineGroup, 0, 0),
        screen::radio(sending, kLevels, &m_dtrLevel, kLineGroup, 0, 1),
        screen::check(QStringLiteral("使用RTS控制"), &m_useRts, kLineGroup, 1, 0),
        screen::radio(sending, kLevels, &m_rtsLevel, kLineGroup, 1, 1),
    };
    int row = 0;
    for (Delay& d : m_delays) {
        const QString caption = QString::fromUtf8(d.caption);
        // Each delay takes one row, with its check box in column 0 and its field in column 1, and
        // belongs to no group.
        out.push_back(screen::check(caption, &d.enabled, {}, row, 0));
        // The field carries its check box's caption, unshown, so the command line can name it.
        screen::Control field = screen::text(caption, &d.text, 0, {}, row, 1);
        field.captionShown = false;
        out.push_back(std::move(field));
        ++row;
    }
    return out;
}

std::vector<screen::Button> COptionsSetup::buttons() {
    screen::Button ok;
    ok.caption = QStringLiteral("确定");
    ok.talksToMeter = false;
    ok.isDefault = true;
    ok.handler = [this] { confirm(); };
    return {ok, screen::closeButton(QStringLiteral("取消"))};
}

void COptionsSetup::opening() {
    load();
    showFields();
}

void COptionsSetup::load() {
    m_useDtr = m_comm.readInt(QStringLiteral("CDTR"), 0) != 0;
    m_dtrLevel = -1;
    // The level is read only when the stored C key is exactly 1. Any other nonzero value ticks the
    // box but leaves the level at -1, and a stored level other than 0 or 1 also gives -1.
    if (m_comm.readInt(QStringLiteral("CDTR"), 0) == 1) {
        const int level = m_comm.readInt(QStringLiteral("RSETDTR"), 0);
        m_dtrLevel = (level == 0 || level == 1) ? level : -1;
    }
    m_useRts = m_comm.readInt(QStringLiteral("CRTS"), 0) != 0;
    m_rtsLevel = -1;
    if (m_comm.readInt(QStringLiteral("CRTS"), 0) == 1) {
        const int level = m_comm.readInt(QStringLiteral("RSETRTS"), 0);
        m_rtsLevel = (level == 0 || level == 1) ? level : -1;
    }
    for (Delay& d : m_delays) {
        d.enabled = m_comm.readInt(QString::fromLatin1(d.checkKey), 0) != 0;
        // An unticked delay shows an empty field, so text typed for it does not survive the next
        // load.
        d.text = d.enabled ? m_comm.readText(QString::fromLatin1(d.textKey),
                                             QString::fromLatin1(d.defaultText))
                           : QString();
    }
}

bool COptionsSetup::confirm() {
    // A ticked delay outside its range, or not a number, is refused before
    // anything is stored: the link could not wait what the field says.
    for (const Delay& d : m_delays) {
        if (!d.enabled) continue;
        const DelaySetting& range = rangeOf(d);
        int value = 0;
        // The parsed value is used only for the check; the text is stored exactly as typed.
        if (!screen::parseIntegerField(d.text, range.minimum, range.maximum, value)) {
            m_comm.host().message(screen::rangeMessage(range.minimum, range.maximum), {},
                                  platform::MessageIcon::Warning);
            return false;
        }
    }
    platform::SettingsWrites writes(m_comm.settings(), kSection);
    auto line = [&](bool use, int level, const char* checkKey, const char* levelKey) {
        writes.integer(QString::fromLatin1(checkKey), use ? 1 : 0);
        // When the line is unused or has no level, the level key is not written, and its earlier
        // stored value stays.
        if (use && (level == 0 || level == 1)) writes.integer(QString::fromLatin1(levelKey), level);
    };
    line(m_useDtr, m_dtrLevel, "CDTR", "RSETDTR");
    line(m_useRts, m_rtsLevel, "CRTS", "RSETRTS");
    for (const Delay& d : m_delays) {
        writes.integer(QString::fromLatin1(d.checkKey), d.enabled ? 1 : 0);
        // An unticked delay's text key is not written, so its stored text stays as it was.
        if (d.enabled) writes.text(QString::fromLatin1(d.textKey), d.text);
    }
    // Not saved: the fields keep what was typed, and the user is told why.
    if (!writes.ok()) {
        m_comm.host().message(writes.message(), {}, platform::MessageIcon::Stop);
        return false;
    }
    // Reloading normalises the members from the store; for example, a level of -1 on a ticked line
    // stays -1.
    load();
    return true;
}

}  // namespace prollen
