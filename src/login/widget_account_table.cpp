/*
 * Shows the accounts in a sortable table with a tick box and edit and delete buttons per row, and
 * a tick-all box in the header. Clicks in the header go through the view to the model, and the
 * model reports its overall tick state back to the header. The delegate draws the row buttons and
 * turns clicks on them into signals, which the page answers by opening the editor or asking before
 * a deletion. The account model comes from LoginContext and may be null, so the page's slots test
 * for it; the view needs setUp() before it has a model or delegate.
 */
#include "widget_account_table.h"

#include "language_text.h"
#include "logincontext.h"
#include "skin_paths.h"
#include "widget_account_add.h"
#include "ydaccounttablemodel.h"
#include "ydcuruserright.h"
#include "ydusertable.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// m_styleBox is never shown: it lends its palette, style and object name to the box that
// paintSection() draws.
AccountCheckBoxHeaderView::AccountCheckBoxHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    m_styleBox = new QCheckBox(this);
    m_styleBox->setObjectName(QStringLiteral("HeadercheckBox"));
    m_styleBox->hide();
}

// Repaints without emitting anything, so the model's state can be shown here without being sent
// back to it. The values are those of Qt::CheckState: 0 unchecked, 1 partly checked, 2 checked.
void AccountCheckBoxHeaderView::setBoxState(int s)
{
    m_boxState = s;
    viewport()->update();
}

// Hit area of the box: 3 pixels into the check column, found by adding up the sections before it.
// With a check column of 2 and sections 40 and 100 wide, x is 3 + 40 + 100 = 143. Inset, top and
// size have to match the rectangle in paintSection(), or clicks miss the drawn box.
QRect AccountCheckBoxHeaderView::boxRect() const
{
    int x = 3;
    for (int i = 0; i < m_checkColumn; ++i)
        x += sectionSize(i);
    return QRect(x, 9, 13, 13);
}

void AccountCheckBoxHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (logicalIndex != m_checkColumn) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionButton opt;
    // initFrom() fills in the rectangle and state of the hidden box too, so both have to be set
    // after it.
    opt.initFrom(m_styleBox);
    opt.rect = QRect(rect.left() + 3, 9, 13, 13);
    opt.state = QStyle::State_Enabled
                | (m_boxState == 2 ? QStyle::State_On : m_boxState == 1 ? QStyle::State_NoChange : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, painter, m_styleBox);
}

void AccountCheckBoxHeaderView::mousePressEvent(QMouseEvent *e)
{
    if (logicalIndexAt(e->pos()) != m_checkColumn) {
        QHeaderView::mousePressEvent(e);
        return;
    }
    if (boxRect().contains(e->pos())) {
        // A partly checked box (1) becomes checked, like an empty one; a checked one becomes
        // empty. The base class is not called for a click on the box, so the click does not count
        // as a press on the section and starts no sorting.
        m_boxState = m_boxState == 2 ? 0 : 2;
        viewport()->update();
    } else {
        QHeaderView::mousePressEvent(e);
    }
    emit checkStateChange(Qt::CheckState(m_boxState));
    emit checkState(Qt::CheckState(m_boxState));
}

ydAccountTableBtnDelegate::ydAccountTableBtnDelegate(int checkColumn, QObject *parent)
    : QStyledItemDelegate(parent), m_checkColumn(checkColumn)
{
}

// Centres the two buttons and the gap between them as one group. In a cell 100 wide at left 0,
// with buttons of 20 and a gap of 10, the group starts at (100 - 10 - 40) / 2 = 25, so the buttons
// lie at 25 and 55. paint() and editorEvent() both use this, which keeps picture and click area
// together.
QRect ydAccountTableBtnDelegate::buttonRect(const QRect &cell, int which) const
{
    const int left = cell.left() + (cell.width() - m_buttonSpacing - 2 * m_buttonWidth) / 2;
    const int top = cell.top() + (cell.height() - m_buttonHeight) / 2;
    return QRect(left + which * (m_buttonWidth + m_buttonSpacing), top, m_buttonWidth, m_buttonHeight);
}

// Rows that are not editable lose the indicator the base class may have set, so they show no tick
// box. editorEvent() calls this as well, to find where the box lies.
void ydAccountTableBtnDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == m_checkColumn) {
        if (index.data(ydAccountTableModel::editableRole).toBool()) {
            option->features |= QStyleOptionViewItem::HasCheckIndicator;
            option->checkState = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
        } else {
            option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
        }
    }
}

void ydAccountTableBtnDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    // Keeps the focus frame from being drawn around a single cell.
    opt.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, opt, index);
    if (index.column() != 3)
        return;
    const bool editable = index.data(ydAccountTableModel::editableRole).toBool();
    const bool deletable = index.data(ydAccountTableModel::deletableRole).toBool();
    const char *const pictures[] = {"Equipmentmanagement/Edit", "Equipmentmanagement/delete"};
    for (int which = 0; which < m_buttonCount; ++which) {
        // A row that is not editable gets no delete button; one that is editable but not deletable
        // gets it in the disabled frame. The edit button is drawn for every row.
        if (which == 1 && !editable)
            continue;
        const QRect r = buttonRect(option.rect, which);
        const bool enabled = which == 0 || deletable;
        QPixmap strip(imagePath(QLatin1String(pictures[which]), true, QStringLiteral("png")));
        // Strip frames: normal, hover, pressed, disabled.
        int frame = enabled ? 0 : 3;
        // m_mousePos and m_pressState are shared by the whole table, and the position picks the
        // one button they apply to. Press state 1 gives the pressed frame, 0 the hover frame, and
        // -1, set by a release, the normal one until the mouse moves again.
        if (enabled && r.contains(m_mousePos))
            frame = m_pressState == 1 ? 2 : m_pressState == 0 ? 1 : 0;
        if (!strip.isNull()) {
            // The four frames lie side by side: in a strip 80 wide each is 20, and the hover frame
            // starts at x = 20.
            const int fw = strip.width() / 4;
            painter->drawPixmap(r, strip, QRect(frame * fw, 0, fw, strip.height()));
        } else {
            QStyleOptionButton b;
            b.rect = r;
            b.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
            QApplication::style()->drawControl(QStyle::CE_PushButton, &b, painter);
        }
    }
}

// Column 3 takes every mouse event on an enabled row, whether or not it hits a button. The buttons
// act on release, the tick box already on press. Other events return false and are left to the
// view.
bool ydAccountTableBtnDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                            const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!(index.flags() & Qt::ItemIsEnabled))
        return false;
    auto *me = dynamic_cast<QMouseEvent *>(event);
    if (!me)
        return false;
    if (index.column() == 3) {
        m_pressState = -1;
        m_mousePos = me->pos();
        const bool deletable = index.data(ydAccountTableModel::deletableRole).toBool();
        for (int which = 0; which < m_buttonCount; ++which) {
            if (!buttonRect(option.rect, which).contains(me->pos()))
                continue;
            // Leaves the loop before any state is set, so a disabled delete button neither looks
            // pressed nor emits delChnRow.
            if (which == 1 && !deletable)
                break;
            if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton)
                m_pressState = 1;
            else if (event->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton)
                which == 0 ? emit modifyRow(index.row()) : emit delChnRow(index.row());
            else if (event->type() == QEvent::MouseMove)
                m_pressState = 0;
        }
        return true;
    }
    if (index.column() == m_checkColumn && (index.flags() & Qt::ItemIsUserCheckable)
        && index.data(ydAccountTableModel::editableRole).toBool()) {
        if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
            QStyleOptionViewItem opt(option);
            // The style can place the tick box only when the option carries the cell's features
            // and check state, which the option passed in may lack.
            initStyleOption(&opt, index);
            const QWidget *w = option.widget;
            const QStyle *st = w ? w->style() : QApplication::style();
            const QRect box = st->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
            if (box.contains(me->pos())) {
                const int state = index.data(Qt::CheckStateRole).toInt() == 2 ? 0 : 2;
                auto *proxy = qobject_cast<const QAbstractProxyModel *>(model);
                QAbstractItemModel *src = proxy ? proxy->sourceModel() : model;
                src->setData(index, state, Qt::CheckStateRole);
                return true;
            }
        }
        return false;
    }
    return false;
}

AccountCheckBoxTableView::AccountCheckBoxTableView(QWidget *parent) : YdTableView(parent)
{
    // Without tracking, moves arrive only while a button is held, and the row buttons would show
    // no hover frame.
    setMouseTracking(true);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAlternatingRowColors(true);
    m_header = new AccountCheckBoxHeaderView(this);
    m_header->setSortIndicatorShown(true);
    m_header->setSectionsClickable(true);
    m_header->setMouseTracking(true);
    setHorizontalHeader(m_header);
    m_header->setStretchLastSection(true);
    connect(m_header, &AccountCheckBoxHeaderView::checkStateChange, this, &AccountCheckBoxTableView::checkStateChange);
    connect(m_header, &QHeaderView::sectionClicked, this, &AccountCheckBoxTableView::sortByColumnRes);
}

// Gives the view its model, the sort proxy if there is one. The header connection is made before
// refresh(), so a tick state reported during the refresh reaches the header.
void AccountCheckBoxTableView::setUp(ydAccountTableModel *model)
{
    m_model = model;
    setModel(model->sortProxy() ? static_cast<QAbstractItemModel *>(model->sortProxy()) : model);
    setSortingEnabled(true);
    sortByColumn(1, Qt::AscendingOrder);
    connect(model, &ydAccountTableModel::dataChangeToheader, this, &AccountCheckBoxTableView::headerCheckBoxChange);
    m_delegate = new ydAccountTableBtnDelegate(4, this);
    setItemDelegate(m_delegate);
    model->refresh();
}

void AccountCheckBoxTableView::checkStateChange(Qt::CheckState state)
{
    if (m_model)
        m_model->setAllChecked(state);
}

void AccountCheckBoxTableView::headerCheckBoxChange(Qt::CheckState state)
{
    // Ends the circle: a click sets the header's state before the model hears of it, so the same
    // state coming back changes nothing.
    if (int(state) == m_header->boxState())
        return;
    m_header->setBoxState(state);
    emit m_header->checkState(state);
}

void AccountCheckBoxTableView::sortByColumnRes(int col)
{
    if (!m_model)
        return;
    // Only columns 1 and 2 sort the accounts. For another column the header has already moved its
    // arrow, so the arrow is put back to the model's sort column; signals are blocked meanwhile
    // because the view would sort again on the indicator change.
    if (col == 1 || col == 2) {
        m_model->setSortEnabled(true);
        sortByColumn(col, m_header->sortIndicatorOrder());
    } else {
        m_model->setSortEnabled(false);
        m_header->blockSignals(true);
        m_header->setSortIndicator(m_model->sortColumn(), m_model->sortOrderValue() == 0 ? Qt::AscendingOrder
                                                                                           : Qt::DescendingOrder);
        m_header->blockSignals(false);
    }
}

void AccountCheckBoxTableView::ShowCurrentChannel()
{
    if (m_model)
        m_model->refresh();
}

Widget_Account_Table::Widget_Account_Table(QWidget *parent)
    : Widget_DialogBase(parent), m_model(LoginContext::instance().accountModel())
{
    setWindowTitle(QStringLiteral("Form"));
    resize(697, 444);
    auto *v = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_pBtnAdd = new QPushButton(this);
    m_pBtnDel = new QPushButton(this);
    m_pBtnAdd->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnDel->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnAdd->setToolTip(languageText(437));
    m_pBtnDel->setToolTip(languageText(54));
    m_pBtnAdd->setIcon(QIcon(imagePath(QStringLiteral("Equipmentmanagement/AddDevice"), true, QStringLiteral("png"))));
    m_pBtnDel->setIcon(
        QIcon(imagePath(QStringLiteral("Equipmentmanagement/DeleteDevice"), true, QStringLiteral("png"))));
    row->addWidget(m_pBtnAdd);
    row->addWidget(m_pBtnDel);
    row->addStretch();
    v->addLayout(row);
    tableView = new AccountCheckBoxTableView(this);
    tableView->setDragEnabled(true);
    tableView->setShowGrid(false);
    v->addWidget(tableView);

    runEditor = [this](bool add, YdUser *user, int r) {
        auto *content = new Widget_Account_Add(add, user, r);
        Dialog_Base dlg(content, languageText(add ? 437 : 439), this);
        return dlg.exec();
    };

    if (m_model) {
        // The proxy has to exist before setUp(), which chooses the view's model once. setUp() in
        // turn creates the delegate whose signals are connected below.
        if (!m_model->sortProxy())
            m_model->createSortProxy();
        tableView->setUp(m_model);
        connect(m_model, &ydAccountTableModel::curUserChangeSingal, this, &Widget_Account_Table::CheckUserRights);
        connect(tableView->buttons(), &ydAccountTableBtnDelegate::delChnRow, this, &Widget_Account_Table::deleteOneRow,
                Qt::UniqueConnection);
        connect(tableView->buttons(), &ydAccountTableBtnDelegate::modifyRow, this, &Widget_Account_Table::modifyOneRow,
                Qt::UniqueConnection);
    }
    CheckUserRights();
    connect(m_pBtnDel, &QPushButton::clicked, this, &Widget_Account_Table::deleteChecked);
    connect(m_pBtnAdd, &QPushButton::clicked, this, &Widget_Account_Table::OnAddBtnClicked);
    connect(tableView, &AccountCheckBoxTableView::changePwdToReboot, this, &Widget_Account_Table::rebootduechangepwd);
}

void Widget_Account_Table::CheckUserRights()
{
    const bool admin = YdCurUserRight::isAdminUser();
    m_pBtnAdd->setEnabled(admin);
    m_pBtnDel->setEnabled(admin);
}

// The confirm hook, when set, answers in place of the message box.
bool Widget_Account_Table::confirm(int text, int title)
{
    const auto &ask = LoginContext::instance().hooks().confirm;
    if (ask)
        return ask(languageText(text), languageText(title));
    return askConfirm(languageText(text), languageText(title), this);
}

void Widget_Account_Table::OnAddBtnClicked()
{
    if (!YdCurUserRight::isAdminUser())
        return;
    runEditor(true, nullptr, -1);
}

void Widget_Account_Table::modifyOneRow(int row)
{
    if (!m_model || row < 0 || row >= m_model->rows().size())
        return;
    YdUser *u = m_model->rows().at(row);
    // The ID is read before the editor runs, so nothing after it relies on u still being valid.
    const qint64 id = u->ID;
    // A result of 0 counts as stored. Any stored change to the account in use emits
    // changePwdToReboot, not just a new password.
    if (runEditor(false, u, row) == 0) {
        LoginContext::instance().showMessage(languageText(273), true);
        const YdUser *cur = LoginContext::instance().currentUser();
        if (cur && cur->ID == id)
            emit tableView->changePwdToReboot();
    }
}

void Widget_Account_Table::deleteOneRow(int row)
{
    // Without a model the question is not asked either.
    if (m_model && confirm(501, 438))
        m_model->deleteRow(row);
}

void Widget_Account_Table::deleteChecked()
{
    if (!m_model)
        return;
    if (m_model->rowCount() == 0) {
        LoginContext::instance().showMessage(languageText(854), false);
        return;
    }
    // The header's state stands for the rows here: 0 means none is ticked, while 1 and 2 both go
    // on to the question.
    if (tableView->header()->boxState() == 0) {
        LoginContext::instance().showMessage(languageText(855), false);
        return;
    }
    if (!confirm(856, 438))
        return;
    if (m_model->deleteCheckedUsers()) {
        // The signal carries the table's centre in screen coordinates and is sent only if the
        // model accepted the deletion.
        const QPoint c = tableView->mapToGlobal(tableView->rect().center());
        emit StartWaitForDialgRequest(c.x(), c.y());
    }
}
