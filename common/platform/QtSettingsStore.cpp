#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include "SettingsStore.h"

namespace platform {

namespace {

constexpr QFileDevice::Permissions kUserOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kUserOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

#ifdef Q_OS_WIN
constexpr QSettings::Format kStoreFormat = QSettings::NativeFormat;
#else
constexpr QSettings::Format kStoreFormat = QSettings::IniFormat;
#endif

// Text of a stored value. A hand-edited INI line such as "a, b" comes back as a
// list; it is read as its items joined again rather than as nothing.
QString storedText(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(u", ");
    return value.toString();
}

}  // namespace

// The store keeps only where its values live. Every operation opens its own
// QSettings, which re-reads the file when another process changed it, so
// nothing is cached here and a fresh error state applies to each write.
struct QtSettingsStore::Impl {
    QString location;
    QString program;  // set for the registry store, which is opened by name
    bool isFile = true;

    std::unique_ptr<QSettings> open(const QString& section) const {
        auto settings = isFile ? std::make_unique<QSettings>(location, QSettings::IniFormat)
                               : std::make_unique<QSettings>(kStoreFormat, QSettings::UserScope,
                                                             program, program);
        settings->beginGroup(section);
        return settings;
    }
    QVariant read(const QString& section, const QString& key) const {
        if (key.isEmpty()) return {};
        return open(section)->value(key);
    }

    // A missing file is created empty and user-only before the first write, so
    // the password-holding content never exists with wider permissions.
    void prepareFile() const {
        if (!isFile) return;
        const QFileInfo info(location);
        QDir folder = info.absoluteDir();
        if (!folder.exists() && QDir().mkpath(folder.absolutePath()))
            QFile::setPermissions(folder.absolutePath(), kUserOnlyFolder);
        if (!info.exists()) {
            QFile file(location);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append, kUserOnlyFile)) file.close();
        }
        restrictFile();
    }
    // QSettings replaces the file on every save, so the permissions are set again.
    void restrictFile() const {
        if (isFile && QFileInfo::exists(location)) QFile::setPermissions(location, kUserOnlyFile);
    }
};

QtSettingsStore::QtSettingsStore(const QString& program) : m_impl(std::make_shared<Impl>()) {
    const QSettings probe(kStoreFormat, QSettings::UserScope, program, program);
    m_impl->location = probe.fileName();
#ifdef Q_OS_WIN
    m_impl->isFile = false;
    m_impl->program = program;
#endif
    m_impl->restrictFile();
}

QtSettingsStore::QtSettingsStore(FileTag, const QString& iniPath)
    : m_impl(std::make_shared<Impl>()) {
    m_impl->location = QFileInfo(iniPath).absoluteFilePath();
    m_impl->restrictFile();
}

std::unique_ptr<QtSettingsStore> QtSettingsStore::fromFile(const QString& iniPath) {
    return std::unique_ptr<QtSettingsStore>(new QtSettingsStore(FileTag{}, iniPath));
}

QString QtSettingsStore::location() const {
    return m_impl->location;
}

int QtSettingsStore::readInt(const QString& section, const QString& key, int def) {
    const QVariant value = m_impl->read(section, key);
    int number = def;
    if (!value.isValid() || !parseStoredInt(storedText(value), number)) return def;
    return number;
}

QString QtSettingsStore::readText(const QString& section, const QString& key, const QString& def) {
    const QVariant value = m_impl->read(section, key);
    return value.isValid() ? storedText(value) : def;
}

bool QtSettingsStore::writeInt(const QString& section, const QString& key, int value) {
    return write(section, key, QVariant(value));
}

bool QtSettingsStore::writeText(const QString& section, const QString& key, const QString& value) {
    return write(section, key, QVariant(value));
}

bool QtSettingsStore::contains(const QString& section, const QString& key) {
    return key.isEmpty() ? false : m_impl->open(section)->contains(key);
}

bool QtSettingsStore::write(const QString& section, const QString& key, const QVariant& value) {
    if (key.isEmpty()) return false;
    m_impl->prepareFile();
    const auto settings = m_impl->open(section);
    settings->setValue(key, value);
    settings->sync();
    m_impl->restrictFile();
    return settings->status() == QSettings::NoError;
}

}  // namespace platform
