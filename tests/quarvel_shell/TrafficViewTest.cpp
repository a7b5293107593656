/*
 * Runs the real Quarvel application in demo mode and checks its traffic view. The first test
 * checks that a frame too long for one row is laid out and painted with every byte exactly once
 * inside the canvas. The second checks that a repaint from the document reproduces live drawing
 * pixel for pixel, and the third that the view still fills its rows after the link's log shrinks.
 * Each test gets a fresh application whose settings file sits in a temporary directory, shows the
 * main frame and resizes it before drawing. Expected positions come from the layout functions, and
 * the painted canvas is compared against those ops, so layout and painter are checked against each
 * other.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include "common/platform/SettingsStore.h"
#include "common/screen_qt/ScreenDialog.h"
#include "quarvel/link/Communication.h"
#include "quarvel/shell/MainFrm.h"
#include "quarvel/shell/Quarvel.h"
#include "quarvel/shell/QuarvelDoc.h"
#include "quarvel/shell/QuarvelScreens.h"
#include "quarvel/shell/QuarvelView.h"
#include "quarvel/shell/TrafficLayout.h"
#include "quarvel/shell/TrafficPainter.h"
#include "tests/support/GuiTestMain.h"

namespace {

using quarvel::TrafficArea;
using quarvel::TrafficOp;

class TrafficViewTest : public ::testing::Test {
protected:
    TrafficViewTest() : app(options()) {
        app.InitInstance(false);
        // Shown so the view gets a real size; showAtWidth then waits for each resize to take
        // effect.
        frame().show();
    }
    quarvel::AppOptions options() {
        quarvel::AppOptions o;
        o.demo = true;
        // A settings file per test, so a setting written by one test (as the last test does)
        // cannot reach another.
        o.settingsFile = dir.filePath(QStringLiteral("Quarvel.ini"));
        return o;
    }
    quarvel::CMainFrame& frame() { return app.mainFrame(); }
    quarvel::CQuarvelView& view() { return *frame().view(); }

    // The main window at this width, 768 pixels high.
    void showAtWidth(int width) {
        frame().resize(width, 768);
        // Resizing takes effect later. The wait holds until both the widget and its canvas report
        // the new width, so that area() and trafficRows are not computed for the old width.
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return view().width() == width && view().canvas().width() == width; }));
    }

    // Declared before app because members are built in declaration order: app's initializer calls
    // options(), which reads dir.
    QTemporaryDir dir;
    quarvel::CQuarvelApp app;
};

// A frame longer than any row: 0x68, the address, and 150 data bytes all different
// in their neighbourhood, so a byte drawn twice or lost shows in the sequence.
platform::Bytes longFrame() {
    // Ten head bytes, 150 data bytes and two trailing bytes make 162 bytes in all.
    platform::Bytes bytes{0x68, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x68, 0x81, 150};
    // The cast wraps the value mod 256, and neighbours differ by 7. For example, i = 36 gives 255
    // and i = 37 gives 262, stored as 6.
    for (int i = 0; i < 150; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    bytes.push_back(0x5A);
    bytes.push_back(0x16);
    return bytes;
}

// One upper-case two-digit word per byte, for example 0x0A gives "0A". This is the form the drawn
// text is split back into.
QStringList hexWords(const platform::Bytes& bytes) {
    QStringList words;
    for (const std::uint8_t b : bytes)
        words << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return words;
}

// From the layout: every byte of the text once, in order, each piece ending inside the
// width at the font's real advance, every row inside the height, no two rows sharing
// pixels. And from the picture: each piece stands on the canvas exactly as it is drawn
// alone, so nothing cut or drew over it.
void expectEveryByteOnceInside(const std::vector<TrafficOp>& ops, const TrafficArea& area,
                               const QImage& canvas, const QFont& font,
                               const platform::Bytes& bytes) {
    // Metrics taken for the canvas device, so the advances match what the painter produced on that
    // canvas.
    const QFontMetricsF metrics(font, &canvas);
    QStringList drawn;
    std::vector<int> rows;
    for (const TrafficOp& op : ops) {
        if (op.kind != TrafficOp::Kind::Text) continue;
        // SkipEmptyParts drops leading and doubled spaces, so pieces from several rows join into
        // one list of byte words.
        drawn << op.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const double right = op.x + metrics.horizontalAdvance(op.text);
        EXPECT_LE(right, area.width) << op.text.toStdString();
        EXPECT_GE(op.y, 0);
        EXPECT_LE(op.y + area.rowPitch, area.height);
        EXPECT_GE(area.rowPitch, metrics.height());
        // Checked against every earlier row, not only the last one, so a line that wraps back to
        // the top cannot overlap an older row.
        for (const int other : rows) EXPECT_GE(std::abs(other - op.y), area.rowPitch);
        rows.push_back(op.y);

        if (op.text.isEmpty()) continue;
        // The box width rounds the advance up. For example, x = 10 and an advance of 43.2 give
        // right = 53.2, so the width is ceil(53.2) - 10 = 44.
        const QRect box(op.x, op.y, static_cast<int>(std::ceil(right)) - op.x, area.rowPitch);
        QImage alone(box.size(), canvas.format());
        // The reference is the piece drawn on white, with the same font and colour, at the ascent
        // baseline. The canvas region must equal it exactly.
        alone.fill(Qt::white);
        {
            QPainter p(&alone);
            p.setFont(font);
            p.setPen(op.received ? quarvel::kReceivedColour : quarvel::kSentColour);
            p.drawText(QPointF(0, metrics.ascent()), op.text);
        }
        EXPECT_EQ(canvas.copy(box), alone) << "row at " << op.y << ": " << op.text.toStdString();
    }
    // Comparing the whole list proves each byte appears once and in order; a byte dropped or
    // repeated at a row break would shift the list.
    EXPECT_EQ(drawn, hexWords(bytes));
}

TEST_F(TrafficViewTest, EveryByteOfALongFrameLandsInsideTheViewOnceAtEveryWidth) {
    const platform::Bytes bytes = longFrame();
    for (const int width : {800, 1024, 1366}) {
        SCOPED_TRACE(width);
        showAtWidth(width);
        for (const bool received : {false, true}) {
            // Live, near the bottom so the rows wrap to the top.
            const TrafficArea area = view().area();
            // Starts the line two rows above the bottom, so any further rows it needs continue
            // from the top.
            const int position = (quarvel::trafficRows(area) - 2) * area.rowPitch;
            const QString text = quarvel::trafficDisplayText(received, bytes);
            // The expected layout is computed before drawing, from the same start position and
            // area the view uses.
            const quarvel::LiveLine line = quarvel::layoutLiveLine(position, area, received, text);
            while (view().livePosition() != position)
                view().DrawTrafficLine(false, QStringLiteral(" 16"));
            view().DrawTrafficLine(received, text);
            EXPECT_EQ(view().livePosition(), line.nextPosition);
            expectEveryByteOnceInside(line.ops, area, view().canvas(), view().font(), bytes);

            // Repainted from the document, between shorter lines.
            app.document().setLines({QStringLiteral("0 68 01"),
                                     quarvel::trafficLogLine(received, text),
                                     QStringLiteral("1 68 81 ")});
            view().repaintFromDocument();
            // Computed from the document lines just as the view's repaint uses them, so the ops
            // describe what is now on the canvas.
            const quarvel::Repaint repaint = quarvel::layoutRepaint(app.document().lines(), area);
            ASSERT_EQ(repaint.kept.size(), 3);
            std::vector<TrafficOp> middle;
            // Keeps only the long line's pieces: row 0 holds the first short line, and the last
            // line's single piece is excluded by its text.
            for (const TrafficOp& op : repaint.ops)
                if (op.kind == TrafficOp::Kind::Text && op.y >= area.rowPitch &&
                    op.text != QStringLiteral(" 68 81 "))
                    middle.push_back(op);
            expectEveryByteOnceInside(middle, area, view().canvas(), view().font(), bytes);
        }
    }
}

TEST_F(TrafficViewTest, ARepaintReproducesTheLiveRows) {
    showAtWidth(1024);
    QStringList lines;
    // Ten lines of one and two rows, fewer rows than the view holds.
    for (int i = 0; i < 10; ++i) {
        platform::Bytes bytes = longFrame();
        // Lengths run 5, 12, … 68 bytes; i % 2 alternates sent and received lines.
        bytes.resize(static_cast<std::size_t>(5 + i * 7));
        lines << quarvel::trafficLogLine(i % 2, quarvel::trafficDisplayText(i % 2, bytes));
    }
    app.document().setLines({});
    view().repaintFromDocument();
    while (view().livePosition() != 0) view().DrawTrafficLine(false, QStringLiteral(" 16"));
    // Filler lines advance the live position until it wraps to 0, and this repaint clears the
    // canvas, so live drawing starts from the same top position as a repaint of the full document.
    view().repaintFromDocument();
    // Each log line starts with its direction digit; the rest is the display text that
    // trafficLogLine stored.
    for (const QString& line : lines)
        view().DrawTrafficLine(line.startsWith(QLatin1Char('1')), line.mid(1));
    // A detached copy, so the repaint below cannot change the image it is compared with.
    const QImage live = view().canvas().copy();
    app.document().setLines(lines);
    view().repaintFromDocument();
    EXPECT_EQ(view().canvas(), live);
}

TEST_F(TrafficViewTest, AfterTheLogEmptiedItselfTheViewStillShowsTheNewestLinesThatFit) {
    showAtWidth(1024);
    app.settings().writeInt(quarvel::kSection, QStringLiteral("ZJYS"), 0);
    bool sent = false;
    // trigger() opens a modal dialog and blocks. This zero-delay timer fires inside that modal
    // loop, sends the frames and rejects the dialog so trigger() returns.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<screenqt::ScreenDialog*>(QApplication::activeModalWidget());
        // With no modal widget, nothing is sent and the ASSERT on sent fails the test.
        if (!dialog) return;
        // 130 frames: the link's log empties itself at the 101st and holds 29.
        for (int i = 0; i < 130; ++i)
            quarvel::g_comm->SendFrame({0x68, 0x55, 0, 0, 0, 0, 0, 0x68, 0x01, 0x02,
                                        static_cast<std::uint8_t>(i), 0x33, 0x00, 0x16});
        sent = true;
        dialog->reject();
    });
    frame().action(quarvel::kInfoCaption)->trigger();
    ASSERT_TRUE(sent);
    // Fewer than 30 entries shows the link's log emptied itself, yet the view below still holds a
    // full screen of lines.
    EXPECT_LT(quarvel::g_comm->TrafficLog().size(), 30);
    const QStringList shown = app.document().lines();
    const int rows = quarvel::trafficRows(view().area());
    EXPECT_EQ(shown.size(), rows);
    // The last frame has i = 129, which is 0x81.
    EXPECT_EQ(shown.back(), QStringLiteral("0 68 55 00 00 00 00 00 68 01 02 81 33 00 16"));
    // The first shown line is frame 130 - rows. For example, 40 rows give frame 90, which is "5A".
    EXPECT_EQ(shown.front(), QStringLiteral("0 68 55 00 00 00 00 00 68 01 02 %1 33 00 16")
                                 .arg(130 - rows, 2, 16, QLatin1Char('0'))
                                 .toUpper());
}

}  // namespace
