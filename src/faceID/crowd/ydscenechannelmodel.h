#pragma once
// The channel and group tables of the crowd-control set-up: one row per
// channel or group the recorder's range lists, one column per setting. Edits
// land in the value map, which the set-up page turns into its Set request.
// Rows keep the recorder's own keys, in channel-number order (analog "CH"
// before "IP_CH"), so that a recorder that skips numbers or numbers its IP
// channels on from its analog ones still gets its settings back under its
// keys.

#include <QAbstractTableModel>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include "deviceiteminfo.h"

namespace crowdsetup {

// Roles of the set-up tables' cells (the delegates' active and value roles
// and the alarm linkage's three more).
enum SetupRole {
    ActiveRole = 257,
    ValueRole = 258,
    LatchRole = 259,
    SelectedOutputsRole = 260,
    AllOutputsRole = 261,
};

using ParamMap = QMap<QString, QVariant>;
using SectionMap = QMap<QString, ParamMap>;

// The number of "CH3", "IP_CH12" or "Group2" (0 when there is none).
int keyNumber(const QString &key);
// Range keys in row order: "CH" keys before "IP_CH" keys, each by number.
QStringList orderedChannelKeys(const QStringList &keys);
// The recorder keys a channel by the device record's default name of its
// 0-based index ("CH1".. for analog channels, "IP_CH1".. for the IP channels
// that follow them on a hybrid recorder), so the set-up rows, the rule editor
// and the live page all meet on that index. The index of a key is the one the
// device names so; a key the device's naming does not give is read by its
// number, IP channels counting on from the analog ones. Analog and IP
// channels of one number stay apart. -1 for a key without a number.
int channelIndexOfKey(const QString &key, const DeviceIteminfo *device);
// The key of a 0-based channel index ("CH%1" without a device).
QString channelKeyOfIndex(const DeviceIteminfo *device, int index);
// Shown names of keys, output names and object types, and back.
QString channelLabel(const QString &key);
QString channelKeyOfLabel(const QString &label);
QString groupLabel(const QString &key);
QString outputLabel(const QString &name);
QString outputName(const QString &label);
// The shown text of an object type; an unknown type stays as it is.
QString typeLabel(const QString &type);
QString typeName(const QString &label);
// Whether `type` has a shown text of its own.
bool typeHasLabel(const QString &type);

} // namespace crowdsetup

class ydSceneChannelModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ydSceneChannelModel();
    ~ydSceneChannelModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setCurDevice(DeviceIteminfo *device) { m_device = device; }
    DeviceIteminfo *curDevice() const { return m_device; }
    // The page replaces the maps wholesale and resets the model around it.
    void setMaps(const crowdsetup::SectionMap &ranges, const crowdsetup::SectionMap &values);
    const crowdsetup::SectionMap &rangeMap() const { return m_ranges; }
    const crowdsetup::SectionMap &valueMap() const { return m_values; }
    // The recorder's key of row r; empty without rows.
    QString rowKey(int row) const;
    int rowOfKey(const QString &key) const { return m_keys.indexOf(key); }

public slots:
    void changeEnableStateSlot(bool state);
    void setGroupChannel(QString group, QString channel, int state);
    void changeqspin(int row, int value);

private:
    crowdsetup::SectionMap m_ranges;
    crowdsetup::SectionMap m_values;
    QStringList m_keys;
    QPointer<DeviceIteminfo> m_device;
};

class ydSceneGroupModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ydSceneGroupModel();
    ~ydSceneGroupModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setMaps(const crowdsetup::SectionMap &ranges, const crowdsetup::SectionMap &values);
    const crowdsetup::SectionMap &rangeMap() const { return m_ranges; }
    const crowdsetup::SectionMap &valueMap() const { return m_values; }
    // The recorder's key of row r ("GroupN" by number).
    QString rowKey(int row) const;

public slots:
    void changeEnableStateSlot(bool state);
    void changeTypeSlot(QString type);
    void changeqspin(int row, int value);
    void changeTimeedit(QString time, int row, int column);
    void changeCombobox(QString type, int row);

private:
    crowdsetup::SectionMap m_ranges;
    crowdsetup::SectionMap m_values;
    QStringList m_keys;
};
