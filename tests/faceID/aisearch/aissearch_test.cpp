// The face and the human and vehicle searches of the search tab (its page
// rules alone are in aissearch_pages_test.cpp): the real tab driven by
// clicks against three simulated recorders, one over the SDK tunnel:
// counts, index, pictures page by page with the recorders' own JPEGs, no
// match, repeated answers, the search fields, and screenshots of the pages.
#include "aissite_support.h"
#include "date_text.h"

#include "aisearchstate.h"
#include "alarmgrpwidget.h"
#include "ydattributeswidget.h"
#include "ydclientsvgpushbtn.h"
#include "dialog_base.h"
#include "model_settings.h"
#include <QCalendar>
#include <QFileInfo>
#include "devevents.h"
#include "httpobj.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydfaceid_results.h"
#include "ydfaceimagewidget.h"
#include "ydlineedit.h"
#include "ydnetworkserial.h"
#include "ydsearchpicwidget.h"
#include "ydexportfacepicdlg.h"
#include "ydfacesearch.h"
#include "model_msghelper.h"
#include "widget_popup.h"
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include "ydfaceplaybackpopwidget.h"
#include "ydfaceplaybackwidget.h"
#include <QApplication>
#include <QTableWidget>
#include "widget_playback_fisheye.h"
#include <QTimer>

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

using namespace aistest;
using yd::test::waitUntil;

namespace {

QStringList ids(const QList<QJsonObject> &list)
{
    QStringList out;
    for (const QJsonObject &r : list)
        out << r.value("UUId").toString();
    return out;
}

// 50 faces on each of two cameras: 100 matches a day.
QJsonObject hundredFaces()
{
    return {{"day", kDay}, {"channels", QJsonArray{0, 1}}, {"count", 50}, {"groups", QJsonArray{1, 2}}};
}

class SearchSim : public SiteSim {
protected:
    void SetUp() override
    {
        SiteSim::SetUp();
        installFaceSearchFeatures();
    }
    QStringList shownIds() const
    {
        QStringList out;
        for (YdFaceImageWidget *t : grid()->tiles())
            out << grid()->recordOf(t).value("UUId").toString();
        return out;
    }
    QString buttonLabel(const DeviceIteminfo *d) const
    {
        YdFaceDevBtn *b = tab->buttonOf(d);
        QString out;
        if (b)
            for (QLabel *l : b->findChildren<QLabel *>())
                if (l->text().startsWith(d->m_name))
                    out = l->text();
        return out;
    }
    // Waits for a page of `n` tiles that differs from `before`.
    bool pageShown(int n, const QStringList &before = {})
    {
        return waitUntil([&] { return grid()->tiles().size() == n && shownIds() != before && hooks->busyHidden > 0; },
                         20000);
    }
};

} // namespace

TEST_F(SearchSim, AHundredMatchesPageAsFourPagesWithTheRecordersOwnPictures)
{
    startSite();
    setTunnel({{"ai_snapshots", hundredFaces()}});
    setState(sim1, {{"ai_snapshots", hundredFaces()}});
    setState(sim2, {{"ai_snapshots", QJsonObject{{"day", kDay}, {"channels", QJsonArray{0}}, {"count", 3}}}});
    openTab(true);
    tick({device.get(), web1(), web2()});
    ASSERT_EQ(buttonNames(*tab), (QStringList{"NVR-Tunnel", "NVR-Web-1", "NVR-Web-2"}));
    const YdFaceID::Form &f = tab->form();
    ASSERT_TRUE(f.m_pBtnSearch->isEnabled());
    click(f.m_pBtnSearch);
    EXPECT_GE(hooks->busyShown, 1);
    ASSERT_TRUE(pageShown(28)) << grid()->tiles().size();
    // The first page is the tunnel recorder's; each web recorder's count
    // comes with its own answer, in whatever order a loaded machine gives.
    const std::pair<DeviceIteminfo *, const char *> counts[] = {
        {device.get(), "NVR-Tunnel[100]"}, {web1(), "NVR-Web-1[100]"}, {web2(), "NVR-Web-2[3]"}};
    for (const auto &c : counts)
        EXPECT_TRUE(waitUntil([&] { return buttonLabel(c.first) == c.second; }, 10000))
            << buttonLabel(c.first).toStdString();
    EXPECT_EQ(f.m_pLabPage->text(), "/4");

    // Page by page from the tunnel recorder: 28/28/28/16, all 100 once.
    QSet<QString> seen;
    QStringList before;
    const QList<int> sizes{28, 28, 28, 16};
    for (int p = 0; p < sizes.size(); ++p) {
        if (p > 0) {
            hooks->busyHidden = 0;
            click(f.m_pBtnNext);
            ASSERT_TRUE(pageShown(sizes.at(p), before)) << "page " << p + 1 << " " << grid()->tiles().size();
        }
        EXPECT_EQ(f.m_pEditPage->text(), QString::number(p + 1));
        before = shownIds();
        QSet<QByteArray> pictures;
        qint64 previous = -1;
        for (YdFaceImageWidget *t : grid()->tiles()) {
            const QJsonObject r = grid()->recordOf(t);
            const QByteArray jpeg = QByteArray::fromBase64(r.value("FaceImage").toString().toLatin1());
            const QImage img = QImage::fromData(jpeg, "JPG");
            ASSERT_FALSE(img.isNull()) << r.value("UUId").toString().toStdString();
            EXPECT_EQ(img.size(), QSize(96, 128)) << "the recorder's own picture";
            pictures.insert(jpeg);
            const qint64 start = r.value("StartTime").toVariant().toLongLong();
            EXPECT_GE(start, previous) << "oldest first";
            previous = start;
            seen.insert(r.value("UUId").toString());
        }
        EXPECT_EQ(pictures.size(), sizes.at(p)) << "every face its own picture";
    }
    EXPECT_EQ(seen.size(), 100);
    EXPECT_FALSE(f.m_pBtnNext->isEnabled());
    grid()->grab().save(screenshotDir() + "/aisearch_face_results_last_page.png");
    // Over the tunnel a page is one request holding all its ids.
    QJsonArray asked;
    for (const QJsonValue &v : sim.command("sdk", "ai_state").value("asked").toArray())
        if (v.toObject().value("msgType").toString() == "AI_getSnapedFacesById")
            asked.append(v);
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked.at(0).toObject().value("data").toObject().value("UUIds").toArray().size(), 28);

    // Newest first: page 4 is cut from the other end, in falling time.
    click(f.m_pBtnFirst);
    ASSERT_TRUE(pageShown(28, before));
    before = shownIds();
    hooks->busyHidden = 0;
    f.m_pSortComboBox->setCurrentIndex(1);
    ASSERT_TRUE(pageShown(28, before));
    const QList<YdFaceImageWidget *> tiles = grid()->tiles();
    EXPECT_EQ(grid()->recordOf(tiles.first()).value("UUId").toString(), "S00099");
    EXPECT_EQ(grid()->recordOf(tiles.last()).value("UUId").toString(), "S00072");

    // The web recorder: one id per request, through its queue.
    before = shownIds();
    hooks->busyHidden = 0;
    tab->buttonOf(web1())->btnClicked();
    // Both recorders name their faces alike: the new page is the one
    // drawn after the switch.
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 28 && hooks->busyHidden > 0; }, 20000));
    EXPECT_EQ(tab->currentDevice(), web1());
    const QJsonArray webAsked = httpState(sim1).value("ai_snap_asked").toArray();
    ASSERT_EQ(webAsked.size(), 28);
    for (const QJsonValue &v : webAsked)
        EXPECT_EQ(v.toArray().size(), 1);
    EXPECT_EQ(httpState(sim2).value("ai_snap_asked").toArray().size(), 0) << "only the selected recorder is asked";
    tab->grab().save(screenshotDir() + "/aisearch_face_results.png");
}

TEST_F(SearchSim, TheSearchCarriesEachRecordersOwnChannelsGroupsAndAttributes)
{
    startSite();
    // 50 faces on the first camera, every second one in group 2.
    setState(sim1, {{"ai_snapshots", QJsonObject{{"day", kDay}, {"channels", QJsonArray{0}}, {"count", 50},
                                                 {"groups", QJsonArray{1, 2}}}}});
    openTab(true);
    tick({web1()}, 1);
    tick({web2()}, 2);
    const YdFaceID::Form &f = tab->form();
    // A man wearing glasses, ticked on the attributes button's pop-up.
    click(f.m_pBtnAttributes);
    YdAttributesWidget *attributes = tab->attributesWidget();
    ASSERT_TRUE(waitUntil([&] { return attributes->isVisible(); }, 5000)) << "the attributes pop-up opens";
    for (QCheckBox *box : {attributes->form().m_CheMale, attributes->form().m_CheExistGlasses}) {
        clickBox(box);
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    }
    QTest::keyClick(attributes, Qt::Key_Escape);
    ASSERT_FALSE(attributes->isVisible());
    click(f.m_pBtnSearch);
    // Both recorders are asked at once: wait for each one's search.
    ASSERT_TRUE(simUntil([&] { return !httpState(sim1).value("ai_tab_searches").toArray().isEmpty()
                                       && httpState(sim2).value("ai_tab_searches").toArray().size() == 1; }, 10000));
    const QJsonObject one = httpState(sim1).value("ai_tab_searches").toArray().first().toObject();
    const QJsonObject two = httpState(sim2).value("ai_tab_searches").toArray().first().toObject();
    EXPECT_EQ(one.value("Chn").toArray(), (QJsonArray{0}));
    EXPECT_EQ(two.value("Chn").toArray(), (QJsonArray{0, 1}));
    EXPECT_EQ(one.value("StartTime").toString(), kDay + " 00:00:00") << "the edits' wall time, not UTC";
    EXPECT_EQ(one.value("EndTime").toString(), kDay + " 23:59:59");
    EXPECT_FALSE(one.value("Gender").toArray().isEmpty());
    EXPECT_FALSE(one.value("GlassesType").toArray().isEmpty());
    EXPECT_TRUE(one.value("MouthMask").toArray().isEmpty());
    EXPECT_TRUE(one.value("AlarmGroup").toArray().isEmpty());
    ASSERT_TRUE(pageShown(28)) << "50 faces on the one ticked camera";
    EXPECT_EQ(buttonLabel(web1()), "NVR-Web-1[50]");

    // Choosing a face group searches again at once, with that group only;
    // the same choice again searches nothing.
    web1()->m_faceGroups.insert(1, QJsonObject{{"Id", 1}, {"Name", "Guests"}});
    web1()->m_faceGroups.insert(2, QJsonObject{{"Id", 2}, {"Name", "Staff"}});
    tab->filterGroupWidget()->setGroupList(web1()->m_faceGroups, false, 0, true, {2});
    emit tab->filterGroupWidget()->clickedGroup({});
    ASSERT_TRUE(simUntil([&] { return httpState(sim1).value("ai_tab_searches").toArray().size() == 2; }, 10000));
    EXPECT_EQ(httpState(sim1).value("ai_tab_searches").toArray().at(1).toObject().value("AlarmGroup").toArray(),
              (QJsonArray{2}));
    EXPECT_TRUE(waitUntil([&] { return buttonLabel(web1()) == "NVR-Web-1[25]"; }, 10000)) << buttonLabel(web1()).toStdString();
    emit tab->filterGroupWidget()->clickedGroup({});
    // Another group's search follows: the repeated choice's would be before.
    tab->filterGroupWidget()->setGroupList(web1()->m_faceGroups, false, 0, true, {1});
    emit tab->filterGroupWidget()->clickedGroup({});
    ASSERT_TRUE(simUntil([&] { return httpState(sim1).value("ai_tab_searches").toArray().size() >= 3; }, 10000));
    ASSERT_TRUE(allSettled());
    const QJsonArray searches = httpState(sim1).value("ai_tab_searches").toArray();
    EXPECT_EQ(searches.size(), 3) << "the same choice again searched";
    EXPECT_EQ(searches.last().toObject().value("AlarmGroup").toArray(), (QJsonArray{1}));
}

TEST_F(SearchSim, RefusedSearchesSendNothing)
{
    startSite();
    openTab(true);
    const YdFaceID::Form &f = tab->form();
    // Nothing ticked (the button is disabled then; the search refuses too).
    EXPECT_FALSE(f.m_pBtnSearch->isEnabled());
    YdFaceIDResults::of(tab.get())->OnSearchBtnClick();
    EXPECT_TRUE(hooks->toasted(YdFaceIDResults::kTextNoChannel));
    tick({web1()}, 1);
    f.m_pDateEnd->setDateTime(f.m_pDateStart->dateTime());
    click(f.m_pBtnSearch);
    EXPECT_TRUE(hooks->toasted(YdFaceIDResults::kTextStartNotEarlier));
    EXPECT_EQ(hooks->busyShown, 0);
    // A whole day's search follows: the refused ones' would be before it.
    f.m_pDateEnd->setDateTime(QDateTime(QDate::fromString(kDay, Qt::ISODate), QTime(23, 59, 59)));
    click(f.m_pBtnSearch);
    ASSERT_TRUE(simUntil([&] { return !httpState(sim1).value("ai_tab_searches").toArray().isEmpty(); }, 10000));
    ASSERT_TRUE(allSettled());
    EXPECT_EQ(httpState(sim1).value("ai_tab_searches").toArray().size(), 1) << "a refused search was sent";
}

TEST_F(SearchSim, NoMatchSaysNoResultAndARepeatedAnswerShowsOnce)
{
    startSite();
    // No faces that day on the first recorders; the second answers every
    // picture twice, and so does the tunnel.
    setState(sim1, {{"ai_snapshots", QJsonObject{{"day", "2026-12-01"}, {"channels", QJsonArray{0}}, {"count", 5}}}});
    setState(sim2, {{"ai_snapshots", hundredFaces()}, {"ai_snap_duplicate", true}});
    setTunnel({{"ai_snapshots", hundredFaces()}});
    sim.command("sdk", "ai_tunnel", {{"duplicate", QJsonArray{"AI_getSnapedFacesById"}}});
    openTab(true);
    tick({web1()});
    const YdFaceID::Form &f = tab->form();
    click(f.m_pBtnSearch);
    ASSERT_TRUE(waitUntil([&] { return hooks->toasted(YdFaceIDResults::kTextNoRecord); }, 10000));
    EXPECT_FALSE(hooks->toasted(1201)) << "an empty result is no failure";
    EXPECT_EQ(buttonLabel(web1()), "NVR-Web-1[0]");
    EXPECT_EQ(f.m_pLabPage->text(), "/1");
    EXPECT_FALSE(f.m_pBtnNext->isEnabled());
    EXPECT_GE(hooks->busyHidden, 1);
    EXPECT_TRUE(grid()->tiles().isEmpty());

    for (DeviceIteminfo *d : {web2(), device.get()}) {
        tab.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        hooks->busyHidden = 0;
        openTab(true);
        tick({d});
        click(tab->form().m_pBtnSearch);
        ASSERT_TRUE(pageShown(28)) << d->m_name.toStdString();
        // The repeated answers have come too.
        ASSERT_TRUE(allSettled());
        const QStringList shown = shownIds();
        EXPECT_EQ(shown.size(), 28) << d->m_name.toStdString();
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 28) << "each record once";
    }
}

TEST_F(SearchSim, PeopleAndVehiclesBySearchKindPageThroughTheirPictures)
{
    startSite();
    const QJsonObject objects{{"day", kDay}, {"channels", QJsonArray{0, 1}}, {"count", 30}, {"types", QJsonArray{3, 4, 8}}};
    setState(sim1, {{"ai_objects", objects}});
    setTunnel({{"ai_objects", objects}});
    openTab(false);
    const YdFaceID::Form &f = tab->form();
    tick({device.get(), web1()});
    ASSERT_EQ(buttonNames(*tab), (QStringList{"NVR-Tunnel", "NVR-Web-1"}));
    // No kind of object: nothing is asked.
    for (QCheckBox *b : {f.m_pChkHuman, f.m_pChkVehicle, f.m_pChkNoVehicle})
        b->setChecked(false);
    click(f.m_pBtnSearchHV);
    EXPECT_TRUE(hooks->toasted(YdFaceIDResults::kTextNoObjectKind));
    // People and motor vehicles by intrusion detection: types 3 and 4.
    f.m_pChkHuman->setChecked(true);
    f.m_pChkVehicle->setChecked(true);
    f.radioPID->setChecked(true);
    click(f.m_pBtnSearchHV);
    ASSERT_TRUE(simUntil([&] { return httpState(sim1).value("ai_object_searches").toArray().size() == 1; }, 10000));
    EXPECT_EQ(httpState(sim1).value("ai_object_searches").toArray().first().toObject().value("Type").toArray(),
              (QJsonArray{3, 4}));
    // 60 objects, two of every three kinds asked: 40 on the tunnel recorder.
    ASSERT_TRUE(pageShown(28)) << grid()->tiles().size();
    EXPECT_EQ(buttonLabel(device.get()), "NVR-Tunnel[40]");
    EXPECT_EQ(f.m_pLabPage->text(), "/2");
    for (YdFaceImageWidget *t : grid()->tiles()) {
        const QJsonObject r = grid()->recordOf(t);
        EXPECT_FALSE(QImage::fromData(QByteArray::fromBase64(r.value("ObjectImage").toString().toLatin1())).isNull());
        EXPECT_NE(r.value("Type").toInt(), 8);
    }
    const QStringList first = shownIds();
    hooks->busyHidden = 0;
    click(f.m_pBtnNext);
    ASSERT_TRUE(pageShown(12, first));
    tab->grab().save(screenshotDir() + "/aisearch_human_vehicle_results.png");
    // The web recorder's pages, one id per request.
    hooks->busyHidden = 0;
    tab->buttonOf(web1())->btnClicked();
    ASSERT_TRUE(pageShown(28, shownIds()));
    const QJsonArray asked = httpState(sim1).value("ai_object_asked").toArray();
    ASSERT_EQ(asked.size(), 28);
    EXPECT_EQ(asked.first().toArray().size(), 1);
}


TEST_F(SearchSim, AClickedResultShowsItsDetailsAndItsEventWindowInUtc)
{
    startSite();
    // Faces from 00:00:05: the first event window cannot start the day before.
    setState(sim1, {{"ai_snapshots", QJsonObject{{"day", kDay}, {"channels", QJsonArray{0, 1}}, {"count", 20},
                                                 {"start", "00:00:05"}}}});
    openTab(true);
    tick({web1()});
    const YdFaceID::Form &f = tab->form();
    click(f.m_pBtnSearch);
    ASSERT_TRUE(pageShown(28));
    YdFaceIDResults *results = YdFaceIDResults::of(tab.get());
    // The pane shows the record's own time (as its tile does); the event
    // video starts 10 s early, within the day.
    struct Case {
        int tile;
        QString time, windowStart;
    } cases[] = {{0, kDay + " 00:00:05", kDay + " 00:00:00"},
                 {2, kDay + " 00:01:05", kDay + " 00:00:55"},
                 {27, kDay + " 00:13:05", kDay + " 00:12:55"}};
    EXPECT_FALSE(f.m_pInfoStacked->isVisible()) << "no detail pane before a click";
    EXPECT_FALSE(f.m_pVideo->isVisible());
    for (const Case &c : cases) {
        YdFaceImageWidget *t = grid()->tiles().at(c.tile);
        const QJsonObject r = grid()->recordOf(t);
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(t->width() / 2, t->height() / 3));
        ASSERT_EQ(results->currentRecord().value("UUId"), r.value("UUId")) << c.tile;
        EXPECT_TRUE(f.m_pInfoStacked->isVisible() && f.m_pVideo->isVisible()) << "the clicked result's panes show";
        EXPECT_EQ(f.m_pEditStartEx->text(), c.time) << "the record's time as UTC wall time";
        EXPECT_EQ(formatDateTime(results->eventStart(), "yyyy-MM-dd hh:mm:ss"), c.windowStart);
        EXPECT_EQ(f.m_pVideo->rangeBegin(), results->eventStart().addSecs(-5)) << "the pane plays from the window";
        EXPECT_EQ(results->eventStart().timeSpec(), Qt::UTC);
        const int chn = r.value("Chn").toInt() + 1;
        EXPECT_EQ(f.m_pEditChEx->text(), QString("NVR-Web-1 CH%1(CH%1)").arg(chn));
        EXPECT_EQ(f.m_pEditDevNameEx->text(), "NVR-Web-1");
        EXPECT_TRUE(f.m_pEditSimi->text().endsWith('%'));
    }
    // A Persian interface writes the window start in its calendar.
    Model_Settings *record = Model_Settings::instance();
    ASSERT_NE(record, nullptr);
    Model_Settings::qsettings()->setValue(record->customizeLanguageCurrent.key, kPersianLanguage);
    YdFaceImageWidget *first = grid()->tiles().first();
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, first->height() / 3));
    const QString persianDay = textLocale().toString(QDate::fromString(kDay, Qt::ISODate), QStringLiteral("yyyy-MM-dd"),
                                                     QCalendar(QCalendar::System::Jalali));
    ASSERT_TRUE(persianDay.startsWith("14")) << persianDay.toStdString();
    EXPECT_EQ(f.m_pEditStartEx->text(), persianDay + " 00:00:05");
    Model_Settings::qsettings()->remove(record->customizeLanguageCurrent.key);
    // The details dialog of the clicked face.
    DialogLog log;
    log.shotName = "aisearch_face_details_dialog.png";
    emit grid()->FaceIdShowInfoSig(results->currentRecord().value("UUId").toVariant());
    EXPECT_EQ(log.titles, QStringList{languageText(920)});
    EXPECT_TRUE(QFileInfo(screenshotDir() + "/aisearch_face_details_dialog.png").size() > 0);
}

TEST_F(SearchSim, SelectAllSpansEveryPageAndExportCarriesEveryId)
{
    startSite();
    setState(sim1, {{"ai_snapshots", hundredFaces()}});
    openTab(true);
    tick({web1()});
    const YdFaceID::Form &f = tab->form();
    DialogLog log;
    // Nothing checked: nothing to export or download.
    click(f.m_pBtnSearch);
    ASSERT_TRUE(pageShown(28));
    click(f.m_pBtnBackup);
    click(f.m_pBtnRecordBackup);
    EXPECT_TRUE(hooks->toasted(1122));
    EXPECT_EQ(log.exports + log.downloads, 0);

    // A check by hand stays on its page: the download takes that record.
    click(grid()->tiles().at(3)->checkBox());
    click(f.m_pBtnRecordBackup);
    ASSERT_EQ(log.downloads, 1);
    EXPECT_EQ(log.downloadDevice, web1());
    ASSERT_EQ(log.downloadRecords.size(), 1);
    EXPECT_EQ(log.downloadRecords.first().value("UUId"), grid()->recordOf(grid()->tiles().at(3)).value("UUId"));
    EXPECT_EQ(f.m_pChkAllEx->checkState(), Qt::PartiallyChecked);

    click(f.m_pChkAllEx);
    ASSERT_EQ(f.m_pChkAllEx->checkState(), Qt::Checked);
    QStringList before = shownIds();
    hooks->busyHidden = 0;
    click(f.m_pBtnNext);
    ASSERT_TRUE(pageShown(28, before));
    for (YdFaceImageWidget *t : grid()->tiles())
        EXPECT_TRUE(t->checkBox()->isChecked()) << "page 2 comes checked";
    click(f.m_pBtnBackup);
    ASSERT_EQ(log.exports, 1);
    QSet<QString> exported;
    for (const QVariant &v : log.exportIds)
        exported.insert(v.toString());
    EXPECT_EQ(exported.size(), 100) << "all results, not the page on show";
    EXPECT_TRUE(exported.contains("S00000") && exported.contains("S00099"));
    EXPECT_EQ(log.exportKind, 0);
    // The recording download takes the same selection, each event with its
    // own times and camera.
    const auto downloadedIds = [&] {
        QSet<QString> out;
        for (const QJsonObject &r : log.downloadRecords) {
            EXPECT_TRUE(r.contains("StartTime") && r.contains("EndTime") && r.contains("Chn"));
            EXPECT_EQ(r.value("EndTime").toInt() - r.value("StartTime").toInt(), 3);
            out.insert(r.value("UUId").toString());
        }
        return out;
    };
    click(f.m_pBtnRecordBackup);
    ASSERT_EQ(log.downloads, 2);
    EXPECT_EQ(log.downloadDevice, web1());
    EXPECT_EQ(log.downloadRecords.size(), 100);
    EXPECT_EQ(downloadedIds(), exported);

    // One tile unchecked on page 2: the box goes partial, and the tile
    // comes back unchecked.
    const QString dropped = grid()->recordOf(grid()->tiles().at(5)).value("UUId").toString();
    click(grid()->tiles().at(5)->checkBox());
    EXPECT_EQ(f.m_pChkAllEx->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(tab->checkedPicIds().size(), 99);
    click(f.m_pBtnRecordBackup);
    ASSERT_EQ(log.downloads, 3);
    exported.remove(dropped);
    EXPECT_EQ(downloadedIds(), exported) << "all but the one unchecked";
    before = shownIds();
    hooks->busyHidden = 0;
    click(f.m_pBtnPrev);
    ASSERT_TRUE(pageShown(28, before));
    before = shownIds();
    hooks->busyHidden = 0;
    click(f.m_pBtnNext);
    ASSERT_TRUE(pageShown(28, before));
    for (YdFaceImageWidget *t : grid()->tiles())
        EXPECT_EQ(t->checkBox()->isChecked(), grid()->recordOf(t).value("UUId").toString() != dropped);

    // An offline recorder downloads nothing.
    web1()->m_connStatus = 0;
    click(f.m_pBtnRecordBackup);
    EXPECT_TRUE(hooks->toasted(1720));
    EXPECT_EQ(log.downloads, 3);

    // Closing the recorder's button forgets its results: ticked again, it
    // has none to page until it is searched.
    ASSERT_TRUE(YdFaceIDResults::of(tab.get())->faceStates().contains(web1()));
    emit tab->buttonOf(web1())->closeTabReq();
    EXPECT_FALSE(YdFaceIDResults::of(tab.get())->faceStates().contains(web1()));
    tick({web1()}, 1);
    ASSERT_NE(tab->buttonOf(web1()), nullptr);
    EXPECT_EQ(YdFaceIDFeatures::get().pagedResultCount(tab.get(), web1()), 0);
}

TEST_F(SearchSim, AClickedObjectShowsItsKindSnapIdAndScene)
{
    startSite();
    setState(sim1, {{"ai_objects", QJsonObject{{"day", kDay}, {"channels", QJsonArray{1}}, {"count", 4},
                                               {"types", QJsonArray{1, 2}}}}});
    openTab(false);
    tick({web1()});
    const YdFaceID::Form &f = tab->form();
    click(f.m_pBtnSearchHV);
    ASSERT_TRUE(pageShown(4));
    for (YdFaceImageWidget *t : grid()->tiles()) {
        const QJsonObject r = grid()->recordOf(t);
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(t->width() / 2, t->height() / 3));
        EXPECT_EQ(f.m_pEditType->text(), languageText(r.value("Type").toInt() == 1 ? 1491 : 917));
        EXPECT_EQ(f.m_pEditID->text(), QString::number(r.value("SnapId").toVariant().toLongLong()));
        EXPECT_EQ(f.m_pEditCh->text(), "CH2");
        EXPECT_EQ(f.m_pEditDevName->text(), "NVR-Web-1");
    }
    EXPECT_EQ(YdFaceIDResults::objectTypeName(12), " ");
    tab->grab().save(screenshotDir() + "/aisearch_human_vehicle_details.png");
}

// The operator switches recorders while the pictures of the page left are
// still on their way: the late answer neither counts for the new page nor
// shows on it.
TEST_F(SearchSim, ALatePageOfTheRecorderLeftNeitherCountsNorShowsOnTheNewOne)
{
    startSite();
    setTunnel({{"ai_snapshots", hundredFaces()}});
    setState(sim1, {{"ai_snapshots", hundredFaces()}});
    openTab(true);
    tick({device.get(), web1()});
    const YdFaceID::Form &f = tab->form();
    click(f.m_pBtnSearch);
    ASSERT_TRUE(pageShown(28));
    ASSERT_EQ(tab->currentDevice(), device.get());
    // The tunnel answers page 2 late; the web recorder answers slowly.
    sim.command("sdk", "ai_tunnel", {{"delay", QJsonObject{{"AI_getSnapedFacesById", 1.5}}}});
    sim1.command("http_api", "mode", {{"path", "/API/AI/SnapedFaces/GetById"}, {"mode", "auto"}, {"delay", 0.15}});
    click(f.m_pBtnNext);
    hooks->busyHidden = 0;
    tab->buttonOf(web1())->btnClicked();
    ASSERT_EQ(tab->currentDevice(), web1());
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 28 && hooks->busyHidden > 0; }, 20000))
        << grid()->tiles().size();
    // The late page and the slow answers have come.
    ASSERT_TRUE(allSettled());
    EXPECT_EQ(grid()->tiles().size(), 28);
    const QStringList shown = shownIds();
    EXPECT_EQ(shown.first(), "S00000") << "the web recorder's first page";
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 28);
}

// The operator searches on the face tab and goes to the human and vehicle
// tab before the recorder answers (its search, or a page of pictures): back
// on the face tab, the results are there, not lost with the tab hidden.
TEST_F(SearchSim, ASearchAnsweredWhileTheOtherTabIsShownShowsItsResultsOnReturn)
{
    startSite();
    setState(sim1, {{"ai_snapshots", hundredFaces()}});
    // The pictures of a page come one request each, one after the other.
    const std::pair<const char *, double> slowOnes[] = {{"/API/AI/SnapedFaces/Search", 1.0},
                                                        {"/API/AI/SnapedFaces/GetById", 0.1}};
    for (const auto &[slow, delay] : slowOnes) {
        SCOPED_TRACE(slow);
        ydFaceSearch page;
        page.resize(1500, 950);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        YdFaceID *face = page.faceTab();
        const YdFaceID::Form &f = face->form();
        f.m_pDateStart->setDateTime(QDateTime(QDate::fromString(kDay, Qt::ISODate), QTime(0, 0, 0)));
        f.m_pDateEnd->setDateTime(QDateTime(QDate::fromString(kDay, Qt::ISODate), QTime(23, 59, 59)));
        QList<ydChannelData *> ch;
        tree->channelsOfDevice(quint64(web1()->m_id), ch, -1, 2);
        ASSERT_GE(ch.size(), 2);
        for (int i = 0; i < 2; ++i)
            clickCheck(*face, tree.get(), ch.at(i));
        auto *faceGrid = qobject_cast<YdSearchPicWidget *>(f.m_pSearchPic);
        ASSERT_TRUE(faceGrid);
        sim1.command("http_api", "mode", {{"path", slow}, {"mode", "auto"}, {"delay", delay}});
        click(f.m_pBtnSearch);
        const QString path = QString::fromLatin1(slow);
        auto asked = [&] {
            for (const QJsonValue &v : sim1.command("http_api", "requests").value("requests").toArray())
                if (v.toObject().value("path").toString() == path)
                    return true;
            return false;
        };
        ASSERT_TRUE(waitUntil(asked, 10000));
        QTest::mouseClick(page.form().m_pBtnHumanVehicle, Qt::LeftButton);
        ASSERT_TRUE(allSettled());
        waitUntil([] { return false; }, 300);
        EXPECT_TRUE(faceGrid->tiles().isEmpty()) << "nothing shows on the hidden tab";
        QTest::mouseClick(page.form().m_pBtnFace, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return faceGrid->tiles().size() == 28; }, 20000)) << faceGrid->tiles().size();
        EXPECT_EQ(f.m_pLabPage->text(), "/4");
        sim1.command("http_api", "mode", {{"path", slow}, {"mode", "auto"}});
    }
}

// Unticking one recorder keeps the results of the recorders still ticked:
// the one on screen pages on, and its selection spans its pages.
TEST_F(SearchSim, UntickingOneRecorderKeepsTheOthersResults)
{
    startSite();
    setTunnel({{"ai_snapshots", hundredFaces()}});
    setState(sim1, {{"ai_snapshots", hundredFaces()}});
    openTab(true);
    tick({device.get(), web1()});
    const YdFaceID::Form &f = tab->form();
    click(f.m_pBtnSearch);
    ASSERT_TRUE(pageShown(28));
    ASSERT_EQ(tab->currentDevice(), device.get());
    YdFaceIDResults *results = YdFaceIDResults::of(tab.get());
    ASSERT_TRUE(waitUntil([&] { return results->faceStates().contains(web1()); }, 20000));
    tick({web1()});
    EXPECT_EQ(buttonNames(*tab), QStringList{"NVR-Tunnel"});
    EXPECT_TRUE(results->faceStates().contains(device.get())) << "the kept recorder's results stay";
    EXPECT_FALSE(results->faceStates().contains(web1())) << "the unticked one's go";
    EXPECT_EQ(f.m_pLabPage->text(), "/4");
    const QStringList page1 = shownIds();
    hooks->busyHidden = 0;
    click(f.m_pBtnNext);
    ASSERT_TRUE(pageShown(28, page1)) << grid()->tiles().size();
    EXPECT_EQ(f.m_pEditPage->text(), "2");
}

// The operator pages on while the first page's pictures are still on their
// way: what the recorder still answers for the first page neither counts
// for the second nor shows on it, the second page comes whole, and once
// everything is answered the tab awaits nothing more.
TEST_F(SearchSim, PagingWhileAPageLoadsShowsTheNextPageWhole)
{
    startSite();
    const QJsonObject objects{{"day", kDay}, {"channels", QJsonArray{0, 1}}, {"count", 30}, {"types", QJsonArray{3, 4}}};
    setTunnel({{"ai_snapshots", hundredFaces()}, {"ai_objects", objects}});
    setState(sim1, {{"ai_snapshots", hundredFaces()}, {"ai_objects", objects}});
    struct Case {
        bool face;
        bool tunnel;
    };
    const Case cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.face ? "faces" : "objects") + (c.tunnel ? " over the tunnel" : " on the web"));
        DeviceIteminfo *dev = c.tunnel ? device.get() : web1();
        const char *msgType = c.face ? "AI_getSnapedFacesById" : "AI_getSnapedObjectsById";
        const char *path = c.face ? "/API/AI/SnapedFaces/GetById" : "/API/AI/SnapedObjects/GetById";
        const QString msgId = c.face ? "FaceID_getSnapedFacesById_ZEZ" : "FaceID_GetSnapedObjectsById_ZEZ";
        tab.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        openTab(c.face);
        tick({dev});
        const YdFaceID::Form &f = tab->form();
        if (!c.face) {
            // People and motor vehicles by intrusion detection: the recorders' kinds.
            f.m_pChkHuman->setChecked(true);
            f.m_pChkVehicle->setChecked(true);
            f.m_pChkNoVehicle->setChecked(false);
            f.radioPID->setChecked(true);
        }
        // The first page's pictures are held back until the operator has paged
        // on.
        if (c.tunnel)
            sim.command("sdk", "ai_tunnel", {{"hold", QJsonObject{{msgType, "paged"}}}});
        else
            sim1.command("http_api", "mode", {{"path", path}, {"mode", "auto"}, {"gate", "paged"}});
        hooks->busyHidden = 0;
        click(c.face ? f.m_pBtnSearch : f.m_pBtnSearchHV);
        // The pager stands once the index came; the first page's pictures
        // have not.
        YdFaceIDResults *results = YdFaceIDResults::of(tab.get());
        const auto indexed = [&] {
            return c.face ? !results->faceStates().value(dev).indexRecords.isEmpty()
                          : !results->objectStates().value(dev).indexRecords.isEmpty();
        };
        ASSERT_TRUE(waitUntil([&] { return indexed() && f.m_pBtnNext->isEnabled(); }, 20000));
        ASSERT_TRUE(grid()->tiles().isEmpty());
        click(f.m_pBtnNext);
        if (c.tunnel)
            sim.command("sdk", "open_gate", {{"gate", "paged"}});
        else
            sim1.command("http_api", "open_gate", {{"gate", "paged"}});
        const QList<QJsonObject> index = c.face ? results->faceStates().value(dev).indexRecords
                                                : results->objectStates().value(dev).indexRecords;
        const QStringList want = ids(cutResultPage(index, YdFaceID::kPageSize, 0));
        ASSERT_EQ(want.size(), 28);
        const QSet<QString> wantSet(want.begin(), want.end());
        EXPECT_TRUE(waitUntil([&] {
            const QStringList shown = shownIds();
            return QSet<QString>(shown.begin(), shown.end()) == wantSet && shown.size() == 28;
        }, 20000)) << grid()->tiles().size() << " tiles";
        EXPECT_EQ(f.m_pEditPage->text(), "2");
        // Whatever was still on its way has come by now.
        EXPECT_TRUE(waitUntil([&] { return tab->awaitedReplies(dev, msgId) == 0; }, 5000))
            << tab->awaitedReplies(dev, msgId) << " replies still awaited";
        ASSERT_TRUE(allSettled());
        EXPECT_EQ(shownIds().size(), 28);
        sim.command("sdk", "ai_tunnel", {{"hold", QJsonObject()}});
        sim1.command("http_api", "mode", {{"path", path}, {"mode", "auto"}});
    }
}

// A web recorder that fails a step of the search, or some of a page's
// pictures: the failure is told, the busy indicator comes down, nothing
// else is shown, and of a page whose pictures failed in part the pictures
// that did arrive are drawn.
TEST_F(SearchSim, ARecorderFailingAStepTellsItAndDrawsWhatArrived)
{
    startSite();
    const QJsonObject objects{{"day", kDay}, {"channels", QJsonArray{0, 1}}, {"count", 30}, {"types", QJsonArray{3, 4}}};
    setState(sim1, {{"ai_snapshots", hundredFaces()}, {"ai_objects", objects}});
    Model_MsgHelper toasts;
    Model_MsgHelper::setInstance(&toasts);
    struct Reset {
        ~Reset() { Model_MsgHelper::setInstance(nullptr); }
    } reset;
    struct Case {
        const char *what;
        bool face;
        const char *step;  // "Search", "GetByIndex" or "GetById"
        const char *msgId; // that step's, for a refusal; none: no JSON
        int failAfter;     // picture requests answered before the recorder fails
    };
    const Case cases[] = {
        {"face search refused", true, "Search", "FaceID_searchSnapedFaces_ZEZ", 0},
        {"face index unreadable", true, "GetByIndex", nullptr, 0},
        {"face pictures refused", true, "GetById", "FaceID_getSnapedFacesById_ZEZ", 0},
        {"face pictures refused after some", true, "GetById", "FaceID_getSnapedFacesById_ZEZ", 5},
        {"face pictures unreadable after some", true, "GetById", nullptr, 5},
        {"object search unreadable", false, "Search", nullptr, 0},
        {"object index refused", false, "GetByIndex", "FaceID_GetSnapedObjects_ZEZ", 0},
        {"object pictures unreadable", false, "GetById", nullptr, 0},
        {"object pictures refused after some", false, "GetById", "FaceID_GetSnapedObjectsById_ZEZ", 5},
    };
    bool busy = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString base = c.face ? "/API/AI/SnapedFaces/" : "/API/AI/SnapedObjects/";
        const QString path = base + c.step;
        const QString byId = base + "GetById";
        for (const char *step : {"Search", "GetByIndex", "GetById"})
            sim1.command("http_api", "mode", {{"path", base + step}, {"mode", "auto"}});
        sim1.command("http_api", "clear");
        tab.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (toasts.popup())
            toasts.popup()->hide();
        openTab(c.face);
        AiSearchHooks &h = AiSearchHooks::get();
        h.showBusy = [&](QWidget *, int) { busy = true; ++hooks->busyShown; };
        h.hideBusy = [&] { busy = false; ++hooks->busyHidden; };
        tick({web1()});
        const YdFaceID::Form &f = tab->form();
        if (!c.face) {
            f.m_pChkHuman->setChecked(true);
            f.m_pChkVehicle->setChecked(true);
            f.m_pChkNoVehicle->setChecked(false);
            f.radioPID->setChecked(true);
        }
        // The recorder refuses in its own words, or answers no JSON.
        QJsonObject failing{{"mode", "nonjson"}};
        if (c.msgId)
            failing = QJsonObject{{"mode", "reply"},
                                  {"body", QJsonObject{{"result", "failed"},
                                                       {"data", QJsonObject{{"MsgId", c.msgId}, {"Result", -1}}}}}};
        if (c.failAfter == 0) {
            QJsonObject m = failing;
            m["path"] = path;
            sim1.command("http_api", "mode", m);
        } else {
            sim1.command("http_api", "mode", {{"path", byId}, {"mode", "auto"}, {"delay", 0.2}});
        }
        hooks->busyHidden = 0;
        click(c.face ? f.m_pBtnSearch : f.m_pBtnSearchHV);
        QSet<QString> asked;
        if (c.failAfter > 0) {
            // The recorder fails once it has answered some of the page.
            const auto pictureRequests = [&] {
                int n = 0;
                for (const QJsonValue &v : sim1.command("http_api", "requests").value("requests").toArray())
                    n += v.toObject().value("path").toString() == byId;
                return n;
            };
            ASSERT_TRUE(simUntil([&] { return pictureRequests() >= c.failAfter; }, 20000));
            QJsonObject m = failing;
            m["path"] = byId;
            sim1.command("http_api", "mode", m);
            YdFaceIDResults *results = YdFaceIDResults::of(tab.get());
            const QList<QJsonObject> index = c.face ? results->faceStates().value(web1()).indexRecords
                                                    : results->objectStates().value(web1()).indexRecords;
            for (const QString &id : ids(cutResultPage(index, 0, 0)))
                asked.insert(id);
        }
        const QString failed = languageText(FaceOperateObj::kTextRequestFailed);
        ASSERT_TRUE(waitUntil([&] {
            return toasts.popup() && toasts.popup()->isVisible() && toasts.popup()->messageText() == failed;
        }, 20000)) << "the failure is told: "
                   << (toasts.popup() ? toasts.popup()->messageText().toStdString() : std::string("no toast"));
        EXPECT_TRUE(waitUntil([&] { return hooks->busyHidden > 0 && !busy; }, 20000)) << "the busy indicator is down";
        // What else the recorder still answers comes before the page ends.
        EXPECT_TRUE(waitUntil([&] { return tab->faceRequestCount() == 0 && tab->objectRequestCount() == 0; }, 20000));
        ASSERT_TRUE(allSettled());
        EXPECT_FALSE(busy);
        const QStringList shown = shownIds();
        if (c.failAfter == 0) {
            EXPECT_TRUE(shown.isEmpty()) << shown.size() << " tiles";
        } else {
            EXPECT_GE(shown.size(), c.failAfter - 1) << "the pictures that arrived are drawn";
            EXPECT_LT(shown.size(), 28);
            for (const QString &id : shown)
                EXPECT_TRUE(asked.contains(id)) << id.toStdString();
        }
    }
    for (const char *step : {"Search", "GetByIndex", "GetById"})
        for (const char *base : {"/API/AI/SnapedFaces/", "/API/AI/SnapedObjects/"})
            sim1.command("http_api", "mode", {{"path", QString(base) + step}, {"mode", "auto"}});
}

// The operator unticks the recorder whose page is loading: its pictures,
// still coming, land nowhere, the recorder left on screen shows its own
// page, and nothing of the unticked one stays awaited.
TEST_F(SearchSim, PicturesOfAnUntickedRecorderLandNowhere)
{
    startSite();
    setTunnel({{"ai_snapshots", hundredFaces()}});
    setState(sim1, {{"ai_snapshots", QJsonObject{{"day", kDay}, {"channels", QJsonArray{0, 1}}, {"count", 20}}}});
    openTab(true);
    tick({device.get(), web1()});
    const YdFaceID::Form &f = tab->form();
    click(f.m_pBtnSearch);
    ASSERT_TRUE(pageShown(28));
    const QStringList tunnelPage = shownIds();
    hooks->busyHidden = 0;
    tab->buttonOf(web1())->btnClicked();
    // Both recorders name their faces alike: the page is the one drawn
    // after the switch.
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 28 && hooks->busyHidden > 0; }, 20000));
    // The web recorder's second page answers slowly; the operator unticks it.
    sim1.command("http_api", "mode", {{"path", "/API/AI/SnapedFaces/GetById"}, {"mode", "auto"}, {"delay", 0.1}});
    click(f.m_pBtnNext);
    // Its second page is on its way (page one took 28 requests).
    ASSERT_TRUE(simUntil([&] { return httpState(sim1).value("ai_snap_asked").toArray().size() > 28; }, 5000));
    tick({web1()});
    ASSERT_EQ(buttonNames(*tab), QStringList{"NVR-Tunnel"});
    ASSERT_EQ(tab->currentDevice(), device.get());
    ASSERT_TRUE(waitUntil([&] { return shownIds() == tunnelPage; }, 20000)) << grid()->tiles().size();
    // The web recorder's answers (its second page: 12) have come.
    ASSERT_TRUE(allSettled());
    EXPECT_EQ(shownIds(), tunnelPage) << "the tunnel recorder's first page, alone";
    EXPECT_EQ(f.m_pLabPage->text(), "/4");
    EXPECT_EQ(tab->awaitedReplies(web1(), "FaceID_getSnapedFacesById_ZEZ"), 0);
    sim1.command("http_api", "mode", {{"path", "/API/AI/SnapedFaces/GetById"}, {"mode", "auto"}});
}

TEST(ResultPageRules, TheLargeEventViewPlaysTenSecondsAtLeastAndSearchesTenMinutesAroundWithinTheDay)
{
    const QDate day(2026, 12, 19);
    const auto at = [&](const char *t) { return QDateTime(day, parseTime(t, "hh:mm:ss.zzz"), Qt::UTC); };
    struct Case {
        const char *begin, *end, *wantBegin, *wantEnd, *wantFrom, *wantTo;
    } cases[] = {
        {"12:00:00.000", "12:00:00.000", "11:59:55.000", "12:00:05.000", "11:49:55.000", "12:10:05.000"},
        {"12:00:00.000", "12:00:03.000", "11:59:56.000", "12:00:07.000", "11:49:56.000", "12:10:07.000"},
        {"12:00:00.000", "12:00:30.000", "12:00:00.000", "12:00:30.000", "11:50:00.000", "12:10:30.000"},
        {"00:05:00.000", "00:05:20.000", "00:05:00.000", "00:05:20.000", "00:00:00.000", "00:15:20.000"},
        {"23:55:00.000", "23:55:20.000", "23:55:00.000", "23:55:20.000", "23:45:00.000", "23:59:59.000"},
        {"10:00:00.400", "10:00:20.900", "10:00:00.000", "10:00:20.000", "09:50:00.000", "10:10:20.000"},
    };
    for (const Case &c : cases) {
        QDateTime begin = at(c.begin), end = at(c.end), from, to;
        eventViewWindows(begin, end, from, to);
        EXPECT_EQ(begin, at(c.wantBegin)) << c.begin;
        EXPECT_EQ(end, at(c.wantEnd)) << c.begin;
        EXPECT_EQ(from, at(c.wantFrom)) << c.begin;
        EXPECT_EQ(to, at(c.wantTo)) << c.begin;
    }
}

namespace {
// A recorder's wall-clock time (carried as UTC) read as the computer's.
QDateTime asComputersClock(const QDateTime &deviceTime)
{
    return QDateTime(deviceTime.date(), deviceTime.time(), Qt::LocalTime);
}
} // namespace

TEST_F(SearchSim, TheLargeViewOfAClickedResultSearchesItsWindowAndOpensOnlyWithRecordings)
{
    // The test reports the searches itself; the recorder stays silent so
    // that its own report cannot overtake the test's.
    startSite({{"search_silent_channels", QJsonArray{0, 1}}});
    setTunnel({{"ai_snapshots", QJsonObject{{"day", kDay}, {"channels", QJsonArray{0}}, {"count", 3}}}});
    openTab(true);
    tick({device.get()}, 1);
    click(tab->form().m_pBtnSearch);
    ASSERT_TRUE(pageShown(3));
    YdFaceImageWidget *t = grid()->tiles().first();
    QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(t->width() / 2, t->height() / 3));
    YdFaceIDResults *results = YdFaceIDResults::of(tab.get());
    // The face lasts 3 s from 08:00:00: 10 s early, so the window is long enough.
    const QDateTime begin = results->eventStart();
    emit grid()->FaceIdShowPlaybackSig(results->currentRecord().value("UUId").toVariant());
    QPointer<Widget_Playback_Fisheye> player = tab->findChild<Widget_Playback_Fisheye *>("eventViewPlayer");
    ASSERT_FALSE(player.isNull());
    // The event's times are the recorder's clock; the player reads record
    // times as the computer's, so it is given that same wall-clock time.
    EXPECT_EQ(player->searchWindowBegin(), asComputersClock(begin.addSecs(-600)));
    EXPECT_FALSE(player->isVisible()) << "hidden until recordings are found";
    // No recording: the player goes without a dialog.
    emit player->getRecSuccess(false);
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return tab->findChild<Widget_Playback_Fisheye *>("eventViewPlayer") == nullptr;
    }, 5000));
    EXPECT_TRUE(fullScreenDialog.isNull());

    // Recordings found: one dialog over the tab until it is closed.
    emit grid()->FaceIdShowPlaybackSig(results->currentRecord().value("UUId").toVariant());
    QPointer<Widget_Playback_Fisheye> second = tab->findChild<Widget_Playback_Fisheye *>("eventViewPlayer");
    ASSERT_FALSE(second.isNull()) << "a search that starts keeps its hidden player";
    bool opened = false;
    QTimer::singleShot(300, [&] {
        opened = !fullScreenDialog.isNull() && fullScreenDialog->isVisible();
        if (fullScreenDialog)
            fullScreenDialog->grab().save(screenshotDir() + "/aisearch_event_large_view.png");
        if (auto *d = qobject_cast<QDialog *>(fullScreenDialog.data()))
            d->reject();
    });
    emit second->getRecSuccess(true);
    EXPECT_TRUE(waitUntil([&] { return opened && fullScreenDialog.isNull(); }, 5000));
}

// One edition shows the event in a pop-up that plays the event widened by
// the seconds chosen before and after it.
TEST_F(SearchSim, ThePopupPlaysTheEventWidenedByTheChosenSeconds)
{
    // The recorder never answers the pop-up's record searches: the test
    // reports them itself, and a real "nothing found" cannot overtake that
    // report and take the pop-up away.
    startSite({{"search_silent_channels", QJsonArray{0, 1}}});
    setTunnel({{"ai_snapshots", QJsonObject{{"day", kDay}, {"channels", QJsonArray{0}}, {"count", 3}}}});
    openTab(true);
    AiSearchSwitches::get().customerReducedAi = true;
    tick({device.get()}, 1);
    click(tab->form().m_pBtnSearch);
    ASSERT_TRUE(pageShown(3));
    YdFaceImageWidget *t = grid()->tiles().at(1);
    QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(t->width() / 2, t->height() / 3));
    YdFaceIDResults *results = YdFaceIDResults::of(tab.get());
    const QDateTime begin = results->eventStart(), end = results->eventEnd();
    emit grid()->FaceIdShowPlaybackSig(results->currentRecord().value("UUId").toVariant());
    QPointer<YdFacePlaybackPopWidget> popup;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<YdFacePlaybackPopWidget *>(w))
            popup = p;
    ASSERT_FALSE(popup.isNull());
    EXPECT_FALSE(popup->isVisible()) << "hidden until recordings are found";
    EXPECT_EQ(popup->beforeBox()->currentData().toInt(), 30);
    EXPECT_EQ(popup->afterBox()->currentData().toInt(), 30);
    EXPECT_EQ(popup->player()->searchWindowBegin(), asComputersClock(begin.addSecs(-30)));
    EXPECT_EQ(popup->player()->searchWindowEnd(), asComputersClock(end.addSecs(30)));
    EXPECT_EQ(popup->table()->item(0, 1)->text(), "CH1");
    EXPECT_EQ(popup->table()->item(0, 2)->text(), formatDateTime(begin, "yyyy-MM-dd hh:mm:ss"));

    // The dialog runs its own loop: a watch inside it acts once it is up.
    // 10 minutes before and play searches again within it, and that
    // search's report opens nothing more.
    int dialogs = 0;
    bool acted = false;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (acted || fullScreenDialog.isNull() || popup.isNull())
            return;
        acted = true;
        dialogs += 1;
        popup->beforeBox()->setCurrentIndex(popup->beforeBox()->findData(600));
        QTest::mouseClick(popup->playButton(), Qt::LeftButton);
        EXPECT_EQ(popup->player()->searchWindowBegin(), asComputersClock(begin.addSecs(-600)));
        emit popup->player()->getRecSuccess(true);
        QTimer::singleShot(300, [&] {
            if (fullScreenDialog)
                fullScreenDialog->grab().save(screenshotDir() + "/aisearch_event_popup.png");
            if (auto *d = qobject_cast<QDialog *>(fullScreenDialog.data()))
                d->reject();
        });
    });
    watch.start();
    emit popup->player()->getRecSuccess(true);
    EXPECT_TRUE(waitUntil([&] { return acted && fullScreenDialog.isNull(); }, 30000));
    watch.stop();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return popup.isNull();
    }, 5000)) << "the closed dialog takes its pop-up";
}

// Select-all then export, through the real export dialog: every one of the
// 100 results is fetched from the recorder and written as a picture that Qt
// and ImageMagick both read.
TEST_F(SearchSim, SelectAllThenExportWritesEveryResultsPicture)
{
    startSite();
    setState(sim1, {{"ai_snapshots", hundredFaces()}});
    openTab(true);
    tick({web1()});
    const YdFaceID::Form &f = tab->form();
    click(f.m_pBtnSearch);
    ASSERT_TRUE(pageShown(28));
    click(f.m_pChkAllEx);
    QTemporaryDir out;
    FaceResultDialogs saved = FaceResultDialogs::get();
    bool finished = false;
    QString title;
    FaceResultDialogs::get().run = [&](QWidget *content, const QString &t, QWidget *parent) {
        title = t;
        Dialog_Base frame(content, t, parent);
        auto *dlg = qobject_cast<YdExportFacePicDlg *>(content);
        if (!dlg)
            return 0;
        frame.show();
        dlg->setFolder(out.path());
        dlg->typeButton("jpg")->setChecked(true);
        QSignalSpy done(dlg, &Widget_DialogBase::doneRequest);
        QTest::mouseClick(dlg->startButton(), Qt::LeftButton);
        finished = waitUntil([&] { return done.count() > 0; }, 60000);
        return 1;
    };
    click(f.m_pBtnBackup);
    FaceResultDialogs::get() = saved;
    ASSERT_TRUE(finished);
    EXPECT_EQ(title, languageText(2276));
    const QStringList files = QDir(out.path()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 100);
    QSet<QByteArray> contents;
    for (const QString &name : files) {
        QFile file(QDir(out.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents.insert(file.readAll());
        EXPECT_EQ(QImage(file.fileName()).size(), QSize(96, 128)) << name.toStdString();
    }
    EXPECT_EQ(contents.size(), 100) << "each result its own picture";
    QProcess identify;
    identify.start("identify", QStringList{"-format", "%m %wx%h\n"} + QStringList{QDir(out.path()).filePath(files.first()),
                                                                                 QDir(out.path()).filePath(files.last())});
    ASSERT_TRUE(identify.waitForFinished(20000));
    EXPECT_EQ(identify.exitCode(), 0);
    EXPECT_EQ(QString::fromLatin1(identify.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"JPEG 96x128", "JPEG 96x128"}));
}

namespace {

// Every message the program writes while a test runs.
QStringList g_searchLog;
void keepSearchLog(QtMsgType, const QMessageLogContext &, const QString &m) { g_searchLog << m; }

} // namespace

// Snapped faces are personal data: a search over every road, its pages,
// a clicked face and its details leave neither a picture, a feature nor a
// record of a face in the log.
TEST_F(SearchSim, NoPictureFeatureOrFaceRecordReachesTheLog)
{
    startSite();
    setTunnel({{"ai_snapshots", hundredFaces()}});
    setState(sim1, {{"ai_snapshots", hundredFaces()}});
    g_searchLog.clear();
    const QtMessageHandler before = qInstallMessageHandler(keepSearchLog);
    openTab(true);
    tick({device.get(), web1()});
    const YdFaceID::Form &f = tab->form();
    click(f.m_pBtnSearch);
    const bool firstPage = pageShown(28);
    QStringList shown, pictures;
    auto takePage = [&] {
        for (YdFaceImageWidget *t : grid()->tiles()) {
            const QJsonObject r = grid()->recordOf(t);
            shown << r.value("UUId").toString();
            // A stretch from inside the picture: every JPEG starts alike.
            const QString b64 = r.value("FaceImage").toString();
            if (b64.size() > 400)
                pictures << b64.mid(300, 48);
        }
    };
    bool secondPage = false, otherDevice = false;
    if (firstPage) {
        takePage();
        const QStringList page1 = shownIds();
        hooks->busyHidden = 0;
        click(f.m_pBtnNext);
        secondPage = pageShown(28, page1);
        takePage();
        YdFaceImageWidget *t = grid()->tiles().value(3);
        if (t) {
            QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(t->width() / 2, t->height() / 3));
            DialogLog dialogs;
            emit grid()->FaceIdShowInfoSig(YdFaceIDResults::of(tab.get())->currentRecord().value("UUId").toVariant());
        }
        hooks->busyHidden = 0;
        tab->buttonOf(web1())->btnClicked();
        otherDevice = waitUntil([&] { return tab->currentDevice() == web1() && grid()->tiles().size() == 28 &&
                                             hooks->busyHidden > 0; }, 20000);
        takePage();
    }
    qInstallMessageHandler(before);
    ASSERT_TRUE(firstPage);
    ASSERT_TRUE(secondPage);
    ASSERT_TRUE(otherDevice);
    ASSERT_GE(pictures.size(), 56) << "the pages showed the recorders' pictures";
    ASSERT_FALSE(g_searchLog.isEmpty()) << "the program's messages were caught";
    const QString log = g_searchLog.join('\n');
    for (const QString &p : pictures)
        ASSERT_FALSE(log.contains(p)) << "a picture in the log: " << p.toStdString();
    for (const char *field : {"FaceImage", "Background", "Feature\"", "ZmVhdHVyZS"})
        EXPECT_FALSE(log.contains(QLatin1String(field))) << field;
    // Nor a face's record: its id beside its times.
    for (const QString &id : shown)
        EXPECT_FALSE(log.contains("\"" + id + "\"")) << id.toStdString();
}

// The tunnel recorder's search answers go wrong in every way while the
// operator moves to the web recorder and back: the web recorder's pages
// show only its own faces, the busy indicator is down once each page is
// drawn, and the tunnel recorder searches whole again once it answers well.
TEST_F(SearchSim, ImpairedTunnelAnswersDuringDeviceSwitchesLandNowhereElse)
{
    startSite();
    // Distinct counts tell the recorders' answers apart: 100 over the
    // tunnel, 40 on the web recorder.
    setTunnel({{"ai_snapshots", hundredFaces()}});
    setState(sim1, {{"ai_snapshots", QJsonObject{{"day", kDay}, {"channels", QJsonArray{0, 1}}, {"count", 20}}}});
    openTab(true);
    bool busy = false;
    AiSearchHooks &h = AiSearchHooks::get();
    h.showBusy = [&](QWidget *, int) { busy = true; ++hooks->busyShown; };
    h.hideBusy = [&] { busy = false; ++hooks->busyHidden; };
    tick({device.get(), web1()});
    const YdFaceID::Form &f = tab->form();
    struct Case {
        const char *impairment; // "delay", "duplicate", "corrupt" or "drop"
        const char *msgType;
    };
    const Case cases[] = {
        {"corrupt", "AI_getSnapedFacesById"}, {"duplicate", "AI_getSnapedFacesById"},
        {"delay", "AI_getSnapedFacesById"},   {"duplicate", "AI_searchSnapedFaces"},
        {"delay", "AI_getSnapedFaces"},       {"drop", "AI_getSnapedFacesById"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.impairment) + " " + c.msgType);
        sim.command("sdk", "ai_tunnel", {{"hold", QJsonObject()}, {"drop", QJsonArray()},
                                         {"duplicate", QJsonArray()}, {"corrupt", QJsonArray()}});
        if (tab->currentDevice() != device.get())
            tab->buttonOf(device.get())->btnClicked();
        hooks->busyHidden = 0;
        click(f.m_pBtnSearch);
        ASSERT_TRUE(waitUntil([&] { return tab->currentDevice() == device.get() && grid()->tiles().size() == 28 &&
                                           hooks->busyHidden > 0 && !busy; }, 20000))
            << grid()->tiles().size();
        EXPECT_EQ(f.m_pLabPage->text(), "/4") << "the tunnel recorder's 100";
        // The next page's answers go wrong; the operator leaves at once. Late
        // ones are held until the web recorder's page is on screen.
        const bool late = QLatin1String(c.impairment) == QLatin1String("delay");
        if (late)
            sim.command("sdk", "ai_tunnel", {{"hold", QJsonObject{{c.msgType, "late"}}}});
        else
            sim.command("sdk", "ai_tunnel", {{c.impairment, QJsonArray{c.msgType}}});
        click(f.m_pBtnNext);
        hooks->busyHidden = 0;
        tab->buttonOf(web1())->btnClicked();
        ASSERT_TRUE(waitUntil([&] { return tab->currentDevice() == web1() && grid()->tiles().size() == 28 &&
                                           hooks->busyHidden > 0; }, 20000))
            << grid()->tiles().size();
        if (late)
            sim.command("sdk", "open_gate", {{"gate", "late"}});
        // Whatever of the tunnel's was still on its way has arrived.
        ASSERT_TRUE(allSettled());
        const QStringList shown = shownIds();
        EXPECT_EQ(shown.size(), 28);
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 28) << "no face twice";
        // The web recorder's first 28 (two cameras snap at one time: their
        // order within a second is the recorder's).
        QSet<QString> first28;
        for (int i = 0; i < 28; ++i)
            first28.insert(QString("S%1").arg(i, 5, 10, QChar('0')));
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), first28) << "the web recorder's first page";
        EXPECT_EQ(f.m_pLabPage->text(), "/2") << "the web recorder's 40 make the pager";
        EXPECT_EQ(buttonLabel(web1()), "NVR-Web-1[40]");
        EXPECT_FALSE(busy) << "the busy indicator is down";
        // Its second page is the last 12 of its 40.
        const QStringList page1 = shownIds();
        hooks->busyHidden = 0;
        click(f.m_pBtnNext);
        ASSERT_TRUE(pageShown(12, page1)) << grid()->tiles().size();
        EXPECT_FALSE(busy);
        // Back to its first page, the one the next round comes back to.
        const QStringList page2 = shownIds();
        hooks->busyHidden = 0;
        click(f.m_pBtnFirst);
        ASSERT_TRUE(pageShown(28, page2)) << grid()->tiles().size();
    }
}

// A search is out on one tab of the page when the operator turns to the
// other tab, both tabs holding the same two recorders: the answers, late,
// refused or never coming, are not shown by the hidden tab, which awaits
// nothing afterwards and has its busy indicator taken down; the tab on
// screen shows and awaits nothing of them; and once back, the first tab
// searches whole again. A tab turned back to before its answers came takes
// them as its own and shows its page.
TEST_F(SearchSim, ASearchLeftOutOnAHiddenTabNeitherShowsNorStaysAwaited)
{
    startSite();
    const QJsonObject objects{{"day", kDay}, {"channels", QJsonArray{0, 1}}, {"count", 30}, {"types", QJsonArray{3, 4}}};
    setTunnel({{"ai_snapshots", hundredFaces()}, {"ai_objects", objects}});
    setState(sim1, {{"ai_snapshots", hundredFaces()}, {"ai_objects", objects}});
    bool busy = false;
    AiSearchHooks &h = AiSearchHooks::get();
    h.showBusy = [&](QWidget *, int) { busy = true; ++hooks->busyShown; };
    h.hideBusy = [&] { busy = false; ++hooks->busyHidden; };

    auto page = std::make_unique<ydFaceSearch>();
    page->resize(1400, 950);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    QTest::mouseClick(page->form().m_pBtnHumanVehicle, Qt::LeftButton);
    QTest::mouseClick(page->form().m_pBtnFace, Qt::LeftButton);
    YdFaceID *face = page->faceTab();
    YdFaceID *hv = page->humanVehicleTab();
    ASSERT_TRUE(face && hv);
    const QDate day = QDate::fromString(kDay, Qt::ISODate);
    for (YdFaceID *t : {face, hv}) {
        t->form().m_pDateStart->setDateTime(QDateTime(day, QTime(0, 0, 0)));
        t->form().m_pDateEnd->setDateTime(QDateTime(day, QTime(23, 59, 59)));
        for (DeviceIteminfo *d : {device.get(), web1()}) {
            QList<ydChannelData *> ch;
            tree->channelsOfDevice(quint64(d->m_id), ch, -1, 2);
            ASSERT_GE(ch.size(), 2);
            for (int i = 0; i < 2; ++i)
                clickCheck(*t, tree.get(), ch.at(i));
        }
        ASSERT_EQ(buttonNames(*t), (QStringList{"NVR-Tunnel", "NVR-Web-1"}));
    }
    hv->form().radioPID->setChecked(true);
    const auto gridOf = [](YdFaceID *t) { return qobject_cast<YdSearchPicWidget *>(t->form().m_pSearchPic); };
    const auto awaitsAnything = [](YdFaceID *t, const QList<DeviceIteminfo *> &devs) {
        for (DeviceIteminfo *d : devs)
            for (const QString &id : YdFaceID::routedMsgIds())
                if (t->awaitedReplies(d, id) > 0)
                    return true;
        return t->faceRequestCount() > 0 || t->objectRequestCount() > 0;
    };
    const auto tabButton = [&](YdFaceID *t) {
        return t == face ? page->form().m_pBtnFace : page->form().m_pBtnHumanVehicle;
    };
    const auto searchButton = [&](YdFaceID *t) { return t == face ? t->form().m_pBtnSearch : t->form().m_pBtnSearchHV; };
    const auto asked = [&](const QString &msgType) {
        int n = 0;
        for (const QJsonValue &v : sim.command("sdk", "ai_state").value("asked").toArray())
            n += v.toObject().value("msgType").toString() == msgType ? 1 : 0;
        return n;
    };

    struct Case {
        const char *what;
        bool fromFace;
        const char *tunnel; // how the tunnel's search answer goes wrong
        bool webRefuses;    // the web recorder answers with a failure
        bool backFirst;     // the operator turns back before the answers come
    };
    const Case cases[] = {
        {"late face answers", true, "delay", false, false},
        {"late object answers", false, "delay", false, false},
        {"refused face answers", true, "corrupt", true, false},
        {"face answers that never come", true, "drop", false, false},
        {"object answers that never come", false, "drop", true, false},
        {"face answers coming once the tab is back", true, "delay", false, true},
        {"object answers coming once the tab is back", false, "delay", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        YdFaceID *asking = c.fromFace ? face : hv;
        YdFaceID *other = c.fromFace ? hv : face;
        const QString msgType = c.fromFace ? "AI_searchSnapedFaces" : "AI_searchSnapedObjects";
        const QString path = c.fromFace ? "/API/AI/SnapedFaces/Search" : "/API/AI/SnapedObjects/Search";
        const QString msgId = c.fromFace ? "FaceID_searchSnapedFaces_ZEZ" : "FaceID_SearchSnapedObjects_ZEZ";
        const QString indexType = c.fromFace ? "AI_getSnapedFaces" : "AI_getSnapedObjects";
        QTest::mouseClick(tabButton(asking), Qt::LeftButton);
        gridOf(asking)->clearPics();
        // The answers are held until the operator has turned to the other
        // tab (and back, when he does).
        sim.command("sdk", "ai_tunnel", {{"hold", QJsonObject()}, {"drop", QJsonArray()},
                                         {"duplicate", QJsonArray()}, {"corrupt", QJsonArray()}});
        if (QLatin1String(c.tunnel) == QLatin1String("delay"))
            sim.command("sdk", "ai_tunnel", {{"hold", QJsonObject{{msgType, "late"}}}});
        else
            sim.command("sdk", "ai_tunnel", {{c.tunnel, QJsonArray{msgType}}});
        if (c.webRefuses)
            sim1.command("http_api", "mode", {{"path", path}, {"mode", "reply"}, {"gate", "late"},
                                              {"body", QJsonObject{{"data", QJsonObject{{"MsgId", msgId}, {"Result", 5}}}}}});
        else
            sim1.command("http_api", "mode", {{"path", path}, {"mode", "auto"}, {"gate", "late"}});
        const auto letAnswersGo = [&] {
            sim.command("sdk", "open_gate", {{"gate", "late"}});
            sim1.command("http_api", "open_gate", {{"gate", "late"}});
        };
        const int indexAsked = asked(indexType);
        const QStringList labels{buttonNames(*other)};
        const auto shownOn = [&gridOf](YdFaceID *t) {
            QStringList out;
            for (YdFaceImageWidget *tile : gridOf(t)->tiles())
                out << gridOf(t)->recordOf(tile).value("UUId").toString();
            return out;
        };
        const QStringList otherShown = shownOn(other);
        hooks->toasts.clear();

        QTest::mouseClick(searchButton(asking), Qt::LeftButton);
        ASSERT_GT(asking->awaitedReplies(device.get(), msgId), 0) << "the search went out";
        ASSERT_TRUE(busy);
        QTest::mouseClick(tabButton(other), Qt::LeftButton);
        ASSERT_FALSE(asking->isVisible());
        if (c.backFirst) {
            // Back before the recorders answer.
            QTest::mouseClick(tabButton(asking), Qt::LeftButton);
            ASSERT_TRUE(asking->isVisible());
            EXPECT_GT(asking->awaitedReplies(device.get(), msgId), 0) << "its search is its own again";
            letAnswersGo();
            EXPECT_TRUE(waitUntil([&] { return gridOf(asking)->tiles().size() == 28; }, 20000))
                << gridOf(asking)->tiles().size();
            EXPECT_GT(asked(indexType), indexAsked) << "the index was fetched for the tab on screen";
            EXPECT_FALSE(awaitsAnything(other, {device.get(), web1()}));
            EXPECT_EQ(shownOn(other), otherShown) << "the other tab shows nothing of the answers";
            EXPECT_EQ(buttonNames(*other), labels);
            EXPECT_TRUE(waitUntil([&] { return !awaitsAnything(asking, {device.get(), web1()}); }, 5000));
            continue;
        }
        // Everything that comes has come.
        letAnswersGo();
        ASSERT_TRUE(allSettled());
        EXPECT_FALSE(awaitsAnything(asking, {device.get(), web1()})) << "nothing stays awaited on the hidden tab";
        EXPECT_TRUE(gridOf(asking)->tiles().isEmpty()) << "the hidden tab shows nothing";
        EXPECT_EQ(asked(indexType), indexAsked) << "no index is fetched for the hidden tab";
        EXPECT_FALSE(busy) << "the busy indicator is down";
        EXPECT_FALSE(awaitsAnything(other, {device.get(), web1()}));
        EXPECT_EQ(shownOn(other), otherShown) << "the tab on screen shows nothing of the answers";
        EXPECT_EQ(buttonNames(*other), labels);
        EXPECT_FALSE(hooks->toasted(YdFaceIDResults::kTextNoRecord)) << "no answer reached a result page";

        // Back on its tab, the first tab searches whole again.
        sim.command("sdk", "ai_tunnel", {{"hold", QJsonObject()}, {"drop", QJsonArray()},
                                         {"duplicate", QJsonArray()}, {"corrupt", QJsonArray()}});
        sim1.command("http_api", "mode", {{"path", path}, {"mode", "auto"}});
        QTest::mouseClick(tabButton(asking), Qt::LeftButton);
        hooks->busyHidden = 0;
        QTest::mouseClick(searchButton(asking), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return gridOf(asking)->tiles().size() == 28 && hooks->busyHidden > 0 && !busy; },
                              20000))
            << gridOf(asking)->tiles().size();
        // The other recorder's index may still be on its way; then nothing.
        EXPECT_TRUE(waitUntil([&] { return !awaitsAnything(asking, {device.get(), web1()}); }, 5000));
    }
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// While the large view of one face is open, a second face's view whose
// recordings are found as well opens no second dialog over it.
TEST_F(SearchSim, ASecondLargeViewWaitsForTheOpenOneToClose)
{
    startSite({{"search_silent_channels", QJsonArray{0, 1}}});
    setTunnel({{"ai_snapshots", QJsonObject{{"day", kDay}, {"channels", QJsonArray{0}}, {"count", 3}}}});
    openTab(true);
    tick({device.get()}, 1);
    click(tab->form().m_pBtnSearch);
    ASSERT_TRUE(pageShown(3));
    YdFaceIDResults *results = YdFaceIDResults::of(tab.get());
    auto showLarge = [&](int tile) {
        YdFaceImageWidget *t = grid()->tiles().at(tile);
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(t->width() / 2, t->height() / 3));
        emit grid()->FaceIdShowPlaybackSig(results->currentRecord().value("UUId").toVariant());
        return tab->findChildren<Widget_Playback_Fisheye *>("eventViewPlayer").value(0);
    };
    QPointer<Widget_Playback_Fisheye> first = showLarge(0);
    ASSERT_FALSE(first.isNull());
    bool firstOpen = false, secondMade = false;
    int dialogsWhileOpen = -1;
    bool secondGone = false;
    QTimer::singleShot(300, [&] {
        firstOpen = !fullScreenDialog.isNull() && fullScreenDialog->isVisible();
        // The second face: its own hidden player, whose recordings come too.
        QList<Widget_Playback_Fisheye *> before = tab->findChildren<Widget_Playback_Fisheye *>("eventViewPlayer");
        YdFaceImageWidget *t = grid()->tiles().at(1);
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(t->width() / 2, t->height() / 3));
        emit grid()->FaceIdShowPlaybackSig(results->currentRecord().value("UUId").toVariant());
        QPointer<Widget_Playback_Fisheye> second;
        for (Widget_Playback_Fisheye *p : tab->findChildren<Widget_Playback_Fisheye *>("eventViewPlayer"))
            if (!before.contains(p))
                second = p;
        secondMade = !second.isNull();
        if (second)
            emit second->getRecSuccess(true);
        QTimer::singleShot(300, [&, second] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            secondGone = second.isNull();
            dialogsWhileOpen = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QDialog *>(w) && w->isVisible())
                    ++dialogsWhileOpen;
            if (auto *d = qobject_cast<QDialog *>(fullScreenDialog.data()))
                d->reject();
        });
    });
    emit first->getRecSuccess(true);
    ASSERT_TRUE(waitUntil([&] { return dialogsWhileOpen >= 0 && fullScreenDialog.isNull(); }, 8000));
    EXPECT_TRUE(firstOpen) << "the first view was open";
    ASSERT_TRUE(secondMade) << "the second face searched its recordings";
    EXPECT_EQ(dialogsWhileOpen, 1) << "one large view at a time";
    EXPECT_TRUE(secondGone) << "the second view's player goes unshown";
}

// Large views asked in turn while the recorder has not answered their
// searches, then a new search: at most one hidden player or pop-up waits,
// and none once the results it belongs to are replaced.
TEST_F(SearchSim, LargeViewsAskedInTurnKeepOneWaitingAndANewSearchTakesIt)
{
    startSite({{"search_silent_channels", QJsonArray{0, 1}}});
    setTunnel({{"ai_snapshots", QJsonObject{{"day", kDay}, {"channels", QJsonArray{0}}, {"count", 3}}}});
    openTab(true);
    tick({device.get()}, 1);
    YdFaceIDResults *results = YdFaceIDResults::of(tab.get());
    for (const bool popupForm : {false, true}) {
        SCOPED_TRACE(popupForm ? "pop-up" : "player");
        AiSearchSwitches::get().customerReducedAi = popupForm;
        auto waiting = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            int n = tab->findChildren<Widget_Playback_Fisheye *>("eventViewPlayer").size();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<YdFacePlaybackPopWidget *>(w))
                    ++n;
            return n;
        };
        click(tab->form().m_pBtnSearch);
        ASSERT_TRUE(pageShown(3));
        for (int i = 0; i < 3; ++i) {
            YdFaceImageWidget *t = grid()->tiles().at(i);
            QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(t->width() / 2, t->height() / 3));
            emit grid()->FaceIdShowPlaybackSig(results->currentRecord().value("UUId").toVariant());
            EXPECT_EQ(waiting(), 1) << "after the view of result " << i;
        }
        click(tab->form().m_pBtnSearch);
        ASSERT_TRUE(waitUntil([&] { return hooks->busyHidden > 0 && grid()->tiles().size() == 3; }, 20000));
        EXPECT_EQ(waiting(), 0) << "after a new search";
        EXPECT_TRUE(fullScreenDialog.isNull());
    }
}
