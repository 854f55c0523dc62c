#pragma once
// The face statistics tab of the statistics page: channels of one recorder
// checked in the tree and face groups chosen in a pop-up; the recorder counts
// the matching face records, the tab fetches them page by page and tallies
// them per time bucket and per group, charts the buckets as bars and the
// groups as a pie with a legend, and exports a workbook or a PDF report.

#include "deviceiteminfo.h"
#include "facestatisticsreport.h"
#include "statisticslook.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

class AlarmGrpWidget;
class FaceOperateObj;
class QAction;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QwtPlot;
class QwtPlotGrid;
class YdDateTimeEdit;
class YdPieProportionItem;
class YdTreeView;
class YdXPComboBox;
class ydBaseLineEdit;
class ydHollowPieChart;
class ydTreeModel;
class ydTreeModelProxy;
class selfMultiBarChart;

class ydDataAnalysisFace : public QWidget {
    Q_OBJECT
public:
    struct Form {
        ydBaseLineEdit *m_FilterFaceEdit = nullptr;
        YdTreeView *m_pFaceTree = nullptr;
        YdXPComboBox *comboBox_FaceType = nullptr;
        QPushButton *m_btnGroup = nullptr;
        YdDateTimeEdit *dateTimeEdit_Face = nullptr;
        QPushButton *m_FaceSearch = nullptr;
        QPushButton *m_ExportFace = nullptr;
        QWidget *m_pFaceChart = nullptr;
        QwtPlot *qwtPlot = nullptr;
        QListWidget *m_pieListWidget = nullptr;
        ydHollowPieChart *m_pFacePieChart = nullptr;
    };

    // `tree` is the shared channel tree (the program's when null); `hub`
    // the program-wide AI hub that stores and announces face groups (the
    // program's when null).
    explicit ydDataAnalysisFace(ydTreeModel *tree = nullptr, FaceOperateObj *hub = nullptr,
                                QWidget *parent = nullptr);
    ~ydDataAnalysisFace() override;

    const Form &form() const { return *m_form; }
    AlarmGrpWidget *groupPopup() const { return m_groupPopup; }
    DeviceIteminfo *currentDevice() const { return m_curDevice; }
    DeviceIteminfo *searchDevice() const { return m_searchDevice; }
    QList<qint64> groupIds() const { return m_groupIds; }
    const facestatistics::Tally &tally() const { return m_tally; }
    QStringList timeLabels() const { return m_timeLabels; }
    QList<YdPieProportionItem *> legendRows() const { return m_legendItems.keys(); }
    ydTreeModelProxy *treeProxy() const { return m_proxy; }
    QList<QColor> colours() const { return m_colors; }

public slots:
    void SearchFaceGroup();
    void FaceSearchRes();
    void recHttpResp(int index, QJsonObject obj, int res);
    void OnFaceBtnGroup();
    void getFaceGroupId(QList<QListWidgetItem *> items);
    void updateGroupSlot();
    void updateFaceGrpInfo(quint64 id);
    void delFaceDevByIDRes(quint64 id);
    void OnExportFacePie();

private:
    void setupForm();
    void initControls();
    void connectSignals();
    void onFaceDeviceChanged(DeviceIteminfo *device);
    void applyChannelFilter();
    void fillGroupPopup();
    void listenForGroups();
    void analyzeFaceSearch(const QJsonObject &obj);
    void handleStatisticsReply(const QJsonObject &obj);
    void draw();
    void buildProportions();
    // The colour of each group of the legend, in its order.
    QList<QColor> legendColours() const;
    bool exportWorkbook(const QString &path);
    void setResultsVisible(bool on);
    bool postPage(const facestatistics::Page &page);

    Form *m_form = nullptr;
    QList<QColor> m_colors;
    ydTreeModel *m_treeModel = nullptr;
    FaceOperateObj *m_hub = nullptr;
    ydTreeModelProxy *m_proxy = nullptr;
    QAction *m_filterAction = nullptr;
    AlarmGrpWidget *m_groupPopup = nullptr;
    QPointer<DeviceIteminfo> m_curDevice;
    QPointer<DeviceIteminfo> m_searchDevice;
    int m_reportType = 0;
    facestatistics::Tally m_tally;
    QStringList m_timeLabels;
    QList<qint64> m_groupIds;
    QMap<YdPieProportionItem *, QListWidgetItem *> m_legendItems;
    QDateTime m_startTime;
    QwtPlotGrid *m_grid = nullptr;
    selfMultiBarChart *m_barChart = nullptr;
    StatisticsLook m_look;
};
