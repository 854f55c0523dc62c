// A live cell opens the channel settings panel in a modal frame.
#include "chanset_fixture.h"

#include "dialog_base.h"
#include "language_text.h"
#include "previewvideo.h"
#include "previewvideosettingdialog.h"

#include "yddevthread.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <future>

using namespace chansettest;

namespace {

class CellDialog : public ChansetSim {};

TEST_F(CellDialog, OpensTheCellsChannelAndDeletesThePanelAfterwards)
{
    ASSERT_TRUE(startDevice(0));
    PreviewVideo cell;
    cell.setChannel(channel(0));
    ASSERT_EQ(cell.device(), device.get());
    QPointer<PreviewVideoSetting> seen;
    QString title;
    QTimer::singleShot(0, [&] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        ASSERT_NE(frame, nullptr);
        seen = frame->findChild<PreviewVideoSetting *>();
        ASSERT_NE(seen, nullptr);
        title = frame->windowTitle();
        EXPECT_EQ(seen->road(), PreviewVideoSetting::Road::DeviceApi);
        EXPECT_NE(seen->pictureSession(), nullptr);
        frame->reject();
    });
    openChannelSettings(&cell);
    EXPECT_TRUE(seen.isNull()) << "the panel goes with its frame";
    EXPECT_EQ(title, languageText(308));

    // A cell without a device opens nothing.
    PreviewVideo empty;
    openChannelSettings(&empty);
}

// The cell's sound, on before the frame, is on after it: also when it was
// switched off meanwhile, and when the device went away and came back while
// the frame was up, so that the stream is still reopening when it closes.
TEST_F(CellDialog, SoundIsOnAgainAfterTheFrame)
{
    ASSERT_TRUE(startDevice(0));
    PreviewVideo cell;
    cell.resize(320, 240);
    cell.setChannel(channel(0));
    cell.show();
    cell.openPreview();
    ASSERT_TRUE(yd::test::waitUntil([&] { return cell.session() != nullptr; }, 20000));
    cell.openSound();
    ASSERT_TRUE(cell.soundOn());

    auto whileUp = [&](std::function<void()> meanwhile) {
        QTimer::singleShot(0, [&, meanwhile] {
            auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            ASSERT_NE(frame, nullptr);
            meanwhile();
            frame->reject();
        });
        openChannelSettings(&cell);
    };
    whileUp([&] { cell.closeSound(); });
    EXPECT_TRUE(cell.soundOn());
    EXPECT_TRUE(cell.audioActive());

    // The device worker holds the reopen back until the frame has closed.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    whileUp([&] {
        ASSERT_TRUE(env.devThread());
        env.devThread()->postWork([released](QSharedPointer<ydconRef>) {
            released.wait();
            return 0;
        });
        cell.videoLostForVideoScreen(true);
        cell.videoLostForVideoScreen(false);
    });
    EXPECT_TRUE(cell.isOpenPending());
    EXPECT_FALSE(cell.soundOn());
    release.set_value();
    ASSERT_TRUE(yd::test::waitUntil([&] { return cell.session() != nullptr; }, 20000));
    EXPECT_TRUE(cell.soundOn());
    EXPECT_TRUE(cell.audioActive());
}

} // namespace
