/*
 * Tests e-mail alarms from the SMTP dialogue up to the stored settings. YdSmtpClient talks to a
 * local SMTP server process or to a QTcpServer that stalls. YdEMailManager runs over an in-memory
 * store, with a hand-set clock and hand-fired timer where batching matters, and
 * SqlMailSettingsStore works on a real database file. Results are checked where they end up: in
 * the messages the server prints, the result signal or the table's columns. The CA file and
 * timeout are static in YdSmtpClient, so a test that changes the timeout sets it back for those
 * after it.
 */
#include "test_cert.h"
#include "sqlcipherdriver.h"
#include "mailsettingsstore.h"
#include "storedpassword.h"
#include "test_support.h"
#include "yd_clock.h"
#include "ydemailmanager.h"
#include "ydsmtpclient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include "smtp_server_process.h"
#include <gtest/gtest.h>

namespace {

bool makeCert(const QString &cert, const QString &key)
{
    return yd::test::writeSelfSignedCert(cert, key);
}

using yd::test::SmtpServer;

// The empty second receiver is deliberate: a sent message must reach a@ and c@ and skip the gap,
// while the settings table must keep it.
MailInfo settings(quint16 port, quint8 enc, const QString &password = "S3cret!")
{
    MailInfo m;
    m.enabled = true;
    m.encryption = enc;
    m.port = port;
    m.server = "127.0.0.1";
    m.userName = "mailer";
    m.password = password;
    m.sender = "vms@example.test";
    m.receivers = QStringList{"a@example.test", "", "c@example.test"};
    return m;
}

struct Outcome {
    bool ok = false;
    int code = -1;
};

// Sends one mail with an attachment and waits up to 30 s for the result signal. Without exactly
// one signal the default Outcome comes back, with ok false and code -1. The error code is read
// from the client afterwards, while it is still in scope.
Outcome sendOne(const MailInfo &info, const QString &subject = "Alarm", const QString &body = "Motion")
{
    YdSmtpClient client(info);
    QSignalSpy done(&client, &YdSmtpClient::SendResultSig);
    // The length is given explicitly because the content is binary: two leading bytes plus the
    // eight letters of "jpegdata" make 10.
    client.addAttachment("snap.jpg", QByteArray("\xff\xd8jpegdata", 10));
    client.SendEmail(subject, body);
    if (!yd::test::waitUntil([&] { return done.count() == 1; }, 30000))
        return {};
    return {done.at(0).at(0).toBool(), int(client.GetErrorCode())};
}

class Smtp : public ::testing::Test {
protected:
    // Runs once per suite, so the certificate is made once for many tests. Mailer derives from
    // this class and is a suite of its own, so it gets its own run with a new folder.
    static void SetUpTestSuite()
    {
        dir = new yd::test::TempDir;
        ASSERT_TRUE(makeCert(dir->file("smtp.pem"), dir->file("smtp.key")));
        // The certificate is self-signed, so it serves as its own CA; the client has to know it
        // before it can accept the local TLS servers.
        YdSmtpClient::setCaFile(dir->file("smtp.pem"));
        YdSmtpClient::setTimeoutSeconds(10);
    }
    static void TearDownTestSuite()
    {
        // The CA path points into the folder, so it is cleared before the folder goes.
        YdSmtpClient::setCaFile(QString());
        delete dir;
    }
    static yd::test::TempDir *dir;
};
yd::test::TempDir *Smtp::dir = nullptr;

// Each connection kind against a server that offers it, with the right and a
// wrong password, and against one that does not offer it.
TEST_F(Smtp, ConnectionKindsAndCredentials)
{
    struct Case {
        const char *server;
        quint8 encryption;
        const char *password;
        bool ok;
        int code;
        bool tls;
    };
    // Automatic upgrades to TLS on the server that offers STARTTLS. The last two rows show that it
    // does not fall back to clear text: on the plain server both it and TlsConnection end in
    // ConnectionError, even with the right password, and no message arrives.
    const Case cases[] = {
        {"plain", YdSmtpClient::TcpConnection, "S3cret!", true, YdSmtpClient::NoError, false},
        {"plain", YdSmtpClient::TcpConnection, "wrong", false, YdSmtpClient::AuthenticationError, false},
        {"starttls", YdSmtpClient::TlsConnection, "S3cret!", true, YdSmtpClient::NoError, true},
        {"starttls", YdSmtpClient::Automatic, "S3cret!", true, YdSmtpClient::NoError, true},
        {"starttls", YdSmtpClient::TlsConnection, "wrong", false, YdSmtpClient::AuthenticationError, true},
        {"tls", YdSmtpClient::SslConnection, "S3cret!", true, YdSmtpClient::NoError, true},
        {"plain", YdSmtpClient::TlsConnection, "S3cret!", false, YdSmtpClient::ConnectionError, false},
        {"plain", YdSmtpClient::Automatic, "S3cret!", false, YdSmtpClient::ConnectionError, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 server, encryption %2, password %3").arg(c.server).arg(c.encryption).arg(c.password).toStdString());
        SmtpServer server;
        ASSERT_TRUE(server.start(c.server, dir->file("smtp.pem"), dir->file("smtp.key")));
        const Outcome o = sendOne(settings(server.port, c.encryption, c.password));
        EXPECT_EQ(o.ok, c.ok);
        EXPECT_EQ(o.code, c.code);
        // The server prints a message after it answered it: wait for its line.
        if (c.ok)
            yd::test::waitUntil([&] { return !server.messages().isEmpty(); });
        const auto msgs = server.messages();
        // Must stop the test on a mismatch, because msgs[0] is read next. For the failing rows it
        // also proves that nothing was delivered.
        ASSERT_EQ(msgs.size(), c.ok ? 1 : 0);
        if (c.ok) {
            EXPECT_EQ(msgs[0].value("tls").toBool(), c.tls);
            EXPECT_EQ(msgs[0].value("auth").toString(), "mailer");
            EXPECT_EQ(msgs[0].value("to").toVariant().toStringList(), (QStringList{"a@example.test", "c@example.test"}));
            const QString data = msgs[0].value("data").toString();
            EXPECT_TRUE(data.contains("Subject: Alarm"));
            EXPECT_TRUE(data.contains("filename=\"snap.jpg\""));
            // The body travels Base64 encoded, so "Motion" has to be looked for as "TW90aW9u".
            EXPECT_TRUE(data.contains(QByteArray("Motion").toBase64()));
        }
    }
}

TEST_F(Smtp, NobodyListeningIsAConnectionError)
{
    EXPECT_EQ(sendOne(settings(yd::test::closedTcpPort(), YdSmtpClient::TcpConnection)).code, YdSmtpClient::ConnectionError);
}

TEST_F(Smtp, ClientDestroyedMidSendDoesNotHangUntilTheTimeout)
{
    QTcpServer silent; // accepts, never greets
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // The long timeout gives the 5 s limit below its meaning: a destructor that waited for the
    // timeout would take about 60 s.
    YdSmtpClient::setTimeoutSeconds(60);
    QElapsedTimer t;
    {
        YdSmtpClient client(settings(silent.serverPort(), YdSmtpClient::TcpConnection));
        client.SendEmail("s", "b");
        EXPECT_EQ(client.state(), YdSmtpClient::SMTP_SendingState);
        // Waits for the connection to be made, so the client is destroyed while it waits for a
        // greeting and not before it has connected.
        yd::test::waitUntil([&] { return silent.hasPendingConnections(); }, 5000);
        // Started as the last step in the scope, so the time measured is that of the client's
        // destructor.
        t.start();
    }
    EXPECT_LT(t.elapsed(), 5000);
    YdSmtpClient::setTimeoutSeconds(10);
}

TEST(SmtpMessage, LineBreaksInHeadersCannotAddHeaders)
{
    MailInfo m = settings(25, 0);
    // The value closes the angle bracket and then begins a line of its own, as the subject below
    // does. The text may survive inside its header, but no line of the message may start with Bcc.
    m.sender = "vms@example.test>\r\nBcc: <evil@example.test";
    const QByteArray msg = YdSmtpClient::composeMessage(m, "Alarm\r\nBcc: evil@example.test", QString::fromUtf8("Körper"),
                                                        {{"a\"b.jpg", "x"}}, "BOUND", "Mon, 01 Jan 2024 00:00:00 +0000");
    EXPECT_FALSE(msg.contains("\r\nBcc:"));
    // The quote is dropped from the attachment name, a"b.jpg becoming ab.jpg, since it would
    // otherwise end the quoted parameter early.
    EXPECT_TRUE(msg.contains("filename=\"ab.jpg\""));
    EXPECT_TRUE(msg.contains("--BOUND--\r\n"));
}

// The store stands in for the main database; loads can be held back.
class MemoryStore : public MailSettingsStore {
public:
    void load(std::function<void(bool, MailInfo)> done) override
    {
        // The callback is stored before the flag is checked, so the immediate and the deferred
        // answer both go through release().
        pending = std::move(done);
        if (!deferLoad)
            release();
    }
    bool save(const MailInfo &info) override
    {
        // A refused save leaves `saved` as it was.
        if (failSave)
            return false;
        saved = info;
        return true;
    }
    // Answers the waiting load with `stored` as it is at this moment. The callback is then
    // dropped, so a second call does nothing.
    void release()
    {
        if (pending)
            pending(true, stored);
        pending = nullptr;
    }
    MailInfo stored, saved;
    bool deferLoad = false;
    bool failSave = false;
    std::function<void(bool, MailInfo)> pending;
};

// Adds a plain SMTP server and a store holding matching settings to the Smtp fixture. A test may
// change the store through the pointer before or after handing it to a manager; the fixture itself
// does not delete it.
class Mailer : public Smtp {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start("plain"));
        store = new MemoryStore;
        store->stored = settings(server.port, YdSmtpClient::TcpConnection);
        // Interval choice 0 gives the 180000 ms that the batching tests count with.
        store->stored.interval = 0;
    }
    // A manager has no client until its settings have arrived, hence the null check. A client back
    // in the unconnected state has finished its send, so the next mail is not held up by it.
    bool idle(YdEMailManager &m)
    {
        return yd::test::waitUntil([&] {
            return m.currentClient() && m.currentClient()->state() == YdSmtpClient::SMTP_UnconnectedState;
        }, 20000);
    }
    // Calls the timer's slot directly by name, so a test need not wait three minutes for the real
    // timer.
    void tick(YdEMailManager &m) { QMetaObject::invokeMethod(&m, "SendMailByTimer"); }

    SmtpServer server;
    MemoryStore *store = nullptr;
    yd::ManualClock clock{QDateTime(QDate(2024, 5, 1), QTime(12, 0))};
};

TEST_F(Mailer, FirstAlarmLeavesAtOnceLaterOnesTogether)
{
    // Declared before the manager, so the manager is destroyed first and sees the manual clock for
    // its whole life.
    yd::ScopedClock guard(clock);
    YdEMailManager m(store);
    // Waits for the settings to be applied, which is when the client appears. Mail added earlier
    // would be queued instead of leaving at once.
    ASSERT_TRUE(yd::test::waitUntil([&] { return m.currentClient() != nullptr; }));
    EXPECT_EQ(m.sendTimer()->interval(), 180000);

    m.addMail("first", "one", "a.jpg", "A");
    EXPECT_EQ(m.pendingCount(), 0) << "first mail after a quiet period leaves at once";
    ASSERT_TRUE(idle(m));
    // One second is well inside the 180000 ms interval, so the next four mails are queued. The
    // tick turns them into one e-mail that takes its subject from the oldest, "second", and joins
    // the four texts line by line. "third" brings no attachment, so b.jpg and c.jpg fill the two
    // places and d.jpg is left out.
    clock.advance(1000);
    m.addMail("second", "two", "b.jpg", "B");
    m.addMail("third", "three", "", "");
    m.addMail("fourth", "four", "c.jpg", "C");
    m.addMail("fifth", "five", "d.jpg", "D");
    EXPECT_EQ(m.pendingCount(), 4);
    tick(m);
    EXPECT_EQ(m.pendingCount(), 0);
    ASSERT_TRUE(idle(m));
    // Two messages in all: "first" at index 0 and the batch at index 1.
    ASSERT_TRUE(yd::test::waitUntil([&] { return server.messages().size() == 2; }));
    const QString batch = server.messages().at(1).value("data").toString();
    EXPECT_TRUE(batch.contains("Subject: second"));
    EXPECT_TRUE(batch.contains(QByteArray("two\r\nthree\r\nfour\r\nfive\r\n").toBase64()));
    EXPECT_TRUE(batch.contains("b.jpg") && batch.contains("c.jpg"));
    EXPECT_FALSE(batch.contains("d.jpg")) << "at most two attachments per e-mail";
    // The tick before this one emptied the queue and sent; this one finds nothing to send, and
    // that is what stops the timer.
    tick(m);
    EXPECT_FALSE(m.sendTimer()->isActive()) << "nothing pending: the timer stops";
}

TEST_F(Mailer, AlarmExactlyOneIntervalLaterIsQueued)
{
    yd::ScopedClock guard(clock);
    YdEMailManager m(store);
    ASSERT_TRUE(yd::test::waitUntil([&] { return m.currentClient() != nullptr; }));
    m.addMail("first", "one", "", "");
    ASSERT_TRUE(idle(m));
    // The gap equals the interval exactly: 180000 is not more than 180000, so the mail still
    // counts as following closely and waits.
    clock.advance(180000);
    m.addMail("second", "two", "", "");
    EXPECT_EQ(m.pendingCount(), 1);
    clock.advance(1);
    // A choice outside the known ones falls back to three minutes; 1 stands for five minutes and 2
    // for ten.
    EXPECT_EQ(YdEMailManager::intervalMs(7), 180000);
    EXPECT_EQ(YdEMailManager::intervalMs(1), 300000);
    EXPECT_EQ(YdEMailManager::intervalMs(2), 600000);
}

TEST_F(Mailer, AlarmBeforeTheSettingsWereReadIsSentLater)
{
    yd::ScopedClock guard(clock);
    // Set before the manager is made, so that its load is held back and release() has a callback
    // to answer later.
    store->deferLoad = true;
    YdEMailManager m(store);
    m.addMail("early", "before settings", "", "");
    EXPECT_EQ(m.pendingCount(), 1);
    tick(m); // no client yet: nothing happens
    EXPECT_EQ(m.pendingCount(), 1);
    // Delivering the settings does not send the queued mail by itself in this test; the tick after
    // the client appears does.
    store->release();
    ASSERT_TRUE(yd::test::waitUntil([&] { return m.currentClient() != nullptr; }));
    tick(m);
    EXPECT_EQ(m.pendingCount(), 0);
    EXPECT_TRUE(yd::test::waitUntil([&] { return server.messages().size() == 1; }, 20000));
}

TEST_F(Mailer, SendNowSkipsMissingFilesAndReportsTheResult)
{
    YdEMailManager m(store);
    ASSERT_TRUE(yd::test::waitUntil([&] { return m.currentClient() != nullptr; }));
    yd::test::TempDir files;
    const QString present = files.write("report.csv", "a,b\n1,2\n");
    // The spy is attached before the send, so the result can't be missed.
    QSignalSpy result(&m, &YdEMailManager::SendMailResultSig);
    // Attachments are passed as paths here, unlike addMail, which takes a name and the content.
    // The path without a file is left out, and the mail still goes out and reports NoError.
    m.sendMailNow("Event", "see attachment", {present, files.file("missing.jpg")});
    ASSERT_TRUE(yd::test::waitUntil([&] { return result.count() == 1; }, 20000));
    EXPECT_EQ(result.at(0).at(0).toInt(), int(YdSmtpClient::NoError));
    ASSERT_TRUE(yd::test::waitUntil([&] { return server.messages().size() == 1; }));
    const QString data = server.messages().at(0).value("data").toString();
    EXPECT_TRUE(data.contains("report.csv"));
    EXPECT_FALSE(data.contains("missing.jpg"));
}

// A server that refuses the mail, or stops answering, gives the send-now
// result a clear error code: never success, and no message arrives.
TEST_F(Smtp, ARefusingOrStalledServerIsAnErrorOfItsKind)
{
    // Keeps the two stalled cases short: the client must give up by itself well within the 20 s
    // wait for its result.
    YdSmtpClient::setTimeoutSeconds(2);
    // The kind of error depends on how far the dialogue got: a server that answers with a refusal
    // gives MailSendingError, while a peer that falls silent gives ConnectionError, whether or not
    // it greeted.
    struct Case {
        const char *what;
        const char *mode;    // the SMTP server's, or null for a stalled peer
        QByteArray greeting; // what the stalled peer says before it stops
        int code;
    } cases[] = {
        {"every recipient refused", "refuse_rcpt", {}, YdSmtpClient::MailSendingError},
        {"the message refused after its data", "refuse_data", {}, YdSmtpClient::MailSendingError},
        {"never greets", nullptr, {}, YdSmtpClient::ConnectionError},
        {"greets, then stalls", nullptr, "220 stall.test ESMTP\r\n", YdSmtpClient::ConnectionError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmtpServer server;
        QTcpServer stalled;
        QList<QTcpSocket *> held;
        quint16 port = 0;
        if (c.mode) {
            ASSERT_TRUE(server.start(c.mode));
            port = server.port;
        } else {
            ASSERT_TRUE(stalled.listen(QHostAddress::LocalHost));
            QObject::connect(&stalled, &QTcpServer::newConnection, [&] {
                // One newConnection signal can stand for several waiting connections, so the queue
                // is drained. For the "never greets" case the greeting is empty and the write
                // sends nothing.
                while (QTcpSocket *s = stalled.nextPendingConnection()) {
                    held << s;
                    s->write(c.greeting);
                }
            });
            port = stalled.serverPort();
        }
        auto *store = new MemoryStore;
        store->stored = settings(port, YdSmtpClient::TcpConnection);
        YdEMailManager m(store);
        ASSERT_TRUE(yd::test::waitUntil([&] { return m.currentClient() != nullptr; }));
        QSignalSpy result(&m, &YdEMailManager::SendMailResultSig);
        m.sendMailNow("Event", "text", {});
        ASSERT_TRUE(yd::test::waitUntil([&] { return result.count() == 1; }, 20000));
        EXPECT_EQ(result.at(0).at(0).toInt(), c.code);
        if (c.mode) {
            // A refusal must also leave no message behind; "refuse_data" gets as far as the
            // content and still counts as not delivered.
            EXPECT_TRUE(server.messages().isEmpty());
        }
    }
    YdSmtpClient::setTimeoutSeconds(10);
}

TEST_F(Mailer, FailedSaveKeepsTheSettings)
{
    YdEMailManager m(store);
    ASSERT_TRUE(yd::test::waitUntil([&] { return m.currentClient() != nullptr; }));
    // Starts from the settings in use, so the two fields set below are the whole difference.
    MailInfo changed = m.mailConfig();
    changed.server = "smtp.example.test";
    changed.interval = 2;
    store->failSave = true;
    EXPECT_FALSE(m.saveConfig(changed));
    EXPECT_EQ(m.mailConfig().server, "127.0.0.1");
    store->failSave = false;
    // Kept for comparing addresses and not to be dereferenced after saveConfig, which puts another
    // client in its place.
    YdSmtpClient *before = m.currentClient();
    EXPECT_TRUE(m.saveConfig(changed));
    EXPECT_EQ(m.mailConfig().server, "smtp.example.test");
    EXPECT_NE(m.currentClient(), before);
    // The new interval choice, 2, reaches the timer with the successful save, without a restart.
    EXPECT_EQ(m.sendTimer()->interval(), 600000);
}

TEST(MailSettingsPassword, StoredEncryptedAndOlderClearTextStillRead)
{
    // Has to be this key: the two literal enc1 columns further down can be read under it and not
    // under another.
    ASSERT_TRUE(yd::storedpw::setAppKey(QByteArray::fromHex("00112233445566778899aabbccddeeff")));
    // Passwords longer than the 32 bytes of the common stored form (16, 32,
    // 33 and 100 bytes and a long non-ASCII one) are kept whole.
    for (const QString &pw : {QString("S3cret!"), QString("it's \"quoted\""), QString::fromUtf8("пароль"),
                              QString(16, 'a'), QString(32, 'b'), QString(33, 'c'), QString(100, 'd'),
                              QString::fromUtf8("пароль-пароль-пароль-пароль")}) {
        const QString column = SqlMailSettingsStore::passwordToColumn(pw);
        EXPECT_FALSE(column.contains(pw));
        EXPECT_EQ(SqlMailSettingsStore::passwordFromColumn(column), pw) << pw.toStdString();
    }
    // Columns the earlier cipher wrote under this key (kept as it wrote them)
    // still read, the short and the longer form.
    EXPECT_EQ(SqlMailSettingsStore::passwordFromColumn("enc1:VEfOJKJ4sNt/taltiP7+2f3k+65KCeAg7/cilp+Dgys="), "older");
    EXPECT_EQ(SqlMailSettingsStore::passwordFromColumn(
                  "enc1:gbvFepi9ua0ejx3MygzmrJiMeC8Za8ZYV3wBI0P7gAM8DPdXY7iV/1r3TzZPa3bV"),
              "an-app-password-of-forty-bytes-for-smtp!");
    // Text without a recognised prefix is returned unchanged as an old clear-text password, and an
    // empty password is stored as an empty column.
    EXPECT_EQ(SqlMailSettingsStore::passwordFromColumn("clear-old"), "clear-old");
    EXPECT_EQ(SqlMailSettingsStore::passwordToColumn(""), "");
    // Equal passwords give different columns; a changed column gives none.
    const QString column = SqlMailSettingsStore::passwordToColumn("S3cret!");
    EXPECT_NE(column, SqlMailSettingsStore::passwordToColumn("S3cret!"));
    QString changed = column;
    // The replacement is sure to differ: an 'A' becomes 'B', and anything else becomes 'A'. The
    // column keeps its length and prefix, so it is still taken for a sealed one and must fail to
    // open instead of being returned as clear text.
    changed[changed.size() - 3] = changed[changed.size() - 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_TRUE(SqlMailSettingsStore::passwordFromColumn(changed).isEmpty());
}

// A fresh base.db on the SQL driver of the program, with the stored-password key set.
class MailSettingsSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        SqlCipherDriver::registerDriver();
        ASSERT_TRUE(yd::storedpw::setAppKey(QByteArray(16, '\x11')));
        db = QSqlDatabase::addDatabase("SQLITECIPHER", "mailtest");
        db.setDatabaseName(dir.file("base.db"));
        ASSERT_TRUE(db.open());
    }
    void TearDown() override
    {
        db.close();
        // The member is itself a handle on the connection, so it is replaced by an empty one
        // before the connection is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("mailtest");
    }
    // Saves `info` and reads the settings back from the table.
    MailInfo roundTrip(const MailInfo &info)
    {
        // EXPECT is used because gtest's ASSERT macros can't return from a function that has a
        // value to return.
        EXPECT_TRUE(SqlMailSettingsStore::saveTo(db, info));
        MailInfo back;
        EXPECT_TRUE(SqlMailSettingsStore::loadFrom(db, back));
        return back;
    }
    yd::test::TempDir dir;
    QSqlDatabase db;
};

TEST_F(MailSettingsSql, TableIsMadeAndValuesBound)
{
    MailInfo info;
    ASSERT_TRUE(SqlMailSettingsStore::loadFrom(db, info));
    EXPECT_FALSE(info.enabled);
    EXPECT_EQ(info.port, 25);
    // The quotes in the password and the server name would end a literal in a statement put
    // together as text; bound as values they come back unchanged.
    MailInfo q = settings(587, 2, "pa'ss\"word");
    q.server = "o'brien.example";
    MailInfo back = roundTrip(q);
    EXPECT_EQ(back.server, q.server);
    EXPECT_EQ(back.password, q.password);
    EXPECT_EQ(back.receivers, q.receivers);
    // A long SMTP password survives the save (not stored as empty).
    q.password = QString(48, 'x') + "-app-password";
    // The password is 48 + 13 = 61 characters long, beyond the 32 bytes of the common stored form.
    EXPECT_EQ(roundTrip(q).password, q.password);
}

// A password of an earlier form is sealed anew by the load that read it;
// the save writes the sealed form too.
TEST_F(MailSettingsSql, AnEarlierPasswordFormIsSealedAnewWhenRead)
{
    MailInfo info;
    ASSERT_TRUE(SqlMailSettingsStore::loadFrom(db, info)); // makes the table and its row
    // Replaces the key from SetUp, because the enc1 column below was written under this one.
    ASSERT_TRUE(yd::storedpw::setAppKey(QByteArray::fromHex("00112233445566778899aabbccddeeff")));
    auto column = [&] {
        QSqlQuery q(db);
        return q.exec("SELECT Password FROM EMailTable") && q.next() ? q.value(0).toString() : QString("<none>");
    };
    const struct {
        const char *stored;
        const char *password;
    } cases[] = {
        {"enc1:VEfOJKJ4sNt/taltiP7+2f3k+65KCeAg7/cilp+Dgys=", "older"},
        {"clear-old", "clear-old"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        QSqlQuery set(db);
        // No WHERE clause is needed: the table holds the one row that the first load made.
        set.prepare("UPDATE EMailTable SET Password=:pw");
        set.bindValue(":pw", QString::fromLatin1(c.stored));
        ASSERT_TRUE(set.exec());
        ASSERT_TRUE(SqlMailSettingsStore::loadFrom(db, info));
        EXPECT_EQ(info.password, c.password);
        const QString now = column();
        EXPECT_TRUE(yd::storedpw::isSealedForm(now)) << now.toStdString();
        ASSERT_TRUE(SqlMailSettingsStore::loadFrom(db, info));
        EXPECT_EQ(info.password, c.password);
        // Sealing the same password twice gives different text, so an equal column proves that the
        // second load did not write.
        EXPECT_EQ(column(), now) << "a sealed column is not written again";
    }
    ASSERT_TRUE(SqlMailSettingsStore::saveTo(db, settings(25, 0, "saved")));
    EXPECT_TRUE(yd::storedpw::isSealedForm(column()));
}

// The table is made and its one row inserted by two statements; a start that
// ended between them leaves the table without its row. Saving must still
// keep the settings rather than report success for an update of no row.
TEST_F(MailSettingsSql, SaveIntoATableWithoutItsRowKeepsTheSettings)
{
    QSqlQuery make(db);
    // Made by hand with the columns the store uses but without a row, which is the state that
    // loadFrom's own table creation would otherwise hide.
    ASSERT_TRUE(make.exec("CREATE TABLE EMailTable(ID INTEGER,Switch INTEGER,Encryption INTEGER,Port INTEGER,"
                          "Server TEXT,UserName TEXT,Password TEXT,Sender TEXT,Receiver1 TEXT,Receiver2 TEXT,"
                          "Receiver3 TEXT,Interval INTEGER);"));
    MailInfo q = settings(587, 2, "secret");
    q.server = "mail.example";
    const MailInfo back = roundTrip(q);
    EXPECT_EQ(back.server, q.server);
    EXPECT_EQ(back.port, 587);
    EXPECT_EQ(back.password, q.password);
    // A second save updates that one row instead of adding another.
    q.server = "other.example";
    ASSERT_TRUE(SqlMailSettingsStore::saveTo(db, q));
    QSqlQuery count(db);
    // Both values are needed: with a row added instead of updated, max(Server) would still be
    // "other.example", since it sorts after "mail.example", and the count alone would reveal it.
    ASSERT_TRUE(count.exec("SELECT count(*), max(Server) FROM EMailTable") && count.next());
    EXPECT_EQ(count.value(0).toInt(), 1);
    EXPECT_EQ(count.value(1).toString(), q.server);
}

} // namespace
