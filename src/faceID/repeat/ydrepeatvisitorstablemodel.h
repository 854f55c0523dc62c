#pragma once
// The snapshots of one repeat visitor as a table: row number, the channel
// that took it, start and end, and a play button drawn by the delegate. One
// instance serves the program (the repeat-visitor page fills it, the
// playback dialog shows it); every change is one model reset.

#include <QAbstractTableModel>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariant>

#include <memory>

class DeviceIteminfo;
class SSPushButton;
class QTableView;

struct RepeatVisitorsTableRow {
    QVariant uuid = QVariant(-1);
    QString channelLabel;
    QDateTime startTime;          // UTC
    QDateTime endTime;            // UTC
};

class YdRepeatVisitorsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { RowNumber, Channel, Start, End, Play, ColumnCount };

    explicit YdRepeatVisitorsTableModel(QObject *parent = nullptr);
    ~YdRepeatVisitorsTableModel() override;

    // The program's one model (created on first use, destroyed at exit;
    // null once destroyed).
    static YdRepeatVisitorsTableModel *instance();

    // The snapshots of one visitor on `device`, kept whole, one row each.
    void setSnapRecords(const QList<QJsonObject> &records, DeviceIteminfo *device);
    // Removes the rows; the snapshot list stays.
    void clearRows();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QList<RepeatVisitorsTableRow> &rows() const { return m_rows; }
    const QList<QJsonObject> &snapRecords() const { return m_snapRecords; }

private:
    QStringList m_headers;
    QList<QJsonObject> m_snapRecords;
    QList<RepeatVisitorsTableRow> m_rows;
};

class YdRepeatVisitorsTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 25;

    explicit YdRepeatVisitorsTableDelegate(QObject *parent = nullptr);
    ~YdRepeatVisitorsTableDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The play button's square in a cell.
    static QRect buttonRect(const QRect &cell);
    int pointerState() const { return m_state; }

signals:
    void playVideo(int row);

private:
    QPoint m_lastPos;
    std::unique_ptr<SSPushButton> m_template;
    int m_state = -1;
    bool m_handled = false;
};
