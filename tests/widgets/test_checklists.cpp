// The check-list pop-up of the crowd-control pages and the alarm-output
// selection dialog: entry order, select-all logic, the signals per change
// and the readers of the choice.
#include "test_env.h"

#include "dialog_base.h"
#include "model_settings.h"
#include "ydalarmoutwidget.h"
#include "ydscenepopupwidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void clickBox(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// ---- check-list pop-up ----------------------------------------------------

QString channel(const QString &rest)
{
    return QStringLiteral("text#1051") + rest;
}

QStringList texts(const QList<QCheckBox *> &boxes)
{
    QStringList out;
    for (const QCheckBox *b : boxes)
        out.append(b->text());
    return out;
}

// Boxes from the top of the pop-up down.
QList<QCheckBox *> shownOrder(ydScenePopupWidget &w)
{
    QList<QCheckBox *> boxes = w.entryBoxes();
    std::sort(boxes.begin(), boxes.end(), [](QCheckBox *a, QCheckBox *b) { return a->y() < b->y(); });
    return boxes;
}

TEST(ScenePopup, MinimumHeightFollowsTheEntryCount)
{
    TestWidgetsEnv env;
    const QPair<int, int> cases[] = {{1, 50}, {14, 375}, {15, 400}, {16, 400}, {40, 400}};
    for (const auto &c : cases) {
        ydScenePopupWidget w;
        QStringList entries;
        for (int i = 0; i < c.first; ++i)
            entries.append(channel(QString::number(i + 1)));
        w.setItems(QStringLiteral("k"), entries, {});
        EXPECT_EQ(w.minimumHeight(), c.second) << c.first;
    }
}

TEST(ScenePopup, EntriesStandInTheirNumberOrderWithTheLocalEntryFirst)
{
    TestWidgetsEnv env;
    ydScenePopupWidget w;
    w.setItems(QStringLiteral("alarmOut"),
               {channel(QStringLiteral("10")), channel(QStringLiteral("2")), QStringLiteral("text#1520"),
                channel(QStringLiteral("1"))},
               {});
    w.resize(185, 300);
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(shownOrder(w)), (QStringList{QStringLiteral("text#1520"), channel(QStringLiteral("1")),
                                                 channel(QStringLiteral("2")), channel(QStringLiteral("10"))}));
    for (QCheckBox *b : w.entryBoxes())
        EXPECT_EQ(b->objectName(), QStringLiteral("alarmOut"));
}

TEST(ScenePopup, EntryOrderRulesAndAStrictWeakOrdering)
{
    TestWidgetsEnv env;
    struct Case {
        QString left, right;
        bool less;
    };
    const Case cases[] = {
        {QStringLiteral("IP_") + channel(QStringLiteral("3")), QStringLiteral("IP_") + channel(QStringLiteral("12")), true},
        {QStringLiteral("IP ") + channel(QStringLiteral("12")), QStringLiteral("IP ") + channel(QStringLiteral("3")), false},
        {QStringLiteral("Cam ") + channel(QStringLiteral(">40")), QStringLiteral("Cam ") + channel(QStringLiteral(">5")),
         false}, // the number after the first '>'
        {channel(QStringLiteral("abc")), channel(QStringLiteral("1")), true},                    // no number counts as 0
        {QStringLiteral("zeta text#1520"), channel(QStringLiteral("1")), true},
        {channel(QStringLiteral("1")), QStringLiteral("text#1520"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ydScenePopupWidget::entryLess(c.left, c.right), c.less)
            << c.left.toStdString() << " < " << c.right.toStdString();
    // Irreflexive and asymmetric over a mixed set.
    QStringList mixed;
    for (const Case &c : cases)
        mixed << c.left << c.right;
    mixed << QStringLiteral("other") << QStringLiteral("text#1520 second");
    for (const QString &a : mixed) {
        EXPECT_FALSE(ydScenePopupWidget::entryLess(a, a));
        for (const QString &b : mixed)
            EXPECT_FALSE(ydScenePopupWidget::entryLess(a, b) && ydScenePopupWidget::entryLess(b, a));
    }
}

class ScenePopupTicks : public ::testing::Test {
protected:
    void SetUp() override
    {
        w = new ydScenePopupWidget;
        w->setItems(QStringLiteral("key"), {channel(QStringLiteral("1")), channel(QStringLiteral("2")), channel(QStringLiteral("3"))},
                    {channel(QStringLiteral("1")), channel(QStringLiteral("2"))});
        w->resize(185, 200);
        w->show();
        QCoreApplication::processEvents();
        boxes = shownOrder(*w);
    }
    void TearDown() override { delete w; }
    TestWidgetsEnv env;
    ydScenePopupWidget *w = nullptr;
    QList<QCheckBox *> boxes;
};

TEST_F(ScenePopupTicks, TickingTheLastEntryChecksSelectAllAloneAndUntickingClearsIt)
{
    EXPECT_EQ(w->tickedCount(), 2);
    EXPECT_FALSE(w->selectAllBox()->isChecked());
    QSignalSpy spy(w, &ydScenePopupWidget::sendCboxReq);
    clickBox(boxes[2]);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0), (QList<QVariant>{QStringLiteral("key"), channel(QStringLiteral("3")), 2}));
    EXPECT_TRUE(w->selectAllBox()->isChecked());

    clickBox(boxes[0]);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(2).toInt(), 0);
    EXPECT_FALSE(w->selectAllBox()->isChecked());
    EXPECT_TRUE(boxes[1]->isChecked());
    EXPECT_TRUE(boxes[2]->isChecked());
}

TEST_F(ScenePopupTicks, ClearingSelectAllWithAllTickedUnticksEachWithOneSignal)
{
    clickBox(w->selectAllBox()); // ticks the missing one
    EXPECT_EQ(w->tickedCount(), 3);
    QSignalSpy spy(w, &ydScenePopupWidget::sendCboxReq);
    clickBox(w->selectAllBox());
    ASSERT_EQ(spy.count(), 3);
    for (const auto &args : spy)
        EXPECT_EQ(args.at(2).toInt(), 0);
    EXPECT_EQ(w->tickedCount(), 0);
}

TEST_F(ScenePopupTicks, EmptyEntryListRemovesTheBoxesAndKeepsSelectAll)
{
    const bool before = w->selectAllBox()->isChecked();
    QPointer<QCheckBox> old(boxes[0]);
    w->setItems(QStringLiteral("key"), {}, {});
    EXPECT_TRUE(w->entryBoxes().isEmpty());
    EXPECT_FALSE(old);
    EXPECT_EQ(w->selectAllBox()->isChecked(), before);
    w->hideSelectAll();
    EXPECT_TRUE(w->selectAllBox()->isHidden());
}

TEST(ScenePopup, CloseHidesAndDeletesThePopup)
{
    TestWidgetsEnv env;
    auto *w = new ydScenePopupWidget;
    QPointer<ydScenePopupWidget> guard(w);
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::Popup));
    w->show();
    w->close();
    EXPECT_FALSE(w->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
}

// ---- alarm-output selection dialog ----------------------------------------

QStringList names(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out.append(QStringLiteral("Out%1").arg(i + 1));
    return out;
}

TEST(AlarmOutDialog, GridColumnsAndScrollingFollowTheEntryCount)
{
    TestWidgetsEnv env;
    struct Case {
        int n, rows, columns;
        bool scrolls;
    };
    const Case cases[] = {{16, 4, 4, false}, {17, 3, 8, false}, {128, 16, 8, false}, {129, 17, 8, true}};
    for (const Case &c : cases) {
        ydAlarmOutWidget w(names(c.n), {}, false);
        int rows = 0, columns = 0;
        for (int i = 0; i < w.grid()->count(); ++i) {
            int r, col, rs, cs;
            w.grid()->getItemPosition(i, &r, &col, &rs, &cs);
            rows = qMax(rows, r + 1);
            columns = qMax(columns, col + 1);
        }
        EXPECT_EQ(rows, c.rows) << c.n;
        EXPECT_EQ(columns, c.columns) << c.n;
        EXPECT_EQ(w.scrollArea() != nullptr, c.scrolls) << c.n;
        if (c.scrolls) {
            EXPECT_EQ(w.scrollArea()->minimumWidth(), 560);
        }
    }
    ydAlarmOutWidget seventeen(names(17), {}, false);
    int r, col, rs, cs;
    seventeen.grid()->getItemPosition(16, &r, &col, &rs, &cs);
    EXPECT_EQ(QPoint(col, r), QPoint(0, 2)); // the last row holds one box
}

TEST(AlarmOutDialog, NoEntriesStartChecked)
{
    TestWidgetsEnv env;
    ydAlarmOutWidget w(QStringList{}, {}, false);
    EXPECT_TRUE(w.checkAllBox()->isChecked());
    EXPECT_TRUE(w.getCheckedNames().isEmpty());
    EXPECT_EQ(w.getAlarmOutBits(), (QList<quint8>{0}));
    qint32 m[4] = {};
    w.getAlarmOutMasks(&m[0], &m[1], &m[2], &m[3]);
    EXPECT_EQ(m[0] | m[1] | m[2] | m[3], 0);
    w.show();
    clickBox(w.checkAllBox());
    clickBox(w.checkAllBox());
    EXPECT_TRUE(w.getCheckedNames().isEmpty());
}

TEST(AlarmOutDialog, PreCheckedNamesDecideTheSelectAllBox)
{
    TestWidgetsEnv env;
    const QStringList all = names(4);
    EXPECT_TRUE(ydAlarmOutWidget(all, all, false).checkAllBox()->isChecked());
    EXPECT_FALSE(ydAlarmOutWidget(all, all.mid(1), false).checkAllBox()->isChecked());
    // A name that is no entry counts for nothing.
    EXPECT_FALSE(ydAlarmOutWidget(all, all.mid(1) << QStringLiteral("ghost"), false).checkAllBox()->isChecked());
    ydAlarmOutWidget twice(QStringList{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B")},
                           {QStringLiteral("A")}, false);
    EXPECT_EQ(twice.getCheckedNames(), (QStringList{QStringLiteral("A"), QStringLiteral("A")}));
}

TEST(AlarmOutDialog, BitsPackGridPositionsEightToAByte)
{
    TestWidgetsEnv env;
    EXPECT_EQ(ydAlarmOutWidget(names(8), names(8), false).getAlarmOutBits(), (QList<quint8>{255}));
    EXPECT_EQ(ydAlarmOutWidget(names(9), {QStringLiteral("Out9")}, false).getAlarmOutBits(), (QList<quint8>{0, 1}));
    EXPECT_EQ(ydAlarmOutWidget(names(20), {QStringLiteral("Out2"), QStringLiteral("Out20")}, false).getAlarmOutBits(),
              (QList<quint8>{2, 0, 8}));
}

TEST(AlarmOutDialog, KeyedFormShowsTheLocalEntryAndFillsTheOutputWords)
{
    TestWidgetsEnv env;
    // A camera whose name holds "Local" is not the recorder's own output.
    QMap<int, QString> entries{{40, QStringLiteral("IP CH40")}, {0, QStringLiteral("Local")}, {5, QStringLiteral("Local Gate")},
                               {130, QStringLiteral("far")}, {-1, QStringLiteral("neg")}};
    ydAlarmOutWidget w(entries,
                       {QStringLiteral("Local"), QStringLiteral("Local Gate"), QStringLiteral("IP CH40"), QStringLiteral("far"),
                        QStringLiteral("neg")},
                       true);
    EXPECT_EQ(w.boxes().at(1)->text(), QStringLiteral("text#1520")); // keys ascending: -1, 0, 5, 40, 130
    EXPECT_EQ(w.boxes().at(2)->text(), QStringLiteral("Local Gate"));
    EXPECT_EQ(w.checkAllBox()->styleSheet(), QStringLiteral("color:#ffffff"));
    EXPECT_EQ(w.getCheckedNames(), (QStringList{QStringLiteral("neg"), QStringLiteral("text#1520"), QStringLiteral("Local Gate"),
                                                QStringLiteral("IP CH40"), QStringLiteral("far")}));
    qint32 m[4] = {};
    w.getAlarmOutMasks(&m[0], &m[1], &m[2], &m[3]);
    EXPECT_EQ(m[0], 33);
    EXPECT_EQ(m[1], 256);
    EXPECT_EQ(m[2], 0);
    EXPECT_EQ(m[3], 0);

    QMap<int, QString> three{{0, QStringLiteral("A")}, {5, QStringLiteral("B")}, {40, QStringLiteral("C")}};
    ydAlarmOutWidget k(three, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, false);
    EXPECT_EQ(k.getAlarmOutBits(), (QList<quint8>{7}));
    QMap<int, QString> top{{127, QStringLiteral("last")}, {96, QStringLiteral("w3first")}};
    ydAlarmOutWidget t(top, {QStringLiteral("last"), QStringLiteral("w3first")}, false);
    qint32 w3[4] = {};
    t.getAlarmOutMasks(&w3[0], &w3[1], &w3[2], &w3[3]);
    EXPECT_EQ(quint32(w3[3]), 0x80000001u);
    // The list form has no keys: the words stay as passed.
    ydAlarmOutWidget list(names(3), names(3), false);
    qint32 kept[4] = {1, 2, 3, 4};
    list.getAlarmOutMasks(&kept[0], &kept[1], &kept[2], &kept[3]);
    EXPECT_EQ(kept[3], 4);
}

TEST(AlarmOutDialog, OperatorClicksKeepBoxesAndSelectAllConsistent)
{
    TestWidgetsEnv env;
    const QStringList all = names(5);
    {
        ydAlarmOutWidget w(all, all, false);
        w.show();
        clickBox(w.boxes().at(2));
        EXPECT_FALSE(w.checkAllBox()->isChecked());
        EXPECT_EQ(w.getCheckedNames(), (QStringList{all[0], all[1], all[3], all[4]}));
    }
    {
        ydAlarmOutWidget w(all, all, false);
        w.show();
        clickBox(w.checkAllBox());
        EXPECT_TRUE(w.getCheckedNames().isEmpty());
        EXPECT_FALSE(w.checkAllBox()->isChecked());
    }
    {
        ydAlarmOutWidget w(all, {all[1], all[3]}, false);
        w.show();
        clickBox(w.checkAllBox());
        EXPECT_EQ(w.getCheckedNames(), all);
        EXPECT_TRUE(w.checkAllBox()->isChecked());
        // Clicking one box back on after clearing it checks select-all again.
        clickBox(w.boxes().at(0));
        clickBox(w.boxes().at(0));
        EXPECT_TRUE(w.checkAllBox()->isChecked());
    }
}

TEST(AlarmOutDialog, OkEndsTheFrameWithZeroCancelWithMinusOneAndReadersStillWork)
{
    TestWidgetsEnv env;
    struct Case {
        bool ok;
        int result;
    };
    for (const Case c : {Case{true, 0}, Case{false, -1}}) {
        auto *w = new ydAlarmOutWidget(names(3), {QStringLiteral("Out2")}, false);
        QSignalSpy moved(w, &ydAlarmOutWidget::changePos);
        Dialog_Base frame(w, QStringLiteral("title"));
        whenModal([w, c] { QTest::mouseClick(c.ok ? w->okButton() : w->cancelButton(), Qt::LeftButton); });
        EXPECT_EQ(frame.exec(), c.result);
        EXPECT_GE(moved.count(), 1);
        EXPECT_EQ(w->getCheckedNames(), QStringList{QStringLiteral("Out2")});
        EXPECT_EQ(w->okButton()->text(), QStringLiteral("text#715"));
    }
}

TEST(AlarmOutDialog, ButtonLookFollowsTheCustomerTheme)
{
    TestWidgetsEnv env;
    using T = ydAlarmOutWidget::ButtonTheme;
    EXPECT_EQ(ydAlarmOutWidget::buttonStyle(T::Default), QStringLiteral("background-color:#336ED3; color:#ffffff"));
    EXPECT_EQ(ydAlarmOutWidget::buttonStyle(T::Green), QStringLiteral("background-color:#00b450; color:#ffffff"));
    EXPECT_TRUE(ydAlarmOutWidget::buttonStyle(T::Gray).isEmpty());
    ydAlarmOutWidget::setButtonTheme(T::Teal);
    ydAlarmOutWidget teal(names(1), {}, false);
    ydAlarmOutWidget::setButtonTheme(T::Default);
    EXPECT_EQ(teal.cancelButton()->styleSheet(), QStringLiteral("background-color:#23a3a4"));
    ydAlarmOutWidget plain(names(1), {}, false);
    EXPECT_EQ(plain.okButton()->styleSheet(), QStringLiteral("background-color:#336ED3; color:#ffffff"));
}

TEST(AlarmOutDialog, ButtonLookComesFromTheCustomerLookOfTheSettingsRecord)
{
    TestWidgetsEnv env;
    Model_Settings *record = Model_Settings::instance();
    ASSERT_TRUE(record);
    const struct {
        bool Model_Settings::*look;
        const char *style;
    } cases[] = {
        {&Model_Settings::lightOrangeLook, "background-color:#fa4616"},
        {&Model_Settings::whiteGreenLook, "background-color:#00b450; color:#ffffff"},
        {&Model_Settings::greyLook, ""},
        {&Model_Settings::amberLook, "background-color:#D2AF1F;"},
        {&Model_Settings::maroonLook, "background-color:#932900;"},
        {&Model_Settings::violetLook, "background-color:#9604fb;"},
        {&Model_Settings::tangerineLook, "background-color:#f36c21;"},
        {&Model_Settings::tealLook, "background-color:#23a3a4"},
        // A look the dialog has no colour for keeps the default blue.
        {&Model_Settings::navyLook, "background-color:#336ED3; color:#ffffff"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        record->*c.look = true;
        ydAlarmOutWidget keyed(QMap<int, QString>{{0, QStringLiteral("Local")}}, {}, false);
        ydAlarmOutWidget listed(names(3), {}, true);
        record->*c.look = false;
        for (const ydAlarmOutWidget *w : {&keyed, &listed}) {
            EXPECT_EQ(w->okButton()->styleSheet().toStdString(), c.style);
            EXPECT_EQ(w->cancelButton()->styleSheet().toStdString(), c.style);
        }
    }
    // No look set: the default blue.
    ydAlarmOutWidget plain(names(1), {}, false);
    EXPECT_EQ(plain.okButton()->styleSheet(), QStringLiteral("background-color:#336ED3; color:#ffffff"));
}

} // namespace
