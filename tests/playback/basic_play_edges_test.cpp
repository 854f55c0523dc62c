// Who joins a synchronous playback of the basic tab and who does not, a seek
// that has to start the playback first, the ends that come from the local
// player and from a window stopped on its own, and the tag name dialog's
// fixed texts as the language file gives them.

#include "basic_play_fixture.h"

#include "language_text.h"
#include "yddev.h"
#include "ydtagwidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// A device object of another recorder: it notes every playback asked of it
// and opens none.
class OtherRecorder : public ydDev {
public:
    explicit OtherRecorder(int loginType) : ydDev(loginType) {}
    void *openRemotePlayback(const ydSessionParam &) override
    {
        ++opens;
        return nullptr;
    }
    int opens = 0;
};

class BasicPlayEdges : public BasicPlaySim {
protected:
    bool shows(Widget_Playback_Video *w, const char *prefix) { return w->timeLabel()->text().startsWith(prefix); }
};

TEST_F(BasicPlayEdges, OnlyWindowsOfTheFirstDeviceWithRecordsJoinTheSynchronousSession)
{
    ASSERT_TRUE(start(2, QStringLiteral("2026-12-01 10:10:00"), 5));
    ydDev *recorder = list[1]->m_dev;
    ASSERT_NE(recorder, nullptr);
    OtherRecorder other(recorder->loginType());
    // 0 shows no channel; 1 and 2 are the recorder's; 3 belongs to another
    // recorder; 4 is the recorder's but its row holds no segment.
    list[0]->setHasRecords(false);
    list[0]->resetSource();
    rows.clearRecords(0);
    ASSERT_EQ(list[0]->m_dev, nullptr);
    list[3]->m_dev = &other;
    rows.clearRecords(4);
    play.setSyncMode(true);
    ASSERT_TRUE(play.playAll());
    ASSERT_NE(play.syncSession(), nullptr);
    EXPECT_EQ(play.syncDevice(), recorder) << "the device of the first window that has one";
    const bool joined[] = {false, true, true, false, false};
    for (int i = 0; i < list.size(); ++i) {
        EXPECT_TRUE(list[i]->m_sync) << i;
        EXPECT_EQ(list[i]->m_open, joined[i]) << i;
    }
    EXPECT_EQ(other.opens, 0) << "a window of another device is not started";
    EXPECT_EQ(rows.recordCount(3), 1) << "and keeps its segments";
    play.stopAll();
    for (Widget_Playback_Video *w : list)
        EXPECT_FALSE(w->m_open);
    list[3]->m_dev = recorder;
}

TEST_F(BasicPlayEdges, ASyncSeekWithoutASessionStartsThePlaybackFirst)
{
    ASSERT_TRUE(start(2));
    play.setSyncMode(true);
    QSignalSpy button(&play, &BasicPlaybackPlay::playButtonState);
    play.changePlayPos(QTime(10, 6, 0), 0, true);
    ASSERT_NE(play.syncSession(), nullptr) << "the seek started the synchronous playback";
    EXPECT_TRUE(play.pollActive());
    ASSERT_FALSE(button.isEmpty());
    EXPECT_EQ(button.last().first().toInt(), 2);
    ASSERT_TRUE(waitUntil([&] { return shows(list[0], "2026-12-01 10:06") && shows(list[1], "2026-12-01 10:06"); },
                          30000))
        << "and then moved it";
    play.stopAll();

    // Nothing can join: the seek neither opens a session nor starts a window.
    for (Widget_Playback_Video *w : list)
        rows.clearRecords(w->windowIndex());
    play.changePlayPos(QTime(10, 6, 0), 0, true);
    EXPECT_EQ(play.syncSession(), nullptr);
    for (Widget_Playback_Video *w : list)
        EXPECT_FALSE(w->m_open);
}

TEST_F(BasicPlayEdges, TheLocalPlayersEndStopsOnlyASynchronousPlayback)
{
    ASSERT_TRUE(start(2));
    constexpr int kLocalSyncStatus = 1058;
    struct Case {
        bool sync;
        bool stops;
    };
    for (const Case &c : {Case{false, false}, Case{true, true}}) {
        play.setSyncMode(c.sync);
        ASSERT_TRUE(play.playAll()) << c.sync;
        QSignalSpy calendar(&play, &BasicPlaybackPlay::calendarEnabled);
        QEvent end{QEvent::Type(kLocalSyncStatus)};
        QCoreApplication::sendEvent(&play, &end);
        EXPECT_EQ(!list[0]->m_open && !list[1]->m_open, c.stops) << c.sync;
        EXPECT_EQ(play.syncSession(), nullptr) << c.sync;
        EXPECT_EQ(!calendar.isEmpty() && calendar.last().first().toBool(), c.stops) << c.sync;
        play.stopAll();
    }
}

TEST_F(BasicPlayEdges, ClosingTheCurrentWindowFreesTheCalendarOnlyWithTheLastOne)
{
    ASSERT_TRUE(start(2));
    ASSERT_TRUE(play.playAll());
    QSignalSpy calendar(&play, &BasicPlaybackPlay::calendarEnabled);
    QSignalSpy button(&play, &BasicPlaybackPlay::playButtonState);
    QSignalSpy sound(&play, &BasicPlaybackPlay::soundReset);
    play.setCurrentWindow(list[0]);
    play.closeSync();
    EXPECT_FALSE(list[0]->m_open);
    EXPECT_TRUE(list[1]->m_open) << "only the current window stops";
    ASSERT_EQ(button.count(), 1);
    EXPECT_EQ(button.last().first().toInt(), 0);
    EXPECT_TRUE(calendar.isEmpty()) << "a window still plays";
    EXPECT_TRUE(sound.isEmpty());
    play.setCurrentWindow(list[1]);
    play.closeSync();
    EXPECT_FALSE(list[1]->m_open);
    ASSERT_EQ(calendar.count(), 1);
    EXPECT_TRUE(calendar.last().first().toBool());
    EXPECT_EQ(sound.count(), 1);

    // Leaving the tab without stopping resets the sound of a current window
    // with a channel and stops nothing; with the flag it stops every window.
    ASSERT_TRUE(play.playAll());
    sound.clear();
    play.leaveTab(false);
    EXPECT_TRUE(list[0]->m_open && list[1]->m_open);
    EXPECT_EQ(sound.count(), 1);
    play.leaveTab(true);
    EXPECT_FALSE(list[0]->m_open || list[1]->m_open);
}

// The dialog's fixed texts are the language file's: none of its numbers
// may be a blank text there.
TEST(TagNameDialog, ItsTextsComeFromTheLanguageFile)
{
    if (!languageTextTable() || languageTextTable()->count == 0)
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    YdTagWidget tag;
    const struct {
        const char *label;  // object name of the label; null for a text shown elsewhere
        int text;
    } cases[] = {
        {"label", 751},    {"label_3", 1684}, {"label_5", 1674},
        {nullptr, 1683},   // the toast of an empty name
        {nullptr, 1677},   // the frame's title when renaming
        {nullptr, 1679},   // the frame's title when adding
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(languageText(c.text).trimmed().isEmpty()) << c.text;
        if (c.label) {
            auto *l = tag.findChild<QLabel *>(c.label);
            ASSERT_NE(l, nullptr) << c.label;
            EXPECT_EQ(l->text().toStdString(), languageText(c.text).toStdString()) << c.label;
        }
    }
    const struct {
        QPushButton *button;
        int text;
    } buttons[] = {{tag.saveButton(), 221}, {tag.cancelButton(), 28}};
    for (const auto &b : buttons) {
        EXPECT_FALSE(languageText(b.text).trimmed().isEmpty()) << b.text;
        EXPECT_EQ(b.button->text().toStdString(), languageText(b.text).toStdString()) << b.text;
        EXPECT_EQ(b.button->objectName().toStdString(), "tablebtn") << b.text;
        EXPECT_GE(b.button->minimumWidth(), 80) << b.text;
        EXPECT_GE(b.button->minimumHeight(), 25) << b.text;
    }
}

} // namespace
