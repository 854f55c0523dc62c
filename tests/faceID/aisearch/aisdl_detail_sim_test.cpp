// The event download's found records against the simulated recorder: each
// task carries the detail block of its channel's first file as bytes of its
// own, and the device layer's copies of the records go back whether the
// dialog hands its tasks on or is closed while its searches are out.

#include "../../playback/playback_fixture.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackcontrolsenv.h"
#include "playbackrecords.h"
#include "widget_dialogbase.h"
#include "widget_playback.h"
#include "wrapper_api.h"
#include "ydbackupfacerecordwidget.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"
#include "ydplayvideobackupwidget.h"

#include <QJsonArray>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using yd::test::waitUntil;

namespace {

// Runs ahead of the tests. The spy can keep the result argument of doneRequest only if its type is
// registered.
const bool kAisDlDetailZone = [] {
    qputenv("TZ", "Asia/Tehran");
    tzset();
    qRegisterMetaType<ResultType>("ResultType");
    return true;
}();

// A test calls start() once and then open() for each dialog. The fixture owns page, dialog and
// spy, while the dialog gets only a plain pointer to the device, so it has to go before the device
// does.
class EventDetailSim : public playbacktest::PlaybackSim {
protected:
    // Not run by the framework: each test calls it inside ASSERT_TRUE, so a recorder that fails to
    // start ends the test before anything uses it.
    bool start()
    {
        static const bool loaded = [] {
            loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
            return true;
        }();
        (void)loaded;
        pbEnv.folder = dir.path();
        QJsonObject extra;
        // One file of ten minutes for each channel, 600 * 50000 = 30000000 bytes. The event times
        // of the tests, 10:02 and 10:06, fall inside it.
        extra["records"] = QJsonArray{
            QJsonObject{{"channel", 0}, {"begin", "2026-12-01 10:00:00"}, {"end", "2026-12-01 10:10:00"}, {"type", 1},
                        {"size", 600 * 50000}},
            QJsonObject{{"channel", 1}, {"begin", "2026-12-01 10:00:00"}, {"end", "2026-12-01 10:10:00"}, {"type", 1},
                        {"size", 600 * 50000}}};
        if (!startDevice(2, extra))
            return false;
        // Both channels belong to the same recorder, so each leads to the one device.
        pbEnv.deviceFor[channel(0)] = device.get();
        pbEnv.deviceFor[channel(1)] = device.get();
        buildTree();
        ydPlayVideoBackupWidget::install();
        Widget_Playback::hooks().tree = [this] { return tree.get(); };
        page = std::make_unique<Widget_Playback>();
        page->resize(1273, 832);
        page->show();
        // Hands out the page without giving it away; the fixture still owns it, which is why
        // TearDown takes this hook back.
        YdBackupFaceRecordWidget::Hooks::get().openPlaybackPage = [this]() -> QWidget * { return page.get(); };
        return true;
    }
    void TearDown() override
    {
        // The order matters: first the hook that hands out the page, then the dialog that may use
        // page and device, then the page, and last the base class with the simulated recorder.
        YdBackupFaceRecordWidget::Hooks::get().openPlaybackPage = nullptr;
        dialog.reset();
        page.reset();
        PlaybackSim::TearDown();
    }
    QJsonObject item(int chn, qint64 at)
    {
        // An event of two seconds. JSON numbers are doubles, which hold whole seconds of this size
        // exactly.
        return QJsonObject{{"Chn", chn}, {"StrChn", channel(chn)->name()}, {"StartTime", double(at)},
                           {"EndTime", double(at + 2)}};
    }
    void open(const QList<QJsonObject> &items)
    {
        dialog = std::make_unique<YdBackupFaceRecordWidget>(items, device.get());
        dialog->show();
        // The spy is renewed for each dialog and set before Ok is clicked, so it counts from zero
        // and misses no result.
        done = std::make_unique<QSignalSpy>(dialog.get(), &Widget_DialogBase::doneRequest);
        dialog->folderBox()->insertItem(0, dir.path());
        dialog->folderBox()->setCurrentIndex(0);
        dialog->formatButton(2)->setChecked(true);
        // Folder and format must be set by now, because this click starts the searches. They are
        // still running when open() returns.
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    }
    static qint64 epoch(const char *text)
    {
        return YdBackupFaceRecordWidget::wallClock(QLatin1String(text)).toSecsSinceEpoch();
    }

    std::unique_ptr<Widget_Playback> page;
    std::unique_ptr<YdBackupFaceRecordWidget> dialog;
    std::unique_ptr<QSignalSpy> done;
};

TEST_F(EventDetailSim, TasksCarryTheRecordsDetailBytesAndEveryCopyGoesBack)
{
    ASSERT_TRUE(start());
    // The counts are compared with this starting value and not with zero, so copies held before
    // the dialogs do not matter.
    const size_t before = wrapper_record_copy_count();
    const qint64 a = epoch("2026-12-01 10:02:00"), b = epoch("2026-12-01 10:06:00");
    // The second round is measured against the same starting value, so a copy left over by the
    // first would still show.
    for (int round = 0; round < 2; ++round) {
        open({item(0, a), item(1, b)});
        ASSERT_TRUE(waitUntil([&] { return done->count() > 0; }, 30000)) << round;
        ASSERT_EQ(done->first().at(0).toInt(), 1) << round;
        // A reference into the dialog, valid only until the reset at the end of the round.
        const QList<RecordBackupTask> &tasks = dialog->handedTasks();
        ASSERT_EQ(tasks.size(), 2) << round;
        for (const RecordBackupTask &t : tasks) {
            const int block = playbackrecords::detailBlockSize(t.unionFlag);
            // With a block size of 0 an empty descriptor would pass the size check below, so the
            // size is proved first.
            ASSERT_GT(block, 0) << round << ": the recorder's files come with a detail block";
            EXPECT_EQ(t.descriptor.size(), block) << round << " channel " << t.channelNumber;
            // If the count of zero bytes equals the block size, the block has the right length but
            // nothing was copied into it.
            EXPECT_NE(t.descriptor.count('\0'), block)
                << round << " channel " << t.channelNumber << ": the record's own bytes, not an empty block";
        }
        // Checked while the dialog is still alive, so the copies must have gone back with the
        // searches and not only when the dialog is destroyed.
        EXPECT_EQ(wrapper_record_copy_count(), before) << round << ": the copies went back as the records came";
        dialog.reset();
    }
}

TEST_F(EventDetailSim, ADialogClosedWhileSearchingLeavesNoCopyBehind)
{
    ASSERT_TRUE(start());
    const size_t before = wrapper_record_copy_count();
    const qint64 a = epoch("2026-12-01 10:02:00");
    struct Case {
        const char *how;
        bool cancel; // the cancel button, or the dialog simply destroyed
    };
    const Case cases[] = {{"cancelled", true}, {"destroyed", false}};
    for (const Case &c : cases) {
        open({item(0, a), item(1, a)});
        // Two items on two channels make two searches. Read right after Ok, before any waiting
        // lets the answers in, so the dialog really is closed in the middle of them.
        EXPECT_EQ(dialog->openSearches(), 2) << c.how;
        if (c.cancel) {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            ASSERT_EQ(done->count(), 1) << c.how;
            // Cancelling ends this dialog with 0 and hands on no task.
            EXPECT_EQ(done->first().at(0).toInt(), 0) << c.how;
            EXPECT_TRUE(dialog->handedTasks().isEmpty()) << c.how;
        }
        // In the second case this is the only ending: the dialog goes with its searches open and
        // without a result.
        dialog.reset();
        // The recorder's answers still on their way find no dialog.
        QTest::qWait(1500);
        // The count is polled, since the last copies may go back only after the pause. Without
        // that pause it could match too early, before the late answers had arrived.
        EXPECT_TRUE(waitUntil([&] { return wrapper_record_copy_count() == before; }, 10000))
            << c.how << ": " << wrapper_record_copy_count() << " copies, " << before << " before";
    }
    // The device still searches and downloads afterwards.
    open({item(0, a)});
    // One more full run on the same device shows that the abandoned searches did not block it: a
    // single item gives a single task.
    ASSERT_TRUE(waitUntil([&] { return done->count() > 0; }, 30000));
    EXPECT_EQ(done->first().at(0).toInt(), 1);
    EXPECT_EQ(dialog->handedTasks().size(), 1);
}

} // namespace
