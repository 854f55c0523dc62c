// The track pop-up on offscreen widgets: the clip and record-search windows
// of a sighting, twelve rows a page, paging by buttons and by the page box,
// and which page a list of the same or another camera opens at.

#include "ydemaptrackpopup.h"

#include "language_text.h"
#include "test_support.h"
#include "ydchanneldata.h"
#include "widget_playback_fisheye.h"
#include "ydclientsvgpushbtn.h"

#include <QKeyEvent>
#include <QPointer>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QDateTime at(int dayOffset, int h, int m, int s)
{
    return QDateTime(QDate(2026, 5, 10).addDays(dayOffset), QTime(h, m, s));
}

TEST(EmapTrackPopup, ClipAndSearchWindows)
{
    struct Case {
        QDateTime start, end;
        QDateTime clipBegin, clipEnd, windowBegin, windowEnd;
    };
    const Case cases[] = {
        // Near midnight: the start stops at the day's begin, then both ends widen by 3 s.
        {at(0, 0, 0, 3), at(0, 0, 0, 5), at(-1, 23, 59, 57), at(0, 0, 0, 8), at(-1, 23, 49, 57), at(0, 0, 10, 8)},
        // Two seconds in the day: 10 s before its start to its end.
        {at(0, 12, 0, 0), at(0, 12, 0, 2), at(0, 11, 59, 50), at(0, 12, 0, 2), at(0, 11, 49, 50), at(0, 12, 10, 2)},
        // A long sighting late in the day: the window stops at 23:59:59.
        {at(0, 23, 55, 0), at(0, 23, 58, 0), at(0, 23, 54, 50), at(0, 23, 58, 0), at(0, 23, 44, 50),
         at(0, 23, 59, 59)},
        // Early in the day: the window starts at 00:00:00.
        {at(0, 0, 5, 0), at(0, 0, 6, 0), at(0, 0, 4, 50), at(0, 0, 6, 0), at(0, 0, 0, 0), at(0, 0, 16, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start.toString(Qt::ISODate).toStdString());
        EmapTrackRecord r;
        r.startTime = c.start;
        r.endTime = c.end;
        QDateTime b, e, wb, we;
        YdEmapTrackPopup::clipOf(r, &b, &e);
        EXPECT_EQ(b, c.clipBegin);
        EXPECT_EQ(e, c.clipEnd);
        YdEmapTrackPopup::searchWindowOf(b, e, &wb, &we);
        EXPECT_EQ(wb, c.windowBegin);
        EXPECT_EQ(we, c.windowEnd);
    }
}

class EmapTrackPopupPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool texts = (loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml"), true);
        (void)texts;
        a.setId(1);
        b.setId(2);
    }
    QList<EmapTrackRecord> list(ydChannelData *c, int n)
    {
        QList<EmapTrackRecord> out;
        for (int i = 0; i < n; ++i)
            out << EmapTrackRecord{c->id(), at(0, 10, 0, i), at(0, 10, 1, i)};
        return out;
    }
    ydChannelData a, b;
};

TEST_F(EmapTrackPopupPages, TwelveRowsAPageAndPaging)
{
    YdEmapTrackPopup popup;
    EXPECT_EQ(popup.table()->horizontalHeaderItem(3)->text(), languageText(190));
    popup.setTrackList(list(&a, 25));
    EXPECT_EQ(popup.pageCount(), 3);
    EXPECT_EQ(popup.totalLabel()->text(), "/3");
    EXPECT_EQ(popup.table()->rowCount(), 12);
    EXPECT_EQ(popup.table()->item(0, 1)->text(), "05/10/2026 10:00:00");
    EXPECT_EQ(popup.playButtons().size(), 12);
    popup.pageButton("m_BtnLast")->click();
    EXPECT_EQ(popup.currentPage(), 3);
    ASSERT_EQ(popup.table()->rowCount(), 1);
    EXPECT_EQ(popup.table()->item(0, 0)->text(), "25");
    popup.pageButton("m_BtnNext")->click();
    EXPECT_EQ(popup.currentPage(), 3);
    popup.pageButton("m_BtnPrev")->click();
    EXPECT_EQ(popup.currentPage(), 2);
    EXPECT_EQ(popup.table()->item(0, 0)->text(), "13");
    popup.pageButton("m_BtnFirst")->click();
    EXPECT_EQ(popup.currentPage(), 1);
    // The page box takes a page on Return.
    popup.pageBox()->setValue(3);
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(popup.pageBox(), &ret);
    EXPECT_EQ(popup.currentPage(), 3);
    for (const char *name : {"m_BtnFirst", "m_BtnPrev", "m_BtnNext", "m_BtnLast"})
        EXPECT_FALSE(popup.pageButton(name)->toolTip().isEmpty()) << name;
}

TEST_F(EmapTrackPopupPages, SameCameraKeepsItsPageAnotherStartsAtOne)
{
    YdEmapTrackPopup popup;
    popup.setTrackList(list(&a, 30));
    popup.pageButton("m_BtnLast")->click();
    EXPECT_EQ(popup.currentPage(), 3);
    // The same camera with fewer sightings: the page is kept, clamped.
    popup.setTrackList(list(&a, 20));
    EXPECT_EQ(popup.currentPage(), 2);
    EXPECT_EQ(popup.pageBox()->maximum(), 2);
    popup.setTrackList(list(&b, 30));
    EXPECT_EQ(popup.currentPage(), 1);
    // An empty list empties the table and keeps the page texts.
    popup.setTrackList({});
    EXPECT_EQ(popup.table()->rowCount(), 0);
    EXPECT_TRUE(popup.playButtons().isEmpty());
    EXPECT_EQ(popup.totalLabel()->text(), "/3");
    // After it, the same camera as before starts at page 1 again.
    popup.setTrackList(list(&b, 30));
    EXPECT_EQ(popup.currentPage(), 1);
}

} // namespace

namespace {

TEST_F(EmapTrackPopupPages, PlayOpensAPlaybackOverTheClipsSearchWindow)
{
    YdEmapTrackPopup popup;
    popup.setTrackList(list(&a, 3));
    QList<YdClientSvgPushBtn *> plays = popup.playButtons();
    ASSERT_EQ(plays.size(), 3);
    // The second row's button.
    auto *second = popup.table()->cellWidget(1, 3)->findChild<YdClientSvgPushBtn *>();
    ASSERT_TRUE(second);
    second->click();
    Widget_Playback_Fisheye *view = popup.lastPlayback();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->playMode(), 1);
    EXPECT_EQ(view->maximumSize(), QSize(1027, 768));
    QPointer<Widget_Playback_Fisheye> first(view);
    // A camera without a device finds nothing; the next play replaces the window.
    popup.table()->cellWidget(0, 3)->findChild<YdClientSvgPushBtn *>()->click();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(popup.lastPlayback());
}

} // namespace
