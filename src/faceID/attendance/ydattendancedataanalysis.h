#pragma once
// The attendance tab of the statistics page: tab buttons over the record
// and the calculation tab. When a tab finds that the person list is not the
// searched recorder's, this page reads that recorder's faces (the ids of
// all its groups' faces, then those faces) into the person list and starts
// the asking tab's search again.

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include "deviceiteminfo.h"
class QStackedWidget;
class YdAttendanceRecordOrCalculation;
class YdFaceDevBtn;
class YdPersonManagementModel;
class ydAttendanceConfigTable;

class ydAttendanceDataAnalysis : public QWidget {
    Q_OBJECT
public:
    explicit ydAttendanceDataAnalysis(QWidget *parent = nullptr, YdPersonManagementModel *persons = nullptr,
                                      ydAttendanceConfigTable *config = nullptr);
    ~ydAttendanceDataAnalysis() override;

    // Quick open from the live attendance board: the record tab, opened on
    // the device.
    void openRecordForDevice(DeviceIteminfo *device);
    void requestAddedFacesById(const QJsonArray &ids);

    YdAttendanceRecordOrCalculation *recordPage() const { return m_AttandanceRecordPage; }
    YdAttendanceRecordOrCalculation *calculationPage() const { return m_AttandanceCalculationPage; }
    QStackedWidget *stack() const { return stackedWidget; }
    YdFaceDevBtn *recordButton() const { return AttendanceRecord; }
    YdFaceDevBtn *calculationButton() const { return AttendanceCalculation; }
    YdFaceDevBtn *reportButton() const { return StatisticsReport; }
    DeviceIteminfo *currentDevice() const { return m_device; }

public slots:
    void getCurModelAnalysisRes(QJsonObject reply);
    void OnAttendanceDataRecordClick();
    void OnAttendanceDataCalculationClick();
    void OnStatisticalReportClick();
    void GetFacesId(DeviceIteminfo *device);

public:
    Q_INVOKABLE void getCurModel_GetAddedFacesById(QJsonObject data);

private:
    void select(int index);
    bool send(const QString &path, const QJsonObject &body);

    YdPersonManagementModel *m_persons = nullptr;
    QPointer<YdAttendanceRecordOrCalculation> m_asking;
    QPointer<DeviceIteminfo> m_device;
    QJsonArray m_faceIds;

    YdFaceDevBtn *AttendanceRecord = nullptr;
    YdFaceDevBtn *AttendanceCalculation = nullptr;
    YdFaceDevBtn *StatisticsReport = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    YdAttendanceRecordOrCalculation *m_AttandanceRecordPage = nullptr;
    YdAttendanceRecordOrCalculation *m_AttandanceCalculationPage = nullptr;
};
