// Switch control, filter rows and the record-type filter with its result
// forms and mask round trips.
#include "test_env.h"

#include "ydrecordtypewidget.h"
#include "ydswitchcontrol.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using RT = ydRecordTYpeWidget;

TEST(SwitchControl, SilentSetAndClicks)
{
    TestWidgetsEnv env;
    YdSwitchControl sw;
    EXPECT_EQ(sw.size(), QSize(50, 25));
    QSignalSpy spy(&sw, &YdSwitchControl::checkedChanged);
    sw.setChecked(true, false);
    EXPECT_TRUE(sw.isChecked());
    EXPECT_EQ(spy.count(), 0);
    sw.setChecked(true, true);
    EXPECT_EQ(spy.count(), 0);
    QTest::mouseClick(&sw, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    sw.setChecked(true, true);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(1).at(0).toBool());
}

TEST(FilterRow, ClickOnAPlainRowChecksIt)
{
    TestWidgetsEnv env;
    Widget_Playback_CheckBox row;
    row.setItem(QStringLiteral("Motion"), Qt::yellow, false);
    row.show();
    QSignalSpy checked(&row, &Widget_Playback_CheckBox::checked);
    QSignalSpy all(&row, &Widget_Playback_CheckBox::checkAll);
    QTest::mouseClick(row.label(), Qt::LeftButton);
    EXPECT_TRUE(row.isChecked());
    ASSERT_EQ(checked.count(), 1);
    EXPECT_TRUE(checked.at(0).at(0).toBool());
    EXPECT_EQ(all.count(), 0);
    QTest::mouseClick(row.checkBox(), Qt::LeftButton);
    EXPECT_FALSE(row.isChecked());
    EXPECT_FALSE(checked.at(1).at(0).toBool());
}

TEST(FilterRow, PartialSelectAllRowBecomesCheckedThenUnchecked)
{
    TestWidgetsEnv env;
    Widget_Playback_CheckBox row;
    row.setItem(QStringLiteral("All"), Qt::green, true);
    row.show();
    row.setCheckState(Qt::PartiallyChecked);
    EXPECT_FALSE(row.isChecked());
    QSignalSpy all(&row, &Widget_Playback_CheckBox::checkAll);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(120, 12));
    EXPECT_EQ(row.checkState(), Qt::Checked);
    QTest::mouseClick(row.checkBox(), Qt::LeftButton);
    EXPECT_EQ(row.checkState(), Qt::Unchecked);
    ASSERT_EQ(all.count(), 2);
    EXPECT_TRUE(all.at(0).at(0).toBool());
    EXPECT_FALSE(all.at(1).at(0).toBool());
    // A click on the check box of an unchecked row never leaves it partial.
    QTest::mouseClick(row.checkBox(), Qt::LeftButton);
    EXPECT_EQ(row.checkState(), Qt::Checked);
}

TEST(FilterRow, HiddenRowStaysWithdrawnWhenItsParentReappears)
{
    TestWidgetsEnv env;
    QWidget parent;
    auto *row = new Widget_Playback_CheckBox(&parent);
    parent.show();
    row->setVisible(false);
    parent.hide();
    parent.show();
    EXPECT_FALSE(row->isShown());
    row->setCompact(true);
    EXPECT_FALSE(row->checkBox()->isVisibleTo(row));
    EXPECT_EQ(row->swatch()->size(), QSize(16, 16));
}

// ---- record-type filter ----

const QList<int> kAllCodesInOrder = {400, 100, 0, 7, 19, 23, 11, 10, 18, 1, 21, 200, 12, 5, 6, 8, 20, 22, 14,
                                     43, 44, 45, 9, 42, 16, 36, 37, 38, 39, 46, 47};

TEST(RecordTypeFilter, NewWidgetSelectsEverything)
{
    TestWidgetsEnv env;
    RT w;
    EXPECT_EQ(w.checkedRecordTypes(), kAllCodesInOrder);
    ASSERT_EQ(w.recordTypeNames().size(), 1u);
    EXPECT_EQ(w.recordTypeNames()[0].asString(), "all");
    EXPECT_EQ(w.recordTypeMask(false), 0xFFFFFFFFu);
    EXPECT_EQ(w.recordTypeMask(true), 0xFFFFFFFFu);
    EXPECT_EQ(w.aiTypeFlags()[0].asInt(), -1);
    const RT::TypeBits bits = w.recordTypeBits();
    EXPECT_EQ(bits.high, 0u);
    EXPECT_EQ(bits.low >> 48, 0u);
    for (int code : kAllCodesInOrder.mid(1)) {
        const int bit = code == 100 ? 41 : code == 200 ? 40 : code;
        EXPECT_TRUE(bits.low & (quint64(1) << bit)) << code;
    }
    EXPECT_EQ(w.head(RT::AllHead)->checkState(), Qt::Checked);
    EXPECT_EQ(w.alarmGrid()->count(), 6);
}

TEST(RecordTypeFilter, WithoutTheAllTypeEverythingIsListedOneByOne)
{
    TestWidgetsEnv env;
    env.flags.noAllRecordType = true;
    RT w;
    EXPECT_EQ(w.checkedRecordTypes(), kAllCodesInOrder.mid(1));
    EXPECT_EQ(w.recordTypeNames().size(), 30u);
    EXPECT_EQ(w.recordTypeNames()[0].asString(), "nor");
    EXPECT_EQ(w.recordTypeNames()[29].asString(), "exit");
    EXPECT_EQ(w.aiTypeFlags()[0].asInt(), 0x11F);
    // Every standard bit but the four no kind uses.
    EXPECT_EQ(w.recordTypeMask(false), ~(0x20u | 0x400u | 0x8000u | 0x80000u));
}

TEST(RecordTypeFilter, OneSmartBoxMakesTheHeadsPartial)
{
    TestWidgetsEnv env;
    RT w;
    w.show();
    QTest::mouseClick(w.box(RT::LPD)->label(), Qt::LeftButton);
    EXPECT_FALSE(w.box(RT::LPD)->isChecked());
    EXPECT_EQ(w.head(RT::SmartHead)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(w.head(RT::AllHead)->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(w.checkedRecordTypes().contains(21));
    EXPECT_FALSE(w.checkedRecordTypes().contains(400));
    EXPECT_EQ(w.recordTypeMask(false) & 0x2000000u, 0u);
    QTest::mouseClick(w.box(RT::LPD)->label(), Qt::LeftButton);
    EXPECT_EQ(w.head(RT::SmartHead)->checkState(), Qt::Checked);
    EXPECT_EQ(w.head(RT::AllHead)->checkState(), Qt::Checked);
}

TEST(RecordTypeFilter, ClickingThePartialAllHeadChecksEveryBox)
{
    TestWidgetsEnv env;
    RT w;
    w.setPageType(0);
    w.show();
    QTest::mouseClick(w.box(RT::IO)->label(), Qt::LeftButton);
    ASSERT_EQ(w.head(RT::AllHead)->checkState(), Qt::PartiallyChecked);
    w.box(RT::TF)->setChecked(false); // not offered after the page type
    QTest::mouseClick(w.head(RT::AllHead)->label(), Qt::LeftButton);
    for (int i = 0; i < RT::BoxCount; ++i)
        EXPECT_TRUE(w.box(RT::Box(i))->isChecked()) << i;
    QTest::mouseClick(w.head(RT::AllHead)->label(), Qt::LeftButton);
    for (int i = 0; i < RT::BoxCount; ++i)
        EXPECT_FALSE(w.box(RT::Box(i))->isChecked()) << i;
    EXPECT_TRUE(w.checkedRecordTypes().isEmpty());
    EXPECT_EQ(w.recordTypeMask(false), 0u);
}

TEST(RecordTypeFilter, GroupHeadChecksItsGroup)
{
    TestWidgetsEnv env;
    RT w;
    w.show();
    QTest::mouseClick(w.head(RT::AlarmHead)->label(), Qt::LeftButton);
    for (RT::Box b : {RT::Motion, RT::IO, RT::PIR, RT::ANR, RT::Sensor, RT::Netbreak})
        EXPECT_FALSE(w.box(b)->isChecked());
    EXPECT_TRUE(w.box(RT::FD)->isChecked());
    EXPECT_EQ(w.head(RT::AllHead)->checkState(), Qt::PartiallyChecked);
    const quint32 mask = w.recordTypeMask(false);
    EXPECT_EQ(mask & (0x2u | 0x4u | 0x8u), 0u);
    EXPECT_EQ(mask & 0x80u, 0x80u); // the smart head is checked
}

struct PageCase {
    int type;
    int alarmItems;
    int smartItems;
    int height;
};

void PrintTo(const PageCase &c, std::ostream *os)
{
    *os << "type" << c.type;
}

class RecordTypePages : public ::testing::TestWithParam<PageCase> {};

TEST_P(RecordTypePages, PageTypeChoosesTheOfferAndTheHeight)
{
    TestWidgetsEnv env;
    const PageCase c = GetParam();
    RT w;
    w.setPageType(c.type);
    EXPECT_EQ(w.alarmGrid()->count(), c.alarmItems);
    EXPECT_EQ(w.smartGrid()->count(), c.smartItems);
    EXPECT_EQ(w.preferredHeight(), c.height);
    EXPECT_FALSE(w.box(RT::Sensor)->isShown());
    EXPECT_FALSE(w.box(RT::Person)->isShown());
}

INSTANTIATE_TEST_SUITE_P(Types, RecordTypePages,
                         ::testing::Values(PageCase{0, 5, 18, 252 + 50 + 50 + 40 * (2 + 6)},
                                           PageCase{1, 3, 18, 252 + 50 + 50 + 40 * (1 + 6)},
                                           PageCase{2, 3, 0, 252 + 50 + 40 * 1}));

TEST(RecordTypeFilter, PageTypeTwoDropsTheSmartGroup)
{
    TestWidgetsEnv env;
    RT w;
    w.setPageType(2);
    EXPECT_FALSE(w.head(RT::SmartHead)->isShown());
    EXPECT_TRUE(w.hasSmartSelection()); // the head's last state
    EXPECT_EQ(w.aiTypeFlags()[0].asInt(), 0x7FFFF);
    EXPECT_EQ(w.recordTypeMask(false), 0x7FFFFu);
    EXPECT_FALSE(w.checkedRecordTypes().contains(21)); // LPD no longer offered
}

TEST(RecordTypeFilter, ClosingReportsTheMask)
{
    TestWidgetsEnv env;
    RT w;
    makePopupWindow(&w);
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::Popup));
    QSignalSpy closed(&w, &RT::pageClose);
    QSignalSpy change(&w, &RT::chkChange);
    w.show();
    w.close();
    EXPECT_EQ(closed.count(), 1);
    ASSERT_EQ(change.count(), 1);
    EXPECT_EQ(change.at(0).at(0).toUInt(), 0xFFFFFFFFu);
    EXPECT_FALSE(change.at(0).at(1).toBool());
}

TEST(RecordTypeFilter, SpecialMasksGoThroughTheAllHead)
{
    TestWidgetsEnv env;
    RT w;
    w.setRecordTypeMask(0, false);
    for (int i = 0; i < RT::BoxCount; ++i)
        EXPECT_FALSE(w.box(RT::Box(i))->isChecked());
    EXPECT_EQ(w.head(RT::AllHead)->checkState(), Qt::Unchecked);
    w.setRecordTypeMask(0xFFFFFFFF, true);
    for (int i = 0; i < RT::BoxCount; ++i)
        EXPECT_TRUE(w.box(RT::Box(i))->isChecked());
}

// The AVD box used to be read one bit below the bit it writes, so a mask
// holding only AVD decoded to nothing.
TEST(RecordTypeFilter, AvdMaskDecodesToTheAvdBox)
{
    TestWidgetsEnv env;
    RT w;
    w.setRecordTypeMask(0, false); // the boxes a mask does not decode stay unchecked
    w.setRecordTypeMask(0x40, false);
    EXPECT_TRUE(w.box(RT::AVD)->isChecked());
    EXPECT_EQ(w.recordTypeMask(false), 0x40u);
    w.setRecordTypeMask(0x20, true);
    EXPECT_TRUE(w.box(RT::AVD)->isChecked());
    EXPECT_EQ(w.recordTypeMask(true), 0x20u);
}

// Video tampering used to be read from its standard bit in the alternative
// layout too.
TEST(RecordTypeFilter, VideoTamperingDecodesFromItsAlternativeBit)
{
    TestWidgetsEnv env;
    RT w;
    w.setRecordTypeMask(0x800000, true);
    EXPECT_TRUE(w.box(RT::VideoTampering)->isChecked());
    w.setRecordTypeMask(0x100000, true);
    EXPECT_FALSE(w.box(RT::VideoTampering)->isChecked());
}

// The alternative layout's alarm head stands for every alarm kind on the
// devices: its mask sets every bit, so it does not decode to single boxes.
TEST(RecordTypeFilter, AlternativeAlarmHeadMaskIsKeptForTheDevices)
{
    TestWidgetsEnv env;
    RT w;
    w.setRecordTypeMask(0, false);
    for (RT::Box b : {RT::Motion, RT::IO, RT::PIR, RT::ANR, RT::Sensor, RT::Netbreak})
        w.box(b)->setChecked(true);
    w.UpdateAlarmCheckBox(true);
    EXPECT_EQ(w.head(RT::AlarmHead)->checkState(), Qt::Checked);
    EXPECT_EQ(w.recordTypeMask(true) & 0xFFFFFFFEu, 0xFFFFFFFEu);
    EXPECT_EQ(w.recordTypeMask(false), 0x4u | 0x8u | 0x10000u | 0x8000000u | 0x100u | 0x800u | 0x2u);
}

QSet<int> checkedBoxes(const RT &w)
{
    QSet<int> out;
    for (int i = 0; i < RT::BoxCount; ++i)
        if (w.box(RT::Box(i))->isChecked())
            out.insert(i);
    return out;
}

void choose(RT &w, const QSet<int> &boxes)
{
    for (int i = 0; i < RT::BoxCount; ++i)
        w.box(RT::Box(i))->setChecked(boxes.contains(i));
    w.UpdateNormalCheckBox(true);
    w.UpdateAlarmCheckBox(true);
    w.UpdateSmartCheckBox(true);
}

class RecordTypeRoundTrip : public ::testing::TestWithParam<bool> {};

// The local playback page hands the widget's own mask back to it: boxes ->
// mask -> boxes gives back the same boxes (person, FD and sensor included)
// and the same mask, whatever the decoded boxes held in between.
TEST_P(RecordTypeRoundTrip, SelectionsSurviveEncodeAndDecode)
{
    TestWidgetsEnv env;
    const bool alternative = GetParam();
    QList<QSet<int>> selections;
    for (int i = 0; i < RT::BoxCount; ++i)
        selections << QSet<int>{i};
    selections << QSet<int>{RT::HD, RT::Person} << QSet<int>{RT::HD} << QSet<int>{RT::Person, RT::FD}
               << QSet<int>{RT::Sensor, RT::FD} << QSet<int>{RT::Person, RT::Sensor, RT::Motion};
    QRandomGenerator rng(20241216);
    for (int n = 0; n < 200; ++n) {
        QSet<int> s;
        for (int i = 0; i < RT::BoxCount; ++i)
            if (rng.bounded(3) == 0)
                s.insert(i);
        selections << s;
    }
    int skipped = 0;
    for (const QSet<int> &s : qAsConst(selections)) {
        RT w;
        choose(w, s);
        if (alternative && w.head(RT::AlarmHead)->checkState() == Qt::Checked) {
            ++skipped; // the all-alarms mask of the devices, see above
            continue;
        }
        // FD and sensor share their alternative bit: sensor alone reads back
        // as FD as well.
        QSet<int> expected = s;
        if (alternative && s.contains(RT::Sensor))
            expected.insert(RT::FD);
        const quint32 mask = w.recordTypeMask(alternative);
        if (mask == 0)
            continue; // only boxes without a bit: 0 decodes as "none at all"
        // Scramble what the mask decodes; what it does not decode stays.
        for (RT::Box b : {RT::Motion, RT::HD, RT::FD, RT::AVD, RT::Normal, RT::Netbreak})
            w.box(b)->setChecked(!w.box(b)->isChecked());
        w.setRecordTypeMask(mask, alternative);
        EXPECT_EQ(checkedBoxes(w), expected) << std::hex << mask;
        EXPECT_EQ(w.recordTypeMask(alternative), mask) << std::hex << mask;
    }
    EXPECT_LT(skipped, selections.size() / 4);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RecordTypeRoundTrip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "alternative" : "standard");
                         });

// Decoding reads only the boxes it lists; person (whose bit HD's mask
// carries), sensor and, without the customer flag, TF to TM keep their state.
TEST(RecordTypeFilter, DecodingLeavesUnlistedBoxesAsTheyAre)
{
    TestWidgetsEnv env;
    struct {
        const char *name;
        QList<RT::Box> before;
        quint32 mask;
        bool alternative;
        bool extraSmartTypes;
        QList<RT::Box> after;
    } cases[] = {
        {"HD keeps person checked", {RT::Person, RT::Motion}, 0x201000, false, false, {RT::HD, RT::Person}},
        {"person bit alone checks nothing", {}, 0x200000, false, false, {}},
        {"person bit alone, alternative", {}, 0x200000, true, false, {}},
        {"sensor bit does not check sensor", {}, 0x100, false, false, {}},
        {"shared FD/sensor bit checks FD only", {RT::Sensor}, 0x100, true, false, {RT::FD, RT::Sensor}},
        {"TF kept without the flag", {RT::TF}, 0x20000000, false, false, {RT::TF}},
        {"TF and TP decoded with the flag", {RT::TF}, 0x20000000, false, true, {RT::TP}},
        {"TM decoded with the flag", {}, 0x80000000, true, true, {RT::TM}},
        {"intrusion has no bit", {RT::Intrusion}, 0x4, false, true, {RT::Intrusion, RT::Motion}},
    };
    for (const auto &c : cases) {
        env.flags.extraSmartTypes = c.extraSmartTypes;
        RT w;
        choose(w, {});
        for (RT::Box b : c.before)
            w.box(b)->setChecked(true);
        w.setRecordTypeMask(c.mask, c.alternative);
        QSet<int> expected;
        for (RT::Box b : c.after)
            expected.insert(b);
        EXPECT_EQ(checkedBoxes(w), expected) << c.name;
    }
}

// The local playback search lists person (code 16) beside HD after its mask
// came back from the drop-down.
TEST(RecordTypeFilter, PersonSurvivesTheDropDownMaskWithHd)
{
    TestWidgetsEnv env;
    RT w;
    w.box(RT::Motion)->setChecked(false);
    w.UpdateAlarmCheckBox(true);
    w.setRecordTypeMask(w.recordTypeMask(false), false);
    const QList<int> codes = w.checkedRecordTypes();
    EXPECT_TRUE(codes.contains(16));
    EXPECT_TRUE(codes.contains(10));
    EXPECT_TRUE(codes.contains(18));
    EXPECT_TRUE(codes.contains(42)); // sensor
    EXPECT_FALSE(codes.contains(0));
}

// Mask -> boxes -> mask gives back the mask for every mask made of box bits.
TEST(RecordTypeFilter, MasksMadeOfBoxBitsSurviveDecodeAndEncode)
{
    TestWidgetsEnv env;
    // The bits of the decoded boxes (without the customer's TF to TM).
    const quint32 standardBits[] = {0x40000, 0x1,     0x4,       0x8,      0x10000,   0x8000000, 0x800,
                                    0x200,   0x10,    0x4000,    0x40,     0x2000000, 0x2000,    0x800000,
                                    0x4000000, 0x1000000, 0x100000, 0x20000, 0x400000};
    QRandomGenerator rng(7);
    for (int n = 0; n < 200; ++n) {
        quint32 mask = 0;
        for (quint32 b : standardBits)
            if (rng.bounded(2))
                mask |= b;
        if (rng.bounded(2))
            mask |= 0x201000; // HD carries the person bit as well
        RT w;
        choose(w, {});
        w.setRecordTypeMask(mask, false);
        // Head bits come back exactly when their group is complete.
        quint32 expected = mask;
        if (w.head(RT::AlarmHead)->checkState() == Qt::Checked)
            expected |= 0x2;
        if (w.head(RT::SmartHead)->checkState() == Qt::Checked)
            expected |= 0x80;
        if (w.head(RT::AllHead)->checkState() == Qt::Checked)
            expected = 0xFFFFFFFF;
        EXPECT_EQ(w.recordTypeMask(false), expected) << std::hex << mask;
    }
}

} // namespace
