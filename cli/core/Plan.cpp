/*
 * Reads a plan file that runs the same command-line steps against many meters and then checks the
 * JSON each run printed. loadPlan takes meters from an inline array, a CSV file or both (addMeter
 * gives each meter a map of columns), steps as command-line texts with {column} references, and
 * checks. It substitutes every step and check for every meter up front, so an unknown column or a
 * misplaced option is caught before anything runs. substitute fills in the references,
 * evaluateCheck finds a check's screen in a meter's document through screenDocument and records
 * what was expected and what was seen, and parseCsv and csvCell read and write the CSV form.
 */
#include "Plan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

#include "CliOptions.h"

namespace cli {

namespace {

// Captures the name between the braces: "{name}" gives name, while "{2,4}" and "{ x}" are not
// column references.
const QRegularExpression& columnRef() {
    // A column's name does not start with a digit or comma, so a regular
    // expression's repetition ("[0-9]{8}", "{2,4}") is left as it is.
    static const QRegularExpression re(QStringLiteral("\\{([^{}0-9,\\s][^{}]*)\\}"));
    return re;
}

// Always returns false, so callers can write return fail(...); the error reads "PATH: MESSAGE".
bool fail(QString& error, const QString& path, const QString& message) {
    error = QStringLiteral("%1: %2").arg(path, message);
    return false;
}

// A JSON value that must be a text.
bool textAt(const QJsonObject& object, const QString& key, const QString& path, bool required,
            QString& out, QString& error) {
    const QJsonValue value = object.value(key);
    // A missing optional key leaves out unchanged. A key that is present must hold a string, and
    // an empty string is refused only when the key is required.
    if (value.isUndefined()) {
        if (!required) return true;
        return fail(error, path, QStringLiteral("\"%1\" is missing").arg(key));
    }
    if (!value.isString()) return fail(error, path + QLatin1Char('.') + key, QStringLiteral("must be a text"));
    out = value.toString();
    if (required && out.isEmpty())
        return fail(error, path + QLatin1Char('.') + key, QStringLiteral("must not be empty"));
    return true;
}

bool addMeter(std::vector<PlanMeter>& meters, PlanMeter meter, const QString& path, QString& error) {
    // One to 12 hex digits, so an empty address, such as one from an empty CSV cell, is refused.
    static const QRegularExpression address(QStringLiteral("^[0-9A-Fa-f]{1,12}$"));
    if (!address.match(meter.address).hasMatch())
        return fail(error, path, QStringLiteral("the address \"%1\" is not up to 12 hexadecimal digits")
                                     .arg(meter.address));
    // The name is compared with every meter loaded so far, inline and CSV alike, and the error
    // names where the earlier one came from.
    for (const PlanMeter& other : meters)
        if (other.name == meter.name)
            return fail(error, path,
                        QStringLiteral("the name \"%1\" is used twice (also %2)").arg(meter.name, other.origin));
    // These are the columns a step may name: name, port and address, then each setting.
    // QMap::insert replaces an existing key, so a setting keyed like one of the first three
    // overrides it.
    meter.columns.insert(QStringLiteral("name"), meter.name);
    meter.columns.insert(QStringLiteral("port"), meter.port);
    meter.columns.insert(QStringLiteral("address"), meter.address);
    for (const auto& [key, value] : meter.settings) meter.columns.insert(key, value);
    meter.origin = path;
    meters.push_back(std::move(meter));
    return true;
}

bool loadCsv(const QString& planFile, const QString& name, std::vector<PlanMeter>& meters,
             QString& error) {
    const QString path = QStringLiteral("$.meters_csv");
    // A relative CSV name is resolved against the plan file's directory, not the working
    // directory.
    const QString file = QFileInfo(name).isAbsolute()
                             ? name
                             : QFileInfo(planFile).absoluteDir().filePath(name);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, path, QStringLiteral("cannot read %1: %2").arg(file, in.errorString()));
    QString text = QString::fromUtf8(in.readAll());
    // Removes a leading byte order mark, which would otherwise stick to the first header cell.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    const auto records = parseCsv(text);
    // parseCsv returns no record for a blank line, so a file of blank lines counts as empty.
    if (records.empty()) return fail(error, path, QStringLiteral("%1 is empty").arg(name));
    QStringList header = records.front().second;
    for (QString& h : header) h = h.trimmed();
    if (header.size() < 3 || header.at(0) != QLatin1String("name") ||
        header.at(1) != QLatin1String("port") || header.at(2) != QLatin1String("address"))
        return fail(error, path,
                    QStringLiteral("%1 line 1: the header must start with name,port,address").arg(name));
    // indexOf returns the first occurrence, so a repeated column, or one named like name, port or
    // address, fails here.
    for (int i = 3; i < header.size(); ++i)
        if (header.at(i).isEmpty() || header.indexOf(header.at(i)) != i)
            return fail(error, path, QStringLiteral("%1 line 1: column %2 is empty or repeated").arg(name).arg(i + 1));
    for (std::size_t r = 1; r < records.size(); ++r) {
        const auto& [line, cells] = records[r];
        const QString where = QStringLiteral("%1 line %2").arg(name).arg(line);
        // Every record needs exactly the header's number of cells, even when its trailing cells
        // are empty.
        if (cells.size() != header.size())
            return fail(error, path,
                        QStringLiteral("%1: %2 cells where the header has %3")
                            .arg(where).arg(cells.size()).arg(header.size()));
        PlanMeter meter;
        meter.name = cells.at(0).trimmed();
        meter.port = cells.at(1).trimmed();
        meter.address = cells.at(2).trimmed();
        if (meter.name.isEmpty() || meter.port.isEmpty())
            return fail(error, path, QStringLiteral("%1: name and port must not be empty").arg(where));
        for (int i = 3; i < header.size(); ++i)
            if (!cells.at(i).trimmed().isEmpty()) meter.settings.emplace_back(header.at(i), cells.at(i).trimmed());
        if (!addMeter(meters, std::move(meter), path, error)) {
            error.replace(QStringLiteral("$.meters_csv:"), QStringLiteral("$.meters_csv: %1:").arg(where));
            return false;
        }
        // The origin, which later duplicate-name and unknown-column errors quote, now points at
        // the CSV line instead of $.meters_csv.
        meters.back().origin = where;
    }
    return true;
}

bool loadCheck(const QJsonValue& value, const QString& path, PlanCheck& check, QString& error) {
    if (!value.isObject()) return fail(error, path, QStringLiteral("a check must be an object"));
    const QJsonObject o = value.toObject();
    static const QStringList kKeys = {QStringLiteral("screen"),          QStringLiteral("control"),
                                      QStringLiteral("equals"),          QStringLiteral("matches"),
                                      QStringLiteral("range"),           QStringLiteral("status_contains"),
                                      QStringLiteral("status_absent"),   QStringLiteral("no_stop_message")};
    for (const QString& key : o.keys())
        if (!kKeys.contains(key)) return fail(error, path + QLatin1Char('.') + key, QStringLiteral("unknown key"));
    check.path = path;
    // no_stop_message must be exactly true and the only key, so this kind of check names no
    // screen.
    if (o.contains(QStringLiteral("no_stop_message"))) {
        if (o.value(QStringLiteral("no_stop_message")) != QJsonValue(true))
            return fail(error, path + QStringLiteral(".no_stop_message"), QStringLiteral("must be true"));
        if (o.size() != 1)
            return fail(error, path, QStringLiteral("no_stop_message stands alone"));
        check.kind = PlanCheck::Kind::NoStopMessage;
        return true;
    }
    if (!textAt(o, QStringLiteral("screen"), path, true, check.screen, error)) return false;
    // Exactly one of the five kind keys is allowed. screen is read first, so a check that lacks it
    // reports the missing screen before anything else.
    int kinds = 0;
    for (const char* key : {"equals", "matches", "range", "status_contains", "status_absent"})
        if (o.contains(QLatin1String(key))) ++kinds;
    if (kinds != 1)
        return fail(error, path,
                    QStringLiteral("a check has one of equals, matches, range, status_contains, "
                                   "status_absent or no_stop_message"));
    const bool status = o.contains(QStringLiteral("status_contains")) || o.contains(QStringLiteral("status_absent"));
    if (status) {
        if (o.contains(QStringLiteral("control")))
            return fail(error, path + QStringLiteral(".control"), QStringLiteral("a status check names no control"));
        check.kind = o.contains(QStringLiteral("status_contains")) ? PlanCheck::Kind::StatusContains
                                                                   : PlanCheck::Kind::StatusAbsent;
        const QString key = check.kind == PlanCheck::Kind::StatusContains ? QStringLiteral("status_contains")
                                                                          : QStringLiteral("status_absent");
        return textAt(o, key, path, true, check.text, error);
    }
    if (!textAt(o, QStringLiteral("control"), path, true, check.control, error)) return false;
    if (o.contains(QStringLiteral("equals"))) {
        check.kind = PlanCheck::Kind::Equals;
        // equals accepts an empty text; matches and the status keys do not.
        return textAt(o, QStringLiteral("equals"), path, false, check.text, error);
    }
    if (o.contains(QStringLiteral("matches"))) {
        check.kind = PlanCheck::Kind::Matches;
        if (!textAt(o, QStringLiteral("matches"), path, true, check.text, error)) return false;
        const QRegularExpression re(check.text);
        if (!re.isValid())
            return fail(error, path + QStringLiteral(".matches"),
                        QStringLiteral("not a regular expression: %1").arg(re.errorString()));
        return true;
    }
    check.kind = PlanCheck::Kind::Range;
    const QJsonValue range = o.value(QStringLiteral("range"));
    const QJsonArray a = range.toArray();
    // Both bounds are inclusive when the check is evaluated, so [3, 3] accepts only the value 3.
    if (!range.isArray() || a.size() != 2 || !a.at(0).isDouble() || !a.at(1).isDouble() ||
        a.at(0).toDouble() > a.at(1).toDouble())
        return fail(error, path + QStringLiteral(".range"), QStringLiteral("must be [LOW, HIGH], two numbers, LOW <= HIGH"));
    check.low = a.at(0).toDouble();
    check.high = a.at(1).toDouble();
    return true;
}

// Twelve significant digits in the shortest form: 5 gives "5" and 2.5 gives "2.5". Numeric
// settings and JSON numbers become text this way, and equals compares against that text.
QString number(double v) {
    return QString::number(v, 'g', 12);
}

}  // namespace

std::vector<std::pair<int, QStringList>> parseCsv(const QString& text) {
    // Each record is paired with the line it starts on. Example: "a,b\n\n\"x\ny\",z" gives (1, [a,
    // b]) and (3, ["x\ny", z]).
    std::vector<std::pair<int, QStringList>> out;
    QStringList cells;
    QString cell;
    // quoted marks being inside a quoted run. any marks that a comma or a quote was seen, so a
    // line holding only "" still makes a record with one empty cell. start is the line the current
    // record began on.
    bool quoted = false, any = false;
    int line = 1, start = 1;
    const auto endRecord = [&]() {
        // A blank line has nothing to flush and yields no record.
        if (any || !cell.isEmpty() || !cells.isEmpty()) {
            cells << cell;
            out.emplace_back(start, cells);
        }
        cells.clear();
        cell.clear();
        any = false;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside a quoted run is one literal quote, and a single quote
                // closes the run. The cell can go on unquoted after that, so a"b,c"d reads as one
                // cell, ab,cd.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // A line break inside quotes stays in the cell but still counts, so later records
                // keep their true line numbers.
                if (c == QLatin1Char('\n')) ++line;
                cell += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            cells << cell;
            cell.clear();
            any = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CR LF counts as one break, and so does a lone CR.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            endRecord();
            ++line;
            start = line;
        } else {
            cell += c;
        }
    }
    // Flushes a last record that has no line break after it. An unclosed quote simply runs to the
    // end of the text.
    endRecord();
    return out;
}

// Quotes only a text that holds a comma, a quote, CR or LF, doubling any inner quotes: say "hi"
// becomes "say ""hi""", which parseCsv reads back unchanged.
QString csvCell(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool substitute(const QString& text, const QMap<QString, QString>& columns, QString& out,
                QString& unknown) {
    // Text between references is copied as is, and values put in are not searched again, so a
    // value holding {x} stays literal. Example: with name = M1, "--open {name}/X" becomes "--open
    // M1/X".
    out.clear();
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = columnRef().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const auto found = columns.find(m.captured(1));
        if (found == columns.end()) {
            // Stops at the first unknown column and leaves out incomplete.
            unknown = m.captured(1);
            return false;
        }
        out += text.mid(at, m.capturedStart() - at);
        out += found.value();
        at = m.capturedEnd();
    }
    out += text.mid(at);
    return true;
}

QString PlanCheck::describe(const QMap<QString, QString>& columns) const {
    QString value, ignored;
    // The result of the substitution is not checked; for a plan from loadPlan every column in text
    // exists for every meter. A Range check ignores text and prints its bounds.
    substitute(text, columns, value, ignored);
    switch (kind) {
        case Kind::Equals:
            return QStringLiteral("%1/%2 equals %3").arg(screen, control, value);
        case Kind::Matches:
            return QStringLiteral("%1/%2 matches %3").arg(screen, control, value);
        case Kind::Range:
            return QStringLiteral("%1/%2 in [%3, %4]").arg(screen, control, number(low), number(high));
        case Kind::StatusContains:
            return QStringLiteral("%1 status contains %2").arg(screen, value);
        case Kind::StatusAbsent:
            return QStringLiteral("%1 status without %2").arg(screen, value);
        case Kind::NoStopMessage:
            break;
    }
    return QStringLiteral("no stop message");
}

bool loadPlan(const QString& file, Plan& plan, QString& error) {
    // The plan is reset first, so after a failure it holds only what was read before the error.
    plan = Plan{};
    plan.file = file;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("$"), QStringLiteral("cannot read %1: %2").arg(file, in.errorString()));
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(error, QStringLiteral("$"),
                    QStringLiteral("not JSON (%1 at byte %2)").arg(parse.errorString()).arg(parse.offset));
    if (!doc.isObject()) return fail(error, QStringLiteral("$"), QStringLiteral("a plan is a JSON object"));
    const QJsonObject root = doc.object();
    for (const QString& key : root.keys())
        if (key != QLatin1String("meters") && key != QLatin1String("meters_csv") &&
            key != QLatin1String("steps") && key != QLatin1String("checks"))
            return fail(error, QStringLiteral("$.") + key, QStringLiteral("unknown key"));

    // Inline meters are read first and CSV meters are appended after them; names must be unique
    // across both.
    if (root.contains(QStringLiteral("meters"))) {
        if (!root.value(QStringLiteral("meters")).isArray())
            return fail(error, QStringLiteral("$.meters"), QStringLiteral("must be an array"));
        const QJsonArray meters = root.value(QStringLiteral("meters")).toArray();
        for (int i = 0; i < meters.size(); ++i) {
            const QString path = QStringLiteral("$.meters[%1]").arg(i);
            if (!meters.at(i).isObject()) return fail(error, path, QStringLiteral("a meter must be an object"));
            const QJsonObject o = meters.at(i).toObject();
            for (const QString& key : o.keys())
                if (key != QLatin1String("name") && key != QLatin1String("port") &&
                    key != QLatin1String("address") && key != QLatin1String("settings"))
                    return fail(error, path + QLatin1Char('.') + key, QStringLiteral("unknown key"));
            PlanMeter meter;
            if (!textAt(o, QStringLiteral("name"), path, true, meter.name, error) ||
                !textAt(o, QStringLiteral("port"), path, true, meter.port, error) ||
                !textAt(o, QStringLiteral("address"), path, true, meter.address, error))
                return false;
            if (o.contains(QStringLiteral("settings"))) {
                const QJsonValue s = o.value(QStringLiteral("settings"));
                if (!s.isObject()) return fail(error, path + QStringLiteral(".settings"), QStringLiteral("must be an object"));
                const QJsonObject so = s.toObject();
                for (auto it = so.begin(); it != so.end(); ++it) {
                    const QString at = path + QStringLiteral(".settings.") + it.key();
                    // A number is stored as its number() text, so 9600 becomes "9600".
                    if (it.value().isString())
                        meter.settings.emplace_back(it.key(), it.value().toString());
                    else if (it.value().isDouble())
                        meter.settings.emplace_back(it.key(), number(it.value().toDouble()));
                    else
                        return fail(error, at, QStringLiteral("must be a text or a number"));
                }
            }
            if (!addMeter(plan.meters, std::move(meter), path, error)) return false;
        }
    }
    if (root.contains(QStringLiteral("meters_csv"))) {
        if (!root.value(QStringLiteral("meters_csv")).isString() ||
            root.value(QStringLiteral("meters_csv")).toString().isEmpty())
            return fail(error, QStringLiteral("$.meters_csv"), QStringLiteral("must be a file name"));
        if (!loadCsv(file, root.value(QStringLiteral("meters_csv")).toString(), plan.meters, error))
            return false;
    }
    // Either source may be absent, but together they must name at least one meter.
    if (plan.meters.empty())
        return fail(error, QStringLiteral("$.meters"), QStringLiteral("the plan names no meter (meters or meters_csv)"));

    const QJsonValue steps = root.value(QStringLiteral("steps"));
    if (!steps.isArray() || steps.toArray().isEmpty())
        return fail(error, QStringLiteral("$.steps"), QStringLiteral("must be a non-empty array of texts"));
    const QJsonArray stepArray = steps.toArray();
    // Steps are stored with their {column} references intact.
    for (int i = 0; i < stepArray.size(); ++i) {
        if (!stepArray.at(i).isString())
            return fail(error, QStringLiteral("$.steps[%1]").arg(i), QStringLiteral("must be a text"));
        plan.steps << stepArray.at(i).toString();
    }
    if (root.contains(QStringLiteral("checks"))) {
        if (!root.value(QStringLiteral("checks")).isArray())
            return fail(error, QStringLiteral("$.checks"), QStringLiteral("must be an array"));
        const QJsonArray checks = root.value(QStringLiteral("checks")).toArray();
        for (int i = 0; i < checks.size(); ++i) {
            PlanCheck check;
            if (!loadCheck(checks.at(i), QStringLiteral("$.checks[%1]").arg(i), check, error)) return false;
            plan.checks.push_back(check);
        }
    }

    // Every column named must exist for every meter; the steps must read as a command line.
    for (const PlanMeter& meter : plan.meters) {
        // Each meter's steps are parsed separately, because a column value can change how the
        // substituted steps read as options.
        QStringList args;
        for (int i = 0; i < plan.steps.size(); ++i) {
            QString out, unknown;
            if (!substitute(plan.steps.at(i), meter.columns, out, unknown))
                return fail(error, QStringLiteral("$.steps[%1]").arg(i),
                            QStringLiteral("unknown column {%1} (meter %2, %3)").arg(unknown, meter.name, meter.origin));
            args << out;
        }
        Options options;
        QString why;
        if (!parseOptions(args, options, why))
            return fail(error, QStringLiteral("$.steps"), why);
        // These options belong to the whole run and are refused inside steps.
        if (options.help || options.list || !options.port.isEmpty() || options.demo ||
            !options.settingsFile.isEmpty() || !options.settings.empty())
            return fail(error, QStringLiteral("$.steps"),
                        QStringLiteral("steps hold screens and their steps only; options go on the command line"));
        // Check texts are substituted here only to find unknown columns; screen and control are
        // never substituted.
        for (const PlanCheck& check : plan.checks) {
            QString out, unknown;
            if (!substitute(check.text, meter.columns, out, unknown))
                return fail(error, check.path,
                            QStringLiteral("unknown column {%1} (meter %2, %3)").arg(unknown, meter.name, meter.origin));
        }
    }
    return true;
}

QJsonObject screenDocument(const QJsonObject& document, const QString& screen) {
    // A document with several screens keeps them in a "screens" array. The array is searched from
    // the end, so when a screen ran more than once its last result is used. A single-screen
    // document is itself the screen's object, and an empty object means the screen did not run.
    if (document.contains(QStringLiteral("screens"))) {
        const QJsonArray screens = document.value(QStringLiteral("screens")).toArray();
        for (qsizetype i = screens.size() - 1; i >= 0; --i)
            if (screens.at(i).toObject().value(QStringLiteral("screen")).toString() == screen)
                return screens.at(i).toObject();
        return {};
    }
    if (document.value(QStringLiteral("screen")).toString() == screen) return document;
    return {};
}

namespace {

QJsonArray allScreens(const QJsonObject& document) {
    if (document.contains(QStringLiteral("screens"))) return document.value(QStringLiteral("screens")).toArray();
    return QJsonArray{document};
}

// Turns a control's JSON value into the text a check compares: a string as is, a number through
// number(), a boolean as true or false, an object by its "text" member. Null and arrays give an
// empty text.
QString valueText(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isDouble()) return number(v.toDouble());
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isObject()) return v.toObject().value(QStringLiteral("text")).toString();
    return {};
}

}  // namespace

CheckResult evaluateCheck(const PlanCheck& check, const PlanMeter& meter, const QJsonObject& document) {
    CheckResult r;
    r.name = check.describe(meter.columns);
    QString text, ignored;
    // The check's text with this meter's columns filled in; a Range check does not use it.
    substitute(check.text, meter.columns, text, ignored);
    if (check.kind == PlanCheck::Kind::NoStopMessage) {
        r.expected = QStringLiteral("no message with the stop icon");
        r.passed = true;
        // Every message of every screen is examined, and seen ends up holding the text of the last
        // stop message found.
        for (const QJsonValue& s : allScreens(document))
            for (const QJsonValue& m : s.toObject().value(QStringLiteral("messages")).toArray())
                if (m.toObject().value(QStringLiteral("icon")).toString() == QLatin1String("stop")) {
                    r.passed = false;
                    r.seen = m.toObject().value(QStringLiteral("text")).toString();
                }
        return r;
    }
    const QJsonObject screen = screenDocument(document, check.screen);
    // When the screen is missing from the document, passed is not set here and expected repeats
    // the check's description.
    if (screen.isEmpty()) {
        r.expected = r.name;
        r.seen = QStringLiteral("the screen did not run");
        return r;
    }
    if (check.kind == PlanCheck::Kind::StatusContains || check.kind == PlanCheck::Kind::StatusAbsent) {
        QStringList texts;
        for (const QJsonValue& s : screen.value(QStringLiteral("status")).toArray())
            texts << s.toObject().value(QStringLiteral("text")).toString();
        bool found = false;
        // A case-sensitive substring search over every status text; status_absent passes only when
        // no text contains it.
        for (const QString& t : texts) found = found || t.contains(text);
        r.seen = texts.join(QStringLiteral(" | "));
        if (check.kind == PlanCheck::Kind::StatusContains) {
            r.expected = QStringLiteral("a status text containing \"%1\"").arg(text);
            r.passed = found;
        } else {
            r.expected = QStringLiteral("no status text containing \"%1\"").arg(text);
            r.passed = !found;
        }
        return r;
    }
    const QJsonObject controls = screen.value(QStringLiteral("controls")).toObject();
    // The control is looked up by its exact JSON key, with no caption matching and no
    // substitution, so check.control must be the name the run printed.
    if (!controls.contains(check.control)) {
        r.expected = r.name;
        r.seen = QStringLiteral("the screen shows no control \"%1\"").arg(check.control);
        return r;
    }
    r.seen = valueText(controls.value(check.control));
    r.hasValue = true;
    switch (check.kind) {
        case PlanCheck::Kind::Equals:
            r.expected = text;
            // An exact text comparison against valueText: a numeric 5 is seen as "5", so equals
            // "5.0" fails.
            r.passed = r.seen == text;
            break;
        case PlanCheck::Kind::Matches:
            r.expected = QStringLiteral("matches %1").arg(text);
            // match finds the pattern anywhere in the value; anchors are needed to match the whole
            // value.
            r.passed = QRegularExpression(text).match(r.seen).hasMatch();
            break;
        case PlanCheck::Kind::Range: {
            r.expected = QStringLiteral("%1 .. %2").arg(number(check.low), number(check.high));
            bool ok = false;
            // Blanks around the number are ignored, but any other non-numeric text, infinity or
            // NaN fails. Example: [0, 10] passes " 7.5 " and fails "7.5V".
            const double v = r.seen.trimmed().toDouble(&ok);
            r.passed = ok && std::isfinite(v) && v >= check.low && v <= check.high;
            break;
        }
        default:
            break;
    }
    return r;
}

}  // namespace cli
