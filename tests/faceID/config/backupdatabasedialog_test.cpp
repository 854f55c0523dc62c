// The one-device database backup and restore dialog against a simulated
// recorder that keeps its faces in SQLite: a backup equals the device's file,
// a changed file imports back, pause and resume, closing mid-import, and the
// ways a transfer ends badly.

#include "deviceapi_test_support.h"

#include "ydfiledialog.h"
#include "faceconfighooks.h"
#include "faceoperateobj.h"
#include "../facepage_support.h"
#include "language_text.h"
#include "test_support.h"
#include "ydclientsvgpushbtn.h"
#include "database.h"
#include "ydfaceconfigbackupdatabasedialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using apitest::DeviceApiTest;

// Used by the failure cases to switch the simulated recorder's answer mode for this one request
// path. The refusal cases spell the same path out inside their JSON, so the two must stay in step.
const char kMaintainPath[] = "/API/AI/MaintainDB/Config";

// Blocks until the program ends or 20 seconds pass and hands back its trimmed standard output. The
// exit code and standard error are not passed on, so callers judge a command by its text alone.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The tool prints the checksum, then spaces, then the path, so the first space-separated field is
// the checksum.
QString md5sum(const QString &path) { return run("md5sum", {path}).section(' ', 0, 0).toUpper(); }

// Gives a test a fresh SQLite library served by the simulated recorder, a device object that
// counts as online and logged in, and hooks that replace the message box and file choosers. A test
// sets saveAnswer or openAnswer, clicks the dialog's path button and then compares files, recorded
// toasts and the recorder's request log.
class BackupDialogTest : public DeviceApiTest {
protected:
    void SetUp() override
    {
        // Runs first because the lines below already use the simulator and the device that the
        // base fixture provides.
        DeviceApiTest::SetUp();
        // Toasts are compared by their text, so the table must be loaded for languageText() to
        // turn the numeric ids into the strings the dialog shows.
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        ASSERT_TRUE(dir.isValid());
        // The hooks are one program-wide object handed out by reference. The copy has to be taken
        // before the first lambda is installed, or TearDown would put back the test's own hooks.
        saved = FaceConfigHooks::get();
        FaceConfigHooks::get().message = [this](const QString &text, bool success, int) {
            toasts << qMakePair(text, success);
        };
        // The answer is read when the chooser is called, not here, so a test can still change
        // saveAnswer up to the click on the path button. An empty string plays a cancelled
        // chooser.
        FaceConfigHooks::get().chooseSaveFile = [this](const QString &) { return saveAnswer; };
        FaceConfigHooks::get().chooseFiles = [this](const QString &, const QString &) { return openAnswer; };
        db = dir.filePath("faces.db");
        // The recorder gets the path before the file exists; the sqlite3 call that follows creates
        // it with one person in group 5.
        sim.command("http_api", "device", {{"set", QJsonObject{{"ai_face_db", db}}}});
        sql("CREATE TABLE persons (Id INTEGER PRIMARY KEY AUTOINCREMENT, GrpId INTEGER NOT NULL, Name TEXT, "
            "IdCode TEXT, Image1 TEXT); INSERT INTO persons (GrpId, Name, IdCode) VALUES (5, 'Person 1', 'ID1');");
        dev->m_name = "Hall";
        dev->m_onlineState = 0;
        // The logged-in flag and the connection status are set together for a usable device. The
        // "not logged in" case later clears just m_connStatus to make a start fail.
        dev->m_loggedIn = true;
        dev->m_supportFaceOp = true;
        dev->m_connStatus = 1;
        dev->m_faceOperate = FaceOperateObj::createForDevice(dev);
    }
    void TearDown() override
    {
        // The installed lambdas hold a pointer to this fixture, so they must be gone before it is
        // destroyed.
        FaceConfigHooks::get() = saved;
        delete dev->m_faceOperate;
        // Cleared so that the base teardown does not meet a dangling pointer. Deleting it above is
        // harmless when a test has already set it to null.
        dev->m_faceOperate = nullptr;
        DeviceApiTest::TearDown();
    }
    // Runs a statement with the sqlite3 tool on the device's library, or on another file when one
    // is named, and returns what the tool prints.
    QString sql(const QString &statement, const QString &file = QString())
    {
        return run("sqlite3", yd::test::sqliteArgs(file.isEmpty() ? db : file, statement));
    }
    // The simulated recorder completes its tables when it first opens the
    // library; done beforehand, a case's checksum compares only what that
    // case did to it.
    void completeTables()
    {
        // With -c, Python puts the arguments after the script at argv[1] and up: first the
        // simulator's folder, made importable, then the library to open and close once.
        run("/usr/bin/python3",
            {"-c",
             "import sys; sys.path.insert(0, sys.argv[1]); from faces import ai_person_db; "
             "ai_person_db.connect({'ai_face_db': sys.argv[2]}).close()",
             yd::test::sourceDir() + "/tools/devsim", db});
    }
    // Adds `rows` persons of ~300 KB each.
    void grow(int rows) { sql(QString("INSERT INTO persons (GrpId, Name, Image1) VALUES %1;").arg(bigRows(rows))); }
    // Builds the value list for one INSERT. 150,000 random bytes become 300,000 hex characters, so
    // the usual four rows add about 1.2 MB, enough for three pieces of half a megabyte. Random
    // content also makes a swapped or repeated piece show up in the checksum.
    static QString bigRows(int rows)
    {
        QStringList values;
        for (int i = 0; i < rows; ++i)
            values << "(5, 'Big', hex(randomblob(150000)))";
        return values.join(',');
    }
    // The maintenance requests the recorder got: (OpType, Pos, Size).
    QList<QList<qint64>> maintenance()
    {
        // Reads the simulator's whole request log, which keeps growing until a test clears it, so
        // results cover everything since the last clear.
        return facepagetest::maintenanceRequests(sim.command("http_api", "requests"));
    }
    // Both the text and the success flag must match; the same words shown with the other flag do
    // not count.
    bool toasted(int text, bool success) const { return toasts.contains(qMakePair(languageText(text), success)); }

    // Holds the library and the files the tests write, and is deleted with its content when the
    // fixture goes.
    QTemporaryDir dir;
    QString db;
    FaceConfigHooks saved;
    QString saveAnswer;
    QStringList openAnswer;
    // Messages in the order shown, as text and success flag; the failure test empties the list
    // between its cases.
    QList<QPair<QString, bool>> toasts;
};

TEST_F(BackupDialogTest, ABackupIsTheDevicesFileInPiecesOfHalfAMegabyte)
{
    grow(4);
    // With a library of one piece or less the test would pass without ever asking for a second
    // piece.
    ASSERT_GT(QFileInfo(db).size(), YdFaceConfigBackupDataBaseDialog::kPieceSize);
    YdFaceConfigBackupDataBaseDialog dialog(dev, 2);
    dialog.setOperateType(YdFaceConfigBackupDataBaseDialog::Backup);
    EXPECT_EQ(dialog.size(), QSize(400, 40));
    EXPECT_EQ(dialog.pathButton()->objectName(), "compareOPBtn");
    EXPECT_EQ(dialog.pathButton()->text(), languageText(1071));
    EXPECT_FALSE(dialog.pauseButton()->isEnabled());
    // Connected before the click so that no early step of the bar is missed.
    QList<int> progress;
    QObject::connect(dialog.progressBar(), &QProgressBar::valueChanged, [&](int v) { progress << v; });
    QList<int> done;
    QObject::connect(&dialog, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { done << r; });
    saveAnswer = dir.filePath("backup.db");
    dialog.show();
    QTest::mouseClick(dialog.pathButton(), Qt::LeftButton);
    // Checked straight after the click, before the event loop has delivered any answer: starting
    // alone must lock the path and unlock the pause.
    EXPECT_FALSE(dialog.pathButton()->isEnabled());
    EXPECT_TRUE(dialog.pauseButton()->isEnabled());
    const QString shots = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(shots);
    EXPECT_TRUE(dialog.grab().save(shots + "/faceconfig_backup_dialog.png"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !done.isEmpty(); }, 20000));
    EXPECT_EQ(done.first(), 1);
    EXPECT_EQ(md5sum(saveAnswer), md5sum(db));
    const qint64 size = QFileInfo(db).size();
    // Operation 0 asks for the size and operation 1 for a piece. With pieces of 500,000 bytes and
    // a file of 1,250,000, the list would be (0,0,0), (1,0,500000), (1,500000,500000),
    // (1,1000000,250000), and the bar would go 40, 80, 100.
    QList<QList<qint64>> expected{{0, 0, 0}};
    QList<int> expectedProgress;
    for (qint64 pos = 0; pos < size; pos += YdFaceConfigBackupDataBaseDialog::kPieceSize) {
        expected << QList<qint64>{1, pos, qMin(YdFaceConfigBackupDataBaseDialog::kPieceSize, size - pos)};
        // The bar after a piece equals the start of the next one, so position 0 adds no step and
        // the last piece gives the 100 added below.
        if (pos > 0)
            expectedProgress << int(pos * 100 / size);
    }
    expectedProgress << 100;
    EXPECT_EQ(maintenance(), expected);
    EXPECT_EQ(progress, expectedProgress);
}

// Paused, the dialog writes the piece out but asks for no more until resumed;
// the resume asks at the position reached and the file still equals the
// device's.
TEST_F(BackupDialogTest, PauseHoldsTheNextPieceAndResumeGoesOnFromThere)
{
    grow(4);
    YdFaceConfigBackupDataBaseDialog dialog(dev, 2);
    dialog.setOperateType(YdFaceConfigBackupDataBaseDialog::Backup);
    QList<int> done;
    QObject::connect(&dialog, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { done << r; });
    saveAnswer = dir.filePath("paused.db");
    dialog.show();
    QTest::mouseClick(dialog.pathButton(), Qt::LeftButton);
    // The size request is out; pause before its answer sends the first piece.
    dialog.pauseButton()->click();
    EXPECT_EQ(dialog.m_bRunning, 0);
    // An empty awaiting() means the size answer has been handled, so the paused dialog now has its
    // chance to ask for a piece wrongly.
    ASSERT_TRUE(yd::test::waitUntil([&] { return dialog.awaiting().isEmpty(); }, 15000));
    // Time for a wrongly sent request to reach the recorder; without it the check below could pass
    // too early.
    QTest::qWait(300);
    EXPECT_EQ(maintenance(), (QList<QList<qint64>>{{0, 0, 0}}));
    EXPECT_EQ(done.count(), 0);

    dialog.pauseButton()->click();
    // Two requests are the size and the first piece.
    ASSERT_TRUE(yd::test::waitUntil([&] { return maintenance().size() >= 2; }, 15000));
    // Pause again once the first piece is asked: its bytes are still written.
    dialog.pauseButton()->click();
    ASSERT_TRUE(yd::test::waitUntil([&] { return dialog.awaiting().isEmpty(); }, 15000));
    QTest::qWait(300);
    EXPECT_EQ(maintenance().size(), 2);
    EXPECT_EQ(QFileInfo(saveAnswer).size(), YdFaceConfigBackupDataBaseDialog::kPieceSize);
    // The position moves on with the written piece even while paused, which is what lets the
    // resume ask for the second piece rather than the first again.
    EXPECT_EQ(dialog.m_ReqPos, YdFaceConfigBackupDataBaseDialog::kPieceSize);

    dialog.pauseButton()->click();
    ASSERT_TRUE(yd::test::waitUntil([&] { return !done.isEmpty(); }, 20000));
    // Index 2 is the request the resume sent. The minimum covers a library whose second piece is
    // also its last and therefore shorter.
    EXPECT_EQ(maintenance()[2], (QList<qint64>{1, YdFaceConfigBackupDataBaseDialog::kPieceSize,
                                               qMin<qint64>(YdFaceConfigBackupDataBaseDialog::kPieceSize,
                                                            QFileInfo(db).size() - YdFaceConfigBackupDataBaseDialog::kPieceSize)}));
    EXPECT_EQ(md5sum(saveAnswer), md5sum(db));
}

TEST_F(BackupDialogTest, AChangedFileImportsBackAndTheGroupsAreAskedAgain)
{
    grow(4);
    const QString changed = dir.filePath("changed.db");
    // The copy is taken before the extra person is added, so the imported file really differs from
    // the library it replaces.
    ASSERT_TRUE(QFile::copy(db, changed));
    sql("INSERT INTO persons (GrpId, Name, IdCode) VALUES (5, 'Newcomer', 'N1');", changed);
    YdFaceConfigBackupDataBaseDialog dialog(dev, 2);
    dialog.setOperateType(YdFaceConfigBackupDataBaseDialog::Import);
    QList<int> done;
    QObject::connect(&dialog, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { done << r; });
    QList<int> progress;
    QObject::connect(dialog.progressBar(), &QProgressBar::valueChanged, [&](int v) { progress << v; });
    openAnswer = QStringList{changed};
    QTest::mouseClick(dialog.pathButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !done.isEmpty(); }, 30000));
    EXPECT_EQ(done.first(), 1);
    // The import replaces the device's file byte for byte; it does not merge rows into it.
    EXPECT_EQ(md5sum(db), md5sum(changed));
    EXPECT_TRUE(sql("SELECT Name FROM persons").contains("Newcomer"));
    EXPECT_FALSE(dialog.importOpen());
    const QList<QList<qint64>> steps = maintenance();
    // Operation 2 opens the import, 3 carries a piece and 4 closes it. Four steps are the least
    // for a file of more than one piece.
    ASSERT_GE(steps.size(), 4);
    EXPECT_EQ(steps.first()[0], 2);
    EXPECT_EQ(steps.last()[0], 4);
    // Runs from the second step to the last but one, leaving out the opening and closing steps
    // checked above.
    for (int i = 1; i + 1 < steps.size(); ++i) {
        EXPECT_EQ(steps[i][0], 3);
        EXPECT_LE(steps[i][2], YdFaceConfigBackupDataBaseDialog::kPieceSize);
    }
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 100);
    // Compared as QDir so that a different spelling of the same folder does not fail the test.
    EXPECT_EQ(QDir(lastUsedFolder()), QDir(dir.path()));
}

// The database choosers open where the operator last chose a file in any
// of the program's choosers (a picture of another page included), and the
// folder of a backup's file is where the next chooser opens.
TEST_F(BackupDialogTest, ChoosersOpenInAndKeepTheProgramsLastFolder)
{
    QTemporaryDir pictures, backups;
    ASSERT_TRUE(pictures.isValid() && backups.isValid());
    QString askedIn = "not asked";
    // Takes the place of the fixture's hook for this test: it notes the folder offered and returns
    // no file, which acts as a cancel, so no import starts.
    FaceConfigHooks::get().chooseFiles = [&](const QString &, const QString &folder) {
        askedIn = folder;
        return QStringList();
    };
    // lastUsedFolder() returns a reference to the shared setting, so this assignment stands for a
    // choice made on another page.
    lastUsedFolder() = pictures.path();
    {
        YdFaceConfigBackupDataBaseDialog dialog(dev, 2);
        dialog.setOperateType(YdFaceConfigBackupDataBaseDialog::Import);
        QTest::mouseClick(dialog.pathButton(), Qt::LeftButton);
        EXPECT_EQ(askedIn, pictures.path());
    }

    saveAnswer = backups.filePath("backup.db");
    {
        YdFaceConfigBackupDataBaseDialog dialog(dev, 2);
        dialog.setOperateType(YdFaceConfigBackupDataBaseDialog::Backup);
        QList<int> done;
        QObject::connect(&dialog, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { done << r; });
        QTest::mouseClick(dialog.pathButton(), Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return !done.isEmpty(); }, 20000));
        // The replaced save hook returns a path and touches no folder, so the new value must come
        // from the path of the chosen file.
        EXPECT_EQ(QDir(lastUsedFolder()), QDir(backups.path()));
    }

    // The program's own save chooser starts in that folder.
    const auto chooseSave = FaceConfigHooks::programDefaults().chooseSaveFile;
    ASSERT_TRUE(chooseSave);
    QString shownFolder;
    // Queued beforehand because the save chooser blocks in its own event loop. The timer fires
    // inside that loop, where the chooser is the active modal widget, and accepting it lets the
    // call below return.
    QTimer::singleShot(0, [&] {
        auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        // Read before selectFile(), which can itself change the chooser's directory when given an
        // absolute path.
        shownFolder = chooser->directory().absolutePath();
        chooser->selectFile(backups.filePath("again.db"));
        // Called by name because QFileDialog keeps accept() protected.
        QMetaObject::invokeMethod(chooser, "accept");
    });
    const QString chosen = chooseSave(QStringLiteral("*.db"));
    EXPECT_EQ(QDir(shownFolder), QDir(backups.path()));
    EXPECT_EQ(QFileInfo(chosen).fileName(), "again.db");
}

// A dialog closed half-way leaves no import open on the device.
TEST_F(BackupDialogTest, ClosingMidImportTellsTheDeviceToStop)
{
    grow(4);
    const QString copy = dir.filePath("copy.db");
    ASSERT_TRUE(QFile::copy(db, copy));
    // Held by pointer so that the test can destroy the dialog at an exact moment.
    auto dialog = std::make_unique<YdFaceConfigBackupDataBaseDialog>(dev, 2);
    dialog->setOperateType(YdFaceConfigBackupDataBaseDialog::Import);
    openAnswer = QStringList{copy};
    QTest::mouseClick(dialog->pathButton(), Qt::LeftButton);
    // Pausing before the answer to the opening request arrives stops the import between opening
    // and the first piece: the device has it open and nothing is on its way.
    dialog->pauseButton()->click();
    ASSERT_TRUE(yd::test::waitUntil([&] { return dialog->awaiting().isEmpty(); }, 15000));
    ASSERT_TRUE(dialog->importOpen());
    dialog.reset();
    // The two requests are the opening (2) and the closing one (4) that destroying the dialog
    // sends.
    ASSERT_TRUE(yd::test::waitUntil([&] { return maintenance().size() == 2; }, 15000));
    EXPECT_EQ(maintenance().last()[0], 4);

    // A dialog that never started an import sends nothing when closed.
    sim.command("http_api", "clear");
    { YdFaceConfigBackupDataBaseDialog idle(dev, 2); idle.setOperateType(YdFaceConfigBackupDataBaseDialog::Import); }
    QTest::qWait(300);
    EXPECT_TRUE(maintenance().isEmpty());
}

// Another page's maintenance answer, or an answer to a request not out, does
// not move the transfer.
TEST_F(BackupDialogTest, OnlyTheAnswerToTheRequestOutCounts)
{
    YdFaceConfigBackupDataBaseDialog dialog(dev, 2);
    saveAnswer = dir.filePath("mine.db");
    dialog.setOperateType(YdFaceConfigBackupDataBaseDialog::Backup);
    dialog.pauseButton()->click(); // disabled before the start: nothing
    EXPECT_EQ(dialog.m_bRunning, 0);
    // Shaped like a successful piece answer, with a result of 0 and real base64 data, so the
    // dialog can reject it only by its message id and what it is waiting for.
    const QJsonObject stray{{"data", QJsonObject{{"MsgId", "DataBase_Backup_ZEZ"}, {"Result", QJsonArray{0}},
                                                 {"Data", QString::fromLatin1(QByteArray("junk").toBase64())}}}};
    // Nothing has been asked yet, so this answer must not even create the target file.
    dialog.OnDBOperatRespondProcess(stray);
    EXPECT_FALSE(QFileInfo::exists(saveAnswer));
    QTest::mouseClick(dialog.pathButton(), Qt::LeftButton);
    ASSERT_EQ(dialog.awaiting(), "DataBase_Get_ZEZ");
    dialog.OnDBOperatRespondProcess(stray);
    EXPECT_EQ(QFileInfo(saveAnswer).size(), 0) << "a piece while the size is asked is not ours";
    // Connecting this late misses nothing, since the real answers are handled only once waitUntil
    // runs the event loop.
    QList<int> done;
    QObject::connect(&dialog, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { done << r; });
    ASSERT_TRUE(yd::test::waitUntil([&] { return !done.isEmpty(); }, 20000));
    EXPECT_EQ(md5sum(saveAnswer), md5sum(db));
}

// A failed request pauses the transfer; the device back online re-enables
// the button, the rest counted from the file on disk, and the resume asks
// again from where the file ends.
TEST_F(BackupDialogTest, AFailedRequestPausesAndTheDeviceBackOnlineResumes)
{
    grow(4);
    YdFaceConfigBackupDataBaseDialog dialog(dev, 2);
    dialog.setOperateType(YdFaceConfigBackupDataBaseDialog::Backup);
    QList<int> done;
    QObject::connect(&dialog, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { done << r; });
    saveAnswer = dir.filePath("interrupted.db");
    QTest::mouseClick(dialog.pathButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return maintenance().size() >= 2; }, 15000));
    // Emitted by hand to play a failed exchange while a piece may still be under way.
    emit dev->AttendanceSearchFail();
    EXPECT_TRUE(toasted(1208, false));
    EXPECT_FALSE(dialog.pauseButton()->isEnabled());
    EXPECT_EQ(dialog.m_bRunning, 0);
    QTest::qWait(500);
    // Whether or not the late piece was still written, the file must end on a piece boundary; a
    // partial piece would put the resume at a wrong position.
    const qint64 onDisk = QFileInfo(saveAnswer).size();
    EXPECT_EQ(onDisk % YdFaceConfigBackupDataBaseDialog::kPieceSize, 0);

    // A first argument of 0 reports the device offline and must not announce a recovery; 1 reports
    // it online.
    emit dev->sendConnectStatus(0, false, 0);
    EXPECT_FALSE(toasted(1209, true));
    emit dev->sendConnectStatus(1, false, 0);
    EXPECT_TRUE(toasted(1209, true));
    EXPECT_TRUE(dialog.pauseButton()->isEnabled());
    // If the device named 1,250,000 bytes and 500,000 are on disk, 750,000 remain.
    EXPECT_EQ(dialog.m_remainSize, dialog.m_DataBaseSize - onDisk);
    dialog.pauseButton()->click();
    ASSERT_TRUE(yd::test::waitUntil([&] { return !done.isEmpty(); }, 20000));
    EXPECT_EQ(done.first(), 1);
    EXPECT_EQ(md5sum(saveAnswer), md5sum(db));
}

// Each way a transfer cannot start or go on is told, and nothing false lands
// in the chosen file.
TEST_F(BackupDialogTest, FailuresAreShownAndKeepNoRefusedBytes)
{
    // One way to fail: type 1 is a backup and 2 an import, arrange sets the failure up, text is
    // the id of the expected toast, and sends tells whether the recorder should see any
    // maintenance request.
    struct Case {
        const char *what;
        int type;
        std::function<void()> arrange;
        int text;
        bool sends;
    };
    // The folder is never created, so opening the target for writing fails before anything is
    // sent.
    const QString missingFolder = dir.filePath("no/such/folder/x.db");
    const Case cases[] = {
        {"no target", 1, [this] { saveAnswer.clear(); }, 111, false},
        {"two import files", 2, [this] { openAnswer = QStringList{db, db}; }, 1206, false},
        {"no hub", 1,
         [this] {
             delete dev->m_faceOperate;
             dev->m_faceOperate = nullptr;
         },
         1186, false},
        {"not logged in", 2, [this] { dev->m_connStatus = 0; }, 1199, false},
        {"target not creatable", 1, [&] { saveAnswer = missingFolder; }, 1303, false},
        {"device refuses", 1,
         [this] {
             sim.command("http_api", "device",
                            {{"set", QJsonObject{{"ai_result", QJsonObject{{"/API/AI/MaintainDB/Config", -12}}}}}});
         },
         2263, true},
        {"device refuses the import", 2,
         [this] {
             sim.command("http_api", "device",
                            {{"set", QJsonObject{{"ai_result", QJsonObject{{"/API/AI/MaintainDB/Config", -12}}}}}});
         },
         1210, true},
        // The device names a size no recorder's library has, or sends more
        // than a piece asked: nothing of it is kept.
        {"a size beyond any library", 1,
         [this] {
             completeTables();
             // One byte over the limit, to test the boundary itself. The cast is there because
             // JSON numbers are doubles.
             sim.command("http_api", "device",
                         {{"set", QJsonObject{{"ai_db_size", double(DataBase::kMaxBackupBytes + 1)}}}});
         },
         2263, true},
        {"a piece larger than asked", 1,
         [this] {
             completeTables();
             sim.command("http_api", "device", {{"set", QJsonObject{{"ai_db_piece_extra", 1}}}});
         },
         2263, true},
        // Failures of the exchange itself name no request: they are the one out.
        {"recorder answers no JSON", 1,
         [this] { sim.command("http_api", "mode", {{"path", kMaintainPath}, {"mode", "nonjson"}}); }, 2263, true},
        {"recorder answers an error page", 2,
         [this] { sim.command("http_api", "mode", {{"path", kMaintainPath}, {"mode", "error"}, {"status", 500}}); },
         1210, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so the steps up to c.arrange() undo what the previous case
        // changed in toasts, request log, recorder settings, connection and face operations. A new
        // case that alters something else needs its reset here too.
        toasts.clear();
        sim.command("http_api", "clear");
        sim.command("http_api", "mode", {{"path", kMaintainPath}, {"mode", "auto"}});
        sim.command("http_api", "device",
                    {{"set", QJsonObject{{"ai_result", QJsonObject{}}, {"ai_db_size", QJsonValue()},
                                         {"ai_db_piece_extra", 0}}}});
        dev->m_connStatus = 1;
        if (!dev->m_faceOperate)
            dev->m_faceOperate = FaceOperateObj::createForDevice(dev);
        // Gives each case its own target, such as out_no_hub.db, so a file left by an earlier case
        // cannot influence the size check.
        saveAnswer = dir.filePath(QString("out_%1.db").arg(c.what).replace(' ', '_'));
        openAnswer = QStringList{db};
        // Runs after the defaults, so it overrides just what its failure needs.
        c.arrange();
        // Taken after arrange, because completeTables() may itself change the library.
        const QString md5Before = md5sum(db);
        {
            YdFaceConfigBackupDataBaseDialog dialog(dev, 2);
            dialog.setOperateType(c.type);
            QList<int> done;
    QObject::connect(&dialog, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { done << r; });
            QTest::mouseClick(dialog.pathButton(), Qt::LeftButton);
            EXPECT_TRUE(yd::test::waitUntil([&] { return toasted(c.text, false); }, 15000));
            // The result is not checked: in cases that send nothing, awaiting() is already empty.
            yd::test::waitUntil([&] { return dialog.awaiting().isEmpty(); }, 15000);
            QTest::qWait(200);
            EXPECT_EQ(done.count(), 0);
            // The button still offers a resume: it must not turn the failure
            // into a backup that seems to have succeeded.
            if (dialog.pauseButton()->isEnabled()) {
                QTest::mouseClick(dialog.pauseButton(), Qt::LeftButton);
                yd::test::waitUntil([&] { return dialog.awaiting().isEmpty(); }, 15000);
                QTest::qWait(200);
                EXPECT_EQ(done.count(), 0) << "a resume after the failure";
            }
            // Only a backup writes to saveAnswer. The file may be missing when the start failed,
            // but if it exists it must be empty.
            if (c.type == 1 && !saveAnswer.isEmpty() && QFileInfo::exists(saveAnswer)) {
                EXPECT_EQ(QFileInfo(saveAnswer).size(), 0) << "refused pieces are not kept";
            }
        }
        // Read after the dialog's scope has ended, so a request sent while closing counts as well.
        EXPECT_EQ(!maintenance().isEmpty(), c.sends);
        // Neither a refused import nor a failed backup may alter the device's library.
        EXPECT_EQ(md5sum(db), md5Before);
    }
}

} // namespace
