/*
 * Plays the record files of one window: the file list becomes a JSON play list, a local session
 * opens on the video child, and speed, sound, seek, capture, clip, zoom and fisheye requests go to
 * that session. News comes back three ways: a one second timer polls the played time, status
 * events arrive through a relay in customEvent, and the draw callback runs on the player's thread.
 * That thread reads only the m_draw copy, so a change of session, zoom, selection or video size
 * has to be followed by publishDrawState. A seek needs the files placed on the time line first, so
 * resuming a fisheye view waits for repairFileFinish.
 */
#include "widget_localplayback_video.h"

#include "widget_popup.h"
#include "sessionstatusrelay.h"
#include "date_text.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "localfilechannel.h"
#include "localsession.h"
#include "playbackenv.h"
#include "playbacksurface.h"
#include "sdk_facade.h"
#include "skin_paths.h"
#include "widget_localplayback_timectrl.h"
#include "ydchanneldata.h"
#include "ydgroupdata.h"
#include "ydjson.h"
#include "ydlocalindexobject.h"
#include "ydlocalrecordfileinfo.h"
#include "ydplay.h"
#include "ydtreemodel.h"
#include "ydviews.h"

#include <functional>

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstring>

// The drag enter, move and drop handlers compare these two formats. This class writes the first
// itself in startDragOut; the second has to be spelled as the tree that starts the drag spells it.
const char *const Widget_LocalPlayback_Video::kCellDragMime = "plaback-video-drag";
const char *const Widget_LocalPlayback_Video::kTreeDragMime = "DragedIndex";


namespace {

// One format serves both directions: it reads the player's played time and writes the text of a
// seek.
const QString lpv_kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// Month 0 and day 0 make this text unparsable on purpose of use: lpv_parseTime returns an invalid
// time for it, and capturePicture and toggleClipRecord then fall back to another time.
const QString lpv_kIdleTime = QStringLiteral("0000-00-00 00:00:00");
// The selector names the object, so the frame is drawn around the cell and not around its child
// widgets. It matches through the object name set in the constructor; renaming one without the
// other loses the border.
const char *const lpv_kNormalBorder = "QFrame#Widget_LocalPlayback_Video{border:1px solid rgb(0,0,0);}";
const char *const lpv_kCurrentBorder = "QFrame#Widget_LocalPlayback_Video{border:1px solid rgb(255,153,0);}";

// A speed as the operator reads it, paired with the operation text the player is sent for it.
struct lpv_SpeedRow {
    const char *label;
    const char *operation;
};
// Index 1 to 9, 5 normal.
const lpv_SpeedRow lpv_kSpeeds[10] = {
    {"1x", "normal"},
    {"1/16", "16 times slower"},
    {"1/8", "8 times slower"},
    {"1/4", "4 times slower"},
    {"1/2", "2 times slower"},
    {"1x", "normal"},
    {"2x", "2 times faster"},
    {"4x", "4 times faster"},
    {"8x", "8 times faster"},
    {"16x", "16 times faster"},
};
// An index outside 1 to 9 falls back to row 5, normal speed, so row 0 is not reached through here.
const lpv_SpeedRow &lpv_speedRow(int index) { return lpv_kSpeeds[(index >= 1 && index <= 9) ? index : 5]; }

// Labels for the stepping ladders of playFaster and playSlower. Index 5 belongs to neither ladder
// and gives an empty text, as does a number out of range.
const char *lpv_stepLabel(int index)
{
    switch (index) {
    case 6: return ">>2x";
    case 7: return ">>4x";
    case 8: return ">>8x";
    case 9: return ">>16x";
    case 4: return ">>1/2";
    case 3: return ">>1/4";
    case 2: return ">>1/8";
    case 1: return ">>1/16";
    default: return "";
    }
}

// The record's date and time taken as UTC, in microseconds, less half a
// second: the player's frame times are measured that way.
qint64 lpv_playerMicroseconds(const QDateTime &t)
{
    // With 10 clock seconds and 250 ms: (10 * 1000 + 250) * 1000 - 500000 = 9,750,000.
    return (deviceClockSeconds(t) * 1000 + t.time().msec()) * 1000 - 500000;
}

// The result is invalid, not an error, when the text does not fit the format, so callers test
// isValid before using it.
QDateTime lpv_parseTime(const QString &text) { return textLocale().toDateTime(text, lpv_kTimeFormat); }

QByteArray lpv_compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// The cells of each current-cell holder, with ids that a dragged cell
// travels by: a drop resolves them only among the cells of its own page.
QHash<YdLocalIndexObject *, QList<Widget_LocalPlayback_Video *>> &lpv_holderCells()
{
    // Built at the first call, so it does not depend on the order in which static objects of
    // different files are set up.
    static QHash<YdLocalIndexObject *, QList<Widget_LocalPlayback_Video *>> table;
    return table;
}
QHash<const Widget_LocalPlayback_Video *, quint64> &lpv_cellIds()
{
    static QHash<const Widget_LocalPlayback_Video *, quint64> ids;
    return ids;
}
// The number only grows, so the id of a deleted cell is not given out again while the program runs
// and a stale drag cannot hit a newer cell.
quint64 lpv_g_nextCellId = 1;
// Atomic because the player's thread counts up in drawCallback while another thread may read it in
// drawCallbacksReached.
std::atomic<quint64> lpv_g_drawReached{0};

// Shared by all cells. Null means that handleStatus uses sdk_play_clear_flag.
Widget_LocalPlayback_Video::PlayerFlagClearer lpv_flagClearer = nullptr;

} // namespace

Widget_LocalPlayback_Video::Widget_LocalPlayback_Video(QWidget *parent, YdLocalIndexObject *holder)
    : QFrame(parent)
    , m_holder(holder)
{
    setObjectName(QStringLiteral("Widget_LocalPlayback_Video"));
    setWindowTitle(QStringLiteral("Frame"));
    setAcceptDrops(true);
    resize(463, 338);

    auto *vbox = new QVBoxLayout(this);
    vbox->setSpacing(0);
    // The one pixel margin keeps the children off the one pixel border of the style sheet, which
    // they would otherwise cover.
    vbox->setContentsMargins(1, 1, 1, 1);
    auto *title = new QWidget(this);
    title->setObjectName(QStringLiteral("titlebar"));
    title->setFixedHeight(20);
    auto *hbox = new QHBoxLayout(title);
    hbox->setSpacing(2);
    hbox->setContentsMargins(1, 1, 1, 1);
    m_windowLabel = new QLabel(title);
    m_windowLabel->setObjectName(QStringLiteral("window"));
    m_timeLabel = new QLabel(lpv_kIdleTime, title);
    m_timeLabel->setObjectName(QStringLiteral("datetime"));
    m_speedLabel = new QLabel(title);
    m_speedLabel->setObjectName(QStringLiteral("speed"));
    m_speedLabel->hide();
    hbox->addWidget(m_windowLabel);
    hbox->addItem(new QSpacerItem(137, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));
    hbox->addWidget(m_timeLabel);
    hbox->addItem(new QSpacerItem(135, 15, QSizePolicy::Expanding, QSizePolicy::Minimum));
    hbox->addWidget(m_speedLabel);
    vbox->addWidget(title);

    m_video = new Widget_Video(this);
    m_video->setObjectName(QStringLiteral("video"));
    // Mouse events over the picture go to the video child, so the cell has to filter them there to
    // drive zoom and fisheye control and to notice a resize.
    m_video->installEventFilter(this);
    vbox->addWidget(m_video, 1);

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &Widget_LocalPlayback_Video::onPlayTimeTick);
    // The report is passed on first, then a resume left waiting by playFisheyeFiles is carried
    // out. The flag is cleared before resumeSteps, so one request leads to one resume however
    // often the files are placed again.
    connect(&m_files, &LocalPlaybackCellFiles::repairFileFinish, this, [this] {
        emit repairFileFinish();
        if (m_resumeWhenPlaced) {
            m_resumeWhenPlaced = false;
            resumeSteps();
        }
    });
    connect(&m_files, &LocalPlaybackCellFiles::doDragSearchPlay, this, &Widget_LocalPlayback_Video::doDragSearchPlay);
    m_bar = new Widget_LocalPlayback_Controlbar(nullptr, this);
    m_bar->setHidden(true);
    // The draw callback emits on the player's thread: queued to this one.
    connect(this, &Widget_LocalPlayback_Video::sendlocalplaymsgsig, this,
            &Widget_LocalPlayback_Video::recvlocalplaymsgsig, Qt::UniqueConnection);

    // The id is what dragData writes and dropCell looks for, so it has to be set before the cell
    // can be dragged.
    m_cellId = lpv_g_nextCellId++;
    lpv_cellIds().insert(this, m_cellId);
    // Cells sharing a holder form one page, the group within which a drop can find its source.
    // Cells without a holder share the list under the null key.
    lpv_holderCells()[m_holder].append(this);
    setBorder(false);
    setWindowIndex(0);
}

Widget_LocalPlayback_Video::~Widget_LocalPlayback_Video()
{
    // The session goes first: after its close no callback of the player
    // reaches this cell.
    stopPlay();
    delete m_bar;
    m_bar = nullptr;
    // The holder can outlive this cell, and its current pointer would then point at a deleted
    // widget.
    if (m_holder && m_holder->m_curWnd == this)
        m_holder->m_curWnd = nullptr;
    // The reference is valid until the entry is removed below. Removing the emptied list keeps a
    // key for a finished page from staying in the table.
    QList<Widget_LocalPlayback_Video *> &cells = lpv_holderCells()[m_holder];
    cells.removeAll(this);
    if (cells.isEmpty())
        lpv_holderCells().remove(m_holder);
    lpv_cellIds().remove(this);
    if (!m_fisheyeViewCell)
        m_files.clearFiles();
    m_channel = nullptr;
}

// ---- configuration ------------------------------------------------------------------

void Widget_LocalPlayback_Video::setWindowIndex(int index)
{
    // The index counts from zero and is also the cell's row on the time line, so the file list has
    // to get the same number. The title counts from one: index 0 shows as 1.
    m_index = index;
    m_files.setWindowIndex(index);
    m_windowLabel->setText(QStringLiteral("%1 %2").arg(languageText(WindowText)).arg(index + 1));
}

void Widget_LocalPlayback_Video::setTimeCtrl(Widget_LocalPlayback_TimeCtrl *line)
{
    // The line may be null; the uses in this class check for it. The cell moves the marker and the
    // active state, while the file list gets the line for its own placing.
    m_timeCtrl = line;
    m_files.setTimeCtrl(line);
}

void Widget_LocalPlayback_Video::setChannel(ydChannelData *channel)
{
    // Null clears the channel and leaves the login type and the earlier device's connection as
    // they were.
    m_channel = channel;
    if (!channel)
        return;
    if (DeviceIteminfo *device = YdPlaybackEnv::instance()->deviceOfChannel(channel)) {
        // The login type goes with every local_session call, the close included, so it has to stay
        // the same from the open to the close of a session.
        m_loginType = device->m_loginType;
        m_files.setLoginType(m_loginType);
        // The unique connection keeps a second call for the same device from stopping twice. A
        // device set earlier stays connected; stopLocalPlayBackStream sorts out its signals by
        // device id.
        connect(device, &DeviceIteminfo::DevLogout, this, &Widget_LocalPlayback_Video::stopLocalPlayBackStream,
                Qt::UniqueConnection);
    }
}

ydChannelData *Widget_LocalPlayback_Video::channel() const { return m_channel.data(); }

void Widget_LocalPlayback_Video::setSearchRange(const QDateTime &begin, const QDateTime &end)
{
    m_files.setSearchRange(begin, end);
}

// Zero stands for a cell without a channel.
quint64 Widget_LocalPlayback_Video::searchChannelId() const { return m_channel ? m_channel->id() : 0; }

void Widget_LocalPlayback_Video::setSearchChannel(const LocalPbChannel &channel)
{
    // Without a tree, or when the id is not found at the channel level 3, this stays null and
    // setChannel clears the cell's channel.
    ydChannelData *found = nullptr;
    if (ydTreeModel *tree = ydTreeModel::instance())
        found = tree->findChannelById(channel.id, 3);
    setChannel(found);
}

void Widget_LocalPlayback_Video::clearFiles()
{
    // The channel goes with the files, so a cleared cell also reports id 0 in searchChannelId.
    m_files.clearFiles();
    m_channel = nullptr;
}

void Widget_LocalPlayback_Video::resetTimeCtrlBarRespone()
{
    // With no files there is nothing to place, so a cell that has a channel reports the end
    // itself; whoever waits for repairFileFinish would otherwise wait on. A cell without a channel
    // stays silent.
    if (m_files.fileCount() == 0) {
        if (m_channel)
            emit repairFileFinish();
        return;
    }
    m_files.resetTimeCtrlBarRespone();
}

void Widget_LocalPlayback_Video::repairToUISlot()
{
    // The cell's files are checked and placed by its file list, which
    // reports repairFileFinish (and a drop search's play) when done.
    if (m_timeCtrl)
        m_timeCtrl->clearRow(m_index);
    // The row was emptied just before, so the spans go onto a bare row. Unlike
    // resetTimeCtrlBarRespone above, this asks the file list even when it holds no files.
    m_files.resetTimeCtrlBarRespone();
}

bool Widget_LocalPlayback_Video::barOnOwnPlayer() const
{
    const int t = m_loginType;
    return t == 0 || t == 3 || t == 6 || t == 7;
}

bool Widget_LocalPlayback_Video::barMayCapture() const
{
    return m_channel && YdPlaybackEnv::instance()->may(PlaybackRight::Capture, m_channel);
}

bool Widget_LocalPlayback_Video::barMayRecord() const
{
    return m_channel && YdPlaybackEnv::instance()->may(PlaybackRight::Record, m_channel);
}

// ---- opening and stopping -------------------------------------------------------------

void Widget_LocalPlayback_Video::openLocalPlayback(int syncPlay)
{
    // One session per cell: a second call while one is open changes nothing, so a caller wanting
    // another file list has to call stopPlay first.
    if (m_session)
        return;
    QJsonArray list;
    for (const YdLocalRecordFileInfo *f : m_files.files()) {
        // Files not marked complete are left out here but still count below, where they decide
        // between a message and silence.
        if (!f->complete)
            continue;
        // The times travel as doubles because JSON numbers are doubles in Qt. Whole numbers are
        // exact up to 2^53, about 9.0e15, and microseconds of present dates are near 1.8e15, so no
        // digit is lost.
        list.append(QJsonObject{{QStringLiteral("path"), f->filePath},
                                {QStringLiteral("begin time"), double(lpv_playerMicroseconds(f->startTime))},
                                {QStringLiteral("end time"), double(lpv_playerMicroseconds(f->endTime))}});
    }
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    // The operator learns why a cell with files stays dark (files that are
    // gone, cut short before their first picture, or not recordings at
    // all); the other cells play on.
    if (list.isEmpty()) {
        if (!m_files.files().isEmpty())
            env->showMessage(languageText(CannotPlayText), false);
        return;
    }
    // Profile C is asked first, so a build that has both profile C and the grey skin gets strategy
    // 1, not 2.
    int strategy = 0;
    if (env->buildOption(PlaybackBuildOption::CustomerProfileC))
        strategy = 1;
    else if (env->buildOption(PlaybackBuildOption::CustomerProfileF) || env->buildOption(PlaybackBuildOption::GreySkin))
        strategy = 2;
    // The relay stands between the session and the cell: the session posts to the relay, which
    // hands each event to customEvent. It is deleted below when the open fails, and released in
    // stopPlay after the close when it succeeds.
    auto *relay = new SessionStatusRelay(this, [this](QEvent *e) { customEvent(e); });
    ydLocalPlaybackParam param;
    param.receiver = relay;
    // This pointer comes back as the user argument in drawCallback, which casts it to the cell, so
    // it has to be exactly this type.
    param.user = this;
    param.json = lpv_compact(QJsonObject{{QStringLiteral("file list"), list},
                                     {QStringLiteral("sync play"), syncPlay != 0},
                                     {QStringLiteral("strategy"), strategy}});
    // Asking for winId makes Qt create a native window for the video child, which the player needs
    // as its target.
    param.window = reinterpret_cast<void *>(m_video->winId());
    param.draw = reinterpret_cast<sdk_draw_callback>(&Widget_LocalPlayback_Video::drawCallback);
    int error = -1;
    void *session = local_session_open_playback(m_loginType, kStatusKind, param, &error);
    // Nothing of the cell has changed yet at this point, so after a failure the cell is still
    // stopped and can be opened again.
    if (!session) {
        delete relay;
        qDebug() << "Widget_LocalPlayback_Video open failed:" << error;
        env->showMessage(languageText(CannotPlayText), false);
        return;
    }
    m_session = session;
    m_statusRelay = relay;
    m_paused = false;
    if (m_channel)
        env->logPlayback(m_channel, false, true);
    m_timer.start();
    m_playing = true;
    // The play state is 2 for normal play, 1 after a speed step, a single frame or another mode
    // than normal, and 0 when stopped.
    m_playState = 2;
    m_video->setPlaying(true);
    m_speedLabel->show();
    if (m_timeCtrl)
        m_timeCtrl->setRowActive(m_index, true, syncMode);
    // Until this copy is made, a draw callback of the new session finds a null session in m_draw
    // and draws nothing.
    publishDrawState();
}

void Widget_LocalPlayback_Video::stopPlay()
{
    // Makes the call harmless on a stopped cell, which matters because the destructor, the logout
    // slot and the status handler call it without asking first.
    if (!m_session)
        return;
    // Sound, clip and zoom are wound down while m_session is still set, since the methods they use
    // return early without a session. A running clip is finished this way and not just cut off.
    m_timer.stop();
    if (m_soundOn && m_channel)
        closeSound();
    if (m_recording)
        toggleClipRecord();
    if (m_zoom)
        toggleDigitalZoom();
    void *session = m_session;
    // The member is cleared and published before the close, so a draw callback that starts
    // meanwhile copies a null session and leaves the closing one alone.
    m_session = nullptr;
    publishDrawState();
    local_session_close(m_loginType, session);
    // The relay goes after the session is closed, because it is the receiver the session was given
    // and has to exist until then.
    if (auto *relay = static_cast<SessionStatusRelay *>(m_statusRelay.data()))
        relay->release();
    m_statusRelay = nullptr;
    if (m_channel)
        YdPlaybackEnv::instance()->logPlayback(m_channel, false, false);
    // closeSound keeps the flag when the player refuses, and it is not called without a channel,
    // so the flag is cleared here in any case.
    m_soundOn = false;
    resetPlayState();
}

void Widget_LocalPlayback_Video::stopExtras()
{
    // Winds down the same extras as stopPlay but keeps the session open. With the timer stopped,
    // the title keeps the last time read.
    if (!m_session)
        return;
    m_timer.stop();
    if (m_soundOn && m_channel)
        closeSound();
    if (m_recording)
        toggleClipRecord();
    if (m_zoom)
        toggleDigitalZoom();
}

void Widget_LocalPlayback_Video::resetPlayState()
{
    m_timer.stop();
    m_session = nullptr;
    publishDrawState();
    m_zoom = false;
    m_playing = false;
    m_paused = false;
    // The fisheye view's cell keeps its mouse mode through a stop; other cells lose it.
    fisheyeMouse = m_fisheyeViewCell ? fisheyeMouse : false;
    // The set speed and both stepping ladders go back to 5, so the first faster step of the next
    // play is 6 and the first slower step is 4.
    m_speed = m_slow = m_fast = 5;
    m_playState = 0;
    m_video->setPlaying(false);
    m_speedLabel->clear();
    m_speedLabel->hide();
    m_timeLabel->setText(lpv_kIdleTime);
    // An empty played time makes seekToTime refuse until a time has been read again. The last seek
    // is forgotten too, or the same time asked for in the next play would count as done.
    m_playedTime.clear();
    m_lastSeek.clear();
    if (m_timeCtrl)
        m_timeCtrl->setRowActive(m_index, false, syncMode);
    // A cell that is neither current nor the fisheye view's stops without a speed signal, so it
    // does not announce normal speed while another cell is the current one.
    if (m_fisheyeViewCell || isSelected())
        emit updateVideoSpeed(5);
}

void Widget_LocalPlayback_Video::onPlayTimeTick()
{
    if (!m_session)
        return;
    // The buffer starts as zeros and the player is told one byte less than its size, so the text
    // ends inside the buffer even when it is filled.
    char buffer[64] = {};
    if (local_session_get_played_time(m_loginType, m_session, buffer, int(sizeof buffer) - 1) < 0)
        return;
    m_playedTime = QString::fromLatin1(buffer, int(qstrnlen(buffer, sizeof buffer)));
    m_timeLabel->setText(m_playedTime);
    const QDateTime t = lpv_parseTime(m_playedTime);
    // In synchronous mode the cell leaves the marker alone. A text that does not parse is still
    // shown in the title but moves nothing.
    if (m_timeCtrl && !syncMode && t.isValid())
        m_timeCtrl->setPlayTime(m_index, t.time().hour(), t.time().minute(), t.time().second(), false);
}

void Widget_LocalPlayback_Video::customEvent(QEvent *event)
{
    // The relay calls in here directly, and Qt does for events posted to the cell. The cast below
    // relies on this kind being used for QDevDataEvent alone.
    if (int(event->type()) != kStatusKind) {
        QFrame::customEvent(event);
        return;
    }
    const QByteArray payload = static_cast<QDevDataEvent *>(event)->payload();
    Json::Value v;
    // A payload that is no JSON object, or an empty one, is dropped without a word.
    if (!ydjson::parse_object(payload.constData(), size_t(payload.size()), v) || v.empty())
        return;
    handleStatus(QString::fromStdString(ydjson::text_or(ydjson::at(v, "status"))));
}

void Widget_LocalPlayback_Video::handleStatus(const QString &status)
{
    if (status == QLatin1String("file play end")) {
        // The session is closed before the signal, so a slot that answers it by calling
        // openLocalPlayback passes the check for an open session.
        stopPlay();
        emit curWndPlayFileEnd();
    } else if (status == QLatin1String("file play next")) {
        if (m_session)
            local_session_vendor_state(m_loginType, m_session);
    } else if (status == QLatin1String("normal frame") || status == QLatin1String("fisheye frame")) {
        // Frame kinds matter to the fisheye view's cell alone, and a repeated kind is dropped. The
        // signal goes out on a change from normal to fisheye; the first kind seen, and a change
        // back to normal, are just remembered.
        if (!m_fisheyeViewCell || status == m_lastFrameKind)
            return;
        if (status == QLatin1String("fisheye frame") && m_lastFrameKind == QLatin1String("normal frame"))
            emit fisheyeModeFrameChanged();
        m_lastFrameKind = status;
    } else if (status == QLatin1String("create decoder failed")) {
        // Copied first because slots of curWndPlayFileEnd run before the test at the end and may
        // give the cell another channel and login type.
        const int loginType = m_loginType;
        YdPlaybackEnv::instance()->showMessage(languageText(DecoderFailedText), false);
        stopPlay();
        emit curWndPlayFileEnd();
        // The maker's player keeps refusing new decoders until its flag is
        // cleared, as the remote playback window and the alarm player do.
        if (map_login_type(loginType) == 0)
            (lpv_flagClearer ? lpv_flagClearer : &sdk_play_clear_flag)(0);
    }
}

// Applies to all cells at once; null brings back the library's own function.
void Widget_LocalPlayback_Video::setPlayerFlagClearer(PlayerFlagClearer clear) { lpv_flagClearer = clear; }

// ---- play modes and speeds ---------------------------------------------------------------

int Widget_LocalPlayback_Video::sendOperation(const QString &operation)
{
    // Returns -1 without a session, which callers treat like a refusal by the player.
    if (!m_session)
        return -1;
    const QByteArray json = lpv_compact(QJsonObject{{QStringLiteral("operation type"), operation}});
    return local_session_set_play_mode(m_loginType, m_session, json.constData());
}

int Widget_LocalPlayback_Video::applySpeedIndex()
{
    if (!m_session)
        return -1;
    // Sends the operation for the stored m_speed: index 7 sends "4 times faster" and shows "4x". A
    // refused speed leaves the label empty.
    const int r = sendOperation(QString::fromLatin1(lpv_speedRow(m_speed).operation));
    m_speedLabel->setText(r < 0 ? QString() : QString::fromLatin1(lpv_speedRow(m_speed).label));
    return r;
}

int Widget_LocalPlayback_Video::setSpeedIndex(uchar index)
{
    if (!m_playing)
        return -1;
    const int old = m_speed;
    if (index < 1 || index > 9)
        return -1;
    // The new index is stored first because applySpeedIndex reads it from the member. When the
    // player refuses, the old one is put back: 5, asked for 8 and refused, is 5 again.
    m_speed = index;
    const int r = applySpeedIndex();
    if (r < 0)
        m_speed = old;
    else
        m_speedStepReset = false;
    return r;
}

int Widget_LocalPlayback_Video::sendStep(int index, bool faster)
{
    // Faster steps use 6 to 9 and slower ones 1 to 4; normal speed, 5, is refused in both
    // directions and is reached by resumeNormalPlay.
    if (faster ? (index < 6 || index > 9) : (index < 1 || index > 4))
        return -1;
    const int r = sendOperation(QString::fromLatin1(lpv_speedRow(index).operation));
    if (r == 0) {
        m_speedLabel->setText(QString::fromLatin1(lpv_stepLabel(index)));
        m_playState = 1;
    }
    return r;
}

int Widget_LocalPlayback_Video::playFaster()
{
    return stepSpeed(true);
}

int Widget_LocalPlayback_Video::playSlower()
{
    return stepSpeed(false);
}

// Faster climbs the speed ladder from 6 to 9 and starts again at 6, slower
// descends from 4 to 1 and starts again at 4; a reset starts either from the
// normal speed. A step the player refuses leaves the ladder where it was.
int Widget_LocalPlayback_Video::stepSpeed(bool faster)
{
    if (!m_playing || !m_channel)
        return -1;
    // A reference, so the assignments below change m_fast or m_slow itself. The two ladders are
    // kept apart: stepping faster leaves m_slow where it was.
    int &step = faster ? m_fast : m_slow;
    int start = step;
    // One use per request. With m_fast at 8 and a reset waiting, the count starts from 5 and the
    // next step is 6, not 9.
    if (m_speedStepReset) {
        m_speedStepReset = false;
        start = 5;
    }
    // A restart outranks the normal count and goes straight to the first step of the ladder.
    // Otherwise m_fast runs 5, 6, 7, 8, 9, 6 and m_slow runs 5, 4, 3, 2, 1, 4.
    if (speedStepRestart) {
        speedStepRestart = false;
        step = faster ? 6 : 4;
    } else if (faster) {
        step = start < 9 ? start + 1 : 6;
    } else {
        step = start > 1 ? start - 1 : 4;
    }
    const int r = sendStep(step, faster);
    // start holds the value before the step, or 5 after a reset, so a refused step is asked for
    // again by the next call.
    if (r < 0)
        step = start;
    return r;
}

int Widget_LocalPlayback_Video::stepSingleFrame()
{
    const int r = sendOperation(QStringLiteral("single frame"));
    if (r == 0) {
        const bool altText = YdPlaybackEnv::instance()->buildOption(PlaybackBuildOption::CustomerProfileA);
        m_speedLabel->setText(altText ? languageText(SingleStepText) : QStringLiteral(">>>"));
        m_playState = 1;
        // After a single frame the next faster or slower step counts from normal speed again;
        // stepSpeed takes up the mark.
        if (isSelected() || m_fisheyeViewCell)
            m_speedStepReset = true;
    }
    return r;
}

int Widget_LocalPlayback_Video::resumeNormalPlay()
{
    if (!m_playing)
        return -1;
    const int r = sendOperation(QStringLiteral("normal"));
    if (r == 0) {
        // Only the mode shown to the operator changes here; m_speed, m_fast and m_slow keep their
        // values.
        m_paused = false;
        m_playState = 2;
        m_speedLabel->clear();
    }
    return r;
}

int Widget_LocalPlayback_Video::setPlayMode(const QString &operation)
{
    if (!m_playing)
        return -1;
    const int r = sendOperation(operation);
    if (r == 0) {
        if (operation == QLatin1String("normal")) {
            m_paused = false;
        } else {
            // Any operation other than "normal" counts as paused, whatever its text. The speed
            // label is left alone, unlike in resumeNormalPlay.
            m_paused = true;
            m_playState = 1;
        }
    }
    return r;
}

void Widget_LocalPlayback_Video::setSyncPlaySpeed(const QString &text)
{
    // Changes the label and sends nothing to the player, for a speed that was set elsewhere for
    // several cells.
    if (m_playing)
        m_speedLabel->setText(text);
}

QString Widget_LocalPlayback_Video::dateTimeText() const { return m_timeLabel->text(); }
QString Widget_LocalPlayback_Video::speedText() const { return m_speedLabel->text(); }
// isHidden asks whether the label itself was hidden. isVisible would also be false while the page
// around it is not on screen.
bool Widget_LocalPlayback_Video::speedLabelShown() const { return !m_speedLabel->isHidden(); }

// ---- sound and fisheye -------------------------------------------------------------------

int Widget_LocalPlayback_Video::openSound()
{
    if (!m_channel || !m_session)
        return -1;
    const int r = local_session_enable_sound(m_loginType, m_session, 1);
    if (r == 0) {
        // The flag and the signal follow the player's answer, so a refused request leaves both as
        // they were.
        m_soundOn = true;
        emit updateVideoSound(true);
    }
    return r;
}

int Widget_LocalPlayback_Video::closeSound()
{
    if (!m_channel || !m_session)
        return -1;
    const int r = local_session_enable_sound(m_loginType, m_session, 0);
    if (r == 0) {
        m_soundOn = false;
        emit updateVideoSound(false);
    }
    return r;
}

int Widget_LocalPlayback_Video::setVolume(int volume)
{
    if (!m_channel || !m_session)
        return -1;
    // Clamped while still signed: 130 becomes 100 and -5 becomes 0, where a plain cast to unsigned
    // would turn -5 into a huge number.
    return local_session_set_volume(m_loginType, m_session, unsigned(qBound(0, volume, 100)));
}

int Widget_LocalPlayback_Video::setFisheyeMode(int mode)
{
    if (!m_session)
        return -1;
    return local_session_fish_set_mode(m_loginType, m_session, unsigned(mode));
}

// ---- seeking -------------------------------------------------------------------------------

int Widget_LocalPlayback_Video::seekToTime(const QTime &t)
{
    // The time has to lie in this cell's row of the time line, so a seek before the files are
    // placed is refused. A played time is needed as well, since t carries no date.
    if (!m_playing || m_playedTime.isEmpty() || !m_timeCtrl || !m_timeCtrl->isTimeInRow(m_index, t))
        return -1;
    if (!m_lastSeek.isEmpty()) {
        const QDateTime last = lpv_parseTime(m_lastSeek);
        // A repeat of the last successful seek, within 1 ms, reports success without asking the
        // player again. m_lastSeek holds whole seconds: after 10:15:30, a request for 10:15:30.000
        // is skipped, one for 10:15:31 is sent.
        if (last.isValid() && qAbs(last.time().msecsTo(t)) <= 1)
            return 0;
    }
    const QDateTime played = lpv_parseTime(m_playedTime);
    if (!played.isValid())
        return -1;
    // The day comes from the played time and the clock time from the request: playing at 09:00:00
    // and asked for 10:15:30, the cell seeks to 10:15:30 of the same day.
    const QString text = formatDateTime(QDateTime(played.date(), t), lpv_kTimeFormat);
    const int r = local_session_seek(m_loginType, m_session, text.toUtf8().constData());
    if (r == 0)
        m_lastSeek = text;
    return r;
}

// ---- pictures and clips ----------------------------------------------------------------------

void Widget_LocalPlayback_Video::capturePicture()
{
    if (!m_session)
        return;
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    // The picture is named after the recorded time in the title, not after the moment of the
    // click. Before the first tick the title holds the idle text, and the current time is used.
    QDateTime time = lpv_parseTime(m_timeLabel->text());
    if (!time.isValid())
        time = QDateTime::currentDateTime();
    LocalFileChannel fc = localFileChannel(m_channel);
    // A device that is found overrides the name and login type in the path data; otherwise the
    // values from localFileChannel stay.
    if (DeviceIteminfo *d = env->deviceOfChannel(m_channel)) {
        fc.deviceName = d->m_name;
        fc.loginType = d->m_loginType;
    }
    const QString path = makeCaptureFilePath(time, fc, localfile::LocalPlaybackCapture, false);
    if (path.isEmpty()) {
        env->showMessage(languageText(SnapshotFailedText), false);
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray json = lpv_compact(QJsonObject{{QStringLiteral("picture name"), path}});
    if (local_session_capture(m_loginType, m_session, json.constData()) == -1) {
        // The player may have begun the file before it failed, so a partial picture is removed.
        QFile::remove(path);
        if (env->showSavePath())
            env->showMessage(languageText(SnapshotFailedText), false);
        return;
    }
    if (m_channel)
        env->snapshotSaved(m_channel, time.date());
    if (env->showSavePath())
        env->showSavedFile(path, true, ToastPictureSaved);
}

void Widget_LocalPlayback_Video::toggleClipRecord()
{
    // One method both starts and stops a clip, choosing by m_recording. stopPlay and stopExtras
    // call it when a clip is running, so there it always takes the stopping branch.
    if (!m_session)
        return;
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    QDateTime played;
    {
        // Read afresh because the title can be up to a second old. This time is what the
        // environment is told for the start and the end of the clip.
        char buffer[64] = {};
        if (local_session_get_played_time(m_loginType, m_session, buffer, int(sizeof buffer) - 1) >= 0)
            played = lpv_parseTime(QString::fromLatin1(buffer, int(qstrnlen(buffer, sizeof buffer))));
        if (!played.isValid())
            played = QDateTime::currentDateTime();
    }
    if (m_recording) {
        const int r = local_session_stop_record(m_loginType, m_session);
        if (m_channel)
            env->recordingFinished(m_channel, played);
        if (r == -1) {
            // A clip the player could not finish is removed with its picture, so that no broken
            // pair stays on the disk.
            QFile::remove(m_clipPicture);
            QFile::remove(m_clipVideo);
            if (env->showSavePath())
                env->showMessage(languageText(RecordStopFailedText), false);
        } else if (env->showSavePath()) {
            env->showSavedFile(m_clipVideo, true, ToastVideoSaved);
        }
        // Cleared even when the stop failed, since the files are gone by then and a further call
        // has to start a new clip.
        m_recording = false;
        emit updateVideoRecord(false);
        return;
    }
    QDateTime time = lpv_parseTime(m_timeLabel->text());
    if (!time.isValid())
        time = played;
    const QString video = env->recordFilePath(time, m_channel);
    // The picture lies beside the clip under the same name: a/b.mp4 gives a/b.png. A path without
    // a dot just gets .png added.
    const int dot = video.lastIndexOf(QLatin1Char('.'));
    const QString picture = (dot > 0 ? video.left(dot) : video) + QStringLiteral(".png");
    QDir().mkpath(QFileInfo(video).absolutePath());
    const QByteArray json = lpv_compact(QJsonObject{{QStringLiteral("file name"), video},
                                                {QStringLiteral("picture name"), picture},
                                                {QStringLiteral("max single file size"), env->recordFileSizeMb()}});
    // Kept in members because the stopping branch, in a later call, needs both paths to show or
    // remove the files.
    m_clipVideo = video;
    m_clipPicture = picture;
    const int r = local_session_start_record(m_loginType, m_session, json.constData());
    if (r == -1) {
        m_recording = false;
        if (env->showSavePath())
            env->showMessage(languageText(RecordStartFailedText), false);
    } else {
        if (m_channel)
            env->recordingStarted(m_channel, video, played);
        m_recording = true;
        if (env->showSavePath())
            env->showMessage(languageText(RecordStartedText), true);
    }
    // Sent after a refused start too, with false, so a control that already shows recording learns
    // the true state.
    emit updateVideoRecord(m_recording);
}

// ---- digital zoom and the fisheye mouse ---------------------------------------------------------

void Widget_LocalPlayback_Video::toggleDigitalZoom()
{
    // Zoom and fisheye control read the same mouse events, so switching zoom on ends fisheye
    // control. Switching it off shows the whole picture again, which needs an open session;
    // stopPlay therefore does it before the close.
    if (!m_zoom) {
        m_zoom = true;
        fisheyeMouse = false;
        m_video->setCursor(QCursor(QPixmap(imagePath(QStringLiteral("preview/zoom_mouse_icon")))));
    } else {
        m_zoom = false;
        m_pressPoint = m_lastPoint = QPoint();
        m_selection = m_zoomRect = QRect();
        setViewArea(QRect());
        m_video->unsetCursor();
    }
    publishDrawState();
}

void Widget_LocalPlayback_Video::setViewArea(const QRect &r)
{
    if (!m_session)
        return;
    // A width or height of 0 is taken as 1 to keep the divisions below defined.
    const float w = float(qMax(1, m_video->width())), h = float(qMax(1, m_video->height()));
    // An empty rectangle (its corners -1) stands for the whole picture.
    auto frac = [](int v, float size) { return v == -1 ? 1.0f : float(v) / size; };
    float area[4] = {0.f, 0.f, 1.f, 1.f};
    // The corners are sent as fractions of the video widget. On 400 by 200, a rectangle at 100, 50
    // of size 200 by 100 has right 299 and bottom 149 and gives 0.25, 0.25, 0.7475, 0.745. An
    // empty rectangle keeps the default, the whole picture.
    if (!r.isEmpty()) {
        area[0] = frac(r.left(), w);
        area[1] = frac(r.top(), h);
        area[2] = frac(r.right(), w);
        area[3] = frac(r.bottom(), h);
    }
    local_session_adjust_view_area(m_loginType, m_session, area);
}

void Widget_LocalPlayback_Video::handleZoomMouse(QEvent *event)
{
    // Read as a mouse event only in the cases of mouse events: others pass
    // through here too.
    const auto mousePos = [event] { return static_cast<QMouseEvent *>(event)->pos(); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_pressPoint = m_lastPoint = mousePos();
        m_dragging = true;
        break;
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        const QPoint p = mousePos();
        // Both directions need at least 4 pixels, so a purely level or upright drag makes no
        // selection.
        if (qAbs(p.x() - m_pressPoint.x()) < 4 || qAbs(p.y() - m_pressPoint.y()) < 4)
            break;
        // Moves of 2 pixels or less since the last taken point are skipped, which spares the lock
        // and a redraw of nearly the same frame.
        if (qAbs(p.x() - m_lastPoint.x()) > 2 || qAbs(p.y() - m_lastPoint.y()) >= 3) {
            m_lastPoint = p;
            // Normalized so that a drag up or to the left also gives a rectangle with positive
            // size.
            m_selection = QRect(m_pressPoint, p).normalized();
            publishDrawState();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        // No drag got past the thresholds above, so the release counts as a click and returns to
        // the whole picture.
        if (m_lastPoint == m_pressPoint) {
            m_selection = m_zoomRect = QRect();
            setViewArea(QRect());
            publishDrawState();
            break;
        }
        if (m_selection.isEmpty()) {
            m_zoomRect = QRect();
        } else if (m_zoomRect.isNull()) {
            // The first zoom starts from the whole picture, where widget pixels and picture
            // coordinates agree, so the selection is used as it is.
            m_zoomRect = m_selection;
        } else {
            // A further selection lies on an enlarged picture and is mapped back into the part now
            // shown. On 400 by 200 with 100, 50, 200 by 100 shown, the scale is 0.5, and a
            // selection at 200, 100 of 100 by 50 becomes 200, 100 of 50 by 25.
            const double sx = double(m_zoomRect.width()) / qMax(1, m_video->width());
            const double sy = double(m_zoomRect.height()) / qMax(1, m_video->height());
            const QRect mapped(int(m_selection.left() * sx) + m_zoomRect.left(),
                               int(m_selection.top() * sy) + m_zoomRect.top(), int(m_selection.width() * sx),
                               int(m_selection.height() * sy));
            // Below 10 pixels either way the earlier zoom stays, which bounds how far repeated
            // selections can enlarge.
            if (mapped.width() >= 10 && mapped.height() >= 10)
                m_zoomRect = mapped;
        }
        setViewArea(m_zoomRect);
        // Once cleared and published, the red frame is no longer drawn.
        m_selection = QRect();
        publishDrawState();
        break;
    default:
        break;
    }
}

void Widget_LocalPlayback_Video::sendFisheyeMouse(const QPoint &p, const char *flag, int delta, bool withDelta)
{
    if (!m_session)
        return;
    // The position goes as a fraction of the video widget, so x 100 on a width of 400 is sent as
    // 0.25. The delta is added for the wheel alone.
    QJsonObject o{{QStringLiteral("mouse x"), double(float(p.x()) / float(qMax(1, m_video->width())))},
                  {QStringLiteral("mouse y"), double(float(p.y()) / float(qMax(1, m_video->height())))},
                  {QStringLiteral("mouse flag"), QString::fromLatin1(flag)}};
    if (withDelta)
        o.insert(QStringLiteral("mouse delta"), delta);
    local_session_fish_control(m_loginType, m_session, lpv_compact(o).constData());
}

void Widget_LocalPlayback_Video::handleFisheyeMouse(QEvent *event)
{
    // Press and move keep m_lastPoint up to date; release, double click and wheel reuse it instead
    // of their own position.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        m_pressPoint = m_lastPoint = me->pos();
        sendFisheyeMouse(m_lastPoint, "mouse lbutton down");
        break;
    }
    case QEvent::MouseButtonRelease:
        // The player knows the release as "mouse lbutton up".
        sendFisheyeMouse(m_lastPoint, "mouse lbutton up");
        break;
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton)
            sendFisheyeMouse(m_lastPoint, "mouse lbutton dbclick");
        else if (me->button() == Qt::RightButton)
            sendFisheyeMouse(m_lastPoint, "mouse rbutton dbclick");
        break;
    }
    case QEvent::MouseMove:
        m_lastPoint = static_cast<QMouseEvent *>(event)->pos();
        sendFisheyeMouse(m_lastPoint, "mouse move");
        break;
    case QEvent::Wheel:
        sendFisheyeMouse(m_lastPoint, "mouse wheel", static_cast<QWheelEvent *>(event)->angleDelta().y(), true);
        break;
    default:
        break;
    }
}

bool Widget_LocalPlayback_Video::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_video) {
        if (event->type() == QEvent::MouseButtonDblClick)
            emit mouseDoubleClickSignal();
        // Zoom outranks fisheye control, so an event drives one of them at most. The event is not
        // consumed: the base class call below lets it go on to the video widget.
        if (m_zoom)
            handleZoomMouse(event);
        else if (fisheyeMouse)
            handleFisheyeMouse(event);
        // The draw callback scales the selection by the published size, so a resize has to be
        // published as well.
        if (event->type() == QEvent::Resize)
            publishDrawState();
    }
    return QFrame::eventFilter(watched, event);
}

// ---- the current cell ----------------------------------------------------------------------------

bool Widget_LocalPlayback_Video::isSelected() const { return m_holder && m_holder->m_curWnd == this; }

void Widget_LocalPlayback_Video::setBorder(bool current)
{
    setStyleSheet(QLatin1String(current ? lpv_kCurrentBorder : lpv_kNormalBorder));
}

void Widget_LocalPlayback_Video::setSelected(bool select)
{
    // The fisheye view's cell stands outside the page's selection, and a cell that is current
    // already sends no signals again.
    if (m_fisheyeViewCell || !m_holder || isSelected())
        return;
    // The cell giving up its place loses its orange border and its sound.
    if (Widget_LocalPlayback_Video *previous = m_holder->m_curWnd) {
        previous->setBorder(false);
        if (previous->m_soundOn)
            previous->closeSound();
    }
    if (select) {
        setBorder(true);
        // Set before the signals, so a slot that calls isSelected already sees this cell as the
        // current one.
        m_holder->m_curWnd = this;
        emit curIndexChanged(m_index);
        // Lets a speed display switch to the speed of the newly chosen cell.
        emit updateVideoSpeed(uchar(m_speed));
    } else {
        m_holder->m_curWnd = nullptr;
    }
}

void Widget_LocalPlayback_Video::mousePressEvent(QMouseEvent *event)
{
    setSelected(true);
    if (event->button() == Qt::LeftButton) {
        // Just notes where a drag could start; mouseMoveEvent decides whether it becomes one.
        m_dragPress = event->pos();
        m_leftPressed = true;
    }
    QFrame::mousePressEvent(event);
}

// ---- drag and drop ---------------------------------------------------------------------------------

void Widget_LocalPlayback_Video::mouseMoveEvent(QMouseEvent *event)
{
    // While zoom or fisheye control is on, dragging has its own meaning, so the cell is not
    // dragged out. The distance keeps a slightly shaky click from turning into a drag.
    if (m_leftPressed && (event->buttons() & Qt::LeftButton) && !m_zoom && !fisheyeMouse &&
        (event->pos() - m_dragPress).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag, because the drag takes over the mouse and the later moves must
        // not start a second one.
        m_leftPressed = false;
        startDragOut();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

QByteArray Widget_LocalPlayback_Video::dragData() const
{
    // The drag names this cell by its id among the cells of its page; no
    // address travels in drag data.
    QByteArray bytes(8, '\0');
    // The eight bytes are in the machine's own order; dropCell copies them back the same way in
    // the same process.
    std::memcpy(bytes.data(), &m_cellId, 8);
    return bytes;
}

void Widget_LocalPlayback_Video::startDragOut()
{
    // The drag takes over the mime data and Qt deletes the drag itself, so neither is deleted
    // here.
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(kCellDragMime), dragData());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QPixmap icon(imagePath(QStringLiteral("preview/ChannelTree")));
    if (!icon.isNull())
        drag->setPixmap(icon.scaledToHeight(30));
    drag->setHotSpot(QPoint(20, 13));
    // Does not return until the drag is over, so the dropEvent of the target cell runs inside this
    // call.
    drag->exec(Qt::MoveAction);
}

void Widget_LocalPlayback_Video::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *m = event->mimeData();
    if (m->hasFormat(QLatin1String(kCellDragMime)) || m->hasFormat(QLatin1String(kTreeDragMime))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void Widget_LocalPlayback_Video::dragMoveEvent(QDragMoveEvent *event)
{
    // Qt asks again on each move over the cell, so the test of dragEnterEvent is repeated here;
    // ignoring the event would refuse the drop.
    const QMimeData *m = event->mimeData();
    if (m->hasFormat(QLatin1String(kCellDragMime)) || m->hasFormat(QLatin1String(kTreeDragMime))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void Widget_LocalPlayback_Video::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data->hasFormat(QLatin1String(kCellDragMime))) {
        // Tested before the tree format and without regard to m_playing: cells can trade places
        // while they play.
        if (!dropCell(event->source(), data->data(QLatin1String(kCellDragMime)))) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    // The source is null when the drag comes from another application, and a playing cell takes no
    // new channel.
    if (!data->hasFormat(QLatin1String(kTreeDragMime)) || !event->source() || m_playing) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    dropFromTree(event->source(), data);
}

bool Widget_LocalPlayback_Video::dropCell(QObject *source, const QByteArray &bytes)
{
    // The id names a cell of this page only, and that cell must be the
    // drag's source: ids from elsewhere, or carried by another widget, name
    // nothing.
    Widget_LocalPlayback_Video *cell = nullptr;
    // The size is checked first because the copy reads exactly eight bytes.
    if (bytes.size() == 8) {
        quint64 id = 0;
        std::memcpy(&id, bytes.constData(), 8);
        // value returns a copy and, unlike the index operator, adds no entry for a holder that is
        // not in the table.
        for (Widget_LocalPlayback_Video *c : lpv_holderCells().value(m_holder))
            if (c->m_cellId == id)
                cell = c;
    }
    if (!cell || source != cell)
        return false;
    // Dropping a cell on itself is accepted but changes nothing, so no signal is sent.
    if (cell != this)
        emit changeFramPosition(cell, this);
    return true;
}

void Widget_LocalPlayback_Video::dropFromTree(QObject *source, const QMimeData *mime)
{
    // The drag names the item by its tree level and id, looked up in the
    // tree the drag came from, never taken as an address.
    auto *view = qobject_cast<QAbstractItemView *>(source);
    TreeDragPayload payload;
    // An item id of 0 names nothing, and a source that is no item view has no tree to look in.
    if (!view || !TreeDragPayload::fromMimeData(mime, payload) || !payload.itemId)
        return;
    const QAbstractItemModel *model = view->model();
    // The view may show the tree through one or more sorting or filtering models; the ids are
    // known to the tree model underneath.
    while (auto *proxy = qobject_cast<const QAbstractProxyModel *>(model))
        model = proxy->sourceModel();
    auto *tree = const_cast<ydTreeModel *>(qobject_cast<const ydTreeModel *>(model));
    if (!tree)
        return;
    const int level = payload.level;
    const quint64 id = payload.itemId;
    // Level 3 is a single channel, searched and played in this cell; level 2 is a device group,
    // passed on whole through openDragDev.
    if (level == 3) {
        ydChannelData *channel = tree->findChannelById(id, 3);
        if (!channel)
            return;
        setSelected(true);
        // The channel this cell held before loses its tick, value 0 under role 366, so that the
        // tree's ticks go on matching the cells. The same channel dropped again keeps it.
        if (m_channel && m_channel != channel) {
            const QModelIndex old = tree->indexOfItem(m_channel);
            if (old.isValid())
                tree->setData(old, 0, 366);
        }
        // A channel ticked already keeps its one place in the tree's ticked
        // list, which the day search reads channel by channel into cells.
        const QModelIndex now = tree->indexOfItem(channel);
        if (now.isValid() && channel->checkState(366) != 2)
            tree->setData(now, 2, 366);
        emit dragSearhRequest(channel, m_index);
        // After the request: the search clears what the cell held before,
        // this mark included.
        m_files.setDragSearchPending(true);
    } else if (level == 2) {
        if (ydGroupData *group = tree->findGroup(id))
            emit openDragDev(group);
    }
}

// ---- the fisheye view --------------------------------------------------------------------------------

void Widget_LocalPlayback_Video::stopForFisheye()
{
    m_stoppedForFisheye = true;
    // Read before stopPlay, which puts the idle text back into the title.
    m_resumeTime = m_timeLabel->text();
    stopPlay();
}

void Widget_LocalPlayback_Video::resumeSteps()
{
    // When the open fails, m_session stays null and the steps below do nothing. An idle resume
    // time means that nothing was playing, so there is no place to seek to.
    openLocalPlayback(0);
    if (soundWanted && m_channel)
        openSound();
    if (m_session && !m_resumeTime.isEmpty() && m_resumeTime != lpv_kIdleTime) {
        // The played time is read first, so that the seek knows the day.
        onPlayTimeTick();
        // The player may have no time to give right after the open. The resume time then supplies
        // the day, without which seekToTime would refuse.
        if (m_playedTime.isEmpty())
            m_playedTime = m_resumeTime;
        const QDateTime t = lpv_parseTime(m_resumeTime);
        if (t.isValid())
            seekToTime(t.time());
    }
}

void Widget_LocalPlayback_Video::resumeAfterFisheye()
{
    if (!m_stoppedForFisheye)
        return;
    // Cleared first, so a second call without a new stopForFisheye does nothing.
    m_stoppedForFisheye = false;
    resumeSteps();
}

void Widget_LocalPlayback_Video::playFisheyeFiles(const QList<YdLocalRecordFileInfo *> &files)
{
    // The view's cell plays copies: the page's cell keeps its own list.
    QList<YdLocalRecordFileInfo *> copies;
    for (const YdLocalRecordFileInfo *f : files)
        copies << new YdLocalRecordFileInfo(*f);
    m_files.clearFiles();
    m_files.addFoundFiles(copies);
    // Nothing in this class takes the mark back. Such a cell cannot be selected, keeps its fisheye
    // mouse mode through a stop and reports speeds without being current.
    m_fisheyeViewCell = true;
    m_stoppedForFisheye = false;
    // Playing starts once the files are on the time line, where the seek
    // to the resume time looks for them.
    m_resumeWhenPlaced = true;
    // The waiting flag is set before this call because the report that placing is done could come
    // while it still runs.
    m_files.resetTimeCtrlBarRespone();
}

void Widget_LocalPlayback_Video::setControlBarShown(bool shown, int height)
{
    // Stores the wish alone; nothing is shown or moved here.
    m_barShown = shown;
    m_barHeight = height;
}

// ---- device logout and the player's thread -------------------------------------------------------------

void Widget_LocalPlayback_Video::stopLocalPlayBackStream(quint64 deviceId, qint32 channel)
{
    // Signals of a device the cell has since left still arrive and are dropped here.
    if (!m_channel || quint64(m_channel->deviceId()) != deviceId)
        return;
    // A channel of -1 means the whole device. A logout of device 7 with -1 stops this cell for any
    // channel of it, one with channel 2 stops it just when it plays index 2.
    if (channel != -1 && m_channel->channelIndex() != channel)
        return;
    stopPlay();
    m_files.dropPlacement();
}

void Widget_LocalPlayback_Video::publishDrawState()
{
    // The fields are written under one lock, so the player's thread cannot pair a new selection
    // with an old size. A missing video widget gives size 0, with which drawCallback draws
    // nothing.
    std::lock_guard<std::mutex> g(m_drawLock);
    m_draw.session = m_session;
    m_draw.loginType = m_loginType;
    m_draw.zoom = m_zoom;
    m_draw.selection = m_selection;
    m_draw.width = m_video ? m_video->width() : 0;
    m_draw.height = m_video ? m_video->height() : 0;
}

quint64 Widget_LocalPlayback_Video::drawCallbacksReached() { return lpv_g_drawReached.load(); }

void Widget_LocalPlayback_Video::drawCallback(const YdPlayDrawInfo *info, void *context)
{
    // The cell is reached only while the session's context is registered,
    // under the registry's lock: a stopped or deleted cell has closed its
    // session, which took the context out first.
    local_session_with_user(
        context,
        [](void *user, void *arg) {
            // The lambda captures nothing, so the cell comes in as user, the pointer given as
            // param.user at the open, and the frame as arg.
            auto *self = static_cast<Widget_LocalPlayback_Video *>(user);
            const auto *frame = static_cast<const YdPlayDrawInfo *>(arg);
            ++lpv_g_drawReached;
            DrawState s;
            {
                // The lock covers the copy alone; drawing and emitting run without it, so
                // publishDrawState waits for a moment at most.
                std::lock_guard<std::mutex> g(self->m_drawLock);
                s = self->m_draw;
            }
            if (s.session && s.zoom && !s.selection.isEmpty() && s.width > 0 && s.height > 0) {
                // Fractions of the published widget size, as in setViewArea: left 100 on a width
                // of 400 gives 0.25. The size test above also guards this division.
                const float rect4[4] = {float(s.selection.left()) / s.width, float(s.selection.top()) / s.height,
                                        float(s.selection.right()) / s.width, float(s.selection.bottom()) / s.height};
                ydDrawColor red;
                red.rgb[0] = 1.0f;
                local_session_draw_rect(s.loginType, s.session, red, rect4, 1);
            }
            // Zero means that the frame carries no message. This still runs on the player's
            // thread, so the handling is left to the slot.
            if (frame && frame->message)
                emit self->sendlocalplaymsgsig(frame->message);
        },
        const_cast<YdPlayDrawInfo *>(info));
}

void Widget_LocalPlayback_Video::recvlocalplaymsgsig(uchar msg)
{
    // The signal was queued, so the session may have been closed before it arrives. Messages other
    // than 2 ask for nothing here.
    if (msg != 2 || !m_session)
        return;
    qDebug() << "Widget_LocalPlayback_Video resetres:" << local_session_reset_play(m_loginType, m_session);
}
