// What the hover bar's buttons do to the current cell, and how the picture
// modes of a cell exclude each other: digital zoom, 3D positioning, a
// fisheye display mode (with its window) and the PTZ window are on one at a
// time, and the operator is asked before one is switched off for another.
#include "videocontrolbarmanager.h"

#include "app_utils.h"
#include "dialog_base.h"
#include "ptzrangenumbers.h"
#include "deviceiteminfo.h"
#include "httpobj.h"
#include "language_text.h"
#include "previewcellmodes.h"
#include "previewenv.h"
#include "previewrgbpanel.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "skin_paths.h"
#include "widget_dialogbase.h"
#include "widget_video_controlbar.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydcontrolbarhooks.h"
#include "yddevparamwrap.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenintercommenu.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QJsonObject>
#include <QScreen>
#include <QStackedWidget>

namespace {

// The request number handed to postJson for a 3D range request; recHttpResp compares the index of
// an answer with it before it reads any extents.
constexpr int kRangeRequest = 97;
constexpr int kRangeTimeoutSeconds = 20;
// This constant and the ones ending in Text below are ids for languageText, not the messages
// themselves.
constexpr int kNoRightText = 180;
constexpr int kDiskFullText = 1130;
constexpr int kTourRunningText = 1187;
// A result of send3DPosition that gets the missing-right message; other negative results get the
// general failure text.
constexpr int kDeviceNoRight = -18;
// Shown when the player refuses a display mode or the camera a 3D rectangle.
constexpr int kFailedText = 2769; // "Operation failed."
// The camera has not told its 3D coordinate space (yet).
constexpr int kPositioningAreaText = 3516;

// The translated names are functions, so the text is looked up at each use; the two constants
// below are fixed strings and stay the same in every language.
QString zoomName() { return languageText(315); }
QString fisheyeName() { return languageText(88); }
const QString k3DName = QStringLiteral("3D Ptz");
const QString kPtzName = QStringLiteral("Ptz");

PreviewCellModes *modesOf(PreviewVideo *v) { return PreviewCellModes::of(v); }

} // namespace

// Puts both mode names into one question and returns the operator's answer. The callers switch the
// old mode off only on true, so a refusal has to leave the call before anything of that mode is
// touched.
bool VideoControlBarManager::confirmModeSwitch(QWidget *parent, const QString &currentMode, const QString &newMode)
{
    const QString text = languageText(2856).arg(currentMode, 0, QLatin1Char(' ')).arg(newMode, 0, QLatin1Char(' '));
    return askConfirm(text, languageText(309), parent, Qt::ApplicationModal);
}

// Blocked capture ends before the cell is touched or selected; otherwise the picture is taken
// first and the wall is then asked to select the cell.
void VideoControlBarManager::OnCaptureBtnClick()
{
    if (!m_curFrame)
        return;
    if (isCaptureBlocked()) {
        YdPreviewEnv::instance()->showMessage(languageText(kDiskFullText), false);
        return;
    }
    m_curFrame->capture();
    emit setVideoSelRequest(m_curFrame);
}

void VideoControlBarManager::OnRecordBtnClick()
{
    if (!m_curFrame)
        return;
    if (isRecordBlocked()) {
        YdPreviewEnv::instance()->showMessage(languageText(kDiskFullText), false);
        return;
    }
    m_curFrame->toggleRecord();
    // The state is read back after the toggle instead of being assumed, so the icon shows
    // recording only if the video really records. A cell without a video counts as not recording.
    const bool on = m_curFrame->video() && m_curFrame->video()->manualRecordOn();
    m_btnRecord->setImage(imagePath(on ? QStringLiteral("playback/Controlbar_recording")
                                       : QStringLiteral("playback/Controlbar_record"),
                                    true),
                          QString(), 4, 2);
    emit setVideoSelRequest(m_curFrame);
}

// Selects the cell even when it has no video to talk through. Outside the press-to-talk build
// bopen is ignored and each call toggles the talk.
void VideoControlBarManager::OnTalkBtnClick(bool bopen)
{
    if (!m_curFrame || !m_curFrame->channel())
        return;
    emit setVideoSelRequest(m_curFrame);
    PreviewVideo *video = m_curFrame->video();
    if (!video)
        return;
    YdPreviewCellTools *tools = YdPreviewCellTools::instance();
    // The toggle runs only when the wanted state differs from the present one: a press (true)
    // while talk is already on does nothing, a release (false) then closes it. The button takes
    // its state from the video, so a talk that did not open is not shown as open.
    if (buildFlag("koralBuild")) {
        // Press to talk: the press opens, the release closes.
        if (bopen != video->talkOn())
            tools->toggleChannelTalk(video);
        m_btnTalk->setBtnChecked(video->talkOn());
        return;
    }
    tools->toggleChannelTalk(video);
}

// A click during a speaker talk ends it. Otherwise nothing starts here: the menu opens, and
// intercomTypeSlot acts on the choice.
void VideoControlBarManager::OnSpeakerTalkBtnClick()
{
    if (!m_curFrame || !m_curFrame->channel())
        return;
    PreviewVideo *video = m_curFrame->video();
    YdPreviewCellTools *tools = YdPreviewCellTools::instance();
    if (video && tools->speakerTalkOn(video)) {
        tools->closeSpeakerTalk(video);
        return;
    }
    // The menu is placed in screen coordinates, its left edge at the middle of the button and its
    // bottom edge 5 pixels below the button's top. With the button at (400, 800), 30 wide, and a
    // menu 80 high, it moves to (415, 725) and ends at 805.
    const QPoint at = m_controlBar->mapToGlobal(m_btnSpeakerTalk->pos());
    m_intercomMenu->move(at.x() + m_btnSpeakerTalk->width() / 2, at.y() - m_intercomMenu->height() + 5);
    m_intercomMenu->show();
}

void VideoControlBarManager::intercomTypeSlot(bool isIntercom)
{
    m_intercomMenu->hide();
    // The cell is looked up again here, because the current cell may have changed or gone while
    // the menu was open.
    PreviewVideo *video = m_curFrame ? m_curFrame->video() : nullptr;
    if (!video)
        return;
    // The broadcast's voice settings dialog belongs to the IP-speaker tools.
    if (isIntercom)
        YdPreviewCellTools::instance()->toggleSpeakerIntercom(video);
    else
        YdPreviewCellTools::instance()->startSpeakerBroadcast(video);
}

// Callers ask the operator first; this method only carries the switch out. A refused switch is
// reported but does not stop the window from closing. With hideWindow false, the window and the
// cell's mark for it stay as they are.
void VideoControlBarManager::leaveFisheye(PreviewVideo *video, bool hideWindow)
{
    PreviewCellModes *m = modesOf(video);
    if (m->fisheyeOn() && m->setFisheyeMode(PreviewCellModes::kFisheyeOff) < 0)
        showFisheyeFailure();
    if (hideWindow) {
        hideFisheyeDialog();
        m->setFisheyeWindowOpen(false);
    }
}

void VideoControlBarManager::showFisheyeFailure()
{
    YdPreviewEnv::instance()->showMessage(languageText(kFailedText), false);
}

// Clears 3D positioning, the fisheye window and a fisheye mode, in that order, each with its own
// question, before it toggles the zoom. A refusal ends the call, but modes already switched off by
// then stay off.
void VideoControlBarManager::OnZoomBtnClick()
{
    if (!m_curFrame || !m_curFrame->channel() || !m_curFrame->video())
        return;
    PreviewVideo *video = m_curFrame->video();
    PreviewCellModes *m = modesOf(video);
    if (m->threeDOn()) {
        // The button is unchecked before the question, so a refusal can simply return and leave it
        // showing that zoom is off.
        m_btnZoom->setBtnChecked(false);
        if (!confirmModeSwitch(this, k3DName, zoomName()))
            return;
        // With 3D on, this call takes the switching-off branch, which asks nothing and sends no
        // range request.
        On3DPostionClick();
    }
    if (m->fisheyeWindowOpen()) {
        m_btnZoom->setBtnChecked(false);
        if (!confirmModeSwitch(this, fisheyeName(), zoomName()))
            return;
        leaveFisheye(video, true);
    }
    // Reached with fisheye still on if the mode was active without its window, or if the player
    // refused to leave it just above. After a successful leaveFisheye the operator is not asked
    // twice.
    if (m->fisheyeOn()) {
        m_btnZoom->setBtnChecked(false);
        if (!confirmModeSwitch(this, fisheyeName(), zoomName()))
            return;
        leaveFisheye(video, false);
    }
    // The current cell may have changed while a question was open.
    if (m_curFrame && m_curFrame->video()) {
        m_curFrame->video()->OpenOrCloseZoom();
        m_btnZoom->setBtnChecked(m_curFrame->video()->zoomOn());
    }
}

// Asks the camera for its 3D coordinate space and remembers which channel was asked, so that
// apply3DExtents can match the answer. Only the last request counts: if camera A and then camera B
// of one recorder are asked, A's answer no longer fits the key and is ignored.
void VideoControlBarManager::postRangeRequest(DeviceIteminfo *device, ydChannelData *channel)
{
    // Only one device is listened to at a time. Without this disconnect, answers of the earlier
    // device would still arrive in recHttpResp.
    if (m_rangeDevice && m_rangeDevice != device)
        disconnect(m_rangeDevice, &DeviceIteminfo::sendHttpObjSigPreviewPTZ, this,
                   &VideoControlBarManager::recHttpResp);
    // Device, key and id are set before the request goes out, so an answer cannot meet the values
    // of an earlier channel.
    m_rangeDevice = device;
    m_rangeChannelKey = device->channelName(uint(channel->channelIndex()));
    m_rangeChannelId = channel->row.ID;
    // The same device is asked again each time 3D is switched on; the unique connection keeps one
    // answer from being handled several times.
    connect(device, &DeviceIteminfo::sendHttpObjSigPreviewPTZ, this, &VideoControlBarManager::recHttpResp,
            Qt::UniqueConnection);
    if (httpObj *http = device->httpClient()) {
        const QJsonObject body{{"version", "1.0"}, {"data", QJsonObject{{"channel", m_rangeChannelKey}}}};
        http->postJson(QStringLiteral("/API/PreviewChannel/PTZ/Range"), body, kRangeRequest, kRangeTimeoutSeconds);
    }
}

// Toggles 3D positioning on the current cell. Switching on needs the PTZ right and the operator's
// consent to leave zoom or fisheye, and it requests the range. Switching off has no conditions,
// which lets the other mode buttons call this method to leave 3D.
void VideoControlBarManager::On3DPostionClick()
{
    if (!m_curFrame || !m_curFrame->video() || !m_curFrame->channel())
        return;
    PreviewVideo *video = m_curFrame->video();
    ydChannelData *ch = m_curFrame->channel();
    DeviceIteminfo *device = YdPreviewEnv::instance()->deviceOfChannel(ch);
    if (!device)
        return;
    PreviewCellModes *m = modesOf(video);
    if (m->threeDOn()) {
        // Extents already stored in m_extents survive the switch-off, so a camera that has
        // answered once can be positioned again before its next answer.
        disconnect(device, &DeviceIteminfo::sendHttpObjSigPreviewPTZ, this, &VideoControlBarManager::recHttpResp);
    } else {
        // 3D positioning steers the camera: it needs the PTZ right.
        if (!YdPreviewEnv::instance()->may(PreviewRight::PtzControl, ch)) {
            m_btn3D->setBtnChecked(false);
            YdPreviewEnv::instance()->showMessage(languageText(kNoRightText), false);
            return;
        }
        if (video->zoomOn()) {
            m_btn3D->setBtnChecked(false);
            if (!confirmModeSwitch(this, zoomName(), k3DName))
                return;
            video->OpenOrCloseZoom();
        }
        if (m->fisheyeWindowOpen()) {
            if (!confirmModeSwitch(this, fisheyeName(), k3DName)) {
                m_btn3D->setBtnChecked(false);
                return;
            }
            leaveFisheye(video, true);
        }
        if (m->fisheyeOn()) {
            if (!confirmModeSwitch(this, fisheyeName(), k3DName)) {
                m_btn3D->setBtnChecked(false);
                return;
            }
            leaveFisheye(video, false);
        }
        // The mode goes on without waiting for the answer; until extents are known, Set3DPostion
        // turns rectangles down with a message.
        postRangeRequest(device, ch);
    }
    // The new state is the opposite of the present one. Button and hooks then get the state read
    // back from the cell, so they agree with it in both directions.
    m->set3DPositionMode(!m->threeDOn());
    m_btn3D->setBtnChecked(m->threeDOn());
    YdControlBarHooks::instance()->threeDStateChanged(this, m->threeDOn());
}

// Works on the target cell, unlike On3DPostionClick, which works on the current one.
void VideoControlBarManager::Set3DButtonStatus()
{
    PreviewVideo *video = m_targetFrame ? m_targetFrame->video() : nullptr;
    if (!video)
        return;
    PreviewCellModes *m = modesOf(video);
    m_btn3D->setBtnChecked(m->threeDOn());
    if (m->fisheyeOn()) {
        m_btnZoom->setBtnChecked(false);
        if (!confirmModeSwitch(this, fisheyeName(), k3DName))
            return;
        leaveFisheye(video, false);
    }
    if (video->zoomOn()) {
        m_btn3D->setBtnChecked(false);
        if (confirmModeSwitch(this, zoomName(), k3DName))
            video->OpenOrCloseZoom();
    }
}

// An answer without both x1 and y1 changes nothing, so extents learned earlier stay valid.
void VideoControlBarManager::apply3DExtents(const QJsonObject &reply)
{
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    if (!data.contains(QLatin1String("x1")) || !data.contains(QLatin1String("y1")))
        return;
    // The device answers the PTZ window's range requests on the same signal:
    // only the answer for the channel asked here gives the 3D space (another
    // camera of a recorder may have another one).
    if (data.value(QLatin1String("channel")).toString() != m_rangeChannelKey)
        return;
    m_xExtent = ptzrange::extent(data.value(QLatin1String("x1")).toObject());
    m_yExtent = ptzrange::extent(data.value(QLatin1String("y1")).toObject());
    // Stored under the id noted at the request, replacing an older answer of that channel.
    // Set3DPostion reads this table, while m_xExtent and m_yExtent only hold the latest answer of
    // whichever camera.
    m_extents.insert(m_rangeChannelId, qMakePair(m_xExtent, m_yExtent));
}

// Each answer goes on to the hooks, including failed ones and those to other requests. The extents
// are taken first, so they are already up to date when the hooks run.
void VideoControlBarManager::recHttpResp(int index, QJsonObject obj, int res)
{
    if (index == kRangeRequest && res == 0)
        apply3DExtents(obj);
    YdControlBarHooks::instance()->ptzReply(this, index, obj, res);
}

// Turns a rectangle drawn on a picture of width by height into the camera's own coordinates and
// sends it. Sizes of zero or less are turned away at the start, since both are divisors further
// down.
void VideoControlBarManager::Set3DPostion(QRect rect, int width, int height, int vertex)
{
    if (!m_curFrame || !m_curFrame->channel() || width <= 0 || height <= 0)
        return;
    ydChannelData *ch = m_curFrame->channel();
    YdPreviewEnv *env = YdPreviewEnv::instance();
    DeviceIteminfo *device = env->deviceOfChannel(ch);
    if (!device)
        return;
    const YdDevParamWrap *wrap = device->paramWrap();
    // A channel without 3D support, or a device without parameters, gets the rectangle unscaled
    // through the hooks, and no extents are needed for it.
    if (!(wrap && wrap->supportPtz3D(ch->channelIndex()))) {
        YdControlBarHooks::instance()->passBoundRect(this, rect, width, height, vertex);
        return;
    }
    qInfo() << "-----------------rect: " << rect << width << height << vertex;
    if (!env->may(PreviewRight::PtzControl, ch)) {
        env->showMessage(languageText(kNoRightText), false);
        return;
    }
    // Scaled to this camera's own space; until it answered there is none,
    // and a rectangle in another's (or of size 0) would send it elsewhere.
    const QPair<int, int> extent = m_extents.value(ch->row.ID);
    if (extent.first == 0 || extent.second == 0) {
        env->showMessage(languageText(kPositioningAreaText), false);
        return;
    }
    // Each axis has its own factor. An extent of 10000 on a picture 500 wide gives sx = 20, so
    // left 100 becomes 2000 and right 199 becomes 3980; fractions are cut off. The four edges are
    // set one by one, because setLeft and setTop leave the opposite edge where it is.
    const float sx = float(extent.first) / float(width);
    const float sy = float(extent.second) / float(height);
    QRect scaled;
    scaled.setLeft(int(float(rect.left()) * sx));
    scaled.setRight(int(float(rect.right()) * sx));
    scaled.setTop(int(float(rect.top()) * sy));
    scaled.setBottom(int(float(rect.bottom()) * sy));
    // Zero and positive results pass silently; negative ones are told to the operator.
    const int result = YdControlBarHooks::instance()->send3DPosition(this, ch, scaled, vertex);
    if (result == kDeviceNoRight)
        env->showMessage(languageText(kNoRightText), false);
    else if (result < 0)
        env->showMessage(languageText(kFailedText), false);
}

// With bclicked true the target moves to the current cell first; with false the window opens for
// the target already chosen. The PTZ window, 3D and zoom must then give way, one question each,
// and a refusal leaves the fisheye window unopened.
void VideoControlBarManager::OnFisheyeBtnClick(bool bclicked)
{
    if (bclicked) {
        m_targetFrame = m_curFrame;
        emit setVideoSelRequest(m_curFrame);
    }
    if (!m_targetFrame || !m_targetFrame->channel() || !m_curFrame || !m_curFrame->video())
        return;
    PreviewVideo *cur = m_curFrame->video();
    if (ptzDialog()->isVisible()) {
        if (!confirmModeSwitch(this, kPtzName, fisheyeName()))
            return;
        ptzDialog()->hide();
    }
    if (modesOf(cur)->threeDOn()) {
        if (!confirmModeSwitch(this, k3DName, fisheyeName()))
            return;
        On3DPostionClick();
    }
    if (cur->zoomOn()) {
        if (!confirmModeSwitch(this, zoomName(), fisheyeName()))
            return;
        cur->OpenOrCloseZoom();
    }
    // Checked again because the target may have been dropped while one of the questions was open.
    if (!m_targetFrame || !m_targetFrame->channel())
        return;
    // Filling the chooser can lead back into setFisheyeModeRes. While the flag is set, a refusal
    // there only shows its message. It must be cleared right afterwards, or later refusals would
    // leave the chooser on a mode the cell does not have.
    m_restoringFisheye = true;
    fisheyeWidget()->setFisheyeMode(FISHEYE_COMB_TYPE_E(m_targetFrame->channel()->row.PreviewFishEyeMode));
    m_restoringFisheye = false;
    // One fisheye window on screen: the other live pages' go first.
    setFisheyeWindowVisible(true);
    if (m_targetFrame->video())
        modesOf(m_targetFrame->video())->setFisheyeWindowOpen(true);
    if (bclicked) {
        m_targetFrame = m_curFrame;
        emit setVideoSelRequest(m_curFrame);
    }
}

// Applies a mode picked in the fisheye window to the target cell; a negative result from the cell
// means refusal.
void VideoControlBarManager::setFisheyeModeRes(FISHEYE_COMB_TYPE_E mode)
{
    if (!m_targetFrame || !m_targetFrame->channel() || !m_targetFrame->video())
        return;
    PreviewCellModes *m = modesOf(m_targetFrame->video());
    if (m->setFisheyeMode(mode) >= 0)
        return;
    // The player refused: say so and show the mode the cell really has.
    showFisheyeFailure();
    if (m_restoringFisheye)
        return;
    m_restoringFisheye = true;
    // The signal is cut while the chooser is set back, so that showing the old mode is not taken
    // as a new request. The connection has to be restored afterwards, or the operator's next
    // choice would have no effect.
    QObject::disconnect(fisheyeWidget(), &YdFisheyeModeWidget::setFisheyeModeReq, this,
                        &VideoControlBarManager::setFisheyeModeRes);
    fisheyeWidget()->setFisheyeMode(FISHEYE_COMB_TYPE_E(m->fisheyeMode()));
    connect(fisheyeWidget(), &YdFisheyeModeWidget::setFisheyeModeReq, this, &VideoControlBarManager::setFisheyeModeRes);
    m_restoringFisheye = false;
}

// Opens the PTZ window for the target cell, which becomes the current cell when bclicked is true.
// The request is noted before any check, so m_ptzRequested stays set even if a missing right or a
// refusal ends the call.
void VideoControlBarManager::OnPtzBtnClick(bool bclicked)
{
    m_ptzRequested = true;
    if (bclicked) {
        // The fisheye window's mark moves with the bar to its cell (and stays
        // where it is when the bar is on the same cell).
        if (m_targetFrame && m_targetFrame != m_curFrame && m_targetFrame->video() &&
            modesOf(m_targetFrame->video())->fisheyeWindowOpen() && m_curFrame && m_curFrame->video()) {
            // Once the mark is on the current cell, which becomes the target next, the fisheye
            // question further down is asked for this cell too.
            modesOf(m_curFrame->video())->setFisheyeWindowOpen(true);
            modesOf(m_targetFrame->video())->setFisheyeWindowOpen(false);
        }
        m_targetFrame = m_curFrame;
        emit setVideoSelRequest(m_curFrame);
    }
    if (!m_targetFrame || !m_targetFrame->video() || !m_targetFrame->channel())
        return;
    ydChannelData *ch = m_targetFrame->channel();
    YdPreviewEnv *env = YdPreviewEnv::instance();
    if (!env->may(PreviewRight::PtzControl, ch)) {
        env->showMessage(languageText(kNoRightText), false);
        return;
    }
    DeviceIteminfo *device = env->deviceOfChannel(ch);
    if (!device)
        return;
    // The fisheye window steers the same picture: the operator chooses.
    PreviewVideo *video = m_targetFrame->video();
    // Only the window is closed here. Unlike leaveFisheye, this does not change the display mode
    // of the cell.
    if (modesOf(video)->fisheyeWindowOpen()) {
        if (!confirmModeSwitch(this, fisheyeName(), kPtzName))
            return;
        hideFisheyeDialog();
        modesOf(video)->setFisheyeWindowOpen(false);
        // The cell may have been closed while the question was open.
        if (!m_targetFrame || m_targetFrame->channel() != ch)
            return;
        // The device is looked up afresh, because the pointer fetched before the question may no
        // longer be valid.
        device = env->deviceOfChannel(ch);
        if (!device)
            return;
    }
    // One PTZ window at a time over all live pages.
    for (VideoControlBarManager *other : otherManagers())
        other->hidePtzDialog();
    // The PTZ window asks for the range of its channel itself (its answer
    // picks the page); a second request from here would only double it.
    YdControlBarHooks::instance()->openPtzWindow(this, m_targetFrame, device);
}

// Instant playback is refused during a tour, whether the manager's own flag or the wall reports
// it. The cast gives null when the parent is not a YdVideoScreen, and then only the flag counts.
void VideoControlBarManager::OnPlaybackBtnClick()
{
    auto *wall = qobject_cast<YdVideoScreen *>(parentWidget());
    if (m_tourRunning || (wall && wall->tourRunning())) {
        YdPreviewEnv::instance()->showMessage(languageText(kTourRunningText), false);
        return;
    }
    if (!m_curFrame)
        return;
    m_curFrame->startInstantPlayback();
    m_controlBar->hide();
    m_intercomMenu->hide();
}

// Opens the colour panel beside the bar, on the right if it fits and otherwise on the left. With
// the bar at 1500, 300 wide, a panel of 200 and a screen of 1920, the right side would end at
// 2000, so x becomes 1300. If the left side would be negative, the panel starts at the bar's own
// x.
void VideoControlBarManager::OnRGBBtnClick()
{
    const QPoint barPos = m_controlBar->pos();
    int x = barPos.x() + m_controlBar->width();
    const int desktopWidth = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry().width() : 0;
    if (desktopWidth < x + m_rgbPanel->width()) {
        x = barPos.x() - m_rgbPanel->width();
        if (x < 0)
            x = barPos.x();
    }
    // Lines up the bottom edges: a bar at y 600, 40 high, puts a panel 300 high at y 340, and both
    // end at 640.
    const int y = barPos.y() + m_controlBar->height() - m_rgbPanel->height();
    // The panel keeps its own cell, so the sliders go on acting on it after the pointer has moved
    // to another one.
    m_rgbPanel->setTargetFrame(m_curFrame);
    m_rgbPanel->move(x, y);
    m_rgbPanel->show();
    if (m_curFrame && m_curFrame->video()) {
        const auto v = PreviewCellModes::of(m_curFrame->video())->colorValues();
        m_rgbPanel->setRgbValues(v[0], v[1], v[2], v[3], v[4]);
    }
    if (m_curFrame)
        emit setVideoSelRequest(m_curFrame);
}

// Sends the panel's five values to the cell the panel was opened for, not to the one now under the
// pointer; without such a cell nothing happens.
void VideoControlBarManager::doRgbRefresh()
{
    PreviewVideoFrame *f = m_rgbPanel->targetFrame();
    if (!f || !f->video())
        return;
    const auto v = m_rgbPanel->rgbValues();
    PreviewCellModes::of(f->video())->setVideoColor(v[0], v[1], v[2], v[3], v[4], false);
}

void VideoControlBarManager::doRgbResetDefault()
{
    PreviewVideoFrame *f = m_rgbPanel->targetFrame();
    if (!f || !f->video())
        return;
    PreviewCellModes *m = PreviewCellModes::of(f->video());
    m->setVideoColor(0, 0, 0, 0, 120, true);
    // The values are read back from the cell, so the panel shows what the cell holds after the
    // reset.
    const auto v = m->colorValues();
    m_rgbPanel->setRgbValues(v[0], v[1], v[2], v[3], v[4]);
}

// The bar may be on screen again by the time this runs, so the cell is told that it has no bar
// only if the bar is really hidden.
void VideoControlBarManager::doControlBarWasHiden()
{
    if (m_curFrame && !m_controlBar->isVisible())
        tellNoBar(m_curFrame);
}

void VideoControlBarManager::OnStopBtnClick()
{
    if (!m_curFrame)
        return;
    m_curFrame->stopPreview(true);
    // The bar and its menus are hidden before the visibility test below, so the stopped cell is
    // told at once that it has lost the bar.
    hideBarAndMenus();
    if (!m_controlBar->isVisible())
        tellNoBar(m_curFrame);
    emit setVideoSelRequest(m_curFrame);
}
