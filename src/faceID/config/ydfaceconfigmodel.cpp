#include "ydfaceconfigmodel.h"

#include "checkedtable.h"
#include "language_text.h"
#include "rowbuttonpainter.h"
#include "skin_paths.h"
#include "sspushbutton.h"
#include "ydpbdownloadfilemodel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {
constexpr int kCentred = Qt::AlignCenter; // 132
constexpr int kColumns = 5;
// The state pictures of the row buttons: one strip each, three slices of
// 20 pixels side by side.
constexpr int kStripLayout = 3;
constexpr int kStripSlice = 20;
constexpr int kStripType = 6;
} // namespace

YdFaceConfigModel::YdFaceConfigModel(QObject *parent) : QAbstractTableModel(parent)
{
    for (int text : {106, 717, 947, 946, 760})
        m_headers << languageText(text);
}

YdFaceConfigModel::~YdFaceConfigModel()
{
    qDeleteAll(m_rows);
}

void YdFaceConfigModel::setDataList(const QList<QJsonObject> &records)
{
    beginResetModel();
    qDeleteAll(m_rows);
    m_rows.clear();
    for (const QJsonObject &r : records)
        m_rows.append(new QJsonObject(r));
    endResetModel();
}

QJsonObject YdFaceConfigModel::record(int row) const
{
    return row >= 0 && row < m_rows.size() ? *m_rows.at(row) : QJsonObject();
}

void YdFaceConfigModel::headerViewStateToTable(int state)
{
    beginResetModel();
    m_checked.clear();
    if (state == 2)
        for (int r = 0; r < m_rows.size(); ++r)
            m_checked.append(r);
    endResetModel();
}

int YdFaceConfigModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int YdFaceConfigModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QModelIndex YdFaceConfigModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= kColumns)
        return QModelIndex();
    return createIndex(row, column, m_rows.at(row));
}

QVariant YdFaceConfigModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const QJsonObject &r = *m_rows.at(index.row());
    switch (role) {
    case Qt::TextAlignmentRole:
        return kCentred;
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn: return r.value(QLatin1String("Name")).toString();
        case IdCodeColumn: return r.value(QLatin1String("IdCode")).toString();
        case PhoneColumn: return r.value(QLatin1String("Phone")).toString();
        default: return QVariant();
        }
    case kCheckRole:
        if (index.column() != CheckColumn || m_checked.isEmpty())
            return QVariant();
        return m_checked.contains(index.row());
    default:
        return QVariant();
    }
}

bool YdFaceConfigModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != kCheckRole)
        return false;
    if (value.toInt() == 2)
        m_checked.append(index.row());
    else
        m_checked.removeOne(index.row());
    emit dataChanged(index, index);
    emit checkStateToHeaderView(checkedtable::headerState(m_checked.size(), m_rows.size()));
    return true;
}

QVariant YdFaceConfigModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return checkedtable::headerData(m_headers, section, orientation, role);
}

Qt::ItemFlags YdFaceConfigModel::flags(const QModelIndex &index) const
{
    return checkedtable::flags(index, CheckColumn);
}

// ---------------------------------------------------------------- delegate

YdFaceConfigDelegate::YdFaceConfigDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_editButton(new SSPushButton), m_deleteButton(new SSPushButton)
{
    m_editButton->setImageStrip(imagePath(QStringLiteral("Equipmentmanagement/Edit")), kStripLayout, kStripSlice,
                                kStripType, 0);
    m_deleteButton->setImageStrip(imagePath(QStringLiteral("Equipmentmanagement/delete")), kStripLayout,
                                  kStripSlice, kStripType, 0);
}

YdFaceConfigDelegate::~YdFaceConfigDelegate() = default;

QRect YdFaceConfigDelegate::buttonRect(const QRect &cell, int i)
{
    const int x = cell.left() + (cell.width() - kSpacing - 2 * kButtonSize) / 2 + i * (kButtonSize + kSpacing);
    const int y = cell.top() + (cell.height() - kButtonSize) / 2;
    return QRect(x, y, kButtonSize, kButtonSize);
}

QRect YdFaceConfigDelegate::numberRect(const QRect &checkBox)
{
    return QRect(checkBox.right() + 1 + 5, checkBox.top(), 50, checkBox.height());
}

void YdFaceConfigDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, opt, index);
    QStyle *style = QApplication::style();
    if (index.column() == YdFaceConfigModel::ButtonColumn) {
        for (int i = EditButton; i <= DeleteButton; ++i) {
            QStyleOptionButton button;
            button.state = QStyle::State_Enabled;
            button.rect = buttonRect(opt.rect, i);
            if (button.rect.contains(m_mousePos)) {
                if (m_pressState == 0)
                    button.state |= QStyle::State_MouseOver;
                else if (m_pressState == 1)
                    button.state |= QStyle::State_Sunken;
            }
            SSPushButton *source = i == EditButton ? m_editButton.get() : m_deleteButton.get();
            // The button's own style reads its style sheet, where its
            // pictures are.
            paintRowButton(painter, source, button);
        }
        return;
    }
    if (index.column() == YdFaceConfigModel::CheckColumn) {
        const bool checked = index.data(YdFaceConfigModel::kCheckRole).toBool();
        const QRect box = checkBoxRect(opt);
        QStyleOptionButton check;
        check.iconSize = QSize(kCheckIconSize, kCheckIconSize);
        check.rect = box;
        check.state = checked ? QStyle::State_On : QStyle::State_Off;
        check.icon = QIcon(imagePath(checked ? QStringLiteral("playback/Checkbox_selected")
                                             : QStringLiteral("playback/Checkbox_unselected")));
        style->drawControl(QStyle::CE_PushButtonLabel, &check, painter);
        painter->save();
        painter->setPen(Qt::black);
        painter->drawText(numberRect(box), QString::number(index.row() + 1), QTextOption());
        painter->restore();
    }
}

bool YdFaceConfigDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled))
        return false;
    if (index.column() == YdFaceConfigModel::CheckColumn) {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !checkBoxRect(option).contains(mouse->pos()))
            return false;
        const bool checked = index.data(YdFaceConfigModel::kCheckRole).toBool();
        model->setData(index, checked ? 0 : 2, YdFaceConfigModel::kCheckRole);
        return true;
    }
    if (index.column() == YdFaceConfigModel::ButtonColumn)
        return buttonEvent(event, option, index);
    return false;
}

bool YdFaceConfigDelegate::buttonEvent(QEvent *event, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    m_mousePos = mouse->pos();
    m_pressState = -1;
    m_eventResult = true;
    for (int i = EditButton; i <= DeleteButton; ++i) {
        const QRect r = buttonRect(option.rect, i);
        const bool inside = r.contains(mouse->pos());
        switch (type) {
        case QEvent::MouseButtonPress:
            // The view still handles the press (selection).
            m_eventResult = false;
            if (mouse->button() == Qt::LeftButton && inside
                && (i == EditButton || index.data(Qt::StatusTipRole).toBool()))
                m_pressState = 1;
            break;
        case QEvent::MouseButtonRelease:
            if (mouse->button() == Qt::LeftButton && inside) {
                if (i == EditButton)
                    emit EditInfo(index.row());
                else
                    emit DelInfo(index.row());
            }
            break;
        default:
            if (inside)
                m_pressState = 0;
            break;
        }
    }
    return m_eventResult;
}
