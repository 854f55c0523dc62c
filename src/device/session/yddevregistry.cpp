#include "yddevregistry_p.h"

#include "devevents.h"
#include "yddev.h"
#include "yddevwrap.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>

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
    registries().devices[device] = 1;
    return device;
}

void yd_dev_destroy(devBase **ref)
{
    if (!ref || !*ref)
        return;
    devBase *device = *ref;
    {
        std::lock_guard<std::mutex> g(registries().deviceLock);
        registries().devices.erase(device);
    }
    // Parameter queries still queued for this device are dropped before its
    // context goes away.
    if (ydDevWrap *wrap = ydDevWrap::instance())
        wrap->removeContext(device->context());
    device->stopConnection();
    *ref = nullptr;
    delete device;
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

void *yd_dev_open_session(devBase *device, int kind, const ydSessionParam &param)
{
    if (!device)
        return nullptr;
    auto *ctx = new ydSessionContext{param.receiver, param.user, device, kind, device->context()};
    void *handle = nullptr;
    if (kind == DevEventType::PreviewStatus) {
        preview_request request{};
        request.context = device->context();
        request.json = param.json.constData();
        request.window = param.window;
        request.status = &yd_dev_status_callback;
        request.user = ctx;
        request.draw = param.draw;
        request.picture = param.picture;
        request.picture_value = param.pictureValue;
        request.picture_param = param.pictureParam;
        handle = sdk_start_preview(device->loginType(), &request);
    }
    if (!handle) {
        delete ctx;
        return nullptr;
    }
    std::lock_guard<std::mutex> g(registries().sessionLock);
    registries().sessions[ctx] = handle;
    return handle;
}

void *yd_dev_open_task_session(devBase *device, int kind, const QByteArray &options, QObject *receiver, void *user)
{
    if (!device)
        return nullptr;
    auto *ctx = new ydSessionContext{receiver, user, device, kind, device->context()};
    {
        // Entered before the open, so that a result the SDK reports before
        // the open returns is delivered.
        std::lock_guard<std::mutex> g(registries().sessionLock);
        registries().sessions[ctx] = nullptr;
    }
    const int loginType = device->loginType();
    void *context = device->context();
    const char *json = options.constData();
    void *handle = nullptr;
    switch (kind) {
    case DevEventType::RecordSearchByDay:
        handle = sdk_search_record_by_day(loginType, context, json, &yd_dev_status_callback, ctx);
        break;
    case DevEventType::RecordSearchByMonth:
        handle = sdk_search_record_by_month(loginType, context, json, &yd_dev_status_callback, ctx);
        break;
    default:
        break;
    }
    std::lock_guard<std::mutex> g(registries().sessionLock);
    if (!handle) {
        registries().sessions.erase(ctx);
        delete ctx;
        return nullptr;
    }
    qDebug() << "type:" << kind << "preview:" << static_cast<void *>(ctx) << "r:" << handle;
    registries().sessions[ctx] = handle;
    return handle;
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

int yd_dev_session_count()
{
    std::lock_guard<std::mutex> g(registries().sessionLock);
    return int(registries().sessions.size());
}

// ---- P2P progress ----------------------------------------------------------------------------------

void yd_dev_set_p2p_progress_receiver(QObject *receiver)
{
    std::lock_guard<std::mutex> g(registries().sessionLock);
    registries().p2pProgressReceiver = receiver;
}

void yd_dev_p2p_progress_callback(const char *text)
{
    std::lock_guard<std::mutex> g(registries().sessionLock);
    if (QObject *receiver = registries().p2pProgressReceiver)
        QCoreApplication::postEvent(receiver, QDevDataEvent::namedText(DevEventType::P2pProgress, text, nullptr, nullptr));
}

// ---- posting helpers -------------------------------------------------------------------------------

void post_dev_msg_event(int type, int msgId, const char *text, QObject *receiver, void *user)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new QDevDataEvent(type, msgId, 0, text, user));
}

void post_dev_data_event(int type, const char *text, QObject *receiver, void *user)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new QDevDataEvent(type, text, user));
}

// ---- callbacks of the SDKs ---------------------------------------------------------------------------

void yd_dev_login_callback(const char *text, void *device)
{
    auto *d = static_cast<devBase *>(device);
    if (!d)
        return;
    // Held while the result is handled, so that destroying the device waits
    // for a login callback that is running.
    std::lock_guard<std::mutex> g(registries().deviceLock);
    if (registries().devices.count(d))
        d->onLoginResult(text);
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
        QCoreApplication::postEvent(receiver, QDevDataEvent::namedText(DevEventType::VendorMessage, n, text, d));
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

void yd_dev_status_callback(const char *text, void *sessionContext)
{
    auto *ctx = static_cast<ydSessionContext *>(sessionContext);
    if (!ctx)
        return;
    // The context is read only once it is known to be registered: a context
    // that was unregistered may already be freed.
    std::lock_guard<std::mutex> g(registries().sessionLock);
    auto &s = registries().sessions;
    if (s.find(ctx) == s.end() || !ctx->device)
        return;
    post_dev_data_event(ctx->kind, text, ctx->receiver, ctx->user);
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
