#pragma once
// The device list: one record per configured device, indexed by id and by
// name, shown as the 13-column table of the device-management page; the
// lookup every subsystem uses to reach a device; device logins at a
// measured pace; and device deletion across list, tree and database.

#include <functional>
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRegExp>
#include <QStringList>
#include <QTimer>

class DeviceIteminfo;
class QSortFilterProxyModel;
struct YdDeviceRecord;

class YdEquipmentModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Roles of the row delegate (device state of the row).
    enum Role {
        LoggedInRole = 257,
        HasP2pIdRole,
        LockInfoRole,
        UpgradeOfferRole,
        FactoryTypeRole,
        NeedsFirstLoginRole,
        ConnStatusRole,
        RecoverSupportedRole,
        RecoverSettableRole,
        UpgradeStateRole,
        UpgradeSuccessRole,
        UpgradePercentRole,
        UpgradeCodeRole,
        WebProtocolRole,
    };
    // Pacing of the batch login.
    static constexpr int kLoginAtOnce = 30;
    static constexpr int kLoginsPerTick = 20;
    static constexpr int kLoginTickMs = 500;

    explicit YdEquipmentModel(QObject *parent = nullptr);
    ~YdEquipmentModel() override;
    static YdEquipmentModel *instance();
    // A device's certificate changed: "%1 (%2) ..." with its name and address.
    static constexpr int kCertificateChangedText = 3471;
    // The operator logs in to `d` again or edits it: a changed certificate
    // refused for its address is accepted.
    static void acceptChangedCertificate(const DeviceIteminfo *d);
    // Tells the operator that the device at host:port shows another certificate.
    void tellCertificateChanged(const QString &host, int port);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // ---- loading ----
    // Posts the TDevice load to the "base" connection; the receiver gets
    // event 1030 status 3 and then calls onDevicesLoaded.
    void requestLoad(QObject *receiver);
    void onDevicesLoaded();

    // ---- list changes and lookups ----
    // The list owns the records it loads and those handed to it by
    // adoptDevice: they go with the list, also the ones deleted from it
    // meanwhile (pages may still hold a deleted record until the program
    // ends). A record given to addDevice stays its caller's.
    void addDevice(DeviceIteminfo *record, bool loginNow);
    void adoptDevice(DeviceIteminfo *record, bool loginNow);
    // Writes the edited record's TDevice row first; only when that worked
    // is the device logged in again with the new values and the list and
    // indexes changed. False (and a failure toast) when the write failed.
    bool replaceDevice(int row, DeviceIteminfo *record);
    void renameDevice(quint64 id, const QString &name);
    QString uniqueName(const QString &name, const QString &base);
    // Gives back a name that uniqueName reserved for a device that was not
    // added after all; a listed device of that name keeps it.
    void releaseName(const QString &name);
    DeviceIteminfo *findDevice(quint64 id) const { return m_byId.value(id); }
    DeviceIteminfo *findDeviceByKey(quint64 groupId) const;
    DeviceIteminfo *findDeviceByMac(const QString &mac) const;
    bool isConfigured(const QString &p2pId, const QString &address, int portA, int portB, const QString &mac) const;
    // Duplicate checks: every configured device, whatever a filter shows.
    bool nameInUse(quint64 excludedId, const QString &name) const;
    bool addressInUse(quint64 excludedId, const QString &address, int port, QString &owner) const;
    bool p2pIdInUse(quint64 excludedId, const QString &p2pId, QString &owner) const;
    DeviceIteminfo *findOtherByAddress(quint64 excludedId, const QString &address, int port) const;
    DeviceIteminfo *deviceAt(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row] : nullptr; }
    bool containsRow(DeviceIteminfo *record) const { return m_rows.contains(record); }
    // The row showing `d`, -1 when it is not among the rows.
    int rowOf(DeviceIteminfo *d) const { return m_rows.indexOf(d); }
    QList<DeviceIteminfo *> checkedDevices() const;
    QList<DeviceIteminfo *> remoteLogDevices() const;
    const QList<DeviceIteminfo *> &allDevices() const { return m_all; }
    void filterByName(const QRegExp &exp);
    void filterByAddress(const QRegExp &exp);
    void refreshDevice(DeviceIteminfo *dev, int column);
    void refreshAll();
    void refreshSorted();
    void setSortColumn(int c) { m_sortColumn = c; }
    void setSortOrder(int o) { m_sortOrder = o; }
    int sortColumn() const { return m_sortColumn; }
    int sortOrder() const { return m_sortOrder; }
    void setProxy(QSortFilterProxyModel *proxy) { m_proxy = proxy; }
    void updateHeaderCheckState(int column);
    void updateHeaderCheckStates();
    bool checkUpgradeSelection();
    void emitDevConnectStatusChange(quint64 id) { emit devConnectStatusChange(id); }

    // ---- login scheduling ----
    void autoLoginAtStartup();
    // The paced run over every configured device without a session (the
    // start-up's).
    void startBatchLogin();
    // The paced run over the devices of `ids` only (many added at once): a
    // device the operator logged out, or one that does not log in by itself,
    // stays out. Joins a run in progress.
    void startBatchLogin(const QList<quint64> &ids);
    bool batchLoginActive() const { return m_batchTimer.isActive(); }
    int batchCursor() const { return m_devCount; }
    int queuedAutoLogins() const { return m_autoLoginQueue.size(); }
    void resetP2pDevices();
    // At exit: logs out every record that still has a device object.
    void logoutAll();
    // At exit: no batch or queued login may start once the program quits.
    void stopLoginTimers();

    // ---- deletion ----
    bool deleteDevice(int row, QObject *receiver, DeviceIteminfo *record);
    bool deleteCheckedDevices(QObject *receiver);
    // The devices a batch deletion held back while their parameter query
    // ran, and only those: the operator confirmed them, not what is checked
    // by the time the query ends.
    bool deleteHeldBackDevices(QObject *receiver);
    bool checkedDevicesInUse();
    QList<DeviceIteminfo *> inUseDevices() const { return m_inUse; }
    DeviceIteminfo *pendingDeletion() const { return m_pendingDeletion; }
    bool heldBackEmpty() const { return m_heldBack.isEmpty(); }
    QList<quint64> heldBackIds() const { return m_heldBack; }
    QList<quint64> deletedIds() const { return m_deleted; }
    // The channels of the devices being deleted (what the tree's hot-spot
    // signal of type 1 refers to).
    QList<quint64> removedChannelIds() const { return m_removedChannels; }

    // The TDevice row of a record.
    static YdDeviceRecord recordOf(const DeviceIteminfo *d);

signals:
    void checkStateToCustomHeaderView(Qt::CheckState state, int column);
    void delDevForZEZOpReq(qulonglong id);
    void devConnectStatusChange(qulonglong id);
    void sendTimeout();
    void CompleteQueryDevInfo();
    void addDev(DeviceIteminfo *dev);
    void SendSetSecuritySig(DeviceIteminfo *pdev);

public slots:
    void onCheckStateCustomChange(bool state, int index);
    void UpdateNumAndDevTypeRes(DeviceIteminfo *resdev, bool update);
    // The batch login's timer (every 25 ms): starts the next position's
    // login once it is due, 20 positions per 500 ms of the clock.
    void loginDevice();
    // One tick of the per-device auto-login queue.
    void loginQueueStep();
    void OnlineOnvifDev() {}
    void LoginOrOutDev(bool blogin);

private:
    bool deleteDevicesWhere(QObject *receiver, const std::function<bool(const DeviceIteminfo *)> &chosen);
    void removeFromIndexes(DeviceIteminfo *d);
    void filterRows(const QRegExp &exp, QString DeviceIteminfo::*field);
    void queueLogin(DeviceIteminfo *d);
    static bool parameterBusy(DeviceIteminfo *d);

    int m_sortColumn = -1;
    QStringList m_headers;
    QList<DeviceIteminfo *> m_rows;
    int m_sortOrder = 0;
    QList<DeviceIteminfo *> m_all;
    QList<YdDeviceRecord *> m_loading;
    QMap<quint64, DeviceIteminfo *> m_byId;
    QMap<QString, quint64> m_byName;
    // GroupID -> device (the last one when several): the tree asks this for
    // every item it filters, so it must not walk the list.
    QHash<quint64, DeviceIteminfo *> m_byGroup;
    void indexGroupOf(DeviceIteminfo *d);
    int m_nameCounter = 0;
    QSortFilterProxyModel *m_proxy = nullptr;
    // deletion state
    QList<quint64> m_deleted, m_heldBack, m_removedGroups, m_removedChannels;
    DeviceIteminfo *m_pendingDeletion = nullptr;
    QList<DeviceIteminfo *> m_inUse;
    // login scheduling state
    QTimer m_batchTimer;
    int m_devCount = 0;
    // The run's devices by id, in the order they joined; empty while the run
    // walks every device.
    QList<quint64> m_batchIds;
    QList<DeviceIteminfo *> batchList() const;
    qint64 m_runStartMs = 0;
    qint64 loginDueMs(int position) const;
    QList<DeviceIteminfo *> m_autoLoginQueue;
    QTimer *m_queueTimer = nullptr;
    qint64 m_nextQueueMs = 0;
    QTimer m_onvifTimer;
};
