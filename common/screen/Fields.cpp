/*
 * Helpers the front ends share for reading and checking field text, building refusal messages,
 * naming controls and printing their values. parseIntegerField and checkFieldText test typed text
 * against a Control's range, length, exact length and character class, and return false with
 * nothing changed, or with a message, when the text is refused. controlPath and controlValueText
 * give a control's name and its value as text. captionMatches compares captions in three steps,
 * each looser than the one before. Captions are passed through stripAccessKey from Screen.cpp, so
 * access keys and shortcut suffixes never count.
 */
#include "Fields.h"

namespace screen {

// The text is parsed as a 64-bit number before the range test, so a value too big for int fails
// the bounds check instead of wrapping. For example, " 42 " in [0, 100] gives 42, while
// "4294967296" parses but exceeds maximum, so the call returns false. On false, out is left
// unchanged.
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

QString normalizeFieldText(const Control& control, const QString& text) {
    if (control.fieldClass == FieldClass::HexDigits || control.fieldClass == FieldClass::Upper)
        return text.toUpper();
    return text;
}

// The checks run in a fixed order and the first failure wins: empty, then maxLength, then
// exactLength, then each character. Lengths are QString::size, which counts UTF-16 code units.
// Lower-case hex letters pass here, since normalizeFieldText is a separate step. Example:
// HexDigits, exact length 4, "12G4" passes both length checks, then fails at 'G'.
bool checkFieldText(const Control& control, const QString& text, bool required,
                    QString& message) {
    const QString name = stripAccessKey(control.caption);
    if (text.isEmpty()) {
        if (!required) return true;
        message = QStringLiteral("“%1”不能为空。").arg(name);
        return false;
    }
    if (control.maxLength > 0 && text.size() > control.maxLength) {
        message = QStringLiteral("“%1”：%2").arg(name, lengthMessage(control.maxLength));
        return false;
    }
    if (control.exactLength > 0 && text.size() != control.exactLength) {
        message = QStringLiteral("“%1”须为 %2 个字符。").arg(name).arg(control.exactLength);
        return false;
    }
    for (const QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool hex = digit || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
                         (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
        if (control.fieldClass == FieldClass::Digits && !digit) {
            message = QStringLiteral("“%1”只能输入数字 0-9。").arg(name);
            return false;
        }
        if (control.fieldClass == FieldClass::HexDigits && !hex) {
            message = QStringLiteral("“%1”只能输入十六进制数字 0-9、A-F。").arg(name);
            return false;
        }
        // Only 0x20 to 0x7E pass, so a tab or any non-Latin character is refused. The message
        // quotes the first such character.
        if (control.asciiOnly && (c.unicode() < 0x20 || c.unicode() > 0x7E)) {
            message = QStringLiteral("“%1”只能输入英文字母、数字和符号（ASCII字符），“%2”无法发送。")
                          .arg(name, QString(c));
            return false;
        }
    }
    return true;
}

// Example: group "通讯参数(&C)" with caption "地址(&A)" gives "通讯参数/地址". With a row header but no column
// header, the path is GROUP/ROW. With neither header, the caption stands in. Without a group, the
// path starts at the caption or row header.
QString controlPath(const Control& control) {
    QStringList parts;
    if (!control.group.isEmpty()) parts << stripAccessKey(control.group);
    if (!control.rowHeader.isEmpty() || !control.columnHeader.isEmpty()) {
        if (!control.rowHeader.isEmpty()) parts << stripAccessKey(control.rowHeader);
        if (!control.columnHeader.isEmpty()) parts << stripAccessKey(control.columnHeader);
    } else {
        parts << stripAccessKey(control.caption);
    }
    return parts.join(QLatin1Char('/'));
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
            // A bound index outside choices, including -1, gives an empty text rather than an
            // error.
            if (control.number && *control.number >= 0 && *control.number < control.choices.size())
                return control.choices.at(*control.number);
            return {};
        case ControlKind::MultiLine:
            return control.text ? *control.text : QString();
        case ControlKind::Indicator:
            // Only a bound lit with no bound text prints as true/false; otherwise the bound text
            // or the caption is printed.
            if (control.checked && !control.text)
                return *control.checked ? QStringLiteral("true") : QStringLiteral("false");
            return control.text ? *control.text : control.caption;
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

// The steps are: exact match, then equal after stripAccessKey, then equal with every
// QChar::isSpace character removed, which includes the full-width space U+3000. Example: "保存 (&S)"
// strips to "保存 ", which matches "保存" once blanks go. The isEmpty guard keeps an empty caption
// from matching a wanted text made only of blanks.
bool captionMatches(const QString& candidate, const QString& wanted) {
    if (candidate == wanted) return true;
    const QString a = stripAccessKey(candidate);
    const QString b = stripAccessKey(wanted);
    if (a == b) return true;
    return !a.isEmpty() && withoutBlanks(a) == withoutBlanks(b);
}

}  // namespace screen
