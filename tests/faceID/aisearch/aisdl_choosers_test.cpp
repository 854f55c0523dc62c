// The plate group pop-up and the group chooser driven by clicks, and the
// repeat visitor's snapshot table: its rows and times (also in Persian and
// away from UTC), its play button's clicks.

#include "../../core/settings_sandbox.h"

#include "language_text.h"
#include "skin_paths.h"
#include "test_support.h"
#include "popuplistwidget.h"
#include "ydaddlptogrpwidget.h"
#include "ydcombobox.h"
#include "ydrepeatvisitorstablemodel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSet>
#include <QStyleOptionButton>
#include <QHeaderView>
#include <QJsonArray>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Event times and their texts must not depend on the machine's zone.
const bool kAisDlChoosersZone = [] {
    // The initializer of a namespace constant runs ahead of the tests, so the zone is in force
    // before a date is formatted, and tzset makes the C library read the new TZ. Tehran lies 3:30
    // ahead of UTC: a text made in local time by mistake would give 03:30:00 for second 0, where
    // the table test expects 00:00:00.
    qputenv("TZ", "Asia/Tehran");
    tzset();
    // The dialogs end with a result the spies read.
    qRegisterMetaType<ResultType>("ResultType");
    return true;
}();

// The texts of the language file the program ships.
void aisdlChooserTexts()
{
    // A static local loads the table on the first call only, so every test that compares texts can
    // call this without reading the file again.
    static const bool loaded = [] {
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
        return true;
    }();
    (void)loaded;
}

QJsonObject plGroup(int id, const char *name) { return QJsonObject{{"Id", id}, {"Name", name}}; }

// Finds the middle of a row's check box by asking the style for its layout, so the clicks hit the
// box whatever font, margin or style sheet is in force. The point is in viewport coordinates, as
// visualItemRect gives them.
QPoint plCheckPoint(QListWidget *list, int row)
{
    QListWidgetItem *item = list->item(row);
    QStyleOptionViewItem opt;
    opt.initFrom(list->viewport());
    opt.rect = list->visualItemRect(item);
    // The style reserves room for a check box only when this feature is set; without it the
    // rectangle would be empty and the click would miss.
    opt.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opt.text = item->text();
    opt.checkState = item->checkState();
    // The list is passed along so that a style sheet that applies to it takes part in the layout.
    return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list).center();
}

void plClick(QListWidget *list, int row)
{
    // An item view receives its mouse events through the viewport, and plCheckPoint is measured
    // from there.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, plCheckPoint(list, row));
}

// Reads the states from top to bottom: index 0 is the row for all groups, and the groups follow
// from index 1.
QList<Qt::CheckState> plStates(const PopupListWidget &w)
{
    QList<Qt::CheckState> out;
    for (int i = 0; i < w.listWidget()->count(); ++i)
        out << w.listWidget()->item(i)->checkState();
    return out;
}

TEST(PlateGroupPopup, RowsFollowTheGroupsAndTheAllRowFollowsThem)
{
    aisdlChooserTexts();
    PopupListWidget w;
    w.setGroupList({}, {});
    ASSERT_EQ(w.listWidget()->count(), 1);
    EXPECT_EQ(w.listWidget()->item(0)->text(), languageText(14));
    // Two empty strings would pass the comparison above, so this also proves that the language
    // table was really loaded.
    EXPECT_FALSE(w.listWidget()->item(0)->text().isEmpty());
    EXPECT_EQ(w.listWidget()->item(0)->checkState(), Qt::Checked) << "no group: all of none are checked";

    // The second list holds group ids, not rows: 1 and 4 are the rows 1 and 3.
    w.setGroupList({plGroup(1, "staff"), plGroup(2, "guests"), plGroup(4, "blocked")}, {1, 4});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    using S = QList<Qt::CheckState>;
    // Filling the list leaves the first row unchecked while only some groups are checked; the
    // partial state appears only with the clicks below.
    EXPECT_EQ(plStates(w), (S{Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Checked}));
    EXPECT_EQ(w.listWidget()->item(2)->text(), "guests");
    auto ids = w.checkedGroupIds();
    // Sorted first, so the test does not depend on the order in which the ids are returned.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<qint64>{1, 4}));

    struct Step {
        const char *what;
        int row;
        S after;
    };
    // The steps build on each other, each starting from the states the one before left, so their
    // order matters. The first starts from groups 1 and 4 checked: a click on row 2 adds group 2,
    // and the first row turns checked by itself.
    const Step steps[] = {
        {"the last unchecked group checks all", 2, {Qt::Checked, Qt::Checked, Qt::Checked, Qt::Checked}},
        {"all unchecks every group", 0, {Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}},
        {"one group makes all partial", 3, {Qt::PartiallyChecked, Qt::Unchecked, Qt::Unchecked, Qt::Checked}},
        {"a partial all checks every group", 0, {Qt::Checked, Qt::Checked, Qt::Checked, Qt::Checked}},
        {"one group off makes all partial", 1, {Qt::PartiallyChecked, Qt::Unchecked, Qt::Checked, Qt::Checked}},
    };
    for (const Step &s : steps) {
        plClick(w.listWidget(), s.row);
        EXPECT_EQ(plStates(w), s.after) << s.what;
    }
    // The last step unchecked row 1, which is group 1, so the ids 2 and 4 remain.
    ids = w.checkedGroupIds();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<qint64>{2, 4}));
    const QString shots = yd::test::binDir() + "/../screenshots/aisearch";
    // Saving a picture does not create missing folders, so the folder has to exist first.
    QDir().mkpath(shots);
    EXPECT_TRUE(w.grab().save(QDir(shots).filePath("plate_group_popup.png")));

    // Refilled from the device's JSON list: nothing checked but an empty list.
    w.setGroupListFromJson(QJsonArray{plGroup(7, "vans"), plGroup(9, "trucks")});
    EXPECT_EQ(plStates(w), (S{Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}));
    // The ids are looked up by list row, with row 0 taken by the row for all groups: row 2 is
    // "trucks", id 9.
    EXPECT_EQ(w.groupIds().value(2), 9);
    EXPECT_TRUE(w.checkedGroupIds().isEmpty());
    w.setGroupListFromJson(QJsonArray{});
    EXPECT_EQ(plStates(w), S{Qt::Checked});
    // Unlike filling with an empty list, which keeps the checked first row, clearing removes that
    // row too.
    w.clearGroupList();
    EXPECT_EQ(w.listWidget()->count(), 0);
    EXPECT_TRUE(w.groupIds().isEmpty());
}

TEST(PlateGroupPopup, ClosingOrAClickOutsideOnlyHidesIt)
{
    QWidget page;
    page.resize(400, 300);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The page owns the popup and deletes it at the end. The QPointer turns null if the popup is
    // deleted earlier, which is how the test tells hiding from deleting.
    QPointer<PopupListWidget> popup = new PopupListWidget(&page);
    // A popup is a window of its own even with a parent, so its position is given in screen
    // coordinates.
    popup->move(page.mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(popup->windowFlags() & Qt::Popup);
    EXPECT_EQ(popup->listWidget()->objectName(), "m_pListAlarmGrp");
    // The pictures the sheet names exist in the program's resources.
    const QString sheet = popup->styleSheet();
    for (const char *name : {"Checkbox_unselected", "Checkbox_selected", "Checkbox_partialselected"}) {
        const int at = sheet.indexOf(QLatin1String(name));
        ASSERT_GE(at, 0) << name;
        // Cuts the path out of the url( ) around the name; the 4 skips "url(" itself. In
        // "url(:/x/Checkbox_selected.png)" open is 4 and close is 29, which leaves
        // ":/x/Checkbox_selected.png".
        const int open = sheet.lastIndexOf("url(", at) + 4, close = sheet.indexOf(')', at);
        EXPECT_TRUE(QFile::exists(sheet.mid(open, close - open))) << sheet.mid(open, close - open).toStdString();
    }
    popup->setGroupList({plGroup(1, "staff")}, {1});
    // Both rounds use the same popup, so the second also shows that it can be opened again after
    // close().
    for (int round = 0; round < 2; ++round) {
        popup->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.data()));
        // An open popup grabs the mouse and gets the presses outside it too, so the click goes to
        // its own window, at a point 30 pixels beyond its lower right corner.
        if (round == 0)
            popup->close();
        else
            QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(popup->width() + 30, popup->height() + 30));
        // Has to stop the test on failure, because the lines below use the popup.
        ASSERT_FALSE(popup.isNull()) << round;
        EXPECT_TRUE(yd::test::waitUntil([&] { return !popup->isVisible(); }, 3000)) << round;
        EXPECT_EQ(popup->checkedGroupIds(), QList<qint64>{1}) << "the rows stay";
    }
    EXPECT_TRUE(PopupListWidget::indicatorStyleSheet(true).contains("Checkbox_unselected.png"));
    EXPECT_FALSE(PopupListWidget::indicatorStyleSheet(true).contains(".svg"));
}

TEST(PlateGroupChooser, OffersEveryGroupButTheFixedOneAndReturnsTheChoice)
{
    struct Case {
        const char *name;
        // A map runs in the order of its ids, so the box lists the groups by id and not in the
        // order written here.
        QMap<int, QString> groups;
        QStringList offered;
        int pick;            // row chosen before Ok; -1: Cancel
        // The result is the first argument of doneRequest, 1 for Ok and -1 for Cancel; chosen is
        // the group id afterwards, -1 for none.
        int result, chosen;
    };
    // In the first case the map sorts 5, 1, 3 into 1, 3, 5 and the fixed group 3 drops out. That
    // leaves "a" at row 0 and "e" at row 1, so picking row 1 returns id 5.
    const QList<Case> cases{
        {"groups 1, 3, 5 offer 1 and 5", {{5, "e"}, {1, "a"}, {3, "fixed"}}, {"a", "e"}, 1, 1, 5},
        {"first group by default", {{2, "b"}, {8, "h"}}, {"b", "h"}, 0, 1, 2},
        // An empty box names no group, not group 0.
        {"no group: Ok chooses none", {}, {}, 0, 1, -1},
        {"only the fixed group: Ok chooses none", {{3, "fixed"}}, {}, 0, 1, -1},
        {"Cancel keeps -1", {{1, "a"}}, {"a"}, -1, -1, -1},
    };
    for (const Case &c : cases) {
        ydAddLPtoGrpWidget w(c.groups);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w)) << c.name;
        QStringList offered;
        for (int i = 0; i < w.groupBox()->count(); ++i)
            offered << w.groupBox()->itemText(i);
        EXPECT_EQ(offered, c.offered) << c.name;
        // A group may already be current in the box, yet nothing counts as chosen until Ok is
        // clicked.
        EXPECT_EQ(w.selectedGroupId(), -1) << c.name;
        EXPECT_EQ(w.okButton()->objectName(), "tablebtn");
        EXPECT_EQ(w.okButton()->text(), "Ok");
        EXPECT_EQ(w.cancelButton()->text(), "Cancel");
        QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
        if (c.pick >= 0) {
            // The two cases with an empty box have no row 0 to select; Ok must still end the
            // dialog and leave the id at -1.
            w.groupBox()->setCurrentIndex(c.pick);
            QTest::mouseClick(w.okButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
        }
        ASSERT_EQ(done.count(), 1) << c.name;
        EXPECT_EQ(done.first().at(0).toInt(), c.result) << c.name;
        EXPECT_EQ(done.first().at(1).value<QObject *>(), nullptr) << c.name;
        EXPECT_EQ(w.selectedGroupId(), c.chosen) << c.name;
    }
}

// ---- the repeat visitor's snapshot table ----------------------------------------------

QJsonObject rvSnap(const QVariant &id, qint64 start, qint64 end, int channel)
{
    // The id is a variant because the tests use texts as well as numbers. "Extra" is a key no
    // column shows; it proves that the model keeps the whole record.
    return QJsonObject{{"UUId", QJsonValue::fromVariant(id)}, {"StartTime", start}, {"EndTime", end},
                       {"Chn", channel}, {"Extra", "kept"}};
}

qint64 rvUtc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

TEST(RepeatVisitorTable, RowsShowTheSnapshotsInUtcWhateverTheZone)
{
    aisdlChooserTexts();
    YdRepeatVisitorsTableModel model;
    // The tester listens to the model from here on and checks its indexes and signals at each
    // change, so it must be attached before the rows are set. In Fatal mode the first broken rule
    // aborts the program.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.columnCount(), 5);
    // The numbers of the language texts, in column order.
    const int headers[] = {154, 751, 264, 77, 190};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), languageText(headers[c]));
        EXPECT_FALSE(model.headerData(c, Qt::Horizontal).toString().isEmpty()) << c;
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());

    // The second start is two minutes before midnight UTC, which is 03:28 on 2 December in Tehran,
    // so a local time would show the wrong day as well. The third record has neither id nor times:
    // missing times count as second 0, and the id's text is empty.
    const QList<QJsonObject> snaps{rvSnap("a1", 0, 5, 0),
                                   rvSnap(42, rvUtc(2026, 12, 1, 23, 58, 0), rvUtc(2026, 12, 1, 23, 58, 9), 2),
                                   QJsonObject{{"Chn", 1}}};
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setSnapRecords(snaps, nullptr);
    // The whole list arrives as one reset, so a view rebuilds once and not per row.
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(model.rowCount(), 3);
    struct Row {
        int number;
        const char *start, *end;
        QVariant uuid;
    } rows[] = {{1, "1970-01-01 00:00:00", "1970-01-01 00:00:05", "a1"},
                {2, "2026-12-01 23:58:00", "2026-12-01 23:58:09", 42},
                {3, "1970-01-01 00:00:00", "1970-01-01 00:00:00", QVariant()}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(model.data(model.index(r, 0)).toInt(), rows[r].number) << r;
        EXPECT_EQ(model.data(model.index(r, 2)).toString(), rows[r].start) << r;
        EXPECT_EQ(model.data(model.index(r, 3)).toString(), rows[r].end) << r;
        // Compared as text, because a number that went through JSON may come back as another
        // numeric type.
        EXPECT_EQ(model.rows().at(r).uuid.toString(), rows[r].uuid.toString()) << r;
        // No tree knows the device: the channel stays empty, the times show.
        EXPECT_TRUE(model.data(model.index(r, 1)).toString().isEmpty()) << r;
        // The play column has no text; its button is painted by the delegate.
        EXPECT_FALSE(model.data(model.index(r, 4)).isValid()) << r;
        EXPECT_EQ(model.data(model.index(r, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter)) << r;
        EXPECT_EQ(model.rows().at(r).startTime.timeSpec(), Qt::UTC) << r;
    }
    EXPECT_EQ(model.snapRecords().at(1).value("Extra").toString(), "kept");
    // An index carries the address of its entry in rows(), so an index kept from before the rows
    // are cleared or set again must not be used.
    EXPECT_EQ(model.index(1, 0).internalPointer(), &model.rows().at(1));
    EXPECT_FALSE(model.index(3, 0).isValid());
    EXPECT_FALSE(model.index(0, 5).isValid());

    // Rows and snapshots are held separately: clearRows empties only the first, while setting an
    // empty list empties both.
    model.clearRows();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.snapRecords().size(), 3) << "the snapshots stay after the rows went";
    model.setSnapRecords({}, nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.snapRecords().isEmpty());
}

TEST(RepeatVisitorTable, PersianInterfaceWritesTheDateInItsCalendar)
{
    SettingsSandbox box;
    Model_Settings *record = sandboxedInstance();
    ASSERT_NE(record, nullptr);
    // Written under the key the settings object itself names, and before the first text is asked
    // for.
    Model_Settings::qsettings()->setValue(record->customizeLanguageCurrent.key, 0x200000);
    YdRepeatVisitorsTableModel model;
    model.setSnapRecords({rvSnap(1, rvUtc(2024, 3, 5, 10, 20, 30), rvUtc(2024, 3, 5, 10, 20, 40), 0)}, nullptr);
    // 5 March 2024 is 15 Esfand 1402; the time stays as it is.
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "1402-12-15 10:20:30");
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), "1402-12-15 10:20:40");
    Model_Settings::qsettings()->remove(record->customizeLanguageCurrent.key);
    // The same rows now give a Gregorian date without being set again: the rows hold the moment,
    // and the language is looked up each time a text is asked for.
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "2024-03-05 10:20:30");
}

TEST(RepeatVisitorTable, OnlyAReleaseInsideThePlayButtonPlaysItsRow)
{
    YdRepeatVisitorsTableModel model;
    model.setSnapRecords({rvSnap(1, 100, 110, 0), rvSnap(2, 200, 210, 0)}, nullptr);
    QTableView view;
    view.setModel(&model);
    // setItemDelegate does not take ownership, so the view is made the parent and deletes the
    // delegate.
    auto *delegate = new YdRepeatVisitorsTableDelegate(&view);
    view.setItemDelegate(delegate);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setMouseTracking(true);
    view.setColumnWidth(4, 60);
    view.verticalHeader()->setDefaultSectionSize(40);
    // The view needs room for the play column, since both the grab and the clicks work on what the
    // viewport shows.
    view.resize(700, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy plays(delegate, &YdRepeatVisitorsTableDelegate::playVideo);
    EXPECT_TRUE(QFile::exists(imagePath("faceID/attendanceplay", true))) << "the play button has its picture";
    const QRect cell = view.visualRect(model.index(1, 4));
    // The painted button shows its picture, not the style's plain button.
    const QRect square = YdRepeatVisitorsTableDelegate::buttonRect(cell);
    const QImage shot = view.viewport()->grab(square).toImage().convertToFormat(QImage::Format_RGB32);
    // Builds what the square would look like with only the style's empty button in it. Both images
    // share size and pixel format, so they can differ only in what was painted.
    QImage plain(shot.size(), QImage::Format_RGB32);
    // The background is taken from the shot's corner, so that a different background colour alone
    // does not make the images differ.
    plain.fill(shot.pixel(0, 0));
    {
        // The inner block ends the painter before the image is compared.
        QPainter p(&plain);
        QStyleOptionButton opt;
        opt.rect = QRect(QPoint(0, 0), square.size());
        opt.state = QStyle::State_Enabled;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &opt, &p, nullptr);
    }
    EXPECT_NE(shot, plain);
    const QPoint button = YdRepeatVisitorsTableDelegate::buttonRect(cell).center();
    // Two pixels inside the cell's corner: still the play column, but outside the button, as the
    // next check makes sure before the clicks rely on it.
    const QPoint beside(cell.left() + 2, cell.top() + 2);
    ASSERT_FALSE(YdRepeatVisitorsTableDelegate::buttonRect(cell).contains(beside));
    QWidget *vp = view.viewport();

    // Press and release are sent apart to show which does what: the press sets the pointer state
    // and selects the row, and only the release emits playVideo, with the row as its argument.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, button);
    EXPECT_EQ(delegate->pointerState(), 1);
    EXPECT_EQ(view.currentIndex().row(), 1) << "a press selects the row";
    EXPECT_EQ(plays.count(), 0) << "a press plays nothing";
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, button);
    ASSERT_EQ(plays.count(), 1);
    EXPECT_EQ(plays.first().at(0).toInt(), 1);

    // Three ways that must not play: a press on the button released beside it, a click wholly
    // beside it, and a click in the start time column.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, button);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, beside);
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, beside);
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, view.visualRect(model.index(0, 2)).center());
    EXPECT_EQ(plays.count(), 1) << "releases outside the button and other cells play nothing";
    // The other row's button still works after the misses and reports its own row, 0, so the row
    // comes from the click and not from the earlier selection.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier,
                      YdRepeatVisitorsTableDelegate::buttonRect(view.visualRect(model.index(0, 4))).center());
    ASSERT_EQ(plays.count(), 2);
    EXPECT_EQ(plays.last().at(0).toInt(), 0);
}

} // namespace
