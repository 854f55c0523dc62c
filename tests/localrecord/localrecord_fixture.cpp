/*
 * Sets up and clears the process-wide state the local recording tests depend on: the settings
 * store, the text table, the login mode, the customer profile flags, the download target folder
 * and the toast helper. Fixtures on other bases call the same install and leave functions, so they
 * start from the same state. The database fixture adds a copied "Local" database, opened once that
 * environment stands and released before it is taken down. Its queries hand results back through
 * locals captured by reference, which relies on sendSql returning only after the function has run.
 */
#include "localrecord_fixture.h"

#include "app_utils.h"
#include "databasewrap.h"
#include "dbevents.h"
#include "ydrecordfileindex.h"
#include "device_login_mode.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "widget_popup.h"

#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace lrtest {

namespace {

void loadTexts()
{
    // Other fixtures in this program load the real table: put the numbered
    // one back whenever it is not the one loaded.
    static yd::test::TempDir textDir;
    // Written once per process; the static folder keeps the file on disk for later calls.
    static QString path;
    if (path.isEmpty()) {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
        // Row i holds "t" and i, so a test can expect "t474" for text 474 without knowing any
        // wording.
        for (int i = 0; i < 4000; ++i) // past the last text number
            xml += "<string>t" + QByteArray::number(i) + "</string>\n";
        xml += "</resources>\n";
        path = textDir.write("lang.xml", xml);
    }
    if (languageText(1) != QLatin1String("t1"))
        loadLanguageTable(path);
}

Model_Settings *record()
{
    // The static initializer runs once, before instance() is reached, so HOME already points into
    // the temporary folder when the settings object is obtained.
    static QTemporaryDir home;
    static const bool set = [] {
        qputenv("HOME", home.path().toLocal8Bit());
        Model_Settings::setOrganizationName("zeztest");
        Model_Settings::setApplicationName("vmsclient");
        return true;
    }();
    (void)set;
    return Model_Settings::instance();
}

Model_MsgHelper *s_helper = nullptr;

// The device library's threads of a test before (the device query threads
// stay after a logout) read the login mode: it is written only when a test
// changed it, so that resetting it is no write under their reads.
void resetLoginMode()
{
    if (DeviceLoginMode != 0)
        DeviceLoginMode = 0;
}

} // namespace

void installLocalEnvironment(const yd::test::TempDir &dir, QString *pictureRoot, QString *videoRoot)
{
    // QSettings::setPath affects only objects created afterwards, so it comes before the store is
    // reset.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("config"));
    record();
    Model_Settings::resetStore();
    loadTexts();
    resetLoginMode();
    std::fill(std::begin(record()->customerProfileFlag), std::end(record()->customerProfileFlag), 0);
    // One helper serves all tests of the process; the toast of an earlier test is blanked so that
    // lastToastText() starts empty.
    if (!s_helper)
        s_helper = new Model_MsgHelper;
    Model_MsgHelper::setInstance(s_helper);
    if (s_helper->popup())
        s_helper->popup()->setMessage(QString(), 0);
    setDownloadTargetDir(QString());
    *pictureRoot = dir.file("pic");
    *videoRoot = dir.file("vid");
    Model_Settings::qsettings()->setValue(record()->filePicture.key, *pictureRoot);
    Model_Settings::qsettings()->setValue(record()->fileVideo.key, *videoRoot);
}

void leaveLocalEnvironment()
{
    resetLoginMode();
    setDownloadTargetDir(QString());
    std::fill(std::begin(record()->customerProfileFlag), std::end(record()->customerProfileFlag), 0);
    Model_Settings::resetStore();
}

QString lastToastText()
{
    return s_helper && s_helper->popup() ? s_helper->popup()->messageText() : QString();
}

void LocalRecordTest::SetUp() { installLocalEnvironment(dir, &pictureRoot, &videoRoot); }

void LocalRecordTest::TearDown() { leaveLocalEnvironment(); }

void LocalRecordTest::set(const SettingEntry &entry, const QVariant &value)
{
    Model_Settings::qsettings()->setValue(entry.key, value);
}

Model_Settings *LocalRecordTest::settings() const { return record(); }

void LocalRecordTest::setProfile(int position, bool on) { record()->customerProfileFlag[position] = on ? 1 : 0; }

void clearLastToast()
{
    if (s_helper && s_helper->popup())
        s_helper->popup()->setMessage(QString(), 0);
}

QString LocalRecordTest::lastToast() const { return lastToastText(); }

void LocalDbTest::SetUp()
{
    LocalRecordTest::SetUp();
    // The new database is a fresh copy of the template, so a table remembered from an earlier test
    // must not count as created.
    YdLocalRecordFileInfoTable::forgetLastCreatedTable();
    dbPath = dir.file("Local.db");
    const QString tpl = yd::test::binDir() + "/sqldatabase/Local.db";
    ASSERT_TRUE(QFile::copy(tpl, dbPath)) << tpl.toStdString();
    // QFile::copy takes over the template's permissions; a read-only template would otherwise give
    // a database that refuses writes.
    QFile::setPermissions(dbPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Local"));
    w->setCreateKey(false);
    w->open(dbPath);
}

void LocalDbTest::TearDown()
{
    // Released while the temporary folder still exists: `dir` is a member and goes only after
    // TearDown.
    DataBaseWrap::release(QStringLiteral("Local"));
    YdLocalRecordFileInfoTable::forgetLastCreatedTable();
    LocalRecordTest::TearDown();
}

QVariant LocalDbTest::scalar(const QString &sql)
{
    QVariant v;
    DataBaseWrap::instance(QStringLiteral("Local"))->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        // A failed query and one without rows both leave v invalid.
        if (q.exec(sql) && q.next())
            v = q.value(0);
    });
    return v;
}

bool LocalDbTest::execLocal(const QString &sql)
{
    bool ok = false;
    DataBaseWrap::instance(QStringLiteral("Local"))->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        ok = q.exec(sql);
    });
    return ok;
}

void EventSink::customEvent(QEvent *e)
{
    // Filters by class, not by event number, so one sink can collect several event types and tell
    // them apart by Got::type.
    if (auto *ev = dynamic_cast<QLocalPbDataEvent *>(e))
        got.append({int(e->type()), ev->id, ev->value});
}

} // namespace lrtest
