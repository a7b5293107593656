/*
 * Builds a Qt dialog from a screen::Screen's controls and buttons, keeps widgets and the screen's
 * bound values in step, and runs buttons that talk to a meter on a worker thread through
 * PassRunner. build() makes one Field per control in sections by group, lines up fields and
 * arranges the sections to fit a 1024x768 screen, scrolling when they cannot. showFieldsNow()
 * copies bound values into widgets; onEdited() and takeValuesNow() copy them back. The Context
 * lets the screen ask for those and for a close from a running pass, marshalled to the UI thread,
 * and a static list of shown screens serves item-name lookups across nested dialogs.
 */
#include "ScreenDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTextDocument>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <map>

#include "PassRunner.h"
#include "StoppableHost.h"
#include "common/platform/NetworkPortName.h"
#include "common/screen/Fields.h"

namespace screenqt {

namespace {

// Asks for a network port's address until it is valid or the user cancels.
bool askNetworkPort(QWidget* parent, const QString& current, QString& address) {
    // Starts from the current text when it already looks like a network port name, otherwise from
    // the rfc2217 prefix.
    QString text =
        platform::looksLikeNetworkPortName(current) ? current : QStringLiteral("rfc2217://");
    // Loops until parseNetworkPortName accepts the trimmed text or the user cancels; each refusal
    // shows the parser's error and asks again with the refused text already filled in.
    for (;;) {
        bool ok = false;
        text = QInputDialog::getText(
                   parent, QStringLiteral("网络串口"),
                   QStringLiteral("串口服务器的地址：\n"
                                  "rfc2217://主机:端口（RFC 2217，程序设置串口参数和DTR/RTS）\n"
                                  "tcp://主机:端口（原始TCP，串口参数由服务器决定）"),
                   QLineEdit::Normal, text, &ok)
                   .trimmed();
        // Cancel leaves address untouched and returns false.
        if (!ok) return false;
        QString error;
        if (platform::parseNetworkPortName(text, &error)) {
            address = text;
            return true;
        }
        QMessageBox::warning(parent, QStringLiteral("网络串口"), error);
    }
}

}  // namespace

using screen::ButtonRole;
using screen::ControlKind;

namespace {
// Sections (group boxes) are stacked; from this many on they go two to a row.
constexpr int kTwoColumnsFrom = 4;
// Width, in digits, beyond which a field grows no wider for its length limit.
constexpr int kWidestField = 20;
// Least room between group boxes side by side or one above the other.
constexpr int kSectionSpacing = 6;
const QString kStopCaption = QStringLiteral("停止");
const QString kShowSecret = QStringLiteral("显示");
const QString kHideSecret = QStringLiteral("隐藏");
// What a dialog may take of a 1024x768 screen: the window frame and a task bar off.
constexpr QSize kScreenRoom(1014, 700);
// Title-bar room besides the title text: the window icon and three buttons.
constexpr int kTitleBarExtra = 150;

// Typing into a field of a class: lower case becomes upper case where the class
// says so, and characters the class never takes are not accepted.
class FieldValidator final : public QValidator {
public:
    // Keeps its own copy of the control, so the validator does not depend on the Field it was made
    // for.
    FieldValidator(const screen::Control& control, QObject* parent)
        : QValidator(parent), m_control(control) {}
    State validate(QString& input, int&) const override {
        // The input is rewritten in place before checking, so the line edit takes the normalised
        // text as the user types.
        input = screen::normalizeFieldText(m_control, input);
        // Length limits are dropped from the copy so only the characters decide; the line edit's
        // own maxLength already caps the length.
        screen::Control unlimited = m_control;
        unlimited.maxLength = 0;
        unlimited.exactLength = 0;  // a fixed-length field is filled a character at a time
        QString message;
        // There is no Intermediate result, so Qt refuses any keystroke that leaves a character the
        // class does not take.
        return screen::checkFieldText(unlimited, input, false, message) ? Acceptable : Invalid;
    }

private:
    screen::Control m_control;
};

// Ids are the choice indexes given in makeCell, so index is the bound number of the radio control.
void setRadioChoice(QButtonGroup* group, int index) {
    if (QAbstractButton* chosen = group->button(index)) {
        chosen->setChecked(true);
        return;
    }
    // No valid choice: show every entry clear.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}
}  // namespace

// What the screen calls through: it forwards to the dialog's thread-aware versions, so a pass on
// the worker thread can refresh or take fields and ask for a close.
class ScreenDialog::Context final : public screen::ScreenContext {
public:
    explicit Context(ScreenDialog& dialog) : m_dialog(dialog) {}
    void showFields() override { m_dialog.showFields(); }
    bool takeValues() override { return m_dialog.takeValues(); }
    void close() override { m_dialog.requestClose(); }

private:
    ScreenDialog& m_dialog;
};

namespace {
// Screens whose dialogs exist, oldest first (dialogs live on the user-interface thread).
std::vector<const screen::Screen*>& shownScreens() {
    // Function-local static made on first use; each constructor pushes and each destructor erases,
    // so nested child dialogs sit after their parents.
    static std::vector<const screen::Screen*> screens;
    return screens;
}
}  // namespace

// Searches newest first, so a child screen's name for an identifier wins over its parent's; empty
// when no shown screen names it.
QString ScreenDialog::shownItemName(quint16 identifier) {
    const auto& screens = shownScreens();
    for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
        const QString name = (*it)->itemName(identifier);
        if (!name.isEmpty()) return name;
    }
    return {};
}

const screen::Screen* ScreenDialog::topmostShownScreen() {
    const auto& screens = shownScreens();
    // nullptr when no dialog exists.
    return screens.empty() ? nullptr : screens.back();
}

ScreenDialog::ScreenDialog(screen::Screen& screen, StoppableHost& host, QWidget* parent)
    : QDialog(parent),
      m_screen(screen),
      m_host(host),
      m_context(std::make_unique<Context>(*this)),
      m_runner(new PassRunner(host, this)) {
    setWindowTitle(screen.title());
    connect(m_runner, &PassRunner::finished, this, &ScreenDialog::onPassFinished);
    // The screen reaches this dialog through the context from now on; the destructor detaches it
    // only if it is still this one.
    m_screen.setContext(m_context.get());
    build();
    // Shows the bound values once at build time; prepare() shows them again before each run.
    showFieldsNow();
    shownScreens().push_back(&m_screen);
}

ScreenDialog::~ScreenDialog() {
    delete m_runner;  // waits for a running pass first
    m_runner = nullptr;
    auto& screens = shownScreens();
    // Removes every entry pointing at this screen, so shownItemName no longer searches it.
    screens.erase(std::remove(screens.begin(), screens.end(), &m_screen), screens.end());
    // Another dialog may have set its own context on the same screen since; that one is left in
    // place.
    if (m_screen.context() == m_context.get()) m_screen.setContext(nullptr);
}

// Clears the record of which button closed the dialog last, lets the screen set itself up through
// opening(), then shows the fields and captions that opening left.
void ScreenDialog::prepare() {
    m_closedBy.clear();
    m_screen.opening();
    showFieldsNow();
    refreshButtonCaptions();
}

int ScreenDialog::run() {
    prepare();
    // exec runs a local event loop until finishClose accepts or reject ends it.
    return exec();
}

bool ScreenDialog::passRunning() const {
    // Checks m_runner for null because the destructor clears it after deleting the runner.
    return m_runner && m_runner->running();
}

bool ScreenDialog::onUiThread() const {
    return QThread::currentThread() == thread();
}

void ScreenDialog::build() {
    auto* outer = new QVBoxLayout(this);
    auto* sectionsHost = new QWidget(this);

    // One section per distinct group key: box is a group box or a bare widget, grid holds its
    // cells, and nextRow is the row a control without its own row goes into.
    struct Section {
        QWidget* box;
        QGridLayout* grid;
        int nextRow = 0;
        // Tick-box grid with row and column headers, made at its first cell.
        QGridLayout* headerGrid = nullptr;
        QStringList rowHeaders;
        QStringList columnHeaders;
    };
    std::vector<Section> sections;
    // Maps a group key to its index in sections, so controls of one group join the same box in the
    // order they come.
    std::map<QString, int> sectionOfGroup;
    // Field rows by group and column, to be lined up once all are made.
    std::map<std::pair<int, int>, std::vector<int>> fieldColumns;

    const std::vector<screen::Control> controls = m_screen.controls();
    m_fields.reserve(controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        Field field;
        field.control = controls[i];
        const screen::Control& c = field.control;
        // A radio group outside any group box gets a box of its own, titled with its
        // caption, unless that caption is not shown.
        const bool ownBox = c.kind == ControlKind::Radio && c.group.isEmpty() &&
                            !c.caption.isEmpty() && c.captionShown;
        // Each own-box radio group gets a key built from its control index, so it gets a section
        // of its own rather than joining the ungrouped one.
        const QString key = ownBox ? QStringLiteral("\x01%1").arg(i) : c.group;
        auto found = sectionOfGroup.find(key);
        if (found == sectionOfGroup.end()) {
            QWidget* box = nullptr;
            if (ownBox)
                box = new QGroupBox(c.caption, sectionsHost);
            else if (!c.group.isEmpty())
                box = new QGroupBox(c.group, sectionsHost);
            else
                box = new QWidget(sectionsHost);
            auto* grid = new QGridLayout(box);
            // Ungrouped controls sit in a bare widget without margins, so they line up with the
            // dialog's edge.
            if (c.group.isEmpty() && !ownBox) grid->setContentsMargins(0, 0, 0, 0);
            sections.push_back({box, grid});
            // emplace returns an iterator to the new entry, so found points at it just as after a
            // successful find.
            found = sectionOfGroup.emplace(key, static_cast<int>(sections.size()) - 1).first;
        }
        Section& section = sections[found->second];
        // A control with a row or column header goes into the section's nested header grid instead
        // of its main grid.
        const bool headed = !c.rowHeader.isEmpty() || !c.columnHeader.isEmpty();
        // The header grid is made at the first headed control and takes one full-width row of the
        // section's grid.
        if (headed && !section.headerGrid) {
            auto* gridBox = new QWidget(section.box);
            section.headerGrid = new QGridLayout(gridBox);
            section.headerGrid->setContentsMargins(0, 0, 0, 0);
            section.grid->addWidget(gridBox, section.nextRow++, 0, 1, -1, Qt::AlignLeft);
        }
        // makeCell stores the widget pointers in field before it is moved into m_fields; the
        // widgets are parented to the section box, so the move leaves them valid.
        QWidget* cell = makeCell(field, section.box);
        field.cell = cell;
        if (cell && headed) {
            // The headers say what the cell is: shown once at the grid's edges.
            const auto place = [&](QStringList& headers, const QString& header, bool isRow) {
                int at = static_cast<int>(headers.indexOf(header));
                if (at >= 0) return at;
                headers << header;
                at = static_cast<int>(headers.size()) - 1;
                if (!header.isEmpty()) {
                    auto* label = new QLabel(header, section.box);
                    if (isRow)
                        section.headerGrid->addWidget(label, at + 1, 0);
                    else
                        section.headerGrid->addWidget(label, 0, at + 1, Qt::AlignHCenter);
                }
                return at;
            };
            const int row = place(section.rowHeaders, c.rowHeader, true);
            const int column = place(section.columnHeaders, c.columnHeader, false);
            section.headerGrid->addWidget(cell, row + 1, column + 1, Qt::AlignCenter);
        } else if (cell) {
            // A control without its own row goes under the lowest row used so far; one with a
            // given row may share that row with another control.
            const int row = c.row >= 0 ? c.row : section.nextRow;
            const int column = c.column >= 0 ? c.column : 0;
            // Fields fill their column so they line up; boxes and labels keep their size.
            const bool fills = c.kind == ControlKind::Text || c.kind == ControlKind::Integer ||
                               c.kind == ControlKind::List || c.kind == ControlKind::MultiLine;
            section.grid->addWidget(cell, row, column,
                                    fills ? Qt::Alignment() : Qt::AlignLeft | Qt::AlignVCenter);
            // nextRow stays past the lowest row used, so explicit rows push later automatic ones
            // down.
            section.nextRow = std::max(section.nextRow, row + 1);
            // Multi-line fields take part in no column line-up; every other filling field is
            // listed under its section and column.
            if (fills && c.kind != ControlKind::MultiLine)
                fieldColumns[{found->second, column}].push_back(static_cast<int>(i));
        }
        // Invisible controls are still built, bound and connected; only their cell is hidden.
        if (cell && !c.visible) cell->hide();
        m_fields.push_back(std::move(field));
        // Connected after the push, because connectChanges looks the field up in m_fields by
        // index.
        connectChanges(static_cast<int>(i));
    }

    std::vector<std::vector<int>> columns;
    // The map orders the lists by section and then column; each list is lined up on its own.
    for (auto& [where, indexes] : fieldColumns) columns.push_back(std::move(indexes));
    lineUpFields(columns);

    // 停止 has its own place at the left of the (last) button row from the start,
    // greyed while no pass runs, so no button moves when a pass starts or ends.
    auto* buttonRow = new QHBoxLayout;
    // Made before the screen's buttons and added first, so it always holds the left end of the
    // last row.
    m_stopButton = new QPushButton(kStopCaption, this);
    m_stopButton->setAutoDefault(false);
    m_stopButton->setEnabled(false);
    m_stopButton->setToolTip(QStringLiteral("在当前请求之后结束本次操作（Esc）"));
    // The runner sets the host's stop flag only while a pass is running.
    connect(m_stopButton, &QPushButton::clicked, this, [this] { m_runner->requestStop(); });
    buttonRow->addWidget(m_stopButton);
    buttonRow->addSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) * 3);
    buttonRow->addStretch(1);
    const std::vector<screen::Button> buttons = m_screen.buttons();
    // More than ten buttons go on two rows, so the window still fits 1024 pixels.
    constexpr std::size_t kButtonsInOneRow = 10;
    QHBoxLayout* firstRow = nullptr;
    // Example: twelve buttons give a first row of six and six on the last row beside the stop
    // button; eleven give six and five; up to ten, no first row is made.
    const std::size_t firstRowCount =
        buttons.size() > kButtonsInOneRow ? (buttons.size() + 1) / 2 : buttons.size();
    if (firstRowCount < buttons.size()) {
        firstRow = new QHBoxLayout;
        firstRow->addStretch(1);
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        ButtonSlot slot;
        slot.button = buttons[i];
        slot.widget = new QPushButton(buttons[i].currentCaption(), this);
        // Auto-default is off for every button so focus alone does not make a button the Enter
        // key's target; only the screen's default button is.
        slot.widget->setAutoDefault(false);
        slot.widget->setDefault(buttons[i].isDefault);
        const int index = static_cast<int>(i);
        // The lambda carries the index, not the slot, so growing m_buttons does not break the
        // connection.
        connect(slot.widget, &QPushButton::clicked, this, [this, index] { pressIndex(index); });
        (firstRow && i < firstRowCount ? firstRow : buttonRow)->addWidget(slot.widget);
        m_buttons.push_back(std::move(slot));
    }

    std::vector<QWidget*> boxes;
    for (const Section& s : sections) boxes.push_back(s.box);
    outer->addWidget(sectionsHost, 1);
    if (firstRow) outer->addLayout(firstRow);
    outer->addLayout(buttonRow);
    // Only the first choice of columns; arrangeSections picks another arrangement when this one
    // does not fit.
    arrangeSections(boxes, outer, static_cast<int>(sections.size()) >= kTwoColumnsFrom ? 2 : 1);

    // A window manager cuts a title longer than the window: the dialog is at least as
    // wide as its title in a bold title-bar font, the icon and the title-bar buttons.
    QFont titleFont = font();
    titleFont.setBold(true);
    // Example: a title 400 pixels wide in bold asks for 550, below the 1014 cap.
    const int titleWidth =
        std::min(kScreenRoom.width(),
                 QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarExtra);
    // Set only where the title needs more than the layout: a minimum set by hand
    // replaces the one the layout keeps.
    if (titleWidth > layout()->totalMinimumSize().width()) setMinimumWidth(titleWidth);
}

// For each column of two or more single-line fields, gives every label the widest label's width
// and every tail the widest tail's width, so the editors start and end at the same place.
void ScreenDialog::lineUpFields(const std::vector<std::vector<int>>& columns) {
    for (const std::vector<int>& column : columns) {
        if (column.size() < 2) continue;
        int labelWidth = 0;
        int tailWidth = 0;
        for (int index : column) {
            const Field& f = m_fields[static_cast<std::size_t>(index)];
            if (f.label) labelWidth = std::max(labelWidth, f.label->sizeHint().width());
            // A tail counts only if it holds something; makeCell left empty tails out of the row.
            if (f.tail && !f.tail->layout()->isEmpty())
                tailWidth = std::max(tailWidth, f.tail->sizeHint().width());
        }
        for (int index : column) {
            Field& f = m_fields[static_cast<std::size_t>(index)];
            auto* row = qobject_cast<QHBoxLayout*>(f.cell ? f.cell->layout() : nullptr);
            if (!row) continue;
            if (f.label)
                f.label->setMinimumWidth(labelWidth);
            else if (labelWidth > 0)
                row->insertSpacing(0, labelWidth + row->spacing());
            if (tailWidth > 0 && f.tail) {
                // An empty tail is added now, still empty, so it takes the same width as the other
                // tails.
                if (f.tail->layout()->isEmpty()) {
                    row->addWidget(f.tail);
                    f.tail->show();
                }
                f.tail->setMinimumWidth(tailWidth);
                // What follows the editor keeps to its left, next to the editor.
                if (auto* tailRow = qobject_cast<QHBoxLayout*>(f.tail->layout()))
                    tailRow->addStretch(1);
            }
        }
    }
}

namespace {

struct Arrangement {
    std::vector<std::vector<int>> columns;  // section indexes, top to bottom
    QSize size;
};

// Sections in order, top to bottom, a new column whenever the next one would make
// the column taller than `height` (a section taller than that has a column of its own).
Arrangement packColumns(const std::vector<QSize>& hints, int height, int spacing) {
    Arrangement a;
    int columnHeight = 0;
    for (int i = 0; i < static_cast<int>(hints.size()); ++i) {
        const int h = hints[i].height();
        // A new column starts only when the current one already holds something, so a section
        // taller than height is still placed. Example: heights 100, 80, 60, height 200, spacing 6:
        // 100, then 186, then 252 is too much, giving columns {0,1} and {2}.
        if (a.columns.empty() || (columnHeight > 0 && columnHeight + spacing + h > height)) {
            a.columns.emplace_back();
            columnHeight = 0;
        }
        columnHeight += (columnHeight > 0 ? spacing : 0) + h;
        a.columns.back().push_back(i);
    }
    // The size is measured from the columns: width sums their widths with spacing between, height
    // is the tallest column.
    int width = 0;
    int tallest = 0;
    for (const auto& column : a.columns) {
        int w = 0;
        int h = 0;
        for (int i : column) {
            w = std::max(w, hints[i].width());
            h += (h > 0 ? spacing : 0) + hints[i].height();
        }
        width += (width > 0 ? spacing : 0) + w;
        tallest = std::max(tallest, h);
    }
    a.size = QSize(width, tallest);
    return a;
}

// The lowest arrangement in at most `columns` columns (balanced column heights).
Arrangement balancedColumns(const std::vector<QSize>& hints, int columns, int spacing) {
    // Binary search for the least column height that packs into at most `columns` columns: low
    // starts at the tallest section, and high at the sum of all heights plus spacing, where one
    // column always suffices.
    int low = 0;
    int high = 0;
    for (const QSize& h : hints) {
        low = std::max(low, h.height());
        high += h.height() + spacing;
    }
    while (low < high) {
        const int mid = (low + high) / 2;
        // A fit moves the upper bound down to mid; too many columns moves the lower bound above
        // it.
        if (static_cast<int>(packColumns(hints, mid, spacing).columns.size()) <= columns)
            high = mid;
        else
            low = mid + 1;
    }
    // Packs once more at the height found, which may use fewer columns than allowed.
    return packColumns(hints, low, spacing);
}

}  // namespace

void ScreenDialog::arrangeSections(const std::vector<QWidget*>& sections, QVBoxLayout* outer,
                                   int defaultColumns) {
    // build adds the sections' host as the outer layout's first item and a button row after it;
    // this relies on that order.
    QWidget* host = outer->itemAt(0)->widget();
    std::vector<QSize> hints;
    for (QWidget* box : sections) hints.push_back(box->sizeHint());
    const int count = static_cast<int>(sections.size());
    // Group boxes keep a little room between them (styles that give none get some).
    const int spacing = std::max(kSectionSpacing, style()->layoutSpacing(QSizePolicy::GroupBox,
                                                                         QSizePolicy::GroupBox,
                                                                         Qt::Horizontal));

    // Room for the groups inside a dialog on a 1024x768 screen: the dialog's margins,
    // its button row and the window frame and task bar taken off.
    const QMargins margins = outer->contentsMargins();
    // Height of the button row right below the sections plus the layout spacing above it.
    const int buttonsHeight = outer->itemAt(1)->sizeHint().height() + outer->spacing();
    const QSize room(kScreenRoom.width() - margins.left() - margins.right(),
                     kScreenRoom.height() - margins.top() - margins.bottom() - buttonsHeight);

    // The default grid (one or two to a row), as long as it fits.
    {
        // Example: five sections in two columns make two column widths and three row heights;
        // section 4 lands in row 2, column 0.
        std::vector<int> columnWidths(static_cast<std::size_t>(defaultColumns), 0);
        std::vector<int> rowHeights(static_cast<std::size_t>((count + defaultColumns - 1) /
                                                             std::max(defaultColumns, 1)),
                                    0);
        for (int i = 0; i < count; ++i) {
            int& w = columnWidths[static_cast<std::size_t>(i % defaultColumns)];
            int& h = rowHeights[static_cast<std::size_t>(i / defaultColumns)];
            w = std::max(w, hints[i].width());
            h = std::max(h, hints[i].height());
        }
        int width = 0;
        int height = 0;
        for (int w : columnWidths) width += (width > 0 ? spacing : 0) + w;
        for (int h : rowHeights) height += (height > 0 ? spacing : 0) + h;
        // When the default grid fits, it is used as it is, each section aligned to the top of its
        // cell, and nothing else is tried.
        if (width <= room.width() && height <= room.height()) {
            auto* grid = new QGridLayout(host);
            grid->setContentsMargins(0, 0, 0, 0);
            for (int i = 0; i < count; ++i)
                grid->addWidget(sections[i], i / defaultColumns, i % defaultColumns, Qt::AlignTop);
            return;
        }
    }

    // Too big: as few columns as keep the groups within the height; when even all
    // side by side is too high, as many columns as fit the width and a scroll area.
    Arrangement chosen;
    bool found = false;
    // First pass: the fewest columns whose balanced arrangement fits both the width and the
    // height.
    for (int columns = 1; columns <= count && !found; ++columns) {
        Arrangement a = balancedColumns(hints, columns, spacing);
        if (a.size.height() <= room.height() && a.size.width() <= room.width()) {
            chosen = std::move(a);
            found = true;
        }
    }
    // Second pass, only when nothing fit: from all columns down, the most columns whose width
    // fits; one column is taken whatever its size.
    for (int columns = count; columns >= 1 && !found; --columns) {
        Arrangement a = balancedColumns(hints, columns, spacing);
        if (a.size.width() <= room.width() || columns == 1) {
            chosen = std::move(a);
            found = true;
        }
    }
    // Each column is a vertical stack with a stretch below, so sections keep their natural height;
    // the final stretch keeps the columns to the left.
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (const auto& column : chosen.columns) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(spacing);
        for (int i : column) stack->addWidget(sections[i]);
        stack->addStretch(1);
        row->addLayout(stack);
    }
    row->addStretch(1);
    // When the chosen arrangement fits the room it is final; otherwise the host moves into a
    // scroll area.
    if (chosen.size.width() <= room.width() && chosen.size.height() <= room.height()) return;

    // Still too big: the groups scroll inside the room the screen leaves.
    outer->removeWidget(host);
    // The scroll area takes the host's place as the outer layout's first item, with the same
    // stretch.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(host);
    const QSize content = host->sizeHint();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool tooWide = content.width() > room.width();
    const bool tooHigh = content.height() > room.height();
    // Minimum size is the content, plus a scroll bar where the other direction scrolls, capped at
    // the room. Example: content 1200 by 500 in a room 990 by 620 gives 990 wide and 500 plus the
    // bar high.
    m_scroll->setMinimumSize(
        std::min(room.width(), content.width() + (tooHigh ? bar : 0)),
        std::min(room.height(), content.height() + (tooWide ? bar : 0)));
    outer->insertWidget(0, m_scroll, 1);
}

// Creates the widget for one control and stores its input widget in the matching Field pointer,
// which later code tests to tell the kinds apart; returns the cell to place, nullptr for a kind
// the switch does not list.
QWidget* ScreenDialog::makeCell(Field& field, QWidget* parent) {
    const screen::Control& c = field.control;
    const bool headed = !c.rowHeader.isEmpty() || !c.columnHeader.isEmpty();
    switch (c.kind) {
        case ControlKind::Label:
            return new QLabel(c.caption, parent);
        case ControlKind::Check: {
            // A grid cell's headers name it; its caption stays as the tool tip.
            const bool shown = c.captionShown && !headed;
            // Without a shown caption the box has no text, and the tool tip carries the caption as
            // stripAccessKey returns it.
            field.box = new QCheckBox(shown ? c.caption : QString(), parent);
            if (!shown) field.box->setToolTip(screen::stripAccessKey(c.caption));
            field.box->setEnabled(!c.readOnly);
            return field.box;
        }
        case ControlKind::Indicator: {
            // An indicator only displays: its text comes from showField and its lit state from
            // greying in applyEnabled.
            field.indicator = new QLabel(parent);
            field.indicator->setFrameShape(QFrame::Panel);
            field.indicator->setFrameShadow(QFrame::Raised);
            field.indicator->setAlignment(Qt::AlignCenter);
            field.indicator->setMargin(3);
            field.indicator->setToolTip(screen::stripAccessKey(c.caption));
            return field.indicator;
        }
        case ControlKind::MultiLine: {
            auto* cell = new QWidget(parent);
            auto* row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            QLabel* label =
                c.caption.isEmpty() || !c.captionShown ? nullptr : new QLabel(c.caption, cell);
            field.plain = new QPlainTextEdit(cell);
            field.plain->setReadOnly(c.readOnly);
            field.plain->setTabChangesFocus(true);
            const QFontMetrics metrics = field.plain->fontMetrics();
            const int frame = 2 * field.plain->frameWidth();
            const int margin = static_cast<int>(2 * field.plain->document()->documentMargin());
            // Fixed height for `lines` rows (at least one) plus frame, document margins and two
            // pixels. Example: 3 lines of 17 pixels, frameWidth 1, margin 4: 51+2+8+2 = 63.
            field.plain->setFixedHeight(std::max(1, c.lines) * metrics.lineSpacing() + frame +
                                        margin + 2);
            // At least 24 digit widths wide, whatever the caption.
            field.plain->setMinimumWidth(metrics.horizontalAdvance(QLatin1Char('0')) * 24);
            if (label) {
                label->setBuddy(field.plain);
                row->addWidget(label, 0, Qt::AlignTop);
            }
            row->addWidget(field.plain, 1);
            return cell;
        }
        case ControlKind::Text:
        case ControlKind::Integer:
        case ControlKind::List: {
            auto* cell = new QWidget(parent);
            auto* row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            QLabel* label = c.caption.isEmpty() || !c.captionShown || headed
                                ? nullptr
                                : new QLabel(c.caption, cell);
            if (label) row->addWidget(label);
            QWidget* editor = nullptr;
            if (c.kind == ControlKind::List) {
                field.combo = new QComboBox(cell);
                field.combo->addItems(c.choices);
                field.combo->setEnabled(!c.readOnly);
                editor = field.combo;
            } else {
                field.edit = new QLineEdit(cell);
                // Only text fields get the line edit's own length cap; integer fields are checked
                // by range when taken.
                if (c.kind == ControlKind::Text && c.maxLength > 0)
                    field.edit->setMaxLength(c.maxLength);
                field.edit->setReadOnly(c.readOnly);
                if (c.kind == ControlKind::Text && c.fieldClass != screen::FieldClass::Any)
                    field.edit->setValidator(new FieldValidator(c, field.edit));
                if (c.secret) field.edit->setEchoMode(QLineEdit::Password);
                // Wide enough for what the field takes (long or unlimited fields: ten digits).
                const int digits = c.maxLength > 0 ? std::min(c.maxLength, kWidestField) : 10;
                field.edit->setMinimumWidth(
                    field.edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (digits + 2));
                editor = field.edit;
            }
            if (label) label->setBuddy(editor);
            field.label = label;
            row->addWidget(editor, 1);
            // Whatever follows the editor sits in one box, so rows can be given one width.
            auto* tail = new QWidget(cell);
            auto* tailRow = new QHBoxLayout(tail);
            tailRow->setContentsMargins(0, 0, 0, 0);
            // The tail is kept in the Field even when empty, so lineUpFields can still use it to
            // pad the row.
            field.tail = tail;
            // A text field with suggestions: a button beside it offers them, one pick fills it.
            if (c.kind == ControlKind::Text && !c.choices.isEmpty() && field.edit) {
                auto* pick = new QToolButton(tail);
                pick->setText(QStringLiteral("选择"));
                pick->setPopupMode(QToolButton::InstantPopup);
                auto* menu = new QMenu(pick);
                QLineEdit* edit = field.edit;
                for (const QString& choice : c.choices)
                    menu->addAction(choice, edit, [this, edit, choice] {
                        QString picked = choice;
                        if (choice == platform::kNetworkPortChoice &&
                            !askNetworkPort(this, edit->text(), picked))
                            return;
                        edit->setText(picked);
                        // setText does not emit textEdited, so it is emitted by hand to reach the
                        // connectChanges handler as typing would.
                        emit edit->textEdited(picked);
                    });
                pick->setMenu(menu);
                tailRow->addWidget(pick);
            }
            if (c.secret && field.edit) {
                // A test bench must be able to see the password a meter reported.
                field.reveal = new QToolButton(tail);
                field.reveal->setText(kShowSecret);
                field.reveal->setCheckable(true);
                // Tab focus only, so clicking it does not take the focus from the field.
                field.reveal->setFocusPolicy(Qt::TabFocus);
                QLineEdit* edit = field.edit;
                QToolButton* reveal = field.reveal;
                // The connection's context is the edit, so it ends when the edit is destroyed.
                connect(reveal, &QToolButton::toggled, edit, [edit, reveal](bool shown) {
                    edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
                    reveal->setText(shown ? kHideSecret : kShowSecret);
                });
                tailRow->addWidget(field.reveal);
            }
            if (!c.unit.isEmpty()) tailRow->addWidget(new QLabel(c.unit, tail));
            // An empty tail stays out of the row and hidden; lineUpFields may add it later for
            // alignment.
            if (tailRow->isEmpty())
                tail->hide();
            else
                row->addWidget(tail);
            return cell;
        }
        case ControlKind::Radio: {
            auto* cell = new QWidget(parent);
            auto* row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            // With a box of its own the caption is already the box title, so the label is skipped.
            const bool ownBox = c.group.isEmpty() && c.captionShown;
            if (!ownBox && !c.caption.isEmpty() && c.captionShown && !headed)
                row->addWidget(new QLabel(c.caption, cell));
            auto* grid = new QGridLayout;
            row->addLayout(grid);
            field.group = new QButtonGroup(cell);
            // Without perRow all choices go on one row. Example: five choices, perRow 2, give rows
            // of 2, 2 and 1; each radio's id is its choice index.
            const int perRow = c.perRow > 0 ? c.perRow : static_cast<int>(c.choices.size());
            for (int i = 0; i < c.choices.size(); ++i) {
                auto* radio = new QRadioButton(c.choices.at(i), cell);
                radio->setEnabled(!c.readOnly);
                field.group->addButton(radio, i);
                field.radios.push_back(radio);
                grid->addWidget(radio, i / std::max(perRow, 1), i % std::max(perRow, 1));
            }
            return cell;
        }
    }
    // Reached only for a kind the switch does not list; build then places no cell.
    return nullptr;
}

void ScreenDialog::connectChanges(int index) {
    Field& f = m_fields[static_cast<std::size_t>(index)];
    // Read-only controls get no handler, so their bound values change only from the screen.
    if (f.control.readOnly) return;
    // m_showing is set while showField writes into widgets, so signals raised by that (such as
    // textChanged) do not count as edits.
    const auto changed = [this, index] {
        if (!m_showing) onEdited(index);
    };
    if (f.edit) connect(f.edit, &QLineEdit::textEdited, this, changed);
    if (f.box) connect(f.box, &QCheckBox::clicked, this, changed);
    if (f.group) connect(f.group, &QButtonGroup::idClicked, this, changed);
    if (f.combo) connect(f.combo, &QComboBox::activated, this, changed);
    if (f.plain) connect(f.plain, &QPlainTextEdit::textChanged, this, changed);
}

QToolButton* ScreenDialog::secretToggle(int index) const {
    // Out-of-range indexes give nullptr; so does any field that has no reveal button.
    if (index < 0 || index >= controlCount()) return nullptr;
    return m_fields[index].reveal;
}

QStringList ScreenDialog::childButtons() const {
    QStringList captions;
    for (const ButtonSlot& slot : m_buttons)
        if (slot.button.role == ButtonRole::OpenChild) captions << slot.button.caption;
    return captions;
}

bool ScreenDialog::openChild(const QString& caption,
                             const std::function<void(ScreenDialog&)>& whileShown) {
    // No child opens while a pass runs.
    if (passRunning()) return false;
    // Matches either the screen's caption or the caption now on the button, which
    // refreshButtonCaptions may have changed.
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].button.role == ButtonRole::OpenChild &&
            (screen::captionMatches(m_buttons[i].button.caption, caption) ||
             screen::captionMatches(m_buttons[i].widget->text(), caption)))
            return openChildIndex(static_cast<int>(i), whileShown);
    return false;
}

bool ScreenDialog::openChildIndex(int index,
                                  const std::function<void(ScreenDialog&)>& whileShown) {
    const screen::Button b = m_buttons[static_cast<std::size_t>(index)].button;
    // When a field is refused the child does not open; takeValuesNow has already warned the user.
    if (b.takesValues && !takeValuesNow()) return false;
    screen::Screen* child = b.openChild ? b.openChild() : nullptr;
    if (!child) {
        // Nothing opens; the parent may have changed its values telling the user why.
        showFieldsNow();
        refreshButtonCaptions();
        return false;
    }
    {
        // The child lives only in this block; its destructor waits for any pass and removes its
        // screen from the shown list before childClosed runs.
        ScreenDialog dialog(*child, m_host, this);
        if (whileShown) {
            // With whileShown the child is shown without its own event loop and the callback
            // drives it; processEvents lets it lay out and paint first, and it is hidden when the
            // callback returns.
            dialog.prepare();
            dialog.show();
            QApplication::processEvents();
            whileShown(dialog);
            dialog.hide();
        } else {
            dialog.run();
        }
    }
    // Runs after the child dialog is gone; then the parent shows whatever the child changed.
    if (b.childClosed) b.childClosed(child);
    showFieldsNow();
    refreshButtonCaptions();
    return true;
}

// Returns the widget that takes input for a control, trying the pointers in this order; a radio
// group gives its whole cell, a label nullptr.
QWidget* ScreenDialog::editor(int index) const {
    if (index < 0 || index >= controlCount()) return nullptr;
    const Field& f = m_fields[index];
    if (f.edit) return f.edit;
    if (f.box) return f.box;
    if (f.combo) return f.combo;
    if (f.plain) return f.plain;
    if (f.indicator) return f.indicator;
    if (f.group) return f.cell;
    return nullptr;
}

QPushButton* ScreenDialog::button(const QString& caption) const {
    for (const ButtonSlot& slot : m_buttons)
        if (screen::captionMatches(slot.widget->text(), caption) ||
            screen::captionMatches(slot.button.caption, caption))
            return slot.widget;
    return nullptr;
}

bool ScreenDialog::press(const QString& caption) {
    QPushButton* b = button(caption);
    // A missing or greyed button is not pressed; setEditable greys every button during a pass.
    if (!b || !b->isEnabled()) return false;
    b->click();
    return true;
}

void ScreenDialog::pressIndex(int index) {
    // Ignored while a pass runs or for an index out of range.
    if (passRunning() || index < 0 || index >= static_cast<int>(m_buttons.size())) return;
    const screen::Button& b = m_buttons[index].button;
    if (b.role == ButtonRole::OpenChild) {
        openChildIndex(index, {});
        return;
    }
    if (b.takesValues && !takeValuesNow()) return;
    // Cleared before the handler runs, so afterHandler closes only if the flag is set again by the
    // time it looks.
    m_closeRequested = false;
    // A close button runs its handler, records its caption as what closed the dialog and ends it
    // with Accepted.
    if (b.role == ButtonRole::Close) {
        if (b.handler) b.handler();
        m_closedBy = b.caption;
        finishClose();
        return;
    }
    // Handlers that do not talk to the meter run right here on the UI thread; only meter passes go
    // to the worker.
    if (!b.talksToMeter || !b.handler) {
        if (b.handler) b.handler();
        afterHandler(index);
        return;
    }
    // Kept so onPassFinished can run afterHandler for the same button.
    m_runningButton = index;
    // Fields and buttons are greyed before the worker starts, so only the stop button answers
    // during the pass.
    setEditable(false);
    m_stopButton->setEnabled(true);
    m_runner->start(b.handler);
    emit passStarted();
}

void ScreenDialog::afterHandler(int index) {
    // Shows whatever the handler changed, then closes, recording this button, if the close flag
    // was set meanwhile.
    showFieldsNow();
    refreshButtonCaptions();
    if (m_closeRequested) {
        m_closedBy = m_buttons[index].button.caption;
        finishClose();
    }
}

void ScreenDialog::onPassFinished() {
    // -1 means no button's pass was recorded; then only the common clean-up runs.
    const int index = m_runningButton;
    m_runningButton = -1;
    m_stopButton->setEnabled(false);
    // Whatever the pass showed last (a request in progress, a time-out), it was stopped.
    if (index >= 0 && m_host.stoppedByUser()) m_host.showStatus(QStringLiteral("已停止"), 0);
    // Cleared once read, so the stop does not carry over into what follows this pass.
    m_host.setStopRequested(false);
    setEditable(true);
    if (index >= 0) afterHandler(index);
    emit passFinished();
    // The close box was pressed during the pass: it closes the window now, as it
    // would have with no pass running.
    if (m_closeAfterPass) {
        m_closeAfterPass = false;
        if (isVisible()) close();
    }
}

void ScreenDialog::closeEvent(QCloseEvent* event) {
    // While a pass runs the close box only asks it to stop; onPassFinished closes the window when
    // the worker is done.
    if (passRunning()) {
        m_closeAfterPass = true;
        m_runner->requestStop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ScreenDialog::setEditable(bool editable) {
    // Stored so applyEnabled can combine it with each field's own state.
    m_editable = editable;
    applyEnabled();
    for (ButtonSlot& slot : m_buttons) slot.widget->setEnabled(editable);
}

bool ScreenDialog::fieldEnabled(const Field& f) const {
    // A bound enabled value decides when present.
    if (f.control.enabled) return *f.control.enabled;
    // A read-only tick box is its own cell: it stays disabled.
    return !(f.control.readOnly && f.control.kind == ControlKind::Check);
}

void ScreenDialog::applyEnabled() {
    for (Field& f : m_fields) {
        if (f.indicator) {
            // Greyed while not lit, whether a pass runs or not.
            f.indicator->setEnabled(!f.control.checked || *f.control.checked);
            continue;
        }
        // A read-only display of several lines stays readable during a pass.
        if (f.plain && f.control.readOnly && !f.control.enabled) continue;
        // A cell is enabled only while no pass runs and the field itself is enabled.
        if (f.cell) f.cell->setEnabled(m_editable && fieldEnabled(f));
    }
}

void ScreenDialog::refreshButtonCaptions() {
    for (ButtonSlot& slot : m_buttons) slot.widget->setText(slot.button.currentCaption());
}

void ScreenDialog::finishClose() {
    m_closeRequested = false;
    // Every close through a button ends with Accepted; m_closedBy tells which button it was.
    done(QDialog::Accepted);
}

void ScreenDialog::reject() {
    // Esc leads here: during a pass it only asks the pass to stop.
    if (passRunning()) {
        m_runner->requestStop();
        return;
    }
    // The screen's escape button, when one of the buttons carries that caption, is pressed as if
    // clicked; only without one is the dialog rejected with no closing button recorded.
    const QString escape = m_screen.escapeButton();
    if (!escape.isEmpty()) {
        for (std::size_t i = 0; i < m_buttons.size(); ++i)
            if (screen::captionMatches(m_buttons[i].button.caption, escape)) {
                pressIndex(static_cast<int>(i));
                return;
            }
    }
    m_closedBy.clear();
    QDialog::reject();
}

void ScreenDialog::showFields() {
    // From a pass's worker thread the refresh runs on the UI thread while the worker waits, so the
    // pass sees the widgets updated when the call returns.
    if (onUiThread()) {
        showFieldsNow();
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { showFieldsNow(); }, Qt::BlockingQueuedConnection);
}

bool ScreenDialog::takeValues() {
    if (onUiThread()) return takeValuesNow();
    // Stays false if the blocking call cannot be made, so a failed invocation counts as refused.
    bool taken = false;
    QMetaObject::invokeMethod(
        this, [this] { return takeValuesNow(); }, Qt::BlockingQueuedConnection, &taken);
    return taken;
}

void ScreenDialog::showFieldsNow() {
    for (Field& f : m_fields) showField(f);
    applyEnabled();
}

void ScreenDialog::showField(Field& f) {
    const screen::Control& c = f.control;
    // Saved and restored rather than reset, so a call made while already showing leaves the flag
    // set for the outer call.
    const bool wasShowing = m_showing;
    m_showing = true;
    switch (c.kind) {
        case ControlKind::Text:
            if (f.edit && c.text) f.edit->setText(*c.text);
            break;
        case ControlKind::Integer:
            if (f.edit && c.number) f.edit->setText(QString::number(*c.number));
            break;
        case ControlKind::Check:
            if (f.box && c.checked) f.box->setChecked(*c.checked);
            break;
        case ControlKind::Radio:
            if (f.group && c.number) setRadioChoice(f.group, *c.number);
            break;
        case ControlKind::List:
            if (f.combo && c.number)
                f.combo->setCurrentIndex(*c.number >= 0 && *c.number < f.combo->count() ? *c.number
                                                                                        : -1);
            break;
        case ControlKind::MultiLine:
            // Rewritten only when the text differs, so cursor and scroll position survive a
            // refresh that brings the same text.
            if (f.plain && c.text && f.plain->toPlainText() != *c.text) {
                f.plain->setPlainText(*c.text);
                // A growing log shows its newest lines.
                if (c.readOnly) f.plain->moveCursor(QTextCursor::End);
            }
            break;
        case ControlKind::Indicator:
            if (f.indicator) {
                f.indicator->setText(c.text ? *c.text : screen::stripAccessKey(c.caption));
                // Greyed while its bound state is false.
                f.indicator->setEnabled(!c.checked || *c.checked);
            }
            break;
        case ControlKind::Label:
            break;
    }
    m_showing = wasShowing;
}

// Runs on each user change. Text and valid integer input reach the bound values at once; choices
// and multi-line text only when the control has an edited hook, which then runs.
void ScreenDialog::onEdited(int index) {
    Field& edited = m_fields[static_cast<std::size_t>(index)];
    const screen::Control& c = edited.control;
    if (c.kind == ControlKind::Text && c.text && edited.edit) {
        QString text = screen::normalizeFieldText(c, edited.edit->text());
        // Example: maxLength 4 and normalised text 123456 store 1234.
        if (c.maxLength > 0) text.truncate(c.maxLength);
        *c.text = text;
    } else if (c.kind == ControlKind::Integer && c.number && edited.edit) {
        // A number still being typed (empty, out of range) is left for the next press to refuse.
        int value = 0;
        if (screen::parseIntegerField(edited.edit->text(), c.minimum, c.maximum, value))
            *c.number = value;
    } else if (c.edited) {
        // Choices reach the screen at once where a hook wants to see them; the
        // others are taken with the values before the next button.
        if (edited.box && c.checked) *c.checked = edited.box->isChecked();
        if (edited.group && c.number) *c.number = edited.group->checkedId();
        if (edited.combo && c.number) *c.number = edited.combo->currentIndex();
        if (edited.plain && c.text) *c.text = edited.plain->toPlainText();
    }
    if (!c.edited) return;
    // Only what the hook changed is shown again: other fields may hold typing
    // that has not been taken in yet.
    std::vector<BoundValue> before;
    before.reserve(m_fields.size());
    // Snapshot of every bound value before the hook, compared field by field afterwards.
    for (const Field& f : m_fields) before.push_back(boundValue(f.control));
    c.edited();
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (boundValue(m_fields[i].control) != before[i]) showField(m_fields[i]);
    applyEnabled();
}

ScreenDialog::BoundValue ScreenDialog::boundValue(const screen::Control& c) {
    // Unbound parts stay default, so only bound values take part in the comparison.
    BoundValue value;
    if (c.text) value.text = *c.text;
    if (c.number) value.number = *c.number;
    if (c.checked) value.checked = *c.checked;
    return value;
}

bool ScreenDialog::takeValuesNow() {
    // Check every field first, so nothing is taken while one is refused. Fields the
    // user cannot change now (read-only, disabled) are taken as they are.
    std::vector<int> numbers(m_fields.size(), 0);
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
        const screen::Control& c = f.control;
        if (!f.edit || c.readOnly || !fieldEnabled(f)) continue;
        QString message;
        // numbers[i] keeps the parsed value for the second pass, so an integer is parsed only
        // once.
        if (c.kind == ControlKind::Integer &&
            !screen::parseIntegerField(f.edit->text(), c.minimum, c.maximum, numbers[i]))
            message = screen::rangeMessage(c.minimum, c.maximum);
        else if (c.kind == ControlKind::Text)
            screen::checkFieldText(c, screen::normalizeFieldText(c, f.edit->text()), false,
                                   message);
        if (message.isEmpty()) continue;
        // The first refused field shows its message as a warning and gets focus with its text
        // selected, and nothing is stored.
        m_host.message(message, {}, platform::MessageIcon::Warning);
        f.edit->setFocus();
        f.edit->selectAll();
        return false;
    }
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        Field& f = m_fields[i];
        const screen::Control& c = f.control;
        // Read-only controls are never written back.
        if (c.readOnly) continue;
        switch (c.kind) {
            case ControlKind::Text:
                if (f.edit && c.text) {
                    QString text = screen::normalizeFieldText(c, f.edit->text());
                    if (c.maxLength > 0) text.truncate(c.maxLength);
                    *c.text = text;
                }
                break;
            case ControlKind::Integer:
                // Disabled integer fields keep their bound value, since no number was parsed for
                // them in the first pass.
                if (f.edit && c.number && fieldEnabled(f)) *c.number = numbers[i];
                break;
            case ControlKind::Check:
                if (f.box && c.checked) *c.checked = f.box->isChecked();
                break;
            case ControlKind::Radio:
                if (f.group && c.number) *c.number = f.group->checkedId();
                break;
            case ControlKind::List:
                if (f.combo && c.number) *c.number = f.combo->currentIndex();
                break;
            case ControlKind::MultiLine:
                if (f.plain && c.text) *c.text = f.plain->toPlainText();
                break;
            case ControlKind::Indicator:
            case ControlKind::Label:
                break;
        }
    }
    return true;
}

}  // namespace screenqt
