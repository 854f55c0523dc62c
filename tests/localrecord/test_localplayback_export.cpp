// The export dialog of local record files, alone: rows chosen by clicks on
// their check boxes and by the header box, the sizes and free space shown,
// the refusals (nothing chosen, no folder, no room), and the map of random
// destination names in the chosen format that an accepted dialog leaves.
#include "localplayback_fixture.h"

#include "app_utils.h"
#include "language_text.h"
#include "localrecordexportroad.h"
#include "playbackdownloadevents.h"
#include "ydpbbackuprecordmodel.h"
#include "widget_localplayback_downloadrecord_file.h"
#include "ydlocalrecordfileinfo.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using lptest::LocalPlaybackTest;

namespace {

// Gives each case a shown dialog over three real files of 1, 2 and 3 MiB, an existing output
// folder, and free space that the test decides. The records belong to the fixture; the dialog only
// points to them and marks them.
class LocalExportDialog : public LocalPlaybackTest {
protected:
    void SetUp() override
    {
        LocalPlaybackTest::SetUp();
        // The reader is one function shared by all dialogs and is returned by reference, so the
        // original is kept here and put back in TearDown.
        saved = widget_localplayback_downloadrecord_file::freeSpaceReader();
        // The lambda reads freeMiB at the time of the call. Cases that change the number set the
        // folder again before they export. It holds this, so it must not outlive the fixture.
        widget_localplayback_downloadrecord_file::freeSpaceReader() = [this](const QString &) { return freeMiB; };
        out = dir.file("out");
        QDir().mkpath(out);
        // Sizes that differ let a total tell which rows are in it: 4 MiB can only be the first and
        // third. Starts are one minute apart and each lasts 60 seconds.
        for (int i = 0; i < 3; ++i)
            records << row(dir.write(QStringLiteral("rec/%1.rf").arg(i), QByteArray((i + 1) * 1048576, 'x')),
                           dayTime(10, i), 60, 101);
        dialog.reset(new widget_localplayback_downloadrecord_file);
        // Every case runs the export table under the item model checks.
        tester = std::make_unique<QAbstractItemModelTester>(dialog->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Clicks are aimed at pixel positions, so the table needs a real size and must be shown.
        dialog->resize(800, 560);
        dialog->show();
        dialog->setChannelFiles(nullptr, records);
        dialog->setDestinationFolder(out);
    }
    void TearDown() override
    {
        // The order matters: the tester watches the dialog's model, and the dialog clears its
        // marks in the records as it goes, so they are freed after it.
        tester.reset();
        dialog.reset();
        qDeleteAll(records);
        widget_localplayback_downloadrecord_file::freeSpaceReader() = saved;
        LocalPlaybackTest::TearDown();
    }
    // A left click on the row's check box, as the operator makes it.
    void clickRow(int row)
    {
        // Finds the pixel the way the view does: the rectangle of column 0 from the table, then
        // the box inside it from the delegate. The click goes to the viewport, because visualRect
        // uses its coordinates.
        QTableView *t = dialog->table();
        const QRect cell = t->visualRect(dialog->model()->index(row, 0));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier,
                          YdLoDownloadFileDelegate::checkRect(cell).center());
    }
    Qt::CheckState header() const { return dialog->headerCheckBox()->checkState(); }

    qint64 freeMiB = 100000; // negative: could not be read
    std::function<qint64(const QString &)> saved;
    QString out;
    QList<YdLocalRecordFileInfo *> records;
    std::unique_ptr<widget_localplayback_downloadrecord_file> dialog;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST(LocalExportTexts, SizesAndFreeSpaceReadInMegabytesOrGigabytes)
{
    // Up to 1000 the number stays in megabytes, padded to two digits. Above that it is divided by
    // 1024, so 1001 gives 0.98G and 3584 gives 3.50G.
    struct Case {
        quint64 free;
        const char *text;
    } frees[] = {{5, "05M"}, {1000, "1000M"}, {1001, "0.98G"}, {2048, "2.00G"}, {3 * 1024 + 512, "3.50G"}};
    for (const Case &c : frees)
        EXPECT_EQ(widget_localplayback_downloadrecord_file::freeText(c.free), c.text) << c.free;
    // The selected size changes unit earlier, above 900: 901 / 1024 gives 0.88G. It has two
    // decimals in both units.
    struct Sel {
        double mib;
        const char *text;
    } selected[] = {{0, "0.00M"}, {900, "900.00M"}, {901, "0.88G"}, {2048, "2.00G"}};
    for (const Sel &c : selected)
        EXPECT_EQ(widget_localplayback_downloadrecord_file::selectedText(c.mib), c.text) << c.mib;
}

TEST_F(LocalExportDialog, RowsChosenOneByOneDriveTheHeaderBoxAndTheSelectedSize)
{
    // Each click toggles one row on top of the earlier ones: 1, then 1+3=4, then 6 with all
    // chosen; after that 3 goes, then 1, then 2. The header box is checked only at three rows and
    // unchecked only at none.
    struct Step {
        int row;
        Qt::CheckState header;
        const char *size;
    } steps[] = {
        {0, Qt::PartiallyChecked, "1.00M"}, {2, Qt::PartiallyChecked, "4.00M"}, {1, Qt::Checked, "6.00M"},
        {2, Qt::PartiallyChecked, "3.00M"}, {0, Qt::PartiallyChecked, "2.00M"}, {1, Qt::Unchecked, "0.00M"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.row);
        clickRow(s.row);
        EXPECT_EQ(header(), s.header);
        EXPECT_EQ(dialog->selectedSizeLabel()->text(), s.size);
    }
    // The state column says which rows are chosen.
    clickRow(1);
    // Column 4 shows one text for a chosen row and another for the rest.
    EXPECT_EQ(dialog->model()->index(1, 4).data().toString(), languageText(774));
    EXPECT_EQ(dialog->model()->index(0, 4).data().toString(), languageText(773));
    // The choice is also kept in the record itself, not just in the model.
    EXPECT_EQ(records[1]->exportMark, 1);
    // A right click does not choose.
    QTableView *t = dialog->table();
    QTest::mouseClick(t->viewport(), Qt::RightButton, Qt::NoModifier,
                      YdLoDownloadFileDelegate::checkRect(t->visualRect(dialog->model()->index(0, 0))).center());
    // The record's mark is checked, which a wrongly accepted click would have set.
    EXPECT_EQ(records[0]->exportMark, 0);
    const QString shots = yd::test::binDir() + QStringLiteral("/../screenshots/localrecord");
    QDir().mkpath(shots);
    EXPECT_TRUE(dialog->grab().save(shots + QStringLiteral("/local_record_export.png")));
    // The partial header box chooses every row.
    dialog->headerCheckBox()->click();
    EXPECT_EQ(header(), Qt::Checked);
    // Row 1 alone was chosen, so the box was partial, and one click fills in the other two instead
    // of clearing the first.
    EXPECT_EQ(dialog->model()->selectedRows().size(), 3);
    EXPECT_EQ(dialog->selectedSizeLabel()->text(), "6.00M");
    dialog->headerCheckBox()->click();
    EXPECT_EQ(header(), Qt::Unchecked);
    EXPECT_TRUE(dialog->model()->selectedRows().isEmpty());
    EXPECT_EQ(dialog->selectedSizeLabel()->text(), "0.00M");
    // The table's marks go with it.
    dialog->headerCheckBox()->click();
    dialog.reset();
    // The records live on after the dialog, so a mark left behind would show up as a choice
    // wherever they are used next.
    for (YdLocalRecordFileInfo *r : records)
        EXPECT_EQ(r->exportMark, 0);
}

TEST_F(LocalExportDialog, TimesAndSizesOfTheRows)
{
    // Without a saved start time the row has to take its times from startTime and endTime, here
    // 11:00 and 11:05.
    records[1]->saveStartTime = QDateTime();
    records[1]->startTime = dayTime(11, 0);
    records[1]->endTime = dayTime(11, 5);
    QFile::remove(records[2]->filePath);
    // The list is set again after the changes so that the rows are built from the altered records
    // and the removed file.
    dialog->setChannelFiles(nullptr, records);
    YdLoDownloadFileModel *m = dialog->model();
    EXPECT_EQ(m->index(0, 1).data().toString(), "2024-03-15 10:00:00");
    EXPECT_EQ(m->index(0, 2).data().toString(), "2024-03-15 10:01:00");
    EXPECT_EQ(m->index(1, 1).data().toString(), "2024-03-15 11:00:00");
    EXPECT_EQ(m->index(1, 2).data().toString(), "2024-03-15 11:05:00");
    EXPECT_EQ(m->index(0, 3).data().toString(), "1.00M");
    EXPECT_EQ(m->index(2, 3).data().toInt(), 1);   // cannot be opened
    // Select-all passes over the file it cannot read and counts the rest;
    // that file cannot be chosen on its own either.
    dialog->headerCheckBox()->click();
    // The header box is fully checked although the third row is not chosen: it counts the rows
    // that can be chosen.
    EXPECT_EQ(header(), Qt::Checked);
    EXPECT_EQ(dialog->model()->selectedRows(), (QList<int>{0, 1}));
    // 1 + 2 MiB; the unreadable file adds nothing to the total.
    EXPECT_EQ(dialog->selectedSizeLabel()->text(), "3.00M");
    EXPECT_EQ(records[0]->exportMark, 1);
    EXPECT_EQ(records[1]->exportMark, 1);
    EXPECT_EQ(records[2]->exportMark, 0);
    clickRow(2);
    EXPECT_EQ(records[2]->exportMark, 0);
    EXPECT_EQ(dialog->selectedSizeLabel()->text(), "3.00M");
    // Taking out row 0 leaves 2 MiB and a partial box. Putting it back makes the box full again,
    // still without row 2.
    clickRow(0);
    EXPECT_EQ(header(), Qt::PartiallyChecked);
    EXPECT_EQ(dialog->selectedSizeLabel()->text(), "2.00M");
    clickRow(0);
    EXPECT_EQ(header(), Qt::Checked);
    // The size the free-space test weighs is the shown one: 3 MiB + 10 do
    // not fit in 12.
    freeMiB = 12;
    dialog->setDestinationFolder(out);
    // Cleared first, so a toast from an earlier refusal cannot satisfy the check below.
    lrtest::clearLastToast();
    dialog->exportButton()->click();
    EXPECT_EQ(lastToast(), languageText(1059));
    dialog->headerCheckBox()->click();
    EXPECT_EQ(header(), Qt::Unchecked);
    EXPECT_TRUE(dialog->model()->selectedRows().isEmpty());
}

// The folder the edit shows is the one exported to, typed or chosen.
TEST_F(LocalExportDialog, TheTypedFolderIsTheOneExportedTo)
{
    // A second folder, different from the one set on the dialog, so an export that ignored the
    // typing would land in the wrong one and be caught.
    const QString other = dir.file("typed");
    QDir().mkpath(other);
    // A toast of 0 means that none is checked. One row is chosen in each case, so done is both the
    // number of accepting signals and the size of the map left behind.
    struct Case {
        const char *name;
        QString typed;
        int done;
        int toast;
    } cases[] = {
        {"another folder", other, 1, 0},
        {"a folder that is not there", dir.file("nowhere"), 0, 1058},
        {"nothing", QString(), 0, 1058},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted dialog is finished, so each case gets its own.
        dialog.reset(new widget_localplayback_downloadrecord_file);
        dialog->show();
        dialog->setChannelFiles(nullptr, records);
        // A valid folder is set before the typing. The refusals therefore prove that the typed
        // text replaces it, even when the field is left empty.
        dialog->setDestinationFolder(out);
        clickRow(0);
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("m_pLineEditDownload"));
        ASSERT_NE(edit, nullptr);
        // The old text is removed and the new one entered by key events, as an operator would do
        // it, not by setting the text.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, c.typed);
        QList<int> done;
        QObject::connect(dialog.get(), &Widget_DialogBase::doneRequest, [&done](int r, QObject *) { done << r; });
        lrtest::clearLastToast();
        dialog->exportButton()->click();
        EXPECT_EQ(done.size(), c.done);
        if (c.toast)
            EXPECT_EQ(lastToast(), languageText(c.toast));
        // A refused export leaves the map empty, so this loop checks paths only for the accepted
        // case.
        for (const QString &path : dialog->destinationMap.keys())
            EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(other).absoluteFilePath());
        EXPECT_EQ(dialog->destinationMap.size(), c.done);
    }
}

TEST_F(LocalExportDialog, RefusalsSayWhyAndKeepTheDialogOpen)
{
    QList<int> done;
    // Collects each result code the dialog reports; a refusal must add none, because the dialog
    // stays open.
    QObject::connect(dialog.get(), &Widget_DialogBase::doneRequest, [&done](int r, QObject *) { done << r; });
    dialog->exportButton()->click();
    EXPECT_EQ(lastToast(), languageText(905));
    clickRow(1);   // 2 MiB
    // Free space must exceed the chosen size plus 10 MiB, so 2 MiB chosen with 12 free is refused.
    // A negative value means it could not be read and has its own message, apart from that of a
    // full volume.
    struct Case {
        const char *name;
        QString folder;
        qint64 free;
        int text;
    } cases[] = {
        {"missing folder", dir.file("nowhere"), 100000, 1058},
        {"a file, not a folder", records[0]->filePath, 100000, 1058},
        {"exactly 10 MiB more than chosen", out, 12, 1059},
        {"a full volume", out, 0, 1059},
        {"free space that could not be read", out, -1, 3528},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freeMiB = c.free;
        dialog->setDestinationFolder(c.folder);
        lrtest::clearLastToast();
        dialog->exportButton()->click();
        EXPECT_EQ(lastToast(), languageText(c.text));
    }
    // Six refusals so far, and none of them may have closed the dialog.
    EXPECT_EQ(done.count(), 0);
    // Free space that is not known hides its labels.
    EXPECT_TRUE(dialog->freeLabel()->isHidden());
    // One MiB more than the refused 12: 13 is above 2 + 10, the smallest whole number that passes.
    // The labels come back now that the number is known.
    freeMiB = 13;
    dialog->setDestinationFolder(out);
    EXPECT_FALSE(dialog->freeLabel()->isHidden());
    EXPECT_EQ(dialog->freeSizeLabel()->text(), "13M");
    dialog->exportButton()->click();
    EXPECT_EQ(done.count(), 1);
}

TEST_F(LocalExportDialog, AnAcceptedExportMapsRandomNamesInTheChosenFormatToTheChosenRecords)
{
    struct Case {
        widget_localplayback_downloadrecord_file::Format format;
        const char *extension;
    } cases[] = {{widget_localplayback_downloadrecord_file::OwnFormat, ".rf"},
                 {widget_localplayback_downloadrecord_file::AviFormat, ".avi"},
                 {widget_localplayback_downloadrecord_file::Mp4Format, ".mp4"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension);
        dialog.reset(new widget_localplayback_downloadrecord_file);
        dialog->resize(800, 560);
        dialog->show();
        dialog->setChannelFiles(nullptr, records);
        dialog->setDestinationFolder(out);
        // The format is chosen before the export because it decides the extension of every name in
        // the map.
        dialog->radio(c.format)->setChecked(true);
        // Chosen from the bottom up, since the result must not depend on the order of the clicks.
        clickRow(2);
        clickRow(0);
        QList<int> done;
        QObject::connect(dialog.get(), &Widget_DialogBase::doneRequest, [&done](int r, QObject *) { done << r; });
        dialog->exportButton()->click();
        // Exactly one report with code 1 means accepted; the map is read only after that.
        ASSERT_EQ(done, QList<int>{1});
        EXPECT_EQ(dialog->format(), int(c.format));
        // Refers to the dialog's own map and is valid only as long as the dialog lives. The values
        // are the fixture's records, not copies.
        const QMap<QString, YdLocalRecordFileInfo *> &map = dialog->destinationMap;
        ASSERT_EQ(map.size(), 2);
        QList<YdLocalRecordFileInfo *> chosen = map.values();
        EXPECT_TRUE(chosen.contains(records[0]));
        EXPECT_TRUE(chosen.contains(records[2]));
        // The backslash at the end of the literal joins the dot of the extension, so ".rf" is
        // matched as a real dot after 32 hex digits.
        const QRegularExpression name(QStringLiteral("^[0-9a-f]{32}\\") + c.extension + "$");
        for (const QString &path : map.keys()) {
            EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(out).absoluteFilePath());
            EXPECT_TRUE(name.match(QFileInfo(path).fileName()).hasMatch()) << path.toStdString();
        }
    }
}

// Downloads name their files after the folder an accepted export chose, and
// only while its dialog lives: a refused export lends nothing, and the
// dialog takes the folder back when it goes.
TEST_F(LocalExportDialog, DownloadFolderLentOnlyByAnAcceptedExportAndOnlyWhileItsDialogLives)
{
    // Starts from a null folder, so each isNull check below shows whether the dialog has set one.
    setDownloadTargetDir(QString());
    dialog->exportButton()->click(); // nothing chosen: refused
    EXPECT_TRUE(downloadTargetDir().isNull()) << downloadTargetDir().toStdString();
    clickRow(1);
    // 2 MiB chosen plus 10 do not fit in 5, so this refusal comes after a row and a valid folder
    // are in place.
    freeMiB = 5; // no room: refused
    dialog->setDestinationFolder(out);
    dialog->exportButton()->click();
    EXPECT_TRUE(downloadTargetDir().isNull()) << downloadTargetDir().toStdString();
    freeMiB = 100000;
    dialog->setDestinationFolder(out);
    QList<int> done;
    QObject::connect(dialog.get(), &Widget_DialogBase::doneRequest, [&done](int r, QObject *) { done << r; });
    dialog->exportButton()->click();
    ASSERT_EQ(done, QList<int>{1});
    EXPECT_EQ(downloadTargetDir().toStdString(), out.toStdString());
    // Destroying the dialog must restore the null value. Otherwise later downloads would keep
    // going to the export folder.
    dialog.reset();
    EXPECT_TRUE(downloadTargetDir().isNull()) << downloadTargetDir().toStdString();
}

TEST_F(LocalExportDialog, TheExportGoesToTheBackupQueueWhichCopiesOrConvertsEachEntryWithTheDeviceLoggedOut)
{
    // ffprobe is needed to look into the converted files; without it the case is skipped, not
    // failed.
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    // Makes a real recording of four seconds. An empty path means that it could not be made, and
    // the case is skipped as well.
    const QString source = lptest::makeRecording(dir.file("rec/20240315/clip.rf"), dayTime(10, 0), 4);
    if (source.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    ydChannelData *channel = addChannel(1);   // its device is a logged-out record
    std::unique_ptr<YdLocalRecordFileInfo> clip(row(source, dayTime(10, 0), 4, channel->row.ID));
    // Two seconds before the start time, so a mix-up of the two fields would show in the checks
    // below.
    clip->saveStartTime = dayTime(9, 59, 58);
    clip->factory = 0;
    // Only the record exists; no file is written at this path.
    std::unique_ptr<YdLocalRecordFileInfo> gone(row(dir.file("rec/20240315/gone.rf"), dayTime(11, 0), 4, 101));
    QMap<QString, YdLocalRecordFileInfo *> map;
    // One record goes to three targets, one per format. The fourth has no source file and the
    // fifth has no record at all, to see where each is dropped.
    map.insert(out + "/a.mp4", clip.get());
    map.insert(out + "/b.avi", clip.get());
    map.insert(out + "/c.rf", clip.get());
    map.insert(out + "/d.mp4", gone.get());
    map.insert(out + "/e.mp4", nullptr);

    // What the backup intake is handed: every entry with a record, as read
    // when the road took the map.
    ydPBBackupRecordModel queue;
    QList<QPair<ydChannelData *, LocalFileMap>> handed;
    // Captured by reference below, so changing it later makes the same road meet an intake that
    // refuses.
    bool accepting = true;
    LocalRecordExportRoad road([&](ydChannelData *ch, const LocalFileMap &files) {
        // Noted before the decision, so a refused offer is counted too.
        handed << qMakePair(ch, files);
        if (accepting)
            queue.addLocalPlayBackBackupByFile(ch, files);
        return accepting;
    });
    road.addLocalRecordFiles(channel, map);
    // Both records are freed before anything is checked or converted. The road must have copied
    // their values, because a pointer kept to them would now dangle.
    clip.reset();
    gone.reset();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].first, channel);
    const LocalFileMap &files = handed[0].second;
    // The entry without a record is dropped by the road. The one without a source file still
    // passes and is left out later by the queue. QMap keeps its keys sorted, so the order can be
    // compared.
    EXPECT_EQ(files.keys(), (QStringList{out + "/a.mp4", out + "/b.avi", out + "/c.rf", out + "/d.mp4"}));
    const PlaybackLocalFile &a = files.value(out + "/a.mp4");
    EXPECT_EQ(a.filePath, source);
    EXPECT_EQ(a.channelId, qint64(channel->row.ID));
    EXPECT_EQ(a.SaveStartTime, dayTime(9, 59, 58));
    EXPECT_EQ(a.StartTime, dayTime(10, 0));
    EXPECT_EQ(a.EndTime, dayTime(10, 0, 4));

    // The queue: a missing source is not queued; the others end finished
    // although the device is not logged in (the conversion is the player's).
    ASSERT_EQ(queue.rowCount(), 3);
    // Conversion runs on after the call, so the test waits up to 60 seconds for all tasks to reach
    // an end state. Failing is an end state too, so the result is checked separately.
    ASSERT_TRUE(yd::test::waitUntil([&] {
        for (int r = 0; r < queue.rowCount(); ++r)
            if (!DownloadState::isEnd(queue.task(r)->state))
                return false;
        return true;
    }, 60000));
    for (int r = 0; r < queue.rowCount(); ++r)
        EXPECT_EQ(queue.task(r)->state, DownloadState::Finished) << queue.task(r)->targetPath.toStdString();
    for (const char *name : {"a.mp4", "b.avi"}) {
        SCOPED_TRACE(name);
        QProcess probe;
        // -count_frames makes ffprobe decode the stream and count what it can really read, instead
        // of trusting a number in the header. The count arrives as a string in the JSON.
        probe.start(QStringLiteral("ffprobe"),
                    {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                     "stream=codec_name,nb_read_frames:format=format_name,duration", "-of", "json",
                     out + "/" + name});
        ASSERT_TRUE(probe.waitForFinished(30000));
        const QJsonObject info = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
        const QJsonObject stream = info.value("streams").toArray().at(0).toObject();
        EXPECT_EQ(stream.value("codec_name").toString(), "h264");
        // Four seconds at 25 frames and one more make 101, so a conversion that loses even the
        // last frame fails.
        EXPECT_EQ(stream.value("nb_read_frames").toString().toInt(), 4 * 25 + 1);
        // The length may differ by up to half a second, since containers round it differently; the
        // frame count above is the exact check.
        EXPECT_NEAR(info.value("format").toObject().value("duration").toString().toDouble(), 4.0, 0.5);
    }
    // Our own format stays our own format, every frame of it.
    EXPECT_GT(QFileInfo(out + "/c.rf").size(), 0);
    {
        // A record file, not a container under its name: the recording as
        // it was made.
        QFile made(out + "/c.rf"), original(source);
        ASSERT_TRUE(made.open(QIODevice::ReadOnly));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // Compared as a bool, so a mismatch does not print both files in full.
        EXPECT_TRUE(made.readAll() == original.readAll()) << "c.rf is not the record file";
    }
    // No partly written file may stay behind under a temporary name.
    EXPECT_EQ(QDir(out).entryList({"*.part*"}, QDir::Files), QStringList());
    EXPECT_FALSE(QFile::exists(out + "/d.mp4"));

    // Without a backup queue to take it nothing is made.
    accepting = false;
    // A new record is needed because the first one was freed above; the recording on disk is still
    // there.
    std::unique_ptr<YdLocalRecordFileInfo> again(row(source, dayTime(10, 0), 4, channel->row.ID));
    road.addLocalRecordFiles(channel, {{out + "/f.mp4", again.get()}});
    // The second offer did reach the intake, which refused it: the queue keeps its three tasks and
    // no file appears.
    EXPECT_EQ(handed.size(), 2);
    EXPECT_EQ(queue.rowCount(), 3);
    EXPECT_FALSE(QFile::exists(out + "/f.mp4"));
}
