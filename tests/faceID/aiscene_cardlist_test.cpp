// The snapshot card list of the face, human and vehicle board and the totals
// container of the attendance board: the 30-card limit, the view that keeps
// its cards while scrolled, the order of tiles and cards, and the duty times
// that outlive each refill.
#include "aiscene_cards_support.h"
#include "ydaisceneattendancedata.h"
#include "ydaisceneattendancewid.h"
#include "ydaiscenecardinfo.h"
#include "ydaiscenefacelist.h"
#include "ydaiscenewidgetshow.h"
#include "ydattendancescheduleframe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>

using aiscenetest::LookScope;

namespace {

// The fixture holds no widgets or records, so each test builds its own and nothing but the text
// table is shared between them.
class AISceneCardListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { aiscenetest::loadTexts(); }
};

// The number n goes into the name, the channel and the time, so a test can tell from a label which
// record a card shows. For n = 31 that is "Person 31", "CH31", 09:00:31 and hue 1147 % 360 = 67.
ydAISceneCardInfo numberedSnapshot(int n)
{
    ydAISceneCardInfo r;
    r.groupText = QStringLiteral("Person %1").arg(n);
    r.channelName = QStringLiteral("CH%1").arg(n);
    r.time = QDateTime(QDate(2026, 12, 19), QTime(9, 0).addSecs(n));
    r.firstPicture = aiscenetest::snapshot(QColor::fromHsv((n * 37) % 360, 200, 220), QSize(64, 80));
    return r;
}

// Gives null when the widget on that row is of another class, because the cast checks the type at
// run time.
ydAISceneAttendanceWid *cardAt(ydAISceneFaceList &list, int row)
{
    return qobject_cast<ydAISceneAttendanceWid *>(list.itemWidget(list.item(row)));
}

// The cards the list holds as widgets (deleted ones gone).
int liveCards(ydAISceneFaceList &list)
{
    // A widget released with deleteLater() stays a child until its DeferredDelete event is
    // handled, and these tests run no event loop. Without this line such cards would still be
    // counted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return list.findChildren<ydAISceneAttendanceWid *>().size();
}

TEST_F(AISceneCardListTest, NewestCardGoesOnTopAndTheThirtyFirstPushesOutTheOldest)
{
    ydAISceneFaceList list;
    list.resize(400, 600);
    list.show();
    for (int n = 1; n <= 31; ++n) {
        // The record lives for one pass of the loop, yet the labels are read after the loop, so a
        // card must not depend on its record later on.
        const ydAISceneCardInfo r = numberedSnapshot(n);
        // Odd numbers become face cards and even ones object cards, so the two ends of the full
        // list differ in kind and their modes and sizes can be told apart.
        if (n % 2)
            list.addFaceCard(&r);
        else
            list.addObjectCard(&r);
        // Checked after each insertion, so the list may not exceed the limit even for one step.
        EXPECT_LE(list.count(), ydAISceneFaceList::kMaxCards);
    }
    EXPECT_EQ(list.count(), 30);
    // The row count alone would not show whether the widget of the card pushed out is gone too.
    EXPECT_EQ(liveCards(list), 30);
    // No record adds no card and pushes none out.
    list.addFaceCard(nullptr);
    list.addObjectCard(nullptr);
    EXPECT_EQ(list.count(), 30);
    // Card 31 is a face card on top; card 1 fell out, card 2 is at the bottom.
    EXPECT_EQ(cardAt(list, 0)->form().m_pLabName->text(), "Person 31");
    EXPECT_EQ(cardAt(list, 0)->mode(), 1);
    EXPECT_EQ(list.item(0)->sizeHint(), QSize(380, 193));
    // Row 29 holds record 31 - 29 = 2, an even number and so an object card, whose mode is 2 and
    // whose size hint is smaller than that of a face card.
    EXPECT_EQ(cardAt(list, 29)->mode(), 2);
    EXPECT_EQ(cardAt(list, 29)->form().m_pLabInfo3->text(), "CH2");
    EXPECT_EQ(list.item(29)->sizeHint(), QSize(285, 173));
}

TEST_F(AISceneCardListTest, ViewAtTheTopShowsTheNewCardAndAScrolledViewKeepsItsCards)
{
    ydAISceneFaceList list;
    list.resize(420, 600);
    list.show();
    for (int n = 1; n <= 12; ++n) {
        const ydAISceneCardInfo r = numberedSnapshot(n);
        list.addFaceCard(&r);
    }
    // Lets the pending layout run, so that the scroll bar has its range before it is read.
    QApplication::processEvents();
    QScrollBar *bar = list.verticalScrollBar();
    // The test later scrolls to 5 and expects 6 after one insertion. With a smaller range
    // setValue() would clamp the value and the later checks would mean nothing.
    ASSERT_GT(bar->maximum(), 5);
    EXPECT_EQ(bar->value(), 0);

    ydAISceneCardInfo r = numberedSnapshot(13);
    list.addFaceCard(&r);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(list.itemAt(10, 10), list.item(0));

    // The bar moves one step per card here: one card inserted above the view must raise the value
    // from 5 to 6 to leave the same card in place.
    bar->setValue(5);
    QApplication::processEvents();
    // The item is kept by pointer and compared by identity. It stays valid because 14 cards are
    // well under the limit, so none is pushed out.
    QListWidgetItem *shown = list.itemAt(10, 10);
    ASSERT_NE(shown, nullptr);
    r = numberedSnapshot(14);
    list.addFaceCard(&r);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 6);
    EXPECT_EQ(list.itemAt(10, 10), shown);
}

TEST_F(AISceneCardListTest, ListStyleFollowsTheFirstSetLook)
{
    // The case with two looks sets Graphite before Amber and still expects Amber's colours, so a
    // fixed precedence decides and not the order of setting. WhiteGreen expects the same colours
    // as no look at all.
    struct Case {
        std::vector<AISceneLook> looks;
        const char *colour, *bar;
    } cases[] = {
        {{}, "#2c3742", "background:rgba(24,32,40);"},
        {{AISceneLook::Amber}, "#414143", "background:rgba(24,32,40);"},
        {{AISceneLook::Graphite}, "#282828", "background:rgba(66,66,66);"},
        {{AISceneLook::Graphite, AISceneLook::Amber}, "#414143", "background:rgba(24,32,40);"},
        {{AISceneLook::WhiteGreen}, "#2c3742", "background:rgba(24,32,40);"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colour);
        // LookScope can be neither copied nor moved, hence the pointers. The vector belongs to one
        // pass of the loop, so the flags are cleared again before the next case.
        std::vector<std::unique_ptr<LookScope>> scopes;
        for (AISceneLook l : c.looks)
            scopes.push_back(std::make_unique<LookScope>(l));
        // Built after the flags are set, since the style is read straight after construction.
        ydAISceneFaceList list;
        const QString style = list.styleSheet();
        EXPECT_EQ(style.count(QLatin1String(c.colour)), 5) << style.toStdString();
        EXPECT_TRUE(style.startsWith(QStringLiteral(".ydAISceneFaceList{background-color: %1;}").arg(c.colour)));
        EXPECT_EQ(list.verticalScrollBar()->styleSheet(), c.bar);
    }
}

TEST_F(AISceneCardListTest, FlowChoiceTurnsTheList)
{
    ydAISceneFaceList list;
    list.setVerticalFlow(false);
    EXPECT_EQ(list.flow(), QListView::LeftToRight);
    list.setVerticalFlow(true);
    EXPECT_EQ(list.flow(), QListView::TopToBottom);
}

// ---- totals container ----

struct AttendanceFixture {
    QList<ydAISceneGroupTotal> totals;
    QList<ydAISceneCardInfo> records;

    // The pointers lead into this fixture's own list, so they hold only while the fixture lives
    // and the list is not changed. The loop must take references, as a copy would end with its
    // pass.
    QList<const ydAISceneGroupTotal *> totalPointers() const
    {
        QList<const ydAISceneGroupTotal *> out;
        for (const auto &t : totals)
            out << &t;
        return out;
    }
    QList<const ydAISceneCardInfo *> recordPointers() const
    {
        QList<const ydAISceneCardInfo *> out;
        for (const auto &r : records)
            out << &r;
        return out;
    }
};

AttendanceFixture officeDay()
{
    AttendanceFixture f;
    // In each row the members are the attended plus the absent, and the first row sums the two
    // groups: 3 + 2 = 5 members, 2 + 1 = 3 attended, 1 + 1 = 2 absent.
    f.totals = {{QStringLiteral("All"), 5, 3, 2, -1},
                {QStringLiteral("Office"), 3, 2, 1, 0},
                {QStringLiteral("Workshop"), 2, 1, 1, 1}};
    const struct {
        const char *name, *group;
        QTime in, out;
    } people[] = {{"Ada", "Office", QTime(7, 55), QTime(17, 35)},
                  {"Grace", "Office", QTime(8, 20), QTime(8, 20)},
                  {"Linus", "Workshop", QTime(7, 40), QTime(16, 0)}};
    for (const auto &p : people) {
        ydAISceneCardInfo r;
        r.name = p.name;
        r.groupText = p.group;
        r.checkInTime = p.in;
        r.checkOutTime = p.out;
        // The remainder is taken before the cast to int, so the hue stays within 0 to 359 even for
        // a hash too large for an int.
        r.firstPicture = aiscenetest::snapshot(QColor::fromHsv(int(qHash(QByteArray(p.name)) % 360), 180, 200));
        f.records << r;
    }
    return f;
}

// Reads the widgets in the layout's own sequence, which is what places them on screen, rather than
// from the container's separate lists of tiles and cards.
QList<QWidget *> layoutOrder(const ydAISceneWidgetShow &show)
{
    QList<QWidget *> out;
    for (int i = 0; i < show.flowLayout()->count(); ++i)
        out << show.flowLayout()->itemAt(i)->widget();
    return out;
}

TEST_F(AISceneCardListTest, ContainerHoldsTilesThenCardsInCallOrder)
{
    const AttendanceFixture day = officeDay();
    ydAISceneWidgetShow show;
    EXPECT_EQ(show.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(show.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    show.setGroupTotals(day.totalPointers());
    show.setRecordCards(day.recordPointers());
    ASSERT_EQ(show.totalsTiles().size(), 3);
    ASSERT_EQ(show.recordCards().size(), 3);
    EXPECT_EQ(show.totalsTiles()[1]->groupName(), "Office");
    EXPECT_EQ(show.totalsTiles()[1]->membersCountLabel()->text(), "3");
    EXPECT_EQ(show.totalsTiles()[2]->swatchLabel()->styleSheet(), "background-color: rgb(228, 51, 51)");
    EXPECT_EQ(show.recordCards()[1]->form().m_pLabName->text(), "Grace");
    EXPECT_EQ(show.recordCards()[1]->mode(), 0);

    QList<QWidget *> expected;
    for (auto *t : show.totalsTiles())
        expected << t;
    for (auto *c : show.recordCards())
        expected << c;
    EXPECT_EQ(layoutOrder(show), expected);

    // New totals on a container that holds cards follow those cards.
    AttendanceFixture later = day;
    // Writing to the copy detaches its list from the one in day, so day keeps its figures. The
    // pointers are taken after the edits because detaching moves the elements.
    later.totals[1].attended = 3;
    later.totals[1].absent = 0;
    show.setGroupTotals(later.totalPointers());
    ASSERT_EQ(show.totalsTiles().size(), 3);
    EXPECT_EQ(show.totalsTiles()[1]->attendedCountLabel()->text(), "3");
    const QList<QWidget *> order = layoutOrder(show);
    ASSERT_EQ(order.size(), 6);
    // The last three entries of the first order are the cards. Comparing pointers shows that they
    // are the same widgets, now in front. The old tile pointers in that list are not dereferenced.
    EXPECT_EQ(order.mid(0, 3), expected.mid(3, 3));
    EXPECT_EQ(order[3], show.totalsTiles()[0]);
    // No deferred deletes are run first, so the three old tiles must already be gone here, or six
    // would be found.
    EXPECT_EQ(show.findChildren<ydAIsceneAttendancedata *>().size(), 3);

    // An empty card list removes the cards only.
    show.setRecordCards({});
    EXPECT_TRUE(show.recordCards().isEmpty());
    EXPECT_EQ(show.findChildren<ydAISceneAttendanceWid *>().size(), 0);
    EXPECT_EQ(show.totalsTiles().size(), 3);
    EXPECT_EQ(show.flowLayout()->count(), 3);

    show.clearAll();
    EXPECT_TRUE(show.totalsTiles().isEmpty());
    EXPECT_EQ(show.flowLayout()->count(), 0);
    EXPECT_TRUE(show.findChildren<ydAIsceneAttendancedata *>().isEmpty());
}

TEST_F(AISceneCardListTest, DutyTimesOutliveTheRefillsAndRemarkTheCards)
{
    const AttendanceFixture day = officeDay();
    const QString red = "color:#e43333;";
    ydAISceneWidgetShow show;
    // Before any card the times are only kept.
    show.setDutyTimes(QTime(8, 0), QTime(17, 30));
    EXPECT_EQ(show.onDutyTime(), QTime(8, 0));
    show.setRecordCards(day.recordPointers());
    // Gives one pair per card, late and left early, read from the exact style of two labels. It
    // asks for the cards on each call, so it also works after a refill.
    auto lateAndEarly = [&show, &red]() {
        std::vector<std::pair<bool, bool>> out;
        for (auto *c : show.recordCards())
            out.emplace_back(c->form().m_pLabInfo2->styleSheet() == red, c->form().m_pLabInfo3->styleSheet() == red);
        return out;
    };
    // Ada on time, Grace late (no separate check-out), Linus left early.
    EXPECT_EQ(lateAndEarly(), (std::vector<std::pair<bool, bool>>{{false, false}, {true, false}, {false, true}}));

    // No refill follows, so the cards already there must be marked anew. All three came before
    // 08:30, and both Ada at 17:35 and Linus at 16:00 left after 15:00.
    show.setDutyTimes(QTime(8, 30), QTime(15, 0));
    EXPECT_EQ(lateAndEarly(), (std::vector<std::pair<bool, bool>>{{false, false}, {false, false}, {false, false}}));

    // A refill marks its new cards with the times kept.
    show.setDutyTimes(QTime(7, 50), QTime(17, 0));
    show.setRecordCards(day.recordPointers());
    // Ada's 07:55 is now after 07:50 and counts as late, while Linus at 07:40 is on time but left
    // at 16:00, before 17:00.
    EXPECT_EQ(lateAndEarly(), (std::vector<std::pair<bool, bool>>{{true, false}, {true, false}, {false, true}}));

    // Before the off-duty time nobody has left early, on the cards there
    // are and on those of the next refill, until the time has passed.
    show.setDutyTimes(QTime(7, 50), QTime(17, 0), false);
    EXPECT_EQ(lateAndEarly(), (std::vector<std::pair<bool, bool>>{{true, false}, {true, false}, {false, false}}));
    show.setRecordCards(day.recordPointers());
    EXPECT_EQ(lateAndEarly(), (std::vector<std::pair<bool, bool>>{{true, false}, {true, false}, {false, false}}));
    show.setDutyTimes(QTime(7, 50), QTime(17, 0), true);
    // Linus's mark returns without a refill, so switching it off must not lose the check-out time.
    EXPECT_EQ(lateAndEarly(), (std::vector<std::pair<bool, bool>>{{true, false}, {true, false}, {false, true}}));
}

TEST_F(AISceneCardListTest, ScreenshotOfTheAttendanceTotalsAndCards)
{
    const AttendanceFixture day = officeDay();
    ydAISceneWidgetShow show;
    show.setObjectName("board");
    // The selector by object name limits the background to the board itself and keeps it off the
    // tiles and cards inside.
    show.setStyleSheet("#board{background-color: #1b242c;}");
    // A subclass of QWidget does not paint a style sheet background by itself unless this
    // attribute is set.
    show.setAttribute(Qt::WA_StyledBackground);
    show.setDutyTimes(QTime(8, 0), QTime(17, 30));
    show.setGroupTotals(day.totalPointers());
    show.setRecordCards(day.recordPointers());
    show.resize(900, 520);
    show.show();
    QApplication::processEvents();
    const QImage shot = aiscenetest::grabbed(show);
    // The picture is compared with no reference; the check is that it could be written.
    EXPECT_TRUE(shot.save(aiscenetest::screenshotPath("aiscene_attendance_totals.png")));
    // Three tiles fit on the first line; the cards wrap below them.
    EXPECT_LT(show.totalsTiles()[2]->geometry().right(), 900);
    EXPECT_GE(show.recordCards()[0]->geometry().top(), show.totalsTiles()[0]->geometry().bottom());

    ydAISceneFaceList list;
    list.resize(400, 640);
    for (int n = 1; n <= 4; ++n) {
        const ydAISceneCardInfo r = numberedSnapshot(n);
        // One object card among three face cards puts both kinds in the picture. With the newest
        // on top it is third from the top.
        if (n == 2)
            list.addObjectCard(&r);
        else
            list.addFaceCard(&r);
    }
    list.show();
    QApplication::processEvents();
    EXPECT_TRUE(aiscenetest::grabbed(list).save(aiscenetest::screenshotPath("aiscene_snapshot_list.png")));
}

} // namespace
