#include "CliRunner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>
#include <set>

#include "CliHost.h"
#include "CliOptions.h"
#include "ControlLookup.h"
#include "common/platform/Clock.h"
#include "common/platform/PortNames.h"
#include "common/platform/SettingsStore.h"
#include "common/screen/Fields.h"

namespace cli {

using screen::ControlKind;

namespace {

// The command line's side of a shown screen: values live in the screen itself.
class CliContext final : public screen::ScreenContext {
public:
    void showFields() override {}
    bool takeValues() override { return true; }
    void close() override { m_closed = true; }
    bool takeClosed() {
        const bool closed = m_closed;
        m_closed = false;
        return closed;
    }

private:
    bool m_closed = false;
};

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
        case ControlKind::Label:
            break;
    }
    return QStringLiteral("label");
}

void printList(std::vector<screen::ScreenEntry>& entries, QTextStream& out) {
    for (screen::ScreenEntry& entry : entries) {
        out << screen::stripAccessKey(entry.menu) << '/' << entry.caption;
        if (!entry.available()) {
            out << "  (not available)\n";
            continue;
        }
        screen::Screen* s = entry.open();
        out << "  \"" << s->title() << "\"\n";
        for (const screen::Control& c : s->controls()) {
            if (c.kind == ControlKind::Label || !c.visible) continue;
            out << "  " << kindName(c.kind).leftJustified(8) << screen::controlPath(c);
            if (c.kind == ControlKind::Text && c.maxLength > 0)
                out << "  (at most " << c.maxLength << " characters)";
            if (c.kind == ControlKind::Integer)
                out << "  (" << c.minimum << ".." << c.maximum << ")";
            if (c.kind == ControlKind::Radio || c.kind == ControlKind::List)
                out << ": " << c.choices.join(QStringLiteral(" | "));
            if (c.readOnly) out << "  (shown only)";
            out << '\n';
        }
        for (const screen::Button& b : s->buttons())
            out << "  " << QStringLiteral("button").leftJustified(8) << b.currentCaption() << '\n';
        if (entry.closed) entry.closed(s);
    }
}

QJsonObject controlsJson(screen::Screen& s) {
    QJsonObject out;
    for (const screen::Control& c : s.controls()) {
        if (c.kind == ControlKind::Label) continue;
        QString path = screen::controlPath(c);
        for (int n = 2; out.contains(path); ++n)
            path = screen::controlPath(c) + QStringLiteral(" #%1").arg(n);
        QJsonValue value;
        switch (c.kind) {
            case ControlKind::Integer:
                value = c.number ? QJsonValue(*c.number) : QJsonValue();
                break;
            case ControlKind::Check:
                value = c.checked ? QJsonValue(*c.checked) : QJsonValue();
                break;
            case ControlKind::Radio:
            case ControlKind::List: {
                const QString chosen = screen::controlValueText(c);
                value = chosen.isEmpty() ? QJsonValue() : QJsonValue(chosen);
                break;
            }
            default:
                value = screen::controlValueText(c);
                if (c.secret && !value.toString().isEmpty()) value = QStringLiteral("******");
        }
        out.insert(path, value);
    }
    return out;
}

// Applies one value-changing action. False with a reason when it cannot.
bool applyValue(const Action& action, const std::vector<screen::Control>& controls,
                QString& error) {
    switch (action.kind) {
        case Action::Kind::Set: {
            const int i = findControl(controls, action.caption,
                                      {ControlKind::Text, ControlKind::Integer}, error);
            if (i < 0) return false;
            const screen::Control& c = controls[i];
            if (c.kind == ControlKind::Integer) {
                int value = 0;
                if (!screen::parseIntegerField(action.text, c.minimum, c.maximum, value)) {
                    error = QStringLiteral("\"%1\": %2")
                                .arg(action.caption, screen::rangeMessage(c.minimum, c.maximum));
                    return false;
                }
                if (c.number) *c.number = value;
            } else {
                if (c.maxLength > 0 && action.text.size() > c.maxLength) {
                    error = QStringLiteral("\"%1\": %2")
                                .arg(action.caption, screen::lengthMessage(c.maxLength));
                    return false;
                }
                if (c.text) *c.text = action.text;
            }
            // As after typing into the field on the screen.
            if (c.edited) c.edited();
            return true;
        }
        case Action::Kind::Tick:
        case Action::Kind::Untick: {
            const int i = findControl(controls, action.caption, {ControlKind::Check}, error);
            if (i < 0) return false;
            if (controls[i].checked) *controls[i].checked = action.kind == Action::Kind::Tick;
            return true;
        }
        case Action::Kind::Choose: {
            const Choice choice = findChoice(controls, action.caption, error);
            if (choice.control < 0) return false;
            if (controls[choice.control].number) *controls[choice.control].number = choice.entry;
            return true;
        }
        case Action::Kind::Press:
            break;
    }
    return false;
}

}  // namespace

bool overridePort(platform::OverlaySettingsStore& settings, const QString& section,
                  const QString& portKey, const QString& port, QString& error) {
    static const QRegularExpression comName(QStringLiteral("^COM([0-9]{1,3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = comName.match(port);
    if (m.hasMatch()) {
        settings.setOverride(section, portKey, m.captured(1));
        return true;
    }
    if (!port.contains(QLatin1Char('/'))) {
        error = QStringLiteral("--port takes COMn or a device path, not \"%1\"").arg(port);
        return false;
    }
    settings.setOverride(section, portKey, QStringLiteral("1"));
    settings.setOverride(section, platform::portMapKey(1), port);
    return true;
}

int runCli(const Program& program, const QStringList& args, QTextStream& out, QTextStream& err) {
    Options options;
    QString error;
    if (!parseOptions(args, options, error)) {
        err << program.name << ": " << error << '\n' << usageText(program.name);
        err.flush();
        return 2;
    }
    if (options.help) {
        out << usageText(program.name);
        return 0;
    }

    std::unique_ptr<platform::SettingsStore> base;
    if (options.settingsFile.isEmpty())
        base = std::make_unique<platform::QtSettingsStore>(program.settingsName);
    else
        base = platform::QtSettingsStore::fromFile(options.settingsFile);
    if (!base) {
        err << program.name << ": cannot use the settings file " << options.settingsFile << '\n';
        return 1;
    }
    platform::OverlaySettingsStore settings(*base);
    for (const auto& [key, value] : options.settings)
        settings.setOverride(program.section, key, value);

    platform::SystemClock clock;
    CliHost host(clock, options.yes);
    LinkSetup setup{settings, host, clock, options.demo, options.port};
    std::unique_ptr<Attachment> attachment = program.attach(setup, error);
    if (!attachment) {
        err << program.name << ": " << error << '\n';
        return 1;
    }
    std::unique_ptr<screen::ScreenCatalog> catalog = program.catalog();
    std::vector<screen::ScreenEntry> entries = catalog->entries();

    if (options.list) {
        printList(entries, out);
        return 0;
    }

    const int index = findScreen(entries, options.screen, error);
    if (index < 0) {
        err << program.name << ": " << error << '\n';
        return 2;
    }
    screen::ScreenEntry& entry = entries[index];
    CliContext context;
    screen::Screen* shown = nullptr;
    screen::Screen* lastShown = nullptr;  // stays valid until the next opening
    std::vector<screen::Control> controls;
    std::vector<screen::Button> buttons;
    const auto openScreen = [&] {
        shown = entry.open();
        lastShown = shown;
        shown->setContext(&context);
        shown->opening();
        controls = shown->controls();
        buttons = shown->buttons();
    };
    const auto closeScreen = [&] {
        shown->setContext(nullptr);
        if (entry.closed) entry.closed(shown);
        shown = nullptr;
    };

    // Captions of the values are checked before anything is sent.
    openScreen();
    for (const Action& action : options.actions) {
        if (action.kind == Action::Kind::Press) continue;
        const auto kinds = action.kind == Action::Kind::Set
                               ? std::vector{ControlKind::Text, ControlKind::Integer}
                               : std::vector{ControlKind::Check};
        const bool found = action.kind == Action::Kind::Choose
                               ? findChoice(controls, action.caption, error).control >= 0
                               : findControl(controls, action.caption, kinds, error) >= 0;
        if (!found) {
            err << program.name << ": " << error << '\n';
            shown->setContext(nullptr);
            return 2;
        }
    }

    for (const Action& action : options.actions) {
        if (!shown) openScreen();
        if (action.kind != Action::Kind::Press) {
            if (!applyValue(action, controls, error)) {
                err << program.name << ": " << error << '\n';
                shown->setContext(nullptr);
                return 2;
            }
            continue;
        }
        const int b = findButton(buttons, action.caption, error);
        if (b < 0) {
            err << program.name << ": " << error << '\n';
            shown->setContext(nullptr);
            return 2;
        }
        const screen::Button button = buttons[b];
        if (button.handler) button.handler();
        if (button.role == screen::ButtonRole::Close || context.takeClosed()) closeScreen();
    }

    // When the last press closed the screen, these are the values it closed with.
    screen::Screen* result = lastShown;
    QJsonObject document{
        {QStringLiteral("screen"), screen::stripAccessKey(entry.caption)},
        {QStringLiteral("controls"), controlsJson(*result)},
        {QStringLiteral("status"), host.status()},
        {QStringLiteral("messages"), host.messages()},
        {QStringLiteral("confirmations"), host.confirmations()},
        {QStringLiteral("traffic"), host.trafficLines()},
    };
    if (!host.panes().isEmpty()) document.insert(QStringLiteral("panes"), host.panes());
    if (shown) shown->setContext(nullptr);
    out << QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
    out.flush();
    return 0;
}

}  // namespace cli
