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

// Settings files are small; anything this large is something else.
constexpr qint64 kMaxSettingsFileBytes = 4 * 1024 * 1024;

// True when the bytes read as an INI file: every line blank, a comment (";" or
// "#"), a section header "[NAME]" or a "KEY=VALUE" pair. No NUL bytes.
bool readsAsIni(const QByteArray& content) {
    if (content.contains('\0')) return false;
    for (QByteArray line : content.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            if (!line.endsWith(']')) return false;
            continue;
        }
        if (line.indexOf('=') <= 0) return false;
    }
    return true;
}

// Reads a regular file and tells whether it holds settings; false when it cannot be read.
bool fileReadsAsIni(const QString& path) {
    QFile file(path);
    if (file.size() > kMaxSettingsFileBytes || !file.open(QIODevice::ReadOnly)) return false;
    return readsAsIni(file.read(kMaxSettingsFileBytes + 1));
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

    // A missing file is created empty and user-only before the first write (and
    // each folder made for it user-only), so the password-holding content never
    // exists with wider permissions. An existing file keeps its mode: QSettings
    // saves through a file that takes over the permissions of the one it replaces.
    // False when the location may not be written.
    // A file that does not read as settings is never written: QSettings would
    // replace it by the part it understood.
    bool prepareFile() const {
        if (!isFile) return true;
        const QFileInfo info(location);
        if (info.isSymLink() && !info.exists()) return false;
        if (info.exists()) return info.isFile() && fileReadsAsIni(location);
        makeFolders(info.absolutePath());
        QFile file(location);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kUserOnlyFile)) file.close();
        return QFileInfo(location).isFile();
    }
    static void makeFolders(const QString& path) {
        if (path.isEmpty() || QFileInfo::exists(path)) return;
        const QString parent = QFileInfo(path).absolutePath();
        if (parent != path) makeFolders(parent);
        QDir().mkdir(path, kUserOnlyFolder);
    }
};

QtSettingsStore::QtSettingsStore(const QString& program) : m_impl(std::make_shared<Impl>()) {
    const QSettings probe(kStoreFormat, QSettings::UserScope, program, program);
    m_impl->location = probe.fileName();
#ifdef Q_OS_WIN
    m_impl->isFile = false;
    m_impl->program = program;
#endif
}

QtSettingsStore::QtSettingsStore(FileTag, const QString& iniPath)
    : m_impl(std::make_shared<Impl>()) {
    m_impl->location = QFileInfo(iniPath).absoluteFilePath();
}

bool QtSettingsStore::checkFile(const QString& iniPath, QString& error, QString* warning) {
    const QFileInfo info(iniPath);
    if (info.isSymLink() && !info.exists()) {
        error = QStringLiteral("the settings file %1 is a symbolic link to nothing").arg(iniPath);
        return false;
    }
    if (!info.exists()) {
        // Made at the first write, with the folders it needs; a file in the way is refused.
        QString folder = info.absolutePath();
        while (!QFileInfo::exists(folder) && QFileInfo(folder).absolutePath() != folder)
            folder = QFileInfo(folder).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            error = QStringLiteral("cannot make the settings file %1: %2 is not a folder")
                        .arg(iniPath, folder);
            return false;
        }
        return true;
    }
    if (!info.isFile()) {
        error =
            QStringLiteral("%1 is not a regular file; give the settings file's name").arg(iniPath);
        return false;
    }
    if (!info.isReadable()) {
        error = QStringLiteral("cannot read the settings file %1").arg(iniPath);
        return false;
    }
    // QSettings reads what it can of any file and writes only that back.
    if (!fileReadsAsIni(info.absoluteFilePath())) {
        error = QStringLiteral("%1 does not read as a settings (INI) file; it is left as it is")
                    .arg(iniPath);
        return false;
    }
    if (warning && (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) != 0) {
        *warning = QStringLiteral(
                       "other users can read the settings file %1, which holds meter "
                       "passwords (chmod 600 makes it yours alone)")
                       .arg(iniPath);
    }
    return true;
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
    if (!m_impl->prepareFile()) return false;
    const auto settings = m_impl->open(section);
    settings->setValue(key, value);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

}  // namespace platform
