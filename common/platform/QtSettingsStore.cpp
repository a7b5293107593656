#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <mutex>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#else
#include <QDateTime>
#endif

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

// What identifies one version of the settings file: a change of size, modification
// time or inode (a save through a new file) means it must be read again.
struct FileStamp {
    bool exists = false;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && size == o.size && modifiedNs == o.modifiedNs &&
               inode == o.inode && device == o.device;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

FileStamp stampOf(const QString& path) {
    FileStamp stamp;
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return stamp;
    stamp.exists = true;
    stamp.size = info.st_size;
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.inode = info.st_ino;
    stamp.device = info.st_dev;
#else
    const QFileInfo file(path);
    if (!file.exists()) return stamp;
    stamp.exists = true;
    stamp.size = file.size();
    stamp.modifiedNs = file.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
    return stamp;
}

}  // namespace

// The store keeps where its values live and, for a file, the file as last parsed:
// a read parses it again only when its stamp changed, so values another program
// wrote are seen at the next read and a pass never parses an unchanged file twice.
// Writes go through a QSettings of their own (a fresh error state each), which
// shares Qt's parsed copy of the file with the cached one, so the cache stays true.
struct QtSettingsStore::Impl {
    QString location;
    QString program;  // set for the registry store, which is opened by name
    bool isFile = true;

    std::mutex mutex;
    std::unique_ptr<QSettings> parsed;  // the file as of `stamp`
    FileStamp stamp;
    QString writeError;

    std::unique_ptr<QSettings> open() const {
        return isFile ? std::make_unique<QSettings>(location, QSettings::IniFormat)
                      : std::make_unique<QSettings>(kStoreFormat, QSettings::UserScope, program,
                                                    program);
    }

    // Calls f with the settings as they are now, under the lock.
    template <typename F>
    auto withCurrent(const QString& section, F f) {
        std::lock_guard lock(mutex);
        if (!isFile) {
            const auto settings = open();
            settings->beginGroup(section);
            return f(*settings);
        }
        const FileStamp now = stampOf(location);
        if (!parsed || now != stamp) {
            parsed.reset();  // released first: the new one reads the file as it is now
            parsed = open();
            stamp = now;
        }
        parsed->beginGroup(section);
        auto result = f(*parsed);
        parsed->endGroup();
        return result;
    }

    QVariant read(const QString& section, const QString& key) {
        if (key.isEmpty()) return {};
        return withCurrent(section, [&](QSettings& s) { return s.value(key); });
    }

    // A missing file is created empty and user-only before the first write (and
    // each folder made for it user-only), so the password-holding content never
    // exists with wider permissions. An existing file keeps its mode: QSettings
    // saves through a file that takes over the permissions of the one it replaces.
    // False with the reason in `error` when the location may not be written.
    // A file that does not read as settings is never written: QSettings would
    // replace it by the part it understood.
    bool prepareFile(QString& error) const {
        if (!isFile) return true;
        const QFileInfo info(location);
        if (info.isSymLink() && !info.exists()) {
            error = QStringLiteral("设置文件 %1 是指向不存在之处的链接").arg(location);
            return false;
        }
        if (info.exists()) {
            if (!info.isFile()) {
                error = QStringLiteral("%1 不是普通文件").arg(location);
                return false;
            }
            if (!fileReadsAsIni(location)) {
                error = QStringLiteral("设置文件 %1 不是可用的设置文件，程序不会改写它").arg(location);
                return false;
            }
            if (!info.isWritable()) {
                error = QStringLiteral("设置文件 %1 是只读的").arg(location);
                return false;
            }
            // The file is saved through a new file in its folder, then renamed.
            if (!QFileInfo(info.absolutePath()).isWritable()) {
                error = QStringLiteral("设置文件 %1 所在的文件夹 %2 是只读的")
                            .arg(location, info.absolutePath());
                return false;
            }
            return true;
        }
        makeFolders(info.absolutePath());
        QFile file(location);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kUserOnlyFile)) file.close();
        if (!QFileInfo(location).isFile()) {
            error = QStringLiteral("无法创建设置文件 %1").arg(location);
            return false;
        }
        return true;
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
    if (key.isEmpty()) return false;
    return m_impl->withCurrent(section, [&](QSettings& s) { return s.contains(key); });
}

QString QtSettingsStore::writeError() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->writeError;
}

bool QtSettingsStore::write(const QString& section, const QString& key, const QVariant& value) {
    std::lock_guard lock(m_impl->mutex);
    QString& error = m_impl->writeError;
    error.clear();
    if (key.isEmpty()) {
        error = QStringLiteral("设置项没有名字");
        return false;
    }
    if (!m_impl->prepareFile(error)) return false;
    const auto settings = m_impl->open();
    settings->beginGroup(section);
    settings->setValue(key, value);
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        error = QStringLiteral("无法写入设置文件 %1").arg(m_impl->location);
        m_impl->parsed.reset();  // read the file as it is on the disk again
        return false;
    }
    // Qt's copy of the file, shared with the cached settings, now holds the value.
    if (m_impl->parsed) m_impl->stamp = stampOf(m_impl->location);
    return true;
}

}  // namespace platform
