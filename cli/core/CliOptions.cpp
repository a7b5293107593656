/*
 * Turns the argument list into Options in one pass. Global options may appear anywhere. Each
 * screen name starts a ScreenRun that collects its steps in order, and a bare -- starts the next
 * one. After the loop, rules that span several options are checked. On any error the function
 * returns false with a message in error, and out keeps what was parsed up to that point. usageText
 * and helpText build the texts shown to the user, with the program name filled in.
 */
#include "CliOptions.h"

#include <QRegularExpression>

namespace cli {

namespace {

// "--name VALUE" or "--name=VALUE"; advances i past the value.
bool takeValue(const QStringList& args, int& i, const QString& name, const QString& inlineValue,
               bool hasInline, QString& value, QString& error) {
    // An inline value wins even when it is empty, so "--port=" yields an empty string. Callers
    // that need a value reject it themselves, as --port and --settings do.
    if (hasInline) {
        value = inlineValue;
        return true;
    }
    // At the last argument there is nothing to take, and i is left where it was.
    if (i + 1 >= args.size()) {
        error = QStringLiteral("%1 needs a value").arg(name);
        return false;
    }
    // The pre-increment moves i onto the value, so the caller's loop step passes it: "--port COM3"
    // consumes two arguments.
    value = args.at(++i);
    return true;
}

bool splitPair(const QString& text, const QString& name, QString& key, QString& value,
               QString& error) {
    // The text is split at the first =, so the value may itself hold =: "a=b=c" gives key a and
    // value b=c.
    const int eq = text.indexOf(QLatin1Char('='));
    // An eq of 0 means an empty key ("=x"), and -1 means no = at all; both are refused. An empty
    // value, as in "x=", is allowed.
    if (eq <= 0) {
        error = QStringLiteral("%1 needs the form NAME=VALUE, got \"%2\"").arg(name, text);
        return false;
    }
    key = text.left(eq);
    value = text.mid(eq + 1);
    return true;
}

}  // namespace

bool parseOptions(const QStringList& args, Options& out, QString& error) {
    // Options is reset and given one empty ScreenRun up front, so out.screens.back() exists on
    // every round of the loop.
    out = Options{};
    out.screens.emplace_back();
    for (int i = 0; i < args.size(); ++i) {
        const QString arg = args.at(i);
        // The reference is taken afresh each round because emplace_back on -- can reallocate
        // screens and would leave an older reference dangling.
        ScreenRun& current = out.screens.back();
        if (arg == QLatin1String("--")) {
            // A -- before any screen, or right after another --, is refused, so every ScreenRun
            // except possibly the last has a name.
            if (current.screen.isEmpty()) {
                error = QStringLiteral("a bare -- ends a screen's options; name the screen first");
                return false;
            }
            out.screens.emplace_back();
            continue;
        }
        // Any word not starting with -- is a screen name, except -h. A single-dash word such as -x
        // therefore becomes a screen name.
        if (!arg.startsWith(QLatin1String("--")) && arg != QLatin1String("-h")) {
            if (!current.screen.isEmpty()) {
                error = QStringLiteral(
                            "unexpected argument \"%1\" after the screen \"%2\" "
                            "(a bare -- goes before the next screen)")
                            .arg(arg, current.screen);
                return false;
            }
            if (arg.isEmpty()) {
                error = QStringLiteral("the screen name is empty");
                return false;
            }
            current.screen = arg;
            continue;
        }
        // Only an = after the first character splits off an inline value. "--set=Rate=9600" gives
        // the name --set and the inline value Rate=9600, which splitPair then cuts again.
        const int eq = arg.indexOf(QLatin1Char('='));
        const bool hasInline = eq > 0;
        const QString name = hasInline ? arg.left(eq) : arg;
        const QString inlineValue = hasInline ? arg.mid(eq + 1) : QString();
        // Flags refuse an inline value: "--yes=1" is an error rather than being ignored.
        const auto noValue = [&]() {
            if (!hasInline) return true;
            error = QStringLiteral("%1 takes no value").arg(name);
            return false;
        };
        // Steps go to the current ScreenRun, so its screen must already be named. Options before
        // the first screen can only be global ones.
        const auto afterScreen = [&]() {
            if (!current.screen.isEmpty()) return true;
            error = QStringLiteral("%1 must come after the screen's name").arg(name);
            return false;
        };

        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            if (!noValue()) return false;
            out.help = true;
        } else if (name == QLatin1String("--version")) {
            if (!noValue()) return false;
            out.version = true;
        } else if (name == QLatin1String("--list")) {
            if (!noValue()) return false;
            out.list = true;
        } else if (name == QLatin1String("--yes") || name == QLatin1String("--no")) {
            if (!noValue()) return false;
            // --yes and --no may both appear; the last one given decides.
            out.yes = name == QLatin1String("--yes");
        } else if (name == QLatin1String("--demo")) {
            if (!noValue()) return false;
            out.demo = true;
        } else if (name == QLatin1String("--demo-address")) {
            QString address;
            if (!takeValue(args, i, name, inlineValue, hasInline, address, error)) return false;
            // The regular expression is built once, and the pattern is anchored at both ends, so
            // the whole value must be 1 to 12 hexadecimal digits.
            static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,12}$"));
            if (!hex.match(address).hasMatch()) {
                error = QStringLiteral("--demo-address wants up to 12 hexadecimal digits");
                return false;
            }
            // The address is left-padded and upper-cased: "a1" becomes "0000000000A1". Repeated
            // addresses are all kept, and giving any address also turns on demo.
            out.demoAddresses << address.rightJustified(12, QLatin1Char('0')).toUpper();
            out.demo = true;
        } else if (name == QLatin1String("--show-secrets")) {
            if (!noValue()) return false;
            out.showSecrets = true;
        } else if (name == QLatin1String("--set-system-clock")) {
            if (!noValue()) return false;
            out.setSystemClock = true;
        } else if (name == QLatin1String("--settings")) {
            if (!takeValue(args, i, name, inlineValue, hasInline, out.settingsFile, error))
                return false;
            if (out.settingsFile.isEmpty()) {
                error = QStringLiteral("--settings needs a file name");
                return false;
            }
        } else if (name == QLatin1String("--setting")) {
            QString pair, key, value;
            if (!takeValue(args, i, name, inlineValue, hasInline, pair, error)) return false;
            if (!splitPair(pair, name, key, value, error)) return false;
            // Every --setting is kept in the given order, repeated keys included.
            out.settings.emplace_back(key, value);
        } else if (name == QLatin1String("--port")) {
            if (!takeValue(args, i, name, inlineValue, hasInline, out.port, error)) return false;
            if (out.port.isEmpty()) {
                error = QStringLiteral("--port needs COMn or a device path");
                return false;
            }
        } else if (name == QLatin1String("--close")) {
            // --close takes no value and still needs a screen that was named before it.
            if (!noValue() || !afterScreen()) return false;
            current.actions.push_back(Action{.kind = Action::Kind::Close});
        } else if (name == QLatin1String("--set") || name == QLatin1String("--tick") ||
                   name == QLatin1String("--untick") || name == QLatin1String("--choose") ||
                   name == QLatin1String("--press") || name == QLatin1String("--open")) {
            // The screen check runs before the value is taken, so a step before any screen reports
            // that, even when its value is missing too.
            if (!afterScreen()) return false;
            Action action;
            QString value;
            if (!takeValue(args, i, name, inlineValue, hasInline, value, error)) return false;
            if (name == QLatin1String("--set")) {
                action.kind = Action::Kind::Set;
                if (!splitPair(value, name, action.caption, action.text, error)) return false;
            } else {
                // By the condition above, any name reaching the last branch is --press.
                action.kind = name == QLatin1String("--tick")     ? Action::Kind::Tick
                              : name == QLatin1String("--untick") ? Action::Kind::Untick
                              : name == QLatin1String("--choose") ? Action::Kind::Choose
                              : name == QLatin1String("--open")   ? Action::Kind::Open
                                                                  : Action::Kind::Press;
                action.caption = value;
            }
            // For --set, splitPair has already refused an empty key, so this check catches empty
            // captions of the other steps, such as "--press=".
            if (action.caption.isEmpty()) {
                error = QStringLiteral("%1 needs a caption").arg(name);
                return false;
            }
            current.actions.push_back(action);
        } else {
            error = QStringLiteral("unknown option %1").arg(name);
            return false;
        }
    }
    // Help and version return before the checks below: "--help" with no screen is accepted, and
    // the other options are not weighed against each other.
    if (out.help || out.version) return true;
    const bool named = !out.screens.front().screen.isEmpty();
    // A trailing -- leaves an empty last ScreenRun, which is refused here. Only a lone first
    // ScreenRun may stay nameless, and only with --list.
    if (out.screens.size() > 1 && out.screens.back().screen.isEmpty()) {
        error = QStringLiteral("a bare -- must be followed by the next screen's name");
        return false;
    }
    if (out.list && named) {
        error = QStringLiteral("--list takes no screen");
        return false;
    }
    if (!out.list && !named) {
        error = QStringLiteral("no screen named (use --list to see them)");
        return false;
    }
    // --list runs no screen, so the placeholder ScreenRun is dropped and callers get an empty
    // screens list.
    if (out.list) out.screens.clear();
    // This is checked after the screen rules, so a run that breaks both reports the screen problem
    // first.
    if (out.demo && !out.port.isEmpty()) {
        error = QStringLiteral("--demo and --port exclude each other");
        return false;
    }
    return true;
}

// Every placeholder in the text is %1, so the single arg() call puts the program name into every
// line that carries it.
QString usageText(const QString& program) {
    return QStringLiteral(
               "Usage: %1 [--settings FILE] [--port COMn|PATH] --list\n"
               "  or:  %1 [OPTION]... SCREEN [STEP]... [-- SCREEN [STEP]...]...\n"
               "OPTION: --settings FILE | --setting KEY=VALUE | --port COMn|PATH | --yes | --no\n"
               "        | --demo | --demo-address ADDR | --show-secrets | --set-system-clock\n"
               "STEP: --set CAPTION=TEXT | --tick CAPTION | --untick CAPTION | --choose CAPTION\n"
               "      | --press CAPTION | --open CAPTION | --close\n"
               "SCREEN is the menu caption, with or without its access key; a CAPTION that is\n"
               "not unique on its screen is written GROUP/CAPTION (grid cells GROUP/ROW/COLUMN).\n"
               "Steps act in the order given; --open enters the child window a button opens,\n"
               "--close returns to its parent; a bare -- closes the screen and names the next.\n"
               "A screen that sets the clock (GPS) sets the program's own clock; with\n"
               "--set-system-clock it sets this machine's clock (needs CAP_SYS_TIME or root).\n"
               "Prints one JSON document: controls, buttons, status, messages, traffic, ...\n"
               "       %1 --plan PLAN.json [--jobs N] [--junit FILE] [--csv FILE] [--settings FILE]\n"
               "          [--setting KEY=VALUE]... [--yes|--no] [--demo] [--show-secrets]\n"
               "       %1 --scan PORT [--rates 1200,2400,...] [--formats 8E1,8N1,7E1] [--budget SECONDS]\n"
               "          [--reply-timeout MS] [--plan-template FILE] [--settings FILE]\n")
        .arg(program);
}

// The help is the usage text followed by per-option details and the exit statuses, so the two
// never disagree on the synopsis.
QString helpText(const QString& program) {
    return usageText(program) +
           QStringLiteral(
               "\n"
               "Options:\n"
               "  --list               print every screen with its controls (names, kinds,\n"
               "                       limits, choices) and buttons; opens no port\n"
               "  --settings FILE      use this settings file instead of the user's\n"
               "  --setting KEY=VALUE  override one key of the program's settings section\n"
               "                       for this run only\n"
               "  --port COMn|PATH     the serial port: a port number mapped by the settings,\n"
               "                       or a device path\n"
               "  --demo               attach the simulated meter instead of a serial port\n"
               "  --yes, --no          answer every OK/Cancel question with OK or Cancel\n"
               "                       (default --no)\n"
               "  --show-secrets       print masked fields (meter passwords) in clear\n"
               "  --set-system-clock   a screen that sets the clock sets this machine's clock\n"
               "  --version            print the program's name and version, then exit\n"
               "  -h, --help           print this help, then exit\n"
               "\n"
               "Steps:\n"
               "  --set CAPTION=TEXT   fill a text or number field as typing would\n"
               "  --tick CAPTION       tick a tick box (--untick CAPTION clears it)\n"
               "  --choose CAPTION     pick a radio button or list entry by its text\n"
               "  --press CAPTION      press a button by its current or original caption\n"
               "  --open CAPTION       press a button that opens a child window; the steps\n"
               "                       after it act on the child\n"
               "  --close              close the child window as its close box does\n"
               "  --                   close the screen; the next word names the next screen\n"
               "\n"
               "Exit status: 0 done (also when a pass failed on the line), 2 a bad option,\n"
               "settings file, port, screen, caption or value, or a step the screen refused,\n"
               "1 the run could not start, 130 interrupted by Ctrl-C or SIGTERM.\n");
}

}  // namespace cli
