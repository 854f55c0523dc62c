// The group tables and the AI model table of the library page, alone and in
// a real table view with the program's group and model delegates.

#include "facegroups.h"
#include "facepage_support.h"
#include "ydalarmconfigbtn.h"
#include "ydfacegroupsconfigmodel.h"
#include "ydfacemodelconfiguration.h"
#include "ydswitchdelegates.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

// Id and Name go in last, so they win over the same keys in `extra`.
QJsonObject tablesGroup(int id, const QString &name, QJsonObject extra = {})
{
    extra.insert("Id", id);
    extra.insert("Name", name);
    return extra;
}

class GroupTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { facepagetest::loadTexts(); }
    QList<int> ids() const
    {
        QList<int> out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.index(r, 0).data(YdFaceGroupsConfigModel::GroupIdRole).toInt();
        return out;
    }
    YdFaceGroupsConfigModel model;
    // Checks the model's signals and indexes during each test and aborts the run on a breach. It
    // is declared after the model so that it is destroyed before it.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(GroupTableTest, RowsFollowTheIdsAndPagesCutTheTableInFives)
{
    // Added out of order, so the ids only come out ascending if the model sorts them itself.
    for (int id : {9, 2, 5})
        model.addGroup(tablesGroup(id, QString("G%1").arg(id)));
    EXPECT_EQ(ids(), (QList<int>{2, 5, 9}));
    model.clearData();
    // Twelve groups with Ids 120 down to 10: two full pages and a rest of two.
    for (int id = 12; id >= 1; --id)
        model.addGroup(tablesGroup(id * 10, QString("G%1").arg(id)));
    struct Case {
        int start;
        QList<int> ids;
    };
    QList<Case> cases;
    for (int start : {0, 5, 10, 12, 40}) {
        // `start` is a row offset, not a page number. From 10 the loop runs from 11 to min(15, 12)
        // and expects Ids 110 and 120; from 12 or 40 it does not run, so the page must be empty.
        QList<int> expected;
        for (int id = start + 1; id <= qMin(start + 5, 12); ++id)
            expected << id * 10;
        cases << Case{start, expected};
    }
    for (const Case &c : cases) {
        QJsonArray page;
        model.getGroupsPage(page, c.start);
        QList<int> got;
        for (const QJsonValue &v : page)
            got << v.toObject().value("Id").toInt();
        EXPECT_EQ(got, c.ids) << "from " << c.start;
    }
    QJsonArray all;
    model.getAllGroups(all);
    EXPECT_EQ(all.size(), 12);
    EXPECT_EQ(all.first().toObject().value("Id").toInt(), 10);
}

TEST_F(GroupTableTest, AGroupTravelsWholeWithOnlyTheOperatorsChanges)
{
    // EnableChnAlarm and Vendor are not touched below; they stand for keys that must pass through
    // the table unchanged.
    const QJsonObject sent = tablesGroup(3, "Staff", {{"CanDel", 1}, {"Policy", 1}, {"Enabled", 1},
                                                       {"EnableChnAlarm", QJsonArray{5}}, {"Vendor", "x"}});
    model.addGroup(sent);
    const QModelIndex lamp = model.index(0, YdFaceGroupsConfigModel::PolicyColumn);
    EXPECT_TRUE(model.setData(model.index(0, YdFaceGroupsConfigModel::EditColumn), "Guests", Qt::EditRole))
        << "a rename in any column";
    // The display role is refused for writing, so the name set above has to survive this call.
    EXPECT_FALSE(model.setData(lamp, "Other", Qt::DisplayRole));
    EXPECT_TRUE(model.setData(lamp, 0, YdFaceGroupsConfigModel::GroupPolicyRole));
    EXPECT_TRUE(model.setData(lamp, 0, YdFaceGroupsConfigModel::GroupEnabledRole));
    EXPECT_FALSE(model.setData(lamp, 1, YdFaceGroupsConfigModel::GroupIdRole)) << "the Id is the device's";
    QJsonArray all;
    model.getAllGroups(all);
    // Starts from the object that was sent and changes just the three edited keys. Comparing whole
    // objects makes a lost, added or retyped key fail the test.
    QJsonObject expected = sent;
    expected["Name"] = "Guests";
    expected["Policy"] = 0;
    expected["Enabled"] = 0;
    EXPECT_EQ(all, QJsonArray{expected});
}

TEST_F(GroupTableTest, RolesReadZeroForMissingOrUnreadableKeys)
{
    model.addGroup(tablesGroup(1, "Bare"));
    // A string, a fraction and a bool: none is a whole JSON number, so each has to read as 0 and
    // not as 1.
    model.addGroup(tablesGroup(2, "Odd", {{"Policy", "1"}, {"CanDel", 1.5}, {"Enabled", true}}));
    model.addGroup(tablesGroup(3, "Set", {{"Policy", 2}, {"CanDel", 1}, {"Enabled", 1}}));
    const int roles[] = {YdFaceGroupsConfigModel::GroupPolicyRole, YdFaceGroupsConfigModel::GroupCanDelRole,
                         YdFaceGroupsConfigModel::GroupEditPolicyRole, YdFaceGroupsConfigModel::GroupEnabledRole};
    // One line for each row, in the order of `roles`. The edit-policy role reads the same value as
    // the policy role, hence 2 twice in the last line.
    const QList<QList<int>> expected{{0, 0, 0, 0}, {0, 0, 0, 0}, {2, 1, 2, 1}};
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(model.index(row, 2).data(roles[i]).toInt(), expected[row][i]) << "row " << row << " role " << i;
    EXPECT_EQ(model.index(0, 1).data().toString(), "Bare");
    EXPECT_FALSE(model.index(0, 0).data().isValid()) << "the square is drawn, not written";
    EXPECT_EQ(model.index(2, 4).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_TRUE(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
}

TEST_F(GroupTableTest, RemovingResetsEvenForAnUnknownIdAndSetGroupsReplaces)
{
    model.addGroup(tablesGroup(1, "A"));
    model.addGroup(tablesGroup(2, "B"));
    // Created after the rows are in, so that it counts no reset from the setup.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.removeGroup(7);
    EXPECT_EQ(resets.size(), 1) << "the page reopens its editors after every removal";
    EXPECT_EQ(ids(), (QList<int>{1, 2}));
    model.removeGroup(1);
    EXPECT_EQ(ids(), QList<int>{2});
    // Filled with 8 before 4; QMap iterates by key, and the rows must come out in that order.
    // Groups 1 and 2 are not in the map, so the removed and the remaining one must both be absent
    // afterwards.
    QMap<qint64, QJsonObject> map;
    map.insert(8, tablesGroup(8, "H"));
    map.insert(4, tablesGroup(4, "D"));
    model.setGroups(map);
    EXPECT_EQ(ids(), (QList<int>{4, 8}));
    model.addGroup(tablesGroup(4, "D2"));
    EXPECT_EQ(model.rowCount(), 2) << "the same Id takes the row's place";
    EXPECT_EQ(model.index(0, 1).data().toString(), "D2");
}

TEST_F(GroupTableTest, ASwitchWritesEnabledOfItsGroupOnly)
{
    model.addGroup(tablesGroup(1, "A", {{"Enabled", 0}}));
    model.addGroup(tablesGroup(2, "B", {{"Enabled", 0}}));
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    YdAlarmConfigBtn btn;
    // The row is found by the button's groupId, not by its position: 2 has to reach the second row
    // and leave the first alone.
    btn.groupId = 2;
    btn.setStatus(true);
    model.setdataChange(&btn);
    // A null button and one whose group is not in the table must both leave the rows as they are,
    // which the two reads below confirm.
    model.setdataChange(nullptr);
    YdAlarmConfigBtn stray;
    stray.groupId = 99;
    stray.setStatus(true);
    model.setdataChange(&stray);
    EXPECT_EQ(model.index(0, 4).data(YdFaceGroupsConfigModel::GroupEnabledRole).toInt(), 0);
    EXPECT_EQ(model.index(1, 4).data(YdFaceGroupsConfigModel::GroupEnabledRole).toInt(), 1);
    EXPECT_TRUE(changes.isEmpty()) << "the switch already shows its state";
}

// In a view with the group delegate: clicking a group's square switches its
// policy where the group may be changed, and the switch column edits Enabled.
TEST_F(GroupTableTest, TheDelegateDrivesTheTableThroughItsRoles)
{
    model.addGroup(tablesGroup(1, "Fixed", {{"CanDel", 0}, {"Policy", 0}, {"Enabled", 0}}));
    model.addGroup(tablesGroup(2, "Staff", {{"CanDel", 1}, {"Policy", 0}, {"Enabled", 1}}));
    // The view is shown and exposed first, because the clicks need laid-out cells to aim at.
    QTableView view;
    YdFaceGroupsDelegate delegate(&view);
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(600, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (int row = 0; row < 2; ++row) {
        const QRect cell = view.visualRect(model.index(row, 0));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    }
    EXPECT_EQ(model.groupAt(0).value("Policy").toInt(), 0) << "CanDel 0: the policy stays";
    EXPECT_EQ(model.groupAt(1).value("Policy").toInt(), 1);
    // Connected by the test itself: the delegate reports a switched button through this signal,
    // and the model writes Enabled from it.
    QObject::connect(&delegate, &YdSwitchCellDelegate::setModelDatesig, &model,
                     &YdFaceGroupsConfigModel::setdataChange);
    // A persistent editor keeps the switch in the cell, so it can be fetched as a widget and
    // clicked.
    view.openPersistentEditor(model.index(1, YdFaceGroupsConfigModel::EnabledColumn));
    auto *btn = qobject_cast<YdAlarmConfigBtn *>(view.indexWidget(model.index(1, 4)));
    ASSERT_NE(btn, nullptr);
    EXPECT_TRUE(btn->getStatus()) << "set from Enabled";
    QTest::mouseClick(btn, Qt::LeftButton); // the switch reports once its knob has slid
    EXPECT_TRUE(yd::test::waitUntil([&] { return model.groupAt(1).value("Enabled").toInt() == 0; }, 3000));
}

TEST(GroupNames, ASaveNeedsNonEmptyDistinctNames)
{
    struct Case {
        QStringList names;
        bool valid;
        int text;
    };
    // An empty name reports text 284 and a repeated one 1257, while valid lists leave the text at
    // 0. Names are compared with their case, so "A" and "a" are distinct, and an empty list is
    // valid.
    const Case cases[] = {{{"A", "B"}, true, 0},
                          {{"A", ""}, false, 284},
                          {{"A", "a"}, true, 0},
                          {{"A", "B", "A"}, false, 1257},
                          {{}, true, 0}};
    for (const Case &c : cases) {
        QList<QJsonObject> groups;
        for (const QString &n : c.names)
            groups << tablesGroup(groups.size() + 1, n);
        int text = 0;
        EXPECT_EQ(facegroup::namesValid(groups, &text), c.valid) << c.names.join('|').toStdString();
        EXPECT_EQ(text, c.text) << c.names.join('|').toStdString();
    }
    // The entry that is no object is skipped, and of the two groups with Id 5 the later one stays.
    const QMap<qint64, QJsonObject> map =
        facegroup::groupMap(QJsonArray{tablesGroup(5, "E"), QJsonValue(3), tablesGroup(1, "A"), tablesGroup(5, "E2")});
    EXPECT_EQ(map.keys(), (QList<qint64>{1, 5}));
    EXPECT_EQ(map.value(5).value("Name").toString(), "E2");
    // 4294967297 is 2^32 + 1, so it does not fit a 32-bit int.
    EXPECT_EQ(facegroup::idOf(QJsonObject{{"Id", 4294967297.0}}), 4294967297LL) << "64-bit in the device map";
}

// ---- the AI model table ----------------------------------------------------------

class ModelTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { facepagetest::loadTexts(); }
    // Recognition models alternate and only the first row is on: rows(4) gives CH1 and CH3 model
    // A, CH2 and CH4 model B, with CH1 enabled.
    static QList<ModelConfigRow *> rows(int n)
    {
        QList<ModelConfigRow *> out;
        for (int i = 0; i < n; ++i)
            out << new ModelConfigRow(ModelConfigRow::fromJson(
                QJsonObject{{"channel", QString("CH%1").arg(i + 1)}, {"face_recognition", i % 2 ? "B" : "A"},
                            {"face_detection", "D"}, {"enable_face_recognition", i == 0}}));
        return out;
    }
    YdFaceModelConfiguration model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(ModelTableTest, RowsShowTheirModelsAndOnlyTheSwitchIsWritten)
{
    model.setModelList(rows(3));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.index(1, 0).data().toString(), "CH2");
    EXPECT_EQ(model.index(1, 1).data().toString(), "B");
    EXPECT_EQ(model.index(1, 2).data().toString(), "D");
    EXPECT_TRUE(model.index(0, 3).data(YdFaceModelConfiguration::ModelEnableRole).toBool());
    // The enable role answers in the switch column alone; elsewhere it gives an invalid value, not
    // false.
    EXPECT_FALSE(model.index(0, 2).data(YdFaceModelConfiguration::ModelEnableRole).isValid());
    EXPECT_FALSE(model.index(3, 0).isValid()) << "past the end";
    // Neither another role nor an invalid index may write, even with a usable value.
    EXPECT_FALSE(model.setData(model.index(1, 3), true, Qt::DisplayRole));
    EXPECT_FALSE(model.setData(QModelIndex(), true, YdFaceModelConfiguration::ModelEnableRole));
    // The value is taken as a bool whatever its type: the text "true" switches on, and the number
    // 0 below switches off.
    EXPECT_TRUE(model.setData(model.index(1, 3), "true", YdFaceModelConfiguration::ModelEnableRole));
    EXPECT_TRUE(model.rows().at(1)->enable_face_recognition);
    EXPECT_TRUE(model.setData(model.index(0, 3), 0, YdFaceModelConfiguration::ModelEnableRole));
    EXPECT_FALSE(model.rows().at(0)->enable_face_recognition);
    // The row goes back to JSON under the keys it was read from, with the new switch state.
    EXPECT_EQ(model.rows().at(1)->toJson(),
              (QJsonObject{{"channel", "CH2"}, {"face_recognition", "B"}, {"face_detection", "D"},
                           {"enable_face_recognition", true}}));
    model.setModelList({});
    EXPECT_EQ(model.rowCount(), 0);
    // A channel without the enable key counts as switched off.
    EXPECT_FALSE(ModelConfigRow::fromJson(QJsonObject{{"channel", "CH1"}}).enable_face_recognition);
}

// With the model delegate: switching a row on switches on every row of the
// same recognition model and off the others; the table keeps the states.
TEST_F(ModelTableTest, OneModelsSwitchesGoTogetherThroughTheDelegate)
{
    QList<ModelConfigRow *> r = rows(4);
    model.setModelList(r);
    QTableView view;
    ydFaceConfigurationDelegate delegate(&view);
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(700, 250);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Copies of the rows as JSON, from which the delegate learns the recognition model of each
    // row. They are taken before the click, so they hold the starting states.
    QList<QJsonObject> channels;
    for (const ModelConfigRow *row : r)
        channels << row->toJson();
    for (int row = 0; row < 4; ++row)
        view.openPersistentEditor(model.index(row, 3));
    delegate.setGroupKeys(channels);
    // Row 1 is CH2 of model B and starts off, as does CH4; CH1 of model A starts on.
    auto *second = qobject_cast<YdAlarmConfigBtn *>(view.indexWidget(model.index(1, 3)));
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(second, Qt::LeftButton);
    auto states = [&] {
        QList<bool> on;
        for (const ModelConfigRow *row : model.rows())
            on << row->enable_face_recognition;
        return on;
    };
    // Waits for the clicked row alone, as the switch reports with a delay. The comparison below
    // then needs CH4 switched on with it and CH1 switched off, and it also fails if the wait ran
    // out.
    yd::test::waitUntil([&] { return states().at(1); }, 3000);
    EXPECT_EQ(states(), (QList<bool>{false, true, false, true})) << "the rows of model B";
}

} // namespace
