#include "deviceapienv.h"

#include "deviceiteminfo.h"
#include "http_client.h"
#include "model_settings.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "yddevwrap.h"
#include "ydgroupchtable.h"

namespace {
DeviceApiEnv g_apiDefaultEnv;
DeviceApiEnv *g_apiEnv = nullptr;

// The wrapper's result function carries two values the callers have no use
// for; the session keeps the caller's two-argument callback.
struct SdkHttpClientSession {
    void *sdk = nullptr;
    DeviceHttpClientCallback callback;
    void *context;
};

void sdkHttpClientReply(const char *reply, void *user, int64_t, int64_t)
{
    auto *s = static_cast<SdkHttpClientSession *>(user);
    s->callback(reply, s->context);
}
} // namespace

void *startSdkHttpClient(const QByteArray &request, DeviceHttpClientCallback callback, void *context)
{
    if (!callback)
        return nullptr;
    auto *s = new SdkHttpClientSession{nullptr, callback, context};
    const http_client_request r{request.constData(), &sdkHttpClientReply, s};
    s->sdk = sdk_start_http_client(&r);
    if (!s->sdk) {
        delete s;
        return nullptr;
    }
    return s;
}

void stopSdkHttpClient(void *handle)
{
    auto *s = static_cast<SdkHttpClientSession *>(handle);
    if (!s)
        return;
    // The wrapper's stop waits for a result function that is running.
    sdk_stop_standalone_instance(s->sdk);
    delete s;
}

DeviceApiEnv *DeviceApiEnv::instance() { return g_apiEnv ? g_apiEnv : &g_apiDefaultEnv; }

void DeviceApiEnv::install(DeviceApiEnv *env) { g_apiEnv = env; }

const DeviceApiSettings DeviceApiEnv::settings()
{
    DeviceApiSettings s;
    const Model_Settings *record = Model_Settings::instance();
    if (!record)
        return s;
    // The typed readers take the entries' defaults, which a customer's
    // build may have changed.
    s.synchronize = readBoolSetting(record->genSynchronize);
    s.ignoreAllHddAlarm = readBoolSetting(record->genIgnoreAllHddAlarm);
    s.customerFlagA = record->hasCustomerProfileFlag(kCustomerFlagAPosition);
    s.customerFlagB = record->hasCustomerProfileFlag(kCustomerFlagBPosition);
    if (!record->languageCode.isEmpty())
        s.languageCode = record->languageCode;
    return s;
}

void *DeviceApiEnv::startHttpClient(DeviceIteminfo *, const QByteArray &request, DeviceHttpClientCallback callback,
                                    void *context)
{
    return startSdkHttpClient(request, callback, context);
}

void DeviceApiEnv::stopHttpClient(DeviceIteminfo *, void *handle) { stopSdkHttpClient(handle); }

void DeviceApiEnv::storeChannelNames(const QList<ydChannelData *> &channels)
{
    QList<YdChannelRecord *> rows;
    for (ydChannelData *c : channels)
        rows << &c->row;
    ydgroupChTable().updateChannels(rows);
}

void DeviceApiEnv::sdkSimpleQuery(DeviceIteminfo *d, int page)
{
    // The query's code is the sub command; main command 0 makes the worker
    // send the simple-query command 890.
    ydDevWrap *wrap = ydDevWrap::instance();
    if (d && d->m_conn && wrap)
        wrap->querySimpleParam(d->sdkType(), d->m_conn->context(), 0, page, d);
}

void DeviceApiEnv::sdkQueryParam(DeviceIteminfo *d, int page, const QString &json)
{
    if (d && d->m_conn)
        d->m_conn->queryParam(json, page, d);
}

void DeviceApiEnv::sdkSetParam(DeviceIteminfo *d, int page, const QString &header, const QString &data)
{
    if (d && d->m_conn)
        d->m_conn->setParam(header, data, page, d);
}

int DeviceApiEnv::sendSessionData(DeviceIteminfo *d, void *session, const char *bytes, int length)
{
    if (!d || !d->m_conn || !session || length < 0)
        return -1;
    return d->m_conn->sendSessionData(session, bytes, unsigned(length));
}

void DeviceApiEnv::resetConnection(DeviceIteminfo *d)
{
    // The device object's reset takes two values the record has none of.
    if (d && d->m_conn)
        d->m_conn->resetConnection(0, 0);
}

bool DeviceApiEnv::startSdkUpgradeCheck(DeviceIteminfo *d, bool automatic)
{
    if (!d || !d->m_conn || !d->m_paramWrap)
        return false;
    // A check still open from before is closed first.
    closeSdkUpgradeCheck(d);
    d->m_upgrade.setMode(automatic);
    bool started = false;
    if (d->m_paramWrap->supportHttpUpgrade()) {
        sdkSimpleQuery(d, 615);
        started = true;
    } else if (d->m_paramWrap->supportFtpUpgrade()) {
        ydRemoteTestParam param;
        param.code = 626;
        param.json = QStringLiteral("{}");
        param.receiver = d;
        d->m_upgrade.session = d->m_conn->startRemoteTest(param);
        started = d->m_upgrade.session != nullptr;
    }
    if (automatic && started)
        d->m_upgrade.checkPending = true;
    return started;
}

void DeviceApiEnv::closeSdkUpgradeCheck(DeviceIteminfo *d)
{
    if (!d || !d->m_conn || !d->m_upgrade.session)
        return;
    d->m_conn->freeRemoteTest(static_cast<ydRemoteTestContext *>(d->m_upgrade.session));
    d->m_upgrade.session = nullptr;
}

void *DeviceApiEnv::openFaceRemoteParam(DeviceIteminfo *d)
{
    // The record is both the receiver of the session's results and its user data.
    return d && d->m_conn ? d->m_conn->openFaceRemoteParam(d, d) : nullptr;
}
