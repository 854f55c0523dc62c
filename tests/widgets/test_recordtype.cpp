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

QSet<int> checkedDecodableBoxes(const RT &w, bool alternative)
{
    QSet<int> out;
    for (int i = 0; i < RT::BoxCount; ++i) {
        const RT::Box b = RT::Box(i);
        // Boxes without a bit, and the boxes that share one with another.
        const bool noBit = b >= RT::Intrusion || (!alternative && b == RT::Person)
            || (alternative && (b == RT::Sensor || b == RT::FD));
        if (!noBit && w.box(b)->isChecked())
            out.insert(i);
    }
    return out;
}

void choose(RT &w, const QSet<int> &boxes)
{
    w.setRecordTypeMask(0, false);
    for (int i : boxes)
        w.box(RT::Box(i))->setChecked(true);
    w.UpdateNormalCheckBox(true);
    w.UpdateAlarmCheckBox(true);
    w.UpdateSmartCheckBox(true);
}

class RecordTypeRoundTrip : public ::testing::TestWithParam<bool> {};

// Boxes -> mask -> boxes -> mask gives back the same boxes and the same mask.
TEST_P(RecordTypeRoundTrip, SelectionsSurviveEncodeAndDecode)
{
    TestWidgetsEnv env;
    const bool alternative = GetParam();
    QList<QSet<int>> selections;
    auto ownBit = [alternative](int i) {
        return alternative ? (i != RT::Sensor && i != RT::FD) : i != RT::Person;
    };
    for (int i = 0; i < RT::Intrusion; ++i)
        if (ownBit(i))
            selections << QSet<int>{i};
    QRandomGenerator rng(20241216);
    for (int n = 0; n < 200; ++n) {
        QSet<int> s;
        for (int i = 0; i < RT::Intrusion; ++i)
            if (ownBit(i) && rng.bounded(3) == 0)
                s.insert(i);
        selections << s;
    }
    int skipped = 0;
    for (const QSet<int> &s : qAsConst(selections)) {
        RT source;
        choose(source, s);
        if (alternative && source.head(RT::AlarmHead)->checkState() == Qt::Checked) {
            ++skipped; // the all-alarms mask of the devices, see above
            continue;
        }
        const quint32 mask = source.recordTypeMask(alternative);
        RT target;
        target.setRecordTypeMask(mask, alternative);
        EXPECT_EQ(checkedDecodableBoxes(target, alternative), checkedDecodableBoxes(source, alternative))
            << std::hex << mask;
        EXPECT_EQ(target.recordTypeMask(alternative), mask) << std::hex << mask;
    }
    EXPECT_LT(skipped, selections.size() / 4);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RecordTypeRoundTrip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "alternative" : "standard");
                         });

// Boxes that share a bit decode together and still give the same mask back.
TEST(RecordTypeFilter, SharedBitsDecodeToTheSameMask)
{
    TestWidgetsEnv env;
    struct {
        quint32 mask;
        bool alternative;
        QList<RT::Box> checked;
    } cases[] = {{0x201000, false, {RT::HD}},
                 {0x200000, false, {RT::Person}},
                 {0x200000, true, {RT::Person}},
                 {0x100, true, {RT::FD, RT::Sensor}},
                 {0x100, false, {RT::Sensor}}};
    for (const auto &c : cases) {
        RT w;
        w.setRecordTypeMask(c.mask, c.alternative);
        for (int i = RT::Motion; i < RT::Intrusion; ++i)
            EXPECT_EQ(w.box(RT::Box(i))->isChecked(), c.checked.contains(RT::Box(i))) << i << " " << c.mask;
        EXPECT_EQ(w.recordTypeMask(c.alternative), c.mask);
    }
}

// Mask -> boxes -> mask gives back the mask for every mask made of box bits.
TEST(RecordTypeFilter, MasksMadeOfBoxBitsSurviveDecodeAndEncode)
{
    TestWidgetsEnv env;
    const quint32 standardBits[] = {0x40000, 0x1, 0x4, 0x8, 0x10000, 0x8000000, 0x100, 0x800, 0x200, 0x10,
                                    0x4000, 0x40, 0x2000000, 0x2000, 0x800000, 0x4000000, 0x1000000, 0x100000,
                                    0x20000, 0x400000, 0x10000000, 0x20000000, 0x40000000};
    QRandomGenerator rng(7);
    for (int n = 0; n < 200; ++n) {
        quint32 mask = 0;
        for (quint32 b : standardBits)
            if (rng.bounded(2))
                mask |= b;
        if (rng.bounded(2))
            mask |= 0x201000; // HD carries the person bit as well
        RT w;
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
