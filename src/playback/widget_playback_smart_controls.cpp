// The control bar of the smart tab: play and pause, stop, speeds, reverse,
// single frame, sound and volume, and the seeks from the time line, all on
// the tab's one window. The play button shows the play state: 0 stopped
// (it starts), 1 paused or at another speed (it returns to normal speed),
// 2 playing at normal speed (it pauses).

#include "widget_playback_smart.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackenv.h"
#include "playbacktimerows.h"
#include "widget_playback_playcontrol.h"
#include "widget_playback_video.h"
#include "ydclientsvgpushbtn.h"
#include "yddatetimeedit.h"
#include "ydvolumewidget.h"

#include <QCursor>

namespace {

constexpr int kSmartTabTipPlay = 190;
constexpr int kSmartTabTipPause = 175;
constexpr int kSmartTabTipSound = 253;
constexpr int kSmartTabToastNoReverse = 1039;
// Step 5 of the steps 1 to 9 is normal speed. Widget_Playback_Video::stop puts its own steps back
// to the same 5, so the two values have to agree.
constexpr int kSmartTabNormal = 5;

} // namespace

// The window's index is also the number of its row in the time rows, so this asks about the row of
// the tab's one window.
bool Widget_Playback_Smart::rowHasSegments() const
{
    return m_rows->recordCount(m_window->windowIndex()) > 0;
}

// Picture and state are passed separately because they can differ: setVideoWndSpeed shows the
// pause picture with state 1. playOrPause decides by the state alone and never looks at the
// picture.
void Widget_Playback_Smart::setPlayButtonState(bool playing, int state)
{
    setButtonPicture(m_pBtnPlay, playing ? QStringLiteral("playback/Pause") : QStringLiteral("playback/Play"));
    m_pBtnPlay->setToolTip(languageText(playing ? kSmartTabTipPause : kSmartTabTipPlay));
    m_playState = state;
}

void Widget_Playback_Smart::setSpeedIcon(int step) { setButtonPicture(m_pBtnPlayControl, speedIconOf(step)); }

// The order of the three steps counts. First all eight buttons follow `on`, then segments in the
// row enable play and stop again even when `on` is false, and last the other six follow whether
// the window is open. With `on` true, segments found and no open window, only play and stop end up
// enabled.
void Widget_Playback_Smart::updateControlStates(bool on)
{
    for (YdClientSvgPushBtn *b : {m_pBtnPlay, m_pBtnStop, m_pBtnSound, m_pBtnPlaySingle, m_pBtnPlayControl,
                                  m_pBtnReverse, m_pBtnFaster, m_pBtnSlower})
        b->setEnabled(on);
    if (!on)
        m_volume->hide();
    if (rowHasSegments()) {
        m_pBtnPlay->setEnabled(true);
        m_pBtnStop->setEnabled(true);
    }
    if (on) {
        const bool open = m_window->m_open;
        for (YdClientSvgPushBtn *b : {m_pBtnPlaySingle, m_pBtnReverse, m_pBtnPlayControl, m_pBtnFaster,
                                      m_pBtnSlower, m_pBtnSound})
            b->setEnabled(open);
        if (!open)
            m_volume->hide();
    }
}

// The window's call switches the area capture both ways, so without the check it would turn the
// capture on.
void Widget_Playback_Smart::leaveRegionCapture()
{
    if (m_window->m_screenShot)
        m_window->OpenOrCloseScreenShot();
}

void Widget_Playback_Smart::playOrPause()
{
    switch (m_playState) {
    case 2:
        pauseVideo(QStringLiteral("pause"));
        break;
    case 1:
        leaveRegionCapture();
        normalPlayVideo();
        break;
    default:
        playVideo();
        break;
    }
}

void Widget_Playback_Smart::pauseVideo(QString type)
{
    m_window->playControl(type);
    // The window decides whether it paused. If it did not, the button keeps its picture and state.
    if (!m_window->m_paused)
        return;
    setPlayButtonState(false, 1);
    // A paused picture is not recorded on.
    if (m_window->m_recording)
        m_window->toggleRecord();
}

void Widget_Playback_Smart::normalPlayVideo()
{
    // Zero means the window returned to normal speed; on any other answer the button, the icon and
    // the popup stay as they were. The day's choice is locked in both cases.
    if (m_window->resumeNormal() == 0) {
        setSpeedIcon(kSmartTabNormal);
        setPlayButtonState(true, 2);
        m_playControl->setSpeed(kSmartTabNormal);
        m_window->setSpeed(kSmartTabNormal);
    }
    m_calendar->setEnabled(false);
}

void Widget_Playback_Smart::playVideo()
{
    m_window->play();
    // The window's own flags are asked, because a window that already has a session counts as
    // played and may still be paused. Such a window must not get the picture of a running one.
    if (m_window->m_open && !m_window->m_paused)
        setPlayButtonState(true, 2);
    m_calendar->setEnabled(false);
    updateControlStates(true);
}

void Widget_Playback_Smart::stopVideo()
{
    // Cleared first, so that a search still open does not start playback at its end after the
    // operator pressed stop.
    m_playWhenFound = false;
    m_window->stop();
    setSpeedIcon(kSmartTabNormal);
    setPlayButtonState(false, 0);
    m_playControl->setSpeed(kSmartTabNormal);
    m_calendar->setEnabled(true);
    updateControlStates(false);
    setSoundButtonOff();
}

void Widget_Playback_Smart::setSoundButtonOff()
{
    m_volume->setVolumeState(false, 25, 0, 100);
    m_volume->hide();
    setButtonPicture(m_pBtnSound, QStringLiteral("playback/Mute"));
}

// State 1 makes the next press of the play button return to normal speed instead of pausing.
// slowerVideo and the single frame rely on the same rule.
void Widget_Playback_Smart::fasterVideo()
{
    leaveRegionCapture();
    m_window->stepFaster();
    setPlayButtonState(false, 1);
}

void Widget_Playback_Smart::slowerVideo()
{
    leaveRegionCapture();
    m_window->stepSlower();
    setPlayButtonState(false, 1);
}

void Widget_Playback_Smart::reverseVideo()
{
    DeviceIteminfo *device = YdPlaybackEnv::instance()->deviceOfChannel(m_window->getChannel());
    // Only the maker's devices play backwards.
    if (device && device->sdkType() != 0) {
        toast(kSmartTabToastNoReverse);
        return;
    }
    // A refused reverse changes nothing, so the area capture is left only after the window has
    // accepted the step.
    if (m_window->stepReverse() != 0)
        return;
    leaveRegionCapture();
    setPlayButtonState(false, 1);
}

void Widget_Playback_Smart::onBtnPlaySingleClicked()
{
    m_window->singleFrame();
    setPlayButtonState(false, 1);
}

void Widget_Playback_Smart::onBtnPlayControlClicked()
{
    // The popup is placed in screen coordinates, 5 pixels under the button: a button at y 700 with
    // a height of 24 puts it at y 729.
    const QPoint at = m_pBtnPlayControl->mapToGlobal(QPoint(0, 0));
    m_playControl->move(at.x(), at.y() + m_pBtnPlayControl->height() + 5);
    m_playControl->show();
}

void Widget_Playback_Smart::setVideoWndSpeed(uchar speed)
{
    m_window->setSpeed(speed);
    // Normal speed shows the pause picture but keeps state 1: the next press
    // of the play button first asks for normal play.
    setPlayButtonState(speed == kSmartTabNormal, 1);
    // The icon shows the step the window now holds, not the one that was asked for.
    setSpeedIcon(m_window->m_speedStep);
}

// Brings the button, the icon and the popup in line with the window, whose open flag and play
// state are taken as the truth. It works for a window that stopped by itself as well as for a
// change of speed.
void Widget_Playback_Smart::updateSpeed(uint speed)
{
    if (m_window->m_open && m_window->m_playState == 2)
        setPlayButtonState(true, 2);
    else
        setPlayButtonState(false, m_window->m_playState);
    setSpeedIcon(int(speed));
    m_playControl->setSpeed(int(speed));
    updateControlStates(rowHasSegments());
    // A window that stopped by itself gives the day's choice back, as Stop does.
    if (!m_window->m_open)
        m_calendar->setEnabled(true);
}

void Widget_Playback_Smart::onBtnSoundClicked()
{
    if (m_volumeShown) {
        m_volume->hide();
        m_volumeShown = false;
        return;
    }
    if (!m_window->m_open)
        return;
    const QPoint at = m_pBtnSound->mapToGlobal(QPoint(0, 0));
    // The popup opens upwards: with the button at y 700 and a popup 120 high its top is at y 580.
    m_volume->setGeometry(at.x(), at.y() - m_volume->height(), m_volume->width(), m_volume->height());
    m_volume->show();
    m_volumeShown = true;
}

void Widget_Playback_Smart::setSoundResp(bool bOpen)
{
    if (bOpen) {
        m_window->openSound();
        // The volume is sent right after the sound is opened, so that it plays at the value the
        // slider shows.
        m_window->setVolume(uint(m_volume->value()));
        setButtonPicture(m_pBtnSound, QStringLiteral("playback/Volume"));
        m_pBtnSound->setToolTip(languageText(kSmartTabTipSound));
    } else {
        m_window->closeSound();
        setButtonPicture(m_pBtnSound, QStringLiteral("playback/Mute"));
    }
}

void Widget_Playback_Smart::setVolumeResp(int value) { m_window->setVolume(uint(value)); }

void Widget_Playback_Smart::changePlayPos(QTime time, int, bool mouse)
{
    // A click on the time line starts the walk over the found segments anew.
    if (mouse)
        m_window->clearSegmentPosition();
    // The window index is ignored because the tab has one window. A move that did not come from
    // the mouse keeps the segment position, which nextSegment needs to go on from the current
    // segment.
    m_window->seekTo(time);
}
