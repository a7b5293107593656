/*
 * Tests for the settings stores. `QtSettingsStore` is a store backed by an INI file;
 * `MemorySettingsStore` keeps values in memory; `OverlaySettingsStore` lays per-key overrides over
 * another store. Each fixture test gets its own temporary folder, opens stores on files inside it
 * through `fromFile`, and often writes raw bytes beside the store to see how it reacts. The
 * file-store cases cover caller defaults, exact round trips, strict integer parsing, and refusing
 * to rewrite files that do not parse as settings. They also cover writes from other stores and
 * processes, file and folder modes, the `checkFile` verdicts, `writeError` text, and when the file
 * is parsed again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <fcntl.h>
#include <functional>

#include "common/platform/SettingsStore.h"

using platform::MemorySettingsStore;
using platform::OverlaySettingsStore;
using platform::QtSettingsStore;

namespace {

// Section used by most cases; cases that need to show section separation name their sections
// directly.
const QString kSection = QStringLiteral("kvl485");

// Each test gets a fresh `QTemporaryDir`, which is deleted with the fixture, so no file carries
// over between tests.
class QtSettingsStoreTest : public ::testing::Test {
protected:
    // With the default name, `path()` and `open()` both refer to the one file most cases use.
    QString path(const QString& name = QStringLiteral("Quarvel.ini")) const {
        return m_dir.filePath(name);
    }
    // Every call builds a new, independent store over the file, so two calls give two stores
    // sharing only what is on disk.
    std::unique_ptr<QtSettingsStore> open(const QString& name = QStringLiteral("Quarvel.ini")) {
        return QtSettingsStore::fromFile(path(name));
    }
    // Returns only the permission bits: for example, `st_mode` 0100600 gives 0600. It returns -1
    // when `stat` fails, so a missing path never matches an expected mode.
    static int mode(const QString& file) {
        struct stat info {};
        if (stat(QFile::encodeName(file).constData(), &info) != 0) return -1;
        return static_cast<int>(info.st_mode & 0777);
    }
    // Bypasses the store, and `WriteOnly` truncates what was there. A failed `ASSERT` here leaves
    // only this helper, not the calling test.
    void writeRaw(const QByteArray& content) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir m_dir;
};

// Reading must never create the file. An empty key reads as the default, and a write with an empty
// key is refused.
TEST_F(QtSettingsStoreTest, AbsentKeysGiveTheCallersDefault) {
    auto store = open();
    EXPECT_EQ(store->readInt(kSection, "BAUD", 1200), 1200);
    EXPECT_EQ(store->readText(kSection, "MLDDSJ", "3000"), "3000");
    EXPECT_FALSE(store->contains(kSection, "BAUD"));
    EXPECT_EQ(store->readInt(kSection, "", 7), 7);
    EXPECT_FALSE(store->writeInt(kSection, "", 7));
    EXPECT_EQ(store->location(), path());
    EXPECT_FALSE(QFile::exists(path())) << "reading alone must not create the file";
}

TEST_F(QtSettingsStoreTest, ValuesSurviveARoundTripAndANewStore) {
    // The integers cover zero, a negative value and both `int` limits. Each text holds a character
    // that INI syntax treats specially (comma, `@`, `=`, `;`, quote, backslash, newline, `#`) or
    // non-ASCII text, and each must come back byte for byte.
    const int numbers[] = {0, -5, 1200, INT_MAX, INT_MIN};
    const QString texts[] = {
        "",        "507319",      "  padded  ", "a, b",          "@Rect(1 2 3 4)", "x=y;z",
        "quote\"", "back\\slash", "two\nlines", "系统提示 中文", "#not a comment",
    };
    {
        // The writing store lives in this block and is destroyed before reopening, so the later
        // reads can only come from the file.
        auto store = open();
        for (int i = 0; i < int(std::size(numbers)); ++i)
            ASSERT_TRUE(store->writeInt(kSection, QString("N%1").arg(i), numbers[i]));
        for (int i = 0; i < int(std::size(texts)); ++i)
            ASSERT_TRUE(store->writeText(kSection, QString("T%1").arg(i), texts[i]));
    }
    auto reopened = open();
    for (int i = 0; i < int(std::size(numbers)); ++i)
        EXPECT_EQ(reopened->readInt(kSection, QString("N%1").arg(i), 42), numbers[i]) << i;
    for (int i = 0; i < int(std::size(texts)); ++i) {
        EXPECT_EQ(reopened->readText(kSection, QString("T%1").arg(i), "?"), texts[i]) << i;
        EXPECT_TRUE(reopened->contains(kSection, QString("T%1").arg(i)));
    }
    // Numbers stored as text read back as numbers and the other way round.
    EXPECT_EQ(reopened->readText(kSection, "N2", "?"), "1200");
    // `"T1"` was written as the text "507319", and `readInt` parses it.
    EXPECT_EQ(reopened->readInt(kSection, "T1", 0), 507319);
}

// Keys are case-sensitive (`COMPORT` and `Comport` are two keys), sections are kept apart, and a
// store on another file sees none of these values.
TEST_F(QtSettingsStoreTest, SectionsKeysAndFilesAreSeparate) {
    auto quarvel = open();
    auto prollen = open("Prollen.ini");
    ASSERT_TRUE(quarvel->writeInt("kvl485", "COMPORT", 3));
    ASSERT_TRUE(quarvel->writeInt("test", "COMPORT", 4));
    ASSERT_TRUE(quarvel->writeInt("kvl485", "Comport", 5));
    EXPECT_EQ(quarvel->readInt("kvl485", "COMPORT", 0), 3);
    EXPECT_EQ(quarvel->readInt("test", "COMPORT", 0), 4);
    EXPECT_EQ(quarvel->readInt("kvl485", "Comport", 0), 5);
    EXPECT_EQ(quarvel->readInt("other", "COMPORT", 9), 9);
    EXPECT_EQ(prollen->readInt("kvl485", "COMPORT", 1), 1);
    EXPECT_FALSE(prollen->contains("test", "COMPORT"));
}

TEST_F(QtSettingsStoreTest, TextThatIsNoIntegerReadsAsTheDefault) {
    struct Case {
        QString stored;
        int expected;
    };
    // `readInt` accepts only whole decimal numbers in `int` range, with an optional sign and
    // surrounding spaces. Everything else gives the default -1: "99999999999" overflows, while
    // "1.5", "0x10" and "12abc" are not plain decimals.
    const Case cases[] = {
        {"abc", -1},         {"", -1},
        {"99999999999", -1}, {"-99999999999", -1},
        {"1.5", -1},         {"0x10", -1},
        {"12abc", -1},       {" 12 ", 12},
        {"+7", 7},           {"-2147483648", INT_MIN},
    };
    auto store = open();
    for (const Case& c : cases) {
        // The same key is rewritten for each case, so each read sees only that case's text.
        ASSERT_TRUE(store->writeText(kSection, "V", c.stored));
        EXPECT_EQ(store->readInt(kSection, "V", -1), c.expected) << c.stored.toStdString();
    }
}

TEST_F(QtSettingsStoreTest, HandEditedFileWithOddValuesNeverBreaksReads) {
    // The values include a list, an `@Rect`, a broken `@Variant`, an empty value, both comment
    // styles, CRLF endings, and a key and value made of raw high bytes.
    writeRaw(
        "[kvl485]\nLIST=1, 2\nRECT=@Rect(1 2 3 4)\nBAD=@Variant(\\0\\0\\xff)\nEMPTY=\n"
        "; comment\n# comment\n\r\nBAUD=9600\r\n\xff\xfe=\xfe\xff\n");
    auto store = open();
    EXPECT_EQ(store->readInt(kSection, "LIST", 8), 8);
    // The list is not split; it reads back as its raw text.
    EXPECT_EQ(store->readText(kSection, "LIST", "?"), "1, 2");
    EXPECT_EQ(store->readInt(kSection, "RECT", 8), 8);
    EXPECT_EQ(store->readInt(kSection, "BAD", 8), 8);
    EXPECT_EQ(store->readInt(kSection, "EMPTY", 8), 8);
    // Only checked not to crash; the result is ignored.
    store->readText(kSection, "BAD", "?");
    EXPECT_TRUE(store->writeInt(kSection, "BAUD", 2400));
    // A fresh store confirms the write reached the disk.
    EXPECT_EQ(open()->readInt(kSection, "BAUD", 0), 2400);
}

// Lines that are no INI line make the file no settings file: reads still work,
// but nothing is written over it (QSettings would keep only what it understood).
TEST_F(QtSettingsStoreTest, FileThatDoesNotReadAsSettingsIsNeverWritten) {
    // The entries are a line without `=`, an unclosed section header, prose, and bytes with
    // embedded zeros. The last entry has an explicit length of 14 so that `QByteArray` keeps the
    // bytes past the first zero.
    const QByteArray contents[] = {
        "[kvl485]\nBAUD=9600\nNOEQUALS\n",
        "[kvl485]\n[broken\nBAUD=9600\n",
        "hello world\nthis is a letter\n",
        QByteArray("\x7f"
                   "ELF\x02\x01\0\0BAUD=1\n",
                   14),
    };
    for (const QByteArray& content : contents) {
        writeRaw(content);
        auto store = open();
        // Reads first, so the store has parsed the file before the refused write.
        store->readInt(kSection, "BAUD", 0);
        EXPECT_FALSE(store->writeInt(kSection, "BAUD", 2400)) << content.toStdString();
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file must be left byte for byte as written.
        EXPECT_EQ(file.readAll(), content);
    }
}

// The second store's write must reach the first store's next read, so a store does not answer from
// a copy held per instance.
TEST_F(QtSettingsStoreTest, ValueWrittenElsewhereIsSeenByTheNextRead) {
    auto first = open();
    auto second = open();
    ASSERT_TRUE(first->writeInt(kSection, "ZJYS", 10));
    EXPECT_EQ(first->readInt(kSection, "ZJYS", 0), 10);
    ASSERT_TRUE(second->writeInt(kSection, "ZJYS", 25));
    EXPECT_EQ(first->readInt(kSection, "ZJYS", 0), 25);

    // Another process writes the file; this one must not answer from memory.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto other = QtSettingsStore::fromFile(path());
        const bool ok =
            other->writeInt(kSection, "ZJYS", 300) && other->writeText("test", "NEW", "x");
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child exits with 0 only when both of its writes succeeded.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(first->readInt(kSection, "ZJYS", 0), 300);
    // A section that did not exist before the child wrote it is seen too.
    EXPECT_EQ(first->readText("test", "NEW", "?"), "x");
}

TEST_F(QtSettingsStoreTest, CreatedFileAndFoldersAreUserOnlyAnExistingFileKeepsItsMode) {
    const QString nested = QStringLiteral("Quarvel/sub/Quarvel.ini");
    // Neither folder on this path exists, so the first write must create both of them.
    auto store = open(nested);
    ASSERT_TRUE(store->writeText(kSection, "PASSWORD", "507319"));
    EXPECT_EQ(mode(path(nested)), 0600);
    EXPECT_EQ(mode(m_dir.filePath("Quarvel/sub")), 0700);
    EXPECT_EQ(mode(m_dir.filePath("Quarvel")), 0700);
    ASSERT_TRUE(store->writeText(kSection, "PASSWORD", "123456"));
    EXPECT_EQ(mode(path(nested)), 0600);

    // A file the user made keeps the mode the user gave it, through every write.
    for (const int given : {0644, 0640, 0600}) {
        writeRaw("[kvl485]\nA=1\n");
        ASSERT_EQ(chmod(QFile::encodeName(path()).constData(), given), 0);
        auto existing = open();
        EXPECT_EQ(mode(path()), given);
        ASSERT_TRUE(existing->writeInt(kSection, "B", 2));
        EXPECT_EQ(mode(path()), given);
        EXPECT_EQ(existing->readInt(kSection, "A", 0), 1);
    }
}

// What a user may name as the settings file: refused paths are left exactly as
// they were (mode and content), and nothing blocks on a FIFO.
TEST_F(QtSettingsStoreTest, CheckFileRefusesWhatIsNoSettingsFile) {
    const QString folder = path("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const QString fifo = path("fifo");
    // Opening a FIFO for reading waits for a writer, so a check that opened it would hang this
    // test.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString dangling = path("dangling");
    // The link's target never exists.
    ASSERT_TRUE(QFile::link(path("nothing-here"), dangling));
    // The mode is set explicitly after writing, because `QFile` creates files under the process
    // umask. The helper returns the full path.
    const auto make = [&](const char* name, const QByteArray& content, int fileMode) {
        QFile file(path(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        chmod(QFile::encodeName(file.fileName()).constData(), fileMode);
        return file.fileName();
    };
    const QString text = make("letter.txt", "Dear meter,\nplease answer.\n", 0644);
    const QString empty = make("empty.ini", "", 0600);
    const QString shared = make("shared.ini", "[kvl485]\nBAUD=1200\n", 0644);
    const QString own = make("own.ini", "[kvl485]\nBAUD=1200\n", 0600);
    const QString notAFolder = make("plain", "x=1\n", 0600);

    struct Case {
        QString path;
        bool accepted;
        const char* reason;  // part of the error, or of the warning when accepted
    };
    // Paths that do not exist yet, an empty file and an owner-only file are accepted quietly. A
    // file others can read is accepted with a warning. `reason` must appear in the error, or in
    // the warning when the path is accepted.
    const Case cases[] = {
        {path("new.ini"), true, ""},
        {path("new/folders/q.ini"), true, ""},
        {empty, true, ""},
        {own, true, ""},
        {shared, true, "other users can read"},
        {folder, false, "not a regular file"},
        {QStringLiteral("/dev/null"), false, "not a regular file"},
        {fifo, false, "not a regular file"},
        {dangling, false, "link to nothing"},
        {text, false, "does not read as a settings"},
        {notAFolder + "/q.ini", false, "is not a folder"},
    };
    for (const Case& c : cases) {
        struct stat before {};
        // `lstat` looks at a symlink itself rather than its target. Existence, mode and size are
        // recorded so the check can be shown to change nothing: for example, `new.ini` must still
        // be absent afterwards.
        const bool existed = lstat(QFile::encodeName(c.path).constData(), &before) == 0;
        QString error, warning;
        EXPECT_EQ(QtSettingsStore::checkFile(c.path, error, &warning), c.accepted)
            << c.path.toStdString() << " " << error.toStdString();
        const QString said = c.accepted ? warning : error;
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.reason))) << said.toStdString();
        // An empty reason matches any text, so accepted cases without a reason must be shown to
        // have no warning at all.
        if (c.accepted && !*c.reason) {
            EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
        }
        struct stat after {};
        EXPECT_EQ(lstat(QFile::encodeName(c.path).constData(), &after) == 0, existed)
            << c.path.toStdString();
        if (existed) {
            EXPECT_EQ(after.st_mode, before.st_mode) << c.path.toStdString();
            EXPECT_EQ(after.st_size, before.st_size) << c.path.toStdString();
        }
    }
    // The store writes nothing through a path that is no regular file.
    EXPECT_FALSE(QtSettingsStore::fromFile(folder)->writeInt(kSection, "BAUD", 1));
    // A write through the dangling link must fail and must not create the link's target.
    EXPECT_FALSE(QtSettingsStore::fromFile(dangling)->writeInt(kSection, "BAUD", 1));
    EXPECT_FALSE(QFile::exists(path("nothing-here")));
}

TEST_F(QtSettingsStoreTest, WriteThatCannotReachTheDiskReportsFailure) {
    // A path component is a regular file, so the folders for the store file cannot be created; the
    // write fails and reads fall back to the default.
    writeRaw("not a folder");
    auto store = QtSettingsStore::fromFile(path() + "/inner/store.ini");
    EXPECT_FALSE(store->writeInt(kSection, "BAUD", 1200));
    EXPECT_EQ(store->readInt(kSection, "BAUD", 7), 7);
}

// Runs `body` in a child process that is not root (root writes any file), so
// read-only files and folders refuse writes as they do for a user. True when
// the body returned true.
bool inUserProcess(const std::function<bool()>& body) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // Under root, the child drops the group and then the user to 65534; the group must change
        // first, since after `setuid` it can no longer be changed. Exit code 3 marks a failed
        // drop, and the parent reads any non-zero status as false.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every write that cannot be made says why, naming the file, and leaves nothing
// behind that a later read would take for the value.
TEST_F(QtSettingsStoreTest, FailedWriteNamesTheFileAndWhy) {
    // Opens the temporary folder so the child, running under another user id, can reach the files
    // inside it.
    ASSERT_EQ(chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    writeRaw("[kvl485]\nBAUD=1200\n");
    const QString folder = m_dir.filePath("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString lockedFolder = m_dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(lockedFolder));
    const QString inLockedFolder = lockedFolder + "/Quarvel.ini";
    {
        QFile file(inLockedFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[kvl485]\nBAUD=1200\n");
    }
    // The file itself is writable by everyone, so only the folder's 0555 mode can be what refuses
    // the write.
    ASSERT_EQ(chmod(QFile::encodeName(inLockedFolder).constData(), 0666), 0);
    ASSERT_EQ(chmod(QFile::encodeName(lockedFolder).constData(), 0555), 0);
    const QString readOnly = m_dir.filePath("readonly.ini");
    {
        QFile file(readOnly);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[kvl485]\nBAUD=1200\n");
    }
    ASSERT_EQ(chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    const QString notIni = m_dir.filePath("letter.ini");
    {
        QFile file(notIni);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("dear meter,\nhello\n");
    }
    struct Case {
        const char* what;
        QString file;
        const char* reason;
    };
    // Each case lists a description, the file, and a substring that `writeError` must contain.
    // "under a file" places the store beneath a regular file.
    const Case cases[] = {
        {"read-only file", readOnly, "只读"},
        {"read-only folder", inLockedFolder, "只读"},
        {"a folder", folder, "不是普通文件"},
        {"no settings file", notIni, "不是可用的设置文件"},
        {"under a file", path() + "/inner/Quarvel.ini", "无法创建"},
    };
    for (const Case& c : cases) {
        const QString file = c.file;
        const QString reason = QString::fromUtf8(c.reason);
        // The lambda runs in the forked child and takes copies of its values. It passes only if
        // the write fails and the error names both the file and the reason. Both this store and a
        // fresh one must still read the earlier value: 1200 where the file held it, otherwise the
        // default 7.
        EXPECT_TRUE(inUserProcess([file, reason] {
            auto store = QtSettingsStore::fromFile(file);
            const int before = store->readInt(kSection, "BAUD", 7);
            if (store->writeInt(kSection, "BAUD", 9600)) return false;
            const QString error = store->writeError();
            return error.contains(file) && error.contains(reason) &&
                   store->readInt(kSection, "BAUD", 7) == before &&
                   QtSettingsStore::fromFile(file)->readInt(kSection, "BAUD", 7) == before;
        })) << c.what;
    }
    // A write that succeeds clears the reason.
    auto store = open();
    // This success on the fixture's usual file must leave `writeError` empty.
    EXPECT_TRUE(store->writeInt(kSection, "BAUD", 2400));
    EXPECT_TRUE(store->writeError().isEmpty());
}

// The file is parsed again only when it changed (size, modification time, or
// replaced): an edit that keeps them is not seen, the parsed copy answers; every
// other edit is seen at the next read, and the store's own writes at once.
TEST_F(QtSettingsStoreTest, FileIsParsedAgainOnlyWhenItChanged) {
    // A section that grew large: Qt keeps no copy of its own of such a file.
    QByteArray filler;
    for (int i = 0; i < 2000; ++i) filler += "Reading" + QByteArray::number(i) + "=1234\n";
    // Only the `ZJYS` value varies, so "10" and "20" give files of equal size. That equal size is
    // what makes the first case undetectable.
    const auto content = [&](const char* zjys) {
        return "[kvl485]\nZJYS=" + QByteArray(zjys) + "\n" + filler;
    };
    writeRaw(content("10"));
    const QByteArray file = QFile::encodeName(path());
    struct stat before {};
    // `before` holds the original times that `keepTimes` and the later cases build on.
    ASSERT_EQ(stat(file.constData(), &before), 0);
    auto store = open();
    EXPECT_EQ(store->readInt(kSection, "ZJYS", 0), 10);

    // Puts back the original access and modification times, so size, modification time and inode
    // all match after an in-place rewrite.
    const auto keepTimes = [&] {
        const timespec times[2] = {before.st_atim, before.st_mtim};
        return utimensat(AT_FDCWD, file.constData(), times, 0) == 0;
    };
    // Same size, same time, same inode: the parsed copy is used.
    {
        QFile f(path());
        // `ReadWrite` without `Truncate` overwrites in place, keeping the inode.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(content("20"));
    }
    ASSERT_TRUE(keepTimes());
    EXPECT_EQ(store->readInt(kSection, "ZJYS", 0), 10);
    // Only the modification time differs.
    const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 5, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.constData(), later, 0), 0);
    EXPECT_EQ(store->readInt(kSection, "ZJYS", 0), 20);
    // A file saved beside it and renamed over it, as editors save.
    const QString beside = path("beside.ini");
    {
        QFile f(beside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content("30"));
    }
    // The replacement is dated nine seconds after the original, and the rename gives the path a
    // new inode.
    const timespec same[2] = {before.st_atim, {before.st_mtim.tv_sec + 9, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(beside).constData(), same, 0), 0);
    ASSERT_EQ(rename(QFile::encodeName(beside).constData(), file.constData()), 0);
    EXPECT_EQ(store->readInt(kSection, "ZJYS", 0), 30);
    EXPECT_TRUE(store->contains(kSection, "ZJYS"));
    // Replaced again with the same size and time: only the inode tells.
    {
        QFile f(beside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // "35" has the same length as "30", and the same date is given below, so only the new
        // inode differs.
        f.write(content("35"));
    }
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(beside).constData(), same, 0), 0);
    ASSERT_EQ(rename(QFile::encodeName(beside).constData(), file.constData()), 0);
    EXPECT_EQ(store->readInt(kSection, "ZJYS", 0), 35);
    // Only the size differs.
    {
        QFile f(path());
        // Truncating keeps the inode; "400" adds one byte, and the date is reset to the previous
        // one, so only the size differs.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content("400"));
    }
    ASSERT_EQ(utimensat(AT_FDCWD, file.constData(), same, 0), 0);  // only the size differs
    EXPECT_EQ(store->readInt(kSection, "ZJYS", 0), 400);
    // The store's own writes are seen by its reads and by the file.
    ASSERT_TRUE(store->writeText(kSection, "MLYS", "800"));
    EXPECT_EQ(store->readInt(kSection, "MLYS", 0), 800);
    EXPECT_EQ(store->readInt(kSection, "ZJYS", 0), 400);
    EXPECT_EQ(open()->readInt(kSection, "MLYS", 0), 800);
    // The file removed: nothing is read from memory.
    ASSERT_TRUE(QFile::remove(path()));
    // With the file gone, the read gives the default even though the store parsed the file before.
    EXPECT_EQ(store->readInt(kSection, "MLYS", 7), 7);
}

TEST(QtSettingsStoreProgram, LivesInTheUsersConfigFolderUnderTheProgramName) {
    // Only the suffix is checked, because the user's config folder depends on the environment.
    const QtSettingsStore store(QStringLiteral("Quarvel"));
    EXPECT_TRUE(store.location().endsWith(QStringLiteral("/Quarvel/Quarvel.ini")))
        << store.location().toStdString();
}

TEST(MemorySettingsStore, ReadsWritesAndDefaults) {
    MemorySettingsStore store;
    EXPECT_EQ(store.readInt("test", "DATA", 5), 5);
    EXPECT_FALSE(store.contains("test", "DATA"));
    store.writeInt("test", "DATA", 8);
    store.writeText("test", "DEVICE", "112233445566");
    store.writeText("test", "BAD", "8x");
    EXPECT_EQ(store.readInt("test", "DATA", 5), 8);
    EXPECT_EQ(store.readInt("kvl485", "DATA", 5), 5);
    EXPECT_EQ(store.readText("test", "DEVICE", ""), "112233445566");
    // "112233445566" is digits only but exceeds `int`, so the default 0 comes back.
    EXPECT_EQ(store.readInt("test", "DEVICE", 0), 0) << "out of int range";
    EXPECT_EQ(store.readInt("test", "BAD", 3), 3);
    // `contains` reports a key even when its text does not parse as an integer.
    EXPECT_TRUE(store.contains("test", "BAD"));
}

TEST(OverlaySettingsStore, OverridesReadsUntilTheKeyIsWritten) {
    MemorySettingsStore base;
    base.writeInt("test", "BAUD", 1200);
    base.writeInt("test", "DATA", 8);
    // Overrides answer reads for their own section, including keys the base lacks. "odd" reads as
    // the default -1 through `readInt` but as "odd" through `readText`.
    OverlaySettingsStore overlay(base);
    overlay.setOverride("test", "BAUD", "9600");
    overlay.setOverride("test", "CHECK", "odd");
    overlay.setOverride("test", "NEW", "1");

    struct Case {
        const char* key;
        int expected;
        bool present;
    };
    const Case cases[] = {
        {"BAUD", 9600, true}, {"DATA", 8, true},   {"CHECK", -1, true},
        {"NEW", 1, true},     {"STOP", -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlay.readInt("test", c.key, -1), c.expected) << c.key;
        EXPECT_EQ(overlay.contains("test", c.key), c.present) << c.key;
    }
    EXPECT_EQ(overlay.readText("test", "CHECK", ""), "odd");
    EXPECT_EQ(overlay.readInt("kvl485", "BAUD", -1), -1) << "overrides belong to one section";
    EXPECT_FALSE(base.contains("test", "NEW")) << "overrides never reach the base store";

    // A write goes to the base, and afterwards that key reads the written value rather than its
    // override.
    ASSERT_TRUE(overlay.writeInt("test", "BAUD", 2400));
    EXPECT_EQ(overlay.readInt("test", "BAUD", -1), 2400);
    EXPECT_EQ(base.readInt("test", "BAUD", -1), 2400);
    ASSERT_TRUE(overlay.writeText("test", "CHECK", "3"));
    EXPECT_EQ(overlay.readInt("test", "CHECK", -1), 3);
}

}  // namespace
