/*
 * A test screen that puts every kind of framework control and hook on one form, so the dialog and
 * command-line front ends can be tested without a meter. Each control carries a pointer to a
 * member field, so the framework reads and writes the screen's state directly. The edited hooks
 * then couple fields: two tick boxes exclude each other, the mode radio rewrites the first grid
 * row, and the month list refreshes its caption. Buttons only change members. The child button
 * copies the address into the owned child screen before it opens and copies the child's note back
 * after it closes.
 */
#pragma once

#include <QString>
#include <array>
#include <vector>

#include "common/screen/Controls.h"
#include "common/screen/Screen.h"

// A screen that uses every kind of control and hook the framework offers, for
// the framework's own tests through the dialog and the command line. It talks to
// no meter: its buttons only move values.
namespace testing_support {

// The child window: gets the parent's address header when it opens and hands its
// note back when it closes.
class FrameworkChildScreen final : public screen::Screen {
public:
    QString title() const override { return QStringLiteral("子窗口"); }
    std::vector<screen::Control> controls() override {
        // The header is read-only, so its value comes only from the parent's address, which is
        // copied in just before the child opens.
        screen::Control header = screen::text(QStringLiteral("地址头"), &m_header, 12);
        header.readOnly = true;
        return {header, screen::text(QStringLiteral("备注"), &m_note, 20)};
    }
    std::vector<screen::Button> buttons() override {
        screen::Button mark;
        mark.caption = QStringLiteral("标记");
        mark.talksToMeter = false;
        // The note is built from the header. For example, header "0102" gives "已标记0102", which the
        // parent then reads back.
        mark.handler = [this] { m_note = QStringLiteral("已标记") + m_header; };
        return {mark, screen::closeButton(QStringLiteral("关闭"))};
    }
    // Returns the same caption as the close button below.
    QString escapeButton() const override { return QStringLiteral("关闭"); }

    QString m_header;
    QString m_note;
};

class FrameworkScreen final : public screen::Screen {
public:
    // These sizes set the grid's shape: m_grid and the cell loop both use them.
    static constexpr int kRows = 3;
    static constexpr int kColumns = 4;

    QString title() const override { return QStringLiteral("框架测试"); }

    std::vector<screen::Control> controls() override {
        using namespace screen;
        std::vector<Control> c;
        const QString fields = QStringLiteral("字段");
        Control address = text(QStringLiteral("表地址"), &m_address, 12, fields);
        // The address, clock, code and password fields share the "字段" group, and each one narrows
        // the characters it accepts through fieldClass.
        address.fieldClass = FieldClass::HexDigits;
        c.push_back(address);
        Control digits = text(QStringLiteral("时钟"), &m_clock, 14, fields);
        digits.fieldClass = FieldClass::Digits;
        // Width and exact length are both 14.
        digits.exactLength = 14;
        c.push_back(digits);
        Control upper = text(QStringLiteral("代码"), &m_code, 8, fields);
        upper.fieldClass = FieldClass::Upper;
        c.push_back(upper);
        c.push_back(secret(QStringLiteral("密码"), &m_password, 6, fields));

        // Coupled boxes: ticking one unticks the other.
        const QString coupled = QStringLiteral("方向");
        Control forward = check(QStringLiteral("正向"), &m_forward, coupled);
        // The hook reads m_forward after the change. Only a tick clears the other box, so
        // unticking one leaves both boxes unticked.
        forward.edited = [this] {
            if (m_forward) m_reverse = false;
        };
        Control reverse = check(QStringLiteral("反向"), &m_reverse, coupled);
        reverse.edited = [this] {
            if (m_reverse) m_forward = false;
        };
        c.push_back(forward);
        c.push_back(reverse);

        // A mode radio that re-ticks the grid's first row or clears it.
        Control mode = radio(QStringLiteral("模式"), {QStringLiteral("自动"), QStringLiteral("手动")},
                             &m_mode, QStringLiteral("模式"));
        // Mode 0 ticks all four cells of row 0 and any other value clears them. m_mode starts at
        // -1, so the grid stays untouched until the radio is first edited.
        mode.edited = [this] {
            for (int col = 0; col < kColumns; ++col) m_grid[0][col] = m_mode == 0;
        };
        c.push_back(mode);

        // A tick box that enables a field.
        Control enable = check(QStringLiteral("允许备注"), &m_noteEnabled, fields);
        enable.edited = [] {};
        c.push_back(enable);
        Control note = text(QStringLiteral("备注"), &m_note, 20, fields);
        // Enabled state comes through a pointer to m_noteEnabled, so the note field follows the
        // tick box without its hook doing anything.
        note.enabled = &m_noteEnabled;
        c.push_back(note);

        // The list is built field by field instead of through a helper. Its selected index lives
        // in m_month.
        Control list = screen::Control{};
        list.caption = QStringLiteral("月份");
        list.kind = ControlKind::List;
        list.choices = {QStringLiteral("当前"), QStringLiteral("上月"), QStringLiteral("上上月")};
        list.number = &m_month;
        // Refreshes the caption from the index: m_month 2 gives "第2月".
        list.edited = [this] { m_monthText = list_month_text(); };
        c.push_back(list);
        c.push_back(text(QStringLiteral("月份说明"), &m_monthText, 10));

        const QString grid = QStringLiteral("费率");
        const QString rows[kRows] = {QStringLiteral("一月"), QStringLiteral("二月"),
                                     QStringLiteral("三月")};
        const QString cols[kColumns] = {QStringLiteral("尖"), QStringLiteral("峰"),
                                        QStringLiteral("平"), QStringLiteral("谷")};
        for (int r = 0; r < kRows; ++r) {
            for (int col = 0; col < kColumns; ++col) {
                // The row and column indexes place each tick box in the "费率" grid. Its caption,
                // for example "一月尖", is hidden because the row and column headers label the cell.
                Control cell = check(rows[r] + cols[col], &m_grid[r][col], grid, r, col);
                cell.rowHeader = rows[r];
                cell.columnHeader = cols[col];
                cell.captionShown = false;
                c.push_back(cell);
            }
        }

        c.push_back(indicator(QStringLiteral("状态"), &m_lit, &m_state, QStringLiteral("状态")));
        c.push_back(multiLine(QStringLiteral("记录"), &m_log, 5, true, QStringLiteral("状态")));
        c.push_back(multiLine(QStringLiteral("说明"), &m_remarks, 3, false, QStringLiteral("状态")));
        return c;
    }

    std::vector<screen::Button> buttons() override {
        screen::Button run;
        run.caption = QStringLiteral("运行");
        run.talksToMeter = false;
        // Each press flips the indicator and its state text, then appends a line. The count is
        // pre-incremented, so the first press logs "第1次".
        run.handler = [this] {
            m_lit = !m_lit;
            m_state = m_lit ? QStringLiteral("运行中") : QStringLiteral("已停止");
            m_log += QStringLiteral("第%1次\n").arg(++m_runs);
        };
        screen::Button write;
        write.caption = QStringLiteral("写入");
        write.talksToMeter = false;
        write.handler = [this] {
            QString message;
            // Only the address and the clock are checked. The result and message are kept so tests
            // can read them.
            m_checked = checkFilled({&m_address, &m_clock}, message);
            m_checkMessage = message;
        };
        return {run, write,
                screen::childButton(
                    QStringLiteral("子窗口"),
                    [this]() -> screen::Screen* {
                        // Copied at open time, so the child sees the address as it stands when the
                        // button is pressed.
                        m_child.m_header = m_address;
                        return &m_child;
                    },
                    [this](screen::Screen*) { m_childNote = m_child.m_note; }),
                screen::closeButton(QStringLiteral("退出"))};
    }
    QString escapeButton() const override { return QStringLiteral("退出"); }

    QString list_month_text() const {
        // A negative index, including the initial -1, gives an empty text.
        return m_month < 0 ? QString() : QStringLiteral("第%1月").arg(m_month);
    }

    QString m_address, m_clock, m_code, m_password, m_note, m_monthText;
    bool m_forward = false, m_reverse = false, m_noteEnabled = false;
    int m_mode = -1;
    int m_month = -1;
    // Value-initialised, so every cell starts unticked.
    std::array<std::array<bool, kColumns>, kRows> m_grid{};
    bool m_lit = false;
    QString m_state = QStringLiteral("未运行");
    QString m_log;
    QString m_remarks;
    int m_runs = 0;
    bool m_checked = false;
    QString m_checkMessage;
    QString m_childNote;
    // Owned by the screen, so the pointer handed to the framework stays valid as long as the
    // screen does.
    FrameworkChildScreen m_child;
};

}  // namespace testing_support
