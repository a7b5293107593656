#pragma once

// Runs prollen-cli with its built-in simulated meter and a settings file of its own;
// the test defines PROLLEN_CLI as the program's path.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace testing_support {

class ProllenDemoCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The JSON document of one run; a run that does not exit 0 fails the test.
    QJsonObject run(const QStringList& args) {
        const QStringList all = QStringList{QStringLiteral("--settings"),
                                            dir.filePath(QStringLiteral("p.ini")),
                                            QStringLiteral("--demo")} +
                                args;
        QProcess cli;
        cli.start(QStringLiteral(PROLLEN_CLI), all);
        EXPECT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    }
    // The controls of the screen, or of one of its child windows.
    static QJsonObject controls(const QJsonObject& out, const QString& child = {}) {
        const QJsonObject frame =
            child.isEmpty() ? out : out[QStringLiteral("children")].toObject()[child].toObject();
        return frame[QStringLiteral("controls")].toObject();
    }
    static QString field(const QJsonObject& out, const QString& name) {
        return controls(out)[name].toString();
    }

    QTemporaryDir dir;
};

}  // namespace testing_support
