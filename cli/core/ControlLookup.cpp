/*
 * Turns the names a command line gives for screens, controls, radio or list entries and buttons
 * into indexes into the screen's lists. controlNames first gives every shown control a name.
 * findControl and findChoice then match a query against that name and against the control's plain
 * GROUP/CAPTION path through resolve and pathMatches, and refuse a match the screen would not let
 * change. resolve first reads the whole text as one caption and falls back to reading it split at
 * slashes, so a caption that itself holds a slash still works. When nothing or more than one thing
 * matches, a lookup returns -1 (or an empty Choice) with an error text.
 */
#include "ControlLookup.h"

#include <QStringList>
#include <algorithm>
#include <map>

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
    // p moves over the path's outer parts only, never its last one, and each query part before the
    // last must match a later outer part than the one before it. Example: path [G, R, C] matches
    // query [G, C], but query [R, G, C] fails, because after R at index 1 no outer part is left
    // for G.
    int p = 0;
    for (int q = 0; q + 1 < query.size(); ++q) {
        while (p + 1 < path.size() && !captionMatches(path.at(p), query.at(q))) ++p;
        if (p + 1 >= path.size()) return false;
        ++p;
    }
    return true;
}

// Candidates for the whole text as one caption; failing a single one, for the
// text split at "/" (a caption may itself hold a slash). An item may be known by
// several paths; it matches when any of them does.
template <typename PathsAt>
std::vector<int> resolve(int count, const QString& wanted, PathsAt pathsAt) {
    std::vector<int> whole, split;
    const QStringList parts = wanted.split(QLatin1Char('/'));
    for (int i = 0; i < count; ++i) {
        bool inWhole = false, inSplit = false;
        for (const QStringList& path : pathsAt(i)) {
            if (path.isEmpty()) continue;
            // Whole reading: the path joined with slashes equals the text exactly, or the item's
            // own last part matches the whole text.
            if (path.join(QLatin1Char('/')) == wanted || pathMatches(path, QStringList{wanted}))
                inWhole = true;
            // The split reading is tried only when the text holds a slash; a text without one is
            // judged by the whole reading alone.
            if (parts.size() > 1 && pathMatches(path, parts)) inSplit = true;
        }
        if (inWhole) whole.push_back(i);
        if (inSplit) split.push_back(i);
    }
    // A unique candidate wins, the whole reading first. Otherwise the larger set is returned, the
    // split one on a tie, and the caller reports it as ambiguous, or as missing when both are
    // empty. Example: for "A/B", an item captioned "A/B" is the one whole match and wins over an
    // item captioned B in group A.
    if (whole.size() == 1) return whole;
    if (split.size() == 1) return split;
    return whole.size() > split.size() ? whole : split;
}

// Labels and hidden controls get no name, so they are never found and never take part in clashes.
bool isNamed(const screen::Control& c) {
    return c.visible && c.kind != screen::ControlKind::Label;
}

// The kinds that get the 值 suffix when they share a name with a tick box.
bool isField(screen::ControlKind kind) {
    return kind == screen::ControlKind::Text || kind == screen::ControlKind::Integer ||
           kind == screen::ControlKind::MultiLine;
}

// GROUP/CAPTION, or GROUP/ROW/COLUMN for a grid cell with headers.
QStringList basePath(const screen::Control& c) {
    QStringList parts;
    if (!c.group.isEmpty()) parts << stripAccessKey(c.group);
    // A header on either axis replaces the caption entirely, so a cell with only a column header
    // is named GROUP/COLUMN.
    if (!c.rowHeader.isEmpty() || !c.columnHeader.isEmpty()) {
        if (!c.rowHeader.isEmpty()) parts << stripAccessKey(c.rowHeader);
        if (!c.columnHeader.isEmpty()) parts << stripAccessKey(c.columnHeader);
    } else {
        parts << stripAccessKey(c.caption);
    }
    return parts;
}

// Indexes of the shown controls that share a name with another one.
std::vector<std::vector<int>> clashes(const std::vector<QStringList>& names) {
    // Names are grouped by their slash-joined form. The map orders the groups by name, and each
    // group lists its indexes in ascending order, which decides which member counts as first in
    // the numbering pass.
    std::map<QString, std::vector<int>> byName;
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        if (!names[i].isEmpty()) byName[names[i].join(QLatin1Char('/'))].push_back(i);
    std::vector<std::vector<int>> out;
    for (auto& [name, members] : byName)
        if (members.size() > 1) out.push_back(members);
    return out;
}

// The tick box or label that starts a control's row in its group (the leftmost
// one before it, not its nearest neighbour: a row of tick boxes is named after
// its row caption), or -1.
int rowLabel(const std::vector<screen::Control>& controls, int i) {
    const screen::Control& c = controls[i];
    if (c.row < 0) return -1;
    int found = -1;
    for (int j = 0; j < i; ++j) {
        const screen::Control& o = controls[j];
        if (o.group != c.group || o.row != c.row || !o.visible) continue;
        // Columns below zero count as 0. Only controls strictly left of this one qualify, and on
        // equal columns the earlier index is kept.
        if (std::max(o.column, 0) >= std::max(c.column, 0)) continue;
        if ((o.kind != screen::ControlKind::Check && o.kind != screen::ControlKind::Label) ||
            o.caption.isEmpty())
            continue;
        if (found < 0 || std::max(o.column, 0) < std::max(controls[found].column, 0)) found = j;
    }
    return found;
}

QString describeMany(const std::vector<QString>& names) {
    QStringList list;
    for (const QString& n : names) list << QLatin1Char('"') + n + QLatin1Char('"');
    return list.join(QStringLiteral(", "));
}

}  // namespace

int findScreen(const std::vector<screen::ScreenEntry>& entries, const QString& name,
               QString& error) {
    // Each entry is known only by [MENU, CAPTION], so it answers to CAPTION alone or to
    // MENU/CAPTION.
    const std::vector<int> found = resolve(static_cast<int>(entries.size()), name, [&](int i) {
        return std::vector<QStringList>{pathOf({entries[i].menu, entries[i].caption})};
    });
    if (found.size() == 1) {
        const screen::ScreenEntry& entry = entries[found.front()];
        // A unique match that this build cannot show is refused outright; no other entry is tried.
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

std::vector<QStringList> controlNames(const std::vector<screen::Control>& controls) {
    // Names are indexed like controls; unnamed controls keep an empty list.
    std::vector<QStringList> names(controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (isNamed(controls[i])) names[i] = basePath(controls[i]);

    // A value field beside the tick box it belongs to: "编程次数" and "编程次数值".
    for (const std::vector<int>& members : clashes(names)) {
        const bool withBox = std::any_of(members.begin(), members.end(), [&](int i) {
            return controls[i].kind == screen::ControlKind::Check;
        });
        // Only a clash that includes a tick box renames its fields; two fields that share a
        // caption are left to the later passes.
        if (!withBox) continue;
        for (int i : members)
            if (isField(controls[i].kind)) names[i].last() += QStringLiteral("值");
    }
    // Equal captions on several rows: the row's own caption goes in front.
    for (const std::vector<int>& members : clashes(names)) {
        for (int i : members) {
            // The row label's caption goes just before the last part, so G/C on a row started by
            // label X becomes G/X/C. A control with no label before it keeps its name, so its
            // clash can survive into the next pass.
            const int label = rowLabel(controls, i);
            if (label >= 0)
                names[i].insert(names[i].size() - 1, stripAccessKey(controls[label].caption));
        }
    }
    // Whatever still clashes is told apart by its place among its namesakes.
    for (const std::vector<int>& members : clashes(names))
        for (std::size_t k = 1; k < members.size(); ++k)
            names[members[k]].last() += QStringLiteral("（第%1个）").arg(k + 1);
    // Each pass recomputes the clashes from the names the previous pass left. In the numbering
    // pass the first member of a group keeps its name and the k-th (from k = 2) gets the （第k个）
    // suffix: three G/C become G/C, G/C（第2个） and G/C（第3个）.
    return names;
}

namespace {

// Every path a control is known by: its name, and GROUP/CAPTION.
std::vector<QStringList> pathsOf(const std::vector<screen::Control>& controls,
                                 const std::vector<QStringList>& names, int i) {
    // An unnamed control yields no path and so can never be found. A named one also answers to its
    // raw GROUP/CAPTION, so its caption still works after the passes above prefixed or numbered
    // its name.
    if (names[i].isEmpty()) return {};
    return {names[i], pathOf({controls[i].group, controls[i].caption})};
}

bool changeable(const screen::Control& c, const QString& name, bool nowEnabled, QString& error) {
    if (c.readOnly) {
        error = QStringLiteral("\"%1\" is shown only and cannot be changed").arg(name);
        return false;
    }
    // Read-only is refused in every case; the enabled test applies only when nowEnabled is set.
    if (nowEnabled && !c.isEnabled()) {
        error = QStringLiteral(
                    "\"%1\" is disabled (greyed) on the screen at this point and "
                    "cannot be changed")
                    .arg(name);
        return false;
    }
    return true;
}

}  // namespace

int findControl(const std::vector<screen::Control>& controls, const QString& caption,
                const std::vector<screen::ControlKind>& kinds, QString& error, bool nowEnabled) {
    const std::vector<QStringList> names = controlNames(controls);
    const auto usable = [&](int i) {
        return std::find(kinds.begin(), kinds.end(), controls[i].kind) != kinds.end();
    };
    // Controls of other kinds give no paths, so they can neither match nor make a match ambiguous.
    const std::vector<int> found = resolve(static_cast<int>(controls.size()), caption, [&](int i) {
        return usable(i) ? pathsOf(controls, names, i) : std::vector<QStringList>{};
    });
    if (found.size() == 1) {
        const int i = found.front();
        if (!changeable(controls[i], names[i].join(QLatin1Char('/')), nowEnabled, error)) return -1;
        return i;
    }
    if (found.empty()) {
        error = QStringLiteral("no such control \"%1\" on this screen").arg(caption);
    } else {
        std::vector<QString> list;
        for (int i : found) list.push_back(names[i].join(QLatin1Char('/')));
        error = QStringLiteral("\"%1\" is not unique; write one of %2")
                    .arg(caption, describeMany(list));
    }
    return -1;
}

Choice findChoice(const std::vector<screen::Control>& controls, const QString& caption,
                  QString& error, bool nowEnabled) {
    const std::vector<QStringList> names = controlNames(controls);
    // Every entry of every named radio or list control becomes one candidate. An entry answers to
    // the control's paths with its own text appended, for example [G, C, 低] for "G/C/低", and
    // through the last-part rule also to its text alone.
    std::vector<Choice> all;
    for (int i = 0; i < static_cast<int>(controls.size()); ++i) {
        const screen::Control& c = controls[i];
        if (c.kind != screen::ControlKind::Radio && c.kind != screen::ControlKind::List) continue;
        if (names[i].isEmpty()) continue;
        for (int e = 0; e < c.choices.size(); ++e) all.push_back({i, e});
    }
    // Used only to list the candidates in the ambiguity error.
    const auto entryPath = [&](int i) {
        return names[all[i].control] +
               QStringList{controls[all[i].control].choices.at(all[i].entry)};
    };
    const std::vector<int> found = resolve(static_cast<int>(all.size()), caption, [&](int i) {
        std::vector<QStringList> paths = pathsOf(controls, names, all[i].control);
        for (QStringList& path : paths) path << controls[all[i].control].choices.at(all[i].entry);
        return paths;
    });
    if (found.size() == 1) {
        const Choice choice = all[found.front()];
        // A choice whose control is refused returns the default Choice, with both indexes -1.
        if (!changeable(controls[choice.control], names[choice.control].join(QLatin1Char('/')),
                        nowEnabled, error))
            return {};
        return choice;
    }
    if (found.empty()) {
        error = QStringLiteral("no radio button or list entry \"%1\" on this screen").arg(caption);
    } else {
        std::vector<QString> list;
        for (int i : found) list.push_back(entryPath(i).join(QLatin1Char('/')));
        error = QStringLiteral("\"%1\" is not unique; write one of %2")
                    .arg(caption, describeMany(list));
    }
    return {};
}

// Current captions are tried first, and original captions only when no current one matches, so a
// button whose caption changed is still found by its old caption. Unlike the other lookups there
// is no slash splitting, and exactly one match is required.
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
