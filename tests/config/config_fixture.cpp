/*
 * Gives each test an empty settings store, a numbered text table and a recording environment.
 * SetUp() points the ini at the test's own folder before it resets the store, and installs `env`
 * last; TearDown() takes `env` out before the fixture destroys it. The settings record, texts and
 * toast helper live as long as the process, so the flags and the last toast are cleared for each
 * test.
 */
#include "config_fixture.h"

#include "device_login_mode.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "widget_popup.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

namespace configtest {

namespace {

void loadTexts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    static yd::test::TempDir textDir;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
    for (int i = 0; i < 4000; ++i) // past the last text number
        xml += "<string>t" + QByteArray::number(i) + "</string>\n";
    xml += "</resources>\n";
    loadLanguageTable(textDir.write("lang.xml", xml));
}

// The process-wide record, with its folders under a home of its own.
Model_Settings *record()
{
    static QTemporaryDir home;
    // Runs once, before the first instance() call, so the record already finds the temporary home
    // and the names.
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

void ConfigTest::SetUp()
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
    // The popup outlives a test; without this lastToast() could return an earlier test's message.
    if (s_helper->popup())
        s_helper->popup()->setMessage(QString(), 0);
    env.autostart = dir.file("autostart");
    env.program = dir.file("bin/vmsclient");
    ConfigEnv::install(&env);
}

void ConfigTest::TearDown()
{
    ConfigEnv::install(nullptr);
    DeviceLoginMode = 0;
    std::fill(std::begin(record()->customerProfileFlag), std::end(record()->customerProfileFlag), 0);
    Model_Settings::resetStore();
}

QVariant ConfigTest::storedAfterRestart(const QString &key)
{
    // sync() has to come first: it writes pending values to the file, from which the reset store
    // then reads.
    Model_Settings::sync();
    Model_Settings::resetStore();
    return Model_Settings::qsettings()->value(key);
}

bool ConfigTest::storedAtAll(const QString &key)
{
    Model_Settings::sync();
    Model_Settings::resetStore();
    return Model_Settings::qsettings()->contains(key);
}

QString ConfigTest::lastToast() const
{
    // The popup may not exist yet, which counts as no toast.
    return s_helper && s_helper->popup() ? s_helper->popup()->messageText() : QString();
}

void ConfigTest::setProfile(int flag, bool on) { record()->customerProfileFlag[flag] = on ? 1 : 0; }

void ConfigTest::screenshot(QWidget *w, const QString &name)
{
    const QString folder = yd::test::sourceDir() + "/build/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + "/" + name + ".png"));
}

} // namespace configtest
