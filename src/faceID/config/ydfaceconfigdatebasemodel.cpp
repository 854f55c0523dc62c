#include "ydfaceconfigdatebasemodel.h"

#include "checkedtable.h"
#include "database.h"
#include "deviceiteminfo.h"
#include "faceconfighooks.h"
#include "language_text.h"
#include "rowbuttonpainter.h"
#include "skin_paths.h"
#include "sspushbutton.h"
#include "ydapplytodevicemodel.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionProgressBar>
#include <QToolTip>

#include <algorithm>

namespace {
constexpr int kDbModelSdkOnly = 2;
constexpr int kDbModelCentred = Qt::AlignCenter;
constexpr int kDbModelTextOffline = 1199;
constexpr int kTextImportRunning = 2270;
constexpr int kTextBackupRunning = 2269;
constexpr int kTextImportTip = 758;
constexpr int kTextBackupTip = 1156;
// The operation buttons' state pictures: strips of 48-pixel slices.
constexpr int kDbModelStripLayout = 3;
constexpr int kDbModelStripSlice = 48;
constexpr int kDbModelStripType = 6;
constexpr int kProgressInset = 8;

int statusText(int status)
{
    switch (status) {
    case DataBase::Idle: return 2266;
    case DataBase::Failed: return 2267;
    case DataBase::Succeeded: return 2268;
    case DataBase::WrongPassword: return 2168;
    default: return -1;
    }
}

void dbModelToast(int text, bool success)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.message)
        h.message(languageText(text), success, 0);
}
} // namespace

std::function<QList<DeviceIteminfo *>()> &YdFaceConfigDateBaseModel::deviceSource()
{
    static std::function<QList<DeviceIteminfo *>()> source = YdApplyToDeviceModel::programDevices;
    return source;
}

YdFaceConfigDateBaseModel::YdFaceConfigDateBaseModel(int detectType, QObject *parent)
    : QAbstractTableModel(parent), m_detectType(detectType)
{
    m_headerList << QString();
    for (int text : {154, 480, 265, 2265, 760})
        m_headerList << languageText(text);
}

YdFaceConfigDateBaseModel::~YdFaceConfigDateBaseModel()
{
    m_dbList.clear();
    qDeleteAll(m_dbMap);
}

bool YdFaceConfigDateBaseModel::kept(const DeviceIteminfo *d) const
{
    if (!d || d->isIpc())
        return false;
    if (m_detectType == DataBase::Plates)
        return d->m_portType != kDbModelSdkOnly && d->m_supportLicensePlate;
    return d->m_supportFaceOp;
}

void YdFaceConfigDateBaseModel::refresh()
{
    beginResetModel();
    endResetModel();
}

void YdFaceConfigDateBaseModel::updateDeviceList()
{
    const QList<DeviceIteminfo *> all = deviceSource() ? deviceSource()() : QList<DeviceIteminfo *>();
    QMap<qint64, DeviceIteminfo *> keep;
    for (DeviceIteminfo *d : all)
        if (kept(d))
            keep.insert(d->m_id, d);
    beginResetModel();
    m_dbList.clear();
    for (auto it = m_dbMap.begin(); it != m_dbMap.end();) {
        // A worker whose device went (or is another device under the same id)
        // goes with it; a transfer it ran stops there.
        if (!keep.contains(it.key()) || keep.value(it.key()) != it.value()->device()) {
            delete it.value();
            it = m_dbMap.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = keep.cbegin(); it != keep.cend(); ++it) {
        if (m_dbMap.contains(it.key()))
            continue;
        auto *worker = new DataBase(it.value(), m_detectType);
        connect(worker, &DataBase::RefreshItem, this, &YdFaceConfigDateBaseModel::refresh);
        m_dbMap.insert(it.key(), worker);
    }
    m_dbList = m_dbMap.values();
    endResetModel();
    updateHeaderCheckState();
}

void YdFaceConfigDateBaseModel::OperateBase(int row, QString password)
{
    if (row < 0 || row >= m_dbList.size())
        return;
    DataBase *worker = m_dbList.at(row);
    if (!worker->device() || !worker->device()->isOnline()) {
        dbModelToast(kDbModelTextOffline, false);
        return;
    }
    if (worker->m_status == DataBase::Running) {
        dbModelToast(worker->m_opType == DataBase::Import ? kTextImportRunning : kTextBackupRunning, true);
        return;
    }
    worker->m_opType = m_operateType;
    worker->OnBtnSelPathClick(password, QString());
}

void YdFaceConfigDateBaseModel::transDbInfo(const QString &path, const QString &password)
{
    // The list may change under a start (a worker's toast, a reset): walk a copy.
    const QList<DataBase *> rows = m_dbList;
    for (DataBase *worker : rows) {
        if (worker->m_checkState != 2)
            continue;
        if (!worker->device() || !worker->device()->isOnline()) {
            dbModelToast(kDbModelTextOffline, false);
            continue;
        }
        if (worker->m_status == DataBase::Running)
            continue;
        worker->m_opType = m_operateType;
        worker->OnBtnSelPathClick(password, path);
    }
}

void YdFaceConfigDateBaseModel::onCheckStateChange(int state)
{
    beginResetModel();
    for (DataBase *worker : qAsConst(m_dbList))
        worker->m_checkState = state;
    endResetModel();
}

void YdFaceConfigDateBaseModel::updateHeaderCheckState()
{
    int n = 0;
    for (const DataBase *worker : qAsConst(m_dbList))
        n += worker->m_checkState == 2 ? 1 : 0;
    emit checkStateToHeaderView(checkedtable::headerState(n, m_dbList.size()));
}

int YdFaceConfigDateBaseModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_dbList.size();
}

int YdFaceConfigDateBaseModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headerList.size();
}

QVariant YdFaceConfigDateBaseModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_dbList.size())
        return QVariant();
    const DataBase *worker = m_dbList.at(index.row());
    const DeviceIteminfo *device = worker->device();
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == NumberColumn)
            return index.row() + 1;
        if (index.column() == NameColumn)
            return device ? device->m_name : QString();
        if (index.column() == StatusColumn) {
            const int text = statusText(worker->m_status);
            return text < 0 ? QVariant() : QVariant(languageText(text));
        }
        return QVariant();
    case Qt::CheckStateRole:
        return index.column() == CheckColumn ? QVariant(worker->m_checkState) : QVariant();
    case Qt::TextAlignmentRole:
        return kDbModelCentred;
    case kOnlineRole:
        return device && device->isOnline() ? 1 : 0;
    case kOperationRole:
        return m_operateType;
    case kProgressRole:
        if (index.column() == StatusColumn && worker->m_status == DataBase::Running && worker->m_curPercentage >= 0)
            return worker->m_curPercentage;
        return QVariant();
    default:
        return QVariant();
    }
}

bool YdFaceConfigDateBaseModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !value.isValid() || !index.isValid() || index.row() >= m_dbList.size())
        return false;
    m_dbList.at(index.row())->m_checkState = value.toInt();
    emit dataChanged(index, index);
    updateHeaderCheckState();
    return true;
}

QVariant YdFaceConfigDateBaseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return checkedtable::headerData(m_headerList, section, orientation, role);
}

// ---------------------------------------------------------------- delegate

YdFaceConfigDataBaseDelegate::YdFaceConfigDataBaseDelegate(QObject *parent)
    : QStyledItemDelegate(parent),
      m_offlineIcon(imagePath(QStringLiteral("Equipmentmanagement/Offline"))),
      m_onlineIcon(imagePath(QStringLiteral("Equipmentmanagement/Online"))),
      m_pStatusButton(new QPushButton),
      m_pUploadButton(new SSPushButton),
      m_pDownloadButton(new SSPushButton)
{
    m_pStatusButton->setStyleSheet(QStringLiteral("background: transparent;"));
    m_pUploadButton->setImageStrip(imagePath(QStringLiteral("faceID/Upload"), true, QStringLiteral("png")),
                                   kDbModelStripLayout, kDbModelStripSlice, kDbModelStripType, 0);
    m_pDownloadButton->setImageStrip(imagePath(QStringLiteral("faceID/Download"), true, QStringLiteral("png")),
                                     kDbModelStripLayout, kDbModelStripSlice, kDbModelStripType, 0);
}

YdFaceConfigDataBaseDelegate::~YdFaceConfigDataBaseDelegate() = default;

QRect YdFaceConfigDataBaseDelegate::buttonRect(const QRect &cell)
{
    return QRect(cell.left() + (cell.width() - kButtonSize) / 2, cell.top() + (cell.height() - kButtonSize) / 2,
                 kButtonSize, kButtonSize);
}

QRect YdFaceConfigDataBaseDelegate::checkRect(const QStyleOptionViewItem &option)
{
    QStyleOptionViewItem opt(option);
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
}

void YdFaceConfigDataBaseDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.state &= ~QStyle::State_HasFocus;
    const QVariant progress = index.data(YdFaceConfigDateBaseModel::kProgressRole);
    if (index.column() == YdFaceConfigDateBaseModel::StatusColumn && progress.isValid())
        opt.text.clear();
    if (index.column() == YdFaceConfigDateBaseModel::CheckColumn) {
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        opt.checkState = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    }
    QStyle *style = QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    switch (index.column()) {
    case YdFaceConfigDateBaseModel::OnlineColumn: {
        const bool online = index.data(YdFaceConfigDateBaseModel::kOnlineRole).toInt() == 1;
        QStyleOptionButton button;
        button.rect = buttonRect(opt.rect);
        button.iconSize = QSize(m_btnWidth, m_btnHeight);
        button.icon = online ? m_onlineIcon : m_offlineIcon;
        button.state = online ? QStyle::State_Enabled : QStyle::State_Off;
        paintRowButton(painter, m_pStatusButton.get(), button);
        break;
    }
    case YdFaceConfigDateBaseModel::StatusColumn:
        if (progress.isValid()) {
            QStyleOptionProgressBar bar;
            bar.rect = opt.rect.adjusted(kProgressInset, kProgressInset, -kProgressInset, -kProgressInset);
            bar.minimum = 0;
            bar.maximum = 100;
            bar.progress = progress.toInt();
            bar.text = QStringLiteral("%1%").arg(progress.toInt());
            bar.textVisible = true;
            bar.textAlignment = Qt::AlignCenter;
            bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
            painter->save();
            painter->setPen(Qt::black);
            style->drawControl(QStyle::CE_ProgressBar, &bar, painter);
            painter->restore();
        }
        break;
    case YdFaceConfigDateBaseModel::ButtonColumn: {
        QStyleOptionButton button;
        button.rect = buttonRect(opt.rect);
        button.state = QStyle::State_Enabled;
        if (button.rect.contains(m_mousePos) && m_btnState == 0)
            button.state |= QStyle::State_MouseOver;
        else if (button.rect.contains(m_mousePos) && m_btnState == 1)
            button.state |= QStyle::State_Sunken;
        const bool import = index.data(YdFaceConfigDateBaseModel::kOperationRole).toInt() != 0;
        // The button's own style reads its style sheet, where its pictures are.
        SSPushButton *source = import ? m_pUploadButton.get() : m_pDownloadButton.get();
        paintRowButton(painter, source, button);
        break;
    }
    default:
        break;
    }
}

bool YdFaceConfigDataBaseDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                               const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled))
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (index.column() == YdFaceConfigDateBaseModel::CheckColumn) {
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton
            && checkRect(option).contains(mouse->pos())) {
            const bool checked = index.data(Qt::CheckStateRole).toInt() == 2;
            model->setData(index, checked ? 0 : 2, Qt::CheckStateRole);
        }
        return false;
    }
    if (index.column() != YdFaceConfigDateBaseModel::ButtonColumn)
        return false;
    m_mousePos = mouse->pos();
    m_btnState = -1;
    m_bEventResult = true;
    const bool inside = buttonRect(option.rect).contains(mouse->pos());
    if (type == QEvent::MouseButtonPress) {
        m_bEventResult = false;
        if (mouse->button() == Qt::LeftButton && inside)
            m_btnState = 1;
    } else if (type == QEvent::MouseButtonRelease) {
        if (mouse->button() == Qt::LeftButton && inside)
            emit SendloadDate(index.row());
    } else if (inside) {
        const int op = index.data(YdFaceConfigDateBaseModel::kOperationRole).toInt();
        QToolTip::showText(mouse->globalPos(), languageText(op == 1 ? kTextImportTip : kTextBackupTip), nullptr,
                           QRect(), kToolTipMs);
        m_btnState = 0;
    }
    return m_bEventResult;
}
