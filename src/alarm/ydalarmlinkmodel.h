#pragma once
// The two tables of the alarm configuration page: the linkage table (one
// alarm kind at a time, one row per online device or per channel of one
// device, each row an owned copy of the linkage record that only a save
// writes back) and the arming table (one row per device, arming or
// disarming its alarms through the device).
//
// What the models need of the page, the device list, the channel tree and
// the shell goes through hooks; unset hooks do nothing (or give nothing).

#include "ydchannelalarmconfig.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class DeviceIteminfo;
class ydChannelData;

struct AlarmLinkHooks {
    // The alarm kind the page shows.
    std::function<int()> currentAlarmKind;
    // The rows were rebuilt (kind, 0 device rows / 1 channel rows).
    std::function<void(int kind, int channelMode)> rowsLoaded;
    // The devices of the device list, in device id order.
    std::function<QList<DeviceIteminfo *>()> devices;
    // A device of the device list by id, or null.
    std::function<DeviceIteminfo *(quint64 id)> findDevice;
    std::function<DeviceIteminfo *(ydChannelData *)> deviceOfChannel;
    std::function<QString(ydChannelData *)> channelName;
    // Every channel id of a device in the channel tree.
    std::function<QList<quint64>(quint64 deviceId)> channelsOfDevice;
    // The schedule template's name, or empty when there is none of that id.
    std::function<QString(quint64 scheduleId)> scheduleName;
    std::function<void(const QString &text, bool success)> toast;
    // The busy indicator centred on the page for `seconds`.
    std::function<void(int seconds)> busy;
    // Writes the modified records (the cache's save).
    std::function<void()> saveModified;
    // The same, also storing the given records (taken over), which have no
    // stored row yet. Unset: rows without a record are named as not saved.
    std::function<void(const QList<YdChannelAlarmConfig *> &)> saveWithNew;
    // Whether the model's page is the window's current page.
    std::function<bool()> pageShown;
    std::function<bool()> deviceLoginMode;
};

class ydAlarmLinkModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColNumber = 0,
        ColDevice,
        ColChannel,
        ColSound,
        ColCapture,
        ColRecord,
        ColPopup,
        ColEmail,
        ColSchedule,
        ColChannelId,
        ColLevel,
        ColCheck,
        ColLast,
        ColumnCount
    };
    static constexpr int kReloadMs = 3000;
    static constexpr int kSaveBusySeconds = 35;

    // The hooks are read at once: the rows of the online devices load here.
    explicit ydAlarmLinkModel(const AlarmLinkHooks &hooks, QObject *parent = nullptr);
    ~ydAlarmLinkModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QList<YdChannelAlarmConfig *> &rows() const { return m_rows; }
    int alarmKind() const { return m_alarmKind; }
    bool channelMode() const { return m_channelMode; }
    QTimer &reloadTimer() { return m_reloadTimer; }
    // The names of the rows the last save left out because their device
    // was offline or they had no stored record (empty after a complete save).
    const QStringList &lastUnsaved() const { return m_unsaved; }
    void updateHeaderCheckState();

signals:
    void checkStateToHeaderView(int);
    // A save left rows out: their devices were offline, or their records
    // were not stored.
    void notSaved(const QStringList &names);

public slots:
    void AlarmRowChange(int row, int state);
    void AlarmColumnChange(int column, quint64 state);
    void AlarmAllOn();
    void AlarmAllOff();
    void RefreshAlarmConfig();
    // Shows the selector's kind on the rows as they are: their unsaved
    // edits of every kind stay for the next save. A kind set on device rows
    // only puts the channel rows aside, edits and all, and the next other
    // kind picked brings them back.
    void showAlarmKind();
    void SaveAlarmConfig();
    void updateDevLogin();
    // False when the rows were refused (device offline, or a kind set on
    // device rows only).
    bool updateDevChannel(QList<ydChannelData *> channels);
    void CheckColumnChange(int check);
    // The device list's status change: reload the rows later while the page
    // is not shown.
    void onDevConnectStatusChange();

private:
    YdChannelAlarmConfig *rowRecord(quint64 id, bool isChannel) const;
    void clearRows();
    void dropHeldRows();
    // Device rows; with holdChannelRows the channel rows shown are kept
    // aside rather than dropped.
    void loadDeviceRows(bool holdChannelRows);
    void setAll(bool on);
    bool deviceOffline(quint64 deviceId) const;
    AlarmKindSet *columnSet(YdChannelAlarmConfig *r, int column) const;
    const AlarmKindSet *columnSet(const YdChannelAlarmConfig *r, int column) const;

    AlarmLinkHooks m_hooks;
    QStringList m_headers;
    QList<YdChannelAlarmConfig *> m_rows;
    int m_alarmKind = 0;
    bool m_channelMode = false;
    quint64 m_deviceId = 0;
    QList<QPointer<ydChannelData>> m_channels;
    // The channel rows put aside while a device-only kind is shown.
    QList<YdChannelAlarmConfig *> m_heldRows;
    QList<QPointer<ydChannelData>> m_heldChannels;
    quint64 m_heldDeviceId = 0;
    QTimer m_reloadTimer;
    QMap<int, QString> m_levelNames;
    QStringList m_unsaved;
};

struct ArmingHooks {
    // The operator may configure alarms (arming changes the device).
    std::function<bool()> canConfigureAlarms;
    std::function<void(DeviceIteminfo *, bool disarm)> setDisarming;
    std::function<int(const DeviceIteminfo *)> disarmingState;
    std::function<void(DeviceIteminfo *, int state)> storeDisarmingState;
    std::function<QString(const DeviceIteminfo *)> deviceName;
    std::function<QString(const DeviceIteminfo *)> deviceAddress;
    std::function<void(const QString &text)> refused;
};

class ydArmingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ydArmingModel(const ArmingHooks &hooks, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setDevices(const QList<DeviceIteminfo *> &devices);
    // Both refuse (with the no-right toast) without the alarm right.
    bool setAllDisarming(bool state);
    // The page's switch: its row number in the "row" property, on = checked.
    bool onSwitchToggled(QObject *switchButton);
    const QList<QPointer<DeviceIteminfo>> &devices() const { return m_devices; }

private:
    bool allowed() const;

    ArmingHooks m_hooks;
    QStringList m_headers;
    QList<QPointer<DeviceIteminfo>> m_devices;
};
