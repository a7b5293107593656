#include "ProgressPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

namespace screenqt {

ProgressPane::ProgressPane(QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this)), m_bar(new QProgressBar(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label->setFrameShape(QFrame::Panel);
    m_label->setFrameShadow(QFrame::Sunken);
    // Wide enough for "第 999 / 999 项", so the pane keeps its width through a pass.
    m_label->setMinimumWidth(m_label->fontMetrics().horizontalAdvance(progressText(999, 999)) + 8);
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(140);
    m_bar->setMaximumHeight(m_label->sizeHint().height());
    row->addWidget(m_label);
    row->addWidget(m_bar);
    hide();
}

QString ProgressPane::progressText(int done, int total) {
    return QStringLiteral("第 %1 / %2 项").arg(done).arg(total);
}

void ProgressPane::showProgress(int done, int total) {
    if (total <= 0) {
        hide();
        m_label->clear();
        return;
    }
    done = std::clamp(done, 0, total);
    m_label->setText(progressText(done, total));
    m_bar->setRange(0, total);
    // The bar shows the items finished; the text names the one under way.
    m_bar->setValue(std::max(0, done - 1));
    show();
    // Drawn at once, as the status texts are.
    repaint();
}

QString ProgressPane::text() const {
    return isHidden() ? QString() : m_label->text();
}

}  // namespace screenqt
