// The alarm pop-up against a simulated device: the live list's pop-up shows
// the alarm channel's live video in the window, and the picture moves.
#include "alarmpopuphost.h"
#include "alarm_tablemodel.h"
#include "preview_fixture.h"
#include "previewvideo.h"
#include "ydemapvideoscreen.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using previewtest::LiveSim;

class AlarmPopupLive : public LiveSim {};

TEST_F(AlarmPopupLive, ThePopupShowsTheAlarmChannelsMovingVideo)
{
    ASSERT_TRUE(startDevice(2));
    AlarmPopupHost host;
    AlarmListHooks hooks;
    host.install(hooks);
    AlarmCacheEntry e;
    e.kind = 1;
    e.channel = 1;
    e.state = 1;
    e.time = QDateTime::currentDateTime();
    alarm_modelitem row(device.get(), e, channel(1));
    hooks.showPopup(channel(1), &row, {});
    ASSERT_TRUE(host.dialog()->isVisible());
    PreviewVideoFrameForEmap *frame = host.window()->previewFrame();
    ASSERT_EQ(frame->channel(), channel(1));
    PreviewVideo *v = frame->video();
    ASSERT_TRUE(yd::test::waitUntil([&] { return v->session() != nullptr; }, 20000));
    const QImage first = v->grab().toImage();
    EXPECT_TRUE(yd::test::waitUntil([&] { return v->grab().toImage() != first; }, 15000)) << "the picture moves";

    const QString shots = yd::test::binDir() + QStringLiteral("/../screenshots/alarm");
    QDir().mkpath(shots);
    host.dialog()->grab().save(shots + QStringLiteral("/alarm_popup_live.png"));

    // The exit button ends the live video.
    host.window()->onExitClicked();
    EXPECT_EQ(frame->channel(), nullptr);
    EXPECT_FALSE(host.dialog()->isVisible());
}

} // namespace
