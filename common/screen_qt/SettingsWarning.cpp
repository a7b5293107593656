/*
 * Asks the settings store whether the program's settings file is usable; if not, it prints the
 * reason and shows a warning box, and returns the box's text.
 */
#include "SettingsWarning.h"

#include <QMessageBox>
#include <QTextStream>

#include "common/platform/SettingsStore.h"

namespace screenqt {

QString warnIfSettingsUnusable(const QString& program, QWidget* parent) {
    const QString path = platform::QtSettingsStore(program).location();
    QString error;
    if (platform::QtSettingsStore::checkFile(path, error)) return {};
    // The reason goes only to standard error, as "meter: warning: <error>" for a program named
    // "Meter"; the box names just the path.
    QTextStream(stderr) << program.toLower() << ": warning: " << error << '\n';
    const QString text = QStringLiteral("设置文件 %1 不是可用的设置文件，程序不会改写它；"
                                        "本次运行中更改的设置将不会保存。")
                             .arg(path);
    QMessageBox::warning(parent, program, text);
    return text;
}

}  // namespace screenqt
