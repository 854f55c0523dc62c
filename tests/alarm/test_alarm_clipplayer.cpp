// The alarm clip player and the handling-comment widgets: file heads, the
// clip's picture, playing a real clip through the local player, pause,
// stop, snapshots, the player's status texts, the comment pop-up's limits
// and the wrapped entries of the record list.

#include "alarm_modelitem.h"
#include "alarmprocesswidgets.h"
#include "devevents.h"
#include "localrecord_fixture.h"
#include "media_fixtures.h"
#include "skin_paths.h"
#include "widget_playback_video.h"
#include "yd_clock.h"
#include "ydalarmplaybackwidget.h"
#include "ydclientsvgpushbtn.h"

#include <QApplication>
#include <QBuffer>
#include <QPointer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <memory>

using lrtest::LocalRecordTest;

namespace {

class FixedClock final : public yd::Clock {
public:
    qint64 monotonicMs() const override { return 0; }
    QDateTime now() const override { return at; }
    QDateTime at{QDate(2026, 3, 4), QTime(5, 6, 7)};
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void postStatus(QObject *to, const QByteArray &json)
{
    QApplication::postEvent(to, new QDevDataEvent(DevEventType::LocalPlaybackStatus, json.constData(), to));
    QApplication::sendPostedEvents(to, DevEventType::LocalPlaybackStatus);
}

class ClipPlayerTest : public LocalRecordTest {
protected:
    void SetUp() override
    {
        LocalRecordTest::SetUp();
        player.reset(new YdAlarmPlayBackWidget);
        player->resize(400, 300);
        player->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        player.reset();
        yd::Clock::install(nullptr);
        LocalRecordTest::TearDown();
    }
    // An MP4 clip of `seconds` made by ffmpeg; empty when ffmpeg is missing.
    QString makeClip(const QString &name, int seconds = 6)
    {
        if (!ydplay_test::haveFfmpeg())
            return QString();
        const QString path = dir.file(name);
        const QStringList args{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", QString::number(seconds),
                               "-c:v", "libx264",
                               "-preset", "ultrafast", "-bf", "0", "-g", "25", "-pix_fmt", "yuv420p"};
        return ydplay_test::ffmpeg(args, path).isEmpty() ? QString() : path;
    }
    void clickPicture()
    {
        QTest::mouseClick(player->stillPicture(), Qt::LeftButton, Qt::NoModifier,
                          player->stillPicture()->rect().center());
    }

    std::unique_ptr<YdAlarmPlayBackWidget> player;
};

} // namespace

TEST_F(ClipPlayerTest, TheFileHeadChoosesThePlayerFamily)
{
    struct Case {
        const char *name;
        QByteArray bytes; // null: no file
        int family;
    };
    const Case cases[] = {
        {"missing.rf", QByteArray(), YdAlarmPlayBackWidget::Unreadable},
        {"short.rf", QByteArray("IMKH12"), YdAlarmPlayBackWidget::OwnPlayer},
        {"own.rf", QByteArray("ALYDFile") + QByteArray(20, 'x'), YdAlarmPlayBackWidget::OwnPlayer},
        {"hik.mp4", QByteArray("IMKH\xff\x00zz", 8) + QByteArray(20, 'x'), YdAlarmPlayBackWidget::HikvisionPlayer},
        {"dahua.dav", QByteArray("DHAVabcd") + QByteArray(20, 'x'), YdAlarmPlayBackWidget::DahuaPlayer},
        {"other.mp4", QByteArray("\0\0\0\x20" "ftyp", 8) + QByteArray(20, 'x'), YdAlarmPlayBackWidget::OwnPlayer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QString::fromLatin1(c.name));
        if (!c.bytes.isNull())
            writeFile(path, c.bytes);
        EXPECT_EQ(player->getFileFactory(path), c.family);
    }
}

TEST_F(ClipPlayerTest, TheClipsPictureShowsAtOnceOrWhenItIsWritten)
{
    EXPECT_EQ(YdAlarmPlayBackWidget::clipPicturePath(QStringLiteral("/a/b.c/clip.mp4")),
              QStringLiteral("/a/b.c/clip.png"));
    const QString clipA = dir.file(QStringLiteral("a.mp4"));
    writeFile(YdAlarmPlayBackWidget::clipPicturePath(clipA), QByteArray("png"));
    player->setFile(clipA);
    EXPECT_EQ(player->stillPicture()->picPath(), YdAlarmPlayBackWidget::clipPicturePath(clipA));
    EXPECT_FALSE(player->pictureTimer()->isActive());

    // The second clip's picture is written later: the placeholder shows until then.
    const QString clipB = dir.file(QStringLiteral("b.avi"));
    player->setFile(clipB);
    EXPECT_TRUE(player->pictureTimer()->isActive());
    EXPECT_EQ(player->pictureTimer()->interval(), 500);
    const QString placeholder = imagePath(QStringLiteral("playback/playeritem"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return player->stillPicture()->picPath() == placeholder; }, 3000))
        << player->stillPicture()->picPath().toStdString();
    EXPECT_TRUE(player->pictureTimer()->isActive());
    writeFile(YdAlarmPlayBackWidget::clipPicturePath(clipB), QByteArray("png"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !player->pictureTimer()->isActive(); }, 3000));
    EXPECT_EQ(player->stillPicture()->picPath(), YdAlarmPlayBackWidget::clipPicturePath(clipB));
    EXPECT_EQ(player->playState(), YdAlarmPlayBackWidget::Stopped);
    EXPECT_TRUE(player->stillPicture()->isVisible());
}

TEST_F(ClipPlayerTest, PlayWithoutAFileOnlySwapsThePictureForTheVideo)
{
    player->play();
    EXPECT_FALSE(player->hasSession());
    EXPECT_FALSE(player->stillPicture()->isVisible());
    EXPECT_TRUE(player->video()->isVisible());
    EXPECT_TRUE(player->controlBar()->isVisible());
    EXPECT_EQ(player->playState(), YdAlarmPlayBackWidget::Stopped);
    player->stop();
    EXPECT_TRUE(player->stillPicture()->isVisible());
    EXPECT_FALSE(player->video()->isVisible());
    EXPECT_FALSE(player->controlBar()->isVisible());
}

TEST_F(ClipPlayerTest, AClickOnThePicturePlaysTheClipAndTheBarPausesResumesAndStops)
{
    const QString clip = makeClip(QStringLiteral("clip.mp4"));
    if (clip.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    player->setFile(clip);
    clickPicture();
    ASSERT_TRUE(player->hasSession()) << lastToast().toStdString();
    EXPECT_EQ(player->playState(), YdAlarmPlayBackWidget::Playing);
    EXPECT_TRUE(player->video()->isPlaying());
    EXPECT_FALSE(player->stillPicture()->isVisible());
    EXPECT_EQ(player->controlBar()->playButton()->toolTip(), QStringLiteral("t175"));
    // The bar lies over the bottom edge.
    EXPECT_EQ(player->controlBar()->geometry(), QRect(1, 300 - 30, 398, 30));

    // A click on the playing video does nothing; the bar's buttons act.
    QTest::mouseClick(player->video(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(player->playState(), YdAlarmPlayBackWidget::Playing);
    player->controlBar()->playButton()->click();
    EXPECT_EQ(player->playState(), YdAlarmPlayBackWidget::Paused);
    EXPECT_EQ(player->controlBar()->playButton()->toolTip(), QStringLiteral("t190"));
    player->controlBar()->playButton()->click();
    EXPECT_EQ(player->playState(), YdAlarmPlayBackWidget::Playing);
    EXPECT_EQ(player->controlBar()->playButton()->toolTip(), QStringLiteral("t175"));

    // Leaving hides the bar; entering while playing shows it again.
    QEvent leave(QEvent::Leave), enter(QEvent::Enter);
    QApplication::sendEvent(player.get(), &leave);
    EXPECT_FALSE(player->controlBar()->isVisible());
    QApplication::sendEvent(player.get(), &enter);
    EXPECT_TRUE(player->controlBar()->isVisible());

    player->controlBar()->stopButton()->click();
    EXPECT_FALSE(player->hasSession());
    EXPECT_EQ(player->playState(), YdAlarmPlayBackWidget::Stopped);
    EXPECT_TRUE(player->stillPicture()->isVisible());
    EXPECT_FALSE(player->controlBar()->isVisible());
    QApplication::sendEvent(player.get(), &enter);
    EXPECT_FALSE(player->controlBar()->isVisible()) << "no bar without a session";
}

TEST_F(ClipPlayerTest, ASnapshotOfThePlayingClipIsAPictureAndAFailedOneLeavesEarlierFiles)
{
    // Never destroyed: the clock is put back only by TearDown, after the
    // case's end, and the alarm worker's thread may ask it meanwhile.
    static FixedClock &clock = *new FixedClock;
    yd::Clock::install(&clock);
    const QString clip = makeClip(QStringLiteral("clip.mp4"));
    if (clip.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString shot = pictureRoot + QStringLiteral("/Manual Capture/20260304/20260304050607.png");

    // Stopped: the snapshot fails and leaves no file behind.
    player->setFile(clip);
    player->capture();
    EXPECT_EQ(lastToast(), QStringLiteral("t657"));
    EXPECT_FALSE(QFileInfo::exists(shot));

    // A picture taken earlier in the same second is not the failed snapshot's.
    writeFile(shot, QByteArray("earlier picture"));
    player->capture();
    EXPECT_EQ(lastToast(), QStringLiteral("t657"));
    QFile kept(shot);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "a failed snapshot deleted a file it did not write";
    EXPECT_EQ(kept.readAll(), QByteArray("earlier picture"));
    kept.close();
    QFile::remove(shot);

    clickPicture();
    ASSERT_TRUE(player->hasSession()) << lastToast().toStdString();
    ASSERT_TRUE(yd::test::waitUntil([&] {
        player->capture();
        return lastToast() == shot;
    }, 20000)) << lastToast().toStdString();
    EXPECT_EQ(QImage(shot).size(), QSize(320, 240));
}

TEST_F(ClipPlayerTest, FilesThatCannotBeOpenedSayWhyAndStayStopped)
{
    struct Case {
        const char *name;
        QByteArray bytes; // null: no file
        int family;
        const char *toast;
    };
    const Case cases[] = {
        {"missing.mp4", QByteArray(), YdAlarmPlayBackWidget::Unreadable, "t1120"},
        {"garbage.AVI", QByteArray(300, 'x'), YdAlarmPlayBackWidget::OwnPlayer, "t653"},
        {"garbage.mp4", QByteArray(300, 'x'), YdAlarmPlayBackWidget::OwnPlayer, "t654"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lrtest::clearLastToast();
        const QString path = dir.file(QString::fromLatin1(c.name));
        if (!c.bytes.isNull())
            writeFile(path, c.bytes);
        player->setFile(path);
        player->play();
        EXPECT_FALSE(player->hasSession());
        EXPECT_EQ(player->family(), c.family);
        EXPECT_EQ(lastToast(), QString::fromLatin1(c.toast));
        EXPECT_EQ(player->playState(), YdAlarmPlayBackWidget::Stopped);
        EXPECT_TRUE(player->stillPicture()->isVisible());
        EXPECT_FALSE(player->video()->isPlaying());
    }
}

TEST_F(ClipPlayerTest, PlayerStatusTextsStopPlaybackWithTheirMessages)
{
    const QString clip = makeClip(QStringLiteral("clip.mp4"));
    if (clip.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    struct Case {
        QByteArray json;
        bool stops;
        const char *toast; // empty: none
    };
    const Case cases[] = {
        {R"({"status":"file play end"})", true, ""},
        {R"({"status":"check crc failed"})", true, "t2396"},
        {R"({"status":"create decoder failed"})", true, "t1117"},
        {R"({"status":"render picture"})", false, ""},
        {R"({"status":"something else"})", false, ""},
        {R"({})", false, ""},
        {"not json", false, ""},
    };
    player->setFile(clip);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json.constData());
        if (!player->hasSession())
            clickPicture();
        ASSERT_TRUE(player->hasSession()) << lastToast().toStdString();
        lrtest::clearLastToast();
        player->video()->setPlaying(false);
        postStatus(player.get(), c.json);
        EXPECT_EQ(player->hasSession(), !c.stops);
        EXPECT_EQ(player->playState() == YdAlarmPlayBackWidget::Stopped, c.stops);
        EXPECT_EQ(lastToast(), QString::fromLatin1(c.toast));
        if (c.json.contains("render picture")) {
            EXPECT_TRUE(player->video()->isPlaying());
        }
    }
    // After a stop the status texts of a closed session change nothing.
    player->stop();
    postStatus(player.get(), R"({"status":"render picture"})");
    EXPECT_FALSE(player->video()->isPlaying());
}

// Starts the next clip as the end of the playing one is about to be
// delivered: the end is then a late one, of a session closed since.
class NextClipAtTheEnd : public QObject {
public:
    NextClipAtTheEnd(YdAlarmPlayBackWidget *player, QString next)
        : m_player(player)
        , m_next(std::move(next))
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (started || int(event->type()) != DevEventType::LocalPlaybackStatus ||
            (watched != m_player && watched->parent() != m_player) ||
            !static_cast<QDevDataEvent *>(event)->payload().contains("file play end"))
            return false;
        started = true;
        m_player->setFile(m_next);
        m_player->play();
        playingNext = m_player->hasSession();
        return false; // the end goes on to where the player sent it
    }
    bool started = false, playingNext = false;

private:
    YdAlarmPlayBackWidget *m_player;
    QString m_next;
};

TEST_F(ClipPlayerTest, TheLateEndOfTheClipBeforeDoesNotStopTheNextClip)
{
    const QString first = makeClip(QStringLiteral("first.mp4"), 1);
    const QString second = makeClip(QStringLiteral("second.mp4"), 1);
    if (first.isEmpty() || second.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    NextClipAtTheEnd next(player.get(), second);
    qApp->installEventFilter(&next);
    player->setFile(first);
    clickPicture();
    ASSERT_TRUE(player->hasSession()) << lastToast().toStdString();
    ASSERT_TRUE(yd::test::waitUntil([&] { return next.started; }, 20000)) << "no end of the first clip";
    qApp->removeEventFilter(&next);
    ASSERT_TRUE(next.playingNext) << lastToast().toStdString();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(player->hasSession()) << "the first clip's end stopped the second";
    EXPECT_EQ(player->playState(), YdAlarmPlayBackWidget::Playing);
    EXPECT_EQ(player->file(), second);

    // The second clip's own end still stops it.
    EXPECT_TRUE(yd::test::waitUntil([&] { return !player->hasSession(); }, 20000)) << "no end of the second clip";
    EXPECT_EQ(player->playState(), YdAlarmPlayBackWidget::Stopped);
    EXPECT_TRUE(player->stillPicture()->isVisible());
}

TEST_F(ClipPlayerTest, ADoubleClickOrTheFullScreenButtonStopsAndAsksForTheVideoWindow)
{
    const QString clip = makeClip(QStringLiteral("clip.mp4"));
    if (clip.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QSignalSpy asked(player.get(), &YdAlarmPlayBackWidget::videoFullScreen);
    player->setFile(clip);
    clickPicture();
    ASSERT_TRUE(player->hasSession());
    player->controlBar()->fullScreenButton()->click();
    EXPECT_FALSE(player->hasSession());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).at(0).toString(), clip);
    QTest::mouseDClick(player->stillPicture(), Qt::LeftButton);
    EXPECT_FALSE(player->hasSession()) << "the double click's own release played it; the double click stops it";
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(ClipPlayerTest, AnEmptyPictureWithThePlayMarkIsPaintedInTheEmptyColour)
{
    YdFacePicWidget w;
    w.resize(40, 30);
    w.setPlayMark(true);
    struct Case {
        bool black;
        QColor colour;
    };
    for (const Case &c : {Case{false, QColor(18, 27, 35)}, Case{true, QColor(Qt::black)}}) {
        YdFacePicWidget::setBlackEmptyPicture(c.black);
        const QImage shown = w.grab().toImage();
        EXPECT_EQ(shown.pixelColor(20, 15), c.colour);
    }
    YdFacePicWidget::setBlackEmptyPicture(false);
    // With bytes the picture shows.
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        red.save(&b, "PNG");
    }
    w.setPlayMark(false);
    w.setPicData(png);
    EXPECT_EQ(w.grab().toImage().pixelColor(2, 2), QColor(Qt::red));
}

// ---- handling comments ----------------------------------------------------------------

TEST_F(ClipPlayerTest, TheCommentPopupCutsLongTextRefusesEmptyTextAndOnlyHidesOnClose)
{
    QWidget owner;
    owner.show();
    auto *popup = new YdAlarmProcess(&owner);
    QSignalSpy submitted(popup, &YdAlarmProcess::submitComments);
    popup->show();
    QApplication::clipboard()->setText(QString(150, QLatin1Char('p')));
    popup->textEdit()->paste();
    EXPECT_EQ(popup->textEdit()->toPlainText(), QString(100, QLatin1Char('p')));
    EXPECT_EQ(popup->textEdit()->textCursor().position(), 100);

    popup->textEdit()->clear();
    popup->submitButton()->click();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(submitted.isEmpty());

    QTest::keyClicks(popup->textEdit(), QStringLiteral("a"));
    popup->submitButton()->click();
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(submitted.at(0).at(0).toString(), QStringLiteral("a"));
    EXPECT_FALSE(popup->isVisible());

    popup->show();
    EXPECT_TRUE(popup->textEdit()->toPlainText().isEmpty());
    EXPECT_EQ(popup->focusProxy(), popup->textEdit());
    EXPECT_FALSE(popup->close()) << "the close is refused";
    EXPECT_FALSE(popup->isVisible());
    popup->show();
    EXPECT_TRUE(popup->isVisible()) << "the same pop-up serves again";
}

TEST_F(ClipPlayerTest, RecordEntriesGoFirstOrLastAndGrowWithTheirWrappedComment)
{
    YdProcessListWidget list;
    list.resize(300, 400);
    list.show();
    const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5));
    list.appendProcess({QStringLiteral("ann"), QStringLiteral("short"), t});
    list.prependProcess({QStringLiteral("bob"), QString(20, QLatin1Char('w')) + QLatin1Char(' ') +
                                                    QStringLiteral("word ").repeated(30), t});
    list.appendProcess({QStringLiteral("cid"), QStringLiteral("last"), t});
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.userAt(0), QStringLiteral("bob"));
    EXPECT_EQ(list.userAt(1), QStringLiteral("ann"));
    EXPECT_EQ(list.userAt(2), QStringLiteral("cid"));
    EXPECT_EQ(list.entryAt(1)->timeLabel()->text(), QStringLiteral("2026-01-02 03:04:05"));
    QApplication::processEvents();

    const int shortHeight = list.item(1)->sizeHint().height();
    const int wideHeight = list.item(0)->sizeHint().height();
    EXPECT_GT(wideHeight, shortHeight) << "the long comment wraps onto more lines";
    list.resize(230, 400);
    // The list lays its entries out again shortly after a resize.
    ASSERT_TRUE(yd::test::waitUntil([&] { return list.entryAt(0)->width() <= list.viewport()->width(); }, 3000))
        << list.entryAt(0)->width() << " in " << list.viewport()->width();
    EXPECT_GT(list.item(0)->sizeHint().height(), wideHeight) << "a narrower list wraps it further";

    QPointer<YdProcessListItem> entry = list.entryAt(0);
    list.clearProcesses();
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(entry.isNull()) << "the entry widget goes with its item";
}

TEST_F(ClipPlayerTest, CommentOfOneLongWordWrapsInsteadOfBeingCutOff)
{
    // Typed comments need not have spaces: a word wider than the list breaks
    // anywhere and the entry grows to show all of it.
    const struct {
        const char *name;
        QString comment;
    } cases[] = {
        {"one word of 100 letters", QString(100, QLatin1Char('w'))},
        {"digits without a space", QStringLiteral("0123456789").repeated(10)},
        {"a long word after a short one", QStringLiteral("see ") + QString(90, QLatin1Char('m'))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        YdProcessListWidget list;
        list.resize(300, 400);
        list.show();
        const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5));
        list.appendProcess({QStringLiteral("ann"), QStringLiteral("short"), t});
        list.appendProcess({QStringLiteral("bob"), c.comment, t});
        ASSERT_TRUE(yd::test::waitUntil([&] { return list.entryAt(1)->width() <= list.viewport()->width(); }, 3000));
        QApplication::processEvents();
        EXPECT_GT(list.item(1)->sizeHint().height(), list.item(0)->sizeHint().height())
            << "the long word takes more than one line";
        const auto *view =
            qobject_cast<const QTextEdit *>(list.entryAt(1)->findChild<QWidget *>(QStringLiteral("Process")));
        ASSERT_NE(view, nullptr) << "the comment is shown in a read-only text box";
        EXPECT_TRUE(view->isReadOnly());
        EXPECT_EQ(view->toPlainText(), c.comment);
        EXPECT_LE(view->document()->size().height(), view->viewport()->height() + 1)
            << "every line of the comment is inside its box";
    }
}
