#pragma once

// Runs quarvel-cli with its built-in simulated meter in real time, with short
// delays and a settings file of its own; the test defines QUARVEL_CLI_PATH.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace testing_support {

class QuarvelDemoCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The JSON document of one run; a run that does not exit 0 fails the test.
    QJsonObject run(const QStringList& args,
                    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        QStringList all{QStringLiteral("--demo"), QStringLiteral("--settings"),
                        dir.filePath(QStringLiteral("Quarvel.ini"))};
        for (const char* setting : {"RECEIVEDELAY=100", "MLYS=0", "ZJYS=1"})
            all << QStringLiteral("--setting") << QString::fromLatin1(setting);
        all << args;
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(QUARVEL_CLI_PATH), all);
        EXPECT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    }
    static QStringList sentLines(const QJsonObject& doc) {
        QStringList lines;
        for (const QJsonValue line : doc[QStringLiteral("traffic")].toArray())
            if (line[QStringLiteral("dir")].toString() == QStringLiteral("sent"))
                lines << line[QStringLiteral("bytes")].toString();
        return lines;
    }
    static QJsonObject controls(const QJsonObject& window) {
        return window[QStringLiteral("controls")].toObject();
    }

    QTemporaryDir dir;
};

}  // namespace testing_support
