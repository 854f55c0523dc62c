// The database file tab: its direction, paths and checks, the password
// prompt, and whole plate libraries moved between two simulated recorders
// in 262144-byte pieces, with a corrupted piece and a refused export.

#include "database.h"
#include "../localrecord/mount_namespace.h"
#include "library_support.h"
#include "ydequipmentheadview.h"
#include "ydfaceconfigdatebasemodel.h"
#include "ydfacelpddatabasewidget.h"
#include "ydverifypassword.h"
#include "yddev.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QProcess>
#include <QTimer>

namespace {

using librarytest::LibraryTest;
using librarytest::SimRecorder;

// Fixture for cases that build the page. The page's model asks the static deviceSource() which
// devices to list, so swapping that function makes the simulated recorders the rows of every page
// built afterwards.
class DatabasePageTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // The old source is copied before it is overwritten. The replacement captures this fixture
        // and asks devices() at each call, so recorders added later in a case are seen too, but it
        // must not outlive the fixture.
        savedSource = YdFaceConfigDateBaseModel::deviceSource();
        YdFaceConfigDateBaseModel::deviceSource() = [this] { return devices(); };
    }
    void TearDown() override
    {
        // Put back before the base class tears down, so that nothing can call a source that points
        // into a fixture half gone.
        YdFaceConfigDateBaseModel::deviceSource() = savedSource;
        LibraryTest::TearDown();
    }
    // The one recorder of a case, in `state`; the toasts of the case before
    // are gone.
    SimRecorder *onlyRecorder(const QJsonObject &state)
    {
        // Cases in a loop share one fixture. Without this a toast raised by the first case could
        // satisfy toasted() in the second, and a page would list more than the one row that
        // workers().first() relies on.
        recorders.clear();
        toasts.clear();
        SimRecorder *r = addRecorder("Gate");
        r->set(state);
        return r;
    }
    // Waits up to 30 seconds for the worker to leave Running. An Idle worker passes at once, so
    // true does not mean that a transfer ran; callers check for Succeeded or Failed afterwards.
    static bool settled(const DataBase *w)
    {
        return yd::test::waitUntil([&] { return w->m_status != DataBase::Running; }, 30000);
    }
    std::function<QList<DeviceIteminfo *>()> savedSource;
    // What the path chooser hook answers. The hooks read it when they are called, so a case
    // changes the next answer by assigning here.
    QStringList chosen;
};

TEST_F(DatabasePageTest, EachDirectionKeepsItsPathAndItsButton)
{
    addRecorder("Gate");
    YdFaceLpdDataBaseWidget page(2);
    // The answer depends on how the page asks: files only for ExistingFiles with "*.db", the
    // folder only for Folder, and nothing otherwise. A page that asked in the wrong mode for its
    // direction would get an empty list and fail the path checks.
    LibraryHooks::get().choosePaths = [&](int mode, const QString &filter, const QString &) {
        return mode == LibraryHooks::ExistingFiles && filter == "*.db" ? chosen
               : mode == LibraryHooks::Folder                          ? QStringList{dir.path()}
                                                                       : QStringList();
    };
    EXPECT_EQ(page.model()->rowCount(), 1);
    EXPECT_TRUE(page.importButton()->isEnabled());
    EXPECT_FALSE(page.exportButton()->isEnabled());
    chosen = QStringList{dir.filePath("a.db")};
    page.SelPath();
    EXPECT_EQ(page.lineEdit()->text(), dir.filePath("a.db"));
    chosen = QStringList{dir.filePath("b.db"), dir.filePath("c.db")};
    page.SelPath();
    EXPECT_EQ(page.importPath(), dir.filePath("a.db")) << "two files keep the old path";
    EXPECT_TRUE(toasts.isEmpty()) << "no message while a path is set";
    // The entry is found by its Export value, not by its position; the model must follow the combo
    // box, which the next check reads from m_operateType.
    page.comboBox()->setCurrentIndex(page.comboBox()->findData(YdFaceLpdDataBaseWidget::Export));
    EXPECT_EQ(page.model()->m_operateType, 0);
    EXPECT_TRUE(page.lineEdit()->text().isEmpty());
    EXPECT_FALSE(page.importButton()->isEnabled());
    EXPECT_TRUE(page.exportButton()->isEnabled());
    page.SelPath();
    EXPECT_EQ(page.exportPath(), dir.path());
    page.comboBox()->setCurrentIndex(0);
    EXPECT_EQ(page.lineEdit()->text(), dir.filePath("a.db")) << "the import path was kept";
    // A second page that never had a path: the same empty choice that is silent once a path is set
    // must now give a message.
    YdFaceLpdDataBaseWidget fresh(0);
    chosen.clear();
    fresh.SelPath();
    EXPECT_TRUE(toasted(1206));
}

TEST_F(DatabasePageTest, ATransferNeedsADevicePathRightAndPassword)
{
    SimRecorder *r = addRecorder("Gate");
    YdFaceLpdDataBaseWidget page(2);
    page.resize(666, 308);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Neither a device nor a path is set here, so message 474 also shows that the device is
    // checked before the path. Each later click supplies what the last one lacked and meets the
    // next check.
    QTest::mouseClick(page.importButton(), Qt::LeftButton);
    EXPECT_TRUE(toasted(474)) << "no device checked";
    // A header view takes its mouse events on its viewport, so the press goes there, in the middle
    // of the drawn check box. The state 2 expected below is Qt::Checked.
    QTest::mousePress(page.header()->viewport(), Qt::LeftButton, {}, page.header()->checkBoxRect().center());
    ASSERT_EQ(page.header()->checkState(), 2);
    QTest::mouseClick(page.importButton(), Qt::LeftButton);
    EXPECT_TRUE(toasted(2271));
    page.comboBox()->setCurrentIndex(1);
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    EXPECT_TRUE(toasted(2272));
    // From here the export has its folder, so the only things left to stop it are the right and
    // then the password.
    LibraryHooks::get().choosePaths = [&](int, const QString &, const QString &) { return QStringList{dir.path()}; };
    page.SelPath();
    mayConfigure = false;
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    EXPECT_TRUE(toasted(1752));
    mayConfigure = true;
    password.clear();
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    EXPECT_EQ(page.model()->workers().first()->m_status, DataBase::Idle) << "no password: nothing starts";
    // Covers all the clicks above: not one of the refused transfers may have sent a maintenance
    // request to the recorder.
    EXPECT_FALSE(r->paths().contains("/API/AI/MaintainDB/Config"));
}

// The prompt as the operator sees it: typed into and confirmed by events.
TEST_F(DatabasePageTest, ThePasswordPromptGivesWhatWasTyped)
{
    for (bool confirm : {true, false}) {
        // Queued before askPassword() is called, because that call returns only when the prompt is
        // finished. The timer fires inside the prompt's own event loop, and the 50 ms wait gives
        // the dialog time to become the active modal widget.
        QTimer::singleShot(0, [confirm] {
            QTest::qWait(50);
            auto *entry = QApplication::activeModalWidget()
                              ? QApplication::activeModalWidget()->findChild<ydVerifyPassWord *>()
                              : nullptr;
            ASSERT_NE(entry, nullptr);
            QTest::keyClicks(entry->entry(), "Secret99!");
            if (confirm)
                QTest::mouseClick(entry->okButton(), Qt::LeftButton);
            else
                QApplication::activeModalWidget()->close();
        });
        // Closing the prompt must give an empty string even though text was typed, since an empty
        // password is what keeps a transfer from starting.
        EXPECT_EQ(YdFaceLpdDataBaseWidget::askPassword(nullptr), confirm ? "Secret99!" : "") << confirm;
    }
}

// A 1 MB plate library goes from one recorder to a file and from the file
// into another recorder, byte for byte, in pieces of 262144 bytes.
TEST_F(DatabasePageTest, APlateLibraryMovesBetweenRecordersByteForByte)
{
    SimRecorder *gate = addRecorder("Gate");
    SimRecorder *hall = addRecorder("Hall");
    gate->set({{"ai_plates", makePlates(1000, 1, 1, 1000)}});
    const QString folder = dir.filePath("backups");
    QDir().mkpath(folder);
    YdFaceLpdDataBaseWidget page(2);
    page.resize(666, 308);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_EQ(page.model()->rowCount(), 2);
    LibraryHooks::get().choosePaths = [&](int, const QString &, const QString &) { return chosen; };
    page.comboBox()->setCurrentIndex(1);
    chosen = QStringList{folder};
    page.SelPath();
    // Only row 0, Gate, is checked, so the folder must end up with exactly one file, named after
    // that recorder.
    page.model()->setData(page.model()->index(0, 0), 2, Qt::CheckStateRole);
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    DataBase *out = page.model()->workers().at(0);
    ASSERT_TRUE(settled(out));
    ASSERT_EQ(out->m_status, DataBase::Succeeded);
    const QStringList files = QDir(folder).entryList({"*.db"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().startsWith("Gate_"));
    const QString backup = QDir(folder).filePath(files.first());
    EXPECT_GT(QFileInfo(backup).size(), 1000000);
    EXPECT_EQ(librarytest::md5Of(backup), librarytest::md5Of(gate->plateDb));
    // The sizes asked for in the backup requests, which carry OpType 1. A file of more than
    // 1000000 bytes needs at least four pieces, because three hold only 3 * 262144 = 786432.
    QList<qint64> pieces;
    for (const QJsonObject &b : gate->bodies("/API/AI/MaintainDB/Config"))
        if (b.value("OpType").toInt() == 1)
            pieces << b.value("Size").toVariant().toLongLong();
    ASSERT_GE(pieces.size(), 4);
    // The last piece is left out, as it carries just the remainder and may be shorter. With four
    // pieces the loop checks indexes 0 to 2.
    for (int i = 0; i + 1 < pieces.size(); ++i)
        EXPECT_EQ(pieces[i], 262144);
    EXPECT_EQ(gate->bodies("/API/AI/MaintainDB/Config").first().value("DetectType").toInt(), 2);

    // Back to importing, with the file just exported as the source.
    page.comboBox()->setCurrentIndex(0);
    chosen = QStringList{backup};
    page.SelPath();
    // Clears all the checks first. Gate is still checked from the export and would otherwise
    // receive the import along with Hall.
    page.model()->onCheckStateChange(0);
    page.model()->setData(page.model()->index(1, 0), 2, Qt::CheckStateRole);
    QTest::mouseClick(page.importButton(), Qt::LeftButton);
    DataBase *in = page.model()->workers().at(1);
    ASSERT_TRUE(settled(in));
    EXPECT_EQ(in->m_status, DataBase::Succeeded);
    EXPECT_EQ(librarytest::md5Of(hall->plateDb), librarytest::md5Of(backup));
    EXPECT_EQ(hall->plates(), gate->plates()) << "the recorder took the library's plates";
    // The offsets of the import pieces, which carry OpType 3. This recorder takes each piece
    // whole, so they run 0, 262144, 524288, 786432 without a gap or a repeat.
    QList<qint64> sent;
    for (const QJsonObject &b : hall->bodies("/API/AI/MaintainDB/Config"))
        if (b.value("OpType").toInt() == 3)
            sent << b.value("Pos").toVariant().toLongLong();
    ASSERT_GE(sent.size(), 4);
    for (int i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], i * 262144LL);
    EXPECT_TRUE(page.grab().save(facepagetest::screenshotDir() + "/library_database_page.png"));
}

// What came from the device is no backup when it does not match the
// device's MD5, or when the device refused: no file is left.
TEST_F(DatabasePageTest, ACorruptedOrRefusedExportLeavesNoFile)
{
    // `state` is laid on the recorder before the export, and `text` is the number of the toast
    // that must report the failure.
    struct Case {
        const char *name;
        QJsonObject state;
        int text;
    };
    const Case cases[] = {
        {"corrupted piece", {{"ai_plate_db_corrupt_piece", 1}}, 3463},
        {"refused", {{"ai_result", QJsonObject{{"/API/AI/MaintainDB/Config", -12}}}}, 2263},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimRecorder *gate = onlyRecorder({{"ai_plates", makePlates(600, 1, 1, 1000)}});
        gate->set(c.state);
        // A folder for each case, so that a file found there can only come from this case's
        // export.
        const QString folder = dir.filePath(c.name);
        QDir().mkpath(folder);
        YdFaceLpdDataBaseWidget page(2);
        page.comboBox()->setCurrentIndex(1);
        page.model()->onCheckStateChange(2);
        // Called on the model directly, with the folder and password given, so neither the path
        // chooser nor the prompt takes part. The row still has to be checked beforehand.
        page.model()->transDbInfo(folder, password);
        DataBase *out = page.model()->workers().first();
        ASSERT_TRUE(settled(out));
        EXPECT_EQ(out->m_status, DataBase::Failed);
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << QDir(folder).entryList().join(' ').toStdString();
        EXPECT_TRUE(toasted(c.text));
    }
}

// The device names its library's size and sends its pieces: a backup is
// refused before its first piece when that size is beyond any recorder's
// library, and ends at a piece larger than was asked. Neither leaves a file.
TEST_F(DatabasePageTest, ABackupTakesNoMoreThanTheDeviceMayName)
{
    struct Case {
        const char *name;
        QJsonObject state;
        int pieces; // backup pieces asked for
    };
    // The first case is one byte over the limit, the smallest size that must be refused. 2^62 is a
    // power of two and so survives the double of a JSON number exactly. The third case expects one
    // request, since only the answer to it shows that the piece is too long.
    const Case cases[] = {
        {"a size beyond any library", {{"ai_db_size", double(DataBase::kMaxBackupBytes + 1)}}, 0},
        {"a size of 2^62", {{"ai_db_size", double(qint64(1) << 62)}}, 0},
        {"a piece larger than asked", {{"ai_db_piece_extra", 1}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimRecorder *gate = onlyRecorder(c.state);
        const QString folder = dir.filePath(c.name);
        QDir().mkpath(folder);
        // The worker is used without a page and keeps to the recorder's device by raw pointer. It
        // ends with each round of the loop, before onlyRecorder() clears the recorders for the
        // next.
        DataBase worker(gate->device.get(), DataBase::Faces);
        // The direction has to be set before OnBtnSelPathClick(), which starts the transfer at
        // once.
        worker.m_opType = DataBase::Backup;
        worker.OnBtnSelPathClick(password, folder);
        ASSERT_TRUE(settled(&worker));
        EXPECT_EQ(worker.m_status, DataBase::Failed);
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << QDir(folder).entryList().join(' ').toStdString();
        EXPECT_TRUE(toasted(2263));
        int pieces = 0;
        for (const QJsonObject &b : gate->bodies("/API/AI/MaintainDB/Config"))
            pieces += b.value("OpType").toInt() == 1;
        EXPECT_EQ(pieces, c.pieces);
    }
}

// A library larger than the free space of the backup's disk (a small tmpfs
// of the test's own) is refused before its first piece, saying so, rather
// than filling the disk.
TEST_F(DatabasePageTest, ABackupLargerThanTheFreeSpaceIsRefusedFirst)
{
    LR_RUN_IN_MOUNT_NAMESPACE();
    const QString mount = dir.filePath("small");
    QString error;
    // Where the machine does not allow the mount, the case is skipped instead of failed, with the
    // reason in the output.
    if (!lrtest::mountTmpfs(mount, 256, &error))
        GTEST_SKIP() << "cannot mount a tmpfs here: " << error.toStdString();
    const QString library = dir.filePath("library.db");
    QProcess p;
    // hex() writes two characters for each byte, so the 300000 random bytes become 600000
    // characters of text. That puts the file above the 512 * 1024 = 524288 bytes that the check
    // below asks for.
    p.start("sqlite3", yd::test::sqliteArgs(library, "CREATE TABLE persons (Id INTEGER PRIMARY KEY, GrpId INTEGER, Name TEXT, "
                                                     "Image1 TEXT);"
                                                     "INSERT INTO persons (GrpId, Name, Image1) VALUES (1, 'X', "
                                                     "hex(randomblob(300000)));"));
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_GT(QFileInfo(library).size(), 512 * 1024);
    SimRecorder *gate = addRecorder("Gate");
    gate->set({{"ai_face_db", library}});
    DataBase worker(gate->device.get(), DataBase::Faces);
    worker.m_opType = DataBase::Backup;
    worker.OnBtnSelPathClick(password, mount);
    ASSERT_TRUE(settled(&worker));
    EXPECT_EQ(worker.m_status, DataBase::Failed);
    EXPECT_TRUE(toasted(1059));
    EXPECT_TRUE(QDir(mount).entryList(QDir::Files).isEmpty());
    int pieces = 0;
    for (const QJsonObject &b : gate->bodies("/API/AI/MaintainDB/Config"))
        pieces += b.value("OpType").toInt() == 1;
    EXPECT_EQ(pieces, 0);
    // Unmounted only after the folder was checked. Done earlier, the check would look at the bare
    // directory under the mount and find it empty whatever the backup had left.
    lrtest::unmount(mount);
}

// Whoever starts an import (this page, the face list's database list), the
// recorder's library is rewritten only for an operator who may configure AI.
TEST_F(DatabasePageTest, AnImportNeedsTheRightWhoeverStartsIt)
{
    SimRecorder *gate = addRecorder("Gate");
    const QString file = dir.filePath("library.db");
    {
        // The inner scope closes the file, so all its bytes are written out before the worker
        // reads it. At 300000 bytes it takes more than one piece: 262144 and then 37856.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300000, 'q'));
    }
    // One worker serves both attempts: the refusal must leave it Idle, so that the same object can
    // start once the right is given.
    DataBase worker(gate->device.get(), DataBase::Plates);
    worker.m_opType = DataBase::Import;
    mayConfigure = false;
    worker.OnBtnSelPathClick(password, file);
    EXPECT_TRUE(toasted(1752));
    EXPECT_EQ(worker.m_status, DataBase::Idle);
    EXPECT_FALSE(gate->paths().contains("/API/AI/MaintainDB/Config"));
    mayConfigure = true;
    worker.OnBtnSelPathClick(password, file);
    ASSERT_TRUE(settled(&worker));
    EXPECT_EQ(worker.m_status, DataBase::Succeeded);
    EXPECT_EQ(librarytest::md5Of(gate->plateDb), librarytest::md5Of(file));
}

// A recorder reached only through the SDK session: what the page sends it
// goes through the tunnel, and the tunnel's far end is a simulated recorder
// that answers it on its web API.
class TunnelToSimulator : public apitest::RecordingApiEnv {
public:
    // The one device whose messages are carried. Setting it to null makes the handler of a late
    // reply drop the answer.
    DeviceIteminfo *device = nullptr;
    quint16 port = 0;
    QNetworkAccessManager nam;
    // Counts the messages accepted for the tunnel; refused ones are not counted.
    int sent = 0;
    // Stands in for the SDK's send. A message from another device or of another msgType gives -1.
    // Otherwise the same bytes are posted to the simulator and 0 is returned at once; the answer
    // comes later, from the event loop, through routeTunnelReply().
    int sendSessionData(DeviceIteminfo *d, void *, const char *bytes, int length) override
    {
        const QJsonObject request = QJsonDocument::fromJson(QByteArray(bytes, length)).object();
        if (d != device || request.value("msgType").toString() != "AI_maintainDB")
            return -1;
        ++sent;
        QNetworkRequest post(QUrl(QString("http://127.0.0.1:%1/API/AI/MaintainDB/Config").arg(port)));
        post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = nam.post(post, QByteArray(bytes, length));
        QObject::connect(reply, &QNetworkReply::finished, [this, reply] {
            // deleteLater() takes effect only after control is back in the event loop, so
            // readAll() below still has a live reply.
            reply->deleteLater();
            if (device && device->m_faceOperate)
                device->m_faceOperate->routeTunnelReply(reply->readAll(), device);
        });
        return 0;
    }
};

// The face library of a recorder over HTTP and of one over the tunnel: both
// back up byte for byte, and one's file imports into the other.
TEST_F(DatabasePageTest, FaceLibrariesMoveOverHttpAndOverTheTunnel)
{
    addRecorder("Hall");
    SimRecorder *gate = addRecorder("Gate");
    // No set() call hands these paths to the recorders, yet the checks below expect Hall to serve
    // faces1.db and Gate faces2.db, so the names must stay those the recorders use.
    const QString hallFaces = dir.filePath("faces1.db"), gateFaces = dir.filePath("faces2.db");
    for (const QString &db : {hallFaces, gateFaces}) {
        QProcess p;
        // The libraries get different sizes, 800000 and 400000 characters of image text, so one
        // recorder's file cannot pass for the other's.
        p.start("sqlite3", yd::test::sqliteArgs(db, "CREATE TABLE persons (Id INTEGER PRIMARY KEY, GrpId INTEGER, Name TEXT, "
                                                    "Image1 TEXT);"
                                                    "INSERT INTO persons (GrpId, Name, Image1) VALUES (1, 'X', "
                                                    "hex(randomblob(" +
                                                        QString::number(db == hallFaces ? 400000 : 200000) + ")));"));
        ASSERT_TRUE(p.waitForFinished(20000));
    }
    TunnelToSimulator tunnel;
    DeviceApiEnv::install(&tunnel);
    DeviceIteminfo *sdk = gate->device.get();
    // conn and session are locals whose addresses go into the device, so the device must let go of
    // them before the test returns.
    ydDev conn{99};
    int session = 0;
    sdk->m_portType = 2;
    sdk->m_loginPortType = 2;
    sdk->m_conn = &conn;
    sdk->m_httpClientSession = &session;
    tunnel.device = sdk;
    // The tunnel ends at Gate's own web API, so Gate still answers the requests although the page
    // reaches it by the session.
    tunnel.port = gate->sim.port("http_api");

    YdFaceLpdDataBaseWidget page(0);
    ASSERT_EQ(page.model()->rowCount(), 2) << "the tunnel's recorder is listed for faces";
    page.comboBox()->setCurrentIndex(1);
    const QString folder = dir.filePath("faces");
    QDir().mkpath(folder);
    page.model()->onCheckStateChange(2);
    page.model()->transDbInfo(folder, password);
    // Both rows were checked, so the two backups may run side by side; each is waited for before
    // any result is read.
    for (DataBase *w : page.model()->workers())
        ASSERT_TRUE(settled(w));
    // After a backup m_SelPath names the file that was written, which is how each file is matched
    // to its recorder whatever the order of the rows.
    QMap<QString, QString> byDevice;
    for (DataBase *w : page.model()->workers()) {
        EXPECT_EQ(w->m_status, DataBase::Succeeded) << w->device()->m_name.toStdString();
        byDevice.insert(w->device()->m_name, w->m_SelPath);
    }
    EXPECT_EQ(librarytest::md5Of(byDevice.value("Hall")), librarytest::md5Of(hallFaces));
    EXPECT_EQ(librarytest::md5Of(byDevice.value("Gate")), librarytest::md5Of(gateFaces));
    // Gate's library is over 400000 bytes and needs at least two pieces, so more than two messages
    // means that something besides the pieces was carried too.
    EXPECT_GT(tunnel.sent, 2) << "the tunnel carried the backup";
    EXPECT_FALSE(gate->paths().isEmpty());

    page.comboBox()->setCurrentIndex(0);
    page.model()->onCheckStateChange(0);
    DataBase *toGate = nullptr;
    // Found by device and not by row number, so the import reaches Gate wherever it stands in the
    // list.
    for (DataBase *w : page.model()->workers())
        if (w->device() == sdk)
            toGate = w;
    ASSERT_NE(toGate, nullptr);
    toGate->m_checkState = 2;
    page.model()->transDbInfo(byDevice.value("Hall"), password);
    ASSERT_TRUE(settled(toGate));
    EXPECT_EQ(toGate->m_status, DataBase::Succeeded);
    EXPECT_EQ(librarytest::md5Of(gateFaces), librarytest::md5Of(hallFaces)) << "imported through the tunnel";
    // Undone before the locals go out of scope: the device drops its pointers to conn and session,
    // the tunnel forgets the device, and the fixture's own environment replaces the tunnel.
    sdk->m_conn = nullptr;
    sdk->m_httpClientSession = nullptr;
    tunnel.device = nullptr;
    DeviceApiEnv::install(&apiEnv);
}

// The device's answers decide when an import is done: a device that takes
// part of each piece is sent the rest from where it stands until it holds the
// whole file; one that stops taking before the end, does not answer or
// refuses ends the import as failed, saying which, even when its stop answers
// 0 without checking what it holds.
TEST_F(DatabasePageTest, AnImportIsDoneOnlyWhenTheDeviceHoldsTheWholeFile)
{
    const QString source = dir.filePath("library.db");
    {
        QProcess p;
        p.start("sqlite3", yd::test::sqliteArgs(source, "CREATE TABLE persons (Id INTEGER PRIMARY KEY, Name TEXT, "
                                                        "Image1 TEXT); INSERT INTO persons (Name, Image1) VALUES "
                                                        "('X', hex(randomblob(300000)));"));
        ASSERT_TRUE(p.waitForFinished(20000));
    }
    const qint64 size = QFileInfo(source).size();
    // The image text alone is 600000 characters, above 2 * 262144 = 524288, so a full import needs
    // at least three pieces and can be stopped half-way.
    ASSERT_GT(size, 2 * 262144);
    // `state` sets what the recorder does with the pieces, `mode` how its web API answers; an
    // empty `mode` leaves the web API as it is.
    struct Case {
        const char *name;
        QJsonObject state;
        QJsonObject mode;
        int status;
        int text;
    };
    const Case cases[] = {
        {"takes part of each piece", {{"ai_db_take", 100000}, {"ai_db_stop_unchecked", true}}, {},
         DataBase::Succeeded, 2262},
        {"stops taking half-way", {{"ai_db_take_total", 300000}, {"ai_db_stop_unchecked", true}}, {},
         DataBase::Failed, 3495},
        {"does not answer", {}, {{"mode", "nonjson"}}, DataBase::Failed, 3493},
        {"refuses", {{"ai_result", QJsonObject{{"/API/AI/MaintainDB/Config", -12}}}}, {}, DataBase::Failed, 3494},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimRecorder *gate = onlyRecorder(c.state);
        if (!c.mode.isEmpty()) {
            // The case is const, so the path is added to a copy. Naming the path aims the fault at
            // the maintenance request.
            QJsonObject m = c.mode;
            m["path"] = "/API/AI/MaintainDB/Config";
            gate->sim.command("http_api", "mode", m);
        }
        YdFaceLpdDataBaseWidget page(0);
        page.comboBox()->setCurrentIndex(0);
        page.model()->onCheckStateChange(2);
        page.model()->transDbInfo(source, password);
        DataBase *in = page.model()->workers().first();
        ASSERT_TRUE(settled(in));
        EXPECT_EQ(in->m_status, c.status);
        EXPECT_TRUE(toasted(c.text)) << (toasts.isEmpty() ? std::string() : toasts.last().text.toStdString());
        EXPECT_FALSE(toasted(2264)) << "the file is not said to be unreadable";
        // A failed import must not also report success, which is message 2262 in the first case.
        if (c.status == DataBase::Failed)
            EXPECT_FALSE(toasted(2262));
        QList<qint64> sentAt;
        for (const QJsonObject &b : gate->bodies("/API/AI/MaintainDB/Config"))
            if (b.value("OpType").toInt() == 3)
                sentAt << b.value("Pos").toVariant().toLongLong();
        if (c.status == DataBase::Succeeded) {
            // The recorder's state gives the path of the library it now holds, and that file is
            // compared with the source.
            const QString held = gate->state().value("device").toObject().value("ai_face_db").toString();
            EXPECT_EQ(librarytest::md5Of(held), librarytest::md5Of(source)) << "the device holds the whole file";
            ASSERT_GE(sentAt.size(), 2);
            // The first piece starts at 0 and only 100000 bytes of it are taken, so the second
            // must start at 100000. Going on by the size sent would give 262144 and leave a hole.
            EXPECT_EQ(sentAt[1], 100000) << "the next piece from where the device stands";
        }
    }
}

// A row's own button asks for the file itself, without a path or a check.
TEST_F(DatabasePageTest, ARowsButtonWorksWithoutPathOrCheck)
{
    SimRecorder *gate = addRecorder("Gate");
    gate->set({{"ai_plates", makePlates(5, 1)}});
    const QString target = dir.filePath("own.db");
    // This hook answers with a full file name, not a folder, so the backup must be written under
    // exactly that name.
    FaceConfigHooks::get().chooseSaveFile = [&](const QString &filter) {
        EXPECT_EQ(filter, "*.db");
        return target;
    };
    YdFaceLpdDataBaseWidget page(2);
    page.comboBox()->setCurrentIndex(1);
    page.recvloadData(0);
    DataBase *out = page.model()->workers().first();
    ASSERT_TRUE(settled(out));
    EXPECT_EQ(out->m_status, DataBase::Succeeded);
    EXPECT_EQ(librarytest::md5Of(target), librarytest::md5Of(gate->plateDb));
    // The row's button is held to the same right as the page's buttons. The toasts are cleared so
    // that the message can only come from this second call.
    mayConfigure = false;
    toasts.clear();
    page.comboBox()->setCurrentIndex(0);
    page.recvloadData(0);
    EXPECT_TRUE(toasted(1752));
}

} // namespace

namespace {

// Whatever the device is called, its backup is one file of a valid length in
// the chosen folder.
TEST(LibraryBackupName, ALongOrOddNameStaysOneFileInItsFolder)
{
    // A fixed time makes the end of the file name known in advance.
    const QDateTime at(QDate(2026, 12, 20), QTime(1, 2, 3));
    QTemporaryDir folder;
    // The first name is 300 characters of three UTF-8 bytes, 900 in all. The second would climb
    // out of the folder if its slashes were kept. The third is 80 characters of four bytes, 320 in
    // all, each taking two QChars, so a careless cut can split one.
    for (const QString &name : {QString(300, QChar(0x5317)), QString(200, 'a') + "/../x", QString("\xF0\x9F\x98\x80").repeated(80)}) {
        const QString path = DataBase::backupFileName(folder.path(), name, at);
        const QFileInfo info(path);
        EXPECT_EQ(info.absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
        // The limit is counted in bytes, as common Linux file systems do, not in characters. The
        // ending checked next takes 23 of the 255, which leaves at most 232 for the device's name:
        // 77 characters of three bytes or 58 of four.
        EXPECT_LE(info.fileName().toUtf8().size(), 255);
        EXPECT_TRUE(info.fileName().endsWith("_2026-12-20 01-02-03.db"));
        EXPECT_FALSE(info.fileName().contains(QChar(0xFFFD))) << "no character is cut in half";
        QFile f(path);
        // Creating the file shows that the file system itself accepts the name.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    }
}

} // namespace
