/*
 * Steers one camera at a time from a dialog with three stacked panels, turning the panels' signals
 * into device commands. The target is either a wall cell or a bare channel, and most slots start
 * with ptzTarget(), which checks the operator's right and finds the device. sdkRoad() then decides
 * the way out: a JSON object through sendObject(), or an HTTP request through post(), which sends
 * control commands one after another. The target fields are shared by the slots, so a command for
 * another camera swaps them for the length of one call. Preset books and the list of live windows
 * are kept for the whole process, outside the window.
 */
#include "ydptzwindow.h"
#include "json_document.h"
#include "ptzroad_p.h"

#include "dialog_base.h"
#include "deviceiteminfo.h"
#include "yddev.h"
#include "httpobj.h"
#include "language_text.h"
#include "previewenv.h"
#include "previewptz.h"
#include "previewvideoframe.h"
#include "ptzcontrolwidget.h"
#include "ptzcontrolwidgetver2.h"
#include "previewvideo.h"
#include "ptzenv.h"
#include "ydchanneldata.h"
#include "yddevparamwrap.h"
#include "yddevwrap.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QDesktopWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <unordered_map>

using namespace ydptz;

namespace {

// Looks the SDK's word for a movement up by its number, so the order of the table is part of the
// protocol: 7 gives "down left" and 19 gives "auto focus". The entries at 16 to 18 hold their
// places so that the later words keep their numbers. A number outside the table gives a null
// string.
QString operationWord(int type)
{
    static const char *const words[] = {"restore",    "up",        "up right",   "right",     "down right",
                                        "auto scan",  "down",      "down left",  "left",      "up left",
                                        "zoom in",    "zoom out",  "focus near", "focus far", "iris open",
                                        "iris close", "",          "",           "",          "auto focus",
                                        "refresh",    "zoom position", "focus position"};
    if (type < 0 || type >= int(sizeof(words) / sizeof(words[0])))
        return QString();
    return QString::fromLatin1(words[type]);
}

// One movement of one channel, as a start and its stop both name it.
QString movementKey(const QJsonObject &data)
{
    // The state is left out on purpose: with it, a stop could not be matched to the start that was
    // sent before it.
    return data.value(QLatin1String("channel")).toString() + QLatin1Char('/')
        + data.value(QLatin1String("cmd")).toString();
}


// By channel id: a record made later at a freed address, or for another
// camera, never inherits a book.
std::unordered_map<quint64, PtzPresetBook> &books()
{
    // The map keeps its elements in place when it grows, so a reference handed out by
    // ptzPresetBook() stays valid while books for other channels are added.
    static std::unordered_map<quint64, PtzPresetBook> all;
    return all;
}

// Managers alive, so that a late SDK answer for a gone one is dropped.
QList<QObject *> &liveManagers()
{
    static QList<QObject *> all;
    return all;
}
QMutex &liveLock()
{
    // Guards liveManagers(). The mutex is not recursive, so code that runs while it is held must
    // not create or destroy a YdPtzWindow on the same thread.
    static QMutex mu;
    return mu;
}

} // namespace

// Exact, case-sensitive match. The answer selects which fields ptzNormalResVer2() puts into the
// request, so a new line scan command has to be added here to carry its scan speed.
bool isLineScanCommand(const QString &cmd)
{
    static const QStringList cmds = {"Ptz_LineScan_StartPoint", "Ptz_LineScan_EndPoint", "Ptz_Cmd_LineScanSetSpeed",
                                     "Ptz_LineScan_CruiseStart", "Ptz_LineScan_CruiseStop", "Ptz_LineScan_Save"};
    return cmds.contains(cmd);
}

// Works like isLineScanCommand(), but for the commands that carry a pattern number.
bool isPatternCommand(const QString &cmd)
{
    static const QStringList cmds = {"Ptz_Pattern_CruiseStart", "Ptz_Pattern_CruiseStop", "Ptz_Pattern_RecordStart",
                                     "Ptz_Pattern_RecordStop", "Ptz_Pattern_Delete"};
    return cmds.contains(cmd);
}

// Finds the channel's preset book and creates an empty one on first use. A null channel gets a
// shared scratch book that is emptied on each such call, so callers may write to the result
// without a check, but nothing written there lasts. The returned reference dies with the book,
// that is when the channel is destroyed or forgetPtzPresetBook() is called.
PtzPresetBook &ptzPresetBook(const ydChannelData *channel)
{
    static PtzPresetBook none;
    if (!channel) {
        none = PtzPresetBook();
        return none;
    }
    const quint64 id = channel->id();
    auto it = books().find(id);
    if (it == books().end()) {
        // The clean-up below captures the id and not the channel pointer, because the derived part
        // of the channel is already gone when destroyed is emitted.
        it = books().emplace(id, PtzPresetBook()).first;
        // The book lives as long as its channel record: a removed channel
        // (device deleted, fewer channels after a login) leaves nothing.
        QObject::connect(channel, &QObject::destroyed, [id] { books().erase(id); });
    }
    return it->second;
}

// Drops the book, so the next ptzPresetBook() call starts with an empty one. The destroyed
// connection made with the old book stays, which does no harm: erasing an id that is not in the
// map does nothing.
void forgetPtzPresetBook(const ydChannelData *channel)
{
    if (channel)
        books().erase(channel->id());
}

YdPtzWindow::YdPtzWindow(QObject *parent)
    : QObject(parent)
{
    {
        // PTZSetCallBack() accepts a window only if it finds it in this list, and it may run on
        // another thread, hence the lock. The inner block releases it before the rest of the
        // construction.
        QMutexLocker g(&liveLock());
        liveManagers().append(this);
    }
    // The lens-mode answer of the device's SDK (it may come on the SDK's own
    // thread: the toast is shown on this window's thread).
    connect(this, &YdPtzWindow::sendPTZJSonDataRes, this, [](bool ok) {
        YdPreviewEnv::instance()->showMessage(languageText(ok ? 222 : 1061), ok);
    });
    // Single shot: a new poll needs a new start of the timer, so slow answers don't let polls pile
    // up.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setSingleShot(true);
    m_progressTimer->setInterval(kLensProgressPollMs);
    connect(m_progressTimer, &QTimer::timeout, this, &YdPtzWindow::queryLensProgress);
    m_previewPtz = new previewPTZ();
    m_ptzWidget = new PTZControlWidget();
    m_ptzWidgetVer2 = new PTZControlWidgetVer2();
    m_ptzStack = new QStackedWidget();
    // The order of these three calls fixes the page numbers used by showPtzPanel() and m_ptzPage:
    // 0 is the lens page, 1 the older panel and 2 the newer one.
    m_ptzStack->addWidget(m_previewPtz);
    m_ptzStack->addWidget(m_ptzWidget);
    m_ptzStack->addWidget(m_ptzWidgetVer2);
    m_ptzDialog = new Dialog_Base(m_ptzStack, languageText(663), nullptr, 0);
    m_ptzDialog->setWindowFlags(m_ptzDialog->windowFlags() | Qt::WindowStaysOnTopHint);
    m_ptzDialog->setObjectName(QStringLiteral("WidgetNeedSetFlagByControlBar"));
    m_ptzDialog->move(600, 300);
    m_ptzDialog->hide();

    // The panels share slots: ptzNormalRes() is reached from all three. It tells them apart by
    // m_ptzPage and not by the sender, so m_ptzPage has to match the page on show.
    connect(m_previewPtz, &previewPTZ::NewptzNormalCtrl, this, &YdPtzWindow::ptzNormalRes);
    connect(m_previewPtz, &previewPTZ::setPTZconSig, this, &YdPtzWindow::setPTZconSlot);
    connect(m_previewPtz, &previewPTZ::setPTZJsonData, this, &YdPtzWindow::setPTZJsonSlot);
    connect(m_previewPtz, &previewPTZ::getZoomPtzSig, this, &YdPtzWindow::GetPtzZoomParamInfo);
    connect(m_previewPtz, &previewPTZ::setAFMode, this, &YdPtzWindow::setAFModeSLOT);
    connect(m_ptzWidget, &PTZControlWidget::ptzNormalCtrl, this, &YdPtzWindow::ptzNormalRes);
    connect(m_ptzWidget, &PTZControlWidget::ptzPresetCtrlReq, this, &YdPtzWindow::ptzPresetRes);
    connect(m_ptzWidget, &PTZControlWidget::ptzCruiseCtrl, this, &YdPtzWindow::ptzCruiseRes);
    connect(m_ptzWidget, &PTZControlWidget::setPTZconSig, this, &YdPtzWindow::setPTZconSlot);
    connect(m_ptzWidget, &PTZControlWidget::setPTZJsonData, this, &YdPtzWindow::setPTZJsonSlot);
    connect(m_ptzWidget, &PTZControlWidget::setPtzUtcProtocol, this, &YdPtzWindow::ptzUtcProtocol);
    connect(m_ptzWidget, &PTZControlWidget::changeHikName, this, &YdPtzWindow::changehikPresetInfo);
    connect(m_ptzWidgetVer2, &PTZControlWidgetVer2::ptzNormalCtrl, this, &YdPtzWindow::ptzNormalRes);
    connect(m_ptzWidgetVer2, &PTZControlWidgetVer2::ptzNormalCtrlVer2, this, &YdPtzWindow::ptzNormalResVer2);
    connect(m_ptzWidgetVer2, &PTZControlWidgetVer2::ptzPresetCtrlReq, this, &YdPtzWindow::ptzPresetResVer2);
    connect(m_ptzWidgetVer2, &PTZControlWidgetVer2::ptzCruiseCtrl, this, &YdPtzWindow::ptzCruiseRes);
    // Evaluated when the panel asks, so it follows a change of target. It uses the plain lookup,
    // without the right check and its message.
    m_ptzWidgetVer2->steeredChannel = [this] { return targetChannel(); };
    connect(m_ptzWidgetVer2, &PTZControlWidgetVer2::setPtzUtcProtocol, this, &YdPtzWindow::ptzUtcProtocol);
}

YdPtzWindow::~YdPtzWindow()
{
    {
        // Taking the lock waits for an SDK answer that is just being delivered to this window;
        // once the window is off the list, later answers are dropped.
        QMutexLocker g(&liveLock());
        liveManagers().removeAll(this);
    }
    // Lens option results addressed to this window are no longer delivered.
    if (ydDevWrap *w = ydDevWrap::instance())
        w->removeReceiver(this);
    delete m_ptzDialog.data();
}

// The cell goes before the bare channel and is asked for its channel each time, so a cell that has
// switched to another camera is followed without reopening the window.
ydChannelData *YdPtzWindow::targetChannel() const
{
    if (m_targetFrame)
        return m_targetFrame->channel();
    return m_targetChannel;
}

// The target for commands: like targetChannel(), but null when the operator lacks the PTZ right. A
// refusal shows a message, while a missing channel returns quietly, since there is nothing to
// refuse.
ydChannelData *YdPtzWindow::ptzTargetChannel()
{
    ydChannelData *ch = targetChannel();
    if (!ch)
        return nullptr;
    if (!YdPreviewEnv::instance()->may(PreviewRight::PtzControl, ch)) {
        YdPreviewEnv::instance()->showMessage(languageText(180), false);
        return nullptr;
    }
    return ch;
}

// Fills both outputs and returns true when both are set. On false the channel may still be set
// while the device is null, so callers leave at once and use neither.
bool YdPtzWindow::ptzTarget(ydChannelData *&channel, DeviceIteminfo *&device)
{
    channel = ptzTargetChannel();
    device = channel ? YdPreviewEnv::instance()->deviceOfChannel(channel) : nullptr;
    return channel && device;
}

// Stands in when no dwell time is known; ptzCruiseRes() takes it for an interval of zero or less.
int YdPtzWindow::defaultDwell()
{
    return YdPtzEnv::instance()->buildFlag(PtzBuildFlag::Koral) ? kKoralDefaultDwell : kDefaultDwell;
}

void YdPtzWindow::showFeedback(const QString &text, bool success)
{
    if (!text.isEmpty())
        YdPreviewEnv::instance()->showMessage(text, success);
}

// Sends one request to the device and makes it the device whose answers this window hears. Queries
// go out at once; control commands are queued and leave one at a time, because requests on
// parallel connections could overtake each other and a stop could arrive before its start. For a
// queued command true means it was taken into the queue, not that the device received it. False
// means no HTTP client, a request that was not accepted, or a control command for an SDK device.
bool YdPtzWindow::post(DeviceIteminfo *device, const QString &path, const QJsonObject &data, int index)
{
    httpObj *http = device->httpClient();
    if (!http)
        return false;
    if (m_connected != device) {
        if (m_connected) {
            disconnect(m_connected, &DeviceIteminfo::sendHttpObjSigPreviewPTZ, this, &YdPtzWindow::recHttpResp);
            // Has to run before the resets below: it reads the queue, the started movements and
            // the in-flight flag to find the stops the old device still needs.
            releaseOldDevice(m_connected);
        }
        m_connected = device;
        // The answers of the old device's command and queries no longer
        // reach us: nothing may wait for them. Its commands still queued
        // would go out with no answer to release the next one, so the new
        // device's commands would wait behind them for ever: they go (but
        // for the stops releaseOldDevice sends).
        m_controlQueue.clear();
        // The keys name a channel and a command but no device, so keys left from the old device
        // would match movements of the new one.
        m_started.clear();
        m_controlInFlight = false;
        m_stateQueryPending = false;
        m_stateQueryAgain = false;
        m_progressPending = false;
    }
    // post() runs for each request, and the unique connection keeps recHttpResp() from being
    // called several times for one answer.
    connect(device, &DeviceIteminfo::sendHttpObjSigPreviewPTZ, this, &YdPtzWindow::recHttpResp,
            Qt::UniqueConnection);
    const QJsonObject body{{"version", "1.0"}, {"data", data}};
    // Queries change nothing on the camera, so they need no order among the commands and skip the
    // queue.
    if (path != kControlPath)
        return http->postJson(path, body, index, kTimeoutSeconds, -1);
    if (sdkRoad(device))
        return false; // the web API is not reachable: nothing to queue
    // The device record hands no answer of the lens refresh back, so waiting
    // for it would hold back every later command of this window.
    if (index == PtzIndex::LensRefresh)
        return http->postJson(path, body, index, kTimeoutSeconds, -1);
    m_controlQueue.append({device, body, index});
    // A client that dropped its requests (the repeated-401 logout aborts them
    // all) never answers the command in flight: nothing is waited for then.
    if (m_controlInFlight && (!m_inFlightDevice || !m_inFlightDevice->httpClient()
                              || m_inFlightDevice->httpClient()->pendingCount() == 0))
        m_controlInFlight = false;
    if (!m_controlInFlight)
        sendNextControl();
    return true;
}

// Sends the oldest queued command that can still go out and marks it as in flight. Entries whose
// device or client is gone, or whose request is not accepted, are dropped and the loop goes on, as
// waiting for their answers would block the queue. With three entries of which the first is
// refused, the second is sent and the third waits. If none can be sent, the queue ends empty with
// nothing in flight.
void YdPtzWindow::sendNextControl()
{
    m_controlInFlight = false;
    while (!m_controlQueue.isEmpty()) {
        const QueuedCommand c = m_controlQueue.takeFirst();
        if (!c.device || !c.device->httpClient())
            continue;
        if (c.device->httpClient()->postJson(kControlPath, c.body, c.index, kTimeoutSeconds, -1)) {
            const QJsonObject data = c.body.value(QLatin1String("data")).toObject();
            const QString state = data.value(QLatin1String("state")).toString();
            // Remembers movements whose start went out and whose stop has not. releaseOldDevice()
            // relies on this, so it is updated when a command is sent and not when it is queued.
            // Commands without a state leave the set alone.
            if (state == QLatin1String("Start"))
                m_started.insert(movementKey(data));
            else if (state == QLatin1String("Stop"))
                m_started.remove(movementKey(data));
            // The command is kept with its device, so that post() can check whether that device's
            // client still has a request pending.
            m_controlInFlight = true;
            m_inFlightDevice = c.device;
            m_inFlightBody = c.body;
            m_inFlightIndex = c.index;
            return;
        }
    }
}

// Saves a camera from moving on when the window turns to another device. Of the queued commands it
// keeps the stops whose start was already sent. If the start and stop of a zoom are both still
// queued, neither is needed and both are dropped with the queue; if the start has gone out, its
// stop is sent.
void YdPtzWindow::releaseOldDevice(DeviceIteminfo *old)
{
    QList<QueuedCommand> stops;
    for (const QueuedCommand &c : qAsConst(m_controlQueue)) {
        const QJsonObject data = c.body.value(QLatin1String("data")).toObject();
        if (c.device == old && data.value(QLatin1String("state")).toString() == QLatin1String("Stop")
            && m_started.contains(movementKey(data)))
            stops.append(c);
    }
    if (stops.isEmpty())
        return;
    // The list is captured by copy, since post() clears the queue right after this call and the
    // stops may go out later. Device and client are checked again at that moment for the same
    // reason.
    auto send = [stops] {
        for (const QueuedCommand &c : stops)
            if (c.device && c.device->httpClient())
                c.device->httpClient()->postJson(kControlPath, c.body, c.index, kTimeoutSeconds, -1);
    };
    if (!m_controlInFlight) {
        send();
        return;
    }
    // A stop sent beside its start on a parallel connection could arrive
    // first: it waits for the answer to the command in flight.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(old, &DeviceIteminfo::sendHttpObjSigPreviewPTZ, this, [once, send](int index, QJsonObject, int) {
        // The signal also carries answers to queries. Just the indexes used for control commands
        // show that the command in flight is done; the others are ignored and the wait goes on.
        switch (index) {
        case PtzIndex::Command:
        case PtzIndex::LensMoveStart:
        case PtzIndex::LensMoveStop:
        case PtzIndex::LensButton:
        case PtzIndex::LensPosition:
        case PtzIndex::ResetAndPresets:
            // Disconnected before sending, so that a later answer can't send the stops a second
            // time. The handle is shared because it gets its value after the lambda has been
            // created.
            QObject::disconnect(*once);
            send();
            break;
        default:
            break;
        }
    });
}

// Returns the device layer's code, or -1 without a connection. Callers take 0 as success and
// kNoRightOnDevice as a refusal by the device, which gets its own message.
int YdPtzWindow::sendObject(DeviceIteminfo *device, const QJsonObject &object)
{
    ydDev *dev = device->connection();
    if (!dev)
        return -1;
    return dev->ptzControl(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// ---------------------------------------------------------------- opening

void YdPtzWindow::openForCell(PreviewVideoFrame *cell)
{
    leavePanelCruise(cell ? cell->channel() : nullptr);
    // Cell and bare channel exclude each other: whichever is set, the other is cleared.
    m_targetFrame = cell;
    m_targetChannel = nullptr;
    openTarget();
}

void YdPtzWindow::openForChannel(ydChannelData *channel)
{
    leavePanelCruise(channel);
    // The cell has to be cleared here, because targetChannel() would otherwise go on answering
    // with the cell's channel.
    m_targetFrame = nullptr;
    m_targetChannel = channel;
    openTarget();
}

void YdPtzWindow::leavePanelCruise(ydChannelData *next)
{
    // A preset cruise started from the panel belongs to its camera: before
    // the window turns to another one, that camera is told to stop (the
    // client's own cruise of an IP camera simply ends).
    PTZControlWidgetVer2 *panel = m_ptzWidgetVer2;
    if (!panel || !panel->presetCruiseRunning())
        return;
    ydChannelData *old = panel->cruiseChannel();
    // Reopening for the camera that is cruising leaves the cruise running. A cruise without a
    // known channel is stopped in any case, even when the next channel is null too.
    if (old && old == next)
        return;
    const QPointer<PreviewVideoFrame> frame = m_targetFrame;
    ydChannelData *const target = m_targetChannel;
    // The panel's stop travels through the ordinary slots, which ask for the current target, so
    // the target is the old camera during this call. This covers what the panel sends before
    // stopPresetCruise() returns; the real target is put back right after.
    m_targetFrame = nullptr;
    m_targetChannel = old;
    panel->stopPresetCruise();
    m_targetFrame = frame;
    m_targetChannel = target;
}

void YdPtzWindow::hidePtzDialog()
{
    if (m_ptzDialog)
        m_ptzDialog->hide();
}

void YdPtzWindow::openTarget()
{
    // Stays set until showPtzPanel() really shows the dialog, so an opening that ends early
    // remains marked as requested.
    m_ptzRequested = true;
    // The lens page follows the pushes of one SDK device at most, and only
    // while the window steers it: it is attached again below when it does.
    m_previewPtz->attachDevice(nullptr);
    ydChannelData *ch = nullptr;
    DeviceIteminfo *device = nullptr;
    if (!ptzTarget(ch, device))
        return;
    // The pads' centre press starts and stops this camera's own auto scan.
    m_ptzWidget->pad()->setSteeredKey(ch->id());
    if (m_ptzWidgetVer2)
        m_ptzWidgetVer2->disc()->setSteeredKey(ch->id());
    // On the HTTP road this function shows no panel itself: it enables the controls and asks the
    // camera for its range. The channel key is noted only if the request was accepted, so that no
    // answer is expected for a request that didn't go out.
    if (!sdkRoad(device)) {
        m_ptzWidget->setEnabled(true);
        m_ptzWidget->ptzActive = true;
        m_ptzWidget->setAFModeDisabled(false);
        m_previewPtz->setAfModeDisabled(false);
        m_previewPtz->setHttpDevice(true);
        if (post(device, kRangePath, QJsonObject{{"channel", channelKey(device, ch->channelIndex())}},
                 PtzIndex::Range))
            m_rangeAsked.append(channelKey(device, ch->channelIndex()));
        return;
    }
    const int family = device->sdkType();
    // These families show page 1 with their own preset mode, and their presets are asked from the
    // device instead of being taken from the preset book.
    if (family == 1 || family == 2 || family == 3) {
        m_ptzWidget->setVendorPresetMode(true, family);
        queryVendorPresets(device, ch->channelIndex());
        showPtzPanel(1);
        return;
    }
    m_ptzWidget->setVendorPresetMode(false, 0);
    m_ptzWidget->setControlsVisible(true);
    m_previewPtz->setLensButtonsVisible(true);
    m_previewPtz->setHttpDevice(false);
    m_ptzWidget->setUtcVisible(false);
    YdDevParamWrap *wrap = device->paramWrap();
    // A device without a parameter wrapper counts as having no PTZ. Past the early return below,
    // wrap is therefore known to be non-null and is used without a further check.
    const bool s = wrap && wrap->supportPtz(ch->channelIndex());
    m_ptzWidget->setEnabled(s);
    m_ptzWidget->ptzActive = s;
    m_ptzWidget->setAFModeDisabled(!s);
    m_previewPtz->setAfModeDisabled(!s);
    // The panel is still shown, but disabled, so the operator sees that this channel can't be
    // steered.
    if (!s) {
        showPtzPanel(1);
        return;
    }
    if (!YdPtzEnv::instance()->buildFlag(PtzBuildFlag::LensModeControls) && wrap->ptzVersion() != 0) {
        showPtzPanel(0);
        // Attached and refreshed after showPtzPanel(0), which resets the lens state; in the
        // reverse order the reset could wipe values that had just arrived.
        m_previewPtz->attachDevice(wrap);
        m_previewPtz->requestRefresh();
        return;
    }
    showPtzPanel(1);
    m_ptzWidget->setIntervalRange(device->isIpc());
    m_ptzWidget->setPresetTimes(ptzPresetBook(ch).presetTimes);
}

// Switches to the page, fits the dialog to it, places the dialog and shows it. The size has to be
// settled before the placing, because both ways of placing use the dialog's size.
void YdPtzWindow::showPtzPanel(int page)
{
    // Clears the values of the camera steered before, so they don't pass for those of the new one.
    if (page == 0)
        m_previewPtz->resetLensState();
    if (page == 2 && m_targetFrame && m_targetFrame->video())
        m_ptzWidgetVer2->setPreviewVideo(m_targetFrame->video());
    m_ptzPage = page;
    m_ptzStack->setCurrentIndex(page);
    QWidget *w = m_ptzStack->widget(page);
    QSize hint = w->minimumSizeHint();
    // An explicit minimum width wins over the layout's hint. If the hint has no valid height the
    // size stays invalid, and the stack keeps the size it had.
    hint.setWidth(w->minimumWidth() > 0 ? w->minimumWidth() : hint.width());
    if (hint.isValid())
        m_ptzStack->setFixedSize(hint);
    m_ptzDialog->adjustSize();

    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QWidget *wall = m_targetFrame ? m_targetFrame->parentWidget() : nullptr;
    QPoint pos;
    if (wall && screen) {
        // The bottom-left corner of the main window, where it stood once,
        // covered the device tree and the alarm bar's buttons.
        const QRect wallRect(wall->mapToGlobal(QPoint()), wall->size());
        const QRect cellRect(m_targetFrame->mapToGlobal(QPoint()), m_targetFrame->size());
        pos = placeBesideCell(wallRect, cellRect, m_ptzDialog->size(), screen->availableGeometry());
    } else {
        // No cell (a channel of the tree): the bottom-left corner of the
        // main window, kept on the screen under the mouse.
        QWidget *top = m_targetFrame ? m_targetFrame->window() : nullptr;
        pos = top ? top->geometry().bottomLeft() : QPoint(0, 0);
        // Moves up by the dialog's height, so that its lower left corner is at the starting point.
        // Without a target cell that point is (0, 0): a dialog 400 high gets y = -400, which the
        // limits below bring back to 0 on a screen that starts at (0, 0).
        pos.ry() -= m_ptzDialog->height();
        if (screen) {
            const QRect avail = screen->availableGeometry().adjusted(0, 0, -3, -3);
            if (!avail.contains(pos)) {
                pos.setX(qBound(0, pos.x(), avail.right()));
                pos.setY(qBound(0, pos.y(), avail.bottom()));
            }
        }
    }
    m_ptzDialog->move(pos);
    // A cell without a video gets the dialog prepared but not shown, and m_ptzRequested stays set.
    if (m_targetFrame && !m_targetFrame->video())
        return;
    m_ptzDialog->raise();
    m_ptzDialog->show();
    m_ptzRequested = false;
}

// Puts the dialog at the top of the wall on the side away from the cell, so the picture being
// steered stays visible. For a wall of 1600 x 900 at (0, 0), a cell of 800 x 450 at its top left
// and a dialog 400 wide, the result is (1200, 0); for a cell in the right half it is (0, 0). A
// cell that fills the wall has the same centre as the wall, counts as not on the left and gets the
// dialog at the left edge.
QPoint YdPtzWindow::placeBesideCell(const QRect &wall, const QRect &cell, const QSize &size, const QRect &screen)
{
    const bool cellOnTheLeft = cell.center().x() < wall.center().x();
    QPoint at(cellOnTheLeft ? wall.x() + wall.width() - size.width() : wall.x(), wall.y());
    // The lower limit is applied last, so a dialog larger than the screen keeps its top left
    // corner visible and runs over at the right or bottom.
    at.setX(qMax(screen.x(), qMin(at.x(), screen.x() + screen.width() - size.width())));
    at.setY(qMax(screen.y(), qMin(at.y(), screen.y() + screen.height() - size.height())));
    return at;
}

// ------------------------------------------------------------- commands

void YdPtzWindow::ptzNormalRes(int Type, bool flag, int Speed, QString cmd)
{
    qDebug() << "VideoControlBarManager::ptzNormalRes" << "type:" << Type << " flag:" << flag << " Speed:" << Speed;
    ydChannelData *ch = nullptr;
    DeviceIteminfo *device = nullptr;
    if (!ptzTarget(ch, device))
        return;
    if (sdkRoad(device)) {
        // The SDK road takes the movement as a word, so cmd is not used here. Type 10 with flag
        // set and Speed 5 becomes operation "zoom in", flag "start" and speed 5.
        const QJsonObject o{{"ptz type", "normal"},
                            {"channel", ch->channelIndex()},
                            {"operation", operationWord(Type)},
                            {"flag", flag ? "start" : "stop"},
                            {"speed", Speed}};
        const int r = sendObject(device, o);
        if (r == kNoRightOnDevice) {
            YdPreviewEnv::instance()->showMessage(languageText(180), false);
            return;
        }
        if (r != 0) {
            // A command the device did not take is shown, not dropped silently.
            YdPreviewEnv::instance()->showMessage(languageText(kFailedText), false);
            return;
        }
        // Starts alone are logged, so pressing and releasing a button leaves one entry and not
        // two.
        if (flag)
            YdPtzEnv::instance()->logPtzControl(ch);
        return;
    }
    QJsonObject data;
    // The lens page sends what its sliders and steps show; the other pages have no such values and
    // send defaults.
    if (m_ptzPage == 0) {
        const LensValues v = m_previewPtz->lensValues();
        data.insert("zoom_step", v.zoomStep);
        data.insert("zoom_slider", v.zoomSlider);
        data.insert("focus_step", v.focusStep);
        data.insert("focus_slider", v.focusSlider);
    } else {
        addLensDefaults(data);
    }
    data.insert("speed", Speed);
    static const QStringList stateless = {"Ptz_Btn_Refresh",        "Ptz_QuickUse_PtzReset", "Ptz_QuickUse_AutoFocus",
                                          "Ptz_QuickUse_LensReset", "Ptz_Zoom_Position",     "Ptz_Focus_Position"};
    // The listed commands act once and have no matching stop. Without a state they also stay out
    // of m_started.
    if (!stateless.contains(cmd))
        data.insert("state", flag ? "Start" : "Stop");
    data.insert("channel", channelKey(device, ch->channelIndex()));
    data.insert("cmd", cmd);
    if (m_ptzPage != 0) {
        // The reset has an index of its own, so that its answer can be told from that of an
        // ordinary command.
        post(device, kControlPath, data,
             cmd == QLatin1String("Ptz_QuickUse_PtzReset") ? PtzIndex::ResetAndPresets : PtzIndex::Command);
        return;
    }
    // On the lens page the index also serves as a filter: a command that matches none of the names
    // below keeps -1 and is not posted. Progress is queried either way.
    int index = -1;
    if (cmd == QLatin1String("Ptz_Btn_Refresh"))
        index = PtzIndex::LensRefresh;
    else if (cmd == QLatin1String("Ptz_Cmd_ZoomMinus") || cmd == QLatin1String("Ptz_Cmd_ZoomAdd") ||
             cmd == QLatin1String("Ptz_Cmd_FocusMinus") || cmd == QLatin1String("Ptz_Cmd_FocusAdd"))
        index = flag ? PtzIndex::LensMoveStart : PtzIndex::LensMoveStop;
    else if (cmd == QLatin1String("Ptz_Btn_Default") || cmd == QLatin1String("Ptz_Btn_AutoFocus") ||
             cmd == QLatin1String("Ptz_Zoom_Position") || cmd == QLatin1String("Ptz_Focus_Position"))
        index = PtzIndex::LensPosition;
    if (index >= 0)
        post(device, kControlPath, data, index);
    queryLensProgress();
}

void YdPtzWindow::ptzNormalResVer2(const PtzParamVer2 *param)
{
    if (!param)
        return;
    ydChannelData *ch = nullptr;
    DeviceIteminfo *device = nullptr;
    if (!ptzTarget(ch, device))
        return;
    // A reference into the caller's object, which therefore has to live until this function
    // returns; send3DPosition() passes one from its stack.
    const QString &cmd = param->cmd;
    QJsonObject data{{"channel", channelKey(device, ch->channelIndex())}, {"cmd", cmd}};
    if (cmd == QLatin1String("Ptz_QuickUse_3DPosition") || cmd == QLatin1String("Ptz_QuickUse_ManualHumanTrace") ||
        cmd == QLatin1String("Ptz_3DPosition")) {
        data.insert("state", "Stop");
        const QRect &r = param->rect;
        // x1/y1 is the corner the drag started from. The rectangle's right
        // and bottom are the scaled corner itself (both senders set them so).
        const int right = r.right(), bottom = r.bottom();
        int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        bool has = true;
        // The vertex says which corner the drag started from, which plain x and y can't express.
        // For x from 100 to 300 and y from 50 to 200, vertex 0 gives (100, 50) to (300, 200) and
        // vertex 2 gives (300, 200) to (100, 50). With another vertex the command goes out without
        // corners.
        switch (param->vertex) {
        case 0: x1 = r.x(); x2 = right; y1 = r.y(); y2 = bottom; break;
        case 1: x1 = r.x(); x2 = right; y1 = bottom; y2 = r.y(); break;
        case 2: x1 = right; x2 = r.x(); y1 = bottom; y2 = r.y(); break;
        case 3: x1 = right; x2 = r.x(); y1 = r.y(); y2 = bottom; break;
        default: has = false;
        }
        if (has) {
            data.insert("x1", x1);
            data.insert("x2", x2);
            data.insert("y1", y1);
            data.insert("y2", y2);
        }
    } else if (isLineScanCommand(cmd)) {
        data.insert("line_scan_speed", param->lineScanSpeed);
        addLensDefaults(data);
        data.insert("speed", param->speed);
    } else if (isPatternCommand(cmd)) {
        data.insert("pattern_scan_number", param->patternScanNumber);
        addLensDefaults(data);
        data.insert("speed", param->speed);
    } else if (cmd == QLatin1String("Ptz_Tour_Start") || cmd == QLatin1String("Ptz_Tour_Save")) {
        addLensDefaults(data);
        data.insert("speed", param->speed);
        data.insert("trace_number", param->traceNumber);
        data.insert("trace_interval", param->traceInterval);
        data.insert("trace_preset_point", param->tracePresetPoint);
    } else if (cmd == QLatin1String("Ptz_Tour_Stop")) {
        // Stopping needs just the number of the tour; interval and preset point belong to starting
        // and saving.
        addLensDefaults(data);
        data.insert("speed", param->speed);
        data.insert("trace_number", param->traceNumber);
    } else if (cmd.startsWith(QLatin1String("Ptz_WatchMode_"))) {
        addLensDefaults(data);
        data.insert("speed", param->speed);
        data.insert("watch_mode_mode", param->watchModeMode);
        data.insert("watch_mode_time", param->watchModeTime);
        // The number goes out as it stands for a line scan and as an integer for the other modes,
        // where text that is not a number becomes 0. The default cruise has no number, so the
        // field is left out.
        if (param->watchModeMode == QLatin1String("Mode_Line_Scan"))
            data.insert("watch_mode_num", param->watchModeNum);
        else if (param->watchModeMode != QLatin1String("Mode_Default_Cruise"))
            data.insert("watch_mode_num", param->watchModeNum.toInt());
    } else if (cmd == QLatin1String("Ptz_QuickUse_WatchModeStart") ||
               cmd == QLatin1String("Ptz_QuickUse_WatchModeStop")) {
        addLensDefaults(data);
        data.insert("speed", param->speed);
    }
    if (!device->httpClient())
        return;
    qInfo().noquote() << "obj: " << QJsonDocument(QJsonObject{{"version", "1.0"}, {"data", data}}).toJson(QJsonDocument::Compact);
    post(device, kControlPath, data, PtzIndex::Command);
}

// Sends a rectangle drawn in a cell to that cell's own camera, which need not be the one the
// window steers. Returns -1 if the channel has no device, is on the SDK road or has no HTTP
// client. 0 means the command was passed on, not that the camera carried it out.
int YdPtzWindow::send3DPosition(ydChannelData *channel, const QRect &rect, int vertex)
{
    DeviceIteminfo *device = channel ? YdPreviewEnv::instance()->deviceOfChannel(channel) : nullptr;
    if (!device || sdkRoad(device) || !device->httpClient())
        return -1;
    PtzParamVer2 p;
    p.cmd = QStringLiteral("Ptz_3DPosition");
    p.rect = rect;
    p.vertex = vertex;
    // The command goes to the drawn-in cell's channel for this one call.
    const QPointer<PreviewVideoFrame> frame = m_targetFrame;
    ydChannelData *const target = m_targetChannel;
    // The cell is cleared because targetChannel() prefers it to the channel set here.
    m_targetFrame = nullptr;
    m_targetChannel = channel;
    ptzNormalResVer2(&p);
    // Put back at once, so the panel's next command goes to the window's own target again.
    m_targetFrame = frame;
    m_targetChannel = target;
    return 0;
}

// Starts or stops the cruise on either road. The buttons are switched before the command is sent
// and switched back if it can't be, so they don't stay on a state the camera never got.
void YdPtzWindow::ptzCruiseRes(int Intervals, bool flag, int Speed)
{
    ydChannelData *ch = nullptr;
    DeviceIteminfo *device = nullptr;
    if (!ptzTarget(ch, device))
        return;
    // No time known for this camera's first preset: its default dwell.
    if (Intervals <= 0)
        Intervals = defaultDwell();
    m_ptzWidget->setCruiseRunning(flag);
    if (sdkRoad(device)) {
        QJsonObject o{{"flag", flag ? "start" : "stop"}, {"channel", ch->channelIndex()}, {"line speed", Speed},
                      {"time", Intervals},          {"ptz type", "cruise"},        {"no", 1}};
        // The device layer takes the cruise speed from "speed"; without it
        // every cruise would run at speed 0 whatever the operator chose.
        o.insert("speed", Speed);
        // A camera connected directly gets a cruise described by the client: the second insert
        // replaces the "cruise" type set above, and the preset numbers and their count come from
        // the channel's book. Other devices are told just which cruise to run.
        if (device->isIpc()) {
            const PtzPresetBook &book = ptzPresetBook(ch);
            QJsonArray numbers;
            for (int n : book.presetNumbers)
                numbers.append(n);
            o.insert("ptz type", "ptzcruise");
            o.insert("Ppsarray", numbers);
            o.insert("PpCount", book.presetCount);
        }
        const int r = sendObject(device, o);
        if (r != 0) {
            // The buttons go back to what the camera really does.
            m_ptzWidget->setCruiseRunning(!flag);
            YdPreviewEnv::instance()->showMessage(languageText(r == kNoRightOnDevice ? 180 : kFailedText), false);
            return;
        }
        if (flag)
            YdPtzEnv::instance()->logPtzControl(ch);
        return;
    }
    QJsonObject data{{"channel", channelKey(device, ch->channelIndex())}, {"cmd", "Ptz_Cmd_Cruise"},
                     {"speed", Speed}};
    addLensDefaults(data);
    data.insert("state", flag ? "Start" : "Stop");
    // A true result means the command was queued, so this covers commands that could not be
    // queued, not a refusal by the camera later on.
    if (!post(device, kControlPath, data, PtzIndex::Command))
        m_ptzWidget->setCruiseRunning(!flag);
}

void YdPtzWindow::ptzUtcProtocol(int type, QString utc)
{
    ydChannelData *ch = nullptr;
    DeviceIteminfo *device = nullptr;
    if (!ptzTarget(ch, device))
        return;
    QString cmd;
    switch (type) {
    case 1: cmd = QStringLiteral("Coax_Cmd_Up"); break;
    case 3: cmd = QStringLiteral("Coax_Cmd_Right"); break;
    case 5: cmd = QStringLiteral("Coax_Cmd_Menu"); break;
    case 6: cmd = QStringLiteral("Coax_Cmd_Down"); break;
    case 8: cmd = QStringLiteral("Coax_Cmd_Left"); break;
    // Other button numbers have no coaxial command and send nothing.
    default: return;
    }
    // This body has "utc_cmd" in place of "cmd" and carries no state, so it isn't tracked as a
    // started movement. post() refuses it for devices on the SDK road.
    post(device, kControlPath,
         QJsonObject{{"channel", channelKey(device, ch->channelIndex())}, {"utc_cmd", cmd}, {"utc_protocol", utc}},
         PtzIndex::Command);
}

// Sets the focus mode over HTTP; the mode is nested under "auto_focus" and not placed beside the
// command. A device without an HTTP client is skipped before the request is logged.
void YdPtzWindow::setAFModeSLOT(QString cmd, QString afmode)
{
    ydChannelData *ch = nullptr;
    DeviceIteminfo *device = nullptr;
    if (!ptzTarget(ch, device) || !device->httpClient())
        return;
    const QJsonObject data{{"channel", channelKey(device, ch->channelIndex())},
                           {"cmd", cmd},
                           {"auto_focus", QJsonObject{{"AF Mode", afmode}}}};
    qInfo().noquote() << "-------------------obj: " << QJsonDocument(data).toJson(QJsonDocument::Compact);
    post(device, kControlPath, data, PtzIndex::Command);
}

void YdPtzWindow::setPTZconSlot(QString param)
{
    if (param.isEmpty())
        return;
    hideOwnersBar();
    // Lens options change what the camera does: the PTZ right is checked
    // here too.
    ydChannelData *ch = nullptr;
    DeviceIteminfo *device = nullptr;
    // A cell without a video has no picture to adjust, so the option is not sent. A bare channel
    // passes, as it has no cell to check.
    if (!ptzTarget(ch, device) || (m_targetFrame && !m_targetFrame->video()))
        return;
    YdPtzEnv::instance()->setLensAfParam(device, ch, param, this);
}

void YdPtzWindow::hideOwnersBar()
{
    // A lens option changes the whole picture of the target cell: the
    // wall's hover bar goes so that the operator sees it change. The owner
    // is the wall's control bar manager; a window made on its own has no
    // bar to hide.
    QObject *owner = parent();
    // Found by name through the meta-object, so the window needs no knowledge of its owner's type.
    // Checking first avoids Qt's warning about a missing method when the owner is some other
    // object.
    if (owner && owner->metaObject()->indexOfMethod("hideControlBar()") >= 0)
        QMetaObject::invokeMethod(owner, "hideControlBar");
}

// The counterpart of setPTZconSlot() for the three numeric lens modes, with the same conditions.
// PTZSetCallBack() turns a "setAfocusInfo" answer into the message the operator sees.
void YdPtzWindow::setPTZJsonSlot(int AFMode, int PowerMode, int TDNAF)
{
    hideOwnersBar();
    ydChannelData *ch = nullptr;
    DeviceIteminfo *device = nullptr;
    if (!ptzTarget(ch, device) || (m_targetFrame && !m_targetFrame->video()))
        return;
    YdPtzEnv::instance()->setAfocusInfo(device, ch, this, AFMode, PowerMode, TDNAF);
}

// Reads an SDK answer and reports the result of a lens mode change to the window given as user.
// Answers that are not a JSON object, have another msgType or hold no data are dropped without a
// message. The user pointer is merely compared with the live list before it is cast, since the
// window may be gone by now.
void YdPtzWindow::PTZSetCallBack(void *, const char *data, int length, QObject *user)
{
    if (!user || !data || length <= 0)
        return;
    // Built with the given length, so the SDK's text needs no terminating zero.
    const QByteArray bytes(data, length);
    QJsonParseError err;
    const QJsonDocument doc = yd::json::parse(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject o = doc.object();
    if (o.value("msgType").toString() != QLatin1String("setAfocusInfo"))
        return;
    const QJsonObject d = o.value("data").toObject();
    qDebug() << "VideoControlBarManager::PTZSetCallBack" << __LINE__ << "setAfocusInfo =" << d;
    if (d.isEmpty())
        return;
    // Held until the signal has been emitted: the destructor needs the same lock, so the window
    // can't disappear between the lookup and the emit.
    QMutexLocker g(&liveLock());
    if (!liveManagers().contains(user))
        return;
    // Any result other than "success", including a missing one, is reported as a failure. From
    // another thread the signal is queued to the window's thread; on the window's own thread the
    // slot runs right here, with the lock still held.
    emit static_cast<YdPtzWindow *>(user)->sendPTZJSonDataRes(d.value("result").toString() == QLatin1String("success"));
}
