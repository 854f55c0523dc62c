// The crowd-control set-up's parts on their own: the rule geometry, the
// channel and group models with their keys and shown texts, the alarm
// linkage dialog and the advertising picture list driven by mouse events.
#include "crafted_png.h"

#include "ydfiledialog.h"
#include "crowdsetup_support.h"

#include "crossgeometry.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "ydcombobox.h"
#include "ydscenealarmwidget.h"
#include "ydsceneccountwidget.h"
#include "ydscenechannelmodel.h"
#include "ydscenedelegates.h"
#include "ydsceneimagewidget.h"
#include "ydscenesetup.h"
#include "ydscenepopupwidget.h"

#include <gtest/gtest.h>

#include <memory>

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QImage>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <functional>

using namespace crowdsetup;
using namespace crowdsetuptest;
using crossgeometry::fromLineFrame;
using crossgeometry::isConvexQuadrilateral;
using crossgeometry::isPointInQuad;
using crossgeometry::rotateAround;
using crossgeometry::toLineFrame;

namespace {

// ------------------------------------------------------------- geometry

TEST(CrowdRuleGeometry, ConvexityOfTheArea)
{
    // The corners are listed in walking order, and that order is part of the input: the bow tie
    // has the very corners of the square and differs only in the sequence. In the concave case the
    // turn at (100, 0) has cross product 3000 and the one at (30, 30) has -4000, so the sign
    // flips. A turn of 0, as with three points on a line, also counts as not convex.
    const struct {
        const char *name;
        QPoint p[4];
        bool convex;
    } cases[] = {
        {"square", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true},
        {"square the other way round", {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, true},
        {"tilted rectangle", {{50, 0}, {100, 50}, {50, 100}, {0, 50}}, true},
        {"concave (one corner pushed in)", {{0, 0}, {100, 0}, {30, 30}, {0, 100}}, false},
        {"self-intersecting bow tie", {{0, 0}, {100, 100}, {100, 0}, {0, 100}}, false},
        {"three points on a line", {{0, 0}, {50, 0}, {100, 0}, {0, 100}}, false},
        {"all zero (the removed area)", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, false},
        {"vertical diagonal", {{50, 0}, {100, 50}, {50, 100}, {10, 50}}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isConvexQuadrilateral(c.p[0], c.p[1], c.p[2], c.p[3]), c.convex) << c.name;
}

// toLineFrame takes a point of the plane to coordinates whose origin is the middle of the line
// p1-p2, x running along the line and y across it, and fromLineFrame is its inverse. Both work in
// whole numbers, so the test allows a few units of rounding instead of asking for equality.
TEST(CrowdRuleGeometry, LineFrameRunsAlongAndAcrossTheLineAndBack)
{
    // The two horizontal lines differ in drawing direction alone, so a result that depends on
    // which end comes first shows up between them. The vertical line has no finite slope, and the
    // rising and falling ones give both signs of slope.
    const struct {
        const char *name;
        QPoint p1, p2;
    } lines[] = {{"horizontal", {1000, 5000}, {7000, 5000}}, {"horizontal drawn backwards", {7000, 5000}, {1000, 5000}},
                 {"vertical", {4000, 1000}, {4000, 9000}},   {"rising", {1000, 8000}, {6000, 3000}},
                 {"falling", {2000, 2000}, {8000, 6000}}};
    for (const auto &l : lines) {
        SCOPED_TRACE(l.name);
        // For these lines the integer halving is exact, for example (1000 + 6000) / 2 = 3500 and
        // (8000 + 3000) / 2 = 5500 for the rising one. The tolerances below therefore cover the
        // rounding of the tested functions and not an error in this midpoint.
        const QPoint m((l.p1.x() + l.p2.x()) / 2, (l.p1.y() + l.p2.y()) / 2);
        // The ends lie on the line's axis, at half its length from the middle.
        const double half = std::hypot(l.p1.x() - l.p2.x(), l.p1.y() - l.p2.y()) / 2;
        // The absolute value leaves open which end gets the positive x. For the rising line the
        // length is about 7071, so both ends must lie about 3535.5 from the middle and within 2 of
        // the axis.
        for (QPoint end : {l.p1, l.p2}) {
            const QPoint q = toLineFrame(l.p1, l.p2, end);
            EXPECT_LE(std::abs(q.y()), 2);
            EXPECT_NEAR(std::abs(q.x()), half, 2.0);
        }
        EXPECT_LE(toLineFrame(l.p1, l.p2, m).manhattanLength(), 2);
        // Any point comes back where it was, within the truncation.
        for (QPoint q : {QPoint(300, 75), QPoint(-300, 75), QPoint(-300, -75), QPoint(300, -75)}) {
            // The point goes from the line frame to the plane and back, so it is rounded twice.
            // The limit of 3 applies to the x and y errors added together.
            const QPoint back = toLineFrame(l.p1, l.p2, fromLineFrame(l.p1, l.p2, q));
            EXPECT_LE((back - q).manhattanLength(), 3) << q.x() << "," << q.y();
            // Across the line by 75 either way: 75 from the axis.
            const QPoint onPlane = fromLineFrame(l.p1, l.p2, q);
            // The cross product of the line's direction with the vector from p1 to the point,
            // divided by the line's length (2 * half), is the point's distance from the line. For
            // the first horizontal line this is 6000 * 75 / 6000 = 75. It checks fromLineFrame
            // without relying on toLineFrame, as two matching errors would cancel in the round
            // trip above.
            const double cross = std::abs(double(l.p2.x() - l.p1.x()) * (onPlane.y() - l.p1.y()) -
                                          double(l.p2.y() - l.p1.y()) * (onPlane.x() - l.p1.x())) /
                                 (2 * half);
            EXPECT_NEAR(cross, 75, 2.5);
        }
    }
}

// The left edge belongs to the quadrilateral and the right edge does not: at y = 50, x = 10 is
// inside and x = 110 is outside, while (109, 109) just short of the corner is inside again. Code
// that hit-tests areas must expect this half-open behaviour.
TEST(CrowdRuleGeometry, PointInQuadCountsEdgesOfTheSquareAsInsideOrNot)
{
    const QPoint q[4] = {{10, 10}, {110, 10}, {110, 110}, {10, 110}};
    const struct {
        QPoint p;
        bool inside;
    } cases[] = {{{50, 50}, true}, {{0, 50}, false}, {{120, 50}, false}, {{50, 0}, false}, {{50, 120}, false},
                 {{10, 50}, true}, {{110, 50}, false}, {{109, 109}, true}};
    for (const auto &c : cases)
        EXPECT_EQ(isPointInQuad(c.p, q[0], q[1], q[2], q[3]), c.inside) << c.p.x() << "," << c.p.y();
}

// The start point lies 40 to the right of the centre. Turned by 45 degrees it should reach a y of
// about 72, by 90 degrees about 60 and by 315 degrees about 128. The tolerance of 1.5 absorbs the
// rounding to whole pixels, since 28.28 is cut to 28 on both axes.
TEST(CrowdRuleGeometry, RotationKeepsTheDistanceAndTurnsUpOnScreen)
{
    const QPoint centre(100, 100);
    for (double deg : {45.0, 90.0, 315.0}) {
        const QPoint r = rotateAround(QPoint(140, 100), centre, deg);
        EXPECT_NEAR(std::hypot(r.x() - 100, r.y() - 100), 40, 1.5) << deg;
        // A positive angle below 180 turns the point upwards (smaller y).
        if (deg < 180)
            EXPECT_LT(r.y(), 100) << deg;
        else
            EXPECT_GT(r.y(), 100) << deg;
    }
}

// setErrorText looks at the first entry of "ch_error_code". Without such an entry it returns no
// text; with an entry that names no functions it returns the general text 1061; otherwise it
// returns text 1508 followed by the names in the order of "mutual_array", joined by commas.
TEST(CrowdRuleExchange, ARefusedSetNamesTheConflictingFunctions)
{
    // The texts must be loaded before the table below is built, because the expected strings are
    // looked up while the table is initialised.
    loadTexts();
    const QJsonObject none;
    const struct {
        const char *what;
        QJsonObject reply;
        QString text;
    } cases[] = {
        {"no error list", QJsonObject{{"result", "failed"}}, QString()},
        {"an error list that is no array", QJsonObject{{"ch_error_code", QJsonObject{}}}, QString()},
        {"an empty list", QJsonObject{{"ch_error_code", QJsonArray{}}}, QString()},
        {"an empty first entry", QJsonObject{{"ch_error_code", QJsonArray{none}}}, languageText(1061)},
        {"two known names", QJsonObject{{"ch_error_code", QJsonArray{QJsonObject{{"mutual_array", QJsonArray{"PD&VD", "CC"}}}}}},
         languageText(1508) + languageText(1378) + "," + languageText(1448)},
        {"a name without a text stays", QJsonObject{{"ch_error_code", QJsonArray{QJsonObject{{"mutual_array", QJsonArray{"PID", "LCD", "XYZ"}}}}}},
         languageText(1508) + languageText(1434) + "," + languageText(1433) + ",XYZ"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ydSceneCCountWidget::setErrorText(c.reply), c.text) << c.what;
}

// ---------------------------------------------------------------- models

SectionMap rangesOf(const QStringList &keys, const QJsonObject &range = {})
{
    // Builds a range reply in the form the models take: one section per key, with the same
    // parameters in all of them. "channel_switch" is put in with an empty object, so a section has
    // at least one parameter even when the caller gives no range. A range value that is no object
    // becomes an empty object.
    SectionMap out;
    for (const QString &k : keys) {
        ParamMap m;
        m.insert("channel_switch", QVariant(QJsonObject()));
        for (auto it = range.begin(); it != range.end(); ++it)
            m.insert(it.key(), QVariant(it.value().toObject()));
        out.insert(k, m);
    }
    return out;
}

TEST(CrowdSetupModels, RowsKeepTheRecordersKeysInChannelNumberOrder)
{
    // Twelve channels are needed to tell the two orders apart: sorted as text, IP_CH10, IP_CH11
    // and IP_CH12 would come before IP_CH2.
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QString("IP_CH%1").arg(i);
    // Rows are numbered without gaps while the keys may have them: with CH1 and CH3 alone, row 1
    // is CH3. Code that goes from a row to a channel therefore has to ask rowKey and cannot add
    // one to the row.
    const struct {
        const char *name;
        QStringList keys;
        QStringList rows;
    } cases[] = {
        {"analog channels", {"CH2", "CH1", "CH3"}, {"CH1", "CH2", "CH3"}},
        {"IP channels by number, not by text", twelve, twelve},
        {"analog before IP", {"IP_CH6", "CH1", "IP_CH5", "CH4", "CH2", "CH3"}, {"CH1", "CH2", "CH3", "CH4", "IP_CH5", "IP_CH6"}},
        {"a channel left out keeps the next one's key", {"CH1", "CH3"}, {"CH1", "CH3"}},
    };
    DeviceIteminfo device(false);
    for (const auto &c : cases) {
        ydSceneChannelModel model;
        model.setCurDevice(&device);
        model.setMaps(rangesOf(c.keys), {});
        QStringList rows;
        for (int r = 0; r < model.rowCount(); ++r)
            rows << model.rowKey(r);
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

// The recorder keys a channel by the device record's name of its index, so
// the key tells the index the tiles and counts use: on a hybrid recorder the
// IP channels count on from the analog ones, and an analog and an IP channel
// of one number stay two channels.
TEST(CrowdSetupModels, ChannelIndexComesFromTheDevicesNamingOfTheKey)
{
    struct Recorder {
        int kind;      // device kind: 3 NVR, 6 DVR
        int channels;
        int analog;
    };
    // A kind of -1 means that no device is passed at all. The others give kind, channel count and
    // analog count, so hybrid has 8 - 4 = 4 IP channels and moreIp has 12 - 4 = 8. A channel count
    // of 0 stands for a recorder whose total is not known.
    const Recorder none{-1, 0, 0}, nvr{3, 4, 0}, hybrid{6, 8, 4}, moreIp{6, 12, 4}, unknownCount{6, 0, 4};
    // An IP number is read in one of two ways. If it fits among the recorder's IP channels it
    // counts from the first of them: IP_CH5 on moreIp is 4 + 5 - 1 = 8. If it is larger than their
    // number it already includes the analog channels: IP_CH5 on hybrid, which has four IP
    // channels, is 5 - 1 = 4. Without a device the index is simply the number less one.
    const struct {
        Recorder recorder;
        const char *key;
        int index;   // -1: no channel
    } cases[] = {
        {none, "CH1", 0},          {none, "IP_CH3", 2},        {none, "IP_CH12", 11},
        {none, "Group", -1},       {none, "CH0", -1},          {none, "WIFI", -1},
        {nvr, "CH3", 2},           {nvr, "IP_CH3", 2},
        {hybrid, "CH1", 0},        {hybrid, "CH4", 3},         {hybrid, "IP_CH1", 4},
        {hybrid, "IP_CH2", 5},     {hybrid, "IP_CH4", 7},      {hybrid, "CH2", 1},
        // numbered on from the analog channels, as some recorders do
        {hybrid, "IP_CH5", 4},     {hybrid, "IP_CH8", 7},
        // more IP channels than analog ones: IP_CH5 is the fifth IP channel
        {moreIp, "IP_CH5", 8},     {moreIp, "IP_CH8", 11},     {moreIp, "CH4", 3},
        {unknownCount, "IP_CH2", 5},
    };
    for (const auto &c : cases) {
        // The pointer stays null for the entries without a recorder, so those cases go through the
        // path that channelIndexOfKey takes for a null device.
        std::unique_ptr<DeviceIteminfo> device;
        if (c.recorder.kind >= 0) {
            device = std::make_unique<DeviceIteminfo>(false);
            device->m_devType = c.recorder.kind;
            device->m_channelNum = uint(c.recorder.channels);
            device->m_analogNum = c.recorder.analog;
        }
        EXPECT_EQ(channelIndexOfKey(c.key, device.get()), c.index)
            << c.key << " on kind " << c.recorder.kind << " with " << c.recorder.analog << " analog";
    }
}

// Runs channelKeyOfIndex and channelIndexOfKey against each other over the eight channels, four
// analog and four IP. Two indexes sharing a key would make one channel's settings overwrite the
// other's in a map keyed by these names.
TEST(CrowdSetupModels, EveryChannelOfAHybridRecorderHasAKeyOfItsOwn)
{
    DeviceIteminfo device(false);
    device.m_devType = 6;
    device.m_channelNum = 8;
    device.m_analogNum = 4;
    QStringList keys;
    for (int i = 0; i < 8; ++i) {
        const QString key = channelKeyOfIndex(&device, i);
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        EXPECT_EQ(channelIndexOfKey(key, &device), i) << key.toStdString();
        keys << key;
    }
    // Without a device the key is built from the index plus one, so index 2 gives CH3. A negative
    // index gives an empty key, which callers can test for.
    EXPECT_EQ(channelKeyOfIndex(nullptr, 2), "CH3");
    EXPECT_TRUE(channelKeyOfIndex(&device, -1).isEmpty());
}

// Four channels that differ in the points the tests need: CH1 is in group 0 and set up, CH2 is in
// no group and not set up, CH3 is in no group and switched on, and CH4 is in the range without
// having a configuration. A "channel_group" of -1 means no group.
class ChannelModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadTexts();
        // The list of offered outputs sits two "items" levels deep, an array type inside the
        // parameter's own object. With a flatter object the model would find no outputs to offer.
        const QJsonObject range{{"chn_alarm_out", QJsonObject{{"items", QJsonObject{{"items", QJsonArray{"Local->1", "IP_CH2->1"}}}}}}};
        SectionMap values;
        values.insert("CH1", ParamMap{{"channel_switch", false}, {"channel_group", 0}, {"chn_set_enable", true},
                                      {"chn_alarm_out", QVariantList{"Local->1"}}});
        values.insert("CH2", ParamMap{{"channel_switch", false}, {"channel_group", -1}, {"chn_set_enable", false}});
        values.insert("CH3", ParamMap{{"channel_switch", true}, {"channel_group", -1}});
        model.setCurDevice(&device);
        model.setMaps(rangesOf({"CH1", "CH2", "CH3", "CH4"}, range), values);
    }
    // Rows follow the channel order, so row 0 is CH1 and row 3 is CH4. As the tests show, column 1
    // holds the switch, column 2 the capacity, column 3 the rule button and column 4 the alarm
    // linkage.
    QModelIndex cell(int row, int column) { return model.index(row, column); }
    // Declared before the model, which is given its address in SetUp: members are destroyed in
    // reverse order, so the device outlives the model.
    DeviceIteminfo device{false};
    ydSceneChannelModel model;
};

TEST_F(ChannelModelTest, GroupMembershipDisablesTheSwitchAndEnableAllLeavesGroupedChannels)
{
    EXPECT_FALSE(cell(0, 1).data(ActiveRole).toBool());
    EXPECT_TRUE(cell(1, 1).data(ActiveRole).toBool());
    // Switching all on reaches CH2 but passes over CH1, whose switch is inactive because it
    // belongs to group 0. Switching all off then clears CH3, which the configuration had on.
    model.changeEnableStateSlot(true);
    EXPECT_FALSE(cell(0, 1).data(ValueRole).toBool());
    EXPECT_TRUE(cell(1, 1).data(ValueRole).toBool());
    model.changeEnableStateSlot(false);
    EXPECT_FALSE(cell(2, 1).data(ValueRole).toBool());

    // The member pop-up's report: checked joins group 1, unchecked leaves.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The channel is named by its shown label and not by its key, and the group by its index as
    // text. The last argument is a Qt::CheckState as a number: 2 is checked, 0 unchecked and 1
    // partially checked.
    model.setGroupChannel("1", channelLabel("CH2"), 2);
    EXPECT_EQ(model.valueMap().value("CH2").value("channel_group").toInt(), 1);
    EXPECT_FALSE(cell(1, 1).data(ActiveRole).toBool());
    // One change of membership must announce itself with one dataChanged. The spy was created
    // after the enable-all calls, so their signals are not counted here.
    EXPECT_EQ(changed.size(), 1);
    model.setGroupChannel("1", channelLabel("CH2"), 0);
    EXPECT_EQ(model.valueMap().value("CH2").value("channel_group").toInt(), -1);
    EXPECT_TRUE(cell(1, 1).data(ActiveRole).toBool());
    // A label of no channel, or another state, changes nothing.
    const SectionMap before = model.valueMap();
    model.setGroupChannel("1", channelLabel("CH9"), 2);
    model.setGroupChannel("1", channelLabel("CH2"), 1);
    EXPECT_EQ(model.valueMap(), before);
}

TEST_F(ChannelModelTest, AlarmOutputsShowTheirTextsAndGoBackInTheDevicesForm)
{
    // The shown names are translated piece by piece: "Local" becomes text 1520, and the "CH" in
    // "IP_CH2->1" becomes text 1051 while the "IP_" before it and the "2->1" after it stay.
    EXPECT_EQ(cell(0, 4).data(AllOutputsRole).toStringList(),
              QStringList({languageText(1520) + "->1", "IP_" + languageText(1051) + "2->1"}));
    EXPECT_EQ(cell(0, 4).data(SelectedOutputsRole).toStringList(), QStringList({languageText(1520) + "->1"}));
    EXPECT_TRUE(model.setData(cell(0, 4), cell(0, 4).data(AllOutputsRole), SelectedOutputsRole));
    EXPECT_EQ(model.valueMap().value("CH1").value("chn_alarm_out").toStringList(), QStringList({"Local->1", "IP_CH2->1"}));
    // One cell carries three parameters, told apart by role: the outputs under
    // SelectedOutputsRole, the buzzer time under ValueRole and the latch time under LatchRole.
    // Writing under the wrong role changes another setting of the same channel.
    EXPECT_TRUE(model.setData(cell(0, 4), "20", ValueRole));
    EXPECT_TRUE(model.setData(cell(0, 4), "40", LatchRole));
    EXPECT_EQ(model.valueMap().value("CH1").value("chn_buzzer").toString(), "20");
    EXPECT_EQ(model.valueMap().value("CH1").value("chn_latch_time").toString(), "40");
    // The rule and alarm buttons follow "chn_set_enable".
    EXPECT_TRUE(cell(0, 3).data(ActiveRole).toBool());
    EXPECT_FALSE(cell(1, 4).data(ActiveRole).toBool());
}

TEST_F(ChannelModelTest, RefusesEditsWithoutADeviceOrForARowTheConfigurationLacks)
{
    // CH4 is in the range but not in the configuration.
    EXPECT_FALSE(model.setData(cell(3, 2), 12, ValueRole));
    // The refusal must also leave the map without a new key. An empty CH4 entry created by a mere
    // lookup would make the channel look configured.
    EXPECT_FALSE(model.valueMap().contains("CH4"));
    model.changeqspin(3, 12);
    EXPECT_FALSE(model.valueMap().contains("CH4"));
    model.changeqspin(1, 12);
    EXPECT_EQ(model.valueMap().value("CH2").value("channel_capacity").toInt(), 12);
    EXPECT_FALSE(model.setData(cell(1, 0), "x", ValueRole));
    // Taking the device away keeps the rows and the stored values but makes the cells return
    // invalid data and refuse edits. The capacity therefore stays at 12 and does not become 30.
    model.setCurDevice(nullptr);
    EXPECT_EQ(model.rowCount(), 4);
    for (int c = 0; c < 5; ++c)
        for (int role : {int(Qt::DisplayRole), int(ActiveRole), int(ValueRole)})
            EXPECT_FALSE(cell(1, c).data(role).isValid()) << c << " " << role;
    EXPECT_FALSE(model.setData(cell(1, 2), 30, ValueRole));
    EXPECT_EQ(model.valueMap().value("CH2").value("channel_capacity").toInt(), 12);
}

TEST(CrowdSetupModels, GroupTypesShowTheirTextsAndTheMenuChangesOnlyGroupsOfferingIt)
{
    loadTexts();
    ydSceneGroupModel model;
    SectionMap ranges, values;
    // Wraps a list of type names in the form of a group's range, with "items" directly under
    // "alarm_type". The alarm outputs have one more level.
    const auto types = [](QJsonArray items) { return ParamMap{{"alarm_type", QVariant(QJsonObject{{"items", items}})}}; };
    ranges.insert("Group1", types({"Person", "Vehicle", "Non-motorized Vehicle"}));
    ranges.insert("Group2", types({"Person", "Motion"}));
    ranges.insert("Group3", types({"Person"}));
    values.insert("Group1", ParamMap{{"alarm_type", "Person"}});
    values.insert("Group2", ParamMap{{"alarm_type", "Motion"}});
    values.insert("Group3", ParamMap{{"alarm_type", "Crowd"}});
    model.setMaps(ranges, values);
    EXPECT_EQ(model.index(0, 6).data(ActiveRole).toStringList(),
              QStringList({languageText(1381), languageText(917), languageText(2190)}));
    EXPECT_EQ(model.index(1, 6).data(ValueRole).toString(), languageText(2059));
    // A type without a text of its own shows as it is.
    EXPECT_EQ(model.index(2, 6).data(ValueRole).toString(), "Crowd");
    // The menu's choice is applied to the groups whose range lists it. Group1 offers Vehicle and
    // changes; Group2 offers Person and Motion, Group3 offers Person alone, so both keep their
    // type, even Group3's Crowd, which its own range does not list.
    model.changeTypeSlot("Vehicle");
    EXPECT_EQ(model.valueMap().value("Group1").value("alarm_type").toString(), "Vehicle");
    EXPECT_EQ(model.valueMap().value("Group2").value("alarm_type").toString(), "Motion");
    EXPECT_EQ(model.valueMap().value("Group3").value("alarm_type").toString(), "Crowd");
    // The combo box hands over the text as shown, and the model has to store the recorder's name
    // for it: text 2190 goes back to "Non-motorized Vehicle".
    model.changeCombobox(languageText(2190), 0);
    EXPECT_EQ(model.valueMap().value("Group1").value("alarm_type").toString(), "Non-motorized Vehicle");
    // A group the configuration lacks takes the edit as a new entry.
    ranges.insert("Group4", types({"Person"}));
    model.setMaps(ranges, values);
    // Here the group model differs from the channel model, which refuses an edit for a row without
    // a configuration entry.
    EXPECT_TRUE(model.setData(model.index(3, 3), 70, ValueRole));
    EXPECT_EQ(model.valueMap().value("Group4").value("group_capacity").toInt(), 70);
    model.changeEnableStateSlot(true);
    for (const ParamMap &g : model.valueMap())
        EXPECT_TRUE(g.value("group_switch").toBool());
    EXPECT_EQ(model.flags(model.index(0, 7)) & Qt::ItemIsEditable, Qt::ItemFlags());
    EXPECT_NE(model.flags(model.index(0, 4)) & Qt::ItemIsEditable, Qt::ItemFlags());
}

TEST(CrowdSetupModels, AlarmOutputNamesComeBackAsTheRecorderNamedThem)
{
    loadTexts();
    // Shown names replace "Local" and "CH" by texts; a name holding those
    // texts elsewhere (the channel text is a single letter) must not be
    // rewritten on its way back.
    const QStringList names{"Local->1", "IP_CH2->1", "Alarm->1", "AUX A->2", "Local Alarm->3"};
    QJsonObject channelRange{{"chn_alarm_out", QJsonObject{{"items", QJsonObject{{"items", QJsonArray::fromStringList(names)}}}}}};
    QJsonObject groupRange{{"grp_alarm_out", QJsonObject{{"items", QJsonObject{{"items", QJsonArray::fromStringList(names)}}}}}};
    DeviceIteminfo device(false);
    ydSceneChannelModel channels;
    channels.setCurDevice(&device);
    SectionMap values;
    values.insert("CH1", ParamMap{{"channel_group", -1}, {"chn_alarm_out", QVariantList{"Alarm->1"}}});
    channels.setMaps(rangesOf({"CH1"}, channelRange), values);
    ydSceneGroupModel groups;
    SectionMap groupRanges;
    groupRanges.insert("Group1", ParamMap{{"grp_alarm_out", QVariant(groupRange.value("grp_alarm_out").toObject())}});
    // The groups start without any configuration, so writing the outputs below must also create
    // the Group1 entry.
    groups.setMaps(groupRanges, {});
    const struct {
        const char *what;
        QAbstractItemModel *model;
        QModelIndex cell;
        // A function and not a value, because the stored list has to be read after setData has
        // run; a list placed in the table would be the one from before the edit.
        std::function<QStringList()> stored;
    } cases[] = {
        {"channel", &channels, channels.index(0, 4),
         [&] { return channels.valueMap().value("CH1").value("chn_alarm_out").toStringList(); }},
        {"group", &groups, groups.index(0, 7),
         [&] { return groups.valueMap().value("Group1").value("grp_alarm_out").toStringList(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList shown = c.cell.data(AllOutputsRole).toStringList();
        // Stops here on a mismatch, because the comparison of the stored names below would say
        // little if outputs were already missing from the shown list.
        ASSERT_EQ(shown.size(), names.size());
        EXPECT_TRUE(c.model->setData(c.cell, shown, SelectedOutputsRole));
        EXPECT_EQ(c.stored(), names);
    }
    // A selected output the range does not offer comes back as it was.
    values["CH1"]["chn_alarm_out"] = QVariantList{"Alarm Out 9", "Local->1"};
    channels.setMaps(rangesOf({"CH1"}, channelRange), values);
    EXPECT_TRUE(channels.setData(channels.index(0, 4), channels.index(0, 4).data(SelectedOutputsRole), SelectedOutputsRole));
    EXPECT_EQ(channels.valueMap().value("CH1").value("chn_alarm_out").toStringList(), QStringList({"Alarm Out 9", "Local->1"}));
}

TEST(CrowdSetupPageSave, AGroupWindowIsRefusedOnlyWhenItsEndFallsBeforeAReadableStart)
{
    loadTexts();
    // Registered for the whole process while living on this stack, so the pointer has to be
    // cleared at the end of the test, before the object goes away.
    Model_MsgHelper toasts;
    Model_MsgHelper::setInstance(&toasts);
    // An end that cannot be read counts as lying before the start, so "08:00:00" with "xx" is
    // refused. Once the start is missing or unreadable there is nothing to compare with, and the
    // window passes. Equal times pass too: the end has to be earlier, as 07:59:59 is, to be
    // refused.
    const struct {
        const char *what;
        const char *start; // nullptr: the recorder sent none
        const char *end;
        bool refused;
    } cases[] = {
        {"end before start", "08:00:00", "07:59:59", true},
        {"an unreadable end after a readable start", "08:00:00", "xx", true},
        {"equal times", "08:00:00", "08:00:00", false},
        {"a group without a window", nullptr, nullptr, false},
        {"only an end", nullptr, "20:00:00", false},
        {"an unreadable start", "xx", "20:00:00", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        hideToast(toasts);
        ydSceneSetup page;
        ParamMap g{{"group_switch", true}, {"group_capacity", 10}};
        if (c.start)
            g.insert("start_time", QString(c.start));
        if (c.end)
            g.insert("end_time", QString(c.end));
        SectionMap ranges, values;
        ranges.insert("Group1", ParamMap{{"group_switch", QVariant(QJsonObject())}});
        values.insert("Group1", g);
        page.groupModel()->setMaps(ranges, values);
        // An empty body is the sign of a refusal, and it comes together with toast 473. A caller
        // must check for it before sending.
        const QJsonObject body = page.buildSetBody();
        EXPECT_EQ(body.isEmpty(), c.refused);
        EXPECT_EQ(toastOf(toasts), c.refused ? languageText(473) : QString());
        if (!c.refused) {
            const QJsonObject sent = body.value("data").toObject().value("group_info").toObject().value("Group1").toObject();
            EXPECT_EQ(sent.value("group_capacity").toInt(), 10);
            // A time the recorder did not send must stay out of the body: the keys go back exactly
            // when they were there at the start, and no default is filled in for them.
            EXPECT_EQ(sent.contains("start_time"), c.start != nullptr);
            EXPECT_EQ(sent.contains("end_time"), c.end != nullptr);
        }
    }
    Model_MsgHelper::setInstance(nullptr);
}

// A channel's "channel_group" is the recorder's index of its group (Group1
// is 0), and the group table shows a row for each group the range lists: on
// a recorder whose range skips Group2 the second row is Group3. Its member
// pop-up offers, checks and stores index 2, not the row's 1 (Group2's), and
// its alarm dialog is titled with Group3's name.
TEST(CrowdSetupPageGroups, ARowsMembersAndTitleAreThoseOfTheGroupItsKeyNumbers)
{
    loadTexts();
    // Range reply for one section: the keys under "items", and under each key again "items" with
    // the one parameter. The keys given here decide which rows the table gets.
    auto section = [](const QStringList &keys, const char *param) {
        QJsonObject items;
        for (const QString &k : keys)
            items.insert(k, QJsonObject{{"items", QJsonObject{{param, QJsonObject{{"type", "bool"}}}}}});
        return QJsonObject{{"items", items}};
    };
    auto channel = [](int group) {
        return QJsonObject{{"channel_switch", false}, {"chn_set_enable", true}, {"channel_group", group}, {"channel_capacity", 5}};
    };
    auto group = [] {
        return QJsonObject{{"group_switch", true}, {"group_capacity", 9}, {"start_time", "00:00:00"},
                           {"end_time", "23:59:59"}, {"grp_buzzer", "0"}, {"grp_latch_time", "10"}};
    };
    DeviceIteminfo device(false);
    ydSceneSetup page;
    page.setCurDevice(&device);
    // The page is driven by three calls in this order: the range reply, which lists the channels
    // and groups, the configuration reply with their values, and buildChannelConfig once both are
    // there.
    page.onRangeReply({{"data", QJsonObject{{"channel_info", section({"CH1", "CH2", "CH3"}, "channel_switch")},
                                            {"group_info", section({"Group1", "Group3"}, "group_switch")}}}});
    // CH1 is in Group3, CH2 in Group2 (a group the range does not offer),
    // CH3 in none.
    page.onConfigReply({{"data", QJsonObject{{"ad_seqTime", 5},
                                             {"channel_info", QJsonObject{{"CH1", channel(2)}, {"CH2", channel(1)},
                                                                          {"CH3", channel(-1)}}},
                                             {"group_info", QJsonObject{{"Group1", group()}, {"Group3", group()}}}}}});
    page.buildChannelConfig();
    page.resize(1000, 700);
    page.show();
    // The clicks below are aimed by visualRect, which is meaningful once the view has been shown
    // and laid out, so the test stops if the window does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTableView *groups = page.groupTable();
    ASSERT_EQ(groups->model()->rowCount(), 2);

    // CH2 is missing from both rows: it is a member of index 1, so it is neither free nor in
    // Group1 (0) or Group3 (2). CH1 is kept from Group1's pop-up in the same way, being a member
    // of index 2.
    const struct {
        const char *key;
        int index;
        QStringList offered;
        QStringList checked;
    } cases[] = {
        {"Group1", 0, {"CH3"}, {}},
        {"Group3", 2, {"CH1", "CH3"}, {"CH1"}},
    };
    for (int row = 0; row < 2; ++row) {
        const auto &c = cases[row];
        SCOPED_TRACE(c.key);
        ASSERT_EQ(page.groupModel()->rowKey(row), c.key);
        QStringList offered, checked;
        for (const QString &k : c.offered)
            offered << channelLabel(k);
        for (const QString &k : c.checked)
            checked << channelLabel(k);

        // The alarm dialog, titled with the row's group name.
        QString title;
        // This has to be set up before the click, because the click does not return until the
        // modal dialog is closed, and it is the reject in here that closes it. By the time the
        // click returns, the title has been filled in.
        onNextModal([&title](QDialog *d) {
            title = d->windowTitle();
            d->reject();
        });
        // The button is found through the delegate's rectangle for the cell. visualRect is in
        // viewport coordinates, so the click goes to the viewport and not to the table itself.
        QTest::mouseClick(groups->viewport(), Qt::LeftButton, {},
                          ydSceneDelegateBase::buttonRect(groups->visualRect(groups->model()->index(row, 7))).center());
        EXPECT_EQ(title, groupLabel(c.key));

        // The member pop-up: the row's group's members checked, free
        // channels offered; checking a free one puts it in that group.
        QTest::mouseClick(groups->viewport(), Qt::LeftButton, {},
                          ydSceneGroupDelegate::pictureRect(groups->visualRect(groups->model()->index(row, 1))).center());
        ydScenePopupWidget *popup = page.memberPopup();
        ASSERT_NE(popup, nullptr);
        QStringList shown, ticked;
        QCheckBox *free = nullptr;
        for (QCheckBox *b : popup->entryBoxes()) {
            shown << b->text();
            if (b->isChecked())
                ticked << b->text();
            else if (b->text() == channelLabel("CH3"))
                free = b;
        }
        // The pop-up orders its entries its own way.
        shown.sort();
        EXPECT_EQ(shown, offered);
        EXPECT_EQ(ticked, checked);
        ASSERT_NE(free, nullptr);
        // The click goes close to the left edge, onto the check mark: a QCheckBox stretched wider
        // than its text does not react to a click in the empty part, where its centre may lie.
        QTest::mouseClick(free, Qt::LeftButton, {}, QPoint(5, free->height() / 2));
        EXPECT_EQ(page.channelModel()->valueMap().value("CH3").value("channel_group").toInt(), c.index);
        // Out again for the next row.
        QTest::mouseClick(free, Qt::LeftButton, {}, QPoint(5, free->height() / 2));
        // Unchecking must store -1 and not the former group. The second row depends on it too,
        // since CH3 has to be free again to be offered there.
        EXPECT_EQ(page.channelModel()->valueMap().value("CH3").value("channel_group").toInt(), -1);
        popup->close();
        QCoreApplication::processEvents();
    }
    // CH2 belongs to a group that has no row. Working in the other groups' pop-ups must not move
    // it, or the recorder would lose that membership on the next save.
    EXPECT_EQ(page.channelModel()->valueMap().value("CH2").value("channel_group").toInt(), 1);
}

// ---------------------------------------------------------- alarm dialog

TEST(CrowdAlarmDialog, StoredValuesShowAsEntriesAndReadBack)
{
    loadTexts();
    const QString u = languageText(1452);
    // The same stored text goes to both boxes, and they differ at two points. 0 is one of the
    // buzzer's entries and shows as text 70, while the latch box shows it as a number with the
    // unit u. Where the text is no whole number of seconds, each box falls back to its own first
    // entry: 0 for the buzzer, 10 for the latch time.
    const struct {
        const char *stored;
        QString buzzerShown;
        const char *buzzerBack;
        QString latchShown;
        const char *latchBack;
    } cases[] = {
        {"0", languageText(70), "0", "0" + u, "0"},
        {"20", "20" + u, "20", "20" + u, "20"},
        {"60", "60" + u, "60", "60" + u, "60"},
        // A time the recorder holds but the dialog does not offer stays
        // current, so confirming the dialog writes it back unchanged.
        {"15", "15" + u, "15", "15" + u, "15"},
        {"5", "5" + u, "5", "5" + u, "5"},
        {"120", "120" + u, "120", "120" + u, "120"},
        // No time at all: the first entry, never an entry of the unit alone
        // read back as an empty time.
        {"abc", languageText(70), "0", "10" + u, "10"},
        {"1.5", languageText(70), "0", "10" + u, "10"},
        {"-5", languageText(70), "0", "10" + u, "10"},
        {" ", languageText(70), "0", "10" + u, "10"},
        {"", "", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // A new dialog for each case, because a time that is not offered adds an entry to the box,
        // and that entry would still be there for the next case.
        ydSceneAlarmWidget w;
        w.setBuzzer(c.stored);
        w.setLatchTime(c.stored);
        EXPECT_EQ(w.buzzerBox()->currentText(), c.buzzerShown);
        EXPECT_EQ(w.getBuzzer(), c.buzzerBack);
        EXPECT_EQ(w.latchBox()->currentText(), c.latchShown);
        EXPECT_EQ(w.getLatchTime(), c.latchBack);
    }
    // The extra entry sits among the offered ones by its number, and picking
    // an offered entry afterwards still reads back that entry.
    ydSceneAlarmWidget w;
    w.setBuzzer("30");
    QStringList shown;
    for (int i = 0; i < w.buzzerBox()->count(); ++i)
        shown << w.buzzerBox()->itemText(i);
    EXPECT_EQ(shown, QStringList({languageText(70), "10" + u, "20" + u, "30" + u, "40" + u, "60" + u}));
    w.buzzerBox()->setCurrentIndex(0);
    EXPECT_EQ(w.getBuzzer(), "0");
    // Setting 30 again must find the entry added before. The count stays at the five offered
    // entries plus that one.
    w.setBuzzer("30");
    EXPECT_EQ(w.buzzerBox()->count(), 6);
}

TEST(CrowdAlarmDialog, OutputPopupChecksTheSelectedAndKeepsTheListFreeOfDoubles)
{
    loadTexts();
    ydSceneAlarmWidget w;
    w.setAlarmOutData(QString(), {"Local->1", "Local->2", "CH3->1"}, {"Local->2"});
    w.show();
    QTest::mouseClick(w.alarmOutButton(), Qt::LeftButton);
    ydScenePopupWidget *popup = w.popup();
    ASSERT_NE(popup, nullptr);
    QStringList checked;
    for (QCheckBox *b : popup->entryBoxes())
        if (b->isChecked())
            checked << b->text();
    EXPECT_EQ(checked, QStringList({"Local->2"}));
    for (QCheckBox *b : popup->entryBoxes())
        if (b->text() == "CH3->1")
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
    EXPECT_EQ(w.getAlarmOutList(), QStringList({"Local->2", "CH3->1"}));
    // The output is already selected, so a second report of it being checked must not add it
    // again.
    w.onAlarmOutChecked("CH3->1", 2);
    EXPECT_EQ(w.getAlarmOutList(), QStringList({"Local->2", "CH3->1"}));
    // The recorder's list may hold an output twice. Unchecking Local->1 has to remove both copies:
    // if one stayed, the output would still be linked after the operator had taken it off.
    w.setAlarmOutData(QString(), {}, {"Local->1", "Local->2", "Local->1"});
    w.onAlarmOutChecked("Local->1", 0);
    EXPECT_EQ(w.getAlarmOutList(), QStringList({"Local->2"}));
    // State 1, partially checked, is neither a selection nor a removal and leaves the list alone.
    w.onAlarmOutChecked("Local->2", 1);
    EXPECT_EQ(w.getAlarmOutList(), QStringList({"Local->2"}));
    popup->close();
    w.setBuzzer("20");
    w.setLatchTime("40");
    EXPECT_TRUE(w.grab().save(screenshotPath("crowdsetup_alarm_dialog.png")));
}

// --------------------------------------------------------- picture list

QByteArray picture(QColor colour, int w, int h)
{
    // A single opaque colour saved as PNG, which loses nothing, lets the tests compare pixels for
    // equality. The result is base64 text, the form in which setPictures takes its pictures.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes.toBase64();
}

// Shows a list of six pictures with the hooks and toasts of the test in place. The list is the
// last member and so the first to be destroyed, while the hooks and toasts it uses still exist;
// TearDown unregisters the toasts before that.
class PictureListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadTexts();
        Model_MsgHelper::setInstance(&toasts);
        hooks.install();
        // A QMap is sorted by its keys, and the leading letters of the names use this to fix the
        // cells: a_small.png is cell 0 and f.png cell 5.
        QMap<QString, QByteArray> pictures;
        pictures.insert("a_small.png", picture(QColor(200, 0, 0), 100, 50));
        pictures.insert("b_tall.png", picture(QColor(0, 200, 0), 100, 400));
        pictures.insert("c_wide.png", picture(QColor(0, 0, 200), 400, 100));
        pictures.insert("d_broken.png", "bm90IGEgcGljdHVyZQ==");
        pictures.insert("e.png", picture(QColor(200, 200, 0), 300, 300));
        pictures.insert("f.png", picture(QColor(0, 200, 200), 60, 60));
        list.setPictures(pictures);
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
        list.grab();
    }
    void TearDown() override { Model_MsgHelper::setInstance(nullptr); }
    QPoint cell(int i) const { return ydSceneImageWidget::cellRect(i).center(); }
    Model_MsgHelper toasts;
    TestHooks hooks;
    ydSceneImageWidget list;
};

TEST_F(PictureListTest, PicturesFitTheirCellsWithoutEverGrowing)
{
    const QImage shot = list.grab().toImage();
    const QColor background = list.palette().color(QPalette::Window);
    const QRect small = ydSceneImageWidget::cellRect(0);
    // 100 x 50 stays 100 x 50, centred: the cell's corners stay background.
    EXPECT_EQ(shot.pixelColor(small.center()), QColor(200, 0, 0));
    // The picture's left edge must fall between 45 and 55 pixels from the cell's, as it does when
    // a 100 pixel picture is centred in a cell of about 200. Enlarged to fill the cell it would
    // also cover the point at 45.
    EXPECT_EQ(shot.pixelColor(small.left() + 55, small.center().y()), QColor(200, 0, 0));
    EXPECT_EQ(shot.pixelColor(small.left() + 45, small.center().y()), background);
    // The tall one fills the cell's height, the wide one its width.
    const QRect tall = ydSceneImageWidget::cellRect(1), wide = ydSceneImageWidget::cellRect(2);
    EXPECT_EQ(shot.pixelColor(tall.center().x(), tall.top() + 2), QColor(0, 200, 0));
    EXPECT_EQ(shot.pixelColor(tall.left() + 2, tall.center().y()), background);
    EXPECT_EQ(shot.pixelColor(wide.left() + 2, wide.center().y()), QColor(0, 0, 200));
    EXPECT_EQ(shot.pixelColor(wide.center().x(), wide.top() + 2), background);
    // A picture that does not decode leaves its cell empty.
    EXPECT_EQ(shot.pixelColor(ydSceneImageWidget::cellRect(3).center()), background);
}

TEST_F(PictureListTest, APicturePastThePictureBoundLeavesItsCellEmpty)
{
    // 16385 x 2000 would decode, and show as a white band across the cell.
    const QByteArray huge = craftedpng::completePng(16385, 2000, craftedpng::Grey, char(0xff));
    // Shows that Qt itself can decode the picture, so the empty cell below comes from the list's
    // own bound and not from a broken file. Scaled to a cell about 200 wide it would be some 24
    // pixels high and cover the centre, where the test looks.
    ASSERT_FALSE(QImage::fromData(huge).isNull());
    list.setPictures({{"a_huge.png", huge.toBase64()}, {"b_small.png", picture(QColor(200, 0, 0), 100, 50)}});
    const QImage shot = list.grab().toImage();
    EXPECT_EQ(shot.pixelColor(ydSceneImageWidget::cellRect(0).center()), list.palette().color(QPalette::Window));
    // The refused picture keeps its cell: the next one is still drawn in cell 1 and does not move
    // up.
    EXPECT_EQ(shot.pixelColor(ydSceneImageWidget::cellRect(1).center()), QColor(200, 0, 0));
}

TEST_F(PictureListTest, MouseSelectsTogglesAndDragsOverCells)
{
    // The steps build on one another: each starts with the selection the one before left, so they
    // cannot be reordered. The last drag goes from cell 1 down to cell 4, which starts the next
    // row of four, and its rectangle also touches cells 0 and 5.
    const struct {
        const char *what;
        QPoint from, to;
        Qt::KeyboardModifiers mods;
        QStringList selected;
    } steps[] = {
        {"press on a picture", cell(0), cell(0), {}, {"a_small.png"}},
        {"Ctrl adds another", cell(1), cell(1), Qt::ControlModifier, {"a_small.png", "b_tall.png"}},
        {"Ctrl again takes it off", cell(0), cell(0), Qt::ControlModifier, {"b_tall.png"}},
        {"a Ctrl drag toggles only the pressed cell", cell(2), cell(5), Qt::ControlModifier, {"b_tall.png", "c_wide.png"}},
        {"empty space deselects all", QPoint(5, 760), QPoint(5, 760), {}, {}},
        {"a drag selects every cell it touches", cell(1), cell(4), {}, {"a_small.png", "b_tall.png", "e.png", "f.png"}},
    };
    for (const auto &s : steps) {
        // A plain click is a press and a release without a move in between, as drag would send its
        // eight moves even when both points are the same.
        if (s.from == s.to) {
            sendMouse(&list, QEvent::MouseButtonPress, s.from, Qt::LeftButton, s.mods);
            sendMouse(&list, QEvent::MouseButtonRelease, s.to, Qt::NoButton, s.mods);
        } else {
            drag(&list, s.from, s.to, 8, s.mods);
        }
        // The names are expected in the order of the cells and not of the clicks: the last drag
        // starts on b_tall.png, yet a_small.png comes first.
        EXPECT_EQ(list.selectedNames(), s.selected) << s.what;
    }
    EXPECT_TRUE(list.grab().save(screenshotPath("crowdsetup_picture_list.png")));
}

TEST_F(PictureListTest, DoubleClickPreviewsOnlyAPicture)
{
    int previews = 0;
    QString title;
    auto answer = [&] {
        onNextModal([&](QDialog *d) {
            ++previews;
            if (auto *frame = qobject_cast<Dialog_Base *>(d))
                title = frame->windowTitle();
            d->grab().save(screenshotPath("crowdsetup_picture_preview.png"));
            d->reject();
        });
    };
    // Armed once for both double clicks. The first opens no dialog, so the timer keeps polling and
    // is still there to close the preview that the second one opens.
    answer();
    QTest::mouseDClick(&list, Qt::LeftButton, {}, QPoint(5, 760));
    EXPECT_TRUE(list.selectedNames().isEmpty());
    // Five polling intervals of 20 ms, enough for a wrongly opened dialog to be noticed and
    // counted.
    QTest::qWait(100);
    EXPECT_EQ(previews, 0);
    QTest::mouseDClick(&list, Qt::LeftButton, {}, cell(2));
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(list.selectedNames(), QStringList({"c_wide.png"}));
}

TEST_F(PictureListTest, DeletingAsksTheRightAndTheOperatorFirst)
{
    QSignalSpy asked(&list, &ydSceneImageWidget::deleteImage);
    QTest::mouseClick(list.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(hooks.questions, 0) << "nothing selected, nothing asked";
    // The picture is selected once, ahead of the loop. The selection has to last through all three
    // cases, because a refused or declined deletion must not clear it.
    sendMouse(&list, QEvent::MouseButtonPress, cell(4), Qt::LeftButton);
    sendMouse(&list, QEvent::MouseButtonRelease, cell(4), Qt::NoButton);
    // The right is checked before the question is put: without it there are 0 questions although
    // the answer would be yes, and toast 1752 appears. A toast of -1 means that none is expected,
    // so an operator who declines sees no message.
    const struct {
        const char *what;
        bool allowed, answer;
        int questions;
        int toast;
        bool sent;
    } cases[] = {{"no right", false, true, 0, 1752, false}, {"operator says no", true, false, 1, -1, false},
                 {"operator says yes", true, true, 1, -1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        hideToast(toasts);
        hooks.allowed = c.allowed;
        hooks.answer = c.answer;
        hooks.questions = 0;
        asked.clear();
        QTest::mouseClick(list.deleteButton(), Qt::LeftButton);
        EXPECT_EQ(hooks.questions, c.questions);
        EXPECT_EQ(toastOf(toasts), c.toast < 0 ? QString() : languageText(c.toast));
        ASSERT_EQ(asked.size(), c.sent ? 1 : 0);
        if (c.sent) {
            EXPECT_EQ(asked.at(0).at(0).toStringList(), QStringList({"e.png"}));
        }
    }
    // The list changes only when the recorder's pictures come back.
    EXPECT_EQ(list.pictures().size(), 6);
}

TEST_F(PictureListTest, AddingChecksTheCountOnTheRecorderAndEachFilesSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The files get their size from resize and hold no picture. The first case is sent all the
    // same, which shows that the list judges the chosen files by size and does not decode them
    // before it emits addImages.
    const auto file = [&](const char *name, qint64 size) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(size);
        return f.fileName();
    };
    // The limit itself is still allowed, and the next file is one byte over it. The two together
    // catch a comparison that is off by one.
    const QString limit = file("limit.png", ydSceneImageWidget::kMaxImageBytes);
    const QString over = file("over.jpg", ydSceneImageWidget::kMaxImageBytes + 1);
    const QString small = file("small.bmp", 10);
    QMap<QString, QByteArray> fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen.insert(QString("p%1.png").arg(i, 2, 10, QChar('0')), picture(Qt::red, 4, 4));
    QMap<QString, QByteArray> sixteen = fifteen;
    sixteen.insert("p15.png", picture(Qt::red, 4, 4));
    // The count that matters is what the recorder holds now: with fifteen there, a choice of two
    // is sent although that makes seventeen, and with sixteen there nothing may be added. One file
    // that is too large also holds back the small one chosen with it.
    const struct {
        const char *what;
        QMap<QString, QByteArray> onRecorder;
        QStringList chosen;
        int toast;
        bool sent;
    } cases[] = {
        {"a file of exactly 2 MiB beside a small one", fifteen, {limit, small}, -1, true},
        {"one byte more refuses the whole choice", fifteen, {small, over}, 1541, false},
        {"a cancelled choice", fifteen, {}, -1, false},
        {"sixteen on the recorder", sixteen, {small}, 1298, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        list.setPictures(c.onRecorder);
        hooks.files = c.chosen;
        // The folder is shared by the whole program, so it is emptied to keep one case's folder
        // from passing for the next one's. It is expected to be set after the choice refused for
        // size too, but not after a cancelled choice or with a full recorder.
        lastUsedFolder().clear();
        hideToast(toasts);
        QSignalSpy added(&list, &ydSceneImageWidget::addImages);
        QTest::mouseClick(list.addButton(), Qt::LeftButton);
        EXPECT_EQ(toastOf(toasts), c.toast < 0 ? QString() : languageText(c.toast));
        ASSERT_EQ(added.size(), c.sent ? 1 : 0);
        if (c.sent) {
            EXPECT_EQ(added.at(0).at(0).toStringList(), c.chosen);
        }
        // The folder of an accepted choice is where the next picker starts.
        EXPECT_EQ(lastUsedFolder(),
                  c.chosen.isEmpty() || c.toast == 1298 ? QString() : QFileInfo(c.chosen.first()).absolutePath());
    }
}

} // namespace
