#include "ydaiscenefacelist.h"

#include "aiscenelook.h"
#include "ydaisceneattendancewid.h"

#include <QScrollBar>

namespace {

QString listStyle(const char *colour)
{
    return QStringLiteral(".ydAISceneFaceList{background-color: %1;}QListWidget::Item{background: %1;}"
                          "QListWidget::Item:hover{background: %1;}QListWidget::item:selected{background: %1;}"
                          "QListWidget::item:selected:!active{background: %1;}")
        .arg(QLatin1String(colour));
}

} // namespace

constexpr QSize ydAISceneFaceList::kFaceItemSize;
constexpr QSize ydAISceneFaceList::kObjectItemSize;

ydAISceneFaceList::ydAISceneFaceList(QWidget *parent) : QListWidget(parent)
{
    m_scrollBar = verticalScrollBar();
    switch (aiSceneLook({AISceneLook::Amber, AISceneLook::Graphite})) {
    case AISceneLook::Amber:
        setStyleSheet(listStyle("#414143"));
        m_scrollBar->setStyleSheet(QStringLiteral("background:rgba(24,32,40);"));
        break;
    case AISceneLook::Graphite:
        setStyleSheet(listStyle("#282828"));
        m_scrollBar->setStyleSheet(QStringLiteral("background:rgba(66,66,66);"));
        break;
    default:
        setStyleSheet(listStyle("#2c3742"));
        m_scrollBar->setStyleSheet(QStringLiteral("background:rgba(24,32,40);"));
        break;
    }
}

void ydAISceneFaceList::addFaceCard(const ydAISceneCardInfo *record)
{
    addCard(record, ydAISceneAttendanceWid::FaceMode, kFaceItemSize);
}

void ydAISceneFaceList::addObjectCard(const ydAISceneCardInfo *record)
{
    addCard(record, ydAISceneAttendanceWid::ObjectMode, kObjectItemSize);
}

void ydAISceneFaceList::setVerticalFlow(bool vertical)
{
    setFlow(vertical ? QListView::TopToBottom : QListView::LeftToRight);
}

void ydAISceneFaceList::addCard(const ydAISceneCardInfo *record, int mode, const QSize &itemSize)
{
    // No record, no card: an empty card would push a real one out.
    if (!record)
        return;
    auto *card = new ydAISceneAttendanceWid(this);
    card->setRecord(record, mode);

    const int n = count();
    const int v = m_scrollBar->value();
    if (n >= kMaxCards) {
        // Taking the widget off the item deletes it.
        removeItemWidget(item(n - 1));
        delete takeItem(n - 1);
    }
    auto *entry = new QListWidgetItem;
    entry->setSizeHint(itemSize);
    insertItem(0, entry);
    setItemWidget(entry, card);
    // A view scrolled away from the top follows the cards it showed; at the
    // top (or at the bottom end) it shows the new card.
    if (v != 0 && v != m_scrollBar->maximum())
        m_scrollBar->setValue(v + 1);
    else
        m_scrollBar->setValue(v);
}
