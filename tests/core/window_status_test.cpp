/*
 * Checks that the arrangement of windows, views, walls and cells survives saving and loading, and
 * that a damaged settings file can't stop or flood the start-up. Tests either build a tree with
 * window() and pass it through saveWindowStatus() and loadWindowStatus(), or write raw text to the
 * path from statusFile() and load that. A SettingsSandbox made at the start of a test, or of a
 * table case, holds the settings file, so it must exist before the path is asked for.
 * DeviceLoginMode is a global that changes what saving does, so tests that switch it on set it
 * back to 0 right after the save. Where Qt's own reading is the measure, QSettings reads the same
 * file and the two results are compared.
 */
#include "window_status.h"

#include "device_login_mode.h"
#include "settings_sandbox.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Builds a window whose values differ by position, so that swapped or lost entries show up after
// loading. Each view has one wall with two cells; the first view is the current one and the second
// cell has its sound on. The main flag also sets isCurWindow, and maxTabIndex is the number of
// views, which may be 0.
std::unique_ptr<WindowStatus> window(QRect geometry, bool main, int views)
{
    auto w = std::make_unique<WindowStatus>();
    w->windowGeometry = geometry;
    w->isMainWindow = main;
    w->isCurWindow = main;
    w->maxTabIndex = views;
    for (int v = 0; v < views; ++v) {
        auto view = std::make_unique<ViewStatus>();
        view->viewType = 1;
        view->order = v;
        view->isCurView = v == 0;
        view->mainViewName = QString("Live View %1").arg(v + 1);
        auto wall = std::make_unique<MainViewStatus>();
        wall->screenIndex = 4 + v;
        wall->autoSwitchInterval = 30;
        wall->autoSwitchIsOn = 1;
        for (int c = 0; c < 2; ++c) {
            auto cell = std::make_unique<StreamStatus>();
            // The second cell of the second view gets 0x100000000 * 2 + 1 = 0x200000001. Cut to 32
            // bits it would come back as 1.
            cell->groupChannelID = 0x100000000LL * (v + 1) + c;   // beyond 32 bits
            cell->videoIndex = c;
            cell->isSoundOn = c;
            wall->streams.push_back(std::move(cell));
        }
        view->mainViews.push_back(std::move(wall));
        // Maps go to the second view alone, so a window with two views covers both a filled and an
        // empty map list.
        if (v == 1)
            view->emapIds = {3, 9};
        w->views.push_back(std::move(view));
    }
    return w;
}

// Asks QSettings for the file name instead of spelling it out, so the path follows the platform
// and the sandbox. The result lies below the sandbox folder, which the callers rely on when they
// cut that folder off the front.
QString statusFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, Model_Settings::organizationName(),
                     Model_Settings::statusSettingsPath()).fileName();
}

TEST(WindowStatus, FirstStartLoadsNothing)
{
    SettingsSandbox box;
    EXPECT_TRUE(loadWindowStatus().empty());
}

TEST(WindowStatus, ArrangementComesBackAsSaved)
{
    SettingsSandbox box;
    WindowStatusList list;
    list.push_back(window(QRect(10, 20, 1280, 720), true, 2));
    list.push_back(window(QRect(1920, 0, 800, 600), false, 1));
    // Set on the second window only, so the flag also shows that the two windows are not mixed up.
    list[1]->isFullScreen = true;
    saveWindowStatus(list);
    EXPECT_TRUE(statusFile().endsWith("vmsclient/statusConfig.ini"));

    const WindowStatusList loaded = loadWindowStatus();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0]->windowGeometry, QRect(10, 20, 1280, 720));
    EXPECT_TRUE(loaded[0]->isMainWindow);
    EXPECT_TRUE(loaded[1]->isFullScreen);
    EXPECT_EQ(loaded[0]->maxTabIndex, 2);
    ASSERT_EQ(loaded[0]->views.size(), 2u);
    // Index 1 is the view with v = 1 in window(), hence order 1, screen index 4 + 1 = 5 and the
    // maps 3 and 9.
    const ViewStatus &second = *loaded[0]->views[1];
    EXPECT_EQ(second.mainViewName, QString("Live View 2"));
    EXPECT_EQ(second.order, 1);
    EXPECT_EQ(second.emapIds, QList<int>({3, 9}));
    EXPECT_TRUE(loaded[0]->views[0]->emapIds.isEmpty());   // empty map list stays empty
    ASSERT_EQ(second.mainViews.size(), 1u);
    EXPECT_EQ(second.mainViews[0]->screenIndex, 5);
    EXPECT_EQ(second.mainViews[0]->autoSwitchInterval, 30);
    ASSERT_EQ(second.mainViews[0]->streams.size(), 2u);
    EXPECT_EQ(second.mainViews[0]->streams[1]->groupChannelID, 0x200000001LL);
    EXPECT_EQ(second.mainViews[0]->streams[1]->isSoundOn, 1);
}

TEST(WindowStatus, ShorterArrangementLeavesNothingOfTheLongerOne)
{
    SettingsSandbox box;
    WindowStatusList two;
    two.push_back(window(QRect(0, 0, 100, 100), true, 3));
    two.push_back(window(QRect(5, 5, 50, 50), false, 2));
    saveWindowStatus(two);
    WindowStatusList one;
    one.push_back(window(QRect(1, 1, 200, 200), true, 1));
    saveWindowStatus(one);
    const WindowStatusList loaded = loadWindowStatus();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->views.size(), 1u);
    // Loading goes by the stored array size and would not show leftover entries, so the keys
    // themselves are read. QSettings numbers array entries from 1 and joins groups with '/', which
    // makes "window_status/2/" the start of the second window's keys.
    QSettings raw(statusFile(), QSettings::IniFormat);
    for (const QString &key : raw.allKeys())
        EXPECT_FALSE(key.startsWith("window_status/2/")) << key.toStdString();
}

TEST(WindowStatus, DeviceLoginRunMovesOnlyTheMainWindow)
{
    SettingsSandbox box;
    WindowStatusList normal;
    normal.push_back(window(QRect(0, 0, 100, 100), true, 3));
    // Set explicitly, so the first save stores the full arrangement whatever value the global had
    // before.
    DeviceLoginMode = 0;
    saveWindowStatus(normal);

    WindowStatusList deviceRun;
    // This window has no views while the stored one has three, so the loaded result tells which
    // side each value came from.
    deviceRun.push_back(window(QRect(40, 50, 640, 480), true, 0));
    deviceRun[0]->isFullScreen = true;
    DeviceLoginMode = 1;
    saveWindowStatus(deviceRun);
    DeviceLoginMode = 0;

    ASSERT_EQ(deviceRun.size(), 1u);   // the caller's list holds what was written
    // Saving in this mode changes the list it is given: the window went in with 0 views and now
    // carries the 3 that were stored.
    EXPECT_EQ(deviceRun[0]->views.size(), 3u);
    const WindowStatusList loaded = loadWindowStatus();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->views.size(), 3u);
    EXPECT_EQ(loaded[0]->windowGeometry, QRect(40, 50, 640, 480));
    EXPECT_TRUE(loaded[0]->isFullScreen);
    // The tab index comes from the device run, 0, although three views are kept. Loading does not
    // derive one from the other.
    EXPECT_EQ(loaded[0]->maxTabIndex, 0);
}

TEST(WindowStatus, DeviceLoginRunWithNothingStoredWritesNoWindow)
{
    SettingsSandbox box;
    WindowStatusList deviceRun;
    deviceRun.push_back(window(QRect(40, 50, 640, 480), true, 1));
    DeviceLoginMode = 1;
    saveWindowStatus(deviceRun);
    DeviceLoginMode = 0;
    // With no stored window to move, the save empties the caller's list, so the view that was in
    // it is neither written nor left in memory.
    EXPECT_TRUE(deviceRun.empty());
    EXPECT_TRUE(loadWindowStatus().empty());
}

TEST(WindowStatus, DamagedFileLoadsWhatItCan)
{
    SettingsSandbox box;
    const QString path = statusFile();
    // write() takes a path relative to the sandbox folder. The + 1 drops the slash after it: with
    // the folder "/tmp/ab", 7 characters long, the rest starts at position 8.
    box.dir().write(path.mid(box.dir().path().size() + 1),
                    "[window_status]\nsize=2\n1\\windowGeometry=not a rect\n1\\maxTabIndex=x\n"
                    "1\\view_status\\size=-5\n\x01\x02garbage\n");
    const WindowStatusList loaded = loadWindowStatus();
    // The stored size of 2 counts even though the second window has no keys. Values that can't be
    // read fall back one by one: the bad rectangle to a null one, "x" to 0 and the negative size
    // to no views.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_TRUE(loaded[0]->windowGeometry.isNull());
    EXPECT_EQ(loaded[0]->maxTabIndex, 0);
    EXPECT_TRUE(loaded[0]->views.empty());
}

// A damaged or edited array size must not make the start-up read (and then
// build) millions of records: no arrangement holds more entries than a wall
// has cells.
TEST(WindowStatus, AnArraySizeBeyondAnyArrangementIsReadOnlyUpToTheLimit)
{
    // Each file claims 100000 entries at one level and gives size 1 to the levels above it, so the
    // limit is tested separately at every depth.
    const struct {
        const char *level;
        const char *file;
    } cases[] = {
        {"windows", "[window_status]\nsize=100000\n1\\isMainWindow=true\n"},
        {"views", "[window_status]\nsize=1\n1\\isMainWindow=true\n1\\view_status\\size=100000\n"
                  "1\\view_status\\1\\viewType=1\n"},
        {"walls", "[window_status]\nsize=1\n1\\view_status\\size=1\n1\\view_status\\1\\viewType=1\n"
                  "1\\view_status\\1\\mainview_status\\size=100000\n"},
        {"cells", "[window_status]\nsize=1\n1\\view_status\\size=1\n1\\view_status\\1\\viewType=1\n"
                  "1\\view_status\\1\\mainview_status\\size=1\n"
                  "1\\view_status\\1\\mainview_status\\1\\stream_status\\size=100000\n"},
        {"maps", "[window_status]\nsize=1\n1\\view_status\\size=1\n1\\view_status\\1\\viewType=1\n"
                 "1\\view_status\\1\\Emap_status\\size=100000\n"},
    };
    const size_t limit = kMaxWindowStatusEntries;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        SettingsSandbox box;
        const QString path = statusFile();
        box.dir().write(path.mid(box.dir().path().size() + 1), c.file);
        const WindowStatusList loaded = loadWindowStatus();
        // Too large a size is cut, not refused: the file must still give at least one window.
        ASSERT_FALSE(loaded.empty());
        EXPECT_LE(loaded.size(), limit);
        // Shows that the first record was really read. The "windows" file has just the main flag
        // to prove it, while the last three have no flag but do have a view.
        EXPECT_TRUE(loaded[0]->isMainWindow || !loaded[0]->views.empty());
        for (const auto &w : loaded) {
            EXPECT_LE(w->views.size(), limit);
            for (const auto &v : w->views) {
                EXPECT_LE(v->mainViews.size(), limit);
                EXPECT_LE(size_t(v->emapIds.size()), limit);
                for (const auto &wall : v->mainViews)
                    EXPECT_LE(wall->streams.size(), limit);
            }
        }
    }
}

} // namespace

// A value in Qt's serialised form ("@Variant(...)", which this program never
// writes) whose list claims more entries than memory holds: the read gives
// up on the file instead of ending the program.
TEST(WindowStatus, ASerialisedValueThatCannotBeHeldLoadsNothing)
{
    SettingsSandbox box;
    const QString path = statusFile();
    static const char bytes[] = "\x5b\x77\x69\x6e\x64\x6f\x77\x5f\x73\x74\x61\x74\x75\x73\x5d\x0a\x31\x5c\x77\x69\x6e\x64\x6f\x77\x47\x65\x6f\x6d\x65\x74\x72\x79\x3d\x40\x52\x65\x63\x74\x28\x31\x30\x20\x32\x30\x20\x31\x32\x38\x30\x20\x37\x32\x30\x29\x0a\x55\x54\x46\x2d\x38\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x36\x30\x30\x29\x01\x00\x00\x00\x0a\x32\x5c\x5b\x77\x69\x6e\x60\x6f\x77\x5f\x73\x74\x61\x74\x75\x73\x5d\x0a\x73\x69\x7a\xd7\x3d\x31\x0a\x31\x5c\x77\x3d\x40\x56\x61\x72\x69\x61\x6e\x74\x28\x5c\x30\x5c\x30\x5c\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x30\x5c\x7c\x32\x5c\x30\x5c\x30\x5c\x30\x5c\x35\x78\x29\x0a\x75\x72\x57\x69\x6e\x64\x6f\x77\x3d\x66\x61\x6c\x73\x65\x0a\x32\x5c\x69\x73\x4d\x61\x69\x6e\x57\x69\x6e\x64\x6f\x77\x3d\x66\x61\x6c\x73\x65\x0a\x32\x5c\x6d\x61\x78\x54\x69\x65\x77\x5f\x73\x74\x5c\x30\x5c\x30\x5c\x7c\x32\x37\x32\x30\x29\x0a\x31\x5c\x69\x73\x46\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x36\x30\x30\x29\x01\x00\x00\x00\x0a\x32\x5c\x5b\x77\x69\x6e\x64\x6f\x77\x5f\x73\x74\x61\x74\x75\x73\x5d\x0a\x73\x69\x87\x28\xc2\xce\xf5\xce\xa3\x88\x3d\x40\x56\x61\x72\x69\x61\x6e\x74\x28\x5c\x30\x5c\x30\x5c\x30\x5c\x7c\x32\x5c\x30\x5c\x30\x5c\x30\x5c\x78\x35\x29\x0a\x75\x72\x57\x69\x6e\x64\x6f\x77\x3d\x66\x2f\x61\x6c\x73\x65\x0a\x32\x5c\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x77\x3d\x40\x56\x61\x72\x69\x61\x6e\x74\x28\x5c\x30\x5c\x30\x5c\x30\x5c\x7c\x31\x5c\x77\x5c\x5c\x30\x5c\x30\x5c\x30\x5c\x78\x35\x29\x0a\x7a\x65\x3d\x32\x0a";
    // The length is passed along because the array contains zero bytes, where a plain C string
    // would end. The - 1 leaves out the terminator that the compiler adds to the literal.
    box.dir().write(path.mid(box.dir().path().size() + 1), QByteArray(bytes, int(sizeof bytes - 1)));
    EXPECT_TRUE(loadWindowStatus().empty());
    // Reading the file directly by its path must give up in the same way as the normal start-up
    // load.
    EXPECT_TRUE(readWindowStatusFile(path).empty());
}

namespace {

// Qt takes a plain function as message handler, which can't carry state of its own, so the texts
// are collected in this global. Whoever installs keepWarning() clears the list first.
QStringList g_warnings;
void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Other message types are dropped, so debug output can't disturb the count of warnings.
    if (type == QtWarningMsg)
        g_warnings << text;
}

} // namespace

// Qt's own reader turns "@Variant(...)" back into whatever type its bytes
// name: a picture or a cursor is built (and a program without a GUI ends), a
// list may claim more than memory holds. This program never writes such a
// value, however it is spelt, so a file with one restores nothing and says
// so; the rest of the arrangement would load.
TEST(WindowStatus, AFileWithASerialisedValueInAnySpellingRestoresNothing)
{
    // A complete and valid window stands before the bad value in the cases built from this text.
    // An empty result therefore means that the whole file was refused, not that there was nothing
    // to load. Inside this test the name hides the function window().
    const QByteArray window = "[window_status]\nsize=1\n1\\isMainWindow=true\n1\\windowGeometry=@Rect(1 2 30 40)\n";
    QFile pixmap(yd::test::sourceDir() + "/fuzz/core/window_status_corpus/variant_pixmap");
    ASSERT_TRUE(pixmap.open(QIODevice::ReadOnly));
    // The doubled backslashes are single ones in the file. Hex 40 and octal 100 are both 64, the
    // code of '@', so those two spellings become "@Variant" only once the escapes are resolved,
    // and a search of the raw text for that word with its '@' would miss them.
    const struct {
        const char *spelling;
        QByteArray file;
    } cases[] = {
        {"plain", window + "1\\maxTabIndex=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"},
        {"quoted", window + "1\\maxTabIndex=\"@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\"\n"},
        {"hex escape", window + "1\\maxTabIndex=\\x40Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"},
        {"octal escape", window + "1\\maxTabIndex=\\100Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"},
        {"list entry", window + "1\\mainViewName=a, @Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"},
        {"key nobody reads", window + "[other]\nx=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"},
        {"date", window + "1\\maxTabIndex=@DateTime(\\0\\0\\0\\x10\\0%\\x8b\\x8c\\x3\\xd0\\x1d\\0\\x1)\n"},
        {"picture (found by fuzzing)", pixmap.readAll()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spelling);
        SettingsSandbox box;
        const QString path = statusFile();
        box.dir().write(path.mid(box.dir().path().size() + 1), c.file);
        g_warnings.clear();
        // The handler is in place just for the load and is put back before the checks, so warnings
        // from elsewhere are not counted and later tests get the usual output.
        const QtMessageHandler old = qInstallMessageHandler(keepWarning);
        const bool nothing = loadWindowStatus().empty();
        qInstallMessageHandler(old);
        EXPECT_TRUE(nothing);
        EXPECT_EQ(g_warnings.size(), 1);
        // The check above does not end the test when it fails, so the list may be empty here and
        // must be tested before its first entry is read.
        EXPECT_TRUE(!g_warnings.isEmpty() && g_warnings[0].contains(path)) << g_warnings.join('\n').toStdString();
    }
}

// Saving replaces such a file without reading its values first.
TEST(WindowStatus, SavingOverAFileWithASerialisedValueWritesTheNewArrangement)
{
    QFile huge(yd::test::sourceDir() + "/fuzz/core/window_status_corpus/variant_list_count");
    ASSERT_TRUE(huge.open(QIODevice::ReadOnly));
    SettingsSandbox box;
    const QString path = statusFile();
    // The old file must be in place before the save. If its serialised value were still there
    // afterwards, the load below would refuse the file and return no window.
    box.dir().write(path.mid(box.dir().path().size() + 1), huge.readAll());
    WindowStatusList list;
    list.push_back(window(QRect(10, 20, 300, 200), true, 1));
    saveWindowStatus(list);
    const WindowStatusList loaded = loadWindowStatus();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->windowGeometry, QRect(10, 20, 300, 200));
}

// Every text a view can be named comes back as Qt's settings layer wrote it:
// its quotes, escapes, list commas, comment marks and leading '@'.
TEST(WindowStatus, ViewNamesComeBackInEveryCharacter)
{
    // "@Variant(\0)" is an ordinary name here. Saving must mark its leading '@' as text, or the
    // load would take it for a serialised value and drop the whole arrangement. The literal with
    // "Caf" is split in two because a hex escape takes in every hex digit that follows, and "1F"
    // would become part of it.
    const QStringList names = {
        "", "a, b", "\"quoted\"", "@Variant(\\0)", "@@", "  spaces around  ", "semi;colon", "#hash", "=equals",
        "back\\slash", "tab\there", "two\nlines", "carriage\rreturn", QString::fromUtf8("Caf\xc3\xa9" "1F 中文视图"),
        QString::fromUtf8("\xf0\x9f\x93\xb7 camera"), QString(QChar(0x7f)) + "x", "[section]", "%U0041%41",
    };
    SettingsSandbox box;
    WindowStatusList list;
    // One view per name. The negative position stands for a window left of and above the origin
    // and must keep its sign.
    list.push_back(window(QRect(-1920, -5, 1920, 1080), true, names.size()));
    for (int i = 0; i < names.size(); ++i)
        list[0]->views[size_t(i)]->mainViewName = names[i];
    saveWindowStatus(list);
    const WindowStatusList loaded = loadWindowStatus();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->windowGeometry, QRect(-1920, -5, 1920, 1080));
    ASSERT_EQ(loaded[0]->views.size(), size_t(names.size()));
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(loaded[0]->views[size_t(i)]->mainViewName, names[i]) << names[i].toStdString();
}

// A hand-edited file reads as Qt's own settings layer reads it: the same
// quotes, escapes, comments, lists and line continuations.
TEST(WindowStatus, HandWrittenValuesReadAsQtReadsThem)
{
    // These are the raw characters after the '=' in the file, with C++ escapes on top: "a\\tb" is
    // a backslash and a t there, not a tab. No expected values are listed, since QSettings
    // supplies them below.
    const char *const spellings[] = {
        "plain",       "  padded  ",   "\"  quoted  \"", "a\\tb",          "\\x41\\x42c",    "\\101\\102",
        "\\xe9t\\xe9", "caf\xc3\xa9",  "a;comment",      "\"a;b\"",        "a, b",           "\"a, b\"",
        "a\\\nb",      "a\\\r\nb",     "@@at",           "@Rect(1 2 3 4)", "x = y",          "\\\"",
        "\\q",         "a\\x",         "\"unterminated", "a \"b\" c",      "ends\\",         "@Size(3 4)",
        "\\x20lead",   "trail\\x20",   "\"\"",           "\\x263a",        "@ByteArray(ab)", "=",
    };
    for (const char *spelling : spellings) {
        SCOPED_TRACE(spelling);
        SettingsSandbox box;
        const QString path = statusFile();
        // The order entry stands directly after the name, so it also shows where the reader thinks
        // the name ends.
        box.dir().write(path.mid(box.dir().path().size() + 1),
                        QByteArray("[window_status]\nsize=1\n1\\view_status\\size=1\n1\\view_status\\1\\mainViewName=") +
                            spelling + "\n1\\view_status\\1\\order=7\n");
        QSettings qt(path, QSettings::IniFormat);
        const WindowStatusList loaded = loadWindowStatus();
        ASSERT_EQ(loaded.size(), 1u);
        ASSERT_EQ(loaded[0]->views.size(), 1u);
        // Lists count as Qt converts them. An unquoted a, b is read as a list of two, for which
        // toString() gives an empty text, so the view's name must be empty too. In quotes it is
        // one text and stays "a, b".
        EXPECT_EQ(loaded[0]->views[0]->mainViewName, qt.value("window_status/1/view_status/1/mainViewName").toString());
        // A quote left open, or an escaped line end, carries the value on
        // over the next line.
        EXPECT_EQ(loaded[0]->views[0]->order, qt.value("window_status/1/view_status/1/order").toInt());
    }
}
