// The live page's control bar against a simulated device: the all-channels
// stream button and the sound switch following the selected cell.
#include "preview_fixture.h"

#include "language_text.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydpreview.h"
#include "ydvideoscreen.h"
#include "ydclientsvgpushbtn.h"
#include "ydvolumewidget.h"

#include <QSlider>

#include <QJsonArray>
#include <QTest>
#include <QToolButton>

using namespace previewtest;
using yd::test::waitUntil;

namespace {

class ControlBar : public LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        // A device with sound (bit 9 of its user rights word).
        ASSERT_TRUE(startDevice(4, QJsonObject{{"device_info", QJsonObject{{"UserSetRight", 512}}}}));
        page = std::make_unique<YdPreview>();
        page->resize(1024, 700);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->wall()->openChannels(channels());
        ASSERT_TRUE(waitUntil([&] {
            for (PreviewVideoFrame *c : page->wall()->cells())
                if (c->channel() && !c->video()->session())
                    return false;
            return true;
        }));
    }
    void TearDown() override
    {
        page.reset();
        LiveSim::TearDown();
    }
    QToolButton *bar(const char *name) const { return page->findChild<QToolButton *>(name); }
    std::unique_ptr<YdPreview> page;
};

TEST_F(ControlBar, StreamButtonSwitchesEveryPlayingCellAndRemembersTheChoice)
{
    ASSERT_EQ(page->currentAllStreamType(), 1) << "sub stream by default";
    for (PreviewVideoFrame *c : page->wall()->cells())
        if (c->channel()) {
            EXPECT_EQ(c->video()->streamType(), 1);
        }
    QTest::mouseClick(bar("m_pBtnSdHd"), Qt::LeftButton);
    EXPECT_EQ(page->currentAllStreamType(), 0);
    EXPECT_EQ(env.settings.value("gen/liveDefaultStream").toInt(), 0);
    for (PreviewVideoFrame *c : page->wall()->cells())
        if (c->channel()) {
            EXPECT_EQ(c->video()->streamType(), 0);
        }
    EXPECT_TRUE(env.sawToast(languageText(2955)));
    ASSERT_TRUE(waitUntil([&] {
        int main = 0;
        for (const QJsonValue &r : sim.command("sdk", "stats").value("stream_requests").toArray())
            main += r.toObject().value("stream").toInt() == 0;
        return main == 4;
    })) << "the device was asked for four main streams";
    // A busy computer refuses the main stream: the cells stay on the sub
    // stream and the refusal is shown.
    QTest::mouseClick(bar("m_pBtnSdHd"), Qt::LeftButton);
    env.cpu = 99;
    env.toasts.clear();
    QTest::mouseClick(bar("m_pBtnSdHd"), Qt::LeftButton);
    EXPECT_TRUE(env.sawToast(languageText(2956) + languageText(2952)));
    for (PreviewVideoFrame *c : page->wall()->cells())
        if (c->channel()) {
            EXPECT_EQ(c->video()->streamType(), 1);
        }
}

TEST_F(ControlBar, SoundFollowsTheSelectedCell)
{
    page->switchScreenLayout(4); // nine windows, five of them empty
    PreviewVideoFrame *a = page->wall()->cells().at(0);
    PreviewVideoFrame *b = page->wall()->cells().at(1);
    QTest::mouseClick(a, Qt::LeftButton);
    ASSERT_EQ(page->wall()->selectedCell(), a);
    ASSERT_TRUE(bar("m_pBtnVolume")->isEnabled());
    // The button opens the sound pop-up right above it; its switch turns
    // the selected cell's sound on.
    YdVolumeWidget *popup = page->volumePopup();
    QTest::mouseClick(bar("m_pBtnVolume"), Qt::LeftButton);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->geometry().bottom() + 1, bar("m_pBtnVolume")->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_FALSE(a->video()->soundOn());
    QTest::mouseClick(popup->soundButton(), Qt::LeftButton);
    EXPECT_TRUE(a->video()->soundOn());
    popup->slider()->setValue(60);
    EXPECT_EQ(a->video()->volume(), 60);
    // Closed away from its button, the next click opens it again.
    popup->close();
    EXPECT_FALSE(popup->isVisible());
    QTest::mouseClick(bar("m_pBtnVolume"), Qt::LeftButton);
    EXPECT_TRUE(popup->isVisible());
    popup->close();
    // Selecting another cell takes the sound along.
    QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_EQ(page->wall()->selectedCell(), b);
    EXPECT_FALSE(a->video()->soundOn());
    EXPECT_TRUE(b->video()->soundOn());
    // Leaving the tab closes it, coming back opens it again.
    page->setSoundSuspended(true);
    EXPECT_FALSE(b->video()->soundOn());
    page->setSoundSuspended(false);
    EXPECT_TRUE(b->video()->soundOn());
    // An empty cell: no sound button.
    QTest::mouseClick(page->wall()->cells().at(5), Qt::LeftButton);
    EXPECT_FALSE(bar("m_pBtnVolume")->isEnabled());
}

TEST_F(ControlBar, WithAlarmPicturesOffCellsTakeNoDrawCallback)
{
    bar("m_peasyMode")->click();
    EXPECT_TRUE(page->wall()->alarmPicturesOff());
    // A cell opened now plays without the per-frame overlay callback.
    PreviewVideoFrame *cell = page->wall()->cells().at(0);
    cell->stopPreview(true);
    cell->setChannel(channel(0), true, true);
    ASSERT_TRUE(waitUntil([&] { return cell->video()->session() && cell->video()->statusText() == "render picture"; }));
    EXPECT_EQ(cell->video()->drawnFrames(), 0);
    bar("m_peasyMode")->click();
    EXPECT_FALSE(page->wall()->alarmPicturesOff());
}

} // namespace
