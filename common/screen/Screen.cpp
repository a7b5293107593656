#include "Screen.h"

#include <QRegularExpression>

namespace screen {

QString stripAccessKey(const QString& caption) {
    QString text = caption;
    // "综合信息(&Z)" -> "综合信息"; "保存(&S)\tCtrl+S" -> "保存"
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) text.truncate(tab);
    static const QRegularExpression accessKeyInParens(QStringLiteral("\\(&.\\)"));
    text.remove(accessKeyInParens);
    text.remove(QLatin1Char('&'));
    return text;
}

}  // namespace screen
