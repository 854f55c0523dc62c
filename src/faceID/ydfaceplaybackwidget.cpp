#include "ydfaceplaybackwidget.h"

#include "date_text.h"
#include "drawcallbackguard.h"

#include "alarmprocesswidgets.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "json_document.h"
#include "language_text.h"
#include "model_settings.h"
#include "playbackenv.h"
#include "playbackrecords.h"
#include "playbacksurface.h"
#include "previewalarmsound.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "ydplay.h"
#include "ydvolumewidget.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

constexpr int kFaceTipPlay = 190;
constexpr int kFaceTipPause = 175;
constexpr int kFaceTipStop = 266;
constexpr int kFaceTipSingle = 244;
constexpr int kFaceTipSound = 253;
constexpr int kFaceTipFullScreen = 99;
constexpr int kFaceTextSingleFrame = 244;
constexpr int kFaceToastNoRecord = 151;
constexpr int kFaceToastNoAuthority = 180;
constexpr int kFaceToastTooManyPlaybacks = 282;
constexpr int kFaceToastOpenFailed = 895;
constexpr int kFaceToastNoPlaybackRight = 252;
constexpr int kFaceToastRelayLimit = 907;
constexpr int kFaceToastDevicePlayback = 1038;
constexpr qint64 kFaceAllRecordTypes = 4294967295LL;
// An event is played with this much video on each side of it.
constexpr int kFaceEventPaddingSecs = 5;
// Playback over the P2P service's relay is limited for the maker's own
// P2P ids (shorter than this, prefix below).
constexpr int kFaceRelayLimitMs = 300000;
constexpr int kFaceRelayIdMaxLength = 20;
const QString kFaceRelayIdPrefix = QStringLiteral("YDV");
// Message byte of the player's callback that asks for a player reset.
constexpr uchar kFaceResetMessage = 2;
// The device record's port type of a recorder reachable only through the SDK.
constexpr int kFacePortTunnelOnly = 2;

const QString kFaceTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kFaceNoTime = QStringLiteral("00:00:00");
const QString kFaceImageVolume = QStringLiteral("playback/Controlbar_volume");
const QString kFaceImageMute = QStringLiteral("playback/Controlbar_mute");

// The map's form keeps its range as UTC and the device's texts are read as
// UTC there; the event form writes its window as given and reads the
// device's texts as local time.
QDateTime face_fromDeviceText(const QString &text, Qt::TimeSpec spec)
{
    // Read by its fields, a device text of an hour the local clock skips is
    // a time like any other.
    if (spec == Qt::UTC)
        return parseDeviceClock(text.trimmed(), kFaceTimeFormat);
    return parseDateTime(text.trimmed(), kFaceTimeFormat);
}

using FaceDrawGuard = DrawCallbackGuard<YdFacePlaybackWidget>;

quintptr face_g_nextSerial = 1;

// The search and the playback name the same records: channel, record types,
// stream and time range.
QJsonObject rangeRequest(const YdFacePlaybackWidget::RequestOptions &o)
{
    QJsonObject request;
    request[QStringLiteral("channel")] = o.channel;
    request[QStringLiteral("record type")] = kFaceAllRecordTypes;
    request[QStringLiteral("record type ex")] = QJsonArray{kFaceAllRecordTypes};
    request[QStringLiteral("stream type")] = o.subStream ? QStringLiteral("sub stream") : QStringLiteral("main stream");
    request[QStringLiteral("begin time")] = o.begin;
    request[QStringLiteral("end time")] = o.end;
    return request;
}

} // namespace

YdFacePlaybackWidget::YdFacePlaybackWidget(QWidget *parent) : YdEventPlaybackPane(parent)
{
    setObjectName(QStringLiteral("YdFacePlaybackWidget"));
    resize(400, 232);
    auto *v = new QVBoxLayout(this);
    v->setObjectName(QStringLiteral("verticalLayout_2"));
    v->setSpacing(0);
    v->setContentsMargins(0, 0, 0, 0);

    m_inner = new QWidget(this);
    m_inner->setObjectName(QStringLiteral("widget"));
    auto *inner = new QVBoxLayout(m_inner);
    inner->setObjectName(QStringLiteral("verticalLayout"));
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    m_pic = new YdFacePicWidget(m_inner);
    m_pic->setObjectName(QStringLiteral("m_pWidgetPic"));
    m_pic->setPlayMark(true);
    m_pic->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pic->installEventFilter(this);
    m_surface = new Widget_Video(m_inner);
    m_surface->setObjectName(QStringLiteral("m_pWidgetVideo"));
    m_surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_surface->hide();
    inner->addWidget(m_pic);
    inner->addWidget(m_surface);
    v->addWidget(m_inner, 1);

    m_controlBar = new QFrame(this);
    m_controlBar->setObjectName(QStringLiteral("m_pFrameCtrFacePB"));
    auto *outer = new QHBoxLayout(m_controlBar);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *h = new QHBoxLayout;
    h->setObjectName(QStringLiteral("horizontalLayout"));
    h->setSpacing(4);
    outer->addLayout(h);
    auto button = [this](const char *name, const QString &image, int tip) {
        auto *b = new YdClientSvgPushBtn(m_controlBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(24, 24);
        b->setIconSize(QSize(24, 24));
        b->setImage(imagePath(image), QString(), 4, 2);
        b->setToolTip(languageText(tip));
        b->setEnabled(false);
        return b;
    };
    m_btnPlay = button("m_pBtnPlay", QStringLiteral("playback/Controlbar_play"), kFaceTipPlay);
    m_btnPause = button("m_pBtnPause", QStringLiteral("playback/Controlbar_pause"), kFaceTipPause);
    m_btnStop = button("m_pBtnStop", QStringLiteral("playback/Controlbar_stop"), kFaceTipStop);
    m_btnSingle = button("m_pBtnSingle", QStringLiteral("playback/Controlbar_single"), kFaceTipSingle);
    m_btnSound = button("m_pBtnSound", kFaceImageMute, kFaceTipSound);
    m_soundImage = kFaceImageMute;
    m_btnFullScreen = button("m_pBtnFullScreen", QStringLiteral("playback/Controlbar_fullScreen"), kFaceTipFullScreen);
    m_labSpacer = new QLabel(m_controlBar);
    m_labSpacer->setObjectName(QStringLiteral("label"));
    m_labSpacer->setMinimumWidth(10);
    m_labSpeed = new QLabel(m_controlBar);
    m_labSpeed->setObjectName(QStringLiteral("m_pLabSpeed"));
    m_labSpeed->setMinimumHeight(30);
    // The style sheet colours the play-mode text by this name.
    m_labSpeed->setObjectName(QStringLiteral("faceCtrSpeed"));
    m_labBegin = new QLabel(kFaceNoTime, m_controlBar);
    m_labBegin->setObjectName(QStringLiteral("m_LabBeginTime"));
    m_labEnd = new QLabel(kFaceNoTime, m_controlBar);
    m_labEnd->setObjectName(QStringLiteral("m_LabEndTime"));
    h->addWidget(m_btnPlay);
    h->addWidget(m_btnPause);
    h->addWidget(m_btnStop);
    h->addWidget(m_btnSingle);
    h->addWidget(m_labSpacer);
    h->addWidget(m_labSpeed);
    h->addStretch(1);
    h->addWidget(m_labBegin);
    h->addWidget(m_labEnd);
    h->addWidget(m_btnSound);
    h->addWidget(m_btnFullScreen);
    v->addWidget(m_controlBar);

    m_volume = new YdVolumeWidget(this);
    m_volume->setWindowFlags(Qt::Popup);
    m_volume->setWidgetType(YdVolumeWidget::Sound);
    m_volume->hide();

    m_streamTimer.setSingleShot(true);
    m_streamTimer.setInterval(kFaceRelayLimitMs);
    connect(&m_streamTimer, &QTimer::timeout, this, &YdFacePlaybackWidget::streamLimitReached);

    connect(m_btnPlay, &QPushButton::clicked, this, &YdFacePlaybackWidget::OnPlayBtnClick);
    connect(m_btnPause, &QPushButton::clicked, this, &YdFacePlaybackWidget::OnPauseBtnClick);
    connect(m_btnStop, &QPushButton::clicked, this, &YdFacePlaybackWidget::OnStopBtnClick);
    connect(m_btnSingle, &QPushButton::clicked, this, &YdFacePlaybackWidget::OnSingleBtnClick);
    connect(m_btnSound, &QPushButton::clicked, this, &YdFacePlaybackWidget::OnSoundBtnClick);
    connect(m_btnFullScreen, &QPushButton::clicked, this, &YdFacePlaybackWidget::OnFullScreenReq);
    connect(m_volume, &YdVolumeWidget::SoundControlReq, this, &YdFacePlaybackWidget::setSoundResp);
    connect(m_volume, &YdVolumeWidget::setVolumeReq, this, &YdFacePlaybackWidget::setVolumeResp);
    connect(this, &YdFacePlaybackWidget::openOrCloseSoundSig, m_volume, &YdVolumeWidget::openOrCloseSound);
    connect(m_volume, &YdVolumeWidget::volumepageclose, this, [this] {
        // A click on the sound button itself closes the pop-up through the
        // button; any other click outside only ends its open mark.
        const QRect r(m_btnSound->mapToGlobal(QPoint(0, 0)), m_btnSound->size());
        if (!r.contains(QCursor::pos()))
            m_volumeShown = false;
    });
    // The player's callback runs on its own thread: its byte crosses by the queue.
    connect(this, &YdFacePlaybackWidget::sendfacevideomsg, this, &YdFacePlaybackWidget::recvfacevideomsg,
            Qt::UniqueConnection);
}

YdFacePlaybackWidget::~YdFacePlaybackWidget()
{
    disconnect(m_logoutLink);
    m_streamTimer.stop();
    stopSearches();
    if (m_playID) {
        FaceDrawGuard::release(this);
        if (ydDev *dev = deviceObject())
            dev->closeRemotePlayback(m_playID);
        // The log holds a stop for every start, also when the pane's window closes mid-play.
        if (m_channel)
            YdPlaybackEnv::instance()->logPlayback(m_channel, true, false);
        m_playID = nullptr;
    }
}

DeviceIteminfo *YdFacePlaybackWidget::deviceRecord() const
{
    return m_channel ? YdPlaybackEnv::instance()->deviceOfChannel(m_channel) : nullptr;
}

ydDev *YdFacePlaybackWidget::deviceObject() const
{
    DeviceIteminfo *device = deviceRecord();
    return device ? device->connection() : nullptr;
}

void YdFacePlaybackWidget::setChannel(ydChannelData *channel)
{
    // A clip of the event before is closed on its own channel's device while
    // that channel is still the pane's; afterwards its session could only be
    // closed on the new channel's device, or on none.
    if (m_playID || m_playing)
        OnStopBtnClick();
    disconnect(m_logoutLink);
    m_logoutLink = QMetaObject::Connection();
    // A search of the range before would play its records over this one:
    // it is let go, and its late rows are dropped by their serial.
    stopSearches();
    m_records.clear();
    // What the search let go found is no record of the new window.
    m_recordFound = false;
    m_channel = channel;
    if (DeviceIteminfo *device = deviceRecord())
        m_logoutLink = connect(device, &DeviceIteminfo::DevLogout, this, &YdFacePlaybackWidget::stopPlayBackStream);
    const bool has = !m_channel.isNull();
    m_btnPlay->setEnabled(has);
    m_btnFullScreen->setEnabled(has);
}

void YdFacePlaybackWidget::setPlaybackInfo(ydChannelData *channel, const QDateTime &start, const QDateTime &end,
                                           const QByteArray &snapshot)
{
    m_pic->setPicData(snapshot);
    m_clipToRecords = false;
    m_extraPicture = QImage();
    m_begin = start.isValid() ? start.addSecs(-kFaceEventPaddingSecs) : QDateTime();
    m_end = end.isValid() ? end.addSecs(kFaceEventPaddingSecs) : QDateTime();
    setChannel(channel);
}

void YdFacePlaybackWidget::setPlaybackInfo(ydChannelData *channel, const QDateTime &begin, const QDateTime &end,
                                           const QImage &extraPicture)
{
    m_clipToRecords = true;
    m_extraPicture = extraPicture;
    m_begin = begin.isValid() ? begin.toUTC() : QDateTime();
    m_end = end.isValid() ? end.toUTC() : QDateTime();
    setChannel(channel);
}

void YdFacePlaybackWidget::stopPlayBackStream(qulonglong devId, int chno)
{
    DeviceIteminfo *device = deviceRecord();
    if (!device || qulonglong(device->m_id) != devId)
        return;
    if (chno != -1 && chno != m_channel->channelIndex())
        return;
    OnStopBtnClick();
}

void YdFacePlaybackWidget::setControlsVisible(bool visible)
{
    m_controlBar->setVisible(visible);
    for (QWidget *w : {m_inner, static_cast<QWidget *>(m_surface), static_cast<QWidget *>(m_pic),
                       static_cast<QWidget *>(m_labBegin), static_cast<QWidget *>(m_labEnd)}) {
        w->setMouseTracking(!visible);
        w->setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    }
}

// ---- the requests ------------------------------------------------------------------

QJsonObject YdFacePlaybackWidget::searchRequest(const RequestOptions &o)
{
    QJsonObject request = rangeRequest(o);
    if (!o.tunnelOnly) {
        request[QStringLiteral("fusion type")] = 1;
        request[QStringLiteral("record type arr")] = QJsonArray{QStringLiteral("all")};
    }
    if (o.detailInfo)
        request[QStringLiteral("detail info")] = true;
    return request;
}

QJsonObject YdFacePlaybackWidget::playbackRequest(const RequestOptions &o)
{
    QJsonObject request = rangeRequest(o);
    // Not synchronised with other windows; the SDK takes this switch as a boolean.
    request[QStringLiteral("sync play")] = false;
    request[QStringLiteral("strategy")] = o.strategy;
    return request;
}

YdFacePlaybackWidget::RequestOptions YdFacePlaybackWidget::requestOptions(DeviceIteminfo *device) const
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    RequestOptions o;
    o.channel = m_channel ? m_channel->channelIndex() : 0;
    o.begin = formatDateTime(m_begin, kFaceTimeFormat);
    o.end = formatDateTime(m_end, kFaceTimeFormat);
    const Model_Settings *settings = Model_Settings::instance();
    // The customers without attendance play AI events from the sub stream,
    // on a device that asks for it.
    o.subStream = device && settings && settings->noAttendanceTabFlag && device->m_aiPlaybackStreamType != 0;
    o.tunnelOnly = device && device->m_portType == kFacePortTunnelOnly;
    o.detailInfo = device && device->paramWrap() && device->paramWrap()->supportNewRecordDetail();
    // The build's two play-strategy switches; the amber look plays by the second.
    if (env->buildOption(PlaybackBuildOption::CustomerProfileC))
        o.strategy = 1;
    else if ((settings && settings->amberLook) || env->buildOption(PlaybackBuildOption::CustomerProfileF))
        o.strategy = 2;
    return o;
}

// ---- search ------------------------------------------------------------------------

void YdFacePlaybackWidget::OnPlayBtnClick()
{
    if (!m_channel)
        return;
    if (m_playing) {
        // Paused or in single frame: the open session goes on, no new search.
        searchRecFile();
        return;
    }
    DeviceIteminfo *device = deviceRecord();
    ydDev *dev = device ? device->connection() : nullptr;
    void *handle = nullptr;
    quintptr serial = 0;
    if (dev && m_begin.isValid() && m_end.isValid() && m_begin < m_end) {
        m_records.clear();
        ydTaskParam task;
        task.receiver = this;
        serial = face_g_nextSerial++;
        task.user = reinterpret_cast<void *>(serial);
        task.json = QJsonDocument(searchRequest(requestOptions(device))).toJson(QJsonDocument::Compact);
        handle = dev->searchRecordByDay(task);
    }
    if (!handle) {
        // An unreachable device or an empty range has nothing to play either.
        YdPlaybackEnv::instance()->showMessage(languageText(kFaceToastNoRecord), false);
        emit NoVideoFileSignal();
        return;
    }
    m_searches.insert(serial, Search{handle, device});
}

void YdFacePlaybackWidget::customEvent(QEvent *event)
{
    const int kind = int(event->type());
    if (kind != DevEventType::RecordSearchByDay && kind != DevEventType::RemotePlaybackStatus)
        return;
    auto *d = static_cast<QDevDataEvent *>(event);
    const quintptr serial = reinterpret_cast<quintptr>(d->user);
    const bool hasPayload = d->data != nullptr;
    if (kind == DevEventType::RecordSearchByDay) {
        const QByteArray payload = d->payload();
        const QJsonDocument doc = yd::json::parse(payload);
        const bool ended = !hasPayload || (doc.isObject() && doc.object().isEmpty());
        // This pane never downloads: the device layer's copy of a row goes
        // back at once, whether the row is of a running search or not.
        if (!ended)
            playbackrecords::dropRecord(playbackrecords::parseDayResult(true, payload));
        if (!m_searches.contains(serial))
            return;
        if (ended)
            searchEnded(serial);
        else
            searchRow(payload);
        return;
    }
    if (m_playID && serial == m_playSerial)
        playbackStatus(hasPayload ? d->payload() : QByteArray());
}

void YdFacePlaybackWidget::searchRow(const QByteArray &payload)
{
    const QJsonDocument doc = yd::json::parse(payload);
    if (!doc.isObject())
        return;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("status")).toString() == QLatin1String("no authority")) {
        YdPlaybackEnv::instance()->showMessage(languageText(kFaceToastNoAuthority), false);
        return;
    }
    // "time" is "begin - end", each "yyyy-MM-dd hh:mm:ss".
    const QString time = o.value(QStringLiteral("time")).toString();
    if (time.size() < 41)
        return;
    m_recordFound = true;
    if (m_foundBegin.isEmpty())
        m_foundBegin = time.left(19);
    m_foundEnd = time.mid(22, 19);
    FoundRecord r{face_fromDeviceText(time.left(19), Qt::UTC), face_fromDeviceText(time.mid(22, 19), Qt::UTC)};
    // Only records that overlap the asked range count for the map's range.
    const QDateTime b = m_begin.toUTC(), e = m_end.toUTC();
    if (r.begin.isValid() && r.end.isValid() && r.begin < e && b < r.end)
        m_records.append(r);
}

void YdFacePlaybackWidget::searchEnded(quintptr serial)
{
    const Search s = m_searches.take(serial);
    if (s.handle) {
        DeviceIteminfo *device = s.device.data();
        if (ydDev *dev = device ? device->connection() : nullptr)
            dev->stopRecordSearch(s.handle);
    }
    // The map's range plays only what overlaps it: rows outside it found nothing.
    if (!m_recordFound || (m_clipToRecords && m_records.isEmpty())) {
        m_recordFound = false;
        emit NoVideoFileSignal();
        YdPlaybackEnv::instance()->showMessage(languageText(kFaceToastNoRecord), false);
        return;
    }
    if (m_clipToRecords) {
        const auto range = playRange();
        m_labBegin->setText(formatDateTime(range.first, QStringLiteral("hh:mm:ss")));
        m_labEnd->setText(formatDateTime(range.second, QStringLiteral("hh:mm:ss")));
    }
    emit UpdateTotalTimeSignal();
    searchRecFile();
    m_recordFound = false;
}

void YdFacePlaybackWidget::stopSearches()
{
    for (const Search &s : qAsConst(m_searches)) {
        DeviceIteminfo *device = s.device.data();
        if (ydDev *dev = device ? device->connection() : nullptr)
            dev->stopRecordSearch(s.handle);
    }
    m_searches.clear();
}

QPair<QDateTime, QDateTime> YdFacePlaybackWidget::effectiveRange(const QList<FoundRecord> &records,
                                                                 const QDateTime &begin, const QDateTime &end)
{
    if (records.isEmpty())
        return {begin, end};
    QDateTime first = records.first().begin, last = records.first().end;
    for (const FoundRecord &r : records) {
        if (r.begin < first)
            first = r.begin;
        if (r.end > last)
            last = r.end;
    }
    last = last.addSecs(1);
    return {first > begin ? first : begin, last < end ? last : end};
}

QPair<QDateTime, QDateTime> YdFacePlaybackWidget::playRange() const
{
    return effectiveRange(m_records, m_begin.toUTC(), m_end.toUTC());
}

void YdFacePlaybackWidget::playableSpan(QDateTime &begin, QDateTime &end) const
{
    const QDateTime windowStart = parseDateTime(formatDateTime(m_begin, kFaceTimeFormat), kFaceTimeFormat);
    const QDateTime windowEnd = parseDateTime(formatDateTime(m_end, kFaceTimeFormat), kFaceTimeFormat).addSecs(1);
    const QDateTime found = face_fromDeviceText(m_foundBegin, Qt::LocalTime);
    const QDateTime last = face_fromDeviceText(m_foundEnd, Qt::LocalTime);
    begin = found.isValid() && found > windowStart ? found : windowStart;
    end = last.isValid() && last < windowEnd ? last : windowEnd;
}

// ---- the playback session ------------------------------------------------------------

void YdFacePlaybackWidget::searchRecFile()
{
    if (!m_channel)
        return;
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    if (!env->may(PlaybackRight::Playback, m_channel)) {
        env->showMessage(languageText(kFaceToastNoPlaybackRight), false);
        return;
    }
    m_pic->hide();
    m_surface->show();
    m_btnPlay->setEnabled(false);
    for (QPushButton *b : {m_btnPause, m_btnStop, m_btnSingle, m_btnSound, m_btnFullScreen})
        b->setEnabled(true);
    m_labSpeed->clear();
    if (m_playing) {
        sendPlayMode(QStringLiteral("normal"));
        return;
    }
    setSoundImage(m_volume->isOn() ? kFaceImageVolume : kFaceImageMute);
    if (m_volumeShown)
        m_volume->show();

    DeviceIteminfo *device = deviceRecord();
    ydDev *dev = device ? device->connection() : nullptr;
    if (!dev)
        return;
    RequestOptions o = requestOptions(device);
    if (m_clipToRecords) {
        const auto range = playRange();
        o.begin = formatDateTime(range.first, kFaceTimeFormat);
        o.end = formatDateTime(range.second, kFaceTimeFormat);
    }
    ydSessionParam p;
    p.receiver = this;
    const quintptr serial = face_g_nextSerial++;
    p.user = reinterpret_cast<void *>(serial);
    p.json = QJsonDocument(playbackRequest(o)).toJson(QJsonDocument::Compact);
    p.window = reinterpret_cast<void *>(m_surface->winId());
    void *handle = dev->openRemotePlayback(p);
    if (!handle) {
        // No session: a black video area would look like a clip about to come.
        env->showMessage(languageText(kFaceToastOpenFailed), false);
        OnStopBtnClick();
        return;
    }
    m_playID = handle;
    m_playSerial = serial;
    FaceDrawGuard::admit(this);
    dev->registerDrawCallback(handle, reinterpret_cast<sdk_draw_callback>(&YdFacePlaybackWidget::drawCallback), this);
    env->logPlayback(m_channel, true, true);
    m_playing = true;
    m_paused = false;
    if (device->sdkType() != 0)
        m_surface->setPlaying(true); // other vendors' players draw from the start
    const QString p2p = env->p2pId(device);
    if (p2p.startsWith(kFaceRelayIdPrefix, Qt::CaseInsensitive) && p2p.size() < kFaceRelayIdMaxLength &&
        env->relayConnected(device))
        m_streamTimer.start();
}

void YdFacePlaybackWidget::streamLimitReached()
{
    if (!m_playID)
        return;
    YdPlaybackEnv::instance()->showLongMessage(languageText(kFaceToastRelayLimit));
    OnStopBtnClick();
}

void YdFacePlaybackWidget::playbackStatus(const QByteArray &payload)
{
    const QJsonDocument doc = yd::json::parse(payload);
    if (payload.trimmed().isEmpty() || (doc.isObject() && doc.object().isEmpty())) {
        YdPlaybackEnv::instance()->showMessage(languageText(kFaceToastNoRecord), false);
        return;
    }
    if (!doc.isObject())
        return;
    const QString status = doc.object().value(QStringLiteral("status")).toString();
    if (status == QLatin1String("file play end")) {
        OnStopBtnClick();
        emit FilePlayEndSignal();
    } else if (status == QLatin1String("device playback")) {
        YdPlaybackEnv::instance()->showMessage(languageText(kFaceToastDevicePlayback), false);
    } else if (status == QLatin1String("render picture")) {
        if (m_playing)
            m_surface->setPlaying(true);
    } else if (status == QLatin1String("record no data")) {
        // The device has nothing to send after all: nothing would ever end
        // this playback, so it ends here, and says why.
        YdPlaybackEnv::instance()->showMessage(languageText(kFaceToastNoRecord), false);
        OnStopBtnClick();
    } else if (status == QLatin1String("open stream failed") || status == QLatin1String("no authority") ||
               status == QLatin1String("max playback number")) {
        // The recorder refused the playback: it will send nothing.
        YdPlaybackEnv::instance()->showMessage(
            languageText(status == QLatin1String("no authority")          ? kFaceToastNoAuthority
                         : status == QLatin1String("max playback number") ? kFaceToastTooManyPlaybacks
                                                                          : kFaceToastOpenFailed),
            false);
        OnStopBtnClick();
    }
}

void YdFacePlaybackWidget::sendPlayMode(const QString &mode)
{
    ydDev *dev = deviceObject();
    if (!m_playing || !m_channel || !dev)
        return;
    const QJsonObject o{{QStringLiteral("operation type"), mode}};
    if (dev->setPlayMode(m_playID, QJsonDocument(o).toJson(QJsonDocument::Compact)) >= 0)
        // Set, not flipped: "normal" after a single frame would otherwise
        // leave the pane believing it is paused while it plays.
        m_paused = mode == QLatin1String("pause");
}

void YdFacePlaybackWidget::OnPauseBtnClick()
{
    sendPlayMode(QStringLiteral("pause"));
    if (m_paused) {
        m_btnPlay->setEnabled(true);
        m_btnPause->setEnabled(false);
        m_labSpeed->clear();
    }
}

void YdFacePlaybackWidget::OnSingleBtnClick()
{
    m_btnPlay->setEnabled(true);
    ydDev *dev = deviceObject();
    if (!m_channel || !dev || !m_playID)
        return;
    const QJsonObject o{{QStringLiteral("operation type"), QStringLiteral("single frame")}};
    if (dev->setPlayMode(m_playID, QJsonDocument(o).toJson(QJsonDocument::Compact)) == 0)
        m_labSpeed->setText(languageText(kFaceTextSingleFrame));
}

void YdFacePlaybackWidget::OnStopBtnClick()
{
    if (m_volume->isOn())
        emit openOrCloseSoundSig(); // the control switches itself, and the session's sound, off
    m_volume->hide();
    m_streamTimer.stop();
    stopSearches();
    m_playing = false;
    m_paused = false;
    m_surface->setPlaying(false);
    if (m_playID) {
        FaceDrawGuard::release(this);
        if (ydDev *dev = deviceObject()) {
            if (m_soundOn)
                PreviewAlarmSound::instance()->switchSound(dev, m_playID, 0);
            dev->closeRemotePlayback(m_playID);
        }
        m_labSpeed->clear();
        if (m_channel)
            YdPlaybackEnv::instance()->logPlayback(m_channel, true, false);
        m_playID = nullptr;
        m_playSerial = 0;
    }
    m_soundOn = false;
    m_pic->show();
    m_surface->hide();
    m_btnPlay->setEnabled(!m_channel.isNull());
    for (QPushButton *b : {m_btnPause, m_btnStop, m_btnSingle, m_btnSound})
        b->setEnabled(false);
    m_foundBegin.clear();
    m_foundEnd.clear();
    m_labBegin->setText(kFaceNoTime);
    m_labEnd->setText(kFaceNoTime);
    emit OnStopPlaySignal();
}

// ---- sound ------------------------------------------------------------------------

void YdFacePlaybackWidget::setSoundImage(const QString &name)
{
    m_soundImage = name;
    m_btnSound->setImage(imagePath(name), QString(), 4, 2);
}

void YdFacePlaybackWidget::setSound(bool on)
{
    ydDev *dev = deviceObject();
    if (!m_channel || !m_playID || !dev || m_soundOn == on)
        return;
    // A refused switch (no sound device, say) leaves the sound as it was.
    if (PreviewAlarmSound::instance()->switchSound(dev, m_playID, on ? 1 : 0) >= 0)
        m_soundOn = on;
}

void YdFacePlaybackWidget::OnSoundBtnClick()
{
    if (m_volumeShown) {
        m_volume->hide();
        m_volumeShown = false;
        return;
    }
    if (!m_playing)
        return;
    const QPoint corner = m_btnSound->mapToGlobal(QPoint(0, 0));
    m_volume->move(corner.x(), corner.y() - m_volume->height());
    m_volume->show();
    m_volumeShown = true;
}

void YdFacePlaybackWidget::setSoundResp(bool bOpen)
{
    // The control asks for a state, not for a switch: after a refusal the
    // next request must not turn the sound the other way.
    setSound(bOpen);
    const bool on = m_playID ? m_soundOn : bOpen;
    // What the player refused, the control takes back: it shows what plays.
    if (on != bOpen)
        m_volume->setSoundOn(on);
    if (on) {
        if (ydDev *dev = deviceObject(); dev && m_playID)
            dev->setVolume(m_playID, unsigned(qMax(0, m_volume->value())));
        setSoundImage(kFaceImageVolume);
    } else {
        setSoundImage(kFaceImageMute);
    }
}

void YdFacePlaybackWidget::setVolumeResp(int value)
{
    ydDev *dev = deviceObject();
    if (m_channel && m_playID && dev)
        dev->setVolume(m_playID, unsigned(qMax(0, value)));
}

// ---- times ---------------------------------------------------------------------------

QDateTime YdFacePlaybackWidget::playedTime() const
{
    ydDev *dev = deviceObject();
    if (!m_playID || !dev)
        return QDateTime();
    char buffer[64] = {0};
    if (dev->getPlayedTimeText(m_playID, buffer, int(sizeof buffer) - 1) < 0)
        return QDateTime();
    return face_fromDeviceText(QString::fromLatin1(buffer), Qt::UTC);
}

QDateTime YdFacePlaybackWidget::currentPlayTime() const
{
    ydDev *dev = deviceObject();
    if (!dev || !m_playID)
        return QDateTime();
    char buffer[64] = {0};
    if (dev->getPlayedTimeText(m_playID, buffer, int(sizeof buffer) - 1) != 0)
        return QDateTime();
    return face_fromDeviceText(QString::fromLatin1(buffer), Qt::LocalTime);
}

void YdFacePlaybackWidget::seekTo(const QDateTime &t)
{
    ydDev *dev = deviceObject();
    if (!m_playing || !m_playID || !dev || !t.isValid())
        return;
    // The map's form speaks UTC to the device, the event form its own clock.
    const QString text =
        m_clipToRecords ? formatDateTime(t.toUTC(), kFaceTimeFormat) : formatDateTime(t, kFaceTimeFormat);
    const QJsonObject seek{{QStringLiteral("curDateTime"), text}};
    dev->seek(m_playID, QJsonDocument(seek).toJson(QJsonDocument::Compact));
}

// ---- the player's messages and the snapshot's clicks ---------------------------------

void YdFacePlaybackWidget::recvfacevideomsg(uchar msg)
{
    if (msg != kFaceResetMessage || !m_playID)
        return;
    if (ydDev *dev = deviceObject())
        dev->resetPlay(m_playID);
}

void YdFacePlaybackWidget::drawCallback(const void *info, void *user)
{
    auto *self = static_cast<YdFacePlaybackWidget *>(user);
    const auto *drawInfo = static_cast<const YdPlayDrawInfo *>(info);
    FaceDrawGuard::reach(self, [&] {
        self->m_drawnFrames.fetch_add(1, std::memory_order_relaxed);
        if (drawInfo)
            emit self->sendfacevideomsg(drawInfo->message);
    });
}

bool YdFacePlaybackWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pic && event->type() == QEvent::MouseButtonPress && !m_pic->picData().isEmpty())
        emit OnFullScreenReq();
    return QWidget::eventFilter(watched, event);
}
