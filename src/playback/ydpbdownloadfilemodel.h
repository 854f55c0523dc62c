#pragma once
// The record table of the file download window: one row per found record of
// a playback window with a tick, its begin and end, size and state. The
// model keeps its own copy of the records (the window's list can be cleared
// by the next search while the window is open) and the rows in the order
// they were ticked; the delegate draws the tick as a picture with the row
// number beside it and toggles it on a left click inside the tick.

#include "playbackdownloads.h"
#include "ydviews.h"

#include <QList>
#include <QStyledItemDelegate>
#include <QVector>

class QStyleOptionViewItem;

class YdPBDownloadFileModel : public YdTableModel {
    Q_OBJECT
public:
    static constexpr int kTickRole = Qt::UserRole + 1024;

    explicit YdPBDownloadFileModel(QObject *parent = nullptr);

    void setRecords(const QList<recfile_info_t> &records);
    const QList<recfile_info_t> &records() const { return m_records; }
    // 0 not ticked, 1 ticked (queued).
    int recordState(int row) const { return m_state.value(row, 0); }
    QList<int> checkedRows() const { return m_checked; }
    // Sum of the ticked records' sizes in MiB.
    double checkedMiB() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // "yyyy-MM-dd hh:mm:ss" of a packed begin time with its daylight-saving
    // mark ("DST1-"/"DST2-" before the time of day) when it carries one.
    static QString beginText(const RecordDetailRsp &rsp);
    static QString endText(const RecordDetailRsp &rsp);

signals:
    void checkStateToHeaderView(int state);
    void updateSelectFileSizeReq(double mb);

public slots:
    void headerViewStateToTable(int state);

private:
    QList<recfile_info_t> m_records;
    QVector<int> m_state;
    QList<int> m_checked;
    QStringList m_headers;
};

// Where the tick of a cell lies: the style's check indicator, centred a
// quarter of the way across the cell and vertically centred.
QRect checkBoxRect(const QStyleOptionViewItem &option);

class YdPBDownloadFileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
