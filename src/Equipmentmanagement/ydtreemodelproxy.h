#pragma once
// The filter proxy every page puts between the shared tree and its view:
// a filter mode (which devices and channels the page can use) and a
// case-insensitive literal search; a group stays visible while any of its
// descendants is. The verdicts are computed in one walk of the tree and
// cached until the next update.

#include "ydcustomtreewidget.h"
#include "yditemdata.h"

#include <QHash>
#include <QRegExp>

class ydTreeModel;

class ydTreeModelProxy : public YdDeviceTreeFilter {
    Q_OBJECT
public:
    explicit ydTreeModelProxy(bool deviceTooltips = true, QObject *parent = nullptr);

    void setSearchExp(const QRegExp &exp) override { m_pattern = YdNamePattern(exp); }
    void setFilterMode(int mode) override { m_mode = mode; }
    int filterMode() const { return m_mode; }
    QMap<QModelIndex, int> findChannelsByName(const QString &text) const override;
    int itemTypeOf(const QModelIndex &sourceIndex) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    void update() override;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    bool evaluate(ydItemData *item);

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
    bool m_deviceTooltips;
};
