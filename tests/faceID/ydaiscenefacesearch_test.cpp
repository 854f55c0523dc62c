// The board's search span dialog: the span arithmetic, the preset index and
// the results of OK and Cancel.
#include "ydaiscenefacesearch.h"

#include "dialog_base.h"
#include "language_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

class SpanDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        qRegisterMetaType<ResultType>("ResultType");
    }
};

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC);
}

TEST_F(SpanDialogTest, SpanStartsAtMidnightOfItsFirstDay)
{
    struct Case {
        const char *name;
        int index;
        QDateTime now;
        QDate first;
    };
    const std::vector<Case> cases = {
        {"today", 0, at(2026, 3, 10, 14, 30), {2026, 3, 10}},
        {"today just before midnight", 0, at(2026, 3, 10, 23, 59, 59), {2026, 3, 10}},
        {"two days start yesterday", 1, at(2026, 3, 10, 14, 30), {2026, 3, 9}},
        {"three days", 2, at(2026, 3, 10), {2026, 3, 8}},
        {"seven days include today", 6, at(2026, 3, 10, 9), {2026, 3, 4}},
        {"yesterday across the year", 1, at(2026, 1, 1, 8), {2025, 12, 31}},
        {"across a leap day", 2, at(2024, 3, 1), {2024, 2, 28}},
        {"seven days across a month", 6, at(2026, 3, 3), {2026, 2, 25}},
        {"this month on its first day", 7, at(2026, 3, 1, 12), {2026, 3, 1}},
        {"this month on its last day", 7, at(2026, 3, 31, 12), {2026, 3, 1}},
        {"this year on 1 January", 8, at(2026, 1, 1, 0, 0, 1), {2026, 1, 1}},
        {"this year on 31 December of a leap year", 8, at(2024, 12, 31, 23), {2024, 1, 1}},
        {"no choice counts as today", -1, at(2026, 3, 10, 14, 30), {2026, 3, 10}},
        {"index 9 counts as today", 9, at(2026, 3, 10, 14, 30), {2026, 3, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime start = ydAISceneFaceSearch::spanStart(c.index, c.now);
        EXPECT_EQ(start, QDateTime(c.first, QTime(0, 0), Qt::UTC));
        EXPECT_LE(start, c.now);
    }
}

TEST_F(SpanDialogTest, ChoicesLabelsAndButtonsHaveTheirTexts)
{
    ydAISceneFaceSearch d;
    const auto &f = d.form();
    EXPECT_EQ(d.objectName(), "ydAISceneFaceSearch");
    EXPECT_EQ(f.m_pComTime->objectName(), "aiscene");
    EXPECT_EQ(f.m_pComTime->view()->objectName(), "aiscene");
    EXPECT_EQ(f.m_pBtnOK->objectName(), "tablebtn");
    EXPECT_EQ(f.m_pBtnCancel->objectName(), "tablebtn");
    EXPECT_EQ(f.m_pBtnOK->text(), languageText(715));
    EXPECT_EQ(f.m_pBtnCancel->text(), languageText(28));
    EXPECT_FALSE(f.m_pLabName->text().isEmpty());
    ASSERT_EQ(f.m_pComTime->count(), ydAISceneFaceSearch::kSpanCount);
    for (int i = 0; i < f.m_pComTime->count(); ++i) {
        SCOPED_TRACE(i);
        const QString t = f.m_pComTime->itemText(i);
        EXPECT_FALSE(t.trimmed().isEmpty());
        if (i <= ydAISceneFaceSearch::SpanLastSevenDays) {
            EXPECT_TRUE(t.startsWith(QString::number(i + 1) + ' '));
        }
        EXPECT_GT(t.size(), 2);
    }
    EXPECT_NE(f.m_pComTime->itemText(ydAISceneFaceSearch::SpanThisMonth),
              f.m_pComTime->itemText(ydAISceneFaceSearch::SpanThisYear));
}

TEST_F(SpanDialogTest, PresetIndexAndOkGiveTheChosenSpan)
{
    struct Case {
        const char *name;
        int preset;       // a first preset
        int again;        // a second preset, or none
        int downKeys;     // the operator's key presses on the span box
        int wantIndex;
        QDate wantFirst;
    };
    const QDateTime now = at(2026, 3, 10, 14, 30);
    const std::vector<Case> cases = {
        {"default is today", 0, INT_MIN, 0, 0, {2026, 3, 10}},
        {"preset three days", 2, INT_MIN, 0, 2, {2026, 3, 8}},
        {"preset this year", 8, INT_MIN, 0, 8, {2026, 1, 1}},
        {"index 9 leaves no choice", 3, 9, 0, -1, {2026, 3, 10}},
        {"index -1 leaves no choice", 3, -1, 0, -1, {2026, 3, 10}},
        {"an index above 9 is ignored", 4, 10, 0, 4, {2026, 3, 6}},
        {"the operator moves to this month", 5, INT_MIN, 2, 7, {2026, 3, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ydAISceneFaceSearch d;
        d.setClock([now] { return now; });
        d.setSpanIndex(c.preset);
        if (c.again != INT_MIN)
            d.setSpanIndex(c.again);
        d.show();
        for (int i = 0; i < c.downKeys; ++i)
            QTest::keyClick(d.form().m_pComTime, Qt::Key_Down);
        EXPECT_EQ(d.spanIndex(), c.wantIndex);
        QSignalSpy done(&d, &Widget_DialogBase::doneRequest);
        QTest::mouseClick(d.form().m_pBtnOK, Qt::LeftButton);
        ASSERT_EQ(done.count(), 1);
        EXPECT_EQ(done.at(0).at(0).toInt(), 1);
        EXPECT_EQ(done.at(0).at(1).value<QObject *>(), nullptr);
        EXPECT_EQ(d.startTime(), QDateTime(c.wantFirst, QTime(0, 0), Qt::UTC));
        EXPECT_EQ(d.endTime(), now);
    }
}

TEST_F(SpanDialogTest, CancelEndsWithMinusOneAndKeepsTheTimes)
{
    QDateTime now = at(2026, 3, 10, 14, 30);
    ydAISceneFaceSearch d;
    d.setClock([&now] { return now; });
    d.show();
    QSignalSpy done(&d, &Widget_DialogBase::doneRequest);

    QTest::mouseClick(d.form().m_pBtnCancel, Qt::LeftButton);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).toInt(), -1);
    EXPECT_FALSE(d.startTime().isValid());
    EXPECT_FALSE(d.endTime().isValid());

    d.setSpanIndex(1);
    QTest::mouseClick(d.form().m_pBtnOK, Qt::LeftButton);
    const QDateTime start = d.startTime(), end = d.endTime();
    now = now.addDays(3);
    d.setSpanIndex(8);
    QTest::mouseClick(d.form().m_pBtnCancel, Qt::LeftButton);
    ASSERT_EQ(done.count(), 3);
    EXPECT_EQ(done.at(2).at(0).toInt(), -1);
    EXPECT_EQ(d.startTime(), start);
    EXPECT_EQ(d.endTime(), end);
}

TEST_F(SpanDialogTest, FramedRunReturnsTheButtonsResult)
{
    struct Case {
        const char *button;
        int want;
    };
    for (const Case &c : {Case{"ok", 1}, Case{"cancel", -1}}) {
        SCOPED_TRACE(c.button);
        auto *content = new ydAISceneFaceSearch;
        content->setSpanIndex(6);
        Dialog_Base frame(content, languageText(1224));
        QPushButton *b = std::string(c.button) == "ok" ? content->form().m_pBtnOK : content->form().m_pBtnCancel;
        QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
        EXPECT_EQ(frame.exec(), c.want);
        if (c.want == 1) {
            EXPECT_EQ(content->startTime().date(), content->endTime().date().addDays(-6));
        }
    }
}

TEST_F(SpanDialogTest, Screenshot)
{
    ydAISceneFaceSearch d;
    d.setSpanIndex(ydAISceneFaceSearch::SpanThisMonth);
    d.show();
    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    ASSERT_TRUE(d.grab().save(yd::test::binDir() + "/../screenshots/board_span_dialog.png"));
}

} // namespace
