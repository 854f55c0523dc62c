#pragma once
// A search field over a tree of the system (devices and channels, or maps):
// typing filters the tree through its proxy and opens it where the matches
// are; the panel also names the device of the current row.

#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QRegExp>
#include <QSortFilterProxyModel>
#include <QWidget>

class QAction;
class QTreeView;
class ydBaseLineEdit;
class YdEmapTreeProxy;
class ydGroupData;
class ydChannelData;

// The filter of the shared device/channel tree, as the device list supplies
// it: a proxy with a search expression, a filter mode and a match cache.
class YdDeviceTreeFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    virtual void setFilterMode(int mode) = 0;
    virtual void setSearchExp(const QRegExp &exp) = 0;
    // Empties the match cache, recomputes it and re-filters.
    virtual void update() = 0;
    // Tree-model indexes of the root (type 1) and of every channel whose name
    // holds the text, with their item types; empty for an empty text.
    virtual QMap<QModelIndex, int> findChannelsByName(const QString &text) const = 0;
    // 3 group, 4 channel, 9 none.
    virtual int itemTypeOf(const QModelIndex &sourceIndex) const = 0;
};

// What the panel takes from the subsystems that own the trees and views.
class YdTreePanelServices {
public:
    virtual ~YdTreePanelServices() = default;
    virtual YdDeviceTreeFilter *createDeviceTreeFilter(QObject *parent) = 0;
    // The view of a kind (0 preview tree, 1 and 2 map trees), with its
    // delegate and wiring, showing `model`.
    virtual QTreeView *createView(int kind, QWidget *parent, QSortFilterProxyModel *model) = 0;
    // The map tree model (kind 2), or null.
    virtual QAbstractItemModel *emapTreeModel() = 0;
    // The device record of a group (type 3) or channel (type 4) row, or null.
    virtual QObject *deviceOf(const QModelIndex &treeIndex, int itemType) = 0;

    static YdTreePanelServices *instance();
    static void install(YdTreePanelServices *services);
    // The services of one view kind, owned by another subsystem than the
    // installed ones (the map pages' kinds 1 and 2); a panel of that kind
    // asks them before the installed services. Null removes them.
    static void installFor(int viewKind, YdTreePanelServices *services);
    static YdTreePanelServices *instanceFor(int viewKind);
};

class ydCustomTreeWidget : public QWidget {
    Q_OBJECT
public:
    ydCustomTreeWidget(int filterMode, int viewKind, QWidget *parent = nullptr);

    QTreeView *treeView() const { return m_view; }
    QObject *currentDevice() const;
    void updateFilter();
    ydBaseLineEdit *searchField() const { return m_search; }
    YdDeviceTreeFilter *deviceFilter() const { return m_filter; }

signals:
    void clickGroup(ydGroupData *pGroup, int type);
    void clickChannel(ydChannelData *pChannel, int type);

public slots:
    void SearchFilter(bool bexpand);
    void SearchFilter() { SearchFilter(true); }
    void RefreshView(QModelIndex index);

private:
    QTreeView *m_view = nullptr;
    YdTreePanelServices *m_services = nullptr;
    YdDeviceTreeFilter *m_filter = nullptr;
    YdEmapTreeProxy *m_emapProxy = nullptr;
    ydBaseLineEdit *m_search = nullptr;
    QAction *m_searchAction = nullptr;
};
