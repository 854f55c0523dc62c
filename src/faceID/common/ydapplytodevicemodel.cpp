#include "ydapplytodevicemodel.h"

#include "checkedtable.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_settings.h"
#include "rowbuttonpainter.h"
#include "skin_paths.h"
#include "ydequipmentmodel.h"
#include "ydpbdownloadfilemodel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

// Login states of a device record that take it out of the choice: logged
// out, or never logged in (or the login lost).
constexpr int kLoggedOut = 1;
constexpr int kNotLoggedIn = 2;
constexpr int kCentred = Qt::AlignCenter; // 132

} // namespace

QList<DeviceIteminfo *> YdApplyToDeviceModel::programDevices()
{
    QList<DeviceIteminfo *> out;
    if (YdEquipmentModel *list = YdEquipmentModel::instance())
        out = list->allDevices();
    std::sort(out.begin(), out.end(),
              [](const DeviceIteminfo *a, const DeviceIteminfo *b) { return a->m_id < b->m_id; });
    return out;
}

std::function<QList<DeviceIteminfo *>()> &YdApplyToDeviceModel::deviceSource()
{
    static std::function<QList<DeviceIteminfo *>()> source = programDevices;
    return source;
}

YdApplyToDeviceModel::YdApplyToDeviceModel(QObject *parent) : QAbstractTableModel(parent)
{
    for (int text : {154, 1319, 265, 1320})
        m_headers << languageText(text);
}

YdApplyToDeviceModel::~YdApplyToDeviceModel()
{
    qDeleteAll(m_rows);
}

void YdApplyToDeviceModel::reloadDevices()
{
    beginResetModel();
    qDeleteAll(m_rows);
    m_rows.clear();
    const QList<qint64> kept = m_chosen;
    m_chosen.clear();
    const QList<DeviceIteminfo *> devices = deviceSource() ? deviceSource()() : QList<DeviceIteminfo *>();
    for (DeviceIteminfo *d : devices) {
        if (!d || d->m_onlineState == kLoggedOut || d->m_onlineState == kNotLoggedIn || !d->m_supportFaceOp)
            continue;
        auto *e = new YdApplyToDeviceEntry;
        e->name = d->m_name;
        e->online = d->m_faceOperate && d->m_loggedIn;
        e->device = d;
        if (kept.contains(d->m_id))
            m_chosen.append(d->m_id);
        m_rows.append(e);
    }
    // The dialog's own device, never another one that only shares its name.
    for (const YdApplyToDeviceEntry *e : qAsConst(m_rows))
        if (e->device->m_id == m_currentDevId && !m_chosen.contains(e->device->m_id))
            m_chosen.append(e->device->m_id);
    endResetModel();
    emit checkStateToHeaderView(checkState());
}

void YdApplyToDeviceModel::setCurrentDevice(const DeviceIteminfo *device)
{
    m_currentDevId = device ? device->m_id : kNoDevice;
}

void YdApplyToDeviceModel::clearSelection()
{
    beginResetModel();
    m_chosen.clear();
    endResetModel();
    emit checkStateToHeaderView(0);
}

void YdApplyToDeviceModel::headerViewStateToTable(int state)
{
    beginResetModel();
    m_chosen.clear();
    if (state == 2)
        for (const YdApplyToDeviceEntry *e : qAsConst(m_rows))
            m_chosen.append(e->device->m_id);
    endResetModel();
    emit checkStateToHeaderView(checkState());
}

QList<YdApplyToDeviceEntry *> YdApplyToDeviceModel::getSelectedList() const
{
    QList<YdApplyToDeviceEntry *> out;
    for (YdApplyToDeviceEntry *e : m_rows)
        if (isChosen(e))
            out.append(e);
    return out;
}

bool YdApplyToDeviceModel::isChosen(const YdApplyToDeviceEntry *e) const
{
    return e && e->device && m_chosen.contains(e->device->m_id);
}

int YdApplyToDeviceModel::checkState() const
{
    if (m_chosen.isEmpty())
        return 0;
    // The same row can be chosen twice (its id stored twice): count the rows
    // chosen, not the ids, or two ticks of one row read as "all" of two.
    int chosenRows = 0;
    for (const YdApplyToDeviceEntry *e : m_rows)
        chosenRows += isChosen(e) ? 1 : 0;
    return chosenRows == m_rows.size() ? 2 : 1;
}

int YdApplyToDeviceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int YdApplyToDeviceModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QModelIndex YdApplyToDeviceModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= 4)
        return QModelIndex();
    return createIndex(row, column, m_rows.at(row));
}

QVariant YdApplyToDeviceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const YdApplyToDeviceEntry *e = m_rows.at(index.row());
    switch (role) {
    case Qt::TextAlignmentRole:
        return kCentred;
    case Qt::DisplayRole:
        if (index.column() == NameColumn)
            return e->name;
        if (index.column() == ResultColumn)
            return e->result;
        return QVariant();
    case kOnlineRole:
        return index.column() == OnlineColumn ? QVariant(e->online) : QVariant();
    case kChosenRole:
        if (index.column() != CheckColumn || m_chosen.isEmpty())
            return QVariant();
        return isChosen(e);
    default:
        return QVariant();
    }
}

bool YdApplyToDeviceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != kChosenRole)
        return false;
    const YdApplyToDeviceEntry *e = m_rows.at(index.row());
    if (!e->device)
        return false;
    if (value.toInt() == 2)
        m_chosen.append(e->device->m_id);
    else
        m_chosen.removeAll(e->device->m_id);
    emit dataChanged(index, index);
    emit checkStateToHeaderView(checkState());
    return true;
}

QVariant YdApplyToDeviceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return checkedtable::headerData(m_headers, section, orientation, role);
}

Qt::ItemFlags YdApplyToDeviceModel::flags(const QModelIndex &index) const
{
    return checkedtable::flags(index, CheckColumn);
}

// ---------------------------------------------------------------- delegate

YdApplyToDeviceDelegate::YdApplyToDeviceDelegate(QObject *parent)
    : QStyledItemDelegate(parent),
      m_offlineIcon(imagePath(QStringLiteral("Equipmentmanagement/Offline"))),
      m_onlineIcon(imagePath(QStringLiteral("Equipmentmanagement/Online"))),
      m_iconButton(new QPushButton)
{
    m_iconButton->setStyleSheet(QStringLiteral("background: transparent;"));
}

YdApplyToDeviceDelegate::~YdApplyToDeviceDelegate() = default;

QRect YdApplyToDeviceDelegate::numberRect(const QRect &checkBox)
{
    return QRect(checkBox.right() + 1 + 5, checkBox.top() - 2, 50, checkBox.height() + 4);
}

QRect YdApplyToDeviceDelegate::iconRect(const QRect &cell)
{
    return QRect(cell.left() + (cell.width() - kIconSize) / 2, cell.top() + (cell.height() - kIconSize) / 2, kIconSize,
                 kIconSize);
}

void YdApplyToDeviceDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, opt, index);
    QStyle *style = QApplication::style();
    if (index.column() == YdApplyToDeviceModel::OnlineColumn) {
        const bool online = index.data(YdApplyToDeviceModel::kOnlineRole).toBool();
        QStyleOptionButton button;
        button.iconSize = QSize(m_iconWidth, m_iconHeight);
        button.rect = iconRect(opt.rect);
        button.state = online ? QStyle::State_Enabled : QStyle::State_Off;
        button.icon = online ? m_onlineIcon : m_offlineIcon;
        paintRowButton(painter, m_iconButton.get(), button);
        return;
    }
    if (index.column() == YdApplyToDeviceModel::CheckColumn) {
        const bool chosen = index.data(YdApplyToDeviceModel::kChosenRole).toBool();
        const QRect box = checkBoxRect(opt);
        QStyleOptionButton check;
        check.iconSize = QSize(kCheckIconSize, kCheckIconSize);
        check.rect = box;
        check.state = chosen ? QStyle::State_On : QStyle::State_Off;
        check.icon = QIcon(imagePath(chosen ? QStringLiteral("playback/Checkbox_selected")
                                            : QStringLiteral("playback/Checkbox_unselected")));
        style->drawControl(QStyle::CE_PushButtonLabel, &check, painter);
        const Model_Settings *s = Model_Settings::instance();
        painter->save();
        painter->setPen(s && s->graphiteLook ? QColor(221, 221, 221) : QColor(Qt::black));
        painter->drawText(numberRect(box), QString::number(index.row() + 1), QTextOption());
        painter->restore();
    }
}

bool YdApplyToDeviceDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                          const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled))
        return false;
    if (index.column() != YdApplyToDeviceModel::CheckColumn || event->type() != QEvent::MouseButtonPress)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !checkBoxRect(option).contains(mouse->pos()))
        return false;
    const bool chosen = index.data(YdApplyToDeviceModel::kChosenRole).toBool();
    model->setData(index, chosen ? 0 : 2, YdApplyToDeviceModel::kChosenRole);
    return true;
}
