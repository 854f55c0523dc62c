/*
 * Builds the state that a login test runs on and takes it down again, with helpers to add accounts
 * and query the database directly. SetUp() loads the texts, installs the manual clock, clears the
 * process-wide login state, hooks up the recording lists and then opens a private copy of the
 * database. The helpers work on that open database, so they can be used only between SetUp() and
 * TearDown(). The query helpers run their statement as a job on the base connection and hand the
 * result back through a captured local.
 */
#include "login_fixture.h"

#include "accountpassword.h"
#include "device_login_mode.h"
#include "language_text.h"
#include "logincontext.h"
#include "loginthrottle.h"
#include "ydusertable.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QSet>
#include <QSqlQuery>

namespace logintest {

namespace {
// The text table is loaded once per process and shared by later tests, although each has its own
// directory. An ASSERT here leaves only this function; SetUp() goes on.
void loadNumberedTexts(const QString &path)
{
    static bool loaded = false;
    if (loaded)
        return;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Texts that the login pages fill with a number read "text n %1", so a
    // test sees the number they were given.
    const QSet<int> withNumber{3490, 3491};
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language>\n";
    for (int n = 0; n < 3600; ++n)
        xml += "<string n=\"" + QByteArray::number(n) + "\">text " + QByteArray::number(n)
               + (withNumber.contains(n) ? " %1" : "") + "</string>\n";
    xml += "</Language>\n";
    f.write(xml);
    f.close();
    loadLanguageTable(path);
    // Marked as loaded only when a lookup works, so after a failure the next test tries again.
    loaded = languageText(1212) == QLatin1String("text 1212");
    ASSERT_TRUE(loaded);
}
} // namespace

// Stores the hash with the length of the plain password. The ID returned is the one insertUser()
// leaves in u.
qint64 addAccount(const QString &name, const QString &password, int type)
{
    YdUser u;
    u.Name = name;
    u.Type = quint8(type);
    u.Password = ydlogin::hashAccountPassword(password);
    u.PwdLength = password.size();
    YdUserTable t;
    EXPECT_TRUE(t.insertUser(&u));
    return u.ID;
}

// A failed query or an empty result gives an invalid QVariant, which reads as 0 or as an empty
// text.
QVariant scalar(const QString &sql)
{
    QVariant v;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (q.exec(sql) && q.next())
            v = q.value(0);
    });
    return v;
}

bool exec(const QString &sql)
{
    bool ok = false;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        ok = q.exec(sql);
    });
    return ok;
}

QList<FirstEdit> firstEditsAnywhere()
{
    // The key list is captured by value because the returned functions outlive this call.
    const auto keys = [](QList<Qt::Key> k) {
        return [k](QLineEdit *field) {
            for (Qt::Key key : k)
                QTest::keyClick(field, key);
        };
    };
    return {
        {"typed at the end", keys({Qt::Key_End})},
        {"typed at the start", keys({Qt::Key_Home})},
        {"typed amid the text", keys({Qt::Key_Home, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right})},
        {"typed where a click put the cursor",
         [](QLineEdit *field) {
             // A point that puts the cursor after the third character.
             QPoint at(0, field->height() / 2);
             // Steps right pixel by pixel until the position under the point is 3. With a shorter
             // text the loop ends at the field's edge and the check below fails.
             while (at.x() < field->width() && field->cursorPositionAt(at) != 3)
                 at.rx() += 1;
             // Puts the cursor elsewhere first, so that position 3 can only come from the click.
             field->end(false);
             QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, at);
             ASSERT_EQ(field->cursorPosition(), 3);
         }},
        {"typed after a deletion amid the text", keys({Qt::Key_Home, Qt::Key_Right, Qt::Key_Backspace})},
        {"typed after a forward deletion amid the text", keys({Qt::Key_Home, Qt::Key_Right, Qt::Key_Delete})},
    };
}

void LoginTest::SetUp()
{
    loadNumberedTexts(dir.file(QStringLiteral("ENU.xml")));
    clockGuard = std::make_unique<yd::ScopedClock>(clock);
    ydlogin::setAccountPasswordIterations(1000); // keeps the tests fast
    // The throttles live as long as the process; failed logins of one test would otherwise count
    // in the next.
    ydlogin::LoginThrottle::accounts() = ydlogin::LoginThrottle();
    ydlogin::LoginThrottle::securityAnswers() = ydlogin::LoginThrottle();
    DeviceLoginMode = 0;
    LoginContext::instance().reset();
    LoginContext::instance().hooks().showMessage = [this](const QString &t, bool) { toasts << t; };
    LoginContext::instance().hooks().logLogin = [this](const QString &n) { logLines << "login " + n; };
    LoginContext::instance().hooks().logLogout = [this](const QString &n) { logLines << "logout " + n; };
    LoginContext::instance().hooks().logAccountChange = [this](const QString &n) { logLines << "change " + n; };

    DataBaseWrap::setDatabaseKey("TestKey0123456789abc");
    const QString target = dir.file(QStringLiteral("base.db"));
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + QStringLiteral("/sqldatabase/base.db"), target));
    // QFile::copy also copies the permissions, so a read-only template would give a database that
    // cannot be written.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap *w = yddb::baseDb();
    w->setCreateKey(true);
    w->open(target);
    ASSERT_TRUE(w->isRunning());
}

void LoginTest::TearDown()
{
    // The hooks capture this test object, so they are dropped before it is destroyed. The database
    // is released while its directory still exists, since dir is removed only with the object.
    LoginContext::instance().reset();
    DataBaseWrap::release(QStringLiteral("base"));
    DeviceLoginMode = 0;
    clockGuard.reset();
}

} // namespace logintest
