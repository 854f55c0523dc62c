// The Image tab's parts: the readers of picture answers and the tile texts,
// the paging and the page buttons' enable rules, the picture grid's check
// states, sizes and saves.

#include "crafted_png.h"
#include "image_test_util.h"
#include "playback_fixture.h"

#include "databasewrap.h"
#include "devevents.h"
#include "ydlocalalarmtable.h"
#include "filemanagementwork.h"
#include "ydbasecalendar.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "faceplaybackhooks.h"
#include "language_text.h"
#include "model_settings.h"
#include "picplaybackparse.h"
#include "playbackfacehooks.h"
#include "playbackcontrolsenv.h"
#include "widget_dialogbase.h"
#include "widget_playback.h"
#include "widget_playback_image.h"
#include "widget_playback_searchconfig.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddatetimeedit.h"
#include "ydexportfacepicdlg.h"
#include "ydflowlayout.h"
#include "ydlineedit.h"
#include "ydpicoperateobj.h"
#include "ydpicplaybackwidget.h"
#include "ydpopupdialog.h"
#include "ydtreemodel.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

using namespace playbacktest;
using namespace picplayback;
using yd::test::waitUntil;

namespace {

// ---- readers ---------------------------------------------------------------

TEST(PicturePageAnswer, OnlyAPictureAnswerWithTheNumberZeroSucceeds)
{
    // Parsing and success are judged apart. Bytes holding a JSON object count as parsed even when
    // the answer is refused, and Count is still read then, as the rows with Result 1 or a foreign
    // msgType show with 3. Without any msgType the data is left unread, so Count stays 0.
    struct Case {
        const char *name;
        QByteArray bytes;
        bool parsed, success;
        int count, pictures;
    } cases[] = {
        {"a page of two", R"({"msgType":"PIC_getPicture","data":{"MsgId":"PicPlayBack","Result":0,"Count":45,
          "Picture":[{"Image":"AAA=","Channel":1,"Time":[26,12,1,8,0,0]},{"Image":"BBB=","Channel":0,"Time":[26,12,1,8,1,0]}]}})",
         true, true, 45, 2},
        {"Count 45 with no pictures", R"({"msgType":"PIC_getPicture","data":{"Result":0,"Count":45,"Picture":[]}})",
         true, true, 45, 0},
        {"Result as a string", R"({"msgType":"PIC_getPicture","data":{"Result":"0","Count":3,"Picture":[{}]}})", true,
         false, 3, 0},
        {"Result not zero", R"({"msgType":"PIC_getPicture","data":{"Result":1,"Count":3}})", true, false, 3, 0},
        {"Result missing", R"({"msgType":"PIC_getPicture","data":{"Count":3}})", true, false, 3, 0},
        {"another message", R"({"msgType":"FACE_get","data":{"Result":0,"Count":3}})", true, false, 3, 0},
        {"no msgType: data is not read", R"({"data":{"Result":0,"Count":3}})", true, false, 0, 0},
        {"Count missing", R"({"msgType":"PIC_getPicture","data":{"Result":0,"Picture":[{"Image":"AA=="}]}})", true,
         true, 0, 1},
        {"negative Count", R"({"msgType":"PIC_getPicture","data":{"Result":0,"Count":-4}})", true, true, 0, 0},
        {"elements that are no objects are left out",
         R"({"msgType":"PIC_getPicture","data":{"Result":0,"Count":2,"Picture":[1,"x",{"Channel":3}]}})", true, true, 2,
         1},
        {"not JSON", "<html>", false, false, 0, 0},
        {"a JSON array", "[1,2]", false, false, 0, 0},
        {"empty", "", false, false, 0, 0},
    };
    for (const Case &c : cases) {
        const PicturePageAnswer a = parsePicturePage(c.bytes);
        EXPECT_EQ(a.parsed, c.parsed) << c.name;
        EXPECT_EQ(a.success, c.success) << c.name;
        EXPECT_EQ(a.count, c.count) << c.name;
        EXPECT_EQ(a.pictures.size(), c.pictures) << c.name;
    }
}

// Each record breaks in its own way. A bad member costs the record that member and not its place
// in the list, so the indexes below still match the order sent.
TEST(PicturePageAnswer, MembersOfTheWrongTypeAreDroppedAndTheRestKept)
{
    const PicturePageAnswer a = parsePicturePage(
        R"({"msgType":"PIC_getPicture","data":{"Result":0,"Count":3,"Picture":[
            {"Image":7,"Channel":2,"Time":[26,12,1,8,0,0,99]},
            {"Image":"QQ==","Channel":"two","Time":[26,"x"]},
            {"Image":"QQ==","Channel":-1,"Time":{}}]}})");
    // Fatal on purpose: the lines below index up to 2 and would run past a shorter list.
    ASSERT_EQ(a.pictures.size(), 3);
    EXPECT_FALSE(a.pictures[0].contains("Image"));
    EXPECT_EQ(a.pictures[0].value("Channel").toInt(), 2);
    EXPECT_EQ(a.pictures[0].value("Time").toArray().size(), 6) << "elements beyond the sixth are not kept";
    EXPECT_EQ(a.pictures[1].value("Image").toString(), "QQ==");
    EXPECT_FALSE(a.pictures[1].contains("Channel"));
    // One text among the numbers drops the whole Time, while a Time that is merely too long is cut
    // to six.
    EXPECT_FALSE(a.pictures[1].contains("Time"));
    EXPECT_FALSE(a.pictures[2].contains("Channel")) << "a negative channel is no channel";
}

TEST(PicturePageRequest, PagesAskForThirtyFromTheirFirstIndex)
{
    // A page starts at page * 30 and its end index is the start of the next page: page 3 asks for
    // 90 to 120 and page 4 would begin at 120.
    struct Case {
        int page, first, last;
    } cases[] = {{0, 0, 30}, {1, 30, 60}, {3, 90, 120}};
    for (const Case &c : cases) {
        const QJsonObject r = picturePageRequest("2026-12-01 00:00:00", "2026-12-01 23:59:59", QJsonArray{0, 2},
                                                 4294967295u, c.page);
        EXPECT_EQ(r.value("msgType").toString(), "PIC_getPicture");
        const QJsonObject d = r.value("data").toObject();
        EXPECT_EQ(d.value("MsgId").toString(), "PicPlayBack");
        EXPECT_EQ(d.value("PicStartIndex").toInt(), c.first) << c.page;
        EXPECT_EQ(d.value("PicEndIndex").toInt(), c.last) << c.page;
        EXPECT_EQ(d.value("Channel").toArray(), (QJsonArray{0, 2}));
        // The type mask uses all 32 bits, which does not fit an int. It is read back as a double,
        // which holds 4294967295 exactly.
        EXPECT_EQ(d.value("TypeBits").toDouble(), 4294967295.0);
        EXPECT_EQ(d.value("StartTime").toString(), "2026-12-01 00:00:00");
    }
}

TEST(PicturePaging, PageCountsAndTheItemsOfAPage)
{
    // The count is rounded up to whole pages of 30: 31 pictures need 2 pages and 65 need 3. Zero
    // and negative totals give no page at all.
    struct Count {
        int total, pages;
    } counts[] = {{0, 0}, {-3, 0}, {1, 1}, {30, 1}, {31, 2}, {60, 2}, {65, 3}};
    for (const Count &c : counts)
        EXPECT_EQ(pageCountOf(c.total), c.pages) << c.total;
    // The last page holds the remainder: page 2 of 65 starts at 60 and has 5 items. A page outside
    // the result gives first 0 and size 0 and not its computed start, as for page 3 of 65, which
    // would begin at 90, or page 1 of 30, which would begin exactly at the end.
    struct Range {
        int page, count, first, size;
    } ranges[] = {{0, 65, 0, 30}, {1, 65, 30, 30}, {2, 65, 60, 5}, {3, 65, 0, 0}, {0, 0, 0, 0}, {-1, 65, 0, 0},
                  {0, 30, 0, 30}, {1, 30, 0, 0}};
    for (const Range &r : ranges) {
        const PageRange got = pageRange(r.page, r.count);
        EXPECT_EQ(got.first, r.first) << r.page << " of " << r.count;
        EXPECT_EQ(got.size, r.size) << r.page << " of " << r.count;
    }
}

TEST(PictureTexts, ChannelsNamesTimesAndLocalFileNames)
{
    // Zero stands for "no channel number", so the text CH0 cannot be told from a text without
    // digits.
    struct Channel {
        const char *text;
        int number;
    } channels[] = {{"IP_CH3", 3}, {"CH3", 3}, {"CH12", 12}, {"IP_CH", 0}, {"Gate", 0}, {"CH0", 0}};
    for (const Channel &c : channels)
        EXPECT_EQ(channelNumberOfText(c.text), c.number) << c.text;

    // Eighteen characters is the longest name left alone. From 19 on, the first 15 are kept and
    // three dots added, which makes 18 again.
    EXPECT_EQ(shortChannelName(QString(18, 'a')), QString(18, 'a'));
    EXPECT_EQ(shortChannelName(QString(19, 'b')), QString(15, 'b') + "...");

    // The array is year, month, day, hour, minute, second, with the year counted from 2000.
    // Elements past the sixth are ignored, and a missing time of day reads as midnight.
    EXPECT_EQ(devicePictureTime(QJsonArray{24, 5, 1, 10, 20, 30}), QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)));
    EXPECT_EQ(devicePictureTime(QJsonArray{24, 5, 1, 10, 20, 30, 77}),
              QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)));
    EXPECT_EQ(devicePictureTime(QJsonArray{24, 5, 1}), QDateTime(QDate(2024, 5, 1), QTime(0, 0, 0)));

    // The part before the first underscore gives the channel and the 14 digits at the end give the
    // time. A name such as gate_... has no channel number, which is reported in hasChannel and not
    // as channel 0.
    const LocalPictureName named = readLocalPictureName("/p/3_x_y_20240501102030.jpg");
    EXPECT_TRUE(named.ok);
    EXPECT_TRUE(named.hasChannel);
    EXPECT_EQ(named.channelId, 3u);
    EXPECT_EQ(named.timeText, "2024/05/01 10:20:30");
    EXPECT_FALSE(readLocalPictureName("/p/snapshot.jpg").ok);
    EXPECT_FALSE(readLocalPictureName("/p/gate_x_y_20240501102030.jpg").hasChannel);
    // Slashes, colons and the blank all become underscores, since a slash would split the path and
    // a colon is not allowed in Windows file names.
    EXPECT_EQ(savedPictureStem("2024/05/01 10:20:30"), "2024_05_01_10_20_30");
}

TEST(PictureTiles, SixFiveOrThreeColumnsNeverFour)
{
    // The first three numbers go to tileGeometry in this order, the rest is what it must return.
    // The height is three quarters of the width, rounded down: 146 gives 109 and 125 gives 93. In
    // the first two rows six columns come to 120 each, which passes against 119 but not against
    // 120, so the width must exceed the third number and not just equal it.
    struct Case {
        int a, s, m, width, height, columns;
    } cases[] = {
        {770, 10, 119, 120, 90, 6},   // (770 - 50) / 6 = 120 > 119
        {770, 10, 120, 146, 109, 5},  // six do not fit: (770 - 40) / 5 = 146
        {500, 10, 120, 160, 120, 3},  // five do not fit either: (500 - 20) / 3
        {380, 10, 125, 125, 93, 6},   // not even three: the minimum, six reported
        {0, 10, 50, 50, 37, 6},
    };
    for (const Case &c : cases) {
        const TileGeometry g = tileGeometry(c.a, c.s, c.m);
        EXPECT_EQ(g.width, c.width) << c.a << "/" << c.m;
        EXPECT_EQ(g.height, c.height) << c.a << "/" << c.m;
        EXPECT_EQ(g.columns, c.columns) << c.a << "/" << c.m;
    }
}

TEST(PictureReplies, DaySearchAndMonthReadersCheckWhatTheyRead)
{
    // The list mixes two usable entries with a bare number and an object whose pic_info is no
    // text. Both bad ones are skipped while the total still comes from all_pic_num, so total (3)
    // and the number of references (2) may differ.
    const QJsonObject good{{"result", "success"},
                           {"data", QJsonObject{{"all_pic_num", 3},
                                                {"all_pic_info", QJsonArray{QJsonObject{{"pic_info", "a"}}, 5,
                                                                            QJsonObject{{"pic_info", true}},
                                                                            QJsonObject{{"pic_info", "b"}}}}}}};
    PictureSearchReply r = readPictureSearch(good, 0);
    EXPECT_TRUE(r.good);
    EXPECT_EQ(r.total, 3);
    EXPECT_EQ(r.references, (QStringList{"a", "b"}));
    // The same good JSON is refused once the second argument is not 0, so the body alone does not
    // decide.
    EXPECT_FALSE(readPictureSearch(good, 2).good) << "a time-out";
    r = readPictureSearch(QJsonObject{{"result", "error"}, {"reason", "Local device is playing back"}}, 0);
    EXPECT_FALSE(r.good);
    EXPECT_TRUE(r.busyElsewhere);
    EXPECT_FALSE(readPictureSearch(QJsonObject{{"result", "error"}, {"reason", "local device is playing"}}, 0)
                     .busyElsewhere)
        << "the reason is matched as the device writes it";

    // Position 0 is day 1. The number 1 stands at positions 0, 3 and 5, which gives days 1, 4 and
    // 6; the 2 and the text "1" do not count. With a month length of 4 the sixth day is cut off.
    const QJsonObject month{{"data", QJsonObject{{"is_has_rec", QJsonArray{1, 0, 2, 1, "1", 1}}}}};
    EXPECT_EQ(markedDays(month, 31), (QList<int>{1, 4, 6})) << "only the number 1 marks a day";
    EXPECT_EQ(markedDays(month, 4), (QList<int>{1, 4})) << "no day past the month";
}

TEST(PictureTiles, TheAccentBorderFollowsTheFirstCustomerFlagSet)
{
    // Rows that set two flags pin the order in which the flags are asked: the expected colour is
    // that of the flag that wins. Moving a check in picTileAccentColour can therefore break those
    // rows while the rows with one flag still pass.
    struct Case {
        const char *name;
        std::function<void(PlaybackControlFlags &)> set;
        const char *colour;
    } cases[] = {
        {"standard build", [](PlaybackControlFlags &) {}, "#336ed3"},
        {"graphite", [](PlaybackControlFlags &f) { f.themeGraphite = true; }, "#1b2026"},
        {"graphite before green", [](PlaybackControlFlags &f) { f.themeGreen = f.themeGraphite = true; }, "#1b2026"},
        {"png check boxes", [](PlaybackControlFlags &f) { f.pngCheckBoxImages = true; }, "#00b450"},
        {"green", [](PlaybackControlFlags &f) { f.themeGreen = true; }, "#00b450"},
        {"tan before light text", [](PlaybackControlFlags &f) { f.themeTan = f.lightTableText = true; }, "#c99580"},
        {"light table text", [](PlaybackControlFlags &f) { f.lightTableText = true; }, "#424242"},
        {"lilac", [](PlaybackControlFlags &f) { f.themeLilac = true; }, "#9233d7"},
        {"beige before teal", [](PlaybackControlFlags &f) { f.themeBeige = f.privateFormatHidden = true; }, "#f36c21"},
        {"no private format", [](PlaybackControlFlags &f) { f.privateFormatHidden = true; }, "#23a3a4"},
        {"silver has no accent of its own", [](PlaybackControlFlags &f) { f.themeSilver = true; }, "#336ed3"},
    };
    for (const Case &c : cases) {
        // Fresh flags for each row, so that no flag set by an earlier row takes part in the
        // choice.
        PlaybackControlFlags f;
        c.set(f);
        EXPECT_EQ(picTileAccentColour(f), c.colour) << c.name;
    }
}

// ---- the SDK road's search object --------------------------------------------

TEST(PictureSearchObject, AnswersReplaceThePageAndOnlySuccessesAreTold)
{
    YdPicOperateObj obj;
    QSignalSpy told(&obj, &YdPicOperateObj::updatePlayBackPicForPageReq);
    // Feeds an answer in as the device event would bring it. sendEvent handles the event before it
    // returns, so the event on the stack and the bytes it points to live long enough. The last
    // argument is the device the answer comes from, here none, which matches an object that has no
    // search set yet.
    auto answer = [&](const QByteArray &text) {
        QDevDataEvent e(DevEventType::FaceRemoteParam, text.constData(), nullptr);
        QCoreApplication::sendEvent(&obj, &e);
    };
    answer(R"({"msgType":"PIC_getPicture","data":{"Result":0,"Count":45,"Picture":[{"Channel":0},{"Channel":1}]}})");
    ASSERT_EQ(told.count(), 1);
    // The signal carries the Count of the whole search (45), not the number of pictures on this
    // page (2), because the paging is worked out from it.
    EXPECT_EQ(told.takeFirst().at(0).toInt(), 45);
    EXPECT_EQ(obj.pictures().size(), 2);
    answer(R"({"msgType":"PIC_getPicture","data":{"Result":0,"Count":45,"Picture":[{"Channel":5}]}})");
    ASSERT_EQ(told.count(), 1);
    told.clear();
    ASSERT_EQ(obj.pictures().size(), 1) << "a second page replaces the first";
    EXPECT_EQ(obj.pictures().first().value("Channel").toInt(), 5);
    answer("not json");
    EXPECT_EQ(obj.pictures().size(), 1) << "bytes that do not parse change nothing";
    // Unlike the bytes before, this answer parses but its Result is a text, so it is refused: the
    // page is emptied, no page is told, and the total remains the 45 that the answer also names.
    answer(R"({"msgType":"PIC_getPicture","data":{"Result":"0","Count":45,"Picture":[{"Channel":5}]}})");
    EXPECT_TRUE(obj.pictures().isEmpty()) << "a refused answer still empties the page";
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(obj.total(), 45);

    // Without a device, a device object or a session nothing is sent.
    EXPECT_FALSE(obj.requestPicturePage(0));
    DeviceIteminfo offline(false);
    // The search parameters are complete here, so the refusal that follows comes from the device
    // and not from a missing time or channel.
    obj.setSearchParams("2026-12-01 00:00:00", "2026-12-01 23:59:59", QJsonArray{0}, 1, &offline);
    EXPECT_FALSE(obj.requestPicturePage(0));
}

// An answer that is no picture page says so at once (the tab ends its wait
// on it); a page, whatever it holds, is told as a page.
TEST(PictureSearchObject, AFailedAnswerIsToldAsAFailure)
{
    // No row expects both signals. An empty page with Result 0 is still a page, and bytes that do
    // not parse raise neither signal. In the third row MsgId and Result are right, but the msgType
    // alone makes it a failure.
    struct Case {
        const char *text;
        bool page, failed;
    } cases[] = {
        {R"({"msgType":"PIC_getPicture","data":{"Result":1,"Count":45}})", false, true},
        {R"({"msgType":"PIC_getPicture","data":{"Result":"0","Count":45}})", false, true},
        {R"({"msgType":"PIC_other","data":{"MsgId":"PicPlayBack","Result":0,"Count":45}})", false, true},
        {R"({"msgType":"PIC_getPicture","data":{"Result":0,"Count":0,"Picture":[]}})", true, false},
        {"not json", false, false},
    };
    for (const Case &c : cases) {
        // A new object and new spies for each row keep the counts at 0 or 1 and stop one answer
        // from affecting the next.
        YdPicOperateObj obj;
        QSignalSpy told(&obj, &YdPicOperateObj::updatePlayBackPicForPageReq);
        QSignalSpy failed(&obj, &YdPicOperateObj::picturePageFailed);
        QDevDataEvent e(DevEventType::FaceRemoteParam, c.text, nullptr);
        QCoreApplication::sendEvent(&obj, &e);
        EXPECT_EQ(told.count(), c.page ? 1 : 0) << c.text;
        EXPECT_EQ(failed.count(), c.failed ? 1 : 0) << c.text;
    }
}

// The operator searched one recorder and then another: a page the first one
// answers late lands nowhere, the second one's answer is taken.
TEST(PictureSearchObject, ALateAnswerOfAnotherRecorderLandsNowhere)
{
    YdPicOperateObj obj;
    QSignalSpy told(&obj, &YdPicOperateObj::updatePlayBackPicForPageReq);
    DeviceIteminfo first(false), second(false);
    // Both recorders answer with the same Count of 7 and differ in the sender and the channel, so
    // the channel found later shows whose answer was stored.
    auto answer = [&](DeviceIteminfo *from, int channel) {
        const QByteArray text = QByteArray(R"({"msgType":"PIC_getPicture","data":{"Result":0,"Count":7,"Picture":[{"Channel":)") +
                                QByteArray::number(channel) + "}]}}";
        QDevDataEvent e(DevEventType::FaceRemoteParam, text.constData(), from);
        QCoreApplication::sendEvent(&obj, &e);
    };
    obj.setSearchParams("2026-12-01 00:00:00", "2026-12-01 23:59:59", QJsonArray{0}, 1, &first);
    // The second call replaces the first search. No request is sent in this test: setting the
    // parameters is enough to decide whose answers are taken.
    obj.setSearchParams("2026-12-01 00:00:00", "2026-12-01 23:59:59", QJsonArray{2}, 1, &second);
    answer(&first, 0);
    EXPECT_EQ(told.count(), 0);
    EXPECT_TRUE(obj.pictures().isEmpty());
    // The late answer named a Count of 7, so a total of 0 shows that it was dropped whole and not
    // just kept from the page.
    EXPECT_EQ(obj.total(), 0);
    answer(&second, 2);
    ASSERT_EQ(told.count(), 1);
    ASSERT_EQ(obj.pictures().size(), 1);
    EXPECT_EQ(obj.pictures().first().value("Channel").toInt(), 2);
    // The searched recorder deleted: its answers land nowhere either.
    {
        DeviceIteminfo gone(false);
        obj.setSearchParams("2026-12-01 00:00:00", "2026-12-01 23:59:59", QJsonArray{1}, 1, &gone);
        answer(&first, 1);
    }
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(obj.pictures().first().value("Channel").toInt(), 2);
}

// ---- the grid ------------------------------------------------------------------

class PictureGridTest : public ::testing::Test {
protected:
    // Builds the grid inside a shown scroll area, since the tile sizes are checked against the
    // width of its viewport. A failed assertion in here makes gtest skip the test body.
    void SetUp() override
    {
        // QSignalSpy can record only argument types known to the meta type system, so this has to
        // come before a spy on picSelImageReq is made.
        qRegisterMetaType<Qt::CheckState>("Qt::CheckState");
        scroll.resize(900, 600);
        // The contents follow the width of the viewport. Together with the zero margins below, the
        // grid gets the full width that the size test calculates with.
        scroll.setWidgetResizable(true);
        auto *contents = new QWidget;
        auto *column = new QVBoxLayout(contents);
        column->setContentsMargins(0, 0, 0, 0);
        grid = new YdPicPlayBackWidget(contents);
        column->addWidget(grid);
        // The scroll area takes ownership of the contents and, through them, of the grid, so
        // nothing here is deleted by hand.
        scroll.setWidget(contents);
        scroll.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    }
    // Copies the records into the fixture and hands the grid pointers to those copies. The grid
    // reads and writes chk_state through them, so the list must stay in place and must not grow
    // while the tiles are in use.
    void fill(const QList<QJsonObject> &recs)
    {
        records = recs;
        QList<QJsonObject *> ptrs;
        // The loop variable is a non-const reference, so the list detaches from the caller's
        // before the first address is taken and the pointers refer to the fixture's own objects.
        for (QJsonObject &r : records)
            ptrs << &r;
        grid->fillFromHttpRecords(ptrs);
    }
    // Clicks the box with the mouse and does not call setChecked, so the same path runs as for an
    // operator. The tile number is the place after sorting by time, not the place in records.
    void clickCheck(int tile)
    {
        QCheckBox *box = grid->tiles().at(tile)->checkBox();
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    }
    QScrollArea scroll;
    YdPicPlayBackWidget *grid = nullptr;
    // The records behind the tiles. The tests read the check states back from here.
    QList<QJsonObject> records;
};

TEST_F(PictureGridTest, TilesAreSortedByTimeAndTheirChecksLiveInTheRecords)
{
    // Both spies must exist before the fill, which is what sends the signals counted below.
    QSignalSpy finished(grid, &YdPicPlayBackWidget::addPicPlayBackFinish);
    QSignalSpy states(grid, &YdPicPlayBackWidget::picSelImageReq);
    // The records come out of time order, with one of three checked, so the fill has to report a
    // partial state. The 19-letter name must be shortened on its tile.
    fill({imgtest_httpRecord("2026/12/01 08:02:00", "Gate"), imgtest_httpRecord("2026/12/01 08:00:00", "Door", true),
          imgtest_httpRecord("2026/12/01 08:01:00", QString(19, 'y'))});
    ASSERT_EQ(finished.count(), 1);
    ASSERT_EQ(states.count(), 1);
    EXPECT_EQ(states.takeFirst().at(0).toInt(), int(Qt::PartiallyChecked));
    QStringList times, labels;
    for (YdPlayBackImageWidget *t : grid->tiles()) {
        times << t->timeText();
        labels << t->channelLabel()->text();
    }
    EXPECT_EQ(times, (QStringList{"2026/12/01 08:00:00", "2026/12/01 08:01:00", "2026/12/01 08:02:00"}));
    EXPECT_EQ(labels, (QStringList{"[Door]", "[" + QString(15, 'y') + "...]", "[Gate]"}));
    EXPECT_TRUE(grid->tiles().at(0)->isChecked());
    EXPECT_TRUE(grid->tiles().at(2)->isCurrent()) << "the first record's tile is the current one, before sorting";
    // The current tile has its own border colour and the others the accent of the standard build,
    // so the style sheet shows which tile is current.
    EXPECT_TRUE(grid->tiles().at(2)->styleSheet().contains("#ffd237"));
    EXPECT_TRUE(grid->tiles().at(0)->styleSheet().contains("#336ed3"));
    QTest::mousePress(grid->tiles().at(0), Qt::LeftButton, {}, QPoint(5, 60));
    EXPECT_TRUE(grid->tiles().at(0)->isCurrent()) << "a left press makes the tile current";
    EXPECT_TRUE(grid->tiles().at(2)->styleSheet().contains("#336ed3")) << "the old one gets the accent back";

    // Steps: which tile's box is clicked, and the state told afterwards.
    struct Step {
        int tile;
        Qt::CheckState state;
    } steps[] = {{1, Qt::PartiallyChecked}, {2, Qt::Checked}, {0, Qt::PartiallyChecked},
                 {1, Qt::PartiallyChecked}, {2, Qt::Unchecked}};
    // Tile 0 starts checked. Clicking 1 makes two of three, clicking 2 makes all, clicking 0 takes
    // one away, clicking 1 leaves only tile 2, and clicking 2 leaves none.
    for (const Step &s : steps) {
        // Cleared before each click so that the count covers this click alone. The first click
        // goes from partial to partial and must still be told once.
        states.clear();
        clickCheck(s.tile);
        ASSERT_EQ(states.count(), 1) << s.tile;
        EXPECT_EQ(states.first().at(0).toInt(), int(s.state)) << s.tile;
    }
    // The records, and not just the boxes, must have followed the clicks.
    for (const QJsonObject &r : records)
        EXPECT_FALSE(r.value("chk_state").toBool());
    grid->setAllChecked(true);
    for (const QJsonObject &r : records)
        EXPECT_TRUE(r.value("chk_state").toBool());

    states.clear();
    finished.clear();
    // An empty fill must still send both signals, or a listener would keep the old state. No tiles
    // means unchecked, although "every tile is checked" would hold for an empty grid too.
    fill({});
    EXPECT_FALSE(grid->hasTiles());
    EXPECT_EQ(finished.count(), 1);
    ASSERT_EQ(states.count(), 1);
    EXPECT_EQ(states.first().at(0).toInt(), int(Qt::Unchecked));
}

TEST_F(PictureGridTest, TilesFillTheRowAndDevicePicturesNameTheirChannelFromOne)
{
    // Device records spell their members Image, Channel and Time with capitals, and Time is an
    // array of numbers, unlike the small-letter members and text times of the HTTP records.
    // Channel 0 is shown as CH1.
    QJsonObject rec{{"chk_state", false},
                    {"data", QJsonObject{{"Image", QString::fromLatin1(imgtest_jpeg().toBase64())},
                                         {"Channel", 0},
                                         {"Time", QJsonArray{24, 5, 1, 10, 20, 30}}}}};
    records = {rec, rec};
    grid->fillFromDevicePage({&records[0], &records[1]});
    ASSERT_EQ(grid->tiles().size(), 2);
    EXPECT_EQ(grid->tiles().first()->channelLabel()->text(), "[CH1]");
    EXPECT_EQ(grid->tiles().first()->timeText(), "2024/05/01 10:20:30");
    // Repeats the grid's own sum, so the expected size follows the real viewport and font and no
    // pixel size is fixed here. A change to the margins, the gap of 10 or the minimum width in the
    // grid has to be made here too.
    const int a = scroll.viewport()->width() - 2 * 10 - 1;
    const int m = grid->fontMetrics().horizontalAdvance("8888/88/88 88:88:88") + 34;
    const TileGeometry g = tileGeometry(a, 10, m);
    EXPECT_EQ(grid->tiles().first()->size(), QSize(g.width, g.height));
}

TEST_F(PictureGridTest, ADoubleClickShowsThePictureFullSizeTitledWithItsTime)
{
    TestPlaybackEnv pbEnv;
    fill({imgtest_httpRecord("2026/12/01 08:00:00")});
    QString title;
    QSize shown;
    // Stands in for the operator while the dialog is open. Size and title are copied out, as the
    // dialog need not outlive the call. If the content is not the expected viewer, shown stays
    // invalid and the size check fails.
    pbEnv.answer = [&](QDialog *d) {
        auto *frame = qobject_cast<Dialog_Base *>(d);
        auto *viewer = frame ? qobject_cast<ydOpenPlayBackPic *>(frame->content()) : nullptr;
        if (viewer && !viewer->imageLabel()->pixmap(Qt::ReturnByValue).isNull())
            shown = viewer->imageLabel()->pixmap(Qt::ReturnByValue).size();
        title = frame ? frame->windowTitle() : QString();
        return -1;
    };
    YdPlayBackImageWidget *tile = grid->tiles().first();
    QTest::mouseDClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, tile->height() / 2));
    EXPECT_EQ(shown, QSize(800, 600)) << "stretched over the viewer";
    EXPECT_EQ(title, "2026/12/01 08:00:00");
}

TEST_F(PictureGridTest, ADownloadedPictureIsSavedUnderItsTimeInDownloadCapture)
{
    yd::test::TempDir dir;
    TestPlaybackEnv pbEnv;
    // The folder is a function shared by all tiles, so the old one is kept to be put back later.
    auto previous = YdPlayBackImageWidget::pictureFolder();
    YdPlayBackImageWidget::pictureFolder() = [&] { return dir.file("pictures"); };
    // The first record holds a real picture, the second text that is no picture, so one fill
    // covers both the saved and the refused download.
    fill({imgtest_httpRecord("2024/05/01 10:20:30"),
          QJsonObject{{"chk_state", false}, {"data", QJsonObject{{"image", "bm90IGEgcGljdHVyZQ=="},
                                                                 {"time", "2024/05/01 10:21:00"}}}}});
    QTest::mouseClick(grid->tiles().at(0)->downloadButton(), Qt::LeftButton);
    QTest::mouseClick(grid->tiles().at(1)->downloadButton(), Qt::LeftButton);
    // Put back before the checks: the replacement refers to the local dir, and an assertion that
    // leaves the test early would otherwise leave it behind for later tests.
    YdPlayBackImageWidget::pictureFolder() = previous;
    const QStringList saved = QDir(dir.file("pictures/Download Capture")).entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1) << "a picture that does not decode is not saved";
    // The time is followed by a further number, and the pattern leaves both that number and the
    // picture format open.
    EXPECT_TRUE(QRegularExpression("^2024_05_01_10_20_30_\\d+\\.(jpg|bmp|png)$").match(saved.first()).hasMatch())
        << saved.first().toStdString();
    EXPECT_FALSE(QImage(dir.file("pictures/Download Capture/" + saved.first())).isNull());
    // Each click gives one message, a failed one too. The good one ends with the file name, so the
    // operator can find the picture.
    ASSERT_EQ(pbEnv.toasts.size(), 2);
    EXPECT_TRUE(pbEnv.toasts[0].success);
    EXPECT_TRUE(pbEnv.toasts[0].text.endsWith(saved.first()));
    EXPECT_FALSE(pbEnv.toasts[1].success);
    EXPECT_EQ(pbEnv.toasts[1].text, languageText(1113));
}

// A device picture whose header claims a size past the outside picture bound
// is neither decoded for the viewer nor for the download.
TEST_F(PictureGridTest, ADevicePicturePastTheBoundIsNeitherShownNorSaved)
{
    yd::test::TempDir dir;
    TestPlaybackEnv pbEnv;
    auto previous = YdPlayBackImageWidget::pictureFolder();
    YdPlayBackImageWidget::pictureFolder() = [&] { return dir.file("pictures"); };
    // Just 2 rows high, so the width alone takes the picture past the bound and the test data
    // stays small.
    const QByteArray huge = craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff));
    // Qt can decode these bytes itself, so the refusals below come from the bound and not from a
    // damaged picture.
    ASSERT_FALSE(QImage::fromData(huge).isNull());
    fill({QJsonObject{{"chk_state", false},
                      {"data", QJsonObject{{"image", QString::fromLatin1(huge.toBase64())},
                                           {"channel", "CH1"},
                                           {"time", "2024/05/01 10:21:00"}}}}});
    // Kept apart from the size, because the viewer is expected to open and merely stay empty. A
    // default QSize is invalid, so shown.isValid() below tells whether a picture was ever seen.
    bool viewerShown = false;
    QSize shown;
    pbEnv.answer = [&](QDialog *d) {
        auto *frame = qobject_cast<Dialog_Base *>(d);
        auto *viewer = frame ? qobject_cast<ydOpenPlayBackPic *>(frame->content()) : nullptr;
        viewerShown = viewer != nullptr;
        if (viewer && !viewer->imageLabel()->pixmap(Qt::ReturnByValue).isNull())
            shown = viewer->imageLabel()->pixmap(Qt::ReturnByValue).size();
        return -1;
    };
    YdPlayBackImageWidget *tile = grid->tiles().first();
    QTest::mouseDClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, tile->height() / 2));
    EXPECT_TRUE(viewerShown);
    EXPECT_FALSE(shown.isValid()) << "the viewer shows no picture";
    QTest::mouseClick(tile->downloadButton(), Qt::LeftButton);
    YdPlayBackImageWidget::pictureFolder() = previous;
    // The list is also empty when the folder was never made, so this holds whether or not the
    // download creates it first.
    EXPECT_TRUE(QDir(dir.file("pictures/Download Capture")).entryList(QDir::Files).isEmpty());
    ASSERT_EQ(pbEnv.toasts.size(), 1);
    EXPECT_FALSE(pbEnv.toasts[0].success);
}

// The picture export of the Image tab is the face pages': its save button is
// on with the export installed, and off without it (nothing to save with).
TEST(ImageTabExport, TheSaveButtonIsOnlyOnWithTheFacePagesExport)
{
    for (const bool installed : {true, false}) {
        // The hooks are global. They are emptied in each round and set before the tab is built, so
        // the button state depends on this round alone.
        PlaybackFaceHooks::get() = {};
        if (installed)
            installFacePlaybackHooks();
        // Declared before the tab, so it is destroyed after it and the pointer the tab was given
        // stays valid for the tab's whole life.
        ydTreeModel tree;
        Widget_Playback_Image tab(&tree);
        EXPECT_EQ(tab.saveButton()->isEnabled(), installed) << (installed ? "installed" : "not installed");
    }
    // Leaves the global hooks empty for the tests that run afterwards.
    PlaybackFaceHooks::get() = {};
}

} // namespace
