#pragma once
// Sort and filter proxies of the alarm event list, the device table and the
// e-map tree, and the ordering rules they share (Chinese text by the pinyin
// initial of its first character, dotted addresses number by number).

#include <QHash>
#include <QRegExp>
#include <QSortFilterProxyModel>
#include <QVariant>

char pinyinInitial(const QString &text);
bool lessByPinyinText(const QVariant &left, const QVariant &right);
bool lessByDottedNumber(const QVariant &left, const QVariant &right, int section);

class YdAlarmEventProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit YdAlarmEventProxy(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

class YdEquipmentProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit YdEquipmentProxy(QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

// One map of the e-map tree, as the proxy sees it.
class YdEmapNode {
public:
    virtual ~YdEmapNode() = default;
    virtual YdEmapNode *child(int i) const = 0;
    virtual int childCount() const = 0;
    virtual QString name() const = 0;
    virtual bool nameMatches(const QRegExp &exp, int mode) const = 0;
};

// What the e-map proxy needs of its source model.
class YdEmapTreeSource {
public:
    virtual ~YdEmapTreeSource() = default;
    virtual YdEmapNode *itemFromIndex(const QModelIndex &index) const = 0;
    virtual YdEmapNode *rootMap() const = 0;
};

class YdEmapTreeProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit YdEmapTreeProxy(QObject *parent = nullptr);

    void setSearchExp(const QRegExp &exp) { m_exp = exp; }
    void setFilterMode(int mode) { m_mode = mode; }
    void updateCompare();
    // The search's answers are made again whenever the maps change, so that
    // a map added, renamed or removed shows as the search says.
    void setSourceModel(QAbstractItemModel *source) override;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    bool compareNode(YdEmapNode *map);

    int m_mode = 0;
    QHash<const YdEmapNode *, bool> m_cache;
    QRegExp m_exp;
};
