// The paged picture grid: tile sizes for a width and for its scroll area,
// the page builders (pictures, kinds, ids, time, channel and similarity
// texts, library matches, pre-checks, sorting, plates, repeat visitors),
// the check relays and check operations, the highlight and the text filter.

#include "aisgrid_support.h"

#include "alarmprocesswidgets.h"
#include "ydfaceimagewidget.h"
#include "ydflowlayout.h"
#include "ydsearchpicwidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace aisgridtest;

namespace aisgrid_grid {

QJsonObject snap(const QString &uuid, qint64 start, int chn, QColor colour)
{
    return QJsonObject{{"UUId", uuid}, {"StartTime", start}, {"Chn", chn}, {"FaceImage", pictureText(colour)}};
}

QByteArray bytesOf(const QJsonObject &o, const char *key)
{
    return QByteArray::fromBase64(o.value(QLatin1String(key)).toString().toLatin1());
}

// Seconds of a UTC wall time.
qint64 utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

class GridTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadTextsOnce(); }
    void SetUp() override
    {
        tree = std::make_unique<ydTreeModel>();
        list = std::make_unique<YdEquipmentModel>();
        device.m_id = 31;
        device.m_groupId = 1031;
        device.m_devType = 0; // a recorder: its channels are listed
        device.m_name = QStringLiteral("Gate NVR");
        list->addDevice(&device, false);
        addDeviceChannels(*tree, &device, {{2, QStringLiteral("Door")}});
    }
    void TearDown() override
    {
        facePickFlag = 0;
        list.reset();
        tree.reset();
    }
    // The grid in a scroll area as its owners place it.
    struct Placed {
        QScrollArea area;
        QWidget *content = new QWidget;
        YdSearchPicWidget *grid = new YdSearchPicWidget(content);
        explicit Placed(QSize size)
        {
            auto *box = new QVBoxLayout(content);
            box->setContentsMargins(0, 0, 0, 0);
            box->addWidget(grid);
            area.setWidgetResizable(true);
            area.setWidget(content);
            area.resize(size);
        }
    };
    std::unique_ptr<ydTreeModel> tree;
    std::unique_ptr<YdEquipmentModel> list;
    DeviceIteminfo device{false};
};

TEST_F(GridTest, TileSizeForAWidth)
{
    YdSearchPicWidget grid;
    const int t = grid.fontMetrics().horizontalAdvance(QStringLiteral("8888-88-88 88:88:88")) + 36;
    ASSERT_LT(t, 220) << "the cases assume a time text narrower than a seventh of 1600";
    const int s = grid.flowLayout()->horizontalSpacing();
    ASSERT_EQ(s, 10);
    struct Case {
        const char *name;
        int avail, columns, w;
    };
    const Case cases[] = {
        // w4 = 12 and w7 = 2: the time text does not fit a quarter, so 135.
        {"narrow", 79, 4, 135},
        // w7 = 220 beats the time text: seven columns.
        {"wide", 1600, 7, 220},
        // A quarter wider than the text, a seventh narrower: four of w4.
        {"between", 4 * (t + 5) + 3 * s, 4, t + 5},
        // Exactly the text's width a quarter: the text's width.
        {"text width", 4 * t + 3 * s, 4, t},
    };
    for (const Case &c : cases) {
        const YdSearchPicWidget::TileSize size = grid.calcPicSizeForWidth(c.avail);
        EXPECT_EQ(size.columns, c.columns) << c.name;
        EXPECT_EQ(size.w, c.w) << c.name;
        EXPECT_EQ(size.h, 4 * c.w / 3) << c.name;
    }
    EXPECT_EQ(grid.calcPicSizeForWidth(1600).h, 293);
    EXPECT_EQ(grid.calcPicSizeForWidth(79).h, 180);
}

TEST_F(GridTest, TilesFollowTheViewportAndAFullPageTakesTheShorterHeight)
{
    Placed placed(QSize(1100, 500));
    placed.area.show();
    QApplication::processEvents();
    YdSearchPicWidget *grid = placed.grid;
    ASSERT_EQ(grid->viewport(), placed.area.viewport());
    const QSize margin = grid->viewportMargin();
    EXPECT_EQ(margin, placed.area.size() - placed.area.viewport()->size());

    // An empty page does not resize anything.
    grid->addSnapedFacePics({}, {});
    EXPECT_FALSE(grid->hasPics());

    QList<QJsonObject> page;
    for (int i = 0; i < 28; ++i)
        page << snap(QStringLiteral("U%1").arg(i), utc(2024, 5, 1, 8, 0, i), 0, Qt::red);
    grid->addSnapedFacePics(page, {});
    EXPECT_TRUE(grid->hasPics());
    placed.area.resize(1101, 500);
    QApplication::processEvents();
    const int W = placed.area.viewport()->width();
    const int avail = W - 2 * 10 - 1;
    const YdSearchPicWidget::TileSize wide = grid->calcPicSizeForWidth(avail);
    const YdSearchPicWidget::TileSize narrow =
        grid->calcPicSizeForWidth(avail - placed.area.verticalScrollBar()->sizeHint().width());
    const int v = grid->flowLayout()->verticalSpacing();
    const auto fits = [&](const YdSearchPicWidget::TileSize &s, int extra) {
        const int rows = (28 + s.columns - 1) / s.columns;
        return rows * s.h + (rows - 1) * v + 20 + extra <= placed.area.height();
    };
    const QSize tile = grid->tiles().first()->size();
    EXPECT_EQ(tile.width(), wide.w);
    if (W + margin.width() < placed.area.width())
        EXPECT_EQ(tile.height(), wide.h) << "the scroll bar shows already";
    else if (fits(wide, margin.height()))
        EXPECT_EQ(tile.height(), wide.h);
    else
        EXPECT_EQ(tile.height(), fits(narrow, 0) ? narrow.h : wide.h);
    for (YdFaceImageWidget *t : grid->tiles())
        EXPECT_EQ(t->size(), tile);

    // A second show does not measure the margin again.
    placed.area.hide();
    placed.area.resize(900, 900);
    placed.area.show();
    QApplication::processEvents();
    EXPECT_EQ(grid->viewportMargin(), margin);
    placed.area.grab().save(screenshotPath("aisearch_grid.png"));
}

TEST_F(GridTest, SnappedFacePagesShowTimesChannelsSimilarityAndMatches)
{
    const qint64 t0 = utc(2024, 5, 1, 23, 30, 5); // a Tehran day later
    QJsonObject a = snap("A", t0, 2, Qt::red);
    a["Similarity"] = 87.5;
    QJsonObject b = snap("B", 0, 5, Qt::green);
    QJsonObject c = snap("C", t0 + 60, 2, Qt::blue);
    c["Similarity"] = 90;
    QJsonObject noChn{{"UUId", "D"}, {"StartTime", t0}, {"FaceImage", "@@not base64 of a picture@@"}};
    const QMap<QString, QJsonObject> matches{{"A", QJsonObject{{"GrpId", 3}}}, {"C", QJsonObject{{"GrpId", 1}}},
                                             {"B", QJsonObject()}};
    for (int pick : {0, 1}) {
        facePickFlag = pick;
        YdSearchPicWidget grid;
        QSignalSpy finish(&grid, &YdSearchPicWidget::addPicFinish);
        QSignalSpy sel(&grid, &YdSearchPicWidget::picSelReq);
        grid.setDevice(&device);
        grid.addSnapedFacePics({a, b, c, noChn}, matches);
        EXPECT_EQ(grid.device(), nullptr) << "the device labels one page";
        const QList<YdFaceImageWidget *> tiles = grid.tiles();
        ASSERT_EQ(tiles.size(), 4);
        for (YdFaceImageWidget *t : tiles)
            EXPECT_EQ(t->displayKind(), pick ? 2 : 1);
        EXPECT_EQ(tiles.at(0)->m_id, QVariant("A"));
        EXPECT_EQ(tiles.at(0)->picture()->picData(), bytesOf(a, "FaceImage"));
        EXPECT_EQ(tiles.at(0)->timeText(), "2024-05-01 23:30:05") << "UTC, whatever the zone";
        EXPECT_EQ(tiles.at(1)->timeText(), "1970-01-01 00:00:00");
        EXPECT_EQ(tiles.at(0)->chLabel()->toolTip().isEmpty() ? tiles.at(0)->chLabel()->text()
                                                              : tiles.at(0)->chLabel()->toolTip(),
                  "Door(CH3)");
        EXPECT_EQ(tiles.at(1)->chLabel()->text(), "CH6") << "a channel the tree does not list";
        EXPECT_EQ(tiles.at(3)->chLabel()->text(), "CH1") << "a missing channel is channel 1";
        EXPECT_EQ(tiles.at(0)->similarityLabel()->text(), "87.5%");
        EXPECT_EQ(tiles.at(2)->similarityLabel()->text(), "90%");
        EXPECT_TRUE(tiles.at(1)->similarityLabel()->text().isEmpty());
        EXPECT_EQ(tiles.at(0)->titleFrame()->property("FaceGroup").toString(), "block");
        EXPECT_EQ(tiles.at(2)->titleFrame()->property("FaceGroup").toString(), "allow");
        EXPECT_EQ(tiles.at(1)->titleFrame()->property("FaceGroup").toString(), "NoGroup") << "an empty match";
        EXPECT_TRUE(tiles.at(3)->picture()->picData().isEmpty() ||
                    QImage::fromData(tiles.at(3)->picture()->picData()).isNull());
        ASSERT_EQ(sel.count(), 1);
        EXPECT_EQ(sel.at(0).at(0).toInt(), 0);
        EXPECT_EQ(finish.count(), 1);
        // Without a device the channel is plain.
        grid.addSnapedFacePics({a}, {});
        EXPECT_EQ(grid.tiles().at(0)->chLabel()->text(), "CH3");
        EXPECT_EQ(grid.tiles().at(0)->titleFrame()->property("FaceGroup").toString(), "NoGroup");
    }
}

TEST_F(GridTest, RecordTimesShowInThePersianCalendarWhenTheUiIsPersian)
{
    const qint64 t = utc(2024, 5, 1, 8, 30, 0);
    for (unsigned language : {1u, LanguageScope::kPersian}) {
        LanguageScope scope(language);
        YdSearchPicWidget grid;
        grid.resize(1200, 600);
        grid.addSnapedFacePics({snap("A", t, 0, Qt::red)}, {});
        grid.addObjectPics({});
        grid.addSnapedFacePics({snap("A", t, 0, Qt::red)}, {});
        const QString shown = grid.tiles().at(0)->timeText();
        if (language == LanguageScope::kPersian)
            EXPECT_EQ(shown, "1403-02-12 08:30:00");
        else
            EXPECT_EQ(shown, "2024-05-01 08:30:00");
    }
}

TEST_F(GridTest, TheOtherBuildersKindsIdsAndTexts)
{
    YdSearchPicWidget grid;
    // Snapshots of the repeat visitors are sorted by time first.
    grid.addSnapPics({snap("late", 300, 0, Qt::red), snap("early", 100, 1, Qt::green), snap("mid", 200, 3, Qt::blue)});
    QStringList order;
    for (YdFaceImageWidget *t : grid.tiles())
        order << t->m_id.toString();
    EXPECT_EQ(order, (QStringList{"early", "mid", "late"}));
    EXPECT_EQ(grid.tiles().at(0)->chLabel()->text(), "Ch2");

    const QJsonObject object{{"UUId", "O1"}, {"StartTime", 60}, {"Chn", 2}, {"ObjectImage", pictureText(Qt::cyan)}};
    grid.setDevice(&device);
    grid.addObjectPics({object});
    ASSERT_EQ(grid.tiles().size(), 1);
    EXPECT_EQ(grid.tiles().at(0)->displayKind(), 4);
    EXPECT_EQ(grid.tiles().at(0)->picture()->picData(), bytesOf(object, "ObjectImage"));
    EXPECT_EQ(grid.tiles().at(0)->chLabel()->text(), "Door(CH3)");

    const QJsonObject member{{"Id", 41}, {"Name", "Alice"}, {"Image1", pictureText(Qt::yellow)}, {"Chn", 1}};
    grid.addGroupFacePics({member}, {});
    ASSERT_EQ(grid.tiles().size(), 1);
    EXPECT_EQ(grid.tiles().at(0)->displayKind(), 3);
    EXPECT_EQ(grid.tiles().at(0)->timeText(), "Alice");
    EXPECT_FALSE(grid.tiles().at(0)->m_id.isValid());
    QSignalSpy clicks(&grid, &YdSearchPicWidget::picClickReq);
    grid.show();
    QTest::mouseClick(grid.tiles().at(0), Qt::LeftButton, Qt::NoModifier, QPoint(30, 60));
    EXPECT_EQ(clicks.count(), 0) << "group members in the picker report no click";
    EXPECT_TRUE(grid.tiles().at(0)->isSelected());

    RepeatVisitorInfo known;
    known.uuid = 9;
    known.isStranger = false;
    known.snapInfo = QJsonObject{{"UUId", "R9"}, {"Image1", pictureText(Qt::red)}, {"FaceImage", pictureText(Qt::blue)}};
    known.addedFaceInfo = QJsonObject{{"Name", "Bob"}};
    known.snapUuids = QJsonArray{1, 2, 3};
    RepeatVisitorInfo stranger = known;
    stranger.uuid = 10;
    stranger.isStranger = true;
    stranger.snapInfo = QJsonObject{{"UUId", "R10"}, {"FaceImage", pictureText(Qt::blue)}};
    grid.addRepeatVisitorPics({known, stranger}, true, false);
    const QList<YdFaceImageWidget *> visitors = grid.tiles();
    ASSERT_EQ(visitors.size(), 2);
    EXPECT_EQ(visitors.at(0)->timeText(), "Bob");
    EXPECT_EQ(visitors.at(1)->timeText(), languageText(2186));
    EXPECT_EQ(visitors.at(0)->chLabel()->text(), languageText(1707) + ":3");
    EXPECT_EQ(visitors.at(0)->picture()->picData(), bytesOf(known.snapInfo, "Image1"));
    EXPECT_EQ(visitors.at(1)->picture()->picData(), bytesOf(stranger.snapInfo, "FaceImage"));
    EXPECT_EQ(visitors.at(1)->m_id, QVariant(10));
    EXPECT_FALSE(visitors.at(0)->checkBox()->isVisibleTo(visitors.at(0)));
    EXPECT_TRUE(visitors.at(0)->editButton()->isVisibleTo(visitors.at(0)));
    EXPECT_EQ(grid.recordOf(visitors.at(0)), known.snapInfo);
    QSignalSpy info(&grid, &YdSearchPicWidget::OpenInfoPage);
    QSignalSpy doubles(&grid, &YdSearchPicWidget::picDoubleClickReq);
    QTest::mouseClick(visitors.at(0)->editButton(), Qt::LeftButton);
    QTest::mouseDClick(visitors.at(1), Qt::LeftButton, Qt::NoModifier, QPoint(30, 60));
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info.at(0).at(0).value<QVariant>(), QVariant(9));
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles.at(0).at(0).value<QVariant>(), QVariant(10));
    grid.addRepeatVisitorPics({known}, false, true);
    EXPECT_TRUE(grid.tiles().at(0)->timeText().isEmpty()) << "no name asked";
}

TEST_F(GridTest, PreCheckedPagesReportNothingForTheirChecks)
{
    YdSearchPicWidget grid;
    QSignalSpy obj(&grid, &YdSearchPicWidget::selPicObj);
    QSignalSpy sel(&grid, &YdSearchPicWidget::picSelReq);
    const QJsonObject f1{{"Id", 1}, {"Name", "A"}, {"Image1", pictureText(Qt::red)}};
    const QJsonObject f2{{"Id", 2}, {"Name", "B"}, {"Image1", pictureText(Qt::green)}};
    grid.addFacePics({f1, f2}, {2}, false);
    ASSERT_EQ(grid.tiles().size(), 2);
    EXPECT_FALSE(grid.tiles().at(0)->isChecked());
    EXPECT_TRUE(grid.tiles().at(1)->isChecked());
    EXPECT_EQ(obj.count(), 0);
    ASSERT_EQ(sel.count(), 1) << "only the page's own report";
    EXPECT_EQ(sel.at(0).at(0).toInt(), 0);

    // The picker's group page: checked when the strip holds the same "Id".
    sel.clear();
    grid.addGroupFacePics({f1, f2}, {{"x", QJsonObject{{"Id", 1}, {"Image1", "other"}}}});
    EXPECT_TRUE(grid.tiles().at(0)->isChecked());
    EXPECT_FALSE(grid.tiles().at(1)->isChecked());
    EXPECT_EQ(obj.count(), 0);
    EXPECT_EQ(sel.count(), 0) << "group pages end without a check report";

    // Manage mode: no final report, clicks and the menu report the record.
    grid.addFacePics({f1, f2}, {1, 2}, true);
    EXPECT_EQ(sel.count(), 0);
    EXPECT_FALSE(grid.tiles().at(0)->isChecked()) << "no pre-check when managing";
    EXPECT_EQ(grid.tiles().at(0)->displayKind(), 6);
    QSignalSpy shown(&grid, &YdSearchPicWidget::showinfo);
    QSignalSpy deleted(&grid, &YdSearchPicWidget::DeleteFaceInfoSig);
    QSignalSpy moved(&grid, &YdSearchPicWidget::MoveToFaceInfoSig);
    grid.show();
    QTest::mouseClick(grid.tiles().at(1), Qt::LeftButton, Qt::NoModifier, QPoint(30, 60));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).value<QJsonObject>(), f2);
    EXPECT_TRUE(grid.tiles().at(1)->isSelected());
    emit grid.tiles().at(0)->setFaceInfoDelete();
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).value<QJsonObject>(), f1);
    EXPECT_TRUE(grid.tiles().at(0)->isSelected()) << "the menu's tile is the current one";
    EXPECT_FALSE(grid.tiles().at(1)->isSelected());
    emit grid.tiles().at(1)->setFaceInfoMoveTo();
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).value<QJsonObject>(), f2);
}

TEST_F(GridTest, CheckRelaysAndCheckOperations)
{
    YdSearchPicWidget grid;
    const QJsonObject a = snap("A", 10, 0, Qt::red);
    const QJsonObject b = snap("B", 20, 1, Qt::green);
    const QJsonObject member{{"Id", 5}, {"Image1", pictureText(Qt::blue)}};
    grid.addSnapedFacePics({a, b}, {});
    QSignalSpy obj(&grid, &YdSearchPicWidget::selPicObj);
    QSignalSpy sel(&grid, &YdSearchPicWidget::picSelReq);
    grid.tiles().at(1)->checkBox()->click();
    ASSERT_EQ(obj.count(), 1);
    EXPECT_EQ(obj.at(0).at(0).toInt(), 2);
    QJsonObject reported = b;
    reported["bFaceImage"] = true;
    EXPECT_EQ(obj.at(0).at(1).value<QJsonObject>(), reported);
    ASSERT_EQ(sel.count(), 1);
    EXPECT_EQ(sel.at(0).at(0).toInt(), 2);

    // getCheckedPics appends without clearing.
    QList<QJsonObject> out{member};
    grid.getCheckedPics(out);
    EXPECT_EQ(out, (QList<QJsonObject>{member, b}));

    obj.clear();
    grid.togglePicById(QVariant("nobody"));
    EXPECT_EQ(obj.count(), 0);
    grid.togglePicById(QVariant("B"));
    EXPECT_FALSE(grid.tiles().at(1)->isChecked());
    EXPECT_EQ(obj.count(), 1) << "operations check through the box";
    grid.checkPicsByIds({QVariant("A"), QVariant("B")});
    EXPECT_TRUE(grid.tiles().at(0)->isChecked());
    EXPECT_TRUE(grid.tiles().at(1)->isChecked());
    grid.setAllChecked(false);
    EXPECT_FALSE(grid.tiles().at(0)->isChecked());
    grid.checkPicByRecord(a);
    EXPECT_TRUE(grid.tiles().at(0)->isChecked());
    EXPECT_FALSE(grid.tiles().at(1)->isChecked());
    // toggle 1, two checked by id, two unchecked, one by record
    EXPECT_EQ(obj.count(), 6);
    grid.selPicStatus(2); // no sender
    EXPECT_EQ(obj.count(), 6);

    // A group member's record says its picture is not a face image.
    grid.addGroupFacePics({member}, {});
    obj.clear();
    grid.tiles().at(0)->setChecked(true);
    ASSERT_EQ(obj.count(), 1);
    EXPECT_FALSE(obj.at(0).at(1).value<QJsonObject>().value("bFaceImage").toBool());
    EXPECT_EQ(obj.at(0).at(1).value<QJsonObject>().value("Id").toInt(), 5);
}

TEST_F(GridTest, PlatePages)
{
    PlateSnapRecord p1 = PlateSnapRecord::fromJson(QJsonObject{{"Chn", 2},
                                                               {"StartTime", 86400},
                                                               {"Plate", "AB123"},
                                                               {"StrChn", "CH3"},
                                                               {"UUId", 7001},
                                                               {"ObjectImage", pictureText(Qt::red)}});
    PlateSnapRecord p2 = p1;
    p2.chn = 0;
    p2.uuid = QStringLiteral("7002");
    p2.plate = QStringLiteral("ZX9");
    p2.strChn = QStringLiteral("CH1");
    EXPECT_EQ(p1.uuid, "7001") << "a numeric id becomes text";
    EXPECT_EQ(p1.objectImage, pictureBytes(Qt::red)) << "pictures are decoded";
    YdSearchPicWidget grid;
    QSignalSpy sel(&grid, &YdSearchPicWidget::picSelReq);
    grid.setDevice(&device);
    grid.addPlatePics({p1, p2}, true);
    ASSERT_EQ(grid.tiles().size(), 2);
    EXPECT_EQ(grid.tiles().at(0)->displayKind(), 7);
    EXPECT_EQ(grid.tiles().at(0)->m_id, QVariant("7001"));
    EXPECT_EQ(grid.tiles().at(0)->timeText(), "1970-01-02 00:00:00");
    EXPECT_EQ(grid.tiles().at(0)->chLabel()->toolTip().isEmpty() ? grid.tiles().at(0)->chLabel()->text()
                                                                 : grid.tiles().at(0)->chLabel()->toolTip(),
              "AB123[Door(CH3)]");
    EXPECT_EQ(grid.tiles().at(1)->chLabel()->text(), "[CH1]ZX9");
    EXPECT_EQ(grid.plateOf(grid.tiles().at(1)).plate, "ZX9");
    ASSERT_EQ(sel.count(), 1);

    QSignalSpy obj(&grid, &YdSearchPicWidget::selPicObj);
    grid.setAllChecked(true); // the JSON map is empty: the plates
    ASSERT_EQ(obj.count(), 2);
    EXPECT_EQ(obj.at(0).at(1).value<QJsonObject>().keys(), (QStringList{"UUId", "bFaceImage"}));
    EXPECT_FALSE(obj.at(0).at(1).value<QJsonObject>().value("bFaceImage").toBool());
    EXPECT_EQ(grid.getCheckedPlates().size(), 2);
    EXPECT_EQ(grid.getCheckedPlateList().size(), 2);
    QList<QJsonObject> none;
    grid.getCheckedPics(none);
    EXPECT_TRUE(none.isEmpty());
    grid.setAllChecked(false);
    grid.checkPlatesByIds({QVariant("7002")});
    ASSERT_EQ(grid.getCheckedPlates().size(), 1);
    EXPECT_EQ(grid.getCheckedPlates().first().uuid, "7002");

    QSignalSpy doubles(&grid, &YdSearchPicWidget::picDoubleClickReq);
    grid.show();
    QTest::mouseDClick(grid.tiles().at(0), Qt::LeftButton, Qt::NoModifier, QPoint(30, 60));
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles.at(0).at(0).value<QVariant>(), QVariant("7001"));

    grid.clearPics();
    EXPECT_TRUE(grid.tiles().isEmpty());
    EXPECT_FALSE(grid.hasPics());
}

// A channel the operator has not renamed carries its default name, which is
// its number: its label names it once, on face and plate tiles alike.
TEST_F(GridTest, AChannelUnderItsDefaultNameShowsItsNumberOnce)
{
    addDeviceChannels(*tree, &device, {{1, QStringLiteral("CH2")}, {3, QStringLiteral("ch4")}});
    const auto label = [](YdFaceImageWidget *t) {
        return t->chLabel()->toolTip().isEmpty() ? t->chLabel()->text() : t->chLabel()->toolTip();
    };
    const struct {
        int chn;
        const char *face;    // the face tile's label
        const char *plate;   // the plate tile's label of plate AB123CD
    } cases[] = {
        {1, "CH2", "AB123CD[CH2]"},
        {3, "CH4", "AB123CD[CH4]"},
        {2, "Door(CH3)", "AB123CD[Door(CH3)]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chn);
        YdSearchPicWidget grid;
        grid.setDevice(&device);
        grid.addSnapedFacePics({snap("A", 60, c.chn, Qt::red)}, {});
        ASSERT_EQ(grid.tiles().size(), 1);
        EXPECT_EQ(label(grid.tiles().at(0)), c.face);
        PlateSnapRecord plate = PlateSnapRecord::fromJson(QJsonObject{{"Chn", c.chn},
                                                                      {"StartTime", 60},
                                                                      {"Plate", "AB123CD"},
                                                                      {"StrChn", QString("CH%1").arg(c.chn + 1)},
                                                                      {"UUId", 1}});
        grid.setDevice(&device);
        grid.addPlatePics({plate}, true);
        ASSERT_EQ(grid.tiles().size(), 1);
        EXPECT_EQ(label(grid.tiles().at(0)), c.plate);
    }
}

TEST_F(GridTest, HighlightAndTextFilter)
{
    YdSearchPicWidget grid;
    grid.resize(800, 600);
    const QJsonObject a{{"Id", 1}, {"Name", "Alice Smith"}, {"Image1", pictureText(Qt::red)}};
    const QJsonObject b{{"Id", 2}, {"Name", "Bob"}, {"Image1", pictureText(Qt::green)}};
    const QJsonObject c{{"Id", 3}, {"Name", "alicia"}, {"Image1", pictureText(Qt::blue)}};
    grid.addGroupFacePics({a, b, c}, {});
    grid.show();
    const QList<YdFaceImageWidget *> tiles = grid.tiles();
    QTest::mouseClick(tiles.at(0), Qt::LeftButton, Qt::NoModifier, QPoint(30, 60));
    QTest::mouseClick(tiles.at(2), Qt::LeftButton, Qt::NoModifier, QPoint(30, 60));
    EXPECT_FALSE(tiles.at(0)->isSelected());
    EXPECT_TRUE(tiles.at(2)->isSelected());
    grid.filterPicsByText(QStringLiteral("ALI"));
    EXPECT_TRUE(tiles.at(0)->isVisible());
    EXPECT_FALSE(tiles.at(1)->isVisible());
    EXPECT_TRUE(tiles.at(2)->isVisible());
    // The tiles left close up: the last one alone takes the first place.
    grid.filterPicsByText(QString());
    QApplication::processEvents();
    const QPoint first = tiles.at(0)->pos();
    grid.filterPicsByText(QStringLiteral("alicia"));
    QApplication::processEvents();
    EXPECT_FALSE(tiles.at(0)->isVisible());
    EXPECT_EQ(tiles.at(2)->pos(), first) << "no room, not even spacing, is kept for hidden tiles";
    grid.filterPicsByText(QString());
    EXPECT_TRUE(tiles.at(1)->isVisible());
}

} // namespace aisgrid_grid
