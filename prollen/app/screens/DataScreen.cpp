/*
 * Shared builders for Prollen's data screens. They make a label heading, a read-only display field
 * built on screen::text, and the standard button rows, in which 读取 is the default meter button and
 * 退出 closes.
 */
#include "DataScreen.h"

#include "common/screen/Controls.h"

namespace prollen {

screen::Control heading(const QString& text, const QString& group) {
    screen::Control c;
    c.caption = text;
    c.group = group;
    c.kind = screen::ControlKind::Label;
    return c;
}

screen::Control display(const QString& caption, QString* value, const QString& group, int row,
                        int column) {
    // A display field is an ordinary text field with readOnly set, so it binds to a QString the
    // same way an editable field does.
    screen::Control c = screen::text(caption, value, 0, group, row, column);
    c.readOnly = true;
    return c;
}

std::vector<screen::Button> readAndClose(std::function<void()> read) {
    return {screen::meterButton(kReadCaption, std::move(read), true),
            screen::closeButton(kCloseCaption)};
}

std::vector<screen::Button> readTickAllAndClose(std::function<void()> read,
                                                std::function<void(bool ticked)> tickAll) {
    // tickAll is captured by value in each lambda, so both buttons keep their own copy after this
    // function returns.
    return {screen::meterButton(kReadCaption, std::move(read), true),
            screen::valueButton(QStringLiteral("全部选定"), [tickAll] { tickAll(true); }),
            screen::valueButton(QStringLiteral("全部取消"), [tickAll] { tickAll(false); }),
            screen::closeButton(kCloseCaption)};
}

}  // namespace prollen
