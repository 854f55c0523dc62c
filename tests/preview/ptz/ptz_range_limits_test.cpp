// Range answers with numbers at the ends of the integer range: the speed
// slider and the 3D coordinate space of both PTZ panels, the PTZ window and
// the cell control bar must take them without wrapping around.

#include "ptz_fixture.h"
#include "ptzcontrolwidget.h"
#include "ptzcontrolwidgetver2.h"
#include "videocontrolbarmanager.h"
#include "ydptzwindow.h"

#include <QSlider>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

struct RangeLimits : ::testing::Test {
    static void SetUpTestSuite() { ptztest::loadTexts(); }
    void SetUp() override { YdPreviewEnv::install(&previewEnv); }
    void TearDown() override { YdPreviewEnv::install(nullptr); }
    previewtest::TestPreviewEnv previewEnv;
    ptztest::RecordingPtzEnv env;
};

struct SpeedCase {
    int min, max;
    int start; // the middle of the part of the range the commands carry (0-100)
};
const SpeedCase kSpeedCases[] = {
    {1, 100, 50}, {1, kMax, 50}, {kMax - 1, kMax, 100}, {kMin, kMax, 50}, {kMin, kMin + 2, 0}};

TEST_F(RangeLimits, SpeedSliderStartsMidwayWithinTheCommandSpeedsOnExtremeRanges)
{
    for (const SpeedCase &c : kSpeedCases) {
        const QJsonObject speed{{"speed", QJsonObject{{"min", c.min}, {"max", c.max}}}};
        PTZControlWidget first;
        first.applyPtzRange(speed);
        EXPECT_EQ(first.speedSlider()->value(), c.start) << "first panel " << c.min << ".." << c.max;
        PTZControlWidgetVer2 second;
        second.applyRange(speed, nullptr);
        EXPECT_EQ(second.speedSlider()->value(), c.start) << "second panel " << c.min << ".." << c.max;
    }
}

struct ExtentCase {
    int min, max;
    int extent;
};
// The width of a range that does not fit an int is the largest int (or the
// smallest, for a reversed one) rather than a wrapped-around number.
const ExtentCase kExtentCases[] = {
    {0, 8192, 8192}, {100, 50, -50}, {-1, kMax, kMax}, {kMin, kMax, kMax}, {kMax, kMin, kMin}, {kMin, 0, kMax},
};

TEST_F(RangeLimits, ThreeDCoordinateSpaceSaturatesInsteadOfWrapping)
{
    for (const ExtentCase &c : kExtentCases) {
        const QJsonObject range{{"min", c.min}, {"max", c.max}};
        const QJsonObject data{{"x1", range}, {"y1", range}};
        const QJsonObject reply{{"result", "success"}, {"data", data}};
        YdPtzWindow window;
        window.apply3DExtents(reply);
        EXPECT_EQ(window.xExtent(), c.extent) << "window " << c.min << ".." << c.max;
        EXPECT_EQ(window.yExtent(), c.extent);
        PTZControlWidgetVer2 panel;
        panel.applyRange(data, nullptr);
        EXPECT_EQ(panel.xExtent(), c.extent) << "second panel " << c.min << ".." << c.max;
        VideoControlBarManager bar(nullptr);
        bar.apply3DExtents(reply);
        EXPECT_EQ(bar.xExtent(), c.extent) << "control bar " << c.min << ".." << c.max;
    }
}

} // namespace
