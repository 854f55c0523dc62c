/*
 * Builds the local playback page and passes events between its parts: the channel tree with its
 * filter, the record type and time choice, the video cells in their grid, the control bar and the
 * time line. A search, started by the search button or by a channel dropped on a cell, runs in
 * m_search, which reads the ticked channels through callbacks and works on the cells it was given.
 * Its signals then switch the buttons or start playback. Sound, export and fisheye work on the
 * current cell, m_curWnd. Construction is order-bound, since later steps use widgets made by
 * earlier ones, and the destructor stops playback before it deletes the cells.
 */
#include "widget_localplayback.h"

#include "date_text.h"
#include "dialog_base.h"
#include "language_text.h"
#include "localplaybackrecordsearch.h"
#include "localrecordhooks.h"
#include "playbackenv.h"
#include "skin_paths.h"
#include "widget_localplayback_controlbar.h"
#include "widget_localplayback_downloadrecord_file.h"
#include "widget_localplayback_fisheye.h"
#include "widget_localplayback_timectrl.h"
#include "widget_localplayback_video.h"
#include "widget_localplayback_videos.h"
#include "ydbasetoolbox.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"
#include "ydlocaltreemodel.h"
#include "ydrecordtypewidget.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydvideoscreenlayout.h"
#include "ydvideoscreenlayoutmenu.h"
#include "ydviews.h"
#include "ydvolumewidget.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Check role of local playback in the shared tree.
constexpr int lpw_kLocalPlaybackRole = 366;
} // namespace

// The order matters: buildForm creates the buttons, the stack, the time line and m_search, which
// the rest of the constructor uses without a null check. The grid and the bar come next, then the
// cells, and only then the search gets its cells and the first layout is set.
Widget_LocalPlayback::Widget_LocalPlayback(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Local_PlayBack"));
    buildForm();
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    QColor background(245, 247, 248);
    if (env->buildOption(PlaybackBuildOption::GreySkin))
        background = QColor(119, 119, 119);
    else if (env->buildOption(PlaybackBuildOption::LightGreySkin))
        background = QColor(185, 185, 185);
    else if (env->buildOption(PlaybackBuildOption::CharcoalSkin))
        background = QColor(73, 73, 73);
    else if (env->buildOption(PlaybackBuildOption::DarkSkin))
        background = QColor(83, 83, 83);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
    // A child widget does not paint its palette's window colour by itself; without this the
    // background chosen above would not show.
    setAutoFillBackground(true);

    m_grid = new Widget_LocalPlayback_Videos(nullptr);
    m_layouts = new YdVideoScreenLayoutManager(this);
    // Must exist before buildCells, which installs it as the event filter of the cells.
    m_bar = new Widget_LocalPlayback_Controlbar(m_grid);
    m_bar->setVideosWidget(m_grid);
    m_cellsPerLayout = {1, 4, 6, 8, 9, 10, 10, 13, 13, 14, 16};
    // With four cells or fewer, the entries that need more cells than the page has are dropped.
    if (m_cellCount <= 4)
        m_cellsPerLayout = {1, 4};

    m_volume = new YdVolumeWidget(this);
    m_volume->setWindowFlags(Qt::Popup);
    m_volume->hide();
    connect(m_volume, &YdVolumeWidget::setVolumeReq, this, &Widget_LocalPlayback::setVolumeResp);
    connect(m_volume, &YdVolumeWidget::SoundControlReq, this, &Widget_LocalPlayback::setSoundResp);
    // If the pop-up closes while the pointer is over the sound button, m_volumeOpen stays set, so
    // the click handler of that button can still see that the pop-up was open. A close with the
    // pointer elsewhere clears the flag at once.
    connect(m_volume, &YdVolumeWidget::volumepageclose, this, [this] {
        YdClientSvgPushBtn *sound = button(QStringLiteral("m_pBtnSound"));
        if (!sound || !sound->rect().contains(sound->mapFromGlobal(QCursor::pos())))
            m_volumeOpen = false;
    });

    m_fisheye = new Widget_LocalPlayback_Fisheye(this);
    m_syncTimer.setInterval(1000);

    buildCells();
    // The list is rebuilt element by element because a QList of the derived cell pointers does not
    // convert to a QList of the base type. The search gets pointers to the page's own cells, which
    // the destructor deletes, so the cells have to be built first and stay owned by the page.
    m_search->setCells([this] {
        QList<LocalPlaybackSearchCell *> l;
        for (Widget_LocalPlayback_Video *c : qAsConst(m_cells))
            l << c;
        return l;
    }());

    // The layout menu is created from five cells on. Below that its button is hidden and no menu
    // object is made here, so m_layoutMenu must not be used without regard to the cell count.
    if (m_cellCount < 5) {
        button(QStringLiteral("m_pBtnLayoutMenu"))->hide();
    } else {
        m_layoutMenu = new YdVideoScreenLayoutMenu(this);
        m_layoutMenu->setWindowFlags(Qt::Popup);
        m_layoutMenu->setMaxWindowNum(m_cellCount);
        m_layoutMenu->hide();
        connect(button(QStringLiteral("m_pBtnLayoutMenu")), &QPushButton::clicked, this,
                &Widget_LocalPlayback::showLayoutMenu);
        connect(m_layoutMenu, &YdVideoScreenLayoutMenu::currentIndexChanged, this,
                &Widget_LocalPlayback::layoutMenuResponse);
    }

    m_stack->addWidget(m_grid);
    m_stack->addWidget(m_fisheye);
    m_stack->setCurrentWidget(m_grid);
    setScreenLayout(1);

    // The ticks for local playback are kept in the shared tree model and outlive this page, so a
    // new page starts by clearing them. In device login mode they are left as they are.
    if (!env->deviceLoginMode())
        if (ydTreeModel *tree = ydTreeModel::instance())
            tree->clearLocalPlaybackSelection();

    button(QStringLiteral("m_pBtnPlayControl"))->hide();
    YdClientSvgPushBtn *fisheye = button(QStringLiteral("m_pBtnFisheye"));
    // The filter lets eventFilter take back the button's checked look on each mouse release.
    fisheye->installEventFilter(this);
    const bool fisheyeBuild = env->buildOption(PlaybackBuildOption::FisheyeEnabled);
    fisheye->setVisible(fisheyeBuild);
    m_grid->setFisheyeEnabled(fisheyeBuild);
    updateControlButtons(false);

    // Looks the button up by object name, so a name must match the one given in buildForm. A
    // misspelt name still compiles: button() then returns null, and the connect only prints a
    // warning at run time and leaves the button dead.
    auto click = [this](const char *name, void (Widget_LocalPlayback::*slot)()) {
        connect(button(QLatin1String(name)), &QPushButton::clicked, this, slot);
    };
    click("m_pBtnPlay", &Widget_LocalPlayback::playOrPause);
    click("m_pBtnStop", &Widget_LocalPlayback::stopVideo);
    click("m_pBtnFullScreen", &Widget_LocalPlayback::FullScreen);
    click("m_pBtnFaster", &Widget_LocalPlayback::fasterVideo);
    click("m_pBtnSlower", &Widget_LocalPlayback::slowerVideo);
    click("m_pBtnPlayAll", &Widget_LocalPlayback::playAllVideo);
    click("m_pBtnStopAll", &Widget_LocalPlayback::stopAllVideo);
    click("m_pBtnPlaySingle", &Widget_LocalPlayback::onBtnPlaySingleClicked);
    click("m_pBtnSound", &Widget_LocalPlayback::onBtnSoundClicked);
    click("m_pBtnFisheye", &Widget_LocalPlayback::onBtnFisheyeClicked);
    click("m_pBtnDownload", &Widget_LocalPlayback::onBtnDownloadClicked);
    click("mode", &Widget_LocalPlayback::toggleSyncMode);
    connect(m_timeLine, &Widget_LocalPlayback_TimeCtrl::SendChangePos, this, &Widget_LocalPlayback::changePlayPos);
    connect(&m_syncTimer, &QTimer::timeout, this, &Widget_LocalPlayback::onSyncTimer);
    // Queued, so mySlot runs later from the event loop of this page's thread and not inside the
    // code that emits mySignal.
    connect(this, &Widget_LocalPlayback::mySignal, this, &Widget_LocalPlayback::mySlot, Qt::QueuedConnection);
    // The time goes to the cell that was handed to the fisheye view, not to m_curWnd, so that
    // resumeAfterFisheye in quitFisheyeMode has it. Once that view has been left m_fisheyeCell is
    // null and late times are ignored.
    connect(m_fisheye, &Widget_LocalPlayback_Fisheye::setCurTime, this, [this](const QString &t) {
        if (m_fisheyeCell)
            m_fisheyeCell->setResumeTime(t);
    });
    connect(m_fisheye, &Widget_LocalPlayback_Fisheye::restoreRequest, this, &Widget_LocalPlayback::quitFisheyeMode);
    connect(m_grid, &Widget_LocalPlayback_Videos::openFisheyeRequest, this, &Widget_LocalPlayback::onBtnFisheyeClicked);
    connect(m_grid, &Widget_LocalPlayback_Videos::openFullscreenRequest, this, [this](bool full) { m_fullScreen = full; });
    connect(m_grid, &Widget_LocalPlayback_Videos::exitFullscreen, this, [this] {
        m_fullScreen = false;
        m_stack->setCurrentWidget(m_grid);
    });
    // The calendar is locked while something plays. With two cells playing, the end of one leaves
    // it locked because anyCellPlays() is still true; the end of the second unlocks it and turns
    // the sound button off.
    connect(m_grid, &Widget_LocalPlayback_Videos::onVideoPlayStateChange, this, [this](bool playing) {
        if (playing) {
            applyVolumeTo(m_curWnd);
            setCalendarEnabled(false);
        } else if (!anyCellPlays()) {
            setCalendarEnabled(true);
            setSoundButtonOff();
        }
    });
    if (ydTreeModel *tree = ydTreeModel::instance())
        connect(tree, &ydTreeModel::localPbMonthSearchReq, this, &Widget_LocalPlayback::localPbMonthSearchReqslot);
    if (YdCalendar *cal = calendar())
        connect(cal, &YdCalendar::monthChanged, this, &Widget_LocalPlayback::searchCalendarRecFilesByMonth);
    connect(button(QStringLiteral("m_pBtnSearch")), &QPushButton::clicked, this,
            &Widget_LocalPlayback::onBtnSearchClicked);
}

Widget_LocalPlayback::~Widget_LocalPlayback()
{
    // The record type drop-down tells its choice when its pop-up hides, which
    // the widget base does after this page's own members are gone.
    if (m_recordCombo)
        m_recordCombo->disconnect(this);
    // Synchronous mode is ended through stopVideo, the other mode through stopAllVideo;
    // stopOnLeave makes the same choice.
    if (m_syncMode)
        stopVideo();
    else
        stopAllVideo();
    m_syncTimer.stop();
    // Cells go first (each stops its session); the grid may be a window of
    // its own (full screen).
    qDeleteAll(m_cells);
    // Emptied at once, so that a loop over m_cells reached during the rest of the teardown finds
    // nothing instead of deleted pointers. A deleted cell also takes itself out of its parent's
    // children, so the grid does not delete it a second time.
    m_cells.clear();
    delete m_grid;
    m_grid = nullptr;
    delete m_fisheye;
    m_fisheye = nullptr;
}

// Makes a button as a child of m_controlFrame, so the frame has to be set before the first call.
// The button also joins m_buttons, which is how button() finds it, and its iconName property
// records the picture it shows. The caller still has to add it to a layout.
YdClientSvgPushBtn *Widget_LocalPlayback::addBarButton(const char *name, const char *icon, const QString &tip,
                                                     QSize minSize, QSize iconSize)
{
    auto *b = new YdClientSvgPushBtn(m_controlFrame);
    b->setObjectName(QLatin1String(name));
    // The large buttons show a single picture; the others a sprite of states.
    if (iconSize == QSize(32, 32) && minSize == QSize(48, 48))
        b->setIcon(QIcon(imagePath(QLatin1String(icon))));
    else
        b->setImage(imagePath(QLatin1String(icon)), QString(), 4, 2);
    b->setProperty("iconName", QLatin1String(icon));
    b->setToolTip(tip);
    // A default QSize() is invalid and means "leave as is". The mode button passes QSize() and
    // 30x30: it gets no minimum size, an icon size of 30x30 and, as it misses the 48x48 with 32x32
    // pair above, the sprite picture.
    if (minSize.isValid())
        b->setMinimumSize(minSize);
    if (iconSize.isValid())
        b->setIconSize(iconSize);
    m_buttons << b;
    return b;
}

// Linear search by object name, null when nothing matches. It covers the control bar buttons and
// the search button, which buildForm adds by hand; the panel strip and the ">>" button are not in
// the list and are reached through their own members.
YdClientSvgPushBtn *Widget_LocalPlayback::button(const QString &objectName) const
{
    for (YdClientSvgPushBtn *b : m_buttons)
        if (b->objectName() == objectName)
            return b;
    return nullptr;
}

// Replaces the picture of a sprite button and keeps iconName in step with it. Null is accepted, so
// the result of button() can be passed in directly.
void Widget_LocalPlayback::setButtonIcon(YdClientSvgPushBtn *b, const QString &icon)
{
    if (!b)
        return;
    b->setImage(imagePath(icon), QString(), 4, 2);
    b->setProperty("iconName", icon);
}

void Widget_LocalPlayback::setStripIcon(bool panelShown)
{
    // One picture (no states), as the side bars of the other pages show it.
    m_show->setIcon(QIcon(imagePath(panelShown ? QStringLiteral("preview/hide") : QStringLiteral("preview/show"))));
    m_show->setProperty("iconName", panelShown ? QStringLiteral("preview/hide") : QStringLiteral("preview/show"));
    m_show->setToolTip(languageText(panelShown ? CollapseTipText : ExpandTipText));
}

// Null as long as the time field or its pop-up does not exist, so callers have to test the result.
// buildForm relies on the field being there already when it hands the calendar to the search.
YdCalendar *Widget_LocalPlayback::calendar() const
{
    return m_dataTimeEdit && m_dataTimeEdit->popup() ? m_dataTimeEdit->popup()->calendar() : nullptr;
}

void Widget_LocalPlayback::setCalendarEnabled(bool on)
{
    if (YdCalendar *c = calendar())
        c->setEnabled(on);
}

// Creates the widgets that stay for the life of the page and wires those that need no cell. The
// search object comes near the end because it takes the calendar of the time field, and its record
// types are read from the pop-up made before it.
void Widget_LocalPlayback::buildForm()
{
    setWindowTitle(QStringLiteral("Frame"));
    auto *h = new QHBoxLayout(this);
    h->setObjectName(QStringLiteral("horizontalLayout"));
    h->setSpacing(2);
    h->setContentsMargins(4, 4, 4, 3);

    // Left panel.
    auto *left = new QFrame(this);
    left->setObjectName(QStringLiteral("m_pLayoutLeft"));
    left->setFrameShape(QFrame::StyledPanel);
    left->setFrameShadow(QFrame::Raised);
    left->setFixedWidth(271);
    m_left = left;
    auto *lv = new QVBoxLayout(left);
    lv->setObjectName(QStringLiteral("verticalLayout_2"));
    lv->setSpacing(3);
    lv->setContentsMargins(0, 0, 2, 0);
    m_toolBox = new YdBaseToolBox(left);
    m_toolBox->setObjectName(QStringLiteral("m_pLeftFrame"));
    m_toolBox->setFixedWidth(270);
    lv->addWidget(m_toolBox, 1);
    auto *typeLabel = new QLabel(languageText(RecordTypeText), left);
    typeLabel->setObjectName(QStringLiteral("label"));
    lv->addWidget(typeLabel);
    auto *typeRow = new QHBoxLayout;
    auto *combo = new CheckComboBox(left);
    combo->setObjectName(QStringLiteral("combo_RecordType"));
    combo->setMinimumHeight(35);
    auto *others = new QPushButton(QStringLiteral(">>"), left);
    others->setObjectName(QStringLiteral("tablebtn"));
    others->setProperty("formName", QStringLiteral("othersButton"));
    others->setMinimumHeight(35);
    typeRow->addWidget(combo, 1);
    typeRow->addWidget(others);
    lv->addLayout(typeRow);
    auto *timeLabel = new QLabel(languageText(TimeText), left);
    timeLabel->setObjectName(QStringLiteral("m_LabTime"));
    lv->addWidget(timeLabel);
    m_dataTimeEdit = new periodDateTimeEdit(left, true);
    m_dataTimeEdit->setObjectName(QStringLiteral("m_dataTimeEdit"));
    m_dataTimeEdit->setMinimumHeight(35);
    lv->addWidget(m_dataTimeEdit);
    m_controlFrame = nullptr;
    h->addWidget(left);

    // The strip that hides and shows the left panel.
    m_show = new YdClientSvgPushBtn(this);
    m_show->setObjectName(QStringLiteral("m_pBtnShow"));
    m_show->setMaximumWidth(10);
    m_show->setStyleSheet(QStringLiteral("background-color: rgb(166, 191, 205); border:0px;"));
    setStripIcon(true);
    connect(m_show, &QPushButton::clicked, this, &Widget_LocalPlayback::OnBtnShowOrHide);
    h->addWidget(m_show);

    // Right side: the stack, the control bar and the time line.
    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("m_pLayoutRight"));
    m_right = new QVBoxLayout(right);
    m_right->setContentsMargins(1, 1, 1, 1);
    m_stack = new QStackedWidget(right);
    m_stack->setObjectName(QStringLiteral("m_pVideosStackedWidget"));
    m_right->addWidget(m_stack, 1);
    auto *bar = new QFrame(right);
    bar->setObjectName(QStringLiteral("m_pControlBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setFrameShadow(QFrame::Raised);
    bar->setFixedHeight(60);
    // From here on addBarButton has its parent; it must not be called earlier.
    m_controlFrame = bar;
    auto *bh = new QHBoxLayout(bar);
    bh->setObjectName(QStringLiteral("horizontalLayout_2"));
    bh->setSpacing(12);
    bh->setContentsMargins(0, 0, 0, 0);
    const QSize big(48, 48), bigIcon(32, 32);
    bh->addWidget(addBarButton("m_pBtnDownload", "playback/Download", languageText(DownloadTitleText)));
    YdClientSvgPushBtn *mode = addBarButton("mode", "playback/video-synchronization", languageText(SyncTipText), QSize(), QSize(30, 30));
    mode->setCheckable(true);
    mode->setAutoExclusive(true);
    bh->addWidget(mode);
    bh->addWidget(addBarButton("m_pBtnPlay", "playback/Play", languageText(PlayTipText)));
    bh->addWidget(addBarButton("m_pBtnStop", "playback/Stop", languageText(StopTipText)));
    bh->addWidget(addBarButton("m_pBtnPlayControl", "playback/faster_nor", languageText(SpeedTipText)));
    bh->addWidget(addBarButton("m_pBtnSlower", "playback/slower", languageText(SlowerTipText)));
    bh->addWidget(addBarButton("m_pBtnFaster", "playback/Forward", languageText(FasterTipText)));
    bh->addWidget(addBarButton("m_pBtnPlaySingle", "playback/Single", languageText(SingleTipText)));
    bh->addWidget(addBarButton("m_pBtnSound", "playback/Mute", languageText(SoundTipText)));
    bh->addStretch(1);
    bh->addWidget(addBarButton("m_pBtnPlayAll", "preview/PlayAll", languageText(PlayAllTipText), big, bigIcon));
    bh->addWidget(addBarButton("m_pBtnStopAll", "preview/StopAll", languageText(StopAllTipText), big, bigIcon));
    bh->addWidget(addBarButton("m_pBtnFisheye", "fisheye/Fisheye", languageText(FisheyeTipText), big, bigIcon));
    bh->addStretch(1);
    bh->addWidget(addBarButton("m_pBtnLayoutMenu", "playback/layoutMenu", languageText(LayoutTipText), big, bigIcon));
    bh->addWidget(addBarButton("m_pBtnFullScreen", "playback/Full", languageText(FullScreenTipText), big, bigIcon));
    bh->addSpacing(40);
    m_right->addWidget(bar);
    h->addWidget(right, 1);

    // The search button sits under the time span, in the left panel.
    auto *search = new YdClientSvgPushBtn(left);
    // Made without addBarButton because it belongs to the left panel, not to the control bar. It
    // is still put into m_buttons, since the constructor and the searchEnabledChanged handler look
    // it up by name.
    search->setObjectName(QStringLiteral("m_pBtnSearch"));
    search->setProperty("styleName", QStringLiteral("tablebtn"));
    search->setText(languageText(SearchText));
    search->setMinimumHeight(30);
    m_buttons << search;
    lv->addWidget(search);

    // The tree page of the tool box: the filter and the channel tree.
    auto *page = new QWidget;
    auto *pv = new QVBoxLayout(page);
    pv->setContentsMargins(1, 1, 1, 1);
    pv->setSpacing(1);
    m_filter = new ydBaseLineEdit(page);
    m_filter->setObjectName(QStringLiteral("m_FilterEdit"));
    m_filter->setMinimumHeight(35);
    m_filter->setPlaceholderText(languageText(SearchText));
    m_filter->setClearButtonEnabled(true);
    QAction *magnifier = m_filter->addAction(skinIcon(QStringLiteral("preview/Zoom")), QLineEdit::TrailingPosition);
    connect(m_filter, &QLineEdit::textChanged, this, &Widget_LocalPlayback::SearchFilter);
    connect(magnifier, &QAction::triggered, this, &Widget_LocalPlayback::SearchFilter);
    pv->addWidget(m_filter);
    m_tree = new YdTreeView(page);
    m_tree->setIconSize(QSize(24, 24));
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setChannelDragEnabled(true);
    m_tree->header()->setStretchLastSection(true);
    m_tree->header()->hide();
    // Without a shared tree the view stays empty and no proxy is made here, which is why the
    // methods that map indexes test m_proxy first.
    if (ydTreeModel *tree = ydTreeModel::instance()) {
        m_proxy = new ydTreeModelProxy(true, this);
        m_proxy->setFilterMode(1);
        m_proxy->setDynamicSortFilter(true);
        m_proxy->setSourceModel(tree);
        m_tree->setModel(m_proxy);
        m_tree->setProxyModel(m_proxy);
    }
    // The playback tick box of each channel row lives in the tree's own
    // check role, which only this delegate draws and turns.
    m_tree->setItemDelegate(new YdLocalPlayBackModelDelege(m_tree));
    connect(m_tree, &QTreeView::clicked, this, &Widget_LocalPlayback::syncCurrentPlaybackVideo);
    // The application's copy of the recording channels is filled once, by
    // the first page built after the tree has loaded.
    if (ydLocalTreeModel *local = ydLocalTreeModel::instance())
        if (ydTreeModel *tree = ydTreeModel::instance())
            local->loadTree(tree->groupItems(), [](const ydChannelData *c) { return c->recordScheduleId != -1; });
    pv->addWidget(m_tree, 1);
    m_toolBox->addItem(languageText(TreePageText), page);

    m_recordTypes = new ydRecordTYpeWidget(this);
    m_recordTypes->setWindowFlags(Qt::Popup);
    // As tall as its rows need: a fixed height below that piled the smart
    // types' rows on one another.
    m_recordTypes->setFixedSize(576, qMax(453, m_recordTypes->sizeHint().height()));
    m_recordTypes->hide();
    m_othersButton = others;
    // A press on ">>" while the pop-up is open closes the pop-up (a pop-up
    // window closes on any press outside it). That press must end there:
    // handed on to the button, its click would open the pop-up again. Qt
    // clears the pop-up's no-replay flag before each press it delivers, so
    // the page's filter sets it for the presses over ">>" only; a press on
    // anything else still reaches what it was meant for.
    m_recordTypes->installEventFilter(this);
    // The pop-up can close without the ">>" button, for instance by a press elsewhere. Clearing
    // the flag here keeps toggleRecordTypePage from taking a closed pop-up for an open one.
    connect(m_recordTypes, &ydRecordTYpeWidget::pageClose, this, [this] { m_recordTypes->popupShown = false; });
    connect(others, &QPushButton::clicked, this, &Widget_LocalPlayback::toggleRecordTypePage);
    // Return in the pop-up ends it as a close does, so that its choice
    // reaches the drop-down.
    connect(m_recordTypes, &Widget_DialogBase::doneRequest, m_recordTypes, [this](int, QObject *) {
        m_recordTypes->close();
        m_recordTypes->popupShown = false;
    });
    m_recordCombo = combo;

    m_timeLine = new Widget_LocalPlayback_TimeCtrl(right);
    auto *lineBox = new QVBoxLayout;
    lineBox->addSpacing(10);
    lineBox->addWidget(m_timeLine);
    m_right->addLayout(lineBox);

    m_search = new LocalPlaybackRecordSearch(calendar(), this);
    // Called when the search wants the ticked channels, so it sees the ticks of that moment. Ids
    // and names are copied out, so the search holds no pointer to a tree item that may be deleted
    // meanwhile. No tree or no list gives an empty result.
    m_search->setCheckedChannels([] {
        QList<LocalPbChannel> out;
        if (ydTreeModel *tree = ydTreeModel::instance())
            if (QList<ydChannelData *> *list = tree->selectionList(lpw_kLocalPlaybackRole))
                for (ydChannelData *c : qAsConst(*list))
                    out << LocalPbChannel{c->id(), c->name()};
        return out;
    });
    // The channel is looked up again by its id, so one that has left the tree since it was ticked
    // counts as not permitted.
    m_search->setRightCheck([](const LocalPbChannel &ch) {
        ydTreeModel *tree = ydTreeModel::instance();
        ydChannelData *c = tree ? tree->findChannelById(ch.id, 3) : nullptr;
        return c && YdPlaybackEnv::instance()->may(PlaybackRight::LocalPlayback, c);
    });
    // Both hooks are optional; an unset one just means that no busy sign is shown or hidden. The
    // sign is placed by screen coordinates, at the middle of the video area.
    connect(m_search, &LocalPlaybackRecordSearch::busyChanged, this, [this](bool shown) {
        LocalRecordHooks &hooks = LocalRecordHooks::get();
        if (shown && hooks.showBusyAt)
            hooks.showBusyAt(m_stack->mapToGlobal(m_stack->rect().center()), 60);
        else if (!shown && hooks.hideBusy)
            hooks.hideBusy();
    });
    connect(m_search, &LocalPlaybackRecordSearch::searchEnabledChanged, this,
            [this](bool on) { button(QStringLiteral("m_pBtnSearch"))->setEnabled(on); });
    connect(m_search, &LocalPlaybackRecordSearch::singlePlayDisabled, this,
            [this] { button(QStringLiteral("m_pBtnPlaySingle"))->setEnabled(false); });
    // The result flag is ignored: the buttons follow the current cell. If a search filled other
    // cells but left the current one without files, the buttons are updated as for an empty page.
    connect(m_search, &LocalPlaybackRecordSearch::searchFinished, this,
            [this](bool) { updateControlButtons(m_curWnd && m_curWnd->fileCount() > 0); });
    connect(m_search, &LocalPlaybackRecordSearch::dragSearchDone, this, &Widget_LocalPlayback::playDragVideo);

    // The drop-down and the record type pop-up show one choice of record
    // types: a change in either is applied to the other, and the day and
    // drag searches look for the types chosen.
    connect(m_recordCombo, &CheckComboBox::chkChange, this, [this](uint mask) {
        // The pop-up has to take the new mask before its types are read in the next line; the
        // other way round the search would get the previous choice.
        m_recordTypes->setRecordTypeMask(mask, false);
        m_search->setRecordTypes(m_recordTypes->checkedRecordTypes());
    });
    connect(m_recordTypes, &ydRecordTYpeWidget::chkChange, this, [this](uint mask, bool alternative) {
        m_recordCombo->setCheckedMask(int(mask), alternative);
        m_search->setRecordTypes(m_recordTypes->checkedRecordTypes());
    });
    // No change signal has come yet, so the initial choice is handed over by hand.
    m_search->setRecordTypes(m_recordTypes->checkedRecordTypes());
}

// Opens the pop-up beside the ">>" button or closes it. popupShown decides, not the visibility,
// and on a close it is reset by the pageClose handler set up in buildForm.
void Widget_LocalPlayback::toggleRecordTypePage()
{
    if (m_recordTypes->popupShown) {
        m_recordTypes->close();
        return;
    }
    if (!m_othersButton)
        return;
    const QPoint at = m_othersButton->mapToGlobal(QPoint(0, 0));
    // The bottom edge of the pop-up lines up with the top of the button, 5 pixels to its right. A
    // button at (200, 700) that is 40 wide and a pop-up 453 high give (245, 247).
    m_recordTypes->move(at.x() + m_othersButton->width() + 5, at.y() - m_recordTypes->height());
    m_recordTypes->show();
    m_recordTypes->popupShown = true;
}

// Creates the full set of cells once, hidden and numbered from 0. The time line and the bar must
// exist, as the cells are tied to both here.
void Widget_LocalPlayback::buildCells()
{
    for (int i = 0; i < m_cellCount; ++i) {
        auto *cell = new Widget_LocalPlayback_Video(this, this);
        cell->setWindowIndex(i);
        cell->setTimeCtrl(m_timeLine);
        connectCell(cell);
        cell->installEventFilter(m_bar);
        cell->hide();
        m_cells << cell;
    }
}

// Cells report to the page and the page answers through its own slots, so one cell does not need
// to know the others. The connections end by themselves when a cell is deleted.
void Widget_LocalPlayback::connectCell(Widget_LocalPlayback_Video *cell)
{
    connect(cell, &Widget_LocalPlayback_Video::mouseDoubleClickSignal, this, &Widget_LocalPlayback::mouseDoubleRes);
    connect(cell, &Widget_LocalPlayback_Video::updateVideoSpeed, this, &Widget_LocalPlayback::updateSpeed);
    connect(cell, &Widget_LocalPlayback_Video::curIndexChanged, this, &Widget_LocalPlayback::curIndexChangedRes);
    connect(cell, &Widget_LocalPlayback_Video::openDragDev, this, &Widget_LocalPlayback::openDragDevResp);
    connect(cell, &Widget_LocalPlayback_Video::changeFramPosition, this, &Widget_LocalPlayback::changeFramPositionRsp);
    // A drop carries a channel and the index of the target cell. The search looks for that
    // channel's recordings, and its dragSearchDone signal leads to playDragVideo; a drop without a
    // channel is ignored.
    connect(cell, &Widget_LocalPlayback_Video::dragSearhRequest, this, [this](ydChannelData *ch, int index) {
        if (ch)
            m_search->searchChannelIntoCell(LocalPbChannel{ch->id(), ch->name()}, index);
    });
    connect(cell, &Widget_LocalPlayback_Video::repairFileFinish, this, [this, cell] { m_search->cellRepaired(cell); });
    connect(cell, &Widget_LocalPlayback_Video::updateVideoRecord, this, [this](bool on) {
        if (m_fullScreen)
            m_bar->setRecordIcon(on);
    });
    // One finished cell does not end the playback of the page. Only when the last cell has run out
    // is everything stopped, which brings the page back to its idle state.
    connect(cell, &Widget_LocalPlayback_Video::curWndPlayFileEnd, this, [this] {
        if (!anyCellPlays())
            stopAllVideo();
    });
    // The reverse direction: a single emit of updateSyncSpeed reaches all the cells.
    connect(this, &Widget_LocalPlayback::updateSyncSpeed, cell, &Widget_LocalPlayback_Video::setSyncPlaySpeed);
}

// Goes by the number the cell carries, not by its place in the list. An unknown index gives null,
// which playDragVideo checks for.
Widget_LocalPlayback_Video *Widget_LocalPlayback::cellByIndex(int windowIndex) const
{
    for (Widget_LocalPlayback_Video *c : m_cells)
        if (c->windowIndex() == windowIndex)
            return c;
    return nullptr;
}

// Asks isPlaying() alone. Code that needs a running picture tests isPaused() as well, as
// playDragVideo does.
bool Widget_LocalPlayback::anyCellPlays() const
{
    for (Widget_LocalPlayback_Video *c : m_cells)
        if (c->isPlaying())
            return true;
    return false;
}

// ---- the current cell and the left panel -------------------------------------------------

void Widget_LocalPlayback::curIndexChangedRes(int windowIndex)
{
    // Works on m_curWnd, which must already be the newly chosen cell; the index passed in serves
    // only to mark the row of the time line.
    if (!m_curWnd)
        return;
    m_timeLine->setCurrentRow(windowIndex);
    m_grid->setCurrentCell(m_curWnd);
    if (ydChannelData *ch = m_curWnd->channel()) {
        ydTreeModel *tree = ydTreeModel::instance();
        // The channel is found in the source model and then mapped to the proxy that the view
        // shows. If the filter hides the channel the mapped index is invalid, and the tree keeps
        // its present selection.
        const QModelIndex src = tree ? tree->indexOfItem(ch) : QModelIndex();
        const QModelIndex at = m_proxy && src.isValid() ? m_proxy->mapFromSource(src) : QModelIndex();
        if (at.isValid()) {
            m_tree->clearSelection();
            m_tree->setCurrentIndex(at);
            m_tree->scrollTo(at);
        }
    }
    applyVolumeTo(m_curWnd);
    m_timeLine->update();
}

// The counterpart of curIndexChangedRes: a click on a channel in the tree selects the cell that
// holds it. With no such cell nothing happens, and if several hold the channel the first in the
// list wins.
void Widget_LocalPlayback::syncCurrentPlaybackVideo(const QModelIndex &index)
{
    // The internal pointer of a proxy index belongs to the proxy; only the source index leads to
    // the tree item. The cast below then yields null for rows that are not channels, such as
    // groups.
    const QModelIndex src = m_proxy ? m_proxy->mapToSource(index) : index;
    auto *item = static_cast<ydItemData *>(src.internalPointer());
    auto *channel = qobject_cast<ydChannelData *>(item);
    if (!channel)
        return;
    for (Widget_LocalPlayback_Video *c : qAsConst(m_cells))
        if (c->channel() && c->channel()->id() == channel->id()) {
            c->setSelected(true);
            return;
        }
}

void Widget_LocalPlayback::SearchFilter()
{
    if (!m_proxy)
        return;
    // A fixed string, so characters like "." or "*" in a channel name are matched as typed,
    // without regard to case.
    m_proxy->setSearchExp(QRegExp(m_filter->text(), Qt::CaseInsensitive, QRegExp::FixedString));
    m_proxy->update();
    // Everything is folded first, so that only the branches with a hit are opened below. An empty
    // filter leaves the whole tree folded.
    m_tree->collapseAll();
    if (m_filter->text().isEmpty())
        return;
    const QMap<QModelIndex, int> found = m_proxy->findChannelsByName(m_filter->text());
    for (auto it = found.constBegin(); it != found.constEnd(); ++it)
        if (it.value() == 1 || it.value() == 3) {
            // The hits are indexes of the source model, while the view needs those of the proxy; a
            // row that the filter leaves out has none and is skipped.
            const QModelIndex at = m_proxy->mapFromSource(it.key());
            if (at.isValid())
                openTreeRows(m_tree, at, 0);
        }
}

void Widget_LocalPlayback::OnBtnShowOrHide()
{
    // isHidden() tells whether the panel itself was hidden. isVisible() would also be false when
    // merely the page around it is not on screen.
    const bool show = m_left->isHidden();
    m_left->setVisible(show);
    setStripIcon(show);
}

// ---- searches ---------------------------------------------------------------------------------

void Widget_LocalPlayback::localPbMonthSearchReqslot(ydChannelData *channel, bool checked)
{
    if (channel)
        m_search->monthSearchRequest(LocalPbChannel{channel->id(), channel->name()}, checked);
}

void Widget_LocalPlayback::searchCalendarRecFilesByMonth() { m_search->searchCalendarMonth(); }

// searchDay takes no arguments, so the time span and the record types have to be stored in the
// search object before it is called.
void Widget_LocalPlayback::onBtnSearchClicked()
{
    m_search->setDayTimes(parseTime(m_dataTimeEdit->startTimeText(), QStringLiteral("hh:mm:ss")),
                          parseTime(m_dataTimeEdit->endTimeText(), QStringLiteral("hh:mm:ss")));
    // No type chosen searches for none: the cells stay empty, as the
    // operator asked, rather than showing the types chosen before.
    m_search->setRecordTypes(m_recordTypes->checkedRecordTypes());
    m_search->searchDay();
}

void Widget_LocalPlayback::playDragVideo(int windowIndex)
{
    Widget_LocalPlayback_Video *cell = cellByIndex(windowIndex);
    if (!cell || m_syncMode)
        return;
    cell->openLocalPlayback(0);
    cell->setDragSearchPending(false);
    applyVolumeTo(cell);
    // The play button changes its state only if the cell reports that it really runs, as opening a
    // recording need not lead to playback.
    if (cell->isPlaying() && !cell->isPaused())
        setPlayOrPauseState(true, 2);
    setCalendarEnabled(false);
    updateControlButtons(true);
}

// ---- fisheye and export ---------------------------------------------------------------------------

void Widget_LocalPlayback::onBtnFisheyeClicked()
{
    if (!m_curWnd)
        return;
    // The sound state is noted while the cell still plays in the grid, before the fisheye view
    // takes it over.
    m_curWnd->soundWanted = m_curWnd->soundOn();
    // Kept apart from m_curWnd, so that leaving the view resumes the very cell that entered it.
    m_fisheyeCell = m_curWnd;
    m_fisheye->setVideo(m_curWnd);
    m_timeLine->hide();
    m_controlFrame->hide();
    m_left->hide();
    m_stack->setCurrentWidget(m_fisheye);
}

void Widget_LocalPlayback::quitFisheyeMode()
{
    m_stack->setCurrentWidget(m_grid);
    m_timeLine->show();
    m_controlFrame->show();
    m_left->show();
    if (Widget_LocalPlayback_Video *cell = m_fisheyeCell) {
        cell->resumeAfterFisheye();
        if (cell->isPlaying() && !cell->isPaused())
            setPlayOrPauseState(true, 2);
    }
    setCalendarEnabled(false);
    updateControlButtons(true);
    // Cleared last, after the cell has been resumed; from here on times sent by the fisheye view
    // go nowhere.
    m_fisheyeCell = nullptr;
}

void Widget_LocalPlayback::onBtnDownloadClicked()
{
    // The dialog below runs while the page lives on and the current cell may change. The local
    // pointer keeps the file list and the export on the same cell.
    Widget_LocalPlayback_Video *cell = m_curWnd;
    if (!cell)
        return;
    if (cell->fileCount() == 0) {
        YdPlaybackEnv::instance()->showMessage(languageText(NoRecordingToDownloadText), false);
        return;
    }
    auto *content = new widget_localplayback_downloadrecord_file;
    content->setChannelFiles(cell->channel(), cell->files());
    Dialog_Base frame(content, languageText(DownloadTitleText), this);
    const int result = YdPlaybackEnv::instance()->runDialog(&frame);
    // Any other result discards the choice. The destination map is read from the content widget
    // while the dialog frame around it still exists, so this must stay before the end of the
    // scope.
    if (result == 1)
        if (LocalRecordExportIntake *intake = LocalRecordExportIntake::instance())
            intake->addLocalRecordFiles(cell->channel(), content->destinationMap);
}

// ---- leaving and closing ----------------------------------------------------------------------------

void Widget_LocalPlayback::stopOnLeave(bool stop)
{
    // With false, playback goes on after the page is left.
    if (!stop)
        return;
    if (m_syncMode)
        stopVideo();
    else
        stopAllVideo();
}

void Widget_LocalPlayback::stopAndClearCells(bool clear)
{
    for (Widget_LocalPlayback_Video *c : qAsConst(m_cells)) {
        // Stopping comes first, so that no session is running on the file list when it is emptied.
        // Without clear the files stay, and the cell can be played again.
        c->stopPlay();
        if (clear)
            c->clearFiles();
    }
}

// A grid without a parent is a window of its own, as in full screen, and would not close along
// with the page. While it sits in the stack it has a parent and is left alone.
void Widget_LocalPlayback::closeDetachedGrid()
{
    if (m_grid && !m_grid->parent())
        m_grid->close();
}

bool Widget_LocalPlayback::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_recordTypes && event->type() == QEvent::MouseButtonPress && m_othersButton) {
        // The press is delivered to the pop-up, in the pop-up's coordinates, so the position is
        // taken globally and mapped to the button.
        const QPoint at = m_othersButton->mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPos());
        if (m_othersButton->rect().contains(at))
            m_recordTypes->setAttribute(Qt::WA_NoMouseReplay);
    }
    if (watched == button(QStringLiteral("m_pBtnFisheye")) && event->type() == QEvent::MouseButtonRelease) {
        auto *b = static_cast<YdClientSvgPushBtn *>(watched);
        // The signals are blocked so that clearing the check mark is not taken for a user's
        // toggle. The earlier blocking state is put back, in case the button was already blocked
        // by someone else.
        const bool blocked = b->blockSignals(true);
        b->setBtnChecked(false);
        b->blockSignals(blocked);
    }
    // Neither case above consumes its event: the pop-up still closes on the press, and the fisheye
    // button still gets its release and with it the click.
    return QFrame::eventFilter(watched, event);
}
