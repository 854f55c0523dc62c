// The direction pad: which zone a press falls in, what it emits, which cell
// of the sprite it shows, and the centre flag kept per steered camera.

#include "ptzpushbutton.h"

#include "ptz_fixture.h"
#include "test_support.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct PadFixture : ::testing::Test {
    void SetUp() override
    {
        // A 720 x 288 sprite of ten 144-pixel cells, as the panels give it.
        QImage sprite(720, 288, QImage::Format_ARGB32);
        sprite.fill(Qt::gray);
        path = dir.file("disc.png");
        ASSERT_TRUE(sprite.save(path));
        pad.setFixedSize(144, 144);
        pad.setDiscImage(path, 144);
        pad.show();
    }
    yd::test::TempDir dir;
    QString path;
    PTZPushButton pad;
};

TEST_F(PadFixture, PressPositionsGiveZonesAndCells)
{
    struct Case {
        QPoint at;
        int zone; // 0: no zone
    } cases[] = {
        {{72, 72}, 5},   {{72, 60}, 5},  {{72, 40}, 0},  {{72, 10}, 1},  {{140, 72}, 3},
        {{72, 143}, 6},  {{1, 1}, 0},    {{120, 24}, 2}, {{24, 24}, 9},  {{24, 120}, 7},
        {{120, 120}, 4}, {{4, 72}, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        QSignalSpy spy(&pad, &PTZPushButton::posPtzCurise);
        QTest::mousePress(&pad, Qt::LeftButton, {}, c.at);
        if (c.zone == 0) {
            EXPECT_EQ(spy.count(), 0);
            EXPECT_EQ(pad.shownCell(), 0);
        } else {
            ASSERT_EQ(spy.count(), 1);
            EXPECT_EQ(spy.at(0).at(0).toInt(), c.zone);
            EXPECT_EQ(spy.at(0).at(2).toString(), PTZPushButton::commandOf(c.zone));
            EXPECT_EQ(pad.shownCell(), c.zone);
            EXPECT_TRUE(pad.styleSheet().contains(pad.cells().at(c.zone)));
        }
        QTest::mouseRelease(&pad, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(pad.shownCell(), 0);
    }
}

TEST_F(PadFixture, DirectionReleaseStopsThePressedZoneWhereverItFalls)
{
    // Let go on the zone itself, off the disc, in the dead band between the
    // centre and the ring, and over another direction: the stop is always
    // the pressed zone's and the disc goes back to idle.
    const QPoint releases[] = {{120, 24}, {1, 1}, {72, 40}, {140, 72}};
    for (const QPoint &at : releases) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        QSignalSpy spy(&pad, &PTZPushButton::posPtzCurise);
        QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(120, 24));
        QTest::mouseRelease(&pad, Qt::LeftButton, {}, at);
        ASSERT_EQ(spy.count(), 2);
        EXPECT_TRUE(spy.at(0).at(1).toBool());
        EXPECT_EQ(spy.at(1).at(0).toInt(), 2);
        EXPECT_FALSE(spy.at(1).at(1).toBool());
        EXPECT_EQ(spy.at(1).at(2).toString(), QStringLiteral("Ptz_Cmd_UpRight"));
        EXPECT_EQ(pad.shownCell(), 0);
    }
    // A release without a press on a zone sends nothing.
    QSignalSpy spy(&pad, &PTZPushButton::posPtzCurise);
    QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(&pad, Qt::LeftButton, {}, QPoint(120, 24));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(PadFixture, CentrePressesAlternateAndDirectionClicksKeepParity)
{
    QSignalSpy spy(&pad, &PTZPushButton::posPtzCurise);
    const bool first = pad.centreToggle();
    QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(72, 72));
    QTest::mouseRelease(&pad, Qt::LeftButton, {}, QPoint(72, 72)); // emits nothing
    QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(140, 72));
    QTest::mouseRelease(&pad, Qt::LeftButton, {}, QPoint(140, 72));
    QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(72, 72));
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy.at(0).at(1).toBool(), first);
    EXPECT_EQ(spy.at(3).at(1).toBool(), !first);
    EXPECT_EQ(spy.at(3).at(0).toInt(), 5);
}

// The centre press starts, then stops, the auto scan of the camera the pad
// steers: another camera's first press is a start, whichever pad (window)
// pressed before, and a camera steered again goes on from its own state.
TEST_F(PadFixture, CentreFlagBelongsToTheSteeredCamera)
{
    PTZPushButton other;
    other.setFixedSize(144, 144);
    other.setDiscImage(path, 144);
    other.show();
    constexpr quint64 camA = 0x51A0001, camB = 0x51A0002;
    struct Step {
        PTZPushButton *pad;
        quint64 camera;
        bool start;
    };
    const Step steps[] = {{&pad, camA, true},  {&pad, camB, true},    {&pad, camA, false},
                          {&other, camA, true}, {&other, camB, false}, {&pad, camB, true}};
    int i = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(i++);
        s.pad->setSteeredKey(s.camera);
        QSignalSpy spy(s.pad, &PTZPushButton::posPtzCurise);
        // A direction click in between leaves the flag alone.
        QTest::mousePress(s.pad, Qt::LeftButton, {}, QPoint(140, 72));
        QTest::mouseRelease(s.pad, Qt::LeftButton, {}, QPoint(140, 72));
        QTest::mousePress(s.pad, Qt::LeftButton, {}, QPoint(72, 72));
        QTest::mouseRelease(s.pad, Qt::LeftButton, {}, QPoint(72, 72));
        ASSERT_EQ(spy.count(), 3);
        EXPECT_EQ(spy.at(2).at(0).toInt(), 5);
        EXPECT_EQ(spy.at(2).at(1).toBool(), s.start);
    }
}

TEST_F(PadFixture, CellsFollowThePicture)
{
    const QStringList first = pad.cells();
    ASSERT_EQ(first.size(), 10);
    EXPECT_EQ(first.at(0), QStringLiteral("0 576 144 0"));
    EXPECT_EQ(first.at(6), QStringLiteral("144 432 0 144"));
    pad.setDiscImage(path, 144);
    EXPECT_EQ(pad.cells(), first);

    QImage small(288, 144, QImage::Format_ARGB32);
    small.fill(Qt::gray);
    const QString other = dir.file("small.png");
    ASSERT_TRUE(small.save(other));
    pad.setDiscImage(other, 144);
    EXPECT_EQ(pad.cells(), (QStringList{"0 144 0 0", "0 0 0 144"}));
}

} // namespace
