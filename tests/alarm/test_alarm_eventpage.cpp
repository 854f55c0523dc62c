// The alarm event page over a live alarm list: category, level and text
// filters, selection and the details pane, auto-choose and the 500-row
// limit, handling comments singly and in batch, docked and maximised
// layouts, the picture viewer and the clip, and the alarm e-mail through a
// real SMTP server.

#include "alarm_modelitem.h"
#include "alarm_tablemodel.h"
#include "alarmenv.h"
#include "alarmprocesswidgets.h"
#include "device_login_mode.h"
#include "dialog_base.h"
#include "localrecord_fixture.h"
#include "media_fixtures.h"
#include "loopback_mail_store.h"
#include "smtp_server_process.h"
#include "widget_alarm_event.h"
#include "ydalarmeventdelegate.h"
#include "ydalarmeventmodel.h"
#include "ydalarmplaybackwidget.h"
#include "ydchannelalarmconfig.h"
#include "ydchanneldata.h"
#include "ydemailmanager.h"
#include "ydequipmentheadview.h"
#include "ydproxies.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

#include <memory>
#include <vector>

using lrtest::LocalRecordTest;

namespace {

DeviceIteminfo *const kDevice = reinterpret_cast<DeviceIteminfo *>(0x1000);

class NamesEnv : public AlarmEnv {
public:
    // The argument is not read, because kDevice is a made-up address that must never be
    // dereferenced.
    QString deviceName(const DeviceIteminfo *) const override { return QStringLiteral("Gate NVR"); }
    QString channelDisplayName(const ydChannelData *c) const override
    {
        // Channel indexes count from 0 and the names from 1, so an alarm on channel 1 is shown as
        // "Cam2".
        return QStringLiteral("Cam%1").arg(c->channelIndex() + 1);
    }
};

class EventPageTest : public LocalRecordTest {
protected:
    void SetUp() override
    {
        LocalRecordTest::SetUp();
        // The address of a fixture member is handed over here, so TearDown has to uninstall it
        // before the fixture is destroyed.
        AlarmEnv::install(&env);
        for (int i = 0; i < 4; ++i) {
            auto c = std::make_unique<ydChannelData>();
            c->row.ID = 100 + i;
            c->row.DeviceID = 7;
            c->row.NO = i;
            channels.push_back(std::move(c));
        }
        list = std::make_unique<alarm_tablemodel>();
        AlarmListHooks &h = list->hooks();
        // Channels 0 to 3 resolve to one entry each. A negative number or one from 4 upwards gives
        // an empty list instead of reading past the vector.
        h.channelsForAlarm = [this](DeviceIteminfo *, int ch) {
            return ch >= 0 && ch < int(channels.size()) ? QList<ydChannelData *>{channels[ch].get()}
                                                        : QList<ydChannelData *>{};
        };
        // No channel has a linkage here, so tests that need a picture or a clip set captureLinked
        // or recordLinked and the path on the row themselves.
        h.linkageOf = [](ydChannelData *) { return nullptr; };
        h.splashHidden = [] { return true; };
    }
    void TearDown() override
    {
        // The page holds a raw pointer to the list, and the list's hook reads the channels, so
        // they are taken down in that order while the environment is still installed.
        page.reset();
        list.reset();
        AlarmEnv::install(nullptr);
        // The mail manager is a process-wide singleton. Dropping the instance, the switch and the
        // factory keeps one test's mail setup from reaching the next.
        YdEMailManager::destroyInstance();
        YdEMailManager::setEnabled(false);
        YdEMailManager::setStoreFactory(nullptr);
        // This is a global that one test sets to 1. Left set, it would change the layout of pages
        // made by later tests.
        DeviceLoginMode = 0;
        LocalRecordTest::TearDown();
    }
    // A second call builds the new page before the old one is deleted, so both exist over the same
    // list for a moment. A test that must not have that resets the page first.
    void makePage(const AlarmEventPageHooks &hooks = AlarmEventPageHooks())
    {
        page = std::make_unique<Widget_Alarm_Event>(nullptr, list.get(), hooks);
        page->resize(1200, 800);
        page->setMaximized(true);
        page->show();
        QApplication::processEvents();
    }
    // Adds one alarm and returns its row (the newest).
    alarm_modelitem *add(int kind, int channel = 0, int level = 1, const QDateTime &t = QDateTime())
    {
        AlarmCacheEntry e;
        e.kind = kind;
        e.channel = channel;
        e.state = 1;
        // Without a given time each alarm is one second later than the last: the first gets
        // 07:08:10, the second 07:08:11. A call that passes its own time leaves serial as it was.
        e.time = t.isValid() ? t : QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)).addSecs(++serial);
        list->addAlarm(kDevice, e);
        // This relies on the list putting a new alarm at the front.
        alarm_modelitem *r = list->rows().first();
        // The level is written straight to the row after it was added, and no model signal is sent
        // for it here. Tests that filter by level change a box afterwards, which makes the filter
        // look again.
        r->level = level;
        return r;
    }
    // ASSERT_NE only works in functions returning void, so a wrong name is recorded as a failure
    // and null is still returned.
    template <class T> T *child(const char *name) const
    {
        T *w = page->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QCheckBox *chk(const char *name) const { return child<QCheckBox>(name); }
    // Goes from each visible proxy row back to its source item. Being a set, it tells which kinds
    // are visible but not how many alarms of a kind, so tests comparing sizes add each kind once.
    QSet<int> shownKinds() const
    {
        QSet<int> kinds;
        for (int r = 0; r < page->proxy()->rowCount(); ++r)
            kinds << list->eventModel()->items().at(page->proxy()->mapToSource(page->proxy()->index(r, 0)).row())->kind;
        return kinds;
    }
    // An alarm without a proxy row maps to an invalid index, and the result is then -1. The
    // const_cast is there because indexOf on a list of non-const pointers does not take a const
    // one.
    int proxyRowOf(const alarm_modelitem *item) const
    {
        const int source = list->eventModel()->items().indexOf(const_cast<alarm_modelitem *>(item));
        return page->proxy()->mapFromSource(list->eventModel()->index(source, 1)).row();
    }
    // Sends a real mouse click to the middle of the cell in column 2, away from the check box in
    // column 0. The row must pass the filter and be scrolled into view, or the point misses the
    // viewport.
    void clickRow(const alarm_modelitem *item)
    {
        const QModelIndex at = page->proxy()->index(proxyRowOf(item), 2);
        QTableView *t = page->tableView();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, t->visualRect(at).center());
    }
    // Sets the check state through the source model rather than by mouse, so it does not depend on
    // the row being visible.
    void checkRow(const alarm_modelitem *item)
    {
        list->eventModel()->setData(list->eventModel()->index(list->eventModel()->items().indexOf(
                                                                  const_cast<alarm_modelitem *>(item)),
                                                              0),
                                    Qt::Checked, Qt::CheckStateRole);
    }
    // Several labels share the object name "itemName", so they are told apart by how their text
    // starts. Pass the colon too: "t10:" does not match "t107: Motion at gate", while "t10" would.
    // No match gives an empty string.
    QString labelText(const char *name) const
    {
        for (QLabel *l : page->findChildren<QLabel *>(QStringLiteral("itemName")))
            if (l->text().startsWith(QString::fromLatin1(name)))
                return l->text();
        return QString();
    }
    int stackPage(const char *name) const { return child<QStackedWidget>(name)->currentIndex(); }

    // Members are destroyed in reverse order, so the page goes before the list, the list before
    // the channels and all of them before the environment. Keep this order when adding members.
    NamesEnv env;
    std::vector<std::unique_ptr<ydChannelData>> channels;
    std::unique_ptr<alarm_tablemodel> list;
    std::unique_ptr<Widget_Alarm_Event> page;
    int serial = 0;
};

} // namespace

TEST_F(EventPageTest, TypeAndLevelBoxesFilterByCategoryAndTheAlwaysShownKindsStay)
{
    makePage();
    // motion, I/O, video loss, hdd, pid (intelligent), PIR, vt, fire (thermal), measurement (thermal)
    for (int kind : {0, 1, 2, 3, 5, 8, 9, 46, 47})
        add(kind, 0, kind == 8 ? 3 : 1);
    const char *types[] = {"m_chkMotion", "m_chkVideoEx", "m_chkPIR", "m_chkIO", "m_chkIntel", "m_chkThermal"};
    EXPECT_EQ(shownKinds(), (QSet<int>{0, 1, 2, 3, 5, 8, 9, 46, 47})) << "every box starts checked";
    struct Case {
        const char *only; // the one type box left checked; null: none
        QSet<int> kinds;
    };
    // Kind 3 (hdd) belongs to none of the six boxes, so it is in every expected set, even when all
    // boxes are off.
    const Case cases[] = {
        {nullptr, {3}},
        {"m_chkMotion", {0, 3}},
        {"m_chkVideoEx", {2, 9, 3}},
        {"m_chkIO", {1, 3}},
        {"m_chkPIR", {8, 3}},
        {"m_chkIntel", {5, 3}},
        {"m_chkThermal", {46, 47, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.only ? c.only : "none");
        // The test for null comes first, so the "none" case unchecks every box without comparing
        // against a null name.
        for (const char *t : types)
            chk(t)->setChecked(c.only && qstrcmp(t, c.only) == 0);
        EXPECT_EQ(shownKinds(), c.kinds);
    }
    for (const char *t : types)
        chk(t)->setChecked(true);
    // Only kind 8 was added with level 3, so clearing this box removes exactly one of the nine
    // kinds and leaves eight.
    chk("m_chkUrgent")->setChecked(false);
    EXPECT_FALSE(shownKinds().contains(8)) << "the urgent PIR alarm goes with its level";
    EXPECT_EQ(shownKinds().size(), 8);
    // A box hidden on request keeps its state and so its category.
    page->SetHideIoAlarm();
    page->SetHidePirAlarm();
    EXPECT_FALSE(chk("m_chkIO")->isVisible());
    EXPECT_FALSE(chk("m_chkPIR")->isVisible());
    EXPECT_TRUE(shownKinds().contains(1));
}

TEST_F(EventPageTest, TheSearchMatchesTimeSourceTypeOrNameLiterallyIgnoringCase)
{
    makePage();
    add(0, 0, 1, QDateTime(QDate(2025, 1, 1), QTime(1, 0)));
    alarm_modelitem *b = add(0, 1, 1, QDateTime(QDate(2026, 1, 1), QTime(1, 0)));
    alarm_modelitem *c = add(0, 2, 1, QDateTime(QDate(2026, 2, 1), QTime(1, 0)));
    // The row is changed in place. The later setText calls make the proxy filter again and pick up
    // the new text.
    c->text = QStringLiteral("Door (a+b)*");
    auto *search = child<QLineEdit>("m_filterEdit");
    struct Case {
        QString text;
        int rows;
    };
    // The two entries with a plus sign tell literal matching from a regular expression: as a
    // pattern, "(a+b)*" also matches the empty string and would keep all three rows, not one.
    const Case cases[] = {
        {QStringLiteral("2026"), 2},        // time
        {QStringLiteral("cam2"), 1},        // source, any case
        {QStringLiteral("GATE nvr"), 3},    // device name
        {QStringLiteral("(a+b)*"), 1},      // taken literally
        {QStringLiteral("a+b"), 1},
        {QStringLiteral("zzz"), 0},
        {QString(), 3},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text.toStdString());
        search->setText(k.text);
        EXPECT_EQ(page->proxy()->rowCount(), k.rows);
    }
    // The header's check state counts the visible rows only.
    checkRow(b);
    // The numbers are Qt::CheckState values. With only the checked row visible the header is fully
    // checked (2); with all three rows back, one of three is checked and it is partial (1).
    search->setText(QStringLiteral("cam2"));
    EXPECT_EQ(page->headerView()->checkState(), 2);
    search->clear();
    EXPECT_EQ(page->headerView()->checkState(), 1);
}

TEST_F(EventPageTest, AClickShowsTheAlarmsDetailsAndThePictureWhenItIsWritten)
{
    makePage();
    alarm_modelitem *a = add(0, 1);
    a->text = QStringLiteral("Motion at gate");
    a->captureLinked = true;
    a->capturePath = dir.file(QStringLiteral("later.jpg"));
    a->addProcessRecord({QStringLiteral("ann"), QStringLiteral("seen"), QDateTime(QDate(2026, 1, 1), QTime(1, 0))});
    a->addProcessRecord({QStringLiteral("bob"), QStringLiteral("newer"), QDateTime(QDate(2026, 1, 1), QTime(2, 0))});
    // Two buttons share this object name. The last one opens the comment pop-up, and the first
    // one, used by the mail test, sends the e-mail.
    auto *process = page->findChildren<QPushButton *>(QStringLiteral("detailBtn")).last();
    EXPECT_FALSE(process->isEnabled());

    clickRow(a);
    EXPECT_EQ(page->currentAlarm(), a);
    EXPECT_EQ(page->delegate()->currentAlarm(), a->id);
    EXPECT_EQ(labelText("t10:"), QStringLiteral("t10: Gate NVR Cam2"));
    EXPECT_EQ(labelText("t107:"), QStringLiteral("t107: Motion at gate"));
    EXPECT_TRUE(process->isEnabled());
    // In these stacks page 0 is the empty state and page 1 holds content.
    EXPECT_EQ(stackPage("m_stackWidgetPic"), 1);
    EXPECT_EQ(stackPage("m_stackWidgetVideo"), 0) << "no clip";
    EXPECT_EQ(stackPage("m_stackWidgetRec"), 1);
    ASSERT_EQ(page->recordList()->count(), 2);
    EXPECT_EQ(page->recordList()->userAt(0), QStringLiteral("bob")) << "newest first";

    // The picture is not written yet: the page waits for it.
    EXPECT_TRUE(page->pictureTimer()->isActive());
    // The file is created only now, after the click, so the timer has to find it by looking again.
    // Once it has, it stops, and that is what the wait below checks.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(a->capturePath));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->pictureTimer()->isActive(); }, 3000));
    EXPECT_EQ(page->pictureWidget()->picPath(), a->capturePath);

    // Clearing from the main window empties the pane.
    page->updateDetails(nullptr);
    EXPECT_EQ(page->currentAlarm(), nullptr);
    EXPECT_TRUE(labelText("t10:").isEmpty());
    for (const char *s : {"m_stackWidgetPic", "m_stackWidgetVideo", "m_stackWidgetRec"})
        EXPECT_EQ(stackPage(s), 0) << s;
    EXPECT_EQ(page->recordList()->count(), 0);
    EXPECT_FALSE(process->isEnabled());
}

TEST_F(EventPageTest, TheSelectedAlarmsClipPlaysAndASecondClickDoesNotRestartIt)
{
    if (!ydplay_test::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString clip = dir.file(QStringLiteral("alarm.mp4"));
    ASSERT_FALSE(ydplay_test::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "6", "-c:v",
                                      "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"},
                                     clip)
                     .isEmpty());
    QStringList opened;
    AlarmEventPageHooks hooks;
    hooks.openVideoFile = [&](const QString &p) { opened << p; };
    makePage(hooks);
    alarm_modelitem *a = add(0);
    a->recordLinked = true;
    a->recordPath = clip;
    clickRow(a);
    EXPECT_EQ(stackPage("m_stackWidgetVideo"), 1);
    YdAlarmPlayBackWidget *player = page->clipPlayer();
    EXPECT_EQ(player->file(), clip);
    QTest::mouseClick(player->stillPicture(), Qt::LeftButton);
    ASSERT_TRUE(player->hasSession());
    // The session must survive this click: if selecting the row again reloaded the clip, playback
    // would be cut off whenever the user clicked the row being watched.
    clickRow(a);
    EXPECT_TRUE(player->hasSession()) << "the same row again leaves the clip playing";
    // The player's full-screen button opens the clip in the video window.
    player->controlBar()->fullScreenButton()->click();
    // The full-screen button hands the path to the hook and ends the embedded session, so the clip
    // does not play in two places.
    EXPECT_EQ(opened, QStringList{clip});
    EXPECT_FALSE(player->hasSession());
    QTest::mouseClick(player->stillPicture(), Qt::LeftButton);
    ASSERT_TRUE(player->hasSession());
    page->updateDetails(nullptr);
    EXPECT_FALSE(player->hasSession()) << "clearing the pane stops the clip";
}

TEST_F(EventPageTest, AutoChooseFollowsNewAlarmsAndADroppedCurrentAlarmClearsThePane)
{
    makePage();
    alarm_modelitem *first = add(0);
    clickRow(first);
    add(0);
    EXPECT_EQ(page->currentAlarm(), first) << "auto-choose is off at start";
    chk("m_chkAutoChoose")->setChecked(true);
    alarm_modelitem *third = add(1);
    EXPECT_EQ(page->currentAlarm(), third);
    chk("m_chkAutoChoose")->setChecked(false);
    clickRow(first);
    ASSERT_EQ(page->currentAlarm(), first);
    // Auto-choose is off again by now, otherwise each alarm added here would become the current
    // one. The loop stops with the list exactly full and the clicked alarm as its oldest row.
    while (list->rows().size() < alarm_tablemodel::kMaxRows)
        add(0);
    EXPECT_EQ(page->currentAlarm(), first);
    // One alarm over the limit drops the oldest. The check afterwards compares with null and does
    // not touch the old pointer, whose row has left the list.
    add(0);
    EXPECT_EQ(page->currentAlarm(), nullptr) << "the oldest alarm left the list";
    EXPECT_EQ(stackPage("m_stackWidgetRec"), 0);
}

// Alarms hidden by the filter still count towards the list's 500: a refill
// trims the oldest, which may be the one the pane shows.
TEST_F(EventPageTest, ACurrentAlarmTrimmedWhenTheFilterChangesLeavesThePane)
{
    makePage();
    alarm_modelitem *oldest = add(0);
    clickRow(oldest);
    ASSERT_EQ(page->currentAlarm(), oldest);
    // With I/O alarms hidden, the 500 alarms added next do not push out the visible one, although
    // 501 have then arrived. Checking the box again refills the table, and only then is the oldest
    // trimmed.
    chk("m_chkIO")->setChecked(false);
    for (int i = 0; i < alarm_tablemodel::kMaxRows; ++i)
        add(1);
    EXPECT_EQ(page->currentAlarm(), oldest);
    chk("m_chkIO")->setChecked(true);
    EXPECT_EQ(page->currentAlarm(), nullptr);
    EXPECT_TRUE(labelText("t10:").isEmpty());
}

TEST_F(EventPageTest, ACommentReachesTheCurrentAlarmOrEveryCheckedVisibleAlarm)
{
    makePage();
    alarm_modelitem *a = add(0, 0);
    alarm_modelitem *b = add(0, 1);
    alarm_modelitem *hidden = add(1, 2);
    alarm_modelitem *unchecked = add(0, 3);
    auto *batch = page->findChild<QPushButton *>(QStringLiteral("tablebtn"));
    ASSERT_NE(batch, nullptr);
    YdAlarmProcess *popup = page->processPopupWidget();

    // Batch with nothing checked.
    batch->click();
    EXPECT_EQ(lastToast(), QStringLiteral("t1712"));
    EXPECT_FALSE(popup->isVisible());

    // Three alarms are checked, and the I/O box then hides one of them. The batch must reach the
    // checked rows still visible, a and b, and neither the hidden one nor the unchecked one.
    checkRow(a);
    checkRow(b);
    checkRow(hidden);
    chk("m_chkIO")->setChecked(false);
    // Makes b the current alarm, so that the batch comment also has to appear in the record list
    // of the pane.
    clickRow(b);
    batch->click();
    ASSERT_TRUE(popup->isVisible());
    // Below the batch button (the window system may nudge a pop-up by its frame).
    const QPoint below = batch->mapToGlobal(QPoint(5, 5)) + QPoint(0, batch->height());
    EXPECT_LE((popup->pos() - below).manhattanLength(), 4) << popup->pos().x() << "," << popup->pos().y();
    // A button at y 100 with height 30 covers rows 100 to 129, so the pop-up has to start at 130
    // or lower to leave it uncovered.
    EXPECT_GT(popup->geometry().top(), batch->mapToGlobal(QPoint(0, 0)).y() + batch->height() - 1);
    QTest::keyClicks(popup->textEdit(), QStringLiteral("checked"));
    popup->submitButton()->click();
    EXPECT_EQ(a->processRecords.size(), 1);
    EXPECT_EQ(b->processRecords.size(), 1);
    EXPECT_TRUE(hidden->processRecords.isEmpty()) << "hidden by the filter";
    EXPECT_TRUE(unchecked->processRecords.isEmpty());
    ASSERT_EQ(page->recordList()->count(), 1) << "the current alarm's list shows it";
    EXPECT_EQ(page->recordList()->commentAt(0), QStringLiteral("checked"));
    EXPECT_EQ(a->processRecords.first()->comment, QStringLiteral("checked"));

    // The details button marks the current alarm alone, its pop-up above it.
    auto *process = page->findChildren<QPushButton *>(QStringLiteral("detailBtn")).last();
    process->click();
    ASSERT_TRUE(popup->isVisible());
    // Above the button, centred on its left edge (the window system may
    // nudge a pop-up by its frame).
    const QPoint wanted = process->mapToGlobal(QPoint(-5, -5)) - QPoint(popup->width() / 2, popup->height());
    EXPECT_LE((popup->pos() - wanted).manhattanLength(), 4) << popup->pos().x() << "," << popup->pos().y();
    EXPECT_LT(popup->geometry().bottom(), process->mapToGlobal(QPoint(0, 0)).y());
    QTest::keyClicks(popup->textEdit(), QStringLiteral("one"));
    popup->submitButton()->click();
    // Now b holds "checked" and "one", while a keeps its single record: this button acts on the
    // current alarm and ignores the check boxes.
    EXPECT_EQ(b->processRecords.size(), 2);
    EXPECT_EQ(a->processRecords.size(), 1);
    EXPECT_EQ(page->recordList()->commentAt(0), QStringLiteral("one"));

    // A comment from an alarm video pop-up rebuilds the list of the current alarm.
    list->addProcessRecord(b->id, {QStringLiteral("pop"), QStringLiteral("from pop-up"), QDateTime::currentDateTime()});
    // This record went straight into the list by alarm id and not through the page, so the third
    // entry appears only if the page follows the list's changes.
    ASSERT_EQ(page->recordList()->count(), 3);
    EXPECT_EQ(page->recordList()->commentAt(0), QStringLiteral("from pop-up"));
}

TEST_F(EventPageTest, DockedShowsTheTableAloneAndMaximisedShowsEverythingAgain)
{
    makePage();
    auto *details = child<QFrame>("normal");
    // Hides the pane by hand before docking, so that the end of the test can show that maximising
    // overrides that choice.
    page->hideOrShowDetails();
    EXPECT_FALSE(details->isVisible());
    EXPECT_TRUE(page->detailsHidden());
    page->setMaximized(false);
    for (const char *name : {"m_pAllChkBar", "m_pSearchBar", "m_pDetailsTitle", "normal"})
        EXPECT_FALSE(child<QFrame>(name)->isVisible()) << name;
    EXPECT_TRUE(page->tableView()->isColumnHidden(8));
    EXPECT_EQ(page->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    page->setMaximized(true);
    for (const char *name : {"m_pAllChkBar", "m_pSearchBar", "m_pDetailsTitle", "normal"})
        EXPECT_TRUE(child<QFrame>(name)->isVisible()) << name;
    EXPECT_FALSE(page->detailsHidden()) << "a hidden pane shows again when maximised";
    EXPECT_FALSE(page->tableView()->isColumnHidden(8));
    EXPECT_EQ(page->layout()->contentsMargins(), QMargins(9, 9, 9, 9));
}

TEST_F(EventPageTest, DeviceLoginModeHidesLevelsSearchDetailsAndFileColumnsAlsoAfterMaximising)
{
    // Set before makePage, so the page is built in this mode.
    DeviceLoginMode = 1;
    struct Case {
        bool alarmInput, videoException;
    };
    // The two flags are opposite in each case, so a box wired to the wrong hook fails in both.
    for (const Case &c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.alarmInput);
        AlarmEventPageHooks hooks;
        hooks.deviceHasAlarmInput = [&] { return c.alarmInput; };
        hooks.deviceShowsVideoException = [&] { return c.videoException; };
        makePage(hooks);
        // The first round checks the page as built, the second after docking and maximising.
        // Maximising normally shows the search bar, title and pane again, and in this mode they
        // must stay hidden.
        for (int round = 0; round < 2; ++round) {
            for (int col : {5, 6, 7, 8})
                EXPECT_TRUE(page->tableView()->isColumnHidden(col)) << col;
            for (const char *name : {"m_pSearchBar", "m_pDetailsTitle", "normal"})
                EXPECT_FALSE(child<QFrame>(name)->isVisible()) << name;
            for (const char *name : {"m_chkUrgent", "m_chkMajor", "m_chkNormal", "m_chkUnknown"})
                EXPECT_FALSE(chk(name)->isVisible()) << name;
            EXPECT_EQ(chk("m_chkIO")->isVisible(), c.alarmInput);
            EXPECT_EQ(chk("m_chkVideoEx")->isVisible(), c.videoException);
            page->setMaximized(false);
            page->setMaximized(true);
        }
    }
}

TEST_F(EventPageTest, PicturesOpenInTheViewerWhileDockedAndAMissingOneIsNamed)
{
    makePage();
    const QString missing = dir.file(QStringLiteral("gone.jpg"));
    page->openPicture(missing);
    EXPECT_EQ(lastToast(), QStringLiteral("t32"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString present = dir.file(QStringLiteral("here.jpg"));
    ASSERT_TRUE(picture.save(present));

    // Maximised, the table's picture links do nothing: the pane shows it.
    emit page->delegate()->openPicReq(present);
    // The signal is emitted directly on the delegate, so the same request is tried in both
    // layouts: no viewer is created while maximised, and one opens once the page is docked.
    EXPECT_TRUE(page->pictureViewer() == nullptr);
    page->setMaximized(false);
    emit page->delegate()->openPicReq(present);
    ASSERT_NE(page->pictureViewer(), nullptr);
    EXPECT_TRUE(page->pictureViewer()->isVisible());
    auto *frame = qobject_cast<Dialog_Base *>(page->pictureViewer());
    ASSERT_NE(frame, nullptr);
    // The whole 800 x 600 display lies inside the frame (it was cut at the
    // bottom and the right when the viewer was fixed after the frame).
    auto *display = frame->findChild<QLabel *>(QStringLiteral("showPictureLabel"));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->size(), QSize(800, 600));
    // The label's rectangle is moved into the frame's coordinates, since a label nested in inner
    // widgets has a position relative to its own parent only.
    const QRect inFrame(display->mapTo(frame, QPoint(0, 0)), display->size());
    EXPECT_TRUE(frame->rect().contains(inFrame)) << inFrame.x() << "," << inFrame.y() << " in " << frame->width()
                                                 << "x" << frame->height();
    page->pictureViewer()->close();
}

TEST_F(EventPageTest, TheAlarmsMailCarriesItsPictureAndOnlyThePagesOwnMailsToast)
{
    yd::test::SmtpServer server;
    if (!server.start(QStringLiteral("plain")))
        GTEST_SKIP() << "aiosmtpd is not available";
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        // The page goes before the manager it works with, and both are made anew in each round so
        // that the second starts with the mail switch on.
        page.reset();
        YdEMailManager::destroyInstance();
        const quint16 port = server.port;
        // Port and switch are captured by value because the manager keeps the factory after this
        // round's locals are gone.
        YdEMailManager::setStoreFactory([port, on] { return new yd::test::LoopbackMailStore(port, on); });
        YdEMailManager::setEnabled(true);
        ASSERT_NE(YdEMailManager::instance(), nullptr);
        if (on) {
            // The switch state arrives some time after the instance is made, so the send button
            // must not be clicked before it reads as on.
            ASSERT_TRUE(yd::test::waitUntil([] { return YdEMailManager::instance()->isSwitchOn(); }));
        }
        makePage();
        auto *send = page->findChildren<QPushButton *>(QStringLiteral("detailBtn")).first();
        EXPECT_TRUE(send->isVisibleTo(page.get()));
        alarm_modelitem *disk = add(3);
        disk->text = QStringLiteral("Disk full");
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::red);
        disk->captureLinked = true;
        disk->capturePath = dir.file(QStringLiteral("disk_alarm.jpg"));
        ASSERT_TRUE(picture.save(disk->capturePath));
        clickRow(disk);
        lrtest::clearLastToast();
        send->click();
        // With the switch off, the click gives only a toast and nothing becomes pending. The
        // server therefore still has no messages when the second round starts counting.
        if (!on) {
            EXPECT_EQ(lastToast(), QStringLiteral("t2790"));
            EXPECT_FALSE(page->mailPending());
            continue;
        }
        EXPECT_TRUE(page->mailPending());
        EXPECT_FALSE(send->isEnabled());
        ASSERT_TRUE(yd::test::waitUntil([&] { return !page->mailPending(); }, 20000));
        EXPECT_EQ(lastToast(), QStringLiteral("t2707"));
        EXPECT_TRUE(send->isEnabled());
        ASSERT_TRUE(yd::test::waitUntil([&] { return server.messages().size() == 1; }, 20000));
        const QString data = server.messages().first().value("data").toString();
        EXPECT_TRUE(data.contains(QStringLiteral("Disk full"))) << data.toStdString();
        // The mail carries its body in base64, so the expected text is encoded as a whole before
        // the search. It is 40 bytes, which gives 56 characters ending in padding. A channel name
        // after "Gate NVR" would change that ending and the match would fail.
        const QString body = QStringLiteral("t11: ") +
                             QLocale(QLocale::English).toString(disk->time, QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
                             QStringLiteral(" \r\nt10: Gate NVR");
        EXPECT_TRUE(data.contains(QString::fromLatin1(body.toUtf8().toBase64()))) << "a disk alarm names no channel";
        EXPECT_TRUE(data.contains(QStringLiteral("disk_alarm.jpg")));
        QFile f(disk->capturePath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Sixty base64 characters stand for the first 45 bytes of the file. That is short enough
        // to stay on one line of the encoded attachment, where a longer piece would be split by
        // line breaks.
        EXPECT_TRUE(data.contains(QString::fromLatin1(f.readAll().toBase64().left(60)))) << "the picture is attached";

        // A result of another sender's mail (the alarm list's) is not this page's.
        lrtest::clearLastToast();
        // No mail of the page is pending at this point, so the page has to ignore the result even
        // though code 2 is one it would otherwise report as "t2709".
        emit YdEMailManager::instance()->SendMailResultSig(2);
        EXPECT_TRUE(lastToast().isEmpty()) << lastToast().toStdString();
        // Failures of the page's own mail name their cause; the real result
        // that follows is no longer this page's.
        QSignalSpy results(YdEMailManager::instance(), &YdEMailManager::SendMailResultSig);
        for (const auto &c : {std::make_pair(1, "t2708"), std::make_pair(2, "t2709"), std::make_pair(3, "t2710")}) {
            const int before = results.size();
            send->click();
            ASSERT_TRUE(page->mailPending());
            // The failure is fed in by hand while the real mail is still on its way. It ends the
            // pending state, so the real result arriving later must leave the toast alone.
            page->onEmailRsp(c.first);
            EXPECT_EQ(lastToast(), QString::fromLatin1(c.second));
            EXPECT_TRUE(send->isEnabled());
            // Waits for the real result before the next round, or it could arrive while the next
            // mail is pending and be taken for that one's.
            ASSERT_TRUE(yd::test::waitUntil([&] { return results.size() > before; }, 20000));
            EXPECT_EQ(lastToast(), QString::fromLatin1(c.second));
        }
        // The three failures were only reported to the page, and the mails themselves were
        // delivered: one from the first send plus three from the loop.
        ASSERT_TRUE(yd::test::waitUntil([&] { return server.messages().size() == 4; }, 20000));
    }
}

TEST_F(EventPageTest, ScreenshotOfTheEventPage)
{
    makePage();
    // The remainder by 4 serves as both channel and level: kinds 0, 2, 5, 8 and 46 give 0, 2, 1, 0
    // and 2. With the level 3 alarm added next, all four levels appear in the picture.
    for (int kind : {0, 2, 5, 8, 46})
        add(kind, kind % 4, kind % 4);
    alarm_modelitem *a = add(0, 1, 3);
    a->text = QStringLiteral("Motion");
    a->captureLinked = true;
    a->capturePath = dir.file(QStringLiteral("shot.jpg"));
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 60));
    ASSERT_TRUE(picture.save(a->capturePath));
    a->addProcessRecord({QStringLiteral("operator"), QStringLiteral("Checked at the gate"), QDateTime::currentDateTime()});
    clickRow(a);
    QApplication::processEvents();
    // The folder is a sibling of the binary directory and is created when absent, since
    // QImage::save does not create folders.
    const QString shots = yd::test::binDir() + QStringLiteral("/../screenshots/alarm");
    QDir().mkpath(shots);
    const QImage shot = page->grab().toImage();
    // The grabbed image is measured in device pixels and the page in logical ones, so this
    // equality needs a device pixel ratio of 1.
    EXPECT_EQ(shot.size(), page->size());
    EXPECT_TRUE(shot.save(shots + QStringLiteral("/alarm_event_page.png")));
}
