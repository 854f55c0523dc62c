// The one-window playback's form, its buttons and the play controls; the
// search, its results and the play window live in
// widget_playback_fisheye_search.cpp.
#include "widget_playback_fisheye.h"

#include "app_utils.h"
#include "date_text.h"
#include "dialog_base.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackcontrolsenv.h"
#include "playbackenv.h"
#include "playbacktabvideo.h"
#include "playbacktimelinerows.h"
#include "skin_paths.h"
#include "widget_playback_controlbar.h"
#include "widget_playback_timectrl.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydfisheyemodewidget.h"
#include "ydswitchcontrol.h"
#include "ydvolumewidget.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QDesktopWidget>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Tooltips and toasts.
constexpr int kFeTipPlay = 190, kFeTipPause = 175, kFeTipStop = 266, kFeTipSlow = 246, kFeTipFast = 82, kFeTipSingle = 244,
              kFeTipFisheyeLeave = 219, kFeTipFisheye = 88, kFeTipSound = 253, kFeTipDownload = 73, kFeTipMinus30 = 2754,
              kFeTipAdd30 = 2755, kFeTipCapture = 30, kFeTipRecord = 204, kFeTipZoom = 315, kFeTipClip = 41;
// The second text takes the channel name: toast() puts it in place of %1 when the text has that
// marker.
constexpr int kFeToastNotMakerSdk = 1039, kFeToastNoDownloadRight = 2426;
constexpr int kFeTitleFisheye = 88;
// The maker's SDK serves the fisheye picker.
constexpr int kFeMakerSdk = 0;

// One row of the legend table: the check box's object name, its text id, the text id used when
// customerKoral is set, and its colour. The two ids differ just for the motion and AI marks.
struct LegendMark {
    const char *name;
    int text, koralText;
    QColor colour;
};

} // namespace

// The order matters here. buildForm() must run first, because button() finds nothing until the
// buttons exist. The mode then picks the visible buttons, the popup, picker dialog and hover bar
// are made, and the signals are connected once all these objects exist. The side panel is dropped
// last, so its picker is still valid while its signal is connected.
Widget_Playback_Fisheye::Widget_Playback_Fisheye(QWidget *parent, qint64 mode) : Widget_DialogBase(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("Widget_Playback_Fisheye"));
    setWindowTitle(QStringLiteral("Form"));
    buildForm();
    m_timeCtrl->setExpanded(false);
    // Leads to eventFilter() below, which clears the button's checked state each time it is shown.
    button("fisheyeBtn")->installEventFilter(this);

    const bool koral = playbackControlFlags().customerKoral;
    const bool dorvel = playbackControlFlags().customerDorvel;
    // Mode 0 is the view whose fisheye button leaves it again, hence the other tooltip. The lines
    // after the volume setup settle the clip, download and speed buttons for every mode, so they
    // override what is shown or hidden here.
    if (m_mode == 0) {
        for (const char *b : {"zoomBtn", "recordBtn", "captureBtn", "downloadBtn", "clipVideoBtn"})
            button(b)->hide();
        m_window->setFisheyeZoomFlags(true, false);
        button("fisheyeBtn")->setToolTip(languageText(kFeTipFisheyeLeave));
    } else if (m_mode == 2) {
        for (const char *b : {"recordBtn", "captureBtn", "zoomBtn", "clipVideoBtn"})
            button(b)->hide();
        button("downloadBtn")->show();
        button("fisheyeBtn")->setToolTip(languageText(kFeTipFisheye));
    } else {
        for (const char *b : {"zoomBtn", "recordBtn", "captureBtn"})
            button(b)->hide();
        m_timeCtrl->setSingleRow(true);
        button("fisheyeBtn")->setToolTip(languageText(kFeTipFisheye));
    }

    // The popup keeps the operator's sound choice between views.
    m_volume = new YdVolumeWidget(this);
    // As a popup it is a top-level window, so the sound button's handler can place it in global
    // coordinates.
    m_volume->setWindowFlags(Qt::Popup);
    m_volume->hide();
    // The window has to be brought in line with a sound choice that is already on, since no signal
    // is connected yet that would do it.
    if (m_volume->isOn()) {
        setPicture("soundBtn", QStringLiteral("playback/Volume"));
        m_window->openSound();
        m_window->setVolume(uint(m_volume->value()));
    } else {
        setPicture("soundBtn", QStringLiteral("playback/Mute"));
    }
    button("soundBtn")->setToolTip(languageText(kFeTipSound));

    // The pause button stays hidden because playBtn does both jobs: showPlay() swaps its picture
    // and playOrPause() decides what a click means.
    button("pauseBtn")->hide();
    button("clipVideoBtn")->hide();
    // Only mode 2 starts with a download button. Mode 3 gets it later, through setPlayMode().
    button("downloadBtn")->setVisible(m_mode == 2);
    if (m_mode == 0)
        button("m_pBtnPlayControl")->hide();
    m_fisheyeMode = 0;

    // The legend marks.
    const LegendMark marks[] = {
        {"m_pChkNormal", 156, 156, QColor("#008000")},     {"m_pChkMotion", 2059, 2225, QColor("#FFFF00")},
        {"m_pChkIO", 113, 113, QColor("#FF3737")},         {"m_pChkPIR", 186, 186, QColor("#9E33FF")},
        {"m_pChkAI", 2291, 2684, QColor("#00B4FF")},       {"m_pChkAlarm", 1, 1, QColor(237, 102, 27)},
        {"m_pChkSensor", 230, 230, QColor("#FFFF00")},     {"m_pChkVehicle", 917, 917, QColor("#00B4FF")},
        {"m_pChkManual", 132, 132, QColor("#7AC943")},     {"m_pChkANR", 2480, 2480, QColor("#FF7F50")},
        {"m_pChkThermal", 2672, 2672, QColor("#FC6989")},
    };
    // Marks and boxes are matched by index alone, so this table must keep the order and length of
    // the names in buildForm(). A mark added to one list and not the other would give boxes the
    // wrong text and colour or read past the table.
    for (int i = 0; i < m_legend.size(); ++i) {
        const LegendMark &m = marks[i];
        Widget_Playback_CheckBox *box = m_legend.at(i);
        box->setItem(languageText(koral ? m.koralText : m.text), m.colour, false);
        box->setCompact(true);
        const QString name = QLatin1String(m.name);
        bool shown = true;
        // That other build hides only its PIR mark, whatever the first says.
        if (name == "m_pChkPIR")
            shown = !dorvel;
        else if (name == "m_pChkIO" || name == "m_pChkANR" || name == "m_pChkThermal")
            shown = dorvel || !koral;
        else if (name == "m_pChkSensor" || name == "m_pChkVehicle")
            shown = koral;
        // With neither customer flag set, the sensor and vehicle marks are hidden and the other
        // nine show. With koral alone, IO, ANR and thermal go and sensor and vehicle appear. With
        // both flags, only PIR is hidden.
        box->setVisible(shown);
    }

    // Both stay hidden until setPlayMode() is called with a mode from 1 to 3.
    button("m_pBtnMinus30")->hide();
    button("m_pBtnAdd30")->hide();
    button("zoomBtn")->setBtnChecked(false);

    // The fisheye picker dialog stays above the view.
    m_dialogPicker = new YdFisheyeModeWidget;
    m_fisheyeDialog = new Dialog_Base(m_dialogPicker, languageText(kFeTitleFisheye), this);
    // The flag is added to the dialog's present flags, so its window type and frame hints survive.
    m_fisheyeDialog->setWindowFlags(m_fisheyeDialog->windowFlags() | Qt::WindowStaysOnTopHint);
    // A provisional place: the first showFisheyeDialog(true) moves the dialog to the window's
    // lower left corner.
    m_fisheyeDialog->move(600, 300);
    m_fisheyeDialog->raise();
    m_fisheyeDialog->hide();

    // The window's own hover bar.
    m_overlay = new Widget_Playback_Controlbar(m_window);
    m_overlay->hide();
    m_overlay->setVideoArea(m_window);
    // The bar sees the video window's events before the window does, and reacts to them in its own
    // event filter.
    m_window->installEventFilter(m_overlay);

    connect(m_volume, &YdVolumeWidget::setVolumeReq, this, &Widget_Playback_Fisheye::setVolumeResp);
    connect(m_volume, &YdVolumeWidget::SoundControlReq, this, &Widget_Playback_Fisheye::setSoundResp);
    // If the popup closes while the cursor is on the sound button, m_volumeShown stays set. The
    // click that follows then finds it set, clears it and returns, rather than opening the popup
    // again at once.
    connect(m_volume, &YdVolumeWidget::volumepageclose, this, [this] {
        const QRect r(button("soundBtn")->mapToGlobal(QPoint(0, 0)), button("soundBtn")->size());
        if (!r.contains(QCursor::pos()))
            m_volumeShown = false;
    });
    // The signal carries no on or off value, so the places here that emit it test isOn() first.
    connect(this, &Widget_Playback_Fisheye::openOrCloseSoundSig, m_volume, &YdVolumeWidget::openOrCloseSound);
    connect(m_window, &Widget_Playback_Video::updateFisheyeWidgetSpeed, this,
            [this](uchar step) { speedPicture(step); });
    // The window stopped by itself, so the buttons are put back here without another stop() call.
    // The hover bar reads its state from the window and is refreshed last.
    connect(m_window, &Widget_Playback_Video::stopRepeatVistorPlaybackSig, this, [this] {
        showPlay(false);
        button("zoomBtn")->setBtnChecked(false);
        setPicture("recordBtn", QStringLiteral("playback/Record"));
        m_overlay->applyWindowState(m_window);
    });
    connect(m_window, &Widget_Playback_Video::otherClientPbNow, this, [this] {
        showPlay(false);
        button("zoomBtn")->setBtnChecked(false);
    });
    // Puts the chosen mode back after the window's frame has changed. 0 means nothing was chosen,
    // so the window is left as it is.
    connect(m_window, &Widget_Playback_Video::fisheyeModeFrameChanged, this, [this] {
        if (m_fisheyeMode != 0)
            m_window->setFisheyeMode(uint(m_fisheyeMode));
    });
    connect(m_window, &Widget_Playback_Video::openFisheye, this, &Widget_Playback_Fisheye::onBtnFisheyeClicked);
    // The record picture follows this signal and not the click: the button's handler only calls
    // toggleRecord(), so a recording that does not start leaves the picture alone.
    connect(m_window, &Widget_Playback_Video::updateVideoRecord, this, [this](bool on) {
        button("recordBtn")->setToolTip(languageText(kFeTipRecord));
        setPicture("recordBtn", on ? QStringLiteral("playback/Recording") : QStringLiteral("playback/Record"));
        m_overlay->applyWindowState(m_window);
    });
    // Only the time is used. The view has a single window, so the row in the signal makes no
    // difference.
    connect(m_rows, &PlaybackTimeRows::SendChangePos, this, [this](QTime t, int, bool) { m_window->seekTo(t); });
    // Playback ran past the records of a row. Signals for a row other than this window's are
    // ignored.
    connect(m_timeCtrl, &Widget_Playback_TimeCtrl::RecfileOutOfBounds, this, [this](int row) {
        if (row != m_window->windowIndex())
            return;
        m_window->stop();
        button("zoomBtn")->setBtnChecked(false);
        showPlay(false);
    });
    // The side picker's choice is kept in m_fisheyeMode, from where the frame change handler above
    // and playOrPause() in mode 0 apply it again.
    connect(m_sidePicker, &YdFisheyeModeWidget::setFisheyeModeReq, this, [this](FISHEYE_COMB_TYPE_E mode) {
        m_fisheyeMode = int(mode);
        m_window->setFisheyeMode(uint(mode));
    });
    connect(m_dialogPicker, &YdFisheyeModeWidget::setFisheyeModeReq, this,
            [this](FISHEYE_COMB_TYPE_E mode) { m_window->setFisheyeMode(uint(mode)); });
    // Closing the picker gives back the panel that onBtnFisheyeClicked() claimed for this window.
    connect(m_dialogPicker, &YdFisheyeModeWidget::hideFisheye, this, [this] { m_window->setOwnsFisheyePanel(false); });

    connect(button("playBtn"), &QPushButton::clicked, this, &Widget_Playback_Fisheye::playOrPause);
    connect(button("stopBtn"), &QPushButton::clicked, this, [this] {
        // Sound is switched off through the popup, so that its own state changes too and not just
        // the window's.
        if (m_volume->isOn())
            emit openOrCloseSoundSig();
        m_volume->hide();
        m_window->stop();
        showPlay(false);
        button("zoomBtn")->setBtnChecked(false);
        enableRecordByRight();
    });
    // The lambda holds only the this pointer and is copied into both connections, so it stays
    // usable after the constructor returns.
    auto speedStep = [this](bool faster) {
        if (faster)
            m_window->stepFaster();
        else
            m_window->stepSlower();
        // The step is read after the window has moved to it, so the picture shows the speed
        // reached. The play button then shows Play, as the default branch of playOrPause() is the
        // way back to normal speed.
        speedPicture(faster ? m_window->m_fastStep : m_window->m_slowStep);
        showPlay(false);
        enableRecordByRight();
    };
    connect(button("slowBtn"), &QPushButton::clicked, this, [speedStep] { speedStep(false); });
    connect(button("fastBtn"), &QPushButton::clicked, this, [speedStep] { speedStep(true); });
    connect(button("single_stepBtn"), &QPushButton::clicked, this, [this] {
        m_window->singleFrame();
        // 10 is the last entry of the table in speedPicture(), the single step picture.
        speedPicture(10);
        showPlay(false);
        enableRecordByRight();
    });
    connect(button("pauseBtn"), &QPushButton::clicked, this,
            [this] { m_window->playControl(QStringLiteral("pause")); });
    connect(button("captureBtn"), &QPushButton::clicked, this, [this] { m_window->capturePicture(); });
    connect(button("recordBtn"), &QPushButton::clicked, this, [this] { m_window->toggleRecord(); });
    connect(button("zoomBtn"), &QPushButton::clicked, this, [this] {
        m_window->OpenOrCloseZoom();
        // The checked state is taken from the window after the call, so the button cannot drift
        // from the real zoom state.
        button("zoomBtn")->setBtnChecked(m_window->m_zoom);
    });
    connect(button("soundBtn"), &QPushButton::clicked, this, [this] {
        if (m_volumeShown) {
            m_volume->hide();
            m_volumeShown = false;
            return;
        }
        // The popup is not offered while the window has nothing open.
        if (!m_window->m_open)
            return;
        // The popup's lower edge meets the button's upper edge: with the button at y 700 and a
        // popup 150 high, it opens at y 550.
        const QPoint corner = button("soundBtn")->mapToGlobal(QPoint(0, 0));
        m_volume->move(corner.x(), corner.y() - m_volume->height());
        m_volume->show();
        m_volumeShown = true;
    });
    connect(button("downloadBtn"), &QPushButton::clicked, this, [this] {
        if (!m_channel)
            return;
        // Rights first: the download right of the channel's records.
        if (YdPlaybackEnv::instance()->may(PlaybackRight::Download, m_channel))
            emit sendDownloadSig();
        else
            toast(kFeToastNoDownloadRight, m_channel->name());
    });
    // In mode 0 the button leaves the view: playback is stopped, the row emptied and the pictures
    // reset before restoreRequest goes out, so whoever handles it finds a stopped view. m_mode is
    // read at the click, so a later setPlayMode() counts. In the other modes the click only sets
    // the window's fisheye and zoom flags.
    connect(button("fisheyeBtn"), &QPushButton::clicked, this, [this] {
        if (m_mode == 0) {
            m_fisheyeMode = 0;
            m_window->stop();
            m_rows->clearRecords(m_window->windowIndex());
            button("soundBtn")->setToolTip(languageText(kFeTipSound));
            setPicture("soundBtn", QStringLiteral("playback/Mute"));
            button("recordBtn")->setToolTip(languageText(kFeTipRecord));
            setPicture("recordBtn", QStringLiteral("playback/Record"));
            emit restoreRequest();
            return;
        }
        m_window->setFisheyeZoomFlags(true, false);
    });
    connect(button("m_pBtnMinus30"), &QPushButton::clicked, this, &Widget_Playback_Fisheye::changeMinus30);
    connect(button("m_pBtnAdd30"), &QPushButton::clicked, this, &Widget_Playback_Fisheye::changeAdd30);

    // The pieces of a removed side panel go with it: nothing may reach them later.
    if (m_mode == 1 || m_mode == 4) {
        // Taking the parent away removes the panel from the layout at once, while deleteLater()
        // frees it from the event loop. The picker and the PTZ widget are its children and die
        // with it, so their pointers are cleared as well. Later code must test m_side before using
        // it.
        m_side->setParent(nullptr);
        m_side->deleteLater();
        m_side = nullptr;
        m_sidePicker = nullptr;
        m_ptz = nullptr;
    }
    if (m_side)
        m_side->hide();
    m_timeCtrl->setRecordEndCheck(true);
}

Widget_Playback_Fisheye::~Widget_Playback_Fisheye()
{
    // Closing stops the searches: nothing of them may reach a view that is gone.
    StopWaitForDialg();
    m_window->stop();
    // The window and the rows are both children of this view and are deleted after this body.
    // Detaching them first means the window cannot reach the rows during that teardown, whichever
    // goes first.
    m_window->setTimeCtrl(nullptr);
}

// Creates the widgets and fills m_buttons, m_pictures and m_legend, which the rest of the class
// looks things up in. It sets no mode and connects no signals; the constructor does both
// afterwards.
void Widget_Playback_Fisheye::buildForm()
{
    resize(861, 606);
    setMinimumWidth(680);
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    m_side = new QWidget(this);
    m_side->setObjectName(QStringLiteral("widget"));
    auto *sideBox = new QVBoxLayout(m_side);
    m_sidePicker = new YdFisheyeModeWidget(m_side);
    m_sidePicker->setObjectName(QStringLiteral("fisheyeWidget"));
    m_ptz = new QWidget(m_side);
    m_ptz->setObjectName(QStringLiteral("PTZWidget"));
    sideBox->addWidget(m_sidePicker);
    sideBox->addWidget(m_ptz);
    // Stretch 1 against 4 for the video: at the starting width of 861 the panel gets roughly 172
    // pixels and the video 689. Once the panel is hidden, the video takes the whole row.
    top->addWidget(m_side, 1);
    m_window = new PlaybackTabVideo(this, &m_currentWindow);
    m_window->setObjectName(QStringLiteral("videoWidget"));
    m_window->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_window->setFrameShape(QFrame::StyledPanel);
    // Row 0 of the time line belongs to this window. recordList(), stopPlayback() and
    // downloadClip() use the literal 0 and rely on it.
    m_window->setWindowIndex(0);
    top->addWidget(m_window, 4);
    outer->addLayout(top, 3);

    m_controlBar = new QFrame(this);
    m_controlBar->setObjectName(QStringLiteral("m_pControlBar"));
    m_controlBar->setFixedHeight(60);
    m_controlBar->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(m_controlBar);
    row->setSpacing(12);
    row->setContentsMargins(0, 0, 0, 0);
    // These expanding spacers share the spare width equally, which keeps the button groups apart
    // as the window grows.
    auto spacer = [row] { row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum)); };
    spacer();
    auto add = [&](const char *name, const char *picture, int tip) {
        row->addWidget(makeButton(name, picture, tip, m_controlBar));
    };
    add("downloadBtn", "playback/Download", kFeTipDownload);
    add("clipVideoBtn", "playback/Cut", kFeTipClip);
    add("slowBtn", "playback/slower", kFeTipSlow);
    add("playBtn", "playback/Play", kFeTipPlay);
    button("playBtn")->setFixedSize(32, 30);
    add("pauseBtn", "playback/Pause", kFeTipPause);
    add("stopBtn", "playback/Stop", kFeTipStop);
    add("fastBtn", "playback/Forward", kFeTipFast);
    add("single_stepBtn", "playback/Single", kFeTipSingle);
    // This one shows the speed instead of offering an action: speedPicture() changes its picture,
    // and tip 0 leaves it without a tooltip.
    add("m_pBtnPlayControl", "playback/faster_nor", 0);
    spacer();
    add("fisheyeBtn", "fisheye/Fisheye", kFeTipFisheye);
    add("soundBtn", "playback/Mute", kFeTipSound);
    add("captureBtn", "playback/Snap", kFeTipCapture);
    add("recordBtn", "playback/Record", kFeTipRecord);
    add("zoomBtn", "playback/Zoom", kFeTipZoom);
    // Needed for setBtnChecked() to show the zoom as on or off.
    button("zoomBtn")->setCheckable(true);
    m_speedLabel = new QLabel(m_controlBar);
    m_speedLabel->setObjectName(QStringLiteral("Speed"));
    row->addWidget(m_speedLabel);
    spacer();
    add("m_pBtnMinus30", "playback/Pre30s", kFeTipMinus30);
    add("m_pBtnAdd30", "playback/Post30s", kFeTipAdd30);
    spacer();
    outer->addWidget(m_controlBar);

    m_timeCtrl = new Widget_Playback_TimeCtrl(this);
    m_timeCtrl->setObjectName(QStringLiteral("timeCtrl"));
    m_timeCtrl->setMinimumHeight(55);
    m_timeCtrl->setMaximumHeight(65);
    // The rows wrap the time control, so the control must exist first. The window gets the rows
    // and not the control itself.
    m_rows = new PlaybackTimeLineRows(m_timeCtrl, this);
    m_window->setTimeCtrl(m_rows);
    outer->addWidget(m_timeCtrl);

    auto *legend = new QHBoxLayout;
    legend->setSpacing(9);
    // Keep this order the same as the marks table in the constructor, which fills the boxes by
    // position.
    const char *names[] = {"m_pChkNormal", "m_pChkMotion", "m_pChkIO",     "m_pChkPIR",
                           "m_pChkAI",     "m_pChkAlarm",  "m_pChkSensor", "m_pChkVehicle",
                           "m_pChkManual", "m_pChkANR",    "m_pChkThermal"};
    for (const char *n : names) {
        auto *box = new Widget_Playback_CheckBox(this);
        box->setObjectName(QLatin1String(n));
        legend->addWidget(box);
        m_legend << box;
    }
    legend->addStretch(1);
    outer->addLayout(legend);
}

// The object name is also the key under which button() and setPicture() find the button, so it
// must be unique in the form. A tip of 0 or less means no tooltip.
YdClientSvgPushBtn *Widget_Playback_Fisheye::makeButton(const char *name, const char *picture, int tip,
                                                        QWidget *parent)
{
    auto *b = new YdClientSvgPushBtn(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(30, 30);
    b->setIconSize(QSize(30, 30));
    if (tip > 0)
        b->setToolTip(languageText(tip));
    // Must come before setPicture(), which looks the button up by name and does nothing when it is
    // not registered yet.
    m_buttons.insert(QLatin1String(name), b);
    setPicture(name, QLatin1String(picture));
    return b;
}

// Returns null for a name that buildForm() did not add. Most callers use the result unchecked, so
// renaming a button means changing every place that spells its name.
YdClientSvgPushBtn *Widget_Playback_Fisheye::button(const char *objectName) const
{
    return m_buttons.value(QLatin1String(objectName));
}

// The picture's short name as last given to setPicture(), not the full path; empty for an unknown
// button.
QString Widget_Playback_Fisheye::buttonPicture(const char *objectName) const
{
    return m_pictures.value(QLatin1String(objectName));
}

void Widget_Playback_Fisheye::setPicture(const char *name, const QString &picture)
{
    if (YdClientSvgPushBtn *b = button(name)) {
        b->setImage(imagePath(picture), QString(), 4, 2);
        m_pictures.insert(QLatin1String(name), picture);
    }
}

// The picture names what the next click does: true shows Pause while playback runs. Only the
// button changes here, playback itself is left alone.
void Widget_Playback_Fisheye::showPlay(bool pause)
{
    m_showsPause = pause;
    setPicture("playBtn", pause ? QStringLiteral("playback/Pause") : QStringLiteral("playback/Play"));
    button("playBtn")->setToolTip(languageText(pause ? kFeTipPause : kFeTipPlay));
}

void Widget_Playback_Fisheye::toast(int textId, const QString &arg)
{
    QString text = languageText(textId);
    // A null argument means none was given, and the text stays as it is. An empty but non-null one
    // is still put in, so %1 disappears from the message.
    if (!arg.isNull() && text.contains(QLatin1String("%1")))
        text = text.arg(arg);
    YdPlaybackEnv::instance()->showMessage(text, false);
}

void Widget_Playback_Fisheye::enableRecordByRight()
{
    // The channel is tested first, so without one the button is disabled and the rights are not
    // asked.
    button("recordBtn")->setEnabled(m_channel && YdPlaybackEnv::instance()->may(PlaybackRight::Record, m_channel));
}

// Indexes 1 to 4 are the slow steps from 16 down to 2, 6 to 9 the fast ones from 2 up to 16, and
// 10 is the single step. So 3 gives slower_4 and 8 gives faster_8. 0, 5 (normal speed) and values
// outside the table fall back to the neutral picture.
void Widget_Playback_Fisheye::speedPicture(int index)
{
    static const char *const pictures[] = {nullptr,
                                           "playback/slower_16",
                                           "playback/slower_8",
                                           "playback/slower_4",
                                           "playback/slower_2",
                                           nullptr,
                                           "playback/faster_2",
                                           "playback/faster_4",
                                           "playback/faster_8",
                                           "playback/faster_16",
                                           "playback/SingleShow"};
    const char *p = index >= 0 && index <= 10 ? pictures[index] : nullptr;
    setPicture("m_pBtnPlayControl", QLatin1String(p ? p : "playback/faster_nor"));
}

// Adds controls on top of what the constructor set up for its own mode. Modes 1 to 3 get the 30
// second buttons, and mode 3 also gets the download button and loses the tag buttons. For 0 and 4
// only the number is stored.
void Widget_Playback_Fisheye::setPlayMode(qint64 mode)
{
    m_mode = mode;
    if (mode >= 1 && mode <= 3) {
        button("m_pBtnMinus30")->show();
        button("m_pBtnAdd30")->show();
    }
    if (mode == 3) {
        button("downloadBtn")->show();
        m_overlay->removeTagButtons();
        m_window->setFisheyeZoomFlags(false, false);
    }
}

void Widget_Playback_Fisheye::resetFisheyeControls()
{
    m_window->setFisheyeZoomFlags(true, false);
    button("zoomBtn")->setBtnChecked(false);
}

void Widget_Playback_Fisheye::removeOverlayTagButtons()
{
    if (m_overlay)
        m_overlay->removeTagButtons();
}

void Widget_Playback_Fisheye::hideSidePanel()
{
    // The panel is null after construction in modes 1 and 4.
    if (m_side)
        m_side->hide();
}

void Widget_Playback_Fisheye::setRemote(bool remote) { m_window->setRecordMode(remote); }

void Widget_Playback_Fisheye::seekTo(const QTime &time)
{
    // Without a play window (modes that show the whole search) the search's begin stands for it.
    const QTime begin = m_playBegin.isValid() ? m_playBegin.time() : m_searchBegin.time();
    // An invalid time means the start: with a play window from 08:00, seekTo(QTime()) goes to
    // 08:00. If no begin is known either, nothing is sought.
    if (time.isValid() || begin.isValid())
        m_window->seekTo(time.isValid() ? time : begin);
}

// Does what the stop button does and also empties the row's records, so a new search is needed to
// fill the time line again. It leaves the record button's enabled state untouched.
void Widget_Playback_Fisheye::stopPlayback()
{
    if (m_volume->isOn())
        emit openOrCloseSoundSig();
    m_volume->hide();
    m_window->stop();
    showPlay(false);
    button("zoomBtn")->setBtnChecked(false);
    m_rows->clearRecords(0);
}

QList<PlaybackRecordSegment> Widget_Playback_Fisheye::recordList() const { return m_rows->recordList(0); }

QList<PlaybackRecordSegment> Widget_Playback_Fisheye::windowRecordList() const
{
    // Asks by the window's index, where recordList() takes row 0. Both give the same list as long
    // as the index set in buildForm() is kept.
    return m_rows->recordList(m_window->windowIndex());
}

// Describes a cut for the downloader without starting it. The segments are the whole list of row
// 0, not trimmed to the cut, and the size is left at 0.
YdDownload_Cut Widget_Playback_Fisheye::downloadClip(const QDateTime &begin, const QDateTime &end) const
{
    YdDownload_Cut c;
    c.window = 0;
    // The times go through text with whole seconds, so fractions are dropped: 10:15:30.750 becomes
    // 10:15:30.
    c.endTime = dateTimeTextToDevTime(formatDateTime(end, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    c.beginTime = dateTimeTextToDevTime(formatDateTime(begin, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    c.channel = m_channel;
    c.segments = recordList();
    c.streamType = streamTypeIndex();
    c.session = m_session;
    c.size = 0;
    return c;
}

// Only the exact, case-sensitive text counts as the sub stream; an empty or different text gives
// 0.
int Widget_Playback_Fisheye::streamTypeIndex() const { return m_streamText == QLatin1String("sub stream") ? 1 : 0; }

// This is the window's own m_session, not this view's member of the same name, which
// downloadClip() passes on.
void *Widget_Playback_Fisheye::playbackHandle() const { return m_window->m_session; }

QString Widget_Playback_Fisheye::channelName() const
{
    return m_window->getChannel() ? m_window->getChannel()->name() : QString();
}

// ---- play controls ---------------------------------------------------------------------

void Widget_Playback_Fisheye::playOrPause()
{
    // The window's state decides what the click means: 2 pauses, 0 starts from a stop, and every
    // other state goes back to normal speed.
    switch (m_window->m_playState) {
    case 2:
        m_window->playControl(QStringLiteral("pause"));
        // m_paused is read after the call, so the buttons change only if the pause took effect.
        if (m_window->m_paused) {
            showPlay(false);
            // A running recording is ended through its button, and this must come before the
            // button is disabled: click() does nothing on a disabled button.
            if (m_window->m_recording)
                button("recordBtn")->click();
            button("recordBtn")->setEnabled(false);
        }
        return;
    case 0:
        // The qualified name calls the base class version directly, even if PlaybackTabVideo
        // overrides play(). If it fails, the button keeps showing Play and nothing else is
        // touched.
        if (!m_window->Widget_Playback_Video::play())
            return;
        if (clipsToPlayWindow())
            m_window->seekTo(m_playBegin.time());
        // The mode and flags are given to the window after play() has succeeded, and before the
        // button turns to Pause.
        if (m_mode == 0) {
            m_window->setFisheyeMode(uint(m_fisheyeMode));
            m_window->setFisheyeZoomFlags(true, false);
        }
        showPlay(true);
        // The sound choice lives in the popup, so each fresh start has to hand both the sound and
        // its volume to the window again.
        if (m_volume->isOn()) {
            if (m_volumeShown)
                m_volume->show();
            setPicture("soundBtn", QStringLiteral("playback/Volume"));
            m_window->openSound();
            m_window->setVolume(uint(m_volume->value()));
        }
        return;
    default:
        // 0 means success. On any other result the speed picture and the buttons keep showing the
        // old state.
        if (m_window->resumeNormal() == 0) {
            speedPicture(5);
            showPlay(true);
            enableRecordByRight();
        }
        return;
    }
}

// Negative values are raised to 0 before the cast, as -1 would turn into 4294967295 as a 32-bit
// uint.
void Widget_Playback_Fisheye::setVolumeResp(int value) { m_window->setVolume(uint(qMax(0, value))); }

// Answers the popup's sound switch. The volume is sent after the sound is opened, and the picture
// follows the switch.
void Widget_Playback_Fisheye::setSoundResp(bool bOpen)
{
    qDebug() << "Widget_Playback::setSoundResp: " << bOpen;
    if (bOpen) {
        m_window->openSound();
        m_window->setVolume(uint(m_volume->value()));
        button("soundBtn")->setToolTip(languageText(kFeTipSound));
        setPicture("soundBtn", QStringLiteral("playback/Volume"));
    } else {
        m_window->closeSound();
        setPicture("soundBtn", QStringLiteral("playback/Mute"));
    }
}

void Widget_Playback_Fisheye::openFisheye() { m_window->setFisheyeZoomFlags(true, false); }

void Widget_Playback_Fisheye::onBtnFisheyeClicked()
{
    ydChannelData *channel = m_window->getChannel();
    if (!channel || !m_window->m_open)
        return;
    DeviceIteminfo *device = YdPlaybackEnv::instance()->deviceOfChannel(channel);
    // The picker is offered only for devices of the maker's SDK; a channel without a known device
    // gets the same message.
    if (!device || device->sdkType() != kFeMakerSdk) {
        toast(kFeToastNotMakerSdk);
        return;
    }
    // Remote and local playback keep separate eye modes in the channel's row. The picker is set to
    // the matching one before it is shown.
    const int kept = m_window->isRemote() ? channel->row.PlayBackEyeMode : channel->row.LocalPlayBackEyeMode;
    m_dialogPicker->setFisheyeMode(FISHEYE_COMB_TYPE_E(kept));
    m_window->setOwnsFisheyePanel(true);
    showFisheyeDialog(true);
}

void Widget_Playback_Fisheye::showFisheyeDialog(bool show)
{
    if (!show) {
        m_fisheyeDialog->hide();
        return;
    }
    // The dialog is placed only the first time, so a place the operator later drags it to is kept.
    if (!m_fisheyeDialogPlaced) {
        m_fisheyeDialogPlaced = true;
        // The dialog takes its shown size first: its height sets how far up it goes.
        if (QLayout *l = m_fisheyeDialog->layout())
            l->activate();
        // The frame's top-level window, not the playback window of the same name.
        const QWidget *top = QWidget::window();
        // Lines up the dialog's lower left corner with the window's: if that is at (100, 900) and
        // the dialog is 400 high, its top left goes to (100, 500).
        QPoint p = top->mapToGlobal(QPoint(0, top->height())) - QPoint(0, m_fisheyeDialog->height());
        // screenAt() gives null when the cursor is on no screen; the computed place is then used
        // unchanged.
        if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos())) {
            const QRect area = screen->availableGeometry().adjusted(0, 0, -3, -3);
            // The tested point is the dialog's top left corner. With a free area of 1920 by 1040
            // at the origin, the 3 pixel margin makes the limits 1916 and 1036, so x 2000 becomes
            // 1916 and y -40 becomes 0.
            if (!area.contains(p)) {
                p.setX(qBound(0, p.x(), area.right()));
                p.setY(qBound(0, p.y(), area.bottom()));
            }
        }
        m_fisheyeDialog->move(p);
    }
    m_fisheyeDialog->raise();
    m_fisheyeDialog->show();
}

bool Widget_Playback_Fisheye::eventFilter(QObject *watched, QEvent *event)
{
    // The button must never appear pressed, so each show unchecks it. Signals are blocked
    // meanwhile so that this does not look like a user's action, and the earlier blocking state is
    // then restored. The event is not swallowed: it still goes to the base class.
    if (watched == button("fisheyeBtn") && event->type() == QEvent::Show) {
        YdClientSvgPushBtn *b = button("fisheyeBtn");
        const bool blocked = b->blockSignals(true);
        b->setBtnChecked(false);
        b->blockSignals(blocked);
    }
    return Widget_DialogBase::eventFilter(watched, event);
}
