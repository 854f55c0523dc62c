#pragma once
// The cross-counting tab of the statistics page: one channel checked in the
// tree is asked, through its recorder's web API, first whether cross
// counting is on and then for the counts of a day, week, month or year; the
// counts are charted as bars or a line, listed in a table and exported as a
// workbook or a PDF report.

#include "statisticslook.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>

class DeviceIteminfo;
class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotGrid;
class QwtPlotMarker;
class YdDateTimeEdit;
class YdTreeView;
class YdXPComboBox;
class ydBaseLineEdit;
class ydChannelData;
class ydTreeModel;
class ydTreeModelProxy;
class selfMultiBarChart;

class ydDataAnalysisCross : public QWidget {
    Q_OBJECT
public:
    struct Form {
        ydBaseLineEdit *m_FilterHeapEdit = nullptr;
        YdTreeView *m_pGrpTree = nullptr;
        QLabel *m_labChartType = nullptr;
        YdXPComboBox *comboBox_5 = nullptr;
        QLabel *m_labType = nullptr;
        YdXPComboBox *comboBox = nullptr;
        QLabel *m_labDetectionType = nullptr;
        YdXPComboBox *comboBox_3 = nullptr;
        QLabel *m_labCrossType = nullptr;
        YdXPComboBox *comboBox_4 = nullptr;
        QLabel *m_labTime = nullptr;
        YdDateTimeEdit *dateTimeEdit = nullptr;
        QPushButton *m_SearchBtn = nullptr;
        QPushButton *m_ExportBtn = nullptr;
        QFrame *m_pheatMapChart = nullptr;
        QStackedWidget *stackedWidget = nullptr;
        QwtPlot *qwtPlotBar = nullptr;
        QwtPlot *qwtPlotLine = nullptr;
        QTableView *tableView = nullptr;
    };

    // `tree` is the shared channel tree (the program's when null).
    explicit ydDataAnalysisCross(ydTreeModel *tree = nullptr, QWidget *parent = nullptr);
    ~ydDataAnalysisCross() override;

    const Form &form() const { return *m_form; }
    DeviceIteminfo *currentDevice() const;
    ydChannelData *currentChannel() const { return m_channel; }
    QVector<qint64> reportValues() const { return m_values; }
    QStringList timeLabels() const { return m_timeLabels; }
    QStandardItemModel *tableModel() const { return m_table; }
    selfMultiBarChart *barChart() const { return m_bars; }
    QwtPlotCurve *lineCurve() const { return m_line; }
    const QList<QwtPlotMarker *> &valueMarkers() const { return m_markers; }
    ydTreeModelProxy *treeProxy() const { return m_proxy; }

public slots:
    void onSreachClicked();
    void recHttpResp(int index, QJsonObject obj, int res);
    void corssChartChange(int index);
    void heatMapTimeChange(int index);
    void OnBtnExportClick();
    void onTreeViewDoubleClicked(const QModelIndex &index);
    void onCrossChannelChanged(ydChannelData *channel, bool checked);
    void applyChannelFilter();

private:
    void buildForm();
    void fillCombos();
    void fillTimeLabels();
    QString channelKey() const;
    // Both return whether the exchange has ended.
    bool handleConfigReply(const QJsonObject &obj);
    bool sendStatisticsQuery();
    void handleStatisticsReply(const QJsonObject &obj);
    void buildTable();
    void buildCharts();
    void setResultsVisible(bool on);

    Form *m_form = nullptr;
    ydTreeModel *m_tree = nullptr;
    QPointer<DeviceIteminfo> m_device;
    ydChannelData *m_channel = nullptr;
    QVector<qint64> m_values;
    QStringList m_timeLabels;
    QStandardItemModel *m_table = nullptr;
    ydTreeModelProxy *m_proxy = nullptr;
    QAction *m_filterAction = nullptr;
    selfMultiBarChart *m_bars = nullptr;
    QwtPlotCurve *m_line = nullptr;
    QwtPlotGrid *m_lineGrid = nullptr;
    QwtPlotGrid *m_barGrid = nullptr;
    QList<QwtPlotMarker *> m_markers;
    StatisticsLook m_look;

    // What the request out asked, and what the values shown were asked
    // for: the table and the axis label the values of the search that
    // brought them, whatever the combos show since.
    struct Query {
        int reportType = 0;
        int direction = 0;
        QDate date;
        // The channel asked: the reply names its values by it, whichever
        // channel is checked when it comes.
        QString channelKey;
    };
    Query m_asked;
    Query m_shown;
};
