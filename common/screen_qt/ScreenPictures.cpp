/*
 * Saves a grab of the dialog, then opens the window behind each child button in turn and recurses
 * into it under a numbered name, collecting every path written; one failed save anywhere empties
 * the whole result.
 */
#include "ScreenPictures.h"

#include "ScreenDialog.h"

namespace screenqt {

QStringList saveDialogPictures(ScreenDialog& dialog, const QString& path) {
    if (!dialog.grab().save(path)) return {};
    QStringList written{path};
    QString stem = path;
    // Only a .png ending is cut off, so "a.PNG" gives "a-child-1.png" while "a.jpg" gives
    // "a.jpg-child-1.png".
    if (stem.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) stem.chop(4);
    int index = 0;
    bool failed = false;
    for (const QString& caption : dialog.childButtons()) {
        const QString childPath = QStringLiteral("%1-child-%2.png").arg(stem).arg(++index);
        // failed and written are captured by reference, so the check right after openChild sees
        // what the callback recorded for that child.
        dialog.openChild(caption, [&](ScreenDialog& child) {
            const QStringList saved = saveDialogPictures(child, childPath);
            if (saved.isEmpty()) failed = true;
            written << saved;
        });
        if (failed) return {};
    }
    return written;
}

}  // namespace screenqt
