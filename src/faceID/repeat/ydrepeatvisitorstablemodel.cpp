#include "ydrepeatvisitorstablemodel.h"

#include "repeatvisitorsreplies.h"

#include "date_text.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "rowbuttonpainter.h"
#include "skin_paths.h"
#include "sspushbutton.h"
#include "ydchanneldata.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QToolTip>

namespace {
// texts: 154 751 264 77 190
constexpr int kRvHeaderTexts[] = {154, 751, 264, 77, 190};
constexpr int kRvChannelKind = 2;
constexpr int kRvCentred = Qt::AlignHCenter | Qt::AlignVCenter;

QDateTime rvTime(const QJsonValue &v, const char *key)
{
    return repeatreply::utcSeconds(v, key);
}

QString rvTimeText(const QDateTime &t)
{
    return formatDateForLanguage(t.date(), QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           formatTime(t.time(), QStringLiteral("hh:mm:ss"));
}
} // namespace

YdRepeatVisitorsTableModel::YdRepeatVisitorsTableModel(QObject *parent) : QAbstractTableModel(parent)
{
    for (int id : kRvHeaderTexts)
        m_headers << languageText(id);
}

YdRepeatVisitorsTableModel::~YdRepeatVisitorsTableModel() = default;

namespace {
bool g_rvModelGone = false;
struct RvShared {
    YdRepeatVisitorsTableModel model;
    ~RvShared() { g_rvModelGone = true; }
};
} // namespace

YdRepeatVisitorsTableModel *YdRepeatVisitorsTableModel::instance()
{
    if (g_rvModelGone)
        return nullptr;
    static RvShared shared;
    return &shared.model;
}

void YdRepeatVisitorsTableModel::setSnapRecords(const QList<QJsonObject> &records, DeviceIteminfo *device)
{
    m_rows.clear();
    m_snapRecords = records;
    beginResetModel();
    ydTreeModel *tree = ydTreeModel::instance();
    for (const QJsonObject &r : records) {
        RepeatVisitorsTableRow row;
        row.startTime = rvTime(r.value(QStringLiteral("StartTime")), "StartTime");
        row.endTime = rvTime(r.value(QStringLiteral("EndTime")), "EndTime");
        row.uuid = r.value(QStringLiteral("UUId")).toVariant();
        const int channel = r.value(QStringLiteral("Chn")).toInt();
        QList<ydChannelData *> found;
        if (tree && device)
            tree->channelsOfDevice(quint64(device->m_id), found, channel, kRvChannelKind);
        if (ydChannelData *c = found.value(0))
            row.channelLabel = c->name() + QStringLiteral("(%1)").arg(YdTreeEnv::instance()->channelShortName(c));
        m_rows << row;
    }
    endResetModel();
}

void YdRepeatVisitorsTableModel::clearRows()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QModelIndex YdRepeatVisitorsTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || !hasIndex(row, column, parent))
        return QModelIndex();
    return createIndex(row, column, const_cast<RepeatVisitorsTableRow *>(&m_rows.at(row)));
}

int YdRepeatVisitorsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int YdRepeatVisitorsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant YdRepeatVisitorsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return kRvCentred;
    if (role != Qt::DisplayRole || index.row() >= m_rows.size())
        return QVariant();
    const RepeatVisitorsTableRow &row = m_rows.at(index.row());
    switch (index.column()) {
    case RowNumber: return index.row() + 1;
    case Channel: return row.channelLabel;
    case Start: return rvTimeText(row.startTime);
    case End: return rvTimeText(row.endTime);
    default: return QVariant();
    }
}

QVariant YdRepeatVisitorsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section >= 0 && section < m_headers.size() && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.at(section);
    if (role == Qt::TextAlignmentRole)
        return kRvCentred;
    return QVariant();
}

// ---- delegate --------------------------------------------------------------------------

YdRepeatVisitorsTableDelegate::YdRepeatVisitorsTableDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_template(std::make_unique<SSPushButton>())
{
    // Only lends its style sheet to the painted buttons.
    m_template->setImageStrip(imagePath(QStringLiteral("faceID/attendanceplay"), true), 3, 48, 6, 0);
}

YdRepeatVisitorsTableDelegate::~YdRepeatVisitorsTableDelegate() = default;

QRect YdRepeatVisitorsTableDelegate::buttonRect(const QRect &cell)
{
    return QRect(cell.x() + (cell.width() - kButtonSize) / 2, cell.y() + (cell.height() - kButtonSize) / 2,
                 kButtonSize, kButtonSize);
}

void YdRepeatVisitorsTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    QStyleOptionViewItem copy(option);
    initStyleOption(&copy, index);
    copy.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, copy, index);
    if (index.column() != YdRepeatVisitorsTableModel::Play)
        return;
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.state = QStyle::State_Enabled;
    if (button.rect.contains(m_lastPos)) {
        if (m_state == 0)
            button.state |= QStyle::State_MouseOver;
        else if (m_state == 1)
            button.state |= QStyle::State_Sunken;
    }
    // The template's own style carries its style sheet, whose picture the
    // button shows.
    paintRowButton(painter, m_template.get(), button);
}

bool YdRepeatVisitorsTableDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                                const QModelIndex &index)
{
    if (!index.isValid() || index.column() != YdRepeatVisitorsTableModel::Play)
        return false;
    const auto *mouse = dynamic_cast<QMouseEvent *>(event);
    if (!mouse)
        return false;
    m_lastPos = mouse->pos();
    m_state = -1;
    const QRect square = buttonRect(option.rect);
    m_handled = true;
    const bool inside = square.contains(m_lastPos);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The view still selects the row.
        m_handled = false;
        if (mouse->button() == Qt::LeftButton && inside)
            m_state = 1;
        break;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton && inside)
            emit playVideo(index.row());
        break;
    case QEvent::MouseMove:
        if (inside) {
            m_state = 0;
            QToolTip::showText(mouse->globalPos(), QStringLiteral("Play"), nullptr, QRect(), 5000);
        }
        break;
    default:
        break;
    }
    return m_handled;
}
