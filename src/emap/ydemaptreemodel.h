#pragma once
// The map tree as a one-column item model, and the view that lists maps
// (and, on the map pages, channels) and starts the drags that place them on
// a map. Channels in that view are drawn by `YdEmapModelDelege`, with the
// map icon of the channel tree.
//
// The model is the only place where maps join, move within and leave the
// tree; the maps model stores each change first.

#include <QAbstractItemModel>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QTreeView>

#include "ydemap.h"
#include "ydproxies.h"

class QSortFilterProxyModel;
class YdEmap;
class YdEMapsModel;

class YdEmapTreeModel : public QAbstractItemModel, public YdEmapTreeSource {
    Q_OBJECT
public:
    enum ChangeKind { AddEmap = 0, ModifyEmap = 1, DeleteEmap = 2 };

    YdEmapTreeModel(YdEMapsModel *maps, QObject *parent = nullptr, bool showRoot = false);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

    QModelIndex indexForItem(YdEmap *map) const;
    bool isRoot(const YdEmap *map) const { return map && map == rootItem; }
    YdEmap *findEmap(qint64 id) const { return itemsById.value(id); }
    YdEmap *itemFromIndex(const QModelIndex &index) const override;
    // The tree filter starts its search here.
    YdEmap *rootMap() const override { return rootItem; }
    YdEMapsModel *mapsModel() const { return m_maps; }

    // Adds, modifies (moving it under `newParent` when `reparent`) or
    // deletes `map` with its whole subtree; false when the store refused.
    bool applyEmapChange(YdEmap *map, int kind, bool reparent = false, YdEmap *newParent = nullptr);

signals:
    void ChangeCurEmap(YdEmap *emap, bool m_isSave = false);
    void deleteCurEmap();

private:
    // The maps model's maps and root.
    void takeMaps();
    void deleteSubtree(YdEmap *map);
    // Takes the map off file and frees its objects; false when the model refused.
    bool deleteFiledEmap(YdEmap *map);

    YdEmap *rootItem = nullptr;
    QMap<qint64, YdEmap *> itemsById;
    bool showRoot = false;
    YdEMapsModel *m_maps = nullptr;
};

// Whatever shows maps and can say which one it has on screen (the map pages).
class YdEmapShownMapSource {
public:
    virtual ~YdEmapShownMapSource() = default;
    virtual QModelIndex indexOfShownEmap() const = 0;
};

class YdEmapTreeView : public QTreeView {
    Q_OBJECT
public:
    // The formats of what a drag onto a map carries: the group-channel id of
    // a channel, or the ID of a map, each as a qint64 written by a
    // QDataStream. A drop resolves them only when the drag's source is a
    // view of this class.
    static const char kChannelFormat[]; // "DragChannel_emap"
    static const char kMapFormat[];     // "DragWeb_emap"
    // The id a drop event carries in `format`, when its source is one of
    // these views; false otherwise.
    static bool droppedId(const QMimeData *mime, QObject *source, const char *format, qint64 *id);

    // The owner is `parent` when it can say which map it shows.
    explicit YdEmapTreeView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    void setDragAllowed(bool allowed);
    bool dragAllowed() const { return m_dragAllowed; }
    // mode 1: the channel tree behind `proxy`; any other: a map tree.
    void attachProxy(QSortFilterProxyModel *proxy, int mode);
    QPoint pressPos() const { return m_pressPos; }
    bool selectShownOnEnter() const { return m_selectShownOnEnter; }

signals:
    void clickEmapChannel(quint64 chID);
    void clickEmap(const QModelIndex &index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;

    // Runs the drag; a seam so that tests can see what would be dragged
    // without a drag loop.
    virtual void execDrag(QDrag *drag);

private:
    void onDoubleClicked(const QModelIndex &index);
    void onClicked(const QModelIndex &index);
    // True when a drag started (or nothing may go on to the base handling).
    bool startChannelDrag();
    bool startMapDrag(bool *noItem);

    QPoint m_pressPos;
    QPointer<QSortFilterProxyModel> m_sourceProxy;
    bool m_dragAllowed = true;
    bool m_selectShownOnEnter = false;
    // A drag ran since the last left press.
    bool m_dragStarted = false;
    YdEmapShownMapSource *m_owner = nullptr;
};
