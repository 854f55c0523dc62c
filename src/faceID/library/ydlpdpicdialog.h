#pragma once
// Picking plates from captures: the licence-plate snapshots one recorder
// stored for a time range, channels and (optionally) plate groups, shown 28
// a page; the snapshots checked at OK go back to the caller.

#include "snapedobjrecord.h"
#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

#include "deviceiteminfo.h"

class PopupListWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class SelChannelWidget;
class YdClientSvgPushBtn;
class YdDateTimeEdit;
class YdPlateSnapGrid;
class ydBaseLineEdit;

class YdLpdPicDialog : public Widget_DialogBase {
    Q_OBJECT
public:
    enum Request { PlateGroups = 190, Count = 203, Ids = 204, Details = 205, Stop = 206 };
    static constexpr int kPageSize = 28;
    static constexpr int kTimeoutSeconds = 20;
    static constexpr int kBusySeconds = 35;

    YdLpdPicDialog(DeviceIteminfo *device, QWidget *parent = nullptr);
    ~YdLpdPicDialog() override;

    // The picture grid (the AI search pages' one); unset: none.
    static std::function<YdPlateSnapGrid *(QWidget *parent)> &gridMaker();
    // The plates of the snapshots picked on `device` (LibraryHooks'
    // pickPlateSnapshots): true when the operator confirmed.
    static bool pickPlates(DeviceIteminfo *device, QWidget *parent, QStringList &plates);

    // The records checked when OK was pressed.
    QList<SnapedObjRecord> chosen;

    int curPage() const { return m_curPage; }
    int pageCount() const { return m_pageCount; }
    int outstanding() const { return m_outstanding; }
    const QStringList &uuids() const { return m_uuids; }
    const QList<SnapedObjRecord> &pageRecords() const { return m_pageRecords; }
    YdDateTimeEdit *startEdit() const { return m_pDateStart; }
    YdDateTimeEdit *endEdit() const { return m_pDateEnd; }
    QComboBox *dayBox() const;
    SelChannelWidget *channels() const { return m_channels; }
    PopupListWidget *groups() const { return m_groups; }
    YdPlateSnapGrid *grid() const { return m_grid; }
    QCheckBox *checkAll() const { return m_pCheckAll; }
    ydBaseLineEdit *pageEdit() const { return m_pEditPage; }
    QLabel *pageLabel() const { return m_pLabPage; }
    QPushButton *button(const char *name) const;

public slots:
    void RecLpdHttpRes(int index, QJsonObject obj, int res);
    void OnBtnAlarmGrpClicked();
    void OnBtnChannelclicked();
    void GetSearchPlateCount();
    void OnLpdPicPageBtnClick();
    void SetSelcheckallstatus(int state);
    void OnPrevDay();
    void OnnextDay();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void setupUi();
    void GetPlateGroup();
    void GetByIndex(int count);
    void ShowPage(int count, int page);
    void GetById(int page);
    void StopSearch();
    bool post(const QString &path, const QJsonObject &body, int index);
    int dayCount() const;

    QPointer<DeviceIteminfo> m_device;
    // The bar's and the bottom row's buttons by their member names (their
    // object name is the style sheet's "tablebtn").
    QMap<QString, QPushButton *> m_buttons;
    QStringList m_uuids;
    QList<SnapedObjRecord> m_pageRecords;
    int m_curPage = 1;
    int m_pageCount = 1;
    int m_outstanding = 0;
    // The UUIds of the page on show still awaited: a detail of another page
    // (one asked before a page change) is not this page's.
    QStringList m_pending;
    // The requests of this window still out (the details are counted apart):
    // a failed HTTP answer, which names no window, is theirs.
    QSet<int> m_asked;
    // A detail of the page on show failed: said once the page is drawn.
    bool m_detailFailed = false;
    // One detail of the page has been answered (`record` when it came).
    void detailDone(const SnapedObjRecord *record);

    YdDateTimeEdit *m_pDateStart = nullptr;
    YdDateTimeEdit *m_pDateEnd = nullptr;
    QComboBox *m_pComDay = nullptr;
    SelChannelWidget *m_channels = nullptr;
    PopupListWidget *m_groups = nullptr;
    YdPlateSnapGrid *m_grid = nullptr;
    QCheckBox *m_pCheckAll = nullptr;
    ydBaseLineEdit *m_pEditPage = nullptr;
    QLabel *m_pLabPage = nullptr;
    YdClientSvgPushBtn *m_pBtnFirst = nullptr;
    YdClientSvgPushBtn *m_pBtnPre = nullptr;
    YdClientSvgPushBtn *m_pBtnNext = nullptr;
    YdClientSvgPushBtn *m_pBtnLast = nullptr;
};
