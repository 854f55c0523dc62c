#pragma once
// The channels shown for the speaker being edited on its camera list: one
// row per channel (ordered by its 64-bit group-channel id) with a check box,
// and the tri-state header check box that follows the rows. The list is
// stored only when the camera list saves it.

#include <QAbstractTableModel>
#include <QHash>
#include <QMap>
#include <QStyledItemDelegate>

class ydChannelData;

class YdIpcRelationModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit YdIpcRelationModel(QObject *parent = nullptr);

    void setChannels(const QList<ydChannelData *> &channels);
    // Replaces the rows; a channel already shown keeps its check state.
    void mergeChannels(const QList<ydChannelData *> &channels);
    void removeCheckedRows();
    void removeChannels(const QList<ydChannelData *> &channels);
    QList<ydChannelData *> allChannels() const;
    // 0 none checked (also when empty), 2 all, 1 some.
    int headerCheckState() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    void setCheckStatus(int status);

signals:
    void checkStateToHeaderView(int state);

private:
    struct Row {
        bool checked = false;
        ydChannelData *channel = nullptr;
    };
    template <typename Change>
    void reset(Change change);
    const Row *rowAt(int row) const;
    // A shown channel record that goes (deleted in the device tree) leaves
    // the rows as it goes: they do not own it.
    void watch(ydChannelData *channel);
    void channelDestroyed(QObject *object);

    QMap<quint64, Row> m_rows;
    QHash<QObject *, ydChannelData *> m_watched; // taken while the records live
    QStringList m_headers;
};

// Toggles the check box of column 0 on a release inside the box only.
class YdIpcRelationDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
