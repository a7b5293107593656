/*
 * Implements the windowed program's user host, which carries each call over to the thread this
 * object lives on. A call made on that thread runs at once. From any other thread,
 * QMetaObject::invokeMethod carries it over. Status texts, traffic lines, cut-short notices and
 * progress are queued to the sinks and the caller goes on, while message boxes and confirmations
 * block the calling thread until the user answers. An unset sink drops its call, and the boxes
 * come from two virtual methods so tests can replace them.
 */
#include "GuiHost.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace screenqt {

GuiHost::GuiHost(QObject* parent) : QObject(parent) {}

// Compares the calling thread with this QObject's thread affinity; every public call uses it to
// choose between running directly and marshalling.
bool GuiHost::onOwnThread() const {
    return QThread::currentThread() == thread();
}

// An empty caption falls back to the application's display name, so every box gets a title.
QString GuiHost::boxCaption(const QString& caption) const {
    return caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
}

void GuiHost::showStatus(const QString& text, int pane) {
    if (onOwnThread()) {
        if (m_statusSink) m_statusSink(text, pane);
        return;
    }
    // Text and pane are captured by value, so the queued lambda keeps its own copies after the
    // caller returns; the sink is looked up when the lambda runs, not when it is queued.
    QMetaObject::invokeMethod(
        this,
        [this, text, pane] {
            if (m_statusSink) m_statusSink(text, pane);
        },
        Qt::QueuedConnection);
}

void GuiHost::message(const QString& text, const QString& caption, platform::MessageIcon icon) {
    if (onOwnThread()) {
        showMessageBox(text, caption, icon);
        return;
    }
    // The calling worker stops here until the user closes the box; a blocking queued call from the
    // UI thread itself would deadlock, which is why the own-thread check comes first.
    QMetaObject::invokeMethod(
        this, [this, text, caption, icon] { showMessageBox(text, caption, icon); },
        Qt::BlockingQueuedConnection);
}

bool GuiHost::confirm(const QString& text, const QString& caption, platform::MessageIcon icon) {
    if (onOwnThread()) return askOkCancel(text, caption, icon);
    // Stays false if the blocking call cannot be made, so a failed invocation reads as Cancel.
    bool answer = false;
    // The lambda's bool result is written into answer before invokeMethod returns.
    QMetaObject::invokeMethod(
        this, [this, text, caption, icon] { return askOkCancel(text, caption, icon); },
        Qt::BlockingQueuedConnection, &answer);
    return answer;
}

void GuiHost::traffic(bool received, const platform::Bytes& bytes) {
    if (onOwnThread()) {
        if (m_trafficSink) m_trafficSink(received, bytes);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, received, bytes] {
            if (m_trafficSink) m_trafficSink(received, bytes);
        },
        Qt::QueuedConnection);
}

void GuiHost::trafficCut(const platform::Bytes& written, std::size_t frameSize) {
    // Logged on the calling thread, whichever it is, before the sink is reached.
    trace(QStringLiteral("Request cut short after %1 of %2 bytes")
              .arg(written.size())
              .arg(frameSize));
    // One lambda serves both paths; it copies the written bytes so a queued delivery outlives the
    // caller's buffer.
    auto deliver = [this, written, frameSize] {
        if (m_trafficCutSink) m_trafficCutSink(written, frameSize);
    };
    if (onOwnThread())
        deliver();
    else
        QMetaObject::invokeMethod(this, deliver, Qt::QueuedConnection);
}

void GuiHost::progress(int done, int total) {
    if (onOwnThread()) {
        if (m_progressSink) m_progressSink(done, total);
        return;
    }
    // Queued like the status texts, so both arrive in the order they were given.
    QMetaObject::invokeMethod(
        this,
        [this, done, total] {
            if (m_progressSink) m_progressSink(done, total);
        },
        Qt::QueuedConnection);
}

void GuiHost::trace(const QString& text) {
    // noquote stops Qt's debug stream from wrapping the text in quotation marks.
    qDebug().noquote() << text;
}

QMessageBox::Icon GuiHost::boxIcon(platform::MessageIcon icon) {
    switch (icon) {
        case platform::MessageIcon::Information:
            return QMessageBox::Information;
        case platform::MessageIcon::Stop:
            return QMessageBox::Critical;
        case platform::MessageIcon::Warning:
            return QMessageBox::Warning;
        case platform::MessageIcon::Question:
            return QMessageBox::Question;
        case platform::MessageIcon::None:
            break;
    }
    // None, and any value the switch does not list, ends up as no icon.
    return QMessageBox::NoIcon;
}

void GuiHost::showMessageBox(const QString& text, const QString& caption,
                             platform::MessageIcon icon) {
    // The box is parented to the topmost modal dialog if there is one, else to the active window,
    // so it appears over what the user is working in; with neither it has no parent.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(parent);
    box.setWindowTitle(boxCaption(caption));
    box.setText(text);
    box.setIcon(boxIcon(icon));
    // A single button: exec returns when it or the close box is used, and the result is not read.
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
}

bool GuiHost::askOkCancel(const QString& text, const QString& caption,
                          platform::MessageIcon icon) {
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(parent);
    box.setWindowTitle(boxCaption(caption));
    box.setText(text);
    box.setIcon(boxIcon(icon));
    // ok answers Enter as the default and cancel answers Esc, so only an explicit OK gives true.
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    box.exec();
    // Any other way out, including the window's close box, leaves clickedButton not equal to ok
    // and counts as cancel.
    return box.clickedButton() == ok;
}

}  // namespace screenqt
