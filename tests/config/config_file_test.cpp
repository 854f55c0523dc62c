// The file tab: record type and size rules, the reserve edit and its check
// box, folder and sound choosers driven through the real file dialog, the
// sound rows' visibility and test plays, and the defaults.
#include "config_fixture.h"

#include "device_login_mode.h"
#include "model_settings.h"
#include "widget_config_file.h"
#include "yddevparamwrap.h"
#include "ydcombobox.h"
#include "text_contrast.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

using namespace configtest;

namespace {

// Each test writes its ini values first and builds the page afterwards, because the page takes
// them over while it is constructed. A value changed later needs a second page, as with `odd` in
// the first test.
class FilePage : public ConfigTest {
protected:
    QStringList items(const QComboBox *c) const
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    // Clicks a chooser and picks `path` in the file dialog it opens.
    void choose(YdFileComboBox *chooser, const QString &path)
    {
        // The click does not return while the dialog is open, so the answer is queued before it
        // and runs inside the dialog's own event loop. ASSERT_NE leaves just the lambda, not the
        // test; `answered` then stays false and the check after the click reports it.
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->selectFile(path);
            // QFileDialog::accept() is a protected slot, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dlg, "accept");
            answered = true;
        });
        QTest::mouseClick(chooser, Qt::LeftButton);
        EXPECT_TRUE(answered);
    }
    void typeReserve(Widget_Config_File &page, const QString &text)
    {
        // Real key events are sent instead of calling setText(), so the edit reacts as it does to
        // a user. Selecting everything first lets one Backspace remove the old number whatever its
        // length.
        page.lineEdit->selectAll();
        QTest::keyClick(page.lineEdit, Qt::Key_Backspace);
        QTest::keyClicks(page.lineEdit, text);
    }
};

TEST_F(FilePage, TheSizeListFollowsTheRecordType)
{
    Model_Settings::qsettings()->setValue("file/RecordType", 1);
    Widget_Config_File page;
    page.show();
    EXPECT_EQ(items(page.RecordTypeCombox), (QStringList{"rf", "AVI", "mp4"}));
    EXPECT_EQ(page.recordType(), 1);
    EXPECT_EQ(items(page.RecordSizeCombox), QStringList{"1G"});
    // Key_Down moves from item 1 (AVI) to item 2 (mp4) as a user would. The size list is rebuilt
    // from one entry to two, and its selection has to land on the first size.
    page.RecordTypeCombox->setFocus();
    QTest::keyClick(page.RecordTypeCombox, Qt::Key_Down);
    EXPECT_EQ(page.recordType(), 2);
    EXPECT_EQ(items(page.RecordSizeCombox), (QStringList{"1G", "2G"}));
    EXPECT_EQ(page.RecordSizeCombox->currentIndex(), 0);
    // A stored capture type outside the list falls back to PNG; a storage
    // time between the items leaves the list empty and keeps its days.
    Model_Settings::qsettings()->setValue("file/CaptureType", 9);
    Model_Settings::qsettings()->setValue("file/VideoStorageTime", 5);
    Widget_Config_File odd;
    EXPECT_EQ(odd.captureType(), 2);
    EXPECT_EQ(odd.videoStorageDays(), 5);
    EXPECT_EQ(odd.RecordStorageCombox->currentIndex(), -1);
}

TEST_F(FilePage, CustomerBuildsChangeTheRecordTypes)
{
    // The flag has to be set before the page is built. Without the "rf" entry the list starts at
    // AVI, yet recordType() still counts in the full numbering: nothing is selected and it returns
    // the stored 0, not the -1 of the list.
    setProfile(4);
    Widget_Config_File noOwnFormat;
    EXPECT_EQ(items(noOwnFormat.RecordTypeCombox), (QStringList{"AVI", "mp4"}));
    EXPECT_EQ(noOwnFormat.RecordTypeCombox->currentIndex(), -1) << "stored 0 is not offered";
    EXPECT_EQ(noOwnFormat.recordType(), 0);
}

TEST_F(FilePage, TheReserveEditWarnsAndTheCheckBoxGuardsIt)
{
    Widget_Config_File page;
    page.show();
    // The tips come from the fixture's table, where text 97 reads "t97". The numbers sit on both
    // sides of the limit: 499 is refused and 500 is the first accepted value, which clears the
    // tip.
    struct Case {
        const char *typed;
        QString tip;
    } cases[] = {{"abc", "t97"}, {"499", "t314"}, {"500", ""}};
    for (const Case &c : cases) {
        typeReserve(page, c.typed);
        EXPECT_EQ(page.lineEdit->toolTip(), c.tip) << c.typed;
    }
    // Start from a value below the limit: clearing the box replaces 100 by 500 and disables the
    // edit. Ticking it again enables the edit but does not bring the 100 back.
    typeReserve(page, "100");
    // The click goes to x = 5 at half height, onto the box itself. The default position is the
    // widget's centre, which in a wide check box can lie beyond the text, where a click does not
    // toggle it.
    QTest::mouseClick(page.m_DiskFreecheckBox, Qt::LeftButton, {}, QPoint(5, page.m_DiskFreecheckBox->height() / 2));
    EXPECT_FALSE(page.m_DiskFreecheckBox->isChecked());
    EXPECT_EQ(page.lineEdit->text(), "500");
    EXPECT_FALSE(page.lineEdit->isEnabled());
    QTest::mouseClick(page.m_DiskFreecheckBox, Qt::LeftButton, {}, QPoint(5, page.m_DiskFreecheckBox->height() / 2));
    EXPECT_TRUE(page.lineEdit->isEnabled());
    EXPECT_EQ(page.lineEdit->text(), "500");
}

TEST_F(FilePage, ChoosingAFolderTicksTheLowDiskAlarm)
{
    // The alarm is stored as off so that the tick checked at the end can come from nothing but the
    // folder choice.
    Model_Settings::qsettings()->setValue("file/IsSetDiskFree", false);
    Widget_Config_File page;
    page.show();
    EXPECT_FALSE(page.m_DiskFreecheckBox->isChecked());
    const QString folder = dir.file("shots");
    // The folder has to exist before the dialog can select it.
    QDir().mkpath(folder);
    choose(page.configfilepictureBox, folder);
    EXPECT_EQ(page.pictureFolder(), folder);
    EXPECT_EQ(page.configfilepictureBox->toolTip(), folder);
    EXPECT_TRUE(page.m_DiskFreecheckBox->isChecked());
    EXPECT_TRUE(page.lineEdit->isEnabled());
}

TEST_F(FilePage, SoundRowsShowTheirFilesAndTestPlays)
{
    Model_Settings::qsettings()->setValue("sound/pirexception", "");
    // Four bytes are enough: the dialog needs a file that exists, and the environment notes the
    // play calls without opening the sound.
    const QString wave = dir.write("bell.wav", "RIFF");
    Widget_Config_File page;
    page.show();
    const QString fallback = Model_Settings::instance()->soundEntry("pirexception")->defaultValue.toString();
    EXPECT_TRUE(fallback.endsWith("/Alarm.WAV"));
    EXPECT_EQ(page.soundFile("pirexception"), fallback) << "an empty stored text shows the default";
    choose(page.soundRows().at(2).chooser, wave);   // the motion row
    EXPECT_EQ(page.soundFile("motiondetection"), wave);
    EXPECT_EQ(page.soundRows().at(2).chooser->toolTip(), wave);

    QTest::mouseClick(page.soundRows().at(2).play, Qt::LeftButton);
    QTest::mouseClick(page.soundRows().at(4).play, Qt::LeftButton);   // the PIR row
    // The motion sound is kept and stopped; the PIR file plays once.
    EXPECT_EQ(env.plays, (QStringList{"kept " + wave, "stop", "once " + fallback}));
    // keptSound() goes on naming the motion file after the stop, since the PIR file was played
    // once and did not become the kept one.
    EXPECT_EQ(page.keptSound(), wave);
}

TEST_F(FilePage, RowRulesOfTheCustomerBuilds)
{
    // These kinds are checked against the `kind` of each sound row, so a renamed kind has to be
    // changed here too. The last five also appear in profile2, which matters when both profiles
    // are on.
    const QStringList intelligent0to10{"pidexception", "lcdexception", "sodexception", "pdexception",
                                       "fdexception",  "ccexception",  "sdexception",  "cdexception",
                                       "qdexception",  "lpdexception", "rsdexception"};
    const QStringList profile2{"alarminput",  "videoexception", "sdexception",         "cdexception",
                               "qdexception", "lpdexception",   "rsdexception",        "adexception",
                               "firedetectexception", "measureexception", "vtrexception", "intrusion",
                               "regionentrance", "regionexiting"};
    const QStringList always{"persondetection", "sensorexception"};
    QStringList p3 = always + QStringList{"pirexception"} + intelligent0to10;
    // With profiles 2 and 3 together the person and sensor rows stay visible, so `always` is left
    // out. The lists add up to 1 + 11 + 14 names, and five occur twice; removing those leaves 21,
    // as the page reports each hidden row once.
    QStringList p23 = QStringList{"pirexception"} + intelligent0to10 + profile2;
    p23.removeDuplicates();
    struct Case {
        const char *name;
        QList<int> profiles;
        QStringList hidden;
        bool intelligentGroup;
    } cases[] = {
        {"no profile", {}, always, true},
        {"profile 2 shows the person and sensor rows", {2}, profile2, true},
        {"profile 3 hides the PIR row and intelligent rows 0 to 10", {3}, p3, true},
        {"profile 3, then profile 2 last", {2, 3}, p23, true},
        // Profile 1 sets its rows only in device-login mode, and keeps
        // profile 3 from applying.
        {"profile 1 outside device login", {1, 3}, always, true},
    };
    for (const Case &c : cases) {
        // The order of the numbers in `profiles` has no effect, since setProfile() just sets
        // flags. Which rule wins is decided by the page when it is built.
        for (int flag : c.profiles)
            setProfile(flag);
        Widget_Config_File page;
        // isVisible() is true only when the widget and all its parents are shown, so without
        // show() every visible row would fail the checks below.
        page.show();
        QStringList hidden;
        for (const auto &r : page.soundRows()) {
            if (r.hidden)
                hidden << r.kind;
            // A row is hidden or shown whole.
            EXPECT_EQ(r.label->isVisible(), !r.hidden) << c.name << r.kind.toStdString();
            EXPECT_EQ(r.chooser->isVisible(), !r.hidden) << c.name << r.kind.toStdString();
            EXPECT_EQ(r.play->isVisible(), !r.hidden) << c.name << r.kind.toStdString();
        }
        QStringList want = c.hidden;
        // The page lists rows in its own order, so both lists are sorted and just their contents
        // are compared.
        want.sort();
        hidden.sort();
        EXPECT_EQ(hidden, want) << c.name;
        EXPECT_EQ(page.m_pGroupIntelligent->isVisible(), c.intelligentGroup) << c.name;
        // TearDown() clears the flags after the whole test, not after each case. Without this the
        // next case would start with the flags of this one.
        for (int flag : c.profiles)
            setProfile(flag, false);
    }
}

// Every play button plays its own row's file, through the slot of its row.
TEST_F(FilePage, EachPlayButtonPlaysItsOwnRow)
{
    {
        // Each row its own file, so that a slot playing another row shows.
        Widget_Config_File first;
        // This page serves to list the row kinds. It is gone before the second page is built,
        // which then reads the new paths from the ini.
        for (const auto &r : first.soundRows())
            Model_Settings::qsettings()->setValue("sound/" + r.kind, dir.file(r.kind + ".wav"));
    }
    Widget_Config_File page;
    page.show();
    QStringList want;
    for (int i = 0; i < page.soundRows().size(); ++i) {
        // A hidden row cannot be clicked, so it adds nothing to the expected list.
        const auto &r = page.soundRows().at(i);
        if (r.hidden)
            continue;
        QTest::mouseClick(r.play, Qt::LeftButton);
        EXPECT_EQ(page.lastPlayed(), page.soundFile(r.kind)) << r.kind.toStdString();
        // The first play of a page is the kept one, whichever row it belongs to; each later play
        // first stops and then plays once. Two rows a and b give "kept a|stop|once b". Joining
        // both lists with "|" lets one entry here stand for two recorded calls.
        want << (want.isEmpty() ? "kept " : "stop|once ") + page.soundFile(r.kind);
    }
    EXPECT_EQ(env.plays.join("|"), want.join("|"));
}

TEST_F(FilePage, TheDeviceOfADeviceLoginDecidesTheRowsOfItsCustomerBuild)
{
    // `models` refers to data shared by every page of the process, so a copy is taken here and put
    // back after the cases. Otherwise later tests would see the invented model names.
    Widget_Config_File::SoundModels &models = Widget_Config_File::soundModels();
    const Widget_Config_File::SoundModels saved = models;
    models.set1 = QStringList{"M1-A", "M1-B", "M1-C", "M1-D"};
    models.model2 = "M2";
    models.model3 = "M3";
    // Both settings are needed: outside device login, profile 1 leaves the sound rows as they are.
    setProfile(1);
    DeviceLoginMode = 1;
    // An unknown kind is reported as a failure. Returning false alone would let a misspelt name
    // pass wherever a hidden row is expected.
    auto shown = [](const Widget_Config_File &p, const char *kind) {
        for (const auto &r : p.soundRows())
            if (r.kind == QLatin1String(kind))
                return !r.hidden;
        ADD_FAILURE() << kind;
        return false;
    };
    // The two "model 3" cases differ only in the device kind, and kind 4 alone hides the video
    // row. "X9" matches none of the model names, so its result comes from the low-type flag: all
    // four rows hidden and no AVI.
    struct Case {
        const char *name;
        bool device;
        const char *model;
        int kind;   // 4: an IP camera
        bool lowType;
        bool pir, alarm, video, person;
        QStringList recordTypes;
    } cases[] = {
        {"model set 1", true, "M1-C", 1, false, false, false, false, true, {"LF", "mp4"}},
        {"model 2", true, "M2", 1, false, false, false, true, false, {"LF", "AVI", "mp4"}},
        {"model 3", true, "M3", 1, false, true, true, true, false, {"LF", "AVI", "mp4"}},
        {"model 3 camera", true, "M3", 4, false, true, true, false, false, {"LF", "AVI", "mp4"}},
        {"other model of the low-type group", true, "X9", 1, true, false, false, false, false, {"LF", "mp4"}},
        {"no device", false, "", 0, false, false, false, true, false, {"LF", "AVI", "mp4"}},
    };
    for (const Case &c : cases) {
        // The environment keeps a bare pointer to `dev`. The page is declared after it and so
        // destroyed first, and the pointer is replaced in the next round or cleared after the
        // loop.
        YdDevParamWrap dev;
        dev.modelName = QLatin1String(c.model);
        dev.deviceKind = c.kind;
        dev.lowTypeGroupFlag = c.lowType;
        env.device = c.device ? &dev : nullptr;
        Widget_Config_File page;
        page.show();
        EXPECT_EQ(shown(page, "pirexception"), c.pir) << c.name;
        EXPECT_EQ(shown(page, "alarminput"), c.alarm) << c.name;
        EXPECT_EQ(shown(page, "videoexception"), c.video) << c.name;
        EXPECT_EQ(shown(page, "persondetection"), c.person) << c.name;
        EXPECT_TRUE(shown(page, "motiondetection")) << c.name;
        EXPECT_FALSE(page.m_pGroupIntelligent->isVisible()) << c.name;
        EXPECT_EQ(items(page.RecordTypeCombox), c.recordTypes) << c.name;
    }
    env.device = nullptr;
    models = saved;
    // Outside device login the build offers no record type and keeps the
    // stored one (the mp4 chosen in device login).
    DeviceLoginMode = 0;
    Model_Settings::qsettings()->setValue("file/RecordType", 2);
    Widget_Config_File normal;
    EXPECT_EQ(normal.RecordTypeCombox->count(), 0);
    EXPECT_EQ(normal.recordType(), 2);
}

TEST_F(FilePage, DeviceLoginModeShowsTheLanguageAndHidesTheStorageTime)
{
    DeviceLoginMode = 1;
    // The mask has three bits, so the list has three items; item 1 stands for bit 8. The selected
    // language is given back as its bit, not as its place in the list.
    Model_Settings::qsettings()->setValue("function-customize/LanguageMask", 1 | 8 | 1048576);
    Model_Settings::qsettings()->setValue("function-customize/LanguageCurrent", 1048576);
    Widget_Config_File page;
    page.show();
    EXPECT_TRUE(page.languagecomboBox->isVisible());
    EXPECT_FALSE(page.RecordStorageCombox->isVisible());
    EXPECT_EQ(page.languagecomboBox->count(), 3);
    QString code;
    EXPECT_EQ(page.selectedLanguage(&code), 1048576u);
    EXPECT_EQ(code, "ENU") << "the file tab's table ends before Arabic";
    page.languagecomboBox->setCurrentIndex(1);
    EXPECT_EQ(page.selectedLanguage(&code), 8u);
    EXPECT_EQ(code, "DEU");
}

TEST_F(FilePage, DefaultsPutEveryValueBack)
{
    // Each stored value differs from its default, so a control that restoreDefaults() forgets
    // shows up below. Record type 1, for instance, has one size, while the restored type 0 has
    // two.
    Model_Settings::qsettings()->setValue("file/DiskFree", 800);
    Model_Settings::qsettings()->setValue("file/IsSetDiskFree", false);
    Model_Settings::qsettings()->setValue("file/RecordType", 1);
    Model_Settings::qsettings()->setValue("file/VideoStorageTime", 30);
    Model_Settings::qsettings()->setValue("sound/alarminput", dir.file("a.wav"));
    Widget_Config_File page;
    page.restoreDefaults();
    const Model_Settings *s = Model_Settings::instance();
    EXPECT_EQ(page.diskFreeReserve(), 3000);
    EXPECT_TRUE(page.isDiskFreeAlarmOn());
    EXPECT_TRUE(page.lineEdit->isEnabled());
    EXPECT_EQ(page.recordType(), 0);
    EXPECT_EQ(page.maxFileSizeIndex(), 0);
    EXPECT_EQ(page.RecordSizeCombox->count(), 2) << "the size list follows the restored record type";
    EXPECT_EQ(page.videoStorageDays(), 365);
    EXPECT_EQ(page.captureType(), 2);
    EXPECT_EQ(page.videoFolder(), s->defaultVideoPath());
    EXPECT_EQ(page.soundFile("alarminput"), s->soundEntry("alarminput")->defaultValue.toString());
    EXPECT_EQ(page.soundRows().at(0).chooser->count(), 2) << "the earlier file stays behind the default";
}

} // namespace

namespace {

// Text, frames and icons cover fewer pixels than the ground they lie on, so the commonest colour
// stands for the ground. Between equal counts the hash order decides, and an image without pixels
// gives 0.
QRgb commonestColour(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), best = it.key();
    return best;
}

} // namespace

// The two alarm-sound lists lay their dark rows and light texts on a light
// panel of their own under the skin's dark pages: the lists lie on the
// page's ground as the rest of the page does.
TEST_F(FilePage, TheSoundListsLieOnTheSkinsGround)
{
    yd::test::SkinStyleSheetScope skin;
    // Without the skin the comparison would say nothing about it, so the test ends here.
    ASSERT_TRUE(skin.loaded());
    Widget_Config_File page;
    page.resize(1400, 800);
    page.show();
    // Pending layout and style events have to run before the page is grabbed, or the picture could
    // show an unfinished state.
    QCoreApplication::processEvents();
    const QColor ground(commonestColour(page.grab().toImage().convertToFormat(QImage::Format_RGB32)));
    for (QScrollArea *list : {page.m_pScrollSound, page.m_pScrollIntelligent}) {
        // The viewport is grabbed instead of the whole list, which keeps the scroll bars and the
        // frame out of the count.
        const QColor panel(commonestColour(list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32)));
        // The limit leaves room for a slightly different shade; equal colours are not demanded.
        EXPECT_LT(contrastRatio(panel, ground), 1.5) << "panel " << panel.name().toStdString() << " on the page's "
                                                     << ground.name().toStdString();
    }
}
