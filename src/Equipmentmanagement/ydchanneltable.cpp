#include "ydchanneltable.h"

#include "dialog_base.h"
#include "language_text.h"
#include "rowbuttonpainter.h"
#include "skin_paths.h"
#include "sspushbutton.h"
#include "widget_channel_modify.h"
#include "ydchanneldata.h"
#include "ydtreeenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {
ydDevTableModel *g_tableModel = nullptr;
bool g_tableModelGone = false;
} // namespace

// ---- model ----

ydDevTableModel *ydDevTableModel::instance()
{
    if (!g_tableModel && !g_tableModelGone)
        g_tableModel = new ydDevTableModel;
    return g_tableModel;
}

void ydDevTableModel::destroyInstance()
{
    delete g_tableModel;
    g_tableModelGone = true;
}

ydDevTableModel::ydDevTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    for (int n : {154, 478, 480, 479, 692, 693, 760})
        m_headers << languageText(n);
    // A channel item that goes leaves the table first.
    ydChannelData::setDestroyedHook([](ydChannelData *c) {
        if (g_tableModel)
            g_tableModel->removeChannel(c);
    });
}

ydDevTableModel::~ydDevTableModel()
{
    if (g_tableModel == this) {
        g_tableModel = nullptr;
        ydChannelData::setDestroyedHook(nullptr);
    }
}

TableViewSortProxy *ydDevTableModel::createProxy()
{
    m_proxy = new TableViewSortProxy(this);
    m_proxy->setSourceModel(this);
    m_proxy->setDynamicSortFilter(true);
    return m_proxy;
}

int ydDevTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int ydDevTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QModelIndex ydDevTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= m_headers.size())
        return QModelIndex();
    ydChannelData *c = m_rows[row];
    const QModelIndex i = createIndex(row, column, c);
    c->setTableIndex(i);
    return i;
}

QVariant ydDevTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const ydChannelData *c = m_rows[index.row()];
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == OnlineRole)
        return c->online != 0;
    if (role == StatusRole)
        return uint(c->status);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0: return index.row() + 1;
    case 1: return c->groupName;
    case 2: return c->deviceName;
    case 3: return c->name();
    default: return QVariant();
    }
}

QVariant ydDevTableModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers[section];
    return QVariant();
}

Qt::ItemFlags ydDevTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

void ydDevTableModel::setRows(const QList<ydChannelData *> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

ydChannelData *ydDevTableModel::itemAt(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid())
        return nullptr;
    const QModelIndex source = m_proxy && proxyIndex.model() == m_proxy ? m_proxy->mapToSource(proxyIndex) : proxyIndex;
    return channelAt(source.row());
}

void ydDevTableModel::removeChannel(ydChannelData *channel)
{
    if (!m_rows.contains(channel))
        return;
    beginResetModel();
    m_rows.removeAll(channel);
    endResetModel();
}

// ---- proxy ----

void TableViewSortProxy::sort(int column, Qt::SortOrder order)
{
    qDebug() << "TableViewSortProxy::sort" << column << order;
    emit sendSortSig(column, order);
}

// ---- views ----

TableView::TableView(QWidget *parent)
    : QTableView(parent)
{
}

void TableView::repaintRow(int row)
{
    if (row < 0 || !model())
        return;
    for (int c = 0; c < model()->columnCount(); ++c)
        update(model()->index(row, c));
}

void TableView::setHoveredRow(int row)
{
    if (row == m_hoveredRow)
        return;
    const int old = m_hoveredRow;
    m_hoveredRow = row;
    repaintRow(old);
    repaintRow(row);
}

void TableView::mouseMoveEvent(QMouseEvent *e)
{
    setHoveredRow(indexAt(e->pos()).row());
    QTableView::mouseMoveEvent(e);
}

void TableView::wheelEvent(QWheelEvent *e)
{
    QTableView::wheelEvent(e);
    setHoveredRow(indexAt(e->position().toPoint()).row());
}

void TableView::mousePressEvent(QMouseEvent *e)
{
    QTableView::mousePressEvent(e);
    if (!indexAt(e->pos()).isValid())
        clearSelection();
}

void TableView::leaveEvent(QEvent *e)
{
    setHoveredRow(-1);
    QTableView::leaveEvent(e);
}

CheckBoxHeaderView::CheckBoxHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
    , m_box(new QCheckBox)
{
    m_box->setObjectName(QStringLiteral("HeadercheckBox"));
    setSortIndicatorShown(true);
    setSectionsClickable(true);
}

CheckBoxHeaderView::~CheckBoxHeaderView()
{
    delete m_box;
}

CheckBoxTableView::CheckBoxTableView(QWidget *parent)
    : TableView(parent)
{
    setMouseTracking(true);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAlternatingRowColors(true);
    setSortingEnabled(true);
    horizontalHeader()->setStretchLastSection(true);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    m_header = new CheckBoxHeaderView(Qt::Horizontal, this);
    setHorizontalHeader(m_header);
    m_header->setMouseTracking(true);
    m_header->installEventFilter(this);
    m_header->setStretchLastSection(true);
    m_header->setSortIndicatorShown(true);
    connect(m_header, &QHeaderView::sectionClicked, this, &CheckBoxTableView::sortByColumnRes);
}

void CheckBoxTableView::sortByColumnRes(int col)
{
    sortByColumn(col, m_header->sortIndicatorOrder());
}

void CheckBoxTableView::ShowCurrentChannel(QList<ydChannelData *> m_chns)
{
    if (ydDevTableModel *m = ydDevTableModel::instance())
        m->setRows(m_chns);
}

// ---- delegate ----

ModelTablePushbuttonDelegate::ModelTablePushbuttonDelegate(int checkColumn, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_offline(imagePath(QStringLiteral("Equipmentmanagement/Offline")))
    , m_online(imagePath(QStringLiteral("Equipmentmanagement/Online")))
    , m_recordEmpty(imagePath(QStringLiteral("Equipmentmanagement/RecordEmpty")))
    , m_record(imagePath(QStringLiteral("Equipmentmanagement/Record")))
    , m_iconButton(new QPushButton)
    , m_editButton(new SSPushButton)
{
    m_iconButton->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    m_editButton->setImageStrip(imagePath(QStringLiteral("Equipmentmanagement/Edit")), 3, 20, 6, 0);
}

ModelTablePushbuttonDelegate::~ModelTablePushbuttonDelegate()
{
    delete m_iconButton;
    delete m_editButton;
}

QRect ModelTablePushbuttonDelegate::buttonRect(const QRect &cell)
{
    return QRect(cell.left() + (cell.width() - kButtonSize) / 2, cell.top() + (cell.height() - kButtonSize) / 2,
                 kButtonSize, kButtonSize);
}

void ModelTablePushbuttonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    QStyleOptionViewItem base(option);
    base.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, base, index);
    QStyleOptionButton b;
    b.rect = buttonRect(option.rect);
    b.iconSize = QSize(kButtonSize, kButtonSize);
    QWidget *source = m_iconButton;
    switch (index.column()) {
    case 4: {
        const bool on = index.data(ydDevTableModel::OnlineRole).toBool();
        b.icon = on ? m_online : m_offline;
        b.state = on ? QStyle::State_Enabled : QStyle::State_None;
        break;
    }
    case 5: {
        const bool recording = index.data(ydDevTableModel::StatusRole).toUInt() != 0;
        b.icon = recording ? m_record : m_recordEmpty;
        b.state = recording ? QStyle::State_Enabled : QStyle::State_None;
        break;
    }
    case 6:
        source = m_editButton;
        b.state = QStyle::State_Enabled;
        if (b.rect.contains(m_mousePos)) {
            if (m_mouseState == 0)
                b.state |= QStyle::State_MouseOver;
            else if (m_mouseState == 1)
                b.state |= QStyle::State_Sunken;
        }
        break;
    default:
        return;
    }
    paintRowButton(painter, source, b);
}

bool ModelTablePushbuttonDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                               const QModelIndex &index)
{
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled) || (option.widget && !option.widget->isEnabled())
        || index.column() != 6)
        return false;
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseMove)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    m_mouseState = -1;
    m_mousePos = me->pos();
    m_consumed = true;
    const bool inside = buttonRect(option.rect).contains(me->pos());
    if (t == QEvent::MouseButtonPress) {
        m_consumed = false;
        if (inside && me->button() == Qt::LeftButton)
            m_mouseState = 1;
    } else if (t == QEvent::MouseButtonRelease) {
        if (inside && me->button() == Qt::LeftButton)
            emit ModifyChnRow(index.row());
    } else if (inside) {
        m_mouseState = 0;
    }
    return m_consumed;
}

void setupChannelTable(CheckBoxTableView *view, TableViewSortProxy *proxy, int checkColumn, bool flag, int value)
{
    view->setModel(proxy);
    view->setProperty("channelTableFlag", flag);
    view->setProperty("channelTableValue", value);
    auto *delegate = new ModelTablePushbuttonDelegate(checkColumn);
    view->setItemDelegate(delegate);
    // The view does not own its delegate; it goes with the view.
    QObject::connect(view, &QObject::destroyed, delegate, &QObject::deleteLater);
    QObject::connect(
        delegate, &ModelTablePushbuttonDelegate::ModifyChnRow, view,
        [view, proxy](int row) {
            ydDevTableModel *m = ydDevTableModel::instance();
            ydChannelData *channel = m ? m->itemAt(proxy->index(row, 0)) : nullptr;
            if (!channel || !device_of_channel(channel)) {
                YdTreeEnv::instance()->showToast(languageText(61), false);
                return;
            }
            auto *content = new widget_channel_modify(channel);
            Dialog_Base dlg(content, languageText(1063), view->window());
            dlg.exec();
        });
}
