#pragma once
// Urgent notices about a device (disk faults, device errors): the hidden
// pop-up keeps the pending ones, one per device, until the operator opens
// them as a list from the alarm bar; a check box per row mutes further
// notices of that device.
//
// Notices name their device by id, never by pointer: a device deleted while
// its notice waits leaves a notice that mutes and shows nothing of it.

#include "widget_dialogbase.h"

#include <QFrame>
#include <map>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QTableView;
class QToolButton;
class AlarmListDialogModel;
class YdEquipmentHeadView;

struct DeviceExceptionEntry {
    QString time; // "yyyy-MM-dd hh:mm:ss"
    QString deviceName;
    QString category;
    QString message;
    qint64 deviceId = 0; // 0: no device
};

// The device records' mute flags and the modal frame; the program installs
// real ones, tests their own.
struct DeviceExceptionHooks {
    // False for an unknown device.
    std::function<bool(qint64 deviceId)> isMuted;
    std::function<void(qint64 deviceId, bool muted)> setMuted;
    // Runs `content` modally in the dialog frame (title text 1) over
    // `parent`; returns the frame's result (-1 closed).
    std::function<int(QWidget *content, QWidget *parent)> runModal;
};

class Dialog_AlarmBar : public QFrame {
    Q_OBJECT
public:
    explicit Dialog_AlarmBar(QWidget *parent = nullptr);
    void setText(const QString &text);
    QLabel *captionLabel() const { return m_caption; }
    QToolButton *closeButton() const { return m_close; }

signals:
    void closeRequest();
    void ViewAlarm();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_caption = nullptr;
    QToolButton *m_close = nullptr;
};

class AlarmListDialog : public Widget_DialogBase {
    Q_OBJECT
public:
    AlarmListDialog(const DeviceExceptionHooks &hooks, QWidget *parent = nullptr);
    void setEntries(const QList<DeviceExceptionEntry> &entries);
    QTableView *table() const { return m_table; }
    AlarmListDialogModel *model() const { return m_model; }
    YdEquipmentHeadView *header() const { return m_header; }

private:
    // Writes the rows' mute states back to the devices.
    void storeMutes();

    DeviceExceptionHooks m_hooks;
    QTableView *m_table = nullptr;
    AlarmListDialogModel *m_model = nullptr;
    YdEquipmentHeadView *m_header = nullptr;
    // One check state per device id, shared by the device's rows.
    std::map<qint64, int> m_muteStates;
};

class Dialog_Alarm : public QWidget {
    Q_OBJECT
public:
    Dialog_Alarm(const QString &caption, QWidget *parent = nullptr,
                 const DeviceExceptionHooks &hooks = DeviceExceptionHooks());
    ~Dialog_Alarm() override;

    DeviceExceptionHooks &hooks() { return m_hooks; }
    // Whether notices of the device are muted; device records ask before
    // they report (the pop-up keeps the ids when no hooks are installed).
    bool isMuted(qint64 deviceId) const;
    void addAlarmInfo(const DeviceExceptionEntry &entry);
    const QList<DeviceExceptionEntry> &pending() const { return m_pending; }
    Dialog_AlarmBar *titleBar() const { return m_bar; }

signals:
    void urgentAlarmSig();

public slots:
    void closeDialog();
    void openAlarmlist();

private:
    DeviceExceptionHooks m_hooks;
    Dialog_AlarmBar *m_bar = nullptr;
    QList<DeviceExceptionEntry> m_pending;
    QSet<qint64> m_muted;
};
