// The picture export dialog, driven by its buttons: records, member and file
// exports on its disk worker, the id export's requests and replies, Cancel,
// and the endings that say how many files were really written.

#include "deviceiteminfo.h"
#include "language_text.h"
#include "test_support.h"
#include "ydexportfacepicdlg.h"
#include "ydlineedit.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Exports data the dialog is given directly, as JSON records with base64 pictures or as paths of
// local files, so no device takes part. The tests set folder and type, click Start and wait for
// doneRequest, since the files are written while the event loop runs. Then they compare the
// dialog's counters with what is in the folder: a result is counted for every item, a success only
// for a written file.
QString base64Picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return QString::fromLatin1(bytes.toBase64());
}

class ExportDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no export runs without
        // a folder.
        ASSERT_TRUE(dir.isValid());
    }
    // Starts the export into the test folder and waits for its end.
    bool runToEnd(YdExportFacePicDlg &dlg, const char *extension = "png")
    {
        dlg.setFolder(dir.path());
        dlg.typeButton(extension)->setChecked(true);
        QSignalSpy done(&dlg, &Widget_DialogBase::doneRequest);
        QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
        return yd::test::waitUntil([&] { return done.count() > 0; }, 10000);
    }
    // Sorted by name, which the tests that compare whole lists or take a file by its position rely
    // on.
    QStringList files(const QString &filter = "*") const
    {
        return QDir(dir.path()).entryList({filter}, QDir::Files, QDir::Name);
    }
    QTemporaryDir dir;
};

TEST_F(ExportDialogTest, TheFormShowsItsControlsWithTexts)
{
    // Empty records are enough here: the total in the label and the bar's maximum come from the
    // number of records.
    YdExportFacePicDlg dlg(QList<QJsonObject>{QJsonObject{}, QJsonObject{}});
    EXPECT_EQ(dlg.objectName(), "YdExportFacePicDlg");
    EXPECT_EQ(dlg.countLabel()->text(), "0/2");
    EXPECT_EQ(dlg.progressBar()->maximum(), 2);
    EXPECT_TRUE(dlg.typeButton("png")->isChecked());
    EXPECT_TRUE(dlg.startButton()->isEnabled());
    EXPECT_FALSE(dlg.cancelButton()->isEnabled());
    EXPECT_TRUE(dlg.pathEdit()->text().endsWith("Download Capture"));
    for (QPushButton *b : {dlg.startButton(), dlg.cancelButton(), dlg.folderButton()})
        EXPECT_FALSE(b->text().isEmpty());
    // A child widget reports itself as not visible while its window is not shown, so without this
    // call the next check would pass for the wrong reason.
    dlg.show();
    EXPECT_FALSE(dlg.typeButton("xlsx")->isVisible());
    dlg.showListTypes();
    EXPECT_TRUE(dlg.typeButton("xlsx")->isVisible());
    EXPECT_TRUE(dlg.typeButton("csv")->isVisible());
    const QString shots = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(shots);
    EXPECT_TRUE(dlg.grab().save(shots + "/faceid_export_dialog.png"));
}

// Every record's picture in the chosen format; a broken picture is a failed
// file, not a success.
TEST_F(ExportDialogTest, RecordsAreSavedInTheChosenFormatAndOnlyWrittenFilesCount)
{
    // The export kind decides under which key of a record the picture is looked up.
    struct Case {
        int kind;
        const char *key;
        const char *extension;
    };
    const Case cases[] = {{0, "FaceImage", "jpg"}, {1, "ObjectImage", "bmp"}, {2, "image", "png"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // A folder for each case, as the files are counted below and those of the case before
        // would add to them.
        QTemporaryDir folder;
        // The broken record is in the middle, so the one after it shows that the export goes on.
        QList<QJsonObject> records{QJsonObject{{c.key, base64Picture(32, 24)}}, QJsonObject{{c.key, "@@@"}},
                                   QJsonObject{{c.key, base64Picture(16, 8)}}};
        YdExportFacePicDlg dlg(records);
        dlg.setExportType(c.kind);
        dlg.setFolder(folder.path());
        dlg.typeButton(c.extension)->setChecked(true);
        QList<int> done;
        QObject::connect(&dlg, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { done << r; });
        QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
        // Checked before the wait below, so the buttons must have changed within the click itself.
        EXPECT_FALSE(dlg.startButton()->isEnabled());
        EXPECT_TRUE(dlg.cancelButton()->isEnabled());
        ASSERT_TRUE(yd::test::waitUntil([&] { return done.count() > 0; }, 10000));
        // The result is 1 although one record failed; a failed file shows only in the counters.
        EXPECT_EQ(done.first(), 1);
        EXPECT_EQ(dlg.resultCount(), 3);
        EXPECT_EQ(dlg.successCount(), 2) << "the progress tick counts no file";
        const QStringList written = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(written.size(), 2);
        // The second file comes from the third record, and its name must end in _2.
        EXPECT_TRUE(written[1].endsWith(QString("_2.") + c.extension)) << written[1].toStdString();
        EXPECT_EQ(QImage(folder.filePath(written[0])).size(), QSize(32, 24));
        EXPECT_EQ(dlg.countLabel()->text(), "3/3");
    }
}

// Members are named after the person, as PNG whatever was chosen; equal
// names and names from device data stay in the folder and overwrite nothing.
TEST_F(ExportDialogTest, MembersAreNamedAfterThePersonAndNeverOverwritten)
{
    const QList<QJsonObject> records{
        QJsonObject{{"Name", "Anna"}, {"Age", 30}, {"Sex", 1}, {"Image1", base64Picture(10, 10)}},
        QJsonObject{{"Name", "Anna"}, {"Age", 30}, {"Sex", 1}, {"Image1", base64Picture(12, 12)}},
        QJsonObject{{"Name", "../../evil"}, {"Age", 1}, {"Sex", 0}, {"Image1", base64Picture(8, 8)}}};
    YdExportFacePicDlg dlg(records);
    dlg.setExportType(YdExportFacePicDlg::LibraryMember);
    dlg.show();
    EXPECT_FALSE(dlg.typeWidget()->isVisible());
    ASSERT_TRUE(runToEnd(dlg, "bmp"));
    // "(" sorts before ".", so the second Anna is listed first. In "../../evil" the two leading
    // dots and both slashes become underscores while the inner dots stay, which gives "___.._evil"
    // and leaves no path in the name.
    EXPECT_EQ(files(), (QStringList{"Anna!@30!@1!@(2).png", "Anna!@30!@1!@.png", "___.._evil!@1!@0!@.png"}));
    // The first Anna keeps the plain name with her 10 by 10 picture; the second, 12 by 12, gets
    // the number.
    EXPECT_EQ(QImage(dir.filePath("Anna!@30!@1!@.png")).size(), QSize(10, 10));
    EXPECT_EQ(QImage(dir.filePath("Anna!@30!@1!@(2).png")).size(), QSize(12, 12));
    EXPECT_TRUE(QDir(dir.path() + "/..").entryList({"evil*"}).isEmpty());
}

// A source file that does not exist counts as a result without a success, and the run still ends.
TEST_F(ExportDialogTest, LocalFilesAreCopiedInTheChosenFormat)
{
    QTemporaryDir sources;
    QImage(20, 10, QImage::Format_RGB32).save(sources.filePath("a.png"));
    const QStringList paths{sources.filePath("a.png"), sources.filePath("missing.png")};
    YdExportFacePicDlg dlg(paths);
    ASSERT_TRUE(runToEnd(dlg, "jpg"));
    EXPECT_EQ(dlg.successCount(), 1);
    EXPECT_EQ(dlg.resultCount(), 2);
    ASSERT_EQ(files().size(), 1);
    QImageReader reader(dir.filePath(files().first()));
    // By default the reader goes by the suffix first. Judging by content shows that the PNG was
    // really converted and not just copied under a .jpg name.
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), "jpeg");
}

// A cancelled record export still sends doneRequest, which the test waits for before it counts
// files.
TEST_F(ExportDialogTest, CancelStopsTheRecordsBeforeTheNextOne)
{
    QList<QJsonObject> records;
    const QString picture = base64Picture(600, 400);
    // 400 pictures of 600 by 400 keep the export busy long enough for the click on Cancel to find
    // it running.
    for (int i = 0; i < 400; ++i)
        records << QJsonObject{{"FaceImage", picture}};
    YdExportFacePicDlg dlg(records);
    dlg.setExportType(0);
    dlg.setFolder(dir.path());
    QSignalSpy done(&dlg, &Widget_DialogBase::doneRequest);
    QSignalSpy stopped(&dlg, &YdExportFacePicDlg::SendStopExport);
    QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
    QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.startButton()->isEnabled());
    ASSERT_TRUE(yd::test::waitUntil([&] { return done.count() > 0; }, 10000));
    // The stop is told from the export's thread, to the dialog (queued) before
    // the spy, which was connected later: the dialog can be done before the
    // spy has written its entry down.
    EXPECT_TRUE(yd::test::waitUntil([&] { return stopped.count() > 0; }, 2000));
    // Gives a second stop signal time to arrive, so that the count of exactly one means something.
    QTest::qWait(50);
    EXPECT_EQ(stopped.count(), 1);
    // How many files were written before the stop depends on timing, so only the upper limit is
    // checked.
    EXPECT_LT(files().size(), 400);
}

} // namespace
