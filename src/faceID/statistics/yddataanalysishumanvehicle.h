#pragma once
// The human and vehicle tab of the statistics page: channels of one recorder
// marked in the tree are asked for the objects of the chosen types counted
// in each hour, day or month of a period; the counts are charted as bars and
// exported as a workbook or a PDF report.

#include "deviceiteminfo.h"
#include "statisticslook.h"

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QAction;
class QPushButton;
class QwtPlot;
class QwtPlotGrid;
class YdDateTimeEdit;
class YdTreeView;
class YdXPComboBox;
class ydBaseLineEdit;
class ydIntelligentWidget;
class ydTreeModel;
class ydTreeModelProxy;
class selfMultiBarChart;

class ydDataAnalysisHumanVehicle : public QWidget {
    Q_OBJECT
public:
    struct Form {
        ydBaseLineEdit *m_FilterVehicleEdit = nullptr;
        YdTreeView *m_pVehicleTree = nullptr;
        YdXPComboBox *comboBox_VehicleType = nullptr;
        QPushButton *m_btnVehicleIntelligent = nullptr;
        YdDateTimeEdit *dateTimeEdit_Vehicle = nullptr;
        QPushButton *m_BtnVehicleSearch = nullptr;
        QPushButton *m_ExportVehicle = nullptr;
        QWidget *m_pHumanChart = nullptr;
        QwtPlot *qwtPlot = nullptr;
    };

    // `tree` is the shared channel tree (the program's when null).
    explicit ydDataAnalysisHumanVehicle(ydTreeModel *tree = nullptr, QWidget *parent = nullptr);
    ~ydDataAnalysisHumanVehicle() override;

    const Form &form() const { return *m_form; }
    ydIntelligentWidget *typePopup() const { return m_popup; }
    QMap<QString, qint64> selectedTypes() const { return m_selected; }
    // The codes the next search sends, in the order of their texts.
    QList<qint64> selectedCodes() const;
    QString selectedTypesHeader() const;
    QVector<qint64> bucketCounts() const { return m_counts; }
    QStringList bucketLabels() const { return m_labels; }
    DeviceIteminfo *markedDevice() const { return m_marked; }
    DeviceIteminfo *searchedDevice() const { return m_searched; }
    selfMultiBarChart *barChart() const { return m_bars; }
    ydTreeModelProxy *treeProxy() const { return m_proxy; }

public slots:
    void OnExportVehicle();
    void VehicleSearchRes();
    void OnFaceBtnIntelligent();
    void getIntelligentType(QMap<QString, qint64> list);
    void recHttpResp(int index, QJsonObject obj, int res);

private:
    void setupForm();
    void initControls();
    void connectSignals();
    void buildTypeTable();
    void applyChannelFilter();
    void onStatisticsDeviceChanged(DeviceIteminfo *device);
    void handleStatisticsReply(const QJsonObject &obj);
    void drawChart();
    bool exportWorkbook(const QString &path);
    void setResultsVisible(bool on);

    Form *m_form = nullptr;
    ydTreeModelProxy *m_proxy = nullptr;
    QVector<qint64> m_counts;
    ydIntelligentWidget *m_popup = nullptr;
    // Text -> code; the "all" entry, when reported, keeps -1.
    QMap<QString, qint64> m_selected;
    QMap<QString, qint64> m_codeOfText;
    QList<QPair<QString, qint64>> m_types;
    // The checked types as (text, code), sorted by text.
    QList<QPair<QString, qint64>> m_checked;
    int m_reportType = 0;
    QStringList m_labels;
    QDateTime m_rangeStart;
    QAction *m_searchAction = nullptr;
    QPointer<DeviceIteminfo> m_marked;
    QPointer<DeviceIteminfo> m_searched;
    QString m_deviceName;
    // The types the shown counts were asked for, as the workbook heads them.
    QString m_searchedTypes;
    ydTreeModel *m_tree = nullptr;
    QwtPlotGrid *m_grid = nullptr;
    selfMultiBarChart *m_bars = nullptr;
    StatisticsLook m_look;
};
