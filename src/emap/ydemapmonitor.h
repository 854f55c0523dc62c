#pragma once
// The map monitor: the map tree, the read-only map views (the picture map
// and, when online maps are on, the two online maps), a small live-video
// wall beside them and a counter of the alarms received. Every alarm of a
// channel placed on a map makes the channel's marker blink; the operator
// narrows the kinds shown through the alarm filter, and may let the wall's
// video windows float over the map.

#include "ydemapsmodel.h"

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QWidget>

class Dialog_emap_FilterAlarm;
class PreviewVideoFrameForEmap;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSortFilterProxyModel;
class QStackedWidget;
class QTreeView;
class YdBaseToolBox;
class YdDockSideBar;
class YdEditEmapWidget;
class YdEmap;
class YdEmapObject;
class YdEmapTreeModel;
class YdEmapVideoScreen;
class alarm_modelitem;
class alarm_tablemodel;
class ydChannelData;
class ydCustomTreeWidget;
class ydTreeModel;

namespace yd::onlinemaps {
class View;
}

class YdEmapMonitor : public QWidget {
    Q_OBJECT
public:
    // `maps` and `emapTree` are the program's shared map model and map tree;
    // `alarms` the live alarm list (the program's when null).
    YdEmapMonitor(YdEMapsModel *maps, YdEmapTreeModel *emapTree, alarm_tablemodel *alarms = nullptr,
                  QWidget *parent = nullptr);
    ~YdEmapMonitor() override;

    void openEmap(YdEmap *map);
    // Shows or hides the video windows floating over the map (the page hides
    // them while another tab or page is shown).
    void setOverlapWindowsVisible(bool visible);

    // Every alarm kind the monitor can be told about.
    static QList<int> allAlarmKinds();

    // For the page and the tests.
    int alarmCount() const { return m_alarmCount; }
    QList<int> passingKinds() const { return m_passingKinds; }
    QMap<int, bool> filterStates() const { return m_filterStates; }
    QList<PreviewVideoFrameForEmap *> floatingWindows() const { return m_floating; }
    YdEditEmapWidget *pictureView() const { return m_pictureView; }
    // The online view of kind 1 or 2; null while online maps are off or
    // their module cannot be opened.
    yd::onlinemaps::View *onlineView(int kind) const;
    YdEmapVideoScreen *videoWall() const { return m_wall; }
    QTreeView *treeView() const { return m_treeView; }
    ydCustomTreeWidget *treePanel() const { return m_treePanel; }
    YdDockSideBar *sideBar() const { return m_sideBar; }
    QStackedWidget *mapStack() const { return m_stackedWidget; }
    QStackedWidget *rightStack() const { return m_rightStackedWidget; }
    QLabel *alarmCounter() const { return m_pAlarmCount; }
    QPushButton *filterButton() const { return m_btnFilter; }
    QPushButton *clearButton() const { return m_btnClear; }
    QPushButton *overlapButton() const { return m_btnOverLap; }
    QRadioButton *liveVideoYes() const { return m_btnYes; }
    QRadioButton *liveVideoNo() const { return m_btnNo; }
    QCheckBox *autoSwitchBox() const { return m_bChkautoAlarm; }
    QCheckBox *cameraBox() const { return m_btnIPC; }
    QCheckBox *domeCameraBox() const { return m_btnSmartIPC; }
    // The map whose view is the visible page, or null when none is.
    YdEmap *shownEmap() const;

public slots:
    void onBtnFilterRsp();
    void onBtnClearAllRsp();
    void onBtnOverlapRsp();
    void openView(const QModelIndex &index);
    void setselEmap(YdEmap *curemap, bool isdelete);
    void setselEmap(YdEmap *curemap) { setselEmap(curemap, false); }
    void HotSpotDisPlay(int state);
    void onHotSpotDbClicked(ydChannelData *channel);
    void pressObjectResponse(quint8 type, quint64 channelID);
    void processArrivedAlarm(alarm_modelitem *alarm, quint64 chID);
    void refreshEmap(YdEmap *pEmap, YdEmapObject *object, YdEMapsModel::UPDATEOBJ type);
    void pressPreviewResponse(quint64 channelID);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildWidgets();
    void buildTreePanel();
    void connectViews(YdEditEmapWidget *picture);
    void connectViews(yd::onlinemaps::View *online);
    void showCount();
    void clickTreeRow(YdEmap *map);
    QModelIndex proxyIndexOf(YdEmap *map) const;
    void stopAllAnimations();
    ydTreeModel *channelTree() const;
    ydChannelData *channelById(quint64 id) const;

    YdEMapsModel *m_maps = nullptr;
    YdEmapTreeModel *m_emapTree = nullptr;
    alarm_tablemodel *m_alarms = nullptr;

    int m_alarmCount = 0;
    QList<int> m_passingKinds;
    QMap<int, bool> m_filterStates;
    QList<PreviewVideoFrameForEmap *> m_floating;

    QLabel *m_pPending = nullptr;
    QLabel *m_pAlarmCount = nullptr;
    QPushButton *m_btnFilter = nullptr;
    QPushButton *m_btnClear = nullptr;
    QPushButton *m_btnOverLap = nullptr;
    QWidget *m_pLeftWidget = nullptr;
    YdDockSideBar *m_sideBar = nullptr;
    YdBaseToolBox *m_pEmapWidget = nullptr;
    QLabel *m_pAutoAlarm = nullptr;
    QRadioButton *m_btnYes = nullptr;
    QRadioButton *m_btnNo = nullptr;
    QButtonGroup *m_liveVideoGroup = nullptr;
    QCheckBox *m_bChkautoAlarm = nullptr;
    QCheckBox *m_btnIPC = nullptr;
    QCheckBox *m_btnSmartIPC = nullptr;
    QStackedWidget *m_stackedWidget = nullptr;
    QStackedWidget *m_rightStackedWidget = nullptr;

    ydCustomTreeWidget *m_treePanel = nullptr;
    QTreeView *m_treeView = nullptr;
    YdEditEmapWidget *m_pictureView = nullptr;
    yd::onlinemaps::View *m_onlineViews[2] = {nullptr, nullptr};
    YdEmapVideoScreen *m_wall = nullptr;
};
