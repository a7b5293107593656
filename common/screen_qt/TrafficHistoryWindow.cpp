/*
 * Builds a non-modal dialog over a shared TrafficHistory: a tool row for direction, filter and
 * search, a read-only text view, and a bottom row with the limit and the actions. refill rebuilds
 * the whole view on a filter change or trimmed, and appendLatest adds one line on added. The copy
 * button without a selection, saving and the view all take their lines from the same filtered
 * list, and saving leaves the notes out.
 */
#include "TrafficHistoryWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTextStream>
#include <QVBoxLayout>

namespace screenqt {

namespace {
// Upper bound of the limit box; the history itself accepts any limit of at least 1.
constexpr int kMostLines = 1000000;
}

TrafficHistoryWindow::TrafficHistoryWindow(TrafficHistory& history, QWidget* parent)
    : QDialog(parent), m_history(history) {
    setWindowTitle(QStringLiteral("通信记录"));
    setModal(false);
    resize(900, 520);

    auto* outer = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel(QStringLiteral("方向"), this));
    m_direction = new QComboBox(this);
    m_direction->addItems({QStringLiteral("全部"), QStringLiteral("发送"), QStringLiteral("接收")});
    tools->addWidget(m_direction);
    tools->addWidget(new QLabel(QStringLiteral("过滤"), this));
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(QStringLiteral("只显示含此文字的行"));
    m_filter->setClearButtonEnabled(true);
    tools->addWidget(m_filter, 1);
    tools->addWidget(new QLabel(QStringLiteral("查找"), this));
    m_search = new QLineEdit(this);
    m_search->setClearButtonEnabled(true);
    tools->addWidget(m_search, 1);
    auto* next = new QPushButton(QStringLiteral("下一个"), this);
    tools->addWidget(next);
    outer->addLayout(tools);

    m_lines = new QPlainTextEdit(this);
    m_lines->setReadOnly(true);
    m_lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    m_lines->setFont(fixed);
    outer->addWidget(m_lines, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("最多保留"), this));
    m_limit = new QSpinBox(this);
    m_limit->setRange(1, kMostLines);
    m_limit->setValue(history.limit());
    m_limit->setSuffix(QStringLiteral(" 行"));
    bottom->addWidget(m_limit);
    m_count = new QLabel(this);
    bottom->addWidget(m_count, 1);
    auto* copy = new QPushButton(QStringLiteral("复制"), this);
    auto* save = new QPushButton(QStringLiteral("另存为..."), this);
    auto* clear = new QPushButton(QStringLiteral("清除"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton* b : {copy, save, clear, close}) {
        // None of these becomes the dialog's default button, so Enter does not copy, save, clear
        // or close.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    outer->addLayout(bottom);

    // Direction and filter changes rebuild the whole view; the search box only moves the
    // selection.
    connect(m_direction, &QComboBox::currentIndexChanged, this, &TrafficHistoryWindow::refill);
    connect(m_filter, &QLineEdit::textChanged, this, &TrafficHistoryWindow::refill);
    connect(next, &QPushButton::clicked, this, [this] { findNext(m_search->text()); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { findNext(m_search->text()); });
    // setLimit is called directly, so lowering the box drops entries at once and the resulting
    // trimmed signal refills the view.
    connect(m_limit, &QSpinBox::valueChanged, &m_history, &TrafficHistory::setLimit);
    connect(copy, &QPushButton::clicked, this, [this] {
        // The selection when there is one, else every shown line.
        QString selected = m_lines->textCursor().selectedText();
        QApplication::clipboard()->setText(
            selected.isEmpty() ? shownText() : selected.replace(QChar(0x2029), QLatin1Char('\n')));
    });
    connect(save, &QPushButton::clicked, this, &TrafficHistoryWindow::onSave);
    // Clear goes straight to the history; its trimmed signal then empties the view.
    connect(clear, &QPushButton::clicked, &m_history, &TrafficHistory::clear);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(&m_history, &TrafficHistory::added, this, &TrafficHistoryWindow::appendLatest);
    connect(&m_history, &TrafficHistory::trimmed, this, &TrafficHistoryWindow::refill);
    // Fill once now for the entries already kept, since no signal fires for them.
    refill();
}

TrafficHistory::Direction TrafficHistoryWindow::direction() const {
    // The indices follow the combo's items in order: 全部, 发送, 接收.
    switch (m_direction->currentIndex()) {
        case 1:
            return TrafficHistory::Direction::Sent;
        case 2:
            return TrafficHistory::Direction::Received;
        default:
            return TrafficHistory::Direction::Both;
    }
}

QString TrafficHistoryWindow::shownText() const {
    QStringList lines;
    for (const TrafficHistory::Entry* entry : m_history.filtered(direction(), m_filter->text()))
        lines << TrafficHistory::textLine(*entry);
    return lines.join(QLatin1Char('\n'));
}

void TrafficHistoryWindow::refill() {
    m_lines->setPlainText(shownText());
    // The newest line in sight, read from its start.
    m_lines->moveCursor(QTextCursor::End);
    m_lines->moveCursor(QTextCursor::StartOfLine);
    // The lines shown, after the filter.
    m_shownCount = m_lines->document()->isEmpty() ? 0 : m_lines->blockCount();
    m_count->setText(QStringLiteral("共 %1 行").arg(m_shownCount));
}

void TrafficHistoryWindow::appendLatest() {
    if (m_history.entries().empty()) return;
    const TrafficHistory::Entry& entry = m_history.entries().back();
    // Only the newest entry can be new, so its line is appended only when it is the last entry
    // passing the filters; a received frame while 发送 is chosen adds no line.
    const auto shown = m_history.filtered(direction(), m_filter->text());
    if (!shown.empty() && shown.back() == &entry) {
        m_lines->appendPlainText(TrafficHistory::textLine(entry));
        ++m_shownCount;
    }
    m_count->setText(QStringLiteral("共 %1 行").arg(m_shownCount));
}

// find searches forward from the cursor; on a miss the cursor goes to the start for one more
// search, so text found nowhere returns false after two tries.
bool TrafficHistoryWindow::findNext(const QString& text) {
    if (text.isEmpty()) return false;
    if (m_lines->find(text)) return true;
    // From the top again once the end is reached.
    m_lines->moveCursor(QTextCursor::Start);
    return m_lines->find(text);
}

bool TrafficHistoryWindow::saveTo(const QString& path, QString* error) const {
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed save
    // leaves any earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error) *error = file.errorString();
        return false;
    }
    QTextStream out(&file);
    // The file name alone chooses the format; onSave adds .csv to the name when the CSV filter was
    // picked.
    const bool csv = path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    if (csv) {
        out.setGenerateByteOrderMark(true);  // so spreadsheets read the file as UTF-8
        out << TrafficHistory::csvHeader() << '\n';
    }
    // The port's name (a host name, an address) stays out of saved files.
    for (const TrafficHistory::Entry* entry : m_history.filtered(direction(), m_filter->text()))
        if (!entry->note)
            out << (csv ? TrafficHistory::csvLine(*entry) : TrafficHistory::textLine(*entry))
                << '\n';
    out.flush();
    // Write errors from the stream show up here, as commit fails if any write failed.
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

void TrafficHistoryWindow::onSave() {
    QString filter;
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("另存为"), QStringLiteral("通信记录.txt"),
                                     QStringLiteral("文本文件 (*.txt);;CSV 文件 (*.csv)"), &filter);
    if (path.isEmpty()) return;
    QString target = path;
    // With the CSV filter picked, a name such as log becomes log.csv so that saveTo writes CSV;
    // with the text filter the name is used as typed.
    if (filter.contains(QStringLiteral("csv")) && !target.endsWith(QStringLiteral(".csv")))
        target += QStringLiteral(".csv");
    QString error;
    // A failure is only reported; nothing is retried.
    if (!saveTo(target, &error))
        QMessageBox::warning(this, QStringLiteral("通信记录"),
                             QStringLiteral("无法保存 %1：%2").arg(target, error));
}

}  // namespace screenqt
