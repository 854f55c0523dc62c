// The choosers the face pages share: the table of devices a face operation
// applies to (which devices it offers, what stays chosen across reloads, the
// header's none/some/all, the check-box clicks and the cells it draws), the
// pop-up check list of a device's face groups, and the device tab button
// with the program's style sheet on it.

#include "alarmgrpwidget.h"
#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "facepage_support.h"
#include "language_text.h"
#include "model_settings.h"
#include "skin_paths.h"
#include "test_support.h"
#include "ydapplytodevicemodel.h"
#include "ydfacedevbtn.h"
#include "ydclientsvgpushbtn.h"
#include "ydpbdownloadfilemodel.h"
#include "ydequipmentmodel.h"
#include "ydtreemodel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

using facepagetest::loadTexts;
using facepagetest::screenshotDir;

// ---- the device choice ------------------------------------------------------------

struct DeviceRow {
    qint64 id;
    const char *name;
    int loginState; // 0 logged in, 1 logged out, 2 not logged in
    bool face;      // supports face configuration
    bool hub;       // has its AI request hub
    // Kept apart from loginState because the two may disagree. loginState decides whether a device
    // is offered; this flag, together with the hub, decides whether its row counts as online.
    bool loggedIn;
};

// The table takes its devices from a function shared by all models of this class. The fixture
// swaps in one that reads its own vector and puts the old one back afterwards. Members are
// destroyed in reverse order, so the model goes before the devices its entries point to, and the
// devices go before the hub they point to.
class ApplyToDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadTexts(); }
    void SetUp() override
    {
        // The function captures this fixture and reads the vector at call time, so devices added
        // later appear at the next reloadDevices().
        YdApplyToDeviceModel::deviceSource() = [this] {
            QList<DeviceIteminfo *> out;
            for (const auto &d : devices)
                out << d.get();
            return out;
        };
    }
    // Without this the shared source would keep a pointer to a fixture that is gone, and the next
    // model to reload would call it.
    void TearDown() override { YdApplyToDeviceModel::deviceSource() = saved; }

    DeviceIteminfo *add(const DeviceRow &s)
    {
        // The devices are held by pointer, so the address returned here stays valid while the
        // vector grows. Tests keep it to change a device between reloads.
        devices.push_back(std::make_unique<DeviceIteminfo>(false));
        DeviceIteminfo *d = devices.back().get();
        d->m_id = s.id;
        d->m_name = QString::fromUtf8(s.name);
        d->m_onlineState = s.loginState;
        d->m_supportFaceOp = s.face;
        // One hub serves all devices, as it only matters here whether the pointer is null.
        d->m_faceOperate = s.hub ? &hub : nullptr;
        d->m_loggedIn = s.loggedIn;
        return d;
    }
    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.index(r, YdApplyToDeviceModel::NameColumn).data().toString();
        return out;
    }
    // Lists the chosen rows as the dialogs get them, in row order and one per row. chosenIds()
    // gives the stored ids instead, which may be in another order and hold an id twice.
    QList<qint64> selectedIds() const
    {
        QList<qint64> out;
        for (const YdApplyToDeviceEntry *e : model.getSelectedList())
            out << e->device->m_id;
        return out;
    }
    // The value is a Qt check state as a number: 0 unchecks and 2 checks. The result tells whether
    // the model took the change.
    bool choose(int row, int value)
    {
        return model.setData(model.index(row, 0), value, YdApplyToDeviceModel::kChosenRole);
    }

    // Read while the fixture is being constructed, which is before SetUp() replaces the source, so
    // this is the program's own one.
    const std::function<QList<DeviceIteminfo *>()> saved = YdApplyToDeviceModel::deviceSource();
    FaceOperateObj hub;
    std::vector<std::unique_ptr<DeviceIteminfo>> devices;
    YdApplyToDeviceModel model;
};

TEST_F(ApplyToDeviceTest, OnlyLoggedInFaceDevicesAreOfferedWithTheirOnlineFlag)
{
    struct Case {
        DeviceRow device;
        bool offered;
        bool online;
    };
    // Login states 1 and 2 keep a device out, and so does missing face support; state 3 does not.
    // An offered device is online only with both hub and login flag: No hub yet and Login lost
    // flag each lack one and are listed as offline.
    const Case cases[] = {
        {{1, "Hall", 0, true, true, true}, true, true},
        {{2, "Logged out", 1, true, true, true}, false, false},
        {{3, "Never in", 2, true, true, false}, false, false},
        {{4, "No faces", 0, false, true, true}, false, false},
        {{5, "No hub yet", 0, true, false, true}, true, false},
        {{6, "Login lost flag", 0, true, true, false}, true, false},
        {{7, "Logging in", 3, true, true, true}, true, true},
    };
    QStringList offered;
    for (const Case &c : cases) {
        add(c.device);
        if (c.offered)
            offered << c.device.name;
    }
    QSignalSpy header(&model, &YdApplyToDeviceModel::checkStateToHeaderView);
    model.reloadDevices();
    EXPECT_EQ(names(), offered) << "in the device map's order";
    // Counts offered devices only, so that it stays in step with the model's rows while the loop
    // passes over all cases.
    int row = 0;
    for (const Case &c : cases) {
        if (!c.offered)
            continue;
        SCOPED_TRACE(c.device.name);
        EXPECT_EQ(model.index(row, 2).data(YdApplyToDeviceModel::kOnlineRole).toBool(), c.online);
        EXPECT_EQ(model.entries()[row]->device->m_id, c.device.id);
        EXPECT_TRUE(model.index(row, 3).data().toString().isEmpty()) << "no result yet";
        ++row;
    }
    // A reload reports the header state exactly once, and 0 stands for nothing chosen.
    ASSERT_EQ(header.size(), 1);
    EXPECT_EQ(header[0][0].toInt(), 0);

    EXPECT_EQ(model.columnCount(), 4);
    const QStringList labels{languageText(154), languageText(1319), languageText(265), languageText(1320)};
    for (int c = 0; c < 4; ++c) {
        EXPECT_FALSE(labels[c].isEmpty());
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), labels[c]);
        // 132 is Qt::AlignCenter as a number: 128 for the vertical centre plus 4 for the
        // horizontal one.
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 132);
        EXPECT_EQ(model.index(0, c).data(Qt::TextAlignmentRole).toInt(), 132);
    }
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_FALSE(model.index(0, 2).data().isValid()) << "the icon cell shows no text";
    // The online role answers in column 2 alone, so asking another cell gives an invalid value and
    // not false.
    EXPECT_FALSE(model.index(0, 1).data(YdApplyToDeviceModel::kOnlineRole).isValid());
}

// Without a source of its own the table reads the program's device list, in
// device-id order whatever order the devices were added in.
TEST_F(ApplyToDeviceTest, TheProgramsDeviceListIsReadInIdOrder)
{
    // Undoes the swap made in SetUp(), so this test runs through the program's own device list.
    YdApplyToDeviceModel::deviceSource() = saved;
    std::vector<std::unique_ptr<DeviceIteminfo>> added; // outlives the list that points at them
    ydTreeModel tree;
    YdEquipmentModel list;
    // The ids go in as 9, 3, 7, 5. Device 7 is logged out and drops out, the others must come back
    // sorted as 3, 5, 9. Five has no hub in its row but is offered all the same.
    for (const DeviceRow &r : {DeviceRow{9, "Nine", 0, true, true, true}, DeviceRow{3, "Three", 0, true, true, true},
                               DeviceRow{7, "Seven", 1, true, true, true}, DeviceRow{5, "Five", 0, true, false, true}}) {
        added.push_back(std::make_unique<DeviceIteminfo>(false));
        DeviceIteminfo *d = added.back().get();
        d->m_id = r.id;
        // Gives each device a group id of its own, such as 1009 for device 9.
        d->m_groupId = 1000 + r.id;
        d->m_name = QString::fromUtf8(r.name);
        d->m_onlineState = r.loginState;
        d->m_supportFaceOp = r.face;
        list.addDevice(d, false);
    }
    model.reloadDevices();
    EXPECT_EQ(names(), (QStringList{"Three", "Five", "Nine"}));
}

TEST_F(ApplyToDeviceTest, TheChoiceOutlivesAReloadWhileTheDeviceStaysEligible)
{
    add({1, "Hall", 0, true, true, true});
    DeviceIteminfo *gate = add({2, "Gate", 0, true, true, true});
    add({3, "Dock", 0, true, true, true});
    model.reloadDevices();
    EXPECT_FALSE(model.index(0, 0).data(YdApplyToDeviceModel::kChosenRole).isValid())
        << "nothing chosen: the check role is empty";
    ASSERT_TRUE(choose(1, 2));
    ASSERT_TRUE(choose(2, 2));
    // As soon as one row is chosen, the unchosen rows answer false. Before that the role is
    // invalid for them, so a caller has to handle three results: invalid, false and true.
    EXPECT_EQ(model.index(0, 0).data(YdApplyToDeviceModel::kChosenRole), QVariant(false));
    EXPECT_EQ(model.index(1, 0).data(YdApplyToDeviceModel::kChosenRole), QVariant(true));
    EXPECT_FALSE(model.index(1, 1).data(YdApplyToDeviceModel::kChosenRole).isValid()) << "column 0 only";

    // The selected list points at the model's own entries, which is why a result written here
    // shows up in column 3. A reload makes new entries, so these pointers must not be kept across
    // one.
    model.getSelectedList().first()->result = "Done";
    EXPECT_EQ(model.index(1, 3).data().toString(), "Done") << "the dialogs write into the entries";

    // The gate logs out: its row and its choice go; the dock stays chosen.
    gate->m_onlineState = 1;
    model.reloadDevices();
    EXPECT_EQ(names(), (QStringList{"Hall", "Dock"}));
    EXPECT_EQ(selectedIds(), QList<qint64>{3});
    // The id itself is dropped, not merely left out of the rows. That is why the gate comes back
    // unchosen once it is logged in again.
    EXPECT_EQ(model.chosenIds(), QList<qint64>{3});
    gate->m_onlineState = 0;
    model.reloadDevices();
    EXPECT_EQ(selectedIds(), QList<qint64>{3}) << "a device dropped from the choice is not chosen again";
    EXPECT_TRUE(model.index(1, 3).data().toString().isEmpty()) << "results go with the old rows";
}

// The dialog's own device is chosen on every reload, by its identity: a
// second recorder of the same name (two factory names "NVR") is chosen only
// when the operator chose it, or a save or delete would reach it unasked.
TEST_F(ApplyToDeviceTest, TheCurrentDeviceIsChosenOnEveryReload)
{
    DeviceIteminfo *gate = add({1, "Gate", 0, true, true, true});
    add({2, "Hall", 0, true, true, true});
    add({3, "Gate", 0, true, false, true});
    // Setting the current device chooses nothing yet; the next reload does.
    model.setCurrentDevice(gate);
    QSignalSpy header(&model, &YdApplyToDeviceModel::checkStateToHeaderView);
    model.reloadDevices();
    EXPECT_EQ(selectedIds(), QList<qint64>{1}) << "not the other device of that name";
    ASSERT_EQ(header.size(), 1);
    // 1 stands for some: one of the three rows is chosen.
    EXPECT_EQ(header.last()[0].toInt(), 1);
    ASSERT_TRUE(choose(0, 0));
    EXPECT_TRUE(selectedIds().isEmpty());
    model.reloadDevices();
    EXPECT_EQ(selectedIds(), QList<qint64>{1}) << "unchecked by the user, chosen again";
    // Chosen by the operator, the other one stays chosen.
    ASSERT_TRUE(choose(2, 2));
    model.reloadDevices();
    // Row order: device 1 was chosen by the reload as the current device, device 3 by the
    // operator.
    EXPECT_EQ(selectedIds(), (QList<qint64>{1, 3}));
    EXPECT_EQ(model.chosenIds(), (QList<qint64>{1, 3})) << "kept ids first, no id twice";
    // No current device: nothing is chosen for it.
    model.setCurrentDevice(nullptr);
    // Ids 1 and 3 are still stored at this point and would survive the reload, so they are cleared
    // to show that nothing new is chosen.
    model.clearSelection();
    model.reloadDevices();
    EXPECT_TRUE(selectedIds().isEmpty());
}

TEST_F(ApplyToDeviceTest, ChecksAndTheHeaderAgreeOnNoneSomeAndAll)
{
    add({1, "Hall", 0, true, true, true});
    add({2, "Gate", 0, true, false, false});
    model.reloadDevices();
    QSignalSpy header(&model, &YdApplyToDeviceModel::checkStateToHeaderView);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // -1 means that no signal has come yet, which keeps it apart from state 0, nothing chosen.
    auto lastState = [&] { return header.isEmpty() ? -1 : header.last()[0].toInt(); };

    // Refused: other roles, invalid indexes, rows that are not there.
    EXPECT_FALSE(model.setData(model.index(0, 0), 2, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(QModelIndex(), 2, YdApplyToDeviceModel::kChosenRole));
    EXPECT_FALSE(model.setData(model.index(5, 0), 2, YdApplyToDeviceModel::kChosenRole));
    // A refused change must be silent: neither the header nor the view hears of it.
    EXPECT_TRUE(header.isEmpty());
    EXPECT_TRUE(changed.isEmpty());

    // The same row twice stores its id twice; it is still one of two rows.
    ASSERT_TRUE(choose(0, 2));
    EXPECT_EQ(lastState(), 1);
    ASSERT_TRUE(choose(0, 2));
    // The stored choice is a plain list and may repeat an id. The header state therefore has to
    // count chosen rows, not stored ids: two ids for two rows would otherwise look like all.
    EXPECT_EQ(model.chosenIds(), (QList<qint64>{1, 1}));
    EXPECT_EQ(lastState(), 1) << "two ticks of one row are not all rows";
    // Each accepted change is announced, even the second tick that alters nothing visible.
    EXPECT_EQ(changed.size(), 2);
    ASSERT_TRUE(choose(1, 2)) << "an offline row can be chosen";
    // The list now holds 1, 1 and 2, three ids for two rows, and the state is 2, all chosen.
    EXPECT_EQ(lastState(), 2);
    ASSERT_TRUE(choose(0, 0));
    EXPECT_EQ(model.chosenIds(), QList<qint64>{2}) << "one uncheck removes every occurrence";
    EXPECT_EQ(lastState(), 1);

    // The other direction: the header's box is applied to all rows. The model reports the
    // resulting state back, so 2 comes back as 2, while 1 empties the choice and comes back as 0.
    model.headerViewStateToTable(2);
    EXPECT_EQ(selectedIds(), (QList<qint64>{1, 2}));
    EXPECT_EQ(lastState(), 2);
    model.headerViewStateToTable(1);
    EXPECT_TRUE(selectedIds().isEmpty()) << "only 2 chooses";
    EXPECT_EQ(lastState(), 0);
    model.headerViewStateToTable(2);
    // Forgets the signals so far, so the single one counted below comes from clearSelection().
    header.clear();
    model.clearSelection();
    EXPECT_TRUE(model.chosenIds().isEmpty());
    ASSERT_EQ(header.size(), 1);
    EXPECT_EQ(header[0][0].toInt(), 0);
}

TEST_F(ApplyToDeviceTest, TheDelegateTicksOnALeftPressInTheBoxAndDrawsTheRows)
{
    add({1, "Hall", 0, true, true, true});
    add({2, "Gate", 0, true, false, true});
    model.reloadDevices();
    QTableView view;
    YdApplyToDeviceDelegate delegate;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(520, 200);
    // Wide enough to leave space beside the check box for the click that must miss it.
    view.setColumnWidth(0, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QStyleOptionViewItem option;
    // visualRect() gives viewport coordinates, and the clicks below go to the viewport, so the
    // points need no conversion. Only the rectangle is filled in, as the box position follows from
    // it.
    option.rect = view.visualRect(model.index(1, 0));
    const QPoint box = checkBoxRect(option).center();
    struct Click {
        const char *what;
        int column;
        Qt::MouseButton button;
        QPoint at;
        QList<qint64> chosen;
    };
    const QPoint nameCell = view.visualRect(model.index(1, 1)).center();
    const QPoint outsideBox = QPoint(option.rect.right() - 3, option.rect.center().y());
    // The order matters because the choice carries over: the first three clicks must leave it
    // empty, the fourth chooses device 2 and the fifth takes it back.
    const Click clicks[] = {
        {"a right press", 0, Qt::RightButton, box, {}},
        {"beside the box", 0, Qt::LeftButton, outsideBox, {}},
        {"another column", 1, Qt::LeftButton, nameCell, {}},
        {"in the box", 0, Qt::LeftButton, box, {2}},
        {"in the box again", 0, Qt::LeftButton, box, {}},
    };
    for (const Click &c : clicks) {
        SCOPED_TRACE(c.what);
        QTest::mouseClick(view.viewport(), c.button, {}, c.at);
        EXPECT_EQ(selectedIds(), c.chosen);
    }

    // The drawn cells: the row numbers in black, or light in the graphite look.
    choose(0, 2);
    Model_Settings *s = Model_Settings::instance();
    for (bool graphite : {false, true}) {
        SCOPED_TRACE(graphite ? "graphite" : "standard");
        s->graphiteLook = graphite;
        QImage cell(120, 30, QImage::Format_ARGB32);
        // A green that is neither of the two number colours, so a matching pixel can only come
        // from the delegate.
        cell.fill(QColor(90, 160, 90));
        QPainter p(&cell);
        // The option is built by hand for painting without the view, so it borrows the view's font
        // and metrics to draw the number as the view would.
        QStyleOptionViewItem o;
        o.rect = cell.rect();
        o.font = view.font();
        o.fontMetrics = view.fontMetrics();
        delegate.paint(&p, o, model.index(1, 0));
        p.end();
        // Limited to the cell so that no pixel is read outside the image.
        const QRect number = YdApplyToDeviceDelegate::numberRect(checkBoxRect(o)).intersected(cell.rect());
        const QColor want = graphite ? QColor(221, 221, 221) : QColor(Qt::black);
        int inked = 0;
        for (int y = number.top(); y <= number.bottom(); ++y)
            for (int x = number.left(); x <= number.right(); ++x)
                inked += cell.pixelColor(x, y) == want ? 1 : 0;
        // Smoothed edges blend with the background and do not match exactly, so a few fully inked
        // pixels are enough as proof.
        EXPECT_GT(inked, 3) << "the row number is drawn in its colour";
    }
    // The look is shared by the whole program. The loop above uses only EXPECT, which does not end
    // the test, so this line is reached after a failed check too.
    s->graphiteLook = false;

    // The online cell: the green online picture for a device with its hub,
    // the grey one with its red cross for the other, centred in the cell.
    const QImage onlinePicture(imagePath(QStringLiteral("Equipmentmanagement/Online")));
    // The reference colour comes from the picture file itself, so new artwork needs no change
    // here. Only a fully opaque pixel will do, as a translucent one would mix with the white cell.
    QColor online;
    for (int y = 0; y < onlinePicture.height() && !online.isValid(); ++y)
        for (int x = 0; x < onlinePicture.width() && !online.isValid(); ++x)
            if (onlinePicture.pixelColor(x, y).alpha() == 255)
                online = onlinePicture.pixelColor(x, y);
    // A picture that failed to load has no pixels, so the colour stays invalid and the test stops
    // here.
    ASSERT_TRUE(online.isValid()) << "the online picture has solid ink";
    for (int row : {0, 1}) {
        SCOPED_TRACE(row == 0 ? "online" : "offline");
        QImage cell(101, 40, QImage::Format_ARGB32);
        cell.fill(Qt::white);
        QPainter p(&cell);
        QStyleOptionViewItem o;
        o.rect = cell.rect();
        delegate.paint(&p, o, model.index(row, YdApplyToDeviceModel::OnlineColumn));
        p.end();
        // Splits the matching pixels into those inside and outside the icon's place. An online row
        // must have some inside, and neither row may have one outside.
        const QRect icon = YdApplyToDeviceDelegate::iconRect(cell.rect());
        int green = 0, outside = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x) {
                if (cell.pixelColor(x, y).rgb() != online.rgb())
                    continue;
                icon.contains(x, y) ? ++green : ++outside;
            }
        EXPECT_EQ(green > 0, row == 0);
        EXPECT_EQ(outside, 0);
    }
    // The icon is 25 pixels square: x is 10 + (101 - 25) / 2 = 48, and y is 20 + (40 - 25) / 2 =
    // 27, where whole-number division drops the half pixel.
    EXPECT_EQ(YdApplyToDeviceDelegate::iconRect(QRect(10, 20, 101, 40)), QRect(48, 27, 25, 25));
    view.grab().save(screenshotDir() + "/face_device_choice.png");
}

// ---- the face group check list ------------------------------------------------------

QMap<qint64, QJsonObject> groupsOf(const QList<QPair<qint64, const char *>> &list)
{
    // The map sorts by id whatever order the list is written in, so the expected rows follow
    // ascending ids. The id is stored as a double, as JSON numbers are; that is exact up to 2^53.
    QMap<qint64, QJsonObject> out;
    for (const auto &g : list)
        out.insert(g.first, QJsonObject{{"Id", double(g.first)}, {"Name", g.second}});
    return out;
}

struct Row {
    QString text;
    Qt::CheckState state;
    bool operator==(const Row &o) const { return text == o.text && state == o.state; }
};
// Lets a failed comparison print the rows as text and ticks. It stands in the namespace of Row so
// that the test library finds it.
std::ostream &operator<<(std::ostream &os, const Row &r)
{
    return os << r.text.toStdString() << (r.state == Qt::Checked ? " [x]" : " [ ]");
}

// Includes the row for all groups, which is row 0, so group rows count from 1 here and in the
// click helpers.
std::vector<Row> rowsOf(const AlarmGrpWidget &w)
{
    std::vector<Row> out;
    for (int r = 0; r < w.list()->count(); ++r)
        out.push_back({w.list()->item(r)->text(), w.list()->item(r)->checkState()});
    return out;
}

// Clicks a row's check box as the operator does.
void clickBox(AlarmGrpWidget &w, int row)
{
    QListWidget *list = w.list();
    QListWidgetItem *item = list->item(row);
    // The position of the box is asked from the style and not guessed, so the click lands on it
    // under any style sheet or platform.
    QStyleOptionViewItem opt;
    opt.initFrom(list->viewport());
    opt.rect = list->visualItemRect(item);
    // The check indicator has to be announced here, or the style lays out the row without a box
    // and returns no place to click.
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opt.text = item->text();
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list);
    // Sent to the viewport, whose coordinates visualItemRect() uses.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

// Presses the middle of the row, away from its box, to see what a click on the text alone does.
void clickText(AlarmGrpWidget &w, int row)
{
    const QRect r = w.list()->visualItemRect(w.list()->item(row));
    QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.width() / 2, r.center().y()));
}

class AlarmGroupListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadTexts(); }
};

TEST_F(AlarmGroupListTest, TheListShowsTheGroupsWithTheirTicksAndAllFollows)
{
    const QString all = languageText(227);
    ASSERT_FALSE(all.isEmpty());
    // This is 2^33 + 1. Cut to 32 bits it would become 1 and be mixed up with group 1, so it shows
    // that ids keep their full width.
    const qint64 wide = 8589934593LL;
    struct Case {
        const char *what;
        QMap<qint64, QJsonObject> groups;
        bool hideStranger, showAll;
        QList<qint64> checked;
        std::vector<Row> rows;
    };
    // Ticks for ids that have no group are ignored, and the all row is ticked when no listed group
    // is unticked. Hidden strangers do not count: with group 1 ticked and 4 and 9 hidden, all is
    // ticked. Once the stranger group is listed without a tick, all is not. showAll outweighs
    // hideStranger, and an empty list leaves all alone and ticked.
    const Case cases[] = {
        {"no groups: all alone, ticked", {}, true, false, {7}, {{all, Qt::Checked}}},
        {"only the strangers, hidden", groupsOf({{4, "Stranger"}}), true, false, {}, {{all, Qt::Checked}}},
        {"strangers by name or by id 4", groupsOf({{1, "Staff"}, {4, "Guests"}, {9, "Stranger"}}), true, false,
         {1}, {{all, Qt::Checked}, {"Staff", Qt::Checked}}},
        {"shown when all are asked for", groupsOf({{1, "Staff"}, {4, "Stranger"}}), true, true, {1, 4},
         {{all, Qt::Checked}, {"Staff", Qt::Checked}, {"Stranger", Qt::Checked}}},
        {"shown unless hidden", groupsOf({{1, "Staff"}, {4, "Stranger"}}), false, false, {1},
         {{all, Qt::Unchecked}, {"Staff", Qt::Checked}, {"Stranger", Qt::Unchecked}}},
        {"ids naming no group are ignored", groupsOf({{2, "B"}, {1, "A"}, {wide, "Wide"}}), false, false,
         {1, 3, wide}, {{all, Qt::Unchecked}, {"A", Qt::Checked}, {"B", Qt::Unchecked}, {"Wide", Qt::Checked}}},
        {"every listed group ticked", groupsOf({{2, "B"}, {wide, "Wide"}}), false, false, {wide, 2, 99},
         {{all, Qt::Checked}, {"B", Qt::Checked}, {"Wide", Qt::Checked}}},
    };
    // One widget goes through all the cases, so setGroupList() has to replace the earlier rows and
    // ticks completely.
    AlarmGrpWidget w;
    EXPECT_EQ(rowsOf(w), (std::vector<Row>{{all, Qt::Checked}})) << "a new list has its all row";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w.setGroupList(c.groups, c.hideStranger, 0, c.showAll, c.checked);
        EXPECT_EQ(rowsOf(w), c.rows);
        for (int r = 0; r < w.list()->count(); ++r) {
            QListWidgetItem *item = w.list()->item(r);
            EXPECT_EQ(item->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            EXPECT_EQ(item->sizeHint().height(), 30);
        }
        QList<qint64> ids;
        w.setGroupList(c.groups, c.hideStranger, 0, c.showAll, c.checked);
        w.selectedGroupIds(ids);
        // The expected ids are worked out from the case: the map's keys in ascending order, if
        // ticked and not hidden. 4 and 9 are the strangers of this table.
        QList<qint64> expected;
        for (qint64 id : c.groups.keys())
            if (c.checked.contains(id) && !(c.hideStranger && !c.showAll && (id == 4 || id == 9)))
                expected << id;
        EXPECT_EQ(ids, expected) << "in row order, never the all row";
    }
}

TEST_F(AlarmGroupListTest, ClicksTickGroupsAndAllAndTheClosedPopupReportsTheTicks)
{
    const QString all = languageText(227);
    AlarmGrpWidget w;
    EXPECT_TRUE(w.windowFlags() & Qt::Popup);
    w.setGroupList(groupsOf({{1, "Staff"}, {2, "Guests"}, {3, "Vip"}}), false, 0, false, {1, 2, 3});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Listens from before the first click, so an early report while the pop-up is still open would
    // be caught.
    QSignalSpy closed(&w, &AlarmGrpWidget::clickedGroup);

    clickBox(w, 2);
    EXPECT_EQ(rowsOf(w), (std::vector<Row>{{all, Qt::Unchecked}, {"Staff", Qt::Checked}, {"Guests", Qt::Unchecked},
                                           {"Vip", Qt::Checked}}))
        << "one group unticked unticks all";
    clickBox(w, 2);
    EXPECT_EQ(w.allItem()->checkState(), Qt::Checked) << "ticked again, all is ticked";
    // Unticking the all row takes the tick from each group, and the next click gives it back to
    // each.
    clickBox(w, 0);
    EXPECT_EQ(rowsOf(w), (std::vector<Row>{{all, Qt::Unchecked}, {"Staff", Qt::Unchecked},
                                           {"Guests", Qt::Unchecked}, {"Vip", Qt::Unchecked}}));
    clickBox(w, 0);
    EXPECT_EQ(rowsOf(w), (std::vector<Row>{{all, Qt::Checked}, {"Staff", Qt::Checked}, {"Guests", Qt::Checked},
                                           {"Vip", Qt::Checked}}));
    // The text of all, its box untouched, applies its state again.
    clickBox(w, 1);
    // Staff was just unticked, so all is unticked as well while Guests and Vip are still ticked.
    // The click on the text leaves the box of all as it is but applies its state downwards, which
    // clears those two.
    clickText(w, 0);
    EXPECT_EQ(rowsOf(w), (std::vector<Row>{{all, Qt::Unchecked}, {"Staff", Qt::Unchecked},
                                           {"Guests", Qt::Unchecked}, {"Vip", Qt::Unchecked}}));
    // Vip is ticked before Staff, yet the report below lists Staff first: the order is that of the
    // rows, not of the clicks.
    clickBox(w, 3);
    clickBox(w, 1);
    EXPECT_TRUE(closed.isEmpty()) << "nothing reported while open";
    w.grab().save(screenshotDir() + "/face_group_checklist.png");

    w.hide();
    ASSERT_EQ(closed.size(), 1);
    // The signal carries pointers to items that belong to the list, so they are to be read while
    // those rows exist and not stored.
    const auto items = closed[0][0].value<QList<QListWidgetItem *>>();
    QStringList texts;
    for (QListWidgetItem *i : items)
        texts << i->text();
    EXPECT_EQ(texts, (QStringList{"Staff", "Vip"}));
    QList<qint64> ids;
    w.selectedGroupIds(ids);
    EXPECT_EQ(ids, (QList<qint64>{1, 3}));

    // All ticked: the closed pop-up reports the all row too, the ids do not.
    w.show();
    // The ticks outlive closing the pop-up: Staff and Vip are still on, so ticking Guests
    // completes the set and all follows.
    clickBox(w, 2);
    ASSERT_EQ(w.allItem()->checkState(), Qt::Checked);
    w.hide();
    ASSERT_EQ(closed.size(), 2);
    // Four items for three groups, the fourth being the all row. A receiver of the signal has to
    // skip it, while selectedGroupIds() already does.
    EXPECT_EQ(closed[1][0].value<QList<QListWidgetItem *>>().size(), 4);
    // Emptied first, so the second result is compared without what the first call left in the
    // list.
    ids.clear();
    w.selectedGroupIds(ids);
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3}));
}

TEST_F(AlarmGroupListTest, TheRefreshButtonIsHiddenUntilThePageShowsIt)
{
    AlarmGrpWidget w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QPushButton *refresh = w.updateButton();
    EXPECT_EQ(refresh->objectName(), "updataBtn");
    EXPECT_FALSE(refresh->icon().isNull()) << "the refresh button shows its picture";
    EXPECT_EQ(refresh->size(), QSize(25, 25));
    // Asked after the pop-up is shown: before that isVisible() is false for all its children and
    // would prove nothing.
    EXPECT_FALSE(refresh->isVisible());
    EXPECT_FALSE(w.statusLabel()->isVisible());
    // The button and the status label are switched together, so a page cannot show the one without
    // the other by this call.
    w.setUpdateVisible(true);
    EXPECT_TRUE(refresh->isVisible());
    EXPECT_TRUE(w.statusLabel()->isVisible());
    QSignalSpy update(&w, &AlarmGrpWidget::updateGroup);
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(update.size(), 1);
    w.setUpdateVisible(false);
    EXPECT_FALSE(refresh->isVisible());
    EXPECT_FALSE(w.statusLabel()->isVisible());
    EXPECT_TRUE(w.list()->styleSheet().contains("Checkbox_selected")) << "the list draws its own boxes";
}

// ---- the device tab button ------------------------------------------------------------

class DeviceTabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        button.setName("Gate");
        button.show();
        // The tests ask for visibility and send mouse events, so the tab has to be on the screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    }
    void enter()
    {
        // Sent straight to the tab, so the test does not depend on where the real pointer is.
        // sendEvent() returns only after the event is handled, so the result can be checked at
        // once.
        QEvent e(QEvent::Enter);
        QApplication::sendEvent(&button, &e);
    }
    void leave()
    {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(&button, &e);
    }
    YdFaceDevBtn button;
};

TEST_F(DeviceTabTest, PointerAndPressStatesFollowTheirProperties)
{
    // A property that was never set reads as false here too, so this holds whether or not the
    // constructor sets the three.
    for (const char *p : {"hover", "selected", "pressed"})
        EXPECT_FALSE(button.property(p).toBool()) << p;
    EXPECT_TRUE(button.nameLabel()->styleSheet().isEmpty()) << "the constructor's unselect changes nothing";

    enter();
    EXPECT_TRUE(button.property("hover").toBool());
    leave();
    EXPECT_FALSE(button.property("hover").toBool());

    QSignalSpy clicked(&button, &YdFaceDevBtn::btnClicked);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(button.property("pressed").toBool());
    EXPECT_EQ(clicked.size(), 0) << "a press alone clicks nothing";
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_FALSE(button.property("pressed").toBool());
    EXPECT_EQ(clicked.size(), 1);
    // A release counts only when a press of the left button came before it. The first release
    // cleared that state, so this one must not click again.
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1) << "a release without a press";
    QTest::mousePress(&button, Qt::RightButton);
    // The right button never puts the tab in the pressed state, so its release finds nothing to
    // complete.
    EXPECT_FALSE(button.property("pressed").toBool());
    QTest::mouseRelease(&button, Qt::RightButton);
    EXPECT_EQ(clicked.size(), 1);
}

// A press taken back by dragging off the tab switches nothing: only a
// release on the tab is a click, and either way the tab is no longer pressed.
TEST_F(DeviceTabTest, AReleaseOffTheTabIsNoClick)
{
    const QRect r = button.rect();
    // right() and bottom() of a QRect are the last pixels inside it: a tab 159 wide has right()
    // 158, so bottomRight() still clicks and right() + 1 is the first point off the tab.
    const struct {
        const char *where;
        QPoint at;
        bool clicks;
    } cases[] = {
        {"in the middle", r.center(), true},
        {"on the last pixel", r.bottomRight(), true},
        {"right of the tab", QPoint(r.right() + 1, r.center().y()), false},
        {"above the tab", QPoint(r.center().x(), -1), false},
        {"far away", QPoint(r.right() + 300, r.bottom() + 200), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        QSignalSpy clicked(&button, &YdFaceDevBtn::btnClicked);
        QTest::mousePress(&button, Qt::LeftButton, {}, r.center());
        QTest::mouseMove(&button, c.at);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(clicked.size(), c.clicks ? 1 : 0);
        // Checked for the cancelled presses as well, or a tab left by dragging would stay drawn as
        // pressed.
        EXPECT_FALSE(button.property("pressed").toBool());
    }
    // A taken-back press leaves nothing pending for the next release.
    QSignalSpy clicked(&button, &YdFaceDevBtn::btnClicked);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, r.center());
    EXPECT_EQ(clicked.size(), 0);
}

// The count after the name, the re-colouring on selection and the close
// button's request.
TEST_F(DeviceTabTest, TheNameCountSelectionAndCloseRequestFollowTheirRules)
{
    button.updateBtnName(5);
    EXPECT_EQ(button.nameLabel()->text(), "Gate[5]");
    button.hide();
    button.updateBtnName(7);
    EXPECT_EQ(button.nameLabel()->text(), "Gate[5]") << "a hidden tab keeps its label";
    button.show();
    // Changes the name while the label still reads Gate[5]. The next count must build on the
    // stored name; adding to the label would give Gate[5][2].
    button.setName("Dock");
    EXPECT_EQ(button.name(), "Dock");
    button.updateBtnName(2);
    EXPECT_EQ(button.nameLabel()->text(), "Dock[2]") << "the count follows the name, not the old label";

    // The same state again re-colours only when forced: another colour put
    // on the label in between shows which calls re-coloured it.
    // The default scheme's colours: the selected label in the blue of the
    // selected tab's bottom line.
    struct Step {
        bool selected, force;
        const char *label;
    };
    // Steps 1 and 4 change the state and so re-colour. Steps 2 and 5 repeat it without force and
    // keep the #dddddd that was put on the label after the step before. Steps 3 and 6 repeat it
    // with force and bring the state's own colour back.
    const Step steps[] = {
        {true, false, "color: #336ed3;"},
        {true, false, "color: #dddddd;"},
        {true, true, "color: #336ed3;"},
        {false, false, "color: #9fc3dc;"},
        {false, false, "color: #dddddd;"},
        {false, true, "color: #9fc3dc;"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(s.selected ? "select" : "unselect") + (s.force ? ", forced" : ""));
        button.setSelected(s.selected, s.force);
        EXPECT_EQ(button.isSelected(), s.selected);
        EXPECT_EQ(button.property("selected").toBool(), s.selected);
        EXPECT_EQ(button.nameLabel()->styleSheet(), QString::fromLatin1(s.label));
        // Puts the other colour on the label for the next step. It leaves the selected state as it
        // is, which the repeated steps depend on.
        button.setLightStyle(true);
    }

    QSignalSpy close(&button, &YdFaceDevBtn::closeTabReq);
    QSignalSpy clicked(&button, &YdFaceDevBtn::btnClicked);
    // The close button lies on the tab, so its click must not reach the tab as well, or closing a
    // tab would also switch to it.
    QTest::mouseClick(button.closeButton(), Qt::LeftButton);
    EXPECT_EQ(close.size(), 1);
    EXPECT_EQ(clicked.size(), 0) << "closing is not a click on the tab";
    button.hideCloseBtn();
    EXPECT_FALSE(button.closeButton()->isVisible());
}

// The close button shows the whole close picture at its size, not a slice
// of it taken for a sprite of states.
TEST_F(DeviceTabTest, TheCloseButtonShowsTheClosePicture)
{
    YdClientSvgPushBtn *close = button.closeButton();
    EXPECT_EQ(close->width(), 20);
    EXPECT_EQ(close->iconSize(), QSize(16, 16));
    ASSERT_FALSE(close->icon().isNull());
    const QImage picture(imagePath(QStringLiteral("faceID/close")));
    ASSERT_FALSE(picture.isNull());
    // The centre is a point that a slice of the picture would not show in the same place. It has
    // to be opaque, or the button's background would mix into the colour and the comparison below
    // would fail.
    const QColor crossing = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    ASSERT_EQ(crossing.alpha(), 255) << "the picture's arms cross in its middle";
    const QImage shown = close->grab().toImage();
    // The centre is taken from the grabbed image's own size, so it also holds on a screen that
    // scales its pixels.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2).rgb(), crossing.rgb());
}

TEST_F(DeviceTabTest, TextHoverModeRecoloursTheLabelOfAnUnselectedTab)
{
    // In this mode the pointer changes the colour of the label and not the hover property, so
    // style sheet rules on that property stay without effect.
    button.setTextHoverMode(true);
    struct Step {
        const char *what;
        bool selected;
        bool enter;
        QString label;
        bool hover;
    };
    const QString hover = YdFaceDevBtn::kHoverColour, unselected = YdFaceDevBtn::kUnselectedColour,
                  selected = "color: #336ed3;";
    EXPECT_EQ(hover, "color: #5c9ae0;");
    const Step steps[] = {
        {"enter, unselected", false, true, hover, false},
        {"leave, unselected", false, false, unselected, false},
        {"enter, selected", true, true, selected, false},
        {"leave, selected", true, false, selected, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        // Forced, so that a step starts from the colour of its own state whatever the step before
        // left on the label.
        button.setSelected(s.selected, true);
        s.enter ? enter() : leave();
        EXPECT_EQ(button.nameLabel()->styleSheet(), s.label);
        EXPECT_EQ(button.property("hover").toBool(), s.hover) << "the property stays off in this mode";
    }
    // The light style colours the tab's bottom line and its label alike; switching it off gives
    // the label a dark colour, not that of the unselected state.
    button.setLightStyle(true);
    EXPECT_EQ(button.styleSheet(), "YdFaceDevBtn{border-bottom:2px solid #dddddd;}");
    EXPECT_EQ(button.nameLabel()->styleSheet(), "color: #dddddd;");
    button.setLightStyle(false);
    EXPECT_EQ(button.nameLabel()->styleSheet(), "color: #282828;");
}

TEST_F(DeviceTabTest, TheProgramStyleSheetDrawsTheTabByItsProperties)
{
    QFile qss(skinResourcePath(QStringLiteral("Trelmark_gray1"), SkinQss, true));
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    // The style sheet belongs to the whole application, so the earlier one is kept and put back at
    // the end.
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
    button.resize(159, 43);
    // Lets the new sheet and size take effect before the first pixel is read.
    QApplication::processEvents();
    // Renders the tab anew on each call, so a state change shows at once without waiting for a
    // repaint on the screen.
    auto pixel = [&](int x, int y) { return button.grab().toImage().pixelColor(x, y); };
    const int bottom = button.height() - 1;
    struct Case {
        const char *what;
        std::function<void()> act;
        QColor border, fill;
    };
    // The cases build on each other and must keep their order. Selection decides the bottom line;
    // hover and press decide the fill. After the pointer has left, the line is therefore still
    // blue while the fill is back to normal.
    const Case cases[] = {
        {"standard", [] {}, QColor("#9fc3d6"), QColor("#f5f7f8")},
        {"selected", [&] { button.setSelected(true); }, QColor("#336ed3"), QColor("#f5f7f8")},
        {"hovered", [&] { enter(); }, QColor("#336ed3"), QColor("#d6e2ec")},
        {"left", [&] { leave(); }, QColor("#336ed3"), QColor("#f5f7f8")},
        {"pressed", [&] { QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 3)); }, QColor("#336ed3"),
         QColor("#d6e2ec")},
        {"released, unselected", [&] {
             QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(3, 3));
             button.setSelected(false);
         },
         QColor("#9fc3d6"), QColor("#f5f7f8")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(pixel(button.width() / 2, bottom), c.border);
        // The point (3, 3) lies in the corner, clear of the bottom line and the label, so it shows
        // the plain fill.
        EXPECT_EQ(pixel(3, 3), c.fill);
    }
    button.setSelected(true);
    button.grab().save(screenshotDir() + "/face_device_tab.png");
    // Reached after a failed check too, since only EXPECT is used once the sheet has been changed.
    qApp->setStyleSheet(before);
}

// The skin decides the selected label's colour where it sets one; without
// it the label keeps the blue of the selected tab's bottom line.
TEST_F(DeviceTabTest, TheSkinMaySetTheSelectedLabelColour)
{
    const QString before = qApp->styleSheet();
    struct Case {
        const char *sheet;
        const char *label;
    } cases[] = {{"YdFaceDevBtn { qproperty-selectedNameColor: #5b9bf0; }", "color: #5b9bf0;"},
                 {"YdFaceDevBtn { border: none; }", "color: #336ed3;"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sheet);
        YdFaceDevBtn tab;
        tab.setName("Gate");
        tab.show();
        // Selected before the sheet is set, so the label first gets the built-in blue and has to
        // change when the skin brings its own colour.
        tab.setSelected(true);
        qApp->setStyleSheet(QString::fromLatin1(c.sheet));
        // A qproperty entry is written to the widget when the style is applied to it, so pending
        // events are handled before the label is read.
        QApplication::processEvents();
        EXPECT_EQ(tab.nameLabel()->styleSheet(), c.label) << "a tab selected before the skin came";
        // Selecting anew takes the other path to the colour: setSelected() must use what the skin
        // has set, not go back to the built-in blue.
        tab.setSelected(false);
        tab.setSelected(true);
        EXPECT_EQ(tab.nameLabel()->styleSheet(), c.label);
        // Put back inside the loop, so the second tab is built without the first skin and its blue
        // is not left over from that.
        qApp->setStyleSheet(before);
    }
}

} // namespace
