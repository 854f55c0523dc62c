/*
 * Builds a pop-up list of check boxes and keeps a select-all box in step with them. setItems
 * replaces the whole list, sorted by entryLess, and sets the starting ticks silently. After that
 * each tick change adjusts one counter, sends a signal with the key, and updates the select-all
 * box. The two change handlers trigger each other, and comparing the counter with the number of
 * boxes is what keeps that from clearing the user's ticks.
 */
#include "ydscenepopupwidget.h"

#include "widgets_env.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace {

// Sort key of an entry: its class by the naming rules, then its number, then
// its text, so that any two entries compare consistently.
std::tuple<int, int, QString> entryKey(const QString &e)
{
    const QString local = wText(1520);
    const QString channel = wText(1051);
    // Every string contains the empty string, so an empty word would put all entries in this
    // class; hence the test for it first.
    if (!local.isEmpty() && e.contains(local))
        return {0, 0, e};
    if (!channel.isEmpty()) {
        const QString ipUnderscore = QStringLiteral("IP_") + channel;
        const QString ipSpace = QStringLiteral("IP ") + channel;
        // The narrower forms are tested first because they also contain the plain channel word. If
        // that word were "CH", "IP_CH12" would give {1, 12, text} and "CH2" {3, 2, text}. Numbers
        // compare as integers, so "CH2" sorts before "CH10".
        if (e.contains(ipUnderscore))
            return {1, QString(e).remove(ipUnderscore).toInt(), e};
        if (e.contains(ipSpace))
            return {2, QString(e).remove(ipSpace).toInt(), e};
        if (e.startsWith(channel))
            return {3, QString(e).remove(channel).toInt(), e};
        if (e.contains(channel)) {
            // Here the number is what follows the first '>'. Text that is not a plain number
            // converts to 0, and the full text then settles the order.
            const int gt = e.indexOf(QLatin1Char('>'));
            return {4, (gt < 0 ? e : e.mid(gt + 1)).toInt(), e};
        }
    }
    return {5, 0, e};
}

} // namespace

bool ydScenePopupWidget::entryLess(const QString &left, const QString &right)
{
    return entryKey(left) < entryKey(right);
}

ydScenePopupWidget::ydScenePopupWidget(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydScenePopupWidget"));
    setWindowTitle(QCoreApplication::translate("ydScenePopupWidget", "Form"));
    resize(185, 108);
    setMinimumSize(170, 0);

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    const QMargins m = layout->contentsMargins();
    layout->setContentsMargins(10, m.top(), 10, m.bottom());

    m_selectAll = new QCheckBox(this);
    m_selectAll->setObjectName(QStringLiteral("m_CheboxSelectall"));
    m_selectAll->setTristate(false);
    m_selectAll->setText(wText(227));
    layout->addWidget(m_selectAll);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_boxWidget = new QWidget;
    m_boxWidget->setObjectName(QStringLiteral("m_CheboxWidget"));
    m_boxWidget->setGeometry(0, 0, 163, 69);
    m_boxWidget->setContextMenuPolicy(Qt::NoContextMenu);
    m_boxWidget->setLayoutDirection(Qt::LeftToRight);
    m_boxWidget->setAutoFillBackground(true);
    m_boxLayout = new QVBoxLayout(m_boxWidget);
    m_boxLayout->setObjectName(QStringLiteral("m_CheboxLayout"));
    m_boxLayout->setContentsMargins(0, 6, 0, 0);
    // The stretching spacer stays last and takes up spare height, so boxes inserted above it stay
    // at the top.
    m_boxLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_scroll->setWidget(m_boxWidget);
    layout->addWidget(m_scroll);

    // As a Popup window it closes on a click outside, which arrives in closeEvent.
    setWindowFlags(Qt::Popup);
    connect(m_selectAll, &QCheckBox::stateChanged, this, &ydScenePopupWidget::onSelectAllChanged);
}

void ydScenePopupWidget::hideSelectAll()
{
    m_selectAll->hide();
}

void ydScenePopupWidget::setItems(const QString &key, QStringList entries, const QStringList &ticked)
{
    m_ticked = 0;
    // Deleting a box also takes it out of the layout. The counter and the list are reset with it,
    // since both must describe the same boxes.
    for (QCheckBox *box : qAsConst(m_boxes))
        delete box;
    m_boxes.clear();
    if (entries.isEmpty())
        return;
    std::sort(entries.begin(), entries.end(), &ydScenePopupWidget::entryLess);
    // Allows 25 pixels per entry plus one for the select-all row: 15 entries give 400, and longer
    // lists stay at 400 and scroll.
    setMinimumHeight(entries.size() < 16 ? (entries.size() + 1) * 25 : 400);
    // Walks backwards and inserts at the top, so the list reads in sorted order while m_boxes
    // holds it in reverse.
    for (int i = entries.size() - 1; i >= 0; --i) {
        auto *box = new QCheckBox(entries.at(i), m_boxWidget);
        box->setTristate(false);
        box->setObjectName(key);
        m_boxes.append(box);
        // The tick is set before the connection below, so it is counted here and not a second time
        // in onEntryChanged.
        if (ticked.contains(entries.at(i))) {
            box->setChecked(true);
            ++m_ticked;
        }
        m_boxLayout->insertWidget(0, box);
        connect(box, &QCheckBox::stateChanged, this, &ydScenePopupWidget::onEntryChanged);
    }
    // Without the blocker, setting this box would run onSelectAllChanged during setup.
    const QSignalBlocker block(m_selectAll);
    m_selectAll->setCheckState(m_ticked == m_boxes.size() ? Qt::Checked : Qt::Unchecked);
}

void ydScenePopupWidget::onEntryChanged(int state)
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (!box)
        return;
    if (state == Qt::Checked)
        ++m_ticked;
    else if (state == Qt::Unchecked)
        --m_ticked;
    emit sendCboxReq(box->objectName(), box->text(), state);
    // This may call onSelectAllChanged. With three of three ticked, clearing one leaves a count of
    // 2 and unticks select-all; the handler then sees that not all are ticked and leaves the other
    // two alone.
    m_selectAll->setCheckState(m_ticked == m_boxes.size() ? Qt::Checked : Qt::Unchecked);
}

void ydScenePopupWidget::onSelectAllChanged(int state)
{
    // Taken once before the loops, since each setChecked runs onEntryChanged and alters the count.
    const bool allTicked = m_ticked == m_boxes.size();
    if (state == Qt::Checked) {
        for (QCheckBox *box : qAsConst(m_boxes))
            box->setChecked(true);
    } else if (state == Qt::Unchecked && allTicked) {
        for (QCheckBox *box : qAsConst(m_boxes))
            box->setChecked(false);
    }
}

void ydScenePopupWidget::closeEvent(QCloseEvent *e)
{
    // The event is refused so that hiding and deletion are done here. deleteLater waits for the
    // event loop, because the widget is still handling this event.
    e->ignore();
    hide();
    deleteLater();
}
