/*
 * Plays the recordings of one channel for a given time window inside a live view cell.
 * startInstantPlayback sends a day search whose rows come back as events; once the search ends or
 * its time runs out, one playback session is opened for the whole window. A single timer serves
 * both phases: it watches the search limits until a session is open and then moves the slider to
 * the played time. Search and session each have a handle and a serial, and answers with another
 * serial are turned away. The device is reached through m_channel, so whatever has to be stopped
 * must be stopped before that pointer changes.
 */
#include "simpplayback.h"

#include "drawcallbackguard.h"

#include "date_text.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "json_document.h"
#include "language_text.h"
#include "playbackenv.h"
#include "playbackrecords.h"
#include "previewalarmsound.h"
#include "previewenv.h"
#include "skin_paths.h"
#include "widget_playback_video.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "ydplay.h"
#include "ydslider.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMovie>
#include <QMutex>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>

#include <cmath>

namespace {

constexpr int kTipPause = 175;
constexpr int kTipPlay = 190;
constexpr int kTipSound = 253;
constexpr int kTipReturn = 219;
constexpr int kSimpToastNoAuthority = 180;
constexpr int kSimpToastNothingFound = 152;
constexpr int kSimpToastDevicePlayback = 1038;
// A recorder that would not open the replay.
constexpr int kSimpToastOpenFailed = 895, kSimpToastTooManyPlaybacks = 282;
// Tick of the search phase; beginPlaying switches the same timer to the play tick.
constexpr int kSearchTickMs = 3000;
constexpr int kPlayTickMs = 1000;
// The loading page stays up at least this long, and a search that has
// found nothing by the later limit gives the cell back.
constexpr qint64 kMinSearchMs = 3000;
constexpr qint64 kMaxSearchMs = 15000;
// Message byte of the player's draw callback that asks for a player reset.
constexpr uchar kResetMessage = 2;
// All 32 bits set. The 64-bit constant keeps the value positive in the JSON, where a 32-bit signed
// one would turn into -1.
constexpr qint64 kAllRecordTypes = 4294967295LL;

const QString kSimpTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QString timeText(const QDateTime &t) { return formatDateTime(t, kSimpTimeFormat); }

std::function<QDateTime()> &clockFn()
{
    // Created at the first call and empty until setClock fills it; clockNow falls back to the
    // system time while it is empty.
    static std::function<QDateTime()> c;
    return c;
}

QDateTime clockNow() { return clockFn() ? clockFn()() : QDateTime::currentDateTime(); }

using DrawGuard = DrawCallbackGuard<simpPlayback>;

// Event user values: never reused, so an answer of an earlier search or
// session finds no match.
quintptr g_nextSerial = 1;

} // namespace

void simpPlayback::setClock(std::function<QDateTime()> clock) { clockFn() = std::move(clock); }

simpPlayback::simpPlayback(QWidget *parent) : PreviewInstantPlayback(parent)
{
    setObjectName(QStringLiteral("simpPlayback"));
    resize(416, 277);
    setWindowTitle(QStringLiteral("Form"));
    m_loadingMovie = new QMovie(gifImagePath(QStringLiteral("common/CustomDialog/loading")), QByteArray(), this);

    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto *pageGrid = new QGridLayout(page);
    pageGrid->setObjectName(QStringLiteral("gridLayout_2"));
    m_loading = new QLabel(page);
    m_loading->setObjectName(QStringLiteral("lab_loading"));
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setMovie(m_loadingMovie);
    pageGrid->addWidget(m_loading, 0, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    m_stack->addWidget(page);
    m_surface = new Widget_Video;
    m_surface->setObjectName(QStringLiteral("widget"));
    m_surface->setWindowFlags(m_surface->windowFlags() | Qt::FramelessWindowHint);
    m_stack->addWidget(m_surface);
    // The video surface is page 1 and the loading label page 0. The surface is in front until a
    // search has really started.
    m_stack->setCurrentIndex(1);
    grid->addWidget(m_stack, 0, 0);

    m_controlBar = new QWidget(this);
    m_controlBar->setObjectName(QStringLiteral("m_ControlBar"));
    auto *outer = new QHBoxLayout(m_controlBar);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QHBoxLayout;
    inner->setObjectName(QStringLiteral("horizontalLayout"));
    inner->setSpacing(8);
    {
        int l, t, r, b;
        inner->getContentsMargins(&l, &t, &r, &b);
        // Keeps the style's left, top and right margins and removes the bottom one.
        inner->setContentsMargins(l, t, r, 0);
    }
    m_btnPlay = new YdClientSvgPushBtn(m_controlBar);
    m_btnPlay->setObjectName(QStringLiteral("btn_play"));
    m_btnPlay->setFixedSize(24, 24);
    m_btnVoice = new YdClientSvgPushBtn(m_controlBar);
    m_btnVoice->setObjectName(QStringLiteral("btn_play_voice"));
    m_btnVoice->setMinimumSize(16, 16);
    m_btnVoice->setMaximumSize(25, 23);
    m_btnSlow = new QPushButton(QStringLiteral("slow"), m_controlBar);
    m_btnSlow->setObjectName(QStringLiteral("btn_play_slow"));
    m_btnFast = new QPushButton(QStringLiteral("fast"), m_controlBar);
    m_btnFast->setObjectName(QStringLiteral("btn_play_fast"));
    m_slider = new ydSlider(m_controlBar);
    m_slider->setObjectName(QStringLiteral("videoSlider"));
    m_slider->setOrientation(Qt::Horizontal);
    // The slider's own width hint is ignored, so its stretch of 10 decides the width it takes in
    // the bar.
    m_slider->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The slider counts in percent of the recorded seconds, the unit that sliderPercent and
    // seekTarget work in.
    m_slider->setRange(0, 100);
    m_slider->setWheelDisabled(true);
    m_btnReturn = new YdClientSvgPushBtn(m_controlBar);
    m_btnReturn->setObjectName(QStringLiteral("btn_play_return"));
    m_btnReturn->setFixedSize(24, 24);
    inner->addWidget(m_btnPlay);
    inner->addWidget(m_btnVoice);
    inner->addWidget(m_btnSlow, 1);
    inner->addWidget(m_btnFast, 1);
    inner->addWidget(m_slider, 10);
    inner->addWidget(m_btnReturn);
    outer->addLayout(inner);
    grid->addWidget(m_controlBar, 1, 0);
    m_btnSlow->hide();
    m_btnFast->hide();

    // The customer build G takes a darker bar and the live page's back picture.
    const bool profileG = YdPreviewEnv::instance()->settingBool(QStringLiteral("build/customerProfileG"), false);
    for (YdClientSvgPushBtn *b : {m_btnPlay, m_btnVoice, m_btnReturn}) {
        b->setIconSize(QSize(24, 24));
        b->setCheckable(true);
    }
    setPlayImage(QStringLiteral("playback/Controlbar_pause"), kTipPause);
    setSoundImage(QStringLiteral("playback/Controlbar_mute"));
    m_btnVoice->setToolTip(languageText(kTipSound));
    m_btnReturn->setImage(imagePath(profileG ? QStringLiteral("preview/action_back") : QStringLiteral("emap/back")),
                          QString(), 4, 2);
    m_btnReturn->setToolTip(languageText(kTipReturn));
    // The style sheet styles the three picture buttons by this one name;
    // the code keeps its own pointers to tell them apart.
    for (YdClientSvgPushBtn *b : {m_btnPlay, m_btnVoice, m_btnReturn})
        b->setObjectName(QStringLiteral("previewCtrBtn"));
    if (profileG)
        m_controlBar->setStyleSheet(QStringLiteral(".QWidget{background: #3E5364;}"));

    connect(m_btnPlay, &QPushButton::clicked, this, &simpPlayback::playback);
    connect(m_btnVoice, &QPushButton::clicked, this, &simpPlayback::OpenSoundOn);
    connect(m_btnReturn, &QPushButton::clicked, this, &PreviewInstantPlayback::restorePreviewSig);
    connect(&m_timer, &QTimer::timeout, this, &simpPlayback::OnTimer);
    connect(m_slider, &ydSlider::sliderClickSig, this, &simpPlayback::Onclicked);
    connect(m_slider, &QSlider::sliderReleased, this, &simpPlayback::videoSliderReleased);
    // A drag stops the timer, otherwise the next tick would pull the handle back to the played
    // time. videoSliderReleased seeks to the stored value and starts the timer again.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int value) {
        m_sliderRange = value;
        if (m_timer.isActive())
            m_timer.stop();
    });
    // The draw callback runs on the player's thread: its message byte
    // crosses to this thread by the queue.
    connect(this, &simpPlayback::sendsimpvideomsg, this, &simpPlayback::recvsimpvideomsg,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

simpPlayback::~simpPlayback()
{
    // The links go first, so no device signal enters a widget that is being taken down. The search
    // is stopped before the playback because closePlayback may clear m_channel, through which
    // stopSearch finds the device.
    dropChannelLinks();
    stopSearch();
    closePlayback();
}

bool simpPlayback::loadingShown() const { return m_stack->currentIndex() == 0; }

void simpPlayback::setPlayImage(const QString &name, int toolTipId)
{
    m_playImage = name;
    m_btnPlay->setImage(imagePath(name), QString(), 4, 2);
    m_btnPlay->setToolTip(languageText(toolTipId));
}

void simpPlayback::setSoundImage(const QString &name)
{
    m_soundImage = name;
    m_btnVoice->setImage(imagePath(name), QString(), 4, 2);
}

// The return button is left out on purpose of the code path: it stays visible during the search,
// so the user can go back to live view at any time.
void simpPlayback::showPlayControls(bool shown)
{
    m_btnPlay->setVisible(shown);
    m_slider->setVisible(shown);
    m_btnVoice->setVisible(shown);
}

ydDev *simpPlayback::deviceObject() const
{
    // Looked up afresh on every call, as the connection can come and go. The result is null
    // without a channel, a device or a connection, and callers test for that.
    DeviceIteminfo *device = m_channel ? YdPlaybackEnv::instance()->deviceOfChannel(m_channel) : nullptr;
    return device ? device->connection() : nullptr;
}

qint64 simpPlayback::elapsedSearchMs() const { return m_searchStart.msecsTo(clockNow()); }

void simpPlayback::dropChannelLinks()
{
    disconnect(m_videoLink);
    disconnect(m_logoutLink);
    m_videoLink = m_logoutLink = QMetaObject::Connection();
}

// ---- start and search ------------------------------------------------------------

void simpPlayback::startInstantPlayback(PreviewVideoFrame *cell, ydChannelData *channel, const QDateTime &begin,
                                        const QDateTime &end)
{
    // A widget started again lets go of what it was doing first.
    stopSearch();
    // This and stopSearch must run while m_channel still names the old channel; after the
    // assignment below they would address the wrong device.
    closeSession();
    dropChannelLinks();
    m_records.clear();

    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    m_channel = channel;
    DeviceIteminfo *device = channel ? env->deviceOfChannel(channel) : nullptr;
    // The connections are kept as handles so that dropChannelLinks cuts exactly these two when the
    // widget changes its channel.
    if (channel)
        m_videoLink = connect(channel, &ydChannelData::videoState, this, &simpPlayback::videoLostForVideoScreen,
                              Qt::UniqueConnection);
    if (device)
        m_logoutLink = connect(device, &DeviceIteminfo::DevLogout, this, &simpPlayback::stopPlayStream,
                               Qt::UniqueConnection);
    const int stream =
        (device && env->buildOption(PlaybackBuildOption::CustomerProfileA)) ? device->m_aiPlaybackStreamType : 0;
    m_windowBegin = begin;
    m_windowEnd = end;
    m_ownerCell = cell;
    m_totalSeconds = 0;
    m_sliderRange = 0;
    m_active = true;
    if (!channel)
        return;

    QJsonObject request;
    // The detour over quint32 sends a negative index as a large positive number, for example -1 as
    // 4294967295.
    request[QStringLiteral("channel")] = qint64(quint32(channel->channelIndex()));
    request[QStringLiteral("record type")] = kAllRecordTypes;
    request[QStringLiteral("record type ex")] = QJsonArray{kAllRecordTypes};
    request[QStringLiteral("stream type")] = stream != 0 ? QStringLiteral("sub stream") : QStringLiteral("main stream");
    request[QStringLiteral("begin time")] = timeText(begin);
    request[QStringLiteral("end time")] = timeText(end);
    const YdDevParamWrap *wrap = device ? device->paramWrap() : nullptr;
    if (wrap && wrap->isHttpApi) {
        request[QStringLiteral("fusion type")] = 1;
        request[QStringLiteral("record type arr")] = QJsonArray{QStringLiteral("all")};
    }
    ydDev *dev = device ? device->connection() : nullptr;
    if (!dev)
        return;
    ydTaskParam task;
    task.receiver = this;
    // The serial is drawn before the call, since the task carries it as user value. Zero stays
    // free to mean that no search runs.
    m_searchSerial = g_nextSerial++;
    task.user = reinterpret_cast<void *>(m_searchSerial);
    task.json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    m_searchHandle = dev->searchRecordByDay(task);
    // A refused search clears the serial again, so handle and serial are both set or both empty.
    if (!m_searchHandle) {
        m_searchSerial = 0;
        return;
    }
    showPlayControls(false);
    m_surface->setPlaying(false);
    m_searchStart = clockNow();
    m_slider->setValue(0);
    m_stack->setCurrentIndex(0);
    m_loadingMovie->start();
    // With ticks every 3 seconds the first one comes about when the minimum loading time is over,
    // and the give-up limit of 15 seconds is met at about the fifth.
    m_timer.setInterval(kSearchTickMs);
    m_timer.start();
}

void simpPlayback::customEvent(QEvent *event)
{
    // The kind is checked before the cast below, because these two kinds are the ones handled as
    // QDevDataEvent.
    const int kind = int(event->type());
    if (kind != DevEventType::RecordSearchByDay && kind != DevEventType::RemotePlaybackStatus)
        return;
    auto *d = static_cast<QDevDataEvent *>(event);
    const quintptr serial = reinterpret_cast<quintptr>(d->user);
    // An event without data closes a search, so this fact is passed on separately; an empty byte
    // array alone would not show it.
    const bool hasPayload = d->data != nullptr;
    if (kind == DevEventType::RecordSearchByDay) {
        if (m_searchHandle && serial == m_searchSerial)
            searchRow(hasPayload, d->payload());
        else // a row of a search this widget stopped: its copy goes back
            playbackrecords::dropRecord(playbackrecords::parseDayResult(hasPayload, d->payload()));
        return;
    }
    // A status still queued from a closed session finds a null handle or another serial and is
    // dropped.
    if (m_playID && serial == m_playSerial)
        playbackStatus(d->payload());
}

void simpPlayback::searchRow(bool hasPayload, const QByteArray &payload)
{
    const QJsonDocument doc = yd::json::parse(payload);
    // The end comes either as an event without text or as an empty JSON object. Text that is no
    // object is neither an end nor a row and is ignored.
    const bool ended = !hasPayload || (doc.isObject() && doc.object().isEmpty());
    if (!ended) {
        if (!doc.isObject())
            return;
        const QJsonObject o = doc.object();
        // The message alone does not end the search; that is left to an end event or to the limit
        // in OnTimer.
        if (o.value(QStringLiteral("status")).toString() == QLatin1String("no authority")) {
            YdPlaybackEnv::instance()->showMessage(languageText(kSimpToastNoAuthority), false);
            return;
        }
        // This widget never downloads: the device layer's copy of the row goes back at once.
        playbackrecords::dropRecord(playbackrecords::parseDayResult(true, payload));
        // The dashes inside the dates have no spaces around them, so a well-formed text splits
        // into exactly two parts, begin and end.
        const QStringList parts = o.value(QStringLiteral("time")).toString().split(QStringLiteral(" - "));
        if (parts.size() != 2)
            return;
        FoundRecord r;
        r.begin = parseDateTime(parts.at(0), kSimpTimeFormat);
        r.end = parseDateTime(parts.at(1), kSimpTimeFormat);
        if (r.begin.isValid() && r.end.isValid())
            m_records.append(r);
        return;
    }
    // Clearing the handle tells OnTimer that the rows are complete. If the end comes after 800 ms
    // with rows found, the return below leaves the loading page up and the tick at about 3000 ms
    // starts the playback.
    stopSearch();
    if (elapsedSearchMs() < kMinSearchMs)
        return; // the next ticks go on: the loading page stays up a while
    if (m_records.isEmpty())
        giveUpSearch();
    else
        beginPlaying();
}

void simpPlayback::giveUpSearch()
{
    // The timer stops first, so a further tick cannot give up a second time.
    m_timer.stop();
    m_loadingMovie->stop();
    m_stack->setCurrentIndex(1);
    stopSearch();
    emit restorePreviewSig();
    YdPlaybackEnv::instance()->showMessage(languageText(kSimpToastNothingFound), false);
}

void simpPlayback::beginPlaying()
{
    m_timer.stop();
    // The interval has to be set before openPlayback, which starts the timer without choosing one.
    // Later opens from the play button rely on the value set here.
    m_timer.setInterval(kPlayTickMs);
    m_loadingMovie->stop();
    m_stack->setCurrentIndex(1);
    openPlayback();
}

void simpPlayback::stopSearch()
{
    // May be called at any time and more than once. Rows that still arrive afterwards no longer
    // match in customEvent, which then releases their copies.
    if (!m_searchHandle)
        return;
    if (ydDev *dev = deviceObject())
        dev->stopRecordSearch(m_searchHandle);
    // Forgotten even when the device cannot be reached, so the widget can start a new search.
    m_searchHandle = nullptr;
    m_searchSerial = 0;
}

// ---- the playback session -----------------------------------------------------------

qint64 simpPlayback::clipRecords(QList<FoundRecord> &records, const QDateTime &begin, const QDateTime &end)
{
    // Cuts the records to the window in place and returns the seconds left. For a window from
    // 10:00 to 10:10, records of 09:55 to 10:02 and 10:08 to 10:20 keep 120 seconds each, 240 in
    // all. Repeating it with the same window changes nothing, so each open may call it again.
    qint64 total = 0;
    for (FoundRecord &r : records) {
        // Both comparisons are strict: a record that ends exactly where the window begins is
        // skipped and keeps its inWindow mark as it was.
        if (!(begin < r.end && r.begin < end))
            continue;
        if (r.begin < begin)
            r.begin = begin;
        if (r.end > end)
            r.end = end;
        r.inWindow = 1;
        r.seconds = r.begin.secsTo(r.end);
        total += r.seconds;
    }
    return total;
}

void simpPlayback::openPlayback()
{
    if (!m_channel || m_records.isEmpty())
        return;
    // One session per widget: a new open (the video coming back, play
    // after a stop) closes the one still open first.
    closeSession();
    m_totalSeconds = clipRecords(m_records, m_windowBegin, m_windowEnd);
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    DeviceIteminfo *device = env->deviceOfChannel(m_channel);
    ydDev *dev = device ? device->connection() : nullptr;
    if (!dev)
        return;
    QJsonObject request;
    request[QStringLiteral("channel")] = qint64(quint32(m_channel->channelIndex()));
    request[QStringLiteral("record type")] = kAllRecordTypes;
    request[QStringLiteral("record type ex")] = QJsonArray{kAllRecordTypes};
    request[QStringLiteral("stream type")] = QStringLiteral("main stream");
    request[QStringLiteral("begin time")] = timeText(m_windowBegin);
    request[QStringLiteral("end time")] = timeText(m_windowEnd);
    request[QStringLiteral("sync play")] = false;
    // Profile C is tested first, so a build that also has one of the other options still sends 1.
    int strategy = 0;
    if (env->buildOption(PlaybackBuildOption::CustomerProfileC))
        strategy = 1;
    else if (env->buildOption(PlaybackBuildOption::GreySkin) || env->buildOption(PlaybackBuildOption::CustomerProfileF))
        strategy = 2;
    request[QStringLiteral("strategy")] = strategy;

    ydSessionParam p;
    p.receiver = this;
    // Held locally until the open succeeds; after a refusal m_playID and m_playSerial stay empty
    // from closeSession.
    const quintptr serial = g_nextSerial++;
    p.user = reinterpret_cast<void *>(serial);
    p.json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    // winId creates the native window if the surface has none yet, and the player draws into that
    // window.
    p.window = reinterpret_cast<void *>(m_surface->winId());
    void *handle = dev->openRemotePlayback(p);
    if (!handle)
        return;
    m_playID = handle;
    m_playSerial = serial;
    // Admitted before the callback is registered, because the player's thread may draw as soon as
    // it knows the callback.
    DrawGuard::admit(this);
    dev->registerDrawCallback(handle, reinterpret_cast<sdk_draw_callback>(&simpPlayback::drawCallback), this);
    // With type 0 the surface waits for the "render picture" status in playbackStatus.
    if (device->sdkType() != 0)
        m_surface->setPlaying(true); // other vendors' players draw from the start
    showPlayControls(true);
    m_playState = 0;
    setPlayImage(QStringLiteral("playback/Controlbar_pause"), kTipPause);
    m_timer.start();
}

void simpPlayback::closeSession()
{
    if (!m_playID)
        return;
    // The draw callback lets go of the widget before the session closes.
    DrawGuard::release(this);
    if (ydDev *dev = deviceObject())
        dev->closeRemotePlayback(m_playID);
    // Cleared even without a reachable device; a handle left here would make OnTimer and the seek
    // treat the session as open.
    m_playID = nullptr;
    m_playSerial = 0;
    // The sound flag and its picture fall back together, so the next press on the sound button
    // switches the sound on for the new session.
    m_soundOn = false;
    setSoundImage(QStringLiteral("playback/Controlbar_mute"));
}

void simpPlayback::closePlayback()
{
    m_timer.stop();
    if (m_playID) {
        // When an open session is closed on a reachable device, the channel is let go as well.
        // After that openPlayback and sendPlayOperation return without doing anything until a new
        // start sets a channel.
        const bool reachable = m_channel && deviceObject();
        closeSession();
        if (reachable)
            m_channel = nullptr;
    }
    // From here on "render picture" no longer turns the surface on, and a lost video no longer
    // reaches the play button's code.
    m_active = false;
    // State 3 sends the next press on the play button to openPlayback.
    m_playState = 3;
    setPlayImage(QStringLiteral("playback/Controlbar_play"), kTipPlay);
    m_slider->setValue(0);
    m_surface->setPlaying(false);
}

void simpPlayback::stopPlayback()
{
    // Comes before closePlayback, which may clear the channel that stopSearch needs to reach the
    // device.
    stopSearch();
    closePlayback();
    m_loadingMovie->stop();
    m_stack->setCurrentIndex(1);
    dropChannelLinks();
    // closePlayback keeps the channel when no session was open, so it is cleared here for every
    // case.
    m_channel = nullptr;
}

void simpPlayback::playbackStatus(const QByteArray &payload)
{
    QJsonParseError error;
    const QJsonDocument doc = yd::json::parse(payload, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QString status = doc.object().value(QStringLiteral("status")).toString();
    if (status == QLatin1String("render picture")) {
        if (m_active)
            m_surface->setPlaying(true);
    } else if (status == QLatin1String("record no data") || status == QLatin1String("file play end")) {
        // Closed before the signal goes out, so receivers find the widget already stopped.
        closePlayback();
        emit restorePreviewSig();
    } else if (status == QLatin1String("device playback")) {
        // This status is only reported to the user; the session stays open.
        YdPlaybackEnv::instance()->showMessage(languageText(kSimpToastDevicePlayback), false);
    } else if (status == QLatin1String("open stream failed") || status == QLatin1String("no authority") ||
               status == QLatin1String("max playback number")) {
        // Nothing will come: the cell says why and goes back to live view.
        const int text = status == QLatin1String("no authority")          ? kSimpToastNoAuthority
                         : status == QLatin1String("max playback number") ? kSimpToastTooManyPlaybacks
                                                                          : kSimpToastOpenFailed;
        YdPlaybackEnv::instance()->showMessage(languageText(text), false);
        closePlayback();
        emit restorePreviewSig();
    }
}

// ---- timer, slider, seeking ----------------------------------------------------------

void simpPlayback::OnTimer()
{
    // An open session decides the timer's job: with one, the tick moves the slider; without one,
    // it checks the limits of the search.
    if (m_playID) {
        ydDev *dev = deviceObject();
        if (!dev)
            return;
        // The buffer is zeroed and its last byte is withheld from the call, so a text of full
        // length still ends in a zero.
        char buffer[64] = {0};
        if (dev->getPlayedTimeText(m_playID, buffer, int(sizeof buffer) - 1) < 0)
            return;
        updateSlider(QString::fromLatin1(buffer));
        return;
    }
    // Rows of a search still running wait for its end (which plays them
    // at once): a session opened now would be opened again by that end,
    // without the rows that came meanwhile. The give-up time plays what came.
    if (!m_records.isEmpty() && (!m_searchHandle || elapsedSearchMs() >= kMaxSearchMs)) {
        // The handle is cleared before playing starts; the search's own end event then no longer
        // matches and cannot open the session a second time.
        stopSearch();
        beginPlaying();
        return;
    }
    if (elapsedSearchMs() >= kMaxSearchMs)
        giveUpSearch();
}

int simpPlayback::sliderPercent(const QList<FoundRecord> &records, qint64 totalSeconds, const QDateTime &t)
{
    // Adds the seconds of the records before t and the part played of the record that holds t,
    // leaving out the gaps between them. With records of 120 and 240 seconds and t 60 seconds into
    // the second, the sum is 180 of 360 and the slider shows 50.
    qint64 sum = 0;
    for (const FoundRecord &r : records) {
        if (!r.inWindow)
            continue;
        if (r.begin <= t && t <= r.end) {
            sum += r.begin.secsTo(t);
            break;
        }
        sum += r.seconds;
    }
    // Guards the division below when no record lies in the window.
    if (totalSeconds <= 0)
        return 1;
    const int value = int(double(sum) / double(totalSeconds) * 100.0);
    // The cast cuts off decimals, and the result is raised to at least 1: 2 of 360 seconds give
    // 0.55, then 0, and are shown as 1.
    return value <= 0 ? 1 : value;
}

void simpPlayback::updateSlider(const QString &played)
{
    const QDateTime t = parseDateTime(played, kSimpTimeFormat);
    // A session that has not told a time yet leaves the slider where it is.
    if (!t.isValid())
        return;
    // Outside a drag setValue emits no sliderMoved, so this update does not trigger the handler
    // that stops the timer.
    m_slider->setValue(sliderPercent(m_records, m_totalSeconds, t));
}

void simpPlayback::Onclicked(int pos)
{
    m_timer.stop();
    // A click takes the same way as a drag: the position is stored where the release handler reads
    // it, and that handler is then called directly.
    m_sliderRange = pos;
    videoSliderReleased();
}

QDateTime simpPlayback::seekTarget(const QList<FoundRecord> &records, qint64 totalSeconds, int percent)
{
    // The reverse of sliderPercent: the percent becomes seconds of recording, which are then used
    // up record by record. With records of 120 and 240 seconds, 50 percent is 180; the first
    // record takes 120, and the target lies 60 seconds into the second.
    qint64 c = qint64(double(percent) / 100.0 * double(totalSeconds));
    for (const FoundRecord &r : records) {
        if (!r.inWindow)
            continue;
        if (c < r.seconds)
            return r.begin.addSecs(c);
        c -= r.seconds;
    }
    // At 100 percent the count equals the total and no record takes it. The invalid time makes the
    // caller leave out the seek.
    return QDateTime();
}

void simpPlayback::videoSliderReleased()
{
    // Without records there is nothing to seek in and nothing for the timer
    // to follow: a search that never started left it without an interval.
    if (m_records.isEmpty())
        return;
    const QDateTime target = seekTarget(m_records, m_totalSeconds, m_sliderRange);
    ydDev *dev = deviceObject();
    if (target.isValid() && dev && m_playID) {
        const QJsonObject seek{{QStringLiteral("curDateTime"), timeText(target)}};
        dev->seek(m_playID, QJsonDocument(seek).toJson(QJsonDocument::Compact));
    }
    // Restarted even when no seek was sent, because the click or drag had stopped it.
    if (!m_timer.isActive())
        m_timer.start();
}

// ---- play, sound, device signals -----------------------------------------------------

void simpPlayback::sendPlayOperation(const QString &op)
{
    ydDev *dev = deviceObject();
    if (!m_playID || !m_channel || !dev)
        return;
    dev->setPlayMode(m_playID, QJsonDocument(QJsonObject{{QStringLiteral("operation type"), op}})
                                   .toJson(QJsonDocument::Compact));
}

void simpPlayback::playback()
{
    // State 0 is playing, 2 paused and 3 stopped. Pausing and resuming keep the session, while
    // leaving the stopped state opens a new one from the start of the window.
    switch (m_playState) {
    case 0:
        sendPlayOperation(QStringLiteral("pause"));
        m_playState = 2;
        setPlayImage(QStringLiteral("playback/Controlbar_play"), kTipPlay);
        break;
    case 2:
        sendPlayOperation(QStringLiteral("normal"));
        m_playState = 0;
        setPlayImage(QStringLiteral("playback/Controlbar_pause"), kTipPause);
        break;
    case 3:
        openPlayback();
        // After a device logout there is no channel to open: the cell stays
        // stopped and so does the picture.
        if (m_playID)
            setPlayImage(QStringLiteral("playback/Controlbar_pause"), kTipPause);
        break;
    default:
        break;
    }
}

void simpPlayback::OpenSoundOn()
{
    // The device is looked up here rather than through deviceObject, because a device without a
    // connection still lets the button change its state.
    DeviceIteminfo *device = m_channel ? YdPlaybackEnv::instance()->deviceOfChannel(m_channel) : nullptr;
    if (!device)
        return;
    ydDev *dev = device->connection();
    if (m_soundOn) {
        if (dev)
            PreviewAlarmSound::instance()->switchSound(dev, m_playID, 0);
        setSoundImage(QStringLiteral("playback/Controlbar_mute"));
        m_soundOn = false;
    } else {
        if (dev)
            PreviewAlarmSound::instance()->switchSound(dev, m_playID, 1);
        setSoundImage(QStringLiteral("playback/Controlbar_volume"));
        m_soundOn = true;
    }
    emit selCurChannel();
}

void simpPlayback::videoLostForVideoScreen(bool bVlost)
{
    // When the picture is back, the session is opened anew from the start of the window. A loss
    // goes through the play button's code, which pauses a session that is playing.
    if (!bVlost)
        openPlayback();
    else if (m_active)
        playback();
}

void simpPlayback::stopPlayStream(qulonglong devID, int chNo)
{
    if (!m_channel)
        return;
    DeviceIteminfo *device = YdPlaybackEnv::instance()->deviceOfChannel(m_channel);
    // A logout of some other device leaves this playback alone.
    if (!device || qulonglong(device->m_id) != devID)
        return;
    // Channel number -1 stands for the whole device; any other number has to be the channel shown
    // here.
    if (chNo != -1 && chNo != m_channel->channelIndex())
        return;
    closePlayback();
}

void simpPlayback::recvsimpvideomsg(uchar msg)
{
    // The message waited in the event queue, so the session it was meant for may have been closed
    // meanwhile; hence the check of the handle.
    if (msg != kResetMessage || !m_playID || !m_channel)
        return;
    if (ydDev *dev = deviceObject())
        qDebug() << "simpPlayback reset:" << dev->resetPlay(m_playID);
}

void simpPlayback::drawCallback(const void *info, void *user)
{
    auto *self = static_cast<simpPlayback *>(user);
    const auto *drawInfo = static_cast<const YdPlayDrawInfo *>(info);
    // Runs on the player's thread. The widget is touched only inside the guard, which closeSession
    // releases before it closes the session.
    DrawGuard::reach(self, [&] {
        // A plain count that orders no other data between the threads, so relaxed access is
        // enough.
        self->m_drawnFrames.fetch_add(1, std::memory_order_relaxed);
        // Plain pictures come without a record; only a record carries a message.
        if (drawInfo)
            emit self->sendsimpvideomsg(drawInfo->message);
    });
}
