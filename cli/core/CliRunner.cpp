/*
 * Runs the command line over a program's screens and prints what they show as one JSON document,
 * or with --list prints every screen's controls and buttons. runCli parses the options, builds the
 * settings store, clock, host and meter attachment, then has Run::check test every step without
 * touching anything before Run::execute plays the steps against the live screens. Run keeps a
 * stack of frames: the screen opened from the menu, then each child window opened over it. As
 * windows close, their values are saved as JSON under the window that opened them. WatchedStore
 * records settings writes that fail, and runCli turns them into an error that names the file.
 */
#include "CliRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <cerrno>
#include <mutex>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include "CliHost.h"
#include "CliOptions.h"
#include "ControlLookup.h"
#include "Interrupt.h"
#include "PlanRun.h"
#include "common/platform/Clock.h"
#include "common/platform/NetworkPortName.h"
#include "common/platform/PortNames.h"
#include "common/platform/SettingsStore.h"
#include "common/screen/Fields.h"
#include "common/screen/PassProgress.h"

namespace cli {

using screen::ControlKind;

namespace {

// What a secret field prints instead of its text, unless --show-secrets is given; an empty secret
// stays empty.
const QString kMask = QStringLiteral("******");

// The settings store as the run sees it: every write that fails is remembered, so
// the run can end with an error naming the file instead of a silent success.
class WatchedStore final : public platform::SettingsStore {
public:
    // Reads and writes go straight to the wrapped store; only a write's result is inspected.
    explicit WatchedStore(platform::SettingsStore& base) : m_base(base) {}
    int readInt(const QString& section, const QString& key, int def) override {
        return m_base.readInt(section, key, def);
    }
    QString readText(const QString& section, const QString& key, const QString& def) override {
        return m_base.readText(section, key, def);
    }
    // The key is recorded only when the write reports failure, and the result is passed back
    // unchanged.
    bool writeInt(const QString& section, const QString& key, int value) override {
        return note(key, m_base.writeInt(section, key, value));
    }
    bool writeText(const QString& section, const QString& key, const QString& value) override {
        return note(key, m_base.writeText(section, key, value));
    }
    bool contains(const QString& section, const QString& key) override {
        return m_base.contains(section, key);
    }
    QString writeError() const override { return m_base.writeError(); }

    // Returns a copy taken under the lock, so the caller's list does not change while writes
    // continue.
    QStringList failedKeys() const {
        std::lock_guard lock(m_mutex);
        return m_failed;
    }

private:
    // Each key is listed once however many writes to it fail; the section is not recorded, so one
    // key failing in two sections appears once.
    bool note(const QString& key, bool written) {
        if (!written) {
            std::lock_guard lock(m_mutex);
            if (!m_failed.contains(key)) m_failed << key;
        }
        return written;
    }
    platform::SettingsStore& m_base;
    // Guards m_failed between note and failedKeys; mutable so the const reader can lock it.
    mutable std::mutex m_mutex;
    QStringList m_failed;
};

// Why the settings file could not be written, for the command line's error.
QString settingsFailure(const QString& file, const QStringList& keys) {
    // The causes are tested in order: the file exists and is read-only, then the file exists but
    // its folder is read-only, then a general reason. A missing file always gets the general
    // reason.
    const QFileInfo info(file);
    QString why;
    if (info.exists() && !info.isWritable())
        why = QStringLiteral("the file is read-only");
    else if (info.exists() && !QFileInfo(info.absolutePath()).isWritable())
        why = QStringLiteral("its folder %1 is read-only").arg(info.absolutePath());
    else
        why = QStringLiteral("it cannot be written");
    // For example, keys "Port" and "Baud" give "... (the file is read-only): Port, Baud not
    // saved".
    return QStringLiteral("cannot write the settings file %1 (%2): %3 not saved")
        .arg(file, why, keys.join(QStringLiteral(", ")));
}

// Writes the document and makes sure it reached standard output. False with the
// reason when it did not (output closed, disk or pipe full).
bool writeDocument(QTextStream& out, const QString& text, QString& error) {
    // Both the text stream and the file under it are flushed, so buffered bytes are written and
    // their errors show before the checks.
    out << text;
    out.flush();
    auto* file = qobject_cast<QFileDevice*>(out.device());
    if (file) file->flush();
    // When standard output was closed at start, descriptor 1 points at the null device and writes
    // succeed without error, so this flag is the only sign that nothing arrived.
    const bool closed = file && file->handle() == 1 && standardOutputWasClosed();
    if (out.status() == QTextStream::Ok && (!file || file->error() == QFileDevice::NoError) &&
        !closed)
        return true;
    // A closed output is reported first, then the device's own error text, then a general message
    // for stream errors.
    if (closed)
        error = QStringLiteral("standard output is closed");
    else if (file && file->error() != QFileDevice::NoError)
        error = file->errorString();
    else
        error = QStringLiteral("the write failed");
    return false;
}

// The command line's side of a shown screen: values live in the screen itself.
class CliContext final : public screen::ScreenContext {
public:
    // Nothing is shown or copied back: steps write straight into the controls through their
    // pointers, so takeValues has nothing to collect.
    void showFields() override {}
    bool takeValues() override { return true; }
    void close() override { m_closed = true; }
    // Returns a close request once and clears it, so the next press after a close starts clean.
    bool takeClosed() {
        const bool closed = m_closed;
        m_closed = false;
        return closed;
    }

private:
    bool m_closed = false;
};

// Gives the kind column of --list; Label and any kind not listed print as "label".
QString kindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Text:
            return QStringLiteral("text");
        case ControlKind::Integer:
            return QStringLiteral("integer");
        case ControlKind::Check:
            return QStringLiteral("tick");
        case ControlKind::Radio:
            return QStringLiteral("choose");
        case ControlKind::List:
            return QStringLiteral("list");
        case ControlKind::Indicator:
            return QStringLiteral("shows");
        case ControlKind::MultiLine:
            return QStringLiteral("lines");
        case ControlKind::Label:
            break;
    }
    return QStringLiteral("label");
}

void printList(screen::ScreenCatalog& catalog, std::vector<screen::ScreenEntry>& entries,
               QTextStream& out) {
    // Screens that are not available are listed with a note and never opened.
    for (screen::ScreenEntry& entry : entries) {
        out << screen::stripAccessKey(entry.menu) << '/' << entry.caption;
        if (!entry.available()) {
            out << "  (not available)\n";
            continue;
        }
        // The catalog hook runs before every open, the same as in check, openTop and
        // controlNamesOf.
        catalog.entryOpening(entry);
        screen::Screen* s = entry.open();
        out << "  \"" << s->title() << "\"\n";
        const std::vector<screen::Control> controls = s->controls();
        const std::vector<QStringList> names = controlNames(controls);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const screen::Control& c = controls[i];
            // Controls without a name cannot be addressed by a step, so they are left out here and
            // in the JSON.
            if (names[i].isEmpty()) continue;
            // The kind is padded to 8 columns; an Integer named Address with range 1 to 247 prints
            // "integer Address  (1..247)".
            out << "  " << kindName(c.kind).leftJustified(8) << names[i].join(QLatin1Char('/'));
            if ((c.kind == ControlKind::Text || c.kind == ControlKind::MultiLine) &&
                c.maxLength > 0)
                out << "  (at most " << c.maxLength << " characters)";
            if (c.kind == ControlKind::Text && c.exactLength > 0)
                out << "  (" << c.exactLength << " characters when filled)";
            if (c.kind == ControlKind::Text && c.fieldClass == screen::FieldClass::Digits)
                out << "  (digits)";
            if (c.kind == ControlKind::Text && c.fieldClass == screen::FieldClass::HexDigits)
                out << "  (hexadecimal digits)";
            if (c.kind == ControlKind::Text && c.fieldClass == screen::FieldClass::Upper)
                out << "  (upper case)";
            if (c.kind == ControlKind::Text && c.asciiOnly) out << "  (ASCII)";
            if (c.kind == ControlKind::Integer)
                out << "  (" << c.minimum << ".." << c.maximum << ")";
            if (c.kind == ControlKind::Radio || c.kind == ControlKind::List)
                out << ": " << c.choices.join(QStringLiteral(" | "));
            if (c.secret) out << "  (masked)";
            // Indicators are left out of the read-only and disabled notes; read-only wins over
            // disabled when both apply.
            if (c.readOnly && c.kind != ControlKind::Indicator)
                out << "  (shown only)";
            else if (!c.isEnabled() && c.kind != ControlKind::Indicator)
                out << "  (disabled now)";
            out << '\n';
        }
        for (const screen::Button& b : s->buttons()) {
            out << "  " << QStringLiteral("button").leftJustified(8)
                << screen::stripAccessKey(b.currentCaption());
            if (b.role == screen::ButtonRole::OpenChild) out << "  (opens a child window)";
            out << '\n';
        }
        // The screen is handed back through its entry's close hook, matching the open above.
        if (entry.closed) entry.closed(s);
    }
}

// Keys are a control's name parts joined with "/", the same form steps use to address it.
QJsonObject controlsJson(const std::vector<screen::Control>& controls, bool showSecrets) {
    const std::vector<QStringList> names = controlNames(controls);
    QJsonObject out;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const screen::Control& c = controls[i];
        if (names[i].isEmpty()) continue;
        QJsonValue value;
        switch (c.kind) {
            case ControlKind::Integer:
                // A control without a value pointer gives JSON null rather than a default value.
                value = c.number ? QJsonValue(*c.number) : QJsonValue();
                break;
            case ControlKind::Check:
                value = c.checked ? QJsonValue(*c.checked) : QJsonValue();
                break;
            case ControlKind::Radio:
            case ControlKind::List: {
                const QString chosen = screen::controlValueText(c);
                // Nothing chosen gives null, not an empty string.
                value = chosen.isEmpty() ? QJsonValue() : QJsonValue(chosen);
                break;
            }
            case ControlKind::Indicator:
                // An indicator prints its current text, or its caption without the access key when
                // it has none; it counts as lit when it has no checked state.
                value = QJsonObject{
                    {QStringLiteral("text"), c.text ? *c.text : screen::stripAccessKey(c.caption)},
                    {QStringLiteral("lit"), c.checked ? *c.checked : true}};
                break;
            default:
                value = screen::controlValueText(c);
                // Only non-empty secrets are masked, so a reader can still tell an unset secret
                // from a set one.
                if (c.secret && !showSecrets && !value.toString().isEmpty()) value = kMask;
        }
        out.insert(names[i].join(QLatin1Char('/')), value);
    }
    return out;
}

// Applies one value-changing step (or, with dryRun, only checks that it can be
// applied as far as that is known before the run). False with a reason.
bool applyValue(const Action& action, const std::vector<screen::Control>& controls, bool dryRun,
                QString& error) {
    // findControl is told whether the step is happening now or only being checked ahead of time.
    const bool now = !dryRun;
    switch (action.kind) {
        case Action::Kind::Set: {
            const int i = findControl(
                controls, action.caption,
                {ControlKind::Text, ControlKind::Integer, ControlKind::MultiLine}, error, now);
            if (i < 0) return false;
            const screen::Control& c = controls[i];
            if (c.kind == ControlKind::Integer) {
                int value = 0;
                // The text must parse as an integer within the control's range; with a range of 1
                // to 10, "12" fails with the range message and nothing is written.
                if (!screen::parseIntegerField(action.text, c.minimum, c.maximum, value)) {
                    error = QStringLiteral("\"%1\": %2")
                                .arg(action.caption, screen::rangeMessage(c.minimum, c.maximum));
                    return false;
                }
                // A dry run stops after validation, before the value is written and before the
                // edited callback.
                if (dryRun) return true;
                if (c.number) *c.number = value;
            } else {
                // As typed into the field: converted to its class's case, then checked.
                const QString text = screen::normalizeFieldText(c, action.text);
                QString message;
                // Only single-line Text fields get the class check; MultiLine gets just the length
                // limit below.
                if (c.kind == ControlKind::Text &&
                    !screen::checkFieldText(c, text, false, message)) {
                    error = QStringLiteral("\"%1\": %2").arg(action.caption, message);
                    return false;
                }
                if (c.maxLength > 0 && text.size() > c.maxLength) {
                    error = QStringLiteral("\"%1\": %2")
                                .arg(action.caption, screen::lengthMessage(c.maxLength));
                    return false;
                }
                if (dryRun) return true;
                if (c.text) *c.text = text;
            }
            // The edited callback runs after the value is stored, so the screen reacts to the new
            // value as it would to typing.
            if (c.edited) c.edited();
            return true;
        }
        case Action::Kind::Tick:
        case Action::Kind::Untick: {
            const int i = findControl(controls, action.caption, {ControlKind::Check}, error, now);
            if (i < 0) return false;
            if (dryRun) return true;
            // Tick stores true and Untick stores false; a control without a checked pointer is
            // left alone, but its callback still runs.
            if (controls[i].checked) *controls[i].checked = action.kind == Action::Kind::Tick;
            if (controls[i].edited) controls[i].edited();
            return true;
        }
        case Action::Kind::Choose: {
            const Choice choice = findChoice(controls, action.caption, error, now);
            if (choice.control < 0) return false;
            if (dryRun) return true;
            const screen::Control& c = controls[choice.control];
            // The chosen entry's position is stored in the control's number.
            if (c.number) *c.number = choice.entry;
            if (c.edited) c.edited();
            return true;
        }
        case Action::Kind::Press:
        case Action::Kind::Open:
        // Button steps are never applied here; step sends them to press, and check skips them or
        // stops at them.
        case Action::Kind::Close:
            break;
    }
    return false;
}

// One run of the command line over its screens.
class Run {
public:
    // All references are borrowed from runCli, which keeps them alive for the whole run.
    Run(const Options& options, CliHost& host, Attachment& attachment,
        screen::ScreenCatalog& catalog, std::vector<screen::ScreenEntry>& entries)
        : m_options(options),
          m_host(host),
          m_attachment(attachment),
          m_catalog(catalog),
          m_entries(entries) {}

    // Checks every screen's name, and the captions and values of the steps that
    // act on the screen itself, before anything is sent. False with a reason.
    bool check(std::vector<int>& indexes, QString& error);

    // Runs the steps; the exit code.
    int execute(const std::vector<int>& indexes);

    // A single screen is printed as its own object; several are wrapped in a "screens" array.
    QJsonObject document() const;
    QString error() const { return m_error; }
    // True when the document is worth printing after a failed step.
    bool hasOutput() const { return m_stepsDone > 0 || m_printAnyway; }

private:
    // A screen on show: the screen opened from the menu, or a child window over it.
    struct Frame {
        // The live screen; its context is set while the frame is shown and cleared when it closes.
        screen::Screen* screen = nullptr;
        std::unique_ptr<CliContext> context;
        // Copies of the controls and buttons taken when the window was shown, with pointers into
        // the screen's own values.
        std::vector<screen::Control> controls;
        std::vector<screen::Button> buttons;
        // Kept as a copy so its childClosed hook can be called after the child's frame is gone.
        screen::Button opener;  // a child: the button that opened it
        // The key the child's JSON is stored under in the parent's "children".
        QString openerName;
        // A second window from the same button replaces the earlier entry, because the key is the
        // same.
        QJsonObject children;  // the child windows opened from here, as they closed
    };

    bool step(const Action& action);
    bool press(const QString& caption, bool mustOpen);
    void show(Frame& frame, screen::Screen* s);
    void openTop();
    void closeTop();
    void closeChild();
    // Presses the button Escape and the close box press, then closes the window.
    void escape();
    QJsonObject frameJson(const Frame& frame) const;
    // The window at m_frames[i] with the windows open over it nested in "children".
    QJsonObject openJson(std::size_t i) const;
    void finishScreen();
    // Stores the reason for error() and document() and returns false, so callers can return
    // fail(...) directly.
    bool fail(const QString& error) {
        m_error = error;
        return false;
    }

    const Options& m_options;
    CliHost& m_host;
    Attachment& m_attachment;
    screen::ScreenCatalog& m_catalog;
    std::vector<screen::ScreenEntry>& m_entries;

    // The menu entry of the screen being run; set by execute for each screen.
    screen::ScreenEntry* m_entry = nullptr;
    std::vector<Frame> m_frames;  // [0] the menu screen while shown, then its children
    // Used by finishScreen when the top screen closed before its steps ended.
    QJsonObject m_lastTopJson;    // the menu screen as it closed
    // Keeps the top screen's closed children across a close and reopen, so a reopened screen still
    // reports them.
    QJsonObject m_topChildren;
    // The port is opened at most once per run, on the first press that talks to the meter.
    bool m_lineOpened = false;
    // Counts successful steps across all screens; hasOutput uses it to decide whether a partial
    // document is worth printing.
    int m_stepsDone = 0;
    bool m_printAnyway = false;
    QString m_error;
    bool m_interrupted = false;
    QJsonArray m_screens;
};

// indexes gets one entry per screen, in order, and execute reads it by the same position.
bool Run::check(std::vector<int>& indexes, QString& error) {
    for (const ScreenRun& run : m_options.screens) {
        const int index = findScreen(m_entries, run.screen, error);
        if (index < 0) return false;
        indexes.push_back(index);
        screen::ScreenEntry& entry = m_entries[index];
        m_catalog.entryOpening(entry);
        // Each screen is opened here only to read its controls and buttons, and its opening hook
        // is not run, so values are checked against the screen's initial state.
        screen::Screen* s = entry.open();
        const std::vector<screen::Control> controls = s->controls();
        const std::vector<screen::Button> buttons = s->buttons();
        // Steps after a child window opens act on it, known only once it opened.
        for (const Action& action : run.actions) {
            // From an Open, or from a Press of a button that opens a child, later steps target a
            // window that does not exist yet, so checking stops there.
            if (action.kind == Action::Kind::Open) break;
            if (action.kind == Action::Kind::Press) {
                QString ignored;
                const int b = findButton(buttons, action.caption, ignored);
                if (b >= 0 && buttons[b].role == screen::ButtonRole::OpenChild) break;
                continue;
            }
            // Ordinary presses and Close are left to the run, since their effect is known only
            // when they happen.
            if (action.kind == Action::Kind::Close) continue;
            if (!applyValue(action, controls, true, error)) return false;
        }
    }
    return true;
}

// The context is set before opening() and the controls are read after it, so the frame keeps
// whatever the opening hook set up.
void Run::show(Frame& frame, screen::Screen* s) {
    frame.screen = s;
    frame.context = std::make_unique<CliContext>();
    s->setContext(frame.context.get());
    s->opening();
    frame.controls = s->controls();
    frame.buttons = s->buttons();
}

void Run::openTop() {
    m_catalog.entryOpening(*m_entry);
    Frame frame;
    show(frame, m_entry->open());
    // Children recorded before an earlier close of this screen are restored into the new frame.
    frame.children = m_topChildren;
    m_frames.push_back(std::move(frame));
}

// Only called when the top screen is the only frame, so clearing the stack removes just it.
void Run::closeTop() {
    Frame& top = m_frames.front();
    top.screen->setContext(nullptr);
    // The JSON snapshot is taken after the context is cleared and before the close hook runs.
    m_lastTopJson = frameJson(top);
    m_topChildren = top.children;
    screen::Screen* closed = top.screen;
    m_frames.clear();
    if (m_entry->closed) m_entry->closed(closed);
}

void Run::closeChild() {
    // The frame is moved out before the pop so its screen and opener stay usable for the JSON and
    // the hook.
    Frame child = std::move(m_frames.back());
    m_frames.pop_back();
    child.screen->setContext(nullptr);
    // The child's final values are stored under its parent, keyed by the caption of the button
    // that opened it.
    m_frames.back().children.insert(child.openerName, frameJson(child));
    if (child.opener.childClosed) child.opener.childClosed(child.screen);
}

void Run::escape() {
    Frame& frame = m_frames.back();
    // A screen that names no escape button is closed without pressing anything.
    const QString caption = frame.screen->escapeButton();
    if (!caption.isEmpty()) {
        QString ignored;
        const int b = findButton(frame.buttons, caption, ignored);
        if (b >= 0 && frame.buttons[b].handler) frame.buttons[b].handler();
    }
    // Any close request from the escape handler is discarded, because the window is closed below
    // in any case.
    frame.context->takeClosed();
    if (m_frames.size() > 1)
        closeChild();
    else
        closeTop();
}

// With mustOpen, a button that opens no window is an error; this is how Open differs from Press.
bool Run::press(const QString& caption, bool mustOpen) {
    Frame& frame = m_frames.back();
    QString error;
    const int b = findButton(frame.buttons, caption, error);
    if (b < 0) return fail(error);
    // A copy, so the button stays valid after a child frame is pushed and m_frames reallocates.
    const screen::Button button = frame.buttons[b];
    const bool opens = button.role == screen::ButtonRole::OpenChild;
    if (mustOpen && !opens)
        return fail(QStringLiteral("the button \"%1\" opens no child window").arg(caption));
    if (opens) {
        screen::Screen* child = button.openChild ? button.openChild() : nullptr;
        if (!child) {
            // Sets m_printAnyway so the document with the screen's messages is printed even though
            // no step had succeeded.
            m_printAnyway = true;  // the messages say why
            return fail(QStringLiteral("the button \"%1\" did not open its window (see the "
                                       "messages)")
                            .arg(caption));
        }
        Frame childFrame;
        childFrame.opener = button;
        childFrame.openerName = screen::stripAccessKey(button.currentCaption());
        show(childFrame, child);
        m_frames.push_back(std::move(childFrame));
        return true;
    }
    // Only Action buttons marked as talking to the meter open the port, and only the first time; a
    // failure stops the run before the handler runs.
    if (button.role == screen::ButtonRole::Action && button.talksToMeter && !m_lineOpened) {
        if (!m_attachment.openLine(error)) {
            m_printAnyway = true;
            return fail(QStringLiteral("cannot open the port: %1").arg(error));
        }
        m_lineOpened = true;
    }
    if (button.handler) button.handler();
    // The top frame is read again after the handler, and the window closes when the button is a
    // Close button or the handler asked for a close.
    Frame& after = m_frames.back();
    if (button.role == screen::ButtonRole::Close || after.context->takeClosed()) {
        if (m_frames.size() > 1)
            closeChild();
        else
            closeTop();
    }
    return true;
}

bool Run::step(const Action& action) {
    // A screen closed by an earlier step is reopened before the next step, as picking it from the
    // menu again would do.
    if (m_frames.empty()) openTop();
    switch (action.kind) {
        case Action::Kind::Press:
            return press(action.caption, false);
        case Action::Kind::Open:
            return press(action.caption, true);
        case Action::Kind::Close:
            // The screen opened from the menu cannot be closed with --close; only a child window
            // can.
            if (m_frames.size() < 2)
                return fail(QStringLiteral("--close: no child window is open"));
            escape();
            return true;
        default: {
            QString error;
            // Value steps act on the window now on top, so after an Open they fill in the child.
            if (!applyValue(action, m_frames.back().controls, false, error)) return fail(error);
            return true;
        }
    }
}

// Uses the control and button copies taken at show time, which read the current values through
// their pointers.
QJsonObject Run::frameJson(const Frame& frame) const {
    QJsonArray buttons;
    for (const screen::Button& b : frame.buttons)
        buttons.append(screen::stripAccessKey(b.currentCaption()));
    QJsonObject out{
        {QStringLiteral("title"), frame.screen->title()},
        {QStringLiteral("controls"), controlsJson(frame.controls, m_options.showSecrets)},
        {QStringLiteral("buttons"), buttons},
    };
    // "children" is added only when some window opened from here has closed.
    if (!frame.children.isEmpty()) out.insert(QStringLiteral("children"), frame.children);
    return out;
}

// Recurses up the stack: frame i's closed children plus the still-open frame i+1, stored under its
// opener's caption, which replaces a closed child saved under the same key.
QJsonObject Run::openJson(std::size_t i) const {
    QJsonObject out = frameJson(m_frames[i]);
    if (i + 1 < m_frames.size()) {
        QJsonObject children = m_frames[i].children;
        children.insert(m_frames[i + 1].openerName, openJson(i + 1));
        out.insert(QStringLiteral("children"), children);
    }
    return out;
}

// Ends the current screen's part of the document.
void Run::finishScreen() {
    // Windows still open show their values as they are now, children nested.
    QJsonObject doc = m_frames.empty() ? m_lastTopJson : openJson(0);
    // Every screen's object gets its menu caption and the host's records, which are taken once for
    // each screen.
    doc.insert(QStringLiteral("screen"), screen::stripAccessKey(m_entry->caption));
    const Records records = m_host.take();
    doc.insert(QStringLiteral("status"), records.status);
    doc.insert(QStringLiteral("panes"), records.panes);
    doc.insert(QStringLiteral("messages"), records.messages);
    doc.insert(QStringLiteral("confirmations"), records.confirmations);
    doc.insert(QStringLiteral("traffic"), records.traffic);
    doc.insert(QStringLiteral("trace"), records.trace);
    m_screens.append(doc);
}

int Run::execute(const std::vector<int>& indexes) {
    int code = 0;
    // The loop stops at the first screen whose steps failed or were interrupted.
    for (std::size_t s = 0; s < m_options.screens.size() && code == 0; ++s) {
        const ScreenRun& run = m_options.screens[s];
        m_entry = &m_entries[indexes[s]];
        m_topChildren = {};
        openTop();
        for (const Action& action : run.actions) {
            // The interrupt is checked before each step, so a step already running finishes first.
            if (interruptRequested()) break;
            if (!step(action)) {
                code = 2;
                break;
            }
            ++m_stepsDone;
        }
        if (interruptRequested()) {
            m_interrupted = true;
            // 130 is the conventional exit code for a run stopped by an interrupt.
            code = 130;
            // The status says the pass was stopped, not what it was doing.
            const QString stopped = QStringLiteral("已停止");
            // The stop status is shown only if the host is not already showing it, so it is not
            // repeated.
            if (m_host.lastStatus() != stopped) m_host.showStatus(stopped, 0);
        }
        // The next screen opens as in the window: this one closes first, with the
        // hand-overs its closing makes.
        const bool last = s + 1 == m_options.screens.size();
        // The last screen, and a screen that failed, stay open so the document shows their windows
        // as they stand, children nested.
        if (code == 0 && !last) {
            while (!m_frames.empty()) escape();
        }
        // A close request still pending on the top window is dropped before the document is built.
        if (!m_frames.empty()) m_frames.back().context->takeClosed();
        finishScreen();
    }
    // Screens left open are detached from their contexts before the frames and their contexts are
    // destroyed.
    for (Frame& frame : m_frames) frame.screen->setContext(nullptr);
    m_frames.clear();
    return code;
}

QJsonObject Run::document() const {
    // With exactly one screen its object becomes the whole document; otherwise the objects sit in
    // a "screens" array.
    QJsonObject doc = m_options.screens.size() == 1
                          ? m_screens.first().toObject()
                          : QJsonObject{{QStringLiteral("screens"), m_screens}};
    if (!m_error.isEmpty()) doc.insert(QStringLiteral("error"), m_error);
    if (m_interrupted) doc.insert(QStringLiteral("interrupted"), true);
    return doc;
}

// Built once on first use; matches COM with one to three digits in either case, for example
// "com12", capturing the number.
const QRegularExpression& comName() {
    static const QRegularExpression re(QStringLiteral("^COM([0-9]{1,3})$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

}  // namespace

// Only checks the steps, opening nothing beyond what check needs; the indexes are thrown away.
bool checkSteps(screen::ScreenCatalog& catalog, std::vector<screen::ScreenEntry>& entries,
                Attachment& attachment, CliHost& host, const Options& options, QString& error) {
    Run run(options, host, attachment, catalog, entries);
    std::vector<int> indexes;
    return run.check(indexes, error);
}

bool controlNamesOf(screen::ScreenCatalog& catalog, std::vector<screen::ScreenEntry>& entries,
                    const QString& screenName, QStringList& names, QString& error) {
    // An unknown screen name fails with findScreen's reason.
    const int index = findScreen(entries, screenName, error);
    if (index < 0) return false;
    screen::ScreenEntry& entry = entries[index];
    catalog.entryOpening(entry);
    screen::Screen* s = entry.open();
    const std::vector<screen::Control> controls = s->controls();
    for (const QStringList& name : controlNames(controls))
        if (!name.isEmpty()) names << name.join(QLatin1Char('/'));
    if (entry.closed) entry.closed(s);
    return true;
}

bool portNameValid(const QString& port, QString& error, int ports) {
    // tcp://HOST:PORT and rfc2217://HOST:PORT are checked here, resolved only when opened.
    if (platform::looksLikeNetworkPortName(port)) {
        QString why;
        // The network form is only parsed here, not resolved, so an unknown host passes.
        if (platform::parseNetworkPortName(port, &why)) return true;
        error = QStringLiteral("--port: %1").arg(why);
        return false;
    }
    const QRegularExpressionMatch com = comName().match(port);
    if (com.hasMatch()) {
        // An explicit port outside the program's numbers is refused: the link would
        // quietly open COM1 instead (that fallback is for a stored port number).
        const int number = com.captured(1).toInt();
        // The range check is made only when the port count is above zero; with 4 ports, "COM7" is
        // refused with "the ports are COM1 to COM4", and "COM0" is refused too.
        if (ports > 0 && (number < 1 || number > ports)) {
            error = QStringLiteral("--port %1: the ports are COM1 to COM%2").arg(port).arg(ports);
            return false;
        }
        return true;
    }
    // Any name with a slash is taken as a device path, with no check that it exists.
    if (port.contains(QLatin1Char('/'))) return true;
    error = QStringLiteral(
                "--port takes COMn or a device path (or tcp://HOST:PORT, rfc2217://HOST:PORT), not "
                "\"%1\"")
                .arg(port);
    return false;
}

namespace {
// Set by reserveStandardStreams when descriptor 1 was closed at start; read by writeDocument.
bool g_stdoutClosed = false;
}

void reserveStandardStreams() {
#ifdef Q_OS_UNIX
    // Each standard descriptor that is closed is pointed at the null device, so files opened later
    // cannot take its number and receive output meant for that stream.
    for (int fd = 0; fd <= 2; ++fd) {
        // fcntl fails with EBADF only for a closed descriptor; any other result leaves the
        // descriptor alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == 1) g_stdoutClosed = true;
        // open returns the lowest free number, normally fd itself because the lower ones are
        // already open; otherwise the new descriptor is moved onto fd.
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
#endif
}

bool standardOutputWasClosed() {
    return g_stdoutClosed;
}

bool overridePort(platform::OverlaySettingsStore& settings, const QString& section,
                  const QString& portKey, const QString& port, QString& error) {
    // Called without a port count, so the count's default from the declaration applies.
    if (!portNameValid(port, error)) return false;
    const QRegularExpressionMatch m = comName().match(port);
    if (m.hasMatch()) {
        // A COM name stores only its number, so "COM3" stores "3" under the port key.
        settings.setOverride(section, portKey, m.captured(1));
        return true;
    }
    // A path or network name takes port number 1, and the name is mapped to that number.
    settings.setOverride(section, portKey, QStringLiteral("1"));
    settings.setOverride(section, platform::portMapKey(1), port);
    return true;
}

int runCli(const Program& program, const QStringList& args, QTextStream& out, QTextStream& err) {
    // Plan and scan runs have their own argument handling and bypass everything below.
    if (isPlanRun(args)) return runPlan(program, args, out, err);
    if (isScanRun(args)) return runScan(program, args, out, err);
    Options options;
    QString error;
    // Used for errors found before any screen runs: the reason goes to standard error and the exit
    // code is 2.
    const auto refuse = [&](const QString& reason) {
        err << program.name << ": " << reason << '\n';
        err.flush();
        return 2;
    };
    if (!parseOptions(args, options, error)) {
        // Parse errors also print the usage text.
        err << program.name << ": " << error << '\n' << usageText(program.name);
        err.flush();
        return 2;
    }
    // Whatever goes to standard output must arrive, or the run says so.
    const auto print = [&](const QString& text, int code) {
        QString why;
        if (writeDocument(out, text, why)) return code;
        err << program.name << ": error: the output was not written: " << why << '\n';
        err.flush();
        return kExitOutputLost;
    };
    if (options.version)
        return print(program.name + QLatin1Char(' ') + QCoreApplication::applicationVersion() +
                         QLatin1Char('\n'),
                     0);
    if (options.help) return print(helpText(program.name), 0);
    // The port is checked against the program's port count before any setting or link is set up.
    if (!options.port.isEmpty() && !portNameValid(options.port, error, program.ports))
        return refuse(error);
    if (program.soleCommand) {
        for (ScreenRun& run : options.screens) {
            // A screen whose steps press or open nothing gets the program's command for it added
            // at the end; a screen with its own presses, or with no command, is left as given.
            const bool stepsPress =
                std::any_of(run.actions.begin(), run.actions.end(), [](const Action& a) {
                    return a.kind == Action::Kind::Press || a.kind == Action::Kind::Open;
                });
            const QString command = stepsPress ? QString() : program.soleCommand(run.screen);
            if (!command.isEmpty())
                run.actions.push_back(Action{.kind = Action::Kind::Press, .caption = command});
        }
    }

    std::unique_ptr<platform::QtSettingsStore> base;
    if (options.settingsFile.isEmpty()) {
        base = std::make_unique<platform::QtSettingsStore>(program.settingsName);
    } else {
        QString warning;
        // A settings file that fails the check stops the run; a warning is printed and the run
        // goes on.
        if (!platform::QtSettingsStore::checkFile(options.settingsFile, error, &warning))
            return refuse(error);
        if (!warning.isEmpty()) err << program.name << ": warning: " << warning << '\n';
        base = platform::QtSettingsStore::fromFile(options.settingsFile);
    }
    // The overrides from --setting sit over the watched store, so writes that reach the store
    // still have their failures recorded.
    WatchedStore watched(*base);
    platform::OverlaySettingsStore settings(watched);
    for (const auto& [key, value] : options.settings)
        settings.setOverride(program.section, key, value);

    clearInterrupt();
    platform::SystemClock systemClock;
    // The host's clock is set only when asked for; otherwise the program's own.
    platform::OwnClock ownClock(systemClock);
    // Only --set-system-clock gives the screens the system clock; otherwise they set the program's
    // clock, which is built over it.
    platform::Clock& clock =
        options.setSystemClock ? static_cast<platform::Clock&>(systemClock) : ownClock;
    CliHost host(clock, options.yes);
    // Passes report where they stand through the screen framework; the host shows it.
    struct ProgressToHost {
        explicit ProgressToHost(CliHost& host) {
            screen::setProgressListener(
                [&host](int done, int total) { host.progress(done, total); });
        }
        ~ProgressToHost() { screen::setProgressListener({}); }
    } progressToHost(host);
    LinkSetup setup{settings, host, clock, options.demo, options.port, options.demoAddresses};
    std::unique_ptr<Attachment> attachment = program.attach(setup, error);
    // A failed attachment exits with 1 and the attach reason.
    if (!attachment) {
        err << program.name << ": " << error << '\n';
        return 1;
    }
    std::unique_ptr<screen::ScreenCatalog> catalog = program.catalog();
    std::vector<screen::ScreenEntry> entries = catalog->entries();

    // A setting the run could not save (the program's first-start keys included)
    // ends the run with an error naming the file, never as a success.
    const auto unsavedFailure = [&]() -> QString {
        const QStringList unsaved = watched.failedKeys();
        if (unsaved.isEmpty()) return {};
        const QString failure = settingsFailure(base->location(), unsaved);
        err << program.name << ": error: " << failure << '\n';
        err.flush();
        return failure;
    };
    if (options.list) {
        printList(*catalog, entries, out);
        // --list prints nothing more after the listing; the empty print only confirms that the
        // listing reached standard output.
        return print(QString(), unsavedFailure().isEmpty() ? 0 : kExitSettingsNotSaved);
    }

    Run run(options, host, *attachment, *catalog, entries);
    std::vector<int> indexes;
    // Every screen name and checkable step is tested before the interrupt handlers are installed
    // and before the port is touched.
    if (!run.check(indexes, error)) return refuse(error);

    installInterruptHandlers();
    int code = run.execute(indexes);
    removeInterruptHandlers();
    // A failed step is always reported on standard error; the document follows only if steps had
    // succeeded or a press asked for it to be printed.
    if (code == 2) {
        err << program.name << ": " << run.error() << '\n';
        err.flush();
        if (!run.hasOutput()) {
            unsavedFailure();
            return code;
        }
    }
    QJsonObject document = run.document();
    const QString failure = unsavedFailure();
    if (!failure.isEmpty()) {
        const QString before = document.value(QStringLiteral("error")).toString();
        // A settings failure is added to any step error with "; " between them.
        document.insert(QStringLiteral("error"),
                        before.isEmpty() ? failure : before + QStringLiteral("; ") + failure);
        // Only a successful run takes the settings exit code; a failed or interrupted run keeps
        // its own.
        if (code == 0) code = kExitSettingsNotSaved;
    }
    // The document is printed as indented UTF-8 JSON, and print reports it if it did not arrive.
    return print(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)), code);
}

}  // namespace cli
