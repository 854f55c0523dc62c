#pragma once
// The holidays of one year as a table: a check mark per row (by name) for
// deleting, the days, the kind of first day, the span and the yearly flag,
// sorted by the column whose header was clicked.

#include "ydattendanceconfigtable.h"

#include <QAbstractTableModel>
#include <QMap>
#include <QStringList>

class YdHolidaySetupModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { CheckRole = Qt::UserRole + 1, SpanColumn = 4, EditColumn = 6 };
    explicit YdHolidaySetupModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // New rows: every mark clear, sorted earliest first.
    void setHolidayList(const QList<YdAttendanceHoliday> &list);
    QList<YdAttendanceHoliday> rows() const { return m_rows; }
    QStringList checkedHolidayNames() const;
    int sortColumn() const { return s_sortColumn; }

public slots:
    void changeSubCheckBox(Qt::CheckState state);
    void sortByColumnRes(int column);

signals:
    void changeCheckBox(Qt::CheckState state);
    void deleteBtnEnableSig(bool on);

private:
    void sortRows();

    QStringList m_headers;
    QList<YdAttendanceHoliday> m_rows;
    QMap<QString, bool> m_checks;
    // One holiday page exists: the sort state belongs to the class.
    static int s_sortColumn;
    static bool s_flags[4]; // columns 2 to 5
};
