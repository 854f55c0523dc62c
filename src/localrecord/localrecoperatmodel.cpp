/*
 * Two table models list the channels enrolled for local recording: one with tick boxes, recording
 * status and start and stop, the other for display alone. Both keep their rows in a map keyed by
 * channel id and put the channel pointer into each model index, while tick, strategy and started
 * mark are read from the channel's marks when a cell is drawn. Stopping runs as a job on the
 * record operator's worker when that runs, and saving schedules as a job of the "Local" database,
 * so results come back as signals. m_recordLock guards marks, rows and statuses where threads
 * meet; it is recursive, so methods holding it may call each other. The delegates turn mouse
 * events into setData calls or signals.
 */
#include "localrecoperatmodel.h"

#include <QSet>

#include "databasewrap.h"
#include "language_text.h"
#include "localrecordschedulemodelmng.h"
#include "rowbuttonpainter.h"
#include "skin_paths.h"
#include "sspushbutton.h"
#include "thread_handover.h"
#include "ydchanneldata.h"
#include "yddiskworkthread.h"
#include "ydlocalrecordfileinfosmng.h"
#include "ydlocalrecordoperator.h"

#include <QApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <iterator>

namespace operatmodel_impl {

// The position of a number is the column that data() switches on, and the length of the list is
// the column count. 693 at position 5 therefore heads the status column, and a number added here
// needs its case in data(). 0 stands for a blank header, over the tick boxes.
const int kOperatHeaders[] = {0, 106, 480, 479, 981, 693, 983};
// Without the tick and status columns the later ones move down: the strategy name (983) is column
// 6 in the operating table and column 4 here.
const int kShowHeaders[] = {106, 480, 479, 981, 983};
constexpr int kMainStreamText = 130, kSubStreamText = 272;

QStringList headerTexts(const int *numbers, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        // texts: 106 479 480 693 981 983
        out << (numbers[i] == 0 ? QStringLiteral(" ") : languageText(numbers[i]));
    return out;
}

} // namespace operatmodel_impl
using namespace operatmodel_impl;

QString localRecordStreamText(localrecordscheduleModelMng *schedules, quint64 strategyId)
{
    // Without a schedule model or a matching strategy the answer is empty, so the cell stays blank
    // instead of naming a stream that was never chosen.
    YdLocalRecordStrategy *s = schedules ? schedules->findStrategy(strategyId) : nullptr;
    if (!s)
        return QString();
    // Any stream type other than 0 counts as the sub stream: 0 gives text 130, 1 and 2 both give
    // 272.
    return languageText(s->LocalRecordStreamType != 0 ? kSubStreamText : kMainStreamText);
}

QString localRecordStrategyName(localrecordscheduleModelMng *schedules, quint64 strategyId)
{
    YdLocalRecordStrategy *s = schedules ? schedules->findStrategy(strategyId) : nullptr;
    return s ? s->Name : QString();
}

// ---------------------------------------------------------------- operation

LocalRecOperatModel *LocalRecOperatModel::instance()
{
    // Built on the first call and without a parent, so no QObject parent deletes it; later calls
    // return the same pointer.
    static LocalRecOperatModel *model = new LocalRecOperatModel;
    return model;
}

LocalRecOperatModel::LocalRecOperatModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_headers = headerTexts(kOperatHeaders, int(std::size(kOperatHeaders)));
}

YdLocalRecordOperator *LocalRecOperatModel::recordOperator() const
{
    // An operator set on this model goes before the shared one.
    return m_operator ? m_operator : YdLocalRecordOperator::instance();
}

ydChannelData *LocalRecOperatModel::channelAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    // Row n is the n-th entry in key order, so channels with ids 7, 3 and 12 show as 3, 7, 12
    // whatever order they were added in. A map iterator moves one entry at a time, so high rows
    // cost more steps.
    return *std::next(m_rows.constBegin(), row);
}

QModelIndex LocalRecOperatModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || column >= m_headers.size())
        return QModelIndex();
    // The index keeps the pointer found at this moment, so a change of m_rows needs a model reset
    // or views go on using the old channel. A row past the end gets a null pointer, which data()
    // and setData() test for.
    return createIndex(row, column, channelAt(row));
}

// A flat table: a valid parent is a cell, and cells have no rows below them.
int LocalRecOperatModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int LocalRecOperatModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant LocalRecOperatModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

Qt::ItemFlags LocalRecOperatModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The delegate toggles a box only where this flag is set, so no other column reacts as a tick
    // box.
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

int LocalRecOperatModel::statusTextNumber(bool known, int status)
{
    // A channel without a status entry reads the same as status 0. Numbers without a case, such as
    // 1 and 7, fall through to text 993.
    if (!known)
        return 1004;
    switch (status) {
    case 0: return 1004;
    case 2: return 988;
    case 3: return 1006;
    case 4: return 990;
    case 5: return 991;
    case 6: return 992;
    case 8: return 1007;
    case 9: return 1008;
    case 10: return 1005;
    case 11: return 1009;
    case 12: return 1057;
    default: return 993;
    }
}

QVariant LocalRecOperatModel::data(const QModelIndex &index, int role) const
{
    // An index taken before rows were removed can lie past the end now; it is refused before its
    // stored pointer is read.
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    auto *channel = static_cast<ydChannelData *>(index.internalPointer());
    if (!channel)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    const LocalRecordMarks marks = localRecordMarksOf(channel);
    // The other columns answer with an invalid value, because a valid check state would make the
    // view draw a box in them as well.
    if (role == Qt::CheckStateRole)
        return index.column() == 0 ? QVariant(marks.checkState) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 1: return index.row() + 1;
    case 2: return LocalRecordEnv::instance()->deviceName(channel);
    case 3: return channel->name();
    case 4: return localRecordStreamText(m_schedules, marks.strategyId);
    case 5: {
        const auto it = m_statuses.constFind(channel);
        return languageText(statusTextNumber(it != m_statuses.constEnd(), it != m_statuses.constEnd() ? *it : 0));
    }
    case 6: return localRecordStrategyName(m_schedules, marks.strategyId);
    default: return QString();
    }
}

bool LocalRecOperatModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid())
        return false;
    auto *channel = static_cast<ydChannelData *>(index.internalPointer());
    if (!channel)
        return false;
    {
        // The recorder's runs read the mark on its worker, under this lock.
        std::lock_guard<std::recursive_mutex> lock(m_recordLock);
        setLocalRecordCheckState(channel, value.toInt());
    }
    // The lock ended with the block above, so slots of these two signals do not run under it on
    // account of this method.
    updateHeaderCheckState();
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

void LocalRecOperatModel::onCheckStateChange(int state)
{
    // One state goes to all rows, so a single reset replaces a dataChanged for each. Unlike
    // setData, this sends no checkStateToHeaderView, so a header that calls it is not called back
    // in turn.
    beginResetModel();
    {
        std::lock_guard<std::recursive_mutex> lock(m_recordLock);
        for (ydChannelData *c : qAsConst(m_rows))
            setLocalRecordCheckState(c, state);
    }
    endResetModel();
}

void LocalRecOperatModel::localRecordStatusChanegeRes(quint64 chnid, int result)
{
    setChannelStatus(chnid, result);
    updateHeaderCheckState();
    // The new status may have added a row, so the whole table is announced, not just one cell.
    beginResetModel();
    endResetModel();
}

void LocalRecOperatModel::setChannelStatus(quint64 channelId, int status)
{
    ydChannelData *channel = LocalRecordEnv::instance()->findChannel(channelId);
    if (!channel)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_recordLock);
    // The first status of a channel also makes its row; later ones overwrite the status alone.
    // Callers must reset the model themselves, as this method tells the views nothing.
    if (!m_statuses.contains(channel)) {
        qInfo() << "ch name: " << channel->name();
        m_rows.insert(channel->id(), channel);
    }
    m_statuses.insert(channel, status);
}

bool LocalRecOperatModel::hasStatus(quint64 channelId) const
{
    ydChannelData *c = m_rows.value(channelId);
    return c && m_statuses.contains(c);
}

int LocalRecOperatModel::statusOf(quint64 channelId) const
{
    ydChannelData *c = m_rows.value(channelId);
    // -1 means that the channel has no status, which keeps it apart from a stored 0.
    return c ? m_statuses.value(c, -1) : -1;
}

void LocalRecOperatModel::updateHeaderCheckState()
{
    int checked = 0;
    for (ydChannelData *c : qAsConst(m_rows))
        if (localRecordMarksOf(c).checkState == 2)
            ++checked;
    // With five rows, none ticked gives 0, two give 1 (partly) and five give 2. The test for zero
    // comes first, so an empty table reports unticked although 0 also equals its row count.
    emit checkStateToHeaderView(checked == 0 ? 0 : (checked == m_rows.size() ? 2 : 1));
}

namespace {
// Rows whose channel record is no longer one the tree holds (a tree loaded
// again, a model that outlived the tree it was filled from) go before the
// rows are read: only their addresses are compared, never read.
template <typename Statuses>
void dropGoneRows(QMap<quint64, ydChannelData *> &rows, Statuses *statuses, const QList<ydChannelData *> &live)
{
    // A set makes each row cost one lookup. An empty live list clears the whole table.
    const QSet<ydChannelData *> held(live.cbegin(), live.cend());
    for (auto it = rows.begin(); it != rows.end();) {
        if (held.contains(it.value())) {
            ++it;
            continue;
        }
        // The status is keyed by the same address, so it has to go while `it` still points at the
        // row. A model that keeps no statuses passes null.
        if (statuses)
            statuses->remove(it.value());
        // erase returns the following entry; advancing the erased iterator would be undefined.
        it = rows.erase(it);
    }
}
} // namespace

void LocalRecOperatModel::reloadRows()
{
    LocalRecordEnv *env = LocalRecordEnv::instance();
    // This has to come first: updateHeaderCheckState below reads the marks of each remaining row's
    // channel.
    dropGoneRows(m_rows, &m_statuses, env->allChannels());
    // The loop adds rows and sets channels already listed back to Enrolled. It takes none away: a
    // channel that is still in the tree but lost its strategy leaves through removeChannel.
    for (ydChannelData *c : env->allChannels())
        if (c && localRecordMarksOf(c).strategyId != kNoStrategy && env->canRemoteRecord(c))
            setChannelStatus(c->id(), LocalRecStatus::Enrolled);
    updateHeaderCheckState();
    beginResetModel();
    endResetModel();
}

void LocalRecOperatModel::removeChannel(ydChannelData *channel)
{
    if (!channel)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_recordLock);
    if (!m_rows.contains(channel->id()))
        return;
    // The key is the pointer stored in the row, not the one passed in, so the right status goes
    // even if the caller holds another object with the same id. It must be looked up before the
    // row is removed.
    m_statuses.remove(m_rows.value(channel->id()));
    m_rows.remove(channel->id());
    updateHeaderCheckState();
    beginResetModel();
    endResetModel();
}

void LocalRecOperatModel::startCheckedChannels(const QString &rootPath)
{
    std::lock_guard<std::recursive_mutex> lock(m_recordLock);
    m_recordRootPath = rootPath;
    for (ydChannelData *c : qAsConst(m_rows)) {
        const LocalRecordMarks marks = localRecordMarksOf(c);
        // A started channel is passed over, so a second start does not set a recording channel
        // back to Waiting.
        if (marks.checkState == 0 || marks.isStart)
            continue;
        m_statuses.insert(c, LocalRecStatus::Waiting);
        beginResetModel();
        endResetModel();
        // This method sets marks and statuses and opens no file itself; the started mark is what
        // startedCount and the stop job go by.
        setLocalRecordStarted(c, true);
    }
}

void LocalRecOperatModel::stopCheckedChannels(bool quitting)
{
    YdLocalRecordOperator *op = recordOperator();
    // With a running worker the call returns before anything has stopped, and StopRecordComplete
    // or recThreadStop tells the end. Otherwise the stop is finished on return. The job holds a
    // plain `this`, so the model must outlive it.
    if (op->worker() && op->worker()->isRunning())
        op->worker()->postWork([this, quitting] { stopCheckedJob(quitting); });
    else
        stopCheckedJob(quitting);
}

void LocalRecOperatModel::stopCheckedJob(bool quitting)
{
    YdLocalRecordOperator *op = recordOperator();
    m_recordLock.lock();
    // The loops walk a copy, since a call or slot on this thread can pass the recursive lock and
    // change m_rows meanwhile.
    const QMap<quint64, ydChannelData *> rows = m_rows;
    // The flags are saved before the loop below clears the started marks; saved afterwards, they
    // would lose which channels were recording at close.
    if (quitting) {
        LocalRecordBindings flags;
        for (ydChannelData *c : rows) {
            const LocalRecordMarks m = localRecordMarksOf(c);
            flags.insert(c->id(), LocalRecordBinding{m.strategyId, m.checkState, m.isStart});
        }
        YdLocalRecordScheduleTable().updateFlags(flags);
    }
    for (ydChannelData *c : rows) {
        qDebug() << "ch name:" << c->name() << "ID:" << c->id() << "addr:" << static_cast<void *>(c);
        // The table's Stop is for the ticked channels: the operator unticks
        // those that are to go on recording. At close a started channel
        // whose box was unticked stops too, or its file is left open for good.
        const LocalRecordMarks m = localRecordMarksOf(c);
        if (m.checkState == 0 && !(quitting && m.isStart))
            continue;
        // The mark goes first, so whatever reads it while the file is being closed already finds
        // the channel stopped.
        setLocalRecordStarted(c, false);
        op->stopRecordFile(c, LocalRecStatus::Stopped, quitting, true);
        op->dropSession(c);
        emit op->localRecordStatusChanegeReq(c->id(), LocalRecStatus::Stopped);
    }
    qInfo() << "recThreadStop bstop000" << quitting;
    // The flush and the closing signals run after the unlock, so other threads need not wait for
    // them to use the model.
    m_recordLock.unlock();
    qInfo() << "recThreadStop bstop111" << quitting;
    op->files()->flushFinishedFiles();
    if (quitting) {
        qInfo() << "recThreadStop bstop222" << quitting;
        // The worker is told to stop after the flush, which may be running on that very thread.
        if (op->worker())
            emit op->worker()->stopWorkSig();
        emit recThreadStop();
    } else {
        emit StopRecordComplete();
    }
}

int LocalRecOperatModel::startedCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_recordLock);
    int n = 0;
    // This counts started marks, not statuses, so a channel still Waiting is included.
    for (ydChannelData *c : qAsConst(m_rows))
        if (localRecordMarksOf(c).isStart)
            ++n;
    return n;
}

void LocalRecOperatModel::saveSchedules(const QList<quint64> &deleteIds, const LocalRecordBindings &insert)
{
    // The job runs later on the database thread, so it takes copies of its own and not the
    // caller's references.
    const QList<quint64> ids = deleteIds;
    const LocalRecordBindings rows = insert;
    QPointer<LocalRecOperatModel> self(this);
    DataBaseWrap::instance(QStringLiteral("Local"))->postSql([self, ids, rows](ydDataBase *db) {
        YdLocalRecordScheduleTable table;
        QSqlQuery q(db->database());
        // IMMEDIATE takes SQLite's write lock at once, so a competing writer shows up here and not
        // halfway through the changes. If it fails, the statements below still run, each outside
        // this transaction.
        const bool began = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!began)
            qDebug() << q.lastError().text();
        // Deleting comes first, so an id in both lists ends with its new row. A failed delete
        // skips the insert.
        bool ok = table.deleteSchedules(ids, db) && table.insertSchedules(rows, db);
        // After a failed statement COMMIT is not even tried, and a failed COMMIT is rolled back
        // too; both reach the listener as false.
        if (began) {
            // A half-saved set would bind channels the operator never saved.
            if (!ok || !q.exec(QStringLiteral("COMMIT"))) {
                qDebug() << q.lastError().text();
                q.exec(QStringLiteral("ROLLBACK"));
                ok = false;
            }
        }
        // The model is the main thread's: the answer goes through its job list.
        zez::runOnAppThread([self, ok] {
            // The model may be gone by the time the answer arrives, and then nothing is sent. The
            // first argument is 0 either way; the second alone carries the result.
            if (self)
                emit self->dbSchedulesNotify(0, ok);
        });
    });
    // The cells show the channels' marks and not the database, so the refresh does not wait for
    // the job.
    beginResetModel();
    endResetModel();
}

// --------------------------------------------------------------------- show

LocalRecShowModel *LocalRecShowModel::instance()
{
    static LocalRecShowModel *model = new LocalRecShowModel;
    return model;
}

LocalRecShowModel::LocalRecShowModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_headers = headerTexts(kShowHeaders, int(std::size(kShowHeaders)));
}

QModelIndex LocalRecShowModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || column >= m_headers.size())
        return QModelIndex();
    ydChannelData *c = row < m_rows.size() ? *std::next(m_rows.constBegin(), row) : nullptr;
    return createIndex(row, column, c);
}

int LocalRecShowModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int LocalRecShowModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_headers.size(); }

QVariant LocalRecShowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

Qt::ItemFlags LocalRecShowModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant LocalRecShowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    auto *channel = static_cast<ydChannelData *>(index.internalPointer());
    if (!channel)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    // The strategy is read from the channel for each cell, so the model holds no copy that could
    // go stale.
    const quint64 strategy = localRecordMarksOf(channel).strategyId;
    switch (index.column()) {
    case 0: return index.row() + 1;
    case 1: return LocalRecordEnv::instance()->deviceName(channel);
    case 2: return channel->name();
    case 3: return localRecordStreamText(m_schedules, strategy);
    case 4: return localRecordStrategyName(m_schedules, strategy);
    default: return QVariant();
    }
}

void LocalRecShowModel::reloadRows()
{
    LocalRecordEnv *env = LocalRecordEnv::instance();
    // The typed null gives the template its Statuses type; this table keeps none.
    dropGoneRows(m_rows, static_cast<QMap<ydChannelData *, int> *>(nullptr), env->allChannels());
    // The same conditions as in the operating model decide which channels are added, so a reload
    // enrols the same ones in both tables.
    for (ydChannelData *c : env->allChannels())
        if (c && localRecordMarksOf(c).strategyId != kNoStrategy && env->canRemoteRecord(c))
            addChannel(c);
    beginResetModel();
    endResetModel();
}

void LocalRecShowModel::addChannel(ydChannelData *channel)
{
    // A listed id keeps the channel it already has. The reset is left to the callers, so that
    // reloadRows can add many rows with one.
    if (channel && !m_rows.contains(channel->id()))
        m_rows.insert(channel->id(), channel);
}

void LocalRecShowModel::removeChannel(ydChannelData *channel)
{
    // Leaving before the reset spares the views a needless loss of selection and scroll position.
    if (!channel || !m_rows.contains(channel->id()))
        return;
    beginResetModel();
    m_rows.remove(channel->id());
    endResetModel();
}

void LocalRecShowModel::InsertRecChnInfo(ydChannelData *channel)
{
    beginResetModel();
    addChannel(channel);
    endResetModel();
}

// ---------------------------------------------------------------- delegates

bool toggleCheckOnPress(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                        const QModelIndex &index)
{
    // Acting on the press alone makes one click toggle once; the release that follows is ignored.
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton)
        return false;
    QStyleOptionViewItem opt(option);
    opt.index = index;
    // Without this feature flag the style reserves no room for a box, and the rectangle asked for
    // below would not match the drawn one.
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, option.widget);
    if (!box.contains(me->pos()))
        return false;
    const int state = index.data(Qt::CheckStateRole).toInt();
    // A fully ticked box (2) becomes 0; both 0 and 1 become 2, so a partly ticked box is filled
    // first.
    model->setData(index, state == 2 ? 0 : 2, Qt::CheckStateRole);
    return true;
}

bool LocalRecDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (!index.isValid() || index.column() != 0)
        return false;
    const Qt::ItemFlags f = index.flags();
    if (!(f & Qt::ItemIsEnabled) || !(f & Qt::ItemIsUserCheckable))
        return false;
    QStyleOptionViewItem opt(option);
    // This fills in the item's own data, such as font and alignment, so the box is looked for
    // where painting puts it.
    initStyleOption(&opt, index);
    return toggleCheckOnPress(event, model, opt, index);
}

ydlocaldiskdelegate::ydlocaldiskdelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    // The edit button looks like the device table's: the same picture strip.
    auto *button = new SSPushButton;
    button->setImageStrip(imagePath(QStringLiteral("Equipmentmanagement/Edit")), 3, 20, 6, 0);
    // The button is never shown; it only lends its look to paint(), which draws it into each row.
    // It has no parent, hence the delete in the destructor.
    m_button = button;
    m_button->setObjectName(QStringLiteral("diskEditTemplate"));
    m_button->resize(20, 20);
}

ydlocaldiskdelegate::~ydlocaldiskdelegate() { delete m_button; }

QRect ydlocaldiskdelegate::buttonRect(const QRect &cell)
{
    // A cell at x 100, y 0, 60 wide and 30 high gives a button at 120, 5. Painting and hit testing
    // both use this method, so the picture and the clickable area agree.
    return QRect(cell.x() + (cell.width() - 20) / 2, cell.y() + (cell.height() - 20) / 2, 20, 20);
}

void ydlocaldiskdelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, opt, index);
    if (index.column() != 6)
        return;
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.state = QStyle::State_Enabled;
    // m_pressed is 0 while the mouse hovers over a button, 1 while one is held down and -1
    // otherwise. One mouse position serves all rows, and comparing it with this row's rectangle
    // lights just the button under the mouse.
    if (button.rect.contains(m_mouse) && m_pressed == 0)
        button.state |= QStyle::State_MouseOver;
    else if (m_pressed == 1)
        button.state |= QStyle::State_Sunken;
    // The button's own style draws its picture strip (its style sheet); the
    // application's style would draw an empty button.
    paintRowButton(painter, m_button, button);
}

bool ydlocaldiskdelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled))
        return false;
    if (index.column() == 0) {
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            return false;
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        return toggleCheckOnPress(event, model, opt, index);
    }
    // False is returned even after ChangePath is sent, so the view still handles the double click
    // itself.
    if (index.column() == 2) {
        if (event->type() == QEvent::MouseButtonDblClick)
            emit ChangePath(index.row());
        return false;
    }
    if (index.column() != 6)
        return false;
    const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                       event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonDblClick;
    // Other events on the button column are swallowed without touching the stored mouse state.
    if (!mouse)
        return true;
    auto *me = static_cast<QMouseEvent *>(event);
    m_mouse = me->pos();
    // Each mouse event starts from neutral, so moving off the button or letting go clears the old
    // look without a case of its own.
    m_pressed = -1;
    const bool inside = buttonRect(option.rect).contains(me->pos());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (me->button() == Qt::LeftButton && inside)
            m_pressed = 1;
        // False lets the view go on with the press and select the row.
        return false;
    case QEvent::MouseButtonRelease:
        // The signal waits for the release, so letting go outside the button sends nothing.
        if (me->button() == Qt::LeftButton && inside)
            emit ModifyPath(index.row());
        return true;
    case QEvent::MouseMove:
        if (inside)
            m_pressed = 0;
        return true;
    // The second press of a double click arrives here and is swallowed; the release after it still
    // sends ModifyPath.
    default:
        return true;
    }
}
