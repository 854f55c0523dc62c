// The configuration page: Save writes every tab's values (read back after a
// restart of the store), a too small reserve saves nothing, a language change
// asks for a restart, the autostart entry follows its box, Default resets the
// shown tab alone; a screenshot of each tab.
#include "config_fixture.h"

#include "device_login_mode.h"
#include "language_text.h"
#include "model_settings.h"
#include "widget_config.h"
#include "widget_config_file.h"
#include "widget_config_general.h"
#include "widget_config_hotkey.h"
#include "ydcombobox.h"
#include "ydlocalrecdiskmodel.h"

#include <QCheckBox>
#include <QDir>
#include <QMutexLocker>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace configtest;

namespace {

class ConfigPage : public ConfigTest {
protected:
    void save(Widget_Config &page) { QTest::mouseClick(page.saveButton(), Qt::LeftButton); }
    void tab(Widget_Config &page, int i)
    {
        QTabBar *bar = page.tabWidget()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    }
    void click(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2)); }
};

TEST_F(ConfigPage, SaveWritesEveryTabAndARestartReadsItBack)
{
    Widget_Config page;
    page.resize(1300, 900);
    page.show();
    EXPECT_EQ(page.tabWidget()->count(), 3) << "no e-mail tab while the feature is off";
    Widget_Config_General *g = page.generalPage();
    g->logKTimecomboBox->setFocus();
    QTest::keyClick(g->logKTimecomboBox, Qt::Key_Down);
    click(g->IgnoreAllHddAlarmcheckBox);
    click(g->SynccheckBox);
    tab(page, 1);
    Widget_Config_File *f = page.filePage();
    f->lineEdit->selectAll();
    QTest::keyClicks(f->lineEdit, "4200");
    f->RecordTypeCombox->setFocus();
    QTest::keyClick(f->RecordTypeCombox, Qt::Key_Down);
    save(page);
    EXPECT_EQ(lastToast(), "t225");

    const QString expected[][2] = {
        {"gen/logkeepingtime", "1"},  {"gen/IgnoreAllHddAlarm", "true"}, {"gen/synchronize", "true"},
        {"file/DiskFree", "4200"},    {"file/RecordType", "1"},          {"file/MaxSize", "0"},
        {"gen/cpuThreshold", "85"},      {"gen/sidebarautohide", "-1"},
        {"file/VideoStorageTime", "365"}, {"function-customize/LanguageCurrent", "1"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(storedAfterRestart(e[0]).toString(), e[1]) << e[0].toStdString();
    EXPECT_EQ(storedAfterRestart("sound/regionexiting").toString(),
              Model_Settings::instance()->soundEntry("regionexiting")->defaultValue.toString());
    EXPECT_EQ(storedAfterRestart("file/picture").toString(), Model_Settings::instance()->defaultPicturePath());
    EXPECT_FALSE(storedAtAll("sound/deviceexception")) << "no row edits it";
    EXPECT_FALSE(storedAtAll("gen/gpunumber")) << "the GPU row is hidden without a large GPU";
    EXPECT_FALSE(storedAtAll("gen/liveDefaultStream")) << "the default stream row is hidden outside its build";
    EXPECT_EQ(storedAfterRestart("hotkey/LocalRecord").toInt(), 29);
    EXPECT_EQ(env.folders.size(), 1);

    // A new page shows what was stored.
    Widget_Config again;
    EXPECT_EQ(again.generalPage()->logKeepingIndex(), 1);
    EXPECT_EQ(again.filePage()->diskFreeReserve(), 4200);
    EXPECT_EQ(again.filePage()->recordType(), 1);
}

// The disk list's watches of the picture and video folders raise the
// low-disk alarm. Save handed the new folders to nothing, so until the next
// start the alarm watched the old folders and stayed silent when the new
// drive filled.
TEST_F(ConfigPage, SaveMovesTheLowDiskWatchesToTheNewFolders)
{
    env.programFolders = true;
    auto watches = [] {
        ydLocalRecDiskModel *disks = ydLocalRecDiskModel::instance();
        QMutexLocker lock(&diskListMutex);
        QStringList out;
        for (const SavePathInfo &rec : disks->records())
            if (rec.status == SavePathInfo::FolderWatch)
                out << rec.path;
        return out;
    };
    watches();   // the list exists before the folders change
    const QString pictures = dir.file("new/pictures"), videos = dir.file("new/videos");
    QDir().mkpath(pictures);
    QDir().mkpath(videos);
    Model_Settings::qsettings()->setValue("file/picture", pictures);
    Model_Settings::qsettings()->setValue("file/video", videos);
    Widget_Config page;
    page.show();
    EXPECT_NE(watches(), (QStringList{pictures, videos}));
    save(page);
    EXPECT_EQ(lastToast(), "t225");
    EXPECT_EQ(watches(), (QStringList{pictures, videos})) << "the picture folder first, then the video folder";
    save(page);
    EXPECT_EQ(watches().size(), 2) << "replaced, not added";
}

// A stored log-keeping value that names no item leaves the list without
// selection; the save wrote -1 for it, and so at every later save.
TEST_F(ConfigPage, ALogKeepingValueOutsideTheListSavesTheFirstItem)
{
    const struct {
        const char *stored;
        int saved;
    } cases[] = {{"5", 0}, {"-1", 0}, {"week", 0}, {"2", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        Model_Settings::qsettings()->setValue("gen/logkeepingtime", c.stored);
        Widget_Config page;
        page.show();
        save(page);
        EXPECT_EQ(storedAfterRestart("gen/logkeepingtime").toInt(), c.saved);
    }
}

// Texts of the language file shown for a refusal: the words must name what
// was refused. The export's save failure read "No logs to export.", a missing
// right "no right to log in", and the reserve (checked in GB) an MB range.
TEST(LanguageFile, RefusalsSayWhatWasRefused)
{
    QFile file(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList texts = readLanguageTexts(file);
    const struct {
        int text;
        const char *shownFor;
        QStringList says, saysNot;
    } cases[] = {
        {470, "a log, track or statistics file that cannot be saved", {"saved"}, {"No logs"}},
        {297, "a missing right (cloud copy, device management)", {"right"}, {"log in"}},
        {2017, "a reserve outside the bounds, checked in GB", {"GB", "3", "system drive"}, {"MB", "4096"}},
        {3447, "a test or a save of another mailbox with the stored password", {"password", "save", "test"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shownFor);
        ASSERT_LT(c.text, texts.size());
        const QString &t = texts.at(c.text);
        for (const QString &w : c.says)
            EXPECT_TRUE(t.contains(w, Qt::CaseInsensitive)) << t.toStdString() << " / " << w.toStdString();
        for (const QString &w : c.saysNot)
            EXPECT_FALSE(t.contains(w, Qt::CaseInsensitive)) << t.toStdString() << " / " << w.toStdString();
    }
}

// A record type or storage time the list does not show was saved as 0: in
// the profile-1 build, whose normal mode offers no record type, a Save of
// any general option turned the mp4 chosen in device login into ".lf", and
// a hand-set 60 days became "Auto", each behind the success toast.
TEST_F(ConfigPage, AnUnlistedRecordTypeOrStorageTimeKeepsTheStoredValue)
{
    const struct {
        const char *name;
        int profile;
        int storedType, storedDays;
        int savedType, savedDays;
    } cases[] = {
        {"profile 1 outside device login keeps mp4", 1, 2, 365, 2, 365},
        {"profile 1 outside device login keeps AVI", 1, 1, 30, 1, 30},
        {"a format no recorder makes falls back to the own one", 1, 7, 365, 0, 365},
        {"a storage time between the items stays", 0, 1, 60, 1, 60},
        {"a negative storage time is not kept", 0, 2, -3, 2, 0},
        {"profile 4 without its own format keeps the stored 0", 4, 0, 7, 0, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setProfile(1, c.profile == 1);
        setProfile(4, c.profile == 4);
        Model_Settings::qsettings()->setValue("file/RecordType", c.storedType);
        Model_Settings::qsettings()->setValue("file/VideoStorageTime", c.storedDays);
        Widget_Config page;
        page.resize(1300, 900);
        page.show();
        click(page.generalPage()->SynccheckBox);
        lastToast();
        save(page);
        EXPECT_EQ(lastToast(), "t225");
        EXPECT_EQ(storedAfterRestart("file/RecordType").toInt(), c.savedType);
        EXPECT_EQ(storedAfterRestart("file/VideoStorageTime").toInt(), c.savedDays);
    }
    // After Default the unlisted value is the default, not what was stored.
    setProfile(1, true);
    setProfile(4, false);
    Model_Settings::qsettings()->setValue("file/RecordType", 2);
    Widget_Config page;
    page.show();
    tab(page, 1);
    QTest::mouseClick(page.defaultButton(), Qt::LeftButton);
    save(page);
    EXPECT_EQ(storedAfterRestart("file/RecordType").toInt(), 0);
}

TEST_F(ConfigPage, AReserveBelow500SavesNothingAtAll)
{
    Widget_Config page;
    page.show();
    tab(page, 1);
    Widget_Config_File *f = page.filePage();
    f->lineEdit->selectAll();
    QTest::keyClicks(f->lineEdit, "499");
    save(page);
    EXPECT_EQ(f->lineEdit->text(), "500");
    EXPECT_TRUE(Model_Settings::qsettings()->allKeys().isEmpty()) << Model_Settings::qsettings()->allKeys().join(',').toStdString();
    EXPECT_EQ(lastToast(), "");
}

TEST_F(ConfigPage, ALanguageChangeAsksForARestartOnlyInItsBuild)
{
    Model_Settings::qsettings()->setValue("function-customize/LanguageMask", 1 | 2);
    struct Case {
        const char *name;
        bool profile2, answer;
        int questions, restarts;
        QString toast;
    } cases[] = {
        {"standard build: saved, next start", false, true, 0, 0, "t225"},
        {"restart confirmed", true, true, 1, 1, ""},
        {"restart declined: saved, toast", true, false, 1, 0, "t225"},
    };
    for (const Case &c : cases) {
        Model_Settings::qsettings()->setValue("function-customize/LanguageCurrent", 1);
        setProfile(2, c.profile2);
        env.answer = c.answer;
        env.questions.clear();
        Widget_Config page;
        QSignalSpy restart(&page, &Widget_Config::rebootZEZSig);
        page.generalPage()->languagecomboBox->setCurrentIndex(1);
        lastToast();
        save(page);
        EXPECT_EQ(env.questions.size(), c.questions) << c.name;
        EXPECT_EQ(restart.count(), c.restarts) << c.name;
        if (!c.toast.isEmpty()) {
            EXPECT_EQ(lastToast(), c.toast) << c.name;
        }
        EXPECT_EQ(storedAfterRestart("function-customize/LanguageCurrent").toInt(), 2) << c.name;
        EXPECT_EQ(Model_Settings::instance()->languageCode, "CHS") << c.name;
    }
}

TEST_F(ConfigPage, TheAutostartEntryFollowsItsBoxWithTheCurrentPath)
{
    setProfile(16);
    Widget_Config page;
    page.show();
    click(page.generalPage()->AutostartcheckBox);
    save(page);
    QFile entry(Widget_Config::autostartEntryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << entry.fileName().toStdString();
    const QString text = QString::fromUtf8(entry.readAll());
    entry.close();
    EXPECT_TRUE(text.contains("Exec=\"" + env.program + "\"")) << text.toStdString();
    EXPECT_TRUE(storedAfterRestart("gen/autostart").toBool());
    click(page.generalPage()->AutostartcheckBox);
    save(page);
    EXPECT_FALSE(QFileInfo::exists(Widget_Config::autostartEntryPath()));
}

// The program path as a desktop-entry reader takes it back from the Exec
// line: the string escapes first, then the quoting of one argument, then
// the field codes ("%%" is a literal percent sign; any other "%" is a code).
QString execProgram(const QString &execValue, QString *why)
{
    QString unescaped;
    for (int i = 0; i < execValue.size(); ++i) {
        const QChar c = execValue.at(i);
        if (c != '\\' || i + 1 == execValue.size()) {
            unescaped += c;
            continue;
        }
        const QChar n = execValue.at(++i);
        unescaped += n == 's' ? QChar(' ') : n == 'n' ? QChar('\n') : n == 't' ? QChar('\t') : n == 'r' ? QChar('\r') : n;
    }
    if (!unescaped.startsWith('"') || !unescaped.endsWith('"')) {
        *why = "not one quoted argument";
        return {};
    }
    QString arg;
    for (int i = 1; i + 1 < unescaped.size(); ++i) {
        QChar c = unescaped.at(i);
        if (c == '\\') {
            c = unescaped.at(++i);
            if (!QString("\"`$\\").contains(c))
                *why = "a backslash before a character that needs none";
        } else if (QString("\"`$").contains(c)) {
            *why = "an unescaped reserved character";
        } else if (c == '%') {
            if (i + 2 < unescaped.size() && unescaped.at(i + 1) == '%')
                ++i;
            else
                *why = "a field code in the program path";
        }
        arg += c;
    }
    return arg;
}

TEST_F(ConfigPage, TheAutostartEntryKeepsAnyProgramPathIntact)
{
    for (const QString &name : {QString("vms client"), QString("100%/vmsclient"), QString("a\\b/vmsclient"),
                                QString("say \"hi\" $HOME `x`/vmsclient")}) {
        env.program = dir.file("bin/" + name);
        ASSERT_TRUE(Widget_Config::writeAutostartEntry(true)) << name.toStdString();
        QFile entry(Widget_Config::autostartEntryPath());
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        QString exec;
        for (const QString &line : QString::fromUtf8(entry.readAll()).split('\n'))
            if (line.startsWith("Exec="))
                exec = line.mid(5);
        entry.close();
        QString why;
        EXPECT_EQ(execProgram(exec, &why), env.program) << exec.toStdString();
        EXPECT_TRUE(why.isEmpty()) << why.toStdString() << " in " << exec.toStdString();
        QFile::remove(Widget_Config::autostartEntryPath());
    }
}

TEST_F(ConfigPage, TheGpuNumberIsWrittenOnlyWhenShownAndChanged)
{
    env.largeGpu = true;
    Widget_Config page;
    page.show();
    save(page);
    EXPECT_FALSE(storedAtAll("gen/gpunumber")) << "unchanged";
    QSpinBox *spin = page.generalPage()->spinBox_GPUNumber;
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up);
    save(page);
    EXPECT_EQ(storedAfterRestart("gen/gpunumber").toInt(), 1);
    EXPECT_EQ(lastToast(), "t225t900");
}

// The live view writes the default stream whenever the operator switches
// the wall's stream; a save of the page writes it only when the operator
// chose another one on the page. Any save wrote 1 (or, in the build that
// shows the row, the choice loaded with the page): new cells and the next
// start opened the sub stream after an unrelated change.
TEST_F(ConfigPage, TheDefaultStreamIsWrittenOnlyWhenChosenOnThePage)
{
    struct Case {
        const char *name;
        bool rowShown;
        int stored;   // at the page's load
        int liveView; // written by the live view while the page is open; -1 none
        const char *radio; // clicked on the page: "main", "sub", "default" or none
        int saved;    // stored after the save
    } cases[] = {
        {"row hidden, main stream chosen on the live view", false, 0, -1, nullptr, 0},
        {"row hidden, the live view switches after the load", false, 1, 0, nullptr, 0},
        {"row shown, unchanged", true, 0, -1, nullptr, 0},
        {"row shown, the live view switches after the load", true, 0, 1, nullptr, 1},
        {"row shown, sub clicked", true, 0, 1, "sub", 1},
        {"row shown, main clicked", true, 1, -1, "main", 0},
        {"row shown, Default puts sub back", true, 0, -1, "default", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setProfile(10, c.rowShown);
        Model_Settings::qsettings()->setValue("gen/liveDefaultStream", c.stored);
        {
            Widget_Config page;
            page.show();
            Widget_Config_General *g = page.generalPage();
            ASSERT_EQ(g->m_pRadioBtnMain->isVisible(), c.rowShown);
            if (c.liveView >= 0)
                Model_Settings::qsettings()->setValue("gen/liveDefaultStream", c.liveView);
            if (c.radio && QByteArray(c.radio) == "default")
                QTest::mouseClick(page.defaultButton(), Qt::LeftButton);
            else if (c.radio)
                QTest::mouseClick(QByteArray(c.radio) == "main" ? g->m_pRadioBtnMain : g->m_pRadioBtnSub,
                                  Qt::LeftButton, {}, QPoint(5, 5));
            // An unrelated change, then Save.
            g->logKTimecomboBox->setFocus();
            QTest::keyClick(g->logKTimecomboBox, Qt::Key_Down);
            save(page);
            EXPECT_EQ(lastToast(), "t225");
            EXPECT_EQ(storedAfterRestart("gen/liveDefaultStream").toInt(), c.saved);
            // A second save of the same page, after the live view switched
            // again, keeps the live view's choice.
            Model_Settings::qsettings()->setValue("gen/liveDefaultStream", 1 - c.saved);
            save(page);
            EXPECT_EQ(storedAfterRestart("gen/liveDefaultStream").toInt(), 1 - c.saved);
        }
    }
}

TEST_F(ConfigPage, DuplicateHotKeysSuppressTheToastButTheRestIsSaved)
{
    Model_Settings::qsettings()->setValue("hotkey/OpenEvent", 2);
    Widget_Config page;
    save(page);
    EXPECT_EQ(lastToast(), "F3 t1403");
    EXPECT_EQ(storedAfterRestart("gen/logkeepingtime").toInt(), 0);
    EXPECT_TRUE(storedAtAll("file/DiskFree"));
}

// Default puts back the defaults of the tab shown and of no other: Default
// on the General tab then Save replaced every custom hot key, on a tab the
// operator never opened (in device-login mode too, where it is hidden).
TEST_F(ConfigPage, DefaultResetsOnlyTheShownTab)
{
    struct Case {
        const char *name;
        bool deviceLogin;
        int tab; // the tab shown when Default is clicked
        int logKeeping;
        bool fileReset;
        int openEventKey;
    } cases[] = {
        {"general tab", false, 0, 0, false, 30},
        {"file tab", false, 1, 2, true, 30},
        {"hot-key tab", false, 2, 2, false, 5},
        {"file tab in device-login mode", true, 0, 2, true, 30},
    };
    const int defaultDiskFree = Model_Settings::instance()->fileDiskFree.defaultValue.toInt();
    ASSERT_NE(defaultDiskFree, 900);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceLoginMode = c.deviceLogin ? 1 : 0;
        Model_Settings::qsettings()->setValue("gen/logkeepingtime", 2);
        Model_Settings::qsettings()->setValue("file/DiskFree", 900);
        Model_Settings::qsettings()->setValue("hotkey/OpenEvent", 30);
        Widget_Config page;
        page.show();
        const QString customKey = page.hotkeyPage()->model()->index(4, 1).data().toString();
        tab(page, c.tab);
        QTest::mouseClick(page.defaultButton(), Qt::LeftButton);
        if (!c.deviceLogin)
            EXPECT_EQ(page.generalPage()->logKeepingIndex(), c.logKeeping);
        const int diskFree = c.fileReset ? defaultDiskFree : 900;
        EXPECT_EQ(page.filePage()->diskFreeReserve(), diskFree);
        EXPECT_EQ(page.hotkeyPage()->model()->index(4, 1).data().toString(),
                  c.openEventKey == 30 ? customKey : QStringLiteral("F6"));
        save(page);
        EXPECT_EQ(storedAfterRestart("hotkey/OpenEvent").toInt(), c.openEventKey);
        EXPECT_EQ(storedAfterRestart("file/DiskFree").toInt(), diskFree);
        if (!c.deviceLogin)
            EXPECT_EQ(storedAfterRestart("gen/logkeepingtime").toInt(), c.logKeeping);
    }
    DeviceLoginMode = 0;
}

TEST_F(ConfigPage, DeviceLoginModeShowsTheFileTabAndSavesItsFolders)
{
    DeviceLoginMode = 1;
    Widget_Config page;
    page.show();
    EXPECT_EQ(page.tabWidget()->count(), 1);
    EXPECT_EQ(page.tabWidget()->currentWidget(), page.filePage());
    save(page);
    EXPECT_EQ(storedAfterRestart("file-device/picture").toString(), Model_Settings::instance()->defaultPicturePath());
    EXPECT_FALSE(storedAtAll("file/picture"));
    EXPECT_FALSE(storedAtAll("gen/logkeepingtime"));
    EXPECT_TRUE(storedAtAll("hotkey/LockScreen"));
}

TEST_F(ConfigPage, ScreenshotsOfEachTab)
{
    setProfile(16);
    setProfile(21);
    Widget_Config page;
    page.resize(1400, 1000);
    page.show();
    const char *names[] = {"config_general", "config_file", "config_hotkeys"};
    for (int i = 0; i < 3; ++i) {
        tab(page, i);
        screenshot(&page, names[i]);
    }
}

} // namespace
