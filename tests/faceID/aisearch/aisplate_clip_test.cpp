// The licence-plate tab's event clip against a simulated recorder reached
// over its SDK connection with its web API beside it: a record found by the
// plate search plays its event, widened to ten seconds, in the one-window
// player, whose recording search reaches ten minutes further either side;
// clips of several results, a new search and the page closing leave at most
// one player alive.
#include "../../playback/playback_fixture.h"
#include "aisframe_support.h"
#include "date_text.h"

#include "dialog_base.h"
#include "language_text.h"
#include "license_plate_dection.h"
#include "widget_playback_fisheye.h"
#include "ydequipmentmodel.h"
#include "ydfaceimagewidget.h"
#include "ydplatedelegates.h"
#include "ydsearchpicwidget.h"
#include "yddatetimeedit.h"

#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using yd::test::waitUntil;

namespace {

QDateTime clipWall(const char *text)
{
    return parseDateTime(QLatin1String(text), "yyyy-MM-dd hh:mm:ss");
}

qint64 clipEpoch(const char *text)
{
    QDateTime t = clipWall(text);
    t.setTimeSpec(Qt::UTC);
    return t.toSecsSinceEpoch();
}

class PlateClipSim : public playbacktest::PlaybackSim {
protected:
    void SetUp() override
    {
        PlaybackSim::SetUp();
        aistest::loadTexts();
        otherFaces["http_api"] = QJsonObject();
        loginOverWebApi = true;
    }
    void TearDown() override
    {
        License_Plate_Dection::setDialogRunner(nullptr);
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        hooks.reset();
        list.reset();
        PlaybackSim::TearDown();
    }
    // The recorder logged in, its plate records `snaps` on the web API and
    // the page open over them with channel 0 ticked.
    void openOver(const QJsonArray &snaps)
    {
        ASSERT_TRUE(startRecorder(2));
        ASSERT_NE(device->m_httpObj, nullptr) << "the web API answers beside the SDK";
        pbEnv.deviceFor[channel(0)] = device.get();
        pbEnv.deviceFor[channel(1)] = device.get();
        buildTree();
        tree->findGroup(70)->licensePlateCapability = 1;
        list = std::make_unique<YdEquipmentModel>();
        list->addDevice(device.get(), false);
        hooks = std::make_unique<aistest::HookRecorder>(tree.get());
        sim.command("http_api", "device", {{"set", QJsonObject{{"ai_plate_snaps", snaps}}}});
        page = std::make_unique<License_Plate_Dection>();
        page->resize(1400, 800);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->form().m_pStartTimeEdit->setDateTime(clipWall("2026-12-01 00:00:00"));
        page->form().m_pEndTimeEdit->setDateTime(clipWall("2026-12-01 23:59:59"));
        ASSERT_NO_FATAL_FAILURE(clickChannel());
        ASSERT_EQ(page->currentDevice(), device.get());
    }
    // Ticks (or unticks) channel 0's plate-search box in the page's tree.
    void clickChannel()
    {
        QTreeView *view = page->form().treeView;
        view->expandAll();
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
        const QModelIndex shown = proxy->mapFromSource(tree->modelIndexOf(channel(0)));
        ASSERT_TRUE(shown.isValid());
        auto *delegate = qobject_cast<YdRoleCheckDelegate *>(view->itemDelegate());
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.widget = view;
        option.rect = view->visualRect(shown);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, delegate->checkRect(option, shown).center());
    }
    bool searchAll(int tiles)
    {
        QTest::mouseClick(page->form().m_pBtnSearch, Qt::LeftButton);
        return waitUntil([&] { return page->form().m_pSearchWidget->tiles().size() == tiles; }, 20000);
    }
    // Asks the clip of the result tile `i`, as the operator: the tile, then
    // the play button. The begin of the event it asked.
    QDateTime playTile(int i)
    {
        YdFaceImageWidget *tile = page->form().m_pSearchWidget->tiles().value(i);
        if (!tile)
            return {};
        QTest::mouseClick(tile, Qt::LeftButton);
        QTest::mouseClick(page->form().m_pBtnPlay, Qt::LeftButton);
        const quint32 start = page->form().m_pSearchWidget->plateOf(tile).startTime;
        return QDateTime(QDateTime::fromSecsSinceEpoch(start, Qt::UTC).date(),
                         QDateTime::fromSecsSinceEpoch(start, Qt::UTC).time(), Qt::LocalTime);
    }
    // The clip players alive on the page (in its dialog or hidden), once
    // what was let go is deleted.
    int players() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page ? page->findChildren<Widget_Playback_Fisheye *>().size() : 0;
    }
    // Waits until no player of the page still searches and its report has
    // been delivered.
    bool searchesEnded()
    {
        const bool ended = waitUntil(
            [&] {
                for (Widget_Playback_Fisheye *p : page->findChildren<Widget_Playback_Fisheye *>())
                    if (p->pendingSearches() > 0)
                        return false;
                return true;
            },
            20000);
        QCoreApplication::processEvents();
        return ended;
    }
    std::unique_ptr<YdEquipmentModel> list;
    std::unique_ptr<aistest::HookRecorder> hooks;
    std::unique_ptr<License_Plate_Dection> page;
};

TEST_F(PlateClipSim, ARecordPlaysItsEventClipInTheOneWindowPlayer)
{
    ASSERT_TRUE(startRecorder(2));
    ASSERT_NE(device->m_httpObj, nullptr) << "the web API answers beside the SDK";
    pbEnv.deviceFor[channel(0)] = device.get();
    pbEnv.deviceFor[channel(1)] = device.get();
    buildTree();
    tree->findGroup(70)->licensePlateCapability = 1;
    list = std::make_unique<YdEquipmentModel>();
    list->addDevice(device.get(), false);
    hooks = std::make_unique<aistest::HookRecorder>(tree.get());
    sim.command("http_api", "device",
                {{"set", QJsonObject{{"ai_plate_snaps",
                                      QJsonArray{QJsonObject{{"Plate", "CL123"},
                                                             {"Chn", 0},
                                                             {"StartTime", clipEpoch("2026-12-01 10:05:00")},
                                                             {"EndTime", clipEpoch("2026-12-01 10:05:04")}}}}}}});
    QDateTime searched, searchedTo, played;
    bool opened = false, shownInside = false;
    License_Plate_Dection::setDialogRunner([&](Dialog_Base *d) {
        if (auto *clip = qobject_cast<Widget_Playback_Fisheye *>(d->content())) {
            opened = true;
            searched = clip->searchWindowBegin();
            searchedTo = clip->searchWindowEnd();
            played = clip->playWindowBegin();
            d->show();
            waitUntil([] { return false; }, 300);
            shownInside = clip->isVisible() && clip->width() >= 1028;
            d->grab().save(aistest::screenshotDir() + "/aisearch_plates_clip.png");
        }
        return 0;
    });

    page = std::make_unique<License_Plate_Dection>();
    page->resize(1400, 800);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    page->form().m_pStartTimeEdit->setDateTime(clipWall("2026-12-01 00:00:00"));
    page->form().m_pEndTimeEdit->setDateTime(clipWall("2026-12-01 23:59:59"));
    ASSERT_NO_FATAL_FAILURE(clickChannel());
    ASSERT_EQ(page->currentDevice(), device.get());

    QTest::mouseClick(page->form().m_pBtnSearch, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->form().m_pSearchWidget->tiles().size() == 1; }, 20000));
    YdFaceImageWidget *tile = page->form().m_pSearchWidget->tiles().first();
    QTest::mouseClick(tile, Qt::LeftButton);
    QTest::mouseClick(page->form().m_pBtnPlay, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return opened; }, 25000)) << "the clip dialog opens once recordings are found";
    // 4 s of event become 10: 3 s either side; the search 600 s beyond.
    EXPECT_EQ(searched, clipWall("2026-12-01 09:54:57"));
    EXPECT_EQ(searchedTo, clipWall("2026-12-01 10:15:07"));
    EXPECT_EQ(played, clipWall("2026-12-01 10:04:57"));
    EXPECT_TRUE(shownInside) << "the player shows inside its dialog";
    EXPECT_TRUE(page->findChildren<Dialog_Base *>().isEmpty()) << "the clip dialog is gone once closed";
}

TEST_F(PlateClipSim, ClipsOfSeveralResultsANewSearchAndClosingThePageLeaveAtMostOnePlayer)
{
    QJsonArray snaps;
    for (const char *t : {"2026-12-01 10:02:00", "2026-12-01 10:04:00", "2026-12-01 10:06:00"})
        snaps << QJsonObject{{"Plate", "CL123"}, {"Chn", 0}, {"StartTime", clipEpoch(t)},
                             {"EndTime", clipEpoch(t) + 4}};
    ASSERT_NO_FATAL_FAILURE(openOver(snaps));
    QList<QDateTime> shown;
    int playersWhileShown = 0;
    License_Plate_Dection::setDialogRunner([&](Dialog_Base *d) {
        auto *clip = qobject_cast<Widget_Playback_Fisheye *>(d->content());
        if (!clip)
            return 0;
        shown << clip->playWindowBegin();
        // The dialog's own loop, in which the other clips' searches end.
        searchesEnded();
        playersWhileShown = std::max(playersWhileShown, players());
        return 0;
    });
    ASSERT_TRUE(searchAll(3));

    // Clips the operator may not play: each search ends without a report.
    pbEnv.denied << PlaybackRight::Playback;
    for (int i = 0; i < 3; ++i) {
        const int toasts = pbEnv.toasts.size();
        playTile(i);
        ASSERT_TRUE(waitUntil([&] { return pbEnv.toasts.size() > toasts; }, 20000)) << "clip " << i;
        EXPECT_LE(players(), 1) << "after the clip of result " << i;
    }
    EXPECT_TRUE(shown.isEmpty());
    // A new search takes the hidden player with the results it replaces.
    ASSERT_TRUE(searchAll(3));
    EXPECT_EQ(players(), 0) << "after a new search";

    // Two clips asked in turn before the first is found: the last one asked
    // is the one shown, alone.
    pbEnv.denied.clear();
    playTile(0);
    const QDateTime second = playTile(1);
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }, 25000)) << "a clip dialog opens";
    ASSERT_TRUE(searchesEnded());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), second.addSecs(-3)) << "the clip shown is the last one asked";
    EXPECT_EQ(playersWhileShown, 1) << "one player while the dialog is open";
    EXPECT_EQ(players(), 0) << "the dialog closed";

    // A clip still searching when a new search starts never opens over the
    // new results.
    playTile(2);
    ASSERT_TRUE(searchAll(3));
    ASSERT_TRUE(searchesEnded());
    EXPECT_EQ(shown.size(), 1) << "no dialog for the clip of the results replaced";
    EXPECT_EQ(players(), 0) << "after the new search";

    // The page closing while a clip searches takes its player.
    playTile(0);
    ASSERT_EQ(players(), 1);
    const QPointer<Widget_Playback_Fisheye> last = page->findChildren<Widget_Playback_Fisheye *>().value(0);
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(last.isNull());
}

// A clip whose recorder has no recording of the event, and one still
// searching when the recorder is unticked (its answer comes after the
// operator moved on): neither opens a dialog, and the player goes.
TEST_F(PlateClipSim, AClipWithoutRecordingOrOfAnUntickedRecorderOpensNothingAndGoes)
{
    struct Case {
        const char *name;
        const char *event;
        bool untick;
    } const cases[] = {
        {"no recording", "2026-12-01 14:00:00", false},
        {"recorder unticked", "2026-12-01 10:02:00", true},
    };
    ASSERT_NO_FATAL_FAILURE(openOver({}));
    int dialogs = 0;
    License_Plate_Dection::setDialogRunner([&](Dialog_Base *) { return ++dialogs, 0; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (page->currentDevice() != device.get()) {
            ASSERT_NO_FATAL_FAILURE(clickChannel());
        }
        sim.command("http_api", "device",
                    {{"set", QJsonObject{{"ai_plate_snaps", QJsonArray{QJsonObject{{"Plate", "CL123"},
                                                                                   {"Chn", 0},
                                                                                   {"StartTime", clipEpoch(c.event)},
                                                                                   {"EndTime", clipEpoch(c.event) + 4}}}}}}});
        ASSERT_TRUE(searchAll(1));
        playTile(0);
        ASSERT_EQ(players(), 1);
        if (c.untick) {
            ASSERT_NO_FATAL_FAILURE(clickChannel());
            ASSERT_NE(page->currentDevice(), device.get()) << "the recorder is no longer ticked";
        } else {
            ASSERT_TRUE(waitUntil([&] { return pbEnv.sawToast(languageText(151)); }, 20000))
                << "the player says nothing was found";
        }
        ASSERT_TRUE(searchesEnded());
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(players(), 0) << "the clip's player goes";
    }
}

} // namespace
