/*
 * Finds the recordings of one chosen channel in which something happened inside a picture area,
 * draws them on a one-row time line and plays them in a single window. A month search fills the
 * calendar marks, a day search fills the time line. Both leave as requests carrying a serial
 * number, wait in m_searches, and are answered through customEvent, which looks the serial up and
 * hands the payload to monthResult or dayResult. The closing answer or a time-out ends in
 * StopWaitForDialg, where m_searchMode decides between painting marks (0) and counting hits, and
 * the list is emptied. The day search reads its day, times and record types from the calendar and
 * the options popup at the moment it is sent.
 */
#include "widget_playback_smart.h"

#include "json_document.h"
#include "playbackchanneltree.h"
#include "date_text.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackenv.h"
#include "playbacktimerows.h"
#include "previewenv.h"
#include "skin_paths.h"
#include "widget_playback_controlbar.h"
#include "widget_playback_playcontrol.h"
#include "widget_playback_searchconfig.h"
#include "widget_playback_smartrect.h"
#include "widget_playback_timectrl.h"
#include "widget_playback_video.h"
#include "widget_playback_videos.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddatetimeedit.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "yddocksidebar.h"
#include "ydgroupdata.h"
#include "ydjson.h"
#include "ydlineedit.h"
#include "ydplaybackmodeldelege.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"
#include "ydvolumewidget.h"
#include "yd_clock.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <atomic>
#include <json/value.h>

namespace {

// The Text, Tip and Toast constants are ids for languageText, not texts; toast() does that lookup
// itself, so it must be given the bare id.
constexpr int kSmartTabTextWindow = 310;
constexpr int kSmartTabTextSearch = 475;
constexpr int kSmartTabTextSearchConfig = 763;
constexpr int kSmartTabTipSearchAgain = 1264;
constexpr int kSmartTabTipClear = 1265;
constexpr int kSmartTabToastOneChannel = 1263;
constexpr int kSmartTabToastNoChannel = 1115;
constexpr int kSmartTabToastNoSmart = 1316;
constexpr int kSmartTabToastNoRecordDay = 767;
constexpr int kSmartTabToastWindowPlays = 768;
constexpr int kSmartTabToastBadRange = 473;
constexpr int kSmartTabToastRelayMain = 1338;
constexpr int kSmartTabToastNoAuthority = 180;
constexpr int kSmartTabToastNothingFound = 152;
constexpr int kSmartTabToastSomeFound = 153;
constexpr int kSmartTabToastChannelPlays = 1189;
constexpr int kSmartTabToastRefusedOne = 279;
constexpr int kSmartTabToastRefusedSome = 251;
// Role under which a channel's choice for this tab is kept, in the tree and on the channel itself:
// 2 means chosen, 0 not chosen. It has to be the same number wherever the mark is written or read.
constexpr int kSmartTabSmartMarkRole = 385;
constexpr int kSmartTabPersianLanguage = 0x200000;
// A mask word with all 32 bits set. Eighteen of them make the area mask that stands for the whole
// picture.
constexpr quint32 kSmartTabWholeWord = 4294967295u;

// Requests travel to the device layer and back as numbers: an answer of a
// stopped search cannot meet a new request that lives where the old one did.
std::atomic<quintptr> g_nextSmartSearch{1};

// Carries the record type list over from the jsoncpp value of the options popup to the Qt array
// the request and the play parameters take. Elements that are neither whole numbers nor strings
// are left out: [3, -1, "a", 2.5] gives [3, -1, "a"]. A value that is no array gives an empty
// array.
QJsonArray toJsonArray(const Json::Value &v)
{
    QJsonArray out;
    if (!v.isArray())
        return out;
    for (const Json::Value &e : v) {
        // The unsigned test comes first because a non-negative number can be too large for the
        // signed reading; a negative one fails it and is taken by the next branch.
        if (e.isUInt64() || e.isUInt())
            out.append(qint64(e.asUInt64()));
        else if (e.isIntegral())
            out.append(qint64(e.asInt64()));
        else if (e.isString())
            out.append(QString::fromStdString(e.asString()));
    }
    return out;
}

// Adds the smart switch and the 18 area words to the finished text of a day request by parsing it,
// setting two keys and writing it out again. The words go in as qint64: as an int, a full word of
// 4294967295 would turn into -1.
QByteArray withSmartKeys(const QByteArray &json, const std::array<quint32, 18> &mask)
{
    QJsonObject o = yd::json::parse(json).object();
    o[QStringLiteral("enable_smart_search")] = 1;
    QJsonArray region;
    for (quint32 w : mask)
        region.append(qint64(w));
    o[QStringLiteral("smart_region")] = region;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The tab's one-row time line as the playback window reads and sets it:
// the drawn time line shows what the row store keeps.
class SmartTimeRows : public PlaybackTimeRows {
public:
    // The control is borrowed, not owned. Its position signal is passed on as the store's own, so
    // the tab and the window can listen to the row store without knowing the drawn control.
    SmartTimeRows(Widget_Playback_TimeCtrl *ctrl) : m_ctrl(ctrl)
    {
        QObject::connect(ctrl, &Widget_Playback_TimeCtrl::SendChangePos, this, &PlaybackTimeRows::SendChangePos);
    }
    // Each segment goes to both sides: the store, whose recordCount StopWaitForDialg uses to tell
    // whether anything was found, and the control, which gets a copy with packed times for
    // drawing. Feeding just one of them would make the picture and the count disagree.
    void setRecordInfo(int row, const PlaybackRecordSegment &s) override
    {
        PlaybackTimeRows::setRecordInfo(row, s);
        TimelineSegment t;
        t.colour = s.colour;
        t.begin = packDevTime(s.beginTime());
        t.end = packDevTime(s.endTime());
        t.recordType = qint32(s.rsp.type);
        const std::array<int, 4> types{{int(s.rsp.newType[0]), int(s.rsp.newType[1]), int(s.rsp.newType[2]),
                                        int(s.rsp.newType[3])}};
        m_ctrl->setRecordInfo(row, t, int(s.rsp.type), types, 0);
    }
    // Empties store and drawing together, for the same reason as setRecordInfo: rows left in the
    // store would be counted as hits of the next search.
    void clearRecords(int row) override
    {
        PlaybackTimeRows::clearRecords(row);
        m_ctrl->clearRecords(row);
    }
    void setPlayState(int row, bool playing, bool sync) override
    {
        PlaybackTimeRows::setPlayState(row, playing, sync);
        m_ctrl->setPlayState(row, playing, sync);
    }
    // The position is read from the drawn control, not from the store's copy, so what callers get
    // is the place the user sees.
    QTime curTime(int row) const override { return m_ctrl->curTime(row); }
    // The mouse flag reaches the store alone; the control is told false whatever the caller
    // passed.
    void setCurTime(int row, int h, int m, int s, bool mouse) override
    {
        PlaybackTimeRows::setCurTime(row, h, m, s, mouse);
        m_ctrl->setCurTime(row, h, m, s, false);
    }
    // There is a single row, so setting all rows comes down to row 0 of the control.
    void setAllCurTimes(const QTime &t) override
    {
        PlaybackTimeRows::setAllCurTimes(t);
        m_ctrl->setCurTime(0, t.hour(), t.minute(), t.second(), false);
    }

private:
    Widget_Playback_TimeCtrl *m_ctrl;
};

} // namespace

// Steps run from 1 to 9 with 5 as normal speed, so the index is step - 1: step 3 gives slower_4,
// step 6 gives faster_2. A step outside that range gets the normal icon instead of reading past
// the table.
QString Widget_Playback_Smart::speedIconOf(int step)
{
    static const char *const icons[] = {"playback/slower_16", "playback/slower_8", "playback/slower_4",
                                        "playback/slower_2",  "playback/faster_nor", "playback/faster_2",
                                        "playback/faster_4",  "playback/faster_8", "playback/faster_16"};
    if (step < 1 || step > 9)
        return QStringLiteral("playback/faster_nor");
    return QLatin1String(icons[step - 1]);
}

// Cuts a found row to the searched time range and reports whether anything playable is left. It
// works on a copy and writes back on success alone, so after false the caller still holds the row
// as it was parsed and can hand its record back. A row that shrinks to 08:00:00 - 08:00:00 is
// refused, because begin must lie before end.
bool Widget_Playback_Smart::clipToRange(playbackrecords::DayResult &row, const QDate &day, const QTime &begin,
                                        const QTime &end)
{
    playbackrecords::DayResult c = row;
    if (!playbackrecords::clipToDay(c, day, begin, end))
        return false;
    // A row outside the range, or of no time, would draw backwards or not
    // at all: nothing of it can be played.
    if (!(c.begin < c.end))
        return false;
    row = c;
    return true;
}

// The order of the steps matters. buildForm makes the frames and layouts that the later parts are
// put into, the time control must exist before the row store wraps it, and the store before the
// window is given it. Signals are connected after the objects at both ends exist. With a device
// login, the tree and its filter are hidden at the end and replaced by check boxes.
Widget_Playback_Smart::Widget_Playback_Smart(ydTreeModel *tree, QWidget *parent) : QWidget(parent), m_tree(tree)
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    buildForm();
    // With the Persian calendar a shown month overlaps two Gregorian ones, so this flag makes
    // searchRecFilesByMonth send a second request for the month before.
    m_persian = YdPreviewEnv::instance()->settingInt(QStringLiteral("function-customize/LanguageCurrent"), 1) ==
                kSmartTabPersianLanguage;
    m_loginMode = env->deviceLoginMode();
    // The tree is shared and may still hold a smart choice; it is cleared so that the tab starts
    // with no chosen channel. With a device login the choice comes from the check boxes instead.
    if (!m_loginMode && m_tree)
        m_tree->clearSmartPlaybackSelection();

    // The channel tree with the smart tab's delegate.
    m_proxy = new ydTreeModelProxy(true);
    m_proxy->setParent(this);
    m_proxy->setFilterMode(playbackTreeFilterMode());
    if (m_tree)
        m_proxy->setSourceModel(m_tree);
    m_proxy->setDynamicSortFilter(true);
    m_ptreeView->setIconSize(QSize(24, 24));
    m_ptreeView->setModel(m_proxy);
    m_ptreeView->setProxyModel(m_proxy);
    m_ptreeView->setFocusPolicy(Qt::NoFocus);
    m_ptreeView->setMouseTracking(true);
    m_delegate = new YdPlayBackModelDelege(3, m_ptreeView);
    m_delegate->setProxyModel(m_proxy);
    m_ptreeView->setItemDelegate(m_delegate);
    m_ptreeView->header()->setStretchLastSection(true);

    // Main stream only: the stream choice is hidden.
    m_option = createSearchConfig(this);
    // The popup flag turns the child into a top-level window of its own, which is why
    // openSearchConfig places it in global coordinates. The play control and the volume box are
    // set up the same way.
    m_option->setWindowFlags(Qt::Popup);
    m_option->setPageMode(1);
    m_option->hide();
    m_playControl = new Widget_Playback_PlayControl(this);
    m_playControl->setWindowFlags(Qt::Popup);
    m_playControl->hide();

    m_calendar = new YdCalendar(yd::Clock::instance().now().date(), m_widDate);
    m_calendar->useDarkPanelColours();
    auto *dateLayout = new QVBoxLayout(m_widDate);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->setSpacing(0);
    dateLayout->addWidget(m_calendar);

    // The grid container with its one window, and the compact time line.
    m_videos = new Widget_Playback_Videos(m_pVideosframe);
    m_videos->setSmartMode(true);
    // A widget holds one layout at a time and Qt refuses a second one, so the layout the container
    // came with has to be deleted before the one-cell grid can be installed.
    if (QLayout *old = m_videos->layout())
        delete old;
    auto *grid = new QGridLayout(m_videos);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    auto *stack = new QStackedWidget(m_pVideosframe);
    stack->setObjectName(QStringLiteral("m_pVideosStackedWidget"));
    stack->addWidget(m_videos);
    stack->setCurrentWidget(m_videos);
    m_pVideosframe->layout()->addWidget(stack);

    m_timeCtrl = new Widget_Playback_TimeCtrl(this);
    m_timeCtrl->setSingleRow(false);
    // The window and the searches work through this store. It keeps a bare pointer to the control,
    // so the control must outlive the last call made through it; the destructor keeps to that
    // order.
    m_rows = std::make_unique<SmartTimeRows>(m_timeCtrl);
    m_hoverBar = new Widget_Playback_Controlbar(m_videos);
    m_hoverBar->setVideoArea(m_videos);

    m_window = new Widget_Playback_Video(this, &m_currentWindow);
    // The window's index doubles as its row on the time line: searches carry it in their record,
    // and dayResult uses it as the row to draw in. The user sees the count from 1, so window 0 is
    // labelled with 1.
    m_window->setWindowIndex(0);
    m_window->nameLabel()->setText(QStringLiteral("%1 %2").arg(languageText(kSmartTabTextWindow)).arg(1));
    m_window->setTimeCtrl(m_rows.get());
    m_window->installEventFilter(m_hoverBar);
    m_window->setSmartMode(true);
    m_window->setSmartTreeMark(true);
    grid->addWidget(m_window, 0, 0);
    m_videos->setCurrentWindow(m_window);
    m_bottomTimeLine->addWidget(m_timeCtrl);

    m_volume = new YdVolumeWidget(this);
    m_volume->setWindowFlags(Qt::Popup);
    m_volume->hide();

    m_pBtnPlayControl->hide();
    m_pBtnPlay->setEnabled(false);
    m_pBtnStop->setEnabled(false);
    updateControlStates(false);

    // Search road.
    connect(m_filterAction, &QAction::triggered, this, &Widget_Playback_Smart::FilterOrg);
    connect(m_fiterChannel, &QLineEdit::textChanged, this, &Widget_Playback_Smart::FilterOrg);
    connect(m_calendar, &YdCalendar::monthChanged, this, &Widget_Playback_Smart::searchCalendarRecFilesByMonth);
    connect(m_pBtnSearchConfig, &QPushButton::clicked, this, &Widget_Playback_Smart::openSearchConfig);
    connect(m_pBtnSearch, &QPushButton::clicked, this, &Widget_Playback_Smart::searchRecFilesByDay);
    // Both smart buttons share one slot, which tells them apart by sender().
    connect(m_smarttoolbtn, &QPushButton::clicked, this, &Widget_Playback_Smart::SmartSearchOperation);
    connect(m_ClearToolbtn, &QPushButton::clicked, this, &Widget_Playback_Smart::SmartSearchOperation);
    connect(m_window, &Widget_Playback_Video::openDragDev, this, &Widget_Playback_Smart::openDragDevResp);
    // The cast picks one overload of the signal; without it the address would be ambiguous.
    connect(m_window,
            static_cast<void (Widget_Playback_Video::*)(ydChannelData *, QWidget *, bool)>(
                &Widget_Playback_Video::searhRequest),
            this, &Widget_Playback_Smart::searchResponseByDrag);
    connect(m_window, &Widget_Playback_Video::SmartPlaySig, this, &Widget_Playback_Smart::emitSmartPlaySig);
    if (!m_loginMode && m_tree) {
        connect(m_ptreeView, &QTreeView::doubleClicked, this, &Widget_Playback_Smart::onTreeViewDoubleClicked);
        connect(m_tree, &ydTreeModel::UpdataSmartPlayback, this, &Widget_Playback_Smart::UpdataSmartPlaybackRes);
    }

    // Play controls.
    connect(m_pBtnPlay, &QPushButton::clicked, this, &Widget_Playback_Smart::playOrPause);
    connect(m_pBtnStop, &QPushButton::clicked, this, &Widget_Playback_Smart::stopVideo);
    connect(m_pBtnPlayControl, &QPushButton::clicked, this, &Widget_Playback_Smart::onBtnPlayControlClicked);
    connect(m_pBtnReverse, &QPushButton::clicked, this, &Widget_Playback_Smart::reverseVideo);
    connect(m_pBtnSlower, &QPushButton::clicked, this, &Widget_Playback_Smart::slowerVideo);
    connect(m_pBtnFaster, &QPushButton::clicked, this, &Widget_Playback_Smart::fasterVideo);
    connect(m_pBtnPlaySingle, &QPushButton::clicked, this, &Widget_Playback_Smart::onBtnPlaySingleClicked);
    connect(m_pBtnSound, &QPushButton::clicked, this, &Widget_Playback_Smart::onBtnSoundClicked);
    connect(m_playControl, &Widget_Playback_PlayControl::updatePlaySpeed, this,
            [this](int step) { setVideoWndSpeed(uchar(step)); });
    connect(m_window, &Widget_Playback_Video::updateVideoSpeed, this, &Widget_Playback_Smart::updateSpeed);
    connect(m_volume, &YdVolumeWidget::setVolumeReq, this, &Widget_Playback_Smart::setVolumeResp);
    connect(m_volume, &YdVolumeWidget::SoundControlReq, this, &Widget_Playback_Smart::setSoundResp);
    // When the volume box closes while the cursor is over the sound button, the shown flag stays
    // as it was; a close with the cursor anywhere else clears it.
    connect(m_volume, &YdVolumeWidget::volumepageclose, this, [this] {
        const QRect r(m_pBtnSound->mapToGlobal(QPoint(0, 0)), m_pBtnSound->size());
        if (!r.contains(QCursor::pos()))
            m_volumeShown = false;
    });
    connect(m_rows.get(), &PlaybackTimeRows::SendChangePos, this, &Widget_Playback_Smart::changePlayPos);

    if (m_loginMode) {
        m_fiterChannel->hide();
        m_ptreeView->hide();
        m_pBtnPlayControl->show();
        buildChannelBoxes();
    }
    m_pSearchConfigLab->setText(languageText(kSmartTabTextSearchConfig));
}

// Searches are stopped first, as their requests name this tab as the receiver of the answers.
Widget_Playback_Smart::~Widget_Playback_Smart()
{
    stopAllSearches();
    // The window stops (and lets go of the time line) before the time line goes.
    m_window->stop();
    // The row store is a member and dies before the base class deletes the child widgets, the
    // window among them. Without this reset the window would still point to a freed store during
    // its own destruction.
    m_window->setTimeCtrl(nullptr);
    // From here on the row store holds a pointer to a deleted control, so nothing may go through
    // m_rows any more.
    delete m_timeCtrl;
    m_timeCtrl = nullptr;
    delete m_calendar;
    m_calendar = nullptr;
    delete m_hoverBar;
    m_hoverBar = nullptr;
    delete m_option;
    m_option = nullptr;
}

// Sets the picture and, for the three buttons whose picture changes with the state, remembers its
// name. The button is recognised by comparing it with the members, so the name is kept just for
// buttons already assigned to them.
void Widget_Playback_Smart::setButtonPicture(YdClientSvgPushBtn *button, const QString &name)
{
    button->setImage(imagePath(name), QString(), 4, 2);
    if (button == m_pBtnPlay)
        m_playIcon = name;
    else if (button == m_pBtnPlayControl)
        m_speedIcon = name;
    else if (button == m_pBtnSound)
        m_soundIcon = name;
}

// Makes widgets and layouts but connects nothing. Three places stay empty for the constructor to
// fill: m_widDate for the calendar, m_pVideosframe for the window container and m_bottomTimeLine
// for the time control.
void Widget_Playback_Smart::buildForm()
{
    setObjectName(QStringLiteral("Widget_Playback_Smart"));
    resize(1097, 807);
    auto *gridLayout = new QGridLayout(this);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(2);
    gridLayout->setVerticalSpacing(0);
    gridLayout->setColumnStretch(1, 1);

    // Left column: filter, tree, calendar, search option and search button.
    m_pLayoutLeft = new QFrame;
    m_pLayoutLeft->setFixedWidth(270);
    auto *left = new QVBoxLayout(m_pLayoutLeft);
    left->setContentsMargins(0, 0, 0, 0);
    m_fiterChannel = new ydBaseLineEdit(m_pLayoutLeft);
    m_fiterChannel->setMinimumHeight(35);
    m_fiterChannel->setPlaceholderText(languageText(kSmartTabTextSearch));
    m_fiterChannel->setClearButtonEnabled(true);
    m_filterAction = m_fiterChannel->addAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))),
                                               QLineEdit::TrailingPosition);
    left->addWidget(m_fiterChannel);
    m_pLeftFrame = new QFrame(m_pLayoutLeft);
    m_pLeftFrame->setMaximumWidth(270);
    auto *leftFrame = new QVBoxLayout(m_pLeftFrame);
    leftFrame->setContentsMargins(0, 0, 0, 0);
    m_ptreeView = new YdTreeView(m_pLeftFrame);
    leftFrame->addWidget(m_ptreeView, 1);
    m_widDate = new QWidget(m_pLeftFrame);
    leftFrame->addWidget(m_widDate);
    auto *configRow = new QHBoxLayout;
    m_pSearchConfigLab = new QLabel(m_pLeftFrame);
    m_pBtnSearchConfig = new QPushButton(m_pLeftFrame);
    m_pBtnSearchConfig->setMinimumHeight(35);
    m_pBtnSearchConfig->setIconSize(QSize(20, 20));
    m_pBtnSearchConfig->setIcon(QIcon(imagePath(QStringLiteral("playback/FilterBtn"))));
    configRow->addWidget(m_pSearchConfigLab);
    configRow->addWidget(m_pBtnSearchConfig);
    leftFrame->addLayout(configRow);
    m_pBtnSearch = new QPushButton(languageText(kSmartTabTextSearch), m_pLeftFrame);
    m_pBtnSearch->setMinimumHeight(35);
    m_pBtnSearch->setIconSize(QSize(20, 20));
    m_pBtnSearch->setIcon(QIcon(imagePath(QStringLiteral("playback/SearchBtn"))));
    leftFrame->addWidget(m_pBtnSearch);
    for (QPushButton *b : {m_pBtnSearchConfig, m_pBtnSearch}) {
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setToolTip(languageText(kSmartTabTipClear));
    }
    left->addWidget(m_pLeftFrame);
    m_sideBar = new YdDockSideBar(this);
    m_sideBar->setContentWidget(m_pLayoutLeft);
    gridLayout->addWidget(m_sideBar, 0, 0);

    // Right column: the window area, the control buttons and the time line.
    auto *right = new QVBoxLayout;
    right->setSpacing(3);
    m_pVideosframe = new QFrame(this);
    m_pVideosframe->setFrameShape(QFrame::StyledPanel);
    m_pVideosframe->setFrameShadow(QFrame::Raised);
    auto *framed = new QVBoxLayout(m_pVideosframe);
    framed->setContentsMargins(0, 0, 0, 0);
    right->addWidget(m_pVideosframe, 1);
    m_pControlBar = new QWidget(this);
    auto *row = new QHBoxLayout(m_pControlBar);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    // Each call also appends the new button to the row, so the order of the calls below is the
    // order on screen from left to right.
    auto button = [&](const char *icon, int tip, int iconSide) {
        auto *b = new YdClientSvgPushBtn(m_pControlBar);
        b->setMinimumSize(48, 48);
        b->setFixedSize(48, 48);
        b->setIconSize(QSize(iconSide, iconSide));
        setButtonPicture(b, QLatin1String(icon));
        b->setToolTip(languageText(tip));
        row->addWidget(b);
        return b;
    };
    m_pBtnPlay = button("playback/Play", 190, 30);
    m_pBtnStop = button("playback/Stop", 266, 30);
    m_pBtnPlayControl = button("playback/faster_nor", 962, 30);
    m_pBtnReverse = button("playback/Backward", 1025, 30);
    m_pBtnSlower = button("playback/slower", 1024, 30);
    m_pBtnFaster = button("playback/Forward", 1023, 30);
    m_pBtnPlaySingle = button("playback/Single", 963, 30);
    m_pBtnSound = button("playback/Mute", 253, 30);
    // The names are set by hand here because setButtonPicture ran inside the helper, before the
    // returned pointer was stored in its member, and so could not recognise these buttons.
    m_playIcon = QStringLiteral("playback/Play");
    m_speedIcon = QStringLiteral("playback/faster_nor");
    m_soundIcon = QStringLiteral("playback/Mute");
    // The expanding spacer takes up the free width and pushes the two smart buttons to the right
    // end of the bar.
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_smarttoolbtn = button("playback/SmartReSearch", kSmartTabTipSearchAgain, 32);
    m_smarttoolbtn->setObjectName(QStringLiteral("smarttoolbtn"));
    m_ClearToolbtn = button("playback/ClearSmart", kSmartTabTipClear, 32);
    m_ClearToolbtn->setObjectName(QStringLiteral("ClearToolbtn"));
    right->addWidget(m_pControlBar);
    m_bottomTimeLine = new QVBoxLayout;
    m_bottomTimeLine->addSpacing(10);
    right->addLayout(m_bottomTimeLine);
    gridLayout->addLayout(right, 0, 1);
}

// Device login replaces the tree with one check box per channel of the logged-in device. With no
// device the count is 0 and the area stays empty. The boxes are put above the hidden tree in the
// left frame.
void Widget_Playback_Smart::buildChannelBoxes()
{
    YdTreeEnv *treeEnv = YdTreeEnv::instance();
    DeviceIteminfo *device = treeEnv ? treeEnv->deviceLoginItem() : nullptr;
    auto *frame = new QFrame;
    auto *outer = new QVBoxLayout(frame);
    outer->setSpacing(0);
    outer->setContentsMargins(5, 3, 0, 0);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    const int count = device ? int(device->m_channelNum) : 0;
    for (int i = 0; i < count; ++i) {
        // A number without a channel still gets a box, with no name: the position in
        // m_channelBoxes must equal the channel number, since onChannelBoxClicked and
        // chosenChannels turn one into the other.
        ydChannelData *ch = device->channelAt(i);
        auto *box = new QCheckBox(ch ? ch->name() : QString(), frame);
        box->setChecked(false);
        connect(box, &QCheckBox::clicked, this, &Widget_Playback_Smart::onChannelBoxClicked);
        grid->addWidget(box, i / 2, i % 2);
        m_channelBoxes << box;
    }
    outer->addLayout(grid);
    outer->addStretch();
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    if (env->buildOption(PlaybackBuildOption::GreySkin))
        frame->setStyleSheet(QStringLiteral("background-color:#777777"));
    else if (env->buildOption(PlaybackBuildOption::DarkSkin))
        frame->setStyleSheet(QStringLiteral("background-color:#282828;"));
    auto *scroll = new QScrollArea(m_pLeftFrame);
    scroll->setWidget(frame);
    scroll->setWidgetResizable(true);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The cast relies on buildForm having given this frame a vertical layout.
    auto *leftLayout = static_cast<QVBoxLayout *>(m_pLeftFrame->layout());
    leftLayout->insertWidget(0, scroll, 1);
    leftLayout->insertSpacing(1, 10);
    leftLayout->insertStretch(2);
    m_pBtnSlower->hide();
    m_pBtnFaster->hide();
    m_pBtnReverse->hide();
    m_pBtnPlayControl->show();
}

// Lets one box at most be checked. The clicked box has already changed when this runs, so a count
// of 2 means this click added the second one, and it is taken back with a message. Taking it back
// in code emits no clicked signal, so the slot is not entered again. Unchecking the one box gets
// through, clears the calendar and asks for nothing.
void Widget_Playback_Smart::onChannelBoxClicked()
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (!box)
        return;
    int checked = 0;
    for (QCheckBox *b : qAsConst(m_channelBoxes))
        checked += b->isChecked();
    if (checked > 1) {
        box->setChecked(false);
        toast(kSmartTabToastOneChannel);
        return;
    }
    YdTreeEnv *treeEnv = YdTreeEnv::instance();
    DeviceIteminfo *device = treeEnv ? treeEnv->deviceLoginItem() : nullptr;
    ydChannelData *ch = device ? device->channelAt(m_channelBoxes.indexOf(box)) : nullptr;
    if (!ch)
        return;
    ch->setCheckState(kSmartTabSmartMarkRole, box->isChecked() ? 2 : 0);
    m_monthMarks.clear();
    m_calendar->clearRecordMarks();
    if (box->isChecked())
        searchRecFilesByMonth(ch);
}

void Widget_Playback_Smart::toast(int textId) { YdPlaybackEnv::instance()->showMessage(languageText(textId), false); }

// The one place that knows where the choice lives: the check boxes with a device login, the tree's
// smart marks otherwise. No device or no tree gives an empty list. It can return several channels;
// callers have to refuse more than one themselves.
QList<ydChannelData *> Widget_Playback_Smart::chosenChannels() const
{
    QList<ydChannelData *> out;
    if (m_loginMode) {
        YdTreeEnv *treeEnv = YdTreeEnv::instance();
        DeviceIteminfo *device = treeEnv ? treeEnv->deviceLoginItem() : nullptr;
        for (int i = 0; i < m_channelBoxes.size(); ++i)
            if (m_channelBoxes.at(i)->isChecked() && device && device->channelAt(i))
                out << device->channelAt(i);
        return out;
    }
    return m_tree ? m_tree->smartPlaybackChannels() : out;
}

// Goes through the model where the tree holds the channel, so that the change passes through
// setData like any other edit of the tree. A channel without a valid index, or a tab without a
// tree, has the mark written on the channel itself.
void Widget_Playback_Smart::setSmartMark(ydChannelData *channel, int value)
{
    if (!channel)
        return;
    if (m_tree) {
        const QModelIndex i = m_tree->indexOfItem(channel);
        if (i.isValid()) {
            m_tree->setData(i, value, kSmartTabSmartMarkRole);
            return;
        }
    }
    channel->setCheckState(kSmartTabSmartMarkRole, value);
}

// ---- tree ---------------------------------------------------------------------------

void Widget_Playback_Smart::FilterOrg()
{
    const QString text = m_fiterChannel->text();
    m_proxy->setSearchExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::Wildcard));
    m_proxy->update();
    // Everything is closed first so that the rows left open are those leading to hits of the
    // current text, not of an earlier one.
    m_ptreeView->collapseAll();
    if (!m_tree)
        return;
    const QMap<QModelIndex, int> found = m_tree->findChannelsByName(text);
    for (auto it = found.constBegin(); it != found.constEnd(); ++it) {
        if (it.value() != 1 && it.value() != 3)
            continue;
        // The hits are indexes of the source model while the view shows the proxy. A hit the
        // filter hides maps to an invalid index and cannot be opened.
        const QModelIndex p = m_proxy->mapFromSource(it.key());
        if (p.isValid())
            openTreeRows(m_ptreeView, p, 1);
    }
}

void Widget_Playback_Smart::onTreeViewDoubleClicked(QModelIndex index)
{
    yd::playback::toggleChannelTreeRow(m_proxy, m_ptreeView, index);
}

// Places the popup 7 pixels to the right of the button, with its lower edge 85 pixels below the
// button's top. For a button at 200, 600 that is 100 wide and a popup 300 high, the corner is at
// 307, 385 and the lower edge at 685. The button's position is relative to the left frame, so that
// frame does the mapping.
void Widget_Playback_Smart::openSearchConfig()
{
    const QPoint at = m_pLeftFrame->mapToGlobal(m_pBtnSearchConfig->pos());
    m_option->move(at.x() + m_pBtnSearchConfig->width() + 7, at.y() - m_option->height() + 85);
    m_option->show();
}

// Qt sends child widgets no move event when their top-level window moves, so the smart rectangle
// has to be placed again on this call.
void Widget_Playback_Smart::mainWindowMoved() { m_window->placeSmartRect(); }

// ---- searches ---------------------------------------------------------------------

void Widget_Playback_Smart::stopAllSearches()
{
    // Asks the device layer to end each search that has a handle; with a device login the
    // currently logged-in device is asked. Emptying the list afterwards is what cuts off late
    // answers: customEvent no longer finds their serial. It also frees the Search objects, so no
    // pointer to one may be used after this.
    for (const auto &s : m_searches) {
        DeviceIteminfo *device = s->device;
        if (m_loginMode && YdTreeEnv::instance())
            device = YdTreeEnv::instance()->deviceLoginItem();
        if (s->handle && device && device->connection())
            device->connection()->stopRecordSearch(s->handle);
    }
    m_searches.clear();
}

// The old marks go before the choice is looked at, so a month change with no chosen channel leaves
// the calendar blank instead of showing another month's days.
void Widget_Playback_Smart::searchCalendarRecFilesByMonth()
{
    m_monthMarks.clear();
    m_calendar->clearRecordMarks();
    const QList<ydChannelData *> chosen = chosenChannels();
    if (chosen.size() > 1) {
        toast(kSmartTabToastOneChannel);
        return;
    }
    if (!chosen.isEmpty())
        searchRecFilesByMonth(chosen.first());
}

// Switches the tab to mode 0, so that the closing answer paints calendar marks instead of counting
// hits. The mode changes even if nothing can be sent. The result speaks for the shown month alone;
// the extra request of the Persian calendar is tried after that one went out, and its failure is
// not reported.
bool Widget_Playback_Smart::searchRecFilesByMonth(ydChannelData *curChannel)
{
    m_searchMode = 0;
    DeviceIteminfo *device = YdPlaybackEnv::instance()->deviceOfChannel(curChannel);
    if (!device || !device->connection())
        return false;
    if (!m_loginMode && m_tree && m_tree->smartPlaybackChannels().size() > 1) {
        toast(kSmartTabToastOneChannel);
        return false;
    }
    const bool sent = searchMonth(device, curChannel, 1);
    if (sent && m_persian)
        searchMonth(device, curChannel, 2);
    return sent;
}

// Sends one month request: callIndex 1 asks for the month shown, another value for the one before
// it. The search enters m_searches when the device layer returned a handle; otherwise it is freed
// on return.
bool Widget_Playback_Smart::searchMonth(DeviceIteminfo *device, ydChannelData *channel, int callIndex)
{
    if (!device || !device->connection() || !channel)
        return false;
    QDate month = m_calendar->currentDate();
    // Moved to the first day before a month is subtracted, so 31 March becomes 1 March and then 1
    // February. The record needs year and month alone, as monthResult puts in the day from each
    // answer.
    month = QDate(month.year(), month.month(), 1);
    if (callIndex != 1)
        month = month.addMonths(-1);
    auto s = std::make_unique<Search>();
    s->record.receiver = this;
    s->record.channel = m_loginMode ? quint64(channel->channelIndex()) : channel->id();
    s->record.month = month;
    s->record.deviceId = QString::number(device->m_id);
    s->device = device;
    s->serial = g_nextSmartSearch++;
    QJsonObject o = yd::json::parse(playbackrecords::monthSearchJson(
                                                quint32(channel->channelIndex()),
                                                m_option->streamTypeText(device->abilityPageFlag()), month))
                        .object();
    o[QStringLiteral("enable_smart_search")] = 1;
    // The window keeps the channel it plays: only a day search hands it another.
    ydTaskParam t;
    t.receiver = this;
    // The serial travels in a pointer field but is a plain number: customEvent turns it back and
    // compares it, and nobody may dereference it.
    t.user = reinterpret_cast<void *>(s->serial);
    t.json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    s->handle = device->connection()->searchRecordByMonth(t);
    if (!s->handle)
        return false;
    m_searches.push_back(std::move(s));
    return true;
}

// Sends the day search for one channel. wholePicture ignores and clears the drawn area; otherwise
// the window's area is used. True means that the request is out and an answer can be awaited. On
// false no search was listed, but once the device was found the window already has the new
// channel.
bool Widget_Playback_Smart::smartDaySearch(ydChannelData *channel, int windowIndex, bool wholePicture)
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    DeviceIteminfo *device = env->deviceOfChannel(channel);
    if (!device || !device->connection())
        return false;
    auto s = std::make_unique<Search>();
    s->record.receiver = this;
    s->record.windowIndex = windowIndex;
    s->record.channel = quint64(channel->channelIndex());
    s->record.deviceId = QString::number(device->m_id);
    s->device = device;
    s->day = true;
    m_window->setChannel(channel);

    m_recordType = quint32(m_option->recordTypeBits(device->isIpc()));
    const QJsonArray recordTypeEx = toJsonArray(m_option->recordTypeEx());
    const QString stream = m_option->streamTypeText(false);
    m_beginTime = m_option->beginTimeText();
    m_endTime = m_option->endTimeText();
    // Just a notice that the main stream runs over a relay connection; the search goes on.
    if (env->buildOption(PlaybackBuildOption::AltDeviceProfile) && env->relayConnected(device) &&
        stream == QLatin1String("main stream"))
        toast(kSmartTabToastRelayMain);
    const QDate day = m_calendar->selectedDate();
    const QString date = formatDate(day, QStringLiteral("yyyy-MM-dd"));
    const QString begin = date + QLatin1Char(' ') + m_beginTime;
    const QString end = date + QLatin1Char(' ') + m_endTime;
    // The window gets the same range, stream and record types as the request, so that what it
    // plays matches what was searched.
    m_window->setPlayParams(begin, end, stream, m_recordType, QJsonValue(recordTypeEx));
    const QDateTime b = playbackrecords::parseTimeText(begin), e = playbackrecords::parseTimeText(end);
    // Begin must lie strictly before end: 08:00:00 to 08:00:00 is refused with a message, as is a
    // text that does not parse as a time.
    if (!(b.isValid() && e.isValid() && b < e)) {
        toast(kSmartTabToastBadRange);
        return false;
    }
    s->record.recordType = m_recordType;
    s->record.recordTypeEx = recordTypeEx;

    std::array<quint32, 18> mask;
    if (wholePicture) {
        mask.fill(kSmartTabWholeWord);
        m_window->clearSmartRect(1);
    } else {
        mask = m_window->smartArea();
        bool any = false;
        for (quint32 w : mask)
            any |= w != 0;
        // An area with no bit set means that nothing was drawn, and it is taken as the whole
        // picture: 18 zero words become 18 full ones.
        if (!any)
            mask.fill(kSmartTabWholeWord);
    }
    playbackrecords::DaySearchOptions o;
    o.channel = quint32(channel->channelIndex());
    o.recordType = m_recordType;
    o.recordTypeEx = recordTypeEx;
    o.streamType = stream;
    o.date = day;
    o.beginTime = b.time();
    o.endTime = e.time();
    // The newer record detail is requested only from a device whose parameters say that it
    // supports it.
    o.detailInfo = device->paramWrap() && device->paramWrap()->supportNewRecordDetail();
    s->serial = g_nextSmartSearch++;
    ydTaskParam t;
    t.receiver = this;
    t.user = reinterpret_cast<void *>(s->serial);
    t.json = withSmartKeys(playbackrecords::daySearchJson(o), mask);
    s->handle = device->connection()->searchRecordByDay(t);
    if (!s->handle)
        return false;
    m_searches.push_back(std::move(s));
    return true;
}

// The Search button's road. Running searches are ended first so that their answers cannot mix with
// the new ones, then the conditions are checked one by one, each refusal with its own message.
// Mode 1 makes the closing answer report how much was found, and playback waits for the user.
void Widget_Playback_Smart::searchRecFilesByDay()
{
    stopAllSearches();
    m_monthMarks.clear();
    m_searchMode = 1;
    m_playWhenFound = false;
    const QList<ydChannelData *> chosen = chosenChannels();
    // Locked while the search runs. Each way out has to unlock it: a refusal and a failed send do
    // so here, a search that went out does so in StopWaitForDialg.
    m_pBtnSearch->setEnabled(false);
    auto refuse = [this](int id) {
        m_pBtnSearch->setEnabled(true);
        toast(id);
    };
    if (chosen.isEmpty())
        return refuse(kSmartTabToastNoChannel);
    if (chosen.size() > 1)
        return refuse(kSmartTabToastOneChannel);
    // Refuses a device that says it has no smart recordings. One whose parameters are not there
    // passes this check.
    DeviceIteminfo *device = YdPlaybackEnv::instance()->deviceOfChannel(chosen.first());
    if (device && device->paramWrap() && !device->paramWrap()->supportSmartRecord())
        return refuse(kSmartTabToastNoSmart);
    // The calendar must already carry marks, so a month search has to have found days before a day
    // can be searched.
    if (!m_calendar->hasMarkedDays())
        return refuse(kSmartTabToastNoRecordDay);
    if (m_window->m_open)
        return refuse(kSmartTabToastWindowPlays);
    // The row is emptied before the request goes out, because StopWaitForDialg takes whatever it
    // holds as the result of this search.
    m_rows->clearRecords(m_window->windowIndex());
    m_window->setHasRecords(false);
    m_window->resetSource();
    if (smartDaySearch(chosen.first(), m_window->windowIndex(), true))
        emit smartStartDialog();
    else
        m_pBtnSearch->setEnabled(true);
}

// Called after a day search was sent. If the window cannot play yet, m_playWhenFound leaves the
// start to StopWaitForDialg once hits are in. It must run after the caller has reset that flag, or
// the wish to play would be lost.
void Widget_Playback_Smart::startPlaybackAfterSearch()
{
    if (m_window->m_open)
        m_window->stop();
    // The segments arrive after this call: playback starts when they do.
    if (!m_window->play())
        m_playWhenFound = true;
}

void Widget_Playback_Smart::SmartSearchOperation()
{
    // sender() is set during a signal call only, so calling this slot directly does nothing.
    QObject *from = sender();
    if (from != m_smarttoolbtn && from != m_ClearToolbtn)
        return;
    if (!m_window->canSmartSearch())
        return;
    // Clearing removes the drawn area and stops there: no search is sent and the time line keeps
    // its segments.
    if (from == m_ClearToolbtn) {
        m_window->clearSmartRect(1);
        return;
    }
    if (m_window->m_open)
        m_window->stop();
    m_window->setHasRecords(false);
    m_rows->clearRecords(m_window->windowIndex());
    // Passing false makes the search use the area drawn in the window, for the channel the window
    // already has.
    if (smartDaySearch(m_window->getChannel(), m_window->windowIndex(), false)) {
        emit smartStartDialog();
        startPlaybackAfterSearch();
    }
    if (m_window->m_open)
        m_calendar->setEnabled(false);
}

void Widget_Playback_Smart::searchResponseByDrag(ydChannelData *channel, QWidget *, bool)
{
    if (!channel)
        return;
    if (searchRecFilesByMonth(channel))
        emit smartStartDialog();
    stopAllSearches();
    // Mode 2 marks a search started by dropping onto the window; when it closes with hits, the
    // window is sent an enter event.
    m_searchMode = 2;
    m_playWhenFound = false;
    m_rows->clearRecords(m_window->windowIndex());
    m_window->setChannel(channel);
    if (smartDaySearch(channel, m_window->windowIndex(), true)) {
        emit smartStartDialog();
        startPlaybackAfterSearch();
    }
    m_calendar->setEnabled(!m_window->m_open);
}

// Handles a whole device dropped onto the window. It goes on only when the device has exactly one
// channel, since the tab plays one at a time: two or more are refused with a message, none is
// passed over silently. A channel that already plays here is left alone.
void Widget_Playback_Smart::openDragDevResp(ydGroupData *pGro)
{
    if (!pGro || !m_tree)
        return;
    DeviceIteminfo *device = pGro->device();
    QList<ydChannelData *> channels;
    if (device)
        channels = m_tree->channelsOfDeviceAll(quint64(device->m_id));
    if (channels.size() >= 2) {
        toast(kSmartTabToastOneChannel);
        return;
    }
    if (channels.isEmpty())
        return;
    ydChannelData *only = channels.first();
    DeviceIteminfo *owner = YdPlaybackEnv::instance()->deviceOfChannel(only);
    if (owner && owner->paramWrap() && !owner->paramWrap()->supportSmartRecord()) {
        m_pBtnSearch->setEnabled(true);
        toast(kSmartTabToastNoSmart);
        return;
    }
    if (only == m_window->getChannel() && m_window->m_open) {
        toast(kSmartTabToastChannelPlays);
        return;
    }
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    QList<ydChannelData *> allowed, refused;
    // A single channel is left at this point, so it ends up in one list and the other stays empty.
    for (ydChannelData *c : qAsConst(channels))
        (env->may(PlaybackRight::Playback, c) ? allowed : refused) << c;
    if (!refused.isEmpty()) {
        const QString head = refused.size() == 1 ? languageText(kSmartTabToastRefusedOne) + refused.first()->name() +
                                                       QLatin1Char(' ')
                                                 : languageText(kSmartTabToastRefusedSome);
        env->showMessage(head + languageText(kSmartTabToastNoAuthority), false);
    }
    // A channel the window already holds needs no new day search: it is marked, selected and
    // played, then taken off the list so that the steps below do not start it again. Running from
    // the end keeps the remaining positions right while entries are removed.
    for (int i = allowed.size() - 1; i >= 0; --i) {
        ydChannelData *c = allowed.at(i);
        if (c != m_window->getChannel())
            continue;
        if (c->checkState(kSmartTabSmartMarkRole) != 2)
            setSmartMark(c, 2);
        searchRecFilesByMonth(c);
        m_window->setSelected(true);
        if (!m_window->m_open)
            m_window->play();
        allowed.removeAt(i);
        emit smartStartDialog();
    }
    if (allowed.isEmpty())
        return;
    ydChannelData *c = allowed.first();
    // The window's own channel was taken off the list above, so this is a different one. It loses
    // its mark before the new channel gets one, because two marked channels would count as a
    // double choice.
    if (ydChannelData *old = m_window->getChannel()) {
        setSmartMark(old, 0);
        searchRecFilesByMonth(old);
    }
    setSmartMark(c, 2);
    m_window->setSelected(true);
    if (searchRecFilesByMonth(c))
        emit smartStartDialog();
    stopAllSearches();
    m_searchMode = 2;
    m_playWhenFound = false;
    m_rows->clearRecords(m_window->windowIndex());
    m_window->setChannel(c);
    if (smartDaySearch(c, m_window->windowIndex(), true)) {
        emit smartStartDialog();
        startPlaybackAfterSearch();
    }
    m_calendar->setEnabled(!m_window->m_open);
}

// Follows a changed smart mark in the tree. The calendar shows one channel's days, so it is
// cleared in any case and filled again just when the channel is now marked; a null channel leaves
// it blank.
void Widget_Playback_Smart::UpdataSmartPlaybackRes(ydChannelData *ch)
{
    m_monthMarks.clear();
    m_calendar->clearRecordMarks();
    if (ch && ch->checkState(kSmartTabSmartMarkRole) == 2)
        searchRecFilesByMonth(ch);
}

// ---- results ----------------------------------------------------------------------

void Widget_Playback_Smart::customEvent(QEvent *event)
{
    const int kind = int(event->type());
    if (kind != DevEventType::RecordSearchByDay && kind != DevEventType::RecordSearchByMonth)
        return;
    // The cast rests on the event type checked above, so another kind of event must not get this
    // far.
    auto *d = static_cast<QDevDataEvent *>(event);
    const quintptr serial = reinterpret_cast<quintptr>(d->user);
    Search *search = nullptr;
    for (const auto &s : m_searches)
        if (s->serial == serial)
            search = s.get();
    // Kept apart from the payload because an answer without data and one with an empty text are
    // different cases for the parsers.
    const bool hasPayload = d->data != nullptr;
    if (!search) {
        // An answer of a stopped search: its record copy goes back.
        if (kind == DevEventType::RecordSearchByDay)
            playbackrecords::dropRecord(playbackrecords::parseDayResult(hasPayload, d->payload()));
        return;
    }
    // Either call can end in stopAllSearches, which frees the Search it was given, so nothing
    // after this may touch that pointer.
    if (kind == DevEventType::RecordSearchByDay)
        dayResult(search, hasPayload, d->payload());
    else
        monthResult(search, hasPayload, d->payload());
}

// Takes one answer of a day search; rows arrive one by one until a closing answer ends the wait. A
// row is cut to the searched range, turned into a segment and drawn at once, so after a time-out
// the rows received so far still count.
void Widget_Playback_Smart::dayResult(Search *search, bool hasPayload, const QByteArray &payload)
{
    playbackrecords::DayResult r = playbackrecords::parseDayResult(hasPayload, payload);
    switch (r.kind) {
    case playbackrecords::DayResult::Closed:
        StopWaitForDialg();
        return;
    case playbackrecords::DayResult::NoAuthority:
        // Only remembered here. The message waits for the closing answer, where StopWaitForDialg
        // shows it in place of "nothing found".
        search->refused = true;
        return;
    case playbackrecords::DayResult::Ignored:
        return;
    case playbackrecords::DayResult::Record:
        break;
    }
    const QDate day = m_calendar->selectedDate();
    const QTime b = parseTime(m_beginTime, QStringLiteral("hh:mm:ss"));
    const QTime e = parseTime(m_endTime, QStringLiteral("hh:mm:ss"));
    // A time text that does not parse widens its side to the edge of the day, 00:00:00 or
    // 23:59:59. A row left without any time is not drawn, but its record still has to be handed
    // back.
    if (!clipToRange(r, day, b.isValid() ? b : QTime(0, 0, 0), e.isValid() ? e : QTime(23, 59, 59))) {
        playbackrecords::dropRecord(r);
        return;
    }
    playbackrecords::SegmentOptions o;
    o.day = day;
    o.clip = false; // clipped above
    PlaybackRecordSegment s;
    if (!playbackrecords::takeRecord(r, search->record, o, s))
        return;
    // The tab never downloads a row: the segment keeps the detail bytes and
    // the device layer's copy goes back at once, also one whose bytes were
    // not read (a row that names no detail layout).
    playbackrecords::dropRecord(r);
    // The device layer's copy has just been given back, so the segment must not keep a number that
    // refers to it.
    s.copyNumber = 0;
    s.colour = segmentColour();
    m_rows->setRecordInfo(search->record.windowIndex, s);
}

// Collects the days with recordings in m_monthMarks; they are painted when the search closes. A
// refusal shows its message at once and does not end the wait.
void Widget_Playback_Smart::monthResult(Search *search, bool hasPayload, const QByteArray &payload)
{
    const playbackrecords::MonthResult r = playbackrecords::parseMonthResult(hasPayload, payload);
    switch (r.kind) {
    case playbackrecords::MonthResult::Closed:
        monthSearchClosed(search);
        return;
    case playbackrecords::MonthResult::NoAuthority:
        toast(kSmartTabToastNoAuthority);
        return;
    case playbackrecords::MonthResult::Ignored: {
        // A text that is no JSON object at all ends the month request as an
        // empty one does: waiting on would only end at the time-out.
        Json::Value v;
        if (!ydjson::parse_object(payload.constData(), size_t(payload.size()), v))
            monthSearchClosed(search);
        return;
    }
    case playbackrecords::MonthResult::Day: {
        const QDate day(search->record.month.year(), search->record.month.month(), r.day);
        // A day number the month does not have, such as 30 in February, gives an invalid date and
        // is passed over.
        if (day.isValid())
            m_monthMarks.append({search->record.channel, day});
        return;
    }
    }
}

void Widget_Playback_Smart::monthSearchClosed(Search *search)
{
    // The Persian month asks for two Gregorian ones: the search ends when
    // every month request has ended, not at the first.
    search->closed = true;
    // With two month requests out, the first to close finds the other still open and returns; the
    // second finds none and ends the wait. Day searches do not hold it up.
    for (const auto &s : m_searches)
        if (!s->day && !s->closed)
            return;
    StopWaitForDialg();
}

// The common end of each search, whether answered or timed out: it closes the wait dialog, reports
// or plays the hits or paints the marks, unlocks the Search button and empties the search list.
// What has arrived by now is the result.
void Widget_Playback_Smart::StopWaitForDialg()
{
    emit smartStopDialog();
    if (m_searchMode != 0) {
        int found = 0;
        bool refused = false;
        // A search counts as found when its window's row holds at least one segment, however many
        // there are. The row must therefore have been emptied before the search was sent.
        for (const auto &s : m_searches) {
            refused |= s->day && s->refused;
            if (s->record.windowIndex >= 0 && m_rows->recordCount(s->record.windowIndex) > 0) {
                ++found;
                m_window->setHasRecords(true);
            }
        }
        if (found == 0) {
            // A refusal is not "nothing recorded".
            toast(refused ? kSmartTabToastNoAuthority : kSmartTabToastNothingFound);
        } else if (m_searchMode == 2) {
            // The window is told that the mouse has entered it. The hover bar is installed as its
            // event filter and sees this event too.
            QCoreApplication::postEvent(m_window, new QEvent(QEvent::Enter));
        } else if (found < int(m_searches.size())) {
            // Reached when some but not all of the searches brought hits.
            toast(kSmartTabToastSomeFound);
        }
        // play() stands last so that it runs only if there are hits, playback was wanted and the
        // window is not open yet. Once it plays, the calendar is locked.
        if (found > 0 && m_playWhenFound && !m_window->m_open && m_window->play()) {
            setPlayButtonState(true, 2);
            m_calendar->setEnabled(false);
        }
        m_playWhenFound = false;
        updateControlStates(found > 0);
    } else {
        for (const auto &m : qAsConst(m_monthMarks))
            m_calendar->markRecordDay(m.second);
        // A window that plays on through the month search keeps its controls.
        updateControlStates(m_window->m_open);
    }
    m_pBtnSearch->setEnabled(true);
    // Comes last because the loops above still read m_searches. It also frees the Search that
    // dayResult or monthSearchClosed was called with, so they return right after this call.
    stopAllSearches();
}

// Running out of time is treated like a closing answer: hits or marks received so far are kept and
// shown, and the rest is cut off.
void Widget_Playback_Smart::searchTimeOut() { StopWaitForDialg(); }
