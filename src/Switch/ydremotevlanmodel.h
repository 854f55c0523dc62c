#pragma once
// The VLAN table and the port PVID table of the switch's advanced settings,
// with the row types the advanced page, the VLAN entry dialog and the front
// panel pass around. Per-port arrays have one element per port position:
// 0 to 15 the ports "Eth1" to "Eth16", 16 and 17 the uplinks "G1" and "G2".

#include <QAbstractTableModel>
#include <QJsonArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

struct VlanEntry {
    QJsonArray taggedPorts;    // per position 1 for a tagged member
    QJsonArray untaggedPorts;  // per position 1 for an untagged member
    int groupId = 0;           // the switch's slot of the entry ("group_id")
    QString alias;             // "custom_alias"
    int vlanId = 0;            // "vlan_id"
};

struct PVIDstruct {
    int port = 0;  // port position
    int pvid = 0;
};
Q_DECLARE_METATYPE(PVIDstruct)

// Most port positions a per-port array of the switch has.
constexpr int kSwitchPortPositions = 18;
// Positions from here on are the uplink ports.
constexpr int kFirstUplinkPosition = 16;

// The member ports of a per-position array as text: runs of neighbours as
// "a-b", others as single numbers, each after a blank (" 1-3 5 8-9").
QString portListText(const QJsonArray &members);
// "Eth1" to "Eth16" for positions 0 to 15, "G1" and "G2" after them.
QString vlanPortName(int position);

class ydRemoteVlanModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IdColumn = 0, AliasColumn, UntaggedColumn, TaggedColumn, OperationColumn };
    explicit ydRemoteVlanModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setVlanList(const QList<VlanEntry> &rows);
    const QList<VlanEntry> &vlanList() const { return m_rows; }

private:
    QStringList m_titles;
    QList<VlanEntry> m_rows;
};

class ydRemoteVlanPortModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { ValueRole = Qt::UserRole + 1 };
    explicit ydRemoteVlanPortModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setPvidList(const QList<PVIDstruct> &rows);
    const QList<PVIDstruct> &pvidList() const { return m_rows; }

signals:
    void changepvid(PVIDstruct pvid);

private:
    QStringList m_titles;
    QList<PVIDstruct> m_rows;
};
