// The page side of the window: opening pages as tabs (each page once in the
// program, live views up to four and numbered), switching and closing them,
// and carrying them between windows by drag and drop.
#include "ydwindbase.h"

#include "language_text.h"
#include "model_msghelper.h"
#include "skin_paths.h"
#include "widget_dialogbase.h"
#include "titlebar.h"
#include "widget_account_lock.h"
#include "window_common.h"
#include "ydtab.h"
#include "ydwindowpage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDataStream>
#include <QDrag>
#include <QHash>
#include <QMimeData>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedWidget>

namespace {

const QString kRemotePlayback = QStringLiteral("Remote_PlayBack");
const QString kLocalPlayback = QStringLiteral("Local_PlayBack");
const QString kSmartPlayback = QStringLiteral("playback");
const QString kDeviceManagement = QStringLiteral("Device_Management");
const QString kAlarm = QStringLiteral("alarm");
const QString kRemoteSetting = QStringLiteral("Remote_Setting");
const QString kMimeFormat = QStringLiteral("tab-drag-data");
constexpr int kMaxLiveViews = 4;

YdWindowPage *hooksOf(QWidget *page) { return dynamic_cast<YdWindowPage *>(page); }

void toast(int text)
{
    if (Model_MsgHelper *helper = Model_MsgHelper::instance())
        helper->showMessage(languageText(text), false, 0, false, 3000);
}

QList<QPair<QString, bool>> &numberTable()
{
    static QList<QPair<QString, bool>> table;
    return table;
}

// Drags in flight. The payload names an entry by a per-process random tag and
// a serial number; a drop resolves it here, so no address ever leaves the
// process and a payload from another process names nothing.
struct DragEntry {
    YdWindBase::DragRecord record;
    QPointer<QWidget> page;
    bool taken = false;
};

QHash<quint64, DragEntry> &dragsInFlight()
{
    static QHash<quint64, DragEntry> drags;
    return drags;
}

quint64 processTag()
{
    static const quint64 tag = QRandomGenerator::system()->generate64() | 1;
    return tag;
}

QByteArray dragPayload(quint64 serial)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << processTag() << serial;
    return data;
}

bool parsePayload(const QMimeData *data, quint64 *serial)
{
    if (!data || !data->hasFormat(kMimeFormat))
        return false;
    const QByteArray bytes = data->data(kMimeFormat);
    if (bytes.size() != 16)
        return false;
    QDataStream in(bytes);
    quint64 tag = 0;
    in >> tag >> *serial;
    return in.status() == QDataStream::Ok && tag == processTag();
}

YdWindBase::DragRunner &dragRunner()
{
    static YdWindBase::DragRunner runner;
    return runner;
}

bool isMultiLiveView(const QWidget *page)
{
    return page->objectName() == ydwin::liveViewName() && !ydwin::deviceLoginMode();
}

} // namespace

QList<QPair<QString, bool>> YdWindBase::liveViewNumbers()
{
    QList<QPair<QString, bool>> &table = numberTable();
    if (table.isEmpty())
        for (int i = 1; i <= kMaxLiveViews; ++i)
            table.append({QString::number(i), false});
    return table;
}

void YdWindBase::releaseLiveViewNumber(const QString &number)
{
    for (auto &entry : numberTable())
        if (entry.first == number)
            entry.second = false;
}

void YdWindBase::setDragRunner(DragRunner runner) { dragRunner() = std::move(runner); }

bool YdWindBase::isLocalDrag(const QDropEvent *e)
{
    // A drag from another process has no source object here.
    return e && (e->source() || dragRunner());
}

const YdWindBase::DragRecord *YdWindBase::resolveDragData(const QMimeData *data)
{
    quint64 serial = 0;
    if (!parsePayload(data, &serial))
        return nullptr;
    auto it = dragsInFlight().find(serial);
    if (it == dragsInFlight().end() || it->taken || !it->page)
        return nullptr;
    return &it->record;
}

QWidget *YdWindBase::currentPage() const { return m_pageStack->currentWidget(); }

int YdWindBase::indexOfPageTab(QWidget *page) const
{
    for (int i = 0; i < m_titleBar->count(); ++i)
        if (m_titleBar->tabData(i).value<void *>() == page)
            return i;
    return -1;
}

bool YdWindBase::addPage(QWidget *page, const QString &iconPath, const QString &activeIconPath, const QString &title)
{
    return insertPage(0, page, iconPath, activeIconPath, title, true);
}

bool YdWindBase::insertPage(int index, QWidget *page, const QString &iconPath, const QString &activeIconPath,
                            const QString &title, bool checkLimit)
{
    if (!page)
        return false;
    bool numbered = false;
    QString number;
    if (firstMainWindow) {
        numbered = isMultiLiveView(page);
        int liveViews = 0;
        // The page may already be open in a secondary window: bring it forward.
        for (YdWindBase *w : firstMainWindow->m_secondaryWindows) {
            if (w == this)
                continue;   // looked at below, and counted once
            for (int i = 0; i < w->m_pageStack->count(); ++i) {
                QWidget *p = w->m_pageStack->widget(i);
                if (p != page && p->objectName() != page->objectName())
                    continue;
                if (p != page && isMultiLiveView(p)) {
                    ++liveViews;
                    continue;
                }
                w->raise();
                w->m_titleBar->selectPage(QVariant::fromValue(static_cast<void *>(p)));
                w->m_pageStack->setCurrentWidget(p);
                return p == page;
            }
        }
        // The limit holds for the whole program: a secondary window counts
        // the main window's live views too.
        if (this != firstMainWindow)
            for (int i = 0; i < firstMainWindow->m_pageStack->count(); ++i) {
                QWidget *p = firstMainWindow->m_pageStack->widget(i);
                if (p != page && p->objectName() == page->objectName() && isMultiLiveView(p))
                    ++liveViews;
            }
        for (int i = 0; i < m_pageStack->count(); ++i) {
            QWidget *p = m_pageStack->widget(i);
            if (p != page && p->objectName() != page->objectName())
                continue;
            if (p != page && isMultiLiveView(p)) {
                ++liveViews;
                continue;
            }
            m_titleBar->selectPage(QVariant::fromValue(static_cast<void *>(p)));
            m_pageStack->setCurrentWidget(p);
            return p == page;
        }
        if (checkLimit && liveViews >= kMaxLiveViews) {
            toast(292);
            return false;
        }
        if (numbered) {
            liveViewNumbers();
            for (auto &entry : numberTable()) {
                if (!entry.second) {
                    entry.second = true;
                    number = entry.first;
                    break;
                }
            }
        }
    }
    m_pageStack->addWidget(page);
    m_titleBar->insertTab(index, iconPath, activeIconPath, title, QVariant::fromValue(static_cast<void *>(page)),
                          numbered, number);
    m_pageStack->setCurrentWidget(page);
    return true;
}

bool YdWindBase::isLiveViewLimitReached() const
{
    int count = 0;
    auto countIn = [&count](const YdWindBase *w) {
        for (int i = 0; i < w->m_pageStack->count(); ++i)
            if (w->m_pageStack->widget(i)->objectName() == ydwin::liveViewName())
                count += ydwin::deviceLoginMode() ? 0 : 1;
    };
    if (firstMainWindow) {
        if (firstMainWindow != this)
            countIn(firstMainWindow);
        for (const YdWindBase *w : firstMainWindow->m_secondaryWindows)
            if (w != this)
                countIn(w);
    }
    countIn(this);
    return count > kMaxLiveViews - 1;
}

namespace {
template <typename F> void forEachLiveView(F f)
{
    if (!firstMainWindow)
        return;
    QList<YdWindBase *> windows = firstMainWindow->secondaryWindows();
    windows.append(firstMainWindow);
    for (YdWindBase *w : windows)
        for (int i = 0; i < w->pageStack()->count(); ++i)
            if (w->pageStack()->widget(i)->objectName() == ydwin::liveViewName())
                if (YdWindowPage *h = hooksOf(w->pageStack()->widget(i)))
                    f(h);
}
} // namespace

void YdWindBase::hideFisheyePanels() { forEachLiveView([](YdWindowPage *h) { h->hideFisheyePanel(); }); }
void YdWindBase::hideControlDialogs() { forEachLiveView([](YdWindowPage *h) { h->hideControlDialog(); }); }

// ---- switching ----

void YdWindBase::setWidget(int index)
{
    if (index < 0)
        return;
    QWidget *leaving = currentPage();
    auto *target = static_cast<QWidget *>(m_titleBar->tabData(index).value<void *>());
    // The tab row selects its current tab again after another tab closed or
    // moved, and a hot key may ask for the page shown: nothing is left then,
    // and telling the page so would stop its playback or reopen its streams.
    if (target && target == leaving)
        return;
    if (YdWindowPage *h = leaving ? hooksOf(leaving) : nullptr) {
        const QString name = leaving->objectName();
        if (name == ydwin::liveViewName() || name == kRemotePlayback || name == kLocalPlayback)
            h->setPageLeaving(true);
        if (name == ydwin::liveViewName() || name == kRemoteSetting)
            h->suspendOrResume(true);
    }
    bool smartPlaybackShown = false;
    for (int i = 0; i < m_pageStack->count(); ++i) {
        QWidget *p = m_pageStack->widget(i);
        const QString name = p->objectName();
        if (name == QLatin1String("AI_Scene") || name == QLatin1String("Face_Attendance") ||
            name == QLatin1String("Emap_View"))
            if (YdWindowPage *h = hooksOf(p))
                h->setActive(p == target);
        if (p == target) {
            m_pageStack->setCurrentWidget(p);
            pageActivated(p, index);
            smartPlaybackShown = name == kSmartPlayback;
        }
    }
    if (!smartPlaybackShown)
        for (int i = 0; i < m_pageStack->count(); ++i)
            if (m_pageStack->widget(i)->objectName() == kSmartPlayback)
                if (YdWindowPage *h = hooksOf(m_pageStack->widget(i)))
                    h->stopSmartVideo();
    QCoreApplication::processEvents();
    QWidget *shown = currentPage();
    if (YdWindowPage *h = shown ? hooksOf(shown) : nullptr) {
        const QString name = shown->objectName();
        if (name == ydwin::liveViewName() || name == kRemoteSetting)
            h->suspendOrResume(false);
        if (name == ydwin::liveViewName() || name == kRemotePlayback || name == kLocalPlayback)
            h->setPageLeaving(false);
    }
}

// ---- closing tabs ----

void YdWindBase::removeTab(int index) { removeTab(index, true); }

void YdWindBase::removeTab(int index, bool release)
{
    auto *page = static_cast<QWidget *>(m_titleBar->tabData(index).value<void *>());
    if (!page)
        return;
    if (page->objectName() == kDeviceManagement) {
        if (YdWindowPage *h = hooksOf(page)) {
            if (h->batchUpgradeRunning()) {
                auto *box = new Widget_ConfirmBox(languageText(2395));
                box->showOkPrompt();
                Dialog_Base dialog(box, languageText(45), this);
                dialog.setWindowModality(Qt::WindowModal);
                dialog.exec();
                return;
            }
            if (h->onlineViewBusy()) {
                toast(1717);
                return;
            }
        }
    }
    if (m_pageStack->indexOf(page) < 0)
        return;
    m_pageStack->removeWidget(page);
    m_titleBar->removeTabAt(index, false);
    if (release)
        emit widgetRemoved(page);
}

void YdWindBase::dockAlarmPage(QWidget *page)
{
    page->setParent(this);
    YdWindowPage *h = hooksOf(page);
    const bool hidden = h && h->alarmBarHidden();
    if (hidden)
        page->setGeometry(0, height() - 31, width(), 30);
    else
        page->setGeometry(0, height() - 230, width(), 230);
    if (h)
        h->dockedAsAlarmBar(!hidden);
    page->setVisible(true);
    emit moveAlarmBar();
}

void YdWindBase::tabClosed(QWidget *page)
{
    if (!page)
        return;
    if (page->objectName() == kAlarm) {
        // The alarm bar belongs to the main window, whichever window held its
        // tab: docked into a secondary window it would go with that window.
        YdWindBase *home = m_secondary && firstMainWindow && firstMainWindow != this ? firstMainWindow : this;
        home->dockAlarmPage(page);
        if (home != this)
            closeIfEmpty();
        return;
    }
    if (YdWindowPage *h = hooksOf(page))
        h->pageClosing();
    // A live view is closed (once, in disposePage); its own close releases it.
    disposePage(page);
    closeIfEmpty();
}

void YdWindBase::disposePage(QWidget *page)
{
    pageList.removeAll(page);
    page->setParent(nullptr);
    if (page->objectName() == ydwin::liveViewName())
        page->close();
    else
        delete page;
}

void YdWindBase::leaveMainWindowList()
{
    if (firstMainWindow && firstMainWindow != this)
        firstMainWindow->m_secondaryWindows.removeAll(this);
}

void YdWindBase::closeIfEmpty()
{
    if (!m_secondary || m_titleBar->count() > 0)
        return;
    leaveMainWindowList();
    m_closing = true;
    close();
}

// ---- secondary windows ----

void YdWindBase::setupSecondaryWindow()
{
    const QPoint cursor = QCursor::pos();
    setGeometry(cursor.x(), cursor.y(), 1280, 800);
    m_normalGeometry = geometry();
    setAttribute(Qt::WA_DeleteOnClose);
    Qt::WindowFlags flags = Qt::BypassWindowManagerHint;
    if (!ydwin::customerFlag(5))
        flags |= Qt::FramelessWindowHint;
    setWindowFlags(flags);
    m_titleBar->setFirstTabPinned(false);
    m_titleBar->trimUserMenuForSecondary();
    m_lockWidget->hideHints();
    if (firstMainWindow && firstMainWindow != this) {
        connect(firstMainWindow, &YdWindBase::mApplock, this, &YdWindBase::LockResponseBase, Qt::UniqueConnection);
        connect(firstMainWindow, &YdWindBase::mAppUnlock, this, &YdWindBase::UnlockResponseBase,
                Qt::UniqueConnection);
    }
}

void YdWindBase::closeSecondaryWindow()
{
    releaseSecondaryPages();
    close();
}

void YdWindBase::releaseSecondaryPages()
{
    while (m_pageStack->count() > 0) {
        QWidget *page = m_pageStack->widget(0);
        if (page->objectName() == kAlarm && firstMainWindow && firstMainWindow != this) {
            leaveMainWindowList();
            m_pageStack->removeWidget(page);
            page->setParent(firstMainWindow);
            firstMainWindow->insertPage(firstMainWindow->m_titleBar->currentIndex() + 1, page,
                                        imagePath(QStringLiteral("home/Header/AlarmTab")),
                                        imagePath(QStringLiteral("home/Header/AlarmTab_on")), languageText(4), false);
            emit firstMainWindow->RestoreClickedAlarm();
            break;
        }
        m_pageStack->removeWidget(page);
        disposePage(page);
    }
    leaveMainWindowList();
    m_closing = true;
}

// ---- drag and drop of tabs ----

void YdWindBase::dragWidget(int index)
{
    m_dragRecord = DragRecord();
    m_dragRecord.iconPath = m_titleBar->tabIconPath(index);
    m_dragRecord.activeIconPath = m_titleBar->tabActiveIconPath(index);
    m_dragRecord.title = m_titleBar->tabTitle(index);
    auto *page = static_cast<QWidget *>(m_titleBar->tabData(index).value<void *>());
    if (!page)
        return;
    // A live view the operator named keeps its name in the window it goes to.
    const QString named = m_titleBar->customNameOfPage(page);
    if (page->objectName() == ydwin::liveViewName() && !named.isEmpty())
        m_dragRecord.title = named;
    YdWindowPage *h = hooksOf(page);
    const QString name = page->objectName();
    if (name == ydwin::liveViewName() && h)
        h->setDragState(true);
    if (name == kRemotePlayback && h && h->smartPlaybackCurrent()) {
        toast(1262);
        return;
    }
    if (name == kAlarm)
        emit setAlarmEvent(true);
    m_dragRecord.page = page;
    m_titleBar->setMimeFormat(kMimeFormat);

    if (name == kDeviceManagement && h && h->onlineViewBusy()) {
        toast(2415);
        return;
    }

    static quint64 serial = 0;
    const quint64 id = ++serial;
    DragEntry entry;
    entry.record = m_dragRecord;
    entry.page = page;
    dragsInFlight().insert(id, entry);

    auto *drag = new QDrag(this);
    QPixmap picture = page->grab();
    if (!picture.isNull())
        drag->setPixmap(picture.scaledToHeight(400));
    auto *mime = new QMimeData;
    mime->setData(kMimeFormat, dragPayload(id));
    drag->setMimeData(mime);

    if (m_pageStack->indexOf(page) >= 0) {
        m_pageStack->removeWidget(page);
        m_titleBar->removeTabAt(index, true);
    }
    // The window may empty itself here; it is deleted only once the drag has
    // returned to the outer event loop, so this function may go on.
    closeIfEmpty();

    if (dragRunner())
        dragRunner()(drag);
    else
        drag->exec(Qt::MoveAction);
    drag->deleteLater();
    const bool taken = dragsInFlight().value(id).taken;
    dragsInFlight().remove(id);
    if (taken)
        return;
    // Dropped nowhere (or refused): the page gets a window of its own at the cursor.
    if (!entry.page)
        return;
    auto *w = new YdWindBase(nullptr, 1);
    w->setupSecondaryWindow();
    if (firstMainWindow)
        firstMainWindow->m_secondaryWindows.append(w);
    page->setParent(w);
    w->insertPage(0, page, m_dragRecord.iconPath, m_dragRecord.activeIconPath, m_dragRecord.title, true);
    if (name == kRemotePlayback && page->metaObject()->indexOfSlot("windowBaseMoveRes()") >= 0) {
        if (firstMainWindow)
            disconnect(firstMainWindow, SIGNAL(windowBaseMove()), page, SLOT(windowBaseMoveRes()));
        connect(w, SIGNAL(windowBaseMove()), page, SLOT(windowBaseMoveRes()), Qt::UniqueConnection);
    }
    // A live view that found no bar leaves the drag state too, in its new window.
    if (name == ydwin::liveViewName() && h) {
        h->setDragState(false);
        h->attachFloatingParts(w);
    }
    // Keep the new window on the screen under the cursor.
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect r = screen->availableGeometry().adjusted(0, 0, -3, -3);
        if (!r.contains(w->geometry().topLeft()))
            w->move(qMin(w->x(), r.right()), qMin(w->y(), r.bottom()));
        w->setNormalGeometry(w->geometry());
    }
    if (!firstMainWindow || firstMainWindow->isVisible())
        w->show();
}

void YdWindBase::dragInWindow(int index, const QMimeData *dragData)
{
    quint64 serial = 0;
    if (!parsePayload(dragData, &serial))
        return;
    auto it = dragsInFlight().find(serial);
    if (it == dragsInFlight().end() || it->taken || !it->page)
        return;
    const DragRecord record = it->record;
    QWidget *page = record.page;
    YdWindowPage *h = hooksOf(page);
    const QString name = page->objectName();
    if (name == ydwin::liveViewName() && h) {
        h->setDragState(false);
        h->attachFloatingParts(this);
    }
    if (name == kRemotePlayback) {
        if (h && h->smartPlaybackCurrent()) {
            toast(1262);
            return;
        }
        if (page->metaObject()->indexOfSlot("windowBaseMoveRes()") >= 0)
            connect(this, SIGNAL(windowBaseMove()), page, SLOT(windowBaseMoveRes()), Qt::UniqueConnection);
    }
    if (name == QLatin1String("Face_Attendance"))
        QCoreApplication::postEvent(page, new QResizeEvent(QSize(-1, -1), QSize(-1, -1)));
    if (name == kAlarm)
        emit setAlarmEvent(false);
    it->taken = true;
    page->setParent(this);
    insertPage(index, page, record.iconPath, record.activeIconPath, record.title, false);
}
