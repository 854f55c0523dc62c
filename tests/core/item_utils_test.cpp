/*
 * Checks lookups that turn a code, an index or a text into something the interface uses: icon
 * names, channel labels, packed times, record sizes, file vendors, language files and a scale
 * factor. Tables pair inputs with expected results, and values outside the known range stand among
 * them, because the fallback is part of what callers get. Several functions take their input from
 * state kept outside the call, such as the language table, the settings store, the disk-full flags
 * and the login mode. Those tests therefore set that state first, and order matters within them.
 */
#include "app_utils.h"
#include "item_icons.h"

#include "device_login_mode.h"
#include "language_text.h"
#include "settings_sandbox.h"
#include "skin_paths.h"
#include "test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(ItemIcons, EveryPictureIsInTheSkin)
{
    // Checked by file name before any image is loaded, so a missing picture is reported by name
    // and not just as a null image further down.
    for (const QString &name : itemPictureNames())
        EXPECT_TRUE(QFile::exists(imagePath(name))) << name.toStdString();
    createItemIcons();
    EXPECT_EQ(cellStatusImages().size(), 8);
    EXPECT_EQ(alarmStateImages().size(), 9);
    // The sum is a new list of 8 + 9 = 17 images; the loop keeps this temporary alive until it
    // ends.
    for (const QImage &img : cellStatusImages() + alarmStateImages())
        EXPECT_FALSE(img.isNull());
    EXPECT_FALSE(groupStateIcon(1).isNull());
    EXPECT_FALSE(speakerChannelIcon(0).isNull());
    EXPECT_FALSE(channelStateIcon(true, 1).isNull());
}

TEST(ItemIcons, ChannelIconByStateCode)
{
    // Codes 0 to 10 have their own rows; 11 and -1 lie outside and get the same picture as 5. The
    // second argument changes the folder only, never the picture's name.
    const struct { int code; const char *name; } cases[] = {
        {0, "ch_offline"}, {1, "ch_online"}, {2, "ch_online+play"}, {3, "ch_offline+play"},
        {4, "ch_alarm"}, {5, "ch_alarm+play"}, {6, "ch_sleep"}, {7, "localRec_ch_online"},
        {8, "localRec_ch_offline"}, {9, "ch_online+map"}, {10, "ch_offline+map"}, {11, "ch_alarm+play"},
        {-1, "ch_alarm+play"}};
    for (const auto &c : cases) {
        EXPECT_EQ(channelStateIconName(c.code, 0), QString("model/") + c.name) << c.code;
        EXPECT_EQ(channelStateIconName(c.code, 1), QString("model/Ball_machine/") + c.name) << c.code;
        // The low bit of the code serves as the kind, so each code loads from one folder here: 2
        // from the plain one, 3 from Ball_machine, and -1 also from Ball_machine, as -1 & 1 is 1.
        EXPECT_FALSE(channelStateIconByCode(c.code, c.code & 1).isNull()) << c.code;
    }
}

TEST(ItemIcons, SwatchesAndLayoutIconsByIndex)
{
    for (int i = 0; i <= 6; ++i)
        EXPECT_FALSE(colorIndexIcon(i).isNull()) << i;
    // An index just past either end gives a null icon; it is not clamped to the nearest swatch.
    EXPECT_TRUE(colorIndexIcon(7).isNull());
    EXPECT_TRUE(colorIndexIcon(-1).isNull());
    EXPECT_EQ(cruiseIconPath(0), imagePath("cruise/Cruise_1"));
    EXPECT_EQ(cruiseIconPath(6), imagePath("cruise/Cruise_10-1"));
    EXPECT_EQ(cruiseIconPath(18), imagePath("cruise/Cruise_128"));
    EXPECT_TRUE(cruiseIconPath(19).isEmpty());
    EXPECT_TRUE(cruiseIconPath(-1).isEmpty());
}

TEST(AppUtils, ChannelShortName)
{
    yd::test::TempDir dir;
    // Language texts are found by position, so the table needs 1051 empty entries before the two
    // that matter: "A" at index 1051 and "IP" at 1052.
    QString xml = "<r>";
    for (int i = 0; i < 1053; ++i)
        xml += i == 1051 ? "<string>A</string>" : i == 1052 ? "<string>IP</string>" : "<string/>";
    loadLanguageTable(dir.write("lang.xml", (xml + "</r>").toUtf8()));
    // The last two numbers are a zero-based channel index and the count of analog channels. Below
    // the count the label is "A" and index + 1, so 3 of 4 gives A4. From the count on, numbering
    // starts again: index 9 with 2 analog channels gives 9 - 2 + 1 = IP8. The two flags are
    // decided first: without the first one the index is ignored, and the second gives "Zero Ch"
    // even for index 3.
    const struct { ChannelLabelSource ch; const char *label; } cases[] = {
        {{false, false, 0, 0}, "Ch"},
        {{true, true, 3, 4}, "Zero Ch"},
        {{true, false, 0, 4}, "A1"},
        {{true, false, 3, 4}, "A4"},
        {{true, false, 4, 4}, "IP1"},   // first IP channel after 4 analog ones
        {{true, false, 0, 0}, "IP1"},
        {{true, false, 9, 2}, "IP8"}};
    for (const auto &c : cases)
        EXPECT_EQ(channelShortName(c.ch), QString(c.label)) << c.label;
}

TEST(AppUtils, LoginTypeOfChannel)
{
    // A channel without a type counts as type 4, which agrees with the table below, where both are
    // false for the own player.
    EXPECT_EQ(channelLoginType(std::nullopt), 4);
    EXPECT_EQ(channelLoginType(2), 2);
    const struct { std::optional<int> type; bool own; } cases[] = {
        {std::nullopt, false}, {0, true}, {1, false}, {2, false}, {3, true}, {6, true}, {7, true}, {4, false}};
    for (const auto &c : cases)
        EXPECT_EQ(channelUsesOwnPlayer(c.type), c.own) << (c.type ? *c.type : -1);
}

TEST(AppUtils, PackedDeviceTime)
{
    const quint64 packed = dateTimeTextToDevTime("2024-03-05 14:07:09");
    // Lowest byte first: the year takes two bytes, 2024 = 0x07E8 giving E8 then 07, then month,
    // day, hour, minute and second take one each, and the top byte stays 0. Shifting the value
    // keeps the check independent of the host's byte order.
    const unsigned char expected[8] = {0xE8, 0x07, 3, 5, 14, 7, 9, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ((packed >> (8 * i)) & 0xFF, expected[i]) << i;
    EXPECT_EQ(devTimeToDateTime(packed), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));

    const quint64 invalid = dateTimeTextToDevTime("not a time");
    EXPECT_EQ(invalid & 0xFFFFFFFF, 0u);                 // year, month, day 0
    EXPECT_EQ((invalid >> 32) & 0xFFFFFF, 0xFFFFFFu);    // hour, minute, second 255
    EXPECT_EQ(invalid >> 56, 0u);
    EXPECT_FALSE(devTimeToDateTime(invalid).isValid());
    // All zero is no moment either: 00:00:00 is a valid time, but month 0 and day 0 make no date.
    EXPECT_FALSE(devTimeToDateTime(0).isValid());
}

TEST(AppUtils, RecordFileSizeChoice)
{
    SettingsSandbox box;
    Model_Settings *record = sandboxedInstance();
    // The stored number is an index: 0 to 3 give (n + 1) * 1024 MB, so 2 gives 3072, and other
    // numbers give 512. A missing entry and a text that is no number both end as index 0 does, at
    // 1024.
    const struct { QVariant stored; int mb; } cases[] = {
        {QVariant(), 1024}, {0, 1024}, {1, 2048}, {2, 3072}, {3, 4096}, {4, 512}, {-1, 512}, {"big", 1024}};
    for (const auto &c : cases) {
        // An invalid QVariant stands for "no entry", so the key is removed; storing something in
        // its place would test another case.
        if (c.stored.isValid())
            Model_Settings::qsettings()->setValue(record->fileMaxSize.key, c.stored);
        else
            Model_Settings::qsettings()->remove(record->fileMaxSize.key);
        EXPECT_EQ(maxRecordFileSizeMb(), c.mb) << c.stored.toString().toStdString();
    }
}

TEST(AppUtils, RecordFileVendorByLastPiece)
{
    yd::test::TempDir dir;
    const struct { const char *name; int vendor; } cases[] = {
        {"cam_dh_20240305_hik.mp4", 1},   // only the last piece counts
        {"cam_hik_2024_dh.dav", 2},
        {"cam_1_20240305.mp4", 0},
        {"cam_HIK.mp4", 0},               // case-sensitive
    };
    for (const auto &c : cases)
        EXPECT_EQ(recordFileVendor(dir.write(c.name, "x")), c.vendor) << c.name;
    // A file that does not exist gives 4 although its name ends in "_hik", which is why the other
    // cases write their files first.
    EXPECT_EQ(recordFileVendor(dir.file("missing_hik.mp4")), 4);
    // The folders say nothing of the file: a name without "_" in a folder
    // whose name holds "_dh" or "_hik" is still our own.
    for (const char *folder : {"backup_dhcp", "cams_hikvision"})
        EXPECT_EQ(recordFileVendor(dir.write(QString("%1/20240311/half.rf").arg(folder), "x")), 0) << folder;
}

TEST(AppUtils, DiskFullFlagsFollowLoginMode)
{
    // Held by reference, so the assignments reach the flags that the two functions below read.
    RecordPathFlags &f = recordPathFlags();
    f.pictureFull = true;
    f.deviceVideoFull = true;
    // Both flags stay set while only the mode changes, which shows that the mode picks the flag:
    // in mode 0 a full picture disk blocks capture, in mode 1 a full device video disk blocks
    // recording.
    DeviceLoginMode = 0;
    EXPECT_TRUE(isCaptureBlocked());
    EXPECT_FALSE(isRecordBlocked());
    DeviceLoginMode = 1;
    EXPECT_FALSE(isCaptureBlocked());
    EXPECT_TRUE(isRecordBlocked());
    DeviceLoginMode = 0;
    f.pictureFull = false;
    f.deviceVideoFull = false;

    EXPECT_TRUE(downloadTargetDir().isEmpty());
    setDownloadTargetDir("/data/downloads");
    EXPECT_EQ(downloadTargetDir(), QString("/data/downloads"));
    // Emptied again, since the check for an empty folder above would fail if this test ran twice
    // in one process.
    setDownloadTargetDir(QString());
}

} // namespace

#include "language_choice.h"
#include "startup_arguments.h"

namespace {

TEST(LanguageChoice, CodesFilesAndCatalogues)
{
    const auto noFlags = [](int) { return false; };
    // Code and file name are separate columns because they can differ, as UKA with UKR.xml or VIE
    // with VNU.xml. A value that is not exactly one known bit falls back to English: 0, two bits
    // together, or the single bit 0x400.
    const struct { unsigned bit; const char *code, *file, *catalogue; } cases[] = {
        {1, "ENU", "/Language/ENU.xml", ""},
        {0, "ENU", "/Language/ENU.xml", ""},
        {0x400, "ENU", "/Language/ENU.xml", ""},
        {0x3, "ENU", "/Language/ENU.xml", ""},          // two bits
        {0x10, "UKA", "/Language/UKR.xml", "/qt_ru.qm"},
        {0x20, "ITA", "/Language/ITA.xml", "/qt_lt.qm"},
        {0x40, "ELL", "/Language/ELL.xml", "/qt_lt.qm"},
        {0x200, "ESN", "/Language/SPA.xml", "/qt_sp.qm"},
        {0x2, "CHS", "/Language/CHS.xml", "/qt_zh_CN.qm"},
        {0x400000, "VIE", "/Language/VNU.xml", ""},
        {0x200000, "POS", "/Language/POS.xml", ""},
    };
    for (const auto &c : cases) {
        const LanguageChoice choice = chooseLanguage(c.bit, noFlags);
        EXPECT_EQ(choice.code, QString(c.code)) << c.bit;
        EXPECT_EQ(choice.file, QString(c.file)) << c.bit;
        EXPECT_EQ(choice.qtCatalogue, QString(c.catalogue)) << c.bit;
    }
}

TEST(LanguageChoice, FirstSetCustomerFlagWins)
{
    // The general file may stand in the list so that its customer keeps it.
    const std::vector<LanguageVariant> variants = {
        {12, "/Language/PTB.xml", "PTG"}, {30, "/Language/PTB_acme.xml", nullptr}, {31, "/Language/PTB_x.xml", "PTG"}};
    // The order of the variants decides: with 30 and 31 set, the entry for 30 comes first and
    // wins. A null code keeps the language's own, so flag 30 changes the file but leaves PTB,
    // while 12 keeps the general file and changes the code to PTG.
    const struct { QList<int> flags; const char *code, *file; } cases[] = {
        {{}, "PTB", "/Language/PTB.xml"},
        {{30}, "PTB", "/Language/PTB_acme.xml"},
        {{30, 31}, "PTB", "/Language/PTB_acme.xml"},
        {{31}, "PTG", "/Language/PTB_x.xml"},
        {{12, 30}, "PTG", "/Language/PTB.xml"}};
    for (const auto &c : cases) {
        const LanguageChoice choice =
            chooseLanguage(0x2000, [&](int f) { return c.flags.contains(f); }, variants);
        EXPECT_EQ(choice.code, QString(c.code)) << c.file;
        EXPECT_EQ(choice.file, QString(c.file));
    }
    // Unknown values never take a variant.
    EXPECT_EQ(chooseLanguage(0x400, [](int) { return true; }, variants).file, QString("/Language/ENU.xml"));
}

TEST(StartupArguments, ScaleFactor)
{
    // A factor is taken only from exactly one argument after the program name, and from the text
    // between its first colon and the next, so "a:0.5:b" gives 0.5 and the word in front is
    // ignored, even when empty. A null expectation means no factor.
    const struct { std::vector<const char *> argv; const char *expected; } cases[] = {
        {{"vmsclient", "scale:0.5"}, "0.5"},
        {{"vmsclient", "x:1.1"}, "1.1"},
        {{"vmsclient", "anything:1.25"}, "1.25"},
        {{"vmsclient", ":0.1"}, "0.1"},
        {{"vmsclient", "scale:1"}, nullptr},
        {{"vmsclient", "scale:0.9"}, nullptr},
        {{"vmsclient", "scale:0.8"}, nullptr},   // reads slightly above 0.8
        {{"vmsclient", "scale:0.05"}, nullptr},
        {{"vmsclient", "scale:big"}, nullptr},
        {{"vmsclient", "0.5"}, nullptr},         // no colon
        {{"vmsclient"}, nullptr},
        {{"vmsclient", "scale:0.5", "more"}, nullptr},
        {{"vmsclient", "a:0.5:b"}, "0.5"},
    };
    for (const auto &c : cases) {
        // Unlike the argv of main, this array has no null pointer after its last entry, so the
        // count alone bounds it.
        const auto result = scaleFactorArgument(int(c.argv.size()), c.argv.data());
        if (c.expected) {
            // Must stop the test here, as reading an empty optional on the next line would be
            // undefined.
            ASSERT_TRUE(result.has_value()) << c.argv.back();
            EXPECT_EQ(*result, QByteArray(c.expected));
        } else {
            EXPECT_FALSE(result.has_value()) << c.argv.back();
        }
    }
}

} // namespace
