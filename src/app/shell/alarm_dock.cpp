#include "alarm_dock.h"
#include "alarmcustomerflags.h"

#include "alarm_tablemodel.h"
#include "deviceiteminfo.h"
#include "yddevparamwrap.h"
#include "widget_alarm_event.h"
#include "ydalarmeventmodel.h"
#include "devmsgdistributor.h"
#include "language_text.h"
#include "model_servicelocator.h"
#include "skin_paths.h"
#include "titlebar.h"
#include "widget_statusbar.h"
#include "ydclientsvgpushbtn.h"
#include "ydproxies.h"
#include "ydwindbase.h"

#include <QHeaderView>
#include <QTableView>

AlarmDock::AlarmDock(YdWindBase *window, QAbstractItemModel *events, const StatusBarHooks &hooks)
    : YdDockWidget(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("alarm"));
    // Auto-hide off and the list collapsed at start.
    m_bar = new Widget_StatusBar(false, true, nullptr, hooks);
    alarm_tablemodel *alarms = alarm_tablemodel::existing();
    if (alarms && events && alarms->eventModel() == events) {
        // The program's live alarm list: the alarm event page, docked.
        // In device-login mode the page shows what the logged-in device has.
        AlarmEventPageHooks hooks;
        hooks.deviceHasAlarmInput = [] {
            DeviceIteminfo *d = Model_ServiceLocator::deviceLoginItem();
            return d && d->paramWrap() && d->paramWrap()->hasAlarmInput();
        };
        hooks.deviceShowsVideoException = [] {
            DeviceIteminfo *d = Model_ServiceLocator::deviceLoginItem();
            return d && !d->isIpc() && !(d->paramWrap() && d->paramWrap()->lowTypeGroupFlag);
        };
        // The customer builds hide some of the type boxes.
        const AlarmCustomerFlags f = alarmCustomerFlags();
        AlarmEventPageOptions options;
        options.hideVideoAndIntelligent = f.customerMivra;
        options.hideIoVideoThermal = f.customerKoral;
        options.hidePirThermal = f.customerDorvel;
        m_page = new Widget_Alarm_Event(nullptr, alarms, hooks, options);
        m_page->setMaximized(false);
        m_list = m_page->tableView();
        m_proxy = m_page->proxy();
        m_bottom = m_page;
    } else {
        m_list = new QTableView;
        m_list->setObjectName(QStringLiteral("alarmList"));
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->verticalHeader()->hide();
        m_list->horizontalHeader()->setStretchLastSection(true);
        m_proxy = new YdAlarmEventProxy(this);
        m_list->setModel(m_proxy);
        setEventModel(events);
        m_bottom = m_list;
    }
    setTopWidget(m_bar);
    setBottomWidget(m_bottom);
    m_bottom->hide();
    if (window)
        setGeometry(0, window->height() - kBarHeight - 1, window->width(), kBarHeight);

    // The dock reports the mouse entering (false) and leaving (true); the bar
    // acts on it only while its auto-hide is on.
    connect(this, &YdDockWidget::hide, m_bar, &Widget_StatusBar::setAutoHide);
    connect(m_bar, &Widget_StatusBar::HideClicked, this, &AlarmDock::btnHideClicked);
    connect(m_bar, &Widget_StatusBar::MaxClicked, this, &AlarmDock::btnMaxClicked);
    connect(m_bar, &Widget_StatusBar::RestoreClicked, this, &AlarmDock::btnRestoreClicked);
    connect(m_bar, &Widget_StatusBar::ClearClicked, this, &AlarmDock::btnClearClicked);
    connect(m_bar, &Widget_StatusBar::AlarmSoundClicked, this, &AlarmDock::btnAlarmSoundClicked);
    connect(m_bar, &Widget_StatusBar::AlarmPopupClicked, this, &AlarmDock::btnAlarmPopupClicked);
    // Alarm starts reaching the list show on the bar while the list is
    // collapsed.
    if (auto *m = qobject_cast<YdAlarmEventModel *>(events))
        connect(m, &YdAlarmEventModel::addAlarm, m_bar, [this](alarm_modelitem *row, alarm_modelitem *) {
            if (row && row->state == 1)
                m_bar->noteNewAlarm();
        });
    if (window) {
        connect(window, &YdWindBase::setAlarmEvent, this, &AlarmDock::setAlarmEventSlot);
        connect(window, &YdWindBase::RestoreClickedAlarm, this, &AlarmDock::btnRestoreClicked);
    }
}

AlarmDock::~AlarmDock() = default;

void AlarmDock::setEventModel(QAbstractItemModel *events)
{
    m_proxy->setSourceModel(events);
    // The event model reads its checked rows in the view's order.
    if (auto *m = qobject_cast<YdAlarmEventModel *>(events))
        m->setProxy(m_proxy);
}

void AlarmDock::placeAtBottom()
{
    if (!m_window || m_inTab)
        return;
    // Flush with the bottom edge whatever the state: only the collapse
    // itself leaves its one-pixel gap.
    const int h = height();
    setGeometry(0, m_window->height() - h, m_window->width(), h);
}

void AlarmDock::btnHideClicked(bool status)
{
    if (!m_window)
        return;
    const int w = m_window->width();
    const int h = m_window->height();
    if (status) {
        setGeometry(0, h - kBarHeight - 1, w, kBarHeight);
        m_bottom->hide();
    } else {
        setGeometry(0, h - kExpandedHeight, w, kExpandedHeight);
        m_bottom->show();
    }
    emit positionChanged();
}

void AlarmDock::btnMaxClicked()
{
    if (!m_window || m_inTab)
        return;
    m_bar->setMaxButtonsVisible(false);
    m_bar->setMaximized(true);
    m_bottom->show();
    if (m_page)
        m_page->setMaximized(true);
    m_inTab = true;
    const int at = m_window->titleBar() ? m_window->titleBar()->currentIndex() + 1 : 0;
    if (!m_window->insertPage(at, this, imagePath(QStringLiteral("home/Header/AlarmTab")),
                              imagePath(QStringLiteral("home/Header/AlarmTab_on")), languageText(4), true)) {
        // Refused (live-view limit): the dock stays where it was.
        m_inTab = false;
        dockedAsAlarmBar(!m_bar->isListHidden());
        return;
    }
    emit positionChanged();
}

void AlarmDock::btnRestoreClicked()
{
    if (!m_window || !m_inTab)
        return;
    // Closing the alarm tab docks the page again (the window calls
    // dockedAsAlarmBar).
    if (TitleBar *t = m_window->titleBar())
        t->RestoreAlarm();
}

bool AlarmDock::alarmBarHidden() const { return m_bar->isListHidden(); }

void AlarmDock::dockedAsAlarmBar(bool listShown)
{
    m_inTab = false;
    m_bar->setMaxButtonsVisible(true);
    m_bar->setMaximized(false);
    if (m_page)
        m_page->setMaximized(false);
    m_bottom->setVisible(listShown);
    raise();
}

void AlarmDock::btnClearClicked()
{
    if (alarm_tablemodel *list = alarm_tablemodel::existing())
        list->clearAll();
    if (m_page)
        m_page->updateDetails(nullptr);
}

void AlarmDock::btnAlarmSoundClicked(bool bopen)
{
    if (DevMsgDistributor *d = Model_ServiceLocator::devMsgDistributor())
        d->setSoundEnabled(bopen);
}

void AlarmDock::btnAlarmPopupClicked(bool bopen)
{
    if (DevMsgDistributor *d = Model_ServiceLocator::devMsgDistributor())
        d->setPopupEnabled(bopen);
}

void AlarmDock::setAlarmEventSlot(bool b) { m_bar->restoreButton()->setVisible(!b); }
