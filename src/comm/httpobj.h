#pragma once
// The client of the device web API: JSON requests posted to paths under
// "/API/" of one device, answered by signals that carry the caller's request
// index. All clients share one QNetworkAccessManager; each one only handles
// the replies it sent.
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <functional>

class QAuthenticator;
class QNetworkAccessManager;
class DeviceCertPins;
class HttpTimeoutScan;

// What the client reads of its device session at every request.
struct HttpSessionInfo {
    int kind = 2; // 0 plain HTTP, 1 HTTPS, 2 no usable web API
    QString address;
    int port = 0;
    QString csrfToken;
    QString cookie;
    bool acceptsGzip = false;
    QString user;
    QString password;
    QString deviceAddress;
    quint16 devicePort = 0;
};

// Implemented by the device session that owns a client.
class HttpSessionOwner {
public:
    virtual ~HttpSessionOwner() = default;
    virtual HttpSessionInfo httpSessionInfo() const = 0;
};

// The 16-byte caller object some requests carry (indices 144, 145, 207, 250,
// 251, 252, 274): callers allocate it with new; the client deletes it when no
// receiver gets it.
struct HttpCallerObject {
    qint64 first = 0;
    qint64 second = 0;
};
static_assert(sizeof(HttpCallerObject) == 16, "caller object is 16 bytes");

// What a device reply turns into, decided from its bytes and headers alone.
struct DeviceReply {
    QJsonObject obj;
    int result = 0;
    bool fileSignal = false; // hand the bytes to httpReplyFileSig first
    QByteArray fileBytes;
};
// The reply handling without the network: gzip decoding (when the device
// announced gzip or the reply says so), UTF-8 or GBK text, JSON parsing and
// the keys every reply carries. Bodies above `maxBytes` give result 2.
DeviceReply buildDeviceReply(int index, const QByteArray &body, const QByteArray &contentType,
                             const QByteArray &contentEncoding, int status, bool gzipFlag,
                             const QByteArray &downloadToken, qint64 maxBytes);

// The address of a device request: "scheme://host:port" + path + "?" +
// query, read as the tolerant parse of that text would read it. Scheme, host
// and port are set once for as long as they stay the same, the path and the
// query per request; a path or host that the parts could read otherwise
// than the text (a query or fragment inside the path, an address that is not
// a plain name or IPv4 address) goes through the text parse.
class DeviceUrl {
public:
    QUrl url(bool https, const QString &host, int port, const QString &path, const QString &query);

private:
    bool m_set = false;
    bool m_https = false;
    QString m_host;
    int m_port = 0;
    QUrl m_base; // invalid when the host is not a plain one
};

// A device reply body as UTF-8: read as UTF-8, or as GBK when it is not
// valid UTF-8 (older devices answer in GBK).
QByteArray normaliseText(const QByteArray &body);

class httpObj : public QObject {
    Q_OBJECT
public:
    // Result codes of HttpResp.
    enum Result { ResultOk = 0, ResultNotJson = 1, ResultFailed = 2 };
    // A reply body above this many bytes (before or after gzip decoding) is
    // dropped with ResultFailed instead of filling memory.
    static constexpr qint64 kDefaultMaxReplyBytes = 64LL * 1024 * 1024;
    // Key of the request body handed back inside a reply.
    static constexpr const char *kEchoedRequestKey = "vmssendobj";
    // Key of the caller value handed back inside a reply the client gave up
    // on itself (time-out, network failure): such a reply comes through
    // HttpResp, without the value, and the asker tells it as its own by
    // this key. Not for caller objects, which are freed by then.
    static constexpr const char *kEchoedParamKey = "vmsparam";

    // `manager` defaults to the program-wide one (setSharedNetworkManager).
    httpObj(QObject *parent, HttpSessionOwner *owner);
    httpObj(QObject *parent, HttpSessionOwner *owner, QNetworkAccessManager *manager);
    ~httpObj() override;

    static void setSharedNetworkManager(QNetworkAccessManager *manager);
    static QNetworkAccessManager *sharedNetworkManager();

    bool postJson(const QString &path, const QJsonObject &body, int index, int timeout = 20, int scheme = -1);
    // False when nothing went out (no usable web API); the caller object
    // `param` carries, if any, is freed then.
    bool postJsonWithParam(const QString &path, const QJsonObject &body, int index, qint64 param,
                           int timeout = 20, int scheme = -1);
    // `param` as in postJsonWithParam (0: none); false when nothing went out.
    bool postData(const QString &path, const QByteArray &body, int index, int timeout = 20, qint64 param = 0);
    bool postUpgrade(const QString &path, const QByteArray &body, const QString &upgradeToken, int index,
                     int timeout = 20, qint64 param = 0);

    void getWithBearer(const QString &token, const QString &url, int index, int timeout);
    void postForm(const QByteArray &body, const QString &url, int index, int timeout);
    void postMultipart(const QByteArray &body, const QString &token, const QString &url, int index, int timeout);

    // Frees the caller object `param` of a request of `index` when that
    // index carries one (nothing otherwise): for a reply no receiver took.
    static void freeCallerObject(int index, qint64 param);
    // Whether requests of `index` carry a caller object.
    static bool carriesCallerObject(int index);

    void abortRequests(int index);
    bool hasPendingRequest(int index) const;
    // A request of `index` carrying the caller value `param` waits.
    bool hasPendingRequest(int index, qint64 param) const;
    void abortAll();

    // Tests of pages whose device never answers shorten every request's
    // time-out to at most `ms` milliseconds, process-wide (0, the default:
    // each request waits the seconds its caller gave, 20 unless told).
    static void setTimeoutLimitMs(qint64 ms);
    static qint64 timeoutLimitMs();

    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    // Indices whose failed replies (not JSON, time-out, network error, an
    // HTTP status other than 200) carry the request body that was sent, so
    // that a receiver shared by many requests of one index can tell which
    // one failed. None by default.
    void setFailureEcho(std::function<bool(int index)> echoes) { m_failureEcho = std::move(echoes); }
    // Certificate pins of devices; the process-wide store by default.
    void setCertPins(DeviceCertPins *pins) { m_pins = pins; }
    int pendingCount() const { return m_pending.size(); }
    // Whether the time-outs of this client's waiting requests are scanned for.
    bool scanTimerActive() const;

signals:
    void HttpResp(int index, QJsonObject reply, int result);
    void httpRespWithParam(int index, QJsonObject reply, int result, qint64 param);
    void SendLoginOutSig();
    void httpReplyFileSig(int index, QByteArray body);

public slots:
    void networkResp(QNetworkReply *reply);
    void authenticationReq(QNetworkReply *reply, QAuthenticator *authenticator);
    void httpTimeout();
    void onErrorOccurred(QNetworkReply::NetworkError e);
    void onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    friend class HttpTimeoutScan;
    struct PendingRequest {
        QByteArray body;
        QNetworkReply *reply = nullptr;
        QUrl url;
        int index = 0;
        qint64 sendMs = 0;
        int timeout = 0;
        qint64 param = 0;
        bool gzipReply = false;
        // Device HTTPS: the address whose certificate pin applies.
        bool pinned = false;
        QString host;
        int port = 0;
        QString failure; // set when the client itself ended the transfer
        // Network errors of the reply are looked at (device requests and
        // multipart uploads).
        bool watchErrors = false;
    };
    // The headers of the JSON requests of one session: the same for every
    // request until the session's token, cookie or transport changes.
    struct JsonHeaders {
        bool set = false;
        bool https = false;
        QString csrfToken;
        QString cookie;
        QNetworkRequest request;
    };

    void init();
    // Leaves the thread's time-out scan once nothing waits.
    void leaveScanIfIdle();
    QNetworkReply *sendDevice(const QString &path, const QByteArray &body, int index, int timeout,
                              qint64 param, int scheme, bool jsonHeaders, const QString &upgradeToken);
    QNetworkRequest deviceRequest(const HttpSessionInfo &s, bool https, bool jsonHeaders,
                                  const QString &upgradeToken);
    void track(QNetworkReply *reply, PendingRequest &&req);
    // An error of the network layer at the end of a watched reply: true when
    // it ended the request (an unknown error, told as a failure).
    bool takeNetworkError(QNetworkReply *reply, QNetworkReply::NetworkError e);
    // The manager goes: its replies went just before it.
    void managerGone();
    // Takes a pending request out, freeing its caller value; false when it
    // was not pending.
    bool forget(QNetworkReply *reply);
    void discard(QNetworkReply *reply);
    void checkPin(QNetworkReply *reply);
    void failReply(QNetworkReply *reply, const QString &why);
    // Adds the request body to a failed reply of an index set to carry it.
    void echoOnFailure(const PendingRequest &p, QJsonObject &obj) const;
    // Adds the caller value to a reply the client ended without it.
    static void echoParam(const PendingRequest &p, QJsonObject &obj);

    HttpSessionOwner *m_owner = nullptr;
    QPointer<QNetworkAccessManager> m_manager;
    QMap<QNetworkReply *, PendingRequest> m_pending;
    JsonHeaders m_jsonHeaders;
    DeviceUrl m_url;
    HttpTimeoutScan *m_scan = nullptr; // set while requests wait
    int m_challengeCount = 0;
    QDateTime m_firstChallenge;
    QDateTime m_lastChallenge;
    qint64 m_maxReplyBytes = kDefaultMaxReplyBytes;
    DeviceCertPins *m_pins = nullptr;
    std::function<bool(int)> m_failureEcho;
};
