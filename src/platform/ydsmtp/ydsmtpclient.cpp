#include "ydsmtpclient.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QMetaObject>
#include <QUuid>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace {

QString &caFile()
{
    static QString f;
    return f;
}
std::atomic<int> g_timeout{60};

// Header values never carry line breaks: a subject or address with CR/LF
// would add headers of its own.
QByteArray oneLine(const QString &s)
{
    QString t = s;
    t.replace('\r', ' ').replace('\n', ' ');
    return t.toUtf8();
}

QByteArray encodedWord(const QString &s)
{
    const QByteArray utf8 = oneLine(s);
    bool ascii = true;
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80)
            ascii = false;
    return ascii ? utf8 : "=?UTF-8?B?" + utf8.toBase64() + "?=";
}

QByteArray wrap76(const QByteArray &b64)
{
    QByteArray out;
    for (int i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

struct Upload {
    QByteArray data;
    qsizetype offset = 0;
};

int abortCheck(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool> *>(user)->load() ? 1 : 0;
}

size_t readPayload(char *buf, size_t size, size_t n, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const size_t left = size_t(u->data.size() - u->offset);
    const size_t take = qMin(left, size * n);
    std::memcpy(buf, u->data.constData() + u->offset, take);
    u->offset += qsizetype(take);
    return take;
}

YdSmtpClient::ErrorCode classify(CURLcode rc)
{
    switch (rc) {
    case CURLE_OK:
        return YdSmtpClient::NoError;
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return YdSmtpClient::AuthenticationError;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_URL_MALFORMAT:
        return YdSmtpClient::ConnectionError;
    default:
        return YdSmtpClient::MailSendingError;
    }
}

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

YdSmtpClient::YdSmtpClient(const MailInfo &info, QObject *parent)
    : QObject(parent), m_info(info)
{
}

YdSmtpClient::~YdSmtpClient()
{
    *m_abort = true;
    if (m_worker.joinable())
        m_worker.join();
}

void YdSmtpClient::setCaFile(const QString &path) { caFile() = path; }
void YdSmtpClient::setTimeoutSeconds(int seconds) { g_timeout = seconds; }

void YdSmtpClient::addAttachment(const QString &fileName, const QByteArray &data)
{
    m_attachments.append({fileName, data});
}

QByteArray YdSmtpClient::composeMessage(const MailInfo &info, const QString &subject, const QString &body,
                                        const QList<QPair<QString, QByteArray>> &attachments,
                                        const QByteArray &boundary, const QByteArray &date)
{
    QByteArray to;
    for (const QString &r : info.receivers)
        if (!r.trimmed().isEmpty())
            to += (to.isEmpty() ? "" : ", ") + QByteArray("<") + oneLine(r.trimmed()) + ">";
    QByteArray m;
    m += "Date: " + date + "\r\n";
    m += "From: <" + oneLine(info.sender) + ">\r\n";
    m += "To: " + to + "\r\n";
    m += "Subject: " + encodedWord(subject) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "--" + boundary + "\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    m += wrap76(body.toUtf8().toBase64());
    for (const auto &a : attachments) {
        QString name = a.first;
        name.remove('"').remove('\\');
        m += "--" + boundary + "\r\n";
        m += "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment; filename=\"" + encodedWord(name) + "\"\r\n\r\n";
        m += wrap76(a.second.toBase64());
    }
    m += "--" + boundary + "--\r\n";
    return m;
}

bool YdSmtpClient::SendEmail(const QString &subject, const QString &body)
{
    if (m_busy)
        return false;
    QStringList rcpt;
    for (const QString &r : m_info.receivers)
        if (!r.trimmed().isEmpty())
            rcpt << r.trimmed();
    if (m_worker.joinable())
        m_worker.join();
    m_busy = true;
    m_error = NoError;
    if (rcpt.isEmpty() || m_info.server.isEmpty()) {
        QMetaObject::invokeMethod(this, [this] { finish(MailSendingError); }, Qt::QueuedConnection);
        return false;
    }
    const QByteArray date = QLocale(QLocale::English, QLocale::UnitedStates)
                                .toString(QDateTime::currentDateTime(), "ddd, dd MMM yyyy hh:mm:ss t")
                                .toLatin1();
    auto upload = std::make_shared<Upload>();
    upload->data = composeMessage(m_info, subject, body, m_attachments,
                                  "zez-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces), date);
    m_attachments.clear();

    // Implicit TLS for SslConnection (and Automatic on 465), STARTTLS that
    // must succeed for TlsConnection and Automatic on other ports, plain only
    // when the operator chose a plain connection.
    const int enc = m_info.encryption;
    const bool implicitTls = enc == SslConnection || (enc == Automatic && m_info.port == 465);
    const bool requireStartTls = !implicitTls && (enc == TlsConnection || enc == Automatic);
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(implicitTls ? "smtps" : "smtp", m_info.server)
                               .arg(m_info.port).toUtf8();
    const QByteArray user = m_info.userName.toUtf8();
    const QByteArray pass = m_info.password.toUtf8();
    const QByteArray from = "<" + oneLine(m_info.sender) + ">";
    QList<QByteArray> to;
    for (const QString &r : rcpt)
        to << "<" + oneLine(r) + ">";
    const QByteArray ca = caFile().toLocal8Bit();
    const long timeout = g_timeout;
    const std::shared_ptr<std::atomic<bool>> abortFlag = m_abort;

    // On the first mail, not as the client is made at start: the mail
    // library is opened on its first call (src/platform/lazyload).
    globalInit();
    m_worker = std::thread([=] {
        CURL *curl = curl_easy_init();
        CURLcode rc = CURLE_FAILED_INIT;
        if (curl) {
            curl_slist *list = nullptr;
            for (const QByteArray &r : to)
                list = curl_slist_append(list, r.constData());
            curl_easy_setopt(curl, CURLOPT_URL, url.constData());
            curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
            curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, list);
            if (!user.isEmpty()) {
                curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
                curl_easy_setopt(curl, CURLOPT_PASSWORD, pass.constData());
            }
            if (requireStartTls)
                curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
            if (!ca.isEmpty())
                curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, readPayload);
            curl_easy_setopt(curl, CURLOPT_READDATA, upload.get());
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload->data.size()));
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
            curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortCheck);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, abortFlag.get());
            rc = curl_easy_perform(curl);
            curl_slist_free_all(list);
            curl_easy_cleanup(curl);
        }
        {
            std::lock_guard<std::mutex> g(m_outcomeLock);
            m_outcome = classify(rc);
        }
        // The client outlives its worker (its destructor joins it), and a
        // queued call to a client gone by then is dropped with it.
        QMetaObject::invokeMethod(this, "takeOutcome", Qt::QueuedConnection);
    });
    return true;
}

void YdSmtpClient::takeOutcome()
{
    ErrorCode code;
    {
        std::lock_guard<std::mutex> g(m_outcomeLock);
        code = m_outcome;
    }
    finish(code);
}

void YdSmtpClient::finish(ErrorCode code)
{
    if (m_worker.joinable())
        m_worker.join();
    m_error = code;
    m_busy = false;
    emit SendResultSig(code == NoError);
}
