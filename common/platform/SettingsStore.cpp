/*
 * Provides the shared integer parser, the not-saved message and two stores: one kept in memory and
 * one that lays run-only values over a base store. Each keeps its map under its own mutex, held
 * only around the map access. The overlay releases its lock before it calls the base store, so the
 * base's own locking and file work run outside it. Overlay reads look at the overrides first and
 * fall back to the base. Overlay writes erase the override and pass through, so a later read sees
 * the value just written.
 */
#include "SettingsStore.h"

namespace platform {

bool parseStoredInt(const QString& text, int& out) {
    bool ok = false;
    // Base-10 toInt fails on empty text, letters and values outside int, so " 42 " gives 42 while
    // "4x" or "99999999999" return false and leave out untouched.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) return false;
    out = value;
    return true;
}

QString SettingsWrites::message() const {
    return settingsNotSavedMessage(m_reason);
}

QString settingsNotSavedMessage(const QString& reason) {
    // A store without a writeError() reason gives an empty reason, so a general cause is named
    // instead.
    const QString why = reason.isEmpty() ? QStringLiteral("设置文件无法写入") : reason;
    return QStringLiteral("设置未能保存：%1。").arg(why);
}

int MemorySettingsStore::readInt(const QString& section, const QString& key, int def) {
    std::lock_guard lock(m_mutex);
    auto it = m_values.find({section, key});
    int value = def;
    // A stored text that is not an integer counts as absent, so def comes back as the interface
    // promises.
    if (it != m_values.end() && parseStoredInt(it->second, value)) return value;
    return def;
}

QString MemorySettingsStore::readText(const QString& section, const QString& key,
                                      const QString& def) {
    std::lock_guard lock(m_mutex);
    auto it = m_values.find({section, key});
    return it == m_values.end() ? def : it->second;
}

bool MemorySettingsStore::writeInt(const QString& section, const QString& key, int value) {
    return writeText(section, key, QString::number(value));
}

bool MemorySettingsStore::writeText(const QString& section, const QString& key,
                                    const QString& value) {
    std::lock_guard lock(m_mutex);
    m_values[{section, key}] = value;
    return true;
}

bool MemorySettingsStore::contains(const QString& section, const QString& key) {
    std::lock_guard lock(m_mutex);
    return m_values.count({section, key}) != 0;
}

OverlaySettingsStore::OverlaySettingsStore(SettingsStore& base) : m_base(base) {}

void OverlaySettingsStore::setOverride(const QString& section, const QString& key,
                                       const QString& value) {
    std::lock_guard lock(m_mutex);
    m_overrides[{section, key}] = value;
}

int OverlaySettingsStore::readInt(const QString& section, const QString& key, int def) {
    {
        std::lock_guard lock(m_mutex);
        auto it = m_overrides.find({section, key});
        if (it != m_overrides.end()) {
            int value = def;
            // An override that does not parse yields def without asking the base, so the override
            // hides the base value even when it is unreadable.
            return parseStoredInt(it->second, value) ? value : def;
        }
    }
    return m_base.readInt(section, key, def);
}

QString OverlaySettingsStore::readText(const QString& section, const QString& key,
                                       const QString& def) {
    {
        std::lock_guard lock(m_mutex);
        auto it = m_overrides.find({section, key});
        if (it != m_overrides.end()) return it->second;
    }
    return m_base.readText(section, key, def);
}

bool OverlaySettingsStore::writeInt(const QString& section, const QString& key, int value) {
    {
        std::lock_guard lock(m_mutex);
        // Dropping the override first lets the next read see the base value; it is dropped even
        // when the base write then fails.
        m_overrides.erase({section, key});
    }
    return m_base.writeInt(section, key, value);
}

bool OverlaySettingsStore::writeText(const QString& section, const QString& key,
                                     const QString& value) {
    {
        std::lock_guard lock(m_mutex);
        m_overrides.erase({section, key});
    }
    return m_base.writeText(section, key, value);
}

bool OverlaySettingsStore::contains(const QString& section, const QString& key) {
    {
        std::lock_guard lock(m_mutex);
        if (m_overrides.count({section, key})) return true;
    }
    return m_base.contains(section, key);
}

}  // namespace platform
