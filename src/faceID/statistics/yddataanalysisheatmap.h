#pragma once
// The heat-map tab of the statistics page: one channel marked in the tree is
// asked, through its recorder's web API, first whether it has a heat-map
// configuration and then for its heat map of a day, week, month or year:
// a space heat map painted over the camera picture, or a time heat map of
// counts per bucket, charted and exported as a workbook or a PDF report.

#include "deviceiteminfo.h"
#include "statisticslook.h"

#include <QDate>
#include <QJsonObject>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QAction;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimeEdit;
class QwtPlot;
class QwtPlotGrid;
class YdDateTimeEdit;
class YdTreeView;
class YdXPComboBox;
class ydBaseLineEdit;
class ydChannelData;
class ydHeatMapViewer;
class ydTreeModel;
class ydTreeModelProxy;
class selfMultiBarChart;

class ydDataAnalysisHeatMap : public QWidget {
    Q_OBJECT
public:
    struct Form {
        ydBaseLineEdit *m_FilterHeapEdit = nullptr;
        YdTreeView *m_pGrpTree = nullptr;
        QLabel *m_labType = nullptr;
        YdXPComboBox *comboBox = nullptr;
        QLabel *m_labMapType = nullptr;
        YdXPComboBox *comboBox_2 = nullptr;
        QLabel *m_labDetectionType = nullptr;
        YdXPComboBox *comboBox_3 = nullptr;
        QLabel *m_labTime = nullptr;
        YdDateTimeEdit *dateTimeEdit = nullptr;
        QLabel *m_labStartTime = nullptr;
        QTimeEdit *m_LineStartTime = nullptr;
        QLabel *m_labEndTime = nullptr;
        QTimeEdit *m_LineEndTime = nullptr;
        QPushButton *m_SearchHeatMapBtn = nullptr;
        QStackedWidget *stackedWidget = nullptr;
        QPushButton *m_ExportBtn = nullptr;
        QWidget *m_pheatMapChart = nullptr;
        QwtPlot *qwtPlot = nullptr;
        QTableView *tableView = nullptr;
        ydHeatMapViewer *m_pheatMapWidget = nullptr;
    };

    // Request indices of the heat-map tab.
    static constexpr int kStatisticsIndex = 1;
    static constexpr int kConfigIndex = 2;

    // `tree` is the shared channel tree (the program's when null).
    explicit ydDataAnalysisHeatMap(ydTreeModel *tree = nullptr, QWidget *parent = nullptr);
    ~ydDataAnalysisHeatMap() override;

    const Form &form() const { return *m_form; }
    ydChannelData *currentChannel() const { return m_channel; }
    DeviceIteminfo *currentDevice() const { return m_device; }
    QStringList bucketLabels() const { return m_labels; }
    QVector<qint64> bucketCounts() const { return m_counts; }
    // The labels the counts shown were asked for.
    QStringList shownLabels() const { return m_shownLabels; }
    selfMultiBarChart *barChart() const { return m_bars; }
    ydTreeModelProxy *treeProxy() const { return m_proxy; }

    static QJsonObject configBody();
    // The "report_type" texts by report type 0 ... 3.
    static QString reportTypeText(int reportType);
    // The time text of bucket `row` in the workbook.
    static QString bucketTimeText(int reportType, const QDate &date, int row);

public slots:
    void OnBtnExportClick();
    void curHeatTypeChange(int index);
    void SearchHeatMap();
    void recHttpResp(int index, QJsonObject obj, int res);
    void onTreeViewDoubleClicked(QModelIndex index);
    void heatMapTimeChange(int index);

private:
    void setupForm();
    void retranslateForm();
    void initControls();
    void connectSignals();
    void applyChannelFilter();
    void onHeatMapChannelChanged(ydChannelData *channel, bool on);
    void fillTimeLabels();
    bool timesRefused() const;
    QString channelKey() const;
    // Both return whether the exchange has ended.
    bool handleChannelConfigReply(const QJsonObject &obj);
    bool sendStatisticsQuery();
    void handleStatisticsReply(const QJsonObject &obj);
    void buildTimeChart();
    void setChartVisible(bool on);

    Form *m_form = nullptr;
    ydChannelData *m_channel = nullptr;
    QPointer<DeviceIteminfo> m_device;
    QStringList m_labels;
    QVector<qint64> m_counts;
    ydTreeModelProxy *m_proxy = nullptr;
    QAction *m_searchAction = nullptr;
    QwtPlotGrid *m_grid = nullptr;
    selfMultiBarChart *m_bars = nullptr;
    ydTreeModel *m_tree = nullptr;
    StatisticsLook m_look;

    // What the query out asked, and what the counts shown were asked for.
    struct Query {
        int reportType = 0;
        QDate date;
        QStringList labels;
        // The channel asked: the reply names its values by it, whichever
        // channel is marked when it comes.
        QString channelKey;
    };
    Query m_asked;
    QStringList m_shownLabels;
    int m_shownType = 0;
    QDate m_shownDate;
};
