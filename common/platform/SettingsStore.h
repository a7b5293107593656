#pragma once

#include <QString>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

// Per-user store of integer and text values in named sections. A value written
// anywhere (this program or another) is seen by the next read.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored integer, or def when the key is absent or does not hold an integer.
    virtual int readInt(const QString& section, const QString& key, int def) = 0;
    // The stored text, or def when the key is absent.
    virtual QString readText(const QString& section, const QString& key, const QString& def) = 0;
    virtual bool writeInt(const QString& section, const QString& key, int value) = 0;
    virtual bool writeText(const QString& section, const QString& key, const QString& value) = 0;
    virtual bool contains(const QString& section, const QString& key) = 0;
    // Why the last write that returned false failed, naming the file (for the user);
    // empty when the store has no such reason.
    virtual QString writeError() const { return {}; }
};

// Writes a series of values and keeps the first failure's reason, so a screen
// that saves several keys tells the user once.
class SettingsWrites {
public:
    SettingsWrites(SettingsStore& store, const QString& section)
        : m_store(store), m_section(section) {}
    SettingsWrites& integer(const QString& key, int value) {
        note(m_store.writeInt(m_section, key, value));
        return *this;
    }
    SettingsWrites& text(const QString& key, const QString& value) {
        note(m_store.writeText(m_section, key, value));
        return *this;
    }
    bool ok() const { return m_ok; }
    // The message for the user: what was not saved and why.
    QString message() const;

private:
    void note(bool written) {
        if (written || !m_ok) return;
        m_ok = false;
        m_reason = m_store.writeError();
    }
    SettingsStore& m_store;
    QString m_section;
    bool m_ok = true;
    QString m_reason;
};

// The text shown when settings could not be saved, with the reason (naming the file).
QString settingsNotSavedMessage(const QString& reason);

// The store on QSettings: the registry profile on Windows, an INI file on Linux.
// A file (and folder) the store creates is user-only, because it holds meter
// passwords; an existing file keeps its permissions. Nothing is written to a path
// that is not a regular file nor to a file that does not read as an INI file.
class QtSettingsStore final : public SettingsStore {
public:
    // The normal per-user store of a program ("Quarvel" or "Prollen").
    explicit QtSettingsStore(const QString& program);
    // A store in the given INI file (tests, --settings FILE).
    static std::unique_ptr<QtSettingsStore> fromFile(const QString& iniPath);

    // Checks a settings file the user named before it is used; touches nothing.
    // Fine: a missing file in a folder that exists or can be made, an empty file,
    // an INI file. Refused, with a reason: a directory, device, FIFO, socket or
    // link to nothing, an unreadable file, a file that does not read as an INI
    // file. `warning` gets a note when other users can read the file.
    static bool checkFile(const QString& iniPath, QString& error, QString* warning = nullptr);

    int readInt(const QString& section, const QString& key, int def) override;
    QString readText(const QString& section, const QString& key, const QString& def) override;
    bool writeInt(const QString& section, const QString& key, int value) override;
    bool writeText(const QString& section, const QString& key, const QString& value) override;
    bool contains(const QString& section, const QString& key) override;
    QString writeError() const override;

    QString location() const;

private:
    struct FileTag {};
    QtSettingsStore(FileTag, const QString& iniPath);
    bool write(const QString& section, const QString& key, const QVariant& value);

    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

// A store in memory, for tests and for values that must not touch the disk.
class MemorySettingsStore final : public SettingsStore {
public:
    int readInt(const QString& section, const QString& key, int def) override;
    QString readText(const QString& section, const QString& key, const QString& def) override;
    bool writeInt(const QString& section, const QString& key, int value) override;
    bool writeText(const QString& section, const QString& key, const QString& value) override;
    bool contains(const QString& section, const QString& key) override;

private:
    std::mutex m_mutex;
    std::map<std::pair<QString, QString>, QString> m_values;
};

// Overrides some keys of a base store for one run (the command line's --setting).
// Reads of an overridden key see the override; writes go to the base store and
// drop the override so the new value is seen.
class OverlaySettingsStore final : public SettingsStore {
public:
    explicit OverlaySettingsStore(SettingsStore& base);
    void setOverride(const QString& section, const QString& key, const QString& value);

    int readInt(const QString& section, const QString& key, int def) override;
    QString readText(const QString& section, const QString& key, const QString& def) override;
    bool writeInt(const QString& section, const QString& key, int value) override;
    bool writeText(const QString& section, const QString& key, const QString& value) override;
    bool contains(const QString& section, const QString& key) override;
    QString writeError() const override { return m_base.writeError(); }

private:
    SettingsStore& m_base;
    std::mutex m_mutex;
    std::map<std::pair<QString, QString>, QString> m_overrides;
};

// Integer reading shared by the stores: decimal with optional sign and
// surrounding blanks; anything else (empty, letters, out of int range) is absent.
bool parseStoredInt(const QString& text, int& out);

}  // namespace platform
