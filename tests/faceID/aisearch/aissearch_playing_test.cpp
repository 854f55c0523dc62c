// The search tab while a clicked result's event video plays in its pane,
// against the simulated recorders: the tunnel recorder's first camera holds
// a recording around its faces, so that the pane really plays. What the tab
// refuses while the video plays (a switch of device, a new sort order)
// leaves the tab as it was; what it does not refuse (ticking another
// recorder, a tile's details) acts on the recorder and record on show.
#include "aissite_support.h"

#include "faceiteminfo.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydfaceid_results.h"
#include "ydfaceimagewidget.h"
#include "ydfaceplaybackwidget.h"
#include "ydsearchpicwidget.h"
#include "widget_playback_fisheye.h"

#include <QDialog>
#include <QJsonArray>
#include <QPushButton>
#include <QStackedWidget>

using namespace aistest;
using yd::test::waitUntil;

namespace {

class PlayingSim : public SiteSim {
protected:
    void SetUp() override
    {
        SiteSim::SetUp();
        installFaceSearchFeatures();
    }
    // The tunnel recorder: 30 faces on its first camera a minute apart from
    // 08:00:00 of kDay, recorded from 07:00:00 to 10:00:00; the first web
    // recorder: 5 faces.
    void startPlayingSite()
    {
        startSite({{"records", QJsonArray{QJsonObject{{"channel", 0},
                                                       {"begin", kDay + " 07:00:00"},
                                                       {"end", kDay + " 10:00:00"},
                                                       {"type", 1}}}}});
        setTunnel({{"ai_snapshots", QJsonObject{{"day", kDay}, {"channels", QJsonArray{0}}, {"count", 30}}}});
        setState(sim1, {{"ai_snapshots", QJsonObject{{"day", kDay}, {"channels", QJsonArray{0}}, {"count", 5}}}});
    }
    QStringList shownIds() const
    {
        QStringList out;
        for (YdFaceImageWidget *t : grid()->tiles())
            out << grid()->recordOf(t).value("UUId").toString();
        return out;
    }
    // Waits for a page of `n` tiles other than `before`.
    bool pageShown(int n, const QStringList &before = {})
    {
        return waitUntil([&] { return grid()->tiles().size() == n && shownIds() != before && hooks->busyHidden > 0; },
                         20000);
    }
    // The web recorder and then the tunnel recorder ticked, searched, and
    // the tunnel recorder's results on show.
    void searchBoth()
    {
        startPlayingSite();
        openTab(true);
        tick({web1()}, 1);
        tick({device.get()}, 1);
        ASSERT_EQ(buttonNames(*tab), (QStringList{"NVR-Web-1", "NVR-Tunnel"}));
        click(tab->form().m_pBtnSearch);
        ASSERT_TRUE(pageShown(5));
        ASSERT_TRUE(allSettled());
        hooks->busyHidden = 0;
        QTest::mouseClick(tab->buttonOf(device.get()), Qt::LeftButton);
        ASSERT_TRUE(pageShown(28));
        ASSERT_EQ(tab->currentDevice(), device.get());
    }
    void clickTile(int n)
    {
        YdFaceImageWidget *t = grid()->tiles().at(n);
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(t->width() / 2, t->height() / 3));
    }
    // Clicks tile `n` and plays its event in the pane, as the operator.
    void playTile(int n)
    {
        clickTile(n);
        YdFacePlaybackWidget *pane = tab->form().m_pVideo;
        ASSERT_TRUE(waitUntil([&] { return pane->isVisible(); }, 3000)) << "the pane shows the clicked event";
        ASSERT_TRUE(pane->playButton()->isEnabled());
        QTest::mouseClick(pane->playButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return pane->isPlaying(); }, 20000));
    }
    YdFaceIDResults *results() const { return YdFaceIDResults::of(tab.get()); }
    // The tunnel recorder alone, searched, its first page on show.
    void searchTunnel()
    {
        startPlayingSite();
        openTab(true);
        tick({device.get()}, 1);
        click(tab->form().m_pBtnSearch);
        ASSERT_TRUE(pageShown(28));
    }
    // Presses `button` as the operator and waits until the large view has
    // opened (then closes it) or its hidden player has gone without one.
    // What the open view plays: its player's play window and channel.
    struct LargeView {
        bool opened = false;
        QDateTime playBegin, playEnd;
        ydChannelData *channel = nullptr;
    };
    LargeView pressForLargeView(QWidget *button)
    {
        LargeView view;
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (view.opened || fullScreenDialog.isNull() || !fullScreenDialog->isVisible())
                return;
            view.opened = true;
            if (auto *p = fullScreenDialog->findChild<Widget_Playback_Fisheye *>()) {
                view.playBegin = p->playWindowBegin();
                view.playEnd = p->playWindowEnd();
                view.channel = p->channel();
            }
            if (auto *d = qobject_cast<QDialog *>(fullScreenDialog.data()))
                d->reject();
        });
        watch.start();
        QTest::mouseClick(button, Qt::LeftButton);
        // A tile's button reaches the tile as its own press and release,
        // posted: the view is asked for once those have run.
        const bool asked = waitUntil([&] {
            return view.opened || tab->findChild<Widget_Playback_Fisheye *>("eventViewPlayer") != nullptr;
        }, 5000);
        waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (!asked)
                return true;
            return fullScreenDialog.isNull() && tab->findChild<Widget_Playback_Fisheye *>("eventViewPlayer") == nullptr;
        }, 25000);
        watch.stop();
        return view;
    }
    // A wall-clock time of kDay as the computer reads record times.
    static QDateTime wall(const char *time)
    {
        return QDateTime(QDate::fromString(kDay, Qt::ISODate), parseTime(QLatin1String(time), "hh:mm:ss"), Qt::LocalTime);
    }
};

} // namespace

// A recorder ticked while the event video plays: the tab stays on the
// recorder it shows, selected, so that its tiles and its download go to it.
TEST_F(PlayingSim, ATickWhileTheEventVideoPlaysKeepsTheRecorderOnShow)
{
    searchBoth();
    playTile(0);
    const QStringList onShow = shownIds();
    tick({web2()}, 1);
    ASSERT_EQ(buttonNames(*tab), (QStringList{"NVR-Web-1", "NVR-Tunnel", "NVR-Web-2"}));
    EXPECT_TRUE(tab->form().m_pVideo->isPlaying()) << "the video plays on";
    EXPECT_EQ(tab->currentDevice(), device.get());
    ASSERT_NE(selectedButton(*tab), nullptr) << "a button is selected";
    EXPECT_EQ(selectedButton(*tab)->name(), "NVR-Tunnel");
    EXPECT_EQ(shownIds(), onShow);

    // Stopped, a click shows the tile's own record, and the download goes to
    // the recorder whose events they are.
    QTest::mouseClick(tab->form().m_pVideo->stopButton(), Qt::LeftButton);
    ASSERT_FALSE(tab->form().m_pVideo->isPlaying());
    clickTile(3);
    EXPECT_EQ(results()->currentRecord().value("UUId").toString(), onShow.at(3));
    DialogLog log;
    QTest::mouseClick(grid()->tiles().at(3)->checkBox(), Qt::LeftButton);
    click(tab->form().m_pBtnRecordBackup);
    ASSERT_EQ(log.downloads, 1);
    EXPECT_EQ(log.downloadDevice, device.get());
    ASSERT_EQ(log.downloadRecords.size(), 1);
    EXPECT_EQ(log.downloadRecords.first().value("UUId").toString(), onShow.at(3));

    // Next pages still show once the video no longer plays.
    hooks->busyHidden = 0;
    click(tab->form().m_pBtnNext);
    EXPECT_TRUE(pageShown(2, onShow));
}

// A tile's details while the event video plays: the tile's click is refused
// (the video stays), but its details are its own, not those of the tile
// clicked before.
TEST_F(PlayingSim, TheDetailsOfATileWhileTheVideoPlaysAreThatTilesOwn)
{
    searchBoth();
    playTile(0);
    QStringList titles;
    QList<QJsonObject> shown;
    const FaceResultDialogs saved = FaceResultDialogs::get();
    FaceResultDialogs::get().run = [&](QWidget *content, const QString &title, QWidget *) {
        titles << title;
        if (auto *info = qobject_cast<FaceItemInfo *>(content))
            shown << info->record();
        delete content;
        return 0;
    };
    YdFaceImageWidget *y = grid()->tiles().at(5);
    const QString yId = grid()->recordOf(y).value("UUId").toString();
    ASSERT_TRUE(y->faceInfoButton()->isVisible());
    hooks->toasts.clear();
    QTest::mouseClick(y->faceInfoButton(), Qt::LeftButton);
    // The button's click reaches the tile as its own press and release.
    EXPECT_TRUE(waitUntil([&] { return !titles.isEmpty(); }, 3000));
    FaceResultDialogs::get() = saved;
    EXPECT_TRUE(hooks->toasted(1260)) << "the click on the tile was refused";
    EXPECT_NE(results()->currentRecord().value("UUId").toString(), yId) << "the pane keeps the playing event";
    EXPECT_TRUE(tab->form().m_pVideo->isPlaying());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().value("UUId").toString(), yId);
    EXPECT_EQ(titles, QStringList{languageText(920)});
}

// A sort order refused while the video plays leaves the box on the order the
// page has; later pages follow that order.
TEST_F(PlayingSim, ASortOrderRefusedWhileTheVideoPlaysStaysUnchosen)
{
    searchBoth();
    const QStringList oldestFirst = shownIds();
    playTile(0);
    QComboBox *box = tab->form().m_pSortComboBox;
    ASSERT_EQ(box->currentIndex(), 0);
    hooks->toasts.clear();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_TRUE(hooks->toasted(604));
    EXPECT_EQ(box->currentIndex(), 0) << "the box says the order the page has";
    EXPECT_EQ(shownIds(), oldestFirst);

    // The next page is cut and ordered as the first was.
    QTest::mouseClick(tab->form().m_pVideo->stopButton(), Qt::LeftButton);
    hooks->busyHidden = 0;
    click(tab->form().m_pBtnNext);
    ASSERT_TRUE(pageShown(2, oldestFirst));
    EXPECT_EQ(shownIds(), (QStringList{"S00028", "S00029"}));
}

// A tile's large view plays the recording around its event on a computer
// east of UTC (the fixture's zone): the records the recorder lists carry its
// wall clock, as the event's times do, and the play window is that same
// wall-clock stretch, so the recordings are kept and the view opens.
TEST_F(PlayingSim, ATilesLargeViewOpensOnItsRecordingOutsideUtc)
{
    ASSERT_NE(QDateTime(QDate(2026, 12, 19), QTime(8, 0)).offsetFromUtc(), 0) << "the fixture runs outside UTC";
    searchTunnel();
    clickTile(0);
    ASSERT_EQ(results()->currentRecord().value("UUId").toString(), "S00000");
    YdFaceImageWidget *t = grid()->tiles().at(0);
    ASSERT_TRUE(waitUntil([&] { return t->playbackButton()->isVisible(); }, 3000));
    const LargeView view = pressForLargeView(t->playbackButton());
    ASSERT_TRUE(view.opened) << "the recording of 07:00 to 10:00 holds the event";
    // The face of 08:00:00 to 08:00:03, 10 s early: long enough as it is.
    EXPECT_EQ(view.playBegin, wall("07:59:50"));
    EXPECT_EQ(view.playEnd, wall("08:00:03"));
    EXPECT_EQ(view.channel, tab->form().m_pVideo->channel());
}

// While the event video of one tile plays, another tile's playback button is
// refused as its click is ("stop the event video first"): the video plays on
// and no large view of the playing event opens in its place.
TEST_F(PlayingSim, AnotherTilesPlaybackWhileTheVideoPlaysOpensNothing)
{
    searchTunnel();
    playTile(0);
    const QString playing = results()->currentRecord().value("UUId").toString();
    YdFaceImageWidget *other = grid()->tiles().at(4);
    hooks->toasts.clear();
    QTest::mouseClick(other->playbackButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return hooks->toasted(1260); }, 3000)) << "the tile's click is refused";
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->findChild<Widget_Playback_Fisheye *>("eventViewPlayer"), nullptr) << "no large view is asked for";
    EXPECT_TRUE(fullScreenDialog.isNull());
    EXPECT_TRUE(tab->form().m_pVideo->isPlaying()) << "the event video plays on";
    EXPECT_EQ(results()->currentRecord().value("UUId").toString(), playing);

    // Stopped, the same button opens that tile's own view.
    QTest::mouseClick(tab->form().m_pVideo->stopButton(), Qt::LeftButton);
    const LargeView view = pressForLargeView(other->playbackButton());
    EXPECT_TRUE(view.opened);
    EXPECT_EQ(view.playBegin, wall("08:03:50")) << "the fifth face, of 08:04:00";
}

// A new sort order reloads the page while the pane keeps the clicked record,
// which may no longer be on it: the pane's full screen still opens that
// record's large view.
TEST_F(PlayingSim, ThePanesFullScreenAfterANewSortOrderShowsTheClickedEvent)
{
    searchTunnel();
    clickTile(0);
    ASSERT_EQ(results()->currentRecord().value("UUId").toString(), "S00000");
    const QStringList oldestFirst = shownIds();
    QComboBox *box = tab->form().m_pSortComboBox;
    hooks->busyHidden = 0;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_TRUE(pageShown(28, oldestFirst));
    ASSERT_FALSE(shownIds().contains("S00000")) << "the clicked record left the page";
    YdFacePlaybackWidget *pane = tab->form().m_pVideo;
    ASSERT_TRUE(pane->fullScreenButton()->isEnabled());
    const LargeView view = pressForLargeView(pane->fullScreenButton());
    EXPECT_TRUE(view.opened);
    EXPECT_EQ(view.playBegin, wall("07:59:50"));
}
