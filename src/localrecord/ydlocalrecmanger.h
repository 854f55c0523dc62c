#pragma once
// The local record page of the main window ("Local_Record"): a tab with the
// recording manager (the record disks, the overwrite period, and the
// channels enrolled in local recording with their start and stop) and a tab
// with the recording schedule. The manager keeps no state of its own: disk
// choices live in the disk model, the overwrite period in the settings, the
// recording in the operation table and the recorder.

#include <QWidget>
#include <functional>

class LocalRecOperatModel;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class YdEquipmentHeadView;
class YdXPComboBox;
class ydLocalDiskMng;
class ydLocalRecDiskModel;
class ydlocaldiskdelegate;

class ydLocalRecManger : public QWidget {
    Q_OBJECT
public:
    // Null models are the program's.
    explicit ydLocalRecManger(QWidget *parent = nullptr, LocalRecOperatModel *records = nullptr,
                              ydLocalRecDiskModel *disks = nullptr, ydLocalDiskMng *diskJob = nullptr);

    // Ticks every channel and starts or stops them; false when a start was
    // refused (no current disk).
    bool recordAll(bool start);
    bool hasRecordChannels() const;

    YdXPComboBox *overwriteChoice() const { return m_overwrite; }
    QTableView *diskTable() const { return m_diskTable; }
    QTableView *recordTable() const { return m_recordTable; }
    YdEquipmentHeadView *recordHeader() const { return m_recordHeader; }
    YdEquipmentHeadView *diskHeader() const { return m_diskHeader; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *stopButton() const { return m_stop; }
    QLabel *infoLabel() const { return m_info; }
    ydlocaldiskdelegate *diskDelegate() const { return m_diskDelegate; }

public slots:
    void ModifyVideoPath(int Row);
    void SaveDiskChange();
    // False when the start was refused with a toast.
    bool OnStartCheckedRecord();
    void OnStopCheckedRecord();
    void SetViewStatus(bool disable);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void writeOverwriteChoice();
    void setupTable(QTableView *table, YdEquipmentHeadView *header);

    LocalRecOperatModel *m_records;
    ydLocalRecDiskModel *m_disks;
    ydLocalDiskMng *m_diskJob;
    QLabel *m_info = nullptr;
    YdXPComboBox *m_overwrite = nullptr;
    QPushButton *m_save = nullptr;
    QTableView *m_diskTable = nullptr;
    QTableView *m_recordTable = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    YdEquipmentHeadView *m_recordHeader = nullptr;
    YdEquipmentHeadView *m_diskHeader = nullptr;
    ydlocaldiskdelegate *m_diskDelegate = nullptr;
};

class ydLocalRecordSchedule : public QWidget {
    Q_OBJECT
public:
    // `schedulePage` makes the second tab (the recording schedule) with its
    // parent; none: the program's schedule page.
    explicit ydLocalRecordSchedule(QWidget *parent = nullptr, ydLocalRecManger *manager = nullptr,
                                   QWidget *schedulePage = nullptr);

    // The record-all hot key: starts, then stops, the enrolled channels.
    void toggleRecordAll();
    bool recordAllFlag() const { return m_recordAll; }
    ydLocalRecManger *manager() const { return m_manager; }
    QTabWidget *tabs() const { return m_tabs; }

private:
    QTabWidget *m_tabs = nullptr;
    ydLocalRecManger *m_manager = nullptr;
    bool m_recordAll = false;
};
