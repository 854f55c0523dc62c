#pragma once
// The filter proxy every page puts between the shared tree and its view:
// a filter mode (which devices and channels the page can use) and a
// case-insensitive literal search; a group stays visible while any of its
// descendants is. The verdicts are computed in one walk of the tree and
// cached until the next update. A search text that only grows (a keystroke
// typed) re-tests only the items the last walk accepted, while the tree told
// no change since.

#include "ydcustomtreewidget.h"
#include "yditemdata.h"

#include <QHash>
#include <QRegExp>
#include <QVector>

class ydTreeModel;

class ydTreeModelProxy : public YdDeviceTreeFilter {
    Q_OBJECT
public:
    explicit ydTreeModelProxy(bool deviceTooltips = true, QObject *parent = nullptr);

    void setSearchExp(const QRegExp &exp) override
    {
        m_exp = exp;
        m_pattern = YdNamePattern(exp);
    }
    void setFilterMode(int mode) override { m_mode = mode; }
    int filterMode() const { return m_mode; }
    QMap<QModelIndex, int> findChannelsByName(const QString &text) const override;
    int itemTypeOf(const QModelIndex &sourceIndex) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Items whose own verdict the last update tested.
    int itemsTestedByLastUpdate() const { return m_tested; }

public slots:
    void update() override;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    bool evaluate(ydItemData *item, YdFilterPass &pass);
    bool narrows(const ydItemData *root) const;
    void retestAccepted(YdFilterPass &pass);
    void watchSource();
    void treeRefreshed();

    YdNamePattern m_pattern;
    int m_mode = 2;
    // Verdicts by item, kept from update to update so that a walk rewrites
    // them in place; only those of the last walk count (an item made since
    // may have the address of one gone).
    struct Verdict {
        quint32 walk = 0;
        bool accepted = false;
    };
    QHash<const ydItemData *, Verdict> m_cache;
    quint32 m_walk = 0;
    // The last walk over the whole tree; the walks since re-tested only what
    // the walk before each accepted, so a verdict of one of them is a
    // rejection unless it is of the last walk.
    quint32 m_fullWalk = 0;
    // The items the last walk accepted, children before their parents, each
    // with the place of its parent in the list (-1 for the root).
    struct Accepted {
        ydItemData *item;
        int parent;
    };
    QVector<Accepted> m_accepted;
    // What the last walk was made with, and whether the tree told a change
    // since.
    QRegExp m_exp;
    QRegExp m_walkExp;
    int m_walkMode = -1;
    const ydItemData *m_walkRoot = nullptr;
    bool m_treeChanged = true;
    QList<QMetaObject::Connection> m_sourceWatch;
    int m_tested = 0;
    bool m_deviceTooltips;
};
