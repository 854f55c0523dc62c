#pragma once
// The statistics tab of the crowd-control scenario: the operator checks up to
// eight channels (or any groups), an object type, a period and a date, and
// searches; the recorder answers with the time buckets of each, which are
// shown as Enter, Exit and Inside donuts across the top and, one channel or
// group at a time, as bars, lines or a table below, exportable as a workbook.
// The scene window hands it the device, the realtime counts (for the channel
// list) and the replies of its search.

#include "deviceiteminfo.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

class DeviceIteminfo;
class QGridLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotGrid;
class YdDateTimeEdit;
class YdXPComboBox;
class selfMultiBarChart;
class ydHollowPieChart;

class ydSceneSearch : public QWidget {
    Q_OBJECT
public:
    struct Form {
        QWidget *widget = nullptr;
        ydHollowPieChart *m_pWidEnter = nullptr;
        ydHollowPieChart *m_pWidExit = nullptr;
        ydHollowPieChart *m_pWidInside = nullptr;
        QTabWidget *tabWidget = nullptr;
        QWidget *tab = nullptr;
        QWidget *tab_2 = nullptr;
        QListWidget *m_pListWidgetChannel = nullptr;
        QListWidget *m_pListWidgetGroup = nullptr;
        QLabel *m_pLabDate = nullptr;
        YdXPComboBox *m_pComDate = nullptr;
        QLabel *m_pLabDate2 = nullptr;
        YdDateTimeEdit *m_pDateTimeEdit = nullptr;
        QLabel *m_pLabType = nullptr;
        YdXPComboBox *m_pComType = nullptr;
        QPushButton *m_pBtnSearch = nullptr;
        QWidget *m_pColorList = nullptr;
        QLabel *m_pLabSelect = nullptr;
        YdXPComboBox *m_pComSelect = nullptr;
        QPushButton *m_pBtnBarChart = nullptr;
        QPushButton *m_pBtnLineChart = nullptr;
        QPushButton *m_pBtnTable = nullptr;
        QPushButton *m_pBtnExport = nullptr;
        QStackedWidget *stackedWidget = nullptr;
        QWidget *m_pWidBarChart = nullptr;
        QwtPlot *qwtPlotBar = nullptr;
        QWidget *m_pWidLineChart = nullptr;
        QwtPlot *qwtPlotLine = nullptr;
        QTableView *tableView = nullptr;
    };

    static constexpr int kMaxChannels = 8;
    static constexpr int kAllEntry = -1;

    explicit ydSceneSearch(QWidget *parent = nullptr);
    ~ydSceneSearch() override;

    const Form &form() const { return *m_form; }

    void setCurDevice(DeviceIteminfo *device);
    DeviceIteminfo *curDevice() const { return m_device; }
    void onRealtimeInfo(const QJsonObject &reply);
    void onStatisticsReply(const QJsonObject &reply);
    void rebuildChannelList();
    // `value` spread over the buckets of the last search that have begun.
    double averagePerBucket(double value, int buckets) const;
    void showSeries(qint32 id);
    void drawSeries(const QList<qint32> &enter, const QList<qint32> &exit, const QList<qint32> &inside);
    QStringList bucketLabels(qint32 n) const;

    QList<int> channelIds() const { return m_channelIds; }
    QString searchDate() const { return m_searchDate; }
    int bucketCount() const { return m_bucketCount; }
    QMap<qint32, QJsonArray> channelSeries() const { return m_channelSeries; }
    QMap<qint32, QJsonArray> groupSeries() const { return m_groupSeries; }
    QList<qint32> enterSeries() const { return m_enter; }
    QList<qint32> exitSeries() const { return m_exit; }
    QList<qint32> insideSeries() const { return m_inside; }
    QStandardItemModel *tableModel() const { return m_table; }
    selfMultiBarChart *barChart() const { return m_bars; }
    QwtPlotCurve *curve(int series) const;
    static const QList<QColor> &donutColours();
    static QColor enterColour() { return QColor(65, 240, 133); }
    static QColor exitColour() { return QColor(88, 145, 231); }
    static QColor insideColour() { return QColor(209, 169, 83); }

public slots:
    void onSearchClicked();
    void selectChannelList(QListWidgetItem *item);
    void selectGroupList(QListWidgetItem *item);
    void setAverageData(QMap<quint64, double> values, double total);
    void curChartChnChange(const QString &text);
    void onExportClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    void initWidgets();
    void setupSeriesView();
    void connectSignals();
    void addGroupEntries(int count);
    void fitColumns();
    void setAxes(QwtPlot *plot, qint64 top, qint64 steps, int n);
    QString shownChannelText(int id) const;

    Form *m_form = nullptr;
    QPointer<DeviceIteminfo> m_device;
    QList<int> m_channelIds;
    QString m_searchDate;
    QMap<qint32, QJsonArray> m_channelSeries;
    QMap<qint32, QJsonArray> m_groupSeries;
    QList<qint32> m_enter;
    QList<qint32> m_exit;
    QList<qint32> m_inside;
    qint32 m_bucketCount = 0;
    // The tab, period and date of the last search sent. Its reply is read
    // as an answer of that tab, whatever the operator looks at meanwhile;
    // the period and date become those of the figures shown (averages,
    // export labels) only with a reply that is shown, so a search that
    // failed or never came back leaves the shown figures' own.
    int m_searchTab = 0;
    qint32 m_sentBucketCount = 0;
    QString m_sentDate;
    selfMultiBarChart *m_bars = nullptr;
    QwtPlotGrid *m_lineGrid = nullptr;
    QwtPlotGrid *m_barGrid = nullptr;
    QwtPlotCurve *m_enterCurve = nullptr;
    QwtPlotCurve *m_insideCurve = nullptr;
    QwtPlotCurve *m_exitCurve = nullptr;
    QStandardItemModel *m_table = nullptr;
};
