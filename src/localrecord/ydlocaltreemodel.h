#pragma once
// The channels of the local playback page: a copy of the groups and channels
// that take part in local recording, ticked to search and play with the
// same limit as the shared tree, and the delegate that draws and toggles the
// tick of the page's tree view.

#include <QAbstractItemModel>
#include <QList>
#include <QStyledItemDelegate>

#include <functional>

class ydChannelData;
class ydGroupData;
class ydItemData;

class ydLocalTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ydLocalTreeModel(QObject *parent = nullptr);
    ~ydLocalTreeModel() override;

    // Copies, once, the groups (in key order; the default group is skipped)
    // that hold at least one channel with a local recording strategy, each
    // with all its channels. Later calls do nothing while the tree is full.
    void loadTree(const QList<ydGroupData *> &groups, const std::function<bool(const ydChannelData *)> &hasStrategy);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Ticks (2) or unticks the item whatever the role; a tick beyond the
    // playback channel limit is refused with a toast. Always false, as the
    // base class answers.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The application-wide model that the program creates with its other
    // models; null until then and after it goes.
    static ydLocalTreeModel *instance();
    static void setInstance(ydLocalTreeModel *model);

    ydGroupData *rootItem() const { return m_root; }
    const QList<ydItemData *> &checkedItems() const { return m_checked; }

signals:
    void localPbMonthSearchReq(ydItemData *item, bool checked);

private:
    ydGroupData *m_root = nullptr;
    QList<ydItemData *> m_checked;
};

class YdLocalPlayBackModelDelege : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
