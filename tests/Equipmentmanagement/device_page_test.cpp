// The device-management page: tabs and tool bar, filtering by typing,
// check-all, sorting by header clicks, deletion (read back from the
// database), and login/logout of selected devices against the simulator.
#include "device_page_fixture.h"

#include "language_text.h"
#include "ydcheckdelegates.h"
#include "ydlineedit.h"
#include "ydproxies.h"
#include "ydwindowpage.h"

#include <QJsonArray>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>

namespace {

using pagetest::DevicePageTest;

// Drives the device-management page as an operator would, by clicks and typing on its real
// widgets, and checks the outcome in the view, the shared device list and tree, and the database.
// The tests write their device rows first and then call openPage, which loads the list from them.
// Dialogs are answered by a handler queued before the click that opens them, because a modal
// dialog holds that click until it closes. Logins and deletions finish some time after the click,
// so their end is awaited with waitUntil before it is checked.
class DevicePage : public DevicePageTest {
protected:
    // Puts the devices under one new group and returns their ids in the order of the names, so
    // ids[0] belongs to names[0]. It has to run before openPage, which loads these rows.
    QList<qint64> addDevices(const QStringList &names)
    {
        QList<qint64> ids;
        const quint64 folder = addGroupRow("Site", 1);
        for (const QString &n : names)
            ids << addDeviceRows(n, folder, 2);
        return ids;
    }
    // Reads column 2 through the view's model, which is the proxy, so the result follows the
    // filter and sort of the moment from the top row down. The list's own row count can be larger.
    QStringList visibleNames() const
    {
        QStringList out;
        for (int r = 0; r < view()->model()->rowCount(); ++r)
            out << view()->model()->index(r, 2).data().toString();
        return out;
    }
    // Clicks 4 px inside the right end of the section at half height: a section at 100 that is 80
    // wide is hit at x = 176. The position is relative to the viewport, the widget that gets the
    // click.
    void clickHeaderSection(int section)
    {
        QHeaderView *h = view()->horizontalHeader();
        const int x = h->sectionViewportPosition(section) + h->sectionSize(section) - 4;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    }
    // Uses the header's box instead of the rows' boxes, so the rows the proxy shows are checked
    // together. Rows hidden by a filter stay unchecked, which the login test with the typed filter
    // relies on.
    void clickCheckAll()
    {
        auto *h = table()->headerView();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, h->checkBoxRect(0).topLeft() + QPoint(6, 6));
    }
};

TEST_F(DevicePage, OpensWithItsTabsToolBarAndTheDeviceList)
{
    addDevices({"Gate", "Hall", "Yard"});
    openPage();
    QTabWidget *tabs = page->tabWidget();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), languageText(558));
    EXPECT_EQ(tabs->tabText(1), languageText(559));
    EXPECT_EQ(tabs->tabText(2), languageText(560));
    EXPECT_EQ(page->objectName(), "YdEquipmentmanagement");
    // The LAN search and group pages are not in this build: their tabs say so.
    EXPECT_EQ(page->onlinePage()->findChild<QLabel *>("unbuiltText")->text(),
              languageText(3400).arg(languageText(559)));
    EXPECT_EQ(visibleNames(), QStringList({"Gate", "Hall", "Yard"}));
    EXPECT_EQ(view()->model()->index(1, 1).data().toInt(), 2);
    // Every tool-bar button carries its icon and tool tip and works.
    struct Case {
        const char *name;
        int tip;
        bool enabled;
    };
    // The buttons are fetched by the names the table keeps for them. Their object names are no
    // help, since these six share "tablebtn".
    for (const Case &c : {Case{"m_pdeleteDevice", 590, true}, Case{"m_batchlogin", 2546, true},
                          Case{"m_batchlogout", 2547, true}, Case{"m_pbtnImportDevice", 591, true},
                          Case{"m_pbtnExportDevice", 592, true}, Case{"m_pbtnImportConfig", 2886, true}}) {
        QPushButton *b = table()->button(c.name);
        ASSERT_TRUE(b) << c.name;
        EXPECT_EQ(b->toolTip(), languageText(c.tip)) << c.name;
        EXPECT_FALSE(b->icon().isNull()) << c.name;
        EXPECT_EQ(b->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(b->objectName(), "tablebtn");
    }
    // isVisible is also false while a parent is hidden. The page is on screen by now, so false
    // does say something about the button.
    EXPECT_FALSE(table()->button("m_pbtnSetSubUser")->isVisible());
    EXPECT_EQ(table()->button("m_pbtnExportDevice")->menu()->actions().size(), 2);
    // Column 8 (open preview after adding) belongs to the add-and-open build.
    EXPECT_TRUE(view()->isColumnHidden(8));
    // Section -1 means that no column carries the sort indicator: the rows stand in the list's own
    // order until a header is clicked.
    EXPECT_EQ(view()->horizontalHeader()->sortIndicatorSection(), -1);
}

// The window asks the page before its tab closes or the program quits:
// a device of the list in a batch firmware upgrade is what it tells.
TEST_F(DevicePage, TellsItsWindowWhileADeviceIsInABatchUpgrade)
{
    addDevices({"Gate", "Hall"});
    openPage();
    // A cast across to the interface through which the window asks. It gives null if the page no
    // longer implements it, and the test stops there.
    auto *hooks = dynamic_cast<YdWindowPage *>(page.get());
    ASSERT_NE(hooks, nullptr);
    // The page gets no signal between the changes below, so the answer has to be worked out from
    // the devices on each call. One uploading device out of two is enough for true.
    EXPECT_FALSE(hooks->batchUpgradeRunning());
    DeviceIteminfo *hall = list->allDevices().at(1);
    hall->m_batchUpgradeState = 1; // uploading
    EXPECT_TRUE(hooks->batchUpgradeRunning());
    hall->m_batchUpgradeState = 2; // ended
    EXPECT_FALSE(hooks->batchUpgradeRunning());
}

TEST_F(DevicePage, ColumnWidthsFollowThePageWidth)
{
    addDevices({"Gate"});
    openPage();
    view()->resize(1250, 300);
    // Only the inner view was resized, so the table is sent a resize event with its unchanged size
    // to make it lay out the columns again. sendEvent delivers at once, so the widths can be read
    // straight after it.
    QResizeEvent e(table()->size(), table()->size());
    QApplication::sendEvent(table(), &e);
    EXPECT_EQ(view()->columnWidth(0), 20);
    EXPECT_EQ(view()->columnWidth(1), 30);
    EXPECT_EQ(view()->columnWidth(2), 100);
    EXPECT_EQ(view()->columnWidth(6), 150);
    // The 150 px of column 6 come off first and the rest is divided by 11: (1250 - 150) / 11 = 100
    // px each. Column 8 is not in the list because it is hidden.
    for (int c : {3, 4, 5, 7, 9, 10, 11})
        EXPECT_EQ(view()->columnWidth(c), (1250 - 150) / 11) << c;
}

// A name longer than the name column's 100 px widens the column, out of the
// room of the columns that share the rest; it is not cut to "Demo record...".
TEST_F(DevicePage, TheNameColumnHoldsALongName)
{
    addDevices({"Demo recorder 1", "Gate"});
    openPage();
    view()->resize(1250, 300);
    QResizeEvent e(table()->size(), table()->size());
    QApplication::sendEvent(table(), &e);
    // Measured in the view's own font, so the check does not depend on the fonts of the machine.
    // The 8 px added below leave room beside the text.
    const int needed = view()->fontMetrics().horizontalAdvance(QStringLiteral("Demo recorder 1"));
    EXPECT_GE(view()->columnWidth(2), needed + 8);
    EXPECT_EQ(view()->columnWidth(6), 150);
    int sum = 0;
    // Hidden columns take no room and are skipped. Column 12, which holds the row buttons, is not
    // part of the sum.
    for (int c = 0; c < 12; ++c)
        if (!view()->isColumnHidden(c))
            sum += view()->columnWidth(c);
    EXPECT_LE(sum, 1250) << "the columns together still fit the table";
}

// The dot and the bracket are what matters here: as a pattern "a.b" would match "axb(c)" too, and
// an open bracket alone would be an invalid expression. Only the name with these very characters
// may stay.
TEST_F(DevicePage, TypedFilterMatchesLiterallyInAnyCase)
{
    addDevices({"a.b(c)", "axb(c)", "Porch", "PORCH 2"});
    openPage();
    QTest::keyClicks(table()->filterEdit(), "A.B(");
    EXPECT_EQ(visibleNames(), QStringList({"a.b(c)"}));
    // keyClicks adds to the text in the field, so it has to be emptied before the next word is
    // typed.
    table()->filterEdit()->clear();
    QTest::keyClicks(table()->filterEdit(), "porch");
    EXPECT_EQ(visibleNames(), QStringList({"Porch", "PORCH 2"}));
    table()->filterEdit()->clear();
    EXPECT_EQ(visibleNames().size(), 4);
}

// The steps build on each other: no sort, then column 2 ascending, then the same column
// descending, then clicks that must leave that last sort in force.
TEST_F(DevicePage, HeaderClicksSortOnlyBySortableColumns)
{
    addDevices({"Bravo", "Alpha", "Charlie"});
    openPage();
    QHeaderView *h = view()->horizontalHeader();
    // Not sortable with no sort chosen yet: the list keeps its order.
    clickHeaderSection(12);
    EXPECT_EQ(h->sortIndicatorSection(), -1);
    EXPECT_EQ(visibleNames(), QStringList({"Bravo", "Alpha", "Charlie"}));
    clickHeaderSection(2);
    EXPECT_EQ(h->sortIndicatorSection(), 2);
    EXPECT_EQ(visibleNames(), QStringList({"Alpha", "Bravo", "Charlie"}));
    // The sort column is kept in the list as well as shown in the header, and the two have to
    // agree.
    EXPECT_EQ(list->sortColumn(), 2);
    clickHeaderSection(2);
    EXPECT_EQ(visibleNames(), QStringList({"Charlie", "Bravo", "Alpha"}));
    // Columns 1, 11 and 12 bring the remembered sort back.
    for (int section : {1, 11, 12}) {
        // QHeaderView moves a shown indicator to the clicked section by itself, so both section
        // and order are checked to see that they were put back.
        clickHeaderSection(section);
        EXPECT_EQ(h->sortIndicatorSection(), 2) << section;
        EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder) << section;
        EXPECT_EQ(visibleNames(), QStringList({"Charlie", "Bravo", "Alpha"})) << section;
    }
}

TEST_F(DevicePage, DeletingARowAsksAndRemovesTheDeviceFromListTreeAndDatabase)
{
    const QList<qint64> ids = addDevices({"Gate", "Hall"});
    openPage();
    DeviceIteminfo *gate = list->findDevice(quint64(ids[0]));
    // Copied before the deletion, since gate must not be read once the device has left the list.
    const quint64 group = quint64(gate->m_groupId);
    ASSERT_EQ(deviceRows(), 2);
    // Cancelled: nothing changes.
    QString asked;
    // Queued before the click: the click does not return while the dialog is open, so a handler
    // queued after it would come too late.
    whenConfirmShows(false, &asked);
    clickAt(buttonCentre(gate, YdEquipmentDelegate::Delete));
    EXPECT_EQ(asked, languageText(596));
    EXPECT_EQ(dialogsSeen, QStringList({languageText(590)}));
    EXPECT_EQ(list->rowCount(), 2);
    // Confirmed: the device leaves the list, the tree and the database, and
    // the spinner shown meanwhile is hidden by the database's answer.
    whenConfirmShows(true);
    clickAt(buttonCentre(gate, YdEquipmentDelegate::Delete));
    EXPECT_EQ(visibleNames(), QStringList({"Hall"}));
    EXPECT_FALSE(list->findDevice(quint64(ids[0])));
    EXPECT_FALSE(tree->findGroup(group));
    // One request over both passes, so the cancelled one showed no spinner.
    EXPECT_EQ(penv.busyShown.size(), 1);
    // List and tree are up to date when the click returns, but the database works later. Its rows
    // are counted only after hideBusy has told that it answered.
    ASSERT_TRUE(yd::test::waitUntil([&] { return penv.busyHidden == 1; }));
    EXPECT_EQ(deviceRows(), 1);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroupChannel WHERE DeviceID=?", {ids[0]}).toInt(), 0);
}

TEST_F(DevicePage, DeleteOfCheckedDevicesNeedsACheckAndAsksOnce)
{
    addDevices({"Gate", "Hall", "Yard"});
    openPage();
    // Nothing checked: no question, nothing deleted.
    clickButton("m_pdeleteDevice");
    // No handler is queued for this click, so a question asked here would have nobody to answer
    // it.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(list->rowCount(), 3);
    // Check two rows by their check boxes.
    for (int r : {0, 2}) {
        const QModelIndex i = view()->model()->index(r, 0);
        QStyleOptionViewItem opt;
        opt.initFrom(view());
        opt.rect = view()->visualRect(i);
        // The check box is painted by the style and is no widget, so its place has to be asked
        // from the style. Without this flag the style lays out no box for the item.
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = view()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view());
        clickAt(box.center());
    }
    // Two of three rows are checked, hence the state between.
    EXPECT_EQ(table()->headerView()->sectionCheckState(0), int(Qt::PartiallyChecked));
    QString asked;
    // A single handler for two devices: a second question would be left without an answer.
    whenConfirmShows(true, &asked);
    clickButton("m_pdeleteDevice");
    EXPECT_EQ(asked, languageText(596));
    EXPECT_EQ(visibleNames(), QStringList({"Hall"}));
    ASSERT_TRUE(yd::test::waitUntil([&] { return penv.busyHidden == 1; }));
    EXPECT_EQ(deviceRows(), 1);
}

// "Other" has a simulated device and the right password too, so it stays logged out only because
// the filter hid it from check-all.
TEST_F(DevicePage, SelectedDevicesLogInAndOutAgainstTheSimulatorOnlyWhereVisible)
{
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"sdk_fleet"}, QJsonObject{{"sdk_fleet", QJsonObject{{"count", 3}}}}))
        << sim.error().toStdString();
    // The simulator reports one port per simulated device when it is ready; the loop below hands
    // them out by index.
    const QJsonArray ports = sim.ready()["sdk_fleet"].toObject()["ports"].toArray();
    ASSERT_EQ(ports.size(), 3);
    const QList<qint64> ids = addDevices({"Cam A", "Cam B", "Other"});
    // This has to be in the database before openPage loads the devices. User and password are
    // written encrypted, the form in which the table keeps them.
    for (int i = 0; i < 3; ++i)
        exec("UPDATE TDevice SET Port=?, MediaPort=?, User=?, Password=? WHERE ID=?",
             {ports[i].toInt(), ports[i].toInt(), YdEquipmentTable::encryptCredential("admin"),
              YdEquipmentTable::encryptCredential("admin"), ids[i]});
    openPage();
    QTest::keyClicks(table()->filterEdit(), "cam");
    ASSERT_EQ(visibleNames().size(), 2);
    clickCheckAll();
    EXPECT_EQ(table()->headerView()->sectionCheckState(0), int(Qt::Checked));
    clickButton("m_batchlogin");
    // Looks the device up afresh each time, so no pointer is kept while the event loop runs.
    auto loggedIn = [&](int i) { return list->findDevice(quint64(ids[i]))->m_loggedIn; };
    ASSERT_TRUE(yd::test::waitUntil([&] { return loggedIn(0) && loggedIn(1); }));
    EXPECT_FALSE(loggedIn(2));
    EXPECT_FALSE(list->findDevice(quint64(ids[2]))->connection());
    EXPECT_EQ(view()->model()->index(0, 7).data(YdEquipmentModel::LoggedInRole).toBool(), true);
    // All three rows are shown again, and the logout must still act only on the two that were
    // checked under the filter.
    table()->filterEdit()->clear();
    saveScreenshot(page.get(), "device_management.png");
    clickButton("m_batchlogout");
    // Read without waiting: unlike the login, the logout has to be done when the click returns.
    EXPECT_FALSE(loggedIn(0) || loggedIn(1));
    EXPECT_FALSE(list->findDevice(quint64(ids[0]))->connection());
}

// A batch login where some devices refuse or cannot be reached: the others
// log in, each bad row shows its own failure, nothing says it logged in, and
// the bad devices' records stay as they were.
TEST_F(DevicePage, ABatchLoginWithBadDevicesLogsInTheOthersAndMarksOnlyTheirRows)
{
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"sdk_fleet"}, QJsonObject{{"sdk_fleet", QJsonObject{{"count", 4}}}}))
        << sim.error().toStdString();
    const QJsonArray ports = sim.ready()["sdk_fleet"].toObject()["ports"].toArray();
    ASSERT_EQ(ports.size(), 4);
    // A port nothing listens on: the connection is refused at once.
    int closedPort = 0;
    {
        // The system picks a free port for the probe, and the end of this block gives it back. If
        // the probe still listened, the connection would be accepted instead of refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    // status is the end state awaited for the row. The two bad devices stand between two good
    // ones, so a batch that stopped at the first failure would leave Cam D offline.
    const struct {
        const char *name;
        QString password;
        int port; // 0: its simulated device's own
        int status;
    } rows[] = {
        {"Cam A", "admin", 0, DevConnStatus::Online},
        {"Cam B", "wrong", 0, DevConnStatus::WrongPassword},
        {"Cam C", "admin", closedPort, DevConnStatus::Offline},
        {"Cam D", "admin", 0, DevConnStatus::Online},
    };
    QStringList names;
    for (const auto &r : rows)
        names << r.name;
    const QList<qint64> ids = addDevices(names);
    for (int i = 0; i < 4; ++i) {
        // Cam C takes closedPort; the others have 0 and take the simulator's port at their own
        // index, so the port at index 2 stays unused.
        const int port = rows[i].port ? rows[i].port : ports[i].toInt();
        exec("UPDATE TDevice SET Port=?, MediaPort=?, User=?, Password=? WHERE ID=?",
             {port, port, YdEquipmentTable::encryptCredential("admin"),
              YdEquipmentTable::encryptCredential(rows[i].password), ids[i]});
    }
    openPage();
    clickCheckAll();
    clickButton("m_batchlogin");
    auto device = [&](int i) { return list->findDevice(quint64(ids[i])); };
    // Waits for all four end states at once, so the order in which the devices answer does not
    // matter.
    ASSERT_TRUE(yd::test::waitUntil([&] {
        for (int i = 0; i < 4; ++i)
            if (device(i)->m_connStatus != rows[i].status)
                return false;
        return true;
    }));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].name);
        const bool good = rows[i].status == DevConnStatus::Online;
        EXPECT_EQ(device(i)->m_loggedIn, good);
        // Found by device and not by row number, so the check does not depend on the order of the
        // rows.
        const QModelIndex cell = cellOf(device(i), 7);
        EXPECT_EQ(cell.data(YdEquipmentModel::LoggedInRole).toBool(), good);
        EXPECT_EQ(cell.data(YdEquipmentModel::ConnStatusRole).toInt(), rows[i].status);
        // Compared in decrypted form: even the wrong password has to stay in the database as it
        // was entered.
        EXPECT_EQ(YdEquipmentTable::decryptCredential(
                      exec("SELECT Password FROM TDevice WHERE ID=?", {ids[i]}).toString()),
                  rows[i].password);
    }
    clickButton("m_batchlogout");
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(device(i)->m_loggedIn) << i;
}

} // namespace

