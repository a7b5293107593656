#include "Fields.h"

namespace screen {

bool parseIntegerField(const QString& text, int minimum, int maximum, int& out) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < minimum || value > maximum) return false;
    out = static_cast<int>(value);
    return true;
}

QString rangeMessage(int minimum, int maximum) {
    return QStringLiteral("请输入一个介于 %1 和 %2 之间的整数。").arg(minimum).arg(maximum);
}

QString lengthMessage(int maxLength) {
    return QStringLiteral("请输入不超过 %1 个字符。").arg(maxLength);
}

QString controlPath(const Control& control) {
    const QString caption = stripAccessKey(control.caption);
    if (control.group.isEmpty()) return caption;
    return stripAccessKey(control.group) + QLatin1Char('/') + caption;
}

QString controlValueText(const Control& control) {
    switch (control.kind) {
        case ControlKind::Text:
            return control.text ? *control.text : QString();
        case ControlKind::Integer:
            return control.number ? QString::number(*control.number) : QString();
        case ControlKind::Check:
            return control.checked && *control.checked ? QStringLiteral("true")
                                                       : QStringLiteral("false");
        case ControlKind::Radio:
        case ControlKind::List:
            if (control.number && *control.number >= 0 && *control.number < control.choices.size())
                return control.choices.at(*control.number);
            return {};
        case ControlKind::Label:
            break;
    }
    return {};
}

namespace {
QString withoutBlanks(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (!c.isSpace()) out.append(c);
    return out;
}
}  // namespace

bool captionMatches(const QString& candidate, const QString& wanted) {
    if (candidate == wanted) return true;
    const QString a = stripAccessKey(candidate);
    const QString b = stripAccessKey(wanted);
    if (a == b) return true;
    return !a.isEmpty() && withoutBlanks(a) == withoutBlanks(b);
}

}  // namespace screen
