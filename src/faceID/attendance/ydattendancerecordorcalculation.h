#pragma once
// One page class, placed twice on the attendance data page: the record tab
// (mode 1) lists every passage of a known person in front of a face camera,
// the calculation tab (mode 0) turns the same passages into one verdict per
// person and day. Both search the snapped faces a recorder keeps over a
// range of dates (a search, then pages of at most 500), keep the snaps
// matched to a person of the recorder's face library and hand them to the
// tab's table model. Export writes the tab's table to a workbook; the
// calculation tab also writes a per-date statistics report.

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "deviceiteminfo.h"
class Dialog_Base;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class Widget_Playback_Fisheye;
class YdAttendanceCalculationModel;
class YdAttendanceDataModel;
class YdDateTimeEdit;
class YdEquipmentHeadView;
class YdPersonData;
class YdPersonManagementModel;
class YdRecordCalculationDelegate;
class YdXPComboBox;
class ydAttendanceConfigTable;
class ydBaseLineEdit;
class ydTreeModel;

class YdAttendanceRecordOrCalculation : public QWidget {
    Q_OBJECT
public:
    enum Mode { CalculationTab = 0, RecordTab = 1 };
    static constexpr int kPageSize = 500;

    // `persons`: the person list the search matches names in (the program's
    // when null); `config`: the rules the search window and the calculation
    // use (the program's when null).
    explicit YdAttendanceRecordOrCalculation(QWidget *parent = nullptr, YdPersonManagementModel *persons = nullptr,
                                             ydAttendanceConfigTable *config = nullptr);
    ~YdAttendanceRecordOrCalculation() override;

    // Once, right after construction.
    void setMode(bool mode);
    bool mode() const { return m_mode; }
    void openForDevice(DeviceIteminfo *device);

    // The program-wide flag of the first automatic person load (shared with
    // the personnel page; the live attendance board clears it).
    static bool &autoLoadDone();
    // The one event playback dialog of the program (null when none).
    static Dialog_Base *playbackDialog();

    // Chooses the file an export or report is written to; unset: a save
    // dialog in the last used folder.
    using SaveFileChooser = std::function<QString()>;
    static SaveFileChooser &saveFileChooser();

    // ---- what the data page, the report and tests read ----
    YdAttendanceDataModel *recordModel() const { return m_recordModel; }
    YdAttendanceCalculationModel *calculationModel() const { return m_calcModel; }
    DeviceIteminfo *searchedDevice() const { return m_device; }
    bool isSearching() const { return m_searching; }
    int matchedPersonCount() const { return m_matched.size(); }
    YdDateTimeEdit *startEdit() const { return StartDateTimeEdit; }
    YdDateTimeEdit *endEdit() const { return EndDateTimeEdit; }
    YdXPComboBox *deviceChooser() const { return comboBox; }
    ydBaseLineEdit *nameEdit() const { return EditName; }
    QPushButton *searchButton() const { return btnSearch; }
    QPushButton *reportButton() const { return btnReport; }
    QPushButton *exportButton() const { return btnExport; }
    QTableView *table() const { return AttendanceTable; }
    YdEquipmentHeadView *header() const { return m_header; }
    YdRecordCalculationDelegate *delegate() const { return m_delegate; }
    Widget_Playback_Fisheye *pendingPlayback() const;

    // The file name an export is saved under: everything from the first "."
    // of the last path component dropped, then ".xlsx".
    static QString workbookPath(const QString &chosen);

    // What the event playback of a passage plays (at least 10 s, on the
    // client's clock with the table's digits) and where it looks for the
    // recording (600 s around, within the same days).
    struct PlaybackWindows {
        QDateTime playBegin, playEnd, searchBegin, searchEnd;
    };
    static PlaybackWindows playbackWindows(const QDateTime &passageStart, const QDateTime &passageEnd);

signals:
    void updataCurModel(DeviceIteminfo *device);

public slots:
    void OnSearchAttendanceRecord();
    void openFisheyeVideo(bool found);
    void updataDevLogin(quint64 id);
    void updataDevLogin();
    void CalculatAnalysisRes(QJsonObject reply);
    void RecordAnalysisRes(QJsonObject reply);
    void OnSwitchDevslot(int index);
    void exportTable();
    void generateReport();

public:
    Q_INVOKABLE void ParseRecord_SearchSnapedFaces(QJsonObject data);
    Q_INVOKABLE void ParseRecord_GetSnapedFaces(QJsonObject data);
    Q_INVOKABLE void PlayRecordVideo(int row);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void buildForm();
    void initUi();
    void fillChooser();
    // Refills the chooser after a device change; a running search ends when
    // its device changed or went away.
    void refreshDevices(bool searchedDeviceChanged);
    void bindDevice(DeviceIteminfo *device);
    void unbindDevice();
    bool send(const QString &path, const QJsonObject &body, int index);
    void requestNextBatch();
    // A refused or broken answer to this tab's search (the reply router
    // has shown it) ends the search with the records that did arrive.
    void requestFailed(int index, const QString &msgId, DeviceIteminfo *device);
    void finishSearch();
    void endSearch();
    void closePlaybackDialog();
    void busy();
    void idle();
    void toast(int text);
    QString chooseFile(bool keepFolder);
    bool saveWorkbook(const class YdXlsxDocument &doc, const QString &path);
    void exportRecords(const QString &path);
    void exportCalculation(const QString &path);
    void handleReply(const QJsonObject &reply, const char *searchTag, const char *pageTag);

    bool m_mode = true;
    YdPersonManagementModel *m_persons = nullptr;
    ydAttendanceConfigTable *m_config = nullptr;
    YdAttendanceDataModel *m_recordModel = nullptr;
    YdAttendanceCalculationModel *m_calcModel = nullptr;
    YdEquipmentHeadView *m_header = nullptr;
    YdRecordCalculationDelegate *m_delegate = nullptr;
    QPointer<DeviceIteminfo> m_device;
    quint64 m_chosenId = 0;
    int m_remaining = 0;
    int m_nextStart = 0;
    bool m_searching = false;
    QTimer m_searchTimeOut; // a search unanswered for as long as the busy indicator waits is over
    QList<QJsonObject> m_found;
    QMap<int, QString> m_matched; // face Id -> name, of the persons the name filter matched
    QPointer<Widget_Playback_Fisheye> m_pendingPlayback;

    YdDateTimeEdit *StartDateTimeEdit = nullptr;
    YdDateTimeEdit *EndDateTimeEdit = nullptr;
    YdXPComboBox *comboBox = nullptr;
    ydBaseLineEdit *EditName = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnReport = nullptr;
    QPushButton *btnExport = nullptr;
    QTableView *AttendanceTable = nullptr;
    QWidget *m_pagingRow = nullptr;
};
