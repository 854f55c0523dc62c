#pragma once
// The calculation tab's table: one attendance verdict per person and day,
// from the captures the recorders matched to the persons and the persons'
// make-up records, judged against the attendance rules.

#include "ydattendancejudge.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTime>

class YdPersonData;
class YdPersonManagementModel;
class ydAttendanceConfigTable;

// One row of the table.
class YdAttendanceCalculationObj : public QObject {
public:
    bool isWorkday = true;
    int status = YdAttendanceStatus::Absent;
    QTime signInTime = QTime(8, 30);
    QTime signOutTime = QTime(17, 30);
    QString makeUpType;
    bool madeUp = false;
    float hours = 0;
    float weightedHours = 0;
    QString name;
    QDate date;
    int personId = 0;
    int checkState = 0;
};

class YdAttendanceCalculationModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        CheckColumn = 0,
        NumberColumn,
        NameColumn,
        DateColumn,
        DayKindColumn,
        StatusColumn,
        SignInColumn,
        SignOutColumn,
        MakeUpTypeColumn,
        MadeUpColumn,
        HoursColumn,
        WeightedHoursColumn,
        DetailsColumn,
        ColumnCount
    };

    explicit YdAttendanceCalculationModel(QObject *parent = nullptr);
    ~YdAttendanceCalculationModel() override;

    // The rules, holidays and levels to judge by; unset: the program's one.
    void setConfigTable(ydAttendanceConfigTable *table) { m_config = table; }
    // Where the details dialog looks its person up again; unset: the
    // program's person model.
    void setPersonModel(YdPersonManagementModel *model) { m_personModel = model; }

    void clearData();
    void setPersonDays(const QList<int> &personIds, const QDate &from, const QDate &to);
    void SetCalculatData(const QList<QJsonObject> &records, const QMap<int, QString> &personNames,
                         const QMap<int, YdPersonData *> &persons);
    // Judges every person and day of the last data again (in a model reset).
    void calculate();

    const QList<YdAttendanceCalculationObj *> &rows() const { return m_rows; }
    const QList<YdAttendanceCalculationObj *> &checkedRows() const { return m_checkedRows; }
    const QList<QStringList> &rowCaptureTexts() const { return m_rowCaptureTexts; }
    const QMap<int, QMap<QDate, YdAttendanceDayRecord>> &days() const { return m_days; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The text of a status code in the status column.
    static QString statusText(int status);

signals:
    void checkstatetoheadview(int state);

public slots:
    void oncheckstatechange(int state);
    void ShowDetailinfo(int Row);

private:
    void deleteRows();
    void calculateRows();
    void setRowChecked(YdAttendanceCalculationObj *row, int state);
    ydAttendanceConfigTable *config() const;

    QStringList m_headers;
    QList<YdAttendanceCalculationObj *> m_rows;
    QList<YdAttendanceCalculationObj *> m_checkedRows;
    QList<QStringList> m_rowCaptureTexts;
    QMap<int, QMap<QDate, YdAttendanceDayRecord>> m_days;
    QMap<int, QString> m_personNames;
    QMap<int, YdPersonData *> m_persons;
    ydAttendanceConfigTable *m_config = nullptr;
    QPointer<YdPersonManagementModel> m_personModel;
};
