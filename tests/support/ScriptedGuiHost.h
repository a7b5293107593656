#pragma once

#include <QApplication>
#include <QStringList>
#include <QThread>
#include <deque>

#include "common/screen_qt/GuiHost.h"

namespace testing_support {

// A GUI host whose message boxes and confirmations are recorded and answered
// from a script instead of waiting for a user. Status texts and traffic lines
// go through the normal sinks, so marshalling from a pass thread is exercised.
class ScriptedGuiHost : public screenqt::GuiHost {
public:
    ScriptedGuiHost() {
        setStatusSink([this](const QString& text, int) { status << text; });
        setTrafficSink([this](bool received, const platform::Bytes& bytes) {
            trafficCount++;
            lastTrafficReceived = received;
            lastTraffic = bytes;
        });
    }

    QStringList messages;
    QList<platform::MessageIcon> messageIcons;  // the icon of each message, in order
    QStringList confirmations;
    QStringList status;
    std::deque<bool> answers;  // next confirmations; OK once used up
    int trafficCount = 0;
    bool lastTrafficReceived = false;
    platform::Bytes lastTraffic;
    bool boxesOnUiThread = true;

protected:
    void showMessageBox(const QString& text, const QString&, platform::MessageIcon icon) override {
        boxesOnUiThread = boxesOnUiThread && QThread::currentThread() == qApp->thread();
        messages << text;
        messageIcons << icon;
    }
    bool askOkCancel(const QString& text, const QString&, platform::MessageIcon) override {
        boxesOnUiThread = boxesOnUiThread && QThread::currentThread() == qApp->thread();
        confirmations << text;
        if (answers.empty()) return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace testing_support
