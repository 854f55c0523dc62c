// The live page's device tree against a simulated device: clicks and double
// clicks on channel rows reach the wall, the device row's login button logs
// the device out and in, and the group display entries re-filter the tree.
#include "preview_fixture.h"

#include "previewtree.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydpreview.h"
#include "ydpreviewmodeldelege.h"
#include "ydtreemodelproxy.h"
#include "ydvideoscreen.h"
#include "ydcustomtreewidget.h"
#include "ydlineedit.h"
#include "ydtreeenv.h"
#include "record_fixture.h"
#include "text_contrast.h"

#include <QSqlQuery>

#include <QAction>
#include <QSignalSpy>
#include <QTest>

using namespace previewtest;
using yd::test::waitUntil;

namespace {

// Press, release, and the second press that the window system reports as a
// double click.
void doubleClick(QWidget *w, const QPoint &pos)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}

// Stands in for the wall's cell control bar: counts the page's requests to
// hide it.
class CountingControls : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void hideControlBar() { ++hides; }
    Q_INVOKABLE void retargetPanels(PreviewVideoFrame *) {}
    int hides = 0;
signals:
    void setVideoSelRequest(PreviewVideoFrame *);
    void OpenDevTalkSig(DeviceIteminfo *);
};

class LiveTree : public LiveSim {
protected:
    void TearDown() override
    {
        page.reset();
        LiveSim::TearDown();
    }
    void makePage()
    {
        page = std::make_unique<YdPreview>();
        page->resize(1280, 800);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        view = qobject_cast<PreviewTree *>(page->deviceTreeWidget());
        ASSERT_NE(view, nullptr);
        view->expandAll();
    }
    QRect rowOf(ydItemData *item) const { return view->visualRect(view->proxyIndexOf(item)); }
    QPoint bodyOf(ydItemData *item) const
    {
        const QRect r = rowOf(item);
        return QPoint(r.left() + 8, r.center().y());
    }
    ydGroupData *deviceRow() const { return tree->findGroup(70); }

    std::unique_ptr<YdPreview> page;
    PreviewTree *view = nullptr;
};

TEST_F(LiveTree, ChannelRowsSelectAndOpenCellsOnTheWall)
{
    ASSERT_TRUE(startDevice(3));
    buildTree();
    makePage();
    page->switchScreenLayout(1);
    YdVideoScreen *wall = page->wall();
    // A double click opens the channel in a cell.
    doubleClick(view->viewport(), bodyOf(channel(1)));
    PreviewVideoFrame *shown = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (PreviewVideoFrame *c : wall->cells())
            if (c->channel() == channel(1))
                shown = c;
        return shown && shown->video()->session();
    }, 10000)) << "double click on CH2";
    EXPECT_TRUE(env.logs.contains("start 1001"));
    // A click on a row of a channel no cell shows clears the selection; a
    // click on the shown channel's row selects its cell.
    wall->setSelectedVideo(shown);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, bodyOf(channel(0)));
    EXPECT_EQ(wall->selectedCell(), nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, bodyOf(channel(1)));
    EXPECT_EQ(wall->selectedCell(), shown);
    // Clicks on the device row open nothing (the double click folds it).
    doubleClick(view->viewport(), bodyOf(deviceRow()));
    EXPECT_EQ(wall->usedCellCount(), 1);
    view->expandAll();
    // A double click on a channel the wall plays shows its cell alone, the
    // next one brings the layout back; nothing opens twice.
    ASSERT_TRUE(waitUntil([&] { return shown->video()->isPlaying(); }, 10000));
    QSignalSpy alone(wall, &YdVideoScreen::updateStreamBtnStatusReq);
    doubleClick(view->viewport(), bodyOf(channel(1)));
    ASSERT_EQ(alone.size(), 1);
    EXPECT_TRUE(alone.last().at(0).toBool());
    EXPECT_EQ(wall->selectedCell(), shown);
    doubleClick(view->viewport(), bodyOf(channel(1)));
    ASSERT_EQ(alone.size(), 2);
    EXPECT_FALSE(alone.last().at(0).toBool());
    EXPECT_EQ(wall->usedCellCount(), 1);
}

// Selecting or showing a channel's cell from the tree hides the wall's cell
// control bar, which would otherwise stay over the old place of a cell.
// The tree's item colour is meant for a light view; in the program's dark
// skin its rows must stay readable: device row, channel rows, selected row.
TEST_F(LiveTree, ItemTextIsReadableInTheProgramsSkin)
{
    yd::test::SkinStyleSheetScope sheet;
    ASSERT_TRUE(sheet.loaded());
    ASSERT_TRUE(startDevice(2));
    buildTree();
    makePage();
    view->selectionModel()->select(view->proxyIndexOf(channel(1)), QItemSelectionModel::ClearAndSelect);
    QCoreApplication::processEvents();
    const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const struct {
        const char *what;
        ydItemData *item;
    } rows[] = {{"device", deviceRow()}, {"channel", channel(0)}, {"selected channel", channel(1)}};
    for (const auto &row : rows) {
        const QRect cell = rowOf(row.item);
        ASSERT_TRUE(cell.isValid()) << row.what;
        const QRect text(cell.left() + view->iconSize().width() + 6, cell.top() + 1,
                         view->fontMetrics().horizontalAdvance(row.item->name()) + 4, cell.height() - 2);
        const yd::test::MeasuredText m = yd::test::measureText(shot, text);
        EXPECT_GT(m.ratio, 1.5) << row.what << ": no text drawn";
        EXPECT_GE(m.ratio, kMinTextContrast) << m.describe(QLatin1String(row.what));
    }
}

TEST_F(LiveTree, ChannelRowsHideTheWallsControlBar)
{
    ASSERT_TRUE(startDevice(2));
    buildTree();
    CountingControls *controls = nullptr;
    YdVideoScreen::setControlsMaker([&](YdVideoScreen *w) { return controls = new CountingControls(w); });
    struct Reset {
        ~Reset() { YdVideoScreen::setControlsMaker(nullptr); }
    } reset;
    makePage();
    ASSERT_NE(page->wall()->cellControls(), nullptr);
    ASSERT_NE(controls, nullptr);
    page->switchScreenLayout(1);
    doubleClick(view->viewport(), bodyOf(channel(0)));
    ASSERT_TRUE(waitUntil([&] {
        for (PreviewVideoFrame *c : page->wall()->cells())
            if (c->channel() == channel(0))
                return c->video()->isPlaying();
        return false;
    }, 10000));
    // One hide per action; a double click is a click (select) and then the
    // double click (show alone).
    struct Case {
        const char *what;
        ydChannelData *row;
        bool doubleClicked;
        int hides;
    } cases[] = {
        {"double click on a playing channel", channel(0), true, 2},
        {"click on a shown channel", channel(0), false, 1},
        {"click on a channel no cell shows", channel(1), false, 1},
    };
    for (const Case &c : cases) {
        const int before = controls->hides;
        if (c.doubleClicked)
            doubleClick(view->viewport(), bodyOf(c.row));
        else
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, bodyOf(c.row));
        EXPECT_EQ(controls->hides - before, c.hides) << c.what;
    }
    // Closing the device's channels from its menu hides the bar too.
    const int before = controls->hides;
    ASSERT_TRUE(view->prepareMenu(bodyOf(deviceRow())));
    view->menuAction(PreviewTreeAction::CloseAll)->trigger();
    EXPECT_EQ(page->wall()->usedCellCount(), 0);
    EXPECT_EQ(controls->hides - before, 1);
}

TEST_F(LiveTree, TheLoginButtonOfTheDeviceRowLogsTheDeviceOutAndIn)
{
    ASSERT_TRUE(startDevice(2));
    buildTree();
    makePage();
    const QPoint button = YdPreviewModelDelege::secondButtonRect(rowOf(deviceRow())).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button);
    ASSERT_TRUE(waitUntil([&] { return !device->isOnline(); }, 5000)) << "an online device row logs out";
    // The device list marks the row offline; the button then logs in.
    deviceRow()->offline = 1;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button);
    ASSERT_TRUE(waitUntil([&] { return device->isOnline(); }, 20000)) << "an offline device row logs in";
}

// With the remembered auto-login, logging a device in or out from its row
// also sets or clears its auto-login flag and stores it; without the option
// the stored flag is left alone.
TEST_F(LiveTree, TheLoginButtonStoresTheAutoLoginFlagWhenTheOptionIsOn)
{
    ASSERT_TRUE(startDevice(2));
    rectest::openMainDatabases(dir);
    struct Reset {
        ~Reset()
        {
            YdTreeEnv::switches().perDeviceAutoLogin = false;
            DataBaseWrap::release("base");
            DataBaseWrap::release("Alarm");
        }
    } reset;
    const auto stored = [&] {
        int v = -1;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.prepare(QStringLiteral("SELECT AutoLogin FROM TDevice WHERE ID=?"));
            q.addBindValue(device->m_id);
            if (q.exec() && q.next())
                v = q.value(0).toInt();
        });
        return v;
    };
    DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("INSERT INTO TDevice(ID,Name,Address,Port,GroupID,AutoLogin) VALUES(?,'sim','127.0.0.1',1,70,1)"));
        q.addBindValue(device->m_id);
        ASSERT_TRUE(q.exec());
    });
    ASSERT_EQ(stored(), 1);
    buildTree();
    makePage();
    const QPoint button = YdPreviewModelDelege::secondButtonRect(rowOf(deviceRow())).center();
    struct Case {
        bool option;
        bool login;
        int flag;
    } cases[] = {
        {false, false, 1}, // logged out, option off: the stored flag stays
        {false, true, 1},
        {true, false, 0},  // logged out: cleared and stored
        {true, true, 1},   // logged in: set and stored
    };
    for (const Case &c : cases) {
        YdTreeEnv::switches().perDeviceAutoLogin = c.option;
        deviceRow()->offline = c.login ? 1 : 0;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button);
        ASSERT_TRUE(waitUntil([&] { return device->isOnline() == c.login; }, 20000)) << c.option << c.login;
        EXPECT_EQ(stored(), c.flag) << c.option << c.login;
        if (c.option) {
            EXPECT_EQ(device->m_autoLogin, c.login) << c.login;
        }
    }
}

TEST_F(LiveTree, GroupDisplayEntriesShowOrHideTheUnavailableChannelsOfAGroup)
{
    env.settings["build/groupDisplayEntries"] = true;
    ASSERT_TRUE(startDevice(3));
    buildTree();
    makePage();
    channel(2)->online = 0; // the device reports no video on CH3
    const auto rows = [&] { return view->model()->rowCount(view->proxyIndexOf(deviceRow())); };
    ASSERT_EQ(rows(), 3) << "shown while the group shows all";
    const QPoint group = bodyOf(deviceRow());
    ASSERT_TRUE(view->prepareMenu(group));
    view->menuAction(14)->trigger();
    EXPECT_EQ(rows(), 2) << "hidden: only channels with video stay";
    EXPECT_FALSE(view->proxyIndexOf(channel(2)).isValid());
    ASSERT_TRUE(view->prepareMenu(group));
    view->menuAction(13)->trigger();
    EXPECT_EQ(rows(), 3);
}

TEST_F(LiveTree, TheSearchFieldFiltersTheTreeByChannelName)
{
    ASSERT_TRUE(startDevice(3));
    buildTree();
    makePage();
    ydBaseLineEdit *search = page->deviceTreePanel()->searchField();
    QTest::keyClicks(search, "ch2");
    EXPECT_TRUE(view->proxyIndexOf(channel(1)).isValid());
    EXPECT_FALSE(view->proxyIndexOf(channel(0)).isValid());
    EXPECT_FALSE(view->proxyIndexOf(channel(2)).isValid());
    EXPECT_TRUE(view->isExpanded(view->proxyIndexOf(deviceRow()))) << "opened where the match is";
    search->clear();
    EXPECT_TRUE(view->proxyIndexOf(channel(0)).isValid());
}

} // namespace

#include "livetree_test.moc"
