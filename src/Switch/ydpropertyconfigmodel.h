#pragma once
// The port attributes of a switch (rate, duplex, flow control, port on/off):
// the table model of the attribute page. Cells change through the
// drop-down editors (value role 257 is the position of the current entry in
// the cell's entries, role 258) or through the header's menu for every port
// at once; an uplink port has its own entries.

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

struct PortPropertyInfo {
    int index = 0;          // port number
    QString portName;
    int rateIndex = 0;      // position in the row's rate entries
    int duplexIndex = 0;    // duplex code as read ("port_duplex")
    bool flowCtrl = false;
    bool portSwitch = false;
    int bandwidth = 0;      // port capacity in Mbit/s
    QString portCategory;   // "uplink" marks an uplink port
};

class ydPropertyConfigModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { ValueRole = Qt::UserRole + 1, ChoicesRole = Qt::UserRole + 2 };
    enum Column { NameColumn = 0, RateColumn, DuplexColumn, FlowColumn, SwitchColumn };
    // Only an uplink port of this capacity offers the gigabit rate.
    static constexpr int kGigabitBandwidth = 1000;

    explicit ydPropertyConfigModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void updateData(const QList<PortPropertyInfo> &rows);
    const QList<PortPropertyInfo> &rows() const { return m_rows; }
    // The drop-down entries of one cell.
    QStringList choices(int row, int column) const;

    Q_INVOKABLE void setBatchdropdown(int nCol, QString str);

private:
    bool isUplink(int row) const;
    // Position of the on or off word in the cell's entries, -1 when absent.
    int switchPosition(int row, int column, bool on) const;

    QStringList m_titles;
    QList<PortPropertyInfo> m_rows;
};
