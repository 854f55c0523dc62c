// Adding and editing devices: the add dialog typed into and clicked, its
// refusals, the edit of a listed device, and what lands in the device list,
// the tree and the database (read back), up to the login of a simulated
// device.
#include "device_page_fixture.h"

#include "language_text.h"
#include "model_settings.h"
#include "widget_device_add.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "yddevparamwrap.h"
#include "ydfounddevice.h"

#include <QAction>
#include <QJsonArray>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QToolTip>

namespace {

using pagetest::DevicePageTest;

// What an operator would type into the five text fields of the dialog. The port is text as well,
// so that a case can leave it empty or enter 0.
struct Entry {
    QString name, address, port, user, password;
};

// Replaces the text of a field by key presses. Unlike setText, typed keys pass through the field's
// validator and raise the signals of user editing.
void type(QLineEdit *field, const QString &text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

// Types over all five fields, so nothing of the dialog's initial contents is left in them, not
// even where the entry is empty.
void fill(Widget_Device_Add *w, const Entry &e)
{
    type(w->m_pDeviceName, e.name);
    type(w->m_pIpAddress, e.address);
    type(w->m_pPort, e.port);
    type(w->m_pUserName, e.user);
    type(w->m_plinepassword, e.password);
}

// Tests of the add and edit dialog. Some reach it through the page, where it opens as a modal
// dialog, others build it alone to look at its answer to the Add button.
class AddDevice : public DevicePageTest {
protected:
    // A dialog of its own (not run modally): what the Add button answers.
    std::unique_ptr<Widget_Device_Add> dialog(DeviceIteminfo *record = nullptr)
    {
        // Without a record the dialog makes one for a new device. When it accepts, that record
        // outlives the dialog and the test has to delete it; a record passed in stays the test's.
        auto w = std::make_unique<Widget_Device_Add>(record);
        // The dialog must be on screen, because isVisible() of a child is false while its window
        // is hidden, and the password tests need the focus.
        w->show();
        return w;
    }
    int channelRowsOf(qint64 id) { return exec("SELECT COUNT(*) FROM TGroupChannel WHERE DeviceID=?", {id}).toInt(); }
    // While the edit dialog of the second of three devices is open another
    // flow deletes a device (a failed login on the LAN search page): the
    // first one, so that the rows below it move up, or the edited one.
    void editWhileADeviceGoes(bool editedGoes)
    {
        // Each device sits in a group of its own, so renaming or deleting one does not touch the
        // group of another.
        const qint64 firstId = addDeviceRows("First", addGroupRow("S1", 1), 1);
        const qint64 gateId = addDeviceRows("Gate", addGroupRow("S2", 1), 1);
        const qint64 lastId = addDeviceRows("Last", addGroupRow("S3", 1), 1);
        openPage();
        DeviceIteminfo *first = list->findDevice(quint64(firstId)), *gate = list->findDevice(quint64(gateId)),
                       *last = list->findDevice(quint64(lastId));
        // The scenario depends on the edited device being in the middle: a row above it can go,
        // and a row below it can slide into its place.
        ASSERT_EQ(list->rowOf(gate), 1);
        whenDialogShows([&](Dialog_Base *dlg) {
            auto *w = qobject_cast<Widget_Device_Add *>(dlg->content());
            ASSERT_TRUE(w);
            // The deletion happens after the dialog has taken up its device and before anything is
            // typed, so the answer arrives for a list that has changed.
            table()->DeleteLoginDevRes(editedGoes ? gate : first);
            type(w->m_pDeviceName, "Main gate");
            // A user name is typed as well, since the dialog refuses an empty one and would stay
            // open.
            type(w->m_pUserName, "admin");
            QTest::mouseClick(w->m_pAddDevice, Qt::LeftButton);
            // The dialog closes in both variants. The operator is not held in it when the device
            // has gone.
            EXPECT_FALSE(dlg->isVisible()) << QToolTip::text().toStdString();
        });
        clickAt(buttonCentre(gate, YdEquipmentDelegate::Edit));
        ASSERT_EQ(dialogsSeen.size(), 1);
        // Rows are written on the database thread. Reading before the queue is flushed could see
        // the old values.
        flushDatabase();
        // Only the pointers are compared here, so a record that has been deleted is not read
        // through its old pointer.
        const QList<DeviceIteminfo *> expected =
            editedGoes ? QList<DeviceIteminfo *>{first, last} : QList<DeviceIteminfo *>{gate, last};
        QList<DeviceIteminfo *> rows;
        for (int r = 0; r < list->rowCount(); ++r)
            rows << list->deviceAt(r);
        // The table rows and the list of all devices are checked separately, then the lookup by
        // ID, so that a replacement in just one of them shows up.
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(list->allDevices(), expected);
        EXPECT_EQ(list->findDevice(quint64(lastId)), last);
        EXPECT_EQ(exec("SELECT Name FROM TDevice WHERE ID=?", {lastId}).toString(), "Last");
        // The edited device can only be read, and its new name only be expected, while it is still
        // listed.
        if (!editedGoes) {
            EXPECT_EQ(gate->m_name, "Main gate");
            EXPECT_EQ(exec("SELECT Name FROM TDevice WHERE ID=?", {gateId}).toString(), "Main gate");
        }
    }
};

TEST_F(AddDevice, ASimulatedDeviceAddedByHandLandsInListTreeAndDatabaseAndLogsIn)
{
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"sdk_fleet"}, QJsonObject{{"sdk_fleet", QJsonObject{{"count", 1}}}}))
        << sim.error().toStdString();
    // The simulator chooses its port and reports it when ready, so the test takes it from there
    // instead of fixing a number.
    const int port = sim.ready()["sdk_fleet"].toObject()["ports"].toArray().at(0).toInt();
    openPage();
    ASSERT_EQ(list->rowCount(), 0);
    // The handler is set before the click on the page's button, because that click opens the modal
    // dialog and returns only once it has closed.
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *w = qobject_cast<Widget_Device_Add *>(dlg->content());
        ASSERT_TRUE(w);
        EXPECT_EQ(w->m_pAddDevice->text(), languageText(720));
        fill(w, {"Lobby recorder", " 127.0.0.1 ", QString::number(port), "admin", "admin"});
        saveScreenshot(dlg, "add_device_dialog.png");
        QTest::mouseClick(w->m_pAddDevice, Qt::LeftButton);
    });
    QTest::mouseClick(table()->button("m_pbtnAddDevice"), Qt::LeftButton);
    EXPECT_EQ(dialogsSeen, QStringList({languageText(500)}));
    ASSERT_TRUE(yd::test::waitUntil([&] { return list->rowCount() == 1; }));
    DeviceIteminfo *d = list->deviceAt(0);
    EXPECT_EQ(d->m_name, "Lobby recorder");
    EXPECT_EQ(d->m_address, "127.0.0.1");
    // A new record gets its ID with its row; 0 would mean that it was listed without one.
    EXPECT_NE(d->m_id, 0);
    EXPECT_EQ(list->findDevice(quint64(d->m_id)), d);
    // Its own group under the default group, in the tree and the database.
    ydGroupData *group = tree->findGroup(quint64(d->m_groupId));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->name(), "Lobby recorder");
    // Group 1 is the default group, under which the new device's own group is expected.
    EXPECT_EQ(group->parentItem(), tree->findGroup(1));
    EXPECT_EQ(exec("SELECT Name FROM TGroup WHERE ID=?", {d->m_groupId}).toString(), "Lobby recorder");
    EXPECT_EQ(exec("SELECT Address FROM TDevice WHERE ID=?", {d->m_id}).toString(), "127.0.0.1");
    EXPECT_EQ(exec("SELECT Port FROM TDevice WHERE ID=?", {d->m_id}).toInt(), port);
    // The column holds the encrypted form, so the stored text is decrypted before it is compared.
    EXPECT_EQ(YdEquipmentTable::decryptCredential(exec("SELECT Password FROM TDevice WHERE ID=?", {d->m_id}).toString()),
              "admin");
    // It logs in at once and its four channels join the tree and the database.
    ASSERT_TRUE(yd::test::waitUntil([&] { return d->m_loggedIn; })) << d->m_connStatus;
    // The channels become known through the login and their rows are written later, hence a second
    // wait of its own.
    ASSERT_TRUE(yd::test::waitUntil([&] { return channelRowsOf(d->m_id) == 4; }));
    EXPECT_EQ(list->rowCount(), 1);
    EXPECT_EQ(deviceRows(), 1);
    // The list owns the added record: it goes with the list (at exit).
    const QPointer<DeviceIteminfo> added(d);
    // The order matters: the page that shows the list goes first, then the connection and the
    // testers, and the list last. Only its destruction may delete the record.
    page.reset();
    d->logout(false, false, true, true);
    testers.clear();
    list.reset();
    EXPECT_TRUE(added.isNull());
}

// After the first-run wizard the page opens the add dialog; in the build
// with the wizard a device added there is announced and the caller told to
// open the live view. A cancelled dialog, or the standard build, says nothing.
TEST_F(AddDevice, TheWizardsAddDialogAnnouncesAnAddedDeviceInTheWizardsBuildOnly)
{
    // Two simulated devices, because two cases add one, and a second device with the same address
    // and port would be refused as a duplicate.
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"sdk_fleet"}, QJsonObject{{"sdk_fleet", QJsonObject{{"count", 2}}}}))
        << sim.error().toStdString();
    const QJsonArray ports = sim.ready()["sdk_fleet"].toObject()["ports"].toArray();
    openPage();
    const struct {
        bool wizardBuild, add;
        int port;
        bool announced;
    } cases[] = {
        {true, false, 0, false},
        {true, true, ports.at(0).toInt(), true},
        {false, true, ports.at(1).toInt(), false},
    };
    // The number of devices expected so far. It goes 0, 1, 2, as the devices of earlier cases stay
    // in the list.
    int rows = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.wizardBuild) + " " + std::to_string(c.add));
        Model_Settings::instance()->firstRunWizard = c.wizardBuild;
        penv.toasts.clear();
        // Starts from another tab, so that the check below proves that the page switches back to
        // the device table by itself.
        page->tabWidget()->setCurrentIndex(1);
        whenDialogShows([&](Dialog_Base *dlg) {
            auto *w = qobject_cast<Widget_Device_Add *>(dlg->content());
            ASSERT_TRUE(w);
            // Leaving without a click on Add stands for the cancelled dialog; its port of 0 is not
            // used.
            if (!c.add)
                return;
            fill(w, {QString("Wizard %1").arg(c.port), "127.0.0.1", QString::number(c.port), "admin", "admin"});
            QTest::mouseClick(w->m_pAddDevice, Qt::LeftButton);
        });
        // The return value tells the caller to open the live view. It is false for the third case
        // although a device was added, because that build has no wizard.
        EXPECT_EQ(page->startAddDevice(false), c.announced);
        EXPECT_EQ(page->tabWidget()->currentWidget(), static_cast<QWidget *>(table()));
        EXPECT_EQ(penv.toasts.contains(languageText(1172)), c.announced) << penv.toasts.join("|").toStdString();
        rows += c.add ? 1 : 0;
        EXPECT_TRUE(yd::test::waitUntil([&] { return list->rowCount() == rows; })) << list->rowCount();
    }
    // The settings object is shared by the whole process, so the flag is put back for the tests
    // that follow.
    Model_Settings::instance()->firstRunWizard = false;
}

// Puts each entry into a fresh dialog and checks the refusal, either as a tool tip or as a toast,
// or the acceptance. The listed devices Gate and Cloud supply the names, address and ID to clash
// with.
TEST_F(AddDevice, TheDialogRefusesWhatCannotBeStored)
{
    const qint64 gateId = addDeviceRows("Gate", addGroupRow("Site", 1), 1);
    const qint64 p2pId = addDeviceRows("Cloud", addGroupRow("Site2", 1), 1);
    // Gives the second device a P2P ID, which the duplicate check has to find among the listed
    // devices.
    exec("UPDATE TDevice SET P2PID='CLOUDID12345', LoginType=2 WHERE ID=?", {p2pId});
    // Only the list is needed here, since the dialogs are built without the page.
    loadAll();
    DeviceIteminfo *gate = list->findDevice(quint64(gateId));
    const QString gatePort = QString::number(gate->m_port);
    // One entry with the choices made before it is typed. At most one of hint and toast is filled,
    // and with both empty the entry must be accepted.
    struct Case {
        Entry entry;
        int loginIndex;  // 0 address, 1 P2P id
        int protocol;    // login type of the protocol entry
        QString hint;    // tool tip expected, or
        QString toast;   // toast expected; both empty: accepted
    };
    // A duplicate is reported with the name of the listed device it clashes with, put in front of
    // the fixed text.
    const QString dup = "Gate" + languageText(579);
    const Case cases[] = {
        {{"", "10.0.0.1", "80", "admin", ""}, 0, 0, languageText(573), {}},
        {{"New", "", "80", "admin", ""}, 0, 0, languageText(574), {}},
        {{"New", "10.0.0.1", "80", "", ""}, 0, 0, languageText(576), {}},
        {{"O'Brien", "10.0.0.1", "80", "admin", ""}, 0, 0, {}, languageText(577)},
        {{"Gate", "10.0.0.1", "80", "admin", ""}, 0, 0, languageText(578), {}},
        {{"New", "127.000.0.001", gatePort, "admin", ""}, 0, 0, dup, {}},
        {{"New", "CLOUDID12345", "0", "admin", ""}, 1, 0, "Cloud" + languageText(579), {}},
        // Reached by its address, a device needs a port; by its P2P ID it does not.
        {{"New", "10.0.0.1", "", "admin", ""}, 0, 0, languageText(3514), {}},
        {{"New", "10.0.0.1", "0", "admin", ""}, 0, 3, languageText(3514), {}},
        {{"New", "cam.example.org", "", "admin", ""}, 1, 0, languageText(3514), {}},
        {{"New", "10.0.0.300", "80", "admin", ""}, 0, 3, {}, languageText(2339)},
        {{"New", "10.0.0", "80", "admin", ""}, 0, 3, {}, languageText(2339)},
        {{"New", "camera", "80", "admin", ""}, 0, 3, {}, languageText(2339)},
        {{"New", "cam.lan", "80", "admin", ""}, 0, 3, {}, languageText(2339)},
        {{"New", "10.0.0.-1", "80", "admin", ""}, 0, 3, {}, languageText(2339)},
        // Numbers too large for an int are still numbers above 255.
        {{"New", "10.0.0.4294967297", "80", "admin", ""}, 0, 3, {}, languageText(2339)},
        {{"New", "10.0.0.99999999999999999999999", "80", "admin", ""}, 0, 3, {}, languageText(2339)},
        // Accepted: names compare case-sensitively, another port is another device,
        // four letters read as zeros for ONVIF.
        {{"gate", "10.0.0.1", "80", "admin", ""}, 0, 0, {}, {}},
        {{"New", "127.0.0.1", "1", "admin", ""}, 0, 0, {}, {}},
        {{"New", "a.b.c.d", "80", "admin", ""}, 0, 3, {}, {}},
        {{"New", "sn7654321", "", "admin", ""}, 1, 0, {}, {}},
    };
    for (const Case &c : cases) {
        auto w = dialog();
        QSignalSpy done(w.get(), &Widget_DialogBase::doneRequest);
        // Toasts and tool tip outlast a dialog, so both are cleared; otherwise a case could pass
        // on the message of the one before.
        penv.toasts.clear();
        QToolTip::hideText();
        w->m_pLoginType->setCurrentIndex(c.loginIndex);
        // The protocols are looked up by their data value, because their position in the box is
        // not the login type.
        w->m_pAgreementType->setCurrentIndex(w->m_pAgreementType->findData(c.protocol));
        fill(w.get(), c.entry);
        QTest::mouseClick(w->m_pAddDevice, Qt::LeftButton);
        const bool accepted = c.hint.isEmpty() && c.toast.isEmpty();
        // The request to close is sent once for an accepted entry and not at all for a refused
        // one, which leaves the dialog open for correction.
        ASSERT_EQ(done.size(), accepted ? 1 : 0) << c.entry.name.toStdString() << " " << c.entry.address.toStdString()
                                                  << " " << QToolTip::text().toStdString() << penv.toasts.join(',').toStdString();
        if (accepted) {
            EXPECT_EQ(done[0][0].toInt(), 1);
            // No list has taken over the accepted record in this test, so it is deleted here.
            delete w->record();
            continue;
        }
        if (!c.hint.isEmpty())
            EXPECT_EQ(QToolTip::text(), c.hint) << c.entry.address.toStdString();
        else
            EXPECT_EQ(penv.toasts, QStringList({c.toast})) << c.entry.address.toStdString();
    }
}

// Checks how the typed text is spread over the fields of the record, mainly whether the one
// address field ends up as an address or as a P2P ID.
TEST_F(AddDevice, AcceptedEntriesAreWrittenIntoTheRecord)
{
    openPage();
    // The address loses its outer blanks but the name keeps them: " Lobby " stays as typed. An ID
    // leaves the address empty and gives kind 1; a dotted name entered under the P2P choice
    // becomes an address with kind 0. An empty port beside an ID is stored as 0.
    const struct {
        Entry entry;
        int loginIndex;
        int protocol;
        QString address, p2pId;
        int kind, port;
    } cases[] = {
        {{" Lobby ", "  10.1.1.1 ", "8000", "admin", "pw"}, 0, 0, "10.1.1.1", "", 0, 8000},
        {{"Cloud", " sn1234567 ", "9000", "admin", "pw"}, 1, 0, "", "sn1234567", 1, 9000},
        {{"Cloud without port", "sn7654321", "", "admin", "pw"}, 1, 0, "", "sn7654321", 1, 0},
        {{"Dotted", "cam.example.org", "8000", "admin", ""}, 1, 0, "cam.example.org", "", 0, 8000},
        {{"Hik", "10.1.1.2", "8000", "admin", ""}, 0, 1, "10.1.1.2", "", 0, 8000},
    };
    for (const auto &c : cases) {
        auto w = dialog();
        QSignalSpy done(w.get(), &Widget_DialogBase::doneRequest);
        w->m_pLoginType->setCurrentIndex(c.loginIndex);
        w->m_pAgreementType->setCurrentIndex(w->m_pAgreementType->findData(c.protocol));
        fill(w.get(), c.entry);
        QTest::mouseClick(w->m_pAddDevice, Qt::LeftButton);
        ASSERT_EQ(done.size(), 1) << c.entry.name.toStdString();
        // The second argument of the signal carries the record as a QObject. It must be the very
        // object the dialog returns, not a copy.
        auto *d = qobject_cast<DeviceIteminfo *>(done[0][1].value<QObject *>());
        ASSERT_EQ(d, w->record());
        EXPECT_EQ(d->m_name, c.entry.name);
        EXPECT_EQ(d->m_address, c.address);
        EXPECT_EQ(d->m_p2pId, c.p2pId);
        EXPECT_EQ(d->m_p2pType, c.kind);
        EXPECT_EQ(d->m_hasP2pId, c.kind != 0);
        EXPECT_EQ(d->m_port, c.port);
        EXPECT_EQ(d->m_loginType, c.protocol);
        EXPECT_EQ(d->m_agreementText, w->m_pAgreementType->currentText());
        EXPECT_EQ(d->m_password, c.entry.password);
        // The dialog does not own the accepted record, and nobody else has taken it.
        delete d;
    }
}

// The leave for Basic (the password in clear on the camera's plain links) is
// asked of ONVIF cameras only, off unless ticked, and kept with the device.
TEST_F(AddDevice, TheLeaveForBasicIsAskedOfOnvifCamerasOnlyAndStored)
{
    // A listed camera that has the leave, for the edit below.
    const qint64 id = addDeviceRows("Gate", addGroupRow("Site", 1), 1);
    // The edit below saves without typing a user name, so one has to be stored already, in the
    // encrypted form the column expects.
    exec("UPDATE TDevice SET FactoryType=3, AllowBasicAuth=1, User=? WHERE ID=?",
         {YdEquipmentTable::encryptCredential("admin"), id});
    openPage();
    const struct {
        const char *name;
        int protocol;
        bool ticked;
        bool offered, allowed;
    } cases[] = {
        {"onvif, left off", 3, false, true, false},
        {"onvif, ticked", 3, true, true, true},
        {"maker's device, ticked while it was offered", 0, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto w = dialog();
        QSignalSpy done(w.get(), &Widget_DialogBase::doneRequest);
        ASSERT_GE(w->m_pAgreementType->findData(3), 0);
        // Each case starts at ONVIF, where the box is offered, so that the third case can tick it
        // before changing to a protocol that does not offer it.
        w->m_pAgreementType->setCurrentIndex(w->m_pAgreementType->findData(3));
        EXPECT_TRUE(w->m_CheBasicAuth->isVisible());
        EXPECT_FALSE(w->m_CheBasicAuth->isChecked());
        // The click goes near the left edge at half height, onto the box itself. The middle of a
        // wide check box can lie beyond its text, where a click has no effect.
        if (c.ticked)
            QTest::mouseClick(w->m_CheBasicAuth, Qt::LeftButton, {}, QPoint(5, w->m_CheBasicAuth->height() / 2));
        EXPECT_EQ(w->m_CheBasicAuth->isChecked(), c.ticked);
        // For the third case this hides the ticked box. The tick must then not reach the record.
        w->m_pAgreementType->setCurrentIndex(w->m_pAgreementType->findData(c.protocol));
        EXPECT_EQ(w->m_CheBasicAuth->isVisible(), c.offered);
        fill(w.get(), {"Cam", "10.1.1.9", "80", "admin", "pw"});
        QTest::mouseClick(w->m_pAddDevice, Qt::LeftButton);
        ASSERT_EQ(done.size(), 1) << QToolTip::text().toStdString();
        auto *d = qobject_cast<DeviceIteminfo *>(done[0][1].value<QObject *>());
        ASSERT_EQ(d, w->record());
        // What counts is the tick together with the protocol: ticked and ONVIF gives true, ticked
        // and protocol 0 gives false.
        EXPECT_EQ(d->m_basicAuthAllowed, c.allowed);
        delete d;
    }
    // The edit of a listed camera shows what is stored and stores the change.
    DeviceIteminfo *listed = list->findDevice(quint64(id));
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->m_basicAuthAllowed);
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *w = qobject_cast<Widget_Device_Add *>(dlg->content());
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->m_CheBasicAuth->isVisible());
        EXPECT_TRUE(w->m_CheBasicAuth->isChecked());
        // This click takes the stored tick away, so the edit goes from allowed to not allowed.
        QTest::mouseClick(w->m_CheBasicAuth, Qt::LeftButton, {}, QPoint(5, w->m_CheBasicAuth->height() / 2));
        QTest::mouseClick(w->m_pAddDevice, Qt::LeftButton);
        EXPECT_FALSE(dlg->isVisible()) << QToolTip::text().toStdString();
    });
    clickAt(buttonCentre(listed, YdEquipmentDelegate::Edit));
    ASSERT_EQ(dialogsSeen.size(), 1);
    flushDatabase();
    EXPECT_FALSE(list->findDevice(quint64(id))->m_basicAuthAllowed);
    // Read from the table too, as the record in memory could have changed without its row.
    EXPECT_EQ(exec("SELECT AllowBasicAuth FROM TDevice WHERE ID=?", {id}).toInt(), 0);
}

// Edits the same device twice, first without a change and then with a new name and password, and
// follows the change into the record, the row and the device's group.
TEST_F(AddDevice, EditingAListedDeviceStoresItAndRenamesItsGroup)
{
    const qint64 id = addDeviceRows("Gate", addGroupRow("Site", 1), 1);
    // User and password are stored encrypted; the dialog works with the plain text.
    exec("UPDATE TDevice SET User=?, Password=? WHERE ID=?",
         {YdEquipmentTable::encryptCredential("admin"), YdEquipmentTable::encryptCredential("secret"), id});
    openPage();
    DeviceIteminfo *d = list->findDevice(quint64(id));
    const QString port = QString::number(d->m_port);
    // Unchanged entries are not a duplicate of the device itself.
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *w = qobject_cast<Widget_Device_Add *>(dlg->content());
        ASSERT_TRUE(w);
        EXPECT_EQ(w->m_pDeviceName->text(), "Gate");
        EXPECT_EQ(w->m_pPort->text(), port);
        EXPECT_EQ(w->m_pAddDevice->text(), languageText(2112));
        // While the field holds the stored password, the action that would reveal it is hidden.
        EXPECT_FALSE(w->showHideAction()->isVisible());
        QTest::mouseClick(w->m_pAddDevice, Qt::LeftButton);
        EXPECT_FALSE(dlg->isVisible()) << QToolTip::text().toStdString();
    });
    clickAt(buttonCentre(d, YdEquipmentDelegate::Edit));
    // The edit shows the same form as an addition, but under its own title and, as checked above,
    // with another text on the button.
    EXPECT_EQ(dialogsSeen.value(0), languageText(593));
    EXPECT_EQ(list->findDevice(quint64(id))->m_name, "Gate");
    // A new name and a new password: the first key replaces the stored one.
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *w = qobject_cast<Widget_Device_Add *>(dlg->content());
        type(w->m_pDeviceName, "Main gate");
        w->m_plinepassword->setFocus();
        // Puts the cursor at the end with nothing selected. With a selection the first key would
        // replace the text in any line edit, and the test would prove nothing.
        w->m_plinepassword->end(false);
        QTest::keyClicks(w->m_plinepassword, "x");
        // Ordinary typing would have given "secretx". Only the first key replaces; the next two
        // are appended and make "xyz".
        EXPECT_EQ(w->m_plinepassword->text(), "x");
        QTest::keyClicks(w->m_plinepassword, "yz");
        // The text is now the operator's own typing, so it may be shown.
        EXPECT_TRUE(w->showHideAction()->isVisible());
        QTest::mouseClick(w->m_pAddDevice, Qt::LeftButton);
        EXPECT_FALSE(dlg->isVisible()) << QToolTip::text().toStdString() << penv.toasts.join(',').toStdString();
    });
    clickAt(buttonCentre(d, YdEquipmentDelegate::Edit));
    ASSERT_EQ(dialogsSeen.size(), 2);
    flushDatabase();
    EXPECT_EQ(exec("SELECT Name FROM TDevice WHERE ID=?", {id}).toString(), "Main gate");
    EXPECT_EQ(YdEquipmentTable::decryptCredential(exec("SELECT Password FROM TDevice WHERE ID=?", {id}).toString()),
              "xyz");
    // The group takes its name from the device, so a rename has to reach the tree and the group's
    // row as well.
    EXPECT_EQ(tree->findGroup(quint64(d->m_groupId))->name(), "Main gate");
    EXPECT_EQ(exec("SELECT Name FROM TGroup WHERE ID=?", {d->m_groupId}).toString(), "Main gate");
    EXPECT_EQ(list->findDevice(quint64(id))->m_name, "Main gate");
}

// First goes, so Gate moves from row 1 to row 0 and Last to row 1. An edit applied to the
// remembered row would overwrite Last.
TEST_F(AddDevice, AnEditLandsOnTheEditedDeviceWhenTheRowsAboveItMovedMeanwhile)
{
    editWhileADeviceGoes(false);
}

// Gate itself goes and Last takes over its row 1. The answer of the dialog has no device left to
// land on and must be dropped.
TEST_F(AddDevice, AnEditOfADeviceDeletedMeanwhileReplacesNoOtherDevice)
{
    editWhileADeviceGoes(true);
}

// Adds a recorder whose capabilities are known before its rows are written, and checks the default
// names of the channels.
TEST_F(AddDevice, AStagedRecorderNamesItsZeroChannelAsItsCapabilitiesSay)
{
    openPage();
    auto *d = new DeviceIteminfo(true);
    d->m_name = "Recorder";
    d->m_address = "127.0.0.1";
    d->m_port = 1;
    d->m_channelNum = 8;
    d->m_analogNum = 4;
    ASSERT_TRUE(d->paramWrap());
    // One ability entry for each of the 8 channels, matching the count set above.
    for (int i = 0; i < 8; ++i)
        d->paramWrap()->abilities << new YdDevParamWrap::ChannelAbility;
    d->paramWrap()->hasZeroChannel = true;
    // Staging only collects the device; the insertion starts with the next call.
    table()->stageDevice(d);
    table()->insertStaged();
    // Waits for the list and for the count of pending devices, because the record is listed before
    // the work on it has ended.
    ASSERT_TRUE(yd::test::waitUntil([&] { return list->rowCount() == 1 && table()->pendingCount() == 0; }));
    QStringList names;
    for (int i = 0; i < 8; ++i)
        names << exec("SELECT Name FROM TGroupChannel WHERE DeviceID=? AND NO=?", {d->m_id, i}).toString();
    const QString a = languageText(1051), ip = languageText(1052);
    // Channels 0 to 3 are analogue and numbered 1 to 4; the numbering starts again at 1 for the
    // network channels 4 to 6. The last one, 7, is the zero channel and gets its own name instead
    // of a number 4.
    EXPECT_EQ(names, QStringList({a + "1", a + "2", a + "3", a + "4", ip + "1", ip + "2", ip + "3", "Zero Ch"}));
}

TEST_F(AddDevice, AnEditTheDatabaseRefusesLeavesTheListedDeviceAsItWas)
{
    const qint64 id = addDeviceRows("Gate", addGroupRow("Site", 1), 1);
    exec("UPDATE TDevice SET User=?, Password=? WHERE ID=?",
         {YdEquipmentTable::encryptCredential("admin"), YdEquipmentTable::encryptCredential("secret"), id});
    openPage();
    DeviceIteminfo *d = list->findDevice(quint64(id));
    // Kept aside, because the dialog types another port and the record has to show the old one
    // afterwards.
    const quint16 port = d->m_port;
    // A tick in the list is not among the fields the dialog edits, so it shows whether the record
    // was left alone or filled anew.
    d->m_checked = true;
    // A password of more bytes than the credential column holds: the row is
    // not written.
    const QString tooLong(YdEquipmentTable::kMaxCredentialBytes / 2 + 1, QChar(0xE9));
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *w = qobject_cast<Widget_Device_Add *>(dlg->content());
        ASSERT_TRUE(w);
        type(w->m_pDeviceName, "Main gate");
        type(w->m_pPort, "8123");
        // The first key replaces the stored password, the rest follow.
        w->m_plinepassword->setFocus();
        w->m_plinepassword->end(false);
        // keyClicks handles ASCII only, so the text is sent with key events that carry it. The
        // first character goes alone, as it is the one that replaces the stored password.
        QTest::sendKeyEvent(QTest::Click, w->m_plinepassword, Qt::Key_unknown, tooLong.left(1), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Click, w->m_plinepassword, Qt::Key_unknown, tooLong.mid(1), Qt::NoModifier);
        ASSERT_EQ(w->m_plinepassword->text(), tooLong);
        QTest::mouseClick(w->m_pAddDevice, Qt::LeftButton);
    });
    clickAt(buttonCentre(d, YdEquipmentDelegate::Edit));
    ASSERT_EQ(dialogsSeen.size(), 1);
    // The operator is told of the failure, and below the record must still hold the old name,
    // password and port.
    EXPECT_EQ(penv.toasts.value(0), languageText(1061));
    EXPECT_EQ(list->findDevice(quint64(id)), d);
    EXPECT_EQ(d->m_name, "Gate");
    EXPECT_EQ(d->m_password, "secret");
    EXPECT_EQ(d->m_port, port);
    EXPECT_TRUE(d->m_checked);
    // Column 2 shows the name. The view must not display the rejected one either.
    EXPECT_EQ(list->data(list->index(list->rowOf(d), 2), Qt::DisplayRole).toString(), "Gate");
    flushDatabase();
    EXPECT_EQ(exec("SELECT Name FROM TDevice WHERE ID=?", {id}).toString(), "Gate");
}

// Tries a printing key and Backspace on a stored password. Backspace empties the field instead of
// leaving "secre", so no part of the stored password can be edited or worked out.
TEST_F(AddDevice, AStoredPasswordIsReplacedWholeByTheFirstEdit)
{
    openPage();
    // The record lives on the stack. No dialog here is accepted, so none passes it on to an owner
    // that would delete it.
    DeviceIteminfo record;
    record.m_name = "Gate";
    record.m_password = "secret";
    for (const auto &[key, expected] : {std::pair{Qt::Key_X, QString("x")}, std::pair{Qt::Key_Backspace, QString()}}) {
        auto w = dialog(&record);
        w->m_plinepassword->setFocus();
        w->m_plinepassword->end(false);
        QTest::keyClick(w->m_plinepassword, key);
        EXPECT_EQ(w->m_plinepassword->text(), expected);
    }
}

// Checks the status line of the edit dialog, first the countdown of a locked device, then the
// fixed texts of other states.
TEST_F(AddDevice, ALockedDeviceCountsDownInTheEditDialog)
{
    openPage();
    DeviceIteminfo record;
    record.m_connStatus = DevConnStatus::AddressLocked;
    record.m_loginLimitCount = "5";
    record.m_lockSeconds = "2";
    auto w = dialog(&record);
    ASSERT_TRUE(w->lockTimer() && w->lockTimer()->isActive());
    QStringList shown;
    for (int i = 0; i < 3; ++i) {
        // Fires the timer by hand, so the test does not wait for real seconds. The signal is
        // private to QTimer, which is why it is invoked by name.
        QMetaObject::invokeMethod(w->lockTimer(), "timeout");
        shown << w->m_pDevLoginStatus->text();
    }
    // The first tick shows the full 2 seconds, then come 1 and 0. At 0 the timer has stopped by
    // itself.
    EXPECT_EQ(shown, QStringList({languageText(1192).arg("5", "2"), languageText(1192).arg("5", "1"),
                                  languageText(1192).arg("5", "0")}));
    EXPECT_FALSE(w->lockTimer()->isActive());
    // Other states show their text.
    const struct {
        int status, text;
    } cases[] = {{DevConnStatus::LoginFailedOrBlocked, 1745},
                 {DevConnStatus::ApiVersionRefused, 3507},
                 {DevConnStatus::NotActivated, 1802},
                 {22, 1006}}; // no such status
    for (const auto &c : cases) {
        record.m_connStatus = c.status;
        // A new dialog is built for each state, since the text is set up from the record when the
        // dialog opens.
        EXPECT_EQ(dialog(&record)->m_pDevLoginStatus->text(), languageText(c.text)) << c.status;
    }
}

// Found devices of the LAN search get names no listed device has; a found
// device whose row the database refused leaves its name free again, so the
// next found device of that name gets it as it is.
TEST_F(AddDevice, AFoundDeviceTheDatabaseRefusedLeavesItsNameFree)
{
    openPage();
    const auto found = [](const QString &name) {
        YdFoundDevice f;
        f.name = name;
        f.address = "127.0.0.1";
        f.firstPort = 1; // nobody listens: the login fails at once
        f.user = "admin";
        return f;
    };
    const auto addFound = [&](const QList<YdFoundDevice> &devices) {
        // Found devices skip the add dialog; names that are already taken are changed on this way
        // in.
        table()->addOnlineDevices(devices, QPoint());
        // Waiting until nothing is pending makes sure that a refusal has been dealt with before
        // the next search adds its devices.
        EXPECT_TRUE(yd::test::waitUntil([&] { return table()->pendingCount() == 0; }));
    };
    // The trigger makes SQLite reject just the row named X, so Y of the same batch can still be
    // stored.
    exec("CREATE TRIGGER refuse_x BEFORE INSERT ON TDevice WHEN NEW.Name = 'X' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    addFound({found("X"), found("Y")});
    exec("DROP TRIGGER refuse_x");
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->deviceAt(0)->m_name, "Y");

    // The same two names again: X was refused and is free, so it is used unchanged, while Y is
    // listed and the newcomer becomes Y(1).
    addFound({found("X"), found("Y")});
    QStringList names;
    for (DeviceIteminfo *d : list->allDevices())
        names << d->m_name;
    names.sort();
    EXPECT_EQ(names, QStringList({"X", "Y", "Y(1)"})) << "the refused device kept its name reserved";
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TDevice WHERE Name='X'").toInt(), 1);
}

// The add dialog has closed as a success before the database answers: a
// device it refuses (a password longer than the store keeps, a row the
// database will not take) is named to the operator, the others are not.
TEST_F(AddDevice, DevicesTheDatabaseRefusesAreNamedOnceTheAdditionIsDone)
{
    openPage();
    // Makes a record on the heap, because staging it hands it over to the table; the test does not
    // delete it.
    const auto record = [](const QString &name, const QString &password) {
        auto *d = new DeviceIteminfo(true);
        d->m_name = name;
        d->m_address = "127.0.0.1";
        d->m_port = 1; // nobody listens: the login fails at once
        d->m_user = "admin";
        d->m_password = password;
        return d;
    };
    const QString refusedText = languageText(3513);
    // With an empty text the expected toasts would be empty strings too, and the comparison would
    // no longer show which device was named.
    ASSERT_FALSE(refusedText.isEmpty());
    exec("CREATE TRIGGER refuse_x BEFORE INSERT ON TDevice WHEN NEW.Name = 'X' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The first password has 31 characters, but its three accented letters take two bytes each,
    // which makes 34 bytes. The limit counts bytes. In the second case the refused row stands
    // between two good ones, which must still be stored.
    const struct {
        const char *what;
        QStringList names;
        QString password;
        QStringList toasts;
    } cases[] = {
        {"a password over the store's limit", {"Lobby"}, QString::fromUtf8("Très-sécurisé-motdepasse-2024!!"),
         {refusedText.arg("Lobby")}},
        {"one row of three refused", {"Gate", "X", "Yard"}, "pw", {refusedText.arg("X")}},
        {"nothing refused", {"Hall"}, "pw", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        penv.toasts.clear();
        for (const QString &name : c.names)
            table()->stageDevice(record(name, c.password));
        table()->insertStaged();
        ASSERT_TRUE(yd::test::waitUntil([&] { return table()->pendingCount() == 0; }));
        // Compares the whole list of toasts, so a message about a device that was stored would
        // fail the test as well.
        EXPECT_EQ(penv.toasts, c.toasts);
    }
    exec("DROP TRIGGER refuse_x");
    QStringList listed;
    for (DeviceIteminfo *d : list->allDevices())
        listed << d->m_name;
    listed.sort();
    // The devices of all three cases together, without Lobby and X: a refused device must not stay
    // in the list.
    EXPECT_EQ(listed, QStringList({"Gate", "Hall", "Yard"}));
}

// Covers overlapping additions first, then the limit of 30 devices above which the logins are
// spread out.
TEST_F(AddDevice, BatchesKeepTheirOwnDevicesAndLargeOnesLogInPaced)
{
    openPage();
    QSettings *s = Model_Settings::qsettings();
    // Sets a default stream for the live view, to show below that new channel rows do not take it
    // over: their StreamType stays 0.
    s->setValue("gen/liveDefaultStream", 3);
    auto newDevice = [](const QString &name, int channels, int analog) {
        auto *d = new DeviceIteminfo(true);
        d->m_name = name;
        d->m_address = "127.0.0.1";
        d->m_port = 1; // nobody listens: a login attempt fails at once
        d->m_channelNum = uint(channels);
        d->m_analogNum = analog;
        return d;
    };
    // Two additions before the first has finished: each is inserted once.
    table()->stageDevice(newDevice("Recorder", 8, 4));
    table()->insertStaged();
    table()->stageDevice(newDevice("Bare", 0, 0));
    // Started while the first insertion is still under way. If it took the staged devices of both,
    // Recorder would be stored twice and the count of rows would be 3.
    table()->insertStaged();
    ASSERT_TRUE(yd::test::waitUntil([&] { return list->rowCount() == 2 && table()->pendingCount() == 0; }));
    s->remove("gen/liveDefaultStream");
    EXPECT_EQ(deviceRows(), 2);
    // The order of the two rows is not fixed by the test, so Recorder is found by its name and
    // Bare is the other one.
    DeviceIteminfo *rec = list->deviceAt(0)->m_name == "Recorder" ? list->deviceAt(0) : list->deviceAt(1);
    QStringList names;
    for (int i = 0; i < 8; ++i)
        names << exec("SELECT Name FROM TGroupChannel WHERE DeviceID=? AND NO=?", {rec->m_id, i}).toString();
    const QString a = languageText(1051), ip = languageText(1052);
    // Without a zero channel the last network channel simply gets number 4.
    EXPECT_EQ(names, QStringList({a + "1", a + "2", a + "3", a + "4", ip + "1", ip + "2", ip + "3", ip + "4"}));
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroupChannel WHERE StreamType<>0").toInt(), 0);
    EXPECT_EQ(tree->findGroup(quint64(rec->m_groupId))->childCount(), 8);
    // The bare device has its group and row, and no channels.
    DeviceIteminfo *bare = rec == list->deviceAt(0) ? list->deviceAt(1) : list->deviceAt(0);
    EXPECT_EQ(channelRowsOf(bare->m_id), 0);
    EXPECT_TRUE(tree->findGroup(quint64(bare->m_groupId)));
    // 30 log in at once. 31 at once: none logs in at insert time; the paced
    // batch login starts once the alarm defaults are written.
    for (int n : {30, 31}) {
        // Connections left from earlier additions are closed first, so that the logins of this
        // round are not mixed with them.
        for (DeviceIteminfo *d : list->allDevices())
            if (d->connection())
                d->logout(false, false, true, true);
        const int before = list->rowCount();
        QList<DeviceIteminfo *> added;
        for (int i = 0; i < n; ++i) {
            // The size is part of the name, which keeps the names of the two rounds apart.
            added << newDevice(QStringLiteral("B%1-%2").arg(n).arg(i), 0, 0);
            table()->stageDevice(added.last());
        }
        table()->insertStaged();
        // Waits for the rows only, not for the pending work. That way the connections are counted
        // at the moment of insertion, before a paced login can begin.
        ASSERT_TRUE(yd::test::waitUntil([&] { return list->rowCount() == before + n; }));
        int started = 0;
        for (DeviceIteminfo *d : added)
            started += d->connection() != nullptr;
        EXPECT_EQ(started, n > 30 ? 0 : n) << n;
        ASSERT_TRUE(yd::test::waitUntil([&] { return table()->pendingCount() == 0; }));
        EXPECT_EQ(list->batchLoginActive(), n > 30) << n;
        // Ends the paced login, which would otherwise go on after the test has finished with its
        // devices.
        if (list->batchLoginActive())
            list->logoutAll();
    }
}

// More than 30 devices added at once log in paced, and only those: a listed
// device the operator logged out, or one that does not log in by itself in
// the per-device build, keeps its state.
TEST_F(AddDevice, APacedLoginAfterAnAdditionLogsInTheAddedDevicesOnly)
{
    const struct {
        const char *what;
        bool perDevice;
        bool operatorLoggedOut;
    } cases[] = {
        {"logged out by the operator", false, true},
        {"automatic login off in the per-device build", true, false},
    };
    // The device that must be left alone. It is listed before the additions, so a paced login that
    // went through the whole list would reach it.
    const qint64 keptId = addDeviceRows("Lobby NVR", addGroupRow("Lobby", 1), 1);
    openPage();
    DeviceIteminfo *kept = list->findDevice(quint64(keptId));
    ASSERT_TRUE(kept);
    // Puts the switch back in a destructor, because a failed ASSERT leaves the test at once and
    // would skip a plain statement at its end.
    struct BuildBack {
        ~BuildBack() { YdTreeEnv::switches().perDeviceAutoLogin = false; }
    } buildBack;
    // Becomes part of the device names, so the second round does not repeat those of the first,
    // which are still listed.
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        YdTreeEnv::switches().perDeviceAutoLogin = c.perDevice;
        if (c.operatorLoggedOut)
            loginAndLogoutByHand(kept);
        // The proof at the end needs a device without a connection at the start.
        ASSERT_FALSE(kept->connection());
        QList<DeviceIteminfo *> added;
        // 31 is the smallest number that is logged in paced rather than at once.
        for (int i = 0; i < 31; ++i) {
            auto *d = new DeviceIteminfo(true);
            d->m_name = QStringLiteral("R%1-%2").arg(round).arg(i);
            d->m_address = "127.0.0.1";
            d->m_port = 1; // nobody listens: a login attempt fails at once
            added << d;
            table()->stageDevice(d);
        }
        ++round;
        table()->insertStaged();
        ASSERT_TRUE(yd::test::waitUntil([&] { return table()->pendingCount() == 0; }));
        // Has to be running by now; if it had never started, the wait below would succeed at once
        // and show nothing.
        ASSERT_TRUE(list->batchLoginActive());
        ASSERT_TRUE(yd::test::waitUntil([&] { return !list->batchLoginActive(); }, 10000));
        int started = 0;
        for (DeviceIteminfo *d : added)
            started += d->connection() != nullptr;
        // Checked together with the next line: all 31 new devices were tried and the old one was
        // not.
        EXPECT_EQ(started, 31);
        EXPECT_FALSE(kept->connection());
        // Closes the attempts of this round, so that they do not run on into the next one.
        for (DeviceIteminfo *d : added)
            if (d->connection())
                d->logout(false, false, true, true);
    }
}

} // namespace

namespace {

// The add-and-open build: the dialog waits for the new device's login and
// the page opens its live view, or deletes it again when it did not log in.
class AddAndOpen : public AddDevice {
protected:
    void SetUp() override
    {
        // The fixture sets itself up first and the switch is turned on after it; TearDown goes the
        // opposite way.
        AddDevice::SetUp();
        YdTreeEnv::switches().addAndOpen = true;
    }
    void TearDown() override
    {
        YdTreeEnv::switches().addAndOpen = false;
        AddDevice::TearDown();
    }
    // Adds through the page's wizard entry; `drive` runs once Add was clicked.
    void addThroughWizard(const Entry &e, std::function<void(Widget_Device_Add *)> whileWaiting = {})
    {
        // The handler copies what it needs. It runs inside startAddDevice below, which returns
        // only when the dialog has closed, so callbacks of the tests may refer to their local
        // variables.
        whenDialogShows([=](Dialog_Base *dlg) {
            auto *w = qobject_cast<Widget_Device_Add *>(dlg->content());
            ASSERT_TRUE(w);
            // This build starts at the P2P id; the simulator is reached by address.
            EXPECT_EQ(w->m_pLoginType->currentIndex(), 1);
            w->m_pLoginType->setCurrentIndex(0);
            fill(w, e);
            QTest::mouseClick(w->m_pAddDevice, Qt::LeftButton);
            // After the click the dialog stays open and waits. The button is disabled so that the
            // same device cannot be added twice.
            EXPECT_FALSE(w->m_pAddDevice->isEnabled());
            EXPECT_EQ(w->m_labtime->text(), languageText(2778));
            if (whileWaiting)
                whileWaiting(w);
        }, false);
        page->startAddDevice(false);
    }
};

// The good case: the login succeeds, the dialog closes by itself and the page opens the live view
// of exactly this device.
TEST_F(AddAndOpen, TheDialogWaitsForTheLoginAndThePageOpensTheLiveView)
{
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"sdk_fleet"}, QJsonObject{{"sdk_fleet", QJsonObject{{"count", 1}}}}))
        << sim.error().toStdString();
    const int port = sim.ready()["sdk_fleet"].toObject()["ports"].toArray().at(0).toInt();
    openPage();
    addThroughWizard({"Lobby", "127.0.0.1", QString::number(port), "admin", "admin"});
    ASSERT_EQ(list->rowCount(), 1);
    // Needs no wait of its own, because the dialog has closed only after the login.
    EXPECT_TRUE(list->deviceAt(0)->m_loggedIn);
    EXPECT_EQ(penv.liveViewsOpened, QList<DeviceIteminfo *>({list->deviceAt(0)}));
    EXPECT_TRUE(penv.toasts.contains(languageText(1172)));
    EXPECT_EQ(deviceRows(), 1);
}

// Two ways to fail, a refused login and no answer at all. Both must remove the device from the
// list and the database and open no live view.
TEST_F(AddAndOpen, ADeviceThatDoesNotLogInIsDeletedAgain)
{
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"sdk_fleet"}, QJsonObject{{"sdk_fleet", QJsonObject{{"count", 1}}}}))
        << sim.error().toStdString();
    const int port = sim.ready()["sdk_fleet"].toObject()["ports"].toArray().at(0).toInt();
    openPage();
    // A wrong password ends the wait at once.
    addThroughWizard({"Lobby", "127.0.0.1", QString::number(port), "admin", "wrong"});
    EXPECT_TRUE(penv.toasts.contains(languageText(2775)));
    // The deletion of the row runs on the database thread, so list and table are waited for
    // together.
    ASSERT_TRUE(yd::test::waitUntil([&] { return list->rowCount() == 0 && deviceRows() == 0; }));
    EXPECT_TRUE(penv.liveViewsOpened.isEmpty());
    // A device that never answers: the wait ends after its 30 seconds.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    penv.toasts.clear();
    addThroughWizard({"Silent", "127.0.0.1", QString::number(silent.serverPort()), "admin", "admin"},
                     [&](Widget_Device_Add *w) {
                         // The device has to be listed before the time runs out, or there would be
                         // nothing to delete again.
                         ASSERT_TRUE(yd::test::waitUntil([&] { return list->rowCount() == 1; }));
                         // Runs the countdown by hand, one tick for each second, instead of
                         // waiting the 30 seconds.
                         for (int i = 0; i < Widget_Device_Add::kLoginWaitSeconds; ++i)
                             QMetaObject::invokeMethod(w->countDownTimer(), "timeout");
                     });
    // Exactly one message is expected, however many ticks came before it.
    EXPECT_EQ(penv.toasts, QStringList({languageText(2775)}));
    ASSERT_TRUE(yd::test::waitUntil([&] { return list->rowCount() == 0 && deviceRows() == 0; }));
}

// The database refuses the new device: the page deletes its record while the
// dialog waits for the login, and names it. The wait ends then, and neither
// the time-out nor the page touches the record afterwards.
TEST_F(AddAndOpen, ARecordTheDatabaseRefusedEndsTheWaitAndIsNotTouchedAgain)
{
    openPage();
    exec("CREATE TRIGGER refuse_boom BEFORE INSERT ON TDevice WHEN NEW.Name = 'boom' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // A server that never answers keeps the login open, so the end of the wait can only come from
    // the refused row.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    bool recordGone = false, dialogClosed = false;
    addThroughWizard({"boom", "127.0.0.1", QString::number(silent.serverPort()), "admin", "admin"},
                     [&](Widget_Device_Add *w) {
                         // The dialog must lose its pointer when the page deletes the record,
                         // since the countdown would otherwise work on freed memory.
                         recordGone = yd::test::waitUntil([&] { return w->record() == nullptr; }, 10000);
                         // The countdown must have stopped along with it; a running one would
                         // report a failed login later.
                         dialogClosed = !w->countDownTimer()->isActive();
                         if (!recordGone) // the old wait: let it end as the time-out would
                             for (int i = 0; i < Widget_Device_Add::kLoginWaitSeconds; ++i)
                                 QMetaObject::invokeMethod(w->countDownTimer(), "timeout");
                     });
    exec("DROP TRIGGER refuse_boom");
    EXPECT_TRUE(recordGone);
    EXPECT_TRUE(dialogClosed) << "the wait went on for a record already deleted";
    // The refusal is the only message. A second toast about the failed login would mean that the
    // wait ran on to its end.
    EXPECT_EQ(penv.toasts, QStringList({languageText(3513).arg("boom")}));
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(deviceRows(), 0);
    EXPECT_TRUE(penv.liveViewsOpened.isEmpty());
    // The refused device must not stay counted as pending either.
    EXPECT_TRUE(yd::test::waitUntil([&] { return table()->pendingCount() == 0; }));
}

} // namespace
