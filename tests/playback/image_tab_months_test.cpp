// The Image tab's calendar marks (recorder and local modes), the month
// records of the windows that listen, the download right and local pictures,
// against the simulated recorder.

#include "image_tab_fixture.h"

using namespace imagetabtest;

namespace {

TEST_F(ImageTabSim, ASearchNamesOnlyTheChannelsOfTheSearchedRecorder)
{
    ASSERT_TRUE(start(false, 3, 3));
    // Channel 1 belongs to another recorder: its number names another camera there.
    DeviceIteminfo other(false);
    pbEnv.deviceFor.insert(channel(1), &other);
    check(0, true);
    check(1, true);
    check(2, true);
    ASSERT_TRUE(awaitPage([&] { click(tab->searchButton()); }));
    const QJsonArray names = httpState().value("pic_searches").toArray().last().toObject().value("channel").toArray();
    EXPECT_EQ(names, (QJsonArray{device->channelName(0), device->channelName(2)}));
    EXPECT_EQ(tab->searchedDevice(), device.get());
    tab->searchImagePlayBackbyMonth(1);
    ASSERT_TRUE(waitUntil([&] { return !tab->monthSearchBusy(); }));
    EXPECT_EQ(httpState().value("pic_months").toArray().last().toObject().value("channel").toArray(),
              (QJsonArray{device->channelName(0), device->channelName(2)}));
}

TEST_F(ImageTabSim, MonthMarksComeFromTheRecorderAndATimeOutEndsBusy)
{
    ASSERT_TRUE(start(false, 3));
    Widget_Playback_Image::requestTimeoutSeconds() = 1;
    sim.command("http_api", "device",
                QJsonObject{{"set", QJsonObject{{"pic_store", QJsonArray{QJsonObject{{"channel", 0}, {"time", "2026-12-05 10:00:00"}},
                                                                        QJsonObject{{"channel", 0}, {"time", "2026-12-20 10:00:00"}},
                                                                        QJsonObject{{"channel", 1}, {"time", "2026-12-07 10:00:00"}}}},
                                                {"pic_generate", QJsonValue()}}}});
    tab->calendar()->setSelectedDate(QDate(2026, 12, 1));
    YdBaseCalendar *inner = tab->calendar()->inner();
    ASSERT_TRUE(inner);
    ASSERT_EQ(tab->calendar()->currentDate().month(), 12);
    check(0, true);
    tab->DelayImageSearch();
    ASSERT_TRUE(waitUntil([&] { return !tab->monthSearchBusy(); }));
    EXPECT_TRUE(tab->calendar()->hasMarkedDays());
    const QJsonObject asked = httpState().value("pic_months").toArray().last().toObject();
    EXPECT_EQ(asked.value("search_type").toString(), "Picture");
    EXPECT_EQ(asked.value("start_date").toString(), "12/01/2026");
    EXPECT_EQ(asked.value("stream_type").toString(), "Mainstream");
    EXPECT_EQ(asked.value("channel").toArray(), QJsonArray{device->channelName(0)});
    tab->calendar()->setSelectedDate(QDate(2026, 12, 5));
    EXPECT_TRUE(tab->calendar()->isSelectedDayMarked());
    tab->calendar()->setSelectedDate(QDate(2026, 12, 7));
    EXPECT_FALSE(tab->calendar()->isSelectedDayMarked()) << "channel 1 was not asked for";

    // A month reply that never comes: busy ends with the request's time-out,
    // and month changes meanwhile start the month timer once.
    setHttpMode("/API/Playback/SearchMonth/Get", {{"mode", "silence"}});
    tab->DelayImageSearch();
    EXPECT_TRUE(tab->monthSearchBusy());
    tab->DelayImageSearch();
    EXPECT_TRUE(tab->monthTimer()->isActive());
    const int remaining = tab->monthTimer()->remainingTime();
    tab->DelayImageSearch();
    EXPECT_LE(tab->monthTimer()->remainingTime(), remaining) << "a running timer is not restarted";
    ASSERT_TRUE(waitUntil([&] { return !tab->monthSearchBusy(); }, 5000));
    tab->monthTimer()->stop();

    // The Persian calendar's month spans two Gregorian months: a reply for
    // the shown month asks for the month before it too, once.
    setHttpMode("/API/Playback/SearchMonth/Get", {{"mode", "auto"}});
    tab->setPersian(true);
    const int before = httpState().value("pic_months").toArray().size();
    tab->searchImagePlayBackbyMonth(1);
    ASSERT_TRUE(waitUntil([&] { return httpState().value("pic_months").toArray().size() == before + 2; }));
    ASSERT_TRUE(waitUntil([&] { return !tab->monthSearchBusy(); }));
    QTest::qWait(100);
    const QJsonArray persian = httpState().value("pic_months").toArray();
    ASSERT_EQ(persian.size(), before + 2);
    EXPECT_EQ(persian.at(before).toObject().value("start_date").toString(), "12/01/2026");
    EXPECT_EQ(persian.at(before + 1).toObject().value("start_date").toString(), "11/01/2026");
    tab->setPersian(false);

    // The marks follow the day search's right, playback: a user who may
    // search a channel's pictures sees their days, whether or not he may
    // download them (the download right was asked for before, so such a
    // user found pictures by searching but never saw a mark).
    const int months = httpState().value("pic_months").toArray().size();
    pbEnv.denied = {PlaybackRight::Download};
    tab->searchImagePlayBackbyMonth(1);
    EXPECT_TRUE(tab->monthSearchBusy());
    ASSERT_TRUE(waitUntil([&] { return !tab->monthSearchBusy(); }));
    EXPECT_EQ(httpState().value("pic_months").toArray().size(), months + 1);
    EXPECT_TRUE(tab->calendar()->hasMarkedDays());
    // Without the playback right nothing is asked.
    pbEnv.denied = {PlaybackRight::Playback};
    tab->searchImagePlayBackbyMonth(1);
    EXPECT_FALSE(tab->monthSearchBusy());
    EXPECT_EQ(httpState().value("pic_months").toArray().size(), months + 1);
    EXPECT_FALSE(tab->calendar()->hasMarkedDays());
}

// A month request whose reply could reach no slot any more is dropped by
// the client, which frees its date record: the operator checked another
// recorder's channel, or the tab was closed, before the recorder answered.
TEST_F(ImageTabSim, AMonthRequestLeftBehindIsDroppedWithItsRecord)
{
    ASSERT_TRUE(start(false, 3));
    DeviceIteminfo other(false);
    pbEnv.deviceFor.insert(channel(1), &other);
    struct Case {
        const char *name;
        std::function<void()> leave;
    } cases[] = {
        {"another recorder's channel checked",
         [&] {
             check(0, false);
             check(1, true);
             tab->searchImagePlayBackbyMonth(1);
             EXPECT_EQ(tab->monthDevice(), &other);
             EXPECT_FALSE(tab->monthSearchBusy()) << "nothing is under way for the other recorder";
         }},
        {"the tab closed", [&] { tab.reset(); }},
    };
    for (const Case &c : cases) {
        if (!tab) {
            tab = std::make_unique<Widget_Playback_Image>(tree.get(), nullptr, &pictures);
            tab->calendar()->setSelectedDate(QDate(2026, 12, 1));
        }
        check(1, false);
        check(0, true);
        setHttpMode("/API/Playback/SearchMonth/Get", {{"mode", "auto"}, {"delay", 1.0}});
        tab->searchImagePlayBackbyMonth(1);
        ASSERT_TRUE(device->httpClient()->hasPendingRequest(Widget_Playback_Image::kMonthIndex)) << c.name;
        c.leave();
        EXPECT_FALSE(device->httpClient()->hasPendingRequest(Widget_Playback_Image::kMonthIndex)) << c.name;
        // A request not dropped is answered now, to no slot: under the leak
        // checker its record shows.
        ASSERT_TRUE(waitUntil([&] { return !device->httpClient()->hasPendingRequest(Widget_Playback_Image::kMonthIndex); }, 5000));
    }
}

// The month timer asks again while a slow recorder still owes the month
// the operator left: that late reply marks nothing and ends no one's busy.
TEST_F(ImageTabSim, TheLateReplyOfAMonthLeftBehindMarksNothing)
{
    ASSERT_TRUE(start(false, 0));
    // November 30th is the last cell before December 1st on December's page.
    sim.command("http_api", "device",
                QJsonObject{{"set", QJsonObject{{"pic_store", QJsonArray{QJsonObject{{"channel", 0}, {"time", "2026-11-30 10:00:00"}}}},
                                                {"pic_generate", QJsonValue()}}}});
    check(0, true);
    tab->calendar()->setSelectedDate(QDate(2026, 11, 1));
    setHttpMode("/API/Playback/SearchMonth/Get", {{"mode", "auto"}, {"delay", 0.8}});
    tab->searchImagePlayBackbyMonth(1);
    ASSERT_TRUE(tab->monthSearchBusy());
    setHttpMode("/API/Playback/SearchMonth/Get", {{"mode", "auto"}});
    tab->calendar()->setSelectedDate(QDate(2026, 12, 1));
    tab->searchImagePlayBackbyMonth(1); // as the month timer does
    ASSERT_TRUE(waitUntil([&] { return !device->httpClient()->hasPendingRequest(Widget_Playback_Image::kMonthIndex); }));
    QTest::qWait(50);
    EXPECT_FALSE(tab->monthSearchBusy());
    EXPECT_EQ(httpState().value("pic_months").toArray().size(), 2);
    EXPECT_FALSE(tab->calendar()->hasMarkedDays()) << "December holds no picture; November's reply came after December was asked";
}

// In local mode the marks are the local alarm table's: a month search of
// the recorder that is still under way, its timer or its reply leave them.
TEST_F(ImageTabSim, ARecorderMonthSearchMarksNothingInLocalMode)
{
    ASSERT_TRUE(openLocalCopy());
    struct Close {
        ~Close() { DataBaseWrap::release(QStringLiteral("Local")); }
    } close;
    ASSERT_TRUE(start(false, 0));
    // The recorder holds a picture of the 20th, the local table one of the 5th.
    sim.command("http_api", "device",
                QJsonObject{{"set", QJsonObject{{"pic_store", QJsonArray{QJsonObject{{"channel", 0}, {"time", "2026-12-20 10:00:00"}}}},
                                                {"pic_generate", QJsonValue()}}}});
    YdLocalAlarmTable table;
    table.markDay(QDate(2026, 12, 5), qint64(channel(0)->id()), YdLocalAlarmTable::ManualType, 0);
    DataBaseWrap::instance(QStringLiteral("Local"))->sendSql([](ydDataBase *) {});
    check(0, true);
    auto marked = [&](int day) {
        tab->calendar()->setSelectedDate(QDate(2026, 12, day));
        return tab->calendar()->isSelectedDayMarked();
    };
    auto localMarksOnly = [&](const char *name) {
        EXPECT_TRUE(marked(5)) << name;
        EXPECT_FALSE(marked(20)) << name;
    };
    // A reply still on its way when the operator switches to local mode.
    setHttpMode("/API/Playback/SearchMonth/Get", {{"mode", "auto"}, {"delay", 0.5}});
    tab->DelayImageSearch();
    ASSERT_TRUE(tab->monthSearchBusy());
    click(tab->switchButton());
    ASSERT_TRUE(waitUntil([&] { return tab->calendar()->hasMarkedDays(); }));
    ASSERT_TRUE(waitUntil([&] { return !device->httpClient()->hasPendingRequest(Widget_Playback_Image::kMonthIndex); }));
    QTest::qWait(50);
    localMarksOnly("a reply after the switch");

    // The month timer started in remote mode, and a month search asked in
    // local mode (the timer's own), send nothing and clear nothing.
    click(tab->switchButton());
    ASSERT_TRUE(tab->monthSearchBusy());
    tab->DelayImageSearch();
    ASSERT_TRUE(tab->monthTimer()->isActive());
    tab->monthTimer()->start(20);
    click(tab->switchButton());
    ASSERT_TRUE(waitUntil([&] { return tab->calendar()->hasMarkedDays(); }));
    ASSERT_TRUE(waitUntil([&] { return !device->httpClient()->hasPendingRequest(Widget_Playback_Image::kMonthIndex); }));
    QTest::qWait(100);
    EXPECT_FALSE(device->httpClient()->hasPendingRequest(Widget_Playback_Image::kMonthIndex)) << "the timer asked nothing";
    localMarksOnly("the timer");
    tab->searchImagePlayBackbyMonth(1);
    EXPECT_FALSE(device->httpClient()->hasPendingRequest(Widget_Playback_Image::kMonthIndex));
    localMarksOnly("a month search in local mode");
}

// Two picture tabs on the same recorder (two playback windows): each sees
// the other's month reply too, and only the tab that asked reads and frees
// its request's record (both freed it before).
TEST_F(ImageTabSim, AMonthReplyIsTakenOnlyByTheTabThatAsked)
{
    ASSERT_TRUE(start(false, 3));
    sim.command("http_api", "device",
                QJsonObject{{"set", QJsonObject{{"pic_store", QJsonArray{QJsonObject{{"channel", 0}, {"time", "2026-12-05 10:00:00"}}}},
                                                {"pic_generate", QJsonValue()}}}});
    check(0, true);
    auto other = std::make_unique<Widget_Playback_Image>(tree.get(), nullptr, &pictures);
    other->calendar()->setSelectedDate(QDate(2026, 11, 1));
    other->searchImagePlayBackbyMonth(1);   // November: nothing there
    ASSERT_TRUE(other->monthSearchBusy());
    tab->searchImagePlayBackbyMonth(1);
    ASSERT_TRUE(tab->monthSearchBusy());
    ASSERT_TRUE(waitUntil([&] { return !tab->monthSearchBusy() && !other->monthSearchBusy(); }));
    EXPECT_TRUE(tab->calendar()->hasMarkedDays());
    EXPECT_FALSE(other->calendar()->hasMarkedDays()) << "December's reply marked the tab showing November";
}

// A tab that leaves a recorder before its month reply came, while another
// window listens to the same recorder: the other window's month request
// stays its own and still marks its calendar, and the record of the tab
// that left is freed whoever hears its reply (under the leak checker a
// record left behind shows). Closed with a reply that succeeds or fails,
// and moved to another recorder with the reply late.
TEST_F(ImageTabSim, AMonthRecordIsItsAskersWhateverOtherWindowsListen)
{
    ASSERT_TRUE(start(false, 3));
    sim.command("http_api", "device",
                QJsonObject{{"set", QJsonObject{{"pic_store", QJsonArray{QJsonObject{{"channel", 0}, {"time", "2026-12-05 10:00:00"}}}},
                                                {"pic_generate", QJsonValue()}}}});
    DeviceIteminfo other(false);
    pbEnv.deviceFor.insert(channel(1), &other);
    struct Case {
        const char *name;
        const char *mode;   // of the leaving tab's reply
        bool close;         // else it moves to another recorder
    } cases[] = {
        {"closed, its reply good", "auto", true},
        {"closed, its reply fails", "nonjson", true},
        {"moved to another recorder, its reply late", "auto", false},
    };
    for (const Case &c : cases) {
        check(1, false);
        check(0, true);
        auto stays = std::make_unique<Widget_Playback_Image>(tree.get(), nullptr, &pictures);
        stays->calendar()->setSelectedDate(QDate(2026, 12, 1));
        auto leaves = std::make_unique<Widget_Playback_Image>(tree.get(), nullptr, &pictures);
        leaves->calendar()->setSelectedDate(QDate(2026, 12, 1));
        setHttpMode("/API/Playback/SearchMonth/Get", {{"mode", "auto"}, {"delay", 0.6}});
        auto monthRequests = [&] {
            int n = 0;
            for (const QJsonValue &r : sim.command("http_api", "requests").value("requests").toArray())
                n += r.toObject().value("path").toString() == "/API/Playback/SearchMonth/Get";
            return n;
        };
        const int asked = monthRequests();
        stays->searchImagePlayBackbyMonth(1);
        // Its mode is the recorder's when the request arrives.
        ASSERT_TRUE(waitUntil([&] { return monthRequests() == asked + 1; })) << c.name;
        setHttpMode("/API/Playback/SearchMonth/Get", {{"mode", c.mode}, {"delay", 0.9}});
        leaves->searchImagePlayBackbyMonth(1);
        ASSERT_TRUE(stays->monthSearchBusy() && leaves->monthSearchBusy()) << c.name;
        if (c.close) {
            leaves.reset();
        } else {
            check(0, false);
            check(1, true);
            leaves->searchImagePlayBackbyMonth(1);
            ASSERT_EQ(leaves->monthDevice(), &other) << c.name;
        }
        EXPECT_TRUE(device->httpClient()->hasPendingRequest(Widget_Playback_Image::kMonthIndex))
            << c.name << ": the other window's request is not the leaving tab's to drop";
        ASSERT_TRUE(waitUntil([&] { return !stays->monthSearchBusy(); }, 5000)) << c.name;
        EXPECT_TRUE(stays->calendar()->hasMarkedDays()) << c.name;
        // The leaving tab's reply comes now, heard by the window that stays only.
        ASSERT_TRUE(waitUntil([&] { return !device->httpClient()->hasPendingRequest(Widget_Playback_Image::kMonthIndex); }, 5000))
            << c.name;
        QTest::qWait(50);
        if (leaves) {
            EXPECT_FALSE(leaves->calendar()->hasMarkedDays()) << c.name << ": the other recorder's marks are its own";
        }
    }
    setHttpMode("/API/Playback/SearchMonth/Get", {{"mode", "auto"}});
}

TEST_F(ImageTabSim, SavingDevicePicturesNeedsTheDownloadRight)
{
    ASSERT_TRUE(start(false, 3));
    check(0, true);
    ASSERT_TRUE(awaitPage([&] { click(tab->searchButton()); }));
    click(tab->checkAllBox());
    EXPECT_EQ(tab->checkedPictures().size(), 3);
    pbEnv.denied = {PlaybackRight::Download};
    int dialogs = 0;
    pbEnv.answer = [&](QDialog *) {
        ++dialogs;
        return -1;
    };
    click(tab->saveButton());
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(lastToastIs(180));
    // Nor from a tile's own download button.
    auto previous = YdPlayBackImageWidget::pictureFolder();
    YdPlayBackImageWidget::pictureFolder() = [&] { return dir.file("pic"); };
    click(tab->grid()->tiles().at(0)->downloadButton());
    EXPECT_TRUE(lastToastIs(180));
    EXPECT_FALSE(QFileInfo::exists(dir.file("pic/Download Capture")));
    pbEnv.denied.clear();
    click(tab->grid()->tiles().at(0)->downloadButton());
    YdPlayBackImageWidget::pictureFolder() = previous;
    EXPECT_EQ(QDir(dir.file("pic/Download Capture")).entryList(QDir::Files).size(), 1);
    click(tab->saveButton());
    EXPECT_EQ(dialogs, 1);
    // Nothing checked: the save asks for a check.
    click(tab->checkAllBox());
    EXPECT_EQ(tab->checkAllBox()->checkState(), Qt::Unchecked);
    click(tab->saveButton());
    EXPECT_TRUE(lastToastIs(1122));
    EXPECT_EQ(dialogs, 1);

    // Into local mode with a result on screen: the delete button shows and
    // the result is emptied.
    ASSERT_FALSE(tab->grid()->tiles().isEmpty());
    click(tab->switchButton());
    EXPECT_TRUE(tab->deleteButton()->isVisible());
    EXPECT_EQ(tab->itemCount(), 0);
    EXPECT_TRUE(tab->grid()->tiles().isEmpty());
    EXPECT_EQ(tab->switchButton()->toolTip(), languageText(626));
}

// Local pictures: "<channel id>_..._<time>.jpg" under the picture folder's
// capture folders, as the live view and the alarms save them.
QString imgtest_localPicture(const QString &root, quint64 channelId, const QString &stamp)
{
    const QString path =
        QStringLiteral("%1/Manual Capture/20261201/%2_2_sim_CH_ab12_%3.jpg").arg(root).arg(channelId).arg(stamp);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(path);
    return path;
}

TEST_F(ImageTabSim, LocalPicturesAreFoundShownAndOnlyThoseInsideTheFoldersDeleted)
{
    ASSERT_TRUE(start(false, 0));
    for (int i = 0; i < 33; ++i)
        imgtest_localPicture(dir.file("pic"), channel(0)->id(), QStringLiteral("202612010800%1").arg(i, 2, 10, QChar('0')));
    check(0, true);
    click(tab->switchButton());
    EXPECT_FALSE(tab->remoteMode());
    QSignalSpy found(tab->fileWorker(), &FileManagementWork::searchFinishedRequest);
    click(tab->searchButton());
    ASSERT_TRUE(waitUntil([&] { return found.count() > 0; }));
    EXPECT_EQ(tab->itemCount(), 33);
    EXPECT_EQ(tab->pageCount(), 2);
    ASSERT_EQ(tab->grid()->tiles().size(), 30);
    EXPECT_EQ(tab->grid()->tiles().first()->channelLabel()->text(), "[" + channel(0)->name() + "]")
        << "the channel id of the file name";
    EXPECT_EQ(tab->grid()->tiles().first()->channelLabel()->toolTip(), channel(0)->name());
    // The tile's menu shows the file in its folder.
    QString shown;
    auto shower = YdPlayBackImageWidget::fileShower();
    YdPlayBackImageWidget::fileShower() = [&](const QString &p) { shown = p; };
    ASSERT_TRUE(tab->grid()->tiles().first()->menu());
    ASSERT_EQ(tab->grid()->tiles().first()->menu()->actions().size(), 1);
    tab->grid()->tiles().first()->menu()->actions().first()->trigger();
    YdPlayBackImageWidget::fileShower() = shower;
    EXPECT_EQ(shown, tab->grid()->tiles().first()->path());
    EXPECT_EQ(tab->grid()->tiles().first()->timeText(), "2026/12/01 08:00:00");
    EXPECT_TRUE(tab->deleteButton()->isVisible());
    tab->grab().save(screenshotDir() + "/image_tab_local.png");

    // Two pictures checked and exported: the files are copied unchanged.
    click(tab->grid()->tiles().at(0)->checkBox());
    click(tab->grid()->tiles().at(1)->checkBox());
    const QString out = dir.file("export");
    exportInto(out);
    click(tab->saveButton());
    const QStringList copies = QDir(out).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(copies.size(), 2);
    QFile original(tab->grid()->tiles().at(0)->path()), copy(out + "/" + copies.first());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    pbEnv.answer = nullptr;

    // And a third item whose path leads outside the folders (as a forged
    // list could hold).
    const QString outside = dir.file("elsewhere.jpg");
    QFile(tab->grid()->tiles().at(0)->path()).copy(outside);
    QJsonObject *third = tab->grid()->recordOf(tab->grid()->tiles().at(2));
    third->insert("data", QJsonObject{{"path", dir.file("pic") + "/../elsewhere.jpg"}});
    third->insert("chk_state", true);
    ASSERT_EQ(tab->checkedLocalPaths().size(), 3);

    // Without the local playback right nothing is deleted.
    pbEnv.denied = {PlaybackRight::LocalPlayback};
    int asked = 0;
    pbEnv.answer = [&](QDialog *d) {
        ++asked;
        auto *frame = qobject_cast<Dialog_Base *>(d);
        EXPECT_TRUE(frame && qobject_cast<Widget_ConfirmBox *>(frame->content()));
        return 0;
    };
    click(tab->deleteButton());
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(lastToastIs(180));
    pbEnv.denied.clear();
    ASSERT_TRUE(awaitStop([&] { click(tab->deleteButton()); }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QFileInfo::exists(outside)) << "a path outside the picture and video folders is kept";
    EXPECT_EQ(tab->itemCount(), 31) << "only what was deleted leaves the result";
    EXPECT_EQ(tab->checkedLocalPaths().size(), 1);
    ASSERT_FALSE(pbEnv.toasts.isEmpty());
    EXPECT_EQ(pbEnv.toasts.last().text, languageText(615) + " (2)");
    EXPECT_TRUE(pbEnv.toasts.last().success);
    EXPECT_EQ(QDir(dir.file("pic/Manual Capture/20261201")).entryList(QDir::Files).size(), 31);

    // Back to remote mode: no delete button, the result is gone.
    click(tab->switchButton());
    EXPECT_TRUE(tab->remoteMode());
    EXPECT_FALSE(tab->deleteButton()->isVisible());
    EXPECT_EQ(tab->itemCount(), 0);
}

TEST_F(ImageTabSim, LocalMarksComeFromTheAlarmTableAndAnEmptyWholeDayClearsItsMark)
{
    ASSERT_TRUE(openLocalCopy());
    struct Close {
        ~Close() { DataBaseWrap::release(QStringLiteral("Local")); }
    } close;
    ASSERT_TRUE(start(false, 0));
    YdLocalAlarmTable table;
    // Manual captures (picture kind 40) of channel 0 on the 5th and the 12th,
    // of channel 1 (not checked) on the 9th.
    table.markDay(QDate(2026, 12, 5), qint64(channel(0)->id()), YdLocalAlarmTable::ManualType, 0);
    table.markDay(QDate(2026, 12, 12), qint64(channel(0)->id()), YdLocalAlarmTable::ManualType, 0);
    table.markDay(QDate(2026, 12, 9), qint64(channel(1)->id()), YdLocalAlarmTable::ManualType, 0);
    DataBaseWrap::instance(QStringLiteral("Local"))->sendSql([](ydDataBase *) {});
    check(0, true);
    click(tab->switchButton());
    ASSERT_TRUE(waitUntil([&] { return tab->calendar()->hasMarkedDays(); }));
    auto marked = [&](int day) {
        tab->calendar()->setSelectedDate(QDate(2026, 12, day));
        return tab->calendar()->isSelectedDayMarked();
    };
    EXPECT_TRUE(marked(5));
    EXPECT_TRUE(marked(12));
    EXPECT_FALSE(marked(9)) << "a channel that is not checked";
    EXPECT_FALSE(marked(6));

    // The 5th holds no picture file: a search of the whole day finds none,
    // unmarks the day and clears its kinds in the table.
    ASSERT_TRUE(marked(5));
    QSignalSpy found(tab->fileWorker(), &FileManagementWork::searchFinishedRequest);
    click(tab->searchButton());
    ASSERT_TRUE(waitUntil([&] { return found.count() > 0; }));
    EXPECT_TRUE(lastToastIs(1114));
    EXPECT_FALSE(tab->calendar()->isSelectedDayMarked());
    DataBaseWrap::instance(QStringLiteral("Local"))->sendSql([](ydDataBase *) {});
    tab->searchLocalIamgebyMonth();
    ASSERT_TRUE(waitUntil([&] { return tab->calendar()->hasMarkedDays(); }));
    EXPECT_FALSE(marked(5)) << "the table forgot the day";
    EXPECT_TRUE(marked(12));

    // A part of the day that finds nothing keeps the mark.
    auto *o = static_cast<Widget_Playback_Option *>(tab->localOptions());
    o->beginEdit()->setTime(QTime(9, 0, 0));
    ASSERT_TRUE(marked(12));
    found.clear();
    click(tab->searchButton());
    ASSERT_TRUE(waitUntil([&] { return found.count() > 0; }));
    EXPECT_TRUE(tab->calendar()->isSelectedDayMarked());
}

// Two local rounds overlap: the operator shows November and at once
// December again, before the table answered November. Only December's
// answers count toward December's round (November's used to complete it
// with no December rows, and December's own were then dropped).
TEST_F(ImageTabSim, OnlyTheCurrentRoundsLocalAnswersMarkTheCalendar)
{
    ASSERT_TRUE(openLocalCopy());
    struct Close {
        ~Close() { DataBaseWrap::release(QStringLiteral("Local")); }
    } close;
    ASSERT_TRUE(start(false, 0));
    YdLocalAlarmTable table;
    table.markDay(QDate(2026, 12, 5), qint64(channel(0)->id()), YdLocalAlarmTable::ManualType, 0);
    table.markDay(QDate(2026, 12, 9), qint64(channel(1)->id()), YdLocalAlarmTable::ManualType, 0);
    table.markDay(QDate(2026, 11, 3), qint64(channel(0)->id()), YdLocalAlarmTable::ManualType, 0);
    DataBaseWrap::instance(QStringLiteral("Local"))->sendSql([](ydDataBase *) {});
    check(0, true);
    check(1, true);
    click(tab->switchButton());
    ASSERT_TRUE(waitUntil([&] { return tab->calendar()->hasMarkedDays(); }));
    // November, then December, with no event handled in between.
    YdBaseCalendar *inner = tab->calendar()->inner();
    ASSERT_TRUE(inner);
    inner->ToPrevMonth();
    ASSERT_EQ(tab->calendar()->currentDate().month(), 11);
    inner->ToNextMonth();
    ASSERT_EQ(tab->calendar()->currentDate().month(), 12);
    DataBaseWrap::instance(QStringLiteral("Local"))->sendSql([](ydDataBase *) {});
    ASSERT_TRUE(waitUntil([&] { return tab->calendar()->hasMarkedDays(); }));
    QTest::qWait(50);
    for (int day : {5, 9}) {
        tab->calendar()->setSelectedDate(QDate(2026, 12, day));
        EXPECT_TRUE(tab->calendar()->isSelectedDayMarked()) << day;
    }
    tab->calendar()->setSelectedDate(QDate(2026, 12, 3));
    EXPECT_FALSE(tab->calendar()->isSelectedDayMarked()) << "November's day is not December's";
}

TEST_F(ImageTabSim, ThePageMountsTheImageTabAndItsWait)
{
    ASSERT_TRUE(start(false, 3));
    Widget_Playback::hooks().tree = [this] { return tree.get(); };
    Widget_Playback page;
    Widget_Playback::hooks().tree = nullptr;
    auto *image = qobject_cast<Widget_Playback_Image *>(page.tabOfText(Widget_Playback::kTextImage));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->objectName(), "Widget_Playback_Image");
    int index = -1;
    for (int i = 0; i < page.tabWidget()->count(); ++i)
        if (page.tabWidget()->tabText(i) == languageText(Widget_Playback::kTextImage))
            index = i;
    ASSERT_GE(index, 0);
    page.resize(1273, 832);
    page.show();
    page.tabWidget()->setCurrentIndex(index);
    emit image->imgStartDialog();
    EXPECT_TRUE(page.searchTimer()->isActive());
    emit image->imgStopDialog();
    EXPECT_FALSE(page.searchTimer()->isActive());
    // Every control the tab shows has a text or an icon.
    for (QAbstractButton *b : image->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(image))
            continue;
        const auto *sprite = qobject_cast<YdClientSvgPushBtn *>(b);
        EXPECT_TRUE(!b->text().isEmpty() || !b->icon().isNull() || (sprite && !sprite->toolTip().isEmpty()) ||
                    qobject_cast<QCheckBox *>(b))
            << b->objectName().toStdString();
    }
    page.grab().save(screenshotDir() + "/image_tab_page.png");
}

} // namespace
