// The signage screen: its colours by the counts, the slide show in name
// order with the loading picture, where pictures are drawn with and without
// their aspect ratio, and the keys and clicks that leave full screen.
#include "bounded_picture.h"
#include "crafted_png.h"
#include "language_text.h"
#include "test_support.h"
#include "ydsceneadvertising.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

void loadTexts()
{
    static const bool loaded = [] {
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        return true;
    }();
    (void)loaded;
}

QString screenshotDir()
{
    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    return dir;
}

// The base64 text of a JPEG file of one colour, as the recorder sends it.
QByteArray picture(const QColor &c, int w = 64, int h = 48)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG", 95);
    return bytes.toBase64();
}

bool closeTo(const QColor &a, const QColor &b, int t = 12)
{
    return std::abs(a.red() - b.red()) <= t && std::abs(a.green() - b.green()) <= t &&
           std::abs(a.blue() - b.blue()) <= t;
}

// The screen with its event filter within reach.
struct Signage : ydSceneAdvertising {
    using ydSceneAdvertising::eventFilter;
};

class SignageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadTexts(); }
    static displayNumbar counts(int available, int enter, int type)
    {
        displayNumbar n;
        n.AvailableCnt = available;
        n.EnterCnt = enter;
        n.ExitCnt = enter / 2;
        n.StayCnt = enter - enter / 2;
        n.ObjType = type;
        return n;
    }
};

TEST_F(SignageTest, ColoursFollowTheRoomLeftAndTheObjectType)
{
    using S = ydSceneAdvertising::State;
    const struct {
        int available, enter, type;
        S state;
    } cases[] = {
        {5, 3, 1, S::GreenPerson}, {0, 3, 1, S::RedPerson},   {0, 3, 0, S::RedPerson},
        {4, 2, 2, S::GreenVehicle}, {0, 2, 2, S::RedVehicle}, {-1, 2, 2, S::RedVehicle},
        // More inside than the place holds is full, not room.
        {-3, 3, 1, S::RedPerson},
        // Nobody entered yet: green whatever the room left, since the
        // all-zero record of a silent recorder must not say "full".
        {0, 0, 2, S::GreenVehicle}, {0, 0, 1, S::GreenPerson}, {0, 0, 0, S::GreenPerson}, {3, 0, 1, S::GreenPerson},
        {0, 0, 7, S::GreenPerson},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.available * 100 + c.enter * 10 + c.type);
        ydSceneAdvertising s;
        s.setCounts(counts(c.available, c.enter, c.type));
        EXPECT_EQ(s.state(), c.state);
        const auto &f = s.form();
        EXPECT_EQ(f.m_pIntAvailable_2->text(), QString::number(c.available));
        EXPECT_EQ(f.m_pIntEnter_2->text(), QString::number(c.enter));
        EXPECT_EQ(f.m_pIntExit_2->text(), QString::number(c.enter / 2));
        EXPECT_EQ(f.m_pIntStay_2->text(), QString::number(c.enter - c.enter / 2));
        const bool red = c.state == S::RedPerson || c.state == S::RedVehicle;
        EXPECT_EQ(f.m_pLabAvailable_2->styleSheet(), red ? "color:#ff5c5c;" : "color:#2eb872;");
        EXPECT_EQ(f.m_pIntAvailable_2->styleSheet(), red ? "font-size: 25px;color:#ff5c5c;" : "font-size: 25px;color:#2eb872;");
        EXPECT_EQ(f.m_pLabPlease_2->text(), languageText(red ? 1516 : 1515));
        EXPECT_FALSE(f.m_pLabPlease_2->text().isEmpty());
    }
}

TEST_F(SignageTest, UnknownObjectTypeUpdatesTheNumbersAndKeepsTheState)
{
    // The counter panel keeps its state for a kind it does not know; the
    // screen beside it must not say something else.
    using S = ydSceneAdvertising::State;
    const struct {
        const char *name;
        displayNumbar before;
        S state;
    } cases[] = {
        {"green person kept", counts(5, 3, 1), S::GreenPerson},
        {"red vehicle kept", counts(0, 4, 2), S::RedVehicle},
        {"green vehicle kept", counts(3, 4, 2), S::GreenVehicle},
        {"red person kept", counts(0, 2, 0), S::RedPerson},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ydSceneAdvertising s;
        s.setCounts(c.before);
        ASSERT_EQ(s.state(), c.state);
        const QString style = s.form().m_pLabAvailable_2->styleSheet();
        const QString prompt = s.form().m_pLabPlease_2->text();
        for (const displayNumbar &next : {counts(0, 6, 7), counts(9, 6, 3), counts(0, 1, -1)}) {
            s.setCounts(next);
            EXPECT_EQ(s.state(), c.state);
            EXPECT_EQ(s.form().m_pIntAvailable_2->text(), QString::number(next.AvailableCnt));
            EXPECT_EQ(s.form().m_pIntEnter_2->text(), QString::number(next.EnterCnt));
            EXPECT_EQ(s.form().m_pLabAvailable_2->styleSheet(), style);
            EXPECT_EQ(s.form().m_pLabPlease_2->text(), prompt);
        }
    }
}

TEST_F(SignageTest, SlideShowStepsThroughThePicturesInNameOrder)
{
    ydSceneAdvertising s;
    const QMap<QString, QByteArray> images{{"b.jpg", picture(Qt::red)}, {"a.jpg", picture(Qt::green)},
                                           {"c.jpg", picture(Qt::blue)}};
    s.setImageMap(images);
    s.setImageConfig(false, 0);
    s.setSlideShow(true);
    EXPECT_FALSE(s.slideTimer()->isActive()); // no interval, no show

    s.setImageConfig(true, 4);
    EXPECT_EQ(s.interval(), 4000);
    s.setSlideShow(true);
    EXPECT_TRUE(s.slideTimer()->isActive());
    EXPECT_EQ(s.slideTimer()->interval(), 4000);
    QStringList shown{s.currentName()};
    for (int i = 0; i < 4; ++i) {
        s.setNextImage();
        shown << s.currentName();
        EXPECT_EQ(s.currentImage(), images.value(s.currentName()));
    }
    EXPECT_EQ(shown, QStringList({"a.jpg", "b.jpg", "c.jpg", "a.jpg", "b.jpg"}));

    // New pictures while showing: the one on show stays until the next
    // step, which goes to the entry after the new first one.
    const QByteArray before = s.currentImage();
    s.setImageMap({{"x.jpg", picture(Qt::yellow)}, {"y.jpg", picture(Qt::cyan)}});
    EXPECT_EQ(s.currentImage(), before);
    EXPECT_TRUE(s.slideTimer()->isActive());
    s.setNextImage();
    EXPECT_EQ(s.currentName(), "y.jpg");

    // One picture stays on show.
    s.setImageMap({{"only.jpg", picture(Qt::magenta)}});
    for (int i = 0; i < 3; ++i) {
        s.setNextImage();
        EXPECT_EQ(s.currentName(), "only.jpg");
    }
    s.setSlideShow(false);
    EXPECT_FALSE(s.slideTimer()->isActive());
}

TEST_F(SignageTest, WithoutPicturesTheLoadingPictureWaitsAndStepsChangeNothing)
{
    ydSceneAdvertising s;
    s.setImageConfig(false, 2);
    s.setImageMap({{"a.jpg", picture(Qt::red)}});
    s.setSlideShow(true);
    const QByteArray advert = s.currentImage();
    s.setImageMap({});
    EXPECT_TRUE(s.loading());
    EXPECT_EQ(s.imageMap().keys(), QStringList{"Loading"});
    // The built-in picture is there to be shown, as BMP file bytes.
    const QByteArray loadingBytes = s.imageMap().value("Loading");
    EXPECT_TRUE(loadingBytes.startsWith("BM"));
    EXPECT_FALSE(QImage::fromData(loadingBytes).isNull());
    s.setNextImage();
    // The advert's text is not shown as the loading picture.
    EXPECT_EQ(s.currentImage(), advert);
    s.resize(860, 555);
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    const QImage img = s.grab().toImage();
    EXPECT_FALSE(closeTo(img.pixelColor(100, 200), Qt::red));
    s.setSlideShow(true);
    EXPECT_EQ(s.currentImage(), s.imageMap().value("Loading"));
}

TEST_F(SignageTest, PicturesFitTheAreaByTheirRatioWhenAsked)
{
    const QSize area(600, 500);
    const struct {
        QSize picture;
        bool keep;
        QRect at;
    } cases[] = {
        {{640, 480}, false, QRect(0, 0, 600, 500)},
        {{640, 320}, true, QRect(0, 100, 600, 300)},
        // Square: fitted to the height, centred, wider than the area when it must be.
        {{100, 100}, true, QRect(50, 0, 500, 500)},
        {{300, 600}, true, QRect(175, 0, 250, 500)},
        // Landscape too tall at full width: fitted to the height.
        {{500, 480}, true, QRect(40, 0, 520, 500)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.picture.width() * 1000 + c.picture.height());
        EXPECT_EQ(ydSceneAdvertising::pictureRect(area, c.picture, c.keep), c.at);
    }
    EXPECT_EQ(ydSceneAdvertising::pictureRect(QSize(400, 300), QSize(100, 100), true), QRect(50, 0, 300, 300));
    EXPECT_EQ(ydSceneAdvertising::pictureRect(QSize(200, 300), QSize(100, 100), true), QRect(-50, 0, 300, 300));
}

TEST_F(SignageTest, ShowsThePictureBesideTheCounts)
{
    ydSceneAdvertising s;
    s.resize(860, 555);
    s.setImageMap({{"a.jpg", picture(QColor(200, 40, 40), 320, 160)}});
    s.setImageConfig(true, 3);
    s.setCounts(counts(0, 12, 1));
    s.setSlideShow(true);
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    const QImage img = s.grab().toImage();
    s.grab().save(QDir(screenshotDir()).filePath("crowd_signage.png"));
    const QRect at = ydSceneAdvertising::pictureRect(s.form().m_pWidImage->size(), QSize(320, 160), true);
    EXPECT_TRUE(closeTo(img.pixelColor(at.center()), QColor(200, 40, 40)));
    // Above the letter-boxed picture: the screen's own background.
    ASSERT_GT(at.top(), 4);
    EXPECT_TRUE(closeTo(img.pixelColor(at.center().x(), at.top() - 3), QColor(214, 226, 236), 2));
    EXPECT_EQ(s.form().m_pIntEnter_2->text(), "12");
    EXPECT_TRUE(s.form().m_pLabCh_2->isHidden());
    s.setCountTexts("1", "2", "3", "4", "Gate");
    EXPECT_EQ(s.form().m_pLabCh_2->text(), "Gate");
    EXPECT_EQ(s.form().m_pLabCh_2->pos(), QPoint(0, 0));
    EXPECT_TRUE(s.form().m_pLabCh_2->isHidden());
}

// The screen repaints between slides (counts, resizes); each picture is
// decoded once, and one past the outside picture bound is not shown.
TEST_F(SignageTest, APictureIsDecodedOnceAndOnePastTheBoundIsNotShown)
{
    ydSceneAdvertising s;
    s.resize(860, 555);
    s.setImageMap({{"a.jpg", picture(QColor(200, 40, 40), 320, 160)}});
    s.setImageConfig(false, 3);
    s.setSlideShow(true);
    const quint64 before = boundedpicture::decodeCount();
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    const QPoint centre = ydSceneAdvertising::pictureRect(s.form().m_pWidImage->size(), QSize(320, 160), false).center();
    for (int i = 0; i < 3; ++i) {
        s.setCounts(counts(0, 12 + i, 1));
        EXPECT_TRUE(closeTo(s.grab().toImage().pixelColor(centre), QColor(200, 40, 40)));
    }
    EXPECT_EQ(boundedpicture::decodeCount(), before + 1);

    const QByteArray white = craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff));
    ASSERT_FALSE(QImage::fromData(white).isNull());
    s.setImageMap({{"huge.png", white.toBase64()}});
    s.setSlideShow(true);
    ASSERT_EQ(s.currentName(), "huge.png");
    EXPECT_FALSE(closeTo(s.grab().toImage().pixelColor(centre), Qt::white));
}

TEST_F(SignageTest, EscapeOrARightClickLeavesFullScreenAndKeysAreSwallowed)
{
    Signage s;
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    QSignalSpy leave(&s, &ydSceneAdvertising::exitFullScreen);
    QTest::keyClick(&s, Qt::Key_A);
    EXPECT_EQ(leave.count(), 0);
    QTest::keyClick(&s, Qt::Key_Escape);
    EXPECT_EQ(leave.count(), 1);
    QTest::mouseClick(&s, Qt::LeftButton);
    EXPECT_EQ(leave.count(), 1);
    QTest::mousePress(&s, Qt::RightButton);
    EXPECT_EQ(leave.count(), 2);

    // Swallowed: a key press never reaches the handler behind.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    EXPECT_TRUE(s.eventFilter(&s, &key));
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(s.eventFilter(&s, &left));
}

} // namespace
