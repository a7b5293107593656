// The two Anhui screens through quarvel-cli with its built-in simulated meter, in real time.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "tests/support/QuarvelDemoCli.h"

namespace {

// Helpers that pick apart the JSON a run prints (control values and status lines) and read back
// what the screens saved in the run's settings file.
class AnHuiCli : public testing_support::QuarvelDemoCli {
protected:
    // A path is a caption, or GROUP/CAPTION when the caption repeats; a path absent from
    // "controls" yields an empty string rather than failing.
    static QString control(const QJsonObject& doc, const char* path) {
        return doc[QStringLiteral("controls")].toObject()[QString::fromUtf8(path)].toString();
    }
    // A text the screens stored in the settings file.
    QString stored(const char* key) {
        // The settings file sits in the fixture's directory, and every key the screens save lives
        // under the kvl485 group.
        QSettings file(dir.filePath(QStringLiteral("Quarvel.ini")), QSettings::IniFormat);
        return file.value(QStringLiteral("kvl485/") + QString::fromLatin1(key)).toString();
    }
    // Keeps only each status line's text, in the order the run printed them.
    static QStringList status(const QJsonObject& doc) {
        QStringList texts;
        for (const QJsonValue line : doc[QStringLiteral("status")].toArray())
            texts << line[QStringLiteral("text")].toString();
        return texts;
    }
};

TEST_F(AnHuiCli, PasswordChangeAtLevelTwoFillsTheSecondPassword) {
    const QJsonObject doc =
        run({QStringLiteral("特殊功能"), QStringLiteral("--set"), QStringLiteral("设备地址=1"),
             QStringLiteral("--tick"), QStringLiteral("修改密码"), QStringLiteral("--set"),
             QStringLiteral("新密码=135790"), QStringLiteral("--choose"),
             QStringLiteral("新密码级别/二级"), QStringLiteral("--press"), QStringLiteral("通  信"),
             QStringLiteral("--press"), QStringLiteral("保存退出")});
    // Exactly one frame goes out, addressed to device 1 (lowest address byte first) with control
    // 0F and eight data bytes.
    EXPECT_EQ(sentLines(doc), QStringList{QStringLiteral(
                                  "FE FE FE FE 68 01 00 00 00 00 00 68 0F 08 33 46 5C 7B 34 C3 "
                                  "8A 46 FF 16")});
    EXPECT_EQ(status(doc),
              (QStringList{QStringLiteral("修改密码"), QStringLiteral("修改密码成功")}));
    // Passwords are printed masked; the saved ones show what the fields held.
    for (const char* path :
         {"电表密码/一级", "电表密码/二级", "修改密码/原密码", "修改密码/新密码"})
        EXPECT_EQ(control(doc, path), "******") << path;
    // Choosing level two puts the new password in the second slot, while the first keeps the
    // default 482913.
    EXPECT_EQ(stored("AnHui2password"), "135790");
    EXPECT_EQ(stored("AnHui1password"), "482913");
}

TEST_F(AnHuiCli, SavedAddressComesBackAtTheNextOpeningButPasswordsDoNot) {
    run({QStringLiteral("特殊功能"), QStringLiteral("--set"), QStringLiteral("设备地址=2468"),
         QStringLiteral("--set"), QStringLiteral("电表密码/一级=111111"), QStringLiteral("--press"),
         QStringLiteral("保存退出")});
    // Saving stores the typed first-level password.
    EXPECT_EQ(stored("AnHui1password"), "111111");
    // The next opening shows the saved address and the default password, which
    // saving again stores.
    const QJsonObject doc =
        run({QStringLiteral("特殊功能"), QStringLiteral("--press"), QStringLiteral("保存退出")});
    // The address survives into a separate run.
    EXPECT_EQ(control(doc, "设备地址"), "2468");
    EXPECT_EQ(control(doc, "电表密码/一级"), "******");
    // The second save overwrites the earlier 111111 with the default the field showed.
    EXPECT_EQ(stored("AnHui1password"), "482913");
}

TEST_F(AnHuiCli, ModeWordShortcutIsWrittenOnlyAfterConfirmationAndReadsBack) {
    const QStringList write{QStringLiteral("综合信息"),      QStringLiteral("--set"),
                            QStringLiteral("模式字1值=KVL"), QStringLiteral("--tick"),
                            QStringLiteral("模式字1"),       QStringLiteral("--press"),
                            QStringLiteral("写数据")};
    // Refusing the confirmation stops the write before any frame is sent.
    EXPECT_TRUE(sentLines(run(write)).isEmpty());  // --no is the default answer

    // The same steps with the confirmation accepted, plus a read, all in one run.
    const QJsonObject doc = run(QStringList{QStringLiteral("--yes")} + write +
                                QStringList{QStringLiteral("--press"), QStringLiteral("读数据")});
    const QStringList sent = sentLines(doc);
    // One frame for the write and one for the read-back, nothing else.
    ASSERT_EQ(sent.size(), 2);
    // The write goes to the broadcast address with control 04 and thirteen data bytes.
    EXPECT_EQ(sent[0], QStringLiteral("FE FE FE FE 68 AA AA AA AA AA AA 68 04 0D 56 F3 34 46 5C 7B "
                                      "46 7D EC 13 5A 8F 33 55 16"));
    // The read uses control 01 with just the two identifier bytes.
    EXPECT_EQ(sent[1], QStringLiteral("FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 56 F3 18 16"));
    EXPECT_EQ(status(doc), (QStringList{QStringLiteral("正在设置计量方式字1"),
                                        QStringLiteral("写数据正确------校验和正确"),
                                        QStringLiteral("正在抄读计量方式字1"),
                                        QStringLiteral("读数据正确返回------校验和正确")}));
    // After the read, the field holds the meter's answer as lowercase hex, no longer the typed
    // text.
    EXPECT_EQ(control(doc, "此框内为可设项目/模式字1值"), "005c27e0b94a13");
}

}  // namespace
