/*
 * Runs one set of playback buttons that follows the mouse from video window to video window. The
 * event filter makes the window under the cursor the current one, hangs the shared hover bar into
 * it and sets the buttons from that window's state. Clicks then act on the current window and
 * mostly read its state back into the icons. User rights, disk-full blocks and mode questions go
 * through a replaceable environment object. Digital zoom, region capture and fisheye exclude each
 * other, so each handler asks first and switches the other modes off.
 */
#include "widget_playback_controlbar.h"

#include "app_utils.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "logincontext.h"
#include "model_msghelper.h"
#include "playbackcontrolsenv.h"
#include "skin_paths.h"
#include "videocontrolbarmanager.h"
#include "widget_video_controlbar.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydcuruserright.h"
#include "yddevparamwrap.h"
#include "ydtreeenv.h"

#include <QCursor>
#include <QEvent>

namespace {
// Names of the picture modes in the switch questions.
const int kFisheyeName = 88;
const int kZoomName = 315;
const int kRegionName = 1334;
const int kDiskFullText = 1130;
const int kFisheyeOff = 41;
// The protocol of a device reached through the SDK media port (0 HTTP, 1 HTTPS).
const int kMediaPortProtocol = 2;

// Not owned: an installed environment must outlive its use here, or be taken out with
// install(nullptr), which brings the built-in fallback back.
PlaybackBarEnv *g_installed = nullptr;

// The button is made without a parent, so until a bar adopts it nothing but the constructor's
// clean-up connection deletes it.
YdClientSvgPushBtn *barButton(const char *picture, int tip, bool checkable, bool hidden)
{
    auto *b = new YdClientSvgPushBtn(nullptr);
    b->setToolTip(languageText(tip));
    b->setIconSize(QSize(24, 24));
    b->setObjectName(QStringLiteral("previewCtrBtn"));
    b->setImage(Widget_Playback_Controlbar::picturePath(picture), QString(), 4, 2);
    b->setCheckable(checkable);
    if (hidden)
        b->hide();
    return b;
}

// Without user rights or without a channel the answer is no, which keeps the snapshot and record
// buttons disabled for a window that has no channel.
bool rightOf(const ydChannelData *channel, bool capture)
{
    YdCurUserRight *rights = LoginContext::instance().curUserRight();
    if (!rights || !channel)
        return false;
    const ydlogin::RightsChannel item = YdTreeEnv::rightsChannelOf(channel);
    return capture ? rights->canCapture(&item) : rights->canRecord(&item);
}
} // namespace

// ---------------------------------------------------------------- environment

PlaybackBarEnv *PlaybackBarEnv::instance()
{
    static PlaybackBarEnv fallback;
    return g_installed ? g_installed : &fallback;
}

void PlaybackBarEnv::install(PlaybackBarEnv *env)
{
    g_installed = env;
}

bool PlaybackBarEnv::canCapture(const ydChannelData *channel)
{
    return rightOf(channel, true);
}

bool PlaybackBarEnv::canRecord(const ydChannelData *channel)
{
    return rightOf(channel, false);
}

bool PlaybackBarEnv::captureBlocked()
{
    return isCaptureBlocked();
}

bool PlaybackBarEnv::recordBlocked()
{
    return isRecordBlocked();
}

bool PlaybackBarEnv::supportsRecordTag(const ydChannelData *channel)
{
    // A channel with no device, or no channel at all, counts as taking tags. Once the device is
    // known it must say so itself: a missing capability wrapper then means no.
    DeviceIteminfo *device = channel ? device_of_channel(channel) : nullptr;
    if (!device)
        return true;
    // A recorder reached through its media port takes no tag requests.
    if (device->apiProtocol() == kMediaPortProtocol)
        return false;
    YdDevParamWrap *wrap = device->paramWrap();
    return wrap && wrap->supportRecordTag(channel->channelIndex());
}

bool PlaybackBarEnv::usesOwnPlayer(const ydChannelData *channel)
{
    // An unknown device is passed on as an empty optional instead of a made-up login type, so
    // channelUsesOwnPlayer() can tell the two cases apart.
    DeviceIteminfo *device = channel ? device_of_channel(channel) : nullptr;
    return channelUsesOwnPlayer(device ? std::optional<int>(device->m_loginType) : std::nullopt);
}

bool PlaybackBarEnv::loginDeviceLowTypeGroup()
{
    DeviceIteminfo *device = YdTreeEnv::instance() ? YdTreeEnv::instance()->deviceLoginItem() : nullptr;
    return device && device->paramWrap() && device->paramWrap()->lowTypeGroupFlag;
}

bool PlaybackBarEnv::confirmModeSwitch(QWidget *parent, const QString &from, const QString &to)
{
    return VideoControlBarManager::confirmModeSwitch(parent, from, to);
}

void PlaybackBarEnv::showFailure(const QString &text)
{
    if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(text, false, 0, false, 3000, true);
}

// ---------------------------------------------------------------- bar

QString Widget_Playback_Controlbar::picturePath(const char *name)
{
    return imagePath(QLatin1String(name));
}

// Creates the buttons first and the hover bar last, because makeHoverBar() puts them into it. In
// the clean-up connection each button is the context object: one that was already deleted has lost
// its connection and is not deleted twice, and one that has a parent is left to that parent.
Widget_Playback_Controlbar::Widget_Playback_Controlbar(QWidget *parent)
    : QWidget(parent)
{
    const PlaybackControlFlags &f = playbackControlFlags();
    m_snapshot = barButton("preview/CtrBar_snap", 30, false, false);
    m_regionCapture = barButton("playback/ShotScreen", 1334, true, f.customerKoral);
    m_defaultTag = barButton("playback/DefaultAddTag", 1675, false, true);
    m_customTag = barButton("playback/CustomAddTag", 1676, false, true);
    m_sound = barButton("playback/Controlbar_mute", 253, true, true);
    m_record = barButton("playback/Controlbar_record", 204, false, false);
    m_zoom = barButton("preview/CtrBar_zoom", 315, true, true);
    m_playPause = barButton("playback/Controlbar_play", 190, true, true);
    m_stop = barButton("playback/Controlbar_stop", 266, true, true);
    m_singleFrame = barButton("playback/Controlbar_single", 244, true, true);
    m_faster = barButton("playback/Controlbar_forward", 96, true, true);
    m_slower = barButton("playback/Controlbar_Backward", 25, true, true);
    m_fisheye = barButton("preview/CtrBar_fisheye", 88, false, true);
    m_recordPicture = picturePath("playback/Controlbar_record");
    m_soundPicture = picturePath("playback/Controlbar_mute");
    m_playPausePicture = picturePath("playback/Controlbar_play");
    // Buttons without parent are deleted with the bar.
    for (YdClientSvgPushBtn *b : {m_snapshot, m_regionCapture, m_defaultTag, m_customTag, m_sound, m_record, m_zoom,
                                  m_playPause, m_stop, m_singleFrame, m_faster, m_slower, m_fisheye})
        connect(this, &QObject::destroyed, b, [b] { if (!b->parent()) delete b; });

    connect(m_snapshot, &QPushButton::clicked, this, &Widget_Playback_Controlbar::onSnapshotClicked);
    connect(m_regionCapture, &QPushButton::clicked, this, &Widget_Playback_Controlbar::onRegionCaptureClicked);
    // The window is looked up at the click and not bound here, because the bar moves between
    // windows after this connection is made.
    connect(m_defaultTag, &QPushButton::clicked, this, [this] {
        if (currentWindow())
            currentWindow()->addTag(true);
    });
    connect(m_customTag, &QPushButton::clicked, this, [this] {
        if (currentWindow())
            currentWindow()->addTag(false);
    });
    connect(m_sound, &QPushButton::clicked, this, &Widget_Playback_Controlbar::onSoundClicked);
    connect(m_record, &QPushButton::clicked, this, &Widget_Playback_Controlbar::onRecordClicked);
    connect(m_zoom, &QPushButton::clicked, this, &Widget_Playback_Controlbar::onZoomClicked);
    connect(m_playPause, &QPushButton::clicked, this, &Widget_Playback_Controlbar::onPlayPauseClicked);
    connect(m_stop, &QPushButton::clicked, this, &Widget_Playback_Controlbar::onStopClicked);
    // Builds a click handler from a member function pointer. The inner lambda holds its own copy
    // of op, so it stays valid after the constructor has returned.
    auto step = [this](void (PlaybackBarWindow::*op)()) {
        return [this, op] {
            if (!currentWindow())
                return;
            currentWindow()->setSelected(true);
            (currentWindow()->*op)();
        };
    };
    connect(m_singleFrame, &QPushButton::clicked, this, step(&PlaybackBarWindow::singleFrame));
    connect(m_faster, &QPushButton::clicked, this, step(&PlaybackBarWindow::faster));
    connect(m_slower, &QPushButton::clicked, this, step(&PlaybackBarWindow::slower));
    connect(m_fisheye, &QPushButton::clicked, this, &Widget_Playback_Controlbar::onFisheyeClicked);
    makeHoverBar();
}

// Reads the switches as they are now, so a changed flag reaches the bar only when
// rebuildHoverBar() runs. A button left out is hidden too, since no bar lays it out.
QList<QWidget *> Widget_Playback_Controlbar::hoverButtons()
{
    const PlaybackControlFlags &f = playbackControlFlags();
    QList<QWidget *> list{m_snapshot, m_record, m_zoom, m_defaultTag, m_customTag};
    // The device's type group counts in device-login mode only: there a low type group drops the
    // fisheye button even when the profile flag is on, while in client mode the group is not even
    // asked.
    if (playbackFisheyeSupported() &&
        !(playbackDeviceLoginMode() && PlaybackBarEnv::instance()->loginDeviceLowTypeGroup()))
        list << m_fisheye;
    else
        m_fisheye->hide();
    if (!f.customerKoral)
        list << m_regionCapture;
    else
        m_regionCapture->hide();
    return list;
}

void Widget_Playback_Controlbar::makeHoverBar()
{
    // The bar starts as a sibling of this widget, not as its child; attachToWindow() later moves
    // it into a video window.
    m_bar = new Widget_Video_Controlbar(parentWidget(), hoverButtons());
    m_bar->setObjectName(QStringLiteral("previewControlBar"));
    m_bar->hide();
    connect(m_bar, &Widget_Video_Controlbar::updateBtnStatus, this, &Widget_Playback_Controlbar::updateButtonStatus,
            Qt::UniqueConnection);
}

void Widget_Playback_Controlbar::rebuildHoverBar()
{
    // The old bar must not delete the buttons it carried.
    if (m_bar) {
        // Buttons leave the bar's list first and its parentage second; the parent test below
        // spares a button that sits elsewhere. m_tagButtonsRemoved survives the rebuild, so the
        // new bar is given the tag buttons again but updateTagButtons() goes on hiding them.
        m_bar->removeButtons(m_bar->buttons());
        for (YdClientSvgPushBtn *b : {m_snapshot, m_regionCapture, m_defaultTag, m_customTag, m_record, m_zoom,
                                      m_fisheye})
            if (b->parent() == m_bar)
                b->setParent(nullptr);
        // Deletion is deferred, so that an event or signal of the old bar still being handled can
        // finish.
        m_bar->deleteLater();
    }
    makeHoverBar();
}

void Widget_Playback_Controlbar::removeTagButtons()
{
    if (m_bar)
        m_bar->removeButtons({m_defaultTag, m_customTag});
    // They stay children of the bar: every later state update must leave them
    // hidden, or they would show outside the bar's layout and still add tags.
    m_tagButtonsRemoved = true;
    m_defaultTag->hide();
    m_customTag->hide();
}

void Widget_Playback_Controlbar::hideHoverBar()
{
    // isHidden() is the bar's own state. Inside a hidden window the bar is not visible but also
    // not hidden, and it must still be hidden here or it would come back together with the window.
    if (m_bar && !m_bar->isHidden())
        m_bar->hide();
}

void Widget_Playback_Controlbar::dismissHoverBar()
{
    if (m_bar)
        m_bar->setVisible(false);
}

int Widget_Playback_Controlbar::barHeight() const
{
    return m_bar ? m_bar->height() : 0;
}

// Keeps the interface pointer and the widget behind it in step; null clears both. Change the
// current window through this method only.
void Widget_Playback_Controlbar::setCurrent(PlaybackBarWindow *window)
{
    m_current = window;
    m_currentWidget = window ? window->barWidget() : nullptr;
}

void Widget_Playback_Controlbar::updateButtonStatus()
{
    applyWindowState(currentWindow());
}

void Widget_Playback_Controlbar::setRecordIcon(bool recording)
{
    m_recordPicture = picturePath(recording ? "playback/Controlbar_recording" : "playback/Controlbar_record");
    m_record->setImage(m_recordPicture, QString(), 4, 2);
}

void Widget_Playback_Controlbar::setSoundPicture(bool on)
{
    m_soundPicture = picturePath(on ? "playback/Controlbar_volume" : "playback/Controlbar_mute");
    m_sound->setImage(m_soundPicture, QString(), 4, 2);
}

// Changes more than the look: m_showingPause decides what the next click on the button does. With
// offerPause true the click pauses, otherwise it starts play.
void Widget_Playback_Controlbar::setPlayPauseLook(bool offerPause)
{
    m_showingPause = offerPause;
    m_playPause->setToolTip(languageText(offerPause ? 175 : 190));
    m_playPausePicture = picturePath(offerPause ? "playback/Controlbar_pause" : "playback/Controlbar_play");
    m_playPause->setImage(m_playPausePicture, QString(), 4, 2);
    m_playPause->setIconSize(QSize(24, 24));
    m_playPause->setObjectName(QStringLiteral("previewCtrBtn"));
    m_playPause->setCheckable(true);
}

// The window must not be null. The device's support is asked last, so it is not asked at all once
// the tag buttons were removed or in device-login mode.
void Widget_Playback_Controlbar::updateTagButtons(PlaybackBarWindow *window)
{
    const bool hide = m_tagButtonsRemoved || playbackDeviceLoginMode() ||
                      !PlaybackBarEnv::instance()->supportsRecordTag(window->barChannel());
    m_defaultTag->setVisible(!hide);
    m_customTag->setVisible(!hide);
}

// Brings the buttons in line with the window and only reads from it, so it can be called again at
// any time; null changes nothing.
void Widget_Playback_Controlbar::applyWindowState(PlaybackBarWindow *window)
{
    if (!window)
        return;
    PlaybackBarEnv *env = PlaybackBarEnv::instance();
    const bool playing = window->isPlaying();
    const bool paused = window->isPaused();
    m_zoom->setBtnChecked(window->isDigitalZoom());
    m_regionCapture->setBtnChecked(window->isRegionCapture());
    setRecordIcon(window->isRecording());
    setSoundPicture(window->isSoundOn());
    // In sync mode the play buttons of a single window are disabled even while it plays, and the
    // play/pause look is left alone. Only the zoom button still follows the window's playing
    // state.
    if (m_sync) {
        for (YdClientSvgPushBtn *b : {m_slower, m_playPause, m_stop, m_singleFrame, m_faster})
            b->setEnabled(false);
        m_zoom->setEnabled(playing);
    } else {
        m_playPause->setEnabled(true);
        for (YdClientSvgPushBtn *b : {m_zoom, m_sound, m_singleFrame, m_faster, m_slower, m_stop})
            b->setEnabled(playing);
        // Pause is offered only for running playback: a paused window and a stopped one both get
        // the play picture.
        setPlayPauseLook(playing && !paused);
    }
    ydChannelData *channel = window->barChannel();
    // A paused picture may be captured but not recorded: with playing and paused both true the
    // snapshot button is enabled, given the right, and the record button is not.
    m_snapshot->setEnabled(env->canCapture(channel) && playing);
    m_record->setEnabled(env->canRecord(channel) && playing && !paused);
    // The tag buttons follow the current window, even when the state of another window was applied
    // above.
    if (currentWindow())
        updateTagButtons(currentWindow());
}

bool Widget_Playback_Controlbar::attachToWindow(PlaybackBarWindow *window)
{
    if (!window || !m_bar)
        return false;
    QWidget *w = window->barWidget();
    if (m_bar->parentWidget() != w) {
        // QWidget::setParent() hides the bar, so after a change of window it has to be shown
        // again. The Enter and Resize branches of eventFilter() rely on this when they test
        // isHidden() after the call.
        m_bar->setParent(w);
        // A window deleted while it carries the bar would take the bar and
        // its buttons with it: take them back first (a widget reports its
        // end before it deletes its children).
        disconnect(m_carrierGone);
        // One connection exists at a time: the one to the former carrier is cut above, or that
        // window's end would pull the bar out of the window that carries it now.
        m_carrierGone = connect(w, &QObject::destroyed, this, [this] {
            if (!m_bar)
                return;
            m_bar->hide();
            m_bar->setParent(parentWidget());
        });
    }
    // Leaves one pixel free at the left, right and bottom edges: in a window of 400 x 300 a bar 30
    // high becomes 398 wide and sits at (1, 269).
    m_bar->setFixedWidth(w->width() - 2);
    m_bar->move(1, w->height() - m_bar->height() - 1);
    applyWindowState(window);
    // True only when the bar stayed in its window and was showing; that window then learns the
    // bar's height again.
    if (m_bar->isVisible())
        window->setControlBarShown(true, barHeight());
    return true;
}

void Widget_Playback_Controlbar::updateZoomButton()
{
    if (!currentWindow())
        return;
    // Visibility depends on the player, while the enabled state comes from playback in
    // applyWindowState(); the button can be used only when both allow it.
    m_zoom->setVisible(PlaybackBarEnv::instance()->usesOwnPlayer(currentWindow()->barChannel()));
}

// Hands the fisheye panel from the current window to the watched one. It must run before
// setCurrent(): afterwards both are the same window, the first test returns and the former owner
// keeps the panel.
void Widget_Playback_Controlbar::transferFisheyePanel(PlaybackBarWindow *watched)
{
    if (!currentWindow() || m_current == watched || !currentWindow()->ownsFisheyePanel())
        return;
    currentWindow()->setOwnsFisheyePanel(false);
    watched->setOwnsFisheyePanel(true);
    // The new owner's region capture and zoom are closed without a question, as neither may run
    // together with the fisheye panel. Both calls are toggles, hence the tests before them.
    if (watched->isRegionCapture())
        watched->OpenOrCloseScreenShot();
    if (watched->isDigitalZoom())
        watched->OpenOrCloseZoom();
}

// Returns false on every path, so the watched window still gets its events. Objects that are no
// playback windows, and windows without records or not playing, are left alone.
bool Widget_Playback_Controlbar::eventFilter(QObject *watched, QEvent *event)
{
    auto *window = dynamic_cast<PlaybackBarWindow *>(watched);
    if (!window || !window->hasRecords() || !window->isPlaying())
        return false;
    QWidget *w = window->barWidget();
    QWidget *area = m_videoArea ? m_videoArea.data() : w->parentWidget();
    // While the grid moves the window to another layout it may lie outside
    // the video area for a moment; coordinates are only mapped between a
    // widget and its ancestors.
    if (area && !area->isAncestorOf(w))
        area = nullptr;
    // The rectangle and the cursor must be in the same coordinates: those of the area when there
    // is one, otherwise the window's own. The position is read when the test runs, not taken from
    // the event.
    const auto cursorIn = [&](const QRect &r) {
        const QPoint p = area ? area->mapFromGlobal(QCursor::pos()) : w->mapFromGlobal(QCursor::pos());
        return r.contains(p);
    };
    // A 400 x 300 window at (400, 0) of the area gives the rectangle (400, 0, 400, 300); without
    // an area it is (0, 0, 400, 300).
    const QRect geometry = area ? QRect(w->mapTo(area, QPoint(0, 0)), w->size()) : w->rect();
    switch (event->type()) {
    case QEvent::Enter: {
        if (m_busy)
            break;
        // Showing, hiding or moving the bar can bring further Enter and Leave events before this
        // one is done. The flag drops them, so each way out of the branch must clear it again.
        m_busy = true;
        if (!cursorIn(geometry)) {
            m_busy = false;
            break;
        }
        if (currentWindow() && currentWindow() != window) {
            // The former window is told that its bar is gone before the current window changes;
            // afterwards it could no longer be reached through currentWindow().
            currentWindow()->setControlBarShown(false, barHeight());
            if (m_bar && m_bar->isVisible())
                m_bar->hide();
        }
        transferFisheyePanel(window);
        setCurrent(window);
        m_bar->raise();
        m_bar->hideMenu();
        PlaybackBarEnv *env = PlaybackBarEnv::instance();
        m_snapshot->setEnabled(env->canCapture(window->barChannel()));
        m_record->setEnabled(env->canRecord(window->barChannel()) && window->isPlaying() && !window->isPaused());
        updateTagButtons(window);
        // Attaching comes first, because it hides a bar that changes its window and so makes the
        // isHidden() test true. A smart page window gets the bar placed and updated but not shown.
        if (attachToWindow(window) && m_bar->isHidden() && !window->isSmartPageWindow()) {
            window->setControlBarShown(true, barHeight());
            m_bar->show();
            updateZoomButton();
        }
        m_busy = false;
        break;
    }
    case QEvent::Leave: {
        if (m_busy)
            break;
        m_busy = true;
        // The rectangle is shrunk so that a cursor on the edge counts as gone. For a 400 x 300
        // window at (0, 0) it holds x from 1 to 397 and y from 0 to 298.
        const QRect inner = geometry.adjusted(1, 0, -2, -1);
        if (cursorIn(inner)) {
            // Moved onto the bar that lies over the window.
            transferFisheyePanel(window);
            setCurrent(window);
        } else if (m_bar && m_bar->isVisible() && currentWindow()) {
            currentWindow()->setControlBarShown(false, barHeight());
            m_bar->hide();
        }
        m_busy = false;
        break;
    }
    case QEvent::Resize:
        if (m_bar) {
            m_bar->raise();
            // Fits the bar to the current window, which need not be the one resized. With no
            // current window the call does nothing and the bar is hidden below.
            attachToWindow(currentWindow());
            if (!currentWindow())
                m_bar->hide();
            else if (m_bar->isHidden())
                m_bar->show();
        }
        break;
    case QEvent::Hide:
        if (m_bar) {
            // The explicit hide keeps the bar from returning by itself when the window that
            // carries it is shown again.
            m_bar->hide();
            m_bar->hideMenu();
        }
        break;
    default:
        break;
    }
    return false;
}

// ---- handlers

void Widget_Playback_Controlbar::onSnapshotClicked()
{
    // The block is tested before the window, so the operator gets the message even when no window
    // is current.
    if (PlaybackBarEnv::instance()->captureBlocked()) {
        PlaybackBarEnv::instance()->showFailure(languageText(kDiskFullText));
        return;
    }
    if (!currentWindow())
        return;
    currentWindow()->setSelected(true);
    currentWindow()->capture();
}

void Widget_Playback_Controlbar::onRecordClicked()
{
    if (PlaybackBarEnv::instance()->recordBlocked()) {
        PlaybackBarEnv::instance()->showFailure(languageText(kDiskFullText));
        return;
    }
    if (!currentWindow())
        return;
    currentWindow()->setSelected(true);
    currentWindow()->toggleRecord();
    // The icon follows the window's state after the toggle and not the click, so a recording that
    // did not start is not shown as running.
    setRecordIcon(currentWindow()->isRecording());
}

void Widget_Playback_Controlbar::onSoundClicked()
{
    if (!currentWindow())
        return;
    currentWindow()->setSelected(true);
    if (currentWindow()->isSoundOn())
        currentWindow()->closeSound();
    else
        currentWindow()->openSound();
    setSoundPicture(currentWindow()->isSoundOn());
}

void Widget_Playback_Controlbar::onPlayPauseClicked()
{
    if (!currentWindow())
        return;
    currentWindow()->setSelected(true);
    if (m_showingPause)
        currentWindow()->playControl(QStringLiteral("pause"));
    else
        currentWindow()->play();
    setPlayPauseLook(!currentWindow()->isPaused());
}

void Widget_Playback_Controlbar::onStopClicked()
{
    if (!currentWindow())
        return;
    currentWindow()->setSelected(true);
    currentWindow()->stop();
    // A window that still plays after stop() keeps its sound and record icons.
    if (!currentWindow()->isPlaying()) {
        setSoundPicture(false);
        setRecordIcon(false);
    }
}

// Goes through the modes that exclude zoom, one question each, and toggles the zoom last. The
// click has already flipped the checkable button, so every refusal sets its mark again. A "yes" to
// an earlier question is not taken back by a "no" to a later one.
void Widget_Playback_Controlbar::onZoomClicked()
{
    if (!currentWindow())
        return;
    PlaybackBarWindow *w = currentWindow();
    PlaybackBarEnv *env = PlaybackBarEnv::instance();
    // Owning the panel and showing a fisheye picture are separate states. When both hold, this one
    // question covers them: the mode is switched off here, so the test below finds nothing left to
    // ask.
    if (w->ownsFisheyePanel()) {
        m_zoom->setBtnChecked(false);
        if (!env->confirmModeSwitch(this, languageText(kFisheyeName), languageText(kZoomName)))
            return;
        if (w->isFisheyeMode())
            w->setFisheyeMode(kFisheyeOff);
        emit setHideFisheye();
    }
    // Reached with a fisheye picture still on when the window does not own the panel.
    if (w->isFisheyeMode()) {
        if (!env->confirmModeSwitch(this, languageText(kFisheyeName), languageText(kZoomName))) {
            m_zoom->setBtnChecked(w->isDigitalZoom());
            return;
        }
        w->setFisheyeMode(kFisheyeOff);
    }
    if (w->isRegionCapture()) {
        if (!env->confirmModeSwitch(this, languageText(kRegionName), languageText(kZoomName))) {
            m_zoom->setBtnChecked(w->isDigitalZoom());
            return;
        }
        w->setSelected(true);
        // This call is a toggle, so it may run only while region capture is on; without the test
        // above it would open the capture instead of closing it.
        w->OpenOrCloseScreenShot();
    }
    w->setSelected(true);
    // Also a toggle: with zoom already on, the same click closes it, and the mark is then read
    // back from the window.
    w->OpenOrCloseZoom();
    m_zoom->setBtnChecked(w->isDigitalZoom());
}

// The mirror of onZoomClicked(), with digital zoom as the mode to leave.
void Widget_Playback_Controlbar::onRegionCaptureClicked()
{
    if (!currentWindow())
        return;
    PlaybackBarWindow *w = currentWindow();
    PlaybackBarEnv *env = PlaybackBarEnv::instance();
    if (w->ownsFisheyePanel()) {
        m_regionCapture->setBtnChecked(false);
        if (!env->confirmModeSwitch(this, languageText(kFisheyeName), languageText(kRegionName)))
            return;
        if (w->isFisheyeMode())
            w->setFisheyeMode(kFisheyeOff);
        emit setHideFisheye();
    }
    if (w->isFisheyeMode()) {
        if (!env->confirmModeSwitch(this, languageText(kFisheyeName), languageText(kRegionName))) {
            m_regionCapture->setBtnChecked(w->isRegionCapture());
            return;
        }
        w->setFisheyeMode(kFisheyeOff);
    }
    if (w->isDigitalZoom()) {
        if (!env->confirmModeSwitch(this, languageText(kZoomName), languageText(kRegionName))) {
            m_regionCapture->setBtnChecked(w->isRegionCapture());
            return;
        }
        w->setSelected(true);
        w->OpenOrCloseZoom();
    }
    w->setSelected(true);
    w->OpenOrCloseScreenShot();
    m_regionCapture->setBtnChecked(w->isRegionCapture());
    // Zoom may have been closed above, so the whole bar is brought up to date; this also clears
    // the mark of the zoom button.
    applyWindowState(currentWindow());
}

// The fisheye button is not checkable, so a refusal has no mark to restore, unlike in the zoom and
// region handlers.
void Widget_Playback_Controlbar::onFisheyeClicked()
{
    if (!currentWindow())
        return;
    PlaybackBarWindow *w = currentWindow();
    PlaybackBarEnv *env = PlaybackBarEnv::instance();
    // A "no" keeps the window as it is: the fisheye panel would open over
    // the mode the operator chose to keep.
    if (w->isRegionCapture()) {
        if (!env->confirmModeSwitch(this, languageText(kRegionName), languageText(kFisheyeName)))
            return;
        w->setSelected(true);
        w->OpenOrCloseScreenShot();
    }
    if (w->isDigitalZoom()) {
        if (!env->confirmModeSwitch(this, languageText(kZoomName), languageText(kFisheyeName)))
            return;
        w->setSelected(true);
        w->OpenOrCloseZoom();
    }
    w->setSelected(true);
    // Only asks the window for the panel; who owns it is not changed here.
    w->requestFisheyePanel();
}
