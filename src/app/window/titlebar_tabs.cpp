// The tab row of the title bar: which tabs fit, where they go, the overflow
// menu, the press and drag gestures of the tabs, and drops of tabs that come
// from other windows.
#include "titlebar.h"

#include "window_common.h"
#include "yd_push_button.h"
#include "ydpopupdialog.h"
#include "ydtab.h"
#include "ydwindbase.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {
// A wide live-view tab is this much wider than the others.
constexpr int kWideExtra = 60;

QString pageNameOf(const QVariant &data)
{
    // The variant carries the page as a void pointer, so it must have been stored from a QWidget
    // pointer and the page must still be alive. A null or differently typed value gives an empty
    // name.
    auto *page = static_cast<QWidget *>(data.value<void *>());
    return page ? page->objectName() : QString();
}
} // namespace

// The list holds non-const pointers, hence the cast; the tab is not changed. An unknown tab gives
// -1.
int TitleBar::indexOfTab(const YdTab *tab) const { return m_tabs.indexOf(const_cast<YdTab *>(tab)); }

void TitleBar::computeVisibleTabs()
{
    const int left = rowLeft();
    const int right = rowRight();
    const int n = m_tabs.size();
    int wide = 0;
    for (YdTab *t : m_tabs)
        if (t->pageKey() == ydwin::liveViewName())
            ++wide;
    const int needed = (n - 1) * (m_tabWidth + m_tabSpacing) + kWideExtra * wide;
    // Before the bar is shown its layout has no real room yet; counting then
    // would hide tabs and move each newly selected one to the front.
    if (!isVisible() || right <= left) {
        m_overflowButton->hide();
        m_visibleCount = n;
        return;
    }
    // The overflow button takes room from the row only when it is needed, so its width is not part
    // of this first test.
    if (right - left - 3 < needed) {
        m_overflowButton->show();
        // The division rounds down to whole tabs. With 1000 pixels of room, one wide tab, a 30
        // pixel button, tabs of 150 and a spacing of 5 it is (1000 - 60 - 30 - 3) / 155 = 5. A
        // very narrow row would go negative, which qBound turns into 0.
        m_visibleCount = (right - kWideExtra * wide - left - m_overflowButton->width() - 3) / (m_tabWidth + m_tabSpacing);
        m_visibleCount = qBound(0, m_visibleCount, n);
    } else {
        m_overflowButton->hide();
        m_visibleCount = n;
    }
}

void TitleBar::layoutTabs(bool animate)
{
    // The menu entries store tab positions, which go stale with every move, insertion or removal.
    // The menu is therefore rebuilt in each layout.
    m_overflowMenu->clear();
    int x = rowLeft();
    for (int i = 0; i < m_tabs.size(); ++i) {
        YdTab *t = m_tabs[i];
        if (i > 0)
            x += m_tabWidth + m_tabSpacing;
        const QRect slot(x, 0, t->width() > m_tabWidth ? t->width() : m_tabWidth, height());
        if (i < m_visibleCount) {
            t->show();
            // The home rectangle is set even when the tab is still gliding there, because tabAt
            // and the drop code measure against it and not against the moving geometry.
            t->setHomeRect(slot);
            if (animate)
                t->animateHome();
            else
                t->setGeometry(slot);
        } else {
            t->hide();
            t->move(m_overflowButton->x(), 0);
            QAction *a = m_overflowMenu->addAction(t->icon(), t->title());
            a->setData(i);
            connect(a, &QAction::triggered, this, &TitleBar::menuClicked);
        }
        // The extra of a wide tab shifts its followers. With a width of 150 and a spacing of 5, a
        // live view at 0 is 210 wide and the next tab starts at 60 + 155 = 215.
        if (t->pageKey() == ydwin::liveViewName())
            x += kWideExtra;
    }
}

void TitleBar::menuClicked()
{
    // sender() is null when the slot is called directly. The position is read before
    // setCurrentIndex, which can rebuild the menu this action belongs to.
    auto *a = qobject_cast<QAction *>(sender());
    if (a)
        setCurrentIndex(a->data().toInt());
}

void TitleBar::insertTab(int index, const QString &iconPath, const QString &activeIconPath, const QString &title,
                         const QVariant &data, bool numbered, const QString &number)
{
    // An index equal to the number of tabs is valid and appends.
    if (index < 0 || index > m_tabs.size())
        return;
    const bool wasEmpty = m_tabs.isEmpty();
    // Nothing may go in front of a pinned first tab, so a request for 0 lands at 1.
    if (index == 0 && m_firstTabPinned && !wasEmpty)
        index = 1;
    bool closable = m_newTabClosable;
    bool movable = m_newTabMovable;
    // The first tab of a pinned row and the tabs of device-login mode are fixed in place, whatever
    // the defaults for new tabs say.
    if ((wasEmpty && m_firstTabPinned) || ydwin::deviceLoginMode())
        closable = movable = false;
    if (pageNameOf(data) == QLatin1String("alarm"))
        closable = false;
    auto *t = new YdTab(iconPath, activeIconPath, title, this, closable, movable);
    t->setData(data);
    connect(t, &YdTab::moveTab, this, &TitleBar::moveTabRespose, Qt::UniqueConnection);
    connect(t, &YdTab::presseTab, this, &TitleBar::presseTabRespose, Qt::UniqueConnection);
    connect(t, &YdTab::removeTab, this, &TitleBar::removeTabRespose, Qt::UniqueConnection);
    t->setFixedWidth(m_tabWidth);
    m_tabs.insert(index, t);
    // The count must include the new tab before it is selected. With three visible tabs and an
    // insertion at 3, a stale count of 3 would make setCurrentIndex take the tab for an overflowed
    // one and move it to the front.
    computeVisibleTabs();
    setCurrentIndex(wasEmpty ? 0 : index);
    if (pageNameOf(data) == ydwin::liveViewName() && ydwin::wideLiveViewTabs()) {
        t->setLiveViewInfo(numbered, number, ydwin::liveViewName(), title);
        t->setFixedWidth(m_tabWidth + kWideExtra);
    } else {
        t->setLiveViewInfo(numbered, number, QString(), QString());
    }
    t->show();
    layoutTabs(false);
}

void TitleBar::removeTabAt(int index, bool animate)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    // The current tab is remembered by pointer, since taking a tab out shifts the positions after
    // it.
    YdTab *current = m_tabs.value(m_currentIndex);
    YdTab *t = m_tabs.takeAt(index);
    t->close();
    delete t;
    computeVisibleTabs();
    if (t == current) {
        // The old index no longer names a tab. If the row is now empty, setCurrentIndex(0) returns
        // early and -1 remains; otherwise the left neighbour is chosen, or the new first tab when
        // index was 0.
        m_currentIndex = -1;
        setCurrentIndex(qMax(0, index - 1));
    } else if (current) {
        // The same tab stays current at a possibly lower position, and currentChanged is emitted
        // for it again.
        setCurrentIndex(m_tabs.indexOf(current));
    }
    layoutTabs(animate);
}

void TitleBar::setCurrentIndex(int index)
{
    // An invalid index leaves the old selection untouched and emits nothing.
    if (index < 0 || index >= m_tabs.size())
        return;
    for (YdTab *t : m_tabs)
        t->setSelected(false);
    YdTab *chosen = m_tabs[index];
    // A tab in the overflow menu has to come into view when chosen. With a pinned first tab and
    // four visible ones, choosing 6 moves that tab to 1, and the tab that stood at 3 slides to 4
    // and into the menu.
    if (index >= m_visibleCount) {
        const int front = m_firstTabPinned ? 1 : 0;
        m_tabs.move(index, front);
        index = front;
        layoutTabs(false);
    }
    m_currentIndex = index;
    chosen->setSelected(true);
    // Listeners get the position after the move, not the one asked for. The signal also goes out
    // when the index has not changed.
    emit currentChanged(m_currentIndex);
}

bool TitleBar::moveTab(int from, int to)
{
    const int n = m_tabs.size();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return false;
    // Both ends must be movable, so a pinned tab is neither dragged away nor pushed aside.
    if (!m_tabs[from]->isMovable() || !m_tabs[to]->isMovable())
        return false;
    YdTab *current = m_tabs.value(m_currentIndex);
    m_tabs.move(from, to);
    // The selection follows its tab, not its position. Nothing is laid out here; a caller does
    // that when the result is true.
    if (current)
        m_currentIndex = m_tabs.indexOf(current);
    return true;
}

int TitleBar::tabAt(int x) const
{
    for (int i = 0; i < m_visibleCount && i < m_tabs.size(); ++i) {
        // The gap to the right counts as part of the tab, so a pointer between two tabs still hits
        // one. A tab at 0 with width 150 and spacing 5 answers for 0 to 154, and the next starts
        // at 155.
        const QRect home = m_tabs[i]->homeRect().adjusted(0, 0, m_tabSpacing, 0);
        if (x >= home.left() && x <= home.right())
            return i;
    }
    return -1;
}

QVariant TitleBar::tabData(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs[index]->data() : QVariant();
}

QString TitleBar::tabIconPath(int index) const { return tab(index) ? tab(index)->iconPath() : QString(); }
QString TitleBar::tabActiveIconPath(int index) const { return tab(index) ? tab(index)->activeIconPath() : QString(); }
QString TitleBar::tabTitle(int index) const { return tab(index) ? tab(index)->title() : QString(); }

QString TitleBar::customNameOfPage(QWidget *page) const
{
    for (YdTab *t : m_tabs)
        if (t->data().value<void *>() == page)
            return t->customName();
    return QString();
}

void TitleBar::selectPage(const QVariant &data)
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i]->data() == data) {
            // The pointer is taken first because setCurrentIndex can move an overflowed tab, after
            // which i would name another one.
            YdTab *t = m_tabs[i];
            setCurrentIndex(i);
            liveViewNotice(t);
            return;
        }
    }
}

void TitleBar::setFirstTabPinned(bool pinned)
{
    // This adjusts a first tab that already exists. One inserted into an empty row later gets the
    // rule from insertTab.
    m_firstTabPinned = pinned;
    if (!m_tabs.isEmpty()) {
        // A pinned first tab neither closes nor moves; unpinned it does both.
        m_tabs.first()->setClosable(!pinned);
        m_tabs.first()->setMovable(!pinned);
    }
}

void TitleBar::liveViewNotice(YdTab *t)
{
    // Selecting through selectPage or a press leads here, while setCurrentIndex alone does not, so
    // a choice from the overflow menu sends no signal.
    if (ydwin::customerFlag(5) && pageNameOf(t->data()) == ydwin::liveViewName())
        emit SendUpgradePopSig();
}

// ---- tab gestures ----

void TitleBar::presseTabRespose(YdTab *t, QMouseEvent *e)
{
    // Positions are kept in title bar coordinates, because those of the tab shift as it moves.
    m_lastDragPos = t->mapTo(this, e->pos());
    const int index = m_tabs.indexOf(t);
    if (index != m_currentIndex)
        setCurrentIndex(index);
    liveViewNotice(t);
}

void TitleBar::moveTabRespose(YdTab *t, QMouseEvent *e)
{
    const QPoint p = t->mapTo(this, e->pos());
    const int a = tabAt(p.x());
    if (a >= 0 && a != m_currentIndex && m_currentIndex >= 0) {
        YdTab *dragged = m_tabs[m_currentIndex];
        const int middle = m_tabs[a]->homeRect().center().x();
        const bool movingLeft = p.x() < m_lastDragPos.x();
        // A swap needs both the direction of the pointer and the leading edge of the dragged tab
        // past the middle of the target. For a target home of 155 to 304 the middle is 229: moving
        // left, an edge at 228 swaps and one at 229 does not. Without the direction test the two
        // could swap back and forth.
        const bool swapLeft = movingLeft && a < m_currentIndex && dragged->geometry().left() < middle;
        const bool swapRight = !movingLeft && a > m_currentIndex && dragged->geometry().right() > middle;
        if ((swapLeft || swapRight) && moveTab(m_currentIndex, a))
            layoutTabs(true);
    }
    // Updated after the direction has been worked out from the previous position.
    m_lastDragPos = p;
    if (!rect().contains(p) && m_currentIndex >= 0) {
        YdTab *current = m_tabs[m_currentIndex];
        QMouseEvent release(QEvent::MouseButtonRelease, current->mapFrom(this, p), e->globalPos(), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // The tab receives an artificial release before tabLeave, so its press has ended by the
        // time listeners act on the tab.
        QApplication::sendEvent(current, &release);
        emit tabLeave(m_currentIndex);
    }
}

// The tab is not removed here; whoever handles the request decides and can call removeTabAt.
void TitleBar::removeTabRespose(YdTab *t) { emit tabCloseRequested(m_tabs.indexOf(t)); }

// ---- drops ----

bool TitleBar::acceptsDrag(const QMimeData *data) const
{
    return data && data->hasFormat(m_mimeFormat) && YdWindBase::resolveDragData(data);
}

void TitleBar::dragEnterEvent(QDragEnterEvent *e)
{
    if (!YdWindBase::isLocalDrag(e) || !acceptsDrag(e->mimeData())) {
        e->ignore();
        return;
    }
    e->setDropAction(Qt::MoveAction);
    e->accept();
    m_dropIndicator->show();
}

void TitleBar::dragMoveEvent(QDragMoveEvent *e)
{
    if (!YdWindBase::isLocalDrag(e) || !acceptsDrag(e->mimeData())) {
        e->ignore();
        return;
    }
    const QPoint p = e->pos();
    if (m_tabs.isEmpty()) {
        m_dropIndex = 0;
    } else if (p.x() < m_tabs.first()->homeRect().left()) {
        // The drop index is an insertion position, so a pinned first tab raises the lowest one
        // from 0 to 1.
        m_dropIndex = m_firstTabPinned ? 1 : 0;
    } else if (m_visibleCount > 0 && p.x() > m_tabs[m_visibleCount - 1]->homeRect().right()) {
        m_dropIndex = m_visibleCount;
    } else {
        const int a = tabAt(p.x());
        // With no tab visible tabAt finds nothing, and the drop goes to the front.
        if (a < 0)
            m_dropIndex = 0;
        else if (a == 0 && m_firstTabPinned)
            m_dropIndex = 1;
        else
            m_dropIndex = a + (p.x() > m_tabs[a]->homeRect().center().x() ? 1 : 0);
    }
    placeIndicator();
    e->setDropAction(Qt::MoveAction);
    e->accept();
}

void TitleBar::placeIndicator()
{
    int x = rowLeft() - m_tabSpacing;
    // The marker fills the gap after the tab before the insertion point. QRect::right() is the
    // last pixel inside, so a tab at 0 with width 150 puts it at 149 + 1 = 150. Position 0 uses
    // the gap left of the row.
    if (m_dropIndex > 0 && m_dropIndex - 1 < m_tabs.size())
        x = m_tabs[m_dropIndex - 1]->homeRect().right() + 1;
    m_dropIndicator->setGeometry(x, 0, m_tabSpacing, height());
    m_dropIndicator->raise();
    m_dropIndicator->show();
}

void TitleBar::dragLeaveEvent(QDragLeaveEvent *) { m_dropIndicator->hide(); }

void TitleBar::dropEvent(QDropEvent *e)
{
    // Hidden before the check, so that a refused drop leaves no marker behind.
    m_dropIndicator->hide();
    if (!YdWindBase::isLocalDrag(e) || !acceptsDrag(e->mimeData())) {
        e->ignore();
        return;
    }
    // The position comes from the last drag move. Placing the tab is left to the receiver of the
    // signal.
    emit dragIn(m_dropIndex, e->mimeData());
    e->setDropAction(Qt::MoveAction);
    e->accept();
}
