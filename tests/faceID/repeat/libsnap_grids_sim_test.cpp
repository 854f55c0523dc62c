// The picture grids behind the repeat-visitor page and the library pages:
// the visitors and one visitor's snapshots drawn as tiles of the AI search
// grid against the simulated recorders (over HTTP and the SDK tunnel), the
// tiles' double click, playback and check boxes driving the page, the
// attribute popup's choice in the search, and the member editor's and plate
// search's grids keeping what they were given.

#include "date_text.h"
#include "repeat_support.h"
#include "library_support.h"

#include "facegroups.h"
#include "librarygrids.h"
#include "platesnaprecord.h"
#include "repeatpickers.h"
#include "widget_dialogbase.h"
#include "ydapplytodevicemodel.h"
#include "ydattributeswidget.h"
#include "ydbatchimportpic.h"
#include "ydchangegroupface.h"
#include "ydrepeatselsnapedfacepicdialog.h"
#include "selchannelwidget.h"
#include "ydpicselwidget.h"
#include "ydwaitingdialog.h"
#include "ydlpdpicdialog.h"
#include "ydfaceimagewidget.h"
#include "ydlineedit.h"
#include "ydsearchpicwidget.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QListWidget>
#include <QSignalSpy>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace libsnap_grids {

using repeattest::RepeatTest;
using repeattest::visitor;

// Base for the repeat-visitor tests. SetUp installs the grids and the playback hook before a test
// body builds its page, so the page is made with the tile grids that gridOf() looks for. The tests
// then script a recorder and run the page through search(), and read playback requests from
// `played`.
class RepeatGridsTest : public RepeatTest {
protected:
    void SetUp() override
    {
        RepeatTest::SetUp();
        installRepeatVisitorGrids();
        // Playback is recorded instead of opened, so a test can check which snapshot was asked
        // for. The lambda holds `this`, so it may run only while the fixture is alive.
        RepeatVisitorsHooks::get().openPlayback = [this](DeviceIteminfo *, const QVariant &uuid, QWidget *) {
            played << uuid;
        };
    }
    // The recorder's state goes in before the click, because the search answers from it. The
    // ASSERT here leaves only this helper, not the calling test, so callers still check the number
    // of tiles themselves before they index into them.
    void search(YdRepeatVisitors &page, DeviceIteminfo *d, const QJsonArray &visitors, const QJsonArray &faces = {})
    {
        setState(d, {{"repeat_visitors", visitors}, {"repeat_faces", faces}});
        mark(d, 0);
        day(page);
        QTest::mouseClick(page.m_pBtnSearch, Qt::LeftButton);
        ASSERT_TRUE(done(page));
    }
    // Gives null when the page was built with another kind of grid. Callers assert on the result
    // first, which turns a grid that was not installed into a readable failure instead of a crash.
    static YdSearchPicWidget *gridOf(YdRepeatPicGrid *g)
    {
        auto *adapter = dynamic_cast<YdRepeatSearchPicGrid *>(g);
        return adapter ? adapter->grid() : nullptr;
    }
    // The ids come in tile order, so comparing this list with an expected one checks the order on
    // screen as well as the content.
    static QStringList ids(YdSearchPicWidget *grid)
    {
        QStringList out;
        for (YdFaceImageWidget *t : grid->tiles())
            out << t->m_id.toString();
        return out;
    }
    // One entry for each playback call. An invalid id is an entry too, so a non-empty list means
    // that playback was asked for, whatever id came with it.
    QList<QVariant> played;
};

// `name` becomes the last part of the generated test's name, so it must be unique and hold only
// letters, digits or underscores. `tunnel` picks the recorder: `gate` when true, `hall` when
// false.
struct Target {
    const char *name;
    bool tunnel;
};

// Only the TEST_P bodies of this class run once per Target. Tests written with TEST_F on
// RepeatGridsTest run once and have no parameter to read.
class RepeatGridsOn : public RepeatGridsTest, public ::testing::WithParamInterface<Target> {};

// The visitors the page assembled are the grid's tiles, most seen first,
// each with its picture, its name or the strangers' caption and its count.
TEST_P(RepeatGridsOn, TheVisitorGridDrawsTheShownVisitors)
{
    DeviceIteminfo *d = GetParam().tunnel ? gate : hall;
    YdRepeatVisitors page;
    page.resize(1200, 760);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    YdSearchPicWidget *grid = gridOf(page.m_pWidPic);
    ASSERT_NE(grid, nullptr) << "the program's grid is the AI search grid";
    EXPECT_EQ(grid->objectName(), "ShowPlaybackBtnSearchPicWidget") << "its tiles carry the playback button";
    // The second argument of visitor() is the number of snapshots, the third the library person's
    // id. The counts 2, 5, 1 and 3 are out of order on purpose: sorted they give 5, 3, 2, 1, so
    // the first tile is person 31, "Mina", and the second is the visitor seen three times, who has
    // no library id.
    search(page, d, QJsonArray{visitor(0, 2), visitor(1, 5, 31), visitor(2, 1), visitor(3, 3)},
           QJsonArray{QJsonObject{{"Id", 31}, {"GrpId", 1}, {"Name", "Mina"}}});
    ASSERT_EQ(page.shownVisitors().size(), 4);
    // The expected ids come from the page's own list, so this comparison shows only that grid and
    // page agree. That the most seen visitor leads is shown by the names checked below.
    QStringList want;
    for (const RepeatVisitorInfo &v : page.shownVisitors())
        want << v.uuid.toString();
    EXPECT_EQ(ids(grid), want);
    const QList<YdFaceImageWidget *> tiles = grid->tiles();
    ASSERT_EQ(tiles.size(), 4);
    EXPECT_EQ(tiles.at(0)->nameText(), "Mina") << "the library's name";
    EXPECT_EQ(tiles.at(1)->nameText(), languageText(2186)) << "a stranger";
    for (int i = 0; i < tiles.size(); ++i) {
        const RepeatVisitorInfo &v = page.shownVisitors().at(i);
        EXPECT_EQ(grid->recordOf(tiles.at(i)).value("UUId").toString(), v.uuid.toString());
        EXPECT_FALSE(QImage::fromData(QByteArray::fromBase64(v.snapInfo.value("FaceImage").toString().toLatin1()))
                         .isNull());
    }
    // The tiles are laid out where the operator sees them.
    QTest::qWait(100);
    // Being visible is not enough, as a tile can be visible and still lie outside the area shown.
    // The point 5,5 inside each tile is mapped to the stacked widget and must fall within it.
    // mapTo() needs that widget to be an ancestor of the tile.
    for (YdFaceImageWidget *t : tiles) {
        EXPECT_TRUE(t->isVisible());
        EXPECT_GT(t->width(), 100);
        EXPECT_TRUE(page.m_PicWidget->rect().contains(t->mapTo(page.m_PicWidget, QPoint(5, 5))));
    }
    // The file name is the same for both recorders, so only the HTTP run writes the picture.
    if (!GetParam().tunnel) {
        EXPECT_TRUE(page.grab().save(facepagetest::screenshotDir() + "/libsnap_repeat_visitors_grid.png"));
    }

    // A threshold above every count empties the grid; lowering it fills it again.
    page.m_pLineOccurrences->setText("9");
    // No search button is pressed here: the page reacts to the changed text itself, some time
    // later, hence the waits. With counts 5, 3, 2 and 1, a threshold of 9 leaves nothing, and 3
    // leaves the visitors seen five and three times, which makes two tiles.
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->tiles().isEmpty(); }, 5000));
    page.m_pLineOccurrences->setText("3");
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->tiles().size() == 2 && !page.searching(); }, 20000));
}

INSTANTIATE_TEST_SUITE_P(Recorders, RepeatGridsOn,
                         ::testing::Values(Target{"http", false}, Target{"tunnel", true}),
                         [](const ::testing::TestParamInfo<Target> &i) { return std::string(i.param.name); });

// A double click on a visitor's tile opens its snapshots in the detail grid;
// select-all checks every tile; the detail tile's playback plays that
// snapshot; the back button returns to the visitors.
TEST_F(RepeatGridsTest, ADoubleClickedTileOpensTheDetailGrid)
{
    YdRepeatVisitors page;
    page.resize(1200, 760);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The visitor with six snapshots is the most seen and so the first tile. That is why the
    // double click on the first tile below must bring six detail tiles; two would mean that the
    // wrong visitor was opened.
    search(page, hall, QJsonArray{visitor(0, 6), visitor(1, 2)});
    YdSearchPicWidget *list = gridOf(page.m_pWidPic);
    YdSearchPicWidget *detail = gridOf(page.m_pDetail);
    ASSERT_TRUE(list && detail);
    ASSERT_EQ(list->tiles().size(), 2);
    QTest::mouseDClick(list->tiles().first(), Qt::LeftButton, {}, QPoint(60, 60));
    // Waits for both sides, the tiles and the page's own list, because the id comparison below
    // reads the two together.
    ASSERT_TRUE(yd::test::waitUntil([&] { return detail->tiles().size() == 6 && !page.detailSnaps().isEmpty(); },
                                    20000));
    EXPECT_TRUE(page.inDetail());
    EXPECT_EQ(page.m_PicWidget->currentIndex(), 1);
    QStringList want;
    for (const QJsonObject &o : page.detailSnaps())
        want << o.value("UUId").toString();
    EXPECT_EQ(ids(detail), want) << "in time order";
    EXPECT_TRUE(page.grab().save(facepagetest::screenshotDir() + "/libsnap_repeat_visitor_detail.png"));

    QTest::mouseClick(page.m_pCheckAll, Qt::LeftButton);
    int checked = 0;
    for (YdFaceImageWidget *t : detail->tiles())
        checked += t->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 6);
    EXPECT_EQ(page.m_pCheckAll->checkState(), Qt::Checked);
    // Unchecking one tile through its own check box leaves the box partly checked.
    detail->tiles().at(2)->setChecked(false);
    EXPECT_EQ(page.m_pCheckAll->checkState(), Qt::PartiallyChecked);

    // Emptied so that the size of 1 below counts this request alone.
    played.clear();
    // The grid's signal is raised by name, which tests the path from grid to page without
    // depending on where the tile draws its button. The hook has already run when the call
    // returns, so no wait is needed.
    QMetaObject::invokeMethod(detail, "FaceIdShowPlaybackSig", Q_ARG(QVariant, detail->tiles().at(1)->m_id));
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played.first(), detail->tiles().at(1)->m_id);

    // Going back empties the detail grid but leaves the visitors' grid alone, so the operator
    // returns to the same results without a new search.
    page.m_pBtnExit->click();
    EXPECT_EQ(page.m_PicWidget->currentIndex(), 0);
    EXPECT_TRUE(detail->tiles().isEmpty());
    EXPECT_EQ(list->tiles().size(), 2) << "the visitors stay";
}

// A visitor tile's playback button plays that visitor's snapshots once all
// are in; its info button opens the snapshot with background for the library.
TEST_F(RepeatGridsTest, AVisitorTilesButtonsPlayAndOpenTheVisitor)
{
    // Stays empty until the hook runs, which is what the wait further down looks for.
    QJsonObject faceItem;
    RepeatVisitorsHooks::get().openFaceItem = [&](DeviceIteminfo *, const QJsonObject &snap, bool, QWidget *) {
        faceItem = snap;
        return 0;
    };
    YdRepeatVisitors page;
    page.resize(1200, 760);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    search(page, gate, QJsonArray{visitor(0, 4, 12), visitor(1, 2)},
           QJsonArray{QJsonObject{{"Id", 12}, {"GrpId", 3}, {"Name", "Omid"}}});
    YdSearchPicWidget *list = gridOf(page.m_pWidPic);
    ASSERT_TRUE(list && list->tiles().size() == 2);
    // Kept as a value of its own, since the same id serves the playback request, the info request
    // and the final comparison.
    const QVariant first = list->tiles().first()->m_id;
    QMetaObject::invokeMethod(list, "FaceIdShowPlaybackSig", Q_ARG(QVariant, first));
    // Unlike playback from a detail tile, this one is not immediate: the visitor's snapshots have
    // to be fetched first. All four are in when the hook runs, and the page stays on the visitors'
    // list meanwhile.
    ASSERT_TRUE(yd::test::waitUntil([&] { return !played.isEmpty(); }, 20000));
    EXPECT_FALSE(played.first().isValid()) << "the visitor's first snapshot plays";
    EXPECT_EQ(page.clickedSnaps().size(), 4);
    EXPECT_FALSE(page.inDetail());

    QMetaObject::invokeMethod(list, "OpenInfoPage", Q_ARG(QVariant, first));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !faceItem.isEmpty(); }, 20000));
    EXPECT_EQ(faceItem.value("UUId").toVariant(), first);
    EXPECT_EQ(faceItem.value("Id"), QJsonValue(12)) << "the library person it was matched to";
    EXPECT_EQ(faceItem.value("bRepeator"), QJsonValue(true));
}

// The attribute button opens the popup beside it; what is ticked there is
// what the search sends, each attribute by the ticked boxes' positions.
TEST_F(RepeatGridsTest, TheAttributePopupNarrowsTheSearch)
{
    YdRepeatVisitors page;
    page.resize(1200, 760);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto *popup = page.findChild<YdAttributesWidget *>();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible());
    QTest::mouseClick(page.m_pBtnAttributes, Qt::LeftButton);
    ASSERT_TRUE(popup->isVisible());
    // Beside the button: its left edge on the button's right edge, bottoms level.
    const QPoint corner = page.m_pBtnAttributes->mapToGlobal(
        QPoint(page.m_pBtnAttributes->width(), page.m_pBtnAttributes->height() - popup->height()));
    // (The offscreen platform gives the popup window a frame of 2 pixels.)
    EXPECT_LE((popup->pos() - corner).manhattanLength(), 4) << popup->pos().x() << "," << popup->pos().y();
    // The tolerance above allows a shift to either side, so this bounds the left one. With the
    // button's right edge at x = 140 the limit is 137, so a popup at 138, moved by the 2 pixel
    // frame, still passes and one at 137 does not.
    EXPECT_GT(popup->pos().x(), page.m_pBtnAttributes->mapToGlobal(QPoint(page.m_pBtnAttributes->width() - 3, 0)).x())
        << "right of the button, not over it";
    const YdAttributesWidget::Form &f = popup->form();
    f.m_CheFemale->click();
    f.m_Che2630->click();
    f.m_CheOn51->click();
    f.m_CheExistGlasses->click();
    // The ticks must outlive the popup: it is hidden before the search starts, and the request
    // still has to carry them.
    popup->hide();
    search(page, hall, QJsonArray{visitor(0, 2)});
    const QList<QJsonObject> searches = bodies(hall, "/API/AI/SnapedFaces/Search", "Repeat_searchSnapedFaces_ZEZ");
    ASSERT_EQ(searches.size(), 1);
    const QJsonObject d = searches.first().value("data").toObject();
    // Two ticked ages give two entries in one array, while a single tick gives an array of one.
    // For the two groups left alone, toArray() returns an empty array for a missing key as well,
    // so those checks say that nothing is asked for, not how that is written.
    EXPECT_EQ(d.value("Gender").toArray(), QJsonArray{1});
    EXPECT_EQ(d.value("fAttrAge").toArray(), (QJsonArray{2, 6}));
    EXPECT_EQ(d.value("GlassesType").toArray(), QJsonArray{1});
    EXPECT_EQ(d.value("MouthMask").toArray(), QJsonArray());
    EXPECT_EQ(d.value("Expression").toArray(), QJsonArray());
}

// The snapped-face picker and the repeat-visitor page on one recorder share
// its AI hub: each takes only its own replies, over HTTP and the tunnel.
class PickerBesidePage : public RepeatGridsTest, public ::testing::WithParamInterface<Target> {
protected:
    void SetUp() override
    {
        RepeatGridsTest::SetUp();
        // The channel filler is static and would otherwise outlive the test, so TearDown clears it
        // again. The items are created with the list as parent, and the list then owns them.
        SelChannelWidget::setChannelFiller([](QListWidget *list, DeviceIteminfo *, bool) {
            for (int i = 0; i < 2; ++i)
                new QListWidgetItem(QString("Cam %1").arg(i + 1), list);
        });
    }
    // The busy indicator is shared by the whole program. Ending it here keeps a wait left over
    // from a failed test from reaching the next one, and both resets come before the base fixture
    // is taken down.
    void TearDown() override
    {
        SelChannelWidget::setChannelFiller({});
        ydPicSelwidget::busy()->hideWaiting();
        RepeatGridsTest::TearDown();
    }
};

TEST_P(PickerBesidePage, RepliesNeverCross)
{
    DeviceIteminfo *d = GetParam().tunnel ? gate : hall;
    // 30 snapped faces today for the picker, three visitors on 2026-12-03 for the page.
    setState(d, {{"ai_snapshots", QJsonObject{{"day", formatDate(QDate::currentDate(), "yyyy-MM-dd")},
                                              {"channels", QJsonArray{0}},
                                              {"count", 30}}},
                 {"repeat_visitors", QJsonArray{visitor(0, 2), visitor(1, 4), visitor(2, 3)}}});
    YdRepeatVisitors page;
    page.resize(1200, 760);
    page.show();
    YdRepeatSelSnapedFacePicDialog picker(d);
    picker.show();
    mark(d, 0);
    day(page);
    // Both start at once; their replies interleave on the one hub.
    QTest::mouseClick(picker.form().m_pBtnSearch, Qt::LeftButton);
    QTest::mouseClick(page.m_pBtnSearch, Qt::LeftButton);
    ASSERT_TRUE(done(page));
    // The 30 faces make two pages of at most 28, so the first page is complete at 28 tiles, while
    // total() and uuids() already cover all 30. No reply may be outstanding either, or a late one
    // could still change what is checked below.
    ASSERT_TRUE(yd::test::waitUntil(
        [&] { return picker.form().m_pWidSelPic->tiles().size() == 28 && picker.pendingReplies() <= 0; }, 30000));
    // The visitors were given with 2, 4 and 3 snapshots, so an undisturbed page shows 4, 3, 2. A
    // picker reply taken by the page would change these counts.
    QList<int> counts;
    for (const RepeatVisitorInfo &v : page.shownVisitors())
        counts << v.occurrences();
    EXPECT_EQ(counts, (QList<int>{4, 3, 2})) << "the page's visitors, untouched by the picker's snapshots";
    EXPECT_EQ(picker.total(), 30);
    EXPECT_EQ(picker.uuids().size(), 30);
    for (const QJsonObject &r : picker.shownRecords())
        EXPECT_TRUE(r.value("UUId").toString().startsWith("S")) << "no visitor snapshot in the picker";
    EXPECT_EQ(picker.form().m_pLabPage->text(), "/2");
    if (GetParam().tunnel) {
        // Through the tunnel a page of pictures is one request.
        int pages = 0;
        // `tunnel.sent` holds the requests of the page and the picker together, so the picker's
        // picture requests are sorted out by their message type.
        for (const QJsonObject &o : tunnel.sent)
            if (o.value("msgType").toString() == "AI_searchSnapedFacesById") {
                ++pages;
                EXPECT_EQ(o.value("data").toObject().value("UUIds").toArray().size(), 28);
            }
        EXPECT_EQ(pages, 1);
    }
}

// Over the tunnel the compare faces go first too, and the search by them
// answers with the faces they match.
TEST_F(PickerBesidePage, TheTunnelMakesCompareFacesAndSearchesByThem)
{
    // This is a TEST_F on a fixture with a parameter interface, so GetParam() must not be called
    // here, nor in the fixture's SetUp or TearDown. The recorder is fixed to `gate`. The key "1"
    // in the matches is the id of the compare face, which the search request is checked for below.
    setState(gate, {{"ai_snapshots", QJsonObject{{"day", formatDate(QDate::currentDate(), "yyyy-MM-dd")},
                                                 {"channels", QJsonArray{0}},
                                                 {"count", 5}}},
                    {"libsnap_matches", QJsonObject{{"1", QJsonArray{"S00003", "S00004"}}}}});
    YdRepeatSelSnapedFacePicDialog picker(gate);
    picker.show();
    QTest::mouseClick(picker.form().m_pBtnSearch, Qt::LeftButton);
    YdSearchPicWidget *grid = picker.form().m_pWidSelPic;
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->tiles().size() == 5; }, 20000));
    grid->tiles().at(0)->setChecked(true);
    // Cleared after the first, plain search, so that the list of message kinds below holds the
    // second search only.
    tunnel.sent.clear();
    QTest::mouseClick(picker.form().m_pBtnSearch, Qt::LeftButton);
    // Waits for the ids and not for a number of tiles, as the five tiles of the first search are
    // still there when the button is pressed.
    ASSERT_TRUE(yd::test::waitUntil([&] { return ids(grid) == QStringList({"S00003", "S00004"}); }, 20000))
        << ids(grid).join(",").toStdString();
    QStringList kinds;
    for (const QJsonObject &o : tunnel.sent)
        kinds << o.value("msgType").toString();
    // The order matters: the search can name the compare face only by the id the recorder gave it,
    // so the face must be added first. The list of matches comes next, and the pictures are asked
    // for by the ids in it.
    EXPECT_EQ(kinds, QStringList({"AI_addCompareFaces", "AI_searchSnapedFaces", "AI_getSnapedFaces",
                                  "AI_searchSnapedFacesById"}));
    EXPECT_EQ(tunnel.sent.at(1).value("data").toObject().value("FaceInfo").toArray(),
              (QJsonArray{QJsonObject{{"Id", 1}}}));
    EXPECT_EQ(picker.queryFaces().size(), 1) << "the compare face joins the head strip";
    EXPECT_EQ(ydPicSelwidget::busy()->pendingWaits(), 0);
}

INSTANTIATE_TEST_SUITE_P(Recorders, PickerBesidePage,
                         ::testing::Values(Target{"http", false}, Target{"tunnel", true}),
                         [](const ::testing::TestParamInfo<Target> &i) { return std::string(i.param.name); });

// ---- the library pages' grids ----

using librarytest::LibraryTest;
using librarytest::SimRecorder;

// Fixture for the library pages' grids. The two grid makers are static functions shared by all
// tests, so they are saved before installLibraryGrids() replaces them and are put back afterwards.
class LibraryGridsTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        savedFaces = ydChangeGroupFace::gridMaker();
        savedPlates = YdLpdPicDialog::gridMaker();
        installLibraryGrids();
    }
    void TearDown() override
    {
        // The editor goes first: it was given a raw pointer to the recorder's device, so it must
        // be gone before the base fixture is taken down.
        editor.reset();
        ydChangeGroupFace::gridMaker() = savedFaces;
        YdLpdPicDialog::gridMaker() = savedPlates;
        LibraryTest::TearDown();
    }
    std::function<YdGroupFaceGrid *(QWidget *)> savedFaces;
    std::function<YdPlateSnapGrid *(QWidget *)> savedPlates;
    std::unique_ptr<ydChangeGroupFace> editor;
};

// A plate snapshot goes into the grid and comes back checked with every
// field as it was, in tile order.
TEST_F(LibraryGridsTest, PlatePicturesComeBackCheckedWithTheirFields)
{
    YdPlateSnapSearchGrid grid;
    QList<SnapedObjRecord> records;
    for (int i = 0; i < 3; ++i) {
        SnapedObjRecord r;
        r.Chn = i;
        r.GrpId = 10 + i;
        r.Type = 2;
        r.StartTime = 1700000000u + i;
        r.EndTime = 1700000005u + i;
        // 4000000000 does not fit a signed 32-bit number, whose largest value is 2147483647, so an
        // id that passed through one would come back changed.
        r.SnapId = 4000000000u + i; // above the signed range
        // Non-Latin text, a quote and a comma in one plate: a grid that stores its records as text
        // must escape and encode them correctly to return the same string.
        r.Plate = QString::fromUtf8("粤B%1\"7,").arg(i);
        r.MatchedPlate = QString("M%1").arg(i);
        r.StrChn = QString("CH%1").arg(i + 1);
        r.UUId = QString("P%1").arg(i);
        // These bytes are no real picture. They must come back byte for byte all the same, so the
        // grid may not decode and re-encode what it was given.
        r.ObjectImage = QByteArray("plate-") + QByteArray::number(i);
        r.Background = QByteArray("bg-") + QByteArray::number(i);
        records << r;
    }
    grid.addPlatePics(records);
    EXPECT_EQ(grid.picCount(), 3);
    EXPECT_TRUE(grid.getCheckedPlates().isEmpty());
    // Tile 2 is checked before tile 0, so getting 0 and then 2 back shows that the result follows
    // the tiles and not the order of checking.
    grid.grid()->tiles().at(2)->setChecked(true);
    grid.grid()->tiles().at(0)->setChecked(true);
    const QList<SnapedObjRecord> back = grid.getCheckedPlates();
    ASSERT_EQ(back.size(), 2);
    const int at[] = {0, 2};
    for (int k = 0; k < 2; ++k) {
        const SnapedObjRecord &a = back.at(k), &b = records.at(at[k]);
        EXPECT_EQ(a.Chn, b.Chn);
        EXPECT_EQ(a.GrpId, b.GrpId);
        EXPECT_EQ(a.Type, b.Type);
        EXPECT_EQ(a.StartTime, b.StartTime);
        EXPECT_EQ(a.EndTime, b.EndTime);
        EXPECT_EQ(a.SnapId, b.SnapId);
        EXPECT_EQ(a.Plate, b.Plate);
        EXPECT_EQ(a.MatchedPlate, b.MatchedPlate);
        EXPECT_EQ(a.StrChn, b.StrChn);
        EXPECT_EQ(a.UUId, b.UUId);
        EXPECT_EQ(a.ObjectImage, b.ObjectImage);
        EXPECT_EQ(a.Background, b.Background);
    }
    QSignalSpy sel(&grid, &YdPlateSnapGrid::picSelReq);
    grid.setAllChecked(true);
    EXPECT_EQ(grid.getCheckedPlates().size(), 3);
    // Adding replaces what the grid holds, so an empty list clears it; if it were appended, three
    // pictures would remain.
    grid.addPlatePics({});
    EXPECT_EQ(grid.picCount(), 0);
}

// The plate snapshot search over a recorder: a page of its plate pictures
// drawn in the grid; a checked tile's plate is what the search hands back.
TEST_F(LibraryGridsTest, ThePlateSearchDrawsTheRecordersPlatesAndHandsBackTheChecked)
{
    SelChannelWidget::setChannelFiller([](QListWidget *list, DeviceIteminfo *, bool) {
        for (int i = 0; i < 2; ++i)
            new QListWidgetItem(QString("Lane %1").arg(i + 1), list);
    });
    SimRecorder *r = addRecorder("Recorder A");
    QImage img(96, 32, QImage::Format_RGB32);
    img.fill(QColor(250, 210, 40));
    QByteArray jpg;
    QBuffer buf(&jpg);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    // Today's local date with its midnight counted as UTC. The five snapshots then start at
    // 01:00:00, 01:01:00 and so on to 01:04:00, each lasting 30 seconds, all within the day
    // searched.
    const qint64 midnight = QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    QJsonArray snaps;
    for (int i = 0; i < 5; ++i)
        snaps << QJsonObject{{"UUId", QString("L-%1").arg(i)}, {"Chn", 0}, {"GrpId", 1},
                             {"Plate", QString::fromUtf8("京A%1").arg(100 + i)},
                             {"StartTime", double(midnight + 3600 + i * 60)}, {"EndTime", double(midnight + 3630 + i * 60)},
                             {"ObjectImage", QString::fromLatin1(jpg.toBase64())}};
    r->set({{"ai_plate_snaps", snaps}});
    YdLpdPicDialog *shown = nullptr;
    // Stands in for the modal dialog: it drives the dialog's content and returns the result
    // pickPlates() goes on with. As the lambda returns a value, the ASSERT macros cannot be used
    // in it, so each condition that later lines depend on is an EXPECT or a plain test followed by
    // an early return.
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &, QWidget *) {
        auto *d = qobject_cast<YdLpdPicDialog *>(content);
        if (!d)
            return -1;
        shown = d;
        d->resize(1000, 700);
        d->show();
        auto *grid = dynamic_cast<YdPlateSnapSearchGrid *>(d->grid());
        EXPECT_NE(grid, nullptr);
        if (!grid)
            return -1;
        QTest::mouseClick(d->button("m_pBtnSearch"), Qt::LeftButton);
        EXPECT_TRUE(yd::test::waitUntil([&] { return grid->picCount() == 5; }, 20000));
        QTest::qWait(100);
        const QList<YdFaceImageWidget *> tiles = grid->grid()->tiles();
        if (tiles.size() != 5)
            return -1;
        EXPECT_TRUE(tiles.at(0)->isVisible());
        EXPECT_TRUE(d->grab().save(facepagetest::screenshotDir() + "/libsnap_plate_snapshot_search.png"));
        // The tiles in time order; the fourth is checked through its tile.
        tiles.at(3)->setChecked(true);
        EXPECT_EQ(d->checkAll()->checkState(), Qt::PartiallyChecked);
        int result = 0;
        // Connected before the click, because OK reports its result while the click is handled. If
        // no result is reported, 0 is returned.
        QObject::connect(d, &Widget_DialogBase::doneRequest, [&result](int res, QObject *) { result = res; });
        QTest::mouseClick(d->button("m_pBtnOk"), Qt::LeftButton);
        return result;
    };
    QStringList plates;
    // pickPlates() runs the hook above before it returns. The plates are numbered from 100, so the
    // fourth tile, at index 3, is the one ending in 103.
    ASSERT_TRUE(YdLpdPicDialog::pickPlates(r->device.get(), nullptr, plates));
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(plates, QStringList{QString::fromUtf8("京A103")});
    SelChannelWidget::setChannelFiller({});
}

// The member editor's grid: a group's faces as tiles in management mode,
// whose menu asks the editor to move or delete that face.
TEST_F(LibraryGridsTest, TheMemberEditorShowsTheGroupsFacesAsTiles)
{
    YdGroupFaceSearchGrid grid;
    QSignalSpy finished(&grid, &YdGroupFaceGrid::addPicFinish);
    QSignalSpy moved(&grid, &YdGroupFaceGrid::MoveToFaceInfoSig);
    QSignalSpy deleted(&grid, &YdGroupFaceGrid::DeleteFaceInfoSig);
    QSignalSpy checks(&grid, &YdGroupFaceGrid::selPicObj);
    QList<QJsonObject> faces;
    for (int i = 0; i < 5; ++i) {
        QImage img(24, 24, QImage::Format_RGB32);
        img.fill(QColor(40 * i, 90, 200));
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        faces << QJsonObject{{"Id", 100 + i}, {"GrpId", 1}, {"Name", QString("Guest %1").arg(i)},
                             {"Image1", QString::fromLatin1(png.toBase64())}};
    }
    // 102 is the id of a face to be checked from the start, and the last argument turns management
    // mode on. The same faces and ids are given again below with the mode off, so the mode alone
    // explains the difference.
    grid.addFacePics(faces, {102}, true);
    EXPECT_EQ(grid.picCount(), 5);
    EXPECT_EQ(finished.size(), 1);
    const QList<YdFaceImageWidget *> tiles = grid.grid()->tiles();
    ASSERT_EQ(tiles.size(), 5);
    for (YdFaceImageWidget *t : tiles)
        EXPECT_FALSE(t->isChecked()) << "management mode takes no earlier checks";
    QSignalSpy shown(&grid, &YdGroupFaceGrid::showinfo);
    QTest::mouseClick(tiles.at(1), Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_EQ(shown.size(), 1) << "a click opens the face in the editor's form";
    EXPECT_EQ(shown.first().first().toJsonObject().value("Id"), QJsonValue(101));
    // The tile's menu actions are called by name, so no menu has to be opened. Ids start at 100,
    // so tile 3 must report face 103 and tile 4 face 104.
    QMetaObject::invokeMethod(tiles.at(3), "setFaceInfoMoveTo");
    QMetaObject::invokeMethod(tiles.at(4), "setFaceInfoDelete");
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.first().first().toJsonObject().value("Id"), QJsonValue(103));
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.first().first().toJsonObject().value("Id"), QJsonValue(104));
    grid.setAllChecked(true);
    EXPECT_GE(checks.size(), 4);
    // 2 is the value of Qt::Checked; the last report has to describe the final state, with every
    // tile checked.
    EXPECT_EQ(checks.last().first().toInt(), 2);
    // Outside management mode the earlier checks stay.
    grid.addFacePics(faces, {102}, false);
    ASSERT_EQ(grid.picCount(), 5);
    // The tiles are read from the grid again, as the list taken earlier belongs to the pictures
    // that have been replaced. Face 102 is the third one given, so only index 2 is checked.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(grid.grid()->tiles().at(i)->isChecked(), i == 2) << i;
    grid.clearPics();
    EXPECT_EQ(grid.picCount(), 0);
}

// The member editor over a recorder: six pictures of a folder go in and the
// group's page is drawn in the editor's grid.
TEST_F(LibraryGridsTest, TheMemberEditorDrawsTheRecordersFaces)
{
    SimRecorder *r = addRecorder("Recorder A");
    const QJsonArray groups{QJsonObject{{"Id", 1}, {"Name", "Staff"}}, QJsonObject{{"Id", 4}, {"Name", "Stranger"}}};
    r->set({{"ai_face_groups", groups}});
    // The groups are set on both sides: in the simulated recorder, which answers requests, and in
    // the client's device object.
    r->device->m_faceGroups = facegroup::groupMap(groups);
    const QString folder = dir.filePath("six");
    QDir().mkpath(folder);
    for (int i = 0; i < 6; ++i) {
        // Each picture gets its own colour, from (0, 200, 120) to (150, 100, 120), so no two files
        // have the same content.
        QImage img(48, 48, QImage::Format_RGB32);
        img.fill(QColor(30 * i, 200 - 20 * i, 120));
        ASSERT_TRUE(img.save(QString("%1/guest%2.png").arg(folder).arg(i)));
    }
    LibraryHooks::get().choosePaths = [&](int, const QString &, const QString &) { return QStringList{folder}; };
    // Only the import chooser is driven: its Folder button is clicked and its result passed on, -1
    // if it reports none. Any other dialog the editor opens is answered with 0, so the test never
    // stops at a modal window.
    LibraryHooks::get().runDialog = [](QWidget *content, const QString &, QWidget *) {
        if (auto *chooser = qobject_cast<ydBatchImportPic *>(content)) {
            int result = -1;
            QObject::connect(chooser, &Widget_DialogBase::doneRequest, [&result](int res, QObject *) { result = res; });
            QTest::mouseClick(chooser->button(ydBatchImportPic::Folder), Qt::LeftButton);
            return result;
        }
        return 0;
    };
    // Held by the fixture and not by the test body, so that it is destroyed at the right point of
    // TearDown even when an ASSERT ends the test early.
    editor = std::make_unique<ydChangeGroupFace>(nullptr, r->device.get());
    editor->resize(1226, 900);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    auto *grid = dynamic_cast<YdGroupFaceSearchGrid *>(editor->grid());
    ASSERT_NE(grid, nullptr);
    editor->SearchFaces(1, editor.get());
    QTest::mouseClick(editor->button("m_pBtnImport"), Qt::LeftButton);
    // The import goes through the recorder and ends with the group's page being drawn again, so
    // the grid reaches six pictures only after several replies.
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->picCount() == 6; }, 30000)) << grid->picCount();
    // The count alone does not tell what the tiles stand for. Each record must also carry an "Id",
    // without which the editor could not name the face to the recorder.
    for (YdFaceImageWidget *t : grid->grid()->tiles())
        EXPECT_FALSE(grid->grid()->recordOf(t).value("Id").isUndefined());
    EXPECT_TRUE(editor->grab().save(facepagetest::screenshotDir() + "/libsnap_member_editor_grid.png"));
}

} // namespace libsnap_grids
