/*
 * Builds the live preview page and joins its parts: the wall of video cells, the control bar, the
 * pop-ups and the side panel with the device tree or channel list. Clicks go from the bar to the
 * wall, and the wall's signals bring page number, stream, sound and light buttons in line with the
 * selected cell. Finished opens and closes arrive from the device worker in onDevWorkFinished and
 * are completed on the cell that owns the ticket. In device-login mode one device fills the page
 * and its model, relay state and preview limit decide which streams are offered.
 */
#include "ydpreview.h"

#include "deviceiteminfo.h"
#include "httpobj.h"
#include "json_document.h"
#include "language_text.h"
#include "openpreviewregistry.h"
#include "outside_text.h"
#include "yddevparamwrap.h"
#include "previewenv.h"
#include "previewdevlist.h"

#include <QAction>
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydchanneldata.h"
#include "yddevthread.h"
#include "ydvideoscreenlayout.h"
#include "ydvideoscreenlayoutmenu.h"
#include "ydcombobox.h"
#include "ydvolumewidget.h"
#include "devevents.h"
#include "yddevwrap.h"
#include "skin_paths.h"
#include "model_msghelper.h"
#include "ydbasetoolbox.h"
#include "devicerecordenv.h"
#include "thread_handover.h"

#include <QApplication>
#include <QButtonGroup>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCloseEvent>
#include <QCursor>
#include <QDebug>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QStackedWidget>
#include <QScreen>
#include <QTimer>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// These text ids double as the state of the stream button: m_streamTooltip holds one of the three,
// and currentAllStreamType reads the mode back from it. Two of them with the same value would make
// two modes indistinguishable.
constexpr int kTooltipMain = 2949;
constexpr int kTooltipSub = 2948;
// Sub stream's tooltip when the button cycles through three streams.
constexpr int kTooltipSubOfThree = 3296;
// Floodlight and audio-alarm state of a channel, asked of HTTP-API devices.
constexpr int kLightQueryIndex = 124;
// Marks the light and alarm traffic of this page: composeLightSet puts it into the message, and
// customEvent ignores parameter events that carry another msgId.
constexpr int kLightParamPage = 715;
constexpr int kFirstOpenTries = 10;
// The selected cell's state in the bar's status text.
constexpr int kStatusOpenFailed = 3438;
constexpr int kStatusOpening = 3439;
constexpr int kStatusOffline = 3440;
constexpr int kStatusStopped = 3441;
int g_firstOpenRetryMs = 600;
// The static lives inside the function, so it is built on first use and a hook can be set before
// any page exists.
std::function<void(YdPreview *)> &viewsHook()
{
    static std::function<void(YdPreview *)> hook;
    return hook;
}
std::function<void(YdPreview *)> &controlsHook()
{
    static std::function<void(YdPreview *)> hook;
    return hook;
}
// The picture of a bar button; its name stays readable as "iconName". A
// picture that is a strip of button states (normal first) gives its first
// square frame. A button with a picture shows the picture, its text stays
// the tool tip; one without keeps showing its text.
void setBarIcon(QToolButton *b, const QString &name)
{
    b->setProperty("iconName", name);
    QPixmap picture(imagePath(name));
    // A 96x24 picture passes both tests (96 >= 48, 96 % 24 == 0) and is cut to its left 24x24
    // square. A 30x24 picture fails the first and is used whole.
    if (!picture.isNull() && picture.height() > 0 && picture.width() >= 2 * picture.height() &&
        picture.width() % picture.height() == 0)
        picture = picture.copy(0, 0, picture.height(), picture.height());
    b->setIcon(picture.isNull() ? QIcon() : QIcon(picture));
    if (!picture.isNull()) {
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
}
bool threeStepStream() { return YdPreviewEnv::instance()->buildOption(PreviewBuildOption::ThreeStepStreamButton); }
// Application-wide: the start-up opening runs once per program run.
bool g_firstOpenDone = false;
int g_firstOpenTries = 0;
} // namespace

// m_alive is shared with the callbacks handed to other threads: they hold a copy of the pointer
// and can still test it when the page is gone. The order of the body matters, since later steps
// use what earlier ones made: the wall comes before its connections, the stream row before the
// stream rules, and the hooks run when the buttons and panels are in place.
YdPreview::YdPreview(QWidget *parent) : QFrame(parent), m_alive(std::make_shared<std::atomic<bool>>(true))
{
    setObjectName(QStringLiteral("Mainview"));
    setWindowTitle(QStringLiteral("Form"));
    resize(1610, 754);
    setAcceptDrops(true);
    applyColourScheme();
    YdPreviewEnv *env = YdPreviewEnv::instance();

    auto *root = new QHBoxLayout(this);
    root->setObjectName(QStringLiteral("horizontalLayout_9"));
    root->setSpacing(2);
    root->setContentsMargins(0, 4, 4, 3);
    makeSidePanel(root);

    auto *right = new QWidget(this);
    auto *rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->setSpacing(0);
    root->addWidget(right, 8);
    m_stackRight = new QStackedWidget(right);
    m_stackRight->setObjectName(QStringLiteral("m_pStackRight"));
    QSizePolicy stackPolicy = m_stackRight->sizePolicy();
    stackPolicy.setHorizontalStretch(4);
    m_stackRight->setSizePolicy(stackPolicy);
    rightBox->addWidget(m_stackRight, 1);
    m_splitter = new QSplitter(m_stackRight);
    m_splitter->setStyleSheet(QStringLiteral("QSplitter::handle{background-color: #00000000;}"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setOpaqueResize(false);
    m_stackRight->addWidget(m_splitter);

    // addWidget makes the splitter the wall's parent. A wall without a parent later on is
    // therefore one that has become a window of its own, which is what closeDetachedWall and the
    // destructor test for.
    m_wall = new YdVideoScreen(nullptr);
    m_splitter->addWidget(m_wall);
    m_splitter->setStretchFactor(0, 1);
    // The wall gets a function instead of a value, so it reads the mode the button has at the
    // moment it asks.
    m_wall->setPageStreamSource([this] { return currentAllStreamType(); });
    buildFacePanel();

    // A narrow page scrolls the bar sideways instead of squeezing it.
    auto *barScroll = new QScrollArea(right);
    barScroll->setObjectName(QStringLiteral("scrollArea"));
    barScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    barScroll->setWidgetResizable(true);
    barScroll->setFrameShape(QFrame::NoFrame);
    m_controlBar = new QWidget(barScroll);
    m_controlBar->setObjectName(QStringLiteral("m_pControlBar"));
    m_controlBar->resize(1316, 69);
    auto *bar = new QHBoxLayout(m_controlBar);
    bar->setSpacing(4);
    barScroll->setWidget(m_controlBar);
    rightBox->addWidget(barScroll);
    m_btnVolume = addBarButton(QStringLiteral("m_pBtnVolume"), 253, QStringLiteral("preview/sound_off"));
    // Stays disabled until doCurVideoStatusChanged sees a selected cell that holds a channel.
    m_btnVolume->setEnabled(false);
    m_btnVolume->setCheckable(true);
    m_btnOpenAll = addBarButton(QStringLiteral("m_pBtnOpenAll"), 955, QStringLiteral("preview/PlayAll"));
    m_btnStopAll = addBarButton(QStringLiteral("m_pBtnStopAll"), 956,
                                env->deviceLoginMode() ? QStringLiteral("preview/StopAll") : QStringLiteral("preview/stop"));
    m_btnSdHd = addBarButton(QStringLiteral("m_pBtnSdHd"), kTooltipSub);
    m_btnLayout = addBarButton(QStringLiteral("m_pBtnLayout"), 960, QStringLiteral("preview/Clip"));
    m_btnFullScreen = addBarButton(QStringLiteral("m_pBtnFullScreen"), 99, QStringLiteral("preview/Full"));
    m_btnShowAiAlarm = addBarButton(QStringLiteral("m_pShowAiAlarmPage"), 2231, QStringLiteral("preview/AiAlarmHide"));
    // Only once a device with face alarms has logged in, and only in builds
    // that offer the button.
    m_btnShowAiAlarm->setVisible(faceAlarmDeviceSeen() &&
                                 env->settingBool(QStringLiteral("build/showAiAlarmButton"), true));
    m_btnSwitchScale = addBarButton(QStringLiteral("m_pBtnSwitchScale"), 2575, QStringLiteral("preview/SwitchScale"));
    // The switch shows the setting; builds that start without alarm
    // pictures turn them off whatever the setting (and its icon) say.
    const bool showImages = env->settingBool(QStringLiteral("alarm/ShowImage"), true);
    m_alarmPicturesOff = !showImages || env->settingBool(QStringLiteral("build/alarmPicturesOffAtStart"), false);
    m_easyMode = addBarButton(QStringLiteral("m_peasyMode"), showImages ? 3221 : 3220,
                              showImages ? QStringLiteral("preview/AlarmIcon") : QStringLiteral("preview/AlarmIcon_off"));
    m_easyMode->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_alarmPicturesOff)
        m_wall->setAlarmPicturesOff(true);
    // Shown only in builds that offer the switch.
    m_easyMode->setVisible(env->settingBool(QStringLiteral("build/alarmPictureSwitch"), false));
    m_btnRBLight = addBarButton(QStringLiteral("m_pBtnRBLight"), 2574, QStringLiteral("preview/RB_Light"));
    m_btnLight = addBarButton(QStringLiteral("m_pBtnLight"), 797, QStringLiteral("preview/Light"));
    m_btnBuzzer = addBarButton(QStringLiteral("m_pBtnBuzzer"), 957, QStringLiteral("preview/Buzzer"));
    // These three follow what the device of the selected channel supports; with nothing selected
    // there is nothing to switch.
    for (QToolButton *b : {m_btnRBLight, m_btnLight, m_btnBuzzer}) {
        b->setCheckable(true);
        b->setEnabled(false);
    }
    // Device talk, manual alarm and device information: the device controls
    // attach to them (setDeviceControlsHook).
    m_btnDevTalk = addBarButton(QStringLiteral("m_pBtnDevTalk"), 2572);
    setBarIcon(m_btnDevTalk, QStringLiteral("preview/DevTalkOff"));
    m_btnDevTalk->hide();
    m_btnManual = addBarButton(QStringLiteral("m_pBtnManual"), 1870, QStringLiteral("preview/ManualAlarm"));
    m_btnDevInfo = addBarButton(QStringLiteral("m_pBtnDevInfo"), 1647, QStringLiteral("preview/dev_info"));
    if (env->buildOption(PreviewBuildOption::HideDeviceButtons) ||
        env->buildOption(PreviewBuildOption::AutoOpenFirstDevice)) {
        m_btnManual->hide();
        m_btnDevInfo->hide();
    }
    // The talk button was hidden above and is shown here only for a login device whose parameters
    // are present and report talk-back.
    if (env->deviceLoginMode() && !env->devices().isEmpty()) {
        YdDevParamWrap *w = env->devices().first()->paramWrap();
        m_btnDevTalk->setVisible(w && w->supportTalkback());
    }
    m_comSwitch = new YdXPComboBox(m_controlBar);
    m_comSwitch->setObjectName(QStringLiteral("m_pComSwitch"));
    if (env->buildOption(PreviewBuildOption::AutoOpenFirstDevice))
        m_comSwitch->setFixedWidth(150);
    else
        m_comSwitch->setFixedSize(105, 35);
    static_cast<QHBoxLayout *>(m_controlBar->layout())->addWidget(m_comSwitch);
    fillTourSelector();
    m_comSwitch->setVisible(!env->deviceLoginMode() && !env->buildOption(PreviewBuildOption::HideViewTour));
    bar->addStretch(1);
    m_labStatus = new QLabel(m_controlBar);
    m_labStatus->setObjectName(QStringLiteral("m_pLabStatus"));
    bar->addWidget(m_labStatus);
    m_btnFirst = addBarButton(QStringLiteral("m_pBtnFirst"), 2714, QStringLiteral("faceID/first"));
    m_btnPrev = addBarButton(QStringLiteral("m_pBtnPrve"), 958, QStringLiteral("faceID/prev"));
    m_editPage = new QLineEdit(m_controlBar);
    m_editPage->setObjectName(QStringLiteral("m_pEditPage"));
    m_editPage->setMaxLength(3);
    // The length limit of three characters makes 999 the largest page that can be typed, whatever
    // the validator's upper end. The validator lets an empty field or a 0 stand as unfinished
    // input, which is why keyPressEvent checks for both.
    m_editPage->setValidator(new QIntValidator(1, 666666666, m_editPage));
    m_editPage->setFixedWidth(35);
    bar->addWidget(m_editPage);
    m_labPage = new QLabel(QStringLiteral("/1"), m_controlBar);
    m_labPage->setObjectName(QStringLiteral("m_pLabPage"));
    bar->addWidget(m_labPage);
    m_btnNext = addBarButton(QStringLiteral("m_pBtnNext"), 959, QStringLiteral("faceID/next"));
    m_btnLast = addBarButton(QStringLiteral("m_pBtnLast"), 2715, QStringLiteral("faceID/last"));
    m_btnOpenAll->setVisible(env->deviceLoginMode());
    if (env->deviceLoginMode() && !env->devices().isEmpty() && env->devices().first()->isIpc()) {
        // One camera: one page.
        for (QWidget *w : std::initializer_list<QWidget *>{m_btnPrev, m_editPage, m_labPage, m_btnNext, m_btnFirst,
                                                          m_btnLast})
            w->hide();
    }

    // Window counts of the layout table this page offers.
    m_windowCounts = {1, 4, 6, 8, 9, 10, 10, 13, 13, 14, 16, 17, 19, 22, 25, 32, 48, 64};
    // The position in this list is the layout index, so windowCountOf(2) gives 6. The 128 goes to
    // the end, which keeps the counts in rising order; layoutIndexFor depends on that when it
    // takes the first entry that is large enough.
    if (!env->deviceLoginMode() && !env->buildOption(PreviewBuildOption::ModelStreamRules))
        m_windowCounts << 128;

    // This is the setting that switchStream writes, so the button starts with the stream chosen
    // last, or with 1 when nothing is stored.
    setStreamButton(env->settingInt(QStringLiteral("gen/liveDefaultStream"), 1));
    // The pop-ups have no parent, so that they are windows of their own and can lie over the
    // video. Qt does not delete them with the page; the destructor has to.
    m_volumePopup = new YdVolumeWidget(nullptr);
    m_volumePopup->setWidgetType(YdVolumeWidget::Sound);
    m_volumePopup->setVolumeState(false, m_volume, 0, 100);
    connect(m_volumePopup, &YdVolumeWidget::SoundControlReq, this, &YdPreview::setSoundResp);
    connect(m_volumePopup, &YdVolumeWidget::setVolumeReq, this, &YdPreview::setVolumeResp);
    connect(m_volumePopup, &YdVolumeWidget::volumepageclose, this, &YdPreview::volumepagecloseRes);
    m_lightPopup = new YdVolumeWidget(nullptr);
    m_lightPopup->setWidgetType(YdVolumeWidget::Light);
    m_alarmPopup = new YdVolumeWidget(nullptr);
    m_alarmPopup->setWidgetType(YdVolumeWidget::Buzzer);
    for (YdVolumeWidget *p : {m_lightPopup, m_alarmPopup}) {
        p->hide();
        connect(p, &YdVolumeWidget::volumepageclose, this, &YdPreview::volumepagecloseRes);
    }
    m_scaleSwitch = new YdSwitchScale(nullptr);
    m_scaleSwitch->hide();
    connect(m_scaleSwitch, &YdSwitchScale::switchScale, this, &YdPreview::OnSwitchScaleChange);
    buildStreamRow();
    rightBox->insertWidget(1, m_streamRow);
    if (m_btnManual->isHidden())
        m_streamBtns[2]->hide(); // the same builds offer no third stream here

    // The wall counts pages from 0 and the field from 1: page 0 of 3 shows as "1" and "/3".
    // keyPressEvent reads the total back from this label, so the single character before the
    // number must stay.
    connect(m_wall, &YdVideoScreen::updatePageInfoRequest, this, [this](int cur, int total) {
        m_editPage->setText(QString::number(cur + 1));
        m_labPage->setText(QStringLiteral("/%1").arg(total));
    });
    // The wall names a number of channels, not a layout; the lookup picks the first layout with
    // room for them.
    connect(m_wall, &YdVideoScreen::ChangeScreenLayoutRequest, this,
            [this](int count) { switchScreenLayout(layoutIndexFor(count)); });
    connect(m_wall, &YdVideoScreen::curVideoStatusChanged, this, &YdPreview::doCurVideoStatusChanged);
    // The button only shows the choice: no cell is switched here.
    connect(m_wall, &YdVideoScreen::sendsetmainstream, this, [this](int count) { setStreamButton(count < 2 ? 0 : 1); });
    connect(m_wall, &YdVideoScreen::updateStreamBtnStatusReq, this, &YdPreview::UpdateStreamBtnStatusRsp);
    connect(m_wall, &YdVideoScreen::updata4kStreamType, this, &YdPreview::on4kStream);
    // Device talk is offered only while no cell talks.
    connect(m_wall, &YdVideoScreen::updateDevStalkStatus, this,
            [this] { m_btnDevTalk->setEnabled(YdPreviewCellTools::instance()->openChannelTalkCount() <= 0); });
    connect(m_wall, &YdVideoScreen::talkSound, this, &YdPreview::onTalkSound);
    connect(m_wall, &YdVideoScreen::changeCurLayoutIndex, this, [this](int index) { m_layoutIndex = index; });
    connect(m_wall, &YdVideoScreen::syncChannelReq, this, [this](int row) {
        if (auto *list = qobject_cast<QListWidget *>(m_channelList))
            if (row >= 0 && row < list->count())
                list->setCurrentRow(row);
    });
    connect(m_wall, &YdVideoScreen::ActivatePreview, this, [this] { window()->activateWindow(); });
    // Going through the button's click runs doStopAllClicked, so a stop asked for on the wall also
    // cancels delayed opens and resets the sound.
    connect(m_wall, &YdVideoScreen::stopAllPreviewClicked, this, [this] {
        m_btnStopAll->click();
        YdPreviewEnv::instance()->showMessage(languageText(1341), false);
    });
    connect(m_wall, &YdVideoScreen::previewStart, this, [this](ydChannelData *) {
        if (PreviewVideoFrame *s = m_wall->selectedCell())
            s->video()->setDisplayScale(m_scaleIndex);
    });
    connect(m_btnLayout, &QToolButton::clicked, this, &YdPreview::showLayoutMenu);
    connect(m_btnFullScreen, &QToolButton::clicked, m_wall, &YdVideoScreen::dofullOrRestoreScreen);
    connect(m_btnOpenAll, &QToolButton::clicked, this, &YdPreview::doOpenAllClicked);
    connect(m_btnStopAll, &QToolButton::clicked, this, &YdPreview::doStopAllClicked);
    connect(m_btnSdHd, &QToolButton::clicked, this, &YdPreview::switchAllChannelSreamType);
    connect(m_btnVolume, &QToolButton::clicked, this, &YdPreview::doSoundButtonClicked);
    connect(m_btnSwitchScale, &QToolButton::clicked, this, &YdPreview::OnSwitchScaleClicked);
    connect(m_easyMode, &QToolButton::clicked, this, &YdPreview::toggleAlarmPictures);
    connect(m_btnFirst, &QToolButton::clicked, m_wall, &YdVideoScreen::firstScreenPage);
    connect(m_btnPrev, &QToolButton::clicked, m_wall, &YdVideoScreen::prevScreenPage);
    connect(m_btnNext, &QToolButton::clicked, m_wall, &YdVideoScreen::nextScreenPage);
    connect(m_btnLast, &QToolButton::clicked, m_wall, &YdVideoScreen::lastScreenPage);
    // The queued connection lets the code that emits the signal return before deleteLater is
    // called.
    connect(this, &YdPreview::deletePreviewSig, this, &QObject::deleteLater, Qt::QueuedConnection);
    connect(m_wall, &YdVideoScreen::UpdataStrip, this, [this](bool icon) { showAiAlarmState(!icon); });
    connect(m_btnShowAiAlarm, &QToolButton::clicked, this, &YdPreview::toggleAiAlarmPanel);
    if (Model_MsgHelper *helper = Model_MsgHelper::instance())
        connect(helper, &Model_MsgHelper::showFaceAlarm, this, &YdPreview::onShowFaceAlarm);

    if (env->deviceLoginMode() && !env->devices().isEmpty()) {
        // One device: its channels as a flat list instead of the tree.
        DeviceIteminfo *device = env->devices().first();
        // The list plays two parts: as m_channelList it is where setChannelStream and the wall's
        // row selection look, and as m_tree it is the widget setDeviceTreeWidget would replace.
        auto *list = new PreviewDevList(this, device, env->channelsOfDevice(device));
        connect(list, &QListWidget::itemClicked, this, &YdPreview::OnChListItemClick);
        connect(list, &QListWidget::itemDoubleClicked, this, &YdPreview::OnChListItemDbClick);
        // The lambdas drop the action's checked argument and pass no channel, so setChannelStream
        // falls back to the current row of the list.
        connect(list->mainAction(), &QAction::triggered, this, [this] { mainStream(); });
        connect(list->subAction(), &QAction::triggered, this, [this] { subStream(); });
        connect(list->mobileAction(), &QAction::triggered, this, [this] { mobileStream(); });
        m_channelList = list;
        m_tree = list;
        addLeftPage(QStringLiteral("channel group"), list);
    } else {
        buildDeviceTree();
        // The channel list serves device-login mode; here it exists, hidden.
        m_channelList = new PreviewDevList(this);
        m_channelList->hide();
    }
    buildLeftPanel();

    // The stream rules come first: they set which stream is checked and which buttons are enabled
    // for the device. switchScreenLayout then adjusts the main stream button to the window count
    // of the layout.
    applyLoginStreamRules();
    switchScreenLayout(m_layoutIndex);
    // The extra height is that of a scroll bar, so a horizontal one that appears on a narrow page
    // does not cover the buttons.
    barScroll->setFixedHeight(m_controlBar->sizeHint().height() + style()->pixelMetric(QStyle::PM_ScrollBarExtent));

    if (ydDevThread *worker = env->devThread())
        connect(worker, &ydDevThread::finishedSig, this, &YdPreview::onDevWorkFinished);
    // The channels can be opened by the device's signal or by the direct call here, for a device
    // that is already logged in. m_firstOpenDone keeps the second of them from opening everything
    // again.
    if (env->deviceLoginMode()) {
        if (!env->devices().isEmpty())
            connect(env->devices().first(), &DeviceIteminfo::openPreviewForDevLogin, this,
                    &YdPreview::FirstOpenDevAllPreview);
        FirstOpenDevAllPreview();
    }
    // The hooks get a page whose bar, panels and first layout exist, because they attach to
    // widgets made above. A hook that was never set is empty and is skipped; calling it would
    // throw.
    if (controlsHook())
        controlsHook()(this);
    if (viewsHook())
        viewsHook()(this);
    // The device controls of the page live in their own library.
    YdPreviewCellTools::instance()->attachPage(this);
    applyTabOrder();
}

void YdPreview::setViewsHook(std::function<void(YdPreview *)> hook) { viewsHook() = std::move(hook); }

void YdPreview::setDeviceControlsHook(std::function<void(YdPreview *)> hook) { controlsHook() = std::move(hook); }

// Runs `then` on the GUI thread after the job posted here has had its turn on the device worker,
// behind work queued earlier. Without a worker the call still goes through the event loop, so
// `then` does not run inside the caller in either case. It is dropped when the page is destroyed
// first.
void YdPreview::postBehindWorker(std::function<void()> then)
{
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    QPointer<YdPreview> self(this);
    ydDevThread *worker = YdPreviewEnv::instance()->devThread();
    if (!worker) {
        QMetaObject::invokeMethod(
            this, [alive, then] {
                if (*alive)
                    then();
            },
            Qt::QueuedConnection);
        return;
    }
    // The worker's copy of the call goes back to the GUI thread as a posted
    // call, whose hand-over the thread sanitizer build sees.
    worker->postWork([alive, self, then](QSharedPointer<ydconRef>) -> int {
        // The test for a living page is made on the GUI thread, where the page is destroyed. Made
        // on the worker, the page could go between the test and the call.
        zez::runOnAppThread([alive, self, then] {
            if (*alive && self)
                then();
        });
        return 0;
    });
}

void YdPreview::toggleAlarmPictures()
{
    // This method does not write alarm/ShowImage, so a page made later starts from the stored
    // setting again.
    m_alarmPicturesOff = !m_alarmPicturesOff;
    m_easyMode->setToolTip(languageText(m_alarmPicturesOff ? 3220 : 3221));
    setBarIcon(m_easyMode, m_alarmPicturesOff ? QStringLiteral("preview/AlarmIcon_off") : QStringLiteral("preview/AlarmIcon"));
    m_wall->setAlarmPicturesOff(m_alarmPicturesOff);
}

// Opens the channels of the login device once, as soon as the window is visible. While it is
// hidden, a timer repeats the call every second with -1, and the first call that finds the window
// visible ends the timer. A channel number other than -1 opens nothing here.
void YdPreview::FirstOpenDevAllPreview(int chNo)
{
    if (window()->isVisible()) {
        if (m_firstOpenTimer) {
            m_firstOpenTimer->stop();
            m_firstOpenTimer->deleteLater();
            m_firstOpenTimer = nullptr;
        }
        // The flag goes up before the open, so a call that arrives while openDevAllPreview is
        // still running does not open the channels a second time.
        if (!m_firstOpenDone && chNo == -1) {
            m_firstOpenDone = true;
            m_wall->openDevAllPreview(true);
        }
        return;
    }
    if (chNo != -1)
        return;
    if (!m_firstOpenTimer) {
        m_firstOpenTimer = new QTimer(this);
        m_firstOpenTimer->setInterval(1000);
        connect(m_firstOpenTimer, &QTimer::timeout, this, [this] { FirstOpenDevAllPreview(-1); });
    }
    if (!m_firstOpenTimer->isActive())
        m_firstOpenTimer->start();
}

// The order counts here: the alive flag falls first so that calls still waiting in the event loop
// do nothing, then the wall is cut off from the page, and after that the pop-ups its slots would
// use are deleted.
YdPreview::~YdPreview()
{
    *m_alive = false;
    // The wall goes after this body and closes its cells as it goes; what
    // they report on the way (a talk that ends gives the sound back, the talk
    // state changes) must not reach this page, whose pop-ups are deleted
    // below.
    disconnect(m_wall, nullptr, this, nullptr);
    // Parameter answers for the page end here.
    if (ydDevWrap *params = ydDevWrap::instance())
        params->removeReceiver(this);
    delete m_layoutMenu;
    delete m_volumePopup;
    delete m_lightPopup;
    delete m_alarmPopup;
    delete m_scaleSwitch;
    // A wall left in full screen is a window of its own, no child of the
    // page: it goes with the page all the same.
    if (!m_wall->parentWidget())
        delete m_wall;
}

// Buttons are appended to the bar's layout, so the order of the calls in the constructor is the
// order on screen. The name is also the key by which barButton finds a button later.
QToolButton *YdPreview::addBarButton(const QString &name, int tooltipId, const QString &icon)
{
    auto *b = new QToolButton(m_controlBar);
    b->setObjectName(name);
    b->setToolTip(languageText(tooltipId));
    b->setText(languageText(tooltipId));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(48, 48);
    if (!icon.isEmpty())
        setBarIcon(b, icon);
    static_cast<QHBoxLayout *>(m_controlBar->layout())->addWidget(b);
    return b;
}

// The widget shown before is hidden but not deleted; it stays with its owner. A null tree just
// takes the present one away.
void YdPreview::setDeviceTreeWidget(QWidget *tree)
{
    if (m_tree == tree)
        return;
    if (m_tree)
        m_tree->hide();
    m_tree = tree;
    if (tree)
        addLeftPage(QString(), tree);
}

int YdPreview::windowCountOf(int layoutIndex) const
{
    // The -1 stands for layouts outside the table, such as custom ones. Callers must not compare
    // it as a window count: 4 >= -1 would always hold, so they test for a positive value first.
    return layoutIndex >= 0 && layoutIndex < m_windowCounts.size() ? m_windowCounts.at(layoutIndex) : -1;
}

int YdPreview::layoutIndexFor(int channelCount) const
{
    // Takes the first entry that is large enough: 7 channels give index 3 with 8 windows. Of the
    // two layouts with 10 windows, and likewise with 13, only the first can come out. More
    // channels than the largest layout holds give the last index.
    for (int i = 0; i < m_windowCounts.size(); ++i)
        if (m_windowCounts.at(i) >= channelCount)
            return i;
    return m_windowCounts.size() - 1;
}

// ---- stream types --------------------------------------------------------------

void YdPreview::setStreamButton(int mode)
{
    // The button's tooltip carries the mode; the sub stream's reads
    // differently when the button cycles through three streams.
    if (mode == 0)
        m_streamTooltip = kTooltipMain;
    else if (mode == 1)
        m_streamTooltip = threeStepStream() ? kTooltipSubOfThree : kTooltipSub;
    else
        m_streamTooltip = kTooltipSub;
    // Only the button changes here. Moving the cells and storing the choice is the work of
    // switchStream, so a caller that wants both has to call both.
    showStreamMode(mode);
}

void YdPreview::showStreamMode(int mode)
{
    m_btnSdHd->setToolTip(languageText(m_streamTooltip));
    const QString name = mode == 0 ? QStringLiteral("HD") : mode == 2 ? QStringLiteral("CIF") : QStringLiteral("SD");
    m_btnSdHd->setText(name);
    setBarIcon(m_btnSdHd, QStringLiteral("preview/") + name);
}

// Reads the mode back from the button's text id. kTooltipSub serves two modes, so the build option
// has to decide: with the three-step button it means the third stream (2), without it the sub
// stream (1).
int YdPreview::currentAllStreamType() const
{
    if (m_streamTooltip == kTooltipMain)
        return 0;
    if (threeStepStream())
        return m_streamTooltip == kTooltipSubOfThree ? 1 : m_streamTooltip == kTooltipSub ? 2 : 0;
    return m_streamTooltip == kTooltipSub ? 1 : 0;
}

// The stored text id selects the next mode. With three steps it runs kTooltipMain,
// kTooltipSubOfThree, kTooltipSub and back to kTooltipMain. With two steps kTooltipSubOfThree is
// not stored, so the last branch is not reached and the button goes back and forth between the
// first two.
void YdPreview::switchAllChannelSreamType()
{
    // Main and sub in turn, or main, sub and third with the three-step button.
    if (m_streamTooltip == kTooltipMain) {
        setStreamButton(1);
        switchStream(1);
    } else if (m_streamTooltip == kTooltipSub) {
        setStreamButton(0);
        switchStream(0);
    } else {
        m_streamTooltip = kTooltipSub;
        showStreamMode(2);
        switchStream(2);
    }
}

// Stores the type as the default stream, then switches the playing cells that are not on it yet.
// With a channel given it stops after the first such cell of that channel. When no cell had to
// change, no message appears, but the setting is stored all the same.
void YdPreview::switchStream(int type, ydChannelData *ch)
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    env->setSettingInt(QStringLiteral("gen/liveDefaultStream"), type);
    int counted = 0;
    bool failed = false;
    for (PreviewVideoFrame *cell : m_wall->cells()) {
        PreviewVideo *v = cell->video();
        if (!v->isPlaying() || v->streamType() == type || (ch && v->channel() != ch))
            continue;
        v->switchStream(type);
        ++counted;
        // The outcome is read from the cell itself: one that still reports its old type after the
        // switch counts as failed. A single failure is enough to suppress the success message for
        // the whole run.
        if (v->streamType() != type)
            failed = true;
        if (ch)
            break;
    }
    if (!counted)
        return;
    if (!failed)
        env->showMessage(languageText(2955), true);
    else if (!ch)
        env->showMessage(languageText(2956) + languageText(2952), false);
}

// ---- layouts and scale ---------------------------------------------------------

void YdPreview::switchScreenLayout(int index)
{
    // An index without a layout leaves the present layout and m_layoutIndex untouched.
    YdVideoScreenLayout *layout = YdVideoScreenLayoutManager::instance()->layoutAt(index);
    if (!layout)
        return;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    DeviceIteminfo *d = loginDevice();
    QToolButton *mainBtn = m_streamBtns[0];
    if (d && d->m_hasPreviewNum) {
        // Layouts without an entry in the window-count table (the custom
        // ones) are measured by their own window count.
        const int windows = windowCountOf(index) > 0 ? windowCountOf(index) : layout->windowCount();
        // m_previewNum is the number of main streams mainStream allows for the device. With a
        // limit of 4, a layout of 9 windows disables the main stream button, while one of 4
        // windows enables it unless the relay rule blocks the main stream.
        if (d->m_previewNum < windows)
            mainBtn->setEnabled(false);
        else
            mainBtn->setEnabled(!(relayBlocksMain() && !isFirstSingleStreamModel()));
    }
    if (d && env->buildOption(PreviewBuildOption::ModelStreamRules) && !singleStreamModel() && m_fourK) {
        if (index == 0) {
            mainBtn->setEnabled(true);
        } else {
            // click() runs onStreamButton and so switches the page; setChecked() would only mark
            // the button. It comes before the main button is disabled, so the checked button is
            // already an enabled one.
            m_streamBtns[1]->click();
            mainBtn->setEnabled(false);
        }
    }
    if (env->buildOption(PreviewBuildOption::LayoutDrivenStream)) {
        // Index 0 is the layout with one window and plays the main stream; every other layout
        // plays the sub stream. Cells that are not playing are left alone.
        const int type = index == 0 ? 0 : 1;
        for (PreviewVideoFrame *cell : m_wall->cells()) {
            PreviewVideo *v = cell->video();
            if (v->isPlaying() && v->streamType() != type)
                v->switchStream(type);
        }
    }
    // Set before the wall gets the layout, so that a signal sent from within setScreenLayout finds
    // the new index in slots such as on4kStream and UpdateStreamBtnStatusRsp.
    m_layoutIndex = index;
    m_wall->setScreenLayout(layout);
}

void YdPreview::showLayoutMenu()
{
    layoutMenu();
    if (!YdPreviewEnv::instance()->deviceLoginMode()) {
        m_layoutMenu->setMaxWindowNum(128);
        m_layoutMenu->refreshCustomLayouts();
    }
    m_layoutMenu->setEditorParent(window());
    // Above the button, right edge on the button's right edge. The button
    // sits near the bar's left end, so that alignment could put the picker
    // over the side panel's device tree: it then starts at the panel's edge
    // (still over its button). It stays wholly on the button's screen.
    const QPoint topRight = m_btnLayout->mapToGlobal(QPoint(m_btnLayout->width(), 0));
    QRect at(topRight.x() - m_layoutMenu->width(), topRight.y() - m_layoutMenu->height(), m_layoutMenu->width(),
             m_layoutMenu->height());
    if (m_left && m_left->isVisible()) {
        const int panelEdge = m_left->mapToGlobal(QPoint(m_left->width(), 0)).x();
        // With the button's right edge at x = 300 and a menu 400 wide, the menu would start at
        // -100. A side panel from 0 to 220 overlaps it, so the menu starts at 220 instead. The
        // second test leaves out a panel that lies wholly to the right of the menu.
        if (at.left() < panelEdge && at.right() >= m_left->mapToGlobal(QPoint(0, 0)).x())
            at.moveLeft(panelEdge);
    }
    if (QScreen *screen = m_btnLayout->screen()) {
        const QRect room = screen->availableGeometry();
        // The right and bottom limits are applied first and the left and top ones last, so a menu
        // larger than the screen keeps its top left corner visible. QRect::right() is left + width
        // - 1, hence the + 1.
        at.moveLeft(qMax(room.left(), qMin(at.left(), room.right() + 1 - at.width())));
        at.moveTop(qMax(room.top(), qMin(at.top(), room.bottom() + 1 - at.height())));
    }
    m_layoutMenu->move(at.topLeft());
    m_layoutMenu->show();
}

void YdPreview::HideLayoutMenu()
{
    if (m_layoutMenu)
        m_layoutMenu->hide();
}

void YdPreview::OnSwitchScaleClicked()
{
    // Right edge on the button's right edge, bottom on its top.
    const QPoint topRight = m_btnSwitchScale->mapToGlobal(QPoint(m_btnSwitchScale->width(), 0));
    // Shown before it is moved, because a window may get its final size only when it is first
    // shown, and the position is worked out from that size. showPopup keeps the same order.
    m_scaleSwitch->show();
    m_scaleSwitch->move(topRight.x() - m_scaleSwitch->width(), topRight.y() - m_scaleSwitch->height());
}

void YdPreview::OnSwitchScaleChange(int index)
{
    // Kept as well as applied: a stream that opens later takes the scale from m_scaleIndex.
    m_scaleIndex = index;
    m_wall->OnSwitchVideoScale(index);
}

// ---- sound ---------------------------------------------------------------------

void YdPreview::doSoundButtonClicked()
{
    // The button shows the switch's state, not its own toggling.
    m_btnVolume->setChecked(m_soundOn);
    // The hover bar would sit over the pop-up's cell: it goes first, even
    // when no pop-up follows.
    if (QObject *controls = m_wall->madeCellControls())
        QMetaObject::invokeMethod(controls, "hideControlBar");
    PreviewVideoFrame *s = m_wall->selectedCell();
    if (!s || !s->channel())
        return;
    DeviceIteminfo *d = YdPreviewEnv::instance()->deviceOfChannel(s->channel());
    if (!d || !d->paramWrap())
        return;
    // Only devices with sdkType 0 are asked whether they support sound; for the others the pop-up
    // is offered without that test.
    if (d->sdkType() == 0 && !d->paramWrap()->supportSound()) {
        YdPreviewEnv::instance()->showMessage(languageText(180), false);
        return;
    }
    if (!s->video()->isPlaying())
        return;
    if (m_popupShown[YdVolumeWidget::Sound]) {
        // The pop-up closed itself on this very click: the button toggles it.
        m_popupShown[YdVolumeWidget::Sound] = false;
        return;
    }
    showPopup(YdVolumeWidget::Sound);
}

void YdPreview::showPopup(int kind)
{
    YdVolumeWidget *p = popup(kind);
    // An unknown kind ends here, before it is used as an index into m_popupShown, which has three
    // entries.
    if (!p)
        return;
    QToolButton *button = kind == YdVolumeWidget::Sound   ? m_btnVolume
                          : kind == YdVolumeWidget::Light ? m_btnLight
                                                          : m_btnBuzzer;
    // Right above its button, left edges aligned; one pop-up at a time.
    p->show();
    const QPoint topLeft = button->mapToGlobal(QPoint(0, 0));
    p->move(topLeft.x(), topLeft.y() - p->height());
    m_popupShown[kind] = true;
    for (int other = 0; other < 3; ++other)
        if (other != kind)
            hidePopup(other);
}

YdVolumeWidget *YdPreview::popup(int kind) const
{
    switch (kind) {
    case YdVolumeWidget::Sound: return m_volumePopup;
    case YdVolumeWidget::Light: return m_lightPopup;
    case YdVolumeWidget::Buzzer: return m_alarmPopup;
    default: return nullptr;
    }
}

bool YdPreview::popupShown(int kind) const { return kind >= 0 && kind < 3 && m_popupShown[kind]; }

void YdPreview::hidePopup(int kind)
{
    if (YdVolumeWidget *p = popup(kind)) {
        p->hide();
        m_popupShown[kind] = false;
    }
}

void YdPreview::volumepagecloseRes()
{
    // Each pop-up belongs to its own button.
    int kind = YdVolumeWidget::Sound;
    QToolButton *button = m_btnVolume;
    if (sender() == m_lightPopup) {
        kind = YdVolumeWidget::Light;
        button = m_btnLight;
    } else if (sender() == m_alarmPopup) {
        kind = YdVolumeWidget::Buzzer;
        button = m_btnBuzzer;
    }
    popup(kind)->hide();
    const QRect area(button->mapToGlobal(QPoint(0, 0)), button->size());
    // With the pointer on the button, the click that closed the pop-up is also about to reach the
    // button. The flag stays set so that doSoundButtonClicked can recognise that click, clear the
    // flag and leave the pop-up closed. Anywhere else the flag is cleared, and the next click on
    // the button opens the pop-up again.
    if (!area.contains(QCursor::pos()))
        m_popupShown[kind] = false;
}

// Each call flips m_talkSoundSaved, so calls have to come in pairs, one when a talk starts and one
// when it ends. With the sound on, the first call turns it off and notes that in m_soundWasOn, and
// the second turns it on again at the pop-up's volume. With the sound off before the talk, neither
// changes anything.
void YdPreview::onTalkSound()
{
    // A cell talk takes the sound switch off for its duration.
    m_talkSoundSaved = !m_talkSoundSaved;
    if (m_talkSoundSaved) {
        if (m_soundOn) {
            m_volumePopup->setSoundOn(false);
            setSoundResp(false);
            m_soundWasOn = true;
        }
        return;
    }
    if (!m_soundWasOn)
        return;
    m_soundWasOn = false;
    m_volumePopup->setSoundOn(true);
    setSoundResp(true);
    if (PreviewVideoFrame *s = m_wall->selectedCell())
        if (s->channel())
            s->video()->setVolume(m_volumePopup->value());
}

// The switch is remembered even when no cell with a channel is selected; doCurVideoStatusChanged
// then opens the sound on the next playing cell that is selected. Button and icon change only when
// there is a cell to act on.
void YdPreview::setSoundResp(bool on)
{
    m_soundOn = on;
    PreviewVideoFrame *s = m_wall->selectedCell();
    if (!s || !s->channel())
        return;
    s->setSound(on);
    m_btnVolume->setChecked(on);
    setBarIcon(m_btnVolume, on ? QStringLiteral("preview/sound") : QStringLiteral("preview/sound_off"));
    if (on && s->video()->isPlaying())
        s->video()->setVolume(m_volume);
}

void YdPreview::setVolumeResp(int value)
{
    // Remembered for cells selected later as well, which get it from doCurVideoStatusChanged.
    m_volume = value;
    if (PreviewVideoFrame *s = m_wall->selectedCell())
        if (s->channel())
            s->setVolume(value);
}

// Puts switch, icon, volume and pop-up back together, for the moment when no stream is left to
// hear. m_volume and the pop-up's own value must both return to 25: setSoundResp uses the first
// and onTalkSound the second.
void YdPreview::setSoundButtonOff()
{
    setBarIcon(m_btnVolume, QStringLiteral("preview/sound_off"));
    m_btnVolume->setChecked(false);
    m_btnVolume->setEnabled(false);
    m_soundOn = false;
    m_volume = 25;
    m_volumePopup->setVolumeState(false, 25, 0, 100);
    m_volumePopup->hide();
    m_popupShown[YdVolumeWidget::Sound] = false;
}

// ---- following the selection ---------------------------------------------------

void YdPreview::doCurVideoStatusChanged(PreviewVideoFrame *frame)
{
    // No frame and an empty frame are handled differently. Without a frame the red-blue light
    // button and the sound switch keep their state. An empty cell disables that button too, and
    // resets the sound once no cell on the wall is open; while others are open the sound choice
    // survives the selection of an empty cell.
    if (!frame || !frame->channel()) {
        m_btnVolume->setEnabled(false);
        m_btnLight->setEnabled(false);
        m_btnBuzzer->setEnabled(false);
        if (frame)
            m_btnRBLight->setEnabled(false);
        m_volumePopup->hide();
        m_popupShown[YdVolumeWidget::Sound] = false;
        if (frame && m_wall->hasNoOpenCell())
            setSoundButtonOff();
        m_ptzAllowed = false;
        refreshStatusText();
        return;
    }
    m_btnVolume->setEnabled(true);
    // The sound follows the selection: a playing cell that becomes the selected one is opened at
    // the remembered volume.
    if (m_soundOn && frame->video()->isPlaying()) {
        frame->video()->openSound();
        frame->video()->setVolume(m_volume);
    }
    if (DeviceIteminfo *d = YdPreviewEnv::instance()->deviceOfChannel(frame->channel())) {
        hidePopup(YdVolumeWidget::Light);
        hidePopup(YdVolumeWidget::Buzzer);
        YdDevParamWrap *w = d->paramWrap();
        const int no = ydpreview::channelNumber(frame->channel());
        // Without device parameters all three count as unsupported, so the buttons are disabled
        // and no state is asked for.
        const bool flood = w && w->supportFloodLight(no);
        const bool siren = w && w->supportAudioAlarm(no);
        const bool redBlue = w && w->supportRedBlueLight(no);
        m_btnLight->setEnabled(flood);
        m_btnBuzzer->setEnabled(siren);
        m_btnRBLight->setEnabled(redBlue);
        if (flood || siren || redBlue) {
            PreviewVideoFrame *s = m_wall->selectedCell();
            DeviceIteminfo *sd = s && s->channel() ? YdPreviewEnv::instance()->deviceOfChannel(s->channel()) : nullptr;
            // A device with m_portType 2 is not asked over HTTP; refreshLightState makes the same
            // distinction.
            if (sd && sd->m_portType != 2)
                queryLightState(s->channel(), kLightQueryIndex);
            // Toggles still waiting are dropped with the change of selection. Otherwise
            // applyLightAnswer would take the next answer as the basis of a set request instead of
            // just showing it.
            m_lightTogglePending[0] = m_lightTogglePending[1] = false;
        }
    }
    m_currentChannel = frame->channel();
    m_currentVideo = frame->video();
    m_ptzAllowed = YdPreviewEnv::instance()->may(PreviewRight::PtzControl, frame->channel());
    if (!m_ptzAllowed)
        qInfo() << "Permission declined";
    refreshStatusText();
}

void YdPreview::refreshStatusText()
{
    PreviewVideoFrame *s = m_wall->selectedCell();
    if (!s || !s->video()->channel()) {
        m_labStatus->clear();
        return;
    }
    PreviewVideo *v = s->video();
    QString state = v->statusText();
    // The order of the tests matters. A cell that failed or is still opening is not playing
    // either, so the test for a stopped stream has to come last or it would hide the other two. A
    // playing cell keeps the text it reports itself.
    if (v->openFailed())
        state = languageText(kStatusOpenFailed);
    else if (v->isOpenPending())
        state = languageText(kStatusOpening);
    else if (!v->isPlaying())
        state = languageText(v->pausedByOffline() ? kStatusOffline : kStatusStopped);
    // Both values go into one arg() call, which replaces the places in a single pass. A channel
    // named "Gate %2" therefore keeps its name; with two calls in a row the state would be put
    // into it.
    setPlainLabelText(m_labStatus, QStringLiteral("%1: %2").arg(ydpreview::channelName(v->channel()), state));
}

// ---- open and stop all ---------------------------------------------------------

void YdPreview::doOpenAllClicked() { m_wall->openDevAllPreview(false); }

void YdPreview::doStopAllClicked()
{
    // Delayed opens are cancelled before the cells are stopped, since one that fired afterwards
    // would start a stream again.
    m_wall->stopDelayedOpen();
    emit stopAllRequested();
    m_wall->stopAllPreview();
    setSoundButtonOff();
}

// ---- finished device work ------------------------------------------------------

void YdPreview::onDevWorkFinished(int type, int result, QSharedPointer<ydconRef> ref)
{
    Q_UNUSED(result);
    if (!*m_alive)
        return;
    // A finished job counts here only if it carries a preview ticket, the ticket's owner still
    // exists and that owner sits in a cell of this wall. Everything else the worker reports is
    // ignored, including results for a cell that was removed while the job ran.
    PreviewTicketFields *t = previewTicketOf(ref);
    if (!t || !t->owner)
        return;
    PreviewVideo *video = t->owner.data();
    auto *frame = qobject_cast<PreviewVideoFrame *>(video->parentWidget());
    if (!frame || !m_wall->cells().contains(frame))
        return;
    // Type 11 is a finished close and type 10 a finished open. A close ends with clearing the
    // light buttons if it was the current video, since they would otherwise go on offering control
    // over a stream that has ended.
    if (type == 11) {
        video->finishClose(t);
        frame->update();
        if (video == m_currentVideo) {
            // The lights belong to a stream that is gone.
            for (QToolButton *b : {m_btnRBLight, m_btnLight, m_btnBuzzer})
                b->setEnabled(false);
        }
        refreshStatusText();
        return;
    }
    if (type != 10)
        return;
    if (t->closed.load() && t->handle.load())
        return; // closed before the open was completed
    // finishOpen has to come first, because the tests after it read the state it leaves in the
    // video. A ticket without a handle is reported as a failed open here unless it was closed in
    // the meantime.
    video->finishOpen(t);
    if (!t->handle.load() && !t->closed.load()) {
        YdPreviewEnv::instance()->showMessage(languageText(990), false);
    } else if (video->openFailed()) {
        YdPreviewEnv::instance()->showMessage(languageText(990), false);
    } else if (video->isPlaying()) {
        if (!video->portraitAdapted()) {
            // With the resizable face panel a reopened cell keeps the scale
            // chosen for it; otherwise it takes the page's.
            const bool ownScale = YdPreviewEnv::instance()->buildOption(PreviewBuildOption::ResizableFacePanel);
            video->setDisplayScale(ownScale ? video->displayScale() : m_scaleIndex);
        }
        // The selected cell was not playing when it was selected, so its sound could not be opened
        // then. Running the selection update again makes up for that and refreshes light buttons
        // and rights.
        if (video == m_currentVideo) {
            doCurVideoStatusChanged(frame);
        }
    }
    frame->update();
    refreshStatusText();
}

// ---- life cycle ----------------------------------------------------------------

void YdPreview::setDeviceInfoPopup(QWidget *popup)
{
    m_devInfoPopup = popup;
    if (popup)
        popup->resize(size());
}

void YdPreview::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The device information pop-up covers the whole page.
    if (m_devInfoPopup)
        m_devInfoPopup->resize(size());
}

void YdPreview::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    DeviceIteminfo *d = loginDevice();
    // The constructor hid the paging group for a single camera; showing it here would bring it
    // back.
    if (d && !d->isIpc()) {
        // Hidden and shown again, the paging group lays itself out anew.
        const QList<QWidget *> paging{m_btnFirst, m_btnPrev, m_editPage, m_labPage, m_btnNext, m_btnLast};
        for (QWidget *w : paging)
            w->hide();
        for (QWidget *w : paging)
            w->show();
    }
}

void YdPreview::closeDetachedWall()
{
    if (!m_wall->parentWidget())
        m_wall->close();
}

// Pauses the wall when its tab is left and resumes it on return. The mark set by setPausedByPage
// links the two passes: only marked cells are opened again, so one the operator had stopped before
// leaving stays stopped.
void YdPreview::suspendOrResume(bool leaving)
{
    if (leaving && m_devInfoPopup)
        m_devInfoPopup->close();
    emit suspendRequested(leaving);
    // Instant playback ends with the tab: its cell is live again (and is
    // paused below like the others when leaving).
    for (PreviewVideoFrame *c : m_wall->cells())
        if (PreviewVideoFrame::isInstantPlaybackOpen(c, true))
            c->restorePreviewSlot();
    for (PreviewVideoFrame *c : m_wall->cells()) {
        PreviewVideo *v = c->video();
        v->setVisible(!leaving && c->channel());
        if (!v->channel())
            continue;
        if (leaving) {
            // A channel with status 3 is marked even if nothing plays in it. The mark also
            // survives the return for as long as the status stays 3.
            if (v->isPlaying() || ydpreview::previewStatus(v->channel()) == 3) {
                v->pauseStream(false);
                v->setPausedByPage(true);
            }
        } else if (v->pausedByPage() && ydpreview::previewStatus(v->channel()) != 3) {
            // A channel the tree marks unavailable stays paused: its open
            // could only fail; it reopens when its device reports it back.
            v->setPausedByPage(false);
            v->open(true);
            // With more than 64 cells in use, those outside the current page are paused again
            // right after the open, so 100 used cells do not all go on streaming. With 64 or fewer
            // they keep running on every page, which makes paging immediate.
            if (m_wall->usedCellCount() > 64 && !m_wall->isFrameOnCurrentPage(c))
                v->pauseStream(false);
        }
    }
    YdPreviewEnv *env = YdPreviewEnv::instance();
    if (leaving || env->deviceLoginMode())
        return;
    // Face and plate groups may have changed on other pages meanwhile.
    for (DeviceIteminfo *d : env->devices())
        YdPreviewCellTools::instance()->refreshFaceGroups(d);
    if (env->buildOption(PreviewBuildOption::AutoOpenFirstDevice))
        refilterDeviceTree();
}

void YdPreview::setSoundSuspended(bool leaving)
{
    PreviewVideoFrame *s = m_wall->selectedCell();
    // m_soundOn itself is not changed. That is how the return, with leaving false, knows that the
    // sound has to come back.
    if (s && s->video()->channel() && m_soundOn)
        s->setSound(!leaving);
    // The fisheye and PTZ windows float above every tab and steer a cell of
    // this wall: they close with the tab, whatever the sound does, and stay
    // closed on return until the operator opens them again.
    if (leaving) {
        closeImageDialog();
        closePtzDialog();
    }
}

void YdPreview::restoreViewState(const WallState &state)
{
    // The layout is set before the state is restored, so that restoreState meets the same windows
    // that saveState described.
    switchScreenLayout(state.layoutIndex);
    m_wall->restoreState(state);
}

void YdPreview::saveViewState(WallState &state) const
{
    state.layoutIndex = m_layoutIndex;
    m_wall->saveState(state);
}

void YdPreview::closeEvent(QCloseEvent *event)
{
    m_btnStopAll->click();
    // Deleted once the device worker has run the stops queued before.
    if (YdPreviewEnv::instance()->devThread())
        postBehindWorker([this] { emit deletePreviewSig(); });
    else
        emit deletePreviewSig();
    // The window closes now, while the object lives on until deletePreviewSig has come round
    // through the event loop and called deleteLater.
    event->accept();
}

void YdPreview::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        bool ok = false;
        const int value = m_editPage->text().toInt(&ok);
        if (!ok || value == 0) {
            YdPreviewEnv::instance()->showMessage(languageText(192), false);
        } else {
            // The total comes from the label, where mid(1) drops the slash. With "/3" shown, a
            // typed 9 is cut to 3 and passed on as index 2. The lower limit of 1 keeps the index
            // from falling below 0 if the label holds no number.
            const int total = m_labPage->text().mid(1).toInt();
            m_wall->gotoPage(std::min(value, std::max(1, total)) - 1);
        }
    }
    // The event is ignored even after Enter was handled, so it travels on to the parent widget.
    event->ignore();
}

// ---- stream row of device-login mode -----------------------------------------

void YdPreview::buildStreamRow()
{
    m_streamRow = new QWidget(this);
    m_streamRow->setObjectName(QStringLiteral("m_pStreamWidget"));
    auto *row = new QHBoxLayout(m_streamRow);
    row->setContentsMargins(0, 0, 0, 0);
    // The group's ids are the stream types: 0 main, 1 sub, 2 mobile. The same numbers index
    // m_streamBtns and are passed to the wall, so the order of the names and texts must not change
    // on its own.
    auto *group = new QButtonGroup(m_streamRow);
    group->setExclusive(true);
    const char *const names[3] = {"m_pBtnMainStream", "m_pBtnSubStream", "m_pBtnMobileStream"};
    const char *const texts[3] = {"MainStream", "SubStream", "MobileStream"};
    for (int type = 0; type < 3; ++type) {
        auto *b = new QToolButton(m_streamRow);
        // The object name given further down is the same for all three, so this property is what
        // still tells them apart.
        b->setProperty("formName", QLatin1String(names[type]));
        b->setText(QLatin1String(texts[type]));
        b->setCheckable(true);
        b->setMinimumWidth(100);
        b->setMaximumHeight(32);
        group->addButton(b, type);
        row->addWidget(b);
        // The style sheet knows the three by this one name.
        b->setObjectName(QStringLiteral("streamBtn"));
        m_streamBtns[type] = b;
        // Connected to clicked and not to toggled: setChecked() can then mark a button without
        // switching any cell, which UpdateStreamBtnStatusRsp relies on, while click() does both.
        connect(b, &QToolButton::clicked, this, [this, type] { onStreamButton(type); });
    }
    row->addStretch(1);
    m_streamRow->hide();
}

QToolButton *YdPreview::streamButton(int type) const
{
    return type >= 0 && type < 3 ? m_streamBtns[type] : nullptr;
}

QToolButton *YdPreview::barButton(const QString &name) const
{
    return m_controlBar->findChild<QToolButton *>(name);
}

// Null outside device-login mode and when no device is there. The stream rules take that as the
// sign that they do not apply, so callers have to test the result.
DeviceIteminfo *YdPreview::loginDevice() const
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    return env->deviceLoginMode() && !env->devices().isEmpty() ? env->devices().first() : nullptr;
}

// Gives an empty string when the device or its parameters are missing. singleStreamModel and
// isFirstSingleStreamModel treat that as no match, so a device counts as an ordinary one until its
// model is known.
static QString modelOf(const DeviceIteminfo *d)
{
    return d && d->paramWrap() ? d->paramWrap()->modelName : QString();
}

bool YdPreview::singleStreamModel() const
{
    const QString model = modelOf(loginDevice());
    return !model.isEmpty() && YdPreviewEnv::instance()->singleStreamModelCodes().contains(model);
}

bool YdPreview::isFirstSingleStreamModel() const
{
    const QStringList codes = YdPreviewEnv::instance()->singleStreamModelCodes();
    const QString model = modelOf(loginDevice());
    return !codes.isEmpty() && !model.isEmpty() && model == codes.first();
}

// Relay mode alone does not block the main stream; the build must also have the model rules
// switched on.
bool YdPreview::relayBlocksMain() const
{
    DeviceIteminfo *d = loginDevice();
    return d && d->m_relayMode == 1 && YdPreviewEnv::instance()->buildOption(PreviewBuildOption::ModelStreamRules);
}

void YdPreview::applyLoginStreamRules()
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    DeviceIteminfo *d = loginDevice();
    // Without a login device just the default remains: the sub stream for the whole page, with its
    // button marked to match.
    if (!d) {
        m_streamBtns[1]->setChecked(true);
        m_wall->switchPageStreamType(1);
        return;
    }
    YdDevParamWrap *w = d->paramWrap();
    const bool limited = w && w->isLimitedModel();
    m_streamBtns[0]->setText(limited ? QStringLiteral("HD") : languageText(130));
    m_streamBtns[1]->setText(limited ? QStringLiteral("SD") : languageText(272));
    m_streamBtns[2]->setText(languageText(2076));
    const bool recorderOrCamera = d->m_devType == 3 || d->m_devType == 4;
    // One of three conditions is enough to take the mobile stream away. A device of neither type 3
    // nor 4 loses it when its channel count equals m_analogNum, for example 16 and 16. A camera
    // loses it when channel 0 does not support it, and also when its parameters are missing. The
    // third is lowTypeGroupFlag, whatever the device.
    const bool hideMobile = (!recorderOrCamera && int(d->m_channelNum) == d->m_analogNum) ||
                            (d->isIpc() && !(w && w->supportMobileStream(0))) || (w && w->lowTypeGroupFlag);
    if (hideMobile)
        m_streamBtns[2]->hide();
    const bool modelRules = env->buildOption(PreviewBuildOption::ModelStreamRules);
    if (modelRules) {
        if (w && w->lowTypeGroupFlag)
            m_btnOpenAll->hide();
        if (singleStreamModel()) {
            for (QToolButton *b : m_streamBtns)
                b->hide();
        } else if (d->m_relayMode == 1) {
            m_streamBtns[0]->setEnabled(false);
        }
    }
    // The unique connection keeps the slot from running twice for one signal if the rules are
    // applied to the same device again.
    connect(d, &DeviceIteminfo::setRelayModeStream, this, &YdPreview::onRelayModeStream, Qt::UniqueConnection);
    // Cameras and single-stream models start on the main stream (0), other devices on the sub
    // stream (1).
    const int first = d->isIpc() || (modelRules && singleStreamModel()) ? 0 : 1;
    m_streamBtns[first]->setChecked(true);
    m_wall->switchPageStreamType(first);
    YdVideoScreen::loginStreamType = first;
    // The main stream button was disabled above for such a device. A camera, which would start on
    // the main stream, is therefore moved to the sub stream here.
    if (modelRules && !singleStreamModel() && d->m_relayMode == 1) {
        m_streamBtns[1]->setChecked(true);
        m_wall->switchPageStreamType(1);
    }
}

void YdPreview::onStreamButton(int type)
{
    m_streamBtns[type]->setChecked(true);
    m_wall->switchPageStreamType(type);
    YdVideoScreen::loginStreamType = type;
}

void YdPreview::onRelayModeStream(bool relay)
{
    m_streamBtns[0]->setEnabled(!relay);
    // The end of relay mode just gives the main button back. Cells that were moved to the sub
    // stream stay there until someone chooses otherwise.
    if (!relay)
        return;
    for (PreviewVideoFrame *cell : m_wall->cells())
        if (cell->channel())
            cell->video()->switchStream(1);
}

void YdPreview::on4kStream()
{
    DeviceIteminfo *d = loginDevice();
    if (!d || !YdPreviewEnv::instance()->buildOption(PreviewBuildOption::ModelStreamRules))
        return;
    // m_fourK works as a latch: the first report for a device with known parameters sets it and
    // later ones end here. switchScreenLayout and UpdateStreamBtnStatusRsp read it to keep the
    // main stream to the layout with one window.
    if (!d->paramWrap() || m_fourK || singleStreamModel())
        return;
    if (m_layoutIndex != 0) {
        m_streamBtns[1]->click();
        m_streamBtns[0]->setEnabled(false);
    }
    m_fourK = true;
}

void YdPreview::UpdateStreamBtnStatusRsp(bool bLayoutOne)
{
    DeviceIteminfo *d = loginDevice();
    if (!d)
        return;
    const bool modelRules = YdPreviewEnv::instance()->buildOption(PreviewBuildOption::ModelStreamRules);
    QToolButton *mainBtn = m_streamBtns[0];
    // With one window the main stream button is enabled and marked, except for a multi-stream
    // model on relay, where the buttons stay as they are.
    if (bLayoutOne) {
        if (relayBlocksMain() && !singleStreamModel())
            return;
        // Checking only marks the button; no cell is switched.
        mainBtn->setEnabled(true);
        mainBtn->setChecked(true);
        return;
    }
    if (d->m_hasPreviewNum) {
        const int windows = windowCountOf(m_layoutIndex);
        // Compares the device's limit with the layout. With a limit of 4, layouts of up to 4
        // windows enable the main button subject to the relay rule, and 9 windows disable it
        // unless the model has a single stream. A layout outside the table gives -1 and fails both
        // tests, so the button keeps its state.
        if (windows > 0 && d->m_previewNum >= windows)
            mainBtn->setEnabled(!(relayBlocksMain() && !singleStreamModel()));
        else if (windows > 0 && !(modelRules && singleStreamModel()))
            mainBtn->setEnabled(false);
    }
    if (modelRules) {
        const QStringList codes = YdPreviewEnv::instance()->singleStreamModelCodes();
        // The first model code in the list is exempt from the 4K restriction; every other model
        // loses the main stream button here and is switched to the sub stream by the click.
        if (m_fourK && (codes.isEmpty() || modelOf(d) != codes.first())) {
            mainBtn->setEnabled(false);
            m_streamBtns[1]->click();
        }
        // Returns before the sub stream button is marked, as these models have no choice of
        // streams.
        if (singleStreamModel())
            return;
    }
    m_streamBtns[1]->setChecked(true);
}

// ---- per-channel stream choice ---------------------------------------------------

void YdPreview::mainStream(ydChannelData *ch)
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    // The limit is checked only for requests without a channel, which come from the channel list.
    // With a limit of 4 and four open previews on the main stream, the next request gets a message
    // and changes nothing.
    if (!ch && env->deviceLoginMode()) {
        DeviceIteminfo *d = loginDevice();
        int mains = 0;
        for (PreviewVideo *v : allOpenPreviews())
            mains += v->streamType() == 0;
        if (d && d->m_hasPreviewNum && mains == d->m_previewNum) {
            env->showMessage(languageText(281), false);
            return;
        }
    }
    setChannelStream(ch, 0);
}

void YdPreview::subStream(ydChannelData *ch) { setChannelStream(ch, 1); }

void YdPreview::mobileStream(ydChannelData *ch) { setChannelStream(ch, 2); }

// Changes the stream of one channel in three steps: the channel record, the stored setting, then
// the open previews. The previews come last so that a failed store can be undone by resetting the
// record, with no stream touched. In device-login mode nothing is stored and the middle step falls
// away.
void YdPreview::setChannelStream(ydChannelData *ch, int target)
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    const bool loginMode = env->deviceLoginMode();
    if (!ch) {
        auto *list = qobject_cast<PreviewDevList *>(m_channelList);
        if (!loginMode || !list)
            return;
        ch = list->channelOfRow(list->currentRow());
        if (!ch)
            return;
    }
    if (ydpreview::streamType(ch) == target)
        return;
    int type = target;
    // The type used can differ from the one asked for: on a channel without a sub stream, a
    // request for 1 stores and plays 0. The failure text further down still goes by the target, so
    // it names the stream that was asked for.
    if (target == 1) {
        DeviceIteminfo *d = env->deviceOfChannel(ch);
        if (d && d->paramWrap() && d->sdkType() == 0 && !d->paramWrap()->supportSubStream(ydpreview::channelNumber(ch)))
            type = 0; // the channel serves its main stream only
    }
    const int old = ydpreview::streamType(ch);
    ydpreview::setStreamType(ch, type);
    if (!loginMode && !env->storeChannelStreamType(ch)) {
        static const int failText[3] = {234, 239, 236};
        env->showMessage(languageText(failText[target]), false);
        ydpreview::setStreamType(ch, old);
        return;
    }
    // A channel may be open in more than one cell, and each of them is switched.
    for (PreviewVideo *v : openPreviewsOfChannel(ch)) {
        if (!v)
            break;
        v->switchStream(type);
    }
}

// ---- opening the first logged-in device ------------------------------------------

void YdPreview::setFirstOpenRetryMs(int ms) { g_firstOpenRetryMs = ms; }

// Opens one device's channels after login, trying again until the page is visible and a device is
// ready. Both the tries and the done flag are program-wide, so a second page does not repeat the
// opening; reset starts the count afresh. A call that finds the page hidden or no device ready
// uses up one try.
void YdPreview::openFirstLoggedInDevice(bool reset, DeviceIteminfo *device)
{
    if (reset) {
        g_firstOpenDone = false;
        g_firstOpenTries = 0;
    } else if (g_firstOpenDone || g_firstOpenTries >= kFirstOpenTries) {
        return;
    }
    ++g_firstOpenTries;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    if (isVisible()) {
        DeviceIteminfo *target = device;
        if (!target) {
            // When no device was named, the first one that is online and has its information
            // loaded is taken.
            for (DeviceIteminfo *d : env->devices()) {
                if (d->isOnline() && env->deviceInfoLoaded(d)) {
                    target = d;
                    break;
                }
            }
        }
        // A device just added is online before its information has come:
        // it opens once it has, on one of the next tries.
        if (target && env->deviceInfoLoaded(target)) {
            // The flag is set before the request, so a repeated call that arrives during the
            // opening returns at the top.
            g_firstOpenDone = true;
            m_wall->openGroupRequest(env->groupOfDevice(target), true);
            refilterDeviceTree();
            return;
        }
    }
    if (g_firstOpenTries < kFirstOpenTries) {
        QPointer<YdPreview> self(this);
        // The device asked for, as long as it exists; a device that went
        // meanwhile opens nothing in its place.
        QPointer<DeviceIteminfo> wanted(device);
        // After the pause a null pointer alone could mean that no device was asked for or that it
        // has been deleted. This flag separates the two: the first goes on looking for any device,
        // the second ends the tries.
        const bool given = device != nullptr;
        QTimer::singleShot(g_firstOpenRetryMs, this, [self, wanted, given] {
            if (self && (!given || wanted))
                self->openFirstLoggedInDevice(false, wanted.data());
        });
    }
}

// ---- light state requests --------------------------------------------------------

bool YdPreview::queryLightState(ydChannelData *channel, int requestIndex)
{
    // Returns false without sending anything when the device or its HTTP client is missing;
    // otherwise the result is that of postJson.
    DeviceIteminfo *d = YdPreviewEnv::instance()->deviceOfChannel(channel);
    if (!d)
        return false;
    m_lightChannelName = d->channelName(ydpreview::channelNumber(channel));
    httpObj *http = d->httpClient();
    if (!http)
        return false;
    return http->postJson(QStringLiteral("/API/PreviewChannel/Floodlight2AudioAlarm/Get"),
                          QJsonObject{{"data", QJsonObject{{"channel", m_lightChannelName}}}}, requestIndex, 20, -1);
}

// A returned device means that nothing was sent and the caller has a device with m_portType 2 in
// hand. Null covers the other cases: the HTTP query was tried, or there is no selected channel or
// device to ask about.
DeviceIteminfo *YdPreview::refreshLightState()
{
    PreviewVideoFrame *s = m_wall->selectedCell();
    if (!s || !s->channel())
        return nullptr;
    DeviceIteminfo *d = YdPreviewEnv::instance()->deviceOfChannel(s->channel());
    if (!d)
        return nullptr;
    if (d->m_portType == 2)
        return d;
    queryLightState(s->channel(), kLightQueryIndex);
    return nullptr;
}

bool YdPreview::postLightSet(const QJsonObject &json, int requestIndex)
{
    // The target is the cell selected at this moment, not the one selected when the request was
    // composed.
    PreviewVideoFrame *s = m_wall->selectedCell();
    DeviceIteminfo *d = s && s->channel() ? YdPreviewEnv::instance()->deviceOfChannel(s->channel()) : nullptr;
    httpObj *http = d ? d->httpClient() : nullptr;
    if (!http)
        return false;
    return http->postJson(QStringLiteral("/API/PreviewChannel/Floodlight2AudioAlarm/Set"), json, requestIndex, 20, -1);
}

QJsonObject YdPreview::composeLightSet(const QJsonObject &json) const
{
    PreviewVideoFrame *s = m_wall->selectedCell();
    if (!s || !s->channel())
        return {};
    // The state travels as text inside the message: "data" is a string that holds compact JSON,
    // not a nested object. For channel 3 the message is made of type 3, message kLightParamPage
    // and that string. The empty object returned above tells applyLightAnswer that there is
    // nothing to send.
    const QString data = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
    return QJsonObject{{"type", ydpreview::channelNumber(s->channel())}, {"message", kLightParamPage}, {"data", data}};
}

// ---- the device tree's menu ------------------------------------------------------

void YdPreview::closeAllChannel(quint64 groupId)
{
    const QList<ydChannelData *> channels = YdPreviewEnv::instance()->channelsOfGroup(groupId);
    for (PreviewVideoFrame *cell : m_wall->cells())
        if (cell->channel() && channels.contains(cell->channel()))
            cell->stopPreview(true);
    if (QObject *controls = m_wall->madeCellControls())
        QMetaObject::invokeMethod(controls, "hideControlBar");
    // Cells of other groups may still be playing, so the sound is reset only when the whole wall
    // has nothing open.
    if (m_wall->hasNoOpenCell())
        setSoundButtonOff();
}

void YdPreview::onGroupCommand(quint64 groupId, int code)
{
    switch (code) {
    case 0:
        m_wall->openGroupRequest(groupId, true);
        break;
    case 1:
        closeAllChannel(groupId);
        break;
    // Codes other than open (0) and close (1) concern the device behind the group. A group that
    // belongs to no device drops them.
    default:
        if (DeviceIteminfo *d = YdPreviewEnv::instance()->deviceOfGroup(groupId))
            YdPreviewCellTools::instance()->deviceCommand(d, groupId, code);
        break;
    }
}

// ---- tour selector ---------------------------------------------------------------

void YdPreview::fillTourSelector()
{
    m_comSwitch->clear();
    const QList<QPair<qint64, QString>> plans = YdPreviewEnv::instance()->tourPlans();
    // Each entry carries its plan's ID as item data, so a selection can be traced to the plan even
    // if two plans share a name. Filling the box also sets the run count of every plan back to 0.
    for (const auto &plan : plans) {
        m_comSwitch->addItem(plan.second, plan.first);
        cruisePlanRunCounts().insert(plan.first, 0);
    }
    // Without plans a single entry with the ID -1 keeps the box from being empty. The value is
    // written as qint64 so that it has the same type as a real plan ID.
    if (plans.isEmpty())
        m_comSwitch->addItem(languageText(155), qint64(-1));
}

// Only 0 and 1 are valid positions; other values are ignored here and read as not pending in
// lightTogglePending. A pending entry changes what applyLightAnswer does with the next answer.
void YdPreview::setLightTogglePending(int which, bool pending)
{
    if (which == 0 || which == 1)
        m_lightTogglePending[which] = pending;
}

bool YdPreview::lightTogglePending(int which) const
{
    return (which == 0 || which == 1) && m_lightTogglePending[which];
}

// ---- device events -----------------------------------------------------------------

void YdPreview::customEvent(QEvent *event)
{
    const int kind = int(event->type());
    if (kind == DevEventType::ParamQuery || kind == DevEventType::ParamSet) {
        // The cast is unchecked and rests on the event type tested just before: whoever posts one
        // of these types has to post a QDevDataEvent.
        auto *e = static_cast<QDevDataEvent *>(event);
        if (e->msgId != kLightParamPage)
            return;
        if (kind == DevEventType::ParamQuery) {
            applyLightAnswer(e->payload());
        } else if (e->result != 0) {
            // The device refused the change: the buttons show it did not happen.
            m_btnLight->setChecked(false);
            m_btnBuzzer->setChecked(false);
        }
    } else if (kind == DevEventType::TalkDevice || kind == DevEventType::TalkChannel) {
        onTalkEvent(event);
    }
}

// One answer has two uses. With a toggle pending it becomes the basis of a set request, so fields
// this page does not know go back to the device as they came. Without one it is shown on the three
// buttons.
void YdPreview::applyLightAnswer(const QByteArray &payload)
{
    QJsonObject state = yd::json::parse(payload).object();
    if (state.isEmpty()) {
        // No answer to show: nothing is lit.
        for (QToolButton *b : {m_btnLight, m_btnBuzzer, m_btnRBLight})
            b->setChecked(false);
        return;
    }
    if (m_lightTogglePending[0] || m_lightTogglePending[1]) {
        // The operator toggled a light: the answer becomes the set request
        // carrying the buttons' states.
        state.insert(QStringLiteral("FloodLightMode"), m_btnLight->isChecked() ? 1 : 0);
        state.insert(QStringLiteral("AudioAlarmSwitch"), m_btnBuzzer->isChecked() ? 1 : 0);
        if (m_btnLight->isChecked() || m_btnRBLight->isChecked())
            state.insert(QStringLiteral("OperBtn"), 2);
        // Written after the value for the lights, so 1 replaces 2 when both the siren and a light
        // are checked. With none of the buttons checked, a value already in the answer stays.
        if (m_btnBuzzer->isChecked())
            state.insert(QStringLiteral("OperBtn"), 1);
        state.insert(QStringLiteral("RedBlueLightSwitch"), m_btnRBLight->isChecked() ? 1 : 0);
        const QJsonObject message = composeLightSet(state);
        if (!message.isEmpty())
            emit lightSetComposed(message);
        return;
    }
    // Only the number 1 counts as lit. A missing field or one of another type gives 0 from toInt()
    // and leaves the button unchecked.
    m_btnLight->setChecked(state.value(QStringLiteral("FloodLightMode")).toInt() == 1);
    m_btnBuzzer->setChecked(state.value(QStringLiteral("AudioAlarmSwitch")).toInt() == 1);
    m_btnRBLight->setChecked(state.value(QStringLiteral("RedBlueLightSwitch")).toInt() == 1);
}

void YdPreview::onTalkEvent(QEvent *event)
{
    auto *e = static_cast<QDevDataEvent *>(event);
    const QString status = yd::json::parse(e->payload()).object().value(QStringLiteral("status")).toString();
    qDebug() << "talk status:" << status;
    const bool busy = status == QLatin1String("talk busy");
    // Other states are logged and change nothing. A payload with the status "talk busy" or "talk
    // close" goes on: both end the device talk and differ only in the message shown.
    if (!busy && status != QLatin1String("talk close"))
        return;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    env->showMessage(languageText(busy ? 2774 : 166), false);
    // The event names its device by the pointer the talk was opened with;
    // only a device the program knows is touched.
    DeviceIteminfo *device = nullptr;
    for (DeviceIteminfo *d : env->devices())
        if (d == e->user)
            device = d;
    if (device)
        YdPreviewCellTools::instance()->endDeviceTalk(device);
    // The picture returns to off even when the device was not found, since the talk is over either
    // way.
    setBarIcon(m_btnDevTalk, QStringLiteral("preview/DevTalkOff"));
}
