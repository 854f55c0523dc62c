/*
 * Holds the crowd set-up of channels and groups as nested maps, from section key to parameter to
 * value, and serves them as two table models. setMaps() loads ranges and values and fixes the row
 * order; after that rowKey() turns a row into its key, and data() and setData() look that key up.
 * Plain setting columns go through small column tables, the alarm linkage column through its own
 * pair of helpers. The maps hold the recorder's names, so a shown text is turned back before it is
 * stored. The slots write to the same value maps without passing through setData().
 */
#include "ydscenechannelmodel.h"

#include "deviceiteminfo.h"
#include "language_text.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace crowdsetup {

namespace {
// Ids handed to languageText(). The words are looked up at each use, so a shown text and its way
// back meet only while the language stays the same.
enum SceneChannelText {
    TextChannelPrefix = 1051,
    TextGroupPrefix = 940,
    TextLocal = 1520,
    SceneChannelTextPerson = 1381,
    SceneChannelTextVehicle = 917,
    SceneChannelTextMotion = 2059,
    TextNonMotor = 2190,
};

// Pairs a recorder's type name with its text id. The lookups stop at the first match, so two
// entries with the same text would both turn back into the first one's name.
const struct {
    const char *name;
    int text;
} kTypes[] = {{"Person", SceneChannelTextPerson}, {"Vehicle", SceneChannelTextVehicle}, {"Motion", SceneChannelTextMotion}, {"Non-motorized Vehicle", TextNonMotor}};

QStringList outputsShown(const QVariant &v)
{
    // toList() of a missing value is an empty list, so a row without stored outputs shows none.
    QStringList out;
    for (const QVariant &e : v.toList())
        out << outputLabel(e.toString());
    return out;
}

QStringList rangeOutputs(const ParamMap &range, const char *key)
{
    // The names sit two levels down, as in {"items": {"items": ["A", "B"]}}. A level that is
    // missing or of another kind reads as empty, so a range without outputs gives an empty list
    // and no error.
    const QJsonObject r = range.value(QLatin1String(key)).toJsonObject();
    QStringList out;
    for (const QJsonValue &v : r.value(QStringLiteral("items")).toObject().value(QStringLiteral("items")).toArray())
        out << outputLabel(v.toString());
    return out;
}

// The recorder's names of the outputs a row knows: those its range offers
// and those it holds selected.
QStringList knownOutputs(const ParamMap &range, const ParamMap &values, const char *key)
{
    QStringList names;
    const QJsonObject r = range.value(QLatin1String(key)).toJsonObject();
    for (const QJsonValue &v : r.value(QStringLiteral("items")).toObject().value(QStringLiteral("items")).toArray())
        names << v.toString();
    // An output that is selected but no longer offered must be found as well. Names that occur in
    // both lists do no harm, because outputsBack() stops at the first match.
    for (const QVariant &v : values.value(QLatin1String(key)).toList())
        names << v.toString();
    return names;
}

// Shown names back to the recorder's: a name the row knows is found by its
// shown form, since turning the texts back could rewrite a name that holds
// one of them elsewhere (the channel text is a single letter).
QJsonArray outputsBack(const QVariant &v, const QStringList &known)
{
    QJsonArray out;
    for (const QString &label : v.toStringList()) {
        // This replacement only stands when no known name shows as the label. With the channel
        // text "C", the name "CAM_CH1" shows as "CAM_C1"; replacing back would give "CHAM_CH1",
        // while the loop below finds "CAM_CH1".
        QString name = outputName(label);
        for (const QString &k : known)
            if (outputLabel(k) == label) {
                name = k;
                break;
            }
        out.append(name);
    }
    return out;
}

// The alarm linkage cell of a channel ("chn") or group ("grp") row: its
// buzzer, latch time and alarm outputs.
QVariant alarmCellData(const ParamMap &values, const ParamMap &range, const QString &prefix, int role)
{
    // The prefix completes the parameter names: "chn" reads "chn_buzzer", "chn_latch_time" and
    // "chn_alarm_out".
    const QString outputs = prefix + QStringLiteral("_alarm_out");
    switch (role) {
    case ValueRole: return values.value(prefix + QStringLiteral("_buzzer")).toString();
    case LatchRole: return values.value(prefix + QStringLiteral("_latch_time")).toString();
    case SelectedOutputsRole: return outputsShown(values.value(outputs));
    // The bytes made by toLatin1() live until the end of the full expression, so the pointer stays
    // valid during the call but must not be kept.
    case AllOutputsRole: return rangeOutputs(range, outputs.toLatin1().constData());
    default: return {};
    }
}

// Changes only the entry it is given; the caller puts it back into its map. AllOutputsRole is
// refused because those names come from the range and are not a setting.
bool storeAlarmCell(ParamMap &entry, const ParamMap &range, const QString &prefix, const QVariant &value, int role)
{
    const QString outputs = prefix + QStringLiteral("_alarm_out");
    if (role == ValueRole)
        entry.insert(prefix + QStringLiteral("_buzzer"), value.toString());
    else if (role == LatchRole)
        entry.insert(prefix + QStringLiteral("_latch_time"), value.toString());
    else if (role == SelectedOutputsRole)
        entry.insert(outputs, outputsBack(value, knownOutputs(range, entry, outputs.toLatin1().constData())).toVariantList());
    else
        return false;
    return true;
}

// A plain setting column: the value key it edits and how that value reads
// in the cell (an object type shows by its text and is stored by its name).
enum class CellKind { Bool, Int, Text, ObjectType };
struct ValueColumn {
    int column;
    const char *key;
    CellKind kind;
};

// Column 0 is the name and column 4 the alarm cell, both handled before this table is asked.
// Column 3 has no entry, so it carries no value.
const ValueColumn kChannelColumns[] = {
    {1, "channel_switch", CellKind::Bool},
    {2, "channel_capacity", CellKind::Int},
};
// Column 1 has no entry, so it reads as empty and refuses writes. The numbers must agree with
// those used in data(), flags() and the slots.
const ValueColumn kGroupColumns[] = {
    {2, "group_switch", CellKind::Bool},      {3, "group_capacity", CellKind::Int},
    {4, "start_time", CellKind::Text},        {5, "end_time", CellKind::Text},
    {6, "alarm_type", CellKind::ObjectType},
};

// Taking the array by reference lets the compiler deduce N, so tables of different lengths share
// this lookup. Roles other than ValueRole find nothing, Qt::DisplayRole and Qt::EditRole included.
template <size_t N>
const ValueColumn *valueColumn(const ValueColumn (&table)[N], int column, int role)
{
    if (role != ValueRole)
        return nullptr;
    for (const ValueColumn &c : table)
        if (c.column == column)
            return &c;
    return nullptr;
}

// Converting to the column's own kind gives a missing setting a definite reading: false, 0 or an
// empty text.
QVariant cellValue(const QVariant &stored, CellKind kind)
{
    switch (kind) {
    case CellKind::Bool: return stored.toBool();
    case CellKind::Int: return stored.toInt();
    case CellKind::Text: return stored.toString();
    case CellKind::ObjectType: return typeLabel(stored.toString());
    }
    return {};
}

// Only the object type differs between cell and store. A text that matches no label is stored as
// it was given.
QVariant storedValue(const QVariant &cell, CellKind kind)
{
    return kind == CellKind::ObjectType ? QVariant(typeName(cell.toString())) : cellValue(cell, kind);
}

// The value role of a plain setting cell; nothing for any other cell.
template <size_t N>
QVariant plainCellData(const ValueColumn (&table)[N], const ParamMap &values, int column, int role)
{
    const ValueColumn *c = valueColumn(table, column, role);
    return c ? cellValue(values.value(QLatin1String(c->key)), c->kind) : QVariant();
}

template <size_t N>
bool storePlainCell(const ValueColumn (&table)[N], ParamMap &entry, int column, const QVariant &value, int role)
{
    // An unknown column or role leaves the entry untouched and reports false, which setData()
    // passes on.
    const ValueColumn *c = valueColumn(table, column, role);
    if (!c)
        return false;
    entry.insert(QLatin1String(c->key), storedValue(value, c->kind));
    return true;
}

// A whole column changed (a switch or type set for every row at once).
void emitColumnChanged(QAbstractTableModel *model, int rows, int column)
{
    // Without rows there is no last index to name. No roles are listed, which tells views that all
    // of them may have changed.
    if (rows > 0)
        emit model->dataChanged(model->index(0, column), model->index(rows - 1, column));
}

// The map hands its keys over in text order, "Group10" before "Group2"; sorting by number puts
// Group2 first. The stable sort keeps text order among keys of equal number.
QStringList groupKeysOrdered(const QStringList &keys)
{
    QStringList out = keys;
    std::stable_sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return keyNumber(a) < keyNumber(b); });
    return out;
}

} // namespace

int keyNumber(const QString &key)
{
    // Only digits at the very end count: "IP_CH12" gives 12, while "CH3_x" gives 0. The pattern is
    // static so that it is compiled once, although the sorts call this for each comparison.
    static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
    const QRegularExpressionMatch m = digits.match(key);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QStringList orderedChannelKeys(const QStringList &keys)
{
    QStringList out = keys;
    std::stable_sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        // The kind is compared before the number, so "CH1", "CH10", "CH2", "IP_CH1" become CH1,
        // CH2, CH10, IP_CH1.
        const bool ipA = a.contains(QLatin1String("IP_CH")), ipB = b.contains(QLatin1String("IP_CH"));
        if (ipA != ipB)
            return !ipA;
        return keyNumber(a) < keyNumber(b);
    });
    return out;
}

int channelIndexOfKey(const QString &key, const DeviceIteminfo *device)
{
    const int n = keyNumber(key);
    const bool ip = key.startsWith(QLatin1String("IP_CH"));
    // "CH0" is refused too, since key numbers start at 1 and the arithmetic below subtracts one.
    if (n <= 0 || (!ip && !key.startsWith(QLatin1String("CH"))))
        return -1;
    // The device's own naming wins over any arithmetic. The steps after this loop serve keys it
    // does not name, and calls without a device.
    if (device)
        for (uint i = 0; i < device->m_channelNum; ++i)
            if (device->channelName(i) == key)
                return int(i);
    if (!ip)
        return n - 1;
    // Both kinds of non-IP channels come before the IP ones; a negative sum counts as none.
    const int analog = device ? qMax(0, device->m_analogNum + device->m_magicChannelNum) : 0;
    // A recorder that numbers its IP channels on from its analog ones
    // (IP_CH5 after CH1..CH4) gives a number that, counted on from the
    // analog channels, lies past its last channel: it is the index itself.
    const int count = device ? int(device->m_channelNum) : 0;
    // With 4 analog channels of 8 in total, IP_CH5 would count on to 4 + 5 - 1 = 8, past the last
    // index 7, so it is read as index 4. IP_CH2 gives 5, which fits, and takes the normal way
    // below.
    if (count > 0 && analog + n - 1 >= count && n - 1 >= analog && n - 1 < count)
        return n - 1;
    return analog + n - 1;
}

QString channelKeyOfIndex(const DeviceIteminfo *device, int index)
{
    // This has to come before the cast, which would turn -1 into a huge channel number.
    if (index < 0)
        return QString();
    return device ? device->channelName(uint(index)) : QStringLiteral("CH%1").arg(index + 1);
}

QString channelLabel(const QString &key)
{
    QString s = key;
    s.replace(QLatin1Char('_'), QLatin1Char(' '));
    s.replace(QLatin1String("CH"), languageText(TextChannelPrefix));
    return s;
}

QString channelKeyOfLabel(const QString &label)
{
    QString s = label;
    const QString prefix = languageText(TextChannelPrefix);
    // An empty search text matches at every position, and "CH" would be inserted all through the
    // label.
    if (!prefix.isEmpty())
        s.replace(prefix, QStringLiteral("CH"));
    // Spaces are turned last: a channel text that itself holds a space would no longer be found
    // once they are underscores.
    s.replace(QLatin1Char(' '), QLatin1Char('_'));
    return s;
}

QString groupLabel(const QString &key)
{
    QString s = key;
    s.replace(QLatin1String("Group"), languageText(TextGroupPrefix));
    return s;
}

QString outputLabel(const QString &name)
{
    // Only one of the two words is replaced, "Local" first. outputName() tests in the same order,
    // so the two stay counterparts.
    QString s = name;
    if (s.contains(QLatin1String("Local")))
        s.replace(QLatin1String("Local"), languageText(TextLocal));
    else if (s.contains(QLatin1String("CH")))
        s.replace(QLatin1String("CH"), languageText(TextChannelPrefix));
    return s;
}

QString outputName(const QString &label)
{
    QString s = label;
    const QString local = languageText(TextLocal), ch = languageText(TextChannelPrefix);
    if (!local.isEmpty() && s.contains(local))
        s.replace(local, QStringLiteral("Local"));
    else if (!ch.isEmpty() && s.contains(ch))
        s.replace(ch, QStringLiteral("CH"));
    return s;
}

QString typeLabel(const QString &type)
{
    for (const auto &t : kTypes)
        if (type == QLatin1String(t.name))
            return languageText(t.text);
    return type;
}

QString typeName(const QString &label)
{
    for (const auto &t : kTypes)
        if (label == languageText(t.text))
            return QLatin1String(t.name);
    return label;
}

bool typeHasLabel(const QString &type)
{
    for (const auto &t : kTypes)
        if (type == QLatin1String(t.name))
            return true;
    return false;
}

} // namespace crowdsetup

using namespace crowdsetup;

// ---------------------------------------------------------------- channels

ydSceneChannelModel::ydSceneChannelModel() = default;
ydSceneChannelModel::~ydSceneChannelModel() = default;

void ydSceneChannelModel::setMaps(const SectionMap &ranges, const SectionMap &values)
{
    // The maps and the row order change together between the two reset calls, so a view never
    // pairs old rows with new maps.
    beginResetModel();
    m_ranges = ranges;
    m_values = values;
    // Rows come from the ranges: a key that has values only gets no row, and one that has a range
    // only gets a row of empty settings.
    m_keys = orderedChannelKeys(m_ranges.keys());
    endResetModel();
}

QString ydSceneChannelModel::rowKey(int row) const { return m_keys.value(row); }

// The table is flat, so a valid parent has no children.
int ydSceneChannelModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_keys.size(); }

int ydSceneChannelModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 5; }

QVariant ydSceneChannelModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_device)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    const QString key = rowKey(index.row());
    const ParamMap values = m_values.value(key);
    const int c = index.column();
    if (c == 0)
        return role == Qt::DisplayRole ? QVariant(channelLabel(key)) : QVariant();
    // A channel_group of -1 means the channel is in no group. A row without that entry reads as 0
    // and so counts as grouped.
    if (role == ActiveRole) {
        // A channel in a group follows the group's switch; the alarm
        // linkage cells follow the channel's own set-up switch.
        if (c == 1)
            return values.value(QStringLiteral("channel_group")).toInt() == -1;
        if (c == 3 || c == 4)
            return values.value(QStringLiteral("chn_set_enable")).toBool();
        return {};
    }
    if (c == 4)
        return alarmCellData(values, m_ranges.value(key), QStringLiteral("chn"), role);
    return plainCellData(kChannelColumns, values, c, role);
}

bool ydSceneChannelModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_device)
        return false;
    const QString key = rowKey(index.row());
    // A row must have both a range and values to be edited, so no entry is made up for a channel
    // the recorder gave no settings for.
    if (m_ranges.value(key).isEmpty() || m_values.value(key).isEmpty())
        return false;
    ParamMap entry = m_values.value(key);
    const int c = index.column();
    const bool stored = c == 4 ? storeAlarmCell(entry, m_ranges.value(key), QStringLiteral("chn"), value, role)
                               : storePlainCell(kChannelColumns, entry, c, value, role);
    m_values.insert(key, entry);
    emit dataChanged(index, index);
    return stored;
}

Qt::ItemFlags ydSceneChannelModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 1)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    if (index.column() == 2)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void ydSceneChannelModel::changeEnableStateSlot(bool state)
{
    // Channels in a group keep their switch, as they follow the group's.
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        if (it.value().value(QStringLiteral("channel_group")).toInt() == -1)
            it.value().insert(QStringLiteral("channel_switch"), state);
    emitColumnChanged(this, m_keys.size(), 1);
}

void ydSceneChannelModel::setGroupChannel(QString group, QString channel, int state)
{
    // The caller passes the shown channel name, while the map is keyed by the recorder's.
    const QString key = channelKeyOfLabel(channel);
    if (m_values.value(key).isEmpty())
        return;
    ParamMap entry = m_values.value(key);
    // The states are those of Qt::CheckState: 0 takes the channel out of its group, 2 puts it in,
    // and the partial state 1 leaves it as it is.
    if (state == 0)
        entry.insert(QStringLiteral("channel_group"), -1);
    else if (state == 2)
        entry.insert(QStringLiteral("channel_group"), group.toInt());
    m_values.insert(key, entry);
    // The switch column is announced because its active state depends on the group just changed.
    emitColumnChanged(this, m_keys.size(), 1);
}

void ydSceneChannelModel::changeqspin(int row, int value)
{
    qInfo() << "row:" << row << "value:" << value;
    if (!m_device || m_values.isEmpty())
        return;
    const QString key = rowKey(row);
    // The check matters because operator[] below would otherwise create an entry for an unknown
    // key.
    if (key.isEmpty() || !m_values.contains(key))
        return;
    m_values[key].insert(QStringLiteral("channel_capacity"), value);
}

// ------------------------------------------------------------------ groups

ydSceneGroupModel::ydSceneGroupModel() = default;
ydSceneGroupModel::~ydSceneGroupModel() = default;

void ydSceneGroupModel::setMaps(const SectionMap &ranges, const SectionMap &values)
{
    beginResetModel();
    m_ranges = ranges;
    m_values = values;
    m_keys = groupKeysOrdered(m_ranges.keys());
    endResetModel();
}

QString ydSceneGroupModel::rowKey(int row) const
{
    // A row beyond the list still gets a name by position: row 2 gives "Group3".
    return m_keys.value(row, QStringLiteral("Group%1").arg(row + 1));
}

int ydSceneGroupModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_keys.size(); }

int ydSceneGroupModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 8; }

QVariant ydSceneGroupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    const QString key = rowKey(index.row());
    const ParamMap values = m_values.value(key);
    const int c = index.column();
    if (c == 0)
        return role == Qt::DisplayRole ? QVariant(groupLabel(key)) : QVariant();
    if (c == 6 && role == ActiveRole) {
        // The type choices: those of the range that have a text.
        QStringList shown;
        // Here "items" is the list of names itself, one level less than in the ranges of the alarm
        // outputs.
        const QJsonObject r = m_ranges.value(key).value(QStringLiteral("alarm_type")).toJsonObject();
        for (const QJsonValue &v : r.value(QStringLiteral("items")).toArray())
            if (typeHasLabel(v.toString()))
                shown << typeLabel(v.toString());
        return shown;
    }
    if (c == 7)
        return alarmCellData(values, m_ranges.value(key), QStringLiteral("grp"), role);
    return plainCellData(kGroupColumns, values, c, role);
}

bool ydSceneGroupModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    const QString key = rowKey(index.row());
    // Unlike the channel table, a group without values is accepted and its entry starts empty.
    ParamMap entry = m_values.value(key);
    const int c = index.column();
    const bool stored = c == 7 ? storeAlarmCell(entry, m_ranges.value(key), QStringLiteral("grp"), value, role)
                               : storePlainCell(kGroupColumns, entry, c, value, role);
    // Leaves an existing range as it is and adds an empty one where there was none, so an edited
    // key is present in both maps.
    m_ranges.insert(key, m_ranges.value(key));
    m_values.insert(key, entry);
    emit dataChanged(index, index);
    return stored;
}

Qt::ItemFlags ydSceneGroupModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() >= 2 && index.column() <= 6)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void ydSceneGroupModel::changeEnableStateSlot(bool state)
{
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        it.value().insert(QStringLiteral("group_switch"), state);
    emitColumnChanged(this, m_keys.size(), 2);
}

void ydSceneGroupModel::changeTypeSlot(QString type)
{
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        // The type arrives under the recorder's name. A group whose range does not offer it keeps
        // the type it has.
        const QJsonObject r = m_ranges.value(it.key()).value(QStringLiteral("alarm_type")).toJsonObject();
        for (const QJsonValue &v : r.value(QStringLiteral("items")).toArray())
            if (v.toString() == type) {
                it.value().insert(QStringLiteral("alarm_type"), type);
                break;
            }
    }
    emitColumnChanged(this, m_keys.size(), 6);
}

void ydSceneGroupModel::changeqspin(int row, int value)
{
    qInfo() << "row:" << row << "value:" << value;
    if (m_values.isEmpty())
        return;
    const QString key = rowKey(row);
    if (m_values.contains(key))
        m_values[key].insert(QStringLiteral("group_capacity"), value);
}

void ydSceneGroupModel::changeTimeedit(QString time, int row, int column)
{
    if (m_values.isEmpty())
        return;
    const QString key = rowKey(row);
    if (!m_values.contains(key))
        return;
    // These are the start and end columns of kGroupColumns; other columns are ignored.
    if (column == 4)
        m_values[key].insert(QStringLiteral("start_time"), time);
    else if (column == 5)
        m_values[key].insert(QStringLiteral("end_time"), time);
}

void ydSceneGroupModel::changeCombobox(QString type, int row)
{
    if (m_values.isEmpty())
        return;
    const QString key = rowKey(row);
    // The combo box passes the shown text, so it is turned into the recorder's name first.
    if (m_values.contains(key))
        m_values[key].insert(QStringLiteral("alarm_type"), typeName(type));
}
