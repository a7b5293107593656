#include "CliOptions.h"

namespace cli {

namespace {

// "--name VALUE" or "--name=VALUE"; advances i past the value.
bool takeValue(const QStringList& args, int& i, const QString& name, const QString& inlineValue,
               bool hasInline, QString& value, QString& error) {
    if (hasInline) {
        value = inlineValue;
        return true;
    }
    if (i + 1 >= args.size()) {
        error = QStringLiteral("%1 needs a value").arg(name);
        return false;
    }
    value = args.at(++i);
    return true;
}

bool splitPair(const QString& text, const QString& name, QString& key, QString& value,
               QString& error) {
    const int eq = text.indexOf(QLatin1Char('='));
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
    out = Options{};
    for (int i = 0; i < args.size(); ++i) {
        const QString arg = args.at(i);
        if (!arg.startsWith(QLatin1String("--")) && arg != QLatin1String("-h")) {
            if (!out.screen.isEmpty()) {
                error = QStringLiteral("unexpected argument \"%1\" after the screen \"%2\"")
                            .arg(arg, out.screen);
                return false;
            }
            if (arg.isEmpty()) {
                error = QStringLiteral("the screen name is empty");
                return false;
            }
            out.screen = arg;
            continue;
        }
        const int eq = arg.indexOf(QLatin1Char('='));
        const bool hasInline = eq > 0;
        const QString name = hasInline ? arg.left(eq) : arg;
        const QString inlineValue = hasInline ? arg.mid(eq + 1) : QString();
        const auto noValue = [&]() {
            if (!hasInline) return true;
            error = QStringLiteral("%1 takes no value").arg(name);
            return false;
        };

        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            if (!noValue()) return false;
            out.help = true;
        } else if (name == QLatin1String("--list")) {
            if (!noValue()) return false;
            out.list = true;
        } else if (name == QLatin1String("--yes") || name == QLatin1String("--no")) {
            if (!noValue()) return false;
            out.yes = name == QLatin1String("--yes");
        } else if (name == QLatin1String("--demo")) {
            if (!noValue()) return false;
            out.demo = true;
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
            out.settings.emplace_back(key, value);
        } else if (name == QLatin1String("--port")) {
            if (!takeValue(args, i, name, inlineValue, hasInline, out.port, error)) return false;
            if (out.port.isEmpty()) {
                error = QStringLiteral("--port needs COMn or a device path");
                return false;
            }
        } else if (name == QLatin1String("--set") || name == QLatin1String("--tick") ||
                   name == QLatin1String("--untick") || name == QLatin1String("--choose") ||
                   name == QLatin1String("--press")) {
            if (out.screen.isEmpty()) {
                error = QStringLiteral("%1 must come after the screen's name").arg(name);
                return false;
            }
            Action action;
            QString value;
            if (!takeValue(args, i, name, inlineValue, hasInline, value, error)) return false;
            if (name == QLatin1String("--set")) {
                action.kind = Action::Kind::Set;
                if (!splitPair(value, name, action.caption, action.text, error)) return false;
            } else {
                action.kind = name == QLatin1String("--tick")     ? Action::Kind::Tick
                              : name == QLatin1String("--untick") ? Action::Kind::Untick
                              : name == QLatin1String("--choose") ? Action::Kind::Choose
                                                                  : Action::Kind::Press;
                action.caption = value;
            }
            if (action.caption.isEmpty()) {
                error = QStringLiteral("%1 needs a caption").arg(name);
                return false;
            }
            out.actions.push_back(action);
        } else {
            error = QStringLiteral("unknown option %1").arg(name);
            return false;
        }
    }
    if (out.help) return true;
    if (out.list && !out.screen.isEmpty()) {
        error = QStringLiteral("--list takes no screen");
        return false;
    }
    if (!out.list && out.screen.isEmpty()) {
        error = QStringLiteral("no screen named (use --list to see them)");
        return false;
    }
    if (out.demo && !out.port.isEmpty()) {
        error = QStringLiteral("--demo and --port exclude each other");
        return false;
    }
    return true;
}

QString usageText(const QString& program) {
    return QStringLiteral(
               "usage: %1 --list\n"
               "       %1 [--settings FILE] [--setting KEY=VALUE]... [--port COMn|PATH] "
               "[--yes|--no] [--demo]\n"
               "           SCREEN [--set CAPTION=TEXT]... [--tick CAPTION]... "
               "[--untick CAPTION]...\n"
               "           [--choose CAPTION]... [--press CAPTION]...\n"
               "SCREEN is the menu caption, with or without its access key; a CAPTION that is\n"
               "not unique on its screen is written GROUP/CAPTION. Options act in the order "
               "given.\n"
               "Prints one JSON document: controls, status, messages, traffic.\n")
        .arg(program);
}

}  // namespace cli
