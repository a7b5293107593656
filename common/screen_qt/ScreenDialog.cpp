#include "ScreenDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>
#include <map>

#include "PassRunner.h"
#include "StoppableHost.h"
#include "common/screen/Fields.h"

namespace screenqt {

using screen::ButtonRole;
using screen::ControlKind;

namespace {
// Sections (group boxes) are stacked; from this many on they go two to a row.
constexpr int kTwoColumnsFrom = 4;
// Width, in digits, beyond which a field grows no wider for its length limit.
constexpr int kWidestField = 24;
const QString kStopCaption = QStringLiteral("停止");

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

class ScreenDialog::Context final : public screen::ScreenContext {
public:
    explicit Context(ScreenDialog& dialog) : m_dialog(dialog) {}
    void showFields() override { m_dialog.showFields(); }
    bool takeValues() override { return m_dialog.takeValues(); }
    void close() override { m_dialog.requestClose(); }

private:
    ScreenDialog& m_dialog;
};

ScreenDialog::ScreenDialog(screen::Screen& screen, StoppableHost& host, QWidget* parent)
    : QDialog(parent),
      m_screen(screen),
      m_host(host),
      m_context(std::make_unique<Context>(*this)),
      m_runner(new PassRunner(host, this)) {
    setWindowTitle(screen.title());
    connect(m_runner, &PassRunner::finished, this, &ScreenDialog::onPassFinished);
    m_screen.setContext(m_context.get());
    build();
    showFieldsNow();
}

ScreenDialog::~ScreenDialog() {
    delete m_runner;  // waits for a running pass first
    m_runner = nullptr;
    if (m_screen.context() == m_context.get()) m_screen.setContext(nullptr);
}

void ScreenDialog::prepare() {
    m_closedBy.clear();
    m_screen.opening();
    showFieldsNow();
    refreshButtonCaptions();
}

int ScreenDialog::run() {
    prepare();
    return exec();
}

bool ScreenDialog::passRunning() const {
    return m_runner && m_runner->running();
}

bool ScreenDialog::onUiThread() const {
    return QThread::currentThread() == thread();
}

void ScreenDialog::build() {
    auto* outer = new QVBoxLayout(this);
    auto* sectionGrid = new QGridLayout;
    outer->addLayout(sectionGrid);

    struct Section {
        QWidget* box;
        QGridLayout* grid;
        int nextRow = 0;
    };
    std::vector<Section> sections;
    std::map<QString, int> sectionOfGroup;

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
        const QString key = ownBox ? QStringLiteral("\x01%1").arg(i) : c.group;
        auto found = sectionOfGroup.find(key);
        if (found == sectionOfGroup.end()) {
            QWidget* box = nullptr;
            if (ownBox)
                box = new QGroupBox(c.caption, this);
            else if (!c.group.isEmpty())
                box = new QGroupBox(c.group, this);
            else
                box = new QWidget(this);
            auto* grid = new QGridLayout(box);
            if (c.group.isEmpty() && !ownBox) grid->setContentsMargins(0, 0, 0, 0);
            sections.push_back({box, grid});
            found = sectionOfGroup.emplace(key, static_cast<int>(sections.size()) - 1).first;
        }
        Section& section = sections[found->second];
        QWidget* cell = makeCell(field);
        field.cell = cell;
        if (field.edit && !c.readOnly) {
            const int index = static_cast<int>(i);
            connect(field.edit, &QLineEdit::textEdited, this, [this, index] { onEdited(index); });
        }
        if (cell) {
            const int row = c.row >= 0 ? c.row : section.nextRow;
            const int column = c.column >= 0 ? c.column : 0;
            // Fields fill their column so they line up; boxes and labels keep their size.
            const bool field = c.kind == ControlKind::Text || c.kind == ControlKind::Integer ||
                               c.kind == ControlKind::List;
            section.grid->addWidget(cell, row, column,
                                    field ? Qt::Alignment() : Qt::AlignLeft | Qt::AlignVCenter);
            section.nextRow = std::max(section.nextRow, row + 1);
            if (!c.visible) cell->hide();
        }
        m_fields.push_back(std::move(field));
    }

    const int columns = static_cast<int>(sections.size()) >= kTwoColumnsFrom ? 2 : 1;
    for (std::size_t i = 0; i < sections.size(); ++i)
        sectionGrid->addWidget(sections[i].box, static_cast<int>(i) / columns,
                               static_cast<int>(i) % columns, Qt::AlignTop);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    const std::vector<screen::Button> buttons = m_screen.buttons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        ButtonSlot slot;
        slot.button = buttons[i];
        slot.widget = new QPushButton(buttons[i].currentCaption(), this);
        slot.widget->setAutoDefault(false);
        slot.widget->setDefault(buttons[i].isDefault);
        const int index = static_cast<int>(i);
        connect(slot.widget, &QPushButton::clicked, this, [this, index] { pressIndex(index); });
        buttonRow->addWidget(slot.widget);
        m_buttons.push_back(std::move(slot));
    }
    m_stopButton = new QPushButton(kStopCaption, this);
    m_stopButton->setAutoDefault(false);
    m_stopButton->hide();
    connect(m_stopButton, &QPushButton::clicked, this, [this] { m_runner->requestStop(); });
    buttonRow->addWidget(m_stopButton);
    outer->addLayout(buttonRow);
}

QWidget* ScreenDialog::makeCell(Field& field) {
    const screen::Control& c = field.control;
    switch (c.kind) {
        case ControlKind::Label:
            return new QLabel(c.caption, this);
        case ControlKind::Check: {
            field.box = new QCheckBox(c.caption, this);
            field.box->setEnabled(!c.readOnly);
            return field.box;
        }
        case ControlKind::Text:
        case ControlKind::Integer:
        case ControlKind::List: {
            auto* cell = new QWidget(this);
            auto* row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            QLabel* label =
                c.caption.isEmpty() || !c.captionShown ? nullptr : new QLabel(c.caption, cell);
            if (label) row->addWidget(label);
            QWidget* editor = nullptr;
            if (c.kind == ControlKind::List) {
                field.combo = new QComboBox(cell);
                field.combo->addItems(c.choices);
                field.combo->setEnabled(!c.readOnly);
                editor = field.combo;
            } else {
                field.edit = new QLineEdit(cell);
                if (c.kind == ControlKind::Text && c.maxLength > 0)
                    field.edit->setMaxLength(c.maxLength);
                field.edit->setReadOnly(c.readOnly);
                if (c.secret) field.edit->setEchoMode(QLineEdit::Password);
                // Wide enough for what the field takes (long or unlimited fields: ten digits).
                const int digits = c.maxLength > 0 ? std::min(c.maxLength, kWidestField) : 10;
                field.edit->setMinimumWidth(
                    field.edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (digits + 2));
                editor = field.edit;
            }
            if (label) label->setBuddy(editor);
            row->addWidget(editor);
            if (!c.unit.isEmpty()) row->addWidget(new QLabel(c.unit, cell));
            return cell;
        }
        case ControlKind::Radio: {
            auto* cell = new QWidget(this);
            auto* row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            const bool ownBox = c.group.isEmpty() && c.captionShown;
            if (!ownBox && !c.caption.isEmpty() && c.captionShown)
                row->addWidget(new QLabel(c.caption, cell));
            auto* grid = new QGridLayout;
            row->addLayout(grid);
            field.group = new QButtonGroup(cell);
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
    return nullptr;
}

QWidget* ScreenDialog::editor(int index) const {
    if (index < 0 || index >= controlCount()) return nullptr;
    const Field& f = m_fields[index];
    if (f.edit) return f.edit;
    if (f.box) return f.box;
    if (f.combo) return f.combo;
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
    if (!b || !b->isEnabled()) return false;
    b->click();
    return true;
}

void ScreenDialog::pressIndex(int index) {
    if (passRunning() || index < 0 || index >= static_cast<int>(m_buttons.size())) return;
    const screen::Button& b = m_buttons[index].button;
    if (b.takesValues && !takeValuesNow()) return;
    m_closeRequested = false;
    if (b.role == ButtonRole::Close) {
        if (b.handler) b.handler();
        m_closedBy = b.caption;
        finishClose();
        return;
    }
    if (!b.talksToMeter || !b.handler) {
        if (b.handler) b.handler();
        afterHandler(index);
        return;
    }
    m_runningButton = index;
    setEditable(false);
    m_stopButton->show();
    m_stopButton->setEnabled(true);
    m_runner->start(b.handler);
    emit passStarted();
}

void ScreenDialog::afterHandler(int index) {
    showFieldsNow();
    refreshButtonCaptions();
    if (m_closeRequested) {
        m_closedBy = m_buttons[index].button.caption;
        finishClose();
    }
}

void ScreenDialog::onPassFinished() {
    const int index = m_runningButton;
    m_runningButton = -1;
    m_stopButton->hide();
    m_host.setStopRequested(false);
    setEditable(true);
    if (index >= 0) afterHandler(index);
    emit passFinished();
}

void ScreenDialog::setEditable(bool editable) {
    for (Field& f : m_fields) {
        // A read-only tick box is its own cell: it stays disabled.
        const bool fixed = f.control.readOnly && f.control.kind == ControlKind::Check;
        if (f.cell) f.cell->setEnabled(editable && !fixed);
    }
    for (ButtonSlot& slot : m_buttons) slot.widget->setEnabled(editable);
}

void ScreenDialog::refreshButtonCaptions() {
    for (ButtonSlot& slot : m_buttons) slot.widget->setText(slot.button.currentCaption());
}

void ScreenDialog::finishClose() {
    m_closeRequested = false;
    done(QDialog::Accepted);
}

void ScreenDialog::reject() {
    if (passRunning()) {
        m_runner->requestStop();
        return;
    }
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
    if (onUiThread()) {
        showFieldsNow();
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { showFieldsNow(); }, Qt::BlockingQueuedConnection);
}

bool ScreenDialog::takeValues() {
    if (onUiThread()) return takeValuesNow();
    bool taken = false;
    QMetaObject::invokeMethod(
        this, [this] { return takeValuesNow(); }, Qt::BlockingQueuedConnection, &taken);
    return taken;
}

void ScreenDialog::showFieldsNow() {
    for (Field& f : m_fields) showField(f);
}

void ScreenDialog::showField(Field& f) {
    const screen::Control& c = f.control;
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
        case ControlKind::Label:
            break;
    }
}

void ScreenDialog::onEdited(int index) {
    Field& edited = m_fields[static_cast<std::size_t>(index)];
    const screen::Control& c = edited.control;
    if (c.kind == ControlKind::Text && c.text) {
        QString text = edited.edit->text();
        if (c.maxLength > 0) text.truncate(c.maxLength);
        *c.text = text;
    } else if (c.kind == ControlKind::Integer && c.number) {
        // A number still being typed (empty, out of range) is left for the next press to refuse.
        int value = 0;
        if (screen::parseIntegerField(edited.edit->text(), c.minimum, c.maximum, value))
            *c.number = value;
    }
    if (!c.edited) return;
    // Only what the hook changed is shown again: other fields may hold typing
    // that has not been taken in yet.
    std::vector<BoundValue> before;
    before.reserve(m_fields.size());
    for (const Field& f : m_fields) before.push_back(boundValue(f.control));
    c.edited();
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (boundValue(m_fields[i].control) != before[i]) showField(m_fields[i]);
}

ScreenDialog::BoundValue ScreenDialog::boundValue(const screen::Control& c) {
    BoundValue value;
    if (c.text) value.text = *c.text;
    if (c.number) value.number = *c.number;
    if (c.checked) value.checked = *c.checked;
    return value;
}

bool ScreenDialog::takeValuesNow() {
    // Check every integer field first, so nothing is taken while one is refused.
    std::vector<int> numbers(m_fields.size(), 0);
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
        if (f.control.kind != ControlKind::Integer || !f.edit || f.control.readOnly) continue;
        if (!screen::parseIntegerField(f.edit->text(), f.control.minimum, f.control.maximum,
                                       numbers[i])) {
            m_host.message(screen::rangeMessage(f.control.minimum, f.control.maximum), {},
                           platform::MessageIcon::Warning);
            f.edit->setFocus();
            f.edit->selectAll();
            return false;
        }
    }
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        Field& f = m_fields[i];
        const screen::Control& c = f.control;
        if (c.readOnly) continue;
        switch (c.kind) {
            case ControlKind::Text:
                if (f.edit && c.text) {
                    QString text = f.edit->text();
                    if (c.maxLength > 0) text.truncate(c.maxLength);
                    *c.text = text;
                }
                break;
            case ControlKind::Integer:
                if (f.edit && c.number) *c.number = numbers[i];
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
            case ControlKind::Label:
                break;
        }
    }
    return true;
}

}  // namespace screenqt
