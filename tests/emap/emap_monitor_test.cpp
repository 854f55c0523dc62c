// The map monitor over real maps and a real channel tree, online maps off:
// its widgets, the alarm path (kinds passing the filter, the counter, the
// automatic switch to the alarm's map, live video on alarm), presses on the
// map and on the live wall, the model's changes, and the video windows
// floating over the map.

#include "emap_fixture.h"

#include "alarm_modelitem.h"
#include "alarm_tablemodel.h"
#include "dialog_base.h"
#include "dialog_emap_filteralarm.h"
#include "language_text.h"
#include "previewenv.h"
#include "widget_emap_object.h"
#include "widget_emap_panels.h"
#include "ydbasetoolbox.h"
#include "ydcustomtreewidget.h"
#include "yddocksidebar.h"
#include "ydeditemapwidget.h"
#include "ydemapmonitor.h"
#include "ydemapmonitorpage.h"
#include "ydemaptracking.h"
#include "ydemapplaybackwidget.h"
#include "ydemaptreemodel.h"
#include "ydemapvideoscreen.h"
#include "ydlineedit.h"
#include "ydusertable.h"
#include "ydcuruserright.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

using emaptest::EmapTest;

QString screenshotPath(const QString &name)
{
    QDir().mkpath(yd::test::binDir() + QStringLiteral("/../screenshots"));
    return yd::test::binDir() + QStringLiteral("/../screenshots/") + name;
}

QString makePicture(const QString &path, const QString &title)
{
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(QColor(235, 230, 215));
    QPainter p(&img);
    p.setPen(QPen(QColor(60, 60, 60), 6));
    for (int x = 0; x <= 800; x += 200)
        p.drawLine(x, 0, x, 600);
    for (int y = 0; y <= 600; y += 200)
        p.drawLine(0, y, 800, y);
    QFont f = p.font();
    f.setPixelSize(48);
    p.setFont(f);
    p.setPen(QColor(20, 20, 120));
    p.drawText(QRect(0, 0, 800, 600), Qt::AlignCenter, title);
    p.end();
    EXPECT_TRUE(img.save(path));
    return path;
}

// The live page's environment as a signed-in super user sees it, with the
// toasts kept.
class MonitorPreviewEnv : public YdPreviewEnv {
public:
    MonitorPreviewEnv() : m_user(std::make_unique<YdUser>())
    {
        m_user->Type = 0;
        m_rights = std::make_unique<YdCurUserRight>(m_user.get());
    }
    YdCurUserRight *rights() override { return m_rights.get(); }
    void showMessage(const QString &text, bool) override { toasts << text; }
    void showLongMessage(const QString &text) override { toasts << text; }
    QStringList toasts;

private:
    std::unique_ptr<YdUser> m_user;
    std::unique_ptr<YdCurUserRight> m_rights;
};

using emaptest::whenDialogShows;

QPushButton *buttonWithText(QWidget *in, int text)
{
    for (QPushButton *b : in->findChildren<QPushButton *>())
        if (b->text() == languageText(text))
            return b;
    return nullptr;
}

class EmapMonitor : public EmapTest {
protected:
    void SetUp() override
    {
        EmapTest::SetUp();
        YdPreviewEnv::install(&previewEnv);
        cameraId = addDeviceRows("Cam", 1, 4, 4);
        loadAll(false);
        ch = tree->channelsOfDeviceAll(quint64(cameraId));
        ASSERT_EQ(ch.size(), 4);
        for (ydChannelData *c : ch)
            ydpreview::setPreviewStatus(c, 1);
        floor1 = exec("INSERT INTO TEmap(Name,Path,Reserve1,Reserve2) VALUES('Floor 1',?,0,0)",
                      {makePicture(dir.file(QStringLiteral("f1.png")), QStringLiteral("Floor 1"))})
                     .toLongLong();
        floor2 = exec("INSERT INTO TEmap(Name,Path,Reserve1,Reserve2) VALUES('Floor 2',?,?,0)",
                      {makePicture(dir.file(QStringLiteral("f2.png")), QStringLiteral("Floor 2")), floor1})
                     .toLongLong();
        online = exec("INSERT INTO TEmap(Name,Path,Reserve1,Reserve2) VALUES('Street','google',0,1)").toLongLong();
        // Floor 1: channel 0 (box camera), channel 3 (dome camera) and a
        // link to Floor 2; Floor 2: channel 1; the online map: channel 2.
        addObject(floor1, 0, ch.at(0)->id(), 0, 60, 80);
        addObject(floor1, 0, ch.at(3)->id(), 1, 120, 50);
        addObject(floor1, 1, ~quint64(0), 0, 150, 120, floor2);
        addObject(floor2, 0, ch.at(1)->id(), 0, 100, 90);
        addObject(online, 0, ch.at(2)->id(), 0, 116.3, 39.9);
        exec("UPDATE TEmap SET ZoomRate = 0.7, CoordinateX = 0, CoordinateY = 0, Width = 210, Height = 180");
        maps = std::make_unique<YdEMapsModel>();
        loadModel(*maps);
        emapTree = std::make_unique<YdEmapTreeModel>(maps.get());
        alarms = std::make_unique<alarm_tablemodel>();
    }
    void TearDown() override
    {
        monitor.reset();
        alarms.reset();
        emapTree.reset();
        maps.reset();
        YdPreviewEnv::install(nullptr);
        EmapTest::TearDown();
    }
    void addObject(qint64 emap, int type, quint64 channel, int picType, double x, double y, qint64 link = -1)
    {
        exec("INSERT INTO TEmapObject(CoordinateX,CoordinateY,Type,EmapID,ChannelID,LinkMapID,Name,ColorName,picType,"
             "Reserve4,Reserve5) VALUES(?,?,?,?,?,?,?,'black',?,'white','90')",
             {x, y, type, emap, channel, link, type == 1 ? QStringLiteral("to Floor 2") : QStringLiteral("cam"),
              picType});
    }
    YdEmapMonitor *makeMonitor()
    {
        monitor = std::make_unique<YdEmapMonitor>(maps.get(), emapTree.get(), alarms.get());
        monitor->resize(1293, 755);
        monitor->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(monitor.get()));
        return monitor.get();
    }
    YdEmap *map(qint64 id) { return maps->emaps().value(id); }
    // One alarm of `kind` on channel `c`, started or ended, as the alarm
    // list hands it to the maps.
    void sendAlarm(int c, int kind, bool started)
    {
        AlarmCacheEntry entry;
        entry.kind = kind;
        entry.state = started ? 1 : 0;
        entry.time = QDateTime::currentDateTime();
        auto *row = new alarm_modelitem(nullptr, entry, ch.at(c), alarms.get());
        row->kind = kind;
        row->state = entry.state;
        emit alarms->sendAlarmInfoForEmap(row, ch.at(c)->id());
    }
    Widget_emap_Object *objectOf(quint64 channel)
    {
        for (Widget_emap_Object *w : monitor->pictureView()->objectWidgets())
            if (w->emapObject() && w->emapObject()->ChannelID == channel)
                return w;
        return nullptr;
    }
    bool blinks(int c, int kind)
    {
        Widget_emap_Object *w = objectOf(ch.at(c)->id());
        return w && w->labelFor(kind) && w->labelFor(kind)->isBlinking();
    }
    QList<ydChannelData *> wallChannels()
    {
        QList<ydChannelData *> out;
        for (PreviewVideoFrameForEmap *cell : monitor->videoWall()->cells())
            if (cell->channel())
                out << cell->channel();
        return out;
    }
    YdEmap *treeCurrent()
    {
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(monitor->treeView()->model());
        const QModelIndex cur = monitor->treeView()->currentIndex();
        return emapTree->itemFromIndex(proxy ? proxy->mapToSource(cur) : cur);
    }
    // Confirms the alarm filter with exactly the rows of `kinds` checked.
    void confirmFilter(const QList<int> &kinds)
    {
        whenDialogShows([kinds](Dialog_Base *dlg) {
            auto *content = dlg->findChild<Dialog_emap_FilterAlarm *>();
            ASSERT_TRUE(content);
            for (YdAlarmListItem *row : content->rows())
                row->checkBox()->setChecked(kinds.contains(row->alarmKind()));
            QPushButton *ok = buttonWithText(content, 715);
            ASSERT_TRUE(ok);
            ok->click();
        });
        monitor->filterButton()->click();
    }

    MonitorPreviewEnv previewEnv;
    qint64 cameraId = 0, floor1 = 0, floor2 = 0, online = 0;
    QList<ydChannelData *> ch;
    std::unique_ptr<YdEMapsModel> maps;
    std::unique_ptr<YdEmapTreeModel> emapTree;
    std::unique_ptr<alarm_tablemodel> alarms;
    std::unique_ptr<YdEmapMonitor> monitor;
};

TEST_F(EmapMonitor, BuildsItsWidgetsWithTheirNamesAndTextsAndOpensTheTreesCurrentMap)
{
    // The picture-map editors store what they show before the monitor
    // reads the maps.
    QSignalSpy stores(maps.get(), &YdEMapsModel::savePicEmapToDB);
    YdEmapMonitor *m = makeMonitor();
    EXPECT_EQ(stores.size(), 1);
    EXPECT_EQ(m->objectName(), "YdEmapMonitor");
    struct Named {
        const char *name;
        int text; // -1: the text "0"
    } named[] = {
        {"m_pPending", 2305}, {"m_pAlarmCount", -1}, {"m_pAutoAlarm", 2303}, {"m_btnYes", 312},
        {"m_btnNo", 148},     {"m_bChkautoAlarm", 3217}, {"m_btnIPC", 1052}, {"m_btnSmartIPC", 2304},
    };
    for (const Named &n : named) {
        auto *w = m->findChild<QWidget *>(QLatin1String(n.name));
        ASSERT_TRUE(w) << n.name;
        const QString text = w->property("text").toString();
        EXPECT_EQ(text, n.text < 0 ? QStringLiteral("0") : languageText(n.text)) << n.name;
        EXPECT_FALSE(text.isEmpty()) << n.name;
    }
    for (QPushButton *b : {m->filterButton(), m->clearButton(), m->overlapButton()}) {
        EXPECT_EQ(b->objectName(), "tablebtn");
        EXPECT_GE(b->minimumWidth(), 80);
        EXPECT_GE(b->minimumHeight(), 35);
    }
    EXPECT_EQ(m->filterButton()->text(), languageText(12));
    EXPECT_EQ(m->clearButton()->text(), languageText(1265));
    EXPECT_EQ(m->overlapButton()->text(), languageText(2302));
    EXPECT_TRUE(m->liveVideoNo()->isChecked());
    EXPECT_FALSE(m->liveVideoYes()->isChecked());
    m->liveVideoYes()->click();
    EXPECT_FALSE(m->liveVideoNo()->isChecked()) << "the two answers are one group";
    EXPECT_TRUE(m->autoSwitchBox()->isChecked());
    EXPECT_TRUE(m->cameraBox()->isChecked());
    EXPECT_TRUE(m->domeCameraBox()->isChecked());

    // Left column in the side bar, its tool box holding the map tree.
    QWidget *left = m->findChild<QWidget *>(QStringLiteral("leftWidget"));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->width(), 270);
    EXPECT_EQ(m->sideBar()->contentWidget(), left);
    auto *box = left->findChild<YdBaseToolBox *>();
    ASSERT_TRUE(box);
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->header(0)->title(), languageText(2298));
    ASSERT_TRUE(m->treeView());
    EXPECT_TRUE(qobject_cast<YdEmapTreeView *>(m->treeView()));
    EXPECT_EQ(m->treeView()->model()->rowCount(), 2) << "Floor 1 and Street at the top";

    // The centre holds the picture viewer only while online maps are off.
    EXPECT_EQ(m->mapStack()->objectName(), "emapWidget");
    EXPECT_EQ(m->mapStack()->count(), 1);
    EXPECT_EQ(m->mapStack()->widget(0), m->pictureView());
    EXPECT_FALSE(m->pictureView()->isEditable());
    EXPECT_FALSE(m->onlineView(1));
    EXPECT_FALSE(m->onlineView(2));
    EXPECT_EQ(m->rightStack()->widget(0), m->videoWall());
    EXPECT_EQ(m->rightStack()->width(), m->width() / 5);
    m->resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(m->rightStack()->width(), 200);

    // The tree's current map is open from the start.
    ASSERT_TRUE(treeCurrent());
    EXPECT_EQ(m->shownEmap(), treeCurrent());
    EXPECT_EQ(m->passingKinds(), YdEmapMonitor::allAlarmKinds());
    EXPECT_EQ(m->passingKinds().size(), 59);
    EXPECT_EQ(m->alarmCount(), 0);
}

TEST_F(EmapMonitor, TheMapTreeIsSearchedByNameAndTheProgramsPanelServicesStay)
{
    YdTreePanelServices *before = YdTreePanelServices::instance();
    YdEmapMonitor *m = makeMonitor();
    EXPECT_EQ(YdTreePanelServices::instance(), before) << "the map tree is only lent to the panel";
    QTreeView *view = m->treeView();
    auto shownNames = [view] {
        QStringList out;
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; r < view->model()->rowCount(parent); ++r) {
                const QModelIndex i = view->model()->index(r, 0, parent);
                out << i.data().toString();
                walk(i);
            }
        };
        walk(QModelIndex());
        out.sort();
        return out;
    };
    struct Case {
        const char *typed;
        QStringList shown;
    } cases[] = {
        {"", {"Floor 1", "Floor 2", "Street"}},
        {"street", {"Street"}},
        {"Floor 2", {"Floor 1", "Floor 2"}}, // the parent stays to hold its match
        {"floor", {"Floor 1", "Floor 2"}},
        {"nothing", {}},
        {"", {"Floor 1", "Floor 2", "Street"}},
    };
    for (const Case &c : cases) {
        m->treePanel()->searchField()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(shownNames(), c.shown) << c.typed;
    }
}

TEST_F(EmapMonitor, OpeningMapsByTreeLinkAndModelChoice)
{
    YdEmapMonitor *m = makeMonitor();
    m->openEmap(map(floor1));
    EXPECT_EQ(m->shownEmap(), map(floor1));
    EXPECT_EQ(treeCurrent(), map(floor1));
    EXPECT_EQ(m->pictureView()->objectWidgets().size(), 3);

    // An online map has no view while online maps are off.
    m->openEmap(map(online));
    EXPECT_EQ(m->shownEmap(), map(floor1));
    m->openEmap(nullptr);
    EXPECT_EQ(m->shownEmap(), map(floor1));

    // A double-click on the link opens the linked map and reveals its row.
    Widget_emap_Object *link = nullptr;
    for (Widget_emap_Object *w : m->pictureView()->objectWidgets())
        if (w->emapObject()->Type == YdEmapObject::MapLink)
            link = w;
    ASSERT_TRUE(link);
    m->treeView()->collapseAll();
    QTest::mouseDClick(link->iconArea(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(yd::test::waitUntil([&] { return m->shownEmap() == map(floor2); }));
    EXPECT_EQ(treeCurrent(), map(floor2));
    EXPECT_TRUE(m->treeView()->isExpanded(m->treeView()->currentIndex().parent()));
    ASSERT_EQ(m->pictureView()->objectWidgets().size(), 1);

    // A link to a map that is gone opens nothing.
    m->pressObjectResponse(YdEmapObject::MapLink, 987654);
    QTest::qWait(20);
    EXPECT_EQ(m->shownEmap(), map(floor2));

    // A click on a tree row opens its map (once the tree's expand
    // animation, which takes no clicks, has run).
    ASSERT_TRUE(m->treeView()->isVisible());
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(m->treeView()->model());
    const QModelIndex row1 = proxy->mapFromSource(emapTree->indexForItem(map(floor1)));
    QSignalSpy presses(m->treeView(), &QAbstractItemView::pressed);
    ASSERT_TRUE(yd::test::waitUntil([&] {
        QTest::mouseClick(m->treeView()->viewport(), Qt::LeftButton, {}, m->treeView()->visualRect(row1).center());
        QTest::qWait(50);
        return !presses.isEmpty();
    }));
    EXPECT_EQ(m->shownEmap(), map(floor1));

    // The tree model's choice: a map opens and is selected; the root hides
    // the map; a deletion of another map leaves the viewer its own.
    emit emapTree->ChangeCurEmap(map(floor2), false);
    EXPECT_EQ(m->shownEmap(), map(floor2));
    EXPECT_TRUE(m->treeView()->selectionModel()->isSelected(m->treeView()->currentIndex()));
    emit emapTree->ChangeCurEmap(maps->rootEmap(), false);
    EXPECT_EQ(m->shownEmap(), nullptr);
    EXPECT_TRUE(m->pictureView()->isHidden());
    emit emapTree->ChangeCurEmap(maps->rootEmap(), true);
    EXPECT_EQ(m->pictureView()->currentEmap(), map(floor2)) << "not the deleted map";
    emit emapTree->ChangeCurEmap(map(floor1), false);
    EXPECT_EQ(m->shownEmap(), map(floor1));
    emit emapTree->ChangeCurEmap(nullptr, true);
    EXPECT_EQ(m->shownEmap(), map(floor1));
}

// Another map is deleted in the configuration page while the monitor shows
// Floor 1 with an alarm blinking and its view moved: the monitor keeps its
// map as it is; a deletion of the map it shows takes it away.
TEST_F(EmapMonitor, DeletingAnotherMapLeavesTheShownMapAsItIs)
{
    YdEmapMonitor *m = makeMonitor();
    m->openEmap(map(floor1));
    m->pictureView()->movePanel()->slider()->setValue(150);
    sendAlarm(0, 0, true);
    ASSERT_TRUE(blinks(0, 0));
    const QList<Widget_emap_Object *> widgets = m->pictureView()->objectWidgets();

    ASSERT_TRUE(emapTree->applyEmapChange(map(online), YdEmapTreeModel::DeleteEmap));
    EXPECT_EQ(m->shownEmap(), map(floor1));
    EXPECT_EQ(m->pictureView()->objectWidgets(), widgets);
    EXPECT_DOUBLE_EQ(m->pictureView()->zoom(), 1.5);
    EXPECT_TRUE(blinks(0, 0));

    ASSERT_TRUE(emapTree->applyEmapChange(map(floor1), YdEmapTreeModel::DeleteEmap));
    EXPECT_EQ(m->pictureView()->currentEmap(), nullptr);
    EXPECT_TRUE(m->pictureView()->objectWidgets().isEmpty());
    EXPECT_TRUE(m->pictureView()->isHidden());
}

TEST_F(EmapMonitor, TheFilterStopsTheKindsUncheckedAndKeepsThoseItDoesNotList)
{
    YdEmapMonitor *m = makeMonitor();
    m->openEmap(map(floor1));
    // Kinds the filter lists (0, 1, 5, 47) and kinds it does not (2 video
    // loss, 35 face, 58): the operator decides only those he is shown.
    struct Case {
        QList<int> confirmed; // empty: never confirmed
        int kind;
        bool passes;
    } cases[] = {
        {{}, 0, true},       {{}, 2, true},       {{}, 47, true},     {{}, 58, true},
        {{0, 5}, 0, true},   {{0, 5}, 5, true},   {{0, 5}, 1, false}, {{0, 5}, 47, false},
        {{0, 5}, 2, true},   {{0, 5}, 35, true},  {{0, 5}, 58, true}, {{-1}, 0, false},
        {{-1}, 5, false},    {{-1}, 2, true},     {{-1}, 58, true},
    };
    QList<int> current;
    for (const Case &c : cases) {
        if (c.confirmed != current) {
            confirmFilter(c.confirmed);
            current = c.confirmed;
        }
        const int before = m->alarmCount();
        sendAlarm(0, c.kind, true);
        EXPECT_EQ(m->alarmCount(), before + (c.passes ? 1 : 0)) << "kind " << c.kind;
        const bool listedLabel = c.kind == 0 || c.kind == 5;
        if (listedLabel) {
            EXPECT_EQ(blinks(0, c.kind), c.passes) << "kind " << c.kind;
        }
        m->onBtnClearAllRsp();
        objectOf(ch.at(0)->id())->clearAlarm();
    }
    // Every row cleared: no listed kind passes, and the dialog gets the
    // states back.
    QList<int> unlisted;
    for (int kind : YdEmapMonitor::allAlarmKinds())
        if (!Dialog_emap_FilterAlarm::isListedKind(kind))
            unlisted << kind;
    ASSERT_TRUE(unlisted.contains(2) && unlisted.contains(35) && unlisted.contains(58));
    EXPECT_EQ(m->passingKinds(), unlisted);
    ASSERT_EQ(m->filterStates().size(), Dialog_emap_FilterAlarm::alarmKinds().size());
    for (auto it = m->filterStates().constBegin(); it != m->filterStates().constEnd(); ++it)
        EXPECT_FALSE(it.value()) << it.key();

    // Cancel leaves the filter as it was.
    whenDialogShows([](Dialog_Base *dlg) {
        auto *content = dlg->findChild<Dialog_emap_FilterAlarm *>();
        ASSERT_TRUE(content);
        for (YdAlarmListItem *row : content->rows()) {
            EXPECT_FALSE(row->checkBox()->isChecked()) << "the stored states come back";
            row->checkBox()->setChecked(true);
        }
        buttonWithText(content, 28)->click();
    });
    m->filterButton()->click();
    EXPECT_EQ(m->passingKinds(), unlisted);

    // Confirming stops the animations on the map.
    confirmFilter({0});
    sendAlarm(0, 0, true);
    ASSERT_TRUE(blinks(0, 0));
    EXPECT_TRUE(objectOf(ch.at(0)->id())->alarmShown());
    confirmFilter({0, 1});
    EXPECT_FALSE(objectOf(ch.at(0)->id())->alarmShown());
    QList<int> passing = unlisted + QList<int>{0, 1};
    std::sort(passing.begin(), passing.end());
    EXPECT_EQ(m->passingKinds(), passing);
}

TEST_F(EmapMonitor, TheCounterCountsStartedAlarmsShows99PlusAndIsReset)
{
    YdEmapMonitor *m = makeMonitor();
    for (int i = 0; i < 99; ++i)
        sendAlarm(i % 2, 0, true);
    EXPECT_EQ(m->alarmCounter()->text(), "99");
    for (int i = 0; i < 30; ++i)
        sendAlarm(0, 0, false);
    EXPECT_EQ(m->alarmCount(), 99) << "ended alarms never count";
    EXPECT_EQ(m->alarmCounter()->text(), "99");
    sendAlarm(1, 1, true);
    EXPECT_EQ(m->alarmCount(), 100);
    EXPECT_EQ(m->alarmCounter()->text(), "99+");
    sendAlarm(1, 1, true);
    EXPECT_EQ(m->alarmCounter()->text(), "99+");

    // A channel on no map, or no alarm at all, counts nothing.
    AlarmCacheEntry entry;
    entry.kind = 0;
    entry.state = 1;
    alarm_modelitem row(nullptr, entry, nullptr);
    row.state = 1;
    emit alarms->sendAlarmInfoForEmap(&row, 424242);
    emit alarms->sendAlarmInfoForEmap(nullptr, ch.at(0)->id());
    EXPECT_EQ(m->alarmCount(), 101);

    m->clearButton()->click();
    EXPECT_EQ(m->alarmCount(), 0);
    EXPECT_EQ(m->alarmCounter()->text(), "0");
    sendAlarm(0, 0, true);
    EXPECT_EQ(m->alarmCounter()->text(), "1");
    // The live list emptied resets the counter too.
    alarms->clearAll();
    EXPECT_EQ(m->alarmCount(), 0);
    EXPECT_EQ(m->alarmCounter()->text(), "0");
}

TEST_F(EmapMonitor, AnAlarmSwitchesToItsMapAndBlinksUnlessTheSwitchIsOff)
{
    YdEmapMonitor *m = makeMonitor();
    m->openEmap(map(floor2));
    sendAlarm(0, 0, true);
    EXPECT_EQ(m->shownEmap(), map(floor1)) << "switched to the alarm's map";
    EXPECT_TRUE(blinks(0, 0));
    EXPECT_FALSE(blinks(3, 0));
    // The picture while the blinking icon is on.
    YdLabelForAlarm *label = objectOf(ch.at(0)->id())->labelFor(0);
    auto iconOn = [label] { return label->isVisible() && !label->pixmap(Qt::ReturnByValue).isNull(); };
    QTest::qWait(YdLabelForAlarm::blinkTimer()->interval() + 50);
    ASSERT_TRUE(yd::test::waitUntil([&] {
        QTest::qWait(10);
        return iconOn();
    }));
    m->grab().save(screenshotPath(QStringLiteral("emap_monitor_alarm.png")));

    // Ended, with the switch on: the map opens again and the marker stops.
    m->openEmap(map(floor2));
    sendAlarm(0, 0, true);
    ASSERT_TRUE(blinks(0, 0));
    m->openEmap(map(floor2));
    const int count = m->alarmCount();
    sendAlarm(0, 0, false);
    EXPECT_EQ(m->shownEmap(), map(floor1));
    ASSERT_TRUE(objectOf(ch.at(0)->id()));
    EXPECT_FALSE(blinks(0, 0));
    EXPECT_EQ(m->alarmCount(), count);

    // Switch off: the map stays; an alarm of a channel not shown only counts.
    m->autoSwitchBox()->setChecked(false);
    m->openEmap(map(floor2));
    sendAlarm(0, 0, true);
    EXPECT_EQ(m->shownEmap(), map(floor2));
    EXPECT_EQ(m->alarmCount(), count + 1);
    EXPECT_FALSE(blinks(1, 0));
    sendAlarm(1, 0, true);
    EXPECT_TRUE(blinks(1, 0)) << "the shown map's channel blinks";

    // The online map's channel has no view: it is counted, nothing opens.
    sendAlarm(2, 0, true);
    EXPECT_EQ(m->alarmCount(), count + 3);
    m->autoSwitchBox()->setChecked(true);
    sendAlarm(2, 0, true);
    EXPECT_EQ(m->shownEmap(), map(floor2));
}

TEST_F(EmapMonitor, LiveVideoOpensOnAlarmsOnlyWhenAskedAndOnHotSpotDoubleClicks)
{
    YdEmapMonitor *m = makeMonitor();
    ASSERT_TRUE(m->liveVideoNo()->isChecked());
    sendAlarm(0, 0, true);
    EXPECT_TRUE(wallChannels().isEmpty()) << "m_btnNo opens no live video";

    m->liveVideoYes()->click();
    sendAlarm(0, 0, false);
    EXPECT_TRUE(wallChannels().isEmpty()) << "an ended alarm opens none";
    sendAlarm(0, 0, true);
    EXPECT_EQ(wallChannels(), (QList<ydChannelData *>{ch.at(0)}));
    sendAlarm(1, 1, true);
    EXPECT_EQ(wallChannels(), (QList<ydChannelData *>{ch.at(0), ch.at(1)}));

    // A hot spot double-clicked on the map opens its channel as well.
    m->openEmap(map(floor1));
    Widget_emap_Object *dome = objectOf(ch.at(3)->id());
    ASSERT_TRUE(dome);
    QTest::mouseDClick(dome->iconArea(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(wallChannels().contains(ch.at(3)));

    // A press on a camera outlines its window on the wall.
    m->pressObjectResponse(YdEmapObject::HotSpot, ch.at(1)->id());
    ASSERT_TRUE(m->videoWall()->selectedCell());
    EXPECT_EQ(m->videoWall()->selectedCell()->channel(), ch.at(1));

    // A press on a live window opens the channel's map and points at it.
    emit m->videoWall()->pressPreview(ch.at(1)->id());
    EXPECT_EQ(m->shownEmap(), map(floor2));
    ASSERT_TRUE(m->pictureView()->selectedObject());
    EXPECT_EQ(m->pictureView()->selectedObject()->emapObject()->ChannelID, ch.at(1)->id());
    emit m->videoWall()->pressPreview(424242);
    EXPECT_EQ(m->shownEmap(), map(floor2));
}

TEST_F(EmapMonitor, ModelChangesReachTheShownMapAndADeletionStopsTheChannelsWindows)
{
    YdEmapMonitor *m = makeMonitor();
    m->openEmap(map(floor1));
    m->liveVideoYes()->click();
    sendAlarm(0, 0, true);
    sendAlarm(1, 0, true);
    m->openEmap(map(floor1));
    ASSERT_EQ(wallChannels().size(), 2);

    // An object added to a map that is not shown changes nothing here.
    YdEmapObject added;
    added.ID = 999;
    added.EmapID = floor2;
    added.ChannelID = ch.at(2)->id();
    emit maps->updateEmapobjSig(map(floor2), &added, YdEMapsModel::ObjectAdded);
    EXPECT_EQ(m->pictureView()->objectWidgets().size(), 3);
    added.EmapID = floor1;
    emit maps->updateEmapobjSig(map(floor1), &added, YdEMapsModel::ObjectAdded);
    EXPECT_EQ(m->pictureView()->objectWidgets().size(), 4);
    added.Name = QStringLiteral("renamed");
    emit maps->updateEmapobjSig(map(floor1), &added, YdEMapsModel::ObjectModified);
    EXPECT_TRUE(objectOf(ch.at(2)->id()));

    // The deletion of channel 0's object: its window stops, the other plays.
    YdEmapObject *gone = maps->objectOfChannel(ch.at(0)->id());
    ASSERT_TRUE(gone);
    emit maps->updateEmapobjSig(map(floor1), gone, YdEMapsModel::ObjectDeleted);
    EXPECT_EQ(wallChannels(), (QList<ydChannelData *>{ch.at(1)}));
    EXPECT_FALSE(objectOf(ch.at(0)->id()));
    emit maps->updateEmapobjSig(nullptr, gone, YdEMapsModel::ObjectDeleted);
    EXPECT_EQ(wallChannels(), (QList<ydChannelData *>{ch.at(1)})) << "no map: nothing";
}

TEST_F(EmapMonitor, CameraAndDomeBoxesHideTheirMarkers)
{
    YdEmapMonitor *m = makeMonitor();
    m->openEmap(map(floor1));
    Widget_emap_Object *box = objectOf(ch.at(0)->id());
    Widget_emap_Object *dome = objectOf(ch.at(3)->id());
    ASSERT_TRUE(box && dome);
    struct Case {
        bool camera, domeCamera;
    } cases[] = {{false, true}, {false, false}, {true, false}, {true, true}};
    for (const Case &c : cases) {
        m->cameraBox()->setChecked(c.camera);
        m->domeCameraBox()->setChecked(c.domeCamera);
        EXPECT_EQ(box->isVisible(), c.camera) << c.camera << c.domeCamera;
        EXPECT_EQ(dome->isVisible(), c.domeCamera) << c.camera << c.domeCamera;
        for (Widget_emap_Object *w : m->pictureView()->objectWidgets())
            if (w->emapObject()->Type == YdEmapObject::MapLink) {
                EXPECT_TRUE(w->isVisible()) << "links always show";
            }
    }
}

TEST_F(EmapMonitor, OverlapFloatsTheWindowsWhereTheyWereOrInSteps)
{
    YdEmapMonitor *m = makeMonitor();
    QList<PreviewVideoFrameForEmap *> cells = m->videoWall()->cells();
    ASSERT_EQ(cells.size(), 4);
    // The last window was dragged while floating before: it keeps its place.
    cells.at(3)->savedTopLeft = QPoint(50, 500);
    m->overlapButton()->click();
    EXPECT_EQ(m->overlapButton()->text(), languageText(2306));
    EXPECT_TRUE(m->rightStack()->isHidden());
    ASSERT_EQ(m->floatingWindows(), cells);
    const QPoint expected[] = {{200, 80}, {400, 160}, {600, 240}, {50, 500}};
    for (int i = 0; i < 4; ++i) {
        PreviewVideoFrameForEmap *w = cells.at(i);
        EXPECT_EQ(w->pos(), expected[i]) << i;
        EXPECT_EQ(w->parentWidget(), m) << i;
        EXPECT_TRUE(w->windowFlags() & Qt::Tool) << i;
        EXPECT_TRUE(w->isVisible()) << i;
    }

    // The page hides and shows them with its tab.
    m->setOverlapWindowsVisible(false);
    for (PreviewVideoFrameForEmap *w : cells)
        EXPECT_FALSE(w->isVisible());
    m->setOverlapWindowsVisible(true);
    for (PreviewVideoFrameForEmap *w : cells)
        EXPECT_TRUE(w->isVisible());

    // Off again: back in the wall's grid.
    m->overlapButton()->click();
    EXPECT_EQ(m->overlapButton()->text(), languageText(2302));
    EXPECT_FALSE(m->rightStack()->isHidden());
    for (PreviewVideoFrameForEmap *w : cells) {
        EXPECT_EQ(w->parentWidget(), m->videoWall());
        EXPECT_FALSE(w->windowFlags() & Qt::Tool);
        EXPECT_TRUE(w->isVisible());
    }
    m->setOverlapWindowsVisible(false);
    for (PreviewVideoFrameForEmap *w : cells)
        EXPECT_TRUE(w->isVisible()) << "docked windows are not the page's to hide";

    // Floating again, Esc on one of the frameless windows docks them all,
    // as the overlap button does: without it they had no way to close.
    m->overlapButton()->click();
    ASSERT_TRUE(cells.at(1)->windowFlags() & Qt::Tool);
    QTest::keyClick(cells.at(1), Qt::Key_Escape);
    EXPECT_EQ(m->overlapButton()->text(), languageText(2302));
    for (PreviewVideoFrameForEmap *w : cells)
        EXPECT_EQ(w->parentWidget(), m->videoWall());
    QTest::keyClick(cells.at(1), Qt::Key_Escape);
    EXPECT_EQ(m->overlapButton()->text(), languageText(2302)) << "docked, Esc leaves the wall alone";
    EXPECT_FALSE(m->videoWall()->isFullScreen()) << "docked, Esc leaves the wall alone";
    EXPECT_EQ(m->videoWall()->parentWidget(), m->rightStack());

    // The wall that left full screen in overlap mode asks for it again.
    emit m->videoWall()->restoreOverlap();
    EXPECT_EQ(m->overlapButton()->text(), languageText(2306));
    EXPECT_EQ(cells.at(0)->pos(), QPoint(200, 80));

    // The monitor may go while its windows float: they go with the wall.
    QList<QPointer<PreviewVideoFrameForEmap>> kept;
    for (PreviewVideoFrameForEmap *w : cells)
        kept << w;
    monitor.reset();
    for (const QPointer<PreviewVideoFrameForEmap> &w : kept)
        EXPECT_TRUE(w.isNull());
}

// In full screen the wall is a window of its own, out of the page: the
// monitor that goes takes it along, and Esc brings it back into the page.
TEST_F(EmapMonitor, TheWallInFullScreenComesBackWithEscAndGoesWithTheMonitor)
{
    YdEmapMonitor *m = makeMonitor();
    QPointer<YdEmapVideoScreen> wall(m->videoWall());
    wall->dofullOrRestoreScreen();
    ASSERT_TRUE(wall->isFullScreen());
    EXPECT_EQ(wall->parentWidget(), nullptr);
    QTest::keyClick(wall.data(), Qt::Key_Escape);
    EXPECT_FALSE(wall->isFullScreen());
    EXPECT_EQ(wall->parentWidget(), m->rightStack());
    wall->dofullOrRestoreScreen();
    ASSERT_TRUE(wall->isFullScreen());
    monitor.reset();
    EXPECT_TRUE(wall.isNull());
}

// The page's two tabs: the monitor's floating windows show only with its
// tab and while the page is the window's current one; the tracking page's
// clip window follows its tab the same way.
TEST_F(EmapMonitor, ThePageShowsFloatingWindowsAndTheClipWindowOnlyWithTheirTab)
{
    YdEmapMonitorPage page(maps.get(), emapTree.get(), alarms.get());
    page.resize(1293, 755);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_EQ(page.tabs()->count(), 2);
    EXPECT_EQ(page.tabs()->tabText(0), languageText(3208));
    EXPECT_EQ(page.tabs()->tabText(1), languageText(3209));
    EXPECT_FALSE(languageText(3208).isEmpty());
    EXPECT_FALSE(languageText(3209).isEmpty());
    EXPECT_EQ(page.tabs()->widget(0), page.monitor());
    EXPECT_EQ(page.tabs()->widget(1), page.tracking());

    page.monitor()->overlapButton()->click();
    const QList<PreviewVideoFrameForEmap *> floating = page.monitor()->floatingWindows();
    ASSERT_FALSE(floating.isEmpty());
    auto shown = [&] {
        int n = 0;
        for (PreviewVideoFrameForEmap *w : floating)
            n += w->isVisible() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(shown(), floating.size());
    auto *box = page.tracking()->findChild<QCheckBox *>(QStringLiteral("m_CheckBoxPlayback"));
    ASSERT_TRUE(box);
    box->setChecked(true);

    page.tabs()->setCurrentIndex(1);
    EXPECT_EQ(shown(), 0);
    EXPECT_TRUE(page.tracking()->playbackWidget()->isVisibleTo(page.tracking()));
    // Another page of the window: the tracking tab's clip window goes.
    page.setActive(false);
    EXPECT_FALSE(page.tracking()->playbackWidget()->isVisibleTo(page.tracking()));
    EXPECT_EQ(shown(), 0);
    page.setActive(true);
    EXPECT_TRUE(page.tracking()->playbackWidget()->isVisibleTo(page.tracking()));

    page.tabs()->setCurrentIndex(0);
    EXPECT_EQ(shown(), floating.size());
    EXPECT_FALSE(page.tracking()->playbackWidget()->isVisibleTo(page.tracking()));
    page.setActive(false);
    EXPECT_EQ(shown(), 0);
    page.setActive(true);
    EXPECT_EQ(shown(), floating.size());
}

} // namespace
