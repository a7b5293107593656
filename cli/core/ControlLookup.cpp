#include "ControlLookup.h"

#include <QStringList>
#include <algorithm>

#include "common/screen/Fields.h"

namespace cli {

using screen::captionMatches;
using screen::stripAccessKey;

namespace {

// The named parts of a control or entry, outermost first, empty ones left out.
QStringList pathOf(std::initializer_list<QString> parts) {
    QStringList out;
    for (const QString& part : parts)
        if (!part.isEmpty()) out << part;
    return out;
}

// The query's last part names the item itself; the parts before it name, in
// order, some of the item's outer captions.
bool pathMatches(const QStringList& path, const QStringList& query) {
    if (path.isEmpty() || query.isEmpty()) return false;
    if (!captionMatches(path.last(), query.last())) return false;
    int p = 0;
    for (int q = 0; q + 1 < query.size(); ++q) {
        while (p + 1 < path.size() && !captionMatches(path.at(p), query.at(q))) ++p;
        if (p + 1 >= path.size()) return false;
        ++p;
    }
    return true;
}

// Candidates for the whole text as one caption; failing a single one, for the
// text split at "/" (a caption may itself hold a slash).
template <typename PathAt>
std::vector<int> resolve(int count, const QString& wanted, PathAt pathAt) {
    std::vector<int> whole, split;
    const QStringList parts = wanted.split(QLatin1Char('/'));
    for (int i = 0; i < count; ++i) {
        const QStringList path = pathAt(i);
        if (path.isEmpty()) continue;
        if (pathMatches(path, QStringList{wanted})) whole.push_back(i);
        if (parts.size() > 1 && pathMatches(path, parts)) split.push_back(i);
    }
    if (whole.size() == 1) return whole;
    if (split.size() == 1) return split;
    return whole.size() > split.size() ? whole : split;
}

QString describeMany(const std::vector<QString>& names) {
    QStringList list;
    for (const QString& n : names) list << QLatin1Char('"') + n + QLatin1Char('"');
    return list.join(QStringLiteral(", "));
}

}  // namespace

int findScreen(const std::vector<screen::ScreenEntry>& entries, const QString& name,
               QString& error) {
    const std::vector<int> found = resolve(static_cast<int>(entries.size()), name, [&](int i) {
        return pathOf({entries[i].menu, entries[i].caption});
    });
    if (found.size() == 1) {
        const screen::ScreenEntry& entry = entries[found.front()];
        if (entry.available()) return found.front();
        error = QStringLiteral("the screen \"%1\" is not available in this build")
                    .arg(stripAccessKey(entry.caption));
        return -1;
    }
    if (found.empty()) {
        error = QStringLiteral("no screen \"%1\" (use --list to see them)").arg(name);
    } else {
        std::vector<QString> names;
        for (int i : found)
            names.push_back(stripAccessKey(entries[i].menu) + QLatin1Char('/') +
                            stripAccessKey(entries[i].caption));
        error = QStringLiteral("the screen \"%1\" is ambiguous; write one of %2")
                    .arg(name, describeMany(names));
    }
    return -1;
}

int findControl(const std::vector<screen::Control>& controls, const QString& caption,
                const std::vector<screen::ControlKind>& kinds, QString& error) {
    const auto usable = [&](int i) {
        return std::find(kinds.begin(), kinds.end(), controls[i].kind) != kinds.end();
    };
    const std::vector<int> found = resolve(static_cast<int>(controls.size()), caption, [&](int i) {
        return usable(i) ? pathOf({controls[i].group, controls[i].caption}) : QStringList{};
    });
    if (found.size() == 1) {
        const screen::Control& c = controls[found.front()];
        if (c.readOnly || !c.visible) {
            error = QStringLiteral("\"%1\" cannot be changed on this screen").arg(caption);
            return -1;
        }
        return found.front();
    }
    if (found.empty()) {
        error = QStringLiteral("no such control \"%1\" on this screen").arg(caption);
    } else {
        std::vector<QString> names;
        for (int i : found) names.push_back(screen::controlPath(controls[i]));
        error = QStringLiteral("\"%1\" is not unique; write one of %2")
                    .arg(caption, describeMany(names));
    }
    return -1;
}

Choice findChoice(const std::vector<screen::Control>& controls, const QString& caption,
                  QString& error) {
    std::vector<Choice> all;
    for (int i = 0; i < static_cast<int>(controls.size()); ++i) {
        const screen::Control& c = controls[i];
        if (c.kind != screen::ControlKind::Radio && c.kind != screen::ControlKind::List) continue;
        for (int e = 0; e < c.choices.size(); ++e) all.push_back({i, e});
    }
    const std::vector<int> found = resolve(static_cast<int>(all.size()), caption, [&](int i) {
        const screen::Control& c = controls[all[i].control];
        return pathOf({c.group, c.caption, c.choices.at(all[i].entry)});
    });
    if (found.size() == 1) {
        const Choice choice = all[found.front()];
        const screen::Control& c = controls[choice.control];
        if (c.readOnly || !c.visible) {
            error = QStringLiteral("\"%1\" cannot be changed on this screen").arg(caption);
            return {};
        }
        return choice;
    }
    if (found.empty()) {
        error = QStringLiteral("no radio button or list entry \"%1\" on this screen").arg(caption);
    } else {
        std::vector<QString> names;
        for (int i : found) {
            const screen::Control& c = controls[all[i].control];
            names.push_back(pathOf({stripAccessKey(c.group), stripAccessKey(c.caption),
                                    c.choices.at(all[i].entry)})
                                .join(QLatin1Char('/')));
        }
        error = QStringLiteral("\"%1\" is not unique; write one of %2")
                    .arg(caption, describeMany(names));
    }
    return {};
}

int findButton(const std::vector<screen::Button>& buttons, const QString& caption, QString& error) {
    std::vector<int> found;
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i)
        if (captionMatches(buttons[i].currentCaption(), caption)) found.push_back(i);
    if (found.empty())
        for (int i = 0; i < static_cast<int>(buttons.size()); ++i)
            if (captionMatches(buttons[i].caption, caption)) found.push_back(i);
    if (found.size() == 1) return found.front();
    error = found.empty() ? QStringLiteral("no button \"%1\" on this screen").arg(caption)
                          : QStringLiteral("the button \"%1\" is not unique").arg(caption);
    return -1;
}

}  // namespace cli
