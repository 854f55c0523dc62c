// A live cell opens the channel settings panel in a modal frame.
#include "chanset_fixture.h"

#include "dialog_base.h"
#include "language_text.h"
#include "previewvideo.h"
#include "previewvideosettingdialog.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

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

} // namespace
