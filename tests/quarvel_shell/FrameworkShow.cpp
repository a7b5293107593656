// Shows the framework test screen (or, with "big", 170 tick boxes in groups) in a
// real window, to look at the dialog as a user would.
#include <QApplication>
#include <deque>

#include "common/screen/Controls.h"
#include "common/screen_qt/GuiHost.h"
#include "common/screen_qt/ScreenDialog.h"
#include "tests/support/FrameworkScreen.h"

namespace {
// 170 ticks in groups of 17: tick i goes in group i/17+1 as item i%17+1. For example, i=20 is item
// 4 of group 2.
class BigScreen final : public screen::Screen {
public:
    // A deque gives each tick a real bool whose address stays fixed.
    BigScreen() : m_values(170) {}
    QString title() const override { return QStringLiteral("大屏"); }
    std::vector<screen::Control> controls() override {
        std::vector<screen::Control> c;
        for (int i = 0; i < 170; ++i)
            c.push_back(screen::check(QStringLiteral("上%1月正向有功电能").arg(i % 17 + 1),
                                      &m_values[static_cast<std::size_t>(i)],
                                      QStringLiteral("第%1组").arg(i / 17 + 1)));
        return c;
    }
    std::vector<screen::Button> buttons() override {
        return {screen::closeButton(QStringLiteral("退出"))};
    }

private:
    std::deque<bool> m_values;
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    screenqt::GuiHost host;
    testing_support::FrameworkScreen framework;
    BigScreen big;
    // Only a first argument of exactly big picks the big screen; anything else shows the framework
    // screen.
    const bool showBig = argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("big");
    screen::Screen& shown = showBig ? static_cast<screen::Screen&>(big) : framework;
    screenqt::ScreenDialog dialog(shown, host);
    // Exits with 0 when run returns zero or more, and with 1 for a negative result.
    return dialog.run() >= 0 ? 0 : 1;
}
