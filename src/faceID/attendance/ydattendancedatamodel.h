#pragma once
// The record tab's table: one row per face capture a recorder matched to a
// person of the searched list.

#include <QAbstractTableModel>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

class YdAttendanceRecordObj : public QObject {
public:
    QString name;
    QDateTime startTime; // UTC spec: the device's wall clock
    QDateTime endTime;
    int checkState = 0;
    int channel = 0;
};

class YdAttendanceDataModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CheckColumn = 0, NumberColumn, NameColumn, StartColumn, EndColumn, PlayColumn, ColumnCount };

    explicit YdAttendanceDataModel(QObject *parent = nullptr);
    ~YdAttendanceDataModel() override;

    void clearData();
    // Appends a row per record of a listed person, in list order.
    void setRecordData(const QList<QJsonObject> &records, const QMap<int, QString> &personNames);

    const QList<YdAttendanceRecordObj *> &rows() const { return m_rows; }
    const QList<YdAttendanceRecordObj *> &checkedRows() const { return m_checkedRows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void checkstatetoheadview(int state);

public slots:
    void oncheckstatechange(int state);

private:
    void setRowChecked(YdAttendanceRecordObj *row, int state);

    QList<YdAttendanceRecordObj *> m_rows;
    QList<YdAttendanceRecordObj *> m_checkedRows;
    QStringList m_headers;
};
