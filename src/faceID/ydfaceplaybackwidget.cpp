#include "ydfaceplaybackwidget.h"

#include "drawcallbackguard.h"

#include "date_text.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackenv.h"
#include "playbackrecords.h"
#include "previewalarmsound.h"
#include "skin_paths.h"
#include "widget_playback_video.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddev.h"
#include "ydplay.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMutex>
#include <QSet>
#include <QVBoxLayout>

namespace {

constexpr int kFaceTipPlay = 190;
constexpr int kFaceTipPause = 175;
constexpr int kFaceTipStop = 266;
constexpr int kFaceToastNoRecord = 151;
constexpr int kFaceToastNoAuthority = 180;
constexpr qint64 kFaceAllRecordTypes = 4294967295LL;
// Message byte of the player's draw callback that asks for a player reset.
constexpr uchar kFaceResetMessage = 2;

const QString kFaceTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kFaceNoTime = QStringLiteral("00:00:00");

// Device texts carry no zone: this pane reads and writes them as UTC.
QString face_deviceText(const QDateTime &utc) { return utc.toUTC().toString(kFaceTimeFormat); }
QDateTime face_fromDeviceText(const QString &text)
{
    QDateTime t = QDateTime::fromString(text.trimmed(), kFaceTimeFormat);
    if (t.isValid())
        t.setTimeSpec(Qt::UTC);
    return t;
}

using FaceDrawGuard = DrawCallbackGuard<YdFacePlaybackWidget>;

quintptr face_g_nextSerial = 1;

} // namespace

YdFacePlaybackWidget::YdFacePlaybackWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("YdFacePlaybackWidget"));
    auto *v = new QVBoxLayout(this);
    v->setSpacing(0);
    v->setContentsMargins(0, 0, 0, 0);
    m_surface = new Widget_Video(this);
    m_surface->setObjectName(QStringLiteral("m_Video"));
    m_surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    v->addWidget(m_surface, 1);

    m_controlBar = new QWidget(this);
    m_controlBar->setObjectName(QStringLiteral("m_ControlBar"));
    auto *h = new QHBoxLayout(m_controlBar);
    h->setSpacing(8);
    h->setContentsMargins(8, 4, 8, 4);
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
    m_btnPlay = button("m_BtnPlay", QStringLiteral("playback/Controlbar_play"), kFaceTipPlay);
    m_btnPause = button("m_BtnPause", QStringLiteral("playback/Controlbar_pause"), kFaceTipPause);
    m_btnStop = button("m_BtnStop", QStringLiteral("playback/Controlbar_stop"), kFaceTipStop);
    m_labBegin = new QLabel(kFaceNoTime, m_controlBar);
    m_labBegin->setObjectName(QStringLiteral("m_LabBeginTime"));
    m_labEnd = new QLabel(kFaceNoTime, m_controlBar);
    m_labEnd->setObjectName(QStringLiteral("m_LabEndTime"));
    h->addWidget(m_btnPlay);
    h->addWidget(m_btnPause);
    h->addWidget(m_btnStop);
    h->addStretch(1);
    h->addWidget(m_labBegin);
    h->addWidget(m_labEnd);
    v->addWidget(m_controlBar);

    connect(m_btnPlay, &QPushButton::clicked, this, &YdFacePlaybackWidget::OnPlayBtnClick);
    connect(m_btnPause, &QPushButton::clicked, this, &YdFacePlaybackWidget::OnPauseBtnClick);
    connect(m_btnStop, &QPushButton::clicked, this, &YdFacePlaybackWidget::OnStopBtnClick);
    // The draw callback runs on the player's thread: its byte crosses by the queue.
    connect(this, &YdFacePlaybackWidget::drawMessage, this, &YdFacePlaybackWidget::onDrawMessage,
            Qt::QueuedConnection);
}

YdFacePlaybackWidget::~YdFacePlaybackWidget()
{
    disconnect(m_logoutLink);
    stopSearch();
    if (m_playID) {
        FaceDrawGuard::release(this);
        if (ydDev *dev = deviceObject())
            dev->closeRemotePlayback(m_playID);
        m_playID = nullptr;
    }
}

ydDev *YdFacePlaybackWidget::deviceObject() const
{
    DeviceIteminfo *device = m_channel ? YdPlaybackEnv::instance()->deviceOfChannel(m_channel) : nullptr;
    return device ? device->connection() : nullptr;
}

void YdFacePlaybackWidget::setPlaybackInfo(ydChannelData *channel, const QDateTime &begin, const QDateTime &end,
                                           const QImage &extraPicture)
{
    disconnect(m_logoutLink);
    m_logoutLink = QMetaObject::Connection();
    // A search of the range before would play its records over this one:
    // it is let go, and its late rows are dropped by their serial.
    stopSearch();
    m_records.clear();
    m_channel = channel;
    m_begin = begin.isValid() ? begin.toUTC() : QDateTime();
    m_end = end.isValid() ? end.toUTC() : QDateTime();
    m_extraPicture = extraPicture;
    if (DeviceIteminfo *device = channel ? YdPlaybackEnv::instance()->deviceOfChannel(channel) : nullptr)
        m_logoutLink = connect(device, &DeviceIteminfo::DevLogout, this, &YdFacePlaybackWidget::deviceLoggedOut);
    updateButtons();
}

void YdFacePlaybackWidget::deviceLoggedOut(qulonglong id, int)
{
    DeviceIteminfo *device = m_channel ? YdPlaybackEnv::instance()->deviceOfChannel(m_channel) : nullptr;
    if (!device || qulonglong(device->m_id) != id)
        return;
    if (m_playing || m_searchHandle)
        OnStopBtnClick();
}

void YdFacePlaybackWidget::updateButtons()
{
    const bool has = !m_channel.isNull();
    m_btnPlay->setEnabled(has && (!m_playing || m_paused));
    m_btnPause->setEnabled(has && m_playing && !m_paused);
    m_btnStop->setEnabled(has && (m_playing || m_searchHandle));
}

void YdFacePlaybackWidget::setControlsVisible(bool visible)
{
    m_controlBar->setVisible(visible);
    for (QWidget *w : {static_cast<QWidget *>(m_surface), static_cast<QWidget *>(m_labBegin),
                       static_cast<QWidget *>(m_labEnd)}) {
        w->setMouseTracking(!visible);
        w->setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    }
}

// ---- search -------------------------------------------------------------------------

void YdFacePlaybackWidget::OnPlayBtnClick()
{
    if (!m_channel)
        return;
    if (m_playing) {
        if (!m_paused)
            return;
        ydDev *dev = deviceObject();
        if (dev && m_playID)
            dev->setPlayMode(m_playID, QJsonDocument(QJsonObject{{QStringLiteral("operation type"),
                                                                   QStringLiteral("normal")}})
                                           .toJson(QJsonDocument::Compact));
        m_paused = false;
        updateButtons();
        return;
    }
    if (m_searchHandle)
        return; // the search of this range is still running
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    if (!env->may(PlaybackRight::Playback, m_channel)) {
        env->showMessage(languageText(kFaceToastNoAuthority), false);
        return;
    }
    m_records.clear();
    ydDev *dev = deviceObject();
    void *handle = nullptr;
    if (dev && m_begin.isValid() && m_end.isValid() && m_begin < m_end) {
        QJsonObject request;
        request[QStringLiteral("channel")] = qint64(quint32(m_channel->channelIndex()));
        request[QStringLiteral("record type")] = kFaceAllRecordTypes;
        request[QStringLiteral("record type ex")] = QJsonArray{kFaceAllRecordTypes};
        request[QStringLiteral("stream type")] = QStringLiteral("main stream");
        request[QStringLiteral("begin time")] = face_deviceText(m_begin);
        request[QStringLiteral("end time")] = face_deviceText(m_end);
        ydTaskParam task;
        task.receiver = this;
        m_searchSerial = face_g_nextSerial++;
        task.user = reinterpret_cast<void *>(m_searchSerial);
        task.json = QJsonDocument(request).toJson(QJsonDocument::Compact);
        handle = dev->searchRecordByDay(task);
    }
    if (!handle) {
        // An unreachable device or an empty range has nothing to play either.
        m_searchSerial = 0;
        env->showMessage(languageText(kFaceToastNoRecord), false);
        emit NoVideoFileSignal();
        return;
    }
    m_searchHandle = handle;
    updateButtons();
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
        if (m_searchHandle && serial == m_searchSerial)
            searchRow(hasPayload, d->payload());
        else // a row of a search this pane let go: its copy goes back
            playbackrecords::dropRecord(playbackrecords::parseDayResult(hasPayload, d->payload()));
        return;
    }
    if (m_playID && serial == m_playSerial)
        playbackStatus(d->payload());
}

void YdFacePlaybackWidget::searchRow(bool hasPayload, const QByteArray &payload)
{
    const QJsonDocument doc = QJsonDocument::fromJson(payload);
    if (!hasPayload || (doc.isObject() && doc.object().isEmpty())) {
        searchEnded();
        return;
    }
    // This pane never downloads: the device layer's copy of the row goes back at once.
    playbackrecords::dropRecord(playbackrecords::parseDayResult(true, payload));
    if (!doc.isObject())
        return;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("status")).toString() == QLatin1String("no authority")) {
        YdPlaybackEnv::instance()->showMessage(languageText(kFaceToastNoAuthority), false);
        return;
    }
    const QStringList parts = o.value(QStringLiteral("time")).toString().split(QStringLiteral(" - "));
    if (parts.size() != 2)
        return;
    FoundRecord r{face_fromDeviceText(parts.at(0)), face_fromDeviceText(parts.at(1))};
    // Only records that overlap the asked range count.
    if (r.begin.isValid() && r.end.isValid() && r.begin < m_end && m_begin < r.end)
        m_records.append(r);
}

void YdFacePlaybackWidget::searchEnded()
{
    stopSearch();
    if (m_records.isEmpty()) {
        updateButtons();
        YdPlaybackEnv::instance()->showMessage(languageText(kFaceToastNoRecord), false);
        emit NoVideoFileSignal();
        return;
    }
    const auto range = playRange();
    m_labBegin->setText(range.first.toString(QStringLiteral("hh:mm:ss")));
    m_labEnd->setText(range.second.toString(QStringLiteral("hh:mm:ss")));
    emit UpdateTotalTimeSignal();
    openPlayback();
}

void YdFacePlaybackWidget::stopSearch()
{
    if (!m_searchHandle)
        return;
    if (ydDev *dev = deviceObject())
        dev->stopRecordSearch(m_searchHandle);
    m_searchHandle = nullptr;
    m_searchSerial = 0;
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
    return effectiveRange(m_records, m_begin, m_end);
}

// ---- the playback session ------------------------------------------------------------

void YdFacePlaybackWidget::openPlayback()
{
    DeviceIteminfo *device = m_channel ? YdPlaybackEnv::instance()->deviceOfChannel(m_channel) : nullptr;
    ydDev *dev = device ? device->connection() : nullptr;
    if (!dev)
        return;
    const auto range = playRange();
    QJsonObject request;
    request[QStringLiteral("channel")] = qint64(quint32(m_channel->channelIndex()));
    request[QStringLiteral("record type")] = kFaceAllRecordTypes;
    request[QStringLiteral("record type ex")] = QJsonArray{kFaceAllRecordTypes};
    request[QStringLiteral("stream type")] = QStringLiteral("main stream");
    request[QStringLiteral("begin time")] = face_deviceText(range.first);
    request[QStringLiteral("end time")] = face_deviceText(range.second);
    request[QStringLiteral("sync play")] = false;
    ydSessionParam p;
    p.receiver = this;
    const quintptr serial = face_g_nextSerial++;
    p.user = reinterpret_cast<void *>(serial);
    p.json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    p.window = reinterpret_cast<void *>(m_surface->winId());
    void *handle = dev->openRemotePlayback(p);
    if (!handle) {
        updateButtons();
        return;
    }
    m_playID = handle;
    m_playSerial = serial;
    FaceDrawGuard::admit(this);
    dev->registerDrawCallback(handle, reinterpret_cast<sdk_draw_callback>(&YdFacePlaybackWidget::drawCallback), this);
    if (device->sdkType() != 0)
        m_surface->setPlaying(true); // other vendors' players draw from the start
    m_playing = true;
    m_paused = false;
    updateButtons();
}

void YdFacePlaybackWidget::playbackStatus(const QByteArray &payload)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QString status = doc.object().value(QStringLiteral("status")).toString();
    if (status == QLatin1String("render picture")) {
        m_surface->setPlaying(true);
    } else if (status == QLatin1String("file play end")) {
        OnStopBtnClick();
        emit FilePlayEndSignal();
    } else if (status == QLatin1String("record no data")) {
        OnStopBtnClick();
    }
}

void YdFacePlaybackWidget::OnPauseBtnClick()
{
    ydDev *dev = deviceObject();
    if (!m_playing || m_paused || !m_playID || !dev)
        return;
    dev->setPlayMode(m_playID, QJsonDocument(QJsonObject{{QStringLiteral("operation type"), QStringLiteral("pause")}})
                                   .toJson(QJsonDocument::Compact));
    m_paused = true;
    updateButtons();
}

void YdFacePlaybackWidget::OnStopBtnClick()
{
    stopSearch();
    if (m_playID) {
        FaceDrawGuard::release(this);
        if (ydDev *dev = deviceObject()) {
            PreviewAlarmSound::instance()->switchSound(dev, m_playID, 0);
            dev->closeRemotePlayback(m_playID);
        }
        m_playID = nullptr;
        m_playSerial = 0;
    }
    m_playing = false;
    m_paused = false;
    m_surface->setPlaying(false);
    m_labBegin->setText(kFaceNoTime);
    m_labEnd->setText(kFaceNoTime);
    updateButtons();
    emit OnStopPlaySignal();
}

QDateTime YdFacePlaybackWidget::playedTime() const
{
    ydDev *dev = deviceObject();
    if (!m_playID || !dev)
        return QDateTime();
    char buffer[64] = {0};
    if (dev->getPlayedTimeText(m_playID, buffer, int(sizeof buffer) - 1) < 0)
        return QDateTime();
    return face_fromDeviceText(QString::fromLatin1(buffer));
}

void YdFacePlaybackWidget::seekTo(const QDateTime &t)
{
    ydDev *dev = deviceObject();
    if (!m_playing || !m_playID || !dev || !t.isValid())
        return;
    const QJsonObject seek{{QStringLiteral("curDateTime"), face_deviceText(t)}};
    dev->seek(m_playID, QJsonDocument(seek).toJson(QJsonDocument::Compact));
}

void YdFacePlaybackWidget::onDrawMessage(uchar msg)
{
    if (msg != kFaceResetMessage || !m_playID)
        return;
    if (ydDev *dev = deviceObject())
        qDebug() << "face playback reset:" << dev->resetPlay(m_playID);
}

void YdFacePlaybackWidget::drawCallback(const void *info, void *user)
{
    auto *self = static_cast<YdFacePlaybackWidget *>(user);
    const auto *drawInfo = static_cast<const YdPlayDrawInfo *>(info);
    FaceDrawGuard::reach(self, [&] {
        self->m_drawnFrames.fetch_add(1, std::memory_order_relaxed);
        if (drawInfo)
            emit self->drawMessage(drawInfo->message);
    });
}
