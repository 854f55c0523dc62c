/*
 * Holds the table rows as a map from channel id to a channel pointer and a tick, so rows are
 * ordered by id and an id appears once. Changes to the set of rows run through reset, which also
 * reports the overall tick state to the header; single ticks arrive through setData from the
 * delegate, which turns mouse clicks into toggles. Channels are not owned: watch subscribes to
 * their destruction, and channelDestroyed then removes the row before its pointer can be read
 * again.
 */
#include "ydipcrelationmodel.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>

namespace {
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;  // 132
constexpr int kColumns = 4;
} // namespace

YdIpcRelationModel::YdIpcRelationModel(QObject *parent) : QAbstractTableModel(parent)
{
    // One title per column, in column order; the count has to match kColumns.
    m_headers << tr(" ") << languageText(154) << languageText(480) << languageText(479);
}

// Runs a change to the rows inside a model reset, so views drop their old indexes. The header
// state is sent last because it is counted from the new rows.
template <typename Change>
void YdIpcRelationModel::reset(Change change)
{
    beginResetModel();
    change();
    endResetModel();
    emit checkStateToHeaderView(headerCheckState());
}

void YdIpcRelationModel::setChannels(const QList<ydChannelData *> &channels)
{
    reset([&] {
        m_rows.clear();
        for (ydChannelData *c : channels)
            if (c) {
                watch(c);
                // New rows start unticked, and a repeated id keeps the last channel given.
                m_rows.insert(c->id(), {false, c});
            }
    });
}

void YdIpcRelationModel::mergeChannels(const QList<ydChannelData *> &channels)
{
    reset([&] {
        // Built apart from m_rows because the old ticks are still being read. With rows 3 (ticked)
        // and 5 and a selection of 3 and 8, row 3 stays ticked, 5 goes and 8 is added.
        QMap<quint64, Row> next;
        for (ydChannelData *c : channels)
            if (c) {
                watch(c);
                next.insert(c->id(), {m_rows.value(c->id()).checked, c});
            }
        m_rows = next;
    });
}

void YdIpcRelationModel::removeCheckedRows()
{
    reset([&] {
        for (auto it = m_rows.begin(); it != m_rows.end();)
            it = it->checked ? m_rows.erase(it) : std::next(it);
    });
}

void YdIpcRelationModel::removeChannels(const QList<ydChannelData *> &channels)
{
    reset([&] {
        // Matches by pointer and does not touch the channel, so this also works for one that is
        // being destroyed.
        for (auto it = m_rows.begin(); it != m_rows.end();)
            it = channels.contains(it->channel) ? m_rows.erase(it) : std::next(it);
    });
}

void YdIpcRelationModel::watch(ydChannelData *channel)
{
    // One connection per channel is enough, however often it is listed again; the entry outlives
    // its row and goes when the channel is destroyed.
    if (m_watched.contains(channel))
        return;
    // Stores the typed pointer under its QObject address now, since the object can no longer be
    // cast once destroyed is emitted.
    m_watched.insert(channel, channel);
    connect(channel, &QObject::destroyed, this, &YdIpcRelationModel::channelDestroyed);
}

void YdIpcRelationModel::channelDestroyed(QObject *object)
{
    // Only the address is left of the record: it is compared, never read.
    ydChannelData *gone = m_watched.take(object);
    bool shown = false;
    for (const Row &r : qAsConst(m_rows))
        shown |= gone && r.channel == gone;
    // Skips the reset when the channel has no row, so views keep their selection.
    if (shown)
        removeChannels({gone});
}

QList<ydChannelData *> YdIpcRelationModel::allChannels() const
{
    QList<ydChannelData *> out;
    for (const Row &r : m_rows)
        out << r.channel;
    return out;
}

int YdIpcRelationModel::headerCheckState() const
{
    int checked = 0;
    for (const Row &r : m_rows)
        checked += r.checked;
    // Tested first because an empty table would otherwise pass the comparison below (0 == 0) and
    // count as fully ticked. Two ticks in three rows give 1, partly ticked.
    if (checked == 0)
        return 0;
    return checked == m_rows.size() ? 2 : 1;
}

const YdIpcRelationModel::Row *YdIpcRelationModel::rowAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    // Walks the map from its start, as map iterators cannot jump. The pointer holds only until the
    // rows change.
    return &*std::next(m_rows.cbegin(), row);
}

int YdIpcRelationModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int YdIpcRelationModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant YdIpcRelationModel::data(const QModelIndex &index, int role) const
{
    const Row *r = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!r)
        return {};
    if (role == Qt::TextAlignmentRole)
        return kCentred;
    if (index.column() == 0 && role == Qt::CheckStateRole)
        return r->checked ? 2 : 0;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 1:
        // The number is the position, not the id, so rows renumber after a removal.
        return QString::number(index.row() + 1);
    case 2: {
        YdEquipmentModel *devices = YdEquipmentModel::instance();
        DeviceIteminfo *d = devices ? devices->findDevice(quint64(r->channel->deviceId())) : nullptr;
        return d ? d->m_name : QString();
    }
    case 3:
        return r->channel->name();
    default:
        return {};
    }
}

bool YdIpcRelationModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (index.isValid() && index.column() == 0 && role == Qt::CheckStateRole && rowAt(index.row())) {
        auto it = std::next(m_rows.begin(), index.row());
        // Only 2 (Qt::Checked) ticks the row; other values clear it.
        it->checked = value.toInt() == 2;
        emit checkStateToHeaderView(headerCheckState());
        emit dataChanged(index, index);
        return true;
    }
    return QAbstractTableModel::setData(index, value, role);
}

QVariant YdIpcRelationModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return kCentred;
    if (role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers[section];
    return {};
}

Qt::ItemFlags YdIpcRelationModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void YdIpcRelationModel::setCheckStatus(int status)
{
    // A partial state of 1 also clears all rows. The header is not notified, as the status comes
    // from there.
    for (Row &r : m_rows)
        r.checked = status == 2;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, 0));
}

void YdIpcRelationDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    if (index.column() == 0) {
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    }
    QStyledItemDelegate::initStyleOption(option, index);
}

bool YdIpcRelationDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled))
        return false;
    if (event->type() == QEvent::MouseButtonRelease && index.column() == 0 &&
        (index.flags() & Qt::ItemIsUserCheckable)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The option is copied and filled in first because the style only reserves a check box
        // area when the check indicator feature is set.
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        if (!box.contains(mouse->pos()))
            return false;
        const int state = index.data(Qt::CheckStateRole).toInt() == 2 ? 0 : 2;
        // Going through setData rather than changing the row directly keeps the header state and
        // the view up to date.
        return model->setData(index, state, Qt::CheckStateRole);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
