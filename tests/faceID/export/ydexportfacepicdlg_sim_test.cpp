// The picture export by snapshot ids against the simulated recorder: the
// requests it sends, the pictures and plate lists it writes from the
// replies, and a recorder that fails every fetch.

#include "deviceapi_test_support.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "widget_popup.h"
#include "ydexportfacepicdlg.h"

#include <QProcess>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using apitest::DeviceApiTest;

// Runs the id export against a simulated recorder that keeps a log of the requests it gets. The
// tests first set the state or reply the simulator gives, then click the dialog's own buttons, and
// at the end compare three things: the logged requests, the files in a temporary folder and the
// dialog's counters and notice. Replies have to be set before Start is clicked, because the first
// fetch goes out from there. Fetches leave one at a time, so the number of logged requests also
// tells how far a run has come, and the cancel and close tests use it to pick their moment.
QString redJpeg(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to take it from. JPEG loses detail,
    // so the tests compare a picture's size and not its pixels.
    image.save(&buffer, "JPG");
    return QString::fromLatin1(bytes.toBase64());
}

// Gives each test a device marked as logged in, its own notice helper and an empty folder.
// GoogleTest builds a new fixture for every test, so files and notices of one test are not seen by
// the next.
class ExportByIdTest : public DeviceApiTest {
protected:
    void SetUp() override
    {
        // The base set-up comes before the first write to dev; TearDown goes the other way round
        // and ends with the base.
        DeviceApiTest::SetUp();
        // The notices are compared with languageText() of the same numbers, so the table is loaded
        // before a dialog is built.
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        dev->m_connStatus = 1;
        dev->m_loggedIn = true;
        Model_MsgHelper::setInstance(&toasts);
    }
    void TearDown() override
    {
        // The helper is a member of this fixture and dies with it, so the shared instance pointer
        // is cleared first; otherwise it would point to a destroyed object.
        Model_MsgHelper::setInstance(nullptr);
        DeviceApiTest::TearDown();
    }
    // Gives an empty string when no popup was made yet or when it is hidden, so a notice that was
    // hidden between two runs cannot pass for a new one.
    QString toastText() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    void setState(const QJsonObject &set) { sim.command("http_api", "device", {{"set", set}}); }
    void hideToast()
    {
        if (toasts.popup())
            toasts.popup()->hide();
    }
    // Makes the simulator give the same body to every request on the path, whatever ids it asks
    // for. The number of items a run collects therefore follows the number of requests: three
    // batches with a one-snapshot body give three snapshots.
    void answer(const QString &path, const QJsonObject &body)
    {
        sim.command("http_api", "mode", {{"path", path}, {"mode", "reply"}, {"body", body}});
    }
    // The "UUIds" of each request to `path`, in order.
    QList<QStringList> requested(const QString &path)
    {
        QList<QStringList> out;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray()) {
            const QJsonObject q = v.toObject();
            if (q.value("path").toString() != path)
                continue;
            // A request without ids still adds an empty list, so the size of the result is the
            // number of requests to the path.
            QStringList ids;
            // The logged body is JSON text inside the simulator's own JSON reply, so it is parsed
            // a second time. Text that does not parse ends as an empty id list.
            const QJsonObject d =
                QJsonDocument::fromJson(q.value("body").toString().toUtf8()).object().value("data").toObject();
            // toString() gives an empty string for a JSON number, so an id is seen here only if
            // the dialog sent it as a string.
            for (const QJsonValue &id : d.value("UUIds").toArray())
                ids << id.toString();
            out << ids;
        }
        return out;
    }
    // Does one whole run: folder and file type first, then Start, then the wait for the dialog's
    // end signal. Returns false if the signal does not come within ms, and callers assert on that
    // before they look at files.
    bool runToEnd(YdExportFacePicDlg &dlg, const char *extension, int ms = 20000)
    {
        dlg.setFolder(dir.path());
        dlg.typeButton(extension)->setChecked(true);
        // Connected before the click, so an ending sent from within the click is counted too.
        QSignalSpy done(&dlg, &Widget_DialogBase::doneRequest);
        QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
        return yd::test::waitUntil([&] { return done.count() > 0; }, ms);
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    QByteArray content(const QString &name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    Model_MsgHelper toasts;
    QTemporaryDir dir;
};

// Faces and objects are asked through the device's request queue, which a
// recorder reached only through its SDK session never sends: Start says so
// and the dialog stays idle, instead of waiting at "0/N" for replies that
// cannot come.
TEST_F(ExportByIdTest, AnIdExportFromASdkOnlyRecorderIsRefusedWithAMessage)
{
    struct Case {
        int fetchKind;
        const char *path;
    } cases[] = {{YdExportFacePicDlg::Faces, "/API/AI/SnapedFaces/GetById"},
                 {YdExportFacePicDlg::Objects, "/API/AI/SnapedObjects/GetById"}};
    // Port type 2 is what makes this device the SDK-only recorder; the login state from SetUp
    // stays as it is.
    dev->m_portType = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Both cases expect the same text, so the first one's notice is hidden; left on screen it
        // would satisfy the second case without a new notice.
        if (toasts.popup())
            toasts.popup()->hide();
        YdExportFacePicDlg dlg(dev, {QVariant("a"), QVariant("b"), QVariant("c")}, c.fetchKind);
        dlg.setFolder(dir.path());
        QSignalSpy done(&dlg, &Widget_DialogBase::doneRequest);
        QSignalSpy results(&dlg, &YdExportFacePicDlg::exportPicPro);
        QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
        EXPECT_EQ(toastText().toStdString(), languageText(1822).toStdString());
        EXPECT_TRUE(dlg.startButton()->isEnabled());
        EXPECT_TRUE(dlg.folderButton()->isEnabled());
        EXPECT_FALSE(dlg.cancelButton()->isEnabled());
        QTest::qWait(700); // a progress tick
        EXPECT_EQ(done.count(), 0) << "no ending that reads as an export";
        EXPECT_EQ(results.count(), 0);
        EXPECT_EQ(dlg.resultCount(), 0);
        EXPECT_TRUE(files().isEmpty());
        EXPECT_TRUE(requested(c.path).isEmpty());
    }
}

// A recorder that knows only some of the ids: the pictures it has are
// saved, the run ends, and the notice says that some failed.
TEST_F(ExportByIdTest, IdsTheRecorderNoLongerHasFailAloneAndTheNoticeSaysSo)
{
    const QString path = "/API/AI/SnapedFaces/GetById";
    setState({{"ai_snapshots", QJsonObject{{"day", "2024-05-06"}, {"channels", QJsonArray{0}}, {"count", 3}}}});
    // The unknown id stands between two known ones, so the test also shows that a failed fetch
    // does not stop the one after it. Of three results, two are files.
    YdExportFacePicDlg dlg(dev, {QVariant("S00000"), QVariant("gone"), QVariant("S00002")}, YdExportFacePicDlg::Faces);
    ASSERT_TRUE(runToEnd(dlg, "png"));
    EXPECT_EQ(files().size(), 2);
    EXPECT_EQ(dlg.successCount(), 2);
    EXPECT_EQ(dlg.resultCount(), 3);
    EXPECT_EQ(toastText().toStdString(), languageText(1301).toStdString());
    // One request for each id: the failed one is not asked again.
    EXPECT_EQ(requested(path).size(), 3);
}

// The dialog closed while a fetch is on its way: the late reply writes no
// file and reaches no freed dialog, and the fetches still queued go.
TEST_F(ExportByIdTest, AReplyAfterTheDialogClosedLandsNowhere)
{
    const QString path = "/API/AI/SnapedFaces/GetById";
    setState({{"ai_snapshots", QJsonObject{{"day", "2024-05-06"}, {"channels", QJsonArray{0}}, {"count", 2}}}});
    // The delay of 0.8 seconds keeps the first reply on its way while the dialog is destroyed
    // below.
    sim.command("http_api", "mode", {{"path", path}, {"delay", 0.8}});
    auto dlg = std::make_unique<YdExportFacePicDlg>(dev, QList<QVariant>{QVariant("S00000"), QVariant("S00001")},
                                                    YdExportFacePicDlg::Faces);
    dlg->setFolder(dir.path());
    QTest::mouseClick(dlg->startButton(), Qt::LeftButton);
    // One logged request means that the first fetch is out and the second still waits in the
    // device's queue, the state in which the dialog has to go.
    ASSERT_TRUE(yd::test::waitUntil([&] { return requested(path).size() == 1; }, 5000));
    dlg.reset();
    // Both places are watched: the requests the HTTP object still waits for, and the device's
    // queue of those not yet sent. Only when both are empty has the late reply been dealt with.
    EXPECT_TRUE(yd::test::waitUntil([&] { return dev->m_httpObj->pendingCount() == 0 && dev->m_serial->isEmpty(); },
                                    8000));
    // Longer than the reply delay, so that a second fetch or a late file would show up before the
    // checks.
    QTest::qWait(1200);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(requested(path).size(), 1) << "the closed dialog's queued fetches are not sent";
}

// A run cancelled after a failed fetch, then started again on a recorder
// that now answers: the notice tells how the new run went.
TEST_F(ExportByIdTest, TheNoticeOfARunAfterCancelCountsOnlyThatRun)
{
    const QString path = "/API/AI/SnapedFaces/GetById";
    setState({{"ai_snapshots", QJsonObject{{"day", "2024-05-06"}, {"channels", QJsonArray{0}}, {"count", 2}}}});
    sim.command("http_api", "mode", {{"path", path}, {"mode", "nonjson"}, {"delay", 0.5}});
    YdExportFacePicDlg dlg(dev, {QVariant("S00000"), QVariant("S00001")}, YdExportFacePicDlg::Faces);
    dlg.setFolder(dir.path());
    QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
    // The first fetch has failed and counts as one result. With the delay the second is not
    // answered yet, so Cancel falls into a running export.
    ASSERT_TRUE(yd::test::waitUntil([&] { return dlg.resultCount() == 1; }, 8000));
    QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
    // Lets the simulator answer from the two snapshots set above, so the same ids that failed can
    // now be fetched.
    sim.command("http_api", "mode", {{"path", path}, {"mode", "auto"}});
    hideToast();
    // Made after Cancel, so an ending sent for the first run before this point is not taken for
    // the end of the second.
    QSignalSpy done(&dlg, &Widget_DialogBase::doneRequest);
    QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return done.count() > 0; }, 15000));
    EXPECT_EQ(files().size(), 2);
    EXPECT_EQ(dlg.successCount(), 2);
    // Two and not three: the failed result of the cancelled run must be gone from the count when
    // the new run starts.
    EXPECT_EQ(dlg.resultCount(), 2);
    EXPECT_EQ(toastText().toStdString(), dlg.lastPath().toStdString()) << "the success notice with the last file";
}

// Start again after Cancel while the reply to the second id is on its way:
// that late reply belongs to the cancelled run. The new run fetches every
// id once and saves each picture once.
TEST_F(ExportByIdTest, ARunStartedAfterCancelDoesNotTakeTheCancelledRunsLateReply)
{
    const QString path = "/API/AI/SnapedFaces/GetById";
    setState({{"ai_snapshots", QJsonObject{{"day", "2024-05-06"}, {"channels", QJsonArray{0}}, {"count", 3}}}});
    sim.command("http_api", "mode", {{"path", path}, {"delay", 0.8}});
    const QList<QVariant> ids{QVariant("S00000"), QVariant("S00001"), QVariant("S00002")};
    YdExportFacePicDlg dlg(dev, ids, YdExportFacePicDlg::Faces);
    dlg.setFolder(dir.path());
    QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
    // The second request goes out only after the first was answered, so at two requests the first
    // picture is in hand and the second reply is still to come.
    ASSERT_TRUE(yd::test::waitUntil([&] { return requested(path).size() == 2; }, 8000));
    QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
    // The first picture may reach the folder after the click on Cancel. It is waited for here, or
    // it would be missing from the list below and count as a file of the new run.
    ASSERT_TRUE(yd::test::waitUntil([&] { return files().size() == 1; }, 5000)) << "the first id's picture";
    const QStringList before = files();
    QSignalSpy done(&dlg, &Widget_DialogBase::doneRequest);
    QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return done.count() > 0; }, 15000));

    // The first two requests belong to the cancelled run and are left out.
    const QList<QStringList> asked = requested(path).mid(2);
    EXPECT_EQ(asked, (QList<QStringList>{{"S00000"}, {"S00001"}, {"S00002"}})) << "every id asked again, once";
    QStringList added;
    for (const QString &f : files())
        if (!before.contains(f))
            added << f;
    ASSERT_EQ(added.size(), 3);
    // Equal contents fall together in a set. If the late reply to S00001 were taken as the answer
    // to S00000, that picture would be saved twice and the set would hold two entries for three
    // files.
    QSet<QByteArray> pictures;
    for (const QString &f : added)
        pictures.insert(content(f));
    EXPECT_EQ(pictures.size(), 3) << "a picture saved twice, another missing";
    EXPECT_EQ(dlg.countLabel()->text(), "3/3");
}

// Three ids give three requests with one id in each, and the number 7 is sent as the text "7".
// Each reply carries the same 40 by 30 picture, and each file must have that size, so the picture
// is not scaled on its way to BMP.
TEST_F(ExportByIdTest, FacesAreFetchedOneIdARequestAndSavedAtTheirSize)
{
    answer("/API/AI/SnapedFaces/GetById",
           QJsonObject{{"result", "success"},
                       {"data", QJsonObject{{"MsgId", "Face_GetById_ZEZ"},
                                            {"SnapedFaceInfo", QJsonArray{QJsonObject{{"FaceImage", redJpeg(40, 30)}}}}}}});
    YdExportFacePicDlg dlg(dev, {QVariant("a"), QVariant("b"), QVariant(7)}, YdExportFacePicDlg::Faces);
    ASSERT_TRUE(runToEnd(dlg, "bmp"));
    EXPECT_EQ(requested("/API/AI/SnapedFaces/GetById"), (QList<QStringList>{{"a"}, {"b"}, {"7"}}));
    ASSERT_EQ(files().size(), 3);
    for (const QString &f : files()) {
        EXPECT_TRUE(f.endsWith(".bmp"));
        EXPECT_EQ(QImage(dir.filePath(f)).size(), QSize(40, 30));
    }
    EXPECT_EQ(dlg.successCount(), 3);
    EXPECT_EQ(dlg.resultCount(), 3);
    EXPECT_EQ(dlg.countLabel()->text(), "3/3") << "the last reply counts itself";
}

// Cancel empties the device's queue of this dialog's fetches only: another
// page's request on the same index still goes out.
TEST_F(ExportByIdTest, CancelLeavesOtherPagesRequestsInTheQueue)
{
    const QString path = "/API/AI/SnapedFaces/GetById";
    sim.command("http_api", "mode",
                {{"path", path}, {"mode", "reply"}, {"delay", 1},
                 {"body", QJsonObject{{"result", "success"},
                                      {"data", QJsonObject{{"MsgId", "Face_GetById_ZEZ"},
                                                           {"SnapedFaceInfo", QJsonArray{}}}}}}});
    YdExportFacePicDlg dlg(dev, {QVariant("a"), QVariant("b"), QVariant("c")}, YdExportFacePicDlg::Faces);
    dlg.setFolder(dir.path());
    QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
    // Posted after Start, so it waits on the same index behind the dialog's own fetches. It
    // differs from them in its MsgId and id, and must outlive a Cancel that removes its
    // neighbours.
    dev->postHttpRequest(path, QJsonObject{{"data", QJsonObject{{"MsgId", "SelDevPicDialog_GetById_ZEZ"},
                                                                 {"UUIds", QJsonArray{"x"}}}}},
                         YdExportFacePicDlg::kPictureIndex);
    QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(yd::test::waitUntil([&] { return requested(path).contains(QStringList{"x"}); }, 6000))
        << "the other page's request was dropped";
    // Longer than the one-second reply delay, so a fetch wrongly left in the queue would have had
    // its turn by now.
    QTest::qWait(1500);
    // Id "a" is left out of the check, since its request may already be out when Cancel is
    // clicked.
    for (const QString &id : {QStringLiteral("b"), QStringLiteral("c")})
        EXPECT_FALSE(requested(path).contains(QStringList{id})) << "sent after Cancel: " << id.toStdString();
}

// A recorder that answers no fetch: the export ends, with every item failed.
TEST_F(ExportByIdTest, FailedFetchesFailTheirItemsInsteadOfHanging)
{
    sim.command("http_api", "mode", {{"path", "/API/AI/SnapedObjects/GetById"}, {"mode", "nonjson"}});
    YdExportFacePicDlg dlg(dev, {QVariant("a"), QVariant("b")}, YdExportFacePicDlg::Objects);
    ASSERT_TRUE(runToEnd(dlg, "png", 30000));
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(dlg.successCount(), 0);
    // A failed fetch counts as a result though not as a success; that is how a run without a
    // single file still reaches its end.
    EXPECT_EQ(dlg.resultCount(), 2);
}

// 120 plate ids go in batches of 50, 50 and 20, one after the other; the
// snapshots become a CSV list.
TEST_F(ExportByIdTest, PlatesGoInBatchesOfFiftyIntoAList)
{
    answer("/API/AI/SnapedObjects/GetById",
           QJsonObject{{"result", "success"},
                       {"data", QJsonObject{{"MsgId", "LPD_GetById_ZEZ"},
                                            {"SnapedObjInfo", QJsonArray{QJsonObject{{"Plate", "=AB1"},
                                                                                     {"StartTime", 1715003110}}}}}}});
    QList<QVariant> ids;
    // Ids p0 to p119: the first batch ends with p49, the second starts with p50, and the third
    // holds p100 to p119.
    for (int i = 0; i < 120; ++i)
        ids << QVariant(QString("p%1").arg(i));
    YdExportFacePicDlg dlg(dev, ids, YdExportFacePicDlg::Plates);
    // The list types are hidden until this call, so it comes before csv is chosen.
    dlg.showListTypes();
    ASSERT_TRUE(runToEnd(dlg, "csv"));
    const QList<QStringList> batches = requested("/API/AI/SnapedObjects/GetById");
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches[0].size(), 50);
    EXPECT_EQ(batches[1].first(), "p50");
    EXPECT_EQ(batches[2].size(), 20);
    ASSERT_EQ(files().size(), 1);
    EXPECT_TRUE(files().first().endsWith(".csv"));
    QFile list(dir.filePath(files().first()));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = list.readAll().split('\n');
    EXPECT_EQ(lines.size(), 5) << "header, three snapshots, end";
    // A spreadsheet takes a cell that starts with "=" for a formula. The plate "=AB1" is therefore
    // written with an apostrophe in front and stays text.
    EXPECT_TRUE(lines[1].contains("\"'=AB1\"")) << lines[1].toStdString();
    EXPECT_EQ(dlg.lastPath(), dir.filePath(files().first()));
}

// Cancel while a plate batch is out: its answer sends no further batch.
TEST_F(ExportByIdTest, NothingIsSentAfterCancel)
{
    sim.command("http_api", "mode",
                {{"path", "/API/AI/SnapedObjects/GetById"}, {"mode", "reply"}, {"delay", 1},
                 {"body", QJsonObject{{"result", "success"},
                                      {"data", QJsonObject{{"MsgId", "LPD_GetById_ZEZ"}, {"SnapedObjInfo", QJsonArray{}}}}}}});
    QList<QVariant> ids;
    for (int i = 0; i < 120; ++i)
        ids << QVariant(QString("p%1").arg(i));
    YdExportFacePicDlg dlg(dev, ids, YdExportFacePicDlg::Plates);
    dlg.showListTypes();
    dlg.setFolder(dir.path());
    dlg.typeButton("csv")->setChecked(true);
    QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
    // The first batch is out and its answer is a second away, so Cancel comes between the two.
    ASSERT_TRUE(yd::test::waitUntil([&] { return requested("/API/AI/SnapedObjects/GetById").size() == 1; }, 5000));
    QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
    // Start is free at once, without waiting for the answer still on its way.
    EXPECT_TRUE(dlg.startButton()->isEnabled());
    // Covers the one-second delay and leaves time for a second batch, which must not come.
    QTest::qWait(2500);
    EXPECT_EQ(requested("/API/AI/SnapedObjects/GetById").size(), 1);
    EXPECT_TRUE(files().isEmpty());
}

// A plate list fetch cancelled half-way keeps the snapshots it had; saved as
// pictures afterwards they are the run's items, and the run ends once they
// are written.
TEST_F(ExportByIdTest, SnapshotsKeptFromACancelledListAreSavedAsPictures)
{
    const QString path = "/API/AI/SnapedObjects/GetById";
    sim.command("http_api", "mode",
                {{"path", path}, {"mode", "reply"}, {"delay", 1},
                 {"body", QJsonObject{{"result", "success"},
                                      {"data", QJsonObject{{"MsgId", "LPD_GetById_ZEZ"},
                                                           {"SnapedObjInfo",
                                                            QJsonArray{QJsonObject{{"Plate", "AB1"},
                                                                                   {"ObjectImage", redJpeg(44, 22)}}}}}}}}});
    QList<QVariant> ids;
    for (int i = 0; i < 120; ++i)
        ids << QVariant(QString("p%1").arg(i));
    YdExportFacePicDlg dlg(dev, ids, YdExportFacePicDlg::Plates);
    dlg.showListTypes();
    dlg.setFolder(dir.path());
    dlg.typeButton("csv")->setChecked(true);
    QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
    // The second batch is sent only after the first was answered. At two requests the dialog holds
    // one snapshot from the first, and the second answer is still out.
    ASSERT_TRUE(yd::test::waitUntil([&] { return requested(path).size() == 2; }, 6000));
    QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
    QTest::qWait(1500); // the second batch's answer comes and is not taken
    EXPECT_TRUE(files().isEmpty());

    // Only the file type changes; the dialog and the snapshot it kept stay the same for the second
    // Start.
    dlg.typeButton("png")->setChecked(true);
    QSignalSpy done(&dlg, &Widget_DialogBase::doneRequest);
    QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return done.count() > 0; }, 5000));
    ASSERT_EQ(files().size(), 1);
    EXPECT_TRUE(files().first().endsWith(".png"));
    EXPECT_EQ(QImage(dir.filePath(files().first())).size(), QSize(44, 22));
    EXPECT_EQ(dlg.successCount(), 1);
    // The run has one item, the kept snapshot, and not 120 for the ids the dialog was made with.
    EXPECT_EQ(dlg.resultCount(), 1);
    EXPECT_EQ(requested(path).size(), 2) << "nothing more asked";
}

// A recorder reached only through the SDK session takes no plate request:
// every batch fails, and the detail phase says so and goes back to idle
// instead of waiting for good.
TEST_F(ExportByIdTest, PlateDetailsThatCannotBeAskedReturnToIdle)
{
    Model_Settings *settings = Model_Settings::instance();
    ASSERT_NE(settings, nullptr);
    // The settings object is shared by the whole process, so the flag's old value is kept to be
    // put back.
    const bool savedFlag = settings->tangerineLook;
    settings->tangerineLook = true;
    dev->m_portType = 2;
    YdExportFacePicDlg dlg(dev, {QVariant("s1"), QVariant("s2"), QVariant("s3")}, YdExportFacePicDlg::Plates);
    dlg.showListTypes();
    dlg.setFolder(dir.path());
    dlg.typeButton("csv")->setChecked(true);
    QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
    // Start being enabled again is the sign of idle here.
    const bool idle = yd::test::waitUntil([&] { return dlg.startButton()->isEnabled(); }, 3000);
    settings->tangerineLook = savedFlag;
    EXPECT_TRUE(idle);
    EXPECT_FALSE(dlg.cancelButton()->isEnabled());
    EXPECT_TRUE(dlg.folderButton()->isEnabled());
    // Neither phase reached the recorder: no snapshot request and no library request was logged.
    EXPECT_TRUE(requested("/API/AI/SnapedObjects/GetById").isEmpty());
    EXPECT_TRUE(requested("/API/AI/AddedPlates/GetById").isEmpty());
}

// With the detailed lists of the customer flag, the matched plates' library
// entries are asked in a second phase and the workbook carries them with
// each snapshot's picture.
TEST_F(ExportByIdTest, DetailedPlateWorkbookCarriesLibraryAndPictures)
{
    Model_Settings *settings = Model_Settings::instance();
    ASSERT_NE(settings, nullptr);
    const bool savedFlag = settings->tangerineLook;
    settings->tangerineLook = true;
    // The snapshot below carries only the group's number, 4; the name "Visitors" in the workbook
    // comes from this entry of the device.
    dev->m_plateGroups.insert(4, QJsonObject{{"Id", 4}, {"Name", "Visitors"}});
    answer("/API/AI/SnapedObjects/GetById",
           QJsonObject{{"result", "success"},
                       {"data", QJsonObject{{"MsgId", "LPD_GetById_ZEZ"},
                                            {"SnapedObjInfo",
                                             QJsonArray{QJsonObject{{"Plate", "AB1"}, {"MatchedPlate", "AB1"},
                                                                    {"GrpId", 4}, {"Direct", 1},
                                                                    {"StartTime", 1715003110},
                                                                    {"ObjectImage", redJpeg(50, 30)}}}}}}});
    // The library entry's Id is the snapshot's MatchedPlate, "AB1", which ties the second phase to
    // the first.
    answer("/API/AI/AddedPlates/GetById",
           QJsonObject{{"result", "success"},
                       {"data", QJsonObject{{"PlateInfo", QJsonArray{QJsonObject{{"Id", "AB1"}, {"PlateColor", 2},
                                                                                 {"Owner", "Kim"}, {"Sex", 1}}}}}}});
    YdExportFacePicDlg dlg(dev, {QVariant("s1"), QVariant("s2")}, YdExportFacePicDlg::Plates);
    dlg.showListTypes();
    const bool ended = runToEnd(dlg, "xlsx");
    // Put back before the assertion, because a failed ASSERT leaves the test at once and the flag
    // would stay set for the tests after it.
    settings->tangerineLook = savedFlag;
    ASSERT_TRUE(ended);
    ASSERT_EQ(files().size(), 1);
    const QString book = dir.filePath(files().first());
    EXPECT_TRUE(book.endsWith(".xlsx"));
    QProcess p;
    // The workbook is read by a separate library, so the check does not rest on the code that
    // wrote it. Row 0 of the list is the header, and the anchor counts rows from 0, hence the + 1.
    p.start("/usr/bin/python3", {"-c",
                                 "import sys, openpyxl\n"
                                 "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                 "rows = list(ws.iter_rows(values_only=True))\n"
                                 "print(len(rows), rows[1][6], rows[1][7], rows[1][8], rows[1][11], rows[1][12], "
                                 "len(ws._images), ws._images[0].anchor._from.row + 1, ws._images[0].height)",
                                 book});
    p.waitForFinished(30000);
    // Two rows are the header and one snapshot, since both ids fit in one batch with a
    // one-snapshot reply. Group 4 reads Visitors, PlateColor 2 Yellow, Direct 1 IN and Sex 1
    // female. The one picture sits in row 2, beside its snapshot, and is 30 high like the JPEG
    // sent.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString(), "2 Visitors Yellow IN Kim female 1 2 30")
        << p.readAllStandardError().toStdString();
}

} // namespace
