// Device-list export and import from the device list page, driven through its
// buttons, file dialogs and pass phrase dialog, over a real encrypted database: what
// the files hold, what an import adds, skips and refuses, and that a refused
// store leaves nothing behind.
#include "device_page_fixture.h"
#include "devicerecordenv.h"
#include "model_msghelper.h"
#include "widget_popup.h"

#include "dbupgrade.h"
#include "killed_child.h"

#include "devicelistfile.h"
#include "devreport.h"
#include "yddevicelistfiles.h"
#include "ydverifypassword.h"

#include <QFileDialog>
#include <QJsonObject>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>

namespace {

using pagetest::DevicePageTest;

// Drives the page as an operator would, with dialogs that run their own event loop inside the
// click that opened them. The when... helpers therefore just arm a poll and return, and the click
// or menu trigger comes after them; armed too late, a poll would not start until the dialog had
// closed. The import helper waits for the finish signal and then flushes the database, so a test
// can query tables, list and tree right after it. The files a test writes live in a temporary
// folder that goes away with the fixture.
class DeviceListFlow : public DevicePageTest {
protected:
    // Runs `drive` on the first modal widget that `match` accepts, polling
    // the event loop (a dialog opened by another dialog's end shows later).
    void whenModal(std::function<bool(QWidget *)> match, std::function<void(QWidget *)> drive)
    {
        auto *poll = new QTimer;
        // A poll that sees no match 2001 times in a row gives up, which is a little over ten
        // seconds at five milliseconds a tick. A dialog that does not come thus ends as a test
        // failure.
        poll->setInterval(5);
        // The count sits behind a shared pointer because the lambda is not mutable and could not
        // change an int it had captured by value. The other captures are copies as well: this
        // function has returned long before the first tick.
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [poll, match, drive, tries] {
            QWidget *w = QApplication::activeModalWidget();
            if (w && match(w)) {
                // The timer is stopped before the dialog is driven, since driving it can run the
                // event loop again and a further tick would drive the same dialog twice. It has no
                // parent and frees itself through deleteLater, as it is still inside its own
                // signal here.
                poll->stop();
                poll->deleteLater();
                drive(w);
            } else if (++*tries > 2000) {
                poll->stop();
                poll->deleteLater();
                ADD_FAILURE() << "expected dialog not shown";
            }
        });
        poll->start();
    }
    // Types `path` into the file dialog and presses Enter.
    void whenFileDialogShows(const QString &path)
    {
        whenModal([](QWidget *w) { return qobject_cast<QFileDialog *>(w) != nullptr; },
                  [path](QWidget *w) {
                      // This is the object name that Qt's own widget file dialog gives its name
                      // field, so the helper depends on Qt drawing the dialog and not the
                      // platform.
                      auto *edit = w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                      ASSERT_TRUE(edit);
                      // A name the dialog already suggests would otherwise run together with the
                      // typed path.
                      edit->clear();
                      QTest::keyClicks(edit, path);
                      QTest::keyClick(edit, Qt::Key_Return);
                  });
    }
    void whenPinShows(const QString &pin)
    {
        // The match looks at what the frame contains, because confirmation boxes come in the same
        // Dialog_Base frame. That also lets this poll be armed together with the one for the file
        // dialog: each passes over the other's window and waits for its own.
        whenModal(
            [](QWidget *w) {
                auto *dlg = qobject_cast<Dialog_Base *>(w);
                return dlg && qobject_cast<ydVerifyPassWord *>(dlg->content());
            },
            [pin](QWidget *w) {
                auto *content = qobject_cast<ydVerifyPassWord *>(static_cast<Dialog_Base *>(w)->content());
                QTest::keyClicks(content->entry(), pin);
                QTest::mouseClick(content->okButton(), Qt::LeftButton);
            });
    }
    // Looked up below the table at each call, so no pointer is kept that could outlive the page.
    YdDeviceListFiles *files() const { return table()->findChild<YdDeviceListFiles *>(); }
    // Clicks the check box itself and not just the row. The style is asked where it draws the
    // indicator, which it can answer only with the item's rectangle and the check indicator
    // feature set in the option.
    void checkRow(int r)
    {
        const QModelIndex i = view()->model()->index(r, 0);
        QStyleOptionViewItem opt;
        opt.initFrom(view());
        opt.rect = view()->visualRect(i);
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        clickAt(view()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view()).center());
    }
    void exportTo(const QString &path)
    {
        // The first menu action is the list export. The callers open the written file straight
        // after this returns, so the trigger has to run the export to its end. For a JSON name,
        // the pass phrase helper must be armed before this call.
        whenFileDialogShows(path);
        table()->button("m_pbtnExportDevice")->menu()->actions().at(0)->trigger();
    }
    // Imports `path` through the import button; waits for the result window.
    void importFrom(const QString &path, const QString &pin = QString())
    {
        whenFileDialogShows(path);
        if (!pin.isEmpty())
            whenPinShows(pin);
        // This connection is made anew at each call and the earlier ones stay, so the second
        // import of a test raises the counter by two. The wait therefore asks for more than before
        // and not for before plus one.
        const int before = finished;
        QObject::connect(files(), &YdDeviceListFiles::importFinished, [this] { ++finished; });
        clickButton("m_pbtnImportDevice");
        // A fatal assertion in a helper leaves just the helper: the calling test goes on, and its
        // checks of the report then fail too.
        ASSERT_TRUE(yd::test::waitUntil([&] { return finished > before; }));
        flushDatabase();
    }
    QStringList deviceNamesInDatabase()
    {
        // Filled by reference inside the function given to sendSql and returned right after, so
        // that call must have run the function by the time it comes back. The order by ID puts
        // earlier rows first, which is why tests can take index 1 as the first imported device
        // after one that was there.
        QStringList out;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.exec("SELECT Name FROM TDevice ORDER BY ID");
            while (q.next())
                out << q.value(0).toString();
        });
        return out;
    }
    void importFromWrongPin(const QString &path)
    {
        // Does not wait for importFinished: the toast is expected by the time the click returns.
        // If there is no toast at all, value(-1) gives an empty string, and the comparison fails
        // instead of reading outside the list.
        whenFileDialogShows(path);
        whenPinShows("99999 wrong gate");
        clickButton("m_pbtnImportDevice");
        EXPECT_EQ(penv.toasts.value(penv.toasts.size() - 1), languageText(853));
    }
    // The argument is pasted in behind FROM, so callers may add a condition to the table name, as
    // in "TGroup WHERE Name = 'Broken'".
    int count(const QString &table) { return exec("SELECT COUNT(*) FROM " + table).toInt(); }

    yd::test::TempDir files_;
    int finished = 0;
};

// The device and group ids belong to the file's own numbering and serve to tie its rows together:
// id 9 with group 51 is the device that a YdListGroup with id 51 and a YdListChannel naming 51 and
// 9 refer to. Tests that import several devices at one address give them different ports, since a
// row with the address and port of a configured device counts as a duplicate.
YdListDevice fileDevice(qint64 id, const QString &name, const QString &address, qint64 port, qint64 group)
{
    YdListDevice d;
    d.id = id;
    d.name = name;
    d.address = address;
    d.port = port;
    d.webPort = 80;
    d.mediaPort = port;
    d.groupId = group;
    d.user = QStringLiteral("admin");
    d.password = QStringLiteral("pw");
    d.channelNum = 2;
    d.loginPortType = 2;
    return d;
}

} // namespace

// The forms differ in what they take: workbook and XML carry the whole list, the sealed JSON the
// checked devices. One box is checked once and stays so for the test, hence two devices in the
// first kind of file and one in the second.
TEST_F(DeviceListFlow, ExportFormFollowsTheChosenSuffix)
{
    const quint64 folder = addGroupRow("Site", 1);
    addDeviceRows("Gate", folder, 2);
    addDeviceRows("Hall", folder, 1);
    addGroupRow("My view", 2, 2); // a custom group stays out of every file
    openPage();

    // Nothing checked: refused for every form.
    table()->button("m_pbtnExportDevice")->menu()->actions().at(0)->trigger();
    EXPECT_EQ(penv.toasts.value(0), languageText(1847));

    checkRow(0);
    exportTo(files_.file("all.xls"));
    YdDeviceList book;
    ASSERT_EQ(YdDeviceListFile::readWorkbook(files_.file("all.xls"), book), YdDeviceListFile::ReadResult::Ok);
    EXPECT_EQ(book.devices.size(), 2); // every device
    QStringList groupNames;
    for (const YdListGroup &g : book.groups)
        groupNames << g.name;
    EXPECT_TRUE(groupNames.contains("Site"));
    // A device has a group of its own name below its folder, and the export brings that group
    // along too.
    EXPECT_TRUE(groupNames.contains("Gate"));
    EXPECT_FALSE(groupNames.contains("My view"));
    // Two channels of "Gate" and one of "Hall".
    EXPECT_EQ(book.channels.size(), 3);
    EXPECT_EQ(penv.toasts.last(), files_.file("all.xls"));
    EXPECT_EQ(penv.savedToasts, QStringList{files_.file("all.xls")});

    whenPinShows("24680 east gate");
    exportTo(files_.file("checked.json"));
    // Opening the document with the phrase typed in the dialog shows that the file was sealed with
    // exactly that phrase.
    QFile f(files_.file("checked.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject plain;
    ASSERT_EQ(YdDeviceListFile::openDocument(f.readAll(), "24680 east gate", plain), YdDeviceListFile::OpenResult::Ok);
    const QJsonArray devices = plain["data"].toObject()["Devices"].toArray();
    ASSERT_EQ(devices.size(), 1); // the checked one only
    EXPECT_EQ(devices[0].toObject()["Devicename"].toString(), list->deviceAt(0)->m_name);

    // The XML form (every device, credentials only obscured) when its ending
    // is asked for; any other name is the sealed JSON form of the checked
    // device, ".json" added where the name has another ending. None of them
    // touches a file of another name.
    const struct {
        const char *typed;
        const char *written;
        bool json;
    } cases[] = {
        {"every.XML", "every.XML", false},
        {"site-backup", "site-backup.json", true},
        {"site.JSON", "site.JSON", true},
        {"devices.backup.txt", "devices.backup.txt.json", true},
    };
    // If a name were cut at its first dot, "devices.backup.txt" would become "devices", and an XML
    // ending behind it would land on this file. Its content is compared once all the names have
    // been tried.
    const QString bystander = files_.write("devices.xml", "kept");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.json)
            whenPinShows("24680 east gate");
        exportTo(files_.file(c.typed));
        QFile written(files_.file(c.written));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        if (c.json) {
            ASSERT_EQ(YdDeviceListFile::openDocument(text, "24680 east gate", plain), YdDeviceListFile::OpenResult::Ok);
            EXPECT_EQ(plain["data"].toObject()["Devices"].toArray().size(), 1);
        } else {
            YdDeviceList xml;
            ASSERT_EQ(YdDeviceListFile::readXml(text, xml), YdDeviceListFile::ReadResult::Ok);
            EXPECT_EQ(xml.devices.size(), 2);
        }
        EXPECT_EQ(penv.savedToasts.last(), files_.file(c.written));
    }
    QFile kept(bystander);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
    EXPECT_EQ(lastUsedFolder(), files_.path());

    // The name with ".json" added is one the file dialog did not ask about:
    // an existing file of that name is replaced only when the operator says so.
    for (bool replace : {false, true}) {
        // Written again at the start of each round, so the round that replaces the file begins
        // with the same "earlier" text as the one that declines.
        const QString earlier = files_.write("cams.2024.json", "earlier");
        QString asked;
        whenModal(
            [](QWidget *w) {
                auto *dlg = qobject_cast<Dialog_Base *>(w);
                return dlg && qobject_cast<Widget_ConfirmBox *>(dlg->content());
            },
            [replace, &asked](QWidget *w) {
                auto *box = qobject_cast<Widget_ConfirmBox *>(static_cast<Dialog_Base *>(w)->content());
                asked = box->messageLabel()->text();
                QTest::mouseClick(replace ? box->yesButton() : box->cancelButton(), Qt::LeftButton);
            });
        // Declining is expected to end the export before any pass phrase is asked for. A poll
        // armed in that round would find no dialog and report a failure after its ten seconds.
        if (replace)
            whenPinShows("24680 east gate");
        exportTo(files_.file("cams.2024"));
        EXPECT_EQ(asked, languageText(3496).arg("cams.2024.json"));
        QFile f2(earlier);
        ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
        // One line covers both rounds: the old text must still be there after the refusal and must
        // be gone after the consent.
        EXPECT_EQ(f2.readAll() == "earlier", !replace);
    }
    EXPECT_FALSE(QFile::exists(files_.file("cams.2024")));

    // A sealed list is read as one whatever the case of its ending.
    importFrom(files_.file("site.JSON"), "24680 east gate");
    // The list holds the one checked device, which is still configured under the same address and
    // port, so it is skipped as a duplicate and nothing is refused.
    EXPECT_EQ(files()->lastReport().duplicates, 1);
    EXPECT_TRUE(files()->lastReport().refused.isEmpty());
}

// The export asked for 5 to 8 digits. It now takes a pass phrase from the
// floor up and says what a shorter one lacks; the import still takes the
// digits of a file the earlier export wrote.
TEST_F(DeviceListFlow, TheExportTakesAPassPhraseFromTheFloorUpAndAnEarlierPinFileStillImports)
{
    const quint64 folder = addGroupRow("Site", 1);
    addDeviceRows("Gate", folder, 1);
    openPage();
    checkRow(0);
    // The two phrases sit on either side of the floor: one character below it must be refused, and
    // the same text with one more character, exactly at the floor, must be taken.
    const QString shortPhrase = QString(YdDeviceListFile::kMinPassPhraseChars - 1, QLatin1Char('x'));
    const QString phrase = shortPhrase + "y";
    QString title, placeholder;
    QStringList refusals;
    bool stayedOpen = false;
    whenModal(
        [](QWidget *w) {
            auto *dlg = qobject_cast<Dialog_Base *>(w);
            return dlg && qobject_cast<ydVerifyPassWord *>(dlg->content());
        },
        [&](QWidget *w) {
            auto *frame = static_cast<Dialog_Base *>(w);
            auto *content = qobject_cast<ydVerifyPassWord *>(frame->content());
            title = frame->windowTitle();
            placeholder = content->entry()->placeholderText();
            // Both refusals happen in one and the same dialog, which is why whenPinShows with its
            // single entry does not serve here. The field is cleared before each try because the
            // refused text would otherwise stay in front of the next one.
            for (const QString &typed : {QStringLiteral("13579"), shortPhrase}) {
                content->entry()->clear();
                QTest::keyClicks(content->entry(), typed);
                QTest::mouseClick(content->okButton(), Qt::LeftButton);
                refusals << content->refusal();
            }
            // Read before the last click, since the accepted phrase closes the dialog.
            stayedOpen = frame->isVisible();
            content->entry()->clear();
            QTest::keyClicks(content->entry(), phrase);
            QTest::mouseClick(content->okButton(), Qt::LeftButton);
        });
    exportTo(files_.file("checked.json"));
    const QString tooShort = languageText(3483).arg(YdDeviceListFile::kMinPassPhraseChars);
    // Compared texts come from the same table, and two missing ones would count as equal. So the
    // expected text must exist and must contain the number before it is held against what the
    // dialog said.
    EXPECT_FALSE(tooShort.isEmpty());
    EXPECT_TRUE(tooShort.contains(QString::number(YdDeviceListFile::kMinPassPhraseChars))) << tooShort.toStdString();
    EXPECT_EQ(refusals, QStringList({tooShort, tooShort}));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(title, languageText(3481));
    EXPECT_EQ(placeholder, languageText(3482).arg(YdDeviceListFile::kMinPassPhraseChars));
    QFile f(files_.file("checked.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject plain;
    EXPECT_EQ(YdDeviceListFile::openDocument(f.readAll(), phrase, plain), YdDeviceListFile::OpenResult::Ok);

    // A file of the earlier export, opened with its five digits.
    const QString earlier = files_.write(
        "earlier.json",
        [] {
            // If the sample cannot be read, the list is written empty and the import below fails,
            // so a missing sample does not pass unnoticed.
            QFile e(yd::test::sourceDir() + "/tests/Equipmentmanagement/data/earlier_pin_list.json");
            return e.open(QIODevice::ReadOnly) ? e.readAll() : QByteArray();
        }());
    importFrom(earlier, "13579");
    EXPECT_EQ(files()->lastReport().added, 1);
    EXPECT_TRUE(deviceNamesInDatabase().contains("Gate north")) << deviceNamesInDatabase().join(',').toStdString();
}

TEST_F(DeviceListFlow, JsonImportAddsNewDevicesSkipsConfiguredOnesAndRefusesBadRowsWithReasons)
{
    const quint64 folder = addGroupRow("Site", 1);
    addDeviceRows("Gate", folder, 2);
    openPage();
    DeviceIteminfo *gate = list->allDevices().value(0);
    ASSERT_TRUE(gate);

    YdDeviceList file;
    file.devices << fileDevice(1, "Gate", gate->m_address, gate->m_port, 5)      // configured already
                 << fileDevice(2, "Gate", "127.0.0.1", 1, 6)                      // new, name taken
                 << fileDevice(3, "Bad address", "300.1.2.3", 9000, 7)
                 << fileDevice(4, "Bad port", "127.0.0.1", 70000, 8)
                 << fileDevice(5, QString(80, 'n'), "127.0.0.1", 2, 9)
                 << fileDevice(6, "Yard", "127.0.0.1", 3, 10)
                 << fileDevice(7, QString(1025, 'm'), "127.0.0.1", 4, 11);
    const QString path = files_.write("list.json",
                                      YdDeviceListFile::sealDocument(YdDeviceListFile::plainDocument(file, false), "13579 north gate"));
    // An unknown protocol word makes a private device.
    QJsonObject plain = YdDeviceListFile::plainDocument(file, false);
    // Qt's JSON objects and arrays hand out copies, so a change to the sixth device has to be put
    // back level by level: into the array, the array into "data", and "data" into the document.
    // Without one of these steps the sealed file would still hold the old protocol word.
    QJsonObject data = plain["data"].toObject();
    QJsonArray devs = data["Devices"].toArray();
    QJsonObject yard = devs[5].toObject();
    yard["Protocol"] = "xyz";
    devs[5] = yard;
    data["Devices"] = devs;
    plain["data"] = data;
    files_.write("list.json", YdDeviceListFile::sealDocument(plain, "13579 north gate"));

    // The wrong PIN first: refused, nothing added.
    importFromWrongPin(path);
    // One device is the state before the import, so the wrong phrase added nothing.
    EXPECT_EQ(deviceRows(), 1);

    importFrom(path, "13579 north gate");
    const auto &report = files()->lastReport();
    EXPECT_EQ(report.added, 3);
    EXPECT_EQ(report.duplicates, 1);
    ASSERT_EQ(report.refused.size(), 3);
    EXPECT_TRUE(report.refused[0].contains(languageText(3405))) << report.refused[0].toStdString();
    EXPECT_TRUE(report.refused[1].contains("70000"));
    // Names the program keeps come back whole; only a made-up length is refused.
    EXPECT_TRUE(report.refused[2].contains(languageText(3404).arg(1024)));
    // The number in the message is the row's place in the file, counted from 1 and including rows
    // that were added or skipped. Comparing just the first ten characters leaves open how much of
    // the very long name is shown.
    EXPECT_TRUE(report.refused[2].startsWith(languageText(3403).arg(7).arg("mmm", "").left(10)));

    const QStringList names = deviceNamesInDatabase();
    ASSERT_EQ(names.size(), 4);
    // A taken name gets a suffix of one to four digits and "_0" in brackets, for example
    // Gate(4821_0). The digits differ from run to run, so the test matches the pattern and uses
    // the name found for its later queries.
    EXPECT_TRUE(QRegularExpression("^Gate\\(\\d{1,4}_0\\)$").match(names[1]).hasMatch()) << names[1].toStdString();
    EXPECT_EQ(names[2], QString(80, 'n'));
    EXPECT_EQ(names[3], "Yard");
    // The word "xyz" matches no protocol, and the device is stored with factory type 0 instead of
    // being refused.
    EXPECT_EQ(exec("SELECT FactoryType FROM TDevice WHERE Name = 'Yard'").toInt(), 0);
    EXPECT_EQ(exec("SELECT AgreementType FROM TDevice WHERE Name = 'Yard'").toString(), languageText(567));
    EXPECT_EQ(list->allDevices().size(), 4);
    // The new device came with a group of its own.
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroup WHERE Name = ?", {names[1]}).toInt(), 1);

    Dialog_Base *result = files()->resultDialog();
    ASSERT_TRUE(result);
    // The summary takes its three numbers in the order added, skipped, refused.
    EXPECT_EQ(result->content()->findChild<QLabel *>("summary")->text(), languageText(3402).arg(3).arg(1).arg(3));
    EXPECT_EQ(result->content()->findChild<QListWidget *>("refused")->count(), 3);
    result->resize(640, 300);
    QCoreApplication::processEvents();
    saveScreenshot(result, "device_list_import_result.png");
}

// Follows one tree from the file into the database. Group 1 of the file stands for the top that
// already exists, "Remote site" hangs below it, and "Cam A" below that. "Old gate" holds only the
// skipped device, so neither it nor its channel may arrive. Two new groups remain.
TEST_F(DeviceListFlow, WorkbookImportKeepsTheFilesGroupsAndChannelsAndDropsThoseOfSkippedDevices)
{
    const quint64 folder = addGroupRow("Site", 1);
    addDeviceRows("Gate", folder, 2);
    openPage();
    DeviceIteminfo *gate = list->allDevices().value(0);
    const int groupsBefore = count("TGroup");

    YdDeviceList file;
    file.devices << fileDevice(9, "Cam A", "127.0.0.1", 4, 51) << fileDevice(10, "Gate again", gate->m_address, gate->m_port, 52);
    file.groups << YdListGroup{50, 1, "Remote site"} << YdListGroup{51, 50, "Cam A"} << YdListGroup{52, 50, "Old gate"}
                << YdListGroup{1, 0, "top"};
    // A channel row names its group, its device and then its channel number: 51, 9 and 0 make the
    // first channel of "Cam A". The third row points to group 52 and device 10, the device that is
    // skipped.
    file.channels << YdListChannel{1, 51, 9, 0, 1, QString(40, 'c')} << YdListChannel{2, 51, 9, 1, 2, "Cam A 2"}
                  << YdListChannel{3, 52, 10, 0, 1, "Gate copy"};
    ASSERT_TRUE(YdDeviceListFile::writeWorkbook(file, files_.file("tree.xls")));
    importFrom(files_.file("tree.xls"));

    const auto &report = files()->lastReport();
    EXPECT_EQ(report.added, 1);
    EXPECT_EQ(report.duplicates, 1);
    EXPECT_FALSE(report.storeFailed);
    EXPECT_EQ(count("TGroup"), groupsBefore + 2);
    // The database gives out ids of its own, so the rows are found by name and their links
    // compared with each other, not with the 50 and 51 of the file.
    const quint64 site = exec("SELECT ID FROM TGroup WHERE Name = 'Remote site'").toULongLong();
    EXPECT_EQ(exec("SELECT parentID FROM TGroup WHERE Name = 'Remote site'").toULongLong(), 1u);
    const quint64 camGroup = exec("SELECT ID FROM TGroup WHERE Name = 'Cam A'").toULongLong();
    EXPECT_EQ(exec("SELECT parentID FROM TGroup WHERE ID = ?", {camGroup}).toULongLong(), site);
    const qint64 device = exec("SELECT ID FROM TDevice WHERE Name = 'Cam A'").toLongLong();
    EXPECT_EQ(exec("SELECT GroupID FROM TDevice WHERE ID = ?", {device}).toULongLong(), camGroup);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroupChannel WHERE DeviceID = ? AND GroupID = ?", {device, camGroup}).toInt(), 2);
    // The 40 characters of the file are cut to 31 when the channel is stored.
    EXPECT_EQ(exec("SELECT Name FROM TGroupChannel WHERE DeviceID = ? AND NO = 0", {device}).toString(), QString(31, 'c'));
    EXPECT_EQ(count("TGroupChannel WHERE Name = 'Gate copy'"), 0);

    // List and tree show it at once.
    ASSERT_TRUE(list->findDevice(quint64(device)));
    ydGroupData *g = tree->findGroup(site);
    ASSERT_TRUE(g);
    EXPECT_EQ(childNames(g), QStringList({"Cam A"}));
    // The two children are the channels of the device, placed in the device's own group.
    EXPECT_EQ(tree->findGroup(camGroup)->childCount(), 2);
    EXPECT_TRUE(tree->findDeviceChannel(quint64(device), 1, false));
    // The channels carry their device's name for the channel tables.
    for (int n : {0, 1}) {
        ydChannelData *c = tree->findDeviceChannel(quint64(device), n, false);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->deviceName, "Cam A");
    }
}

// An import of more than 30 devices logs them in paced, and only them: a
// listed device the operator logged out stays out.
TEST_F(DeviceListFlow, APacedLoginAfterAnImportLogsInTheImportedDevicesOnly)
{
    const qint64 keptId = addDeviceRows("Lobby NVR", addGroupRow("Lobby", 1), 1);
    openPage();
    DeviceIteminfo *kept = list->findDevice(quint64(keptId));
    ASSERT_TRUE(kept);
    // Leaves the device listed but without a connection, which the next line makes sure of.
    // Otherwise a connection found at the end would say nothing about the import.
    loginAndLogoutByHand(kept);
    ASSERT_FALSE(kept->connection());

    YdDeviceList file;
    // The imported devices share one group, so this file does not need a group for each of them.
    file.groups << YdListGroup{1, 0, "top"} << YdListGroup{50, 1, "Remote site"};
    for (int i = 0; i < 31; ++i)
        // Ports nobody listens on: a login attempt fails at once.
        file.devices << fileDevice(100 + i, QStringLiteral("Cam %1").arg(i), "127.0.0.1", 1 + i, 50);
    ASSERT_TRUE(YdDeviceListFile::writeWorkbook(file, files_.file("many.xls")));
    importFrom(files_.file("many.xls"));
    ASSERT_EQ(files()->lastReport().added, 31);
    // Must hold right after the import, or the wait below would be over before any paced login had
    // begun and the count would prove nothing.
    ASSERT_TRUE(list->batchLoginActive());
    ASSERT_TRUE(yd::test::waitUntil([&] { return !list->batchLoginActive(); }, 10000));
    int started = 0;
    // Counts attempts and not successes: the device keeps a connection object even though nobody
    // answers on its port. The comparison yields 0 or 1, so the sum is the number of devices
    // tried.
    for (DeviceIteminfo *d : list->allDevices())
        if (d != kept)
            started += d->connection() != nullptr;
    EXPECT_EQ(started, 31);
    EXPECT_FALSE(kept->connection());
}

TEST_F(DeviceListFlow, ChannelsOfADeviceRenamedOnImportShowItsNewName)
{
    const quint64 folder = addGroupRow("Site", 1);
    // The listed device has the name of the one in the file but not its address and port. The
    // import therefore adds the file's device and has to rename it.
    addDeviceRows("Cam", folder, 1);
    openPage();
    YdDeviceList file;
    file.devices << fileDevice(9, "Cam", "127.0.0.1", 4, 51);
    file.groups << YdListGroup{51, 1, "Remote"};
    file.channels << YdListChannel{1, 51, 9, 0, 1, "door"} << YdListChannel{2, 51, 9, 1, 2, "yard"};
    ASSERT_TRUE(YdDeviceListFile::writeWorkbook(file, files_.file("renamed.xls")));
    importFrom(files_.file("renamed.xls"));
    ASSERT_EQ(files()->lastReport().added, 1);
    const QStringList names = deviceNamesInDatabase();
    ASSERT_EQ(names.size(), 2);
    // If the name had stayed the same, the channel check below could not tell the new name from
    // the old one.
    ASSERT_NE(names[1], "Cam");
    const quint64 device = exec("SELECT ID FROM TDevice WHERE Name = ?", {names[1]}).toULongLong();
    for (int n : {0, 1}) {
        ydChannelData *c = tree->findDeviceChannel(device, n, false);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->deviceName, names[1]);
    }
}

TEST_F(DeviceListFlow, StoreRefusedByTheDatabaseLeavesNothingHalfImported)
{
    openPage();
    const int groups = count("TGroup"), devices = count("TDevice"), channels = count("TGroupChannel");
    // The trigger fails the insert of a single channel, one that belongs to the second device. The
    // first device, its group and its channel are faultless by themselves, so unchanged counts in
    // all three tables show that a workbook import is undone as a whole.
    exec("CREATE TRIGGER refuse_boom BEFORE INSERT ON TGroupChannel WHEN NEW.Name = 'boom' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    YdDeviceList file;
    file.devices << fileDevice(1, "First", "127.0.0.1", 5, 20) << fileDevice(2, "Second", "127.0.0.1", 6, 21);
    file.groups << YdListGroup{20, 1, "First"} << YdListGroup{21, 1, "Second"};
    file.channels << YdListChannel{1, 20, 1, 0, 1, "fine"} << YdListChannel{2, 21, 2, 0, 1, "boom"};
    ASSERT_TRUE(YdDeviceListFile::writeWorkbook(file, files_.file("fails.xls")));
    importFrom(files_.file("fails.xls"));
    exec("DROP TRIGGER refuse_boom");

    EXPECT_TRUE(files()->lastReport().storeFailed);
    EXPECT_EQ(files()->lastReport().added, 0);
    EXPECT_EQ(count("TGroup"), groups);
    EXPECT_EQ(count("TDevice"), devices);
    EXPECT_EQ(count("TGroupChannel"), channels);
    // List and tree must not run ahead of the database: neither may show a device or group whose
    // rows were taken back.
    EXPECT_TRUE(list->allDevices().isEmpty());
    EXPECT_EQ(tree->rootItem()->childAt(0)->childCount(), 0);
    auto *failed = files()->resultDialog()->content()->findChild<QLabel *>("storeFailed");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->text(), languageText(3408));
}

TEST_F(DeviceListFlow, OlderXmlLayoutAddsEachDeviceWithAGroupOfItsOwn)
{
    openPage();
    // In this layout the device is a NO element inside Group, with the name, the factory and the
    // login data as attributes and no group ids at all. With encode="1" the password is given in
    // its encoded form, and it must come out as plain "pw" in the list.
    const QByteArray xml = QStringLiteral("<tree><Group><NO DeviceName=\"Old one\" Factory=\"0\" encode=\"1\" Password=\"%1\" "
                                          "IP=\"127.0.0.1\" UserName=\"admin\" MediaPort=\"9000\" DevType=\"4\"/></Group></tree>")
                               .arg(YdDeviceListFile::encodeCredential("pw"))
                               .toUtf8();
    importFrom(files_.write("old.xml", xml));
    EXPECT_EQ(files()->lastReport().added, 1);
    ASSERT_EQ(list->allDevices().size(), 1);
    DeviceIteminfo *d = list->allDevices().first();
    EXPECT_EQ(d->m_name, QStringLiteral("Old one"));
    EXPECT_EQ(d->m_password, QStringLiteral("pw"));
    // The file says MediaPort 9000, yet the device is stored with 80.
    EXPECT_EQ(d->m_port, 80); // the legacy port moves to the new one
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroup WHERE Name = 'Old one'").toInt(), 1);
}

TEST_F(DeviceListFlow, ReportOfDevicesWithoutTheWebApiWritesAnEmptyFileAfterConfirmation)
{
    const quint64 folder = addGroupRow("Site", 1);
    addDeviceRows("Gate", folder, 1);
    addDeviceRows("Hall", folder, 1);
    openPage();
    QAction *reportAction = table()->button("m_pbtnExportDevice")->menu()->actions().at(1);
    // With nothing checked the report is refused with the same message as the list export.
    reportAction->trigger();
    EXPECT_EQ(penv.toasts.value(0), languageText(1847));

    auto *report = table()->findChild<DevReport *>();
    ASSERT_TRUE(report);
    report->setIntervals(0, 30000);
    checkRow(0);
    checkRow(1);
    QString asked;
    // The confirmation and the file dialog follow each other within one trigger, so both helpers
    // are armed before it.
    whenConfirmShows(true, &asked);
    whenFileDialogShows(files_.file("info.csv"));
    reportAction->trigger();
    EXPECT_EQ(asked, languageText(2766));
    // Both devices log in through the SDK protocol: each is skipped.
    ASSERT_TRUE(yd::test::waitUntil([&] { return penv.toasts.last() == files_.file("info.csv"); }));
    EXPECT_TRUE(QFile::exists(files_.file("info.csv")));
    // The file is made even though no device contributes a line to it.
    EXPECT_EQ(QFileInfo(files_.file("info.csv")).size(), 0);
    EXPECT_EQ(penv.savedToasts, QStringList{files_.file("info.csv")}); // shown as a written file
    EXPECT_FALSE(report->running());
}

// A round trip: the list is read back on the system that wrote it. One box is checked, but the XML
// form carries both devices, so two duplicates are expected.
TEST_F(DeviceListFlow, ExportedXmlImportedAgainSkipsEveryDeviceAndAddsNothing)
{
    const quint64 folder = addGroupRow("Site", 1);
    addDeviceRows("Gate", folder, 2);
    addDeviceRows("Hall", folder, 1);
    openPage();
    checkRow(0);
    exportTo(files_.file("again.xml"));
    // Taken after the export and before the import, so that a difference later can come from the
    // import alone.
    const int groups = count("TGroup"), channels = count("TGroupChannel");
    importFrom(files_.file("again.xml"));
    EXPECT_EQ(files()->lastReport().duplicates, 2);
    EXPECT_EQ(files()->lastReport().added, 0);
    EXPECT_TRUE(files()->lastReport().refused.isEmpty());
    EXPECT_EQ(deviceRows(), 2);
    // "Site" holds only skipped devices' groups: it is not created again either.
    EXPECT_EQ(count("TGroup"), groups);
    EXPECT_EQ(count("TGroupChannel"), channels);
    EXPECT_EQ(list->allDevices().size(), 2);
}

// Reads a workbook from another writer, which has zip content behind an .xls ending. The ids come
// partly as numbers and partly as text: the device says group 31 and the channel says '31', and
// the two have to match. "Broken" asks for protocol 9 and is refused, and its group and channel
// must stay away with it.
TEST_F(DeviceListFlow, WorkbookWrittenByOpenpyxlIsImportedIntoListTreeAndDatabase)
{
    openPage();
    const QString path = files_.file("openpyxl.xls");
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c",
             "import sys, openpyxl\n"
             "wb = openpyxl.Workbook(); wb.remove(wb.active)\n"
             "d = wb.create_sheet('Devices')\n"
             "d.append(['AgreementType','IP','nID','DeviceName','P2PID','Protocol','MediaPort','ChannelNum','DevType',"
             "'m_nLoginType','DeviceType','GroupID','encode','UserName','Password','HttpPort','PrivatePort','LoginPortType'])\n"
             "d.append(['ONVIF','127.0.0.1',21,'Lobby','',3,7,1,4,0,'IPC',31,1,sys.argv[2],sys.argv[3],80,7,0])\n"
             "d.append(['ZEZ','127.0.0.1',22,'Broken','',9,8,1,4,0,'IPC',32,1,'','',80,8,0])\n"
             "g = wb.create_sheet('Groups'); g.append(['GroupName','ParentID','ID']); g.append(['Lobby',1,31])\n"
             "g.append(['Broken',1,32])\n"
             "c = wb.create_sheet('Channels'); c.append(['StreamType','DeviceID','ID','GroupID','ChannelName','number'])\n"
             "c.append([1,21,'501','31','Lobby cam',0]); c.append([1,22,'502','32','Broken cam',0])\n"
             "f = open(sys.argv[1], 'wb'); wb.save(f); f.close()\n",
             path, YdDeviceListFile::encodeCredential("admin"), YdDeviceListFile::encodeCredential("pw")});
    ASSERT_TRUE(p.waitForFinished(20000));
    // Needs python3 with the openpyxl module. If the module is missing the script exits with an
    // error, and its message is shown with the failure.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();

    importFrom(path);
    EXPECT_EQ(files()->lastReport().added, 1);
    ASSERT_EQ(files()->lastReport().refused.size(), 1); // login type 9 does not exist
    EXPECT_TRUE(files()->lastReport().refused[0].contains(languageText(3407)));
    const qint64 id = exec("SELECT ID FROM TDevice WHERE Name = 'Lobby'").toLongLong();
    ASSERT_GT(id, 0);
    // The number 3 in the Protocol column becomes the factory type of the stored device.
    EXPECT_EQ(exec("SELECT FactoryType FROM TDevice WHERE ID = ?", {id}).toInt(), 3);
    EXPECT_EQ(exec("SELECT LoginPortType FROM TDevice WHERE ID = ?", {id}).toInt(), 0);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroupChannel WHERE DeviceID = ?", {id}).toInt(), 1);
    EXPECT_EQ(count("TGroup WHERE Name = 'Broken'"), 0);
    DeviceIteminfo *d = list->findDevice(quint64(id));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->m_user, QStringLiteral("admin"));
    EXPECT_EQ(d->m_password, QStringLiteral("pw"));
    EXPECT_TRUE(tree->findDeviceChannel(quint64(id), 0, false));
}

TEST_F(DeviceListFlow, DevicesWhoseGroupTheFileDoesNotReachAreRefusedNotDroppedSilently)
{
    openPage();
    const int groups = count("TGroup");
    YdDeviceList file;
    // "Loose" would be a valid device by itself, and its group 41 is in the file. What is missing
    // is the way up: the parent 77 leads to no group, so there is no place in the tree to put it.
    file.devices << fileDevice(1, "Placed", "127.0.0.1", 11, 40) << fileDevice(2, "Loose", "127.0.0.1", 12, 41);
    file.groups << YdListGroup{40, 1, "Placed"} << YdListGroup{41, 77, "Loose"}; // 77: not in the file
    file.channels << YdListChannel{1, 40, 1, 0, 1, "ch"};
    ASSERT_TRUE(YdDeviceListFile::writeWorkbook(file, files_.file("loose.xls")));
    importFrom(files_.file("loose.xls"));
    EXPECT_EQ(files()->lastReport().added, 1);
    ASSERT_EQ(files()->lastReport().refused.size(), 1);
    // The refusal names the second row, the device and the reason, so the operator can find the
    // entry in the file.
    EXPECT_EQ(files()->lastReport().refused[0], languageText(3403).arg(2).arg("Loose", languageText(3412)));
    EXPECT_EQ(count("TGroup"), groups + 1);
    EXPECT_EQ(count("TDevice WHERE Name = 'Loose'"), 0);
}

TEST_F(DeviceListFlow, DeviceLoggedInByAddressStaysSoThoughItsRowAlsoNamesAP2pId)
{
    // Devices logged in by address often report a P2P id too; the XML and
    // workbook rows carry both, and the login type says which one is used.
    const quint64 folder = addGroupRow("Site", 1);
    addDeviceRows("Gate", folder, 1);
    // No condition is needed because "Gate" is the one device in the table. It is done before the
    // page opens, so that the page loads the row with its P2P id.
    exec("UPDATE TDevice SET P2PID = 'GATEP2PID00000000001'");
    openPage();
    checkRow(0);
    exportTo(files_.file("withid.xml"));
    importFrom(files_.file("withid.xml"));
    EXPECT_EQ(files()->lastReport().duplicates, 1);
    EXPECT_EQ(files()->lastReport().added, 0);
    EXPECT_EQ(deviceRows(), 1);

    YdDeviceList file;
    YdListDevice hall = fileDevice(7, "Hall", "127.0.0.1", 31, 70);
    hall.p2pId = QStringLiteral("HALLP2PID00000000001");
    // The list contains no groups at all, and the unknown group 70 is then no reason to refuse the
    // device, unlike a group that leads nowhere in a list that does have groups.
    file.devices << hall;
    importFrom(files_.write("hall.xml", YdDeviceListFile::writeXml(file)));
    ASSERT_EQ(files()->lastReport().added, 1);
    // Login type 0 together with the kept address shows that the device goes on being reached by
    // address, while the P2P id is stored beside it.
    EXPECT_EQ(exec("SELECT LoginType FROM TDevice WHERE Name = 'Hall'").toInt(), 0);
    EXPECT_EQ(exec("SELECT Address FROM TDevice WHERE Name = 'Hall'").toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(exec("SELECT P2PID FROM TDevice WHERE Name = 'Hall'").toString(), hall.p2pId);
}

// A device added by its P2P ID without a port is listed with port 0, and so
// are devices an earlier version stored with an empty port field: a list
// moved to another computer brings them along. Only ports no device can
// have are refused.
TEST_F(DeviceListFlow, DevicesListedWithPortZeroComeAlongAndImpossiblePortsAreRefused)
{
    openPage();
    // One list per form, of devices of their own: "Cloud" by its P2P ID,
    // "Old gate" by its address, both with port 0, and one port below 0.
    const auto listOf = [](int n, bool json) {
        const QString id = QStringLiteral("CLOUDID1234%1").arg(n);
        YdListDevice cloud = fileDevice(10 * n + 1, QStringLiteral("Cloud %1").arg(n), json ? id : QString(), 0, 10 * n);
        cloud.p2pId = json ? QString() : id;
        cloud.loginType = json ? 0 : 2;
        cloud.mediaPort = 0;
        YdDeviceList file;
        file.devices << cloud
                     << fileDevice(10 * n + 2, QStringLiteral("Old gate %1").arg(n), QStringLiteral("127.0.0.%1").arg(n),
                                   0, 10 * n + 1)
                     << fileDevice(10 * n + 3, QStringLiteral("Below %1").arg(n), "127.0.0.9", -1, 10 * n + 2);
        return file;
    };
    const struct {
        int n;
        QString path;
        QString pin;
    } cases[] = {
        {1, files_.write("zero.xml", YdDeviceListFile::writeXml(listOf(1, false))), QString()},
        {2,
         files_.write("zero.json", YdDeviceListFile::sealDocument(YdDeviceListFile::plainDocument(listOf(2, true), false),
                                                                 "13579 north gate")),
         "13579 north gate"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The XML case has an empty phrase, for which importFrom arms no pass phrase poll.
        importFrom(c.path, c.pin);
        const auto &report = files()->lastReport();
        EXPECT_EQ(report.added, 2);
        ASSERT_EQ(report.refused.size(), 1);
        // The refusal quotes the port as it stood in the file, here -1.
        EXPECT_TRUE(report.refused[0].contains(languageText(3406).arg(-1))) << report.refused[0].toStdString();
        const QString cloud = QStringLiteral("Cloud %1").arg(c.n), gate = QStringLiteral("Old gate %1").arg(c.n);
        // Whichever field the id came in, it must end up in the P2PID column.
        EXPECT_EQ(exec("SELECT COUNT(*) FROM TDevice WHERE Name = ? AND Port = 0 AND P2PID = ?",
                       {cloud, QStringLiteral("CLOUDID1234%1").arg(c.n)})
                      .toInt(),
                  1);
        EXPECT_EQ(exec("SELECT COUNT(*) FROM TDevice WHERE Name = ? AND Port = 0 AND Address = ?",
                       {gate, QStringLiteral("127.0.0.%1").arg(c.n)})
                      .toInt(),
                  1);
    }
}

TEST_F(DeviceListFlow, SecondRowWithTheSameDeviceIdIsRefusedAndTheFirstKeepsItsChannels)
{
    openPage();
    YdDeviceList file;
    // Both rows have id 9, and the channels refer to their device by that id. Taking the second
    // row too would leave open whose channels they are. The first row wins, and the second one's
    // group and channel go with it.
    file.devices << fileDevice(9, "First", "127.0.0.1", 41, 60) << fileDevice(9, "Second", "127.0.0.1", 42, 61);
    file.groups << YdListGroup{60, 1, "First"} << YdListGroup{61, 1, "Second"};
    file.channels << YdListChannel{1, 60, 9, 0, 1, "first ch"} << YdListChannel{2, 61, 9, 0, 1, "second ch"};
    ASSERT_TRUE(YdDeviceListFile::writeWorkbook(file, files_.file("sameid.xls")));
    importFrom(files_.file("sameid.xls"));
    const auto &report = files()->lastReport();
    EXPECT_EQ(report.added, 1);
    // Every row of the file is accounted for: added, skipped or refused.
    ASSERT_EQ(report.refused.size(), 1);
    EXPECT_EQ(report.refused[0], languageText(3403).arg(2).arg("Second", languageText(3413)));
    const qint64 first = exec("SELECT ID FROM TDevice WHERE Name = 'First'").toLongLong();
    ASSERT_GT(first, 0);
    EXPECT_EQ(exec("SELECT Name FROM TGroupChannel WHERE DeviceID = ?", {first}).toString(), QStringLiteral("first ch"));
    EXPECT_EQ(count("TGroup WHERE Name = 'Second'"), 0);
    EXPECT_EQ(count("TGroupChannel WHERE Name = 'second ch'"), 0);
}

TEST_F(DeviceListFlow, DeviceTheDatabaseRefusesLeavesNoGroupOrChannelsBehindInTheOneGroupPerDeviceWay)
{
    openPage();
    const int groups = count("TGroup"), devices = count("TDevice"), channels = count("TGroupChannel");
    // Here the insert of the device itself fails. The JSON import stores device by device, so
    // "fine" stays although "boom" is refused, and the report shows one added together with a
    // failed store. A workbook import in the same case keeps nothing.
    exec("CREATE TRIGGER refuse_boom BEFORE INSERT ON TDevice WHEN NEW.Name = 'boom' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    YdDeviceList file;
    file.devices << fileDevice(1, "fine", "127.0.0.1", 51, 80) << fileDevice(2, "boom", "127.0.0.1", 52, 81);
    const QString path = files_.write("boom.json",
                                      YdDeviceListFile::sealDocument(YdDeviceListFile::plainDocument(file, false), "13579 north gate"));
    importFrom(path, "13579 north gate");
    exec("DROP TRIGGER refuse_boom");

    EXPECT_EQ(files()->lastReport().added, 1);
    EXPECT_TRUE(files()->lastReport().storeFailed);
    // The result says which part failed, beside the one added.
    auto *failed = files()->resultDialog()->content()->findChild<QLabel *>("storeFailed");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->text(), languageText(3472).arg(1));
    EXPECT_EQ(count("TDevice"), devices + 1);
    const qint64 fine = exec("SELECT ID FROM TDevice WHERE Name = 'fine'").toLongLong();
    ASSERT_GT(fine, 0);
    // Only the stored device's own group and channels are in the database.
    EXPECT_EQ(count("TGroup"), groups + 1);
    // The rows of the stored device are counted, not assumed. Any row beyond them would have been
    // left behind by the refused device.
    EXPECT_EQ(count("TGroupChannel"), channels + exec("SELECT COUNT(*) FROM TGroupChannel WHERE DeviceID = ?", {fine}).toInt());
    EXPECT_EQ(list->allDevices().size(), 1);
}

// 10,002 groups of one name once made the group naming loop for ever (its
// random suffixes ran out); now a file past the import limits is refused
// with a message, and one within them gets a name for every group.
TEST_F(DeviceListFlow, FileOfManyGroupsOfOneNameIsRefusedPastTheLimitAndNamedWithinIt)
{
    addGroupRow("Same", 1);
    openPage();
    const int groupsBefore = count("TGroup");
    // The ids begin at 2 because 1 is the top group that they hang from. With 600 groups they run
    // from 2 to 601, and the one device and its channel sit in the first of them.
    auto groupsOfOneName = [](int n) {
        YdDeviceList file;
        file.devices << fileDevice(9, "Cam", "127.0.0.1", 4, 2);
        for (int i = 0; i < n; ++i)
            file.groups << YdListGroup{2 + i, 1, "Same"};
        file.channels << YdListChannel{1, 2, 9, 0, 1, "Cam 1"};
        return YdDeviceListFile::writeXml(file);
    };

    // Does not use importFrom, which waits for importFinished. A file refused for its size is
    // answered with a toast instead.
    whenFileDialogShows(files_.write("huge.xml", groupsOfOneName(10002)));
    clickButton("m_pbtnImportDevice");
    ASSERT_FALSE(penv.toasts.isEmpty());
    EXPECT_EQ(penv.toasts.last(), languageText(3380)
                                      .arg(YdDeviceListFile::kMaxImportDevices)
                                      .arg(YdDeviceListFile::kMaxImportGroups)
                                      .arg(YdDeviceListFile::kMaxImportChannels));
    EXPECT_EQ(count("TGroup"), groupsBefore);
    EXPECT_EQ(count("TDevice"), 0);

    // Within the limit: every group arrives under a name of its own.
    importFrom(files_.write("many.xml", groupsOfOneName(600)));
    EXPECT_EQ(files()->lastReport().added, 1);
    EXPECT_EQ(count("TGroup"), groupsBefore + 600);
    // The 600 imported groups and the one added at the start give 601 different names. A name used
    // twice would make the number smaller.
    EXPECT_EQ(exec("SELECT COUNT(DISTINCT Name) FROM TGroup WHERE Name LIKE 'Same%'").toInt(), 601);
}

TEST_F(DeviceListFlow, DeviceListDeclaringEntitiesIsRefusedWithAMessage)
{
    openPage();
    // Expanded, the name would be harmless: &b; is eight times eight letters, and three of them
    // make 192. The refusal must therefore rest on the declarations themselves and not on how
    // large the text becomes.
    const QByteArray xml = "<!DOCTYPE tree [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                           "<tree><Devices DeviceName=\"&b;&b;&b;\" IP=\"127.0.0.1\" MediaPort=\"5\"/></tree>";
    whenFileDialogShows(files_.write("bomb.xml", xml));
    clickButton("m_pbtnImportDevice");
    ASSERT_FALSE(penv.toasts.isEmpty());
    EXPECT_EQ(penv.toasts.last(), languageText(3381));
    EXPECT_EQ(count("TDevice"), 0);
}

// The file was opened and read as it came: a pipe picked as a list held the
// page in its open for as long as no one wrote to it, and a file larger
// than any list is refused before it is read.
TEST_F(DeviceListFlow, AListThatIsNoRegularFileOrTooLargeIsRefusedUnread)
{
    openPage();
    const QString pipe = files_.file("pipe.xml");
    // Opening a pipe for reading blocks until someone opens it for writing, and nobody does here.
    // If the import opened it in the ordinary way, the click below would not return.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString big = files_.write("big.xml", "<tree>");
    // One byte above the bound, the smallest size that must be refused. The message is the one
    // given for too many devices, groups or channels.
    ASSERT_TRUE(QFile::resize(big, YdDeviceListFile::kMaxImportFileBytes + 1)); // a hole, as truncate -s
    const struct {
        const char *what;
        QString path;
        QString toast;
    } cases[] = {
        {"a pipe", pipe, languageText(1120)},
        {"past the bound", big,
         languageText(3380)
             .arg(YdDeviceListFile::kMaxImportDevices)
             .arg(YdDeviceListFile::kMaxImportGroups)
             .arg(YdDeviceListFile::kMaxImportChannels)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        penv.toasts.clear();
        whenFileDialogShows(c.path);
        clickButton("m_pbtnImportDevice");
        // The whole list is compared, so there must be exactly one message, and it must be there
        // when the click returns.
        EXPECT_EQ(penv.toasts, QStringList{c.toast});
        EXPECT_EQ(count("TDevice"), 0);
    }
}

TEST_F(DeviceListFlow, WorkbookIsReadOffTheGuiThreadWhileAWindowShowsHowFarItIs)
{
    openPage();
    YdDeviceList file;
    file.devices << fileDevice(9, "Cam A", "127.0.0.1", 4, 51);
    file.groups << YdListGroup{51, 1, "Cam A"};
    ASSERT_TRUE(YdDeviceListFile::writeWorkbook(file, files_.file("tree.xls")));
    QVector<int> shown;
    // A guarded pointer, because the window may be deleted when the reading ends. It then turns
    // null, and the check after the import can ask about it without touching a freed object.
    QPointer<Dialog_Base> progress;
    // Queued to this thread: the signal comes from the reading thread.
    QObject::connect(files(), &YdDeviceListFiles::readProgress, files(), [&] {
        // The window is fetched at the first progress signal, as there is none before the reading
        // starts, and the same one is used for the later values.
        if (!progress)
            progress = files()->readProgressDialog();
        if (progress)
            shown << progress->content()->findChild<QProgressBar *>("progress")->value();
    });
    importFrom(files_.file("tree.xls"));
    ASSERT_FALSE(shown.isEmpty()) << "the reading reported no progress";
    EXPECT_TRUE(progress.isNull() || !progress->isVisible()) << "the window closes once the file is read";
    EXPECT_EQ(files()->lastReport().added, 1);

    // A workbook that is no workbook: said so once the read has ended.
    whenFileDialogShows(files_.write("broken.xls", "PK not a zip"));
    // Taken before the click. The message comes after the reading thread has ended and not when
    // the click returns, so the test waits until the number of toasts has grown. The text starts
    // with the letters of a zip file but has nothing of its structure.
    const int toasts = penv.toasts.size();
    clickButton("m_pbtnImportDevice");
    ASSERT_TRUE(yd::test::waitUntil([&] { return penv.toasts.size() > toasts; }));
    EXPECT_EQ(penv.toasts.last(), languageText(1876));
}

// Exported device lists carry credentials: every form is written for its
// owner alone, also over a wider file already there, and the save dialog
// says that the XML and workbook forms only obscure them.
TEST_F(DeviceListFlow, ExportedListsAreTheOwnersAloneAndTheDialogSaysCredentialsAreOnlyObscured)
{
    const quint64 folder = addGroupRow("Site", 1);
    addDeviceRows("Gate", folder, 1);
    openPage();
    checkRow(0);
    // Qt reports the rights of the owner and those of the current user separately, and a file one
    // owns oneself has both. An exact comparison therefore needs all four flags.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                               | QFileDevice::WriteUser;
    QString note;
    whenModal([](QWidget *w) { return qobject_cast<QFileDialog *>(w) != nullptr; },
              [&note](QWidget *w) {
                  auto *label = w->findChild<QLabel *>(QStringLiteral("credentialNote"));
                  ASSERT_TRUE(label);
                  EXPECT_TRUE(label->isVisible());
                  note = label->text();
                  // The dialog is dismissed after the note is read, so this first round writes no
                  // file.
                  static_cast<QDialog *>(w)->reject();
              });
    table()->button("m_pbtnExportDevice")->menu()->actions().at(0)->trigger();
    EXPECT_EQ(note, languageText(3382));

    for (const char *name : {"list.xls", "list.xml", "list.json"}) {
        if (QString(name).endsWith(".json"))
            whenPinShows("24680 east gate");
        exportTo(files_.file(name));
        ASSERT_TRUE(QFile::exists(files_.file(name))) << name;
        EXPECT_EQ(QFile::permissions(files_.file(name)), ownerOnly) << name;
    }
    // Written over a file others could read: narrowed before it is filled.
    const QFileDevice::Permissions wide = ownerOnly | QFileDevice::ReadOther | QFileDevice::ReadGroup;
    for (const char *name : {"wide.xml", "wide.xls"}) {
        files_.write(name, "old");
        QFile::setPermissions(files_.file(name), wide);
        // Called directly and not through the menu, so no file dialog stands between the test and
        // the file that is already there.
        ASSERT_TRUE(QString(name).endsWith(".xml") ? files()->exportByXml(files_.file(name))
                                                   : files()->exportByXlsx(files_.file(name)));
        EXPECT_EQ(QFile::permissions(files_.file(name)), ownerOnly) << name;
    }
}

// Exported over a list of another account in a shared folder, whose mode
// this account cannot change: the new list takes its place whole where the
// folder lets a file be made; where it does not, the old list stays whole
// and the operator is told.
TEST_F(DeviceListFlow, ExportOverAnotherAccountsFileReplacesItWholeOrKeepsItAndSaysSo)
{
    // Changing the owner of files and acting as another account both need root, so the test is
    // skipped for an ordinary user.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another account";
    const quint64 folder = addGroupRow("Site", 1);
    addDeviceRows("Gate", folder, 1);
    openPage();
    checkRow(0);
    // Plain numbers are enough: the file system compares ids and does not ask whether such
    // accounts exist.
    constexpr uid_t kOwner = 4242, kOperator = 65534;
    // The operator's account must be able to pass through the temporary folder to reach the
    // folders below it.
    ASSERT_EQ(::chmod(QFile::encodeName(files_.path()).constData(), 0755), 0);
    const struct {
        const char *name;
        bool folderWritable;
    } cases[] = {{"open.xml", true}, {"open.xls", true}, {"open.json", true},
                 {"shut.xml", false}, {"shut.xls", false}, {"shut.json", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a folder of its own, for example "openxml" for "open.xml". The check for
        // leftovers can then expect exactly one file name.
        const QString dir = files_.file(QString(c.name).section('.', 0, 0) + QString(c.name).section('.', 1));
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString path = dir + "/" + c.name;
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old list");
        }
        // Everyone may write to the old file, so its content could be overwritten in place. Its
        // mode, however, can be changed just by its owner or root, so an export that must be
        // private cannot simply reuse it.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOwner, kOwner), 0);
        ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), kOwner, kOwner), 0);
        // Replacing a file by renaming needs write permission on the folder, not on the file. 0777
        // without the sticky bit allows it even over another account's file, while 0555 lets no
        // new file be made.
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), c.folderWritable ? 0777 : 0555), 0);
        penv.toasts.clear();
        penv.savedToasts.clear();
        const bool json = QString(c.name).endsWith(".json");
        if (json)
            whenPinShows("24680 east gate");
        bool ok = false;
        {
            // This thread's file access as the operator's account.
            ::setfsuid(kOperator);
            // This call returns the previous id whether it succeeds or not. The second call is
            // thus the check of the first: it returns the operator's id only if that had taken
            // effect. On Linux, leaving id 0 also drops root's power to pass over file modes, so
            // the folder's 0555 really holds.
            ASSERT_EQ(::setfsuid(kOperator), int(kOperator));
            ok = json ? files()->exportByJson(path)
                      : QString(c.name).endsWith(".xls") ? files()->exportByXlsx(path) : files()->exportByXml(path);
            ::setfsuid(0);
        }
        // Read again as root, so a file of mode 0600 that belongs to the operator can be opened
        // for the check.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        EXPECT_EQ(ok, c.folderWritable);
        if (c.folderWritable) {
            EXPECT_NE(now, "old list");
            YdDeviceList back;
            if (json) {
                QJsonObject plain;
                EXPECT_EQ(YdDeviceListFile::openDocument(now, "24680 east gate", plain), YdDeviceListFile::OpenResult::Ok);
            } else if (QString(c.name).endsWith(".xls")) {
                EXPECT_EQ(YdDeviceListFile::readWorkbook(path, back), YdDeviceListFile::ReadResult::Ok);
                EXPECT_EQ(back.devices.size(), 1);
            } else {
                EXPECT_EQ(YdDeviceListFile::readXml(now, back), YdDeviceListFile::ReadResult::Ok);
                EXPECT_EQ(back.devices.size(), 1);
            }
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
            // The old list had 0666. The narrow mode shows that a new file has taken its place and
            // not the old one with new content.
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_EQ(penv.savedToasts, QStringList{path});
        } else {
            EXPECT_EQ(now, "old list");
            // One message and an unchanged old list: the failed export must neither stay silent
            // nor leave a shortened file.
            EXPECT_EQ(penv.toasts, QStringList{languageText(1854)});
        }
        // Nothing half-made is left beside it.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{c.name});
        ::chmod(QFile::encodeName(dir).constData(), 0777);
    }
}

// A written file's toast is titled as an export and its path is a link that
// opens it; a name the toast shows no document link for is shown plain.
TEST(SavedFileToast, TitledExportWithTheFileAsALink)
{
    // The helper lives on the stack and is registered as the shared instance, so the registration
    // is taken back at the end of the test. Otherwise the instance would point to an object that
    // is gone.
    Model_MsgHelper helper;
    Model_MsgHelper::setInstance(&helper);
    DeviceRecordEnv env;
    const struct {
        QString path;
        bool link;
    } cases[] = {{"/data/lists/site.json", true}, {"/data/report.csv", true}, {"/data/params.bin", true},
                 {"/data/report", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        env.showSavedToast(c.path);
        Widget_Popup *popup = helper.popup();
        ASSERT_TRUE(popup);
        QLabel *label = popup->messageLabel();
        if (c.link) {
            EXPECT_EQ(popup->titleBar()->titleLabel()->text(), languageText(81));
            EXPECT_EQ(label->textFormat(), Qt::RichText);
            // The path is escaped for HTML before it goes into the link, since the label
            // interprets its text as markup.
            EXPECT_TRUE(label->text().contains("href = \"" + c.path.toHtmlEscaped() + "\"")) << label->text().toStdString();
        } else {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            // In plain text format the label shows the name as it is, so no escaping is expected.
            EXPECT_EQ(label->text(), c.path);
        }
    }
    Model_MsgHelper::setInstance(nullptr);
}

// Killed while it imports device lists, the program keeps at the next start
// every list whose import it had reported done: the encrypted database opens
// with the installation's key, passes its upgrade and integrity check, and
// holds each device of those lists once, with the group of its own that
// this way of import gives it; a device of the list in flight is there with
// its group or not at all.
TEST_F(DeviceListFlow, KilledDuringImportsKeepsEveryImportReportedDone)
{
    constexpr int kDevices = 40;
    const auto listOf = [](int round) {
        YdDeviceList file;
        for (int i = 0; i < kDevices; ++i)
            file.devices << fileDevice(i + 1, QString("R%1-%2").arg(round).arg(i), "127.0.0.1",
                                       10000 + round * kDevices + i, 100 + i);
        return file;
    };
    const QString childRound = qEnvironmentVariable("ZEZ_IMPORT_KILL_CHILD");
    if (!childRound.isEmpty()) {
        openPage();
        // Tells the parent where the child's database lies. Output to a pipe is buffered, so each
        // line is flushed at once; a line still in the buffer would be lost with the kill.
        std::printf("db %s\n", qPrintable(dir.file("base.db")));
        std::fflush(stdout);
        for (int round = 1;; ++round) {
            const QString path = files_.write(
                QString("list%1.json").arg(round),
                YdDeviceListFile::sealDocument(YdDeviceListFile::plainDocument(listOf(round), false), "13579 north gate"));
            std::printf("at importing %d\n", round);
            std::fflush(stdout);
            importFrom(path, "13579 north gate");
            if (files()->lastReport().added != kDevices)
                FAIL() << "round " << round << " added " << files()->lastReport().added;
            // Printed after importFrom has waited for the finish signal and flushed the database.
            // From this line on, the devices of the round must survive.
            std::printf("saved %d\n", round);
            std::fflush(stdout);
        }
    }
    // A moment is the n-th line with the given start. "at importing" with 2 kills as the second
    // import begins, with one round reported done; "saved" with 2 kills just after the second was
    // reported.
    struct Moment {
        const char *name;
        const char *line;
        int count;
    } moments[] = {{"second import", "at importing", 2}, {"third import", "at importing", 3}, {"just done", "saved", 2}};
    for (const Moment &m : moments) {
        SCOPED_TRACE(m.name);
        // The child gets this as its folder for temporary files. A killed process cannot clean up
        // after itself, so its database remains here for the parent, and the folder is removed at
        // the end of the round.
        yd::test::TempDir out;
        yd::test::KilledChild child;
        ASSERT_TRUE(child.start(QCoreApplication::applicationFilePath(),
                                {"--gtest_filter=DeviceListFlow.KilledDuringImportsKeepsEveryImportReportedDone"},
                                {{"ZEZ_IMPORT_KILL_CHILD", "1"}, {"TMPDIR", out.path()}}));
        ASSERT_TRUE(child.killAtLine(m.line, m.count, 60000))
            << child.lines().join("\n").toStdString() << child.errors().right(3000).constData();
        // A child that ended by itself, through a failed assertion for instance, would not be the
        // case under test.
        ASSERT_TRUE(child.killedBySignal());
        const QStringList db = child.announced("db");
        ASSERT_EQ(db.size(), 1);
        // Taken from the child's output and not from the table of moments, because the child runs
        // on until the signal reaches it and may have finished a further round.
        int lastSaved = 0;
        for (const QString &n : child.announced("saved"))
            lastSaved = qMax(lastSaved, n.toInt());
        // Without one finished round there would be nothing the database is bound to contain.
        ASSERT_GE(lastSaved, 1);

        // The next start: the database opens with the key, then its upgrade.
        DataBaseWrap::release("base");
        DataBaseWrap *w = DataBaseWrap::instance("base");
        w->setCreateKey(false);
        w->open(db[0]);
        EXPECT_TRUE(yddb::upgradeBaseDatabase());
        // Stays empty if the query cannot run, so an unreadable database fails the comparison with
        // "ok" as well.
        QString integrity;
        QMap<QString, int> groups, devices;
        w->sendSql([&](ydDataBase *d) {
            QSqlQuery q(d->database());
            if (q.exec("PRAGMA integrity_check") && q.next())
                integrity = q.value(0).toString();
            q.exec("SELECT Name, count(*) FROM TDevice GROUP BY Name");
            while (q.next())
                devices[q.value(0).toString()] = q.value(1).toInt();
            q.exec("SELECT Name, count(*) FROM TGroup GROUP BY Name");
            while (q.next())
                groups[q.value(0).toString()] = q.value(1).toInt();
        });
        DataBaseWrap::release("base");
        EXPECT_EQ(integrity, "ok");
        // One round beyond the last reported is checked too. The child prints "saved" before it
        // starts the next import, so no more than one can be in flight. With one round saved,
        // round 1 must be complete, while of round 2 just the devices that are present are
        // checked.
        for (int round = 1; round <= lastSaved + 1; ++round) {
            for (int i = 0; i < kDevices; ++i) {
                const QString name = QString("R%1-%2").arg(round).arg(i);
                if (round > lastSaved && !devices.contains(name))
                    continue; // the import in flight had not stored it
                // A name that is missing from the map counts as 0, so a lost device fails here
                // just as one stored twice does.
                EXPECT_EQ(devices.value(name), 1) << name.toStdString() << " reported imported is lost or doubled";
                EXPECT_EQ(groups.value(name), 1) << name.toStdString() << " without its group";
            }
        }
        // The fixture's own again, for its tear-down.
        DataBaseWrap::instance("base")->setCreateKey(false);
        DataBaseWrap::instance("base")->open(dir.file("base.db"));
    }
}
