// The preset and trace point models behind the PTZ panels' tables.

#include "presetcruisemodel.h"
#include "ptz_fixture.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QLineEdit>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds the array loadPresets takes from rows written as brace lists. The order is kept, so a
// row's place in the list is its row in the model, and an empty list gives an empty array.
QJsonArray presets(const QList<QJsonObject> &rows)
{
    QJsonArray a;
    for (const QJsonObject &o : rows)
        a.append(o);
    return a;
}

// The order of the members matters: the environment is there before the model and outlives it, and
// the tester needs the finished model. In Fatal mode the tester aborts the run as soon as a load
// or edit breaks the rules of Qt's item models.
struct PresetModelTest : ::testing::Test {
    ptztest::RecordingPtzEnv env;
    presetCruiseModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(PresetModelTest, MissingTimesReadAsFifteenAndOutOfRangeRowsAreSafe)
{
    model.loadPresets(presets({{{"no", 1}, {"name", "gate"}, {"add", true}}, {{"no", 2}, {"name", "yard"}, {"time", 7}}}));
    // Column 2 holds the time; the first preset came without one.
    EXPECT_EQ(model.data(model.index(0, 2)).toInt(), 15);
    EXPECT_EQ(model.presetTime(0), 15);
    EXPECT_EQ(model.presetTime(1), 7);
    // With two rows loaded, -1 and 2 are the nearest invalid rows on either side. They give the
    // defaults instead of reading outside the list.
    for (int row : {-1, 2}) {
        EXPECT_EQ(model.presetTime(row), 15);
        EXPECT_TRUE(model.presetName(row).isEmpty());
        EXPECT_FALSE(model.isPresetAdded(row));
    }
    EXPECT_FALSE(model.data(model.index(0, 3)).isValid());
    EXPECT_EQ(model.data(model.index(0, 0), presetCruiseModel::AddedRole).toBool(), true);
}

TEST_F(PresetModelTest, ReloadKeepsLocalTimesPresetByPreset)
{
    model.loadPresets(presets({{{"no", 1}}, {{"no", 2}}}));
    model.setData(model.index(0, 2), 40, Qt::EditRole);
    model.setData(model.index(1, 2), 50, Qt::EditRole);
    // A missing time and a null one both keep the value edited locally.
    model.loadPresets(presets({{{"no", 1}}, {{"no", 2}, {"time", QJsonValue()}}, {{"no", 3}}}));
    EXPECT_EQ(model.presetTime(0), 40);
    EXPECT_EQ(model.presetTime(1), 50); // null takes the old time
    EXPECT_EQ(model.presetTime(2), 15); // a new preset has none
    // The list changed: a time stays with its preset number, not its row.
    model.loadPresets(presets({{{"no", 2}}, {{"no", "3"}}, {{"no", 1}}}));
    // Row 0 now holds preset 2 and so shows 50; matching by row would have given 40.
    EXPECT_EQ(model.presetTime(0), 50);
    EXPECT_EQ(model.presetTime(1), 15);
    EXPECT_EQ(model.presetTime(2), 40);
    model.loadPresets(presets({{{"no", 1}, {"time", 0}}}));
    // A zero sent by the device is a real time: it replaces the local 40 and does not fall back to
    // 15.
    EXPECT_EQ(model.presetTime(0), 0);
}

TEST_F(PresetModelTest, AddedPresetsAreThoseOfTheLastLoad)
{
    model.loadPresets(presets({{{"no", 1}, {"add", false}}, {{"no", 2}, {"add", true}}}));
    model.setPresetAdded(0, true);
    EXPECT_TRUE(model.isPresetAdded(0));
    // The local mark changes what isPresetAdded returns but not this list, which still holds only
    // preset 2, loaded with add set.
    ASSERT_EQ(model.addedPresets().size(), 1u);
    EXPECT_EQ(model.addedPresets()[0].value("no").toInt(), 2);
}

TEST_F(PresetModelTest, NameEditedThroughTheViewIsReadAtOnce)
{
    model.loadPresets(presets({{{"no", 1}, {"name", "old"}}}));
    QTableView view;
    view.setModel(&model);
    view.show();
    view.edit(model.index(0, 1));
    // An item view creates its editor as a child of the viewport, so it is looked up there.
    auto *editor = view.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // Selecting everything first makes the typed name replace "old" instead of joining it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "porch");
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits a Return from its event loop.
    EXPECT_TRUE(yd::test::waitUntil([&] { return model.presetName(0) == QStringLiteral("porch"); }, 2000));
    EXPECT_TRUE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(PresetModelTest, SetPresetColoursFollowTheCustomerFlags)
{
    model.loadPresets(presets({{{"no", 1}, {"add", true}}, {{"no", 2}, {"add", false}}}));
    // Each row sets one flag. The first has its flag present but off, which gives the default
    // colour, and only DarkHighlight brings its own text colour.
    struct Case {
        PtzBuildFlag flag;
        bool on;
        QColor background;
        bool whiteText;
    } cases[] = {
        {PtzBuildFlag::DarkHighlight, false, QColor(152, 183, 196), false},
        {PtzBuildFlag::DarkHighlight, true, QColor(73, 73, 73), true},
        {PtzBuildFlag::LargeMenuButton, true, QColor(107, 107, 107), false},
        {PtzBuildFlag::VioletHighlight, true, QColor(172, 146, 191), false},
        {PtzBuildFlag::AmberHighlight, true, QColor(216, 157, 131), false},
    };
    for (const Case &c : cases) {
        // Clearing the flags keeps the previous case's colour out of this one. The presets are not
        // loaded again, so the model must look up the flags on each data() call.
        env.flags.clear();
        env.flags[c.flag] = c.on;
        EXPECT_EQ(model.data(model.index(0, 1), Qt::BackgroundRole).value<QColor>(), c.background);
        EXPECT_EQ(model.data(model.index(0, 1), Qt::ForegroundRole).isValid(), c.whiteText);
        // Row 1 is not added and keeps the view's normal background under every flag.
        EXPECT_FALSE(model.data(model.index(1, 1), Qt::BackgroundRole).isValid());
    }
}

TEST_F(PresetModelTest, EveryHeaderSectionIsCentred)
{
    // Section 9 lies past the titled columns; the alignment is given without regard to the
    // section, while section 4 already has no title.
    for (int section : {0, 3, 9})
        EXPECT_EQ(model.headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_FALSE(model.headerData(4, Qt::Horizontal, Qt::DisplayRole).isValid());
}

TEST(PresetTourModelTest, PointsMoveAndAreEditedByValueRole)
{
    presetTourModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QJsonArray points;
    for (int i = 0; i < 5; ++i)
        points.append(QJsonObject{{"no", i + 1}, {"trace_scan_speed", 10 * i}, {"trace_interval", 5}});
    model.setPoints(points);
    // The spy starts after setPoints, so the reset of that load is not counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // The first point cannot go up nor the last one down. Both calls return -1 and leave the
    // points alone, yet each still resets the model, hence two resets.
    EXPECT_EQ(model.moveUp(0), -1);
    EXPECT_EQ(model.moveDown(4), -1);
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.points(), points);
    // A move returns the point's new row, so a caller can keep it selected. Here points 3 and 4
    // change places and point 3 lands in row 3.
    EXPECT_EQ(model.moveDown(2), 3);
    EXPECT_EQ(model.points().at(2).toObject().value("no").toInt(), 4);
    EXPECT_EQ(model.points().at(3).toObject().value("no").toInt(), 3);
    // Cell values are read and written through ValueRole; the display role stays empty here.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    EXPECT_TRUE(model.setData(model.index(1, 1), 77, presetTourModel::ValueRole));
    EXPECT_EQ(model.data(model.index(1, 1), presetTourModel::ValueRole).toInt(), 77);
    // Row 9 does not exist, so the call is ignored and all five points remain.
    model.removePoint(9);
    EXPECT_EQ(model.rowCount(), 5);
    model.removePoint(0);
    EXPECT_EQ(model.rowCount(), 4);
}

} // namespace
