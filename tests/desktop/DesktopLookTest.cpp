/*
 * Checks three look helpers in screenqt against real Qt objects: Chinese texts for Qt's own
 * buttons and for the file type column, the application's toolbar icons, and window geometry kept
 * in a settings store. The geometry test runs restore, save and restore again on one
 * MemorySettingsStore, so each step sees what the one before it wrote. main passes the run to
 * runGuiTests.
 */
#include <gtest/gtest.h>

#include <QAbstractFileIconProvider>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include "common/platform/SettingsStore.h"
#include "common/screen_qt/DesktopLook.h"
#include "tests/support/GuiTestMain.h"

namespace {

TEST(DesktopLook, QtsOwnTextsAreChinese) {
    // installQtChinese must succeed first, and the message names the package whose absence makes
    // it fail, so the test stops instead of comparing untranslated texts.
    ASSERT_TRUE(screenqt::installQtChinese()) << "qt6-translations-l10n is not installed";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
    // The file dialog's type column: Qt's own translation lacks the provider's texts.
    const QAbstractFileIconProvider provider;
    // QDir::tempPath names a folder that exists, so the provider's type text for a directory is
    // the one checked.
    EXPECT_EQ(provider.type(QFileInfo(QDir::tempPath())), QStringLiteral("文件夹"));
}

TEST(DesktopLook, OwnIconsExistAtEveryToolbarSize) {
    for (auto which : {screenqt::AppIcon::Cut, screenqt::AppIcon::Paste, screenqt::AppIcon::Print,
                       screenqt::AppIcon::Quarvel, screenqt::AppIcon::Prollen}) {
        const QIcon icon = screenqt::appIcon(which);
        ASSERT_FALSE(icon.isNull());
        // Asking for 24×24 and checking the size catches an icon that gives an empty or
        // differently sized pixmap.
        const QImage image = icon.pixmap(24, 24).toImage();
        ASSERT_EQ(image.size(), QSize(24, 24));
        // Something is drawn: not every pixel is transparent.
        bool drawn = false;
        // Both loops stop at the first pixel with nonzero alpha.
        for (int y = 0; y < 24 && !drawn; ++y)
            for (int x = 0; x < 24 && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) != 0;
        EXPECT_TRUE(drawn);
    }
}

TEST(DesktopLook, WindowGeometryIsRememberedAndAFirstRunGetsASensibleSize) {
    platform::MemorySettingsStore store;
    QWidget first;
    // The store is still empty, so the fallback size 800×600 is used.
    screenqt::restoreWindowGeometry(first, store, QSize(800, 600));
    EXPECT_EQ(first.size(), QSize(800, 600));

    QWidget moved;
    moved.setGeometry(40, 50, 700, 500);
    screenqt::saveWindowGeometry(moved, store);
    QWidget again;
    screenqt::restoreWindowGeometry(again, store, QSize(800, 600));
    // Only the size is compared, here the 700×500 that saveWindowGeometry stored.
    EXPECT_EQ(again.size(), QSize(700, 500));

    // A damaged stored geometry counts as none.
    store.writeText(QStringLiteral("Window"), QStringLiteral("Geometry"), QStringLiteral("@@@"));
    QWidget damaged;
    screenqt::restoreWindowGeometry(damaged, store, QSize(800, 600));
    // Unreadable text under Window/Geometry must be treated like a first run and give the 800×600
    // fallback.
    EXPECT_EQ(damaged.size(), QSize(800, 600));
}

}  // namespace

int main(int argc, char** argv) {
    return testing_support::runGuiTests(argc, argv);
}
