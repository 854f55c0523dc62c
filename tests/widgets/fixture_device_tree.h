#pragma once
// A device/channel tree and its filter as the device list provides them: a
// root item, one item per device, one per channel, and a proxy with a match
// cache rebuilt on update(). Stands in for the device list in the tests of
// the searchable tree panel.

#include "ydcustomtreewidget.h"

#include <QHash>
#include <QStandardItemModel>
#include <QTreeView>

class FixtureDeviceTree : public QStandardItemModel {
public:
    enum { TypeRole = Qt::UserRole + 60, DeviceRole };

    FixtureDeviceTree(int devices, int channels)
    {
        root = new QStandardItem(QStringLiteral("All devices"));
        root->setData(1, TypeRole);
        appendRow(root);
        for (int d = 0; d < devices; ++d) {
            auto *dev = new QStandardItem(QStringLiteral("NVR %1").arg(d));
            dev->setData(3, TypeRole);
            dev->setData(d, DeviceRole);
            QList<QStandardItem *> rows;
            rows.reserve(channels);
            for (int c = 0; c < channels; ++c) {
                auto *ch = new QStandardItem(QStringLiteral("Camera %1-%2").arg(d).arg(c + 1));
                ch->setData(4, TypeRole);
                ch->setData(d, DeviceRole);
                rows << ch;
            }
            dev->appendRows(rows);
            root->appendRow(dev);
        }
    }
    QStandardItem *root = nullptr;
};

class FixtureTreeFilter : public YdDeviceTreeFilter {
public:
    explicit FixtureTreeFilter(FixtureDeviceTree *tree, QObject *parent = nullptr)
        : YdDeviceTreeFilter(parent), m_tree(tree)
    {
        setSourceModel(tree);
    }
    void setFilterMode(int mode) override { filterMode = mode; }
    void setSearchExp(const QRegExp &exp) override { m_exp = exp; }
    void update() override
    {
        m_cache.clear();
        compare(m_tree->root);
        invalidateFilter();
    }
    QMap<QModelIndex, int> findChannelsByName(const QString &text) const override
    {
        QMap<QModelIndex, int> out;
        if (text.isEmpty())
            return out;
        out.insert(m_tree->root->index(), 1);
        for (int d = 0; d < m_tree->root->rowCount(); ++d) {
            QStandardItem *dev = m_tree->root->child(d);
            for (int c = 0; c < dev->rowCount(); ++c)
                if (dev->child(c)->text().contains(text, Qt::CaseInsensitive))
                    out.insert(dev->child(c)->index(), 4);
        }
        return out;
    }
    int itemTypeOf(const QModelIndex &i) const override
    {
        return i.isValid() ? i.data(FixtureDeviceTree::TypeRole).toInt() : 9;
    }
    int filterMode = 2;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        QStandardItem *item = m_tree->itemFromIndex(m_tree->index(row, 0, parent));
        return item && m_cache.value(item, false);
    }

private:
    bool compare(QStandardItem *item)
    {
        bool any = false;
        for (int r = 0; r < item->rowCount(); ++r)
            any = compare(item->child(r)) || any;
        // The search is a plain substring test.
        const bool match = any || m_exp.isEmpty() || item->text().contains(m_exp.pattern(), m_exp.caseSensitivity());
        m_cache.insert(item, match);
        return match;
    }

    FixtureDeviceTree *m_tree;
    QRegExp m_exp;
    QHash<const QStandardItem *, bool> m_cache;
};

class FixturePanelServices : public YdTreePanelServices {
public:
    explicit FixturePanelServices(FixtureDeviceTree *tree) : m_tree(tree) { install(this); }
    ~FixturePanelServices() override { install(nullptr); }
    YdDeviceTreeFilter *createDeviceTreeFilter(QObject *parent) override
    {
        return new FixtureTreeFilter(m_tree, parent);
    }
    QTreeView *createView(int, QWidget *parent, QSortFilterProxyModel *model) override
    {
        auto *v = new QTreeView(parent);
        v->setModel(model);
        v->setUniformRowHeights(true);
        return v;
    }
    QAbstractItemModel *emapTreeModel() override { return nullptr; }
    QObject *deviceOf(const QModelIndex &treeIndex, int) override
    {
        const int d = treeIndex.data(FixtureDeviceTree::DeviceRole).toInt();
        return d >= 0 && d < devices.size() ? devices[d] : nullptr;
    }
    QList<QObject *> devices;

private:
    FixtureDeviceTree *m_tree;
};
