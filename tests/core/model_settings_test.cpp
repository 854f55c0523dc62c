/*
 * Checks where the settings record puts its folders, how stored texts become typed values, how a
 * customer's row changes defaults and switches, and how the user's ini file is first made from a
 * default ini and an old backup. A typical test builds a SettingsSandbox first, because the record
 * and the static store functions share process-wide organization and application names, and only
 * then a Model_Settings on the sandbox's environment. Tests that must read the file itself call
 * resetStore() between writing and reading. State the sandbox does not restore, such as
 * DeviceLoginMode and the playback limit, is put back by the test that changed it.
 */
#include "model_settings.h"

#include "customer_profiles.h"
#include "device_login_mode.h"
#include "settings_sandbox.h"
#include "settings_startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

// False both for a missing path and for a plain file, so a negative check here does not prove that
// nothing exists at the path.
bool isDir(const QString &p) { return QFileInfo(p).isDir(); }

TEST(SettingsFolders, ProgramOffRootVolumeKeepsDataBesideProgram)
{
    SettingsSandbox box;
    // Constructing the record is what makes the folders; false says the program is not on the root
    // volume, so the data root is the program folder.
    Model_Settings record(box.environment(false));
    const QString program = box.dir().file("program");
    EXPECT_EQ(record.dataRoot(), program);
    for (const char *sub : {"picture/Manual Capture", "picture/Alarm Capture", "picture/Download Capture",
                            "video/Manual Record", "video/Alarm Record", "video/Download Record", "config",
                            "log", "alarmConfig", "device/picture/Alarm Capture", "device/video/Manual Record"})
        EXPECT_TRUE(isDir(program + "/" + sub)) << sub;
    // facePicChche is absent on disk although the record already holds its path, checked below:
    // the constructor sets that path without making the folder.
    for (const char *absent : {"report", "facePicChche"})
        EXPECT_FALSE(isDir(program + "/" + absent)) << absent;
    // The home sub-folder is still made, and stays empty.
    const QString home = box.dir().file("home/vmsclient");
    EXPECT_TRUE(isDir(home));
    EXPECT_TRUE(QDir(home).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_EQ(record.filePicture.defaultValue.toString(), program + "/picture");
    EXPECT_EQ(record.fileDeviceVideo.defaultValue.toString(), program + "/device/video");
    EXPECT_EQ(record.facePicCachePath, program + "/facePicChche");
    // Relies on the order of the sounds list: the first entry is the one whose default is
    // Alarm.WAV in the data root.
    EXPECT_EQ(record.sounds.at(0).defaultValue.toString(), program + "/Alarm.WAV");
}

TEST(SettingsFolders, ProgramOnRootVolumeUsesHomeSubfolder)
{
    SettingsSandbox box;
    // The same layout as in the test above, but with true the data root moves to home/vmsclient
    // and the program folder gets no picture folder.
    Model_Settings record(box.environment(true));
    const QString home = box.dir().file("home/vmsclient");
    EXPECT_EQ(record.dataRoot(), home);
    EXPECT_TRUE(isDir(home + "/picture/Manual Capture"));
    EXPECT_FALSE(isDir(box.dir().file("program/picture")));
}

TEST(SettingsFolders, ExistingPictureFolderKeepsMissingSubfolderMissing)
{
    SettingsSandbox box;
    const QString program = box.dir().file("program");
    // Must come before the record is built. Sub-folders are made only along with a missing parent:
    // picture exists, so its Alarm Capture stays missing, while video is absent and is made
    // complete.
    QDir().mkpath(program + "/picture/Manual Capture");
    Model_Settings record(box.environment(false));
    EXPECT_FALSE(isDir(program + "/picture/Alarm Capture"));
    EXPECT_TRUE(isDir(program + "/video/Alarm Record"));
}

TEST(SettingsFolders, JoinUsesExactlyOneSeparator)
{
    // A folder ending in a slash gets no second one, so "/data" and "/data/" both give
    // "/data/device". An empty folder gives the bare name, because a leading slash would turn a
    // relative path into an absolute one.
    const struct { const char *folder, *name, *joined; } cases[] = {
        {"/", "device", "/device"}, {"C:/", "device", "C:/device"}, {"/data", "device", "/data/device"},
        {"/data/", "device", "/data/device"}, {"", "device", "device"}};
    for (const auto &c : cases)
        EXPECT_EQ(joinPath(c.folder, c.name), QString(c.joined)) << c.folder;
}

TEST(SettingsRecord, EveryKeyIsUniqueAndFoundByKey)
{
    SettingsSandbox box;
    Model_Settings record(box.environment());
    EXPECT_EQ(record.sounds.size(), 27);
    // A set drops duplicates, so it reaches 27 only if no sound kind is repeated.
    EXPECT_EQ(QSet<QString>(Model_Settings::soundKinds().begin(), Model_Settings::soundKinds().end()).size(), 27);
    QSet<QString> keys;
    const QStringList some = {"file/picture", "gen/sidebarautohide", "hotkey/LocalRecord",
                              "function-customize/AlarmPopupTIME", "deviceid/sceneAttendance",
                              "tessa/CloudFolder", "sound/regionexiting"};
    for (const QString &k : some) {
        const SettingEntry *e = record.entry(k);
        // An ASSERT, not an EXPECT, because the entry is dereferenced on the next line.
        ASSERT_NE(e, nullptr) << k.toStdString();
        EXPECT_EQ(e->key, k);
    }
    EXPECT_EQ(record.entry("File/Picture"), nullptr);   // keys are case-sensitive
    // soundEntry() takes the bare kind and finds the entry whose key has the "sound/" group in
    // front; an unknown kind gives null.
    EXPECT_EQ(record.soundEntry("intrusion")->key, QString("sound/intrusion"));
    EXPECT_EQ(record.soundEntry("nosuchkind"), nullptr);
    EXPECT_TRUE(record.hasCustomerProfileFlag(136));
    EXPECT_TRUE(record.hasCustomerProfileFlag(137));
    // In a record without customer defaults, 136 and 137 are the only positions from 1 to 139 that
    // are on. The customer cases further down start from this state.
    for (int p = 1; p <= 139; ++p) {
        if (p != 136 && p != 137) {
            EXPECT_FALSE(record.hasCustomerProfileFlag(p)) << p;
        }
    }
}

TEST(SettingsReaders, StoredTextsConvertOrReadAsZero)
{
    SettingsSandbox box;
    Model_Settings record(box.environment());
    QSettings *store = Model_Settings::qsettings();
    // An invalid stored value stands for a missing key. The type of the expected value matters as
    // much as its content, since it picks the reader that is tested.
    struct Case { SettingEntry entry; QVariant stored; QVariant expected; };
    // The cases keep two situations apart: a missing key gives the entry's default, while a text
    // that does not convert gives zero or false. For genSidebarAutoHide that is -1 against 0. The
    // number 123456789012 does not fit in 32 bits, so it would show a reader that narrows the
    // value.
    const Case cases[] = {
        {record.genSidebarAutoHide, QVariant(), -1},              // missing: the default
        {record.genSidebarAutoHide, "abc", 0},                    // not a number: zero, not -1
        {record.genSidebarAutoHide, "15", 15},
        {record.genCpuThreshold, 70, 70},
        {record.genCheckCpuThreshold, QVariant(), false},
        {record.genCheckCpuThreshold, "true", true},
        {record.genCheckCpuThreshold, "1", true},
        {record.genLiveViewStatus, "yes", false},                 // not a boolean: false
        {record.genLiveViewStatus, QVariant(), true},
        {record.customizeLanguageCurrent, "2097152", 0x200000u},
        {record.customizeLanguageCurrent, "x", 0u},
        {record.fileLastCleanupTime, QVariant(), "20230101"},
        {record.fileLastCleanupTime, 20240101, "20240101"},
        {record.deviceidSceneAttendance, QVariant(), qlonglong(-1)},
        {record.deviceidSceneAttendance, "123456789012", qlonglong(123456789012)},
        {record.mainwindowSize, QVariant(), QSize(1024, 768)},
        {record.mainwindowSize, QSize(800, 600), QSize(800, 600)},
    };
    for (const Case &c : cases) {
        // Several cases use the same key, so the previous case's value has to go first, or a
        // missing-key case would read it instead of the default.
        store->remove(c.entry.key);
        if (c.stored.isValid())
            store->setValue(c.entry.key, c.stored);
        // Puts the value into the file before the store is reset; the typed value would otherwise
        // not be read back as text.
        store->sync();
        Model_Settings::resetStore();   // read back from the file, as texts
        // For example, -1 is an Int and goes to settingIntValue(), 0x200000u is a UInt and goes to
        // settingUIntValue(). Texts such as "20230101" fall to the default branch and are compared
        // as strings.
        switch (c.expected.type()) {
        case QVariant::Int: EXPECT_EQ(settingIntValue(c.entry), c.expected.toInt()) << c.entry.key.toStdString(); break;
        case QVariant::UInt: EXPECT_EQ(settingUIntValue(c.entry), c.expected.toUInt()) << c.entry.key.toStdString(); break;
        case QVariant::Bool: EXPECT_EQ(readBoolSetting(c.entry), c.expected.toBool()) << c.entry.key.toStdString() << " " << c.stored.toString().toStdString(); break;
        case QVariant::LongLong: EXPECT_EQ(settingInt64Value(c.entry), c.expected.toLongLong()); break;
        case QVariant::Size: EXPECT_EQ(settingSizeValue(c.entry), c.expected.toSize()); break;
        default: EXPECT_EQ(read_setting_string(c.entry), c.expected.toString()); break;
        }
        // The pointer fetched before resetStore() may no longer be the current store, so the next
        // case needs a new one.
        store = Model_Settings::qsettings();
    }
}

TEST(SettingsReaders, WrittenValueIsReadAtOnce)
{
    SettingsSandbox box;
    Model_Settings record(box.environment());
    // There is no sync() or resetStore() between write and read here: the reader has to see the
    // value through the shared store straight away.
    Model_Settings::qsettings()->setValue(record.fileMaxSize.key, 3);
    EXPECT_EQ(settingIntValue(record.fileMaxSize), 3);
    const QVariantList devices = {QString("dev1"), qlonglong(7)};
    Model_Settings::qsettings()->setValue(record.alarmSubscribedDeviceValues.key, devices);
    EXPECT_EQ(settingListValue(record.alarmSubscribedDeviceValues).size(), 2);
}

TEST(SettingsRecord, PictureAndVideoFoldersFollowLoginMode)
{
    SettingsSandbox box;
    Model_Settings record(box.environment());
    const QString program = box.dir().file("program");
    // Only the picture key is stored. In mode 0 picturePath() therefore gives the stored folder
    // while videoPath() still gives its default, and in mode 1 the stored picture folder is
    // ignored in favour of the one under device.
    Model_Settings::qsettings()->setValue("file/picture", "/elsewhere/pictures");
    DeviceLoginMode = 0;
    EXPECT_EQ(record.picturePath(), QString("/elsewhere/pictures"));
    EXPECT_EQ(record.defaultPicturePath(), program + "/picture");
    EXPECT_EQ(record.videoPath(), program + "/video");
    DeviceLoginMode = 1;
    EXPECT_EQ(record.picturePath(), program + "/device/picture");
    EXPECT_EQ(record.defaultVideoPath(), program + "/device/video");
    // DeviceLoginMode is global and the sandbox does not restore it. The checks above are EXPECTs,
    // which do not leave the test, so this line is reached even when one fails.
    DeviceLoginMode = 0;
}

TEST(CustomerDefaults, ExactIdentifierSelectsItsRow)
{
    int count = 0;
    const CustomerProfile *rows = customerProfiles(&count);
    EXPECT_EQ(count, 128);
    QSet<QString> ids;
    QSet<int> positions;
    for (int i = 0; i < count; ++i) {
        EXPECT_FALSE(ids.contains(rows[i].id)) << rows[i].id;
        ids.insert(rows[i].id);
        // Zero means the column is unused. Any other position may occur once in the whole table,
        // counting both columns together, so that a flag identifies one customer.
        for (int p : {rows[i].flag, rows[i].secondFlag}) {
            if (p == 0)
                continue;
            EXPECT_FALSE(positions.contains(p)) << "position used twice: " << p;
            positions.insert(p);
            // No row may claim these positions. Among them are 136 and 137, which are already on
            // in a plain record, so a row setting them would change nothing.
            for (int never : {4, 8, 65, 75, 76, 77, 135, 136, 137, 138, 139})
                EXPECT_NE(p, never);
        }
    }

    struct Case { const char *id; QList<int> flagsOn; bool synchronizeDefault; };
    // A customer can also turn a standard position off: customer-003 and customer-009 lose 136. An
    // identifier without a row keeps the plain flags and leaves the synchronize default true,
    // which is how the "Trelmark" case shows that matching is case-sensitive.
    const Case cases[] = {
        {"trelmark", {136, 137}, false},
        {"Trelmark", {136, 137}, true},      // letter case differs: no row
        {"unknown", {136, 137}, true},
        {"customer-001", {1, 2, 136, 137}, false},
        {"customer-003", {3, 137}, false},   // this customer hides the fisheye button
        {"customer-009", {9, 137, 138}, false},
    };
    for (const Case &c : cases) {
        // A new sandbox for each case, so that nothing one customer's defaults write to the store
        // reaches the next case.
        SettingsSandbox box;
        Model_Settings record(box.environment());
        record.applyCustomerDefaults(c.id, "2.0.1", true);
        for (int p = 1; p <= 139; ++p)
            EXPECT_EQ(record.hasCustomerProfileFlag(p), c.flagsOn.contains(p)) << c.id << " " << p;
        EXPECT_EQ(record.genSynchronize.defaultValue.toBool(), c.synchronizeDefault) << c.id;
        EXPECT_EQ(record.customerId, QString(c.id));
        EXPECT_EQ(record.productVersion, QString("2.0.1"));
        EXPECT_TRUE(record.completeVersion);
    }
}

// The named customer switches come from the customer's profile flag: the
// customer whose row sets a switch's flag has it at the switch's value, every
// other switch keeps its default, and no other customer changes it.
TEST(CustomerDefaults, EachNamedSwitchFollowsItsCustomersFlag)
{
    SettingsSandbox box;
    // The baseline: this record never gets customer defaults, so its switches stay at their
    // built-in values.
    Model_Settings defaults(box.environment());
    int count = 0;
    const CustomerProfile *rows = customerProfiles(&count);
    // Looks in both flag columns and returns the first row that matches, or null. It must not be
    // asked for flag 0, which would match the first row with an unused column.
    auto customerOf = [&](int flag) -> const char * {
        for (int i = 0; i < count; ++i)
            if (rows[i].flag == flag || rows[i].secondFlag == flag)
                return rows[i].id;
        return nullptr;
    };
    // Several switches may share a flag; the set makes each customer run once.
    QSet<int> flags;
    for (const Model_Settings::CustomerSwitch &sw : Model_Settings::customerSwitches()) {
        // If the value equalled the default, the comparison further down would pass whether or not
        // the flag had any effect.
        EXPECT_NE(sw.value, sw.in(defaults)) << sw.name << ": the flag would change nothing";
        EXPECT_NE(customerOf(sw.flag), nullptr) << sw.name << ": no customer sets flag " << sw.flag;
        flags.insert(sw.flag);
    }
    flags.insert(0); // the maker's own brand: every switch at its default
    for (int flag : qAsConst(flags)) {
        // Flag 0 gets its identifier directly, since customerOf() would take 0 for an unused
        // column.
        const char *id = flag ? customerOf(flag) : "trelmark";
        // A flag without a customer has already been reported above; going on would pass a null
        // identifier.
        if (!id)
            continue;
        Model_Settings record(box.environment());
        record.applyCustomerDefaults(id, "1", false);
        // Switches tied to other flags must equal the baseline, so a row that set the flags of two
        // different switches would fail here too.
        for (const Model_Settings::CustomerSwitch &sw : Model_Settings::customerSwitches())
            EXPECT_EQ(sw.in(record), sw.flag == flag ? sw.value : sw.in(defaults)) << id << " " << sw.name;
    }

    // Each kind of row by what the program asks of the record.
    struct Case {
        const char *id;
        const char *what;
        // A predicate on the finished record, so one case can combine several members, as the two
        // map cases do: both need online maps and differ only in alternativeMapKey.
        std::function<bool(const Model_Settings &)> holds;
    } cases[] = {
        {"customer-005", "the first-run wizard", [](const Model_Settings &r) { return r.firstRunWizard; }},
        {"customer-050", "the device health page", [](const Model_Settings &r) { return r.deviceHealthPage; }},
        {"customer-088", "face alarm reports kept out of the live intake",
         [](const Model_Settings &r) { return !r.faceAlarmReportFlag; }},
        {"customer-043", "online maps with the alternative key",
         [](const Model_Settings &r) { return r.onlineMapsEnabled() && r.alternativeMapKey; }},
        {"customer-047", "online maps with the first key",
         [](const Model_Settings &r) { return r.onlineMapsEnabled() && !r.alternativeMapKey; }},
        {"customer-058", "the graphite look", [](const Model_Settings &r) { return r.graphiteLook; }},
        {"trelmark", "the standard build",
         [](const Model_Settings &r) {
             // faceAlarmReportFlag is the one member here that is on in the standard build;
             // customer-088 is the case that turns it off.
             return !r.firstRunWizard && !r.onlineMapsEnabled() && r.faceAlarmReportFlag && !r.deviceHealthPage;
         }},
    };
    for (const Case &c : cases) {
        Model_Settings record(box.environment());
        record.applyCustomerDefaults(c.id, "1", false);
        EXPECT_TRUE(c.holds(record)) << c.id << ": " << c.what;
    }
}

TEST(CustomerDefaults, ChangedDefaultsOnlyMatterWhileKeyIsAbsent)
{
    SettingsSandbox box;
    Model_Settings record(box.environment());
    // Stored before the customer's defaults are applied. The present key keeps its 1, while
    // genIgnoreAllHddAlarm has no stored value and so shows the changed default.
    Model_Settings::qsettings()->setValue("file/CaptureType", 1);
    record.applyCustomerDefaults("customer-026", "1", false);   // .jpg and no disk alarms
    EXPECT_EQ(settingIntValue(record.fileCaptureType), 1);
    EXPECT_TRUE(readBoolSetting(record.genIgnoreAllHddAlarm));
}

TEST(CustomerDefaults, ProfileValuesOfOptionsAreWrittenOnceAndTheOperatorsChoiceThenHolds)
{
    SettingsSandbox box;
    // A start under the profile writes its values over the earlier ones...
    Model_Settings::qsettings()->setValue("gen/enablemultisound", false);
    // Both stored values are the opposite of what the profiles want, so the reads below can
    // succeed only if the profile's value replaced the stored one.
    Model_Settings::qsettings()->setValue("gen/liveviewstatus", true);
    {
        Model_Settings record(box.environment());
        record.applyCustomerDefaults("customer-029", "1", false);
        EXPECT_TRUE(readBoolSetting(record.genEnableMultiSound));
    }
    {
        Model_Settings record(box.environment());
        record.applyCustomerDefaults("customer-030", "1", false);
        EXPECT_FALSE(readBoolSetting(record.genLiveViewStatus));
    }
    // ... and what the operator then chooses and saves holds at the next starts.
    Model_Settings::qsettings()->setValue("gen/liveviewstatus", true);
    // Each pass builds a new record on the same store, as a program start does. The second pass
    // shows that the first one did not bring the profile's value back.
    for (int start = 0; start < 2; ++start) {
        Model_Settings record(box.environment());
        record.applyCustomerDefaults("customer-030", "1", false);
        EXPECT_TRUE(readBoolSetting(record.genLiveViewStatus)) << start;
    }
    Model_Settings record(box.environment());
    record.applyCustomerDefaults("customer-019", "1", false);   // Persian by default, written
    // Reads the raw store instead of going through the entry: a changed default alone would give 0
    // here, so the value must really have been written.
    EXPECT_EQ(Model_Settings::qsettings()->value("function-customize/LanguageDefault").toInt(), 0x200000);
}

// ---- start-up of the settings ----

TEST(SettingsStartup, DefaultIniIdentity)
{
    yd::test::TempDir dir;
    // file() only builds the path, so this reads an ini that does not exist and gets the built-in
    // identity.
    const DefaultIniValues missing = readDefaultIni(dir.file("default.ini"));
    EXPECT_EQ(missing.companyName, QString("trelmark"));
    EXPECT_EQ(missing.version, QString("1.0.0"));
    EXPECT_FALSE(missing.completeVersion);
    EXPECT_TRUE(missing.supportEmail.isEmpty());
    const DefaultIniValues read = readDefaultIni(dir.write("default.ini",
        "[function-customize]\ncompany_name=acme\nversion=3.1\ncomplete_version=true\n"
        "support_email=help@acme.test\n"));
    EXPECT_EQ(read.companyName, QString("acme"));
    EXPECT_EQ(read.supportEmail, QString("help@acme.test"));
    EXPECT_EQ(read.version, QString("3.1"));
    EXPECT_TRUE(read.completeVersion);
    // An unparsable file counts as a missing one: the identity falls back to its defaults and no
    // error is reported.
    const DefaultIniValues garbage = readDefaultIni(dir.write("bad.ini", "\x01\x02[[[=\n==\n"));
    EXPECT_EQ(garbage.companyName, QString("trelmark"));
}

TEST(SettingsStartup, FirstStartCopiesDefaultIniAndMergesBackup)
{
    SettingsSandbox box;
    // LanguageMask=5 has the bits 1 and 4. The backup's language 4 lies inside it and replaces the
    // 1 given here, whereas the backup's cpuThreshold of 60 loses to 85 because the new file
    // already has that key.
    const QString defaultIni = box.dir().write("program/default.ini",
        "[function-customize]\ncompany_name=trelmark\nLanguageMask=5\nLanguageCurrent=1\n[gen]\ncpuThreshold=85\n");
    const QString backup = box.dir().file("home/vmsclient/backup");
    Model_Settings::qsettings()->setValue("gen/enablemultisound", true);   // written before the copy
    const QString userIni = Model_Settings::userIniPath();
    // The backup is looked up under the user ini's own file name, so the name is taken from
    // userIniPath() and not spelled out.
    const QString oldIni = box.dir().write("home/vmsclient/backup/" + QFileInfo(userIni).fileName(),
        "[function-customize]\nLanguageCurrent=4\n[gen]\ncpuThreshold=60\nautolive=true\n");

    ASSERT_EQ(createUserIniIfMissing(defaultIni, backup), 0);
    EXPECT_TRUE(QFileInfo::exists(userIni));
    EXPECT_FALSE(QFileInfo::exists(oldIni));   // merged, then deleted
    QSettings user(userIni, QSettings::IniFormat);
    EXPECT_EQ(user.value("function-customize/company_name").toString(), QString("trelmark"));
    EXPECT_EQ(user.value("gen/cpuThreshold").toInt(), 85);              // the new file's value stays
    EXPECT_EQ(user.value("gen/autolive").toString(), QString("true"));  // only the old file had it
    EXPECT_EQ(user.value("function-customize/LanguageCurrent").toUInt(), 4u);  // offered by the mask
    EXPECT_EQ(user.value("gen/enablemultisound").toString(), QString("true"));

    // Second start: nothing is copied again.
    Model_Settings::qsettings()->setValue("gen/cpuThreshold", 90);
    // Puts the 90 into the file before the second call. Since default.ini says 85, a repeated copy
    // would show up in the check below.
    Model_Settings::sync();
    ASSERT_EQ(createUserIniIfMissing(defaultIni, backup), 0);
    EXPECT_EQ(QSettings(userIni, QSettings::IniFormat).value("gen/cpuThreshold").toInt(), 90);
}

TEST(SettingsStartup, FirstStartWithoutDefaultIniFails)
{
    SettingsSandbox box;
    // default.ini was never written here. The call has to return -1 and must not leave a user ini
    // behind, because an existing one would make the next start skip the copy.
    EXPECT_EQ(createUserIniIfMissing(box.dir().file("program/default.ini"), box.dir().file("backup")), -1);
    EXPECT_FALSE(QFileInfo::exists(Model_Settings::userIniPath()));
}

TEST(SettingsStartup, UnwritableUserFolderFails)
{
    SettingsSandbox box;
    // A valid default.ini, so that the only possible cause of the -1 is the user's folder.
    const QString defaultIni = box.dir().write("program/default.ini", "[a]\nb=1\n");
    // A file where the user's folder should be: the folder cannot be made.
    box.dir().write("config/zeztest", "not a folder");
    EXPECT_EQ(createUserIniIfMissing(defaultIni, box.dir().file("backup")), -1);
}

TEST(OldIniImport, LanguageOutsideMaskKeepsNewLanguage)
{
    yd::test::TempDir dir;
    struct Case { const char *mask; const char *oldLanguage; unsigned expected; };
    // The old language is taken only if all its bits are in the mask: 6 is 4 + 2 and fits in 7,
    // but 4 does not fit in 1. The mask "x" is no number and offers nothing, so the new file's 1
    // stays.
    const Case cases[] = {{"1", "4", 1}, {"5", "4", 4}, {"x", "4", 1}, {"7", "6", 6}};
    int i = 0;
    for (const Case &c : cases) {
        // Fresh names: Qt caches ini files by name, size and time.
        const QString suffix = QString::number(i++);
        const QString newIni = dir.write("new" + suffix + ".ini", QString("[function-customize]\nLanguageMask=%1\nLanguageCurrent=1\n").arg(c.mask).toUtf8());
        const QString oldIni = dir.write("old" + suffix + ".ini", QString("[function-customize]\nLanguageCurrent=%1\n").arg(c.oldLanguage).toUtf8());
        // A refused language is still a successful import. The last argument decides whether the
        // old file is deleted; with false it has to remain.
        EXPECT_TRUE(Model_Settings::importOldIni(newIni, oldIni, false));
        EXPECT_TRUE(QFileInfo::exists(oldIni));
        EXPECT_EQ(QSettings(newIni, QSettings::IniFormat).value("function-customize/LanguageCurrent").toUInt(), c.expected)
            << c.mask << " " << c.oldLanguage;
    }
    // Having no old file to import is a success as well, even when deletion is asked for.
    EXPECT_TRUE(Model_Settings::importOldIni(dir.file("new.ini"), dir.file("none.ini"), true));
}

} // namespace

namespace {

TEST(SettingsStartup, NamesIdentityAndPlaybackLimitFromProgramFolder)
{
    SettingsSandbox box;
    // Has to run before startSettings(): it sets HOME before the shared record is first built, and
    // that record makes its folders when it is constructed.
    sandboxedInstance();   // the process-wide record, with its own home
    const QString exe = box.dir().file("program/vmsclient.exe");
    box.dir().write("program/default.ini",
                    "[function-customize]\ncompany_name=customer-001\nversion=5.2.1\ncomplete_version=true\n");
    const DefaultIniValues ini = startSettings(exe);
    EXPECT_EQ(ini.companyName, QString("customer-001"));
    // Derived from the executable's name without its extension; the two settings paths below are
    // built on it.
    EXPECT_EQ(Model_Settings::applicationName(), QString("vmsclient"));
    EXPECT_EQ(Model_Settings::settingsApplicationPath(), QString("vmsclient/vmsclient"));
    EXPECT_EQ(Model_Settings::statusSettingsPath(), QString("vmsclient/statusConfig"));
    EXPECT_EQ(Model_Settings::organizationName(), QString("customer-001"));
    EXPECT_EQ(Model_Settings::maxPlaybackChannels(), 4);   // this customer plays back 4 at once
    Model_Settings *record = Model_Settings::instance();
    EXPECT_EQ(record->productVersion, QString("5.2.1"));
    EXPECT_TRUE(record->completeVersion);
    EXPECT_TRUE(Model_Settings::userIniPath().endsWith("customer-001/vmsclient/vmsclient.ini"));
    // Leave the shared record as a plain installation for later tests.
    record->customerProfileFlag[1] = record->customerProfileFlag[2] = 0;
    Model_Settings::setMaxPlaybackChannels(16);
}

TEST(SettingsRecord, DamagedUserIniReadsDefaults)
{
    SettingsSandbox box;
    Model_Settings record(box.environment());
    const QString path = Model_Settings::userIniPath();
    // write() takes a name relative to the sandbox, so the folder's path and the slash after it
    // are cut off, leaving a name that starts with "config/".
    box.dir().write(path.mid(box.dir().path().size() + 1), "[gen\n\x01\x02\xff=\ncpuThreshold\n[[[\n");
    Model_Settings::resetStore();
    // The damaged file does contain a bare cpuThreshold line; the reader must still give the
    // default 85 and not the 0 of a value that fails to convert.
    EXPECT_EQ(settingIntValue(record.genCpuThreshold), 85);
    EXPECT_EQ(settingIntValue(record.genSidebarAutoHide), -1);
    EXPECT_TRUE(readBoolSetting(record.genAutoSwitch));
}

TEST(SettingsFolders, FolderThatCannotBeMadeIsStillUsed)
{
    SettingsSandbox box;
    // Files stand where the home sub-folder and the picture folder belong.
    box.dir().write("home/vmsclient", "a file");
    box.dir().write("program/picture", "a file");
    // Neither blocked folder stops the constructor: the picture default keeps its path, and the
    // video folders are still made.
    Model_Settings record(box.environment(false));
    EXPECT_EQ(record.filePicture.defaultValue.toString(), box.dir().file("program/picture"));
    EXPECT_TRUE(isDir(box.dir().file("program/video/Manual Record")));
}


// Recordings, pictures, logs and the settings are the user's: every folder
// the program makes for them is closed to other accounts, and a folder the
// operator made keeps the mode it has.
TEST(SettingsFolders, FoldersTheProgramMakesAreTheOwnersAlone)
{
    SettingsSandbox box;
    const QString program = box.dir().file("program");
    QDir().mkpath(program + "/log");
    // Gives the mode 0705, which differs from the 0700 of folders the program makes, so a changed
    // mode would be noticed.
    QFile::setPermissions(program + "/log", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther);
    Model_Settings record(box.environment(false));
    // The mask drops the file type bits and keeps the permission bits. A failed stat gives -1, so
    // a missing folder fails the comparison instead of passing unnoticed.
    auto mode = [](const QString &p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    for (const char *sub : {"picture", "picture/Manual Capture", "video", "video/Alarm Record", "config", "alarmConfig",
                            "device", "device/picture", "device/video/Download Record"})
        EXPECT_EQ(mode(program + "/" + sub), 0700) << sub;
    EXPECT_EQ(mode(box.dir().file("home/vmsclient")), 0700);
    EXPECT_EQ(mode(program + "/log"), 0705) << "a folder that was there keeps its mode";

    // Parents that were missing are made the same way.
    ASSERT_TRUE(makeOwnerOnlyPath(box.dir().file("a/b/c")));
    for (const char *p : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(mode(box.dir().file(p)), 0700) << p;
    EXPECT_TRUE(makeOwnerOnlyPath(box.dir().file("a/b/c"))) << "an existing folder is fine";
    box.dir().write("file", "x");
    // An existing path is accepted only if it is a folder; a plain file there makes the call fail.
    EXPECT_FALSE(makeOwnerOnlyPath(box.dir().file("file")));
}

} // namespace
