#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace cli {

// One meter of a plan: where it is, its address, the settings it overrides, and
// every column its steps and checks may name ({name}, {port}, {address}, {KEY}).
struct PlanMeter {
    QString name;
    QString port;
    QString address;
    std::vector<std::pair<QString, QString>> settings;
    QMap<QString, QString> columns;
    QString origin;  // where it was defined: "$.meters[2]" or "meters.csv line 4"
};

// One check on a meter's resulting document.
struct PlanCheck {
    enum class Kind { Equals, Matches, Range, StatusContains, StatusAbsent, NoStopMessage };
    Kind kind = Kind::Equals;
    QString screen;
    QString control;
    QString text;  // Equals, Matches, StatusContains, StatusAbsent (before substitution)
    double low = 0;
    double high = 0;
    QString path;  // "$.checks[3]"
    // "综合信息/当前日期值 matches ^[0-9]{8}$", as reports name the check.
    QString describe(const QMap<QString, QString>& columns) const;
};

struct Plan {
    QString file;
    std::vector<PlanMeter> meters;
    QStringList steps;  // the command line's own grammar, columns not yet substituted
    std::vector<PlanCheck> checks;
};

// Reads and checks a plan file: its JSON, the meters (and the CSV file it names,
// relative to the plan), every {column} its steps and checks name. False with an
// error that starts with the JSON path of the fault ("$.checks[2].range: ...").
bool loadPlan(const QString& file, Plan& plan, QString& error);

// Replaces every {column} in text; false with the first unknown column's name.
bool substitute(const QString& text, const QMap<QString, QString>& columns, QString& out,
                QString& unknown);

// The document of one screen in a CLI document (the last one of that name), or empty.
QJsonObject screenDocument(const QJsonObject& document, const QString& screen);

// The outcome of one check on one meter's document.
struct CheckResult {
    bool passed = false;
    QString name;      // the check described with the meter's columns
    QString expected;  // what the check wanted
    QString seen;      // what the document held
    bool hasValue = false;  // a control's value was captured (seen)
};

CheckResult evaluateCheck(const PlanCheck& check, const PlanMeter& meter,
                          const QJsonObject& document);

// The records of a CSV text (RFC 4180 quoting, a cell may hold line breaks), each
// with the line it starts on; blank lines are skipped.
std::vector<std::pair<int, QStringList>> parseCsv(const QString& text);
// One cell quoted when it needs to be.
QString csvCell(const QString& text);

}  // namespace cli
