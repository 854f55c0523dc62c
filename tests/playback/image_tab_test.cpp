// The Image tab end to end against the simulated recorder: picture pages of
// 30 over the web API and over the maker's SDK, shown and saved, and the
// replies that fail, come late or in part.

#include "image_tab_fixture.h"

using namespace imagetabtest;

namespace {

TEST_F(ImageTabSim, PicturePagesOfThirtyAreShownPagedAndSavedOverTheWebApi)
{
    ASSERT_TRUE(start(false, 65));
    check(0, true);
    QSignalSpy starts(tab.get(), &Widget_Playback_Image::imgStartDialog);
    ASSERT_TRUE(awaitPage([&] { click(tab->searchButton()); }));
    EXPECT_EQ(starts.count(), 1);
    EXPECT_EQ(tab->itemCount(), 65);
    EXPECT_EQ(tab->pageCount(), 3);
    EXPECT_EQ(tab->pageLabel()->text(), "/3");
    ASSERT_EQ(tab->grid()->tiles().size(), 30);
    EXPECT_EQ(tileTimes().first(), "2026/12/01 08:00:00");
    EXPECT_EQ(tab->grid()->tiles().first()->channelLabel()->text(), "[" + channel(0)->name() + "]")
        << "the recorder's channel text is replaced by the tree's name";
    const QJsonObject asked = httpState().value("pic_searches").toArray().last().toObject();
    EXPECT_EQ(asked.value("start_date").toString(), "12/01/2026");
    EXPECT_EQ(asked.value("channel").toArray(), QJsonArray{device->channelName(0)});
    EXPECT_EQ(httpState().value("pic_fetches").toArray().size(), 30);

    // The first two pictures of page 1 and one of page 3 are checked.
    click(tab->grid()->tiles().at(0)->checkBox());
    click(tab->grid()->tiles().at(1)->checkBox());
    EXPECT_EQ(tab->checkAllBox()->checkState(), Qt::PartiallyChecked);
    ASSERT_TRUE(awaitPage([&] { click(tab->lastButton()); }));
    EXPECT_EQ(tab->currentPage(), 2);
    EXPECT_EQ(tab->pageEdit()->text(), "3");
    ASSERT_EQ(tab->grid()->tiles().size(), 5) << "the last page of 65 holds 5";
    EXPECT_EQ(tab->repliesExpected(), 5);
    EXPECT_EQ(httpState().value("pic_fetches").toArray().size(), 35);
    EXPECT_EQ(tileTimes().last(), "2026/12/01 09:04:00");
    click(tab->grid()->tiles().at(4)->checkBox());
    ASSERT_TRUE(awaitPage([&] { click(tab->firstButton()); }));
    EXPECT_TRUE(tab->grid()->tiles().at(0)->isChecked()) << "checks survive paging";
    EXPECT_FALSE(tab->grid()->tiles().at(2)->isChecked());
    EXPECT_EQ(tab->checkedPictures().size(), 3);

    QDir().mkpath(screenshotDir());
    tab->grab().save(screenshotDir() + "/image_tab_remote.png");

    const QString out = dir.file("export");
    exportInto(out);
    click(tab->saveButton());
    const QStringList written = QDir(out).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(written.size(), 3) << "the checked pictures of both pages";
    // Named after the export's start: the time, then its numbered followers.
    const QString base = written.first().section('.', 0, 0);
    bool digits = false;
    base.toLongLong(&digits);
    EXPECT_TRUE(digits) << written.first().toStdString();
    EXPECT_EQ(written, (QStringList{base + ".jpg", base + "_1.jpg", base + "_2.jpg"}));
    for (const QString &f : written)
        EXPECT_FALSE(QImage(out + "/" + f).isNull()) << f.toStdString();
    EXPECT_EQ(exportResult, 1);
    EXPECT_EQ(exportSuccesses, 3);
}

TEST_F(ImageTabSim, PicturePagesOfThirtyComeOverTheMakersSdk)
{
    ASSERT_TRUE(start(true, 65));
    EXPECT_EQ(device->m_portType, 2);
    check(0, true);
    ASSERT_TRUE(awaitPage([&] { click(tab->searchButton()); }));
    EXPECT_EQ(tab->itemCount(), 65);
    EXPECT_EQ(tab->pageCount(), 3);
    ASSERT_EQ(tab->grid()->tiles().size(), 30);
    EXPECT_EQ(tab->grid()->tiles().first()->channelLabel()->text(), "[CH1]");
    EXPECT_FALSE(QImage::fromData(tab->grid()->tiles().first()->picture()).isNull())
        << "the simulator's ffmpeg picture arrives whole";
    ASSERT_TRUE(awaitPage([&] { click(tab->nextButton()); }));
    EXPECT_EQ(tileTimes().first(), "2026/12/01 08:30:00");
    ASSERT_TRUE(awaitPage([&] { click(tab->nextButton()); }));
    EXPECT_EQ(tab->grid()->tiles().size(), 5);
    const QList<QJsonObject> asked = sdkPageRequests();
    ASSERT_EQ(asked.size(), 3);
    const int firsts[] = {0, 30, 60};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(asked[i].value("PicStartIndex").toInt(), firsts[i]);
        EXPECT_EQ(asked[i].value("PicEndIndex").toInt(), firsts[i] + 30);
        EXPECT_EQ(asked[i].value("Channel").toArray(), QJsonArray{0});
        EXPECT_EQ(asked[i].value("StartTime").toString(), "2026-12-01 00:00:00");
    }
    // Next on the last page changes nothing and asks for nothing.
    click(tab->nextButton());
    QTest::qWait(50);
    EXPECT_EQ(sdkPageRequests().size(), 3);
    EXPECT_EQ(tab->currentPage(), 2);

    const QString out = dir.file("export");
    click(tab->grid()->tiles().at(0)->checkBox());
    exportInto(out);
    click(tab->saveButton());
    const QStringList written = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_FALSE(QImage(out + "/" + written.first()).isNull());
}

// A day search the recorder refuses over the SDK, or answers with what the
// device layer cannot read (no JSON), ends the wait at once with its toast
// and shows nothing; an answer that never comes leaves the wait to the
// request time-out.
TEST_F(ImageTabSim, SdkAnswersThatFailShowNothingAndARefusalEndsTheWaitAtOnce)
{
    ASSERT_TRUE(start(true, 12));
    check(0, true);
    struct Case {
        const char *fail;
        bool endsAtOnce;
    } cases[] = {{"nonjson", true}, {"result", true}, {"string", true}, {"silence", false}};
    for (const Case &c : cases) {
        sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"pic_fail", c.fail}}}});
        const int before = sdkPageRequests().size();
        pbEnv.toasts.clear();
        QSignalSpy stops(tab.get(), &Widget_Playback_Image::imgStopDialog);
        click(tab->searchButton());
        ASSERT_TRUE(waitUntil([&] { return sdkPageRequests().size() == before + 1; })) << c.fail;
        if (c.endsAtOnce)
            EXPECT_TRUE(waitUntil([&] { return stops.count() > 0; }, 3000)) << c.fail;
        else
            QTest::qWait(200);
        EXPECT_EQ(stops.count(), c.endsAtOnce ? 1 : 0) << c.fail;
        EXPECT_EQ(c.endsAtOnce, lastToastIs(1397)) << c.fail;
        EXPECT_EQ(tab->itemCount(), 0) << c.fail;
        EXPECT_TRUE(tab->grid()->tiles().isEmpty()) << c.fail;
    }
    // A few lost requests do not hold up the next search's answer.
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"pic_fail", QJsonValue()}}}});
    ASSERT_TRUE(awaitPage([&] { click(tab->searchButton()); }));
    EXPECT_EQ(tab->grid()->tiles().size(), 12);
    EXPECT_FALSE(tab->pageLabel()->isHidden());

    // A day without pictures is known with the answer: the wait ends there.
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"pic_generate", QJsonObject{{"day", "2026-12-01"}, {"channels", QJsonArray{0}}, {"count", 0}}}}}});
    pbEnv.toasts.clear();
    ASSERT_TRUE(awaitStop([&] { click(tab->searchButton()); }));
    EXPECT_TRUE(lastToastIs(1114));
    EXPECT_TRUE(tab->grid()->tiles().isEmpty());
}

// A recorder of the SDK road that fails a page, answers late or in part:
// the wait ends as soon as its answer comes, the page draws what arrived
// and nothing else, and an answer of a page or search the operator left
// lands nowhere.
TEST_F(ImageTabSim, AnSdkRecorderThatFailsAnswersLateOrInPartDrawsWhatArrived)
{
    ASSERT_TRUE(start(true, 65));
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"pic_generate", QJsonObject{{"day", "2026-12-01"}, {"channels", QJsonArray{0, 1}}, {"count", 65}}}}}});
    auto config = [&](const QJsonObject &set) {
        QJsonObject c{{"pic_fail", QJsonValue()}, {"pic_late_ms", QJsonObject{}}, {"pic_partial", QJsonValue()}};
        for (auto it = set.begin(); it != set.end(); ++it)
            c[it.key()] = it.value();
        sim.command("sdk", "set", QJsonObject{{"config", c}});
    };
    // Builds of the grid, each with the tiles' first time and channel.
    struct Build {
        int tiles;
        QString first, channel;
    };
    QList<Build> builds;
    QObject::connect(tab->grid(), &YdPicPlayBackWidget::addPicPlayBackFinish, tab.get(), [&] {
        const auto tiles = tab->grid()->tiles();
        builds << Build{int(tiles.size()), tiles.isEmpty() ? QString() : tiles.first()->timeText(),
                        tiles.isEmpty() ? QString() : tiles.first()->channelLabel()->text()};
    });
    auto searchChannel = [&](int n) {
        check(0, n == 0);
        check(1, n == 1);
        click(tab->searchButton());
    };
    auto settle = [&](int ms) { QTest::qWait(ms); };
    // The first page shown, then the second, then the first again, with the
    // builds so far forgotten.
    auto backOnTheFirstPage = [&] {
        config({});
        EXPECT_TRUE(awaitPage([&] { searchChannel(0); }));
        EXPECT_TRUE(awaitPage([&] { click(tab->nextButton()); }));
        EXPECT_TRUE(awaitPage([&] { click(tab->prevButton()); }));
        builds.clear();
    };

    struct Case {
        const char *name;
        std::function<void()> run;
        int builds;          // grid builds once the run has settled
        int tiles;           // of the last build
        const char *first;   // its first tile's time
        const char *channel; // its first tile's channel
        QString toast;       // the last toast ("" none)
    } cases[] = {
        {"a page refused, never shown before",
         [&] {
             config({});
             EXPECT_TRUE(awaitPage([&] { searchChannel(0); }));
             builds.clear();
             config({{"pic_fail", "result"}});
             EXPECT_TRUE(awaitStop([&] { click(tab->nextButton()); }));
         },
         1, 0, "", "", languageText(1397) + " (30/30)"},
        {"a page refused that was shown before",
         [&] {
             backOnTheFirstPage();
             config({{"pic_fail", "result"}});
             EXPECT_TRUE(awaitStop([&] { click(tab->nextButton()); }));
         },
         1, 30, "2026/12/01 08:30:00", "[CH1]", languageText(1397)},
        {"a page the recorder's session cannot take",
         [&] {
             backOnTheFirstPage();
             const auto session = device->m_httpClientSession;
             device->m_httpClientSession = nullptr;
             QSignalSpy starts(tab.get(), &Widget_Playback_Image::imgStartDialog);
             click(tab->nextButton());
             device->m_httpClientSession = session;
             EXPECT_EQ(starts.count(), 0) << "nothing to wait for";
         },
         1, 30, "2026/12/01 08:30:00", "[CH1]", languageText(226)},
        {"late, after the operator searched another channel",
         [&] {
             config({{"pic_late_ms", QJsonObject{{"0", 700}}}});
             builds.clear();
             searchChannel(0);
             EXPECT_TRUE(awaitPage([&] { searchChannel(1); }));
             settle(1200); // past the late answer
         },
         1, 30, "2026/12/01 08:00:00", "[CH2]", QString()},
        {"a page left before its answer came",
         [&] {
             config({});
             EXPECT_TRUE(awaitPage([&] { searchChannel(0); }));
             config({{"pic_late_ms", QJsonObject{{"0", 400}}}});
             builds.clear();
             click(tab->nextButton());
             EXPECT_TRUE(awaitPage([&] { click(tab->nextButton()); }));
             settle(600);
         },
         1, 5, "2026/12/01 09:00:00", "[CH1]", QString()},
        {"in part",
         [&] {
             config({{"pic_partial", 20}});
             builds.clear();
             EXPECT_TRUE(awaitPage([&] { searchChannel(0); }));
         },
         1, 20, "2026/12/01 08:00:00", "[CH1]", languageText(1397) + " (10/30)"},
    };
    for (const Case &c : cases) {
        pbEnv.toasts.clear();
        SCOPED_TRACE(c.name);
        c.run();
        EXPECT_EQ(builds.size(), c.builds) << c.name;
        if (builds.isEmpty())
            continue;
        EXPECT_EQ(builds.last().tiles, c.tiles) << c.name;
        EXPECT_EQ(builds.last().first.toStdString(), c.first) << c.name;
        EXPECT_EQ(builds.last().channel.toStdString(), c.channel) << c.name;
        if (c.toast.isEmpty())
            EXPECT_TRUE(pbEnv.toasts.isEmpty()) << c.name << ": " << pbEnv.toasts.value(0).text.toStdString();
        else
            EXPECT_TRUE(!pbEnv.toasts.isEmpty() && pbEnv.toasts.last().text == c.toast) << c.name;
    }
    config({});
}

// A page of a result shown whose answer never becomes a page: bytes that are
// no JSON and the recorder closing its link end the wait at once, no answer
// at all ends it at the request time-out. Each time the page draws the
// pictures that arrived for it before and names the ones it lacks.
TEST_F(ImageTabSim, AnSdkPageAnswerThatIsUnreadableCutOrMissingDrawsWhatArrived)
{
    ASSERT_TRUE(start(true, 65));
    check(0, true);
    auto config = [&](const QJsonObject &set) {
        QJsonObject c{{"pic_fail", QJsonValue()}, {"pic_partial", QJsonValue()}};
        for (auto it = set.begin(); it != set.end(); ++it)
            c[it.key()] = it.value();
        sim.command("sdk", "set", QJsonObject{{"config", c}});
    };
    // The second page came in part (20 of 30), then the first page again.
    config({});
    ASSERT_TRUE(awaitPage([&] { click(tab->searchButton()); }));
    config({{"pic_partial", 20}});
    ASSERT_TRUE(awaitPage([&] { click(tab->nextButton()); }));
    ASSERT_EQ(tab->grid()->tiles().size(), 20);
    const QStringList arrived = tileTimes();
    config({});
    ASSERT_TRUE(awaitPage([&] { click(tab->prevButton()); }));

    struct Case {
        const char *name;
        const char *fail;
        int timeoutSeconds; // the tab's request time-out
        bool atOnce;        // the wait ends long before that time-out
    } cases[] = {
        {"an answer that is no JSON", "nonjson", 20, true},
        {"no answer within the time-out", "silence", 1, false},
        // Last: the recorder's link stays closed.
        {"the link cut instead of an answer", "drop", 20, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Widget_Playback_Image::requestTimeoutSeconds() = c.timeoutSeconds;
        config({{"pic_fail", c.fail}});
        pbEnv.toasts.clear();
        QSignalSpy stops(tab.get(), &Widget_Playback_Image::imgStopDialog);
        QElapsedTimer waited;
        waited.start();
        click(tab->nextButton());
        ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, c.atOnce ? 3000 : 10000)) << "the wait goes on";
        // (A coarse timer may fire up to 5 % early.)
        if (!c.atOnce) {
            EXPECT_GE(waited.elapsed(), c.timeoutSeconds * 900) << "ended before the time-out";
        }
        EXPECT_EQ(tab->currentPage(), 1);
        EXPECT_EQ(tileTimes(), arrived) << "the pictures that arrived for the page";
        ASSERT_FALSE(pbEnv.toasts.isEmpty());
        EXPECT_EQ(pbEnv.toasts.last().text, languageText(1397) + " (10/30)");
        EXPECT_FALSE(pbEnv.toasts.last().success);
        EXPECT_EQ(pictures.requestsOut(), 0) << "nothing is waited for any more";
        if (c.fail != std::string("drop")) {
            config({});
            ASSERT_TRUE(awaitPage([&] { click(tab->prevButton()); }));
            EXPECT_EQ(tab->grid()->tiles().size(), 30);
        }
    }
    config({});
}

// The recorder closing its link loses only the page asked for then: the next
// page goes over a session opened anew and arrives. A recorder that then
// refuses the new session, or is gone, fails the next page at once with a
// toast instead of leaving it to the request time-out.
TEST_F(ImageTabSim, AfterTheRecorderClosesItsLinkTheNextPageComesOverANewSession)
{
    ASSERT_TRUE(start(true, 95));
    check(0, true);
    auto config = [&](const QJsonObject &set) {
        QJsonObject c{{"pic_fail", QJsonValue()}, {"face_refuse", QJsonValue()}};
        for (auto it = set.begin(); it != set.end(); ++it)
            c[it.key()] = it.value();
        sim.command("sdk", "set", QJsonObject{{"config", c}});
    };
    auto face = [&] { return sim.command("sdk", "face"); };
    ASSERT_TRUE(awaitPage([&] { click(tab->searchButton()); }));
    const int subscriptions = face().value("subscriptions").toInt();
    config({{"pic_fail", "drop"}});
    ASSERT_TRUE(awaitStop([&] { click(tab->nextButton()); }));
    ASSERT_TRUE(waitUntil([&] { return face().value("param_links").toInt() == 0; }));

    config({});
    {
        QSignalSpy built(tab->grid(), &YdPicPlayBackWidget::addPicPlayBackFinish);
        click(tab->nextButton());
        ASSERT_TRUE(waitUntil([&] { return built.count() > 0; }, 8000)) << "the page waits for a dead link";
    }
    EXPECT_EQ(tab->currentPage(), 2);
    ASSERT_EQ(tab->grid()->tiles().size(), 30);
    EXPECT_EQ(tileTimes().first(), "2026/12/01 09:00:00");
    EXPECT_EQ(face().value("subscriptions").toInt(), subscriptions + 1) << "one new session";
    EXPECT_EQ(face().value("param_links").toInt(), 1);

    struct Case {
        const char *name;
        std::function<void()> loseDevice;
        bool next; // the page after, else the one before
    } cases[] = {
        {"the recorder refuses the new session", [&] { config({{"face_refuse", true}}); }, true},
        {"the recorder is gone", [&] { sim.stop(); }, false},
    };
    // Each time the link is closed first, with a page lost.
    config({{"pic_fail", "drop"}});
    ASSERT_TRUE(awaitStop([&] { click(tab->prevButton()); }));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.loseDevice();
        pbEnv.toasts.clear();
        QSignalSpy stops(tab.get(), &Widget_Playback_Image::imgStopDialog);
        click(c.next ? tab->nextButton() : tab->prevButton());
        EXPECT_TRUE(waitUntil([&] { return stops.count() > 0 || !pbEnv.toasts.isEmpty(); }, 3000))
            << "the page waits for its time-out";
        ASSERT_FALSE(pbEnv.toasts.isEmpty());
        EXPECT_FALSE(pbEnv.toasts.last().success);
        EXPECT_EQ(pictures.requestsOut(), 0) << "nothing is waited for any more";
    }
}

TEST_F(ImageTabSim, WebApiRepliesThatFailEndTheWaitWithTheirToast)
{
    ASSERT_TRUE(start(false, 5));
    Widget_Playback_Image::requestTimeoutSeconds() = 1;
    check(0, true);
    const QString path = "/API/Playback/Picture/Get";
    struct Case {
        const char *name;
        QJsonObject mode;
        int toast;
    } cases[] = {
        {"not JSON", {{"mode", "nonjson"}}, 1114},
        {"silence", {{"mode", "silence"}}, 1114},
        {"no success", {{"mode", "reply"}, {"body", QJsonObject{{"result", "error"}}}}, 1114},
        {"playing locally", {{"mode", "reply"}, {"body", QJsonObject{{"result", "error"}, {"reason", "Local device is playing"}}}}, 2289},
        {"no picture", {{"mode", "reply"}, {"body", QJsonObject{{"result", "success"}, {"data", QJsonObject{{"all_pic_num", 0}}}}}}, 1114},
        // Known at once: nothing to fetch, so the wait ends with the answer.
        {"a count without references", {{"mode", "reply"}, {"body", QJsonObject{{"result", "success"}, {"data", QJsonObject{{"all_pic_num", 4}, {"all_pic_info", QJsonArray()}}}}}}, 1114},
    };
    for (const Case &c : cases) {
        setHttpMode(path, c.mode);
        pbEnv.toasts.clear();
        ASSERT_TRUE(awaitStop([&] { click(tab->searchButton()); })) << c.name;
        EXPECT_TRUE(lastToastIs(c.toast)) << c.name;
        EXPECT_TRUE(tab->grid()->tiles().isEmpty()) << c.name;
    }
    setHttpMode(path, {{"mode", "auto"}});
    ASSERT_TRUE(awaitPage([&] { click(tab->searchButton()); }));
    EXPECT_EQ(tab->grid()->tiles().size(), 5);
}

// Every reply of the page's fetches counts, good or failed, once: a page
// whose fetch fails is still handed to the grid with what did arrive (it
// used to be handed over only when every fetch succeeded, so one refused
// picture kept the whole page off the screen for the page's 30 s wait).
TEST_F(ImageTabSim, PictureRepliesCountOnceEachAndOnlyFromTheSearchedRecorder)
{
    ASSERT_TRUE(start(false, 3));
    check(0, true);
    ASSERT_TRUE(awaitPage([&] { click(tab->searchButton()); }));
    ASSERT_EQ(tab->repliesExpected(), 3);
    const QJsonObject first = tab->item(0).value("data").toObject();
    auto reply = [](const QString &ref, const QString &time) {
        return QJsonObject{{"result", "success"},
                           {"vmssendobj", QJsonObject{{"data", QJsonObject{{"pic_info", ref}}}}},
                           {"data", QJsonObject{{"picture", QJsonObject{{"image", QString::fromLatin1(imgtest_jpeg(3).toBase64())},
                                                                        {"channel", "CH1"},
                                                                        {"time", time}}}}}};
    };
    auto refused = [](const QString &ref) {
        return QJsonObject{{"result", "error"}, {"vmssendobj", QJsonObject{{"data", QJsonObject{{"pic_info", ref}}}}}};
    };
    QSignalSpy built(tab->grid(), &YdPicPlayBackWidget::addPicPlayBackFinish);
    // Steps: who sends what, how many replies are then counted, and whether
    // the page is then built.
    DeviceIteminfo other(false);
    struct Step {
        const char *name;
        std::function<void()> send;
        int received, builds;
    } steps[] = {
        {"another recorder's reply", [&] { emit other.sendPicimage(132, reply("PIC-0", "2026/12/01 07:00:00"), 0); }, 0, 0},
        {"a reply naming no picture the page waits for", [&] { emit device->sendPicimage(132, reply("PIC-99", "2026/12/01 07:00:00"), 0); }, 0, 0},
        {"the first picture's reply", [&] { emit device->sendPicimage(132, reply("PIC-0", "2026/12/01 07:30:00"), 0); }, 1, 0},
        {"the same reply again", [&] { emit device->sendPicimage(132, reply("PIC-0", "2026/12/01 07:31:00"), 0); }, 1, 0},
        {"a time-out the client reports", [&] { emit device->sendPicimage(132, QJsonObject(), 2); }, 2, 0},
        {"the second picture refused builds the page", [&] { emit device->sendPicimage(132, refused("PIC-1"), 0); }, 3, 1},
        {"a reply after the page was built", [&] { emit device->sendPicimage(132, reply("PIC-2", "2026/12/01 07:40:00"), 0); }, 3, 1},
    };
    // The page is asked again while the recorder stays silent: three replies
    // are expected and none has come.
    setHttpMode("/API/Playback/Picture/Get", {{"mode", "silence"}});
    QSignalSpy starts(tab.get(), &Widget_Playback_Image::imgStartDialog);
    tab->pageEdit()->setText("1");
    QTest::keyClick(tab->pageEdit(), Qt::Key_Return);
    ASSERT_EQ(starts.count(), 1);
    ASSERT_EQ(tab->repliesReceived(), 0);
    built.clear();
    pbEnv.toasts.clear();
    for (const Step &s : steps) {
        s.send();
        EXPECT_EQ(tab->repliesReceived(), s.received) << s.name;
        EXPECT_EQ(built.count(), s.builds) << s.name;
    }
    EXPECT_NE(tab->item(0).value("data").toObject(), first) << "the first item took its reply";
    EXPECT_EQ(tab->item(0).value("data").toObject().value("time").toString(), "2026/12/01 07:30:00");
    ASSERT_EQ(pbEnv.toasts.size(), 1) << "the failures are told once, with the page";
    EXPECT_EQ(pbEnv.toasts.first().text, languageText(1397) + " (2/3)");
    EXPECT_FALSE(pbEnv.toasts.first().success);
}

// The operator pages on before a page's pictures came: that page's fetches
// are dropped, so that their replies neither count toward the page now
// shown nor hold the connections its own fetches need.
TEST_F(ImageTabSim, APageLeftBeforeItsPicturesCameLandsNowhere)
{
    ASSERT_TRUE(start(false, 65));
    check(0, true);
    ASSERT_TRUE(awaitPage([&] { click(tab->searchButton()); }));
    const QString path = "/API/Playback/Picture/Get";
    setHttpMode(path, {{"mode", "auto"}, {"delay", 1.0}});
    QSignalSpy built(tab->grid(), &YdPicPlayBackWidget::addPicPlayBackFinish);
    click(tab->nextButton());
    setHttpMode(path, {{"mode", "auto"}});
    click(tab->nextButton());
    ASSERT_EQ(tab->currentPage(), 2);
    ASSERT_TRUE(waitUntil([&] { return built.count() > 0; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !device->httpClient()->hasPendingRequest(Widget_Playback_Image::kPictureIndex); }));
    QTest::qWait(50);
    EXPECT_EQ(built.count(), 1);
    ASSERT_EQ(tab->grid()->tiles().size(), 5) << "the last page of 65";
    for (YdPlayBackImageWidget *t : tab->grid()->tiles())
        EXPECT_FALSE(QImage::fromData(t->picture()).isNull());
    EXPECT_EQ(tileTimes().first(), "2026/12/01 09:00:00");
}

// A month answer that fails leaves the month unmarked and the next month
// change free to ask at once.
TEST_F(ImageTabSim, AMonthAnswerThatFailsMarksNothingAndEndsBusy)
{
    ASSERT_TRUE(start(false, 3));
    check(0, true);
    const QString path = "/API/Playback/SearchMonth/Get";
    struct Case {
        const char *name;
        QJsonObject mode;
    } cases[] = {
        {"not JSON", {{"mode", "nonjson"}}},
        {"no success", {{"mode", "reply"}, {"body", QJsonObject{{"result", "error"}}}}},
        {"an HTTP error", {{"mode", "error"}, {"status", 500}}},
    };
    for (const Case &c : cases) {
        setHttpMode(path, {{"mode", "auto"}});
        tab->searchImagePlayBackbyMonth(1);
        ASSERT_TRUE(waitUntil([&] { return !tab->monthSearchBusy(); })) << c.name;
        ASSERT_TRUE(tab->calendar()->hasMarkedDays()) << c.name;
        setHttpMode(path, c.mode);
        tab->DelayImageSearch();
        EXPECT_TRUE(tab->monthSearchBusy()) << c.name;
        ASSERT_TRUE(waitUntil([&] { return !tab->monthSearchBusy(); })) << c.name;
        EXPECT_FALSE(tab->calendar()->hasMarkedDays()) << c.name;
        EXPECT_FALSE(tab->monthTimer()->isActive()) << c.name;
    }
}

// A day answer that counts more pictures than it names: the pages are
// those of the named ones (a page of unnamed pictures could never be
// fetched and stayed blank under its number).
TEST_F(ImageTabSim, ThePagesAreThoseOfThePicturesTheRecorderNamed)
{
    ASSERT_TRUE(start(false, 3));
    check(0, true);
    setHttpMode("/API/Playback/Picture/Get", {{"mode", "silence"}});
    click(tab->searchButton());
    QJsonArray refs;
    for (int i = 0; i < 3; ++i)
        refs.append(QJsonObject{{"pic_info", QStringLiteral("PIC-%1").arg(i)}});
    setHttpMode("/API/Playback/Picture/Get", {{"mode", "auto"}});
    QSignalSpy built(tab->grid(), &YdPicPlayBackWidget::addPicPlayBackFinish);
    emit device->sendPlayBackPic(131, QJsonObject{{"result", "success"}, {"data", QJsonObject{{"all_pic_num", 40}, {"all_pic_info", refs}}}}, 0);
    EXPECT_EQ(tab->itemCount(), 3);
    EXPECT_EQ(tab->pageCount(), 1);
    EXPECT_EQ(tab->pageLabel()->text(), "/1");
    ASSERT_TRUE(waitUntil([&] { return built.count() > 0; }));
    EXPECT_EQ(tab->grid()->tiles().size(), 3);
}

// A recorder that answers a page in part: the grid shows the pictures that
// arrived, the failure is told, and the wait ends with the last reply.
TEST_F(ImageTabSim, APageShowsThePicturesThatArrivedAndTellsTheFailedOnes)
{
    ASSERT_TRUE(start(false, 3));
    check(0, true);
    auto store = [&](int count, const QJsonArray &refused) {
        sim.command("http_api", "device",
                    QJsonObject{{"set", QJsonObject{{"pic_generate", QJsonObject{{"day", "2026-12-01"},
                                                                                 {"channels", QJsonArray{0}},
                                                                                 {"count", count}}},
                                                    {"pic_refused", refused}}}});
    };
    struct Case {
        const char *name;
        int count;
        QJsonArray refused;
        bool nextPage; // the refusal hits page 2, after page 1 was shown whole
        int tiles;
        QString toast;
    } cases[] = {
        {"one of three refused", 3, {"PIC-1"}, false, 2, languageText(1397) + " (1/3)"},
        {"every picture refused", 3, {"PIC-0", "PIC-1", "PIC-2"}, false, 0, languageText(1397) + " (3/3)"},
        {"page 2 whose only picture is refused", 31, {"PIC-30"}, true, 0, languageText(1397) + " (1/1)"},
    };
    for (const Case &c : cases) {
        store(c.count, c.nextPage ? QJsonArray() : c.refused);
        pbEnv.toasts.clear();
        ASSERT_TRUE(awaitStop([&] { click(tab->searchButton()); })) << c.name;
        if (c.nextPage) {
            ASSERT_EQ(tab->grid()->tiles().size(), 30) << c.name;
            store(c.count, c.refused);
            ASSERT_TRUE(awaitStop([&] { click(tab->nextButton()); })) << c.name;
            EXPECT_EQ(tab->currentPage(), 1) << c.name;
        }
        EXPECT_EQ(tab->grid()->tiles().size(), c.tiles) << c.name << ": no tile of page 1 is left either";
        for (YdPlayBackImageWidget *t : tab->grid()->tiles())
            EXPECT_FALSE(QImage::fromData(t->picture()).isNull()) << c.name;
        ASSERT_FALSE(pbEnv.toasts.isEmpty()) << c.name;
        EXPECT_EQ(pbEnv.toasts.last().text, c.toast) << c.name;
        EXPECT_FALSE(pbEnv.toasts.last().success) << c.name;
    }
    store(3, {});
    pbEnv.toasts.clear();
    ASSERT_TRUE(awaitPage([&] { click(tab->searchButton()); }));
    EXPECT_EQ(tab->grid()->tiles().size(), 3);
    EXPECT_TRUE(pbEnv.toasts.isEmpty()) << "a whole page tells nothing";
}

// Replies of a search or a page the operator has left (another day, the
// local mode) are dropped with their requests, and land nowhere.
TEST_F(ImageTabSim, TheLateAnswersOfASearchLeftBehindLandNowhere)
{
    ASSERT_TRUE(start(false, 3));
    check(0, true);
    const QString path = "/API/Playback/Picture/Get";
    auto received = [&](bool fetches) {
        int n = 0;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray()) {
            const QJsonObject r = v.toObject();
            if (r.value("path").toString() == path && r.value("body").toString().contains("pic_info") == fetches)
                ++n;
        }
        return n;
    };
    auto anotherDay = [&] {
        setHttpMode(path, {{"mode", "auto"}});
        tab->calendar()->setSelectedDate(QDate(2026, 12, 2));
        ASSERT_TRUE(awaitStop([&] { click(tab->searchButton()); }));
        EXPECT_TRUE(lastToastIs(1114)) << "the other day holds no picture";
    };
    struct Case {
        const char *name;
        bool fetchesHeld; // the day search is answered, its page's fetches are held
        std::function<void()> moveOn;
    } cases[] = {
        {"the day search, then another day", false, anotherDay},
        {"the page's fetches, then another day", true, anotherDay},
        {"the day search, then local mode", false, [&] { click(tab->switchButton()); }},
    };
    for (const Case &c : cases) {
        if (!tab->remoteMode())
            click(tab->switchButton());
        tab->calendar()->setSelectedDate(QDate(2026, 12, 1));
        setHttpMode(path, {{"mode", "auto"}, {"delay", 1.0}});
        const int searches = received(false), fetches = received(true);
        click(tab->searchButton());
        if (c.fetchesHeld)
            ASSERT_TRUE(waitUntil([&] { return received(true) == fetches + 3; })) << c.name;
        else
            ASSERT_TRUE(waitUntil([&] { return received(false) == searches + 1; })) << c.name;
        QSignalSpy built(tab->grid(), &YdPicPlayBackWidget::addPicPlayBackFinish);
        QSignalSpy stops(tab.get(), &Widget_Playback_Image::imgStopDialog);
        c.moveOn();
        const int stopsAfterMove = stops.count();
        const int fetchesAfterMove = received(true);
        ASSERT_TRUE(waitUntil([&] {
            return !device->httpClient()->hasPendingRequest(Widget_Playback_Image::kDaySearchIndex) &&
                   !device->httpClient()->hasPendingRequest(Widget_Playback_Image::kPictureIndex);
        }, 5000)) << c.name;
        QTest::qWait(50);
        EXPECT_EQ(tab->itemCount(), 0) << c.name;
        EXPECT_TRUE(tab->grid()->tiles().isEmpty()) << c.name;
        EXPECT_EQ(built.count(), 0) << c.name;
        EXPECT_EQ(stops.count(), stopsAfterMove) << c.name;
        EXPECT_EQ(received(true), fetchesAfterMove) << c.name << ": nothing more is fetched";
    }
}

TEST_F(ImageTabSim, TheSearchButtonRefusesWhatCannotBeSearched)
{
    ASSERT_TRUE(start(false, 5));
    struct Case {
        const char *name;
        std::function<void()> given;
        int toast;
    } cases[] = {
        {"no channel checked", [&] { check(0, false); }, 1115},
        {"begin not before end",
         [&] {
             check(0, true);
             auto *o = static_cast<Widget_Playback_Option *>(tab->remoteOptions());
             o->beginEdit()->setTime(QTime(12, 0, 0));
             o->endEdit()->setTime(QTime(12, 0, 0));
         },
         473},
        {"no picture capability",
         [&] {
             auto *o = static_cast<Widget_Playback_Option *>(tab->remoteOptions());
             o->beginEdit()->setTime(QTime(0, 0, 0));
             o->endEdit()->setTime(QTime(23, 59, 59));
             device->m_supportSnapDownload = false;
         },
         1116},
    };
    for (const Case &c : cases) {
        c.given();
        pbEnv.toasts.clear();
        QSignalSpy starts(tab.get(), &Widget_Playback_Image::imgStartDialog);
        click(tab->searchButton());
        EXPECT_TRUE(lastToastIs(c.toast)) << c.name;
        EXPECT_EQ(starts.count(), 0) << c.name;
    }
    device->m_supportSnapDownload = true;
    pbEnv.denied = {PlaybackRight::Playback};
    pbEnv.toasts.clear();
    click(tab->searchButton());
    ASSERT_FALSE(pbEnv.toasts.isEmpty());
    EXPECT_EQ(pbEnv.toasts.last().text, channel(0)->name() + " No playback permission!");
    EXPECT_TRUE(httpState().value("pic_searches").toArray().isEmpty());
}

TEST_F(ImageTabSim, PageButtonsAndTheTypedPageFollowThePage)
{
    ASSERT_TRUE(start(false, 95)); // four pages
    // An empty result: "/1", every page button off, and a typed page gets
    // the empty-result toast.
    check(1, true);
    ASSERT_TRUE(awaitStop([&] { click(tab->searchButton()); }));
    EXPECT_TRUE(lastToastIs(1114));
    EXPECT_EQ(tab->pageLabel()->text(), "/1");
    EXPECT_TRUE(tab->pageEdit()->isVisible());
    for (QAbstractButton *b : {tab->firstButton(), tab->prevButton(), tab->nextButton(), tab->lastButton()})
        EXPECT_FALSE(b->isEnabled());
    pbEnv.toasts.clear();
    tab->pageEdit()->setText("1");
    QTest::keyClick(tab->pageEdit(), Qt::Key_Return);
    EXPECT_TRUE(lastToastIs(1114));
    check(1, false);
    check(0, true);
    ASSERT_TRUE(awaitPage([&] { click(tab->searchButton()); }));
    ASSERT_EQ(tab->pageCount(), 4);
    auto enabled = [&] {
        return std::array<bool, 4>{tab->firstButton()->isEnabled(), tab->prevButton()->isEnabled(),
                                   tab->nextButton()->isEnabled(), tab->lastButton()->isEnabled()};
    };
    struct Step {
        const char *name;
        std::function<void()> act;
        bool loads;
        int page;
        std::array<bool, 4> enabled; // first, previous, next, last
    } steps[] = {
        {"first page", [] {}, false, 0, {false, false, true, true}},
        {"next", [&] { click(tab->nextButton()); }, true, 1, {true, true, true, true}},
        {"last", [&] { click(tab->lastButton()); }, true, 3, {true, true, false, false}},
        {"previous", [&] { click(tab->prevButton()); }, true, 2, {true, true, true, true}},
        {"typed 1 and Enter",
         [&] {
             tab->pageEdit()->setText("1");
             QTest::keyClick(tab->pageEdit(), Qt::Key_Return);
         },
         true, 0, {false, false, true, true}},
        {"previous on page 1", [&] { click(tab->prevButton()); }, false, 0, {false, false, true, true}},
        {"typed 4 with Enter of the keypad",
         [&] {
             tab->pageEdit()->setText("4");
             QTest::keyClick(tab->pageEdit(), Qt::Key_Enter, Qt::KeypadModifier);
         },
         true, 3, {true, true, false, false}},
    };
    for (const Step &s : steps) {
        const int fetches = httpState().value("pic_fetches").toArray().size();
        if (s.loads)
            ASSERT_TRUE(awaitPage(s.act)) << s.name;
        else
            s.act();
        EXPECT_EQ(tab->currentPage(), s.page) << s.name;
        EXPECT_EQ(enabled(), s.enabled) << s.name;
        if (!s.loads) {
            EXPECT_EQ(httpState().value("pic_fetches").toArray().size(), fetches) << s.name << " loads nothing";
        }
    }
    struct Typed {
        const char *text;
    } typed[] = {{"0"}, {"5"}, {""}};
    for (const Typed &t : typed) {
        pbEnv.toasts.clear();
        tab->pageEdit()->setText(t.text);
        QTest::keyClick(tab->pageEdit(), Qt::Key_Return);
        EXPECT_TRUE(lastToastIs(192)) << t.text;
        EXPECT_EQ(tab->currentPage(), 3) << t.text;
    }
}

} // namespace
