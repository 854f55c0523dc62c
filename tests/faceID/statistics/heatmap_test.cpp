// The heat-map tab: the viewer's colour ramp and overlay (tables of cell
// values), and the tab against a simulated recorder with its web API: the
// channel's configuration asked first and then its heat map, a space heat
// map painted over its background picture, a time heat map charted, the
// time check, refusals and the exports read back by openpyxl and poppler.
#include "crafted_png.h"
#include "date_text.h"
#include "statistics_support.h"
#include "preview_fixture.h"

#include "chartitems.h"
#include "deviceiteminfo.h"
#include "model_msghelper.h"
#include "statisticsexchange.h"
#include "widget_popup.h"
#include "ydchanneldata.h"
#include "ydcheckdelegates.h"
#include "ydcombobox.h"
#include "yddataanalysisheatmap.h"
#include "yddatetimeedit.h"
#include "yddevparamwrap.h"
#include "ydequipmentmodel.h"
#include "ydgroupdata.h"
#include "ydheatmapviewer.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimeEdit>

#include <qwt_plot.h>
#include <qwt_scale_div.h>

using namespace statisticstest;
using yd::test::waitUntil;

namespace {

// Pixmaps come back premultiplied: compare their colours unpremultiplied,
// within the rounding that costs.
bool sameColour(const QImage &img, int x, int y, const QColor &want)
{
    // Alpha has to match exactly while each colour channel may be off by 2, because premultiplying
    // rounds the colours and leaves alpha as it was. A fully transparent pixel keeps no colour at
    // all, so it only compares equal to a wanted colour that is itself near black.
    const QColor got = img.convertToFormat(QImage::Format_ARGB32).pixelColor(x, y);
    return got.alpha() == want.alpha() && closeTo(got, want, 2);
}

// Pixels of the rectangle where one channel leads another by more than 100.
int leading(const QImage &img, const QRect &area, bool blue)
{
    // QRect::bottom() and right() are the last row and column inside the rectangle, so the loops
    // run up to and including them. Green is ignored: a grey pixel has a difference of 0 and never
    // counts, whichever way the flag points.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // The rectangle may reach past the image, as a legend strip of fixed height can, so
            // points outside are skipped instead of being read.
            if (!img.valid(x, y))
                continue;
            const QColor c = img.pixelColor(x, y);
            if (blue ? c.blue() - c.red() > 100 : c.red() - c.blue() > 100)
                ++n;
        }
    return n;
}

TEST(HeatMapViewer, RampRunsFromBlueThroughGreenToRedAndCellsTakeItsColumns)
{
    struct Case {
        int value;
        QColor colour;
    };
    // 12 and 13 straddle the limit below which a cell stays transparent. The coloured rows agree
    // with column = value * 200 / 256 and c = column * 512 / 200, both rounded down: 13 gives
    // column 10 and c 25, hence green 25 and blue 230; 255 gives column 199 and c 509, hence red
    // 509 - 255 = 254 and green 510 - 509 = 1.
    const Case cells[] = {
        {0, QColor(0, 0, 0, 0)},
        {12, QColor(0, 0, 0, 0)},
        {13, QColor(0, 25, 230, 160)},
        // Column 100: c = 256, one past green.
        {128, QColor(1, 254, 0, 160)},
        {255, QColor(254, 1, 0, 160)},
    };
    for (const Case &c : cells)
        EXPECT_EQ(ydHeatMapViewer::cellColour(quint8(c.value)).rgba(), c.colour.rgba()) << c.value;
    // No cell reaches pure blue, since the lowest one drawn, 13, already lands on column 10; the
    // start of the ramp is therefore checked by its column.
    EXPECT_EQ(ydHeatMapViewer::rampColour(0).rgba(), QColor(0, 0, 255, 160).rgba());
    ydHeatMapViewer viewer;
    const QImage ramp = viewer.ramp().toImage();
    // The samples below go up to column 199 and row 9, the last of each, so the test stops here if
    // the size differs. They are read back from a pixmap, which is why they are compared with a
    // tolerance and the colours above are not.
    ASSERT_EQ(ramp.size(), QSize(200, 10));
    for (int x : {0, 57, 100, 199})
        EXPECT_TRUE(sameColour(ramp, x, 9, ydHeatMapViewer::rampColour(x))) << x;
}

TEST(HeatMapViewer, OverlayNeedsExactlyWidthTimesHeightCells)
{
    ydHeatMapViewer viewer;
    viewer.setHeatMapSize(3, 2);
    // The length is given because the first byte is zero and a plain C string would end there. The
    // rows are 0, 13, 255 and 5, 128, 12, so both rows hold visible and transparent cells and
    // swapped rows or columns would show.
    viewer.setHeatMapData(QByteArray("\x00\x0d\xff\x05\x80\x0c", 6));
    ASSERT_FALSE(viewer.overlay().isNull());
    const QImage img = viewer.overlay().toImage();
    ASSERT_EQ(img.size(), QSize(3, 2));
    // Row-major: byte k is column k % 3 of row k / 3.
    EXPECT_TRUE(sameColour(img, 1, 0, ydHeatMapViewer::cellColour(13)));
    EXPECT_TRUE(sameColour(img, 2, 0, ydHeatMapViewer::cellColour(255)));
    EXPECT_TRUE(sameColour(img, 1, 1, ydHeatMapViewer::cellColour(128)));
    EXPECT_EQ(img.pixelColor(0, 1).alpha(), 0);
    for (const QByteArray &wrong : {QByteArray("\x10\x10\x10\x10\x10", 5), QByteArray()}) {
        // A fitting grid is set before each wrong one, so that a null overlay afterwards means the
        // old one was dropped and not that none had ever been built.
        viewer.setHeatMapData(QByteArray(6, char(200)));
        ASSERT_FALSE(viewer.overlay().isNull());
        viewer.setHeatMapData(wrong);
        EXPECT_TRUE(viewer.overlay().isNull()) << wrong.size();
    }
    // A grid too large to count in 32 bits is no match either.
    viewer.setHeatMapSize(70000, 70000);
    // 70000 * 70000 is 4,900,000,000, which exceeds the 32-bit limit of 4,294,967,295 and would
    // wrap to 605,032,704. The six bytes match neither number, and the overlay has to be null
    // without a picture of that size being attempted.
    viewer.setHeatMapData(QByteArray(6, char(200)));
    EXPECT_TRUE(viewer.overlay().isNull());
}

TEST(HeatMapReport, WorkbookTimeTextsFollowTheReportType)
{
    const QDate d(2024, 3, 5);
    // The arguments are report type, date and a bucket counted from 0. The date merely picks the
    // period: the day for type 0, the week for type 1, the month for type 2 and the year for type
    // 3. Hours are written without a leading zero.
    EXPECT_EQ(ydDataAnalysisHeatMap::bucketTimeText(0, d, 7), "2024-03-05 7:00-7:59");
    EXPECT_EQ(ydDataAnalysisHeatMap::bucketTimeText(0, d, 23), "2024-03-05 23:00-23:59");
    // 5 March 2024 is a Tuesday: its week starts on the 4th.
    EXPECT_EQ(ydDataAnalysisHeatMap::bucketTimeText(1, d, 0), "2024-03-04");
    // Bucket 6 is the Sunday: Monday the 4th plus six days. For months the bucket is one less than
    // the day, so bucket 8 is the 9th and bucket 30 the 31st.
    EXPECT_EQ(ydDataAnalysisHeatMap::bucketTimeText(1, d, 6), "2024-03-10");
    EXPECT_EQ(ydDataAnalysisHeatMap::bucketTimeText(2, d, 8), "2024-03-09");
    EXPECT_EQ(ydDataAnalysisHeatMap::bucketTimeText(2, d, 30), "2024-03-31");
    EXPECT_EQ(ydDataAnalysisHeatMap::bucketTimeText(3, d, 0), "2024-01");
    EXPECT_EQ(ydDataAnalysisHeatMap::bucketTimeText(3, d, 11), "2024-12");
}

// ---- against a simulated recorder ----

const char kHeatGet[] = "/API/AI/HeatMapStatistics/Get";
// Despite its name this path carries the search itself: the request names channel, period and map
// type, and the reply brings the cells or counts. A test that finds no request here knows the page
// stopped at the configuration.
const char kHeatSet[] = "/API/AI/HeatMapStatistics/Set";

using HeatBusy = statisticstest::CountingBusy;

// Drives the real page with mouse clicks and reads back what the simulator received. A test calls
// start() first, marks a channel with check(), shapes the recorder's answers with setState() or
// setMode(), clears the request log and then calls search(); bodies() afterwards holds that one
// search's requests.
class HeatMapSim : public previewtest::LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        loadTexts();
        otherFaces["http_api"] = QJsonObject{};
        // This and the extra face are settings of the base fixture and have to be in place before
        // start() brings the device up.
        loginOverWebApi = true;
        Model_MsgHelper::setInstance(&toasts);
        statistics::installBusyIndicator(&busy);
        // The chooser stands in for the file dialog, which would block the test. It captures the
        // fixture and reads savePath at the moment of the call, so a test sets the path before it
        // clicks the export button.
        statistics::installSaveFileChooser([this](QWidget *, const QString &) { return savePath; });
    }
    void TearDown() override
    {
        // The page goes first because it was built on the tree, and the device list next because
        // it was given the device; both belong to the base fixture and are released after them.
        // The three hooks are then taken out, as they refer to members of this fixture and would
        // otherwise outlive it.
        page.reset();
        deviceList.reset();
        statistics::installSaveFileChooser(nullptr);
        statistics::installBusyIndicator(nullptr);
        Model_MsgHelper::setInstance(nullptr);
        LiveSim::TearDown();
    }
    // A recorder of three channels; channels 1 and 3 have heat maps, the
    // first a space heat map, the third a time heat map; the second none.
    bool start()
    {
        // Failures are returned and not asserted, because gtest's ASSERT macros work only in
        // functions returning void; callers wrap the call in ASSERT_TRUE.
        if (!startDevice(3))
            return false;
        // The names have to be there before the state is set, since key() looks up the channel
        // names under which the simulated configuration is stored.
        if (!waitUntil([this] { return !device->m_channelConfigNames.isEmpty(); }, 10000))
            return false;
        buildTree();
        ydGroupData *group = tree->findGroup(70);
        group->heatMapCapability = 1;
        device->m_supportHeatMap = true;
        group->loggedIn = 1;
        group->offline = 0;
        deviceList = std::make_unique<YdEquipmentModel>();
        deviceList->addDevice(device.get(), false);
        if (!device->paramWrap() || device->paramWrap()->intelligentAbilities.size() < 3)
            return false;
        // The second channel gets the ability too, although no heat map is configured for it.
        // Without the ability the page would refuse it before sending anything, and the reply with
        // a null type would never be tested.
        for (int ch : {0, 1, 2})
            device->paramWrap()->applyIntelligentAbilities(ch, QJsonArray{"HeatMap"});
        // On the wire 1 is a space heat map, 0 a time heat map and null none. The page's type box
        // counts the other way round: its index 0 asks for type 1 and its index 1 for type 0.
        setState({{"hms_channels", QJsonObject{{key(0), QJsonObject{{"heat_map_type", 1}}},
                                               {key(1), QJsonObject{{"heat_map_type", QJsonValue::Null}}},
                                               {key(2), QJsonObject{{"heat_map_type", 0}}}}}});
        page = std::make_unique<ydDataAnalysisHeatMap>(tree.get());
        page->resize(1200, 820);
        page->show();
        page->form().m_pGrpTree->expandAll();
        return QTest::qWaitForWindowExposed(page.get());
    }
    const ydDataAnalysisHeatMap::Form &form() const { return page->form(); }
    QString key(int ch) const { return device->channelName(uint(ch)); }
    // Gives an empty string when no popup is visible. Tests that expect a text hide the popup
    // beforehand, so that a message left from an earlier step can't pass for the new one.
    QString toast() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    void hideToast()
    {
        if (toasts.popup())
            toasts.popup()->hide();
    }
    // Marks the channel as the operator would, by clicking its box. A failed ASSERT in here ends
    // this function and not the calling test, which runs on with the failure recorded.
    void check(int ch)
    {
        YdTreeView *view = form().m_pGrpTree;
        // The view shows the proxy model, so the source index has to be mapped first; it would be
        // invalid if the channel were filtered out.
        const QModelIndex idx = page->treeProxy()->mapFromSource(tree->indexOfItem(channel(ch)));
        ASSERT_TRUE(idx.isValid());
        // visualRect() is empty for an item under a collapsed parent and is measured in the
        // viewport's scrolled coordinates, so expanding and scrolling come before it is asked for.
        view->expandAll();
        view->scrollTo(idx);
        QStyleOptionViewItem opt;
        opt.initFrom(view);
        // Set after initFrom(), which fills in the rectangle of the whole widget. The delegate
        // works out the box's place from this one, and the click goes to the viewport because that
        // is the coordinate system used.
        opt.rect = view->visualRect(idx);
        auto *delegate = qobject_cast<YdRoleCheckDelegate *>(view->itemDelegate());
        ASSERT_TRUE(delegate);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, delegate->checkRect(opt, idx).center());
        ASSERT_EQ(page->currentChannel(), channel(ch));
    }
    // Returns true once the busy indicator has been hidden again, which happens after a refusal as
    // well as after data, so callers still check the outcome. Searches refused before anything is
    // sent are clicked directly instead of through this helper.
    bool search()
    {
        // Read before the click, so that an indicator hidden while the click is still being
        // handled is counted too.
        const int hidden = busy.hidden;
        QTest::mouseClick(form().m_SearchHeatMapBtn, Qt::LeftButton);
        return waitUntil([&] { return busy.hidden > hidden; }, 10000);
    }
    // Picks the logged requests for one path and parses their bodies. A body that is not a JSON
    // object still adds an empty entry, so the size of the list is the number of requests sent
    // since the last clear.
    QList<QJsonObject> bodies(const char *path)
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            if (v.toObject().value("path").toString() == QLatin1String(path))
                out << QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8()).object();
        return out;
    }
    void clearRequests() { sim.command("http_api", "clear"); }
    void setState(const QJsonObject &set) { sim.command("http_api", "device", {{"set", set}}); }
    void setMode(const char *path, const QJsonObject &mode)
    {
        QJsonObject m = mode;
        m["path"] = path;
        sim.command("http_api", "mode", m);
    }

    // Members are destroyed in reverse order, which would take the busy counter and the toasts
    // away before the page. TearDown() therefore releases the page and the list explicitly.
    std::unique_ptr<YdEquipmentModel> deviceList;
    std::unique_ptr<ydDataAnalysisHeatMap> page;
    Model_MsgHelper toasts;
    HeatBusy busy;
    QString savePath;
};

// A JPEG camera picture: grey sky over a dark floor.
QString backgroundJpeg()
{
    QImage img(320, 180, QImage::Format_RGB32);
    img.fill(QColor(150, 150, 150));
    // The painter is a temporary and ends at the semicolon, so painting is finished before the
    // image is saved. Rows 0 to 99 stay sky and rows 100 to 179 become floor.
    QPainter(&img).fillRect(0, 100, 320, 80, QColor(60, 60, 60));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 95);
    return QString::fromLatin1(bytes.toBase64());
}

TEST_F(HeatMapSim, SpaceHeatMapLiesOverItsBackground)
{
    ASSERT_TRUE(start());
    // Page 1 of the stack holds the space heat map and page 0 the chart of the time heat map.
    // Space is what the tab opens with, which is why the type box is not touched here.
    EXPECT_EQ(form().stackedWidget->currentIndex(), 1);
    EXPECT_FALSE(form().m_LineStartTime->isHidden());
    check(0);
    form().m_LineStartTime->setTime(QTime(8, 30));
    form().m_LineEndTime->setTime(QTime(17, 0));
    // Cold on the left half, hot on the right.
    QJsonArray cells;
    // Sixteen cells per row and nine rows, in row order. The cold cells are 0 and thus fully
    // transparent, so the left half must show the unchanged picture.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x)
            cells.append(x < 8 ? 0 : 255);
    setState({{"hms_background", backgroundJpeg()}, {"hms_cells", cells}});
    clearRequests();
    ASSERT_TRUE(search());
    EXPECT_EQ(busy.shown, 1);
    EXPECT_EQ(busy.lastSeconds, 35);
    ASSERT_EQ(bodies(kHeatGet).size(), 1);
    EXPECT_EQ(bodies(kHeatGet)[0], ydDataAnalysisHeatMap::configBody());
    ASSERT_EQ(bodies(kHeatSet).size(), 1);
    const QJsonObject set = bodies(kHeatSet)[0];
    EXPECT_EQ(set.keys(), QStringList{"data"});
    const QJsonObject asked = set.value("data").toObject().value("channel_info").toObject();
    ASSERT_EQ(asked.keys(), QStringList{key(0)});
    // The hours are sent beside the full times and are cut, not rounded: 08:30 gives start_hour 8.
    EXPECT_EQ(asked.value(key(0)).toObject(),
              QJsonObject({{"date", formatDate(form().dateTimeEdit->date(), "yyyy-MM-dd")},
                           {"start_hour", 8},
                           {"end_hour", 17},
                           {"start_time", "08:30"},
                           {"end_time", "17:00"},
                           {"report_type", "Daily report"},
                           {"detection_type", "Motion"},
                           {"heat_map_type", 1}}));

    ydHeatMapViewer *viewer = form().m_pheatMapWidget;
    ASSERT_FALSE(viewer->background().isNull());
    ASSERT_FALSE(viewer->overlay().isNull());
    QTest::qWait(50);
    const QImage shot = viewer->grab().toImage();
    saveShot(page->grab(), "statistics_heatmap_space.png");
    const QRect area = viewer->drawingArea();
    // Left half: the picture alone (its grey sky); right half: red over it.
    const QColor left = shot.pixelColor(area.left() + area.width() / 8, area.top() + 20);
    // The sample lies an eighth of the width in, well inside the cold half, and near the top,
    // where the picture is sky. The tolerance leaves room for JPEG loss and scaling.
    EXPECT_TRUE(closeTo(left, QColor(150, 150, 150), 12)) << left.name().toStdString();
    // Red is 150 + (254 - 150) * 160 / 255 = 215, green 150 - 149 * 160 / 255 = 56 and blue 150 -
    // 150 * 160 / 255 = 56.
    const QColor right = shot.pixelColor(area.right() - area.width() / 8, area.top() + 20);
    // 160/255 of (254, 1, 0) over (150, 150, 150).
    EXPECT_TRUE(closeTo(right, QColor(215, 56, 56), 14)) << right.name().toStdString();
    // The legend's ramp is below the drawing area.
    const QRect legend(0, area.bottom() + 1, shot.width(), 41);
    // Both ends of the ramp have to appear: the first count takes pixels where blue leads red, the
    // second those where red leads blue.
    EXPECT_GT(leading(shot, legend, true), 20);
    EXPECT_GT(leading(shot, legend, false), 20);
}

// A background whose header claims a size past the outside picture bound is
// not decoded: the heat map lies over no picture.
TEST_F(HeatMapSim, ABackgroundPastThePictureBoundIsNotShown)
{
    ASSERT_TRUE(start());
    check(0);
    QJsonArray cells;
    for (int i = 0; i < 16 * 9; ++i)
        cells.append(255);
    const QByteArray huge = craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff));
    // Qt itself can decode this picture, so the missing background below comes from the bound and
    // not from a damaged file. With two rows of 16385 pixels it stays small in spite of its width.
    ASSERT_FALSE(QImage::fromData(huge).isNull());
    setState({{"hms_background", QString::fromLatin1(huge.toBase64())}, {"hms_cells", cells}});
    ASSERT_TRUE(search());
    ydHeatMapViewer *viewer = form().m_pheatMapWidget;
    EXPECT_TRUE(viewer->background().isNull());
    // Losing the background must not cost the result: the cells are still laid out as an overlay.
    EXPECT_FALSE(viewer->overlay().isNull());
}

TEST_F(HeatMapSim, TimeHeatMapIsChartedAndExportedWithTheLabelsItWasAskedFor)
{
    ASSERT_TRUE(start());
    check(2);
    form().comboBox_2->setCurrentIndex(1);
    EXPECT_EQ(form().stackedWidget->currentIndex(), 0);
    EXPECT_TRUE(form().m_LineStartTime->isHidden());
    form().comboBox->setCurrentIndex(1);
    form().dateTimeEdit->setDate(QDate(2024, 3, 5));
    page->heatMapTimeChange(1);
    const QJsonArray counts{3, 0, 7, 12, 1, 0, 9};
    setState({{"hms_counts", counts}});
    // Start after end does not matter for a time heat map.
    form().m_LineStartTime->setTime(QTime(9, 0));
    form().m_LineEndTime->setTime(QTime(8, 0));
    clearRequests();
    ASSERT_TRUE(search());
    ASSERT_EQ(bodies(kHeatSet).size(), 1);
    const QJsonObject asked =
        bodies(kHeatSet)[0].value("data").toObject().value("channel_info").toObject().value(key(2)).toObject();
    EXPECT_EQ(asked.value("heat_map_type").toInt(), 0);
    EXPECT_EQ(asked.value("report_type").toString(), "Weekly report");
    EXPECT_EQ(page->bucketCounts(), (QVector<qint64>{3, 0, 7, 12, 1, 0, 9}));
    EXPECT_FALSE(form().m_pheatMapChart->isHidden());
    EXPECT_FALSE(form().m_ExportBtn->isHidden());
    // The axis has to end where chartValueScale() puts the top for the largest count, here 12.
    EXPECT_EQ(form().qwtPlot->axisScaleDiv(QwtPlot::yLeft).upperBound(), double(chartValueScale(12).top));
    QTest::qWait(50);
    saveShot(page->grab(), "statistics_heatmap_time.png");
    EXPECT_GT(countColour(form().qwtPlot->grab().toImage(), QColor(0, 155, 255), 2), 200);

    // The report type changes afterwards: the labels follow it, the export
    // still pairs the counts shown with the days they were counted on.
    form().comboBox->setCurrentIndex(0);
    // bucketLabels() follows the boxes as they stand now, a day of 24 hours, while shownLabels()
    // keeps the seven of the last search. An export using the former would put weekly counts
    // beside hours.
    EXPECT_EQ(page->bucketLabels().size(), 24);
    EXPECT_EQ(page->shownLabels().size(), 7);
    // The extra dots check that the format is taken from the last suffix and that the name is kept
    // whole. The toast shows the path on success.
    savePath = dir.file("heat.week.10.xlsx");
    QTest::mouseClick(form().m_ExportBtn, Qt::LeftButton);
    EXPECT_EQ(toast(), savePath);
    // Printing the cells as JSON keeps numbers and texts apart, so the test can tell below that
    // counts were stored as numbers.
    const QString script = dir.write("read.py",
        "import json, sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "print(json.dumps([[c.value for c in row] for row in ws.iter_rows()]))\n");
    const ToolRun read = runTool("/usr/bin/python3", {script, savePath});
    ASSERT_EQ(read.exitCode, 0);
    const QJsonArray rows = QJsonDocument::fromJson(read.out.toUtf8()).array();
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows[0].toArray(), QJsonArray({languageText(154), languageText(482), languageText(1382)}));
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const QJsonArray row = rows[i + 1].toArray();
        EXPECT_EQ(row[0].toInt(), i + 1);
        // The date chosen was Tuesday the 5th, but the rows start with Monday the 4th and run to
        // the 10th.
        EXPECT_EQ(row[1].toString(), formatDate(QDate(2024, 3, 4).addDays(i), "yyyy-MM-dd"));
        EXPECT_TRUE(row[2].isDouble());
        EXPECT_EQ(row[2].toInt(), counts[i].toInt());
    }

    // The file exists already with other content, so the export has to replace it. The suffix
    // alone now selects a PDF.
    savePath = dir.write("heat.report.pdf", "old");
    hideToast();
    QTest::mouseClick(form().m_ExportBtn, Qt::LeftButton);
    EXPECT_EQ(toast(), savePath);
    if (haveTool("pdfinfo")) {
        EXPECT_TRUE(runTool("pdfinfo", {savePath}).out.contains("(A4)"));
        // Headed as the heat map's report, not the human and vehicle one.
        const QString text = runTool("pdftotext", {"-layout", savePath, "-"}).out;
        EXPECT_TRUE(text.contains(languageText(1379))) << text.toStdString();
        EXPECT_FALSE(text.contains(languageText(1378)));
        const QString shot = QDir(screenshotDir()).filePath("statistics_heatmap_report");
        runTool("pdftoppm", {"-r", "40", "-png", "-singlefile", savePath, shot});
        // The page is rendered at 40 dpi, where bar edges blend with the paper, hence the wider
        // tolerance of 10.
        EXPECT_GT(countColour(QImage(shot + ".png"), QColor(0, 155, 255), 10), 100);
    }
}

TEST_F(HeatMapSim, EveryReportTypeChartsOneBarPerBucketOfItsPeriod)
{
    ASSERT_TRUE(start());
    check(2);
    form().comboBox_2->setCurrentIndex(1);
    // February of a leap year.
    form().dateTimeEdit->setDate(QDate(2028, 2, 10));
    struct Case {
        int reportType;
        const char *sent;
        int buckets;
        const char *firstLabel;
    };
    // 10 February 2028 is a Thursday, so its week starts on Monday the 7th and the first label
    // reads "2.7". The month has 29 days, which a fixed table of month lengths would miss.
    const Case cases[] = {
        {0, "Daily report", 24, "0"},
        {1, "Weekly report", 7, "2.7"},
        {2, "Monthly report", 29, "1"},
        {3, "Annual report", 12, "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sent);
        form().comboBox->setCurrentIndex(c.reportType);
        clearRequests();
        ASSERT_TRUE(search());
        ASSERT_EQ(bodies(kHeatSet).size(), 1);
        const QJsonObject asked = bodies(kHeatSet)[0]
                                      .value("data").toObject()
                                      .value("channel_info").toObject()
                                      .value(key(2)).toObject();
        EXPECT_EQ(asked.value("report_type").toString(), c.sent);
        // The recorder's counts, one per bucket, each under its own label.
        ASSERT_EQ(page->bucketCounts().size(), c.buckets);
        ASSERT_EQ(page->shownLabels().size(), c.buckets);
        EXPECT_EQ(page->shownLabels().first(), c.firstLabel);
        // Bars sit at 0, 1, 2 and so on, so the axis ends at one less than their number: 23 for a
        // day, 28 for this month.
        EXPECT_EQ(form().qwtPlot->axisScaleDiv(QwtPlot::xBottom).upperBound(), double(c.buckets - 1));
        EXPECT_FALSE(form().m_pheatMapChart->isHidden());
        QTest::qWait(30);
        EXPECT_GT(countColour(form().qwtPlot->grab().toImage(), QColor(0, 155, 255), 2), 100);
    }
}

TEST_F(HeatMapSim, StartAfterEndIsRefusedOnlyForADailySpaceHeatMap)
{
    ASSERT_TRUE(start());
    check(0);
    struct Case {
        int reportType;
        int mapType;
        QTime start;
        QTime end;
        bool refused;
    };
    // mapType is the index in the type box, so 0 means space here. Equal times are allowed, and
    // the other rows change one condition each to show that the refusal needs both a daily report
    // and a space heat map.
    const Case cases[] = {
        {0, 0, QTime(8, 0), QTime(8, 0), false},
        {0, 0, QTime(9, 0), QTime(8, 0), true},
        {1, 0, QTime(9, 0), QTime(8, 0), false},
        {0, 1, QTime(9, 0), QTime(8, 0), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.reportType) + "/" + std::to_string(c.mapType));
        form().comboBox->setCurrentIndex(c.reportType);
        form().comboBox_2->setCurrentIndex(c.mapType);
        form().m_LineStartTime->setTime(c.start);
        form().m_LineEndTime->setTime(c.end);
        hideToast();
        clearRequests();
        if (c.refused) {
            QTest::mouseClick(form().m_SearchHeatMapBtn, Qt::LeftButton);
            EXPECT_EQ(toast(), languageText(473));
            // The pause gives a request sent by mistake time to reach the simulator's log before
            // the log is found empty.
            QTest::qWait(100);
            EXPECT_TRUE(bodies(kHeatGet).isEmpty());
        } else {
            ASSERT_TRUE(search());
            EXPECT_EQ(bodies(kHeatSet).size(), 1);
        }
    }
}

TEST_F(HeatMapSim, RefusalsAndBrokenRepliesEndTheWaitWithTheirText)
{
    ASSERT_TRUE(start());
    struct Case {
        const char *name;
        int channel;
        QJsonObject state;
        const char *modePath;
        QJsonObject mode;
        int text;
        bool statisticsAsked;
    };
    // The first three cases end at the configuration, the rest at the statistics. A null type
    // gives 1421, the text also used when the period has no data, whereas a channel absent from
    // the reply counts as a failure and gives 1456; replies that can't be read give 1385.
    const Case cases[] = {
        {"configuration refused", 0, {{"hms_failed", QJsonObject{{kHeatGet, "Busy"}}}}, nullptr, {}, 1456, false},
        {"no heat map configured", 1, {}, nullptr, {}, 1421, false},
        {"channel left out of the configuration", 0,
         {{"hms_channels", QJsonObject{{"CH99", QJsonObject{{"heat_map_type", 1}}}}}}, nullptr, {}, 1456,
         false},
        {"no data in that time", 0, {{"hms_error_code", "no_data_in_time"}}, nullptr, {}, 1421, true},
        {"search failed", 0, {{"hms_error_code", "disk_error"}}, nullptr, {}, 1456, true},
        // "failed" is a failure whatever reason comes with it.
        {"refused for another reason", 0, {{"hms_failed", QJsonObject{{kHeatSet, "Disk busy"}}}}, nullptr, {}, 1456,
         true},
        {"empty reply", 0, {{"hms_empty", QJsonArray{kHeatSet}}}, nullptr, {}, 1385, true},
        {"no JSON", 0, {}, kHeatSet, {{"mode", "nonjson"}}, 1385, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // What a case sets in the simulator stays there, so the failure settings and the channel
        // table are put back before the next case adds its own.
        setState({{"hms_failed", QJsonObject{}},
                  {"hms_error_code", ""},
                  {"hms_empty", QJsonArray{}},
                  {"hms_channels", QJsonObject{{key(0), QJsonObject{{"heat_map_type", 1}}},
                                               {key(1), QJsonObject{{"heat_map_type", QJsonValue()}}},
                                               {key(2), QJsonObject{{"heat_map_type", 0}}}}}});
        setState(c.state);
        setMode(kHeatSet, {{"mode", "auto"}});
        if (c.modePath)
            setMode(c.modePath, c.mode);
        // check() clicks the box, so it is skipped when the channel is already the marked one;
        // successive cases mostly use the same channel.
        if (page->currentChannel() != channel(c.channel))
            check(c.channel);
        hideToast();
        clearRequests();
        const int shown = busy.shown, hidden = busy.hidden;
        ASSERT_TRUE(search());
        // Exactly one more show and one more hide: a wait ended twice, or never, would upset the
        // count for whatever uses the indicator next.
        EXPECT_EQ(busy.shown, shown + 1);
        EXPECT_EQ(busy.hidden, hidden + 1);
        EXPECT_EQ(toast(), languageText(c.text));
        EXPECT_EQ(bodies(kHeatSet).size(), c.statisticsAsked ? 1 : 0);
        EXPECT_TRUE(form().m_pheatMapWidget->overlay().isNull());
    }
    // Other tabs' replies on the same device leave this wait alone.
    const int hidden = busy.hidden;
    // These signals use the page's own reply channel with other index numbers, so the page has to
    // tell them apart by the index.
    for (int index : {3, 4, 5, 6, 7})
        emit device->sendHttpObjSigConfig(index, QJsonObject(), 2);
    EXPECT_EQ(busy.hidden, hidden);
}

// The operator marks another channel while the counts are out: what comes
// is the channel asked's, and is charted as such.
TEST_F(HeatMapSim, CountsArrivingAfterAnotherChannelWasMarkedShowTheChannelAsked)
{
    ASSERT_TRUE(start());
    check(2);
    form().comboBox_2->setCurrentIndex(1);
    form().comboBox->setCurrentIndex(1);
    form().dateTimeEdit->setDate(QDate(2024, 3, 5));
    page->heatMapTimeChange(1);
    setState({{"hms_counts", QJsonArray{4, 1, 0, 8, 2, 6, 5}}});
    // The reply is held back for a second, which leaves time to mark another channel between the
    // request and its answer.
    setMode(kHeatSet, {{"mode", "auto"}, {"delay", 1.0}});
    clearRequests();
    const int hidden = busy.hidden;
    QTest::mouseClick(form().m_SearchHeatMapBtn, Qt::LeftButton);
    // Once this request is logged the configuration step is over and only the counts are
    // outstanding. search() can't be used here, because it returns only after the wait has ended.
    ASSERT_TRUE(waitUntil([&] { return !bodies(kHeatSet).isEmpty(); }, 10000));
    // The newly marked channel is configured for a space heat map, so treating the late reply as
    // its own would not give the chart expected below.
    check(0);
    ASSERT_TRUE(waitUntil([&] { return busy.hidden > hidden; }, 10000));
    EXPECT_EQ(page->bucketCounts(), (QVector<qint64>{4, 1, 0, 8, 2, 6, 5}));
    EXPECT_FALSE(form().m_pheatMapChart->isHidden());
    EXPECT_TRUE(toast().isEmpty()) << toast().toStdString();
    setMode(kHeatSet, {{"mode", "auto"}});
}

TEST_F(HeatMapSim, OneChannelAtATimeAndNoChannelAsksForOne)
{
    ASSERT_TRUE(start());
    QTest::mouseClick(form().m_SearchHeatMapBtn, Qt::LeftButton);
    EXPECT_EQ(toast(), languageText(605));
    check(0);
    check(2);
    EXPECT_EQ(channel(0)->checkState(YdCheckRole::HeatMap), 0);
    EXPECT_EQ(page->currentDevice(), device.get());
    // Clears the mark through the model instead of a click; the page has to notice this as well
    // and forget both channel and device.
    tree->setData(tree->indexOfItem(channel(2)), 0, YdCheckRole::HeatMap);
    EXPECT_EQ(page->currentChannel(), nullptr);
    EXPECT_EQ(page->currentDevice(), nullptr);
    hideToast();
    QTest::mouseClick(form().m_SearchHeatMapBtn, Qt::LeftButton);
    EXPECT_EQ(toast(), languageText(605));
    // A channel without the ability is refused before anything is sent.
    check(1);
    // The ability is taken away after the channel was marked, so the refusal has to come from a
    // check made when the search starts.
    device->paramWrap()->applyIntelligentAbilities(1, QJsonArray{});
    hideToast();
    clearRequests();
    QTest::mouseClick(form().m_SearchHeatMapBtn, Qt::LeftButton);
    EXPECT_EQ(toast(), languageText(1456));
    QTest::qWait(100);
    EXPECT_TRUE(bodies(kHeatGet).isEmpty());

    // A recorder that does not say it has heat maps: its configuration is
    // read, the statistics are not asked.
    check(0);
    device->m_supportHeatMap = false;
    device->m_devType = 3;
    hideToast();
    clearRequests();
    // Here search() fits, since the configuration is really asked for and the indicator is shown
    // and hidden; the refusal comes after that reply.
    ASSERT_TRUE(search());
    EXPECT_EQ(toast(), languageText(1456));
    EXPECT_EQ(bodies(kHeatGet).size(), 1);
    EXPECT_TRUE(bodies(kHeatSet).isEmpty());
}

} // namespace
