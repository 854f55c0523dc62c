#include "widget_localplayback_fisheye.h"

#include "language_text.h"
#include "playbackenv.h"
#include "skin_paths.h"
#include "widget_localplayback_timectrl.h"
#include "widget_localplayback_video.h"
#include "ydclientsvgpushbtn.h"
#include "ydfisheyemodewidget.h"
#include "ydlocalindexobject.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

Widget_LocalPlayback_Fisheye::Widget_LocalPlayback_Fisheye(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Widget_LocalPlayback_Fisheye"));
    resize(920, 680);
    auto *v = new QVBoxLayout(this);
    v->setObjectName(QStringLiteral("verticalLayout_3"));
    v->setSpacing(2);
    v->setContentsMargins(3, 3, 3, 3);
    auto *row = new QHBoxLayout;
    m_picker = new YdFisheyeModeWidget(this);
    m_picker->setObjectName(QStringLiteral("fisheyeWidget"));
    // The view's cell has a current-cell holder of its own: it never
    // becomes the page's current cell.
    m_holder = new YdLocalIndexObject;
    m_cell = new Widget_LocalPlayback_Video(this, m_holder);
    m_cell->setObjectName(QStringLiteral("videoWidget"));
    row->addWidget(m_picker, 1);
    row->addWidget(m_cell, 4);
    v->addLayout(row, 3);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("m_pControlBar"));
    bar->setFixedHeight(60);
    bar->setAutoFillBackground(true);
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setFrameShadow(QFrame::Raised);
    auto *h = new QHBoxLayout(bar);
    h->setObjectName(QStringLiteral("horizontalLayout_2"));
    h->setSpacing(12);
    h->setContentsMargins(0, 0, 0, 0);
    const QSize icon(30, 30);
    h->addStretch(1);
    h->addWidget(makeButton("slowBtn", SlowTip, "playback/Backward", icon));
    h->addWidget(makeButton("playBtn", PlayTip, "playback/Play", QSize(32, 30)));
    h->addWidget(makeButton("stopBtn", StopTip, "playback/Stop", icon));
    h->addWidget(makeButton("fastBtn", FastTip, "playback/Forward", icon));
    h->addWidget(makeButton("single_stepBtn", SingleTip, "playback/Single", icon));
    h->addWidget(makeButton("m_pBtnPlayControl", 0, "playback/faster_nor", icon));
    h->addStretch(1);
    h->addWidget(makeButton("fisheyeBtn", LeaveTip, "fisheye/Fisheye", icon));
    h->addWidget(makeButton("soundBtn", SoundTip, "playback/Mute", icon));
    h->addWidget(makeButton("captureBtn", CaptureTip, "playback/Snap", icon));
    h->addWidget(makeButton("recordBtn", RecordTip, "playback/Record", icon));
    h->addStretch(1);
    v->addWidget(bar);

    m_timeCtrl = new Widget_LocalPlayback_TimeCtrl(this);
    m_timeCtrl->setObjectName(QStringLiteral("timeCtrl"));
    m_timeCtrl->setRowMode(1);
    v->addWidget(m_timeCtrl);

    m_cell->fisheyeMouse = true;
    m_cell->setTimeCtrl(m_timeCtrl);

    auto click = [this](const char *name, auto fn) { connect(button(QLatin1String(name)), &QPushButton::clicked, this, fn); };
    click("slowBtn", [this] {
        m_cell->playSlower();
        showSpeed(m_cell->slowIndex());
        setPlayLook(false);
    });
    click("playBtn", [this] { playOrPause(); });
    click("stopBtn", [this] {
        m_cell->stopPlay();
        showSpeed(5);
        setPlayLook(false);
    });
    click("fastBtn", [this] {
        m_cell->playFaster();
        showSpeed(m_cell->fastIndex());
        setPlayLook(false);
    });
    click("single_stepBtn", [this] {
        m_cell->stepSingleFrame();
        showSpeed(10);
        setPlayLook(false);
    });
    click("fisheyeBtn", [this] { leave(); });
    click("soundBtn", [this] { toggleSound(); });
    click("captureBtn", [this] { m_cell->capturePicture(); });
    click("recordBtn", [this] {
        m_cell->toggleClipRecord();
        setIcon(button(QStringLiteral("recordBtn")),
                m_cell->clipRecording() ? QStringLiteral("playback/Recording") : QStringLiteral("playback/Record"));
    });
    connect(m_timeCtrl, &Widget_LocalPlayback_TimeCtrl::SendChangePos, this,
            [this](QTime t, int) { m_cell->seekToTime(t); });
    connect(m_picker, &YdFisheyeModeWidget::setFisheyeModeReq, this, [this](FISHEYE_COMB_TYPE_E mode) {
        m_mode = int(mode);
        m_cell->setFisheyeMode(m_mode);
    });
    connect(m_cell, &Widget_LocalPlayback_Video::fisheyeModeFrameChanged, this, [this] {
        if (m_mode != 0)
            m_cell->setFisheyeMode(m_mode);
    });
}

Widget_LocalPlayback_Fisheye::~Widget_LocalPlayback_Fisheye()
{
    m_cell->stopPlay();
    delete m_cell;
    m_cell = nullptr;
    delete m_holder;
}

YdClientSvgPushBtn *Widget_LocalPlayback_Fisheye::makeButton(const char *name, int tip, const char *icon, QSize iconSize)
{
    auto *b = new YdClientSvgPushBtn(this);
    b->setObjectName(QLatin1String(name));
    if (tip)
        b->setToolTip(languageText(tip));
    b->setIconSize(iconSize);
    setIcon(b, QLatin1String(icon));
    m_buttons << b;
    return b;
}

YdClientSvgPushBtn *Widget_LocalPlayback_Fisheye::button(const QString &objectName) const
{
    for (YdClientSvgPushBtn *b : m_buttons)
        if (b->objectName() == objectName)
            return b;
    return nullptr;
}

void Widget_LocalPlayback_Fisheye::setIcon(YdClientSvgPushBtn *b, const QString &icon)
{
    b->setImage(imagePath(icon), QString(), 4, 2);
    b->setProperty("iconName", icon);
}

QString Widget_LocalPlayback_Fisheye::iconOf(YdClientSvgPushBtn *b) { return b ? b->property("iconName").toString() : QString(); }

void Widget_LocalPlayback_Fisheye::showSpeed(int index)
{
    static const char *const icons[11] = {"playback/faster_nor", "playback/slower_16", "playback/slower_8",
                                          "playback/slower_4",  "playback/slower_2",  "playback/faster_nor",
                                          "playback/faster_2",  "playback/faster_4",  "playback/faster_8",
                                          "playback/faster_16", "playback/Single"};
    setIcon(button(QStringLiteral("m_pBtnPlayControl")), QLatin1String(icons[(index >= 1 && index <= 10) ? index : 5]));
}

void Widget_LocalPlayback_Fisheye::setPlayLook(bool pauseLook)
{
    YdClientSvgPushBtn *play = button(QStringLiteral("playBtn"));
    play->setToolTip(languageText(pauseLook ? PauseTip : PlayTip));
    setIcon(play, pauseLook ? QStringLiteral("playback/Pause") : QStringLiteral("playback/Play"));
}

void Widget_LocalPlayback_Fisheye::setVideo(Widget_LocalPlayback_Video *source)
{
    if (!source)
        return;
    source->stopForFisheye();
    m_cell->fisheyeMouse = true;
    m_cell->setTimeCtrl(m_timeCtrl);
    m_cell->setWindowIndex(source->windowIndex());
    m_timeCtrl->setCurrentRow(source->windowIndex());
    m_cell->setChannel(source->channel());
    m_cell->soundWanted = source->soundWanted;
    m_cell->setResumeTime(source->resumeTime());
    m_cell->playFisheyeFiles(source->files());
    setPlayLook(true);
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    button(QStringLiteral("captureBtn"))->setEnabled(env->may(PlaybackRight::Capture, source->channel()));
    button(QStringLiteral("recordBtn"))->setEnabled(env->may(PlaybackRight::Record, source->channel()));
    setIcon(button(QStringLiteral("recordBtn")), QStringLiteral("playback/Record"));
}

void Widget_LocalPlayback_Fisheye::playOrPause()
{
    switch (m_cell->playState()) {
    case 2:
        m_cell->setPlayMode(QStringLiteral("pause"));
        if (m_cell->isPaused())
            setPlayLook(false);
        break;
    case 0:
        m_cell->openLocalPlayback(0);
        m_cell->setFisheyeMode(m_mode);
        setPlayLook(true);
        break;
    default:
        if (m_cell->resumeNormalPlay() == 0) {
            showSpeed(5);
            setPlayLook(true);
        }
        break;
    }
}

void Widget_LocalPlayback_Fisheye::toggleSound()
{
    if (m_cell->soundOn())
        m_cell->closeSound();
    else
        m_cell->openSound();
    YdClientSvgPushBtn *sound = button(QStringLiteral("soundBtn"));
    if (m_cell->soundOn()) {
        setIcon(sound, QStringLiteral("playback/Volume"));
    } else {
        sound->setToolTip(languageText(SoundTip));
        setIcon(sound, QStringLiteral("playback/Mute"));
    }
}

void Widget_LocalPlayback_Fisheye::leave()
{
    m_mode = 0;
    emit setCurTime(m_cell->dateTimeText());
    m_cell->soundWanted = m_cell->soundOn();
    m_cell->stopPlay();
    m_picker->resetMode();
    m_timeCtrl->clearRow(m_cell->windowIndex());
    emit restoreRequest();
}

void Widget_LocalPlayback_Fisheye::showEvent(QShowEvent *event)
{
    YdClientSvgPushBtn *b = button(QStringLiteral("fisheyeBtn"));
    const bool blocked = b->blockSignals(true);
    b->setBtnChecked(false);
    b->blockSignals(blocked);
    Widget_DialogBase::showEvent(event);
}
