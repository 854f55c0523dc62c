#pragma once
// The saved views and view tours of one live page: the view tree panel in
// the side panel, the "save the wall as a view" button, and the tour that
// shows the views of the selected plan one after the other. Every opening
// that replaces the wall first stops all cells and waits, behind the device
// worker's queue, until those stops have run. The tour's dwell counts on the
// program's clock from the moment a view's cells were requested.

#include "ydview.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QToolButton;
class previewtreelist;
class ydTreeItem;
class YdPreview;

class YdPreviewViews : public QObject {
    Q_OBJECT
public:
    explicit YdPreviewViews(YdPreview *page);
    ~YdPreviewViews() override;

    // Installs the live page's hook: every page outside device-login mode
    // gets its views and tours.
    static void install();
    // The views object of a page, null when it has none.
    static YdPreviewViews *of(YdPreview *page);

    previewtreelist *tree() const { return m_tree; }
    QToolButton *tourButton() const { return m_btnTour; }
    QToolButton *saveViewButton() const { return m_btnSaveView; }
    bool tourRunning() const { return m_running; }
    bool tourPaused() const { return m_paused; }
    int tourIndex() const { return m_index; }
    qint64 currentTourViewId() const { return m_currentViewId; }
    // When the running view's dwell ends, on the program's clock (0 while none runs).
    qint64 dwellDueMs() const { return m_dwellDueMs; }

public slots:
    void OnAddViewClicked();
    void openViewDbClick(ydTreeItem *item);
    void OnSwitchBtnClick();
    void OnPlanOPRsp(qint64 id, const QString &name, int op);
    // Checks the dwell against the clock (the dwell timer calls it).
    void checkDwell();

private:
    void openViewById(qint64 id);
    void showView(qint64 viewId);
    void stepOpened(qint64 viewId);
    void openCruiseForViewOver();
    void startDwell(int seconds);
    void stopDwell();
    void onTimeOut();
    void stopTour();
    void onSuspend(bool leaving);
    qint64 selectedPlanId() const;
    void setTourIcon(bool running);
    // The wall opens these windows; false when none of them could be opened.
    bool openOnWall(int screenIndex, const ViewChannelMap &channels);

    QPointer<YdPreview> m_page;
    previewtreelist *m_tree = nullptr;
    QToolButton *m_btnTour = nullptr;
    QToolButton *m_btnSaveView = nullptr;
    bool m_running = false;
    bool m_paused = false;
    // Changes whenever a tour starts, stops or pauses and whenever a view is
    // opened: a step or an opening still queued behind the device worker
    // from before does nothing when it runs.
    quint64 m_run = 0;
    int m_index = 0;
    qint64 m_runPlanId = -1;
    QList<qint64> m_viewIds;
    qint64 m_currentViewId = 0;
    qint64 m_dwellDueMs = 0;
    QTimer m_dwellTimer;
};
