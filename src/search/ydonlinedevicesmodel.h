#pragma once
// The found-device table of the LAN search: one row per found device, owned
// by the model; a check-box column whose summary drives the header's
// check-all box and the page's selection counter.

#include "ydviews.h"

#include <QList>
#include <QStringList>
#include <functional>

class QSettings;
struct DEV_INFO_S;
class YdEquipment;

// Customer builds that change this table (all false in the standard build).
struct OnlineDevicesBuild {
    bool koral = false;         // P2P logins, double-click to add, no key button
    bool greySkin = false;      // hover colour
    bool slateSkin = false;     // hover colour
    bool altPortLabel = false;  // title of the web port column
};

// The table's customer build as a settings store holds it: the "build/"
// keys the other pages read their customer options from ("customerKoral",
// "greySkin", "themeSlate", "altPortLabel"; a missing key is off).
OnlineDevicesBuild readOnlineDevicesBuild(QSettings &store);

class YdOnlineDevicesModel : public YdTableModel {
    Q_OBJECT
public:
    enum Column {
        ColNumber = 0, ColName, ColType, ColIp, ColWebPort, ColMediaPort, ColChannels, ColMac, ColVersion,
        ColManufacture, ColStatus, ColP2p, ColButtons, ColCheck, ColumnCount
    };
    enum Role {
        InDeviceListRole = Qt::UserRole + 1,
        HasP2pIdRole = Qt::UserRole + 2,
        ProtocolTypeRole = Qt::UserRole + 3,
        ActivatedRole = Qt::UserRole + 4,
        DeviceTypeTextRole = Qt::UserRole + 8,
        SecureSearchRole = Qt::UserRole + 9,
        StatusTextRole = Qt::UserRole + 10,
    };
    // The device list's containment test: (P2P id, address, media port, web
    // port, MAC) -> whether a listed device is the same one.
    using ContainsDevice =
        std::function<bool(const QString &, const QString &, quint16, quint16, const QString &)>;

    explicit YdOnlineDevicesModel(QObject *parent = nullptr);
    ~YdOnlineDevicesModel() override;

    // The one model of the program.
    static YdOnlineDevicesModel *instance();

    // The customer build and the device list; set by the program at start-up
    // (none: no device is in the list).
    static void setBuild(const OnlineDevicesBuild &build);
    static const OnlineDevicesBuild &build();
    static void setContainsDevice(ContainsDevice test);

    void addDevice(const DEV_INFO_S &info);
    QList<YdEquipment *> devices() const { return m_devices; }
    void clearDevices();
    void checkedNewDevices(QList<YdEquipment *> &out) const;
    QList<YdEquipment *> takeActivationCandidates();
    QString p2pIdAt(int row) const;
    void resort();
    void resetChecksAndResort();
    int sortColumn() const { return m_sortColumn; }
    int sortOrder() const { return m_sortOrder; }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    bool sortEnabled = true;
    bool busy = false;

signals:
    void selectedCount(int count);
    void checkStateToHeaderView(int state);

public slots:
    void onCheckStateChange(int state);

private:
    void updateCheckSummary();
    void buildHeaders();

    QList<YdEquipment *> m_devices;
    QStringList m_headers;
    int m_sortColumn = ColButtons;
    int m_sortOrder = 0;
};
