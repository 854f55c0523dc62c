#include "ydpreview.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "openpreviewregistry.h"
#include "yddevparamwrap.h"
#include "previewenv.h"
#include "previewtree.h"
#include "previewdevlist.h"

#include <QAction>
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydchanneldata.h"
#include "yddevthread.h"
#include "ydvideoscreenlayout.h"
#include "ydvideoscreenlayoutmenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kTooltipMain = 2949;
constexpr int kTooltipSub = 2948;
} // namespace

YdPreview::YdPreview(QWidget *parent) : QFrame(parent), m_alive(std::make_shared<std::atomic<bool>>(true))
{
    setObjectName(QStringLiteral("Mainview"));
    setWindowTitle(QStringLiteral("Form"));
    resize(1610, 754);
    setAcceptDrops(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(245, 247, 248));
    setPalette(pal);
    setAutoFillBackground(true);
    YdPreviewEnv *env = YdPreviewEnv::instance();

    auto *root = new QHBoxLayout(this);
    root->setObjectName(QStringLiteral("horizontalLayout_9"));
    root->setSpacing(2);
    root->setContentsMargins(0, 4, 4, 3);
    m_left = new QWidget(this);
    m_left->setObjectName(QStringLiteral("m_pLeftWidget"));
    m_left->setFixedWidth(270);
    new QVBoxLayout(m_left);
    m_left->layout()->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_left, 2);

    auto *right = new QWidget(this);
    auto *rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->setSpacing(0);
    root->addWidget(right, 8);
    m_stackRight = new QStackedWidget(right);
    m_stackRight->setObjectName(QStringLiteral("m_pStackRight"));
    rightBox->addWidget(m_stackRight, 1);
    m_splitter = new QSplitter(m_stackRight);
    m_splitter->setStyleSheet(QStringLiteral("QSplitter::handle{background-color: #00000000;}"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setOpaqueResize(false);
    m_stackRight->addWidget(m_splitter);

    m_wall = new YdVideoScreen(nullptr);
    m_splitter->addWidget(m_wall);
    m_splitter->setStretchFactor(0, 1);
    m_wall->setPageStreamSource([this] { return currentAllStreamType(); });

    m_controlBar = new QWidget(right);
    m_controlBar->setObjectName(QStringLiteral("m_pControlBar"));
    auto *bar = new QHBoxLayout(m_controlBar);
    bar->setSpacing(4);
    rightBox->addWidget(m_controlBar);
    m_btnVolume = addBarButton(QStringLiteral("m_pBtnVolume"), 253);
    m_btnVolume->setEnabled(false);
    m_btnVolume->setCheckable(true);
    m_btnOpenAll = addBarButton(QStringLiteral("m_pBtnOpenAll"), 955);
    m_btnStopAll = addBarButton(QStringLiteral("m_pBtnStopAll"), 956);
    m_btnSdHd = addBarButton(QStringLiteral("m_pBtnSdHd"), kTooltipSub);
    m_btnLayout = addBarButton(QStringLiteral("m_pBtnLayout"), 960);
    m_btnFullScreen = addBarButton(QStringLiteral("m_pBtnFullScreen"), 99);
    m_btnSwitchScale = addBarButton(QStringLiteral("m_pBtnSwitchScale"), 2575);
    m_alarmPicturesOff = !env->settingBool(QStringLiteral("alarm/ShowImage"), true);
    m_easyMode = addBarButton(QStringLiteral("m_peasyMode"), m_alarmPicturesOff ? 3220 : 3221);
    // Shown only in builds that offer the switch.
    m_easyMode->setVisible(env->settingBool(QStringLiteral("build/alarmPictureSwitch"), false));
    bar->addStretch(1);
    m_labStatus = new QLabel(m_controlBar);
    m_labStatus->setObjectName(QStringLiteral("m_pLabStatus"));
    bar->addWidget(m_labStatus);
    m_btnFirst = addBarButton(QStringLiteral("m_pBtnFirst"), 2714);
    m_btnPrev = addBarButton(QStringLiteral("m_pBtnPrve"), 958);
    m_editPage = new QLineEdit(m_controlBar);
    m_editPage->setObjectName(QStringLiteral("m_pEditPage"));
    m_editPage->setMaxLength(3);
    m_editPage->setValidator(new QIntValidator(1, 666666666, m_editPage));
    m_editPage->setFixedWidth(35);
    bar->addWidget(m_editPage);
    m_labPage = new QLabel(QStringLiteral("/1"), m_controlBar);
    m_labPage->setObjectName(QStringLiteral("m_pLabPage"));
    bar->addWidget(m_labPage);
    m_btnNext = addBarButton(QStringLiteral("m_pBtnNext"), 959);
    m_btnLast = addBarButton(QStringLiteral("m_pBtnLast"), 2715);
    m_btnOpenAll->setVisible(env->deviceLoginMode());

    // Window counts of the layout table this page offers.
    m_windowCounts = {1, 4, 6, 8, 9, 10, 10, 13, 13, 14, 16, 17, 19, 22, 25, 32, 48, 64};
    if (!env->deviceLoginMode())
        m_windowCounts << 128;

    setStreamButton(env->settingInt(QStringLiteral("gen/liveDefaultStream"), 1));
    m_layoutMenu = new YdVideoScreenLayoutMenu(nullptr);

    connect(m_wall, &YdVideoScreen::updatePageInfoRequest, this, [this](int cur, int total) {
        m_editPage->setText(QString::number(cur + 1));
        m_labPage->setText(QStringLiteral("/%1").arg(total));
    });
    connect(m_wall, &YdVideoScreen::ChangeScreenLayoutRequest, this,
            [this](int count) { switchScreenLayout(layoutIndexFor(count)); });
    connect(m_wall, &YdVideoScreen::curVideoStatusChanged, this, &YdPreview::doCurVideoStatusChanged);
    connect(m_wall, &YdVideoScreen::stopAllPreviewClicked, this, [this] {
        m_btnStopAll->click();
        YdPreviewEnv::instance()->showMessage(languageText(1341), false);
    });
    connect(m_wall, &YdVideoScreen::previewStart, this, [this](ydChannelData *) {
        if (PreviewVideoFrame *s = m_wall->selectedCell())
            s->video()->setDisplayScale(m_scaleIndex);
    });
    connect(m_layoutMenu, &YdVideoScreenLayoutMenu::currentIndexChanged, this, [this](int index) {
        switchScreenLayout(index);
        HideLayoutMenu();
    });
    connect(m_layoutMenu, &YdVideoScreenLayoutMenu::customLayoutsEdited, this, [this] {
        // A custom layout on the wall shows what the editor left.
        if (m_layoutIndex >= YdScreenLayoutFile::kFirstCustomIndex)
            switchScreenLayout(m_layoutIndex);
    });
    connect(m_btnLayout, &QToolButton::clicked, this, &YdPreview::showLayoutMenu);
    connect(m_btnFullScreen, &QToolButton::clicked, m_wall, &YdVideoScreen::dofullOrRestoreScreen);
    connect(m_btnOpenAll, &QToolButton::clicked, this, &YdPreview::doOpenAllClicked);
    connect(m_btnStopAll, &QToolButton::clicked, this, &YdPreview::doStopAllClicked);
    connect(m_btnSdHd, &QToolButton::clicked, this, &YdPreview::switchAllChannelSreamType);
    connect(m_btnVolume, &QToolButton::clicked, this, &YdPreview::doSoundButtonClicked);
    connect(m_btnSwitchScale, &QToolButton::clicked, this, [this] { OnSwitchScaleChange((m_scaleIndex + 1) % 4); });
    connect(m_easyMode, &QToolButton::clicked, this, &YdPreview::toggleAlarmPictures);
    connect(m_btnFirst, &QToolButton::clicked, m_wall, &YdVideoScreen::firstScreenPage);
    connect(m_btnPrev, &QToolButton::clicked, m_wall, &YdVideoScreen::prevScreenPage);
    connect(m_btnNext, &QToolButton::clicked, m_wall, &YdVideoScreen::nextScreenPage);
    connect(m_btnLast, &QToolButton::clicked, m_wall, &YdVideoScreen::lastScreenPage);
    connect(this, &YdPreview::deletePreviewSig, this, &QObject::deleteLater, Qt::QueuedConnection);

    if (env->deviceLoginMode() && !env->devices().isEmpty()) {
        // One device: its channels as a flat list instead of the tree.
        DeviceIteminfo *device = env->devices().first();
        auto *list = new PreviewDevList(m_left, device, env->channelsOfDevice(device));
        connect(list, &QListWidget::itemDoubleClicked, this, [this, list](QListWidgetItem *item) {
            if (ydChannelData *ch = list->channelOfRow(list->row(item)))
                m_wall->openChannel(ch);
        });
        const int types[3] = {0, 1, 2};
        const QList<QAction *> actions{list->mainAction(), list->subAction(), list->mobileAction()};
        for (int i = 0; i < 3; ++i) {
            const int type = types[i];
            connect(actions[i], &QAction::triggered, this, [this, list, type] {
                if (ydChannelData *ch = list->channelOfRow(list->currentRow())) {
                    ydpreview::setStreamType(ch, type);
                    for (PreviewVideo *v : openPreviewsOfChannel(ch))
                        v->switchStream(type);
                }
            });
        }
        setDeviceTreeWidget(list);
    } else {
        auto *tree = new PreviewTree(m_left);
        connect(tree, &PreviewTree::clickChannel, m_wall, [this](ydChannelData *ch, int) { m_wall->openChannel(ch); });
        connect(tree, &PreviewTree::clickGroup, m_wall, [this](quint64 id, int type) {
            if (type == 3)
                m_wall->openGroupRequest(id, true);
        });
        setDeviceTreeWidget(tree);
    }

    switchScreenLayout(m_layoutIndex);

    if (ydDevThread *worker = env->devThread())
        connect(worker, &ydDevThread::finishedSig, this, &YdPreview::onDevWorkFinished);
    if (env->deviceLoginMode()) {
        if (!env->devices().isEmpty())
            connect(env->devices().first(), &DeviceIteminfo::openPreviewForDevLogin, this,
                    &YdPreview::FirstOpenDevAllPreview);
        FirstOpenDevAllPreview();
    }
}

void YdPreview::toggleAlarmPictures()
{
    m_alarmPicturesOff = !m_alarmPicturesOff;
    m_easyMode->setToolTip(languageText(m_alarmPicturesOff ? 3220 : 3221));
    m_wall->setAlarmPicturesOff(m_alarmPicturesOff);
}

void YdPreview::FirstOpenDevAllPreview(int chNo)
{
    if (window()->isVisible()) {
        if (m_firstOpenTimer) {
            m_firstOpenTimer->stop();
            m_firstOpenTimer->deleteLater();
            m_firstOpenTimer = nullptr;
        }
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

YdPreview::~YdPreview()
{
    *m_alive = false;
    delete m_layoutMenu;
}

QToolButton *YdPreview::addBarButton(const QString &name, int tooltipId)
{
    auto *b = new QToolButton(m_controlBar);
    b->setObjectName(name);
    b->setToolTip(languageText(tooltipId));
    // The skin has no pictures for the control bar yet: the buttons show
    // their short texts.
    b->setText(languageText(tooltipId));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(48, 48);
    static_cast<QHBoxLayout *>(m_controlBar->layout())->addWidget(b);
    return b;
}

void YdPreview::setDeviceTreeWidget(QWidget *tree)
{
    if (m_tree == tree)
        return;
    if (m_tree)
        m_tree->hide();
    m_tree = tree;
    if (tree) {
        tree->setParent(m_left);
        m_left->layout()->addWidget(tree);
        tree->show();
    }
}

int YdPreview::windowCountOf(int layoutIndex) const
{
    return layoutIndex >= 0 && layoutIndex < m_windowCounts.size() ? m_windowCounts.at(layoutIndex) : -1;
}

int YdPreview::layoutIndexFor(int channelCount) const
{
    for (int i = 0; i < m_windowCounts.size(); ++i)
        if (m_windowCounts.at(i) >= channelCount)
            return i;
    return m_windowCounts.size() - 1;
}

// ---- stream types --------------------------------------------------------------

void YdPreview::setStreamButton(int mode)
{
    m_streamTooltip = mode == 0 ? kTooltipMain : kTooltipSub;
    m_btnSdHd->setToolTip(languageText(m_streamTooltip));
    m_btnSdHd->setText(mode == 0 ? QStringLiteral("HD") : mode == 2 ? QStringLiteral("CIF") : QStringLiteral("SD"));
}

int YdPreview::currentAllStreamType() const { return m_streamTooltip == kTooltipMain ? 0 : 1; }

void YdPreview::switchAllChannelSreamType()
{
    if (m_streamTooltip == kTooltipMain) {
        setStreamButton(1);
        switchStream(1);
    } else {
        setStreamButton(0);
        switchStream(0);
    }
}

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
    YdVideoScreenLayout *layout = YdVideoScreenLayoutManager::instance()->layoutAt(index);
    if (!layout)
        return;
    m_layoutIndex = index;
    m_wall->setScreenLayout(layout);
}

void YdPreview::showLayoutMenu()
{
    if (!YdPreviewEnv::instance()->deviceLoginMode()) {
        m_layoutMenu->setMaxWindowNum(128);
        m_layoutMenu->refreshCustomLayouts();
    }
    m_layoutMenu->setEditorParent(window());
    const QPoint topRight = m_btnLayout->mapToGlobal(QPoint(m_btnLayout->width(), 0));
    m_layoutMenu->move(topRight.x() - m_layoutMenu->width(), topRight.y() - m_layoutMenu->height());
    m_layoutMenu->show();
}

void YdPreview::HideLayoutMenu() { m_layoutMenu->hide(); }

void YdPreview::OnSwitchScaleChange(int index)
{
    m_scaleIndex = index;
    m_wall->OnSwitchVideoScale(index);
}

// ---- sound ---------------------------------------------------------------------

void YdPreview::doSoundButtonClicked()
{
    // The button shows the switch's state, not its own toggling.
    m_btnVolume->setChecked(m_soundOn);
    PreviewVideoFrame *s = m_wall->selectedCell();
    if (!s || !s->channel())
        return;
    DeviceIteminfo *d = YdPreviewEnv::instance()->deviceOfChannel(s->channel());
    if (!d || !d->paramWrap())
        return;
    if (d->sdkType() == 0 && !d->paramWrap()->supportSound()) {
        YdPreviewEnv::instance()->showMessage(languageText(180), false);
        return;
    }
    if (s->video()->isPlaying())
        setSoundResp(!m_soundOn);
}

void YdPreview::setSoundResp(bool on)
{
    m_soundOn = on;
    PreviewVideoFrame *s = m_wall->selectedCell();
    if (!s || !s->channel())
        return;
    s->setSound(on);
    m_btnVolume->setChecked(on);
    if (on && s->video()->isPlaying())
        s->video()->setVolume(m_volume);
}

void YdPreview::setVolumeResp(int value)
{
    m_volume = value;
    if (PreviewVideoFrame *s = m_wall->selectedCell())
        if (s->channel())
            s->setVolume(value);
}

void YdPreview::setSoundButtonOff()
{
    m_btnVolume->setChecked(false);
    m_btnVolume->setEnabled(false);
    m_soundOn = false;
    m_volume = 25;
}

// ---- following the selection ---------------------------------------------------

void YdPreview::doCurVideoStatusChanged(PreviewVideoFrame *frame)
{
    if (!frame || !frame->channel()) {
        m_btnVolume->setEnabled(false);
        if (frame && m_wall->hasNoOpenCell())
            setSoundButtonOff();
        m_ptzAllowed = false;
        refreshStatusText();
        return;
    }
    m_btnVolume->setEnabled(true);
    if (m_soundOn && frame->video()->isPlaying()) {
        frame->video()->openSound();
        frame->video()->setVolume(m_volume);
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
    if (v->openFailed())
        state = QStringLiteral("open failed");
    else if (v->isOpenPending())
        state = QStringLiteral("opening");
    else if (!v->isPlaying())
        state = v->pausedByOffline() ? QStringLiteral("offline") : QStringLiteral("stopped");
    m_labStatus->setText(QStringLiteral("%1: %2").arg(ydpreview::channelName(v->channel()), state));
}

// ---- open and stop all ---------------------------------------------------------

void YdPreview::doOpenAllClicked() { m_wall->openDevAllPreview(false); }

void YdPreview::doStopAllClicked()
{
    m_wall->stopAllPreview();
    setSoundButtonOff();
}

// ---- finished device work ------------------------------------------------------

void YdPreview::onDevWorkFinished(int type, int result, QSharedPointer<ydconRef> ref)
{
    Q_UNUSED(result);
    if (!*m_alive)
        return;
    PreviewTicketFields *t = previewTicketOf(ref);
    if (!t || !t->owner)
        return;
    PreviewVideo *video = t->owner.data();
    auto *frame = qobject_cast<PreviewVideoFrame *>(video->parentWidget());
    if (!frame || !m_wall->cells().contains(frame))
        return;
    if (type == 11) {
        video->finishClose(t);
        frame->update();
        refreshStatusText();
        return;
    }
    if (type != 10)
        return;
    if (t->closed.load() && t->handle.load())
        return; // closed before the open was completed
    video->finishOpen(t);
    if (!t->handle.load() && !t->closed.load()) {
        YdPreviewEnv::instance()->showMessage(languageText(990), false);
    } else if (video->openFailed()) {
        YdPreviewEnv::instance()->showMessage(languageText(990), false);
    } else if (video->isPlaying()) {
        if (!video->portraitAdapted())
            video->setDisplayScale(m_scaleIndex);
        if (video == m_currentVideo) {
            doCurVideoStatusChanged(frame);
        }
    }
    frame->update();
    refreshStatusText();
}

// ---- life cycle ----------------------------------------------------------------

void YdPreview::suspendOrResume(bool leaving)
{
    for (PreviewVideoFrame *c : m_wall->cells()) {
        PreviewVideo *v = c->video();
        v->setVisible(!leaving && c->channel());
        if (!v->channel())
            continue;
        if (leaving) {
            if (v->isPlaying() || ydpreview::previewStatus(v->channel()) == 3) {
                v->pauseStream(false);
                v->setPausedByPage(true);
            }
        } else if (v->pausedByPage()) {
            v->setPausedByPage(false);
            v->open(true);
            if (m_wall->usedCellCount() > 64 && !m_wall->isFrameOnCurrentPage(c))
                v->pauseStream(false);
        }
    }
}

void YdPreview::setSoundSuspended(bool leaving)
{
    PreviewVideoFrame *s = m_wall->selectedCell();
    if (!s || !s->video()->channel() || !m_soundOn)
        return;
    s->setSound(!leaving);
}

void YdPreview::restoreViewState(const WallState &state)
{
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
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    QPointer<YdPreview> self(this);
    if (ydDevThread *worker = YdPreviewEnv::instance()->devThread()) {
        worker->postWork([alive, self](QSharedPointer<ydconRef>) -> int {
            QMetaObject::invokeMethod(
                qApp, [alive, self] {
                    if (*alive && self)
                        emit self->deletePreviewSig();
                },
                Qt::QueuedConnection);
            return 0;
        });
    } else {
        emit deletePreviewSig();
    }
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
            const int total = m_labPage->text().mid(1).toInt();
            m_wall->gotoPage(std::min(value, std::max(1, total)) - 1);
        }
    }
    event->ignore();
}
