/*
 * Offers the plate groups in a combo box and reports the outcome through doneRequest. confirm()
 * stores the chosen id before it emits 1, so a listener can already read groupId(); cancel() emits
 * -1 and stores nothing.
 */
#include "ydaddlptogrpwidget.h"

#include "language_text.h"
#include "ydcombobox.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kTextConfirm = 715;
constexpr int kTextCancel = 28;
} // namespace

ydAddLPtoGrpWidget::ydAddLPtoGrpWidget(const QMap<int, QString> &groups, QWidget *parent) : Widget_DialogBase(parent)
{
    auto *layout = new QVBoxLayout(this);
    m_combo = new YdXPComboBox(this);
    m_combo->setMinimumHeight(35);
    // The id travels as item data because rows and ids differ: keys 1, 3 and 7 give row 0 for 1
    // and row 1 for 7.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        if (it.key() != kUnknownPlatesGroup)
            m_combo->addItem(it.value(), it.key());
    layout->addWidget(m_combo);
    auto *row = new QHBoxLayout;
    m_confirm = new QPushButton(languageText(kTextConfirm), this);
    m_cancel = new QPushButton(languageText(kTextCancel), this);
    for (QPushButton *b : {m_confirm, m_cancel}) {
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setMinimumHeight(35);
        row->addWidget(b);
    }
    layout->addLayout(row);
    connect(m_confirm, &QPushButton::clicked, this, &ydAddLPtoGrpWidget::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &ydAddLPtoGrpWidget::cancel);
}

void ydAddLPtoGrpWidget::confirm()
{
    // With no group to offer the index is -1, and nothing is emitted.
    if (m_combo->currentIndex() < 0)
        return;
    m_groupId = m_combo->currentData().toInt();
    emit doneRequest(1, nullptr);
}

void ydAddLPtoGrpWidget::cancel()
{
    emit doneRequest(-1, nullptr);
}
