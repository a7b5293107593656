/*
 * Removes access keys and shortcut suffixes from captions, and checks a list of bound text fields
 * before a pass. checkFilled finds each field's Text control by pointer identity within one
 * controls() call, and runs checkFieldText on it with required set.
 */
#include "Screen.h"

#include <QRegularExpression>

#include "Fields.h"

namespace screen {

QString stripAccessKey(const QString& caption) {
    QString text = caption;
    // "综合信息(&Z)" -> "综合信息"; "保存(&S)\tCtrl+S" -> "保存"
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) text.truncate(tab);
    // The tab cut runs first, then "(&X)" groups, then any '&' left over from inline access keys.
    static const QRegularExpression accessKeyInParens(QStringLiteral("\\(&.\\)"));
    text.remove(accessKeyInParens);
    text.remove(QLatin1Char('&'));
    return text;
}

bool Screen::checkFilled(const std::vector<const QString*>& fields, QString& message) {
    const std::vector<Control> all = controls();
    for (const QString* field : fields) {
        for (const Control& c : all) {
            // A field whose pointer matches no Text control is skipped and counts as filled.
            if (c.text != field || c.kind != ControlKind::Text) continue;
            if (!checkFieldText(c, *field, true, message)) return false;
            break;
        }
    }
    return true;
}

}  // namespace screen
