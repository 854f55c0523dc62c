/*
 * Builds a page where a user edits weekly recording strategies, picks the channels bound to them
 * and stores both. A list row leads through the schedule manager to a strategy object, whose
 * values are loaded into the board, the spin box and the stream choice; Save copies them back. Two
 * IDs carry the state between slots: the selected strategy and the one whose values are on the
 * page. Saving has two stages: the strategy is stored first, then the channel bindings go to the
 * operations model, whose later notification ends the wait. List rows and the manager's strategies
 * must stay in the same order, since rows are used as indexes into both.
 */
#include "localrecordschedulewidget.h"

#include "dialog_base.h"
#include "language_text.h"
#include "localrecordhooks.h"
#include "localrecoperatmodel.h"
#include "localrecordschedulemodelmng.h"
#include "model_msghelper.h"
#include "skin_paths.h"
#include "widget_dialogbase.h"
#include "ydchanneldata.h"
#include "ydcheckdelegates.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "ydlocalrecordstrategy.h"
#include "ydscheduleboard.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRecursiveMutex>
#include <QSpinBox>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

namespace schedulepage_impl {

// These numbers are keys for languageText, so the wording seen on the page is looked up there and
// not written here.
constexpr int kFilterPlaceholder = 475, kIntervalLabel = 976, kMinuteLabel = 977, kStreamLabel = 779;
constexpr int kNormalText = 968, kSpRecordingText = 6, kClearText = 969, kSpSaveText = 221, kAddText = 720,
              kSpDeleteText = 54;
constexpr int kMostTasksText = 538, kPlanNameText = 491, kConfirmDeleteText = 970, kConfirmTitle = 45;
constexpr int kAddPlanFirstText = 971, kEnterMinutesText = 978, kLeastMinutesText = 979, kSavedText = 972,
              kNotSavedText = 973;
// The limit is tested with >= before adding, so the tenth strategy is still accepted and the
// eleventh is refused.
constexpr int kMaxStrategies = 10;
constexpr int kBusySeconds = 35;

// Blocks until the dialog is closed. Only the result 1 counts as consent; any other result leaves
// the strategy in place.
bool defaultConfirm(QWidget *parent)
{
    auto *box = new Widget_ConfirmBox(languageText(kConfirmDeleteText), nullptr, -1);
    Dialog_Base dialog(box, languageText(kConfirmTitle), parent);
    dialog.activateWindow();
    return dialog.exec() == 1;
}

// One pointer shared by all instances of the page. It is never null, because setConfirm turns null
// back into the default, so delStraTegy can call it without a check.
localrecordscheduleWidget::Confirm s_confirm = defaultConfirm;

// Without a message helper the text is dropped silently, so nothing in the page's flow may depend
// on the toast having been shown.
void spToast(int text, bool success = false)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), success, 0, false, 3000);
}

// The number after the "-" of a strategy name; 0 when there is none.
int nameNumber(const QString &text)
{
    // Section 1 is the part between the first and second dash: "Plan-3" gives 3, "Plan" gives 0,
    // and "A-B-3" gives 0 because "B" is not a number.
    bool ok = false;
    const int n = text.section(QLatin1Char('-'), 1, 1).toInt(&ok);
    return ok ? n : 0;
}

} // namespace schedulepage_impl
using namespace schedulepage_impl;

void localrecordscheduleWidget::setConfirm(Confirm confirm) { s_confirm = confirm ? confirm : defaultConfirm; }

// Creates the widgets first, then the models, then shows the first strategy, and connects the
// page's slots last. itemClickRes reads the board, the stream choice, the spin box, the radio
// buttons and the tree view, so it cannot run before they exist. The tree and the schedule manager
// may stay null, which is why the slots test them; the other two models fall back to their shared
// instances.
localrecordscheduleWidget::localrecordscheduleWidget(QWidget *parent, ydTreeModel *tree,
                                                     localrecordscheduleModelMng *schedules,
                                                     LocalRecOperatModel *operations, LocalRecShowModel *status)
    : QWidget(parent),
      m_tree(tree),
      m_schedules(schedules),
      m_operations(operations ? operations : LocalRecOperatModel::instance()),
      m_status(status ? status : LocalRecShowModel::instance())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("localrecordscheduleWidget"));
    // The widget is not visible yet, so Qt delivers the resize event later, before the first show.
    // By then the status table that resizeEvent uses exists.
    resize(1000, 628);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    auto *left = new QVBoxLayout;
    m_filter = new ydBaseLineEdit(this);
    m_filter->setObjectName(QStringLiteral("m_FilterEdit"));
    m_filter->setMinimumHeight(35);
    left->addWidget(m_filter);
    m_treeView = new YdTreeView(this);
    m_treeView->setObjectName(QStringLiteral("m_plocalrecordTreeView"));
    m_treeView->setFixedWidth(210);
    left->addWidget(m_treeView);
    grid->addLayout(left, 0, 0);

    auto *middle = new QVBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_list->setFixedWidth(170);
    middle->addWidget(m_list);
    auto *listButtons = new QHBoxLayout;
    m_add = new QPushButton(languageText(kAddText), this);
    m_delete = new QPushButton(languageText(kSpDeleteText), this);
    for (QPushButton *b : {m_add, m_delete}) {
        b->setMinimumHeight(35);
        // Add, Delete, Clear and Save all carry this object name, so findChild cannot tell them
        // apart by it; the accessors can.
        b->setObjectName(QStringLiteral("tablebtn"));
        listButtons->addWidget(b);
    }
    middle->addLayout(listButtons);
    grid->addLayout(middle, 0, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(10);
    right->setContentsMargins(0, 10, 0, 0);
    auto *row4 = new QHBoxLayout;
    row4->addWidget(new QLabel(languageText(kIntervalLabel), this));
    m_interval = new QSpinBox(this);
    m_interval->setObjectName(QStringLiteral("m_pSwitchVideoTime"));
    m_interval->setMinimumWidth(40);
    // The range also clamps setValue: a strategy with a stored interval of 0 is shown as 5, and
    // one with 90 as 60.
    m_interval->setRange(5, 60);
    row4->addWidget(m_interval);
    row4->addWidget(new QLabel(languageText(kMinuteLabel), this));
    row4->addStretch();
    row4->addWidget(new QLabel(languageText(kStreamLabel), this));
    m_stream = new YdXPComboBox(this);
    m_stream->setObjectName(QStringLiteral("m_ComStream"));
    m_stream->setMinimumSize(150, 35);
    m_stream->addItem(languageText(130));
    m_stream->addItem(languageText(272));
    row4->addWidget(m_stream);
    right->addLayout(row4);
    auto *row5 = new QHBoxLayout;
    row5->addStretch();
    m_normal = new QRadioButton(languageText(kNormalText), this);
    m_normal->setObjectName(QStringLiteral("radioNormal"));
    m_alarm = new QRadioButton(languageText(kSpRecordingText), this);
    m_alarm->setObjectName(QStringLiteral("radioAlarm"));
    // The buttons are hidden below but still supply the record type: loading and saving a strategy
    // read their checked state. With this one checked the type is 0, which matches the board's
    // initial mode.
    m_normal->setChecked(true);
    row5->addWidget(m_normal);
    row5->addWidget(m_alarm);
    // This page edits scheduled recording only.
    m_normal->hide();
    m_alarm->hide();
    right->addLayout(row5);
    m_board = new ydScheduleFrame(this);
    m_board->setObjectName(QStringLiteral("Schedulesframe"));
    m_board->setMinimumHeight(220);
    m_board->setMode(0);
    right->addWidget(m_board, 1);
    auto *row6 = new QHBoxLayout;
    row6->addStretch();
    m_clear = new QPushButton(languageText(kClearText), this);
    m_save = new QPushButton(languageText(kSpSaveText), this);
    for (QPushButton *b : {m_clear, m_save}) {
        b->setMinimumSize(80, 35);
        b->setObjectName(QStringLiteral("tablebtn"));
        row6->addWidget(b);
    }
    right->addLayout(row6);
    m_statusTable = new QTableView(this);
    m_statusTable->setObjectName(QStringLiteral("m_pTableInfoShow"));
    right->addWidget(m_statusTable, 1);
    grid->addLayout(right, 0, 2);
    // The tree and the list have fixed widths, so extra width goes to the column with the board
    // and the status table.
    grid->setColumnStretch(2, 1);

    m_filter->setPlaceholderText(languageText(kFilterPlaceholder));
    m_filter->setClearButtonEnabled(true);
    m_filterAction = m_filter->addAction(QIcon(imagePath(QStringLiteral("preview/Zoom"), true, QStringLiteral("svg"))),
                                         QLineEdit::TrailingPosition);

    m_treeView->setFocusPolicy(Qt::NoFocus);
    m_treeView->setIconSize(QSize(25, 25));
    m_treeView->setChannelDragEnabled(false);
    // The view works on this proxy, so its indexes are proxy indexes. They must be mapped to the
    // source before their item data is read, and source indexes mapped back before they are used
    // on the view.
    m_proxy = new ydTreeModelProxy(true, this);
    m_proxy->setFilterMode(4);
    m_proxy->setDynamicSortFilter(true);
    if (m_tree)
        m_proxy->setSourceModel(m_tree);
    m_treeView->setModel(m_proxy);
    m_treeView->setProxyModel(m_proxy);
    m_treeDelegate = new YdAlarmConfigDelege(0, m_treeView);
    m_treeView->setItemDelegate(m_treeDelegate);
    m_treeView->header()->setStretchLastSection(true);

    if (m_schedules)
        m_schedules->fillStrategyList(m_list);
    // Items are painted on the viewport, so that is the widget to repaint. QWidget::update is
    // overloaded, and QOverload<> picks the version without arguments.
    connect(m_treeDelegate, &YdAlarmConfigDelege::UpDatascheduleView, m_treeView->viewport(),
            QOverload<>::of(&QWidget::update));
    // Setting the current row does not emit itemClicked, so the first strategy is loaded by a
    // direct call. An empty list leaves both IDs at 0.
    if (m_list->count() > 0) {
        itemClickRes(m_list->item(0));
        m_list->setCurrentRow(0);
    }

    m_statusTable->verticalHeader()->hide();
    m_statusTable->setMouseTracking(true);
    m_statusTable->setFocusPolicy(Qt::NoFocus);
    m_statusTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_statusTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_statusTable->setAlternatingRowColors(true);
    m_statusTable->setShowGrid(false);
    m_statusTable->horizontalHeader()->setStretchLastSection(true);
    m_statusTable->horizontalHeader()->setMinimumSectionSize(20);
    m_statusTable->setModel(m_status);
    m_statusTable->resizeColumnsToContents();
    m_operations->updateHeaderCheckState();

    // Saving the bindings is answered through this signal, which is what takes the busy display
    // away again.
    connect(m_operations, &LocalRecOperatModel::dbSchedulesNotify, this, &localrecordscheduleWidget::StopWaiting);
    connect(m_treeView, &QTreeView::doubleClicked, this, &localrecordscheduleWidget::clickTreeItemRes);
    connect(m_list, &QListWidget::itemClicked, this, &localrecordscheduleWidget::itemClickRes);
    connect(m_add, &QPushButton::clicked, this, &localrecordscheduleWidget::addStrategy);
    connect(m_delete, &QPushButton::clicked, this, &localrecordscheduleWidget::delStraTegy);
    connect(m_save, &QPushButton::clicked, this, &localrecordscheduleWidget::SaveConcreteStrategy);
    connect(m_normal, &QRadioButton::clicked, this, &localrecordscheduleWidget::RecordNormal);
    connect(m_alarm, &QRadioButton::clicked, this, &localrecordscheduleWidget::RecordAlarm);
    connect(m_clear, &QPushButton::clicked, this, &localrecordscheduleWidget::ClearSchedule);
    // The icon and typing run the same slot. It takes no argument and reads the text from the
    // edit, so both signals fit it.
    connect(m_filterAction, &QAction::triggered, this, &localrecordscheduleWidget::SearchFilter);
    connect(m_filter, &QLineEdit::textChanged, this, &localrecordscheduleWidget::SearchFilter);
}

// Null when there is no manager, when nothing is selected (ID 0) or when the manager no longer
// finds the ID. Callers must test the result and should not keep it.
YdLocalRecordStrategy *localrecordscheduleWidget::currentStrategy() const
{
    return m_schedules && m_currentId != 0 ? m_schedules->findStrategy(m_currentId) : nullptr;
}

// Makes the row's strategy current and loads it into the page. Also called directly by the
// constructor and by adding, deleting and double-clicking in the tree, since moving the current
// row from code does not emit itemClicked.
void localrecordscheduleWidget::itemClickRes(QListWidgetItem *item)
{
    const int row = item ? m_list->row(item) : -1;
    if (row < 0 || row >= m_list->count() || !m_schedules)
        return;
    YdLocalRecordStrategy *s = m_schedules->strategyAt(row);
    // Set before the early return below, so the selection is right even when nothing needs
    // loading. A row without a strategy clears it, and Save then does nothing.
    m_currentId = s ? s->ID : 0;
    // Clicking the strategy already shown must not load it again: that would overwrite edits on
    // the page that have not been saved.
    if (!s || s->ID == m_shownId)
        return;
    // A strategy without a plan is shown as an empty week; the null plan itself is left alone
    // until Save creates one.
    PlanGrid zero{};
    m_board->setSchedule(s->plan ? s->plan->data() : zero.data(), s->daySegments);
    // The choice has two entries, so 0 selects the first and any other stream type the second.
    m_stream->setCurrentIndex(s->LocalRecordStreamType != 0 ? 1 : 0);
    m_interval->setValue(s->switchFileTime);
    s->RecordType = m_alarm->isChecked() ? 1 : 0;
    m_board->setMode(s->RecordType);
    // Passes the ID on so that the tree's channel selection follows the strategy; Save later
    // collects the changes made to that selection.
    if (m_tree)
        m_tree->selectScheduleChannels(qint64(s->ID));
    m_shownId = s->ID;
    m_treeView->viewport()->update();
}

// Creates a strategy in the manager first and adds a list row only if that succeeded, so the rows
// keep matching the manager's indexes.
void localrecordscheduleWidget::addStrategy()
{
    if (!m_schedules)
        return;
    if (m_list->count() >= kMaxStrategies) {
        spToast(kMostTasksText);
        return;
    }
    // One more than the highest number is used and gaps are not filled: with numbers 1 and 3
    // present the new one is 4. Double-clicking a channel finds the row by strategy name, so names
    // should differ.
    int highest = 0;
    for (int i = 0; i < m_list->count(); ++i)
        highest = qMax(highest, nameNumber(m_list->item(i)->text()));
    const QString name = languageText(kPlanNameText).arg(QStringLiteral("-") + QString::number(highest + 1));
    if (!m_schedules->addStrategy(name))
        return;
    auto *item = new QListWidgetItem(name, m_list);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setSizeHint(QSize(0, 25));
    m_list->setCurrentItem(item);
    itemClickRes(item);
}

void localrecordscheduleWidget::delStraTegy()
{
    if (!m_schedules)
        return;
    const int row = m_list->currentRow();
    if (!s_confirm(this))
        return;
    // The strategies' lock is not held here: unbinding stops the channels'
    // recordings and so waits for the record lock, which the recorder's job
    // holds while it reads the strategies under that very lock. The manager
    // takes it itself, only around its own swaps.
    // The channels unbound are those of the strategy deleted: the list's
    // current row, which the arrow keys move without showing it.
    if (YdLocalRecordStrategy *deleted = m_schedules->strategyAt(row); deleted && m_tree)
        m_tree->removeScheduleFromChannels(qint64(deleted->ID));
    // The row is removed only after the manager has deleted its strategy; otherwise the two orders
    // would drift apart.
    if (m_schedules->deleteStrategy(row)) {
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete m_list->takeItem(row);
        // Both IDs are cleared so that the row that is current now is loaded afresh. If the list
        // became empty they stay 0 and currentStrategy returns null.
        m_currentId = 0;
        m_shownId = 0;
        if (QListWidgetItem *now = m_list->currentItem())
            itemClickRes(now);
    }
}

void localrecordscheduleWidget::showTip(int text)
{
    m_interval->setFocus();
    QToolTip::showText(m_interval->mapToGlobal(QPoint(0, 0)), languageText(text), m_interval);
}

// Copies the page into the current strategy, stores it, and only then sends the channel bindings.
// The final toast comes from StopWaiting, not from here.
void localrecordscheduleWidget::SaveConcreteStrategy()
{
    if (m_list->count() == 0 || !m_schedules) {
        spToast(kAddPlanFirstText);
        return;
    }
    const int minutes = m_interval->value();
    if (minutes == 0) {
        showTip(kEnterMinutesText);
        return;
    }
    if (minutes < 5) {
        showTip(kLeastMinutesText);
        return;
    }
    YdLocalRecordStrategy *s = currentStrategy();
    if (!s)
        return;
    // A refused store puts the strategy back as it was: the object stays
    // what the database holds, and the edits stay on the page.
    std::unique_ptr<PlanGrid> oldPlan = s->plan ? std::make_unique<PlanGrid>(*s->plan) : nullptr;
    // Together with the copied plan, these are the fields that are overwritten below. A further
    // field edited by this page must be added here and to the restore as well.
    const auto oldSegments = s->daySegments;
    const int oldStream = s->LocalRecordStreamType;
    const int oldType = s->RecordType;
    const int oldMinutes = s->switchFileTime;
    if (!s->plan)
        s->plan = std::make_unique<PlanGrid>();
    // Copies kPlanCells values, so the plan must exist and be that large; the line before creates
    // one when the strategy had none.
    std::copy(m_board->grid(), m_board->grid() + kPlanCells, s->plan->begin());
    s->daySegments = m_board->segments();
    s->LocalRecordStreamType = m_stream->currentIndex();
    s->RecordType = m_normal->isChecked() ? 0 : 1;
    s->switchFileTime = minutes;

    // The bindings change only once the strategy is stored: a refused store
    // must not leave channels bound (and recording) to what was not saved.
    if (!m_schedules->saveStrategy(s)) {
        // If there was no plan before, oldPlan is null and this also drops the one created above.
        s->plan = std::move(oldPlan);
        s->daySegments = oldSegments;
        s->LocalRecordStreamType = oldStream;
        s->RecordType = oldType;
        s->switchFileTime = oldMinutes;
        spToast(kNotSavedText);
        return;
    }
    // The tree fills both: the IDs of channels whose binding changed, and the channel data of
    // those newly added, keyed by ID.
    QList<quint64> changed;
    QMap<quint64, ydChannelData *> added;
    if (m_tree)
        m_tree->applyScheduleSelection(changed, added);
    // Each added channel is bound to this strategy's ID and keeps its own check state and start
    // mark, read from the channel data.
    LocalRecordBindings rows;
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        const LocalRecordMarks m = localRecordMarksOf(it.value());
        rows.insert(it.key(), LocalRecordBinding{s->ID, m.checkState, m.isStart});
    }
    m_operations->saveSchedules(changed, rows);
    LocalRecordHooks &hooks = LocalRecordHooks::get();
    // The hooks are optional. When unset, saving goes on without a busy display.
    if (hooks.showBusyAt)
        hooks.showBusyAt(mapToGlobal(rect().center()), kBusySeconds);
}

// Handles the answer to saveSchedules. Notifications with a type other than 0 are ignored, so they
// neither show a toast nor end the wait; success and failure both end it.
void localrecordscheduleWidget::StopWaiting(int type, bool ok)
{
    if (type != 0)
        return;
    spToast(ok ? kSavedText : kNotSavedText, ok);
    LocalRecordHooks &hooks = LocalRecordHooks::get();
    if (hooks.hideBusy)
        hooks.hideBusy();
}

// Changes the strategy object and the board together, so that both show the same mode; nothing is
// stored until Save.
void localrecordscheduleWidget::RecordNormal()
{
    if (YdLocalRecordStrategy *current = currentStrategy())
        current->RecordType = 0;
    m_board->setMode(0);
}

void localrecordscheduleWidget::RecordAlarm()
{
    if (YdLocalRecordStrategy *current = currentStrategy())
        current->RecordType = 1;
    m_board->setMode(1);
}

// Empties only the board. The strategy keeps its plan until Save copies the empty grid, and the
// interval, stream and channel selection stay as they are.
void localrecordscheduleWidget::ClearSchedule()
{
    PlanGrid zero{};
    m_board->setSchedule(zero.data(), ScheduleDaySegments());
}

// Double-clicking a bound channel jumps to its strategy. Items of a type other than 4, those with
// schedule ID -1 and those of the strategy already selected in the tree are ignored.
void localrecordscheduleWidget::clickTreeItemRes(const QModelIndex &index)
{
    if (!index.isValid() || !m_tree || !m_schedules)
        return;
    auto *item = static_cast<ydItemData *>(m_proxy->mapToSource(index).internalPointer());
    if (!item || item->itemType() != 4 || item->recordScheduleId == -1)
        return;
    if (item->recordScheduleId == m_tree->currentScheduleId())
        return;
    YdLocalRecordStrategy *s = m_schedules->findStrategy(quint64(item->recordScheduleId));
    if (!s || m_list->count() == 0)
        return;
    // The list items are searched by text, so the row's text has to equal the strategy's name
    // exactly.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->text() == s->Name) {
            m_list->setCurrentRow(i);
            itemClickRes(m_list->item(i));
            return;
        }
}

// Filters the tree by the typed text and opens the branches with matches. FixedString takes the
// text literally, so a "*" or "." matches only itself.
void localrecordscheduleWidget::SearchFilter()
{
    m_proxy->setSearchExp(QRegExp(m_filter->text(), Qt::CaseInsensitive, QRegExp::FixedString));
    m_proxy->update();
    // Closes what an earlier search opened, so only branches for the present text are open
    // afterwards.
    m_treeView->collapseAll();
    if (!m_tree)
        return;
    // The matches are indexes of the source tree and must be mapped to the proxy for the view.
    // Only entries with the value 1 or 3 are opened.
    const QMap<QModelIndex, int> open = m_tree->findChannelsByName(m_filter->text());
    for (auto it = open.cbegin(); it != open.cend(); ++it)
        if (it.value() == 1 || it.value() == 3)
            openTreeRows(m_treeView, m_proxy->mapFromSource(it.key()), 0);
}

void localrecordscheduleWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int n = m_status ? m_status->columnCount() : 0;
    if (n == 0)
        return;
    // Column 0 is fixed and the others share the width in whole pixels: 630 wide with 6 columns
    // gives (630 - 30) / 6 = 100 each. The stretched last section takes up what is left over.
    m_statusTable->setColumnWidth(0, 40);
    for (int c = 1; c < n; ++c)
        m_statusTable->setColumnWidth(c, (m_statusTable->width() - 30) / n);
}
