#pragma once
// One on/off value per switch port: the table model of the PoE,
// long-distance, port mirroring and port isolation pages. The page fills it
// from the switch's reply, the operator changes cells through the drop-down
// editors (value role 257, entries role 258) or the header's menu for all
// ports at once, and the page reads the rows back for its request.

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

struct PortFlagInfo {
    int index = 0;     // the switch's port number ("index")
    QString portName;  // "port_name"
    bool switchOn = false;
};

class ydPOEorLongDistanceConfigModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { ValueRole = Qt::UserRole + 1, ChoicesRole = Qt::UserRole + 2 };
    // Which page the column titles are for.
    enum Kind { PoeKind = 1, LongDistanceKind = 2, MirroringKind = 3, IsolationKind = 4 };

    ydPOEorLongDistanceConfigModel(QObject *parent, int kind);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void updateData(const QList<PortFlagInfo> &rows);
    const QList<PortFlagInfo> &rows() const { return m_rows; }
    // The on/off entries of column 1 (the same for every row).
    static QStringList switchChoices();

    Q_INVOKABLE void setBatchdropdown(int nCol, QString str);

private:
    QStringList m_titles;
    QList<PortFlagInfo> m_rows;
};
