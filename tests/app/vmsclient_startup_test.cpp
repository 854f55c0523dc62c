/*
 * Runs the real client start-up as a child process in a throwaway installation and judges it from
 * outside: exit code, standard error and the files it leaves. The fixture lays out a program
 * folder from the build's files, and each run points HOME and the XDG folders into the same
 * temporary folder. Runs of one fixture therefore share their settings, which is how a second
 * start is tested. A test that needs a damaged or older installation changes the folders after
 * construction and before the first run.
 */
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// A program folder of its own with the program and the files it ships, and a
// home and settings folder of its own.
class Installation {
public:
    explicit Installation(bool withDefaultIni = true)
    {
        const QString bin = yd::test::binDir();
        QDir().mkpath(program());
        // The program's start-up, driven: it cancels the first dialog it
        // meets, so each run ends once the start-up steps have run. Under the
        // program's name, so its settings are the program's.
        EXPECT_TRUE(QFile::copy(bin + "/vmsclient_driver", program() + "/vmsclient"));
        QFile::setPermissions(program() + "/vmsclient", QFile::permissions(bin + "/vmsclient_driver"));
        QDir().mkpath(program() + "/sqldatabase");
        for (const char *db : {"base.db", "Alarm.db", "Local.db"})
            QFile::copy(bin + "/sqldatabase/" + db, program() + "/sqldatabase/" + db);
        QDir().mkpath(program() + "/Language");
        QFile::copy(bin + "/Language/ENU.xml", program() + "/Language/ENU.xml");
        QFile::copy(bin + "/debug.ini", program() + "/debug.ini");
        if (withDefaultIni)
            QFile::copy(bin + "/default.ini", program() + "/default.ini");
    }
    QString program() const { return m_dir.file("program"); }
    // The runtime folder is for its owner alone (0700), as the XDG rules demand of
    // XDG_RUNTIME_DIR. Repeating this before a later run is harmless, since mkpath accepts a
    // folder that exists.
    void makeRuntimeFolder() const
    {
        QDir().mkpath(m_dir.file("runtime"));
        QFile::setPermissions(m_dir.file("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString home() const { return m_dir.file("home"); }
    // Lies under the "config" folder that run() passes as XDG_CONFIG_HOME; the two have to change
    // together.
    QString userIni() const { return m_dir.file("config/trelmark/vmsclient/vmsclient.ini"); }

    struct Result {
        int exitCode;
        QProcess::ExitStatus status;
        QString errors;
    };
    // Blocks until the program ends. The caller's environment is inherited and only the entries
    // below are replaced, so the operator's own home and settings stay out of the test.
    Result run(const QStringList &args = {}) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home());
        env.insert("XDG_CONFIG_HOME", m_dir.file("config"));
        // Qt's offscreen platform draws without a display, so the test also runs where there is no
        // screen.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", m_dir.file("runtime"));
        env.insert("ZEZ_DRIVE", "cancel");
        p.setProcessEnvironment(env);
        makeRuntimeFolder();
        p.start(program() + "/vmsclient", args);
        EXPECT_TRUE(p.waitForFinished(30000));   // a guard against a hang
        return {p.exitCode(), p.exitStatus(), QString::fromLocal8Bit(p.readAllStandardError())};
    }
    const yd::test::TempDir &dir() const { return m_dir; }

private:
    yd::test::TempDir m_dir;
};

TEST(VmsclientStartup, FirstStartMakesUserIniAndLoadsEnglish)
{
    Installation inst;
    const auto r = inst.run();
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_TRUE(QFileInfo::exists(inst.userIni())) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains("start-up complete")) << r.errors.toStdString();
    // Every text of the shipped English file is loaded.
    QFile shipped(inst.program() + "/Language/ENU.xml");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const int texts = QString::fromUtf8(shipped.readAll()).count(QStringLiteral("<string n="));
    // Guards the comparison below: had the count come out as 0, a program that loaded nothing
    // could still match it.
    EXPECT_GT(texts, 3000);
    EXPECT_TRUE(r.errors.contains(QStringLiteral("\"ENU\" %1 texts").arg(texts))) << r.errors.toStdString();
    EXPECT_TRUE(QFileInfo(inst.home() + "/vmsclient").isDir());
    QSettings user(inst.userIni(), QSettings::IniFormat);
    EXPECT_EQ(user.value("function-customize/company_name").toString(), QString("trelmark"));

    // Second start: the operator's values stay.
    user.setValue("gen/cpuThreshold", 70);
    // Writes the value to disk now, because the second start is another process and reads only the
    // file. 70 differs from the 85 of default.ini, so a start that copied the defaults again would
    // show.
    user.sync();
    EXPECT_EQ(inst.run().exitCode, 0);
    EXPECT_EQ(QSettings(inst.userIni(), QSettings::IniFormat).value("gen/cpuThreshold").toInt(), 70);
}

TEST(VmsclientStartup, DeviceCertificatePinsOfEarlierRunsAreLoaded)
{
    Installation inst;
    const QString pins = QFileInfo(inst.userIni()).absolutePath() + "/devicecerts.pins";
    // No run has made the settings folder yet, so the test makes it before writing the pins.
    QDir().mkpath(QFileInfo(pins).absolutePath());
    QFile f(pins);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("10.0.0.5:443 " + QByteArray(64, 'a') + "\n10.0.0.6:443 " + QByteArray(64, 'b') + "\n");
    f.close();
    const auto r = inst.run();
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains("device certificate pins: 2 from")) << r.errors.toStdString();
}

TEST(VmsclientStartup, OlderInstallationSettingsAreTakenOver)
{
    Installation inst;
    // The old file holds one key that default.ini lacks and one that it has: autolive is carried
    // over, while cpuThreshold ends as 85, not 10.
    inst.dir().write("home/vmsclient/backup/vmsclient.ini", "[gen]\nautolive=true\ncpuThreshold=10\n");
    EXPECT_EQ(inst.run().exitCode, 0);
    QSettings user(inst.userIni(), QSettings::IniFormat);
    EXPECT_EQ(user.value("gen/autolive").toString(), QString("true"));
    EXPECT_EQ(user.value("gen/cpuThreshold").toInt(), 85);   // default.ini has it
    EXPECT_FALSE(QFileInfo::exists(inst.home() + "/vmsclient/backup/vmsclient.ini"));
}

TEST(VmsclientStartup, FirstStartWithoutDefaultIniFails)
{
    Installation inst(false);
    const auto r = inst.run();
    // Unix keeps the low eight bits of an exit code, so -1 arrives as 255.
    EXPECT_EQ(r.exitCode, 255);   // -1
    EXPECT_FALSE(QFileInfo::exists(inst.userIni()));
}

TEST(VmsclientStartup, FirstStartMakesTheDatabasesAndTheirKeys)
{
    Installation inst;
    EXPECT_EQ(inst.run().exitCode, 0);
    const QString folder = QFileInfo(inst.userIni()).absolutePath();
    for (const char *f : {"base.db", "Alarm.db", "Local.db", "database.key", "password.key"}) {
        EXPECT_TRUE(QFileInfo::exists(folder + "/" + f)) << f;
        // Passes for mode 0600 and fails for 0640 or 0604. A missing file also yields no
        // permission bits, hence the existence check before it.
        EXPECT_EQ(QFile::permissions(folder + "/" + f) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0) << f;
    }
}

TEST(VmsclientStartup, FirstStartWithoutDatabaseTemplatesFails)
{
    Installation inst;
    // default.ini stays in place, so the failure comes from the templates alone.
    QDir(inst.program() + "/sqldatabase").removeRecursively();
    const auto r = inst.run();
    EXPECT_EQ(r.status, QProcess::NormalExit) << r.errors.toStdString();
    EXPECT_EQ(r.exitCode, 255) << r.errors.toStdString();   // -1
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(inst.userIni()).absolutePath() + "/base.db"));
}

TEST(VmsclientStartup, MissingLanguageFileIsReportedNotFatal)
{
    Installation inst;
    QFile::remove(inst.program() + "/Language/ENU.xml");
    const auto r = inst.run();
    EXPECT_EQ(r.status, QProcess::NormalExit) << r.errors.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains("no texts loaded from the language file")) << r.errors.toStdString();
}

} // namespace
