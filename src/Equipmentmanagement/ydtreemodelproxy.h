#pragma once
// The filter proxy every page puts between the shared tree and its view:
// a filter mode (which devices and channels the page can use) and a
// case-insensitive literal search; a group stays visible while any of its
// descendants is. The verdicts are computed in one walk of the tree and
// cached until the next update.

#include "ydcustomtreewidget.h"

#include <QHash>
#include <QRegExp>

class ydItemData;
class ydTreeModel;

class ydTreeModelProxy : public YdDeviceTreeFilter {
    Q_OBJECT
public:
    explicit ydTreeModelProxy(bool deviceTooltips = true, QObject *parent = nullptr);

    void setSearchExp(const QRegExp &exp) override { m_exp = exp; }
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

    QRegExp m_exp;
    int m_mode = 2;
    QHash<const ydItemData *, bool> m_cache;
    bool m_deviceTooltips;
};
