#pragma once
// The weekly alarm schedule templates as the alarm configuration page lists
// them, and as the linkage records look them up to know whether a kind is
// armed now.

#include "ydscheduledelegate.h"
#include "ydschedules.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class ydChannelAlarm;

// One template with the state of its row.
struct AlarmScheduleInfo : AlarmScheduleRecord {
    bool checked = false;
    int editState = 0;   // 0 normal, 1 hovered, 2 pressed
    int deleteState = 0;
};

// Templates loaded before the model exists; the model takes them when made.
QList<AlarmScheduleInfo *> &startupScheduleList();

class YdScheduleModel : public QAbstractTableModel, public YdButtonStateModel {
    Q_OBJECT
public:
    static constexpr int ButtonStateRole = Qt::UserRole + 1;

    explicit YdScheduleModel(ydChannelAlarm *channelAlarm, QObject *parent = nullptr);
    ~YdScheduleModel() override;
    // The model made last and still alive, or null.
    static YdScheduleModel *current();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool addSchedule(const QString &name, const QByteArray &grid);
    // False when the store refused the change; the row then keeps its old
    // name and cells.
    bool modifySchedule(int row, const QString &name, const QByteArray &grid);
    bool deleteSchedule(int row);
    bool deleteSelected();
    void refreshView();
    // The schedule delegate's hover and pressed states of the row buttons.
    void refreshChangedRows() override;
    void setButtonState(const QModelIndex &index, int state) override;

    const QList<AlarmScheduleInfo *> &rows() const { return m_rows; }
    const AlarmScheduleInfo *find(quint64 id) const;
    int headerCheckState() const;
    // Templates a load finished with; those the model holds already are dropped.
    void adoptLoaded(const QList<AlarmScheduleInfo *> &loaded);

signals:
    void checkStateToHeaderView(int);

public slots:
    void onCheckStateChange(int state);

private:
    // The built-in "never" and "always" templates (IDs 1 and 2).
    static bool isBuiltIn(const AlarmScheduleInfo *s);
    void updateHeaderCheckState();

    QList<AlarmScheduleInfo *> m_rows;
    QStringList m_headers;
    QList<AlarmScheduleInfo *> m_pendingDeletes;
    ydChannelAlarm *m_channelAlarm;
};
