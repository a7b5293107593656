#pragma once

#include <QString>
#include <QStringList>

namespace screenqt {

class ScreenDialog;

// Saves a picture of a shown dialog as `path` ("…/screen-03.png") and one of each
// child window its buttons open as "…/screen-03-child-1.png", "…-child-2.png" (their
// own children nested the same way). Returns the files written; empty on failure.
QStringList saveDialogPictures(ScreenDialog& dialog, const QString& path);

}  // namespace screenqt
