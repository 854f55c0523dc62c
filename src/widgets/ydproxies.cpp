/*
 * Sorts and filters rows for the alarm, device and e-map views, leaving the source models
 * unchanged. The first two share the comparison helpers at the top, which order Chinese text by
 * pinyin initial and dotted numbers field by field. The e-map proxy works in two steps:
 * updateCompare() walks the tree and stores an answer per node, and filterAcceptsRow() looks it
 * up. Changes in the source run the walk again.
 */
#include "ydproxies.h"

#include <QDateTime>
#include <QDebug>
#include <QTextCodec>

namespace {

// Here below is exclusive, and the table must stay in ascending order because the first bound
// above the code wins.
struct InitialBound {
    int below;
    char letter;
};

// Area-position codes of GB2312 where each pinyin initial ends.
const InitialBound kInitials[] = {
    {1601, '#'}, {1637, 'A'}, {1833, 'B'}, {2078, 'C'}, {2274, 'D'}, {2302, 'E'}, {2433, 'F'}, {2594, 'G'},
    {2787, 'H'}, {3106, 'J'}, {3212, 'K'}, {3472, 'L'}, {3635, 'M'}, {3722, 'N'}, {3730, 'O'}, {3858, 'P'},
    {4027, 'Q'}, {4086, 'R'}, {4390, 'S'}, {4558, 'T'}, {4684, 'W'}, {4925, 'X'}, {5249, 'Y'}, {5590, 'Z'},
};

QString chineseAware(const QString &text)
{
    static const QRegExp han(QStringLiteral("[\\x4e00-\\x9fa5]+"), Qt::CaseSensitive, QRegExp::RegExp);
    // One Chinese character anywhere reduces the whole text to the letter of its first character,
    // so two such texts with the same initial compare as equal.
    if (han.indexIn(text) >= 0)
        return QString(QLatin1Char(pinyinInitial(text)));
    return text;
}

} // namespace

char pinyinInitial(const QString &text)
{
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    const QByteArray bytes = gbk ? gbk->fromUnicode(text) : text.toLatin1();
    const int a = bytes.size() > 0 ? quint8(bytes[0]) : 0;
    const int b = bytes.size() > 1 ? quint8(bytes[1]) : 0;
    // Both bytes of a GB2312 character are above 160. Other text returns its first byte unchanged,
    // and empty text returns a zero character.
    if (a <= 160 || b <= 160)
        return char(a);
    // Joins area (a - 160) and position (b - 160) into one number. Bytes 176 and 161 give 17600 +
    // 161 - 16160 = 1601, which is not below 1601 but is below 1637, hence 'A'.
    const int code = a * 100 + b - 16160;
    for (const InitialBound &bound : kInitials)
        if (code < bound.below)
            return bound.letter;
    // From 5590 on, GB2312 orders characters by radical, so no initial can be derived.
    return '#';
}

bool lessByPinyinText(const QVariant &left, const QVariant &right)
{
    return QString::compare(chineseAware(left.toString()), chineseAware(right.toString()), Qt::CaseInsensitive) < 0;
}

bool lessByDottedNumber(const QVariant &left, const QVariant &right, int section)
{
    const QString l = left.toString();
    const QString r = right.toString();
    for (int s = section;; ++s) {
        const int a = l.section(QLatin1Char('.'), s, s).toInt();
        const int b = r.section(QLatin1Char('.'), s, s).toInt();
        if (a == b && s < 3)
            continue;
        return a < b;
    }
}

// ---- alarm events ----

YdAlarmEventProxy::YdAlarmEventProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

bool YdAlarmEventProxy::filterAcceptsRow(int row, const QModelIndex &parent) const
{
    // A match in any of columns 1 to 4 keeps the row; column 0 is not searched.
    for (int c = 1; c <= 4; ++c) {
        const QString text = sourceModel()->index(row, c, parent).data(Qt::DisplayRole).toString();
        if (text.indexOf(filterRegExp()) >= 0)
            return true;
    }
    return false;
}

bool YdAlarmEventProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant l = left.model() ? left.data(sortRole()) : QVariant();
    const QVariant r = right.model() ? right.data(sortRole()) : QVariant();
    // A missing value converts to 0 here.
    if (!l.isValid() || !r.isValid())
        return l.toDouble() < r.toDouble();
    // The left value's type decides how both are compared; text falls to the default.
    switch (l.userType()) {
    case QMetaType::Int: return l.toInt() < r.toInt();
    case QMetaType::UInt: return l.toUInt() < r.toUInt();
    case QMetaType::LongLong: return l.toLongLong() < r.toLongLong();
    case QMetaType::ULongLong: return l.toULongLong() < r.toULongLong();
    case QMetaType::Double: return l.toDouble() < r.toDouble();
    case QMetaType::QChar: return l.toChar() < r.toChar();
    case QMetaType::Float: return l.toFloat() < r.toFloat();
    default: return lessByPinyinText(l, r);
    }
}

// ---- device table ----

YdEquipmentProxy::YdEquipmentProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

bool YdEquipmentProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant l = left.data(sortRole());
    const QVariant r = right.data(sortRole());
    switch (left.column()) {
    case 2:
        return lessByPinyinText(l, r);
    case 3:
        return lessByDottedNumber(l, r, 0);
    case 4:
    case 5:
    case 6:
        return QString::compare(l.toString(), r.toString(), Qt::CaseSensitive) < 0;
    case 7: {
        // Each flag in turn puts false before true; only when both agree does the number under
        // Qt::UserRole + 7 decide.
        for (int role : {Qt::UserRole + 1, Qt::UserRole + 6}) {
            const bool a = left.data(role).toBool();
            const bool b = right.data(role).toBool();
            if (a != b)
                return !a;
        }
        return left.data(Qt::UserRole + 7).toInt() < right.data(Qt::UserRole + 7).toInt();
    }
    case 9:
    case 10:
        return l.toUInt() < r.toUInt();
    // Neither row is less than the other, so the remaining columns have no order of their own.
    default:
        return false;
    }
}

// ---- e-map tree ----

YdEmapTreeProxy::YdEmapTreeProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_exp(filterRegExp())
{
    setDynamicSortFilter(true);
}

void YdEmapTreeProxy::updateCompare()
{
    // The answers must be complete before invalidateFilter(), which makes the proxy ask
    // filterAcceptsRow() again.
    m_cache.clear();
    if (auto *source = dynamic_cast<YdEmapTreeSource *>(sourceModel()))
        if (YdEmapNode *root = source->rootMap())
            compareNode(root);
    invalidateFilter();
}

void YdEmapTreeProxy::setSourceModel(QAbstractItemModel *source)
{
    // Done before the base call, while sourceModel() still returns the old model.
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    QSortFilterProxyModel::setSourceModel(source);
    if (!source)
        return;
    // After the proxy's own handling of the change: the answers are made
    // again over the tree as it is now (a removed map's pointer may come
    // back as a new map's, so nothing of the old answers is kept).
    const auto again = [this] { updateCompare(); };
    connect(source, &QAbstractItemModel::rowsInserted, this, again);
    connect(source, &QAbstractItemModel::rowsRemoved, this, again);
    connect(source, &QAbstractItemModel::rowsMoved, this, again);
    connect(source, &QAbstractItemModel::dataChanged, this, again);
    connect(source, &QAbstractItemModel::modelReset, this, again);
    connect(source, &QAbstractItemModel::layoutChanged, this, again);
}

bool YdEmapTreeProxy::compareNode(YdEmapNode *map)
{
    bool anyChild = false;
    // The recursive call stands left of ||, so each child is visited and stored even after one has
    // matched; the other way round would skip the rest.
    for (int i = 0; i < map->childCount(); ++i)
        if (YdEmapNode *c = map->child(i))
            anyChild = compareNode(c) || anyChild;
    // A match below keeps the parent too, since a rejected row hides its whole subtree. A matching
    // parent does not in turn keep its children.
    if (anyChild) {
        m_cache.insert(map, true);
        qDebug() << "111" << "YdEmapTreeProxy::updateCompare" << map << true << map->name();
        return true;
    }
    const bool own = map->nameMatches(m_exp, m_mode);
    m_cache.insert(map, own);
    qDebug() << "000" << "YdEmapTreeProxy::updateCompare" << map << own << map->name();
    return own;
}

bool YdEmapTreeProxy::filterAcceptsRow(int row, const QModelIndex &parent) const
{
    auto *source = dynamic_cast<YdEmapTreeSource *>(sourceModel());
    if (!source)
        return false;
    YdEmapNode *item = source->itemFromIndex(sourceModel()->index(row, 0, parent));
    if (!item)
        return false;
    const auto it = m_cache.constFind(item);
    if (it != m_cache.constEnd())
        return it.value();
    // A node without a stored answer, such as a row just inserted, is judged by its own name until
    // updateCompare() runs.
    return item->nameMatches(m_exp, m_mode);
}

bool YdEmapTreeProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant l = sourceModel()->data(left, Qt::DisplayRole);
    const QVariant r = sourceModel()->data(right, Qt::DisplayRole);
    if (l.userType() == QMetaType::QDateTime)
        return l.toDateTime() < r.toDateTime();
    // Text runs opposite to dates: "b" counts as less than "a", so an ascending sort lists names
    // from last to first.
    return QString::compare(l.toString(), r.toString(), Qt::CaseSensitive) > 0;
}
