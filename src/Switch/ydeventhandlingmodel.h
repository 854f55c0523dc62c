#pragma once
// The program's one model of the PoE switch alarm events. Every switch's
// record hands it the switch alarm messages the switch pushes; the model
// keeps per switch its event rows, the alarm state and the link state of
// each port, drives the switch's topology node (sendSwitchStatus) and shows
// the rows of one switch as a table with check boxes.
//
// The rows persist in TSwitchAlarmEvent of the alarm database: the stored
// rows load once the device list is in, and every change is written soon
// after it happens (changes of a short while batched into one queued
// transaction), so a program that ends without its shut-down keeps them.
// Each switch keeps at most kMaxRowsPerSwitch rows, the oldest going first.
// A recovery (a link coming up, PoE coming on, the power back to normal)
// marks the alarms it answers: they stay listed, so the list tells when a
// port went down as well as when it came back, and no longer alarm.

#include "switchalarmevent.h"
#include "ydswitchalarmeventtable.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

class DeviceIteminfo;

class ydEventHandlingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Rows kept per switch, in memory and in the table.
    static constexpr int kMaxRowsPerSwitch = 1000;
    // How long changes gather before they are written together.
    static constexpr int kFlushDelayMs = 300;

    explicit ydEventHandlingModel(QObject *parent = nullptr);
    ~ydEventHandlingModel() override;

    // The program's one model (the service locator's), for the switch pages
    // below the program's shell; null until the program sets it and after
    // the model went.
    static ydEventHandlingModel *programModel();
    static void setProgramModel(ydEventHandlingModel *model);

    // ---- the program's side ----
    // Finds a device of the device list by id (default: the device list model).
    void setDeviceLookup(ydSwitchAlarmEventTable::DeviceLookup find) { m_find = std::move(find); }
    // Whether a new alarm may show the short notice now (the build's edition
    // enables it and the topology page is open); unset: never.
    void setNoticeCondition(std::function<bool()> allowed) { m_noticeAllowed = std::move(allowed); }
    // Shows the notice (default: the program's toast, text 1851).
    void setNoticeSink(std::function<void(const QString &)> show) { m_showNotice = std::move(show); }

    // ---- operations ----
    void AnalysisAlarmEvent(DeviceIteminfo *device, const QJsonObject &message);
    void setCurrentDevice(const SwitchAlarmEventList &newRows, DeviceIteminfo *device);
    void resendSwitchStatus();
    // Marks the stored alarms of `device` that `recovery` answers.
    void resolveEvents(DeviceIteminfo *device, const SwitchAlarmEvent &recovery);
    void removeDevice(DeviceIteminfo *device);
    void loadStoredEvents();
    // Shut-down: writes every row still waiting and rewrites the table.
    void saveEvents();
    // Writes the changes waiting for the batch now, and waits for the write.
    void flushPendingWrites();

    SwitchPortStateMap portStates(DeviceIteminfo *device) const { return m_portStates.value(device); }
    QMap<int, bool> linkStates(DeviceIteminfo *device) const { return m_linkStates.value(device); }
    SwitchAlarmEventList storedEvents(DeviceIteminfo *device) const { return m_events.value(device); }
    bool hasEntry(DeviceIteminfo *device) const { return m_events.contains(device); }
    const SwitchAlarmEventList &shownRows() const { return m_shownRows; }
    DeviceIteminfo *shownDevice() const { return m_shown; }
    bool isLoaded() const { return m_loaded; }
    bool writesPending() const { return !m_dirty.isEmpty(); }

    // The port text of a port element ("poe" ports "Eth<n>", the uplinks
    // "G1"/"G2"; empty otherwise).
    static QString portText(const QString &category, int port);
    // A copy of the row with its English texts in the current language.
    SwitchAlarmEvent translated(const SwitchAlarmEvent &row) const;

    // ---- table ----
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    void clearSelectData();
    void oncheckstatechange(int state);

signals:
    void checkstatetoheadview(int state);

private:
    void updateHeaderCheckState();
    void markDirty(DeviceIteminfo *device);
    // Follows a record's lifetime: a record that goes (the program's end,
    // a test) leaves every map, its waiting rows written first.
    void track(DeviceIteminfo *device);
    void forget(DeviceIteminfo *device);
    void writeDirty(bool wait);
    void trim(SwitchAlarmEventList &rows) const;
    QString translatePrefixed(const QString &text, const char *key) const;

    QStringList m_titles;
    bool m_loaded = false;
    QMap<DeviceIteminfo *, SwitchAlarmEventList> m_events;
    QMap<DeviceIteminfo *, SwitchPortStateMap> m_portStates;
    QMap<DeviceIteminfo *, QMap<int, bool>> m_linkStates;
    QHash<QString, QString> m_translations;
    DeviceIteminfo *m_shown = nullptr;
    SwitchAlarmEventList m_shownRows;

    // Switches whose rows changed since the last write, by device id (a
    // removed switch is no longer in the map, but its rows must go).
    QHash<qint64, DeviceIteminfo *> m_dirty;
    QTimer m_flushTimer;
    QSet<DeviceIteminfo *> m_tracked;

    ydSwitchAlarmEventTable::DeviceLookup m_find;
    std::function<bool()> m_noticeAllowed;
    std::function<void(const QString &)> m_showNotice;
};
