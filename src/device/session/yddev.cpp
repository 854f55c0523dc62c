#include "yddev.h"

#include "devevents.h"
#include "json_document.h"
#include "yddevregistry_p.h"
#include "yddevwrap.h"

#include <QBuffer>
#include <QDebug>
#include <QJsonDocument>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kDeviceInfoSize = 2097152;     // the device information JSON is read into 2 MiB
constexpr int kLocalRecordReportWords = 34;  // the player's 272-byte report of a finished recording
constexpr int kAsyncParamMessageId = 429;    // message id of the asynchronous JSON parameter requests

// Closes a session: unregister first (from then on its callbacks find
// nothing), then stop it in the SDK, then free its context.
template <typename Stop>
void closeSession(void *handle, Stop stop)
{
    if (!yd_dev_session_exists(handle))
        return;
    std::unique_ptr<ydSessionContext> ctx(yd_dev_unregister_session(handle));
    if (!ctx)
        return; // closed by someone else meanwhile
    stop(handle);
}

bool isLocalSession(void *handle)
{
    if (!handle)
        return false;
    auto &r = yddev::registries();
    std::lock_guard<std::mutex> g(r.deviceLock);
    for (const auto &e : r.localSessions)
        if (e.second == handle && e.first)
            return true;
    return false;
}

} // namespace

ydDev::ydDev(int loginType, QObject *parent) : devBase(loginType, parent)
{
    m_context = sdk_create_device_context(loginType);
}

ydDev::~ydDev()
{
    sdk_destroy_device_context(m_loginType, m_context);
}

int ydDev::login(const ydLoginParam &param)
{
    // Stored before the SDK starts: it may report on its own thread before
    // the start call returns.
    m_receiver = param.receiver;
    m_user = param.user;
    m_deviceKey = param.deviceKey;
    const bool makerFamily = map_login_type(m_loginType) == family_maker;
    return sdk_start_connection(m_loginType, m_context, param.json.constData(), &yd_dev_login_callback,
                                &yd_dev_message_callback, makerFamily ? &yd_dev_alarm_callback : nullptr, this);
}

int ydDev::stopConnection()
{
    return sdk_stop_connection(m_loginType, m_context);
}

void ydDev::resetConnection(quint64 a, quint64 b)
{
    sdk_reset_connection(m_loginType, m_context, a, b);
}

void *ydDev::openPreview(const ydSessionParam &param)
{
    return yd_dev_open_session(this, DevEventType::PreviewStatus, param);
}

void ydDev::closePreview(void *handle)
{
    closeSession(handle, [this](void *h) { sdk_stop_preview(m_loginType, h); });
}

void *ydDev::searchRecordByMonth(const ydTaskParam &param)
{
    void *handle = yd_dev_open_task_session(this, DevEventType::RecordSearchByMonth, param.json, param.receiver, param.user);
    qDebug() << "ydDev::searchRecordByMonth" << __LINE__ << "session id: " << handle;
    return handle;
}

void *ydDev::searchRecordByDay(const ydTaskParam &param)
{
    void *handle = yd_dev_open_task_session(this, DevEventType::RecordSearchByDay, param.json, param.receiver, param.user);
    qDebug() << "ydDev::searchRecordByDay" << __LINE__ << "session id: " << handle;
    return handle;
}

void ydDev::stopRecordSearch(void *handle)
{
    qDebug() << "ydDev::stopRecordSearch" << "recordID: " << handle;
    closeSession(handle, [this](void *h) { sdk_stop_record_search(m_loginType, h); });
}

void *ydDev::openRemotePlayback(const ydSessionParam &param)
{
    return yd_dev_open_session(this, DevEventType::RemotePlaybackStatus, param);
}

void ydDev::closeRemotePlayback(void *handle)
{
    if (!yd_dev_session_exists(handle))
        return;
    std::unique_ptr<ydSessionContext> ctx(yd_dev_unregister_session(handle));
    if (!ctx)
        return;
    // A synchronous group owns its members and ends them with itself: they
    // are closed here too, so that no caller reaches them afterwards.
    std::vector<std::unique_ptr<ydSessionContext>> members;
    for (void *member : ctx->members)
        members.emplace_back(yd_dev_unregister_session(member));
    // A "sync play" playback is only detached by its stop: a group that holds
    // it ends and frees it with itself, and one that no group took is ours.
    const bool oursAfterStop = ctx->members.isEmpty() && sdk_is_sync_member(m_loginType, handle) &&
                               !yd_dev_group_holds(handle);
    sdk_stop_playback(m_loginType, handle);
    if (oursAfterStop)
        sdk_release_standalone_instance(m_loginType, handle);
}

void *ydDev::downloadRecord(const ydTaskParam &param)
{
    return yd_dev_open_task_session(this, DevEventType::DownloadRecord, param.json, param.receiver, param.user);
}

void *ydDev::downloadByTime(const ydTaskParam &param)
{
    return yd_dev_open_task_session(this, DevEventType::DownloadByTime, param.json, param.receiver, param.user);
}

void ydDev::stopDownload(void *handle)
{
    closeSession(handle, [this](void *h) { sdk_stop_download(m_loginType, h); });
}

void *ydDev::startTalk(const ydTaskParam &param)
{
    return yd_dev_open_task_session(this, DevEventType::TalkDevice, param.json, param.receiver, param.user);
}

void *ydDev::startChannelTalk(const ydTaskParam &param)
{
    return yd_dev_open_task_session(this, DevEventType::TalkChannel, param.json, param.receiver, param.user);
}

void ydDev::stopTalk(void *handle)
{
    closeSession(handle, [this](void *h) { sdk_stop_instance(m_loginType, h); });
}

void *ydDev::openSyncPlayback(const QList<void *> &playbackHandles, const ydTaskParam &param)
{
    return yd_dev_open_sync_session(this, playbackHandles, param.receiver, param.user);
}

void *ydDev::openP2pTunnel(const ydP2pTunnelParam &param)
{
    return yd_dev_open_p2p_tunnel(this, param);
}

int ydDev::closeP2pTunnel(void *handle)
{
    int result = 0;
    closeSession(handle, [&](void *h) { result = sdk_release_standalone_instance(m_loginType, h); });
    return result;
}

void *ydDev::openFaceAlarmReport(QObject *receiver)
{
    return yd_dev_open_face_session(this, DevEventType::FaceAlarmReport, receiver, receiver);
}

void *ydDev::openFaceRemoteParam(QObject *receiver, void *user)
{
    return yd_dev_open_face_session(this, DevEventType::FaceRemoteParam, receiver, user);
}

int ydDev::closeFaceSession(void *handle)
{
    if (!yd_dev_session_exists(handle))
        return 0;
    // Stopped first: a callback that runs meanwhile still finds its context.
    const int result = sdk_stop_instance(m_loginType, handle);
    delete yd_dev_unregister_session(handle);
    return result;
}

int ydDev::closeFaceSessionChecked(void *handle)
{
    return yd_dev_session_exists(handle) ? closeFaceSession(handle) : -1;
}

void *ydDev::convertFile(const QByteArray &json, sdk_status_callback progress, void *user)
{
    return sdk_convert_file(m_loginType, json.constData(), progress, user);
}

int ydDev::ptzControl(const QByteArray &json)
{
    return sdk_ptz_control(m_loginType, m_context, json.constData());
}

int ydDev::startLocalRecord(void *handle, const QByteArray &json)
{
    return yd_dev_session_exists(handle) ? sdk_play_start_local_record(m_loginType, handle, json.constData()) : -1;
}

int ydDev::stopLocalRecord(void *handle)
{
    return yd_dev_session_exists(handle) ? sdk_play_stop_local_record(m_loginType, handle, nullptr) : 0;
}

int ydDev::stopLocalRecordWithInfo(void *handle, std::pair<quint64, quint64> &out)
{
    if (!yd_dev_session_exists(handle))
        return 0;
    uint64_t report[kLocalRecordReportWords] = {};
    if (sdk_play_stop_local_record(m_loginType, handle, report) != 0)
        return -1;
    out = {report[0], report[1]};
    return 0;
}

int ydDev::switchLocalRecordFile(void *handle, const QByteArray &json)
{
    return yd_dev_session_exists(handle) ? sdk_play_switch_record_file(m_loginType, handle, json.constData()) : 0;
}

int ydDev::captureFromDevice(const QByteArray &json)
{
    return sdk_capture_from_device(m_loginType, m_context, json.constData());
}

int ydDev::capturePicture(void *handle, const QByteArray &json)
{
    return sdk_play_capture_picture(m_loginType, handle, json.constData());
}

int ydDev::switchStreamType(void *handle, const QByteArray &json)
{
    return yd_dev_session_exists(handle) ? sdk_switch_stream(m_loginType, handle, json.constData()) : 0;
}

int ydDev::setPlayMode(void *handle, const QByteArray &json)
{
    return yd_dev_session_exists(handle) ? sdk_play_control(m_loginType, handle, json.constData()) : 0;
}

int ydDev::enableSound(void *handle, int on)
{
    if (!yd_dev_session_exists(handle))
        return 0;
    return on == 1 ? sdk_play_open_sound(m_loginType, handle) : sdk_play_close_sound(m_loginType, handle);
}

int ydDev::setVolume(void *handle, unsigned volume)
{
    return yd_dev_session_exists(handle) ? sdk_play_set_volume(m_loginType, handle, volume) : 0;
}

int ydDev::getVolume(void *handle)
{
    return yd_dev_session_exists(handle) ? sdk_play_get_volume(m_loginType, handle) : 0;
}

int ydDev::setDisplayProportion(void *handle, const QByteArray &json)
{
    if (!yd_dev_session_exists(handle) && !isLocalSession(handle))
        return 0;
    return sdk_play_set_render_proportion(m_loginType, handle, json.constData());
}

bool ydDev::getChannelCounts(int *first, int *second)
{
    const int channels = sdk_get_channel_count(m_loginType, m_context);
    const int analog = sdk_get_analog_channel_count(m_loginType, m_context);
    if (first)
        *first = channels;
    if (second)
        *second = analog;
    return channels != -1;
}

int ydDev::getDeviceType()
{
    return sdk_get_device_type(m_loginType, m_context);
}

bool ydDev::getDeviceInfo(QJsonObject &out)
{
    // Only the two bytes that can matter are zeroed: the SDK writes a
    // terminated text from the start, so nothing past its end is ever read.
    // Zeroing all 2 MiB (calloc memsets once the allocator serves such blocks
    // from its heap) was work at every login that no reader needed, and it
    // touched pages the text never reaches.
    std::unique_ptr<char, void (*)(void *)> buffer(static_cast<char *>(std::malloc(size_t(kDeviceInfoSize))),
                                                   std::free);
    if (!buffer)
        return false;
    buffer.get()[0] = 0;                   // an SDK that writes nothing gives an empty text
    buffer.get()[kDeviceInfoSize - 1] = 0; // and one that fills the buffer, a terminated one
    if (sdk_get_device_info(m_loginType, m_context, buffer.get(), kDeviceInfoSize) != 0)
        return false;
    buffer.get()[kDeviceInfoSize - 1] = 0;
    const QJsonObject info = yd::json::parse(QByteArray(buffer.get())).object();
    if (info.isEmpty())
        return false;
    out = info;
    return true;
}

bool ydDev::getDeviceInfoText(char *buffer, int size)
{
    return sdk_get_device_info(m_loginType, m_context, buffer, size) == 0;
}

quint64 ydDev::getPlayedTimeMs(void *handle)
{
    return yd_dev_session_exists(handle) ? sdk_get_played_time(m_loginType, handle) : 0;
}

int ydDev::seek(void *handle, const QByteArray &json)
{
    return yd_dev_session_exists(handle) ? sdk_play_seek(m_loginType, handle, json.constData()) : 0;
}

int ydDev::getPlayedTimeText(void *handle, char *buffer, int size)
{
    return yd_dev_session_exists(handle) ? sdk_get_played_time_text(m_loginType, handle, buffer, size) : 0;
}

int ydDev::drawRect(void *handle, const ydDrawColor &colour, const float *rect4, int width)
{
    sdk_play_set_color(m_loginType, handle, colour.rgb, width);
    return sdk_play_draw_rect(m_loginType, handle, rect4, width);
}

int ydDev::drawLine(void *handle, const ydDrawColor &colour, const float *line4, int width)
{
    sdk_play_set_color(m_loginType, handle, colour.rgb, width);
    return sdk_play_draw_line(m_loginType, handle, line4, width);
}

int ydDev::drawSolidRect(void *handle, const ydDrawColor &colour, const float *rect4, float alpha)
{
    sdk_play_set_color(m_loginType, handle, colour.rgb, 1);
    return sdk_play_draw_solid_rect(m_loginType, handle, rect4, alpha);
}

int ydDev::drawHollowCircle(void *handle, const ydDrawColor &colour, const float *circle3, int width)
{
    sdk_play_set_color(m_loginType, handle, colour.rgb, width);
    return sdk_play_draw_hollow_circle(m_loginType, handle, circle3, width);
}

int ydDev::drawText(void *handle, const ydDrawColor &colour, const char *text, const float *position2)
{
    sdk_play_set_color(m_loginType, handle, colour.rgb, 1);
    return sdk_play_draw_text(m_loginType, handle, text, position2);
}

int ydDev::setFisheyeMode(void *handle, unsigned mode)
{
    return yd_dev_session_exists(handle) ? sdk_play_set_fisheye_mode(m_loginType, handle, mode) : 0;
}

int ydDev::fishMouseControl(void *handle, const QByteArray &json)
{
    return sdk_play_fisheye_mouse(m_loginType, handle, json.constData());
}

int ydDev::fishPtzControl(void *handle, const QByteArray &json)
{
    return sdk_play_fisheye_ptz(m_loginType, handle, json.constData());
}

int ydDev::simpleCommand(int command, int value, void *text, int length)
{
    simple_cmd_record record{};
    record.main_cmd = value;
    record.sub_cmd = command;
    record.data = text;
    record.data_length = length;
    return sdk_send_simple_cmd(m_loginType, m_context, &record);
}

int ydDev::adjustViewArea(void *handle, const float *area4)
{
    if (!area4)
        return -1;
    return sdk_play_set_view_area(m_loginType, handle, area4[0], area4[1], area4[2], area4[3]);
}

int ydDev::sendSessionData(void *handle, const void *bytes, unsigned length)
{
    return yd_dev_session_exists(handle) ? sdk_send_instance_message(m_loginType, handle, bytes, length) : -1;
}

int ydDev::closeStandaloneInstance(void *handle)
{
    return sdk_release_standalone_instance(m_loginType, handle);
}

QList<int> ydDev::uploadPictures(void *handle, const QList<QImage> &images)
{
    QList<int> ids;
    if (!yd_dev_session_exists(handle))
        return ids;
    for (const QImage &image : images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        ids.append(sdk_play_upload_picture(m_loginType, handle, reinterpret_cast<const uint8_t *>(png.constData()),
                                           unsigned(png.size())));
    }
    return ids;
}

int ydDev::deletePicture(void *handle, int pictureId)
{
    return yd_dev_session_exists(handle) ? sdk_play_delete_picture(m_loginType, handle, pictureId) : 0;
}

int ydDev::registerDrawCallback(void *handle, sdk_draw_callback callback, void *userData)
{
    return yd_dev_session_exists(handle) ? sdk_play_register_draw_callback(m_loginType, handle, callback, userData) : 0;
}

int ydDev::drawPicture(void *handle, int pictureId, const float *rect4, float alpha)
{
    return sdk_play_draw_picture(m_loginType, handle, pictureId, rect4, alpha);
}

ydRemoteTestContext *ydDev::startRemoteTest(const ydRemoteTestParam &param)
{
    auto *test = new ydRemoteTestContext{param.code, param.json, param.receiver};
    auto &r = yddev::registries();
    {
        // Registered before the start: the result may come before it returns.
        std::lock_guard<std::mutex> g(r.deviceLock);
        r.tests[test] = 1;
    }
    const QByteArray json = param.json.toUtf8();
    if (sdk_start_remote_test(m_loginType, m_context, param.code, json.constData(), &yd_dev_remote_test_callback, test) !=
        0) {
        {
            std::lock_guard<std::mutex> g(r.deviceLock);
            r.tests.erase(test);
        }
        delete test;
        return nullptr;
    }
    return test;
}

void ydDev::freeRemoteTest(ydRemoteTestContext *test) { dropRemoteTest(test); }

void ydDev::dropRemoteTest(ydRemoteTestContext *test)
{
    if (!test)
        return;
    auto &r = yddev::registries();
    {
        std::lock_guard<std::mutex> g(r.deviceLock);
        r.tests.erase(test);
    }
    delete test;
}

ydUpgradeContext *ydDev::startUpgrade(const ydUpgradeParam &param)
{
    auto *upgrade = new ydUpgradeContext{nullptr, param.receiver, param.user};
    auto &r = yddev::registries();
    {
        // Registered before the start: the first progress may come before it returns.
        std::lock_guard<std::mutex> g(r.deviceLock);
        r.tests[upgrade] = 1;
    }
    void *handle = sdk_start_upgrade(m_loginType, m_context, param.json.constData(), &yd_dev_upgrade_callback, upgrade);
    if (!handle) {
        {
            std::lock_guard<std::mutex> g(r.deviceLock);
            r.tests.erase(upgrade);
        }
        delete upgrade;
        return nullptr;
    }
    upgrade->handle = handle;
    return upgrade;
}

void ydDev::freeUpgrade(ydUpgradeContext *upgrade)
{
    if (!upgrade)
        return;
    auto &r = yddev::registries();
    {
        std::lock_guard<std::mutex> g(r.deviceLock);
        r.tests.erase(upgrade);
    }
    if (upgrade->handle)
        sdk_stop_instance(m_loginType, upgrade->handle);
    delete upgrade;
}

void ydDev::setParam(const QString &header, const QString &data, int messageId, QObject *receiver)
{
    if (ydDevWrap *wrap = ydDevWrap::instance())
        wrap->setParam(m_loginType, m_context, messageId, header, data, receiver);
}

void ydDev::queryParam(const QString &json, int messageId, QObject *receiver)
{
    if (ydDevWrap *wrap = ydDevWrap::instance())
        wrap->queryParam(m_loginType, m_context, messageId, json, receiver);
}

void ydDev::queryParamDirect(const QString &json, int messageId, QObject *receiver, int replySize)
{
    if (ydDevWrap *wrap = ydDevWrap::instance())
        wrap->queryParamDirect(m_loginType, m_context, messageId, json, receiver, replySize);
}

quint32 ydDev::startQueryParamJson(async_param_record &record)
{
    record.command = kAsyncParamMessageId;
    return sdk_start_async_query_param(m_loginType, m_context, &record);
}

quint32 ydDev::startSetParamJson(async_param_record &record)
{
    record.command = kAsyncParamMessageId;
    return sdk_start_async_set_param(m_loginType, m_context, &record);
}

int ydDev::stopQueryParamJson(quint32 request)
{
    return sdk_stop_async_param(m_loginType, m_context, request);
}

int ydDev::queryVendorParam(const void *request, char *buffer, int size)
{
    return sdk_query_vendor_param(m_loginType, m_context, request, buffer, size);
}

int ydDev::setVendorParam(const char *json, void *record)
{
    return sdk_set_vendor_param(m_loginType, m_context, json, record);
}

int ydDev::lostPlay(void *handle)
{
    return yd_dev_session_exists(handle) ? sdk_play_lost(m_loginType, handle) : -1;
}

int ydDev::resetPlay(void *handle)
{
    return yd_dev_session_exists(handle) ? sdk_play_reset(m_loginType, handle) : -1;
}
