/*
 * Finds tags on the recordings of the checked channels, lists them in a table, and plays, renames
 * or deletes a listed one. A search goes by HTTP to the device of the first checked channel; its
 * reply comes back through that device's signals to AnalyseTagInfo, which fills the model. Clicks
 * in the table reach OperateRes through the delegate; a rename or delete is sent the same way, and
 * the model changes only when the device confirms it. The two calendars ask on their own for days
 * with tags, passing a heap record that identifies the request. Tags carry a device key and
 * channel number, from which an action looks the channel up again.
 */
#include "widget_tag_playback.h"

#include "date_text.h"
#include "playbackchanneltree.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "httpobj.h"
#include "language_text.h"
#include "playbackenv.h"
#include "previewenv.h"
#include "skin_paths.h"
#include "widget_dialogbase.h"
#include "widget_playback_fisheye.h"
#include "ydtagplaybackwidget.h"
#include "ydchanneldata.h"
#include "yddatetimeedit.h"
#include "yddevparamwrap.h"
#include "yddocksidebar.h"
#include "ydequipmentmodel.h"
#include "ydlineedit.h"
#include "ydplaybackmodeldelege.h"
#include "ydtagwidget.h"
#include "ydtreemodel.h"

#include <memory>
#include "ydtreemodelproxy.h"
#include "ydviews.h"
#include "yd_clock.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kPersianLanguage = 0x200000;
constexpr int kTagCheckRole = 378;
constexpr int kTreeTagMode = 2;
// Both count seconds on each side of a tag's time: recordings are looked up in the wider span, and
// the narrower one is announced as the span to play.
constexpr int kPlaySearchSeconds = 600;
constexpr int kPlaySeconds = 30;

// Texts.
constexpr int kTextSearch = 475, kTextStart = 264, kTextEnd = 77, kTextKeyword = 1718;
constexpr int kTagToastNoDevice = 1115, kTagToastNoTagDevice = 1685, kTagToastNoChannel = 605, kTagToastTimeOrder = 473,
              kTagToastNoTagChannel = 2831, kTagToastSomeRightless = 252, kTagToastNoRight = 180, kTagToastOffline = 1720;
constexpr int kTitleRename = 1677, kAskDelete = 1678, kTitleDelete = 1268;
constexpr int kTitlePlay = 422, kTagToastNothingToDownload = 623, kTagToastNoDownloadRight = 2426;
// A reply that failed (unreadable, refused, or none in time).
constexpr int kTagToastSearchFailed = 226, kTagToastRenameFailed = 691, kTagToastDeleteFailed = 1306;
// The tab plays a tag in its own one-window mode: ±30 s steps and a download.
constexpr qint64 kTagPageMode = 3;

// The frame that shows a played tag now; one for the whole program.
QPointer<Dialog_Base> g_playFrame;

const QString kTagGet = QStringLiteral("/API/Playback/Tag/Get");
const QString kTagSet = QStringLiteral("/API/Playback/Tag/Set");
const QString kMonthGet = QStringLiteral("/API/Playback/SearchMonth/Get");

QString usDate(const QDate &d) { return formatDate(d, QStringLiteral("MM/dd/yyyy")); }
QString usTime(const QTime &t) { return formatTime(t, QStringLiteral("hh:mm:ss")); }

QJsonObject requestBody(const QJsonObject &data)
{
    return QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")}, {QStringLiteral("data"), data}};
}

// The month request's caller object (the client deletes it itself when the
// request times out, so it must be a real one): the date asked as a Julian
// day, and which calendar asked (1 start, 2 end) with the pass.
HttpCallerObject *newMonthRecord(const QDate &date, int edit, int pass)
{
    auto *record = new HttpCallerObject;
    record->first = date.toJulianDay();
    // Calendar and pass are packed into one number: the end calendar's second pass is 2 * 10 + 2 =
    // 22, taken apart again by / 10 and % 10.
    record->second = edit * 10 + pass;
    return record;
}

} // namespace

int &widget_tag_playback::requestTimeoutSeconds()
{
    // Returned by reference, so one assignment changes the timeout for every tab, from the next
    // request on.
    static int seconds = 20;
    return seconds;
}

widget_tag_playback::widget_tag_playback(ydTreeModel *tree, QWidget *parent) : QWidget(parent), m_tree(tree)
{
    // Comes first, because the code below works on the tree view, table and edits it creates.
    buildForm();
    m_persian = YdPreviewEnv::instance()->settingInt(QStringLiteral("function-customize/LanguageCurrent"), 1) ==
                kPersianLanguage;

    m_proxy = new ydTreeModelProxy(true);
    m_proxy->setParent(this);
    m_proxy->setFilterMode(playbackTreeFilterMode());
    if (m_tree)
        m_proxy->setSourceModel(m_tree);
    m_proxy->setDynamicSortFilter(true);
    m_tree_view->setIconSize(QSize(24, 24));
    m_tree_view->setModel(m_proxy);
    m_tree_view->setProxyModel(m_proxy);
    m_tree_view->setFocusPolicy(Qt::NoFocus);
    m_tree_view->setMouseTracking(true);
    m_tree_view->setDragEnabled(true);
    m_treeDelegate = new YdPlayBackModelDelege(kTreeTagMode, m_tree_view);
    m_treeDelegate->setProxyModel(m_proxy);
    m_tree_view->setItemDelegate(m_treeDelegate);
    m_tree_view->header()->setStretchLastSection(true);

    m_model = new tagInfoModel(this);
    m_tagDelegate = new YdTagdelegate(m_table);
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_tagDelegate);
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setMouseTracking(true);
    m_table->horizontalHeader()->setMouseTracking(true);
    // The number column is 30 pixels wide, below the style's minimum section.
    m_table->horizontalHeader()->setMinimumSectionSize(20);
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Mouse events of a table go to its viewport, so the filter has to sit there and not on the
    // table itself.
    m_table->viewport()->installEventFilter(this);

    connect(m_tagDelegate, &YdTagdelegate::SendOperatesig, this, &widget_tag_playback::OperateRes);
    connect(m_TagFilter, &QLineEdit::textChanged, this, &widget_tag_playback::FilterTagOrg);
    connect(m_filterAction, &QAction::triggered, this, &widget_tag_playback::FilterTagOrg);
    connect(m_pBtnSearchTag, &QPushButton::clicked, this, &widget_tag_playback::searchRecFilesByDay);
    connect(m_pDateStart, &YdDateTimeEdit::monthChanged, this,
            [this](QDate d) { searchTagCalendarRecbyMonth(d, m_pDateStart, 1); });
    connect(m_pDateEnd, &YdDateTimeEdit::monthChanged, this,
            [this](QDate d) { searchTagCalendarRecbyMonth(d, m_pDateEnd, 1); });
    connect(m_tree_view, &QTreeView::doubleClicked, this, &widget_tag_playback::onTagDoubleClicked);
    if (YdEquipmentModel *devices = YdEquipmentModel::instance())
        connect(devices, &YdEquipmentModel::devConnectStatusChange, this,
                &widget_tag_playback::devConnectStatusChangedSlot);
    if (m_tree)
        connect(m_tree, &ydTreeModel::UpdataTagPlayView, m_tree_view->viewport(), QOverload<>::of(&QWidget::update));
}

widget_tag_playback::~widget_tag_playback()
{
    // A frame still showing a played tag goes with the tab.
    if (g_playFrame && g_playFrame->parent() == this)
        delete g_playFrame.data();
    // The frame goes before the views it may be showing. A view deleted along with it leaves its
    // QPointer null, and deleting null does nothing.
    delete m_fisheye.data();
    delete m_tagList.data();
    disconnectDevice();
    leaveMonthDevices();
    if (m_tree)
        m_tree->clearTagPlaybackStates();
}

DeviceIteminfo *widget_tag_playback::currentDevice() const { return m_device.data(); }

void widget_tag_playback::buildForm()
{
    setObjectName(QStringLiteral("TagWidget"));
    resize(1250, 789);
    auto *outer = new QHBoxLayout(this);
    outer->setSpacing(2);
    outer->setContentsMargins(0, 0, 0, 0);

    m_pLeftTagFrame = new QFrame;
    m_pLeftTagFrame->setObjectName(QStringLiteral("m_pLeftTagFrame"));
    auto *left = new QVBoxLayout(m_pLeftTagFrame);
    left->setContentsMargins(0, 0, 0, 0);
    m_TagFilter = new ydBaseLineEdit(m_pLeftTagFrame);
    m_TagFilter->setObjectName(QStringLiteral("m_TagFilter"));
    m_TagFilter->setMinimumHeight(35);
    m_TagFilter->setMaximumWidth(270);
    m_TagFilter->setPlaceholderText(languageText(kTextSearch));
    m_TagFilter->setClearButtonEnabled(true);
    m_filterAction =
        m_TagFilter->addAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))), QLineEdit::TrailingPosition);
    left->addWidget(m_TagFilter);
    m_tree_view = new YdTreeView(m_pLeftTagFrame);
    m_tree_view->setObjectName(QStringLiteral("m_pTagTreeView"));
    m_tree_view->setFixedWidth(270);
    left->addWidget(m_tree_view, 1);

    // Both edits start on today's date from the shared clock, so with the two times below the
    // default range is the whole day, 00:00:00 to 23:59:59.
    auto dateEdit = [&](const char *name, const QTime &t) {
        auto *e = new YdDateTimeEdit(m_pLeftTagFrame);
        e->setObjectName(QLatin1String(name));
        e->setMinimumSize(180, 35);
        e->setMaximumWidth(270);
        e->setDateTime(QDateTime(yd::Clock::instance().now().date(), t));
        return e;
    };
    auto *label = new QLabel(languageText(kTextStart), m_pLeftTagFrame);
    label->setObjectName(QStringLiteral("label"));
    left->addWidget(label);
    m_pDateStart = dateEdit("m_pDateStart", QTime(0, 0, 0));
    left->addWidget(m_pDateStart);
    auto *label2 = new QLabel(languageText(kTextEnd), m_pLeftTagFrame);
    label2->setObjectName(QStringLiteral("label_2"));
    left->addWidget(label2);
    m_pDateEnd = dateEdit("m_pDateEnd", QTime(23, 59, 59));
    left->addWidget(m_pDateEnd);

    auto *keyRow = new QHBoxLayout;
    auto *label3 = new QLabel(languageText(kTextKeyword), m_pLeftTagFrame);
    label3->setObjectName(QStringLiteral("label_3"));
    m_pLinekeyword = new ydBaseLineEdit(m_pLeftTagFrame);
    m_pLinekeyword->setObjectName(QStringLiteral("m_pLinekeyword"));
    m_pLinekeyword->setMinimumHeight(35);
    m_pLinekeyword->setMaximumWidth(270);
    keyRow->addWidget(label3);
    keyRow->addWidget(m_pLinekeyword, 1);
    left->addLayout(keyRow);

    m_pBtnSearchTag = new QPushButton(languageText(kTextSearch), m_pLeftTagFrame);
    m_pBtnSearchTag->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnSearchTag->setMinimumHeight(35);
    m_pBtnSearchTag->setIconSize(QSize(20, 20));
    m_pBtnSearchTag->setIcon(QIcon(imagePath(QStringLiteral("playback/SearchBtn"))));
    left->addWidget(m_pBtnSearchTag);

    m_sideBar = new YdDockSideBar(this);
    m_sideBar->setContentWidget(m_pLeftTagFrame);
    outer->addWidget(m_sideBar);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tagTableView"));
    outer->addWidget(m_table, 1);
}

void widget_tag_playback::toast(int textId) { YdPlaybackEnv::instance()->showMessage(languageText(textId), false); }

// Both levels must succeed: the result code is 0 and the body says "success". A reply without a
// result field reads as an empty string and counts as failed.
bool widget_tag_playback::goodReply(const QJsonObject &obj, int res)
{
    return res == 0 && obj.value(QStringLiteral("result")).toString() == QLatin1String("success");
}

// The result is invalid when the tag's date cannot be read; a caller that computes spans from it
// must check first, as OperateRes does.
QDateTime widget_tag_playback::tagDateTime(const TagRecord &tag)
{
    return QDateTime(parseDate(tag.Tag_date, QStringLiteral("MM/dd/yyyy")),
                     parseTime(tag.Tag_time, QStringLiteral("hh:mm:ss")));
}

// Limits the span to the tag's own day. A tag at 00:05:00 gives 00:00:00 to 00:15:00, not a start
// at 23:55:00 of the day before.
void widget_tag_playback::searchWindow(const QDateTime &tag, QDateTime &begin, QDateTime &end)
{
    const QDateTime dayStart(tag.date(), QTime(0, 0, 0)), dayEnd(tag.date(), QTime(23, 59, 59));
    begin = std::max(tag.addSecs(-kPlaySearchSeconds), dayStart);
    end = std::min(tag.addSecs(kPlaySearchSeconds), dayEnd);
}

// Keeps the same day limits with 30 seconds: a tag at 23:59:50 gives 23:59:20 to 23:59:59.
void widget_tag_playback::playWindow(const QDateTime &tag, QDateTime &begin, QDateTime &end)
{
    const QDateTime dayStart(tag.date(), QTime(0, 0, 0)), dayEnd(tag.date(), QTime(23, 59, 59));
    begin = std::max(tag.addSecs(-kPlaySeconds), dayStart);
    end = std::min(tag.addSecs(kPlaySeconds), dayEnd);
}

QList<ydChannelData *> widget_tag_playback::checkedChannels() const
{
    QList<ydChannelData *> out;
    if (!m_tree)
        return out;
    // In the tree's device-branch order, as the operator sees them.
    for (ydChannelData *c : m_tree->allChannels(2))
        if (c->checkState(kTagCheckRole) == 2)
            out << c;
    return out;
}

// The first checked channel in tree order decides which recorder is asked; null means that nothing
// is checked or no device was found for that channel.
DeviceIteminfo *widget_tag_playback::deviceOfFirstChecked() const
{
    const QList<ydChannelData *> checked = checkedChannels();
    return checked.isEmpty() ? nullptr : YdPlaybackEnv::instance()->deviceOfChannel(checked.first());
}

ydChannelData *widget_tag_playback::channelOfTag(const TagRecord &tag) const
{
    if (!m_tree)
        return nullptr;
    // The tag is matched by its device key and channel number on every action, so a channel that
    // has left the tree gives null instead of a stale pointer.
    QList<ydChannelData *> found;
    m_tree->channelsOfDevice(tag.deviceKey, found, tag.chNum, 2);
    return found.isEmpty() ? nullptr : found.first();
}

void widget_tag_playback::FilterTagOrg()
{
    yd::playback::filterChannelTree(m_proxy, m_tree_view, m_tree, m_TagFilter->text());
}

void widget_tag_playback::onTagDoubleClicked(QModelIndex index)
{
    yd::playback::toggleChannelTreeRow(m_proxy, m_tree_view, index);
}

// ---- days with tags ------------------------------------------------------

void widget_tag_playback::searchTagCalendarRecbyMonth(QDate calendarDate, QObject *sender, int index)
{
    // Only the tab's own two calendars are served, since the calendar is coded below as just 1 or
    // 2.
    auto *edit = qobject_cast<YdDateTimeEdit *>(sender);
    if (edit != m_pDateStart && edit != m_pDateEnd)
        return;
    // Marks are wiped on pass 1 only; pass 2 adds the earlier month to what pass 1 has marked.
    if (index == 1)
        edit->clearRecordMarks();
    DeviceIteminfo *device = deviceOfFirstChecked();
    if (!device)
        return;
    QJsonArray names;
    for (ydChannelData *c : checkedChannels())
        names.append(device->channelName(uint(c->channelIndex())));
    // For pass 2 the month before is asked: 15 March becomes 15 February, and 31 March becomes the
    // last day of February.
    QDate date = calendarDate;
    if (index != 1)
        date = date.addMonths(-1);
    const int editCode = edit == m_pDateStart ? 1 : 2;
    if (!m_monthDevices.contains(QPointer<DeviceIteminfo>(device)))
        m_monthDevices << device;
    // Each calendar has its own slot on the same signal. UniqueConnection keeps a second month
    // change from connecting the slot again, which would run it twice for each reply.
    if (editCode == 1)
        connect(device, &DeviceIteminfo::sendGetTagRecordByMonth, this,
                &widget_tag_playback::AnalyseTagMonthStartDate, Qt::UniqueConnection);
    else
        connect(device, &DeviceIteminfo::sendGetTagRecordByMonth, this, &widget_tag_playback::AnalyseTagMonthEndDate,
                Qt::UniqueConnection);
    if (httpObj *http = device->httpClient()) {
        const QJsonObject data{{QStringLiteral("start_date"), usDate(date)},
                               {QStringLiteral("channel"), names},
                               {QStringLiteral("search_type"), QStringLiteral("RecordTag")}};
        // The record's address travels with the request as a plain number. It is entered in
        // m_monthRecords before sending, and the handler dereferences only addresses found there.
        HttpCallerObject *record = newMonthRecord(date, editCode, index);
        m_monthRecords.insert(quintptr(record));
        http->postJsonWithParam(kMonthGet, requestBody(data), kMonthIndex, qlonglong(quintptr(record)),
                                requestTimeoutSeconds(), -1);
    }
}

void widget_tag_playback::AnalyseTagMonthStartDate(int index, QJsonObject obj, int res, qlonglong param)
{
    analyseTagMonth(m_pDateStart, index, obj, res, param);
}

void widget_tag_playback::AnalyseTagMonthEndDate(int index, QJsonObject obj, int res, qlonglong param)
{
    analyseTagMonth(m_pDateEnd, index, obj, res, param);
}

void widget_tag_playback::analyseTagMonth(YdDateTimeEdit *edit, int index, const QJsonObject &obj, int res,
                                          qlonglong param)
{
    // Each calendar asks for itself: a reply marks only the calendar that asked.
    // Both calendars' handlers see every reply; the one that asked takes the
    // record, so it is read and freed once whichever handler runs first.
    const quintptr key = quintptr(param);
    // The address is looked up before it is read: replies to other windows' requests can arrive
    // here too, and their records are not this tab's to touch.
    if (index != kMonthIndex || !m_monthRecords.contains(key))
        return;
    const auto *peek = reinterpret_cast<const HttpCallerObject *>(key);
    // A record holding 12 belongs to the start calendar (12 / 10 = 1), so the end calendar's
    // handler leaves it in place.
    if (peek->second / 10 != (edit == m_pDateStart ? 1 : 2))
        return;
    // Taken from the recorder's record that hands the reply out; a slot
    // called by no recorder is handed the record outright.
    if (auto *from = qobject_cast<DeviceIteminfo *>(sender()))
        if (!from->takeCallerObject(index, param))
            return;
    // From here the record is owned by this call; the unique_ptr frees it on each return below,
    // failed replies included.
    m_monthRecords.remove(key);
    const std::unique_ptr<const HttpCallerObject> record(peek);
    const int pass = int(record->second % 10);
    if (!goodReply(obj, res))
        return;
    // The month is taken from the record and not from the calendar, which may have moved on while
    // the reply was under way.
    const QDate asked = QDate::fromJulianDay(record->first);
    if (!asked.isValid())
        return;
    // The Persian month spans two Gregorian months: the earlier one is asked too.
    if (m_persian && pass == 1 && edit->calendar() && asked == edit->calendar()->currentDate())
        searchTagCalendarRecbyMonth(asked, edit, 2);
    const QJsonArray days = obj.value(QStringLiteral("data")).toObject().value(QStringLiteral("is_has_rec")).toArray();
    const int inMonth = asked.daysInMonth();
    // Entry 0 stands for day 1, so entry 14 marks the 15th. Entries beyond the month's length are
    // ignored, such as those after the 28th in a 28-day February.
    for (int i = 0; i < days.size() && i < inMonth; ++i)
        if (days.at(i).toInt() == 1)
            edit->markRecordDay(QDate(asked.year(), asked.month(), i + 1));
}

// ---- the tag search ------------------------------------------------------

void widget_tag_playback::searchRecFilesByDay()
{
    // The checks run from the device down to the rights, and the first that fails shows its
    // message and ends the search before anything is sent.
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    DeviceIteminfo *device = deviceOfFirstChecked();
    if (!device)
        return toast(kTagToastNoDevice);
    if (env->deviceLoginMode() || device->m_portType == 2 || !device->m_supportRecordTag)
        return toast(kTagToastNoTagDevice);
    const QList<ydChannelData *> checked = checkedChannels();
    if (checked.isEmpty())
        return toast(kTagToastNoChannel);
    // Equal start and end times are refused too.
    if (m_pDateStart->dateTime().msecsTo(m_pDateEnd->dateTime()) <= 0)
        return toast(kTagToastTimeOrder);
    QList<ydChannelData *> capable;
    for (ydChannelData *c : checked)
        if (device->paramWrap() && device->paramWrap()->supportRecordTag(c->channelIndex()))
            capable << c;
    if (capable.isEmpty())
        return toast(kTagToastNoTagChannel);
    QList<ydChannelData *> allowed;
    for (ydChannelData *c : capable)
        if (env->may(PlaybackRight::Playback, c))
            allowed << c;
    if (allowed.isEmpty())
        return toast(kTagToastNoRight);
    // A partial lack of rights is only reported; with four capable channels and three allowed, the
    // search goes on for the three.
    if (allowed.size() < capable.size())
        toast(kTagToastSomeRightless);

    // The former device is cut off first, so a late reply from another recorder cannot fill the
    // table after this search has begun.
    disconnectDevice();
    connectDevice(device);
    // Kept for the reply, whose tags are read for a channel number but no device key;
    // AnalyseTagBackInfo adds the key to each tag.
    m_deviceKey = quint64(allowed.first()->deviceId());
    QJsonArray names;
    for (ydChannelData *c : allowed)
        names.append(device->channelName(uint(c->channelIndex())));
    const QDateTime from = m_pDateStart->dateTime(), to = m_pDateEnd->dateTime();
    const QJsonObject data{{QStringLiteral("start_date"), usDate(from.date())},
                           {QStringLiteral("end_date"), usDate(to.date())},
                           {QStringLiteral("start_time"), usTime(from.time())},
                           {QStringLiteral("end_time"), usTime(to.time())},
                           {QStringLiteral("channel"), names},
                           {QStringLiteral("Keyword"), m_pLinekeyword->text()}};
    if (httpObj *http = device->httpClient()) {
        http->postJson(kTagGet, requestBody(data), kSearchIndex, requestTimeoutSeconds(), -1);
        emit tagStartDialog();
    }
}

void widget_tag_playback::connectDevice(DeviceIteminfo *device)
{
    m_device = device;
    // All three kinds of reply share one slot, which tells them apart by the request index.
    // UniqueConnection keeps the slot single however often the same device is connected.
    connect(device, &DeviceIteminfo::sendSearchTagPlayBack, this, &widget_tag_playback::AnalyseTagInfo,
            Qt::UniqueConnection);
    connect(device, &DeviceIteminfo::sendDelTagPlayBack, this, &widget_tag_playback::AnalyseTagInfo,
            Qt::UniqueConnection);
    connect(device, &DeviceIteminfo::sendModifyTagName, this, &widget_tag_playback::AnalyseTagInfo,
            Qt::UniqueConnection);
}

void widget_tag_playback::leaveMonthDevices()
{
    // The records of month requests still out are this tab's alone. With no
    // other window listening to a recorder, its requests are dropped (the
    // client frees their records); another window's requests stay, and a
    // reply of ours that reaches only that window is freed by the recorder's
    // record, since no one takes it.
    for (const QPointer<DeviceIteminfo> &d : qAsConst(m_monthDevices)) {
        if (!d)
            continue;
        // Naming no slot cuts both calendars' handlers at once. It has to come before the count
        // below, or this tab would itself still be listening when the listeners are counted.
        disconnect(d.data(), &DeviceIteminfo::sendGetTagRecordByMonth, this, nullptr);
        if (d->httpClient() && d->callerReplyListeners(kMonthIndex) == 0)
            d->httpClient()->abortRequests(kMonthIndex);
    }
    m_monthDevices.clear();
    m_monthRecords.clear();
}

void widget_tag_playback::disconnectDevice()
{
    if (!m_device)
        return;
    // m_device stays set; a caller that wants it gone must clear it after this call, as
    // devConnectStatusChangedSlot does.
    disconnect(m_device, &DeviceIteminfo::sendSearchTagPlayBack, this, &widget_tag_playback::AnalyseTagInfo);
    disconnect(m_device, &DeviceIteminfo::sendDelTagPlayBack, this, &widget_tag_playback::AnalyseTagInfo);
    disconnect(m_device, &DeviceIteminfo::sendModifyTagName, this, &widget_tag_playback::AnalyseTagInfo);
}

// Takes the search, delete and rename replies. Delete and rename apply m_pendingIndex and
// m_pendingName, stored before the reply arrives, because the reply's body is not read for them.
void widget_tag_playback::AnalyseTagInfo(int index, QJsonObject obj, int res)
{
    if (goodReply(obj, res)) {
        if (index == kSearchIndex)
            AnalyseTagBackInfo(obj);
        else if (index == kDeleteIndex)
            m_model->removeTag(m_pendingIndex);
        else if (index == kRenameIndex)
            m_model->renameTag(m_pendingIndex, m_pendingName);
    } else if (index == kSearchIndex) {
        toast(kTagToastSearchFailed);
    } else if (index == kDeleteIndex) {
        toast(kTagToastDeleteFailed);
    } else if (index == kRenameIndex) {
        toast(kTagToastRenameFailed);
    }
    // Emitted for every reply, good or bad, to match the tagStartDialog emitted when a request was
    // sent.
    emit tagStopDialog();
}

void widget_tag_playback::AnalyseTagBackInfo(const QJsonObject &obj)
{
    const QJsonObject data = obj.value(QStringLiteral("data")).toObject();
    qDebug() << "tag search reply:" << data;
    m_tags.clear();
    const QJsonArray all = data.value(QStringLiteral("all_tag_info")).toArray();
    const quint64 key = m_deviceKey;
    for (int i = 0; i < all.size(); ++i) {
        const QJsonObject info = all.at(i).toObject().value(QStringLiteral("tag_info")).toObject();
        TagRecord t;
        t.Tag_name = info.value(QStringLiteral("Tag_name")).toString();
        t.channel = info.value(QStringLiteral("channel")).toString();
        t.Tag_date = info.value(QStringLiteral("Tag_date")).toString();
        t.Tag_time = info.value(QStringLiteral("Tag_time")).toString();
        t.label_id = info.value(QStringLiteral("label_id")).toInt();
        t.record_id = info.value(QStringLiteral("record_id")).toInt();
        t.chNum = info.value(QStringLiteral("chNum")).toInt();
        t.deviceKey = key;
        // The position in the reply serves as the tag's identity from here on: it is what
        // removeTag and renameTag are later given.
        t.tagIndex = i;
        qDebug() << "tag date" << t.Tag_date;
        m_tags << t;
    }
    m_model->setTags(m_tags);
}

// ---- row actions ---------------------------------------------------------

bool widget_tag_playback::postSet(const QJsonObject &data, int index)
{
    // Tags are changed on the device of the last search. False means that nothing was sent and
    // tagStartDialog was not emitted.
    httpObj *http = m_device ? m_device->httpClient() : nullptr;
    if (!http)
        return false;
    http->postJson(kTagSet, requestBody(data), index, requestTimeoutSeconds(), -1);
    emit tagStartDialog();
    return true;
}

void widget_tag_playback::OperateRes(int Row, int Col)
{
    if (Row < 0 || Row >= m_model->rowCount())
        return;
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    // A copy, since the dialogs below run their own event loop, in which a reply can replace the
    // model's tags.
    const TagRecord tag = m_model->tagAt(Row);
    ydChannelData *channel = channelOfTag(tag);
    if (!channel)
        return;
    DeviceIteminfo *device = env->deviceOfChannel(channel);
    if (!device || !device->isOnline())
        return toast(kTagToastOffline);
    if (Col == tagInfoModel::PlayColumn) {
        if (!env->may(PlaybackRight::Playback, channel))
            return toast(kTagToastNoRight);
        // A tag whose date or time cannot be read has no span to play, so the click ends without a
        // message.
        if (!tagDateTime(tag).isValid())
            return;
        playTag(channel, tag, Row);
        return;
    }
    // Changing a tag needs the playback right and an online device of the search.
    const bool rename = Col == tagInfoModel::RenameColumn;
    if (!rename && Col != tagInfoModel::DeleteColumn)
        return;
    if (!env->may(PlaybackRight::Playback, channel))
        return toast(kTagToastNoRight);
    // The tab may be destroyed while the dialog is open; after the dialog returns, this pointer
    // has to be checked before a member is used.
    QPointer<widget_tag_playback> self(this);
    if (rename) {
        auto *box = new YdTagWidget;
        box->setTagInfo(tag.channel, QStringLiteral("%1 %2").arg(tag.Tag_date, tag.Tag_time), tag.Tag_name);
        Dialog_Base dialog(box, languageText(kTitleRename), this);
        dialog.activateWindow();
        dialog.raise();
        const int result = env->runDialog(&dialog);
        if (!self || result != 0)
            return;
        // The connection can drop while the operator types, and devConnectStatusChangedSlot then
        // clears m_device, so the check made before the dialog no longer counts.
        if (!m_device || !m_device->isOnline())
            return toast(kTagToastOffline);
        m_pendingName = box->tagName();
        m_pendingIndex = tag.tagIndex;
        // Rename and delete go to the same path and differ in `operate`: 2 with the new name here,
        // 1 without a name below.
        postSet(QJsonObject{{QStringLiteral("channel"), QJsonArray{tag.channel}},
                            {QStringLiteral("label_id"), tag.label_id},
                            {QStringLiteral("record_id"), tag.record_id},
                            {QStringLiteral("Tag_name"), m_pendingName},
                            {QStringLiteral("operate"), 2}},
                kRenameIndex);
        return;
    }
    auto *box = new Widget_ConfirmBox(languageText(kAskDelete));
    Dialog_Base dialog(box, languageText(kTitleDelete), this);
    const int result = env->runDialog(&dialog);
    if (!self || result != 0)
        return;
    if (!m_device || !m_device->isOnline())
        return toast(kTagToastOffline);
    m_pendingIndex = tag.tagIndex;
    postSet(QJsonObject{{QStringLiteral("channel"), QJsonArray{tag.channel}},
                        {QStringLiteral("label_id"), tag.label_id},
                        {QStringLiteral("record_id"), tag.record_id},
                        {QStringLiteral("operate"), 1}},
            kDeleteIndex);
}

Dialog_Base *widget_tag_playback::playFrame() { return g_playFrame.data(); }

// Starts the lookup only; the frame opens later, when the view reports that it found recordings.
void widget_tag_playback::playTag(ydChannelData *channel, const TagRecord &tag, int row)
{
    const QDateTime at = tagDateTime(tag);
    QDateTime searchBegin, searchEnd, playBegin, playEnd;
    searchWindow(at, searchBegin, searchEnd);
    playWindow(at, playBegin, playEnd);
    emit playTagRequested(channel, searchBegin, searchEnd, playBegin, playEnd);
    // With this build option a tag plays in the tag list dialog, otherwise in a fisheye view; the
    // signal above is emitted for both.
    if (YdPlaybackEnv::instance()->buildOption(PlaybackBuildOption::CustomerProfileA))
        return playInTagList(channel, at, row);
    // The window of an earlier play is freed: only the last one is kept.
    delete m_fisheye.data();
    auto *view = new Widget_Playback_Fisheye(this, kTagPageMode);
    view->hide();
    m_fisheye = view;
    view->setPlayMode(kTagPageMode);
    view->setTimeRange(at, at);
    view->resize(1028, 768);
    // Queued, because openFisheyeVideo runs a dialog until it closes; a direct call would hold the
    // view inside its own signal all that time.
    connect(view, &Widget_Playback_Fisheye::getRecSuccess, this, &widget_tag_playback::openFisheyeVideo,
            Qt::QueuedConnection);
    connect(view, &Widget_Playback_Fisheye::sendDownloadSig, this, &widget_tag_playback::downLoadVideo);
    view->searchRecFile(channel, 0, searchBegin, searchEnd, 1);
    view->hideSidePanel();
}

void widget_tag_playback::playInTagList(ydChannelData *channel, const QDateTime &at, int row)
{
    delete m_tagList.data();
    auto *list = new YdTagPlayBackWidget(m_tree);
    m_tagList = list;
    list->setTagModel(m_model, channel ? YdPlaybackEnv::instance()->deviceOfChannel(channel) : nullptr, row);
    list->setFixedSize(1280, 768);
    // A rename made inside the dialog leaves its name and index in the same fields OperateRes
    // uses, where AnalyseTagInfo finds them when the reply comes.
    connect(list, &YdTagPlayBackWidget::sendModify, this,
            [this](QString name, int index) {
                m_pendingName = name;
                m_pendingIndex = index;
            });
    connect(list, &YdTagPlayBackWidget::SendBackupByTimeSig, this, &widget_tag_playback::SendTagBackupByTimeSig);
    connect(list, &YdTagPlayBackWidget::sendRecSuccess, this, [this, list](bool ok) {
        if (!ok) {
            // Deletion waits for the event loop, since the list is still emitting this signal.
            list->deleteLater();
            return;
        }
        // Later plays inside the dialog do not come back here.
        disconnect(list, &YdTagPlayBackWidget::sendRecSuccess, this, nullptr);
        // The frame is run from the event loop after the list's signal has returned; with the tab
        // as context, the call is dropped if the tab goes first.
        QMetaObject::invokeMethod(this, [this, list] {
            runPlayFrame(list);
        }, Qt::QueuedConnection);
    });
    QDateTime begin, end;
    YdTagPlayBackWidget::playRangeOf(at, 30, 30, begin, end);
    list->playRange(channel, begin, end);
}

int widget_tag_playback::runPlayFrame(QWidget *content)
{
    // The dialog below runs an event loop, and meanwhile the tab, the frame or the content may be
    // deleted. This guard and `alive` show what is left; after the early return no member is
    // touched.
    QPointer<QWidget> guard(content);
    auto *frame = new Dialog_Base(content, languageText(kTitlePlay), this);
    g_playFrame = frame;
    frame->setWindowModality(Qt::WindowModal);
    frame->activateWindow();
    frame->raise();
    QPointer<Dialog_Base> alive(frame);
    const int result = YdPlaybackEnv::instance()->runDialog(frame);
    // The frame and the view it showed are freed when it closes (or went
    // with the tab already).
    if (!alive)
        return result;
    // A frame opened in the meantime has replaced the pointer and must keep it.
    if (g_playFrame == frame)
        g_playFrame = nullptr;
    frame->setParent(nullptr);
    delete frame;
    // The content may have gone with the frame; the guard is then null and nothing is deleted
    // twice.
    if (guard)
        delete guard.data();
    return result;
}

void widget_tag_playback::openFisheyeVideo(bool b)
{
    // On failure nothing opens; the hidden view stays in m_fisheye until the next play replaces it
    // or the tab ends.
    auto *view = qobject_cast<Widget_Playback_Fisheye *>(sender());
    if (!view || !b)
        return;
    view->seekTo(QTime());
    runPlayFrame(view);
}

void widget_tag_playback::downLoadVideo()
{
    Widget_Playback_Fisheye *view = m_fisheye.data();
    if (!view || !view->channel())
        return;
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    // Rights first: every download needs the download right of the channel.
    if (!env->may(PlaybackRight::Download, view->channel())) {
        // The text may or may not hold a %1 for the channel name; arg() is used only if it does,
        // since Qt warns about a missing placeholder.
        const QString text = languageText(kTagToastNoDownloadRight);
        env->showMessage(text.contains(QLatin1String("%1")) ? text.arg(view->channel()->name()) : text, false);
        return;
    }
    if (view->recordList().isEmpty())
        toast(kTagToastNothingToDownload);
    QList<YdDownload_Cut> items{view->downloadClip(view->playWindowBegin(), view->playWindowEnd())};
    PlaybackDownloadDialogs *dialogs = PlaybackDownloadDialogs::instance();
    if (dialogs->clipSizeMiB(items) <= 0)
        return toast(kTagToastNothingToDownload);
    ClipMap chosen;
    bool privateType = false;
    if (dialogs->confirmClips(this, items, chosen, privateType) == 1)
        emit SendTagBackupByTimeSig(chosen, privateType);
}

void widget_tag_playback::devConnectStatusChangedSlot(quint64)
{
    // The slot runs on a status change of any device and does not look at the key it gets; it acts
    // only if the searched device is offline.
    if (!m_device || m_device->isOnline())
        return;
    m_tags.clear();
    m_model->setTags(m_tags);
    // Must come before m_device is cleared, because disconnectDevice needs it. No search, rename
    // or delete reply reaches the tab after this, so tagStopDialog is emitted here instead.
    disconnectDevice();
    m_device = nullptr;
    toast(kTagToastOffline);
    emit tagStopDialog();
}

// ---- the table -----------------------------------------------------------

void widget_tag_playback::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_model)
        return;
    static const int widths[] = {30, 200, 100, 150, 150, 100, 100};
    const int columns = m_model->columnCount();
    // The first seven columns have fixed widths; a further one is computed from the table's width.
    // With eight columns and a table 1030 wide it gets (1030 - 630) / 4 = 100. The divisor is at
    // least 4, since that branch needs eight columns.
    for (int c = 0; c < columns; ++c)
        m_table->setColumnWidth(c, c < 7 ? widths[c] : (m_table->width() - 630) / (columns - 4));
}

bool widget_tag_playback::eventFilter(QObject *watched, QEvent *event)
{
    if (m_table && watched == m_table->viewport() &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave)) {
        // The cursor position is asked for directly, because a Leave event carries no position.
        const QModelIndex under = m_table->indexAt(m_table->viewport()->mapFromGlobal(QCursor::pos()));
        if (under.isValid()) {
            m_hoverCleared = false;
        } else {
            // Override cursors form a stack and each restore removes one, so the loop runs until
            // none is left.
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            // The flag limits the clearing to the first event off the rows; later moves over the
            // empty area do not reset the model again.
            if (!m_hoverCleared) {
                m_hoverCleared = true;
                m_model->clearButtonStates();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
