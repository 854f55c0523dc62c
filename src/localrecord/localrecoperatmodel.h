#pragma once
// The tables of local recording: the operation table of the settings page
// (one row per enrolled channel with its check box, strategy and status; it
// owns the record lock and the record root the recorder works under, starts
// and stops the checked channels and saves the schedule page's bindings),
// the read-only list of enrolled channels of the schedule page, and the
// delegates of the operation table and of the record disk tables.

#include "localrecordenv.h"
#include "ydlocalrecordstrategy.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QStringList>
#include <QStyledItemDelegate>

#include <mutex>

class YdLocalRecordOperator;
class localrecordscheduleModelMng;
class ydChannelData;
class QPushButton;

class LocalRecOperatModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum : int { ColumnCount = 7 };
    // The program's model (GUI thread), made on first use.
    static LocalRecOperatModel *instance();
    explicit LocalRecOperatModel(QObject *parent = nullptr);

    // The recorder whose files the stop job closes (the program's by default).
    void setOperator(YdLocalRecordOperator *op) { m_operator = op; }
    YdLocalRecordOperator *recordOperator() const;
    void setScheduleManager(localrecordscheduleModelMng *schedules) { m_schedules = schedules; }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &) const override { return QModelIndex(); }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The UI text number of a status code.
    static int statusTextNumber(bool known, int status);

    void setChannelStatus(quint64 channelId, int status);
    bool hasStatus(quint64 channelId) const;
    // -1 when the channel has no status.
    int statusOf(quint64 channelId) const;
    void updateHeaderCheckState();
    void reloadRows();
    void removeChannel(ydChannelData *channel);
    void startCheckedChannels(const QString &rootPath);
    void stopCheckedChannels(bool quitting);
    void stopCheckedJob(bool quitting);
    int startedCount();
    // Posts one job to "Local" that replaces the rows of `deleteIds` by those
    // of `insert`; dbSchedulesNotify(0, ok) tells the result.
    void saveSchedules(const QList<quint64> &deleteIds, const LocalRecordBindings &insert);

    // Guards local recording, `rows` and the record root.
    std::recursive_mutex &recordLock() const { return m_recordLock; }
    // Callers hold the record lock.
    QMap<quint64, ydChannelData *> rowMap() const { return m_rows; }
    QString recordRootPath() const { return m_recordRootPath; }
    void setRecordRootPath(const QString &path) { m_recordRootPath = path; }
    ydChannelData *channelAt(int row) const;

signals:
    void checkStateToHeaderView(int state);
    void dbSchedulesNotify(int kind, bool ok);
    void StopRecordComplete();
    void recThreadStop();

public slots:
    void onCheckStateChange(int state);
    void localRecordStatusChanegeRes(quint64 chnid, int result);

private:
    QString strategyText(const ydChannelData *channel, bool name) const;

    QStringList m_headers;
    QMap<quint64, ydChannelData *> m_rows;
    QMap<ydChannelData *, int> m_statuses;
    // A lock of the standard library: the thread sanitizer sees its waits
    // (not those inside Qt's recursive mutex).
    mutable std::recursive_mutex m_recordLock;
    QString m_recordRootPath;
    YdLocalRecordOperator *m_operator = nullptr;
    localrecordscheduleModelMng *m_schedules = nullptr;
};

class LocalRecShowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static LocalRecShowModel *instance();
    explicit LocalRecShowModel(QObject *parent = nullptr);
    void setScheduleManager(localrecordscheduleModelMng *schedules) { m_schedules = schedules; }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &) const override { return QModelIndex(); }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void reloadRows();
    void addChannel(ydChannelData *channel);
    void removeChannel(ydChannelData *channel);

public slots:
    void InsertRecChnInfo(ydChannelData *channel);

private:
    QStringList m_headers;
    QMap<quint64, ydChannelData *> m_rows;
    localrecordscheduleModelMng *m_schedules = nullptr;
};

// The stream type and strategy name columns of a channel's strategy.
QString localRecordStreamText(localrecordscheduleModelMng *schedules, quint64 strategyId);
QString localRecordStrategyName(localrecordscheduleModelMng *schedules, quint64 strategyId);

// Toggles the check box of column 0 on a left press inside its indicator.
class LocalRecDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

// The record disk tables: check box, path column and an edit button.
class ydlocaldiskdelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ydlocaldiskdelegate(QObject *parent = nullptr);
    ~ydlocaldiskdelegate() override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // The edit button's rectangle in a cell.
    static QRect buttonRect(const QRect &cell);
    int pressedState() const { return m_pressed; }
    // The button the edit column is painted after.
    const QPushButton *editTemplate() const { return m_button; }

signals:
    void ChangePath(int Row);
    void ModifyPath(int Row);

private:
    QPushButton *m_button = nullptr;
    int m_pressed = -1;
    QPoint m_mouse;
};

// A left press inside the check indicator of the cell toggles 2 <-> 0.
bool toggleCheckOnPress(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                        const QModelIndex &index);
