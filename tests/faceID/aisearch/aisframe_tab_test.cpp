// The search tab and the AI search page without network: device buttons
// following the tree's ticks, switching and closing devices, the routing of
// the hubs' replies, the compare strip's pages and select-all state, the
// group pop-ups, the pager and the kinds' forms.
#include "aisframe_support.h"

#include "alarmgrpwidget.h"
#include "ydattributeswidget.h"
#include "ydclientsvgpushbtn.h"
#include "ydcomparepicwidget.h"
#include "yddatetimeedit.h"
#include "ydfaceid_compare.h"
#include "ydfacesearch.h"
#include "ydlineedit.h"

#include <QBuffer>
#include <QHBoxLayout>
#include "ydcombobox.h"
#include <QCheckBox>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>

using namespace aistest;

namespace {


// What the features were asked, recorded by the test's own features.
struct FeatureLog {
    QList<QPair<DeviceIteminfo *, int>> pages;        // device, offset
    QList<QStringList> compareKeys;                   // keys of each add
    QList<QList<DeviceIteminfo *>> compareTargets;    // devices of each add
    QList<QPair<QString, QJsonObject>> replies;       // MsgId, data
    QMap<DeviceIteminfo *, int> results;              // results per device
};

// The test's devices by name, for tables of cases.
struct DevTest {
    DeviceIteminfo *a, *b, *c;
};

class TabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadTexts();
        YdTreeEnv::install(&treeEnv);
        hooks = std::make_unique<HookRecorder>(site.tree.get());
        YdFaceIDFeatures &f = YdFaceIDFeatures::get();
        saved = f;
        f.pagedResultCount = [this](YdFaceID *, DeviceIteminfo *d) { return log.results.value(d); };
        f.requestPage = [this](YdFaceID *, DeviceIteminfo *d, int offset) {
            log.pages.append({d, offset});
            return log.results.value(d) > 0;
        };
        f.addCompareFaces = [this](YdFaceID *, const QList<QPair<QString, QJsonObject>> &pics,
                                   const QList<DeviceIteminfo *> &devs, bool, const QString &) {
            QStringList keys;
            for (const auto &p : pics)
                keys << p.first;
            log.compareKeys << keys;
            log.compareTargets << devs;
        };
        for (const QString &id : YdFaceID::routedMsgIds())
            f.replies.insert(id, [this](YdFaceID *, const QJsonObject &data, const QString &msgId) {
                log.replies.append({msgId, data});
            });
        a = site.add("NVR-A");
        b = site.add("NVR-B");
        c = site.add("NVR-C");
        d = site.add("NVR-D");
    }
    void TearDown() override
    {
        tab.reset();
        YdFaceIDFeatures::get() = saved;
        hooks.reset();
        YdTreeEnv::install(nullptr);
    }
    void open(bool face = true)
    {
        tab = std::make_unique<YdFaceID>(face, nullptr);
        tab->resize(1280, 900);
        tab->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    }
    // Ticks (or unticks) one channel of a device in the tab's tree.
    void tick(DeviceIteminfo *dev, int channel = 0)
    {
        clickCheck(*tab, site.tree.get(), site.channelsOf(dev).at(channel));
        QCoreApplication::processEvents();
    }
    void tickDevice(DeviceIteminfo *dev)
    {
        clickCheck(*tab, site.tree.get(), site.channelsOf(dev).first()->parentItem());
        QCoreApplication::processEvents();
    }
    // A tab with devices A (100 results) and B (40) ticked.
    void openWithTwoDevices()
    {
        log.results[a] = 100;
        log.results[b] = 40;
        open();
        tick(a);
        tick(b);
    }
    // The operator shows page `page` of `dev`: its button, then the page
    // typed into the page field and sent.
    void goToPage(DeviceIteminfo *dev, int page)
    {
        for (YdFaceDevBtn *other : tab->devButtons())
            if (other != tab->buttonOf(dev)) {
                QTest::mouseClick(other, Qt::LeftButton);
                break;
            }
        QTest::mouseClick(tab->buttonOf(dev), Qt::LeftButton);
        ASSERT_EQ(tab->currentDevice(), dev);
        QLineEdit *field = tab->form().m_pEditPage;
        field->clear();
        QTest::keyClicks(field, QString::number(page));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_EQ(tab->currentPage(), page);
        ASSERT_EQ(log.pages.last(), qMakePair(dev, (page - 1) * YdFaceID::kPageSize));
    }
    bool actionsEnabled() const
    {
        const YdFaceID::Form &f = tab->form();
        return f.m_pBtnSearch->isEnabled() && f.m_pBtnSearchHV->isEnabled() && f.m_pBtnAdd->isEnabled() &&
               f.m_btnpicgrps->isEnabled();
    }

    RecordingTreeEnv treeEnv;
    Site site;
    std::unique_ptr<HookRecorder> hooks;
    YdFaceIDFeatures saved;
    FeatureLog log;
    DeviceIteminfo *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    std::unique_ptr<YdFaceID> tab;
};

TEST_F(TabTest, TicksMakeOneButtonPerDeviceAndAFourthDeviceIsRefused)
{
    open();
    EXPECT_FALSE(actionsEnabled()) << "nothing to search yet";
    tick(a, 0);
    tick(a, 1);
    EXPECT_EQ(buttonNames(*tab), QStringList{"NVR-A"}) << "two channels, one device";
    EXPECT_TRUE(actionsEnabled());
    EXPECT_EQ(tab->currentDevice(), a);
    tick(b);
    tickDevice(c);
    EXPECT_EQ(buttonNames(*tab), (QStringList{"NVR-A", "NVR-B", "NVR-C"}));
    EXPECT_EQ(selectedButton(*tab)->name(), "NVR-A");
    tick(d);
    EXPECT_EQ(buttonNames(*tab).size(), 3) << "three devices a kind at most";
    EXPECT_FALSE(treeEnv.toasts.isEmpty());
    // The buttons stand before the row's five fixed items.
    QHBoxLayout *row = tab->form().m_pDevBtnHBox;
    EXPECT_EQ(row->count(), 3 + YdFaceID::kFixedRowItems);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(qobject_cast<YdFaceDevBtn *>(row->itemAt(i)->widget()), nullptr);
}

TEST_F(TabTest, UntickingEverythingEmptiesTheTab)
{
    open();
    tick(a);
    tick(b);
    tab->checkedPicIds() << QVariant("x");
    tab->showResultPager(true);
    tab->form().m_pChkAllEx->setChecked(true);
    tick(a);
    tick(b);
    EXPECT_TRUE(buttonNames(*tab).isEmpty());
    EXPECT_FALSE(actionsEnabled());
    EXPECT_TRUE(tab->checkedPicIds().isEmpty());
    EXPECT_FALSE(tab->form().m_pChkAllEx->isChecked());
    EXPECT_FALSE(tab->form().m_pBtnFirst->isVisible());
    EXPECT_EQ(tab->currentDevice(), nullptr) << "a tab without devices has no current one";
}

TEST_F(TabTest, ClosingButtonsSelectsANeighbourOnlyForTheSelectedOne)
{
    open();
    tick(a);
    tick(b);
    tick(c);
    log.pages.clear();
    // Not the selected one: selection and grid stay.
    emit tab->devButtons().at(1)->closeTabReq();
    EXPECT_EQ(buttonNames(*tab), (QStringList{"NVR-A", "NVR-C"}));
    EXPECT_EQ(selectedButton(*tab)->name(), "NVR-A");
    EXPECT_TRUE(log.pages.isEmpty());
    // The close mark also unticks the device in the tree.
    EXPECT_EQ(site.channelsOf(b).first()->checkState(YdCheckRole::FaceSearch), 0);
    EXPECT_FALSE(site.tree->selectionList(YdCheckRole::FaceSearch)->contains(site.channelsOf(b).first()));
    // The last one, selected: the one before it takes over and loads.
    tab->devButtons().at(1)->setSelected(true);
    tab->devButtons().at(0)->setSelected(false);
    emit tab->devButtons().at(1)->closeTabReq();
    EXPECT_EQ(buttonNames(*tab), QStringList{"NVR-A"});
    EXPECT_TRUE(selectedButton(*tab) && selectedButton(*tab)->name() == "NVR-A");
    ASSERT_EQ(log.pages.size(), 1);
    EXPECT_EQ(log.pages.first().first, a);
    // The only one: nothing is selected.
    emit tab->devButtons().at(0)->closeTabReq();
    EXPECT_TRUE(tab->devButtons().isEmpty());
    EXPECT_EQ(tab->currentDevice(), nullptr);
    // Closed buttons go later, by the queued signal.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tab->findChildren<YdFaceDevBtn *>().isEmpty());
}

TEST_F(TabTest, SwitchingDevicesKeepsEachDevicesPage)
{
    openWithTwoDevices();
    // Device A shows its third page when the operator switches to B.
    goToPage(a, 3);
    log.pages.clear();
    QTest::mouseClick(tab->devButtons().at(1), Qt::LeftButton);
    EXPECT_EQ(tab->currentDevice(), b);
    ASSERT_EQ(log.pages.size(), 1);
    EXPECT_EQ(log.pages.last(), qMakePair(b, 0));
    EXPECT_EQ(tab->form().m_pLabPage->text(), "/2") << "40 results are two pages";
    EXPECT_GE(hooks->busyShown, 1);
    QTest::mouseClick(tab->devButtons().at(0), Qt::LeftButton);
    EXPECT_EQ(log.pages.last(), qMakePair(a, 2 * YdFaceID::kPageSize)) << "back where it was left";
    EXPECT_EQ(tab->form().m_pEditPage->text(), "3");
    EXPECT_EQ(tab->form().m_pLabPage->text(), "/4");
    EXPECT_EQ(tab->currentPage(), 3);
    EXPECT_TRUE(tab->form().m_pBtnNext->isEnabled());
    // A click on the selected button does nothing.
    const int asked = log.pages.size();
    QTest::mouseClick(tab->devButtons().at(0), Qt::LeftButton);
    EXPECT_EQ(log.pages.size(), asked);
}

// The page a device keeps is the page it showed, and it comes back within
// the results the device holds by then.
TEST_F(TabTest, ADeviceComesBackOnAPageItsResultsHave)
{
    struct Case {
        const char *what;
        QString typedOnA;   // typed into the page field and sent, after page 3
        int resultsOfALater;
        int offset;
        QString field, label;
    };
    const Case cases[] = {
        {"a typed page the pager refused", "9", 100, 2 * YdFaceID::kPageSize, "3", "/4"},
        {"a new search found fewer results", QString(), 10, 0, "1", "/1"},
        {"a new search found none", QString(), 0, 0, "1", "/1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        log = FeatureLog();
        openWithTwoDevices();
        goToPage(a, 3);
        const YdFaceID::Form &f = tab->form();
        if (!c.typedOnA.isEmpty()) {
            hooks->toasts.clear();
            f.m_pEditPage->clear();
            QTest::keyClicks(f.m_pEditPage, c.typedOnA);
            QTest::keyClick(f.m_pEditPage, Qt::Key_Return);
            ASSERT_TRUE(hooks->toasted(192));
            ASSERT_EQ(f.m_pEditPage->text(), c.typedOnA);
        }
        QTest::mouseClick(tab->buttonOf(b), Qt::LeftButton);
        ASSERT_EQ(tab->currentDevice(), b);
        log.results[a] = c.resultsOfALater;
        QTest::mouseClick(tab->buttonOf(a), Qt::LeftButton);
        ASSERT_EQ(tab->currentDevice(), a);
        EXPECT_EQ(log.pages.last(), qMakePair(a, c.offset));
        EXPECT_EQ(f.m_pEditPage->text(), c.field);
        EXPECT_EQ(f.m_pLabPage->text(), c.label);
        EXPECT_EQ(tab->currentPage(), c.field.toInt());
        tab.reset();
    }
}

TEST_F(TabTest, ARebuildReloadsOnlyWhenTheFirstDeviceChanges)
{
    open();
    tick(b);
    log.pages.clear();
    tick(c);
    EXPECT_TRUE(log.pages.isEmpty()) << "same first device";
    tick(b);
    EXPECT_EQ(tab->currentDevice(), c);
    EXPECT_FALSE(log.pages.isEmpty()) << "the new first device loads";
}

// Unticking a device closes its button inside a rebuild, while the kept
// buttons are being remade: the device the tab ends on is loaded, whichever
// of them was selected and wherever it stood.
TEST_F(TabTest, UntickingADeviceLoadsTheDeviceTheTabEndsOn)
{
    struct Case {
        QList<DeviceIteminfo *DevTest::*> ticked;
        int selected;                     // button selected before
        DeviceIteminfo *DevTest::*untick; // device unticked
        DeviceIteminfo *DevTest::*current;
    };
    const Case cases[] = {
        {{&DevTest::a, &DevTest::c}, 1, &DevTest::c, &DevTest::a},
        {{&DevTest::a, &DevTest::b, &DevTest::c}, 1, &DevTest::b, &DevTest::a},
        {{&DevTest::a, &DevTest::b, &DevTest::c}, 2, &DevTest::c, &DevTest::a},
        {{&DevTest::a, &DevTest::c}, 0, &DevTest::a, &DevTest::c},
    };
    DevTest devs{a, b, c};
    for (const Case &k : cases) {
        SCOPED_TRACE(::testing::Message() << k.ticked.size() << " devices, selected " << k.selected);
        open();
        for (auto m : k.ticked) {
            log.results[devs.*m] = 40;
            tick(devs.*m);
        }
        if (k.selected > 0)
            QTest::mouseClick(tab->devButtons().at(k.selected), Qt::LeftButton);
        ASSERT_EQ(tab->currentDevice(), devs.*k.ticked.at(k.selected));
        // The device unticked shows its third page: the one the tab ends on
        // shows its own first page all the same.
        tab->form().m_pEditPage->setText("3");
        log.pages.clear();
        tick(devs.*k.untick);
        EXPECT_EQ(tab->currentDevice(), devs.*k.current);
        ASSERT_FALSE(log.pages.isEmpty()) << "the device the tab ends on loads";
        EXPECT_EQ(log.pages.last(), qMakePair(devs.*k.current, 0));
        ASSERT_NE(selectedButton(*tab), nullptr);
        EXPECT_EQ(selectedButton(*tab)->name(), (devs.*k.current)->m_name);
        tab.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        log = FeatureLog();
    }
}

// A device unticked while others stay open takes its compare records with
// it; the last device of a tab without a library source leaves them, so
// that the strip keeps its pictures.
TEST_F(TabTest, AnUntickedDeviceDropsItsCompareRecordsUnlessItWasTheLast)
{
    struct Case {
        QList<DeviceIteminfo *DevTest::*> ticked;
        DeviceIteminfo *DevTest::*untick;
        bool recordsStay;
    };
    const Case cases[] = {
        {{&DevTest::a, &DevTest::b}, &DevTest::b, false},
        {{&DevTest::a, &DevTest::b}, &DevTest::a, false},
        {{&DevTest::a, &DevTest::b, &DevTest::c}, &DevTest::c, false},
        {{&DevTest::a, &DevTest::b, &DevTest::c}, &DevTest::b, false},
        {{&DevTest::a}, &DevTest::a, true},
    };
    DevTest devs{a, b, c};
    for (const Case &k : cases) {
        SCOPED_TRACE(::testing::Message() << k.ticked.size() << " devices, unticking "
                                          << (devs.*k.untick)->m_name.toStdString());
        open();
        int n = 0;
        for (auto m : k.ticked) {
            tick(devs.*m);
            tab->putComparePicture("L:1", devs.*m, {{"Id", ++n}, {"FaceImage", jpeg(Qt::red)}});
        }
        tick(devs.*k.untick);
        const auto it = tab->comparePicMap().find("L:1");
        ASSERT_NE(it, tab->comparePicMap().end());
        EXPECT_EQ(it->second.count(devs.*k.untick) > 0, k.recordsStay);
        for (auto m : k.ticked)
            if (m != k.untick) {
                EXPECT_EQ(it->second.count(devs.*m), 1u) << "an open device keeps its record";
            }
        tab.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(TabTest, ComparePicturesReachOnlyDevicesOpenedLater)
{
    open();
    tick(a);
    tick(b);
    tab->putComparePicture("L:2", a, {{"Id", 2}, {"FaceImage", jpeg(Qt::red)}});
    tab->putComparePicture("G:7", a, {{"Id", 7}, {"FaceImage", jpeg(Qt::blue)}});
    tab->putComparePicture("L:10", b, {{"Id", 10}, {"FaceImage", jpeg(Qt::green)}});
    log.compareKeys.clear();
    tick(c);
    ASSERT_EQ(log.compareTargets.size(), 1);
    EXPECT_EQ(log.compareTargets.first(), QList<DeviceIteminfo *>{c});
    EXPECT_EQ(log.compareKeys.first(), (QStringList{"G:7", "L:2", "L:10"})) << "G: before L:, numbers by value";
}

TEST_F(TabTest, ADeviceDeletedFromTheListLosesItsButtonAndTicks)
{
    open();
    tick(a);
    tick(b);
    emit site.tree->delDevByIDSig(quint64(a->m_id));
    EXPECT_EQ(buttonNames(*tab), QStringList{"NVR-B"});
    EXPECT_EQ(site.channelsOf(a).first()->checkState(YdCheckRole::FaceSearch), 0);
}

// ---- replies ----

TEST_F(TabTest, AFailedReplyNeverReachesAHandlerAndLowersTheCounters)
{
    open();
    tick(a);
    tab->faceRequestCount() = 1;
    tab->objectRequestCount() = 0;
    const int hidden = hooks->busyHidden;
    a->m_faceOperate->routeReply(QJsonObject{{"data", QJsonObject{{"MsgId", "FaceID_getSnapedFaces_ZEZ"}, {"Result", 5}}}},
                                 a, 0, true, YdFaceID::kRequestIndex);
    EXPECT_TRUE(log.replies.isEmpty());
    EXPECT_EQ(tab->faceRequestCount(), 0);
    EXPECT_EQ(tab->objectRequestCount(), 0) << "never below 0";
    EXPECT_EQ(hooks->busyHidden, hidden + 1);
    // "Result" as an array is one result per item: no failure.
    a->m_faceOperate->routeReply(
        QJsonObject{{"data", QJsonObject{{"MsgId", "FaceID_getSnapedFaces_ZEZ"}, {"Result", QJsonArray{1, 0}}}}}, a, 0,
        true, YdFaceID::kRequestIndex);
    EXPECT_EQ(hooks->busyHidden, hidden + 1);
    // A reply this tab never asked for is no reply of its own.
    EXPECT_TRUE(log.replies.isEmpty());
}

// The busy indicator comes down when a tab with a request out turns hidden,
// and only then: a click on the shown tab's own button, or turning back to a
// tab that set its request aside, leaves it as it is; the request set aside
// is the tab's own again once it is back.
TEST_F(TabTest, OnlyATabTurnedHiddenWithARequestOutTakesTheBusyIndicatorDown)
{
    auto page = std::make_unique<ydFaceSearch>();
    page->resize(1400, 900);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    QPushButton *faceButton = page->form().m_pBtnFace;
    QPushButton *hvButton = page->form().m_pBtnHumanVehicle;
    QTest::mouseClick(hvButton, Qt::LeftButton);
    YdFaceID *hv = page->humanVehicleTab();
    ASSERT_NE(hv, nullptr);
    const QString search = QStringLiteral("FaceID_SearchSnapedObjects_ZEZ");
    hv->expectReplies(a, search, 1);
    const struct {
        const char *what;
        QPushButton *click;
        int taken, awaited;
    } cases[] = {
        {"the tab with a request out turned hidden", faceButton, 1, 0},
        {"the shown tab's button again", faceButton, 0, 0},
        {"back to the tab that set its request aside", hvButton, 0, 1},
        {"its button again", hvButton, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = hooks->busyHidden;
        QTest::mouseClick(c.click, Qt::LeftButton);
        EXPECT_EQ(hooks->busyHidden - before, c.taken);
        EXPECT_EQ(hv->awaitedReplies(a, search), c.awaited);
    }
}

TEST_F(TabTest, ThePageMakesEachTabOnItsFirstShowAndKeepsIt)
{
    auto page = std::make_unique<ydFaceSearch>();
    page->resize(1400, 900);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    ASSERT_NE(page->faceTab(), nullptr);
    EXPECT_EQ(page->humanVehicleTab(), nullptr) << "only the face tab at first";
    EXPECT_TRUE(page->form().m_pBtnFace->property("selected").toBool());
    QTest::mouseClick(page->form().m_pBtnHumanVehicle, Qt::LeftButton);
    ASSERT_NE(page->humanVehicleTab(), nullptr);
    QTest::mouseClick(page->form().m_pBtnHumanVehicle, Qt::LeftButton);
    EXPECT_EQ(page->findChildren<YdFaceID *>().size(), 2) << "a second click makes nothing new";
    EXPECT_TRUE(page->form().m_pBtnHumanVehicle->property("selected").toBool());
    EXPECT_FALSE(page->form().m_pBtnFace->property("selected").toBool());
    // Ticks of the face kind reach the face tab only.
    site.tree->setData(site.indexOf(site.channelsOf(a).first()), 2, YdCheckRole::FaceSearch);
    EXPECT_EQ(buttonNames(*page->faceTab()), QStringList{"NVR-A"});
    EXPECT_TRUE(buttonNames(*page->humanVehicleTab()).isEmpty());
    // The plate tab and back leave the face tab as it was.
    QTest::mouseClick(page->form().m_pBtnLicensePlate, Qt::LeftButton);
    EXPECT_EQ(page->form().stackedWidget->currentIndex(), 3);
    QTest::mouseClick(page->form().m_pBtnFace, Qt::LeftButton);
    EXPECT_EQ(page->form().stackedWidget->currentIndex(), 0);
    EXPECT_EQ(buttonNames(*page->faceTab()), QStringList{"NVR-A"});
    QTest::mouseClick(page->faceTab()->form().m_pBtnAttributes, Qt::LeftButton);
    page->grab().save(screenshotDir() + "/aisearch_page_face_tab.png");
    page->faceTab()->attributesWidget()->grab().save(screenshotDir() + "/aisearch_attribute_filter.png");
    page->faceTab()->attributesWidget()->hide();
    for (QPushButton *button : {page->form().m_pBtnFace, page->form().m_pBtnHumanVehicle,
                                page->form().m_pBtnRepeatVisitors, page->form().m_pBtnLicensePlate})
        EXPECT_FALSE(button->icon().isNull() || button->toolTip().isEmpty());
}

// At the tab's own size the start and end fields show their whole date and
// time: the field asks for the room its text takes in its font beside the
// drop-down action, and the text is not scrolled (from its first character to
// past its last the cursor moves by the whole text's width).
TEST_F(TabTest, TheDateFieldsShowTheirWholeDateAndTime)
{
    const struct {
        const char *what;
        bool face, periodSearch;
    } cases[] = {
        {"face tab", true, false},
        {"people and vehicles tab", false, false},
        {"period search", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        AiSearchSwitches::get().customerPeriodSearch = c.periodSearch;
        YdFaceID own(c.face, nullptr);
        own.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
        EXPECT_EQ(own.size(), QSize(1056, 952));
        own.grab().save(screenshotDir() + QStringLiteral("/aisearch_date_fields_%1%2.png")
                                              .arg(c.face ? "face" : "hv", c.periodSearch ? "_period" : ""));
        for (YdDateTimeEdit *edit : {own.form().m_pDateStart, own.form().m_pDateEnd}) {
            if (!edit->isVisible())
                continue;
            SCOPED_TRACE(edit->objectName().toStdString());
            const QString text = edit->text();
            ASSERT_GE(text.size(), 10);
            const int textWidth = edit->fontMetrics().horizontalAdvance(text);
            EXPECT_GT(edit->sizeHint().width(), textWidth + edit->style()->pixelMetric(QStyle::PM_SmallIconSize));
            EXPECT_GE(edit->width(), edit->sizeHint().width());
            const auto cursorAt = [edit](int position) {
                edit->setCursorPosition(position);
                edit->repaint();
                return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
            };
            const int first = cursorAt(0);
            EXPECT_GE(cursorAt(text.size()) - first, textWidth) << text.toStdString() << " in " << edit->width();
            EXPECT_EQ(cursorAt(0), first) << "the text was scrolled";
        }
    }
    AiSearchSwitches::get().customerPeriodSearch = false;
}

TEST_F(TabTest, TheReducedEditionShowsTwoTabButtons)
{
    AiSearchSwitches::get().customerReducedAi = true;
    ydFaceSearch page;
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    int visible = 0;
    for (QPushButton *b : {page.form().m_pBtnFace, page.form().m_pBtnHumanVehicle, page.form().m_pBtnRepeatVisitors,
                           page.form().m_pBtnLicensePlate})
        visible += b->isVisible();
    EXPECT_EQ(visible, 2);
    EXPECT_FALSE(page.faceTab()->form().m_pBtnAttributes->isVisible());
}

// ---- compare strip and pop-ups ----

TEST_F(TabTest, ComparePagesOfTwelve)
{
    open();
    const YdFaceID::Form &f = tab->form();
    tab->showComparePage();
    EXPECT_EQ(f.m_pLabPage_3->text(), "/1");
    EXPECT_EQ(f.m_pLinePage_2->text(), "1");
    for (QWidget *w : std::initializer_list<QWidget *>{f.m_pBtnFirst_3, f.m_pBtnPrev_3, f.m_pBtnNext_3, f.m_pBtnLast_3})
        EXPECT_FALSE(w->isEnabled());
    for (int i = 1; i <= 26; ++i)
        tab->putComparePicture(QStringLiteral("L:%1").arg(i), a, {{"Id", i}, {"FaceImage", jpeg(QColor(i * 9, 0, 0))}});
    // Key 14's device records are all gone: its page shows one fewer.
    tab->comparePicMap()["L:14"].clear();
    auto *strip = qobject_cast<YdComparePicWidget *>(f.m_pComparePic);
    ASSERT_NE(strip, nullptr);
    // A page beyond the last shows the last and says so; text that is no
    // page number shows page 1 and is left as typed.
    const struct {
        QString typed, edit;
        int pictures;
    } cases[] = {{"9", "3", 2}, {"", "", 12}, {"0", "0", 12}, {"-2", "-2", 12}, {"2", "2", 11}};
    for (const auto &c : cases) {
        f.m_pLinePage_2->setText(c.typed);
        tab->showComparePage();
        EXPECT_EQ(f.m_pLinePage_2->text(), c.edit) << c.typed.toStdString();
        EXPECT_EQ(strip->count(), c.pictures) << "page " << c.typed.toStdString();
    }
    EXPECT_EQ(f.m_pLabPage_3->text(), "/3");
    tab->clearComparePics();
    EXPECT_EQ(strip->count(), 0);
    EXPECT_EQ(f.m_pLabPage_3->text(), "/1");
}

// A compare page typed into the strip's page field: the sort order on show
// goes to the current device's hub before the page loads; a typed page that
// loads nothing leaves the hub's sort order alone.
TEST_F(TabTest, ATypedComparePageKeepsTheSortOrderOnTheCurrentDevicesHub)
{
    open();
    tick(a);
    ASSERT_EQ(tab->currentDevice(), a);
    YdFaceIDCompare::of(tab.get());
    const YdFaceID::Form &f = tab->form();
    for (int i = 1; i <= 26; ++i)
        tab->putComparePicture(QStringLiteral("L:%1").arg(i), a, {{"Id", i}, {"FaceImage", jpeg(QColor(0, i * 9, 0))}});
    tab->showComparePage();
    ASSERT_EQ(tab->compareTotalPages(), 3);
    auto *strip = qobject_cast<YdComparePicWidget *>(f.m_pComparePic);
    ASSERT_NE(strip, nullptr);
    f.m_pSortComboBox->setCurrentIndex(1);
    FaceOperateObj *hub = a->m_faceOperate;
    const struct {
        const char *what;
        QString typed, pagesLabel;
        bool withHub, loads;
        int pictures;
        bool badPageToast;
    } cases[] = {
        {"the last page", "3", "/3", true, true, 2, false},
        {"a page beyond the last", "9", "/3", true, false, 12, true},
        {"page 0", "0", "/3", true, false, 12, true},
        {"no page counted", "2", "/0", true, false, 12, false},
        {"a device without a hub", "2", "/3", false, false, 12, false},
        {"page 2", "2", "/3", true, true, 12, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts on the first page, the hub holding no sort order.
        f.m_pLinePage_2->setText("1");
        tab->showComparePage();
        f.m_pLabPage_3->setText(c.pagesLabel);
        hub->setFaceSortIndex(-1);
        hooks->toasts.clear();
        if (!c.withHub)
            a->m_faceOperate = nullptr;
        f.m_pLinePage_2->setText(c.typed);
        QTest::keyClick(f.m_pLinePage_2, Qt::Key_Return);
        a->m_faceOperate = hub;
        EXPECT_EQ(hub->faceSortIndex(), c.loads ? 1 : -1);
        EXPECT_EQ(strip->count(), c.pictures);
        EXPECT_EQ(hooks->toasted(YdFaceIDCompare::kTextBadPage), c.badPageToast);
    }
}

TEST_F(TabTest, SelectAllFollowsTheCheckedComparePictures)
{
    open();
    tick(a);
    for (int i = 1; i <= 3; ++i)
        tab->putComparePicture(QStringLiteral("L:%1").arg(i), a, {{"Id", i}, {"UIid", i}, {"FaceImage", jpeg(Qt::gray)}});
    a->m_faceOperate->m_comparePics = {QJsonObject{{"UIid", 1}}, QJsonObject{{"UIid", 2}}, QJsonObject{{"UIid", 3}}};
    tab->showComparePage();
    auto *strip = qobject_cast<YdComparePicWidget *>(tab->form().m_pComparePic);
    ASSERT_EQ(strip->count(), 3);
    const YdFaceID::Form &f = tab->form();
    strip->checkBox(1)->setChecked(true);
    tab->setSelAllChkBoxStatus(2);
    EXPECT_EQ(f.m_pChkAll->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(f.m_pBtnDel->isEnabled());
    EXPECT_TRUE(a->m_faceOperate->m_comparePics.at(1).value("bSelOnUi").toBool());
    EXPECT_FALSE(a->m_faceOperate->m_comparePics.at(0).value("bSelOnUi").toBool());
    strip->checkBox(0)->setChecked(true);
    strip->checkBox(2)->setChecked(true);
    tab->setSelAllChkBoxStatus(2);
    EXPECT_EQ(f.m_pChkAll->checkState(), Qt::Checked);
    for (int i = 0; i < 3; ++i)
        strip->checkBox(i)->setChecked(false);
    tab->setSelAllChkBoxStatus(0);
    EXPECT_EQ(f.m_pChkAll->checkState(), Qt::Unchecked);
    EXPECT_FALSE(f.m_pBtnDel->isEnabled());
}

TEST_F(TabTest, GroupPopupsOpenOnTheirButtonsBottomEdge)
{
    open();
    QTest::mouseClick(tab->form().m_btnfiltergrp, Qt::LeftButton);
    EXPECT_TRUE(hooks->toasted(621)) << "no current device";
    tick(a);
    a->m_faceGroups.clear();
    // No groups yet: they are asked for; the answer shows the pop-up.
    QTest::mouseClick(tab->form().m_btnfiltergrp, Qt::LeftButton);
    EXPECT_FALSE(tab->filterGroupWidget()->isVisible());
    tab->showGroupPopup(true);
    EXPECT_TRUE(hooks->toasted(1186));
    a->m_faceGroups[4] = QJsonObject{{"Id", 4}, {"Name", "Stranger"}};
    a->m_faceGroups[9] = QJsonObject{{"Id", 9}, {"Name", "Staff"}};
    tab->updateAlarmGrpRes(quint64(b->m_id), true);
    EXPECT_FALSE(tab->filterGroupWidget()->isVisible()) << "another device's groups";
    tab->updateAlarmGrpRes(quint64(a->m_id), true);
    AlarmGrpWidget *filter = tab->filterGroupWidget();
    ASSERT_TRUE(filter->isVisible());
    const QPushButton *anchor = tab->form().m_btnfiltergrp;
    // Within the 2 pixels the offscreen screen adds to a window's place.
    EXPECT_NEAR(filter->geometry().bottom(), anchor->mapToGlobal(QPoint(0, anchor->height() - 1)).y(), 2);
    EXPECT_NEAR(filter->x(), anchor->mapToGlobal(QPoint(0, 0)).x(), 2);
    EXPECT_EQ(filter->list()->count(), 3) << "all, and both groups: strangers are a result filter";
    filter->hide();
    QTest::mouseClick(tab->form().m_btnpicgrps, Qt::LeftButton);
    ASSERT_TRUE(tab->comparePicGroupWidget()->isVisible());
    EXPECT_EQ(tab->comparePicGroupWidget()->list()->count(), 2) << "no strangers among compare pictures";
    tab->comparePicGroupWidget()->hide();
}

// ---- pager and forms ----

TEST_F(TabTest, PagerFollowsTheResultCount)
{
    open();
    const YdFaceID::Form &f = tab->form();
    const struct {
        int total;
        QString label;
        bool next;
    } cases[] = {{0, "/1", false}, {28, "/1", false}, {29, "/2", true}, {100, "/4", true}};
    for (const auto &c : cases) {
        tab->updatePageCountRsp(c.total);
        EXPECT_EQ(f.m_pLabPage->text(), c.label) << c.total;
        EXPECT_EQ(f.m_pEditPage->text(), "1");
        EXPECT_EQ(f.m_pBtnNext->isEnabled(), c.next) << c.total;
        EXPECT_FALSE(f.m_pBtnPrev->isEnabled());
    }
    // Last, then Return on a page beyond the last: refused.
    log.results[a] = 100;
    tick(a);
    tab->updatePageCountRsp(100);
    tab->showResultPager(true);
    log.pages.clear();
    QTest::mouseClick(f.m_pBtnLast, Qt::LeftButton);
    EXPECT_EQ(f.m_pEditPage->text(), "4");
    EXPECT_EQ(log.pages.last(), qMakePair(a, 3 * YdFaceID::kPageSize));
    f.m_pEditPage->setText("9");
    QTest::keyClick(f.m_pEditPage, Qt::Key_Return);
    EXPECT_TRUE(hooks->toasted(192));
    EXPECT_EQ(tab->currentPage(), 4);
    f.m_pEditPage->setText("2");
    QTest::keyClick(f.m_pEditPage, Qt::Key_Return);
    EXPECT_EQ(log.pages.last(), qMakePair(a, YdFaceID::kPageSize));
}

// Return in the result page field: a page in range is asked of the current
// device's hub and the key goes on to the field, also when the page holds
// nothing to fetch; without a hub, or for a page out of range, the key stops.
TEST_F(TabTest, ReturnInThePageFieldGoesOnToTheFieldOnlyWhenAPageIsAsked)
{
    open();
    const YdFaceID::Form &f = tab->form();
    tick(a);
    ASSERT_EQ(tab->currentDevice(), a);
    FaceOperateObj *hub = a->m_faceOperate;
    QSignalSpy passed(f.m_pEditPage, &QLineEdit::returnPressed);
    const struct {
        const char *what;
        QString typed;
        int results;
        bool withHub, asked, passedOn;
    } cases[] = {
        {"a page with pictures", "2", 100, true, true, true},
        {"a page with nothing to fetch", "3", 0, true, true, true},
        {"a device without a hub", "2", 100, false, false, false},
        {"a page beyond the last", "9", 100, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        log.results[a] = c.results;
        tab->updatePageCountRsp(100);
        log.pages.clear();
        passed.clear();
        if (!c.withHub)
            a->m_faceOperate = nullptr;
        f.m_pEditPage->setText(c.typed);
        QTest::keyClick(f.m_pEditPage, Qt::Key_Return);
        a->m_faceOperate = hub;
        EXPECT_EQ(!log.pages.isEmpty(), c.asked);
        EXPECT_EQ(passed.count(), c.passedOn ? 1 : 0);
    }
}

TEST_F(TabTest, EachKindShowsItsOwnControls)
{
    open(false);
    const YdFaceID::Form &f = tab->form();
    EXPECT_FALSE(f.m_btnfiltergrp->isVisible());
    EXPECT_FALSE(f.m_pBtnAttributes->isVisible());
    EXPECT_FALSE(f.m_pBtnMCompare->isVisible());
    EXPECT_TRUE(f.radioPD->isChecked());
    EXPECT_TRUE(f.m_pChkNoVehicle->isChecked());
    EXPECT_EQ(f.stackedWidget->currentWidget(), f.m_pPageHuman);
    EXPECT_FALSE(f.comboBox_FaceType->isVisible()) << "no period box outside the period edition";
    EXPECT_EQ(qobject_cast<YdHVObjectModelDelege *>(f.m_pGrpTree->itemDelegate()) != nullptr, true);
    // The face kind with the period edition: only the end date and the box.
    tab.reset();
    AiSearchSwitches::get().customerPeriodSearch = true;
    open(true);
    const YdFaceID::Form &g = tab->form();
    EXPECT_TRUE(tab->dateOnly());
    EXPECT_FALSE(g.m_pDateStart->isVisible());
    EXPECT_TRUE(g.m_pDateEnd->isVisible());
    EXPECT_TRUE(g.comboBox_FaceType->isVisible());
    EXPECT_FALSE(g.radioPD->isVisible());
    // Every control shown has a text, or an icon and a tool tip (the line
    // edits' own action buttons show their actions' icons).
    for (QAbstractButton *w : tab->findChildren<QAbstractButton *>()) {
        if (!w->isVisible() || qobject_cast<YdClientSvgPushBtn *>(w) || w->inherits("QLineEditIconButton"))
            continue;
        EXPECT_TRUE(!w->text().isEmpty() || !w->icon().isNull()) << w->objectName().toStdString();
        if (w->text().isEmpty()) {
            EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
        }
    }
}

TEST_F(TabTest, KeysNoChildTakesStopAtTheTab)
{
    open();
    QWidget outer;
    tab->setParent(&outer);
    struct Catcher : QObject {
        int keys = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            keys += e->type() == QEvent::KeyPress;
            return false;
        }
    } catcher;
    outer.installEventFilter(&catcher);
    outer.show();
    tab->setFocus();
    QTest::keyClick(tab.get(), Qt::Key_Escape);
    EXPECT_EQ(catcher.keys, 0);
    tab->setParent(nullptr);
}

TEST_F(TabTest, TheAttributePopupOpensBesideItsButton)
{
    open();
    QTest::mouseClick(tab->form().m_pBtnAttributes, Qt::LeftButton);
    YdAttributesWidget *panel = tab->attributesWidget();
    ASSERT_TRUE(panel->isVisible());
    const QPushButton *button = tab->form().m_pBtnAttributes;
    EXPECT_NEAR(panel->x(), button->mapToGlobal(QPoint(button->width(), 0)).x(), 2);
    EXPECT_NEAR(panel->geometry().center().y(), button->mapToGlobal(QPoint(0, 0)).y(), 3) << "its middle on the top edge";
    panel->hide();
}

TEST_F(TabTest, TheFilterEditNarrowsTheTreeByName)
{
    open();
    QTreeView *view = tab->form().m_pGrpTree;
    const auto shownGroups = [&] {
        QStringList names;
        const QModelIndex top = tab->treeProxy()->index(0, 0);
        for (int r = 0; r < tab->treeProxy()->rowCount(top); ++r)
            names << tab->treeProxy()->index(r, 0, top).data().toString();
        return names;
    };
    EXPECT_EQ(shownGroups().size(), 4);
    QTest::keyClicks(tab->form().m_FilterEdit, "nvr-b ch2");
    EXPECT_EQ(shownGroups(), QStringList{"NVR-B"}) << "case-insensitive, as typed";
    const QModelIndex group = tab->treeProxy()->index(0, 0, tab->treeProxy()->index(0, 0));
    EXPECT_TRUE(view->isExpanded(group)) << "the match is opened";
    EXPECT_EQ(tab->treeProxy()->rowCount(group), 1);
    tab->form().m_FilterEdit->clear();
    EXPECT_EQ(shownGroups().size(), 4);
}

TEST_F(TabTest, DestroyingTheTabClearsItsTicks)
{
    open();
    tick(a);
    tick(b);
    tab.reset();
    EXPECT_TRUE(site.tree->selectionList(YdCheckRole::FaceSearch)->isEmpty());
    EXPECT_EQ(site.channelsOf(a).first()->checkState(YdCheckRole::FaceSearch), 0);
}

} // namespace
