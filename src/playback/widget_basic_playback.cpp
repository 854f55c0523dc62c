// The Basic tab: how it is built and wired, the search and play roads it
// drives, and the control bar's commands with their enable rules. Clipping
// and downloads are in widget_basic_playback_clip.cpp.
#include "widget_basic_playback.h"

#include "basicplaybackplay.h"
#include "basicplaybacksearch.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "json_document.h"
#include "language_text.h"
#include "model_settings.h"
#include "playbackchanneltree.h"
#include "playbackenv.h"
#include "playbacktabvideo.h"
#include "playbacktimelinerows.h"
#include "previewenv.h"
#include "skin_paths.h"
#include "widget_playback_controlbar.h"
#include "widget_playback_playcontrol.h"
#include "widget_playback_searchconfig.h"
#include "widget_playback_timectrl.h"
#include "widget_playback_videos.h"
#include "ydchanneldata.h"
#include "dialog_base.h"
#include "ydclientsvgpushbtn.h"
#include "yddatetimeedit.h"
#include "yddev.h"
#include "yddocksidebar.h"
#include "ydfisheyemodewidget.h"
#include "ydgroupdata.h"
#include "ydlineedit.h"
#include "ydplaybackmodeldelege.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydvideoscreenlayout.h"
#include "ydvideoscreenlayoutmenu.h"
#include "ydviews.h"
#include "ydvolumewidget.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <json/json.h>

namespace {

// The kTabText and kTabToast values are ids handed to languageText, the first group for labels and
// tips and the second for messages shown through toast. kTabPersianLanguage is no text id: it is
// compared with the LanguageCurrent setting when the search helper is made.
constexpr int kTabTextSearch = 475;
constexpr int kTabTextSearchOptions = 763;
constexpr int kTabTextRemoteMode = 213;
constexpr int kTabTextLocalMode = 626;
constexpr int kTabTextFisheye = 88;
constexpr int kTabToastTooMany = 282;
constexpr int kTabToastSyncWhilePlaying = 765;
constexpr int kTabToastOtherVendor = 1039;
constexpr int kTabToastWindowPlays = 1189;
constexpr int kTabToastDevicePlays = 2605;
constexpr int kTabPersianLanguage = 0x200000;

// One row describes a whole button for buildControlBar: the slot in m_buttons, the picture, the id
// of the tip text and the object name. The pointers are kept as they are, so they must point at
// text that lives as long as the program, as string literals do.
struct tab_ButtonRow {
    widget_basic_playback::Button id;
    const char *icon;
    int tip;
    const char *name;
};
// The rows are laid out from left to right in this order, and buildControlBar puts a stretch
// before the Fisheye row, so moving a row across that one moves its button to the other group.
// Each id is also the index under which the rest of the tab reaches the button.
const tab_ButtonRow tab_kButtons[] = {
    {widget_basic_playback::Download, "playback/Download", 73, "m_pBtnDownload"},
    {widget_basic_playback::PlaySynchronize, "playback/video-asynchronization_new", 778, "m_pBtnPlaySynchronize"},
    {widget_basic_playback::ClipVideo, "playback/Cut", 41, "m_pBtnClipVideo"},
    {widget_basic_playback::Play, "playback/Play", 955, "m_pBtnPlay"},
    {widget_basic_playback::Stop, "playback/Stop", 956, "m_pBtnStop"},
    {widget_basic_playback::PlayControl, "playback/faster_nor", 962, "m_pBtnPlayControl"},
    {widget_basic_playback::Reverse, "playback/Backward", 1025, "m_pBtnReverse"},
    {widget_basic_playback::Slower, "playback/slower", 1024, "m_pBtnSlower"},
    {widget_basic_playback::Faster, "playback/Forward", 1023, "m_pBtnFaster"},
    {widget_basic_playback::PlaySingle, "playback/Single", 963, "m_pBtnPlaySingle"},
    {widget_basic_playback::Sound, "playback/Mute", 253, "m_pBtnSound"},
    {widget_basic_playback::Fisheye, "fisheye/Fisheye", 88, "m_pBtnFisheye"},
    {widget_basic_playback::LayoutMenu, "playback/layoutMenu", 118, "m_pBtnLayoutMenu"},
    {widget_basic_playback::FullScreenButton, "playback/Full", 99, "m_pBtnFullScreen"},
    {widget_basic_playback::SwitchScale, "preview/SwitchScale", 2575, "m_pBtnSwitchScale"},
};

// The options come as jsoncpp values while the search helper takes Qt ones, so the array is
// written out as text and parsed again.
QJsonArray tab_jsonArrayOf(const Json::Value &v)
{
    // Null, an object, a plain value and an empty array all end here as an empty QJsonArray, so
    // the caller gets an array whatever the option panel returned.
    if (!v.isArray() || v.empty())
        return {};
    // An empty indentation makes jsoncpp write the text on one line, which keeps the detour short;
    // the parser would accept either form.
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    const std::string text = Json::writeString(b, v);
    return yd::json::parse(QByteArray::fromStdString(text)).array();
}

} // namespace

// ---- speed steps -------------------------------------------------------------------------

QString widget_basic_playback::speedLabel(int step)
{
    // Steps run from 1 to 9 with 5 as normal speed, whose label is empty so that nothing is shown.
    // The entry is at step - 1: step 3 gives ">>1/4" and step 7 gives ">>4x". A step outside the
    // range gives a null string. The command and icon tables below use the same numbering and must
    // stay in line with this one.
    static const char *const labels[] = {">>1/16", ">>1/8", ">>1/4", ">>1/2", "", ">>2x", ">>4x", ">>8x", ">>16x"};
    return step >= 1 && step <= 9 ? QString::fromLatin1(labels[step - 1]) : QString();
}

// The words a synchronous session is steered with: sendSyncCommand puts them into the JSON command
// as they are, so they are part of the protocol and must not be translated or reworded.
QString widget_basic_playback::speedCommand(int step)
{
    // Step 6 gives "2 times faster", step 4 "2 times slower" and step 1 "16 times slower". Callers
    // check the range first, as sendSyncSpeed does, because a step outside it yields a null string
    // here.
    static const char *const commands[] = {"16 times slower", "8 times slower", "4 times slower",
                                           "2 times slower",  "normal",         "2 times faster",
                                           "4 times faster",  "8 times faster", "16 times faster"};
    return step >= 1 && step <= 9 ? QString::fromLatin1(commands[step - 1]) : QString();
}

// Unlike the label and the command, an unknown step still gives a usable name, the normal speed
// icon. updateSpeed passes on whatever number a window reports, and the button must have a picture
// then too.
QString widget_basic_playback::speedIcon(int step)
{
    static const char *const icons[] = {"playback/slower_16", "playback/slower_8",   "playback/slower_4",
                                        "playback/slower_2",  "playback/faster_nor", "playback/faster_2",
                                        "playback/faster_4",  "playback/faster_8",   "playback/faster_16"};
    return QString::fromLatin1(step >= 1 && step <= 9 ? icons[step - 1] : "playback/faster_nor");
}

// ---- construction -------------------------------------------------------------------------

widget_basic_playback::widget_basic_playback(ydTreeModel *tree, QWidget *parent)
    : QWidget(parent), m_model(tree), m_maxWindows(qBound(1, Model_Settings::maxPlaybackChannels(), 64))
{
    setObjectName(QStringLiteral("BasicWidget"));
    m_search = new BasicPlaybackSearch(this);
    // A Persian month spans two Gregorian ones: the month searches ask both.
    m_search->setPersianCalendar(YdPreviewEnv::instance()->settingInt(
                                     QStringLiteral("function-customize/LanguageCurrent"), 1) == kTabPersianLanguage);
    m_play = new BasicPlaybackPlay(this);
    // The search helper has to know whether a synchronous session runs but holds no pointer to the
    // play helper; it asks through this callback. The lambda reads m_play when it is called, so
    // the answer is the state at that moment.
    m_search->setSyncSessionProbe([this] { return m_play->syncSession() != nullptr; });
    // The order of these steps is fixed. buildForm makes the rows, the grid controller and the
    // hover bar which makeWindows hands to the windows, buildLeftPanel fills the frame made by
    // buildForm, and applyLayout needs the windows to be in the grid already.
    buildForm();
    makeWindows();
    buildLeftPanel();
    applyLayout(1);
    updateControlStates();

    connect(m_search, &BasicPlaybackSearch::basicStartDialog, this, &widget_basic_playback::basicStartDialog);
    connect(m_search, &BasicPlaybackSearch::clipModeLeft, this, &widget_basic_playback::resetVideoClipRespone);
    connect(m_search, &BasicPlaybackSearch::basicStopDialog, this, [this] {
        // A finished search may enable the sync button.
        bool repaired = false;
        // One window with a repaired time is enough to disable synchronous play. The choice is
        // made here because updateControlStates leaves this button alone.
        for (Widget_Playback_Video *w : m_windows)
            repaired |= w->timeRepaired();
        m_buttons[PlaySynchronize]->setEnabled(!repaired);
        updateControlStates();
        emit basicStopDialog();
    });
    connect(m_search, &BasicPlaybackSearch::searchButtonEnabled, m_btnSearch, &QPushButton::setEnabled);
    connect(m_search, &BasicPlaybackSearch::calendarMarksChanged, this, &widget_basic_playback::syncCalendarMarks);
    connect(m_search, &BasicPlaybackSearch::droppedChannelFound, this, &widget_basic_playback::playDroppedChannel);
    connect(m_search, &BasicPlaybackSearch::channelsSearchEnded, this, &widget_basic_playback::playFoundDevice);
    connect(m_search, &BasicPlaybackSearch::resetTimeCtrlBarRequest, this,
            &widget_basic_playback::resetTimeCtrlBarRequest);
    showRecordMode();
    if (YdPlaybackEnv::instance()->deviceLoginMode())
        m_btnMode->hide();
    connect(m_btnMode, &QPushButton::clicked, this, [this] { setRecordMode(!m_search->remoteMode()); });
    connect(m_play, &BasicPlaybackPlay::calendarEnabled, m_calendar, &QWidget::setEnabled);
    // State 2 is playing, 0 is stopped and 1 covers paused and changed speeds. The icon shows
    // Pause for state 2 alone.
    connect(m_play, &BasicPlaybackPlay::playButtonState, this, [this](int state) {
        setPlayButtonState(state == 2, state);
        // A full stop forgets the speed: the next faster step is 6 again, the next slower one 4,
        // and both the icon and the panel go back to 5, the normal step.
        if (state == 0) {
            m_fast = 6;
            m_slow = 4;
            setSpeedIcon(5);
            m_speedPanel->setSpeed(5);
        }
        updateControlStates();
    });
    connect(m_play, &BasicPlaybackPlay::soundReset, this, &widget_basic_playback::resetSound);
    connect(m_rows, &PlaybackTimeRows::SendChangePos, this, &widget_basic_playback::changePlayPos);
    connect(m_timeLine, &Widget_Playback_TimeCtrl::ResetVideoClipRequest, this,
            &widget_basic_playback::resetVideoClipRespone);
    // The signal names a channel, so the windows are searched for it. The test for null matters: a
    // window without a channel would otherwise match a null one.
    connect(m_videos, &Widget_Playback_Videos::setScale, this, [this](ydChannelData *ch) {
        for (Widget_Playback_Video *w : m_windows)
            if (ch && w->getChannel() == ch)
                w->setProportion(m_scale);
    });
    connect(m_videos, &Widget_Playback_Videos::openFullscreenRequest, this, [this](bool on) { m_fullScreen = on; });
    connect(m_videos, &Widget_Playback_Videos::exitFullscreen, this, [this] {
        m_fullScreen = false;
        m_videoStack->setCurrentWidget(m_videos);
    });
    connect(m_videos, &Widget_Playback_Videos::onVideoPlayStateChange, this,
            &widget_basic_playback::onVideoPlayStateChange);
    connect(m_videos, &Widget_Playback_Videos::openFisheyeRequest, this, [this] {
        m_hover->hideHoverBar();
        onBtnFisheyeClicked();
    });
    connect(m_speedPanel, &Widget_Playback_PlayControl::updatePlaySpeed, this,
            &widget_basic_playback::updatePlaySpeed);
    connect(m_volume, &YdVolumeWidget::setVolumeReq, this, &widget_basic_playback::setVolumeResp);
    connect(m_volume, &YdVolumeWidget::SoundControlReq, this, &widget_basic_playback::setSoundResp);
    // A click on the Sound button while the panel is open closes the popup first and reaches the
    // button afterwards. With the cursor on the button the flag stays true, so onBtnSoundClicked
    // takes the click as a wish to close and does not open the panel again. The button's geometry
    // is relative to the control bar, hence the mapping through it.
    connect(m_volume, &YdVolumeWidget::volumepageclose, this, [this] {
        const QRect r(m_controlBar->mapToGlobal(m_buttons[Sound]->geometry().topLeft()), m_buttons[Sound]->size());
        if (!r.contains(QCursor::pos()))
            m_volumeShown = false;
    });
    // A tab with fewer than five windows has no layout menu, so the pointer can be null here.
    if (m_layoutMenu)
        connect(m_layoutMenu, &YdVideoScreenLayoutMenu::currentIndexChanged, this,
                &widget_basic_playback::layoutMenuResponse);
    connect(m_switchScale, &YdSwitchScale::switchScale, this, &widget_basic_playback::OnSwitchScaleChange);
    // The marked days depend on the stream type as well as on the month shown, so a change of
    // either asks for the month again.
    connect(m_options, &Widget_Playback_SearchConfig::SwitchstreamType, this,
            &widget_basic_playback::searchCalendarRecFilesByMonth);
    connect(m_calendar, &YdCalendar::monthChanged, this, &widget_basic_playback::searchCalendarRecFilesByMonth);
}

widget_basic_playback::~widget_basic_playback()
{
    // The sessions close before the windows and rows go.
    m_play->stopAll();
    // Requests still under way are dropped once nothing plays, before the rows that their answers
    // would fill are released.
    m_search->clearSearchRequests();
    // The rows' holds on the device layer's record copies end with the tab
    // (a closed page would keep them until the device logs out).
    for (Widget_Playback_Video *w : m_windows)
        playbackrecords::releaseSegments(m_rows->recordList(w->windowIndex()));
    // Both were created without a parent, so Qt does not delete them with the tab. The menu is
    // null in a tab with fewer than five windows, which delete accepts.
    delete m_layoutMenu;
    delete m_switchScale;
    // The picker's frame is hidden as the tab's children go, after the
    // windows its hide reaches for.
    delete m_fisheyeDialog;
}

void widget_basic_playback::setIcon(YdClientSvgPushBtn *b, const QString &name)
{
    b->setImage(imagePath(name), QString(), 4, 2);
    // The name is kept on the button beside the rendered picture, because the picture itself does
    // not tell which icon it was made from.
    b->setProperty("iconName", name);
}

void widget_basic_playback::toast(int textId) { YdPlaybackEnv::instance()->showMessage(languageText(textId), false); }

void widget_basic_playback::buildForm()
{
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    // Left: the side bar with the tree, the calendar and the search buttons.
    auto *side = new YdDockSideBar(this);
    auto *stack = new QStackedWidget;
    stack->setMinimumWidth(260);
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *layoutLeft = new QFrame(page);
    layoutLeft->setObjectName(QStringLiteral("m_pLayoutLeft"));
    layoutLeft->setFixedWidth(270);
    pageLayout->addWidget(layoutLeft);
    auto *leftLayout = new QVBoxLayout(layoutLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_filter = new ydBaseLineEdit(layoutLeft);
    m_filter->setObjectName(QStringLiteral("m_fiterChannel"));
    m_filter->setMinimumHeight(35);
    m_filter->setPlaceholderText(languageText(kTabTextSearch));
    m_filter->setClearButtonEnabled(true);
    QAction *find = m_filter->addAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))), QLineEdit::TrailingPosition);
    connect(m_filter, &QLineEdit::textChanged, this, &widget_basic_playback::filterOrg);
    // The icon runs the filter again with unchanged text, which textChanged would not do. It
    // brings the tree back to the matches after rows were opened or closed by hand.
    connect(find, &QAction::triggered, this, [this] { filterOrg(m_filter->text()); });
    leftLayout->addWidget(m_filter);
    m_leftFrame = new QFrame(layoutLeft);
    m_leftFrame->setObjectName(QStringLiteral("m_pLeftFrame"));
    m_leftFrame->setMaximumWidth(270);
    leftLayout->addWidget(m_leftFrame, 1);
    auto *frameLayout = new QVBoxLayout(m_leftFrame);
    m_calendar = new YdCalendar(QDate::currentDate(), m_leftFrame);
    m_calendar->setObjectName(QStringLiteral("m_widDate"));
    m_calendar->useDarkPanelColours();
    frameLayout->addWidget(m_calendar);
    auto *configRow = new QHBoxLayout;
    m_searchConfigLabel = new QLabel(languageText(kTabTextSearchOptions), m_leftFrame);
    m_btnSearchConfig = new QPushButton(m_leftFrame);
    m_btnSearchConfig->setObjectName(QStringLiteral("tablebtn"));
    m_btnSearchConfig->setMinimumHeight(35);
    m_btnSearchConfig->setIconSize(QSize(20, 20));
    m_btnSearchConfig->setIcon(QIcon(imagePath(QStringLiteral("playback/FilterBtn"))));
    m_btnSearchConfig->setToolTip(languageText(kTabTextSearchOptions));
    configRow->addWidget(m_searchConfigLabel);
    configRow->addWidget(m_btnSearchConfig);
    frameLayout->addLayout(configRow);
    auto *searchRow = new QHBoxLayout;
    // Device recordings or this client's own: the button shows the source searched now.
    m_btnMode = new YdClientSvgPushBtn(m_leftFrame);
    m_btnMode->setObjectName(QStringLiteral("m_PlayBackMode"));
    m_btnMode->setFixedSize(36, 36);
    m_btnMode->setIconSize(QSize(30, 30));
    searchRow->addWidget(m_btnMode);
    m_btnSearch = new QPushButton(languageText(kTabTextSearch), m_leftFrame);
    m_btnSearch->setObjectName(QStringLiteral("tablebtn"));
    m_btnSearch->setMinimumHeight(35);
    m_btnSearch->setIconSize(QSize(20, 20));
    m_btnSearch->setIcon(QIcon(imagePath(QStringLiteral("playback/SearchBtn"))));
    searchRow->addWidget(m_btnSearch);
    frameLayout->addLayout(searchRow);
    stack->addWidget(page);
    side->setContentWidget(stack);
    grid->addWidget(side, 0, 0);

    // Right: the grid, the control bar and the time line.
    auto *right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("m_pLayoutRight"));
    m_videoStack = new QStackedWidget(this);
    m_videoStack->setObjectName(QStringLiteral("m_pVideosStackedWidget"));
    m_videos = new Widget_Playback_Videos(this);
    m_videoStack->addWidget(m_videos);
    m_videoStack->setCurrentWidget(m_videos);
    right->addWidget(m_videoStack, 1);
    m_controlBar = new QFrame(this);
    m_controlBar->setObjectName(QStringLiteral("m_pControlBar"));
    m_controlBar->setFixedHeight(60);
    m_controlBar->setFrameShape(QFrame::StyledPanel);
    m_controlBar->setFrameShadow(QFrame::Raised);
    m_controlBar->setAutoFillBackground(true);
    right->addWidget(m_controlBar);
    // This has to run before the layout menu is decided on further down, since that step hides an
    // entry of m_buttons when there is no menu.
    buildControlBar();
    m_timeLine = new Widget_Playback_TimeCtrl;
    // The rows wrap the time line and are what the windows, the grid and both helpers work with.
    // They keep the records and the searched day, found by window index.
    m_rows = new PlaybackTimeLineRows(m_timeLine, this);
    auto *timeBox = new QVBoxLayout;
    timeBox->addSpacing(10);
    timeBox->addWidget(m_timeLine);
    right->addLayout(timeBox);
    grid->addLayout(right, 0, 1);
    grid->setColumnStretch(1, 1);

    // Pop-ups and helpers.
    // Device-login mode may ask for the compact panel; it then sits in the
    // left panel instead of popping up.
    m_options = YdPlaybackEnv::instance()->deviceLoginMode() ? createSearchConfig(this)
                                                             : new Widget_Playback_Option(this);
    // The factory decides which panel it returns, so its type is tested instead of the mode. The
    // compact panel must not become a popup, because buildLoginChannelBoxes puts it into the left
    // frame later.
    m_optionsInPanel = qobject_cast<Widget_Playback_Optionl *>(m_options) != nullptr;
    if (!m_optionsInPanel)
        m_options->setWindowFlags(Qt::Popup);
    m_options->setPageMode(0);
    m_options->hide();
    // The panel opens 7 pixels to the right of the button and ends 85 pixels below the button's
    // top edge. With the button at (300, 700) and 40 wide, and a panel 400 high, it is moved to
    // (347, 385) and its lower edge is at 785.
    connect(m_btnSearchConfig, &QPushButton::clicked, this, [this] {
        const QPoint at = m_leftFrame->mapToGlobal(m_btnSearchConfig->pos());
        m_options->move(at.x() + m_btnSearchConfig->width() + 7, at.y() - m_options->height() + 85);
        m_options->show();
    });
    connect(m_btnSearch, &QPushButton::clicked, this, &widget_basic_playback::searchRecFilesByDay);
    m_hover = new Widget_Playback_Controlbar(m_videos);
    m_hover->setVideoArea(m_videos);
    m_hover->hide();
    // The fisheye picker, in a frame of its own that stays on top.
    m_fisheye = new YdFisheyeModeWidget(nullptr);
    m_fisheyeDialog = new Dialog_Base(m_fisheye, languageText(kTabTextFisheye), this);
    m_fisheyeDialog->setWindowFlags(m_fisheyeDialog->windowFlags() | Qt::WindowStaysOnTopHint);
    m_fisheyeDialog->move(600, 300);
    m_fisheyeDialog->hide();
    // The mode goes to the window that is current when the user picks it, which may differ from
    // the one for which the picker was opened.
    connect(m_fisheye, &YdFisheyeModeWidget::setFisheyeModeReq, this, [this](FISHEYE_COMB_TYPE_E mode) {
        if (m_current)
            m_current->setFisheyeMode(uint(mode));
    });
    // The current window can change while the picker is open, so the flag may be set on more than
    // one window; it is cleared on the whole list.
    connect(m_fisheye, &YdFisheyeModeWidget::hideFisheye, this, [this] {
        for (Widget_Playback_Video *w : m_windows)
            w->m_fisheyeDialog = false;
    });
    connect(m_hover, &Widget_Playback_Controlbar::setHideFisheye, this, [this] {
        m_fisheyeDialog->hide();
        for (Widget_Playback_Video *w : m_windows)
            w->m_fisheyeDialog = false;
    });
    m_speedPanel = new Widget_Playback_PlayControl(this);
    m_speedPanel->setWindowFlags(Qt::Popup);
    m_speedPanel->hide();
    m_volume = new YdVolumeWidget(this);
    m_volume->setWindowFlags(Qt::Popup);
    m_volume->hide();
    m_layouts = new YdVideoScreenLayoutManager(this);
    // The grid controller gets the address of m_current, as the windows do in makeWindows. They
    // share this one pointer, and no method here assigns it. It can therefore change between two
    // signals and can be null, which is why the handlers test it before use.
    m_grid = new PlaybackGridController(m_videos, this, &m_current, m_layouts, this);
    // With four windows or fewer the menu is not made and its button is hidden; m_layoutMenu then
    // stays null and the handlers that use it check for that.
    if (m_maxWindows >= 5) {
        m_layoutMenu = new YdVideoScreenLayoutMenu(nullptr);
        m_layoutMenu->setMaxWindowNum(m_maxWindows);
        m_layoutMenu->hide();
    } else {
        m_buttons[LayoutMenu]->hide();
    }
    m_switchScale = new YdSwitchScale(nullptr);
    m_switchScale->hide();
}

void widget_basic_playback::buildControlBar()
{
    auto *row = new QHBoxLayout(m_controlBar);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    for (const tab_ButtonRow &b : tab_kButtons) {
        auto *btn = new YdClientSvgPushBtn(m_controlBar);
        btn->setObjectName(QLatin1String(b.name));
        btn->setFixedSize(48, 48);
        // This comparison relies on the order of the Button enum: ids before Fisheye get the
        // smaller picture. A new enum value has to be placed with that in mind.
        btn->setIconSize(b.id < Fisheye ? QSize(30, 30) : QSize(32, 32));
        setIcon(btn, QLatin1String(b.icon));
        btn->setToolTip(languageText(b.tip));
        m_buttons[b.id] = btn;
        // The stretch before Fisheye and the one after the last button share the free width, so
        // the first group stays at the left edge and the second stands between the two stretches.
        if (b.id == Fisheye)
            row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        row->addWidget(btn);
    }
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // These three names repeat the pictures the table has just set, so that the remembered names
    // and the buttons agree from the start.
    m_clipIcon = QStringLiteral("playback/Cut");
    m_playIcon = QStringLiteral("playback/Play");
    m_speedIcon = QStringLiteral("playback/faster_nor");
    // A checkable button has already flipped its checked state when clicked is emitted.
    // onSyncToggled relies on that and has to set the state back when it refuses the change.
    m_buttons[PlaySynchronize]->setCheckable(true);
    m_buttons[Fisheye]->hide();
    m_buttons[PlayControl]->hide();
    const bool loginMode = YdPlaybackEnv::instance()->deviceLoginMode();
    // Device-login mode replaces the three separate speed buttons with the one that opens the
    // speed panel. updateControlStates still enables and disables both kinds; being hidden is what
    // keeps the unused ones out of reach.
    if (loginMode) {
        m_buttons[Reverse]->hide();
        m_buttons[Slower]->hide();
        m_buttons[Faster]->hide();
        m_buttons[PlayControl]->show();
    }
    connect(m_buttons[Play], &QPushButton::clicked, this, &widget_basic_playback::playOrPause);
    connect(m_buttons[Stop], &QPushButton::clicked, this, &widget_basic_playback::stopAll);
    connect(m_buttons[FullScreenButton], &QPushButton::clicked, this, &widget_basic_playback::FullScreen);
    connect(m_buttons[Sound], &QPushButton::clicked, this, &widget_basic_playback::onBtnSoundClicked);
    connect(m_buttons[Download], &QPushButton::clicked, this, &widget_basic_playback::onBtnDownloadClicked);
    connect(m_buttons[ClipVideo], &QPushButton::clicked, this, &widget_basic_playback::onBtnClipVideoClicked);
    connect(m_buttons[PlaySingle], &QPushButton::clicked, this, &widget_basic_playback::onBtnPlaySingleClicked);
    connect(m_buttons[PlayControl], &QPushButton::clicked, this, [this] {
        m_speedPanel->move(m_buttons[PlayControl]->mapToGlobal(QPoint(0, m_buttons[PlayControl]->height() + 5)));
        m_speedPanel->show();
    });
    connect(m_buttons[Reverse], &QPushButton::clicked, this, &widget_basic_playback::reverseVideo);
    connect(m_buttons[Faster], &QPushButton::clicked, this, &widget_basic_playback::fasterVideo);
    connect(m_buttons[Slower], &QPushButton::clicked, this, &widget_basic_playback::slowerVideo);
    // The panel is placed above the button with their right edges in line. adjustSize comes first
    // because the position is worked out from the panel's width and height, which are not settled
    // before it has been laid out.
    connect(m_buttons[SwitchScale], &QPushButton::clicked, this, [this] {
        const QPoint topRight = m_buttons[SwitchScale]->mapToGlobal(QPoint(m_buttons[SwitchScale]->width(), 0));
        m_switchScale->adjustSize();
        m_switchScale->move(topRight.x() - m_switchScale->width(), topRight.y() - m_switchScale->height());
        m_switchScale->show();
    });
    connect(m_buttons[PlaySynchronize], &QPushButton::clicked, this, &widget_basic_playback::onSyncToggled);
    connect(m_buttons[LayoutMenu], &QPushButton::clicked, this, [this] {
        if (!m_layoutMenu)
            return;
        const QPoint at = m_buttons[LayoutMenu]->mapToGlobal(QPoint(0, 0));
        m_layoutMenu->move(at.x() - m_layoutMenu->width(), at.y() - 150);
        m_layoutMenu->show();
    });
}

// Makes the largest number of windows once; a layout change later only arranges them. The grid,
// the search and the play helper get the same list and the same rows, so a window index means the
// same in all of them.
void widget_basic_playback::makeWindows()
{
    QList<Widget_Playback_Video *> list;
    for (int i = 0; i < m_maxWindows; ++i) {
        auto *w = new PlaybackTabVideo(this, &m_current);
        // The index runs from 0 and is the key to the window's row of records. Rows are looked up
        // by it and not by the place in m_windows, since followGridOrder can change that order.
        w->setWindowIndex(i);
        w->setTimeCtrl(m_rows);
        // The hover bar watches the events of the windows, so it must exist before this loop runs.
        w->installEventFilter(m_hover);
        connectWindow(w);
        m_windows << w;
        list << w;
    }
    m_grid->setWindows(list);
    m_grid->setTimeRows(m_rows);
    m_search->setWindows(list);
    m_search->setTimeRows(m_rows);
    m_play->setWindows(list);
    m_play->setTimeRows(m_rows);
}

void widget_basic_playback::followGridOrder()
{
    // One list of windows for every road: the first shown window is the
    // first searched and the one whose device a synchronous session takes.
    const QList<Widget_Playback_Video *> order = m_grid->windows();
    // The grid hands out base class pointers. The cast is valid because makeWindows put nothing
    // but PlaybackTabVideo objects into the grid.
    QList<PlaybackTabVideo *> windows;
    for (Widget_Playback_Video *w : order)
        windows << static_cast<PlaybackTabVideo *>(w);
    m_windows = windows;
    m_search->setWindows(order);
    m_play->setWindows(order);
}

// Wires one window to the tab and its helpers. makeWindows calls it once for a window; a second
// call would double the connections, and handlers that toggle something would then undo
// themselves.
void widget_basic_playback::connectWindow(PlaybackTabVideo *w)
{
    connect(this, &widget_basic_playback::updateSyncSpeed, w, &Widget_Playback_Video::setSyncPlaySpeed);
    connect(this, &widget_basic_playback::resetTimeCtrlBarRequest, w, &Widget_Playback_Video::resetTimeCtrlBarRespone);
    connect(w, &Widget_Playback_Video::repairFileFinish, m_search, &BasicPlaybackSearch::localRowsRebuilt);
    connect(w, &Widget_Playback_Video::openDragDev, this, &widget_basic_playback::openDragDevResp);
    connect(w, &Widget_Playback_Video::mouseDoubleClickSignal, this, &widget_basic_playback::mouseDoubleRes);
    connect(w, &Widget_Playback_Video::changeFramPosition, m_grid, &PlaybackGridController::changeFramPositionRsp);
    // The search and play roads take the swapped order too (connected after the grid's).
    connect(w, &Widget_Playback_Video::changeFramPosition, this, &widget_basic_playback::followGridOrder);
    connect(w, qOverload<ydChannelData *, QWidget *, bool>(&Widget_Playback_Video::searhRequest), this,
            &widget_basic_playback::searchResponseByDrag);
    connect(w, &Widget_Playback_Video::curIndexChanged, this, &widget_basic_playback::curIndexChangedRes);
    connect(w, &Widget_Playback_Video::updateVideoSpeed, this, &widget_basic_playback::updateSpeed);
    connect(w, &Widget_Playback_Video::AddTagSig, this, [this] { window()->activateWindow(); });
    // A window reports that region capture (1) or zoom (2) has to be shown as off, and the hover
    // bar's button follows. The bar may have no such button at the moment, so the pointer is
    // tested first.
    connect(w, &Widget_Playback_Video::sendSetScreenShotorZoom, this, [this](int which) {
        if (which == 1 && m_hover->regionCaptureButton())
            m_hover->regionCaptureButton()->setBtnChecked(false);
        else if (which == 2 && m_hover->zoomButton())
            m_hover->zoomButton()->setBtnChecked(false);
    });
    connect(w, &Widget_Playback_Video::updateVideoRecord, this, [this](bool on) {
        if (m_fullScreen)
            m_hover->setRecordIcon(on);
    });
    // The switch goes through click so that onSyncToggled does its whole work. It has to come
    // before the button is disabled, since Qt ignores click on a disabled button.
    connect(w, &Widget_Playback_Video::exceedDay, this, [this] {
        if (m_sync)
            m_buttons[PlaySynchronize]->click();
        m_buttons[PlaySynchronize]->setEnabled(false);
    });
    connect(w, &Widget_Playback_Video::updatePbPlayState, this, &widget_basic_playback::updatePbPlayState);
    // A recording that ran to its end and one taken over by another client are treated alike:
    // windowPlayEnded looks at what is still open and not at the reason.
    connect(w, &Widget_Playback_Video::curWndPlayFileEnd, this, &widget_basic_playback::windowPlayEnded);
    connect(w, &Widget_Playback_Video::otherClientPbNow, this, &widget_basic_playback::windowPlayEnded);
    // True resumes normal play. False first brings the speed back to step 5 and then pauses, in
    // this order because a speed command after the pause would start the picture again. In
    // synchronous mode the session gets both commands; otherwise the current window gets the speed
    // and the pause goes to the whole list.
    connect(w, &Widget_Playback_Video::pauseOrStartPreview, this, [this](bool start) {
        if (start) {
            resumeNormal();
            return;
        }
        if (m_sync) {
            resumeNormal();
            setSpeedIcon(5);
        } else if (m_current) {
            m_current->setSpeed(5);
            setPlayButtonState(true, 1);
            setSpeedIcon(m_current->m_speedStep);
        }
        pauseAll(QStringLiteral("pause"));
    });
    connect(w, &Widget_Playback_Video::openFisheye, this, &widget_basic_playback::onBtnFisheyeClicked);
}

void widget_basic_playback::buildLeftPanel()
{
    // buildForm gave this frame a QVBoxLayout, which makes the cast valid. It already holds the
    // calendar, the option row and the search row, so what is added on top must be inserted at 0.
    auto *frameLayout = static_cast<QVBoxLayout *>(m_leftFrame->layout());
    // In this mode the channels come from the login device as check boxes; no tree, proxy or
    // delegate is made. m_tree and m_proxy stay unset, and the methods that use them test for
    // that.
    if (YdPlaybackEnv::instance()->deviceLoginMode()) {
        buildLoginChannelBoxes();
        return;
    }
    if (!m_model) {
        m_filter->hide();
        return;
    }
    m_tree = new YdTreeView(m_leftFrame);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setIconSize(QSize(24, 24));
    m_tree->setChannelDragEnabled(true);
    m_tree->setDeviceDragEnabled(true);
    m_tree->setMouseTracking(true);
    m_tree->header()->setStretchLastSection(true);
    m_tree->header()->hide();
    m_proxy = new ydTreeModelProxy(true, this);
    m_proxy->setFilterMode(playbackTreeFilterMode());
    m_proxy->setDynamicSortFilter(true);
    m_proxy->setSourceModel(m_model);
    m_tree->setModel(m_proxy);
    m_tree->setProxyModel(m_proxy);
    m_delegate = new YdPlayBackModelDelege(1, this);
    m_delegate->setProxyModel(m_proxy);
    m_tree->setItemDelegate(m_delegate);
    auto *box = new QVBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_tree, 1);
    frameLayout->insertLayout(0, box, 1);
    connect(m_model, &ydTreeModel::SendCkBoxChangeToPB, this, &widget_basic_playback::onTreeCheck);
    // The view speaks in proxy indexes, while the item type and the internal pointer belong to the
    // source model, so the index is mapped before either is read.
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        const QModelIndex source = m_proxy->mapToSource(index);
        if (ydTreeModel::itemTypeOf(source) != YdItemType::Channel)
            return;
        // The internal pointer is read as the base ydItemData first and then cast down to the
        // channel. Going from the void pointer straight to the derived class would be wrong if the
        // base did not lie at its start.
        auto *ch = static_cast<ydChannelData *>(static_cast<ydItemData *>(source.internalPointer()));
        for (Widget_Playback_Video *w : m_windows)
            if (ch && w->getChannel() == ch) {
                w->setSelected(true);
                return;
            }
    });
    // A double click opens or closes a group or device row and does nothing on a channel. The type
    // is read from the source index, but the expanded state is the view's own and takes the proxy
    // index.
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        const int type = ydTreeModel::itemTypeOf(m_proxy->mapToSource(index));
        if (type == YdItemType::Channel)
            return;
        m_tree->setExpanded(index, !m_tree->isExpanded(index));
    });
}

void widget_basic_playback::filterOrg(const QString &text)
{
    // There is no proxy in device-login mode or when the tab was made without a tree.
    if (!m_proxy)
        return;
    // FixedString takes the text literally, so a dot, bracket or star in a channel name can be
    // typed without being read as a pattern.
    m_proxy->setSearchExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    m_proxy->update();
    // Everything is closed first so that the branches opened for the previous text do not stay
    // open beside the new matches.
    m_tree->collapseAll();
    // The keys are source indexes and are mapped to the proxy before the view gets them. Of the
    // hits, those with the value 1 or 3 have their rows opened.
    const QMap<QModelIndex, int> found = m_proxy->findChannelsByName(text);
    for (auto it = found.begin(); it != found.end(); ++it)
        if (it.value() == 1 || it.value() == 3)
            openTreeRows(m_tree, m_proxy->mapFromSource(it.key()), 0);
}

// ---- grid ----------------------------------------------------------------------------------

QList<Widget_Playback_Video *> widget_basic_playback::windows() const { return m_grid->windows(); }

int widget_basic_playback::layoutIndex() const { return m_grid->layoutIndex(); }

void widget_basic_playback::applyLayout(int index) { m_grid->applyLayout(index); }

void widget_basic_playback::mouseDoubleRes()
{
    // The grid changes its layout first, because the layout index read further down has to be the
    // new one: it tells switchStream whether layout 0 is now shown.
    m_grid->mouseDoubleRes();
    // Only that build switches streams: elsewhere a double click leaves a
    // search under way with the options it started with.
    if (!m_current || !YdPlaybackEnv::instance()->buildOption(PlaybackBuildOption::SingleWindowMainStream))
        return;
    prepareSearch();
    m_search->switchStream(m_current, m_grid->layoutIndex() == 0);
}

void widget_basic_playback::layoutMenuResponse(int index)
{
    applyLayout(index);
    if (m_layoutMenu && m_layoutMenu->isVisible())
        m_layoutMenu->hide();
}

void widget_basic_playback::FullScreen()
{
    // The flag is worked out before the toggle, since isFullScreenMode still gives the state being
    // left. The window record handler reads it to decide whether the hover bar's icon follows.
    m_fullScreen = !m_videos->isFullScreenMode();
    m_videos->toggleFullScreen();
}

void widget_basic_playback::OnSwitchScaleChange(int index)
{
    // The scale is kept for windows that start later: playAll, playDroppedChannel and
    // changePlayPos hand it on. Windows without a channel are skipped here and get it then.
    m_scale = index;
    m_play->setProportion(index);
    for (Widget_Playback_Video *w : m_windows) {
        if (!w->getChannel())
            continue;
        // An active zoom is ended before the proportion changes. The call is a toggle, so it is
        // made only when zoom is on in an open window; otherwise it would switch zoom on.
        if (w->m_zoom && w->m_open)
            w->OpenOrCloseZoom();
        w->setProportion(index);
    }
    m_switchScale->hide();
}

// ---- search road ---------------------------------------------------------------------------

QList<ydChannelData *> widget_basic_playback::chosenChannels() const
{
    // The one place that decides where the choice of channels comes from: the check boxes in
    // device-login mode, the tree's selection otherwise, and an empty list when there is no tree.
    // The searches read it through prepareSearch.
    if (YdPlaybackEnv::instance()->deviceLoginMode()) {
        QList<ydChannelData *> out;
        for (const auto &b : m_loginBoxes)
            if (b.first->isChecked())
                out << b.second;
        return out;
    }
    return m_model ? m_model->playbackSelection(false) : QList<ydChannelData *>();
}

void widget_basic_playback::buildLoginChannelBoxes()
{
    auto *frameLayout = static_cast<QVBoxLayout *>(m_leftFrame->layout());
    m_filter->hide();
    if (m_optionsInPanel) {
        frameLayout->addSpacing(5);
        // setParent takes the panel out of the tab's own area and leaves it hidden, so show is
        // needed once it is in the layout. Position 1 is right below the calendar, which is still
        // first here; the channel list goes above both later.
        m_options->setParent(m_leftFrame);
        frameLayout->insertWidget(1, m_options);
        m_options->show();
        m_searchConfigLabel->hide();
        m_btnSearchConfig->hide();
    }
    // One box per channel of the login device, two to a row.
    auto *frame = new QFrame;
    yd::playback::skinLoginChannelFrame(frame);
    auto *column = new QVBoxLayout(frame);
    column->setSpacing(0);
    column->setContentsMargins(5, 3, 0, 0);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    column->addLayout(grid);
    column->addStretch();
    const QList<ydChannelData *> channels = YdPlaybackEnv::instance()->loginDeviceChannels();
    // Box i goes to row i / 2 and column i % 2: the fourth channel (i = 3) stands in row 1, column
    // 1, and the fifth (i = 4) starts row 2.
    for (int i = 0; i < channels.size(); ++i) {
        auto *box = new QCheckBox(channels.at(i)->name(), frame);
        box->setAttribute(Qt::WA_LayoutUsesWidgetRect);
        grid->addWidget(box, i / 2, i % 2);
        // The pair ties the box to its channel. chosenChannels and the click handler both search
        // this list, so a box that is not in it would have no effect.
        m_loginBoxes.append({box, channels.at(i)});
        // clicked is used and not toggled, because clicked comes from the user alone. The handler
        // may untick the box itself, and with toggled that would call it again.
        connect(box, &QCheckBox::clicked, this, [this, box] { onLoginChannelBoxClicked(box); });
    }
    auto *scroll = new QScrollArea(m_leftFrame);
    scroll->setObjectName(QStringLiteral("m_loginChannels"));
    scroll->setWidget(frame);
    scroll->setWidgetResizable(true);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    frameLayout->insertWidget(0, scroll, 1);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addSpacing(10);
    frameLayout->addStretch();
}

void widget_basic_playback::onLoginChannelBoxClicked(QCheckBox *box)
{
    // The box has already changed when the handler runs, so the count includes it.
    int checked = 0;
    ydChannelData *channel = nullptr;
    for (const auto &b : m_loginBoxes) {
        checked += b.first->isChecked();
        if (b.first == box)
            channel = b.second;
    }
    if (!channel)
        return;
    // With four windows the fifth tick makes checked 5, the box is cleared and the method returns
    // before the channel's check state or a search is touched. Nothing else has to be undone.
    if (checked > m_maxWindows) {
        box->setChecked(false);
        toast(kTabToastTooMany);
        return;
    }
    // The channel's own state is kept in step with the box, in the values of Qt::CheckState: 2 for
    // checked and 0 for unchecked.
    channel->setCheckState(YdCheckRole::Playback, box->isChecked() ? 2 : 0);
    // This follows the tick test because it reads the boxes again through chosenChannels; run
    // earlier, it could hand over a channel that is then refused.
    prepareSearch();
    m_search->searchRecFilesByMonth(channel, true, box->isChecked());
}

// Copies the options, dates, chosen channels and sync mode from the widgets into the search
// helper. The roads that start a search call it first, since the helper works with what it was
// last given and does not look at the widgets.
void widget_basic_playback::prepareSearch()
{
    // A new search cancels the plan of openChannels to play the device once found; otherwise the
    // answer to an unrelated search could start playback. openChannels therefore sets the flag
    // after its own call of this method.
    m_playDeviceWhenFound = false;
    BasicPlaybackSearch::Options o;
    o.recordType = quint32(m_options->recordTypeBits(false));
    o.cameraRecordType = quint32(m_options->recordTypeBits(true));
    o.recordTypeEx = tab_jsonArrayOf(m_options->recordTypeEx());
    o.recordTypeArr = tab_jsonArrayOf(m_options->recordTypeArr());
    o.beginTime = parseTime(m_options->beginTimeText(), QStringLiteral("hh:mm:ss"));
    o.endTime = parseTime(m_options->endTimeText(), QStringLiteral("hh:mm:ss"));
    // A time text that cannot be read widens the search: a bad begin becomes 00:00:00 and a bad
    // end 23:59:59, so with both unreadable the whole day is searched.
    if (!o.beginTime.isValid())
        o.beginTime = QTime(0, 0, 0);
    if (!o.endTime.isValid())
        o.endTime = QTime(23, 59, 59);
    // The panel is asked for the stream as text, and anything other than exactly "sub stream"
    // counts as not being the sub stream. The two flags come from the two answers of the same
    // method.
    o.subStream = m_options->streamTypeText(true) == QLatin1String("sub stream");
    o.subStreamWithoutPaging = m_options->streamTypeText(false) == QLatin1String("sub stream");
    o.localKinds = m_options->recordTypeCodes();
    const RecordTypeSet types = m_options->localRecordTypeMask();
    o.localTypes = {{types.low, types.high}};
    m_search->setOptions(o);
    // The selected day and the month on display are separate: the user can turn the calendar's
    // pages without choosing another day.
    m_search->setSelectedDate(m_calendar->selectedDate());
    m_search->setCurrentMonth(m_calendar->currentDate());
    // The first and last day the calendar shows are passed on as well, as the page need not match
    // one Gregorian month.
    QDate shownFirst, shownLast;
    m_calendar->monthRange(shownFirst, shownLast);
    m_search->setShownRange(shownFirst, shownLast);
    m_search->setChosenChannels(chosenChannels());
    m_search->setSyncMode(m_sync);
    // The play helper gets the same day as the search, so that playback does not use a day chosen
    // before.
    m_play->setSelectedDate(m_calendar->selectedDate());
}

void widget_basic_playback::syncCalendarMarks()
{
    // The marks are rebuilt from the search helper's list. Without the clearing, days of a channel
    // that is no longer chosen would stay marked.
    m_calendar->clearRecordMarks();
    for (const QDate &d : m_search->markedDays())
        m_calendar->markRecordDay(d);
}

void widget_basic_playback::searchCalendarRecFilesByMonth()
{
    prepareSearch();
    m_search->searchCalendarRecFilesByMonth();
}

void widget_basic_playback::refreshMarksIfLocal()
{
    // Device recordings keep their marks until the channels or the month
    // change; local ones change as this client records.
    if (!m_search->remoteMode())
        searchCalendarRecFilesByMonth();
}

void widget_basic_playback::showRecordMode()
{
    const bool remote = m_search->remoteMode();
    setIcon(m_btnMode, remote ? QStringLiteral("playback/PB_remote") : QStringLiteral("playback/PB_local"));
    m_btnMode->setToolTip(languageText(remote ? kTabTextRemoteMode : kTabTextLocalMode));
}

// Changes the source between device recordings and local files. What belongs to the old source is
// stopped, released and forgotten before the helpers learn the new mode, and the calendar is asked
// again at the end.
void widget_basic_playback::setRecordMode(bool remote)
{
    m_buttons[ClipVideo]->setVisible(remote);
    stopAll();
    for (Widget_Playback_Video *w : m_windows) {
        // The segments are released before the row is cleared, because the list is needed to find
        // what has to be given back.
        playbackrecords::releaseSegments(m_rows->recordList(w->windowIndex()));
        m_rows->clearRecords(w->windowIndex());
        w->setHasRecords(false);
        w->resetSource();
        w->setRecordMode(remote);
    }
    // Requests of the old source are dropped before the mode changes, so that their answers do not
    // fill rows meant for the new one.
    m_search->clearSearchRequests();
    m_search->setRemoteMode(remote);
    m_play->setRemoteMode(remote);
    showRecordMode();
    // A long or repaired recording of the old source may have disabled this button. Its rows are
    // gone now, so synchronous play may be chosen again.
    m_buttons[PlaySynchronize]->setEnabled(true);
    m_buttons[Reverse]->setVisible(remote && !YdPlaybackEnv::instance()->deviceLoginMode());
    // The local files are of the main stream only.
    m_options->setStreamTypeHidden(!remote);
    searchCalendarRecFilesByMonth();
    updateControlStates();
}

void widget_basic_playback::onTreeCheck(ydChannelData *channel)
{
    if (!channel)
        return;
    prepareSearch();
    // Whether the channel was ticked or unticked is read back from the selection, since the signal
    // carries only the channel.
    m_search->searchRecFilesByMonth(channel, true, chosenChannels().contains(channel));
}

void widget_basic_playback::searchRecFilesByDay()
{
    prepareSearch();
    m_search->searchRecFilesByDay();
    updateControlStates();
}

void widget_basic_playback::searchTimeOut() { m_search->searchTimeOut(); }

bool widget_basic_playback::uncheckDevice(qint64 deviceId)
{
    if (!m_model)
        return false;
    // chosenChannels returns a list of its own, so unticking channels inside the loop does not
    // disturb it. The result tells the caller whether at least one channel was unticked; without a
    // tree it is false.
    bool any = false;
    for (ydChannelData *ch : chosenChannels())
        if (ch->deviceId() == deviceId) {
            m_model->setData(m_model->indexOfItem(ch), 0, YdCheckRole::Playback);
            any = true;
        }
    return any;
}

void widget_basic_playback::openDragDevResp(ydGroupData *device)
{
    if (!device || !m_model)
        return;
    // A dropped device replaces the whole choice of channels, so it is refused while even one
    // window plays, before a tick is changed.
    if (anyOpen()) {
        toast(kTabToastWindowPlays);
        return;
    }
    DeviceIteminfo *d = device->device();
    if (!d)
        return;
    openChannels(m_model->channelsOfDeviceAll(quint64(d->m_id)));
}

void widget_basic_playback::openChannels(const QList<ydChannelData *> &channels)
{
    if (!m_model)
        return;
    // The old choice is cleared and at most the first four channels of the list are ticked: of
    // sixteen channels, those at 0 to 3. The month search comes after both loops because
    // prepareSearch reads the finished choice.
    for (ydChannelData *ch : chosenChannels())
        m_model->setData(m_model->indexOfItem(ch), 0, YdCheckRole::PlaybackQuiet);
    for (int i = 0; i < channels.size() && i < 4; ++i)
        m_model->setData(m_model->indexOfItem(channels.at(i)), 2, YdCheckRole::PlaybackQuiet);
    searchCalendarRecFilesByMonth();
    // The wait is ended by the month search's end: with no month search
    // under way (an ONVIF or unreachable device) nothing would end it.
    if (m_search->startedCount() > 0)
        emit basicStartDialog();
    // The answers come later: the device's channels play once their search
    // found something (the day's marks were just cleared for the month's).
    prepareSearch();
    // The flag is set after prepareSearch, which clears it, and before the search, which may
    // report its end while the call is still running.
    m_playDeviceWhenFound = true;
    // The search runs first and the flag is read afterwards. If nothing was started the result is
    // false; if the end was already reported, playFoundDevice has cleared the flag and it stays
    // cleared. It remains true only while an answer is still to come.
    m_playDeviceWhenFound = m_search->searchRecFilesByDay() && m_playDeviceWhenFound;
    updateControlStates();
}

void widget_basic_playback::playFoundDevice(bool found)
{
    if (!m_playDeviceWhenFound)
        return;
    // Cleared before anything else so that one drop plays once, even if further searches end
    // later.
    m_playDeviceWhenFound = false;
    // A window the user has opened in the meantime is left as it is, and the device does not start
    // over it.
    if (!found || anyOpen())
        return;
    playAll();
    applyLayout(1);
    toast(kTabToastDevicePlays);
}

void widget_basic_playback::searchResponseByDrag(ydChannelData *channel, QWidget *window, bool singleChannel)
{
    if (!channel || !m_model)
        return;
    // A search of another day than the one now chosen, whether or not it
    // found anything: the drop starts afresh.
    const QDate searched = m_rows->searchDate();
    // An invalid date means that no day was searched yet, and then there is nothing to throw away.
    // Otherwise the ticks, marks and rows of the old day go together, since rows of two days must
    // not stand side by side.
    if (searched.isValid() && searched != m_calendar->selectedDate()) {
        for (ydChannelData *ch : chosenChannels())
            m_model->setData(m_model->indexOfItem(ch), 0, YdCheckRole::PlaybackQuiet);
        m_calendar->clearRecordMarks();
        for (Widget_Playback_Video *w : m_windows) {
            playbackrecords::releaseSegments(m_rows->recordList(w->windowIndex()));
            m_rows->clearRecords(w->windowIndex());
            w->setHasRecords(false);
            w->resetSource();
        }
    }
    m_model->setData(m_model->indexOfItem(channel), 2, YdCheckRole::PlaybackQuiet);
    // A running session has its channels already and takes no further one, so the drop ends here
    // with a message.
    if (m_sync && m_play->syncSession()) {
        toast(kTabToastWindowPlays);
        return;
    }
    prepareSearch();
    m_search->searchRecFilesByMonth(channel, true, true);
    // The wait dialog is asked for only if a request is really under way, because it is the end of
    // a request that closes it.
    if (m_search->startedCount() > 0)
        emit basicStartDialog();
    auto *target = qobject_cast<Widget_Playback_Video *>(window);
    if (target && m_windows.contains(static_cast<PlaybackTabVideo *>(target))) {
        // A channel that already has a window is not searched for a second one. The calendar is
        // still brought up to date before leaving.
        for (Widget_Playback_Video *w : m_windows)
            if (w->getChannel() == channel) {
                m_calendar->setEnabled(!anyOpen());
                return;
            }
        // What the window shows is stopped before the search, as the answer will fill the window
        // and its row with the new channel.
        if (target->m_open)
            target->stop();
        prepareSearch();
        // Kept until the answer arrives: playDroppedChannel reads it to decide whether this window
        // may start the synchronous session.
        m_dropSingle = singleChannel;
        m_search->searchDropped(channel, target->windowIndex());
    }
    // The day can be changed only while nothing is open, because the rows on the time line belong
    // to the day that plays.
    m_calendar->setEnabled(!anyOpen());
}

void widget_basic_playback::playDroppedChannel(Widget_Playback_Video *w)
{
    // The window plays what its search found.
    w->m_sync = m_sync;
    // A window that is already open is not started again. If play fails the method leaves at once,
    // so the calendar stays usable and the buttons do not claim that something plays.
    if (!w->m_open && !w->play())
        return;
    w->setProportion(m_scale);
    m_calendar->setEnabled(false);
    // One channel dropped in sync mode: its session becomes the synchronous one.
    if (m_dropSingle && m_sync && !m_play->syncSession() && m_play->startSyncSession({w->m_session}, w->m_dev)) {
        // Reached when a single channel was dropped in synchronous mode, no session existed and
        // one could be started from this window's session. startSyncSession stands last in the
        // condition, so it is not called unless the rest holds. If it fails, the Play button keeps
        // its state.
        m_buttons[PlayControl]->setEnabled(true);
        setPlayButtonState(true, 2);
    } else if (!m_sync) {
        setPlayButtonState(true, 2);
    }
    updateControlStates();
}

// ---- play road -----------------------------------------------------------------------------

bool widget_basic_playback::anyOpen() const
{
    for (Widget_Playback_Video *w : m_windows)
        if (w->m_open)
            return true;
    return false;
}

bool widget_basic_playback::anyRowHasRecords() const
{
    // Looks at found records and not at open windows, so Play can be enabled before anything runs.
    for (Widget_Playback_Video *w : m_windows)
        if (m_rows->recordCount(w->windowIndex()) > 0)
            return true;
    return false;
}

Widget_Playback_Video *widget_basic_playback::windowOfIndex(int index) const
{
    // The window is searched by its number because its place in m_windows follows the grid. The
    // result is null when no window has that number.
    for (Widget_Playback_Video *w : m_windows)
        if (w->windowIndex() == index)
            return w;
    return nullptr;
}

bool widget_basic_playback::playAll()
{
    // The play helper keeps its own copies of the day, the current window and the scale, so they
    // are refreshed before it starts. The day comes from the calendar here, while changePlayPos
    // takes it from the rows.
    m_play->setSelectedDate(m_calendar->selectedDate());
    m_play->setCurrentWindow(m_current);
    m_play->setProportion(m_scale);
    const bool started = m_play->playAll();
    if (started && m_sync)
        m_buttons[PlayControl]->setEnabled(true);
    updateControlStates();
    return started;
}

void widget_basic_playback::stopAll()
{
    m_play->setCurrentWindow(m_current);
    m_play->stopAll();
    // Nothing runs at normal speed any more, so the mark set by resumeNormal must not reach the
    // next playback.
    m_normal = false;
    updateControlStates();
}

void widget_basic_playback::closeSync()
{
    m_play->setCurrentWindow(m_current);
    m_play->closeSync();
    updateControlStates();
}

void widget_basic_playback::stopAndClear(bool clear)
{
    m_play->setCurrentWindow(m_current);
    m_play->stopAndClear(clear);
    updateControlStates();
}

void widget_basic_playback::leaveTab(bool stop)
{
    m_play->setCurrentWindow(m_current);
    m_play->leaveTab(stop);
    // When the tab is left without a stop, playback goes on and the hover bar stays as it is.
    if (stop) {
        m_hover->rebuildHoverBar();
        // The picker steers a window of a tab no longer shown.
        m_fisheyeDialog->hide();
    }
    updateControlStates();
}

void widget_basic_playback::changePlayPos(const QTime &time, int windowIndex, bool mouse)
{
    // The time is one of the rows: it belongs to their day.
    m_play->setSelectedDate(rowsDay());
    m_play->setCurrentWindow(m_current);
    m_play->setProportion(m_scale);
    m_play->changePlayPos(time, windowIndex, mouse);
}

void widget_basic_playback::updatePbPlayState()
{
    // The day can be chosen again once the last window has stopped; until then the other windows
    // still need it.
    if (anyOpen())
        return;
    // A synchronous session does not end with its last window, so it is closed here.
    if (m_sync && m_play->syncSession())
        m_play->stopAll();
    m_calendar->setEnabled(true);
    // The last window stopped because its device went: the day marks it
    // came from are no longer to be trusted.
    m_calendar->clearRecordMarks();
    setPlayButtonState(false, 0);
    updateControlStates();
}

void widget_basic_playback::windowPlayEnded()
{
    // The end of the last window becomes a full stop, which also closes a synchronous session and
    // resets the speed mark. While others play, only the buttons are worked out again.
    if (!anyOpen())
        stopAll();
    else
        updateControlStates();
}

void widget_basic_playback::onVideoPlayStateChange(bool playing)
{
    if (playing) {
        m_calendar->setEnabled(false);
    } else if (!anyOpen()) {
        // With the last window closed the sound panel and the hover bar have nothing left to act
        // on, so they are reset along with freeing the calendar.
        m_calendar->setEnabled(true);
        resetSound();
        m_hover->hideHoverBar();
    }
    updateControlStates();
}

// ---- control bar ---------------------------------------------------------------------------

void widget_basic_playback::setPlayButtonState(bool playing, int state)
{
    // The picture and the state are set separately. playOrPause looks at m_playState alone: 0
    // starts, 2 pauses and other values resume normal play.
    m_playIcon = playing ? QStringLiteral("playback/Pause") : QStringLiteral("playback/Play");
    setIcon(m_buttons[Play], m_playIcon);
    m_buttons[Play]->setToolTip(languageText(playing ? 175 : 955));
    m_playState = state;
}

void widget_basic_playback::setSpeedIcon(int step)
{
    m_speedIcon = speedIcon(step);
    setIcon(m_buttons[PlayControl], m_speedIcon);
}

void widget_basic_playback::resetSound()
{
    m_volume->setVolumeState(false, 25, 0, 100);
    m_volume->hide();
    // The flag goes with the hidden panel; left true, the next click on Sound would be taken as
    // closing it.
    m_volumeShown = false;
    setIcon(m_buttons[Sound], QStringLiteral("playback/Mute"));
}

bool widget_basic_playback::mayDownload(const ydChannelData *channel) const
{
    return channel && YdPlaybackEnv::instance()->may(PlaybackRight::Download, channel);
}

void widget_basic_playback::updateControlStates()
{
    // Works out the buttons from the rows and windows as they are now and keeps no state of its
    // own, so it can be called after each change without harm. PlaySynchronize is not handled
    // here, because its state depends on earlier events.
    const bool records = anyRowHasRecords();
    m_buttons[Play]->setEnabled(records);
    m_buttons[Stop]->setEnabled(records);
    // In synchronous mode one open window is enough, since commands go to the session. Otherwise
    // the current window counts alone: with three windows playing and an empty one current, the
    // speed buttons are off.
    const bool playing = m_sync ? anyOpen() : (m_current && m_current->m_open);
    if (playing)
        m_volume->hide();
    for (Button b : {Sound, PlayControl, Faster, Slower})
        m_buttons[b]->setEnabled(playing);
    // These three act on a single window, which would fall out of step with the others in a
    // synchronous session.
    for (Button b : {Fisheye, PlaySingle, Reverse})
        m_buttons[b]->setEnabled(playing && !m_sync);
    // Downloading depends on the right for the current window's channel and not on playback, so it
    // is possible while the window is stopped.
    const bool download = m_current && mayDownload(m_current->getChannel());
    m_buttons[Download]->setEnabled(download);
    m_buttons[ClipVideo]->setEnabled(download);
}

void widget_basic_playback::leaveRegionCapture(Widget_Playback_Video *w)
{
    // The call is a toggle. The test makes this method one that can only end region capture, so
    // callers may use it on each window without looking first.
    if (w && w->m_screenShot)
        w->OpenOrCloseScreenShot();
}

void widget_basic_playback::playOrPause()
{
    switch (m_playState) {
    case 2:
        pauseAll(QStringLiteral("pause"));
        break;
    case 0:
        playAll();
        break;
    default:
        // Region capture works on a standing picture, so it is ended before the picture moves
        // again.
        for (Widget_Playback_Video *w : m_windows)
            leaveRegionCapture(w);
        resumeNormal();
        break;
    }
}

int widget_basic_playback::sendSyncCommand(const QString &command)
{
    // The command becomes compact JSON, such as {"operation type":"2 times faster"}. Callers take
    // 0 as success and a negative result as failure.
    return m_play->sendSyncPlayMode(
        QJsonDocument(QJsonObject{{QStringLiteral("operation type"), command}}).toJson(QJsonDocument::Compact));
}

int widget_basic_playback::sendSyncSpeed(bool faster)
{
    // The step is read from m_fast or m_slow, so callers set that member first. Faster accepts 6
    // to 9 and slower 1 to 4; another value returns -1 without sending anything, which callers see
    // as a failed command.
    const int step = faster ? m_fast : m_slow;
    if (faster ? (step < 6 || step > 9) : (step < 1 || step > 4))
        return -1;
    const int r = sendSyncCommand(speedCommand(step));
    if (r == 0) {
        // State 1 makes the next click on Play return to normal speed. The windows get the label
        // by signal because the command went to the session and not to them.
        setPlayButtonState(false, 1);
        emit updateSyncSpeed(speedLabel(step));
    }
    return r;
}

void widget_basic_playback::pauseAll(const QString &command)
{
    if (m_sync) {
        // If the session refuses, the windows keep their flags and the button its picture, so the
        // display still matches what runs.
        if (sendSyncCommand(command) < 0)
            return;
        for (Widget_Playback_Video *w : m_windows) {
            // The session was paused as a whole and the windows received no command, so their
            // flags are set by hand. A clip being recorded is ended; the test is needed because
            // toggleRecord would start one in the other windows.
            w->m_paused = true;
            if (w->m_recording)
                w->toggleRecord();
        }
        setPlayButtonState(false, 1);
        return;
    }
    bool paused = false;
    for (Widget_Playback_Video *w : m_windows) {
        w->playControl(command);
        // The flag is read after the command to see which windows really paused. The button
        // changes if at least one did, so a pause that reached nothing leaves it alone.
        if (w->m_open && w->m_paused) {
            paused = true;
            if (w->m_recording)
                w->toggleRecord();
        }
    }
    if (paused)
        setPlayButtonState(false, 1);
}

void widget_basic_playback::resumeNormal()
{
    if (m_sync) {
        if (sendSyncCommand(QStringLiteral("normal")) != 0)
            return;
        for (Widget_Playback_Video *w : m_windows)
            w->m_paused = false;
        // Marks that play is back at normal speed. The next step in stepSpeed or reverseVideo
        // reads it to begin at its first step, and then clears it.
        m_normal = true;
    } else {
        bool any = false;
        for (Widget_Playback_Video *w : m_windows) {
            // Closed windows and those that refuse are passed over. One success is enough to go
            // on; with none the method ends before the buttons and the speed display change.
            if (!w->m_open || w->resumeNormal() != 0)
                continue;
            any = true;
            m_normal = true;
            w->setSpeed(5);
        }
        if (!any)
            return;
    }
    // An empty label takes the speed text off the windows, and the icon and the panel go to the
    // same step 5.
    emit updateSyncSpeed(QString());
    setSpeedIcon(5);
    setPlayButtonState(true, 2);
    m_speedPanel->setSpeed(5);
    m_calendar->setEnabled(false);
}

void widget_basic_playback::fasterVideo() { stepSpeed(true); }

void widget_basic_playback::slowerVideo() { stepSpeed(false); }

// One speed step up or down: the current window's own step, or in sync mode
// the session's, whose steps run 6..9 faster and 4..1 slower and wrap; the
// other direction starts again from its first step.
void widget_basic_playback::stepSpeed(bool faster)
{
    if (!m_sync) {
        if (!m_current)
            return;
        // The window keeps its own step. m_restart tells it to begin anew after normal play, and
        // clearing m_normal lets the next click continue from the step reached.
        m_current->m_restart = m_normal;
        m_normal = false;
        leaveRegionCapture(m_current);
        if (faster)
            m_current->stepFaster();
        else
            m_current->stepSlower();
        setPlayButtonState(false, 1);
        return;
    }
    if (!m_play->syncSession())
        return;
    for (Widget_Playback_Video *w : m_windows)
        leaveRegionCapture(w);
    // A reference, so that the changes below reach the member which sendSyncSpeed reads.
    int &step = faster ? m_fast : m_slow;
    (faster ? m_slow : m_fast) = faster ? 4 : 6;
    // The first step after normal play: for faster, 6 is sent as "2 times faster" and 7 is stored,
    // so the next click sends "4 times faster". For slower, 4 is sent and 3 is stored.
    if (m_normal) {
        step = faster ? 6 : 4;
        sendSyncSpeed(faster);
        step = faster ? 7 : 3;
        m_normal = false;
        return;
    }
    // The step moves on only after a successful command, so a failed one is tried again at the
    // next click. After 9, "16 times faster", comes 6 again; after 1, "16 times slower", comes 4.
    if (sendSyncSpeed(faster) >= 0) {
        if (faster)
            step = step >= 9 ? 6 : step + 1;
        else
            step = step <= 1 ? 4 : step - 1;
    }
}

void widget_basic_playback::reverseVideo()
{
    if (m_sync || !m_current)
        return;
    // Reverse play is offered for SDK family 0 alone; for others the user gets a message and
    // neither the speed mark nor the window is touched.
    if (m_current->sdkFamily() != 0) {
        toast(kTabToastOtherVendor);
        return;
    }
    m_current->m_restart = m_normal;
    m_normal = false;
    // Region capture is ended and the button changed only if the window accepted the command; a
    // refusal leaves the picture as it was.
    if (m_current->stepReverse() == 0) {
        leaveRegionCapture(m_current);
        setPlayButtonState(false, 1);
    }
}

void widget_basic_playback::onBtnPlaySingleClicked()
{
    // Single frames start from normal speed. After a pause or a changed speed, resumeNormal runs
    // first and sets m_normal; the frame then puts the state back to 1. At the next click m_normal
    // is true, so the window goes on by another frame without resuming in between.
    if (!m_normal && m_playState == 1) {
        for (Widget_Playback_Video *w : m_windows)
            leaveRegionCapture(w);
        resumeNormal();
    }
    if (m_current && m_current->singleFrame() == 0)
        setPlayButtonState(false, 1);
}

void widget_basic_playback::updatePlaySpeed(int step)
{
    if (m_sync) {
        if (step == 5) {
            resumeNormal();
        } else if (step >= 1 && step <= 4) {
            // The chosen step is stored before sending because sendSyncSpeed takes it from the
            // member. It is not moved on afterwards, so a following click on the speed button in
            // the same direction sends this step once more.
            m_slow = step;
            sendSyncSpeed(false);
        } else if (step >= 6 && step <= 9) {
            m_fast = step;
            sendSyncSpeed(true);
        } else {
            sendSyncSpeed(true);
        }
        setSpeedIcon(step);
        return;
    }
    if (!m_current)
        return;
    m_current->setSpeed(uchar(step));
    setPlayButtonState(step == 5, 1);
    // The icon shows the step the window holds after the call, which need not be the one asked
    // for.
    setSpeedIcon(m_current->m_speedStep);
}

void widget_basic_playback::updateSpeed(quint32 speed)
{
    // The window is known from the signal's sender. Called in another way the cast gives null, and
    // only the button states are refreshed. In synchronous mode the speed belongs to the session,
    // so a single window's report is ignored.
    auto *w = qobject_cast<Widget_Playback_Video *>(sender());
    if (w && !m_sync) {
        if (w->m_open && w->m_playState == 2)
            setPlayButtonState(true, 2);
        else
            setPlayButtonState(false, w->m_playState);
        setSpeedIcon(int(speed));
        m_speedPanel->setSpeed(int(speed));
    }
    updateControlStates();
}

void widget_basic_playback::onSyncToggled(bool checked)
{
    // The mode cannot change under an open window. The click has already flipped the button, so it
    // is set back to m_sync, and the option panel gets the opposite of checked, which is the state
    // before the click. setChecked emits no clicked, so this method is not entered again.
    if (anyOpen()) {
        toast(kTabToastSyncWhilePlaying);
        m_buttons[PlaySynchronize]->setBtnChecked(m_sync);
        m_buttons[PlaySynchronize]->setChecked(m_sync);
        m_options->setSynchronous(!checked);
        return;
    }
    // The mode is turned from its own last value and then written to the button, which makes
    // m_sync the state the others follow: the windows, both helpers, the hover bar and the grid
    // all get it below.
    m_sync = !m_sync;
    m_buttons[PlaySynchronize]->setBtnChecked(m_sync);
    m_buttons[PlaySynchronize]->setChecked(m_sync);
    m_buttons[Fisheye]->setEnabled(!m_sync);
    m_hover->setSyncPlay(m_sync);
    setPlayButtonState(false, 0);
    for (Widget_Playback_Video *w : m_windows)
        w->m_sync = m_sync;
    setIcon(m_buttons[PlaySynchronize], m_sync ? QStringLiteral("playback/video-synchronization_new")
                                                : QStringLiteral("playback/video-asynchronization_new"));
    m_play->setSyncMode(m_sync);
    m_search->setSyncMode(m_sync);
    updateControlStates();
    m_videos->setSyncMode(m_sync);
}

void widget_basic_playback::onBtnSoundClicked()
{
    // The flag is true both while the panel is shown and when this very click has just closed the
    // popup, so in either case the click ends with the panel closed.
    if (m_volumeShown) {
        m_volume->hide();
        m_volumeShown = false;
        return;
    }
    if (!m_current || !m_current->m_open)
        return;
    const QPoint topLeft = m_buttons[Sound]->mapToGlobal(QPoint(0, 0));
    // The panel's lower edge is put at the button's top edge, so it opens upwards and does not
    // cover the button.
    m_volume->move(topLeft.x(), topLeft.y() - m_volume->height());
    m_volume->show();
    m_volumeShown = true;
}

void widget_basic_playback::setSoundResp(bool on)
{
    if (!m_current)
        return;
    if (on) {
        // The sound is opened first and then set to the panel's value, since the window does not
        // know what the panel shows.
        m_current->openSound();
        m_current->setVolume(uint(m_volume->value()));
        setIcon(m_buttons[Sound], QStringLiteral("playback/Volume"));
        m_buttons[Sound]->setToolTip(languageText(253));
    } else {
        m_current->closeSound();
        setIcon(m_buttons[Sound], QStringLiteral("playback/Mute"));
    }
}

void widget_basic_playback::setVolumeResp(int value)
{
    if (m_current)
        m_current->setVolume(uint(value));
}

void widget_basic_playback::onBtnFisheyeClicked()
{
    // The picker needs a channel whose last mode can be read, records in the row and an open
    // window; otherwise the request is ignored without a message.
    if (!m_current || !m_current->getChannel() || m_rows->recordCount(m_current->windowIndex()) == 0 ||
        !m_current->m_open)
        return;
    if (m_current->sdkFamily() != 0) {
        toast(kTabToastOtherVendor);
        return;
    }
    // The picker starts at the mode this channel was last shown in.
    const int stored = m_search->remoteMode() ? m_current->getChannel()->row.PlayBackEyeMode
                                              : m_current->getChannel()->row.LocalPlayBackEyeMode;
    // A stored value outside 0 to FISHEYE_COMB_NONE is replaced by FISHEYE_COMB_NONE, so the cast
    // does not produce a mode the enum lacks.
    m_fisheye->setFisheyeMode(FISHEYE_COMB_TYPE_E(stored >= 0 && stored <= FISHEYE_COMB_NONE ? stored
                                                                                              : FISHEYE_COMB_NONE));
    showFisheyeDialog(true);
    m_current->m_fisheyeDialog = true;
}

void widget_basic_playback::showFisheyeDialog(bool show)
{
    m_fisheyeDialog->raise();
    // Placed at the first show only, so that a picker the user has moved opens where it was left.
    if (show && !m_fisheyePlaced) {
        // First shown at the bottom-left corner of the program's window,
        // kept on the screen under the cursor.
        m_fisheyePlaced = true;
        const QRect frame = window()->frameGeometry();
        // With the program's window at left 100 and bottom 900 and a picker 300 high, this gives
        // (100, 600).
        QPoint at(frame.left(), frame.bottom() - m_fisheyeDialog->height());
        // There may be no screen under the cursor, in which case screenAt gives null and the
        // position is used unchecked. The area is cut by 3 pixels at the right and bottom, which
        // keeps a corrected position off the very edge.
        if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos())) {
            const QRect area = screen->availableGeometry().adjusted(0, 0, -3, -3);
            if (!area.contains(at))
                at = QPoint(qBound(0, at.x(), area.right()), qBound(0, at.y(), area.bottom()));
        }
        m_fisheyeDialog->move(at);
    }
    m_fisheyeDialog->setVisible(show);
}

void widget_basic_playback::curIndexChangedRes(int index)
{
    // Without a current window the picker has nothing to steer, so it is hidden, and the rest,
    // which needs that window, is skipped.
    if (!m_current) {
        if (m_fisheyeDialog) {
            m_fisheyeDialog->raise();
            m_fisheyeDialog->hide();
        }
        return;
    }
    m_timeLine->setCurrentRow(index);
    m_videos->setCurrentWindow(m_current);
    // The tree follows the window. A channel hidden by the filter text has no valid proxy index,
    // and the selection is then left as it was; without a tree this part is skipped.
    if (m_tree && m_proxy && m_model && m_current->getChannel()) {
        const QModelIndex i = m_proxy->mapFromSource(m_model->indexOfItem(m_current->getChannel()));
        if (i.isValid()) {
            m_tree->clearSelection();
            m_tree->setCurrentIndex(i);
            m_tree->scrollTo(i);
        }
    }
    if (m_volumeShown)
        m_volume->show();
    // If the sound is on, the newly current window is opened for it at the panel's volume, so what
    // is heard follows the choice of window.
    if (m_volume->isOn()) {
        m_current->openSound();
        m_current->setVolume(uint(m_volume->value()));
    }
    // An open picker follows the current window, at that window's channel's mode.
    if (m_current->m_open && m_fisheyeDialog && m_fisheyeDialog->isVisible())
        onBtnFisheyeClicked();
    // Last, because the speed, sound and download buttons depend on the window that has just
    // become current.
    updateControlStates();
}
