#include "yddevregistry_p.h"
#include "json_document.h"
#include "thread_handover.h"

#include "devevents.h"
#include "yddev.h"
#include "yddevthread.h"
#include "yddevwrap.h"
#include "ydnet.h"
#include "wrapper_api.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace yddev {

Registries &registries()
{
    static Registries *r = new Registries; // never destroyed: see the header
    return *r;
}

} // namespace yddev

using yddev::registries;

namespace {

// Device reports that go to the device record as event 1007.
bool isRecordReport(int code)
{
    static const int codes[] = {113, 190, 203, 213, 253, 257, 258, 610, 611, 615};
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// Device reports that go straight to the alarm handling.
bool isAlarmReport(int code)
{
    static const int codes[] = {187, 189, 191, 192, 207, 215, 216, 218, 248, 249, 250, 251, 259, 272, 861};
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// Message names of the SDK that carry alarms, and their alarm codes.
constexpr char kHttpAlarmMessage[] = "MsgHttpAlarmInfo";
constexpr char kOtherSdkAlarmMessage[] = "OtherSDKAlarmStatus";

// Under the session lock: the context registered for a non-null handle.
std::map<ydSessionContext *, void *>::iterator findHandle(void *handle)
{
    auto &s = registries().sessions;
    return std::find_if(s.begin(), s.end(), [handle](const auto &e) { return e.second == handle && e.first; });
}

} // namespace

// ---- alarm handling ------------------------------------------------------------------------

void yd_dev_set_alarm_handling(ydDevAlarmHandling *handling)
{
    std::lock_guard<std::mutex> g(registries().deviceLock);
    registries().alarmHandling = handling;
}

// ---- device objects --------------------------------------------------------------------------

ydDev *yd_dev_create(int loginType)
{
    auto *device = new ydDev(loginType);
    std::lock_guard<std::mutex> g(registries().deviceLock);
    registries().devices[device] = ++registries().lastSerial;
    return device;
}

// A connection start handed to the starter thread, shared by the queued
// job and the device object: whoever comes first decides whether it runs.
struct ydPendingStart {
    std::mutex lock;
    std::condition_variable done;
    bool dropped = false; // the device object is being destroyed: do not start
    bool running = false;
};

namespace {

// One thread, so that starts run in the order they were asked for. Never
// destroyed: a start may still be queued while the program ends.
QThreadPool &connectionStarter()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

// The starts handed to the starter thread, by device object, until the
// device object is destroyed. A lock of its own, never held with another.
struct PendingStarts {
    std::mutex lock;
    std::unordered_map<const devBase *, std::shared_ptr<ydPendingStart>> byDevice;
};

PendingStarts &pendingStarts()
{
    static PendingStarts *p = new PendingStarts; // never destroyed, as the registries
    return *p;
}

// Drops the device's start when it has not begun, else waits for it.
void settlePendingStart(devBase *device)
{
    std::shared_ptr<ydPendingStart> start;
    {
        PendingStarts &p = pendingStarts();
        std::lock_guard<std::mutex> g(p.lock);
        auto it = p.byDevice.find(device);
        if (it == p.byDevice.end())
            return;
        start = std::move(it->second);
        p.byDevice.erase(it);
    }
    std::unique_lock<std::mutex> g(start->lock);
    start->dropped = true;
    start->done.wait(g, [&] { return !start->running; });
}

} // namespace

void yd_dev_start_login(devBase *device, const ydLoginParam &param)
{
    if (!device)
        return;
    auto start = std::make_shared<ydPendingStart>();
    {
        PendingStarts &p = pendingStarts();
        std::lock_guard<std::mutex> g(p.lock);
        p.byDevice[device] = start;
    }
    // The start, its parameters among it, reaches the pool's thread through
    // the hand-over the thread sanitizer sees (the pool's own queue is Qt's).
    zez::startOnPool([device, param, start] {
        {
            std::lock_guard<std::mutex> g(start->lock);
            // Once the program quits the SDKs are released as a whole: a
            // start still queued then is not made.
            if (start->dropped || ydDevThread::isQuitting())
                return;
            start->running = true;
        }
        device->login(param);
        std::lock_guard<std::mutex> g(start->lock);
        start->running = false;
        start->done.notify_all();
    }, &connectionStarter());
}

void yd_dev_destroy(devBase **ref)
{
    if (!ref || !*ref)
        return;
    devBase *device = *ref;
    settlePendingStart(device);
    {
        auto &r = registries();
        std::unique_lock<std::mutex> g(r.deviceLock);
        r.devices.erase(device);
        // A login callback still reading this device finishes first; it
        // finds the device unregistered afterwards and posts nothing.
        r.readersDone.wait(g, [&] { return r.readers.count(device) == 0; });
    }
    // Parameter queries still queued for this device are dropped before its
    // context goes away; one already running still uses the context, so the
    // device goes only after it has returned.
    if (ydDevWrap *wrap = ydDevWrap::instance()) {
        wrap->removeContext(device->context());
        wrap->waitContextIdle(device->context());
    }
    device->stopConnection();
    *ref = nullptr;
    delete device;
}

quint64 yd_dev_serial(const devBase *device)
{
    std::lock_guard<std::mutex> g(registries().deviceLock);
    auto &r = registries();
    const auto it = device ? r.devices.find(device) : r.devices.end();
    return it == r.devices.end() ? 0 : it->second;
}

bool yd_dev_use(devBase *device, quint64 serial, const std::function<void(devBase *)> &use)
{
    auto &r = registries();
    {
        std::lock_guard<std::mutex> g(r.deviceLock);
        const auto it = device ? r.devices.find(device) : r.devices.end();
        if (it == r.devices.end() || it->second != serial)
            return false;
        ++r.readers[device]; // yd_dev_destroy waits until the use is over
    }
    use(device);
    std::lock_guard<std::mutex> g(r.deviceLock);
    if (--r.readers[device] == 0) {
        r.readers.erase(device);
        r.readersDone.notify_all();
    }
    return true;
}

bool yd_dev_is_registered(const devBase *device)
{
    std::lock_guard<std::mutex> g(registries().deviceLock);
    return device && registries().devices.count(device) != 0;
}

void yd_dev_has_open_video(const devBase *device, bool *flag)
{
    if (!device || !flag || *flag || !device->context())
        return;
    std::lock_guard<std::mutex> g(registries().sessionLock);
    for (const auto &e : registries().sessions) {
        if (e.first->context == device->context() &&
            (e.first->kind == DevEventType::PreviewStatus || e.first->kind == DevEventType::RemotePlaybackStatus)) {
            *flag = true;
            return;
        }
    }
}

// ---- sessions ------------------------------------------------------------------------------------

namespace {

// Registers a session whose open returned `handle`, or frees its context.
void *registerOpened(ydSessionContext *ctx, void *handle)
{
    if (!handle) {
        delete ctx;
        return nullptr;
    }
    std::lock_guard<std::mutex> g(registries().sessionLock);
    registries().sessions[ctx] = handle;
    return handle;
}

// Enters the context before the open (with a null handle), so that what the
// SDK reports while the open is still under way is delivered; a failed open
// removes and frees it.
template <typename Open>
void *openPreRegistered(ydSessionContext *ctx, Open open)
{
    {
        std::lock_guard<std::mutex> g(registries().sessionLock);
        registries().sessions[ctx] = nullptr;
    }
    void *handle = open();
    std::lock_guard<std::mutex> g(registries().sessionLock);
    if (!handle) {
        registries().sessions.erase(ctx);
        delete ctx;
        return nullptr;
    }
    registries().sessions[ctx] = handle;
    return handle;
}

} // namespace

void *yd_dev_open_session(devBase *device, int kind, const ydSessionParam &param)
{
    if (!device)
        return nullptr;
    auto *ctx = new ydSessionContext(param.receiver, param.user, device, kind, device->context());
    // Entered before the open: the stream's thread reports from its first
    // moment, and a device that ends the stream at once (another client
    // took the playback, a short recording) does so while the start call
    // may still be returning on a busy machine. A state told before the
    // entry existed was lost, and a window whose playback had ended waited
    // on for an end that never came.
    // What both kinds of request carry alike.
    auto common = [&](auto &request) {
        request.context = device->context();
        request.json = param.json.constData();
        request.window = param.window;
        request.status = &yd_dev_status_callback;
        request.user = ctx;
        request.draw = param.draw;
    };
    return openPreRegistered(ctx, [&]() -> void * {
        if (kind == DevEventType::PreviewStatus) {
            preview_request request{};
            common(request);
            request.picture = param.picture;
            request.picture_value = param.pictureValue;
            request.picture_param = param.pictureParam;
            return sdk_start_preview(device->loginType(), &request);
        }
        if (kind == DevEventType::RemotePlaybackStatus) {
            remote_playback_request request{};
            common(request);
            return sdk_start_remote_playback(device->loginType(), &request);
        }
        return nullptr;
    });
}

void *yd_dev_open_task_session(devBase *device, int kind, const QByteArray &options, QObject *receiver, void *user)
{
    if (!device)
        return nullptr;
    const int loginType = device->loginType();
    void *context = device->context();
    const char *json = options.constData();
    // Entered before the open, so that a result the SDK reports before the
    // open returns is delivered.
    auto *ctx = new ydSessionContext(receiver, user, device, kind, context);
    void *handle = openPreRegistered(ctx, [&]() -> void * {
        switch (kind) {
        case DevEventType::RecordSearchByDay:
            return sdk_search_record_by_day(loginType, context, json, &yd_dev_status_callback, ctx);
        case DevEventType::RecordSearchByMonth:
            return sdk_search_record_by_month(loginType, context, json, &yd_dev_status_callback, ctx);
        case DevEventType::DownloadRecord:
            return sdk_download_record_file(loginType, context, json, &yd_dev_status_callback, ctx);
        case DevEventType::DownloadByTime:
            return sdk_download_record_by_time(loginType, context, json, &yd_dev_status_callback, ctx);
        case DevEventType::TalkDevice:
        case DevEventType::TalkChannel:
            return sdk_start_talk(loginType, context, json, &yd_dev_status_callback, ctx);
        default:
            return nullptr;
        }
    });
    if (handle)
        qDebug() << "type:" << kind << "preview:" << static_cast<void *>(ctx) << "r:" << handle;
    return handle;
}

void *yd_dev_open_face_session(devBase *device, int kind, QObject *receiver, void *user)
{
    if (!device)
        return nullptr;
    face_session_request request{};
    request.context = device->context();
    if (kind == DevEventType::FaceAlarmReport) {
        auto *ctx = new ydSessionContext(receiver, receiver, device, kind, device->context());
        request.report = &yd_dev_face_report_data_callback;
        request.status = &yd_dev_face_report_status_callback;
        request.user = ctx;
        return openPreRegistered(ctx, [&] { return sdk_start_face_alarm_report(device->loginType(), &request); });
    }
    if (kind == DevEventType::FaceRemoteParam) {
        auto *ctx = new ydSessionContext(receiver, user, device, kind, device->context());
        request.answer = &yd_dev_face_param_data_callback;
        request.status = &yd_dev_face_param_status_callback;
        request.user = ctx;
        return openPreRegistered(ctx, [&] { return sdk_start_face_remote_param(device->loginType(), &request); });
    }
    return nullptr;
}

void *yd_dev_open_sync_session(devBase *device, const QList<void *> &handles, QObject *receiver, void *user)
{
    if (!device)
        return nullptr;
    void *members[kMaxSyncPlaybackHandles] = {};
    int count = 0;
    for (void *h : handles) {
        if (count == kMaxSyncPlaybackHandles)
            break;
        members[count++] = h;
    }
    auto *ctx = new ydSessionContext(receiver, user, device, DevEventType::RemotePlaybackStatus, device->context());
    for (int i = 0; i < count; ++i)
        ctx->members.append(members[i]);
    sync_playback_request request{};
    request.members = members;
    request.count = count;
    request.status = &yd_dev_status_callback;
    request.user = ctx;
    return registerOpened(ctx, sdk_start_sync_playback(device->loginType(), &request));
}

void *yd_dev_open_p2p_tunnel(devBase *device, const ydP2pTunnelParam &param)
{
    if (!device)
        return nullptr;
    auto *ctx = new ydSessionContext(param.receiver, param.user, device, param.kind, device->context());
    return openPreRegistered(ctx, [&] {
        return sdk_start_p2p_tunnel(device->loginType(), param.json.constData(), &yd_dev_status_callback, ctx);
    });
}

bool yd_dev_session_exists(void *handle)
{
    // A null handle is never a session: it is what an entry holds while its
    // open is still under way.
    if (handle) {
        std::lock_guard<std::mutex> g(registries().sessionLock);
        if (findHandle(handle) != registries().sessions.end())
            return true;
    }
    qDebug() << "ssid not exist:" << handle;
    return false;
}

ydSessionContext *yd_dev_unregister_session(void *handle)
{
    if (!handle)
        return nullptr;
    std::lock_guard<std::mutex> g(registries().sessionLock);
    auto it = findHandle(handle);
    if (it == registries().sessions.end())
        return nullptr;
    ydSessionContext *ctx = it->first;
    registries().sessions.erase(it);
    qDebug() << "session destroy:" << handle;
    return ctx;
}

bool yd_dev_group_holds(void *member)
{
    if (!member)
        return false;
    std::lock_guard<std::mutex> g(registries().sessionLock);
    for (const auto &e : registries().sessions)
        if (e.first && e.second && e.first->members.contains(member))
            return true;
    return false;
}

int yd_dev_session_count()
{
    std::lock_guard<std::mutex> g(registries().sessionLock);
    return int(registries().sessions.size());
}

// ---- P2P progress ----------------------------------------------------------------------------------

void yd_dev_set_p2p_progress_receiver(QObject *receiver)
{
    {
        std::lock_guard<std::mutex> g(registries().sessionLock);
        registries().p2pProgressReceiver = receiver;
    }
    // Outside the session lock: the SDK calls back holding its own lock
    // and then takes the session lock.
    if (receiver)
        YdNetRegisterP2PProcessCallback(&yd_dev_p2p_progress_callback, receiver);
}

void yd_dev_p2p_progress_callback(const char *text, void *)
{
    std::lock_guard<std::mutex> g(registries().sessionLock);
    if (QObject *receiver = registries().p2pProgressReceiver)
        zez::postEvent(receiver, QDevDataEvent::namedText(DevEventType::P2pProgress, text, nullptr, nullptr));
}

// ---- posting helpers -------------------------------------------------------------------------------

void post_dev_msg_event(int type, int msgId, const char *text, QObject *receiver, void *user)
{
    if (receiver)
        zez::postEvent(receiver, new QDevDataEvent(type, msgId, 0, text, user));
}

void post_dev_data_event(int type, const char *text, QObject *receiver, void *user)
{
    if (receiver)
        zez::postEvent(receiver, new QDevDataEvent(type, text, user));
}

// ---- callbacks of the SDKs ---------------------------------------------------------------------------

void yd_dev_login_callback(const char *text, void *device)
{
    auto *d = static_cast<devBase *>(device);
    if (!d)
        return;
    auto &r = registries();
    {
        std::lock_guard<std::mutex> g(r.deviceLock);
        if (!r.devices.count(d))
            return;
        ++r.readers[d]; // keeps yd_dev_destroy from freeing it while it is read
    }
    // The device information is read without the lock: at a burst of logins
    // the lock would otherwise be held for every device in turn, and
    // yd_dev_create on the GUI thread would wait for all of them.
    const devBase::LoginResult result = d->readLoginResult(text);
    std::lock_guard<std::mutex> g(r.deviceLock);
    if (--r.readers[d] == 0) {
        r.readers.erase(d);
        r.readersDone.notify_all();
    }
    // Posted only while still registered, under the lock, so that destroying
    // the device waits for a result that is being posted.
    if (r.devices.count(d))
        d->postLoginResult(result);
}

void yd_dev_message_callback(const char *name, const char *text, void *device)
{
    auto *d = static_cast<devBase *>(device);
    if (!d)
        return;
    std::lock_guard<std::mutex> g(registries().deviceLock);
    auto &r = registries();
    if (!r.devices.count(d))
        return;
    const char *n = name ? name : "";
    int code = -1;
    if (std::strcmp(n, kHttpAlarmMessage) == 0)
        code = kHttpAlarmMessageCode;
    else if (std::strcmp(n, kOtherSdkAlarmMessage) == 0)
        code = 0;
    if (code >= 0) {
        if (r.alarmHandling)
            r.alarmHandling->pushAlarmMsg(d->deviceKey(), code, QByteArray(text ? text : ""));
        return;
    }
    if (QObject *receiver = d->receiver())
        zez::postEvent(receiver, QDevDataEvent::namedText(DevEventType::VendorMessage, n, text, d));
}

void yd_dev_alarm_callback(int code, const char *bytes, unsigned length, void *device)
{
    auto *d = static_cast<devBase *>(device);
    if (!d)
        return;
    std::lock_guard<std::mutex> g(registries().deviceLock);
    auto &r = registries();
    if (isRecordReport(code)) {
        if (r.devices.count(d))
            d->postAlarmEvent(code, bytes, int(std::min<unsigned>(length, unsigned(kDevEventMaxCopy))));
    } else if (isAlarmReport(code)) {
        // The alarm handling takes these even while the device object is being
        // destroyed: until its connection stop returns the object is alive.
        if (r.alarmHandling)
            r.alarmHandling->pushAlarmMsg(d->deviceKey(), code,
                                          bytes ? QByteArray(bytes, int(std::min<unsigned>(length, unsigned(kDevEventMaxCopy))))
                                                : QByteArray());
    }
}

namespace {

// Runs `post` with the session context under the session lock, only while
// the context is registered and has a device and a receiver. The context is
// read only once it is known to be registered: a context that was
// unregistered may already be freed.
template <class Post>
bool postForRegisteredSession(void *sessionContext, Post post)
{
    auto *ctx = static_cast<ydSessionContext *>(sessionContext);
    if (!ctx)
        return false;
    std::lock_guard<std::mutex> g(registries().sessionLock);
    auto &s = registries().sessions;
    if (s.find(ctx) == s.end() || !ctx->device || !ctx->receiver)
        return false;
    post(*ctx);
    return true;
}

// A found row that reaches nobody (its search was closed while the row was
// on its way) would keep its record copy until the device logs out.
void releaseUnpostedRecordCopy(const char *text)
{
    if (!text || !std::strstr(text, "\"rsp\""))
        return;
    const QJsonObject row = yd::json::parse(QByteArray(text)).object();
    const quint64 number = row.value(QStringLiteral("rsp")).toVariant().toULongLong();
    if (number != 0)
        wrapper_release_record_copy(number);
}

int eventLength(unsigned length)
{
    return int(std::min<unsigned>(length, unsigned(INT_MAX)));
}

} // namespace

void yd_dev_status_callback(const char *text, void *sessionContext)
{
    const bool posted = postForRegisteredSession(sessionContext, [&](const ydSessionContext &ctx) {
        post_dev_data_event(ctx.kind, text, ctx.receiver, ctx.user);
    });
    if (!posted)
        releaseUnpostedRecordCopy(text);
}

void yd_dev_face_report_data_callback(const char *bytes, unsigned length, const char *name, void *sessionContext)
{
    postForRegisteredSession(sessionContext, [&](const ydSessionContext &ctx) {
        zez::postEvent(ctx.receiver, QDevDataEvent::namedBytes(DevEventType::FaceAlarmReport, name, bytes,
                                                                            eventLength(length), ctx.receiver));
    });
}

void yd_dev_face_report_status_callback(const char *text, void *)
{
    const QJsonObject status = yd::json::parse(QByteArray(text ? text : "")).object();
    qDebug() << "yd_dev_face_report_status_callback" << status.value(QStringLiteral("status")).toString();
}

void yd_dev_face_param_data_callback(const char *bytes, unsigned length, void *sessionContext)
{
    postForRegisteredSession(sessionContext, [&](const ydSessionContext &ctx) {
        zez::postEvent(ctx.receiver, QDevDataEvent::bytes(DevEventType::FaceRemoteParam, bytes,
                                                                       eventLength(length), ctx.user));
    });
}

void yd_dev_face_param_status_callback(const char *text, void *sessionContext)
{
    // To the session's receiver: the user value is the caller's own and
    // need not be an object that can receive events.
    postForRegisteredSession(sessionContext, [&](const ydSessionContext &ctx) {
        post_dev_data_event(DevEventType::FaceRemoteParam, text, ctx.receiver, ctx.user);
    });
}

void yd_dev_remote_test_callback(int code, const char *text, void *testContext)
{
    qDebug() << "000 remotTestCallback:" << (text ? text : "") << testContext;
    if (!testContext)
        return;
    std::lock_guard<std::mutex> g(registries().deviceLock);
    if (!registries().tests.count(testContext))
        return;
    qDebug() << "111 remotTestCallback:" << (text ? text : "");
    post_dev_msg_event(DevEventType::RemoteTest, code, text, static_cast<ydRemoteTestContext *>(testContext)->receiver,
                       nullptr);
}

void yd_dev_upgrade_callback(const char *text, int, void *upgradeContext)
{
    qDebug() << "upgradeCallBack" << "param: " << (text ? text : "");
    if (!upgradeContext)
        return;
    std::lock_guard<std::mutex> g(registries().deviceLock);
    if (!registries().tests.count(upgradeContext))
        return;
    auto *ctx = static_cast<ydUpgradeContext *>(upgradeContext);
    post_dev_data_event(DevEventType::UpgradeProgress, text, ctx->receiver, ctx->user);
}
