/*
 * Gives the Qt front end its desktop look: icons drawn in code, Qt's Chinese translation plus a
 * few texts it lacks, and a window geometry kept between runs. Icons are painted on a 32-unit grid
 * by draw() and its page() and meter() helpers. DrawnIconEngine paints each size and mode the
 * first time it is asked for, then caches it. installQtChinese puts a small in-code translator
 * behind Qt's qtbase translation. restoreWindowGeometry and saveWindowGeometry store the window's
 * saved geometry as base64 text under one settings key, and fall back to a centred default size.
 */
#include "DesktopLook.h"

#include <QApplication>
#include <QIconEngine>
#include <QLibraryInfo>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTextStream>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <map>
#include <utility>

#include "common/platform/SettingsStore.h"

namespace screenqt {

namespace {

// The settings section and key both geometry functions read and write, so the two must agree.
const QString kWindowSection = QStringLiteral("Window");
const QString kGeometryKey = QStringLiteral("Geometry");

// Each icon is drawn on a 32 x 32 grid and scaled to the size asked for.
constexpr int kGrid = 32;

// Draws a sheet with a folded top-right corner. The fold is 30% of the width, so a rect 18 wide
// folds 5.4 units. The two lines draw the crease.
void page(QPainter& p, const QRectF& r) {
    QPainterPath path;
    const qreal fold = r.width() * 0.3;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// Draws the meter body, its display with four digit strokes 3.5 units apart, and a pulse wave; the
// two meter icons differ only in body colour.
void meter(QPainter& p, const QColor& body, const QColor& display) {
    p.setBrush(body);
    p.drawRoundedRect(QRectF(4, 2, 24, 28), 3, 3);
    p.setBrush(display);
    p.drawRect(QRectF(8, 6, 16, 8));
    p.setPen(QPen(QColor(20, 60, 20), 1.5));
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(10 + i * 3.5, 8), QPointF(10 + i * 3.5, 12));
    p.setPen(QPen(Qt::white, 1.5));
    // The pulse of the line: a square wave under the display.
    QPainterPath wave;
    // Each of four periods rises at x = 8 + 4i, stays high for 2 units at y 19, drops, and stays
    // low for 2 units at y 24. The last period ends at x 24, the display's right edge.
    wave.moveTo(8, 24);
    for (int i = 0; i < 4; ++i) {
        wave.lineTo(8 + i * 4, 19);
        wave.lineTo(10 + i * 4, 19);
        wave.lineTo(10 + i * 4, 24);
        wave.lineTo(12 + i * 4, 24);
    }
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
}

// Paints in grid units; the caller has already scaled the painter, so shapes here never depend on
// the pixel size.
void draw(QPainter& p, AppIcon which) {
    const QPen outline(QColor(60, 60, 60), 1.2);
    p.setPen(outline);
    switch (which) {
        case AppIcon::New:
            page(p, QRectF(7, 3, 18, 26));
            break;
        case AppIcon::Open: {
            p.setBrush(QColor(222, 178, 60));
            p.drawRect(QRectF(3, 8, 24, 19));
            p.drawRect(QRectF(3, 5, 10, 4));
            p.setBrush(QColor(246, 212, 110));
            QPainterPath front;
            front.moveTo(7, 13);
            front.lineTo(30, 13);
            front.lineTo(27, 27);
            front.lineTo(3, 27);
            front.closeSubpath();
            p.drawPath(front);
            break;
        }
        case AppIcon::Save:
            p.setBrush(QColor(60, 100, 180));
            p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(9, 4, 14, 9));
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(QRectF(9, 18, 14, 10));
            break;
        case AppIcon::Cut:
            p.setPen(QPen(QColor(60, 60, 60), 2));
            p.drawLine(QPointF(11, 4), QPointF(20, 20));
            p.drawLine(QPointF(21, 4), QPointF(12, 20));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(190, 40, 40), 2.5));
            p.drawEllipse(QRectF(6, 19, 8, 8));
            p.drawEllipse(QRectF(18, 19, 8, 8));
            break;
        case AppIcon::Copy:
            page(p, QRectF(4, 3, 15, 20));
            page(p, QRectF(13, 9, 15, 20));
            break;
        case AppIcon::Paste:
            p.setBrush(QColor(170, 120, 70));
            p.drawRoundedRect(QRectF(5, 5, 20, 24), 2, 2);
            p.setBrush(QColor(150, 150, 150));
            p.drawRect(QRectF(11, 2, 8, 6));
            page(p, QRectF(13, 12, 15, 18));
            break;
        case AppIcon::Print:
            page(p, QRectF(9, 2, 14, 12));
            p.setBrush(QColor(120, 120, 130));
            p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(9, 20, 14, 9));
            p.setBrush(QColor(80, 200, 80));
            p.drawEllipse(QRectF(24, 15, 3, 3));
            break;
        case AppIcon::About: {
            p.setBrush(QColor(40, 110, 200));
            p.drawEllipse(QRectF(3, 3, 26, 26));
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(14, 7, 4, 4));
            p.drawRoundedRect(QRectF(14, 13, 4, 12), 1, 1);
            break;
        }
        case AppIcon::History:
            page(p, QRectF(5, 3, 20, 26));
            p.setPen(QPen(QColor(40, 110, 200), 1.5));
            for (int i = 0; i < 5; ++i) p.drawLine(QPointF(8, 9 + i * 4), QPointF(20, 9 + i * 4));
            break;
        case AppIcon::Quarvel:
            meter(p, QColor(50, 90, 150), QColor(150, 220, 150));
            break;
        case AppIcon::Prollen:
            meter(p, QColor(170, 90, 40), QColor(150, 220, 150));
            break;
    }
}

}  // namespace

namespace {
// Texts Qt's own Chinese translation lacks: the type column of the file dialog
// names folders, drives and files through the file icon provider.
class MissingQtChinese final : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Its texts live in code with nothing loaded into it, so it reports itself as not empty.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* = nullptr,
                      int = -1) const override {
        // Only the two file-icon-provider contexts are answered; an empty QString lets Qt fall
        // back to the other translators or the source text.
        if (!context || !sourceText) return {};
        const QLatin1StringView where(context);
        if (where != QLatin1StringView("QAbstractFileIconProvider") &&
            where != QLatin1StringView("QFileIconProvider"))
            return {};
        // clang-format off
        static const std::pair<const char*, const char*> kTexts[] = {
            {"Folder", "文件夹"},
            {"File Folder", "文件夹"},
            {"Drive", "驱动器"},
            {"File", "文件"},
            {"%1 File", "%1 文件"},
            {"Alias", "别名"},
            {"Shortcut", "快捷方式"},
        };
        // clang-format on
        for (const auto& [english, chinese] : kTexts)
            if (qstrcmp(sourceText, english) == 0) return QString::fromUtf8(chinese);
        return {};
    }
};
}  // namespace

// The static flag makes later calls return true without installing anything once the load has
// succeeded. The fill-in translator is installed first, so Qt asks the qtbase translation before
// it.
bool installQtChinese() {
    static bool loaded = false;
    if (loaded) return true;
    // Asked after Qt's own translation (the translator installed last is asked first).
    QCoreApplication::installTranslator(new MissingQtChinese(qApp));
    auto* translator = new QTranslator(qApp);
    // Loads the qtbase file for Chinese (China) from Qt's translation folder. On failure, that
    // translator is deleted and false is returned, while the fill-in translator stays installed.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    loaded = true;
    return true;
}

namespace {

// Paints on a transparent square. Scaling by side/32 maps the grid onto it, so side 16 gives scale
// 0.5 and side 48 gives 1.5.
QPixmap drawnPixmap(AppIcon which, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / double(kGrid), side / double(kGrid));
    draw(p, which);
    p.end();
    return pixmap;
}

// Draws an icon at the size it is asked for, when it is first asked for: a start
// draws only the sizes the first window shows, not all eight of every icon.
class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(AppIcon which) : m_which(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // Asks for device pixels, not logical ones: a 16x16 rect on a painter whose device has
        // ratio 2 draws a 32-pixel pixmap, scaled back into rect.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        painter->drawPixmap(rect, drawn);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        // Icons are square, so the smaller side is used and clamped to at least 1: a 48x32 request
        // draws 32, and 0x0 draws 1.
        const int side = std::max(1, std::min(size.width(), size.height()));
        // The cache is keyed by side and mode but not state, so On and Off share one pixmap; the
        // first request for a pair fills it.
        QPixmap& cached = m_cache[{side, int(mode)}];
        if (cached.isNull()) {
            cached = drawnPixmap(m_which, side);
            // Disabled and selected looks come from the style, as for any icon.
            if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
                QStyleOption option;
                option.palette = QApplication::palette();
                cached = QApplication::style()->generatedIconPixmap(mode, cached, &option);
            }
        }
        return cached;
    }

    // Unlike pixmap(), this clamps to 0, so an empty request reports an empty size.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::max(0, std::min(size.width(), size.height()));
        return QSize(side, side);
    }

    // Lists eight sizes, though pixmap() draws any size asked for.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int side : kIconSizes) sizes << QSize(side, side);
        return sizes;
    }

    // A clone starts with an empty cache and redraws on demand.
    QIconEngine* clone() const override { return new DrawnIconEngine(m_which); }
    QString key() const override { return QStringLiteral("screenqt-drawn"); }

private:
    static constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
    AppIcon m_which;
    std::map<std::pair<int, int>, QPixmap> m_cache;
};

}  // namespace

// The returned QIcon owns the engine; nothing is drawn until a size is first asked for.
QIcon appIcon(AppIcon which) {
    return QIcon(new DrawnIconEngine(which));
}

// The stored geometry is kept only if restoreGeometry accepts it and the frame overlaps some
// screen's available area. Otherwise firstSize, bounded to the primary screen's area (1024x768
// when there is no primary screen), is centred there. Example: 800x600 in a 1024x768 area whose
// centre is (511, 383) is placed at (111, 83).
void restoreWindowGeometry(QWidget& window, platform::SettingsStore& store, QSize firstSize) {
    const QByteArray stored =
        QByteArray::fromBase64(store.readText(kWindowSection, kGeometryKey, QString()).toLatin1());
    if (!stored.isEmpty() && window.restoreGeometry(stored)) {
        // A geometry from a screen no longer attached would put the window out of sight.
        for (const QScreen* screen : QGuiApplication::screens())
            if (screen->availableGeometry().intersects(window.frameGeometry())) return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size = firstSize.boundedTo(area.size());
    window.setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

// Failure goes to stderr, prefixed with the lower-cased application name, together with the
// store's writeError text.
void saveWindowGeometry(const QWidget& window, platform::SettingsStore& store) {
    // Saved as the program ends, with no window left to show a box in.
    if (!store.writeText(kWindowSection, kGeometryKey,
                         QString::fromLatin1(window.saveGeometry().toBase64())))
        QTextStream(stderr) << QCoreApplication::applicationName().toLower()
                            << ": warning: the window size was not saved: " << store.writeError()
                            << '\n';
}

}  // namespace screenqt
