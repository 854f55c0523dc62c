#pragma once
// Copy of the main database in a cloud-storage bucket: a service-account
// token (RS256-signed JWT traded for an OAuth 2.0 access token), upload of
// the database file as an object, download of that object into a local file
// followed by a restart request.
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <functional>

class httpObj;

// The installation's cloud-storage account. Never written to any log.
struct CloudStorageAccount {
    QString clientEmail;
    QByteArray privateKeyPem;
    QString bucket;
    QString tokenUrl = QStringLiteral("https://oauth2.googleapis.com/token");
    QString storageUrl = QStringLiteral("https://storage.googleapis.com");
    QString scope = QStringLiteral("https://www.googleapis.com/auth/devstorage.full_control");

    // Reads a service-account JSON file ("client_email", "private_key",
    // optional "token_uri", "bucket", "storage_url"). The key is secret: the
    // file is refused when others than its owner may read it.
    static bool loadFile(const QString &path, CloudStorageAccount &out, QString *why = nullptr);
};

class ydAuth : public QObject {
    Q_OBJECT
public:
    enum Index { IndexToken = 209, IndexUpload = 210, IndexDownload = 211 };
    static constexpr qint64 kTokenFreshSeconds = 3300;
    // The downloaded database does not open with this installation's key.
    static constexpr int kForeignDatabaseText = 3470;

    explicit ydAuth(QObject *parent = nullptr);
    ~ydAuth() override;

    void setAccount(const CloudStorageAccount &account) { m_account = account; }
    // Hides the busy indicator the page showed before a transfer.
    void setBusyHider(std::function<void()> hide) { m_hideBusy = std::move(hide); }

    // Takes a finished download instead of the check below: it is given the
    // downloaded file (removed afterwards) and returns 0 when it took it for
    // the restart, else the text of the failure to show. Without one, the
    // download must be a base database that opens with this installation's
    // key and waits as the local file.
    void setDownloadTaker(std::function<int(const QString &file)> take) { m_takeDownload = std::move(take); }

    // The largest database the upload takes: the base database holds the
    // configuration, far below this; the whole file goes in one request
    // held in memory. A larger file is refused before it is read.
    static constexpr qint64 kMaxUploadBytes = qint64(256) << 20;

    void requestToken();
    void setLocalFile(const QString &path);
    void uploadDatabase(const QString &objectName);
    void downloadDatabase(const QString &objectName);

    // The signed assertion for `iat` (seconds since the epoch); empty when the
    // key does not load.
    QByteArray signedAssertion(qint64 iat) const;
    bool tokenFresh() const;
    int pendingOperation() const { return m_pendingOp; }
    QString accessToken() const { return m_accessToken; }
    httpObj *client() const { return m_http; }

public slots:
    void httpReplySlot(int index, QJsonObject obj, int res);
    void writeData(int index, QByteArray obj);
    void rebootTimer();

signals:
    void rebootZEZ();

private:
    void hideBusy();
    void toast(int text, bool success);
    qint64 nowSeconds() const;
    // Remembers `op` on `objectName` until a token arrives.
    void parkUntilToken(int op, const QString &objectName);

    QByteArray m_assertion;
    qint64 m_tokenTime = 0; // when the token held was asked for
    qint64 m_askedTime = 0; // when the token on its way was asked for
    bool m_tokenAsked = false; // a token request is on its way
    QString m_accessToken;
    QString m_pendingObject;
    int m_pendingOp = 209;
    httpObj *m_http = nullptr;
    QByteArray m_uploadData;
    // Why the upload data are empty (a text number): no file, one past the
    // bound, one that did not read whole.
    static constexpr int kTextNotUploaded = 2037, kTextUploadTooLarge = 3488, kTextNotReadWhole = 3489;
    int m_uploadRefusal = kTextNotUploaded;
    QString m_localFile;
    QTimer m_reboot;
    CloudStorageAccount m_account;
    std::function<void()> m_hideBusy;
    std::function<int(const QString &)> m_takeDownload;
};
