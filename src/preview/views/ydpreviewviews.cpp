/*
 * Connects a live page with its saved views and runs the tour over a plan's views. A tour step
 * goes from showView, which stops the cells, through the page's worker queue to stepOpened and
 * openOnWall; then openCruiseForViewOver starts the dwell, and its end in checkDwell and onTimeOut
 * leads to the next showView. Queued callbacks carry the value m_run had when they were posted and
 * do nothing if it has changed since. The tour keeps ids instead of pointers, because plans and
 * views may change while it waits. The shared run counts record how many tours use a plan.
 */
#include "ydpreviewviews.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "previewenv.h"
#include "previewtreelist.h"
#include "previewvideoframe.h"
#include "skin_paths.h"
#include "widget_dialogbase.h"
#include "yd_clock.h"
#include "ydcruiseplans.h"
#include "ydpreview.h"
#include "ydtreeviewmodel.h"
#include "ydvideoscreen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
YdPreviewEnv *pageEnv() { return YdPreviewEnv::instance(); }
// Stands for "no plan" both as m_runPlanId and as the data of the selector's placeholder entry, so
// one comparison covers both.
constexpr qint64 kNoPlan = -1;
} // namespace

void YdPreviewViews::install()
{
    // The hook keeps no pointer to the new object: the page is its parent and deletes it, and of()
    // finds it again among the page's children.
    YdPreview::setViewsHook([](YdPreview *page) {
        if (!pageEnv()->deviceLoginMode())
            new YdPreviewViews(page);
    });
}

YdPreviewViews *YdPreviewViews::of(YdPreview *page) { return page ? page->findChild<YdPreviewViews *>() : nullptr; }

YdPreviewViews::YdPreviewViews(YdPreview *page) : QObject(page), m_page(page)
{
    setObjectName(QStringLiteral("YdPreviewViews"));
    YdVideoScreen *wall = page->wall();

    // The view tree: the side panel's page after the device tree.
    m_tree = new previewtreelist(page->leftPanel());
    page->addLeftPage(languageText(2562), m_tree);
    connect(m_tree, &previewtreelist::openview, this, &YdPreviewViews::openViewDbClick);
    // The wall reports only an id, which may no longer belong to an item; openViewDbClick accepts
    // the null that results.
    connect(wall, &YdVideoScreen::openViewPreview, this,
            [this](quint64 id) { openViewDbClick(ydTreeViewModel::instance()->itemById(qint64(id))); });

    // Tour and save-view buttons beside the tour selector.
    auto *bar = qobject_cast<QHBoxLayout *>(page->controlBar()->layout());
    // Taken once, before the buttons are inserted, so the sequence becomes selector, tour button,
    // save button.
    const int at = bar->indexOf(page->tourSelector()) + 1;
    auto barButton = [page](const char *name, int text, const char *icon) {
        auto *b = new QToolButton(page->controlBar());
        b->setObjectName(QLatin1String(name));
        b->setToolTip(languageText(text));
        b->setText(languageText(text));
        // As the other control bar buttons: their short texts show until
        // the skin has pictures for them, then the picture alone with the
        // text as its tip (the bar leaves a button too little room for
        // "Save view").
        QPixmap picture(imagePath(QLatin1String(icon)));
        // A picture at least twice as wide as high, and an exact multiple of its height, is taken
        // as a strip of square states, of which the first is used. 96 x 24 gives a 24 x 24 icon,
        // while 24 x 24 or 40 x 24 stays whole.
        if (!picture.isNull() && picture.height() > 0 && picture.width() >= 2 * picture.height() &&
            picture.width() % picture.height() == 0)
            picture = picture.copy(0, 0, picture.height(), picture.height());
        b->setIcon(picture.isNull() ? QIcon() : QIcon(picture));
        b->setToolButtonStyle(picture.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        if (!picture.isNull())
            b->setIconSize(QSize(24, 24));
        b->setMinimumSize(48, 48);
        return b;
    };
    m_btnTour = barButton("m_pBtnAutoSwitchScreen",
                          pageEnv()->buildOption(PreviewBuildOption::AutoOpenFirstDevice) ? 630 : 812,
                          "preview/auto-switch-screen");
    m_btnTour->setCheckable(true);
    m_btnSaveView = barButton("m_pBtnSaveView", 961, "preview/SaveView");
    bar->insertWidget(at, m_btnTour);
    bar->insertWidget(at + 1, m_btnSaveView);
    m_btnTour->setVisible(!pageEnv()->buildOption(PreviewBuildOption::HideViewTour));
    connect(m_btnTour, &QToolButton::clicked, this, &YdPreviewViews::OnSwitchBtnClick);
    connect(m_btnSaveView, &QToolButton::clicked, this, &YdPreviewViews::OnAddViewClicked);

    // The selector lists the plans of the registry and follows its changes.
    YdCruisePlans *plans = YdCruisePlans::instance();
    QComboBox *selector = page->tourSelector();
    selector->clear();
    for (YdCruisePlan *plan : plans->plans) {
        selector->addItem(plan->Name, plan->ID);
        cruisePlanRunCounts().insert(plan->ID, 0);
    }
    // The placeholder keeps the selector from being empty, and its data makes selectedPlanId()
    // report no plan.
    if (plans->plans.isEmpty())
        selector->addItem(languageText(155), kNoPlan);
    connect(plans, &YdCruisePlans::planOPReq, this, &YdPreviewViews::OnPlanOPRsp);

    // The wall's signal that a view's delayed opening is over is what starts the dwell for views
    // that have channels.
    connect(wall, &YdVideoScreen::DelayOpenViewOverSig, this, &YdPreviewViews::openCruiseForViewOver);
    connect(page, &YdPreview::stopAllRequested, this, [this] {
        if (m_running)
            stopTour();
    });
    connect(page, &YdPreview::suspendRequested, this, &YdPreviewViews::onSuspend);
    // Single shot, because checkDwell decides each time whether to arm it again.
    m_dwellTimer.setSingleShot(true);
    connect(&m_dwellTimer, &QTimer::timeout, this, &YdPreviewViews::checkDwell);
}

// Gives back only the run count, so that the plan does not stay marked as used. The page owns this
// object and may itself be in destruction, which is why stopTour, with its calls to the page and
// wall, is not used.
YdPreviewViews::~YdPreviewViews()
{
    if (m_running) {
        int &count = cruisePlanRunCounts()[m_runPlanId];
        count = std::max(0, count - 1);
    }
}

// setChecked does not emit clicked, so setting the state from code does not come back into
// OnSwitchBtnClick.
void YdPreviewViews::setTourIcon(bool running)
{
    m_btnTour->setChecked(running);
    m_btnTour->setIcon(
        QIcon(imagePath(running ? QStringLiteral("preview/TourStop") : QStringLiteral("preview/auto-switch-screen"))));
}

qint64 YdPreviewViews::selectedPlanId() const
{
    QComboBox *s = m_page ? m_page->tourSelector() : nullptr;
    return s && s->currentIndex() >= 0 ? s->currentData().toLongLong() : kNoPlan;
}

// ---- views of the view tree -----------------------------------------------------

void YdPreviewViews::OnAddViewClicked()
{
    auto *item = new ydTreeItem;
    item->ScreenIndex = m_page->currentLayoutIndex();
    m_page->wall()->collectViewChannels(item->channels);
    m_tree->addoralter(item, 2);
}

// A tour owns the wall, so opening a view by hand is refused while one runs. Folders and null
// items are ignored before anything is stopped, which leaves the wall untouched.
void YdPreviewViews::openViewDbClick(ydTreeItem *item)
{
    if (m_running) {
        pageEnv()->showMessage(languageText(1195), false);
        return;
    }
    if (!item || item->type == ydTreeItem::Folder)
        return;
    m_page->wall()->stopAllPreview();
    m_page->setSoundButtonOff();
    // The id is captured instead of the item, which may be gone by the time the callback runs.
    // With two quick openings, the first holds run 5 and the second raises m_run to 6, so the
    // first finds a mismatch and only the second view opens.
    const qint64 id = item->ID;
    QPointer<YdPreviewViews> self(this);
    const quint64 run = ++m_run;
    m_page->postBehindWorker([self, id, run] {
        // A later opening replaces this one.
        if (self && self->m_run == run)
            self->openViewById(id);
    });
}

void YdPreviewViews::openViewById(qint64 id)
{
    // The view may have been deleted while the stops ran.
    ydTreeItem *item = ydTreeViewModel::instance()->itemById(id);
    if (!item || !m_tree->containsItem(item) || m_running)
        return;
    openOnWall(item->ScreenIndex, item->channels);
}

// Shared by hand-opened views and tour steps. The map's key is the cell index and its value the
// pair of channel id and stream code. Channels that are unknown or that the user may not watch are
// skipped, leaving their cells empty. The layout switches even if no request remains, and only the
// return value tells the caller so.
bool YdPreviewViews::openOnWall(int screenIndex, const ViewChannelMap &channels)
{
    QList<ViewCellRequest> requests;
    for (auto it = channels.cbegin(); it != channels.cend(); ++it) {
        ydChannelData *ch = pageEnv()->findChannelById(it.value().first);
        if (!ch || !pageEnv()->may(PreviewRight::LiveView, ch))
            continue;
        // The stored code is bounded: anything but main, sub or third
        // stream leaves the channel to the live default.
        const quint64 stream = it.value().second;
        ViewCellRequest r;
        // Codes 0 to 2 are set both on the request and on the channel; for a larger one, such as
        // 7, the request keeps its default.
        if (stream <= 2) {
            r.streamType = int(stream);
            ydpreview::setStreamType(ch, r.streamType);
        }
        r.channel = ch;
        r.cellIndex = int(it.key());
        DeviceIteminfo *d = pageEnv()->deviceOfChannel(ch);
        r.p2p = d && d->isP2pLogin();
        requests << r;
    }
    // The layout must come first, since the cell indexes of the requests refer to the view's own
    // layout.
    m_page->switchScreenLayout(screenIndex);
    m_page->wall()->openChannelsAt(requests);
    return !requests.isEmpty();
}

// ---- tours ------------------------------------------------------------------------

void YdPreviewViews::OnPlanOPRsp(qint64 id, const QString &name, int op)
{
    QComboBox *selector = m_page ? m_page->tourSelector() : nullptr;
    if (!selector)
        return;
    if (op == 0) {
        if (selector->count() == 1 && selector->itemData(0).toLongLong() == kNoPlan) {
            selector->removeItem(0);
            if (!cruisePlanRunCounts().isEmpty())
                cruisePlanRunCounts().erase(cruisePlanRunCounts().begin());
        }
        selector->addItem(name, id);
        cruisePlanRunCounts().insert(id, 0);
        return;
    }
    const int at = selector->findData(id);
    if (op == 1) {
        if (at >= 0)
            selector->setItemText(at, name);
        return;
    }
    if (at >= 0)
        selector->removeItem(at);
    // Removing the last plan brings the placeholder back, as the constructor does for an empty
    // registry.
    if (selector->count() == 0)
        selector->addItem(languageText(155), kNoPlan);
}

// One button starts and stops. Starting locks the selector and the layout button, counts the plan
// as in use and copies its view ids before the first step is requested.
void YdPreviewViews::OnSwitchBtnClick()
{
    if (m_running) {
        stopTour();
        return;
    }
    YdVideoScreen *wall = m_page->wall();
    for (PreviewVideoFrame *c : wall->cells())
        if (PreviewVideoFrame::isInstantPlaybackOpen(c, true)) {
            pageEnv()->showMessage(languageText(1188), false);
            // The click already pressed the checkable button: no tour runs.
            setTourIcon(false);
            return;
        }
    m_running = true;
    m_paused = false;
    // Voids a hand-opened view still waiting in the queue, which would otherwise replace the
    // tour's first view.
    ++m_run;
    wall->setTourRunning(true);
    m_page->tourSelector()->setEnabled(false);
    setTourIcon(true);
    const qint64 planId = selectedPlanId();
    // Undone by hand rather than through stopTour, because no run has been counted yet and
    // m_runPlanId has not been set.
    if (planId == kNoPlan) {
        askConfirm(languageText(816), languageText(309), m_page);
        m_running = false;
        wall->setTourRunning(false);
        m_page->tourSelector()->setEnabled(true);
        stopDwell();
        setTourIcon(false);
        return;
    }
    m_runPlanId = planId;
    m_viewIds.clear();
    if (YdCruisePlan *plan = YdCruisePlans::instance()->planById(planId))
        for (YdView *v : plan->views)
            m_viewIds << v->ID;
    // Counted before the test for an empty plan, so that the decrement in stopTour always has its
    // matching increment.
    if (cruisePlanRunCounts().contains(planId))
        ++cruisePlanRunCounts()[planId];
    else
        cruisePlanRunCounts().insert(planId, 1);
    if (m_viewIds.isEmpty()) {
        stopTour();
        return;
    }
    if (QWidget *b = m_page->barButton(QStringLiteral("m_pBtnLayout")))
        b->setEnabled(false);
    m_index = 0;
    showView(m_viewIds.first());
}

// Undoes what the start set up, including the lock on the selector and the layout button. The
// changed m_run disarms steps still in the queue.
void YdPreviewViews::stopTour()
{
    m_running = false;
    m_paused = false;
    ++m_run;
    YdVideoScreen *wall = m_page->wall();
    wall->setTourRunning(false);
    wall->stopDelayedOpen();
    m_page->tourSelector()->setEnabled(true);
    if (QWidget *b = m_page->barButton(QStringLiteral("m_pBtnLayout")))
        b->setEnabled(true);
    stopDwell();
    setTourIcon(false);
    // Must come before m_runPlanId is reset, as that names the count to lower. find() avoids
    // creating an entry for a plan that has none, and the count never drops below zero.
    auto it = cruisePlanRunCounts().find(m_runPlanId);
    if (it != cruisePlanRunCounts().end() && it.value() > 0)
        --it.value();
    m_runPlanId = kNoPlan;
    m_currentViewId = 0;
}

// The pending dwell is cancelled first, so the old view's timer cannot fire during the change.
// Unlike a hand opening this does not raise m_run: a step belongs to the run that is already
// going.
void YdPreviewViews::showView(qint64 viewId)
{
    stopDwell();
    m_page->wall()->stopAllPreview();
    m_page->setSoundButtonOff();
    QPointer<YdPreviewViews> self(this);
    const quint64 run = m_run;
    m_page->postBehindWorker([self, viewId, run] {
        if (self && self->m_run == run)
            self->stepOpened(viewId);
    });
}

void YdPreviewViews::stepOpened(qint64 viewId)
{
    if (!m_running || m_paused)
        return;
    // The plan the tour started with (the selector is locked meanwhile).
    YdCruisePlan *plan = m_runPlanId == kNoPlan ? nullptr : YdCruisePlans::instance()->planById(m_runPlanId);
    if (!plan) {
        stopTour();
        return;
    }
    // If openOnWall requested at least one channel, the dwell waits for the wall's signal;
    // otherwise no such signal is due and it is started directly.
    if (YdView *view = plan->viewById(viewId)) {
        m_currentViewId = viewId;
        // A view without channels (or with none left) still keeps its dwell.
        if (!openOnWall(view->ScreenIndex, view->channels))
            openCruiseForViewOver();
        return;
    }
    // The plan changed meanwhile: go on with its current views.
    m_viewIds.clear();
    for (YdView *v : plan->views)
        m_viewIds << v->ID;
    if (m_viewIds.isEmpty()) {
        stopTour();
        return;
    }
    // The list may have become shorter: with m_index at 3 and three views left, the valid indexes
    // end at 2, so the tour begins again at 0.
    if (m_index >= m_viewIds.size())
        m_index = 0;
    showView(m_viewIds.at(m_index));
}

// Queued once more so that the dwell begins behind the work already waiting. The state is checked
// again on arrival, since the tour may have stopped or paused and the plan may have changed in
// between.
void YdPreviewViews::openCruiseForViewOver()
{
    if (!m_running || m_paused)
        return;
    QPointer<YdPreviewViews> self(this);
    const quint64 run = m_run;
    m_page->postBehindWorker([self, run] {
        if (!self || self->m_run != run || !self->m_running || self->m_paused)
            return;
        YdCruisePlan *plan = YdCruisePlans::instance()->planById(self->m_runPlanId);
        YdView *view = plan && self->m_index < self->m_viewIds.size() ? plan->viewById(self->m_viewIds.at(self->m_index))
                                                                     : nullptr;
        if (view)
            self->startDwell(view->Time);
    });
}

// A negative time counts as 0. The due time on the program's clock is what decides; the timer
// merely wakes checkDwell, so 10 seconds means a due time 10000 ms ahead.
void YdPreviewViews::startDwell(int seconds)
{
    const qint64 ms = qint64(std::max(0, seconds)) * 1000;
    m_dwellDueMs = yd::Clock::instance().monotonicMs() + ms;
    m_dwellTimer.start(int(ms));
}

// A due time of 0 means no dwell is running, which checkDwell relies on to ignore a late or
// outside call.
void YdPreviewViews::stopDwell()
{
    m_dwellTimer.stop();
    m_dwellDueMs = 0;
}

void YdPreviewViews::checkDwell()
{
    if (!m_running || m_paused || m_dwellDueMs == 0)
        return;
    // The timer and the program's clock need not agree. If the timer fires with 40 ms left on the
    // clock, it is armed again for those 40 ms instead of ending the view early.
    const qint64 left = m_dwellDueMs - yd::Clock::instance().monotonicMs();
    if (left > 0) {
        m_dwellTimer.start(int(left));
        return;
    }
    onTimeOut();
}

void YdPreviewViews::onTimeOut()
{
    stopDwell();
    // Also protects the modulo below from a division by zero.
    if (m_viewIds.isEmpty())
        return;
    // Wraps around at the end: with three views, index 2 is followed by 0. A plan with a single
    // view opens that view again after each dwell.
    m_index = (m_index + 1) % m_viewIds.size();
    showView(m_viewIds.at(m_index));
}

// Leaving the page pauses the tour without ending it, so m_running, the run count and the locked
// controls stay as they are. Raising m_run discards queued steps. On return the view at m_index is
// opened anew and gets its full dwell, not the rest of the old one.
void YdPreviewViews::onSuspend(bool leaving)
{
    if (!m_running)
        return;
    if (leaving) {
        m_paused = true;
        ++m_run;
        stopDwell();
        m_page->wall()->stopDelayedOpen();
        return;
    }
    m_paused = false;
    if (m_index < m_viewIds.size())
        showView(m_viewIds.at(m_index));
}
