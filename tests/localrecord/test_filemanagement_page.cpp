// The file management page over a real channel tree and real files: the
// tree selection decides which channels a search covers, deleted channels
// are found when the tree is off, deletions ask first and take recordings'
// companion pictures along, save-as goes through the file dialog.

#include "date_text.h"
#include "language_text.h"
#include "localfilenames.h"
#include "localrecord_fixture.h"
#include "tree_fixture.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "filemanagementwork.h"
#include "localrecordhooks.h"
#include "widget_menu_openpicture.h"
#include "media_fixtures.h"
#include "record_file.h"
#include "widget_filemanagement.h"
#include "widget_filesearch.h"
#include "widget_filesearch_paging.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"
#include "ydpictureview.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Builds a tree with one site holding a recorder of two channels and a camera of one, and puts
// files named for these channels under temporary picture and video roots. Since the base class is
// the tree fixture, the recording environment is installed by function call and not inherited.
class FilePageTest : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        // The tree comes up first and the recording environment on top of it; TearDown goes the
        // other way round.
        treetest::TreeTest::SetUp();
        lrtest::installLocalEnvironment(localDir, &pictureRoot, &videoRoot);
        const quint64 site = addGroupRow(QStringLiteral("Site"), 1);
        addDeviceRows(QStringLiteral("Recorder"), site, 2, 4, &recorderGroup);
        addDeviceRows(QStringLiteral("Camera"), site, 1, 4, &cameraGroup);
        loadAll(false);
        // Names are the keys, so the count of three below fails when the load missed a channel or
        // two channels share a name.
        for (ydChannelData *c : tree->allChannels(0))
            channels[c->name()] = c->id();
        ASSERT_EQ(channels.size(), 3);
        // Taken once per test, so the day folder and the day in the file names agree even when
        // midnight passes between two calls.
        today = formatDate(QDate::currentDate(), "yyyyMMdd");
    }
    void TearDown() override
    {
        lrtest::leaveLocalEnvironment();
        treetest::TreeTest::TearDown();
    }

    // Saves a small picture under a name that carries the channel and the time. Channel 55 and
    // second 3 give "55_2_Dev_Cam_ab_", today's date, then "120003.png". Two files of one channel
    // need different seconds, or the later one overwrites the earlier.
    QString picture(quint64 channel, int second)
    {
        const QString folder = pictureRoot + "/Manual Capture/" + today;
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/%1_2_Dev_Cam_ab_%2%3.png")
                                          .arg(channel)
                                          .arg(today, QStringLiteral("1200%1").arg(second, 2, 10, QChar('0')));
        QImage img(32, 24, QImage::Format_RGB32);
        // The remainder keeps red within range: second 5 gives 200, second 6 starts at 0 again.
        img.fill(QColor(40 * (second % 6), 90, 120));
        EXPECT_TRUE(img.save(path));
        return path;
    }
    // Writes a stand-alone recording with its cover picture; the content is filler, enough for
    // listing, selecting and deleting but not for playing or converting.
    QString recording(quint64 channel, int second)
    {
        const QString folder = videoRoot + "/Manual Record/" + today;
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/%1_5_Dev_Cam_ab_%2%3.rf")
                                          .arg(channel)
                                          .arg(today, QStringLiteral("1300%1").arg(second, 2, 10, QChar('0')));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The size matters: a smaller file would not be listed by the search.
        f.write(QByteArray(20480, 'r'));
        QImage cover(32, 24, QImage::Format_RGB32);
        cover.fill(Qt::darkCyan);
        // The cover goes where coverPicturePath() places it, so the deletion test can check that
        // both files disappear.
        EXPECT_TRUE(cover.save(coverPicturePath(path, false)));
        return path;
    }
    // Clicks the tree row whose text is `name`.
    void clickTree(Widget_FileManagement &page, const QString &name)
    {
        // Rows under a collapsed parent have no visible rectangle to click, so the whole tree is
        // opened first.
        page.treeView()->expandAll();
        // The search stops at one hit, so a size of 1 says that the name was found, not that it is
        // unique.
        const QModelIndexList hits = page.proxy()->match(page.proxy()->index(0, 0), Qt::DisplayRole, name, 1,
                                                         Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(hits.size(), 1) << name.toStdString();
        // Scrolling comes before visualRect(), so that the click lands inside the viewport.
        page.treeView()->scrollTo(hits.first());
        const QRect r = page.treeView()->visualRect(hits.first());
        QTest::mouseClick(page.treeView()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    // Clicks search, waits for the worker's answer and returns the listed paths sorted, since the
    // order in the view is not what these tests check. A timeout returns a text that is no file
    // path, which keeps it apart from an empty result.
    QStringList searchAndWait(Widget_FileManagement &page, Widget_FileSearch *tab)
    {
        // Connected before the click, so that the answer to this search cannot be missed.
        QSignalSpy done(page.work(), &FileManagementWork::searchFinishedRequest);
        tab->searchButton()->click();
        if (!done.wait(10000))
            return {QStringLiteral("no answer")};
        QStringList got = tab->view()->allPictures();
        got.sort();
        return got;
    }
    static QStringList sorted(QStringList l)
    {
        l.sort();
        return l;
    }

    yd::test::TempDir localDir;
    QString pictureRoot, videoRoot, today;
    quint64 recorderGroup = 0, cameraGroup = 0;
    // Channel ids by name. operator[] adds an unknown name with id 0, so names must be spelled as
    // the tree gives them, such as "Recorder ch1".
    QMap<QString, quint64> channels;
};

} // namespace

TEST_F(FilePageTest, TheTreeSelectionDecidesTheChannelsOfASearch)
{
    const QString r1 = picture(channels["Recorder ch1"], 1);
    const QString r2 = picture(channels["Recorder ch2"], 2);
    const QString cam = picture(channels["Camera ch1"], 3);
    Widget_FileManagement page(nullptr, tree.get());
    page.resize(1200, 800);
    page.show();
    Widget_FileSearch *tab = page.pictureTab();

    // The toast is expected by the time click() returns, so nothing is waited for.
    tab->searchButton()->click();
    EXPECT_EQ(lrtest::lastToastText(), "t474") << "nothing selected";

    // A device row stands for all its channels: the channel label shows text 155 in place of one
    // name, and the camera's picture must stay out of the result.
    clickTree(page, "Recorder");
    EXPECT_EQ(tab->deviceLabel()->text(), "Recorder");
    EXPECT_EQ(tab->channelLabel()->text(), "t155");
    EXPECT_EQ(searchAndWait(page, tab), sorted({r1, r2}));

    clickTree(page, "Camera ch1");
    EXPECT_EQ(tab->channelLabel()->text(), "Camera ch1");
    EXPECT_EQ(searchAndWait(page, tab), QStringList{cam});
    EXPECT_EQ(page.videoTab()->channelLabel()->text(), "Camera ch1") << "both tabs follow the tree";

    // A group row covers the channels of the devices below it, here all three pictures.
    clickTree(page, "Site");
    EXPECT_EQ(searchAndWait(page, tab), sorted({r1, r2, cam}));

    // Equal start and end: refused before anything is sent.
    tab->startEdit()->setDateTime(tab->endEdit()->dateTime());
    // Watches the tab's own request and not the worker's answer, so a refused search shows at once
    // without waiting for a timeout.
    QSignalSpy sent(tab, &Widget_FileSearch::searchFileRequest);
    tab->searchButton()->click();
    EXPECT_EQ(sent.count(), 0);
    EXPECT_EQ(lrtest::lastToastText(), "t473");
}

TEST_F(FilePageTest, DeletedChannelSearchesTurnTheTreeOffOnTheirTabOnly)
{
    const QString kept = picture(channels["Recorder ch1"], 1);
    // This id and the next must belong to no channel of the tree. This one also needs more than 32
    // bits.
    const QString gone1 = picture(987654321012ULL, 2);
    const QString gone2 = picture(55, 3);
    Widget_FileManagement page(nullptr, tree.get());
    page.resize(1200, 800);
    page.show();
    Widget_FileSearch *tab = page.pictureTab();
    // Entry 1 searches for deleted channels. It needs no tree selection: no row has been clicked
    // before the search below.
    tab->searchInCombo()->setCurrentIndex(1);
    EXPECT_FALSE(page.treeView()->isEnabled());
    EXPECT_EQ(searchAndWait(page, tab), sorted({gone1, gone2}));
    EXPECT_FALSE(tab->view()->allPictures().contains(kept));

    // The tree's state follows the tab in front. The video tab still searches by selection, so the
    // tree comes back on, and returning to the pictures turns it off again.
    page.tabs()->setCurrentIndex(1);
    EXPECT_TRUE(page.treeView()->isEnabled());
    page.tabs()->setCurrentIndex(0);
    EXPECT_FALSE(page.treeView()->isEnabled());

    // An empty result says so.
    QDir(pictureRoot + "/Manual Capture/" + today).removeRecursively();
    // The finished signal comes for an empty result too, so an empty list here is an answer and
    // not a timeout.
    EXPECT_TRUE(searchAndWait(page, tab).isEmpty());
    EXPECT_EQ(lrtest::lastToastText(), "t623");
}

// A tree of more channels than one request can name: the files of the
// channels past that limit are still not taken for deleted channels' files.
TEST_F(FilePageTest, DeletedChannelSearchesOfALargeTreeListOnlyDeletedChannelsFiles)
{
    const quint64 site = addGroupRow(QStringLiteral("Big site"), 1);
    // As many channels as one request can name, on top of the fixture's three, push the total past
    // the limit. The size check below makes sure of it, as the test would otherwise prove nothing.
    addDeviceRows(QStringLiteral("Big"), site, YdFileSearch::kMaxIds);
    receiver.seen.clear(); // the load below answers again
    loadAll(false);
    const QList<ydChannelData *> all = tree->allChannels(0);
    ASSERT_GT(all.size(), YdFileSearch::kMaxIds);
    const QString first = picture(all.first()->id(), 1);
    // The only file that may be listed: its id is in no tree, while every channel of the tree gets
    // a file of its own.
    QStringList expected{picture(987654321012ULL, 2)};
    for (ydChannelData *c : all) {
        const QString copy = QFileInfo(first).path() + QStringLiteral("/%1_2_Dev_Cam_ab_%2120009.png").arg(c->id()).arg(today);
        ASSERT_TRUE(QFile::copy(first, copy));
    }
    Widget_FileManagement page(nullptr, tree.get());
    page.resize(1200, 800);
    page.show();
    Widget_FileSearch *tab = page.pictureTab();
    tab->searchInCombo()->setCurrentIndex(1);
    EXPECT_EQ(searchAndWait(page, tab), expected);
}

TEST_F(FilePageTest, DeletingAsksFirstAndRecordingsTakeTheirCompanionPictures)
{
    // A .jpg picture whose name also gives a .png beside it: the .png is what a
    // recording's companion would be, and a picture's deletion leaves it.
    const QString pngBeside = picture(channels["Camera ch1"], 1);
    // The same name up to the extension, so both pictures carry the same channel and time and both
    // are listed.
    const QString pic = pngBeside.left(pngBeside.lastIndexOf('.')) + ".jpg";
    ASSERT_TRUE(QFile::copy(pngBeside, pic));
    const QString rec = recording(channels["Camera ch1"], 2);
    Widget_FileManagement page(nullptr, tree.get());
    page.resize(1200, 800);
    page.show();
    int asked = 0;
    bool answer = false;
    // Takes the place of the question box. `answer` is captured by reference, so one hook plays
    // both the refusal and the consent.
    page.work()->setConfirm([&](const QString &) {
        ++asked;
        return answer;
    });
    // One click is enough for both rounds, since both tabs follow the tree.
    clickTree(page, "Camera ch1");

    for (Widget_FileSearch *tab : {page.pictureTab(), page.videoTab()}) {
        // The tab must be in front before its tiles are clicked; the page has one delete button
        // for both tabs.
        page.tabs()->setCurrentWidget(tab);
        ASSERT_FALSE(searchAndWait(page, tab).isEmpty());
        // The picture tab lists the .jpg and the .png, so the tile is found by path and not by a
        // fixed position.
        const int position = tab->view()->allPictures().indexOf(tab == page.pictureTab() ? pic : rec);
        ASSERT_GE(position, 0);
        QTest::mouseClick(tab->view(), Qt::LeftButton, Qt::NoModifier, tab->view()->tileRect(position).center());
        ASSERT_TRUE(tab->hasSelection());
        answer = false;
        page.deleteButton()->click();
        EXPECT_TRUE(tab->view()->allPictures().size() >= 1);
        answer = true;
        // Created after the refused attempt, so it can only record the removal that was agreed to.
        QSignalSpy done(page.work(), &FileManagementWork::removeFileFinished);
        page.deleteButton()->click();
        ASSERT_TRUE(done.wait(10000));
    }
    // Two tabs, each with one refusal and one consent.
    EXPECT_EQ(asked, 4);
    EXPECT_FALSE(QFileInfo::exists(pic));
    EXPECT_TRUE(QFileInfo::exists(pngBeside)) << "a picture goes alone";
    EXPECT_EQ(page.pictureTab()->view()->allPictures(), QStringList{pngBeside});
    EXPECT_FALSE(QFileInfo::exists(rec));
    EXPECT_FALSE(QFileInfo::exists(coverPicturePath(rec, false)));
    EXPECT_TRUE(page.videoTab()->view()->allPictures().isEmpty());
}

TEST_F(FilePageTest, SaveAsNumbersCopiesOfSeveralPicturesAndRefusesAWrongKindForOne)
{
    picture(channels["Camera ch1"], 1);
    picture(channels["Camera ch1"], 2);
    Widget_FileManagement page(nullptr, tree.get());
    page.resize(1200, 800);
    page.show();
    clickTree(page, "Camera ch1");
    Widget_FileSearch *tab = page.pictureTab();
    ASSERT_EQ(searchAndWait(page, tab).size(), 2);
    const QString target = localDir.file("out");
    QDir().mkpath(target);
    // The save dialog is modal and keeps click() from returning, so the answer must be queued
    // before the button is pressed; the timer then fires inside the dialog's own event loop. The
    // name is captured by value because answerDialog() has returned by then.
    auto answerDialog = [&](const QString &name) {
        QTimer::singleShot(0, [=] {
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->selectFile(name);
            // QFileDialog overrides accept() as protected. Through QDialog it is public, and the
            // virtual call still runs the file dialog's version.
            static_cast<QDialog *>(dlg)->accept();
        });
    };
    QTest::mouseClick(tab->view(), Qt::LeftButton, Qt::NoModifier, tab->view()->tileRect(0).center());
    // One picture saved under an extension that is not a picture's is refused with text 111.
    answerDialog(target + "/one.txt");
    page.saveAsButton()->click();
    EXPECT_EQ(lrtest::lastToastText(), "t111");

    // Control adds the second tile to the one still selected. With two files the chosen name
    // becomes a pattern: copy.png gives copy_1.png and copy_2.png.
    QTest::mouseClick(tab->view(), Qt::LeftButton, Qt::ControlModifier, tab->view()->tileRect(1).center());
    answerDialog(target + "/copy.png");
    page.saveAsButton()->click();
    // The toast names the first copy; once it is up, the second must exist as well.
    ASSERT_TRUE(yd::test::waitUntil([&] { return lrtest::lastToastText() == target + "/copy_1.png"; }));
    EXPECT_TRUE(QFileInfo::exists(target + "/copy_2.png"));
}

// The save-as chooser of the recording tab offers our own format under the
// extension this customer's files carry: ".lf" where the profile says so.
TEST_F(FilePageTest, SaveAsOffersOurOwnFormatUnderTheCustomersExtension)
{
    recording(channels["Camera ch1"], 1);
    Widget_FileManagement page(nullptr, tree.get());
    page.resize(1200, 800);
    page.show();
    page.tabs()->setCurrentIndex(1);
    clickTree(page, "Camera ch1");
    Widget_FileSearch *tab = page.videoTab();
    ASSERT_EQ(searchAndWait(page, tab).size(), 1);
    QTest::mouseClick(tab->view(), Qt::LeftButton, Qt::NoModifier, tab->view()->tileRect(0).center());
    struct Case {
        bool lfCustomer;
        QStringList filters;
    } cases[] = {
        {false, {"*.rf", "*.mp4", "*.avi"}},
        {true, {"*.lf", "*.mp4", "*.avi"}},
    };
    for (const Case &c : cases) {
        // The page is not rebuilt between the cases, so the flag has to take effect each time the
        // chooser opens.
        Model_Settings::instance()->customerProfileFlag[1] = c.lfCustomer ? 1 : 0;
        QStringList offered;
        // Capturing `offered` by reference works because click() returns only after the dialog has
        // closed. Without a dialog the list stays empty and the comparison fails. Rejecting writes
        // no file and keeps the selection for the next case.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            offered = dlg->nameFilters();
            dlg->reject();
        });
        page.saveAsButton()->click();
        EXPECT_EQ(offered, c.filters) << c.lfCustomer;
    }
}

TEST_F(FilePageTest, AFilterMatchingNothingCollapsesTheTreeAndTheTabsScreenshot)
{
    picture(channels["Recorder ch1"], 1);
    Widget_FileManagement page(nullptr, tree.get());
    page.resize(1200, 800);
    page.show();
    page.treeView()->expandAll();
    // Keys arrive one at a time, so the filter also goes through every shorter beginning of this
    // text.
    QTest::keyClicks(page.filterEdit(), "zzz-no-such-name");
    const QModelIndex top = page.proxy()->index(0, 0);
    // Passes when the filter leaves no row at all, and also when a first row is left but closed.
    EXPECT_FALSE(top.isValid() && page.treeView()->isExpanded(top));
    page.filterEdit()->clear();
    // With the filter on, the matching channel must still be reachable and selectable through the
    // proxy.
    QTest::keyClicks(page.filterEdit(), "Recorder");
    clickTree(page, "Recorder ch1");
    EXPECT_EQ(searchAndWait(page, page.pictureTab()).size(), 1);
    YdPictureView *grid = page.pictureTab()->view();
    // Each round repaints the grid until the one thumbnail is cached, so that the screenshot shows
    // the picture itself.
    ASSERT_TRUE(yd::test::waitUntil([&] {
        grid->repaint();
        return grid->cachedThumbnails() == 1;
    }));
    // Outside the temporary folder, so the screenshots remain after the test.
    const QString out = yd::test::binDir() + QStringLiteral("/../screenshots/localrecord");
    QDir().mkpath(out);
    EXPECT_TRUE(page.grab().save(out + "/file_page_pictures.png"));
    page.tabs()->setCurrentIndex(1);
    EXPECT_TRUE(page.grab().save(out + "/file_page_videos.png"));
    page.showButton()->click();
    EXPECT_FALSE(page.treePanel()->isVisible());
}

TEST_F(FilePageTest, ARecordingSavedAsMp4OrAviIsConvertedThroughItsChannelsDeviceWithItsSound)
{
    // ffmpeg makes the sound clip and ffprobe inspects the results, so both are needed.
    if (!ydplay_test::haveFfmpeg() || QStandardPaths::findExecutable("ffprobe").isEmpty())
        GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    const quint64 channel = channels["Camera ch1"];
    // A real record file of the player: 2 s of H.264 at 25 frames a second
    // and AAC sound at 16 kHz beside it, in time order.
    constexpr quint64 start = 1700000000000000ull;
    const auto pictures = ydplay_test::videoClip(2, 50, 25, 25, 320, 240, start, localDir.path());
    const QByteArray adts = ydplay_test::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=16000", "-t", "2",
                                                 "-c:a", "aac", "-f", "adts"},
                                                localDir.file("sound.aac"));
    const std::vector<QByteArray> units = ydplay_test::splitAdts(adts);
    // Two seconds at 64 ms a unit make about 31 units; far fewer would mean the sound was not
    // encoded.
    ASSERT_GT(units.size(), 20u);
    const QString folder = videoRoot + "/Manual Record/" + today;
    QDir().mkpath(folder);
    const QString rec = folder + QStringLiteral("/%1_5_Dev_Cam_ab_").arg(channel) + today + QStringLiteral("130001.rf");
    {
        ydplay::RecordWriter w;
        ASSERT_TRUE(w.create(rec.toStdString()));
        std::size_t v = 0, a = 0;
        while (v < pictures.size() || a < units.size()) {
            // Times are in microseconds: 1024 samples of AAC at 16 kHz last 64000, one picture at
            // 25 frames a second lasts 40000.
            const quint64 soundAt = start + quint64(a) * 64000, pictureAt = start + quint64(v) * 40000;
            // Merges the two streams by time. Sound goes first only when strictly earlier, and
            // once one stream is used up the other follows. Counted from `start`, the file begins
            // with picture 0, sound 0, picture 40000, sound 64000, picture 80000.
            if (a < units.size() && (v >= pictures.size() || soundAt < pictureAt)) {
                const auto f = ydplay_test::audioFrame(10, quint32(a), soundAt, 16000, units[a], false);
                w.write(f.data(), f.size());
                ++a;
            } else {
                w.write(pictures[v].data(), pictures[v].size());
                ++v;
            }
        }
        // The writer is closed before the page searches, so the search meets a finished file.
        ASSERT_TRUE(w.close());
    }
    ASSERT_GE(QFileInfo(rec).size(), 20480) << "too small to be listed";

    Widget_FileManagement page(nullptr, tree.get());
    page.resize(1200, 800);
    page.show();
    ASSERT_NE(tree->findChannelById(channel, 3), nullptr);
    DeviceIteminfo *device = device_of_channel(tree->findChannelById(channel, 3));
    ASSERT_NE(device, nullptr);
    // The device object of the maker's SDK exists from the login on; the
    // conversion itself needs no answer from the device.
    device->login();
    ASSERT_NE(device->connection(), nullptr);
    page.tabs()->setCurrentIndex(1);
    clickTree(page, "Camera");
    Widget_FileSearch *tab = page.videoTab();
    ASSERT_EQ(searchAndWait(page, tab), QStringList{rec});
    for (const char *name : {"saved.mp4", "saved.avi"}) {
        SCOPED_TRACE(name);
        QTest::mouseClick(tab->view(), Qt::LeftButton, Qt::NoModifier, tab->view()->tileRect(0).center());
        const QString target = localDir.file(QString::fromLatin1(name));
        QTimer::singleShot(0, [=] {
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->selectFile(target);
            static_cast<QDialog *>(dlg)->accept();
        });
        // The wait below ends on any text, so the message of the first format would end the wait
        // for the second at once.
        lrtest::clearLastToast();
        page.saveAsButton()->click();
        ASSERT_TRUE(yd::test::waitUntil([&] { return !lrtest::lastToastText().isEmpty(); }, 30000));
        // A successful conversion announces the path of the file it wrote.
        EXPECT_EQ(lrtest::lastToastText(), target);
        EXPECT_FALSE(page.work()->converting());
        QProcess probe;
        // -count_frames makes ffprobe read the streams and count, so nb_read_frames is what the
        // file really holds. In the JSON this count is a string while width and height are
        // numbers, hence the different conversions below.
        probe.start("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                                "stream=codec_type,codec_name,nb_read_frames,width,height,sample_rate:format=duration",
                                "-of", "json", target});
        ASSERT_TRUE(probe.waitForFinished(30000));
        const QJsonObject info = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
        QJsonObject video, audio;
        // Sorts the streams by type, so their order in the file does not matter; the conditional
        // yields the object that is assigned to.
        for (const QJsonValue &st : info.value("streams").toArray())
            (st.toObject().value("codec_type").toString() == "audio" ? audio : video) = st.toObject();
        EXPECT_EQ(video.value("codec_name").toString(), "h264");
        EXPECT_EQ(video.value("width").toInt(), 320);
        EXPECT_EQ(video.value("height").toInt(), 240);
        // Two seconds at 25 frames a second, with no picture lost.
        EXPECT_EQ(video.value("nb_read_frames").toString().toInt(), 50);
        EXPECT_NEAR(info.value("format").toObject().value("duration").toString().toDouble(), 2.0, 0.3);
        EXPECT_EQ(audio.value("codec_name").toString(), "aac") << "the sound comes along";
        EXPECT_EQ(audio.value("sample_rate").toString(), "16000");
        // Up to two sound units may be missing.
        EXPECT_GE(audio.value("nb_read_frames").toString().toInt(), int(units.size()) - 2);
    }
}

TEST_F(FilePageTest, ADoubleClickOpensAPictureInTheViewerAndARecordingInThePlayer)
{
    const QString pic = picture(channels["Camera ch1"], 1);
    const QString rec = recording(channels["Camera ch1"], 2);
    Widget_FileManagement page(nullptr, tree.get());
    page.resize(1200, 800);
    page.show();
    clickTree(page, "Camera ch1");
    QStringList played;
    // Records the path where a player would be opened. The hook refers to a local list, so it is
    // cleared below after the last double click.
    LocalRecordHooks::get().openVideoFile = [&](const QString &p) { played << p; };

    Widget_FileSearch *pictures = page.pictureTab();
    ASSERT_EQ(searchAndWait(page, pictures), QStringList{pic});
    QString shownPath;
    // The viewer is modal and holds up the double click, so it is inspected and closed from a
    // timer queued beforehand. Closing it lets the double click return with shownPath set.
    QTimer::singleShot(0, [&] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        ASSERT_NE(frame, nullptr);
        auto *viewer = qobject_cast<Widget_Menu_OpenPicture *>(frame->content());
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(frame->titleBar()->titleLabel()->text(), "t165");
        shownPath = viewer->fileCombo()->currentText();
        frame->closeDialog();
    });
    QTest::mouseDClick(pictures->view(), Qt::LeftButton, Qt::NoModifier, pictures->view()->tileRect(0).center());
    EXPECT_EQ(shownPath, pic);
    // The picture must not reach the player's hook as well.
    EXPECT_TRUE(played.isEmpty());

    page.tabs()->setCurrentIndex(1);
    Widget_FileSearch *videos = page.videoTab();
    ASSERT_EQ(searchAndWait(page, videos), QStringList{rec});
    QTest::mouseDClick(videos->view(), Qt::LeftButton, Qt::NoModifier, videos->view()->tileRect(0).center());
    LocalRecordHooks::get().openVideoFile = nullptr;
    EXPECT_EQ(played, QStringList{rec});
}

TEST_F(FilePageTest, AFileTheWorkerRefusesToDeleteStaysInTheGrid)
{
    const QString kept = picture(channels["Camera ch1"], 1);
    // A link in the picture folder to a picture elsewhere: listed, never deleted.
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::yellow);
    const QString outside = localDir.file("outside.png");
    ASSERT_TRUE(img.save(outside));
    // The link's name follows the picture pattern with the same channel and second 2, so the
    // search takes it for a picture of that channel.
    const QString link = QFileInfo(kept).absolutePath() + "/" + QString::number(channels["Camera ch1"]) +
                         "_2_Dev_Cam_ab_" + today + "120002.png";
    ASSERT_TRUE(QFile::link(outside, link));
    Widget_FileManagement page(nullptr, tree.get());
    page.resize(1200, 800);
    page.show();
    page.work()->setConfirm([](const QString &) { return true; });
    clickTree(page, "Camera ch1");
    Widget_FileSearch *tab = page.pictureTab();
    ASSERT_EQ(searchAndWait(page, tab), sorted({kept, link}));
    QTest::mouseClick(tab->view(), Qt::LeftButton, Qt::NoModifier, tab->view()->tileRect(0).center());
    // Both tiles are selected, so one request mixes a file that can be deleted with one that is
    // refused.
    QTest::mouseClick(tab->view(), Qt::LeftButton, Qt::ControlModifier, tab->view()->tileRect(1).center());
    QSignalSpy done(page.work(), &FileManagementWork::removeFileFinished);
    page.deleteButton()->click();
    ASSERT_TRUE(done.wait(10000));
    // Only the file that was really deleted leaves the grid, so the grid keeps matching the
    // folder.
    EXPECT_EQ(tab->view()->allPictures(), QStringList{link});
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_EQ(lrtest::lastToastText(), "t3453");
}

// The save-as of a recording converts through its channel's device: a group
// removed on the device page after the recording tab searched it, or a
// device without its SDK object, fails with the conversion's text, instead
// of reaching into the removed group or reporting a file.
TEST_F(FilePageTest, ASaveAsWithoutItsChannelsDeviceFailsWithItsText)
{
    // The first case never logs in, so the device has no connection. The second logs in first, so
    // that only the missing group can make it fail. It also has to come last: the tree is not
    // rebuilt, and the camera's row is gone afterwards.
    struct Case {
        const char *name;
        bool loggedIn, groupRemoved;
    } cases[] = {
        {"device not connected", false, false},
        {"group removed", true, true},
    };
    const QString rec = recording(channels["Camera ch1"], 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Widget_FileManagement page(nullptr, tree.get());
        page.resize(1200, 800);
        page.show();
        page.tabs()->setCurrentIndex(1);
        clickTree(page, "Camera");
        Widget_FileSearch *tab = page.videoTab();
        // Searched while the group still exists, so the tab goes on listing a recording whose
        // channel then disappears from the tree.
        ASSERT_EQ(searchAndWait(page, tab), QStringList{rec});
        QTest::mouseClick(tab->view(), Qt::LeftButton, Qt::NoModifier, tab->view()->tileRect(0).center());
        // Looked up before the group is removed and not used after that.
        DeviceIteminfo *device = device_of_channel(tree->findChannelById(channels["Camera ch1"], 3));
        ASSERT_NE(device, nullptr);
        if (c.loggedIn) {
            device->login();
            ASSERT_NE(device->connection(), nullptr);
        }
        if (c.groupRemoved) {
            tree->removeGroupItem(cameraGroup);
            ASSERT_EQ(tree->findGroup(cameraGroup), nullptr);
        }
        const QString target = localDir.file(QString::fromLatin1(c.name).replace(' ', '_') + ".mp4");
        QTimer::singleShot(0, [=] {
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->selectFile(target);
            static_cast<QDialog *>(dlg)->accept();
        });
        // Any earlier text, such as that of the first case, would satisfy the wait below.
        lrtest::clearLastToast();
        page.saveAsButton()->click();
        ASSERT_TRUE(yd::test::waitUntil([&] { return !lrtest::lastToastText().isEmpty(); }, 10000));
        EXPECT_EQ(lrtest::lastToastText(), languageText(613));
        EXPECT_FALSE(page.work()->converting());
        // A failed conversion must leave no file under the chosen name.
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}
