#include "ydauth.h"

#include "bounded_file.h"
#include "databasewrap.h"
#include "httpobj.h"
#include "json_document.h"
#include "sqlcipherdriver.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "yd_clock.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUrl>
#include <QtDebug>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

QByteArray b64url(const QByteArray &b)
{
    return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray rs256(const QByteArray &pem, const QByteArray &input)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), pem.size()), BIO_free);
    if (!bio)
        return {};
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr),
                                                             EVP_PKEY_free);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t len = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1
        || EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(input.constData()),
                          size_t(input.size())) != 1)
        return {};
    QByteArray sig(int(len), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &len,
                       reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size())) != 1)
        return {};
    sig.resize(int(len));
    return sig;
}

} // namespace

bool CloudStorageAccount::loadFile(const QString &path, CloudStorageAccount &out, QString *why)
{
    QFile f(path);
    if (f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
        if (why)
            *why = QStringLiteral("the account file may be read by others than its owner");
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (why)
            *why = f.errorString();
        return false;
    }
    const QJsonObject o = yd::json::parse(f.read(1 << 20)).object();
    if (o.value("client_email").toString().isEmpty() || o.value("private_key").toString().isEmpty()) {
        if (why)
            *why = QStringLiteral("the account file lacks client_email or private_key");
        return false;
    }
    out.clientEmail = o.value("client_email").toString();
    out.privateKeyPem = o.value("private_key").toString().toUtf8();
    if (o.contains("token_uri"))
        out.tokenUrl = o.value("token_uri").toString();
    if (o.contains("bucket"))
        out.bucket = o.value("bucket").toString();
    if (o.contains("storage_url"))
        out.storageUrl = o.value("storage_url").toString();
    return true;
}

ydAuth::ydAuth(QObject *parent)
    : QObject(parent)
{
    m_http = new httpObj(this, nullptr);
    m_reboot.setParent(this);
    m_reboot.setInterval(3000);
    connect(m_http, &httpObj::HttpResp, this, &ydAuth::httpReplySlot, Qt::QueuedConnection);
    connect(m_http, &httpObj::httpReplyFileSig, this, &ydAuth::writeData);
    connect(&m_reboot, &QTimer::timeout, this, &ydAuth::rebootTimer);
}

ydAuth::~ydAuth() = default;

qint64 ydAuth::nowSeconds() const { return yd::Clock::instance().now().toSecsSinceEpoch(); }

void ydAuth::hideBusy()
{
    if (m_hideBusy)
        m_hideBusy();
}

void ydAuth::toast(int text, bool success)
{
    if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(languageText(text), success, 0, false, 3000, true);
}

QByteArray ydAuth::signedAssertion(qint64 iat) const
{
    const QJsonObject header{{"alg", "RS256"}, {"typ", "JWT"}};
    const QJsonObject claims{{"iss", m_account.clientEmail}, {"aud", m_account.tokenUrl}, {"iat", iat},
                             {"exp", iat + 3600}, {"scope", m_account.scope}};
    const QByteArray input = b64url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.'
        + b64url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const QByteArray sig = rs256(m_account.privateKeyPem, input);
    if (sig.isEmpty())
        return {};
    return input + '.' + b64url(sig);
}

void ydAuth::requestToken()
{
    const qint64 iat = nowSeconds();
    m_askedTime = iat;
    m_assertion = signedAssertion(iat);
    const QByteArray body = QStringLiteral("grant_type=%1&assertion=%2")
                                .arg("urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer",
                                     QString::fromLatin1(m_assertion))
                                .toLatin1();
    m_tokenAsked = true;
    m_http->postForm(body, m_account.tokenUrl, IndexToken, 60);
}

bool ydAuth::tokenFresh() const
{
    return m_tokenTime != 0 && nowSeconds() - m_tokenTime <= kTokenFreshSeconds && !m_accessToken.isEmpty();
}

void ydAuth::setLocalFile(const QString &path)
{
    m_localFile = path;
    // Stale bytes of an earlier file must never be uploaded under this name.
    m_uploadData.clear();
    m_uploadRefusal = kTextNotUploaded;
    if (!QFileInfo::exists(path))
        return;
    // Bounded before it is read and read whole or not at all: a file past
    // 2 GiB read as nothing, one cut while read as part of a database.
    const boundedfile::Result file = boundedfile::readFile(path, kMaxUploadBytes);
    if (file.ok()) {
        m_uploadData = file.bytes;
        return;
    }
    qWarning().noquote() << "cloud copy:" << path << "not read:" << file.reason();
    if (file.refusal == boundedfile::Refusal::TooLarge)
        m_uploadRefusal = kTextUploadTooLarge;
    else if (file.refusal != boundedfile::Refusal::Missing && file.refusal != boundedfile::Refusal::NotAFile)
        m_uploadRefusal = kTextNotReadWhole;
}

void ydAuth::uploadDatabase(const QString &objectName)
{
    if (m_uploadData.isEmpty()) {
        // Nothing readable to upload: say so rather than store an empty copy.
        hideBusy();
        if (m_uploadRefusal == kTextUploadTooLarge) {
            if (Model_MsgHelper *h = Model_MsgHelper::instance())
                h->showMessage(languageText(kTextUploadTooLarge).arg(kMaxUploadBytes >> 20), false, 0, false, 3000, true);
        } else {
            toast(m_uploadRefusal, false);
        }
        return;
    }
    if (objectName.isEmpty()) {
        // The store keeps nothing without a name: nothing is sent.
        hideBusy();
        toast(kTextNotUploaded, false);
        return;
    }
    if (!tokenFresh()) {
        parkUntilToken(IndexUpload, objectName);
        return;
    }
    // A name of the operator's folder may hold '&', '+' or '#': written as
    // they are, the store would take another name or none.
    const QString url = m_account.storageUrl + "/upload/storage/v1/b/" + m_account.bucket + "/o"
        + QStringLiteral("?uploadType=media&name=")
        + QString::fromLatin1(QUrl::toPercentEncoding(objectName, "/"));
    m_http->postMultipart(m_uploadData, m_accessToken, url, IndexUpload, 180);
}

void ydAuth::downloadDatabase(const QString &objectName)
{
    if (objectName.isEmpty()) {
        hideBusy();
        toast(2038, false);
        return;
    }
    if (!tokenFresh()) {
        parkUntilToken(IndexDownload, objectName);
        return;
    }
    // The name is one path segment: its "/" is written %2F, as is every
    // character that would end the path or start a query.
    const QString url = m_account.storageUrl + "/download/storage/v1/b/" + m_account.bucket + "/o/"
        + QString::fromLatin1(QUrl::toPercentEncoding(objectName)) + "?alt=media";
    m_http->getWithBearer(m_accessToken, url, IndexDownload, 180);
}

void ydAuth::parkUntilToken(int op, const QString &objectName)
{
    m_pendingObject = objectName;
    m_pendingOp = op;
    // A token already on its way (the page asks for one when it opens) is
    // waited for: a second request would answer a second time and run the
    // parked action again, and a late failing one would drop the token the
    // action went with.
    if (!m_tokenAsked)
        requestToken();
}

void ydAuth::httpReplySlot(int index, QJsonObject obj, int result)
{
    const int status = obj.value("htt_status").toInt();
    // A transfer cut short after its headers, or one past the reply bound,
    // keeps the status 200 it began with: the result tells it failed.
    if (status != 200 || result == httpObj::ResultFailed) {
        if (index == IndexDownload) {
            hideBusy();
            toast(2038, false);
            return;
        }
        if (index == IndexUpload) {
            hideBusy();
            toast(kTextNotUploaded, false);
            return;
        }
    }
    QJsonObject shown = obj;
    if (index == IndexToken)
        shown.remove("access_token");
    qDebug() << "index:" << index << "data:" << QJsonDocument(shown).toJson(QJsonDocument::Compact);

    if (index == IndexToken) {
        m_tokenAsked = false;
        m_accessToken = obj.value("access_token").toString();
        // The token is as old as its request; until this reply the one held
        // kept its own age, so that it was not taken for a new one.
        m_tokenTime = m_askedTime;
        // The parked action runs once, with this token; a later token reply
        // finds none.
        const int op = m_pendingOp;
        const QString object = m_pendingObject;
        m_pendingOp = IndexToken;
        m_pendingObject.clear();
        if (m_accessToken.isEmpty()) {
            hideBusy();
            toast(2035, false);
            return;
        }
        if (op == IndexUpload)
            uploadDatabase(object);
        else if (op == IndexDownload)
            downloadDatabase(object);
        return;
    }
    if (index == IndexUpload) {
        hideBusy();
        toast(2036, true);
    }
}

void ydAuth::writeData(int index, QByteArray obj)
{
    if (index != IndexDownload)
        return; // only the object download may replace the local file
    // The download lands beside its place first: the restart swaps in only a
    // database that opens with this installation's key, so one that does not
    // is refused now, while the operator can still be told.
    const QString part = m_localFile + QStringLiteral(".download");
    QSaveFile f(part);
    const bool stored = f.open(QIODevice::WriteOnly) && f.write(obj) == obj.size() && f.commit();
    hideBusy();
    if (!stored) {
        // Nothing new waits for the restart: a restart now would change nothing.
        qWarning() << "cloud copy: cannot store the download in" << part << f.errorString();
        toast(2038, false);
        return;
    }
    if (m_takeDownload) {
        const int failed = m_takeDownload(part);
        QFile::remove(part);
        if (failed != 0) {
            // texts: 853 2264 3470
            toast(failed, false);
            return;
        }
        toast(2039, true);
        m_reboot.start();
        return;
    }
    QString why;
    if (!SqlCipherDriver::checkEncryptedFile(part, DataBaseWrap::databaseKey(), &why)) {
        QFile::remove(part);
        qWarning() << "cloud copy: the downloaded database does not open on this installation (" << why
                   << "); the local database stays as it is";
        toast(kForeignDatabaseText, false);
        return;
    }
    QFile::remove(m_localFile);
    if (!QFile::rename(part, m_localFile)) {
        QFile::remove(part);
        qWarning() << "cloud copy: cannot put the download in place as" << m_localFile;
        toast(2038, false);
        return;
    }
    toast(2039, true);
    m_reboot.start();
}

void ydAuth::rebootTimer()
{
    m_reboot.stop();
    emit rebootZEZ();
}
