#pragma once
// One row per recorder or camera of the device list: online or not, the
// channels that report a state, and the free and total space and recording
// time of its disks. The rows are snapshots, rebuilt on request and on every
// connection change.

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QVector>

class DeviceIteminfo;
class YdEquipmentModel;

class YdDeviceHealthModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kFirstUpdateMs = 3000;

    // `devices` is the device list (the program's one when null).
    explicit YdDeviceHealthModel(QObject *parent = nullptr, YdEquipmentModel *devices = nullptr);

    // Asks the online HTTP-API devices for fresh disk information; the
    // replies update the devices, not the rows.
    void queryDevices();

    // "CH1~CH3; CH5; " for channels 1, 2, 3 and 5 reporting a state.
    static QString channelSummary(const QList<int> &countedChannels);
    static QString channelSummaryOf(const DeviceIteminfo *device);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    void updateDevice();

private:
    struct Row {
        QString name;
        bool online = false;
        QString channels;
        QString diskSpace;
        QString recordTime;
    };
    QList<DeviceIteminfo *> devicesById() const;

    QPointer<YdEquipmentModel> m_devices;
    QStringList m_headers;
    QVector<Row> m_rows;
};

// The section list of the switch status dialog: four fixed rows.
class ydDeviceStatusModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kTextRole = 257;
    explicit ydDeviceStatusModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
};
