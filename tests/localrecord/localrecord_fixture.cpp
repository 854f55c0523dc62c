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
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    static yd::test::TempDir textDir;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
    for (int i = 0; i < 3500; ++i)
        xml += "<string>t" + QByteArray::number(i) + "</string>\n";
    xml += "</resources>\n";
    loadLanguageTable(textDir.write("lang.xml", xml));
}

Model_Settings *record()
{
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

} // namespace

void LocalRecordTest::SetUp()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("config"));
    record();
    Model_Settings::resetStore();
    loadTexts();
    DeviceLoginMode = 0;
    std::fill(std::begin(record()->customerProfileFlag), std::end(record()->customerProfileFlag), 0);
    if (!s_helper)
        s_helper = new Model_MsgHelper;
    Model_MsgHelper::setInstance(s_helper);
    if (s_helper->popup())
        s_helper->popup()->setMessage(QString(), 0);
    setDownloadTargetDir(QString());
    pictureRoot = dir.file("pic");
    videoRoot = dir.file("vid");
    set(record()->filePicture, pictureRoot);
    set(record()->fileVideo, videoRoot);
}

void LocalRecordTest::TearDown()
{
    DeviceLoginMode = 0;
    setDownloadTargetDir(QString());
    std::fill(std::begin(record()->customerProfileFlag), std::end(record()->customerProfileFlag), 0);
    Model_Settings::resetStore();
}

void LocalRecordTest::set(const SettingEntry &entry, const QVariant &value)
{
    Model_Settings::qsettings()->setValue(entry.key, value);
}

Model_Settings *LocalRecordTest::settings() const { return record(); }

void LocalRecordTest::setProfile(int position, bool on) { record()->customerProfileFlag[position] = on ? 1 : 0; }

QString LocalRecordTest::lastToast() const
{
    return s_helper && s_helper->popup() ? s_helper->popup()->messageText() : QString();
}

void LocalDbTest::SetUp()
{
    LocalRecordTest::SetUp();
    YdLocalRecordFileInfoTable::forgetLastCreatedTable();
    dbPath = dir.file("Local.db");
    const QString tpl = yd::test::binDir() + "/sqldatabase/Local.db";
    ASSERT_TRUE(QFile::copy(tpl, dbPath)) << tpl.toStdString();
    QFile::setPermissions(dbPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Local"));
    w->setCreateKey(false);
    w->open(dbPath);
}

void LocalDbTest::TearDown()
{
    DataBaseWrap::release(QStringLiteral("Local"));
    YdLocalRecordFileInfoTable::forgetLastCreatedTable();
    LocalRecordTest::TearDown();
}

QVariant LocalDbTest::scalar(const QString &sql)
{
    QVariant v;
    DataBaseWrap::instance(QStringLiteral("Local"))->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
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
    if (auto *ev = dynamic_cast<QLocalPbDataEvent *>(e))
        got.append({int(e->type()), ev->id, ev->value});
}

} // namespace lrtest
