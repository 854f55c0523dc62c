#include "httpobj.h"

#include "date_text.h"
#include "devicecertpins.h"
#include "gzip_codec.h"
#include "json_document.h"
#include "yd_clock.h"

#include <QAuthenticator>
#include <QCoreApplication>
// The challenge kind is not public API in Qt 5; the private header of the
// Qt in use tells Digest from Basic.
#include <private/qauthenticator_p.h>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTextCodec>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

QPointer<QNetworkAccessManager> &sharedManagerRef()
{
    static QPointer<QNetworkAccessManager> m;
    return m;
}

// Replies of this index are handed over as text, never parsed.
constexpr int kDownloadTextIndex = 163;

bool echoesRequestBody(int index)
{
    return index == 88 || index == 98 || index == 132 || index == 193;
}

const char *kLocalTimeQueryFormat = "yyyy-MM-dd hh:mm:ss";

// The query names the local time to the second. Formatting it costs more
// than the rest of the request, and many requests go out within one second,
// so the text of the last second asked for is kept (one per thread).
struct QuerySecond {
    bool set = false;
    qint64 day = 0;
    int second = 0;
    QString text;
};

QString localTimeQuery(const QDateTime &now, QuerySecond &last)
{
    if (!now.isValid())
        return formatDateTime(now, QLatin1String(kLocalTimeQueryFormat));
    const qint64 day = now.date().toJulianDay();
    const int second = now.time().msecsSinceStartOfDay() / 1000;
    if (!last.set || last.day != day || last.second != second) {
        last.text = formatDateTime(now, QLatin1String(kLocalTimeQueryFormat));
        last.day = day;
        last.second = second;
        last.set = true;
    }
    return last.text;
}

QString localTimeQuery(const yd::Clock &clock)
{
    // The system clock's local time costs a time-zone conversion per call;
    // the second since the epoch, nearly free, tells as well whether the
    // text of the last second still holds. Other clocks (tests) keep their
    // own text.
    if (dynamic_cast<const yd::SystemClock *>(&clock)) {
        thread_local QuerySecond last;
        thread_local qint64 lastEpochSecond = 0;
        if (last.set && QDateTime::currentMSecsSinceEpoch() / 1000 == lastEpochSecond)
            return last.text;
        const QDateTime now = clock.now();
        lastEpochSecond = now.toMSecsSinceEpoch() / 1000;
        return localTimeQuery(now, last);
    }
    thread_local QuerySecond last;
    return localTimeQuery(clock.now(), last);
}

// Characters a plain host name or IPv4 address is made of.
bool isPlainHost(const QString &host)
{
    if (host.isEmpty())
        return false;
    for (const QChar c : host) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '-'))
            return false;
    }
    return true;
}

} // namespace

QUrl DeviceUrl::url(bool https, const QString &host, int port, const QString &path, const QString &query)
{
    if (!m_set || m_https != https || m_port != port || m_host != host) {
        m_set = true;
        m_https = https;
        m_host = host;
        m_port = port;
        m_base = QUrl();
        if (isPlainHost(host)) {
            m_base.setScheme(https ? QStringLiteral("https") : QStringLiteral("http"));
            m_base.setHost(host);
            m_base.setPort(port);
        }
    }
    // The text parse would end the path at a "?" or "#" of its own, and
    // reads no path that does not start the text after the port with "/".
    const bool plainPath = path.startsWith(QLatin1Char('/')) && !path.contains(QLatin1Char('?'))
                           && !path.contains(QLatin1Char('#'));
    if (m_base.isValid() && plainPath && port >= 0 && port <= 65535) {
        QUrl u = m_base;
        u.setPath(path, QUrl::TolerantMode);
        u.setQuery(query, QUrl::TolerantMode);
        return u;
    }
    return QUrl(QStringLiteral("%1://%2:%3").arg(https ? "https" : "http", host).arg(port) + path
                    + QLatin1Char('?') + query,
                QUrl::TolerantMode);
}

QByteArray normaliseText(const QByteArray &body)
{
    // Plain ASCII reads the same in both (and carries no byte-order mark):
    // nearly every reply, handed on without decoding it twice.
    const auto *b = reinterpret_cast<const unsigned char *>(body.constData());
    if (std::all_of(b, b + body.size(), [](unsigned char c) { return c < 0x80; }))
        return body;
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    QString text = utf8->toUnicode(body.constData(), body.size(), &state);
    if (state.invalidChars != 0) {
        if (QTextCodec *gbk = QTextCodec::codecForName("GBK"))
            text = gbk->toUnicode(body);
    }
    return text.toUtf8();
}

DeviceReply buildDeviceReply(int index, const QByteArray &body, const QByteArray &contentType,
                             const QByteArray &contentEncoding, int status, bool gzipFlag,
                             const QByteArray &downloadToken, qint64 maxBytes)
{
    DeviceReply out;
    QByteArray raw = body;
    bool tooLarge = raw.size() > maxBytes;
    if (!tooLarge && (gzipFlag || contentEncoding == "gzip"))
        raw = gzip_uncompress_capped(raw, maxBytes, &tooLarge);
    if (tooLarge) {
        out.obj = QJsonObject{{"htt_status", status}, {"currentIndex", index}, {"error", "reply too large"}};
        out.result = httpObj::ResultFailed;
        return out;
    }
    const QByteArray text = normaliseText(raw);
    if (index == kDownloadTextIndex) {
        out.obj = QJsonObject{{"download text", QString::fromUtf8(text)}, {"currentIndex", index}, {"htt_status", status}};
        out.result = httpObj::ResultOk;
        return out;
    }
    if (!contentType.contains("json")) {
        if (status == 200 && !text.isEmpty()) {
            out.fileSignal = true;
            out.fileBytes = raw;
        }
        out.obj = QJsonObject{{"htt_status", status}, {"currentIndex", index}};
        out.result = httpObj::ResultNotJson;
        return out;
    }
    {
        QJsonParseError err{};
        const QJsonDocument doc = yd::json::parse(text, &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            out.obj = QJsonObject{{"htt_status", status}, {"currentIndex", index}};
            out.result = httpObj::ResultNotJson;
            return out;
        }
        out.obj = doc.object();
    } // the document let go, the keys below go in without copying the object
    out.obj.insert(QLatin1String("currentIndex"), index);
    out.obj.insert(QLatin1String("htt_status"), status);
    out.obj.insert(QLatin1String("x-download-token"), QString::fromLatin1(downloadToken));
    out.result = httpObj::ResultOk;
    return out;
}

httpObj::httpObj(QObject *parent, HttpSessionOwner *owner)
    : httpObj(parent, owner, sharedManagerRef().data())
{
}

httpObj::httpObj(QObject *parent, HttpSessionOwner *owner, QNetworkAccessManager *manager)
    : QObject(parent), m_owner(owner), m_manager(manager), m_pins(&DeviceCertPins::shared())
{
    init();
}

void httpObj::init()
{
    // Replies are taken from their own finished signal: the manager's one
    // would wake every client of the program for each reply.
    if (m_manager) {
        connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, &httpObj::authenticationReq);
        connect(m_manager, &QNetworkAccessManager::sslErrors, this, &httpObj::onSslErrors);
        // Replies belong to their manager, which frees them first when it
        // goes (at the end of the program): once, here, instead of a watch
        // on every reply.
        connect(m_manager, &QObject::destroyed, this, &httpObj::managerGone);
    }
}

namespace {
std::atomic<qint64> g_timeoutLimitMs{0};
constexpr int kScanIntervalMs = 1000;
} // namespace

// One time-out scan for the clients of a thread that have requests waiting.
// A timer of each client's own was started and stopped with nearly every
// request, and every timer running slows each timer and thread change of
// the thread (the network manager makes several per request).
class HttpTimeoutScan final : public QObject {
public:
    static HttpTimeoutScan *forThisThread()
    {
        if (!t_scan) {
            t_scan = new HttpTimeoutScan;
            // A worker thread's scan goes with its thread; the main thread's
            // lives as long as the program.
            QThread *thread = QThread::currentThread();
            const QCoreApplication *app = QCoreApplication::instance();
            if (app && thread != app->thread())
                connect(thread, &QThread::finished, t_scan, [] { delete t_scan; }, Qt::DirectConnection);
        }
        return t_scan;
    }
    ~HttpTimeoutScan() override
    {
        for (httpObj *c : m_clients)
            c->m_scan = nullptr;
        if (t_scan == this)
            t_scan = nullptr;
    }
    void add(httpObj *c)
    {
        m_clients.push_back(c);
        // A shortened time-out is scanned for often enough to end near its
        // time. Changed only when it differs: setting the interval restarts
        // the timer, and requests sent faster than the scan would otherwise
        // hold it off for ever.
        const qint64 limit = httpObj::timeoutLimitMs();
        const int interval = limit > 0 ? int(qBound<qint64>(10, limit / 4, kScanIntervalMs)) : kScanIntervalMs;
        if (m_timer.interval() != interval)
            m_timer.setInterval(interval);
        if (!m_timer.isActive())
            m_timer.start();
    }
    void remove(httpObj *c)
    {
        const auto it = std::find(m_clients.begin(), m_clients.end(), c);
        if (it != m_clients.end()) {
            *it = m_clients.back();
            m_clients.pop_back();
        }
        if (m_clients.empty())
            m_timer.stop();
    }
    bool active() const { return m_timer.isActive(); }

private:
    HttpTimeoutScan()
    {
        m_timer.setInterval(kScanIntervalMs);
        connect(&m_timer, &QTimer::timeout, this, &HttpTimeoutScan::scan);
    }
    void scan()
    {
        // A reply handler may end other clients (or this one) and their
        // requests: each is scanned only while it is still here.
        const std::vector<httpObj *> clients = m_clients;
        for (httpObj *c : clients)
            if (std::find(m_clients.begin(), m_clients.end(), c) != m_clients.end())
                c->httpTimeout();
    }

    QTimer m_timer;
    std::vector<httpObj *> m_clients;
    static thread_local HttpTimeoutScan *t_scan;
};

thread_local HttpTimeoutScan *HttpTimeoutScan::t_scan = nullptr;

httpObj::~httpObj()
{
    abortAll();
    leaveScanIfIdle();
}

void httpObj::leaveScanIfIdle()
{
    if (m_scan && m_pending.isEmpty()) {
        m_scan->remove(this);
        m_scan = nullptr;
    }
}

bool httpObj::scanTimerActive() const
{
    return m_scan && m_scan->active();
}

void httpObj::setTimeoutLimitMs(qint64 ms) { g_timeoutLimitMs.store(qMax<qint64>(0, ms)); }

qint64 httpObj::timeoutLimitMs() { return g_timeoutLimitMs.load(); }

void httpObj::setSharedNetworkManager(QNetworkAccessManager *manager)
{
    sharedManagerRef() = manager;
}

QNetworkAccessManager *httpObj::sharedNetworkManager()
{
    return sharedManagerRef().data();
}

QNetworkRequest httpObj::deviceRequest(const HttpSessionInfo &s, bool https, bool jsonHeaders,
                                      const QString &upgradeToken)
{
    QNetworkRequest req;
    req.setHeader(QNetworkRequest::ContentTypeHeader,
                  jsonHeaders ? QByteArrayLiteral("application/json;charset=UTF-8")
                              : QByteArrayLiteral("application/json"));
    if (!upgradeToken.isNull())
        req.setRawHeader("X-Upgrade-Token", upgradeToken.toLatin1());
    req.setRawHeader("X-csrftoken", s.csrfToken.toLatin1());
    req.setRawHeader("Cookie", s.cookie.toLatin1());
    // "Content-Encoding" is set by the sender, and only on a body it
    // compressed: a plain body said to be gzip is refused by a device that
    // believes the header.
    if (jsonHeaders)
        req.setRawHeader("Accept-Encoding", "gzip");
    if (https) {
        QSslConfiguration conf = req.sslConfiguration();
        conf.setProtocol(QSsl::TlsV1_2OrLater);
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        req.setSslConfiguration(conf);
    }
    return req;
}

QNetworkReply *httpObj::sendDevice(const QString &path, const QByteArray &body, int index, int timeout,
                                   qint64 param, int scheme, bool jsonHeaders, const QString &upgradeToken)
{
    const HttpSessionInfo s = m_owner ? m_owner->httpSessionInfo() : HttpSessionInfo{};
    int kind = s.kind;
    QString host = s.address;
    int port = s.port;
    if (scheme != -1) {
        kind = scheme;
        host = s.deviceAddress;
        port = s.devicePort;
    }
    if (kind == 2 || !m_manager)
        return nullptr;
    const bool https = kind == 1;
    QNetworkRequest req;
    if (jsonHeaders && upgradeToken.isNull()) {
        // Setting each header parses it (the cookie into cookies): done once
        // per session, each request takes a copy.
        JsonHeaders &h = m_jsonHeaders;
        if (!h.set || h.https != https || h.csrfToken != s.csrfToken || h.cookie != s.cookie) {
            h.request = deviceRequest(s, https, true, upgradeToken);
            h.https = https;
            h.csrfToken = s.csrfToken;
            h.cookie = s.cookie;
            h.set = true;
        }
        req = h.request;
    } else {
        req = deviceRequest(s, https, jsonHeaders, upgradeToken);
    }
    const QUrl url = m_url.url(https, host, port, path, localTimeQuery(yd::Clock::instance()));
    req.setUrl(url);
    PendingRequest p;
    p.body = body;
    p.url = url;
    p.index = index;
    p.timeout = timeout;
    p.param = param;
    p.gzipReply = jsonHeaders && s.acceptsGzip;
    p.pinned = https;
    p.host = host;
    p.port = port;
    p.watchErrors = true;
    const QByteArray wire = p.gzipReply ? gzip_compress(body) : body;
    if (p.gzipReply)
        req.setRawHeader("Content-Encoding", "gzip");
    QNetworkReply *reply = m_manager->post(req, wire);
    track(reply, std::move(p));
    return reply;
}

void httpObj::track(QNetworkReply *reply, PendingRequest &&req)
{
    req.reply = reply;
    req.sendMs = yd::Clock::instance().monotonicMs();
    // The reply's end, its errors included, comes through its finished
    // signal alone: a network error is always followed by it.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { networkResp(reply); });
    if (req.pinned)
        connect(reply, &QNetworkReply::encrypted, this, [this, reply] { checkPin(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > m_maxReplyBytes)
            failReply(reply, QStringLiteral("reply too large"));
    });
    m_pending[reply] = std::move(req);
    if (!m_scan) {
        m_scan = HttpTimeoutScan::forThisThread();
        m_scan->add(this);
    }
}

void httpObj::managerGone()
{
    // Managers go when the program or its test ends: the pages that asked
    // may be going too, so nothing is told to them from here. The replies
    // are freed already; only the records go.
    for (const PendingRequest &p : qAsConst(m_pending))
        freeCallerObject(p.index, p.param);
    m_pending.clear();
    leaveScanIfIdle();
}

bool httpObj::postJson(const QString &path, const QJsonObject &body, int index, int timeout, int scheme)
{
    const QByteArray text = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return sendDevice(path, text, index, timeout, 0, scheme, true, QString()) != nullptr;
}

bool httpObj::postJsonWithParam(const QString &path, const QJsonObject &body, int index, qint64 param,
                                int timeout, int scheme)
{
    const QByteArray text = QJsonDocument(body).toJson(QJsonDocument::Compact);
    if (sendDevice(path, text, index, timeout, param, scheme, true, QString()))
        return true;
    freeCallerObject(index, param);
    return false;
}

bool httpObj::postData(const QString &path, const QByteArray &body, int index, int timeout, qint64 param)
{
    if (sendDevice(path, body, index, timeout, param, -1, true, QString()))
        return true;
    freeCallerObject(index, param);
    return false;
}

bool httpObj::postUpgrade(const QString &path, const QByteArray &body, const QString &upgradeToken, int index,
                          int timeout, qint64 param)
{
    if (sendDevice(path, body, index, timeout, param, -1, false, upgradeToken.isNull() ? QString("") : upgradeToken))
        return true;
    freeCallerObject(index, param);
    return false;
}

void httpObj::getWithBearer(const QString &token, const QString &url, int index, int timeout)
{
    if (!m_manager)
        return;
    PendingRequest p;
    p.url = QUrl(url);
    QNetworkRequest req{p.url};
    req.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(token).toLatin1());
    p.index = index;
    p.timeout = timeout;
    track(m_manager->get(req), std::move(p));
}

void httpObj::postForm(const QByteArray &body, const QString &url, int index, int timeout)
{
    if (!m_manager)
        return;
    PendingRequest p;
    p.url = QUrl(url);
    QNetworkRequest req{p.url};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    p.body = body;
    p.index = index;
    p.timeout = timeout;
    track(m_manager->post(req, body), std::move(p));
}

void httpObj::postMultipart(const QByteArray &body, const QString &token, const QString &url, int index,
                            int timeout)
{
    if (!m_manager)
        return;
    PendingRequest p;
    p.url = QUrl(url);
    QNetworkRequest req{p.url};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data");
    req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    req.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(token).toLatin1());
    p.body = body;
    p.index = index;
    p.timeout = timeout;
    p.watchErrors = true;
    track(m_manager->post(req, body), std::move(p));
}

bool httpObj::carriesCallerObject(int index)
{
    switch (index) {
    case 144: case 145: case 207: case 250: case 251: case 252: case 274:
        return true;
    default:
        return false;
    }
}

void httpObj::freeCallerObject(int index, qint64 param)
{
    if (param != 0 && carriesCallerObject(index))
        delete reinterpret_cast<HttpCallerObject *>(param);
}

bool httpObj::forget(QNetworkReply *reply)
{
    auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return false;
    freeCallerObject(it->index, it->param);
    m_pending.erase(it);
    return true;
}

void httpObj::discard(QNetworkReply *reply)
{
    if (!forget(reply))
        return;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void httpObj::abortRequests(int index)
{
    const auto replies = m_pending.keys();
    for (QNetworkReply *r : replies) {
        auto it = m_pending.constFind(r);
        if (it != m_pending.constEnd() && it->index == index)
            discard(r);
    }
}

bool httpObj::hasPendingRequest(int index) const
{
    for (const PendingRequest &p : m_pending)
        if (p.index == index)
            return true;
    return false;
}

bool httpObj::hasPendingRequest(int index, qint64 param) const
{
    for (const PendingRequest &p : m_pending)
        if (p.index == index && p.param == param)
            return true;
    return false;
}

void httpObj::abortAll()
{
    const auto replies = m_pending.keys();
    for (QNetworkReply *r : replies)
        discard(r);
}

void httpObj::failReply(QNetworkReply *reply, const QString &why)
{
    auto it = m_pending.find(reply);
    if (it == m_pending.end() || !it->failure.isEmpty())
        return;
    it->failure = why;
    reply->abort(); // finishes the reply; networkResp reports the failure
}

namespace {

// The whole body of a finished reply. Qt reads in chunks of 16 KiB: all of
// it read at once grows a buffer of that size chunk by chunk, and a read of
// less goes through the reply's own buffer, a chunk allocated per reply.
// A body shorter than a chunk (nearly every answer) is read straight into a
// chunk the thread keeps, and copied out at its size.
QByteArray finishedBody(QNetworkReply *reply)
{
    constexpr qint64 kReadChunk = 16384;
    QByteArray body;
    const qint64 available = reply->bytesAvailable();
    if (available >= kReadChunk) {
        body = reply->read(available);
    } else {
        thread_local std::unique_ptr<char[]> chunk;
        if (!chunk)
            chunk.reset(new char[kReadChunk]);
        const qint64 got = reply->read(chunk.get(), kReadChunk);
        if (got > 0)
            body = QByteArray(chunk.get(), int(got));
    }
    if (reply->bytesAvailable() > 0)
        body += reply->readAll();
    return body;
}

} // namespace

void httpObj::networkResp(QNetworkReply *reply)
{
    auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return;
    const QNetworkReply::NetworkError netError = reply->error();
    if (netError != QNetworkReply::NoError && it->watchErrors && takeNetworkError(reply, netError))
        return;
    const QByteArray contentEncoding = reply->rawHeader("Content-Encoding");
    const QByteArray contentType = reply->rawHeader("Content-Type");
    const PendingRequest &pending = it.value();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    // The headers came, then the connection failed before the whole body
    // did: what arrived is part of an answer (of a file, of a text), never
    // a reply to read.
    const bool cutShort = status != 0 && netError != QNetworkReply::NoError
                          && netError != QNetworkReply::OperationCanceledError
                          && netError < QNetworkReply::ProxyConnectionRefusedError;
    DeviceReply built;
    if (!pending.failure.isEmpty() || cutShort) {
        built.obj = QJsonObject{{"htt_status", status},
                                {"currentIndex", pending.index},
                                {"error", cutShort ? QStringLiteral("reply cut short") : pending.failure}};
        built.result = ResultFailed;
    } else {
        built = buildDeviceReply(pending.index, finishedBody(reply), contentType, contentEncoding, status, pending.gzipReply,
                                 reply->rawHeader("x-download-token"), m_maxReplyBytes);
    }
    if (built.result == ResultFailed)
        qWarning() << "net erro:" << built.obj.value("error").toString() << "index" << pending.index;
    PendingRequest p;
    if (built.fileSignal) {
        // Its receiver may drop the request: what was asked is kept apart.
        p = pending;
        emit httpReplyFileSig(p.index, built.fileBytes);
        m_pending.remove(reply);
    } else {
        p = std::move(it.value());
        m_pending.erase(it);
    }
    QJsonObject obj = std::move(built.obj);
    const int result = built.result;

    leaveScanIfIdle();
    if (echoesRequestBody(p.index))
        obj.insert(kEchoedRequestKey, yd::json::parse(p.body).object());
    else if (result != ResultOk || status != 200)
        echoOnFailure(p, obj);
    reply->deleteLater();
    if (p.param != 0)
        emit httpRespWithParam(p.index, obj, result, p.param);
    else
        emit HttpResp(p.index, obj, result);
}

void httpObj::onErrorOccurred(QNetworkReply::NetworkError e)
{
    if (auto *reply = qobject_cast<QNetworkReply *>(sender()))
        takeNetworkError(reply, e);
}

bool httpObj::takeNetworkError(QNetworkReply *reply, QNetworkReply::NetworkError e)
{
    qWarning() << "net erro:" << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(e);
    if (e != QNetworkReply::UnknownNetworkError && e != QNetworkReply::UnknownProxyError
        && e != QNetworkReply::UnknownContentError && e != QNetworkReply::UnknownServerError)
        return false;
    auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return false;
    const PendingRequest p = std::move(it.value());
    // The URL carries no secret (only the path and the time), so it may be logged.
    qWarning() << "net erro url:" << p.url.toString();
    m_pending.erase(it);
    freeCallerObject(p.index, p.param);
    reply->deleteLater();
    QJsonObject obj;
    echoOnFailure(p, obj);
    echoParam(p, obj);
    emit HttpResp(p.index, obj, ResultFailed);
    return true;
}

void httpObj::echoParam(const PendingRequest &p, QJsonObject &obj)
{
    if (p.param != 0 && !carriesCallerObject(p.index))
        obj.insert(QLatin1String(kEchoedParamKey), double(p.param));
}

void httpObj::echoOnFailure(const PendingRequest &p, QJsonObject &obj) const
{
    if (m_failureEcho && m_failureEcho(p.index) && !obj.contains(QLatin1String(kEchoedRequestKey)))
        obj.insert(kEchoedRequestKey, yd::json::parse(p.body).object());
}

void httpObj::httpTimeout()
{
    const qint64 nowMs = yd::Clock::instance().monotonicMs();
    const qint64 limit = timeoutLimitMs();
    const auto replies = m_pending.keys();
    for (QNetworkReply *r : replies) {
        auto it = m_pending.find(r);
        if (it == m_pending.end())
            continue;
        const PendingRequest &pending = it.value();
        // Whole seconds, as the caller counts them; a shortened time-out in
        // milliseconds.
        const bool expired = limit > 0 ? nowMs - pending.sendMs > qMin(limit, qint64(pending.timeout) * 1000)
                                       : nowMs / 1000 - pending.sendMs / 1000 > pending.timeout;
        if (!expired)
            continue;
        const PendingRequest p = std::move(it.value());
        m_pending.erase(it);
        disconnect(r, nullptr, this, nullptr);
        r->abort();
        r->deleteLater();
        freeCallerObject(p.index, p.param);
        QJsonObject obj;
        echoOnFailure(p, obj);
        echoParam(p, obj);
        emit HttpResp(p.index, obj, ResultFailed);
    }
    leaveScanIfIdle();
}

void httpObj::authenticationReq(QNetworkReply *reply, QAuthenticator *authenticator)
{
    auto it = m_pending.constFind(reply);
    if (!m_owner || it == m_pending.constEnd())
        return;
    const bool overTls = reply->url().scheme() == QLatin1String("https");
    const QAuthenticatorPrivate *ap = QAuthenticatorPrivate::getPrivate(*authenticator);
    const bool digest = ap && ap->method == QAuthenticatorPrivate::DigestMd5;
    ++m_challengeCount;
    if (overTls || digest) {
        const HttpSessionInfo s = m_owner->httpSessionInfo();
        authenticator->setUser(s.user);
        authenticator->setPassword(s.password);
    } else {
        // Basic over plain HTTP would hand the device password to anyone on
        // the path: leave the challenge unanswered, the 401 reaches the caller.
        qWarning() << "net erro: refusing Basic authentication over plain HTTP for" << it->host;
    }
    const QDateTime now = yd::Clock::instance().now();
    if (m_challengeCount == 1)
        m_firstChallenge = now;
    else
        m_lastChallenge = now;
    if (m_firstChallenge.isValid() && m_lastChallenge.isValid()
        && m_firstChallenge.msecsTo(m_lastChallenge) < 1000 && m_challengeCount >= 5) {
        abortAll();
        m_challengeCount = 0;
        emit SendLoginOutSig();
    }
}

void httpObj::onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return;
    DeviceCertPins::logErrors(errors, yd::Clock::instance().now(), "..\\..\\comm\\httpobj", 29, true);
    if (!it->pinned)
        return; // full-URL requests keep the platform's verdict
    m_pins->admit(reply, it->host, it->port, errors, it->failure);
}

void httpObj::checkPin(QNetworkReply *reply)
{
    auto it = m_pending.find(reply);
    if (it == m_pending.end() || !it->pinned)
        return;
    if (m_pins->changed(reply, it->host, it->port))
        failReply(reply, QStringLiteral("device certificate changed"));
}
