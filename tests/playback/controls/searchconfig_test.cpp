// The search option panels: defaults, page modes, stream choice, and the
// record-type answers of the full panel (check boxes) and of the compact
// panel (a list filled from the device's capabilities, codes turned into
// recorder and camera bits).
#include "controls_fixture.h"
#include "language_text.h"
#include "test_support.h"
#include "widget_playback_searchconfig.h"
#include "ydcombobox.h"
#include "ydrecordtypewidget.h"
#include "ydswitchcontrol.h"
#include "deviceiteminfo.h"
#include "yddevparamwrap.h"
#include "ydtreeenv.h"

#include <memory>

#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>

namespace {

// Loads the language table that the label texts come from before the first test builds a panel.
// The tests cover two panels behind one base class: the full one with check boxes and the compact
// one with lists.
class SearchPanelTest : public PlaybackControlsTest {
protected:
    void SetUp() override
    {
        // A static local is initialised once, so the table is loaded for the first test and reused
        // by the rest. The comma expression discards the loader's result and yields true.
        static const bool texts =
            (loadLanguageTable(yd::test::binDir() + QStringLiteral("/Language/ENU.xml")), true);
        (void)texts;
    }
};

TEST_F(SearchPanelTest, FreshFullPanelSearchesTheMainStreamAllDay)
{
    Widget_Playback_Option p;
    EXPECT_TRUE(p.windowFlags() & Qt::Popup);
    EXPECT_TRUE(p.mainStreamButton()->isChecked());
    EXPECT_FALSE(p.subStreamButton()->isChecked());
    EXPECT_FALSE(p.subStreamButton()->isHidden());
    // The default times span a whole day to the second, so a search without any input covers all
    // of it.
    EXPECT_EQ(p.beginTimeText(), QStringLiteral("00:00:00"));
    EXPECT_EQ(p.endTimeText(), QStringLiteral("23:59:59"));
    EXPECT_TRUE(p.synchronousSwitch()->isHidden());
    EXPECT_FALSE(p.synchronousSwitch()->isChecked());
    // The flag passed to streamTypeText makes no difference while the main stream is chosen.
    EXPECT_EQ(p.streamTypeText(true), QStringLiteral("main stream"));
    EXPECT_EQ(p.streamTypeText(false), QStringLiteral("main stream"));
    EXPECT_EQ(p.mainStreamButton()->text(), languageText(130));
    EXPECT_FALSE(p.findChild<QWidget *>(QStringLiteral("Widget_Playback_SearchConfig_")) == nullptr);
    // Everything offered is searched.
    EXPECT_EQ(p.recordTypeBits(false), 0xFFFFFFFFu);
    EXPECT_EQ(p.recordTypeBits(true), 0xFFFFFFFFu);
    EXPECT_FALSE(p.recordTypeCodes().isEmpty());
    EXPECT_TRUE(p.recordTypeArr().isArray());
}

TEST_F(SearchPanelTest, FullPanelAnswersFollowTheOperatorsChecks)
{
    Widget_Playback_Option p;
    p.show();
    ydRecordTYpeWidget *types = p.recordTypeWidget();
    // Everything starts checked, so one click on the head that covers all types clears them. The
    // point (120, 10) is relative to the clicked widget.
    QTest::mouseClick(types->head(ydRecordTYpeWidget::AllHead), Qt::LeftButton, {}, QPoint(120, 10));
    EXPECT_TRUE(p.recordTypeCodes().isEmpty());
    EXPECT_EQ(p.recordTypeBits(false), 0u);
    EXPECT_FALSE(p.isSmartTypeSelected());
    QTest::mouseClick(types->box(ydRecordTYpeWidget::Motion), Qt::LeftButton, {}, QPoint(120, 10));
    // Starting from the cleared state, one ticked box must give exactly one code. This shows that
    // the click on the head left nothing behind.
    EXPECT_EQ(p.recordTypeCodes().size(), 1);
    EXPECT_NE(p.recordTypeBits(false), 0u);
    const RecordTypeSet set = p.localRecordTypeMask();
    // The local mask is split into two halves and the type may be in either, so they are joined
    // before the test for zero.
    EXPECT_NE(set.low | set.high, 0u);
}

TEST_F(SearchPanelTest, StreamClickReportsAndSwitchesTheStream)
{
    Widget_Playback_Option p;
    p.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&p));
    QSignalSpy spy(&p, &Widget_Playback_SearchConfig::SwitchstreamType);
    // On the indicator: a radio button takes clicks on its mark and text only.
    const QPoint mark(8, 12);
    QTest::mouseClick(p.subStreamButton(), Qt::LeftButton, {}, mark);
    // The spy is never cleared, so the counts 1, 2 and 3 are running totals with one signal per
    // click.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(p.streamTypeText(false), QStringLiteral("sub stream"));
    QTest::mouseClick(p.subStreamButton(), Qt::LeftButton, {}, mark); // stays checked: reported again
    EXPECT_EQ(spy.count(), 2);
    QTest::mouseClick(p.mainStreamButton(), Qt::LeftButton, {}, mark);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(p.streamTypeText(true), QStringLiteral("main stream"));
}

// What one page mode leaves visible, and how many pixels the panel is lower than the height its
// record-type widget asks for.
struct ModeCase {
    int mode;
    bool streamsShown;
    bool timesShown;
    int heightDrop;
};

TEST_F(SearchPanelTest, PageModesHideWhatThePageDoesNotAsk)
{
    const ModeCase cases[] = {{0, true, true, 0},  {1, false, true, 40}, {2, false, true, 40},
                              {3, false, true, 40}, {4, true, false, 0}, {5, true, false, 0}};
    for (const ModeCase &c : cases) {
        Widget_Playback_Option p;
        // The sub stream is chosen before the mode is set, so the modes that hide the choice must
        // also return to the main stream. Otherwise a hidden button would still steer the search.
        p.subStreamButton()->setChecked(true);
        p.setPageMode(c.mode);
        // A second type widget in the same mode supplies the expected height, so the test holds
        // when the list of types changes. Modes 1 to 3 are 40 lower because the stream row is
        // gone.
        ydRecordTYpeWidget reference;
        reference.setPageType(c.mode);
        EXPECT_EQ(p.height(), reference.preferredHeight() - c.heightDrop) << c.mode;
        // isHidden() is used because the panel itself is never shown, and isVisible() would be
        // false for every child.
        EXPECT_EQ(!p.mainStreamButton()->isHidden(), c.streamsShown) << c.mode;
        EXPECT_EQ(!p.beginEdit()->isHidden(), c.timesShown) << c.mode;
        EXPECT_EQ(!p.endEdit()->isHidden(), c.timesShown) << c.mode;
        // Checked in all modes: the time fields still answer with their defaults when the page
        // hides them.
        EXPECT_EQ(p.beginTimeText(), QStringLiteral("00:00:00"));
        if (!c.streamsShown) {
            EXPECT_EQ(p.streamTypeText(true), QStringLiteral("main stream")) << c.mode;
        }
    }
}

TEST_F(SearchPanelTest, DefaultStreamOfTheCustomerBuilds)
{
    // Must be set before the panel is built, since the test expects the default stream to be
    // chosen already after construction.
    playbackControlFlags().subStreamSearchDefault = true;
    {
        Widget_Playback_Option p;
        EXPECT_TRUE(p.subStreamButton()->isChecked());
    }
    // Clears the flag of the first half, so that the main stream below results from the customer
    // build alone.
    playbackControlFlags() = PlaybackControlFlags();
    setBrandBuild(true); // no device login: no sub stream
    Widget_Playback_Option p;
    EXPECT_TRUE(p.mainStreamButton()->isChecked());
    EXPECT_TRUE(p.subStreamButton()->isHidden());
    // Availability does not bring the button back here: the customer build without device login
    // outranks it.
    playbackControlFlags().subStreamPlaybackAvailable = true;
    p.updateSubStreamChoice();
    EXPECT_TRUE(p.subStreamButton()->isHidden());
}

TEST_F(SearchPanelTest, SubStreamComesBackOnlyWhenAvailableAndNotHiddenForGood)
{
    Widget_Playback_Option p;
    // This hiding can be undone. The update leaves the button hidden while sub-stream playback is
    // unavailable and shows it once the flag is set.
    p.setStreamTypeHidden(true);
    p.updateSubStreamChoice();
    EXPECT_TRUE(p.subStreamButton()->isHidden());
    playbackControlFlags().subStreamPlaybackAvailable = true;
    p.updateSubStreamChoice();
    EXPECT_FALSE(p.subStreamButton()->isHidden());
    // From here on the button stays hidden even though playback is still available, unlike after
    // setStreamTypeHidden(true). The panel's height is also limited to 250.
    p.hideStreamType();
    EXPECT_EQ(p.maximumHeight(), 250);
    p.updateSubStreamChoice();
    EXPECT_TRUE(p.subStreamButton()->isHidden());
}

TEST_F(SearchPanelTest, SynchronousSwitchIsSetWithoutASignal)
{
    Widget_Playback_Option p;
    QSignalSpy spy(&p, &Widget_Playback_SearchConfig::changeRemotePlayBackWay);
    // Setting the switch from code changes its state but sends no signal, so a page can restore it
    // without starting a change of the playback way.
    p.setSynchronous(true);
    EXPECT_TRUE(p.synchronousSwitch()->isChecked());
    EXPECT_EQ(spy.count(), 0);
    p.setSynchronousEnabled(false);
    EXPECT_FALSE(p.synchronousSwitch()->isEnabled());
    p.show();
    // The switch is hidden in a new panel, so showing the panel alone would not make it clickable.
    // It is also enabled again first, because a disabled widget takes no clicks.
    p.synchronousSwitch()->show();
    p.setSynchronousEnabled(true);
    QTest::mouseClick(p.synchronousSwitch(), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    // The switch was turned on from code above, so the click turns it off and the signal carries
    // false.
    EXPECT_FALSE(spy.at(0).at(0).toBool());
}

TEST_F(SearchPanelTest, CloseOnlyHides)
{
    Widget_Playback_Option p;
    p.show();
    // close() returns false because the close event is refused; the panel is hidden instead and
    // can be shown again.
    EXPECT_FALSE(p.close());
    EXPECT_FALSE(p.isVisible());
}

// ---- compact panel

struct BitsCase {
    // The code stored with a list entry, followed by the type bits it stands for on a recorder and
    // on a camera.
    int code;
    quint64 recorder;
    quint64 ipc;
};

// The two kinds of device number their types differently, so the flag matters: code 3 is 4 on a
// recorder but 2 on a camera, and code 2 is a single bit on a recorder but all bits on a camera.
// Code 0 means everything on both. Codes without an entry, such as 22 or -1, give 0 and so select
// nothing.
TEST_F(SearchPanelTest, CompactCodesBecomeRecorderAndCameraBits)
{
    const BitsCase cases[] = {
        {0, 0xFFFFFFFF, 0xFFFFFFFF}, {1, 1, 1},        {2, 2, 0xFFFFFFFF},    {3, 4, 2},
        {4, 8, 4},                   {9, 0x80, 0x80},  {18, 0x10000, 0x400},  {20, 0x20000, 0x1000},
        {21, 0x200000, 0},           {5, 0x10, 0x10},  {6, 0x10, 8},          {7, 0x20, 0x10},
        {8, 0x40, 0x20},             {11, 0x200, 0x40}, {13, 0x800, 0x800},   {14, 0x1000, 0x80},
        {16, 0x4000, 0x200},         {17, 0x8000, 0}, {19, 0x7FFFFFFF, 0},    {22, 0, 0},
        {40, 0, 0},                  {70, 0, 0},       {-1, 0, 0},
    };
    for (const BitsCase &c : cases) {
        EXPECT_EQ(Widget_Playback_Optionl::codeBits(c.code, false), c.recorder) << c.code;
        EXPECT_EQ(Widget_Playback_Optionl::codeBits(c.code, true), c.ipc) << c.code;
    }
}

// A device description, the flag state and the codes expected in the list, in display order.
struct ListCase {
    const char *what;
    CompactPanelDevice device;
    bool mivra;
    QList<int> codes;
};

TEST_F(SearchPanelTest, CompactRecordListFollowsTheDevice)
{
    // Builds a device of the given kind and lets the second argument change it. That parameter is
    // auto because every lambda has its own type.
    auto dev = [](int kind, auto set) {
        CompactPanelDevice d;
        d.deviceKind = kind;
        set(d);
        return d;
    };
    auto none = [](CompactPanelDevice &) {};
    // The special cases shorten or extend the normal list. A plain kind 4 gives 0, 1, 2, 3, 4, 20;
    // the low type group cuts this to 1, 3; control bit 139 appends 21 to either. The nvr case
    // with pir lists 0, 1, 4, 3, 2, 18, so codes are not sorted.
    const ListCase cases[] = {
        {"ipc", dev(4, none), false, {0, 1, 2, 3, 4, 20}},
        {"camera without inputs", dev(0, none), false, {0, 1, 3, 20}},
        {"camera with all", dev(6, [](auto &d) { d.alarmInputFlag = d.supportPirRecord = d.supportPageControl2Bit3 = true; }),
         false, {0, 1, 2, 3, 4, 18, 9, 20}},
        {"camera, mivra", dev(0, none), true, {0, 1, 3}},
        {"nvr, mivra, subtype a", dev(3, [](auto &d) { d.productSubtypeA = true; }), true, {0, 3}},
        {"nvr, mivra, pir", dev(3, [](auto &d) { d.supportPirRecord = true; }), true, {0, 1, 4, 3, 2, 18}},
        {"subtype b", dev(4, [](auto &d) { d.productSubtypeB = true; d.supportPirRecord = true; }), false, {0, 1, 3}},
        {"low type group", dev(4, [](auto &d) { d.lowTypeGroupFlag = true; }), false, {1, 3}},
        {"particular model", dev(4, [](auto &d) { d.particularModel = true; }), false, {1, 3, 21}},
        {"bit 139", dev(4, [](auto &d) { d.supportControlBit139 = true; }), false, {0, 1, 2, 3, 4, 20, 21}},
        {"low type and bit 139", dev(4, [](auto &d) { d.lowTypeGroupFlag = d.supportControlBit139 = true; }), false,
         {1, 3, 21}},
    };
    for (const ListCase &c : cases) {
        // Set before the panel is built, because the list is already complete once the constructor
        // returns.
        setBrandBuild(c.mivra);
        Widget_Playback_Optionl p(c.device);
        // The comparison includes the order, which matters because the first entry is the one
        // selected at the start. For the low type group that is code 1, not "everything".
        EXPECT_EQ(p.listedCodes(), c.codes) << c.what;
        EXPECT_EQ(p.recordList()->currentIndex(), 0) << c.what;
        for (int i = 0; i < p.recordList()->count(); ++i)
            EXPECT_FALSE(p.recordList()->itemText(i).isEmpty()) << c.what << " item " << i;
    }
}

TEST_F(SearchPanelTest, CompactSelectionGivesItsBitsAndSmartFlag)
{
    CompactPanelDevice d;
    d.deviceKind = 4;
    d.supportPageControl2Bit3 = true;
    d.supportControlBit139 = true;
    Widget_Playback_Optionl p(d);
    // A new panel selects its first entry, which is code 0 for this device and gives all bits for
    // both kinds.
    EXPECT_EQ(p.recordTypeBits(false), 0xFFFFFFFFu);
    EXPECT_EQ(p.recordTypeBits(true), 0xFFFFFFFFu);
    // Entries are chosen by their code through findData, since a code's position depends on the
    // device's capabilities.
    p.recordList()->setCurrentIndex(p.recordList()->findData(21));
    EXPECT_EQ(p.recordTypeBits(false), 0x200000u);
    // Code 21 has a bit for recorders only, so the camera answer is 0.
    EXPECT_EQ(p.recordTypeBits(true), 0u);
    EXPECT_FALSE(p.isSmartTypeSelected());
    p.recordList()->setCurrentIndex(p.recordList()->findData(9));
    // Code 9 counts as a smart type. It is in the list because supportPageControl2Bit3 was set
    // above.
    EXPECT_TRUE(p.isSmartTypeSelected());
    // The compact panel leaves the detailed answers empty. Callers that handle both panels must
    // accept null values and an empty code list here, and use recordTypeBits instead.
    EXPECT_TRUE(p.recordTypeEx().isNull());
    EXPECT_TRUE(p.recordTypeArr().isNull());
    EXPECT_TRUE(p.recordTypeCodes().isEmpty());
    // 60 is 4 + 8 + 16 + 32, four bits of the low half. This is the answer while code 9 is
    // selected.
    EXPECT_EQ(p.localRecordTypeMask().low, 60u);
    EXPECT_EQ(p.localRecordTypeMask().high, 0u);
}

TEST_F(SearchPanelTest, CompactStreamChoice)
{
    CompactPanelDevice d;
    Widget_Playback_Optionl p(d);
    ASSERT_EQ(p.streamList()->count(), 1);
    p.updateSubStreamChoice(); // not available
    EXPECT_EQ(p.streamList()->count(), 1);
    playbackControlFlags().subStreamPlaybackAvailable = true;
    p.updateSubStreamChoice();
    // Called twice on purpose: the second call must not add another sub-stream entry, so the count
    // stays at 2.
    p.updateSubStreamChoice();
    ASSERT_EQ(p.streamList()->count(), 2);
    EXPECT_EQ(p.streamList()->itemText(1), languageText(272));
    p.streamList()->setCurrentIndex(1);
    // In this panel the sub stream is reported only when the flag is true. The full panel answers
    // "sub stream" with false as well.
    EXPECT_EQ(p.streamTypeText(false), QStringLiteral("main stream"));
    EXPECT_EQ(p.streamTypeText(true), QStringLiteral("sub stream"));
    // Changes the description for the next panel. The sub-stream flag set above still holds, so
    // this panel gets two entries too, under the names HD and SD.
    d.limitedModel = true;
    Widget_Playback_Optionl limited(d);
    limited.updateSubStreamChoice();
    ASSERT_EQ(limited.streamList()->count(), 2);
    EXPECT_EQ(limited.streamList()->itemText(0), QStringLiteral("HD"));
    EXPECT_EQ(limited.streamList()->itemText(1), QStringLiteral("SD"));
}

TEST_F(SearchPanelTest, CompactEventModeHidesTheTimes)
{
    CompactPanelDevice d;
    for (int mode : {0, 4, 5}) {
        Widget_Playback_Optionl p(d);
        p.setPageMode(mode);
        // Mode 4 alone hides the times here, while the full panel hides them in mode 5 too.
        EXPECT_EQ(p.beginEdit()->isHidden(), mode == 4);
        EXPECT_EQ(p.endEdit()->isHidden(), mode == 4);
        // Hidden fields keep answering, so a search in mode 4 still gets a valid end time.
        EXPECT_EQ(p.endTimeText(), QStringLiteral("23:59:59"));
    }
}

} // namespace

namespace {

// Gives the code under test a device login item chosen by the test instead of one from a real
// device tree.
class LoginItemEnv : public YdTreeEnv {
public:
    // Not owned. Null, the default, means that no device is logged in.
    DeviceIteminfo *item = nullptr;
    DeviceIteminfo *deviceLoginItem() override { return item; }
};

// The capability model tells the product subtypes by its model flags and the
// particular model by its name, as the panel's product data names them.
TEST_F(SearchPanelTest, TheCapabilityModelMarksTheSubtypesAndTheParticularModel)
{
    // A reference to shared data, so the values set here are seen by every later call of
    // compactPanelDeviceOf until they are reset below.
    CompactPanelModels &models = compactPanelModels();
    // A position in the capability's modelFlags, not a mask: bit 4 set in a device marks subtype
    // a, bit 7 subtype b.
    models.subtypeAFlag = 4;
    models.subtypeBFlag = 7;
    models.particularModel = "SIM-P1";
    // The first three cases repeat lists known from CompactRecordListFollowsTheDevice, now reached
    // through the capability model. The last one has a flag and a name that match nothing and gets
    // the plain list of kind 4.
    struct Case {
        const char *what;
        int kind;
        int flag;
        const char *name;
        bool mivra;
        QList<int> codes;
    } cases[] = {
        {"subtype b", 4, 7, "SIM-X", false, {0, 1, 3}},
        {"subtype a, mivra nvr", 3, 4, "SIM-X", true, {0, 3}},
        {"the particular model", 4, -1, "SIM-P1", false, {1, 3, 21}},
        {"another flag and name", 4, 5, "SIM-P2", false, {0, 1, 2, 3, 4, 20}},
    };
    for (const Case &c : cases) {
        YdDevParamWrap capability;
        capability.deviceKind = c.kind;
        capability.modelName = c.name;
        // -1 leaves all model flags clear, so the particular model is recognised by its name
        // alone.
        if (c.flag >= 0)
            capability.modelFlags.set(size_t(c.flag));
        setBrandBuild(c.mivra);
        Widget_Playback_Optionl p(compactPanelDeviceOf(&capability));
        EXPECT_EQ(p.listedCodes(), c.codes) << c.what;
    }
    // Puts the product data back to its defaults. The device built next has flag 7 and the name
    // SIM-P1, both of which matched before, and must now match nothing.
    models = CompactPanelModels();
    YdDevParamWrap flagged;
    flagged.modelFlags.set(7);
    flagged.modelName = "SIM-P1";
    const CompactPanelDevice d = compactPanelDeviceOf(&flagged);
    EXPECT_FALSE(d.productSubtypeA || d.productSubtypeB || d.particularModel) << "no product data: none holds";
    setBrandBuild(false);
}

TEST_F(SearchPanelTest, CompactPanelOnlyForADeviceLoginOfUiTypeThree)
{
    LoginItemEnv env;
    DeviceIteminfo device;
    // The parameters are written through this pointer in the loop below, so the test stops here if
    // the device has none.
    ASSERT_TRUE(device.paramWrap());
    env.item = &device;
    // Only the address of the local object is passed on, so it is taken back with install(nullptr)
    // at the end of the test.
    YdTreeEnv::install(&env);
    // Both conditions must hold: UI type 3 without device login gives the full panel, and so does
    // device login with UI type 2.
    const struct {
        bool deviceLogin;
        int uiType;
        bool compact;
    } cases[] = {{true, 3, true}, {true, 2, false}, {false, 3, false}};
    for (const auto &c : cases) {
        setDeviceLoginMode(c.deviceLogin);
        device.paramWrap()->uiType = c.uiType;
        // The panel has no parent that would delete it, so the unique_ptr does so at the end of
        // each pass.
        std::unique_ptr<Widget_Playback_SearchConfig> p(createSearchConfig(nullptr));
        // qobject_cast gives null for any other class, so this check and the next one together
        // show that exactly one of the two panels was made.
        EXPECT_EQ(qobject_cast<Widget_Playback_Optionl *>(p.get()) != nullptr, c.compact)
            << c.deviceLogin << " " << c.uiType;
        EXPECT_EQ(qobject_cast<Widget_Playback_Option *>(p.get()) != nullptr, !c.compact);
    }
    // The device's kind and flags reach the compact list.
    setDeviceLoginMode(true);
    device.paramWrap()->uiType = 3;
    device.paramWrap()->deviceKind = 4;
    device.paramWrap()->lowTypeGroupFlag = true;
    std::unique_ptr<Widget_Playback_SearchConfig> p(createSearchConfig(nullptr));
    auto *compact = qobject_cast<Widget_Playback_Optionl *>(p.get());
    ASSERT_TRUE(compact);
    // The list 1, 3 is the one for kind 4 with the low type group. A plain kind 4 would show six
    // codes, so both values must have come from the device.
    EXPECT_EQ(compact->listedCodes(), (QList<int>{1, 3}));
    YdTreeEnv::install(nullptr);
}

} // namespace

namespace {

TEST_F(SearchPanelTest, Screenshots)
{
    const QString dir = yd::test::binDir() + QStringLiteral("/../screenshots/playback");
    QDir().mkpath(dir);
    Widget_Playback_Option full;
    full.setPageMode(0);
    full.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&full));
    EXPECT_TRUE(full.grab().save(dir + QStringLiteral("/searchoptions.png")));
    // Kind 6 with an alarm input makes the pictured list longer than that of a camera without
    // inputs.
    CompactPanelDevice d;
    d.deviceKind = 6;
    d.alarmInputFlag = true;
    Widget_Playback_Optionl compact(d);
    compact.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&compact));
    EXPECT_TRUE(compact.grab().save(dir + QStringLiteral("/searchoptions_compact.png")));
    // Every shown label carries its text.
    for (QWidget *panel : {static_cast<QWidget *>(&full), static_cast<QWidget *>(&compact)})
        for (QLabel *l : panel->findChildren<QLabel *>())
            if (l->isVisible() && l->pixmap(Qt::ReturnByValue).isNull() && !l->movie()) {
                // Labels that show a picture or an animation are left out, as they need no text.
                // Hidden ones are skipped too, so both panels must still be shown here.
                EXPECT_FALSE(l->text().isEmpty()) << l->objectName().toStdString();
            }
}

} // namespace

namespace {

// The sub-stream choice comes back once a logged-in device allowed
// sub-stream playback (its login reply read by the capability model).
TEST_F(SearchPanelTest, ADeviceAllowingSubStreamPlaybackBringsTheChoiceBack)
{
    // The settings are static and shared by all capability objects. They are reset before the
    // test, so that no earlier device counts, and after it, so that this one does not affect later
    // tests.
    YdDevParamWrap::settings() = YdCapabilitySettings();
    Widget_Playback_Option p;
    p.setStreamTypeHidden(true);
    p.updateSubStreamChoice();
    // Without this check the test would also pass if the button had never been hidden.
    ASSERT_TRUE(p.subStreamButton()->isHidden());
    YdDevParamWrap device;
    // The test does not set subStreamPlaybackAvailable itself; reading this reply has to make the
    // sub stream available. The panel built earlier picks that up at its next update and need not
    // be created again.
    device.init(3, QJsonObject{{"ChannelNum", 1}, {"PageControl", 0x800}}, 0, false);
    p.updateSubStreamChoice();
    EXPECT_FALSE(p.subStreamButton()->isHidden());
    YdDevParamWrap::settings() = YdCapabilitySettings();
}

} // namespace
