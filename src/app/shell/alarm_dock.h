#pragma once
// The alarm dock along the bottom edge of the main window: the alarm bar on
// top and the live alarm list below it. Collapsed it is the 30-pixel bar
// one pixel above the bottom edge; expanded 230 pixels with the list; the
// bar's maximise button moves it into a tab of the window, and closing that
// tab docks it again as the bar's state says.

#include "ydbasetoolbox.h"
#include "ydwindowpage.h"

#include <QPointer>

class QAbstractItemModel;
class QSortFilterProxyModel;
class QTableView;
class Widget_StatusBar;
class Widget_Alarm_Event;
class YdWindBase;
struct StatusBarHooks;

class AlarmDock : public YdDockWidget, public YdWindowPage {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 30;
    static constexpr int kExpandedHeight = 230;

    // `events`: the live alarm list's event model (may be set later).
    AlarmDock(YdWindBase *window, QAbstractItemModel *events, const StatusBarHooks &hooks);
    ~AlarmDock() override;

    Widget_StatusBar *bar() const { return m_bar; }
    QTableView *list() const { return m_list; }
    Widget_Alarm_Event *eventPage() const { return m_page; }
    void setEventModel(QAbstractItemModel *events);
    bool isInTab() const { return m_inTab; }

    // Keeps the dock on the window's bottom edge (its bottom on the edge),
    // full width, its height unchanged (window resize).
    void placeAtBottom();

    // YdWindowPage: the dock docked again after its tab closed.
    bool alarmBarHidden() const override;
    void dockedAsAlarmBar(bool listShown) override;

public slots:
    // The bar's hide button: collapsed (true) or expanded (false).
    void btnHideClicked(bool status);
    // The bar's maximise button (and F6): the dock becomes a tab.
    void btnMaxClicked();
    // The bar's restore button: the tab closes and the dock docks again.
    void btnRestoreClicked();
    // The bar's clear button: the live alarm list empties.
    void btnClearClicked();
    void btnAlarmSoundClicked(bool bopen);
    void btnAlarmPopupClicked(bool bopen);
    // The base: the alarm tab is being dragged (true) or lands (false).
    void setAlarmEventSlot(bool b);

signals:
    // The dock moved: the main window places what hangs off its corner.
    void positionChanged();

private:
    QPointer<YdWindBase> m_window;
    Widget_StatusBar *m_bar = nullptr;
    QTableView *m_list = nullptr;
    // The alarm event page around the list (null for a bare event model),
    // and what the dock shows below the bar: the page or the list.
    Widget_Alarm_Event *m_page = nullptr;
    QWidget *m_bottom = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    bool m_inTab = false;
};
