#include "test_cert.h"
#include "databasewrap.h"
#include "httpobj.h"
#include "sqlcipherdriver.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "test_support.h"
#include "texts_fixture.h"
#include "widget_popup.h"
#include "yd_clock.h"
#include "ydauth.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QSslConfiguration>
#include <gtest/gtest.h>

namespace {

class CloudServer {
public:
    bool start(const yd::test::TempDir &dir)
    {
        if (!yd::test::writeSelfSignedCert(dir.file("srv.pem"), dir.file("srv.key")))
            return false;
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start("/usr/bin/python3", {yd::test::sourceDir() + "/tests/services/cloud_server.py",
                                          dir.file("srv.pem"), dir.file("srv.key"), dir.file("account.key"),
                                          "vms@project.test", "zez-bucket"});
        if (!yd::test::waitUntil([&] { return m_proc.canReadLine(); }, 30000))
            return false;
        port = m_proc.readLine().trimmed().mid(6).toInt();
        return port > 0;
    }
    ~CloudServer()
    {
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(3000))
            m_proc.kill();
        m_proc.waitForFinished(3000);
    }
    QJsonObject get(const QString &path)
    {
        QNetworkAccessManager nam;
        QNetworkReply *r = nam.get(QNetworkRequest(QUrl(QString("https://127.0.0.1:%1%2").arg(port).arg(path))));
        yd::test::waitUntil([&] { return r->isFinished(); });
        const QJsonObject o = QJsonDocument::fromJson(r->readAll()).object();
        delete r;
        return o;
    }
    int port = 0;

private:
    QProcess m_proc;
};

class CloudCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadNumberedTexts();
        oldKey = DataBaseWrap::databaseKey();
        ASSERT_TRUE(server.start(dir));
        // The test's server certificate is trusted the way an installation
        // trusts its provider: as a CA of the platform configuration.
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        oldConf = conf;
        conf.addCaCertificates(dir.file("srv.pem"));
        QSslConfiguration::setDefaultConfiguration(conf);
        httpObj::setSharedNetworkManager(&nam);
        Model_MsgHelper::setInstance(&toasts);
        QFile key(dir.file("account.key"));
        ASSERT_TRUE(key.open(QIODevice::ReadOnly));
        account.clientEmail = "vms@project.test";
        account.privateKeyPem = key.readAll();
        account.bucket = "zez-bucket";
        account.tokenUrl = QString("https://127.0.0.1:%1/token").arg(server.port);
        account.storageUrl = QString("https://127.0.0.1:%1").arg(server.port);
    }
    void TearDown() override
    {
        QSslConfiguration::setDefaultConfiguration(oldConf);
        DataBaseWrap::setDatabaseKey(oldKey);
        httpObj::setSharedNetworkManager(nullptr);
        Model_MsgHelper::setInstance(nullptr);
    }
    std::unique_ptr<ydAuth> make()
    {
        auto a = std::make_unique<ydAuth>();
        a->setAccount(account);
        a->setBusyHider([this] { ++busyHidden; });
        return a;
    }
    QString toastText() { return toasts.popup() ? toasts.popup()->messageText() : QString(); }
    // A base database of the installation whose key is `key`.
    QString encryptedBase(const QString &name, const QByteArray &key)
    {
        const QString path = dir.file(name);
        QFile::remove(path);
        if (!QFile::copy(yd::test::binDir() + "/sqldatabase/base.db", path))
            return {};
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QString err;
        return SqlCipherDriver::encryptPlainFile(path, key, &err) ? path : QString();
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool toastShown(int n) { return toasts.popup() && toasts.popup()->isVisible() && toastText() == languageText(n); }

    yd::test::TempDir dir;
    CloudServer server;
    QSslConfiguration oldConf;
    QByteArray oldKey;
    QNetworkAccessManager nam;
    Model_MsgHelper toasts;
    CloudStorageAccount account;
    int busyHidden = 0;
    yd::ManualClock clock{QDateTime::currentDateTime()};
};

TEST_F(CloudCopy, UploadFetchesATokenOnceAndDownloadRestoresTheFile)
{
    yd::ScopedClock guard(clock);
    auto auth = make();
    DataBaseWrap::setDatabaseKey("CloudTestKey0123456789");
    const QString db = encryptedBase("base.db", "CloudTestKey0123456789");
    ASSERT_FALSE(db.isEmpty());
    const QByteArray dbBytes = bytesOf(db);
    auth->setLocalFile(db);
    auth->uploadDatabase("site1/base.db");
    EXPECT_EQ(auth->pendingOperation(), int(ydAuth::IndexUpload));
    ASSERT_TRUE(yd::test::waitUntil([&] { return server.get("/_stats").value("uploads").toInt() == 1; }));
    ASSERT_TRUE(yd::test::waitUntil([&] { return busyHidden == 1; }));

    clock.advance(3300 * 1000LL);
    auth->uploadDatabase("site1/base.db");
    ASSERT_TRUE(yd::test::waitUntil([&] { return server.get("/_stats").value("uploads").toInt() == 2; }));
    QJsonObject stats = server.get("/_stats");
    EXPECT_EQ(stats.value("tokens").toInt(), 1) << "a token is reused for 3300 s";
    EXPECT_EQ(QByteArray::fromBase64(stats.value("objects").toObject().value("site1/base.db").toString().toLatin1()),
              dbBytes);

    // The download replaces a longer local file completely and asks for a restart.
    const QString fresh = dir.write("newbase.db", QByteArray(dbBytes.size() + 20000, 'X'));
    auth->setLocalFile(fresh);
    QSignalSpy reboot(auth.get(), &ydAuth::rebootZEZ);
    clock.advance(1000); // 3301 s after the token: a new one first
    auth->downloadDatabase("site1/base.db");
    ASSERT_TRUE(yd::test::waitUntil([&] { return auth->client()->pendingCount() == 0 && busyHidden >= 3; }));
    EXPECT_EQ(bytesOf(fresh), dbBytes);
    EXPECT_TRUE(toastShown(2039));
    stats = server.get("/_stats");
    EXPECT_EQ(stats.value("tokens").toInt(), 2);
    bool sawEncoded = false, sawUpload = false;
    for (const QJsonValue &p : stats.value("paths").toArray()) {
        sawEncoded |= p.toString() == "/download/storage/v1/b/zez-bucket/o/site1%2Fbase.db?alt=media";
        sawUpload |= p.toString() == "/upload/storage/v1/b/zez-bucket/o?uploadType=media&name=site1/base.db";
    }
    EXPECT_TRUE(sawEncoded);
    EXPECT_TRUE(sawUpload);
    auth->rebootTimer();
    EXPECT_EQ(reboot.count(), 1);
}

TEST_F(CloudCopy, EmptyOrUnreadableDatabaseIsNotUploaded)
{
    for (const QString &path : {dir.write("empty.db", QByteArray()), dir.file("missing.db")}) {
        SCOPED_TRACE(path.toStdString());
        auto auth = make();
        auth->setLocalFile(dir.write("ok.db", "data"));
        auth->setLocalFile(path); // the earlier file's bytes must not be sent under this one
        const int hiddenBefore = busyHidden;
        auth->uploadDatabase("site1/base.db");
        EXPECT_EQ(busyHidden, hiddenBefore + 1);
        EXPECT_EQ(auth->client()->pendingCount(), 0);
        EXPECT_TRUE(toastShown(2037));
    }
    EXPECT_EQ(server.get("/_stats").value("tokens").toInt(), 0);
}

// The database was read whole when it was set: one past 2 GiB read as
// nothing (the upload then refused with no reason), and a file past any
// base database held its gigabytes in memory until the upload. Such a file
// is refused before it is read, and the toast says why.
TEST_F(CloudCopy, ADatabasePastTheBoundIsRefusedUnreadAndSaysSo)
{
    const struct {
        const char *what;
        qint64 size;
    } cases[] = {
        {"one byte past the bound", ydAuth::kMaxUploadBytes + 1},
        {"past 2 GiB", qint64(2200) << 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write("big.db", "SQLite format 3");
        // The rest a hole, as truncate -s makes it.
        ASSERT_TRUE(QFile::resize(path, c.size));
        auto auth = make();
        auth->setLocalFile(path);
        auth->uploadDatabase("site1/base.db");
        EXPECT_EQ(auth->client()->pendingCount(), 0);
        EXPECT_EQ(toastText(), languageText(3488).arg(256));
    }
    EXPECT_EQ(server.get("/_stats").value("uploads").toInt(), 0);
    EXPECT_EQ(server.get("/_stats").value("tokens").toInt(), 0);
}

TEST_F(CloudCopy, RefusedTokenAndMissingObjectAreReported)
{
    server.get("/_refuse");
    auto auth = make();
    auth->downloadDatabase("site1/none.db");
    ASSERT_TRUE(yd::test::waitUntil([&] { return busyHidden == 1; }));
    EXPECT_TRUE(toastShown(2035));
    EXPECT_EQ(auth->pendingOperation(), int(ydAuth::IndexToken)) << "the parked download is dropped";
}

TEST_F(CloudCopy, DownloadOfAMissingObjectKeepsTheLocalFile)
{
    auto auth = make();
    const QString local = dir.write("newbase.db", "keep me");
    auth->setLocalFile(local);
    auth->downloadDatabase("site1/absent.db");
    ASSERT_TRUE(yd::test::waitUntil([&] { return busyHidden == 1; }));
    EXPECT_TRUE(toastShown(2038));
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

TEST_F(CloudCopy, ADownloadThatCannotBeStoredIsAFailureAndNoRestart)
{
    auto auth = make();
    // The staging file cannot be written: its folder does not exist.
    auth->setLocalFile(dir.file("gone/newbase.db"));
    QSignalSpy reboot(auth.get(), &ydAuth::rebootZEZ);
    auth->writeData(ydAuth::IndexDownload, "downloaded bytes");
    EXPECT_EQ(busyHidden, 1);
    EXPECT_TRUE(toastShown(2038));
    for (QTimer *t : auth->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(t->isActive()) << "no restart is scheduled";
    EXPECT_EQ(reboot.count(), 0);
}

TEST(CloudAccount, AssertionIsSignedAndTheKeyFileMustBePrivate)
{
    yd::test::TempDir dir;
    const QString path = dir.write("account.json", QJsonDocument(QJsonObject{{"client_email", "a@b"},
                                                                             {"private_key", "-----BEGIN PRIVATE KEY-----"}}).toJson());
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    CloudStorageAccount acc;
    QString why;
    EXPECT_FALSE(CloudStorageAccount::loadFile(path, acc, &why));
    EXPECT_FALSE(why.isEmpty());
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(CloudStorageAccount::loadFile(path, acc, &why));
    ydAuth auth;
    auth.setAccount(acc);
    EXPECT_TRUE(auth.signedAssertion(1700000000).isEmpty()) << "an unusable key signs nothing";
}

} // namespace

// A copy in the cloud that another installation saved (its database key is
// not this one's) would be refused by the restart's swap: the download says
// so at once, keeps the local files and asks for no restart.
TEST_F(CloudCopy, ADownloadOfAnotherInstallationsDatabaseIsRefusedAndNoRestart)
{
    DataBaseWrap::setDatabaseKey("ThisInstallationKey01");
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"another installation's database", bytesOf(encryptedBase("theirs.db", "OtherInstallationKey1"))},
        {"not a database", QByteArray(5000, 'D')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.isEmpty());
        auto auth = make();
        const QString local = dir.write("newbase.db", "staged earlier");
        auth->setLocalFile(local);
        QSignalSpy reboot(auth.get(), &ydAuth::rebootZEZ);
        auth->writeData(ydAuth::IndexDownload, c.bytes);
        EXPECT_TRUE(toastShown(ydAuth::kForeignDatabaseText)) << toastText().toStdString();
        EXPECT_EQ(bytesOf(local), QByteArray("staged earlier"));
        EXPECT_FALSE(QFileInfo::exists(local + ".download"));
        for (QTimer *t : auth->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(t->isActive()) << "no restart is scheduled";
        EXPECT_EQ(reboot.count(), 0);
    }
}

// A token service or object store that fails or never answers: the operator
// is told which step failed, nothing local changes, no restart is asked for,
// and nothing is reported as done.
TEST_F(CloudCopy, AFailingOrStalledServerIsReportedAndChangesNothing)
{
    yd::ScopedClock guard(clock);
    DataBaseWrap::setDatabaseKey("CloudTestKey0123456789");
    const QString db = encryptedBase("base.db", "CloudTestKey0123456789");
    ASSERT_FALSE(db.isEmpty());
    {
        // An object to fetch, with a working service.
        auto auth = make();
        auth->setLocalFile(db);
        auth->uploadDatabase("site1/base.db");
        ASSERT_TRUE(yd::test::waitUntil([&] { return server.get("/_stats").value("uploads").toInt() == 1; }));
    }
    // Requests the server received on paths starting with `prefix`.
    auto asked = [&](const char *prefix) {
        int n = 0;
        for (const QJsonValue &p : server.get("/_stats").value("paths").toArray())
            n += p.toString().startsWith(prefix) ? 1 : 0;
        return n;
    };
    struct Case {
        const char *what;
        const char *path;   // where the fault is
        const char *kind;   // "fail" (status 500), "stall" or "cut" (200, then the link drops)
        bool upload;        // else a download
        int text;
    } cases[] = {
        {"token service fails", "/token", "fail", true, 2035},
        {"token service stalls", "/token", "stall", false, 2035},
        {"object store fails the upload", "/upload/", "fail", true, 2037},
        {"object store stalls the upload", "/upload/", "stall", true, 2037},
        {"object store fails the download", "/download/", "fail", false, 2038},
        {"object store stalls the download", "/download/", "stall", false, 2038},
        {"object store cuts the download short", "/download/", "cut", false, 2038},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.get(QString("/_fault?path=%1&kind=%2&status=500").arg(c.path, c.kind));
        const int uploadsBefore = server.get("/_stats").value("uploads").toInt();
        const int askedBefore = asked(c.path);
        auto auth = make();
        const QString local = dir.write("newbase.db", "staged earlier");
        auth->setLocalFile(c.upload ? db : local);
        QSignalSpy reboot(auth.get(), &ydAuth::rebootZEZ);
        const int hidden = busyHidden;
        if (c.upload)
            auth->uploadDatabase("site1/base.db");
        else
            auth->downloadDatabase("site1/base.db");
        if (QByteArray(c.kind) == "stall") {
            // The request is in the server's hands: its time runs out.
            ASSERT_TRUE(yd::test::waitUntil([&] { return asked(c.path) > askedBefore; }));
            clock.advance(181 * 1000LL);
            auth->client()->httpTimeout();
        }
        ASSERT_TRUE(yd::test::waitUntil([&] { return busyHidden > hidden; }, 20000));
        EXPECT_TRUE(toastShown(c.text)) << toastText().toStdString();
        EXPECT_EQ(bytesOf(local), QByteArray("staged earlier"));
        EXPECT_EQ(server.get("/_stats").value("uploads").toInt(), uploadsBefore);
        for (QTimer *t : auth->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(t->isActive()) << "no restart is scheduled";
        EXPECT_EQ(reboot.count(), 0);
        server.get(QString("/_fault?path=%1&kind=none").arg(c.path));
        clock.advance(3600 * 1000LL); // the next case fetches a token of its own
    }
}

// The page asks for a token when it opens; an upload or a download the
// operator starts before that token is back waits for it and runs once.
// Asking again and running the parked action on each reply sent a second
// request without its object, whose failure was shown after the success.
TEST_F(CloudCopy, AnActionStartedWhileATokenIsOnItsWayRunsOnce)
{
    DataBaseWrap::setDatabaseKey("CloudTestKey0123456789");
    const QString db = encryptedBase("base.db", "CloudTestKey0123456789");
    ASSERT_FALSE(db.isEmpty());
    struct Case {
        const char *what;
        bool upload;
        const char *path; // the one request the action makes
        int text;
    } cases[] = {
        {"upload", true, "/upload/storage/v1/b/zez-bucket/o?uploadType=media&name=site1/base.db", 2036},
        {"download", false, "/download/storage/v1/b/zez-bucket/o/site1%2Fbase.db?alt=media", 2039},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QJsonObject before = server.get("/_stats");
        auto auth = make();
        auth->setLocalFile(c.upload ? db : dir.write("newbase.db", "staged earlier"));
        const int hidden = busyHidden;
        auth->requestToken();
        if (c.upload)
            auth->uploadDatabase("site1/base.db");
        else
            auth->downloadDatabase("site1/base.db");
        // Done when nothing is on its way, also after the replies' queued
        // handling has had its turn to send more.
        auto settled = [&] {
            if (!yd::test::waitUntil([&] { return busyHidden > hidden && auth->client()->pendingCount() == 0; },
                                     20000))
                return false;
            QCoreApplication::processEvents();
            return yd::test::waitUntil([&] { return auth->client()->pendingCount() == 0; }, 20000);
        };
        ASSERT_TRUE(settled());
        const QJsonObject after = server.get("/_stats");
        EXPECT_EQ(after.value("tokens").toInt() - before.value("tokens").toInt(), 1);
        QStringList sent;
        const QJsonArray paths = after.value("paths").toArray();
        for (int i = before.value("paths").toArray().size(); i < paths.size(); ++i)
            if (!paths.at(i).toString().startsWith("/_") && paths.at(i).toString() != "/token")
                sent << paths.at(i).toString();
        EXPECT_EQ(sent, QStringList{c.path});
        EXPECT_EQ(busyHidden, hidden + 1);
        EXPECT_TRUE(toastShown(c.text)) << toastText().toStdString();
        EXPECT_EQ(auth->pendingOperation(), int(ydAuth::IndexToken)) << "nothing stays parked";
    }
}

// The folder is the operator's text: an object name with characters that
// mean something in a URL is stored and fetched under that very name.
TEST_F(CloudCopy, AnObjectNameIsSentWhole)
{
    yd::ScopedClock guard(clock);
    DataBaseWrap::setDatabaseKey("CloudTestKey0123456789");
    const QString db = encryptedBase("base.db", "CloudTestKey0123456789");
    ASSERT_FALSE(db.isEmpty());
    const QByteArray dbBytes = bytesOf(db);
    const QString name = "site&1+a?b #2/base.db";
    auto auth = make();
    auth->setLocalFile(db);
    auth->uploadDatabase(name);
    ASSERT_TRUE(yd::test::waitUntil([&] { return busyHidden == 1 && auth->client()->pendingCount() == 0; }, 20000));
    EXPECT_TRUE(toastShown(2036)) << toastText().toStdString();
    const QJsonObject objects = server.get("/_stats").value("objects").toObject();
    EXPECT_EQ(objects.keys(), QStringList{name});

    const QString local = dir.write("newbase.db", "staged earlier");
    auth->setLocalFile(local);
    auth->downloadDatabase(name);
    ASSERT_TRUE(yd::test::waitUntil([&] { return busyHidden == 2 && auth->client()->pendingCount() == 0; }, 20000));
    EXPECT_TRUE(toastShown(2039)) << toastText().toStdString();
    EXPECT_EQ(bytesOf(local), dbBytes);
}

// An action without an object name sends nothing and says it failed.
TEST_F(CloudCopy, AnActionWithoutAnObjectNameSendsNothing)
{
    auto auth = make();
    auth->setLocalFile(dir.write("ok.db", "data"));
    auth->uploadDatabase(QString());
    EXPECT_EQ(busyHidden, 1);
    EXPECT_TRUE(toastShown(2037));
    auth->downloadDatabase(QString());
    EXPECT_EQ(busyHidden, 2);
    EXPECT_TRUE(toastShown(2038));
    EXPECT_EQ(auth->client()->pendingCount(), 0);
    EXPECT_EQ(server.get("/_stats").value("tokens").toInt(), 0);
}
