// The licence-plate tab's event clip against a simulated recorder reached
// over its SDK connection with its web API beside it: a record found by the
// plate search plays its event, widened to ten seconds, in the one-window
// player, whose recording search reaches ten minutes further either side.
#include "../../playback/playback_fixture.h"
#include "aisframe_support.h"
#include "date_text.h"

#include "dialog_base.h"
#include "license_plate_dection.h"
#include "widget_playback_fisheye.h"
#include "ydequipmentmodel.h"
#include "ydfaceimagewidget.h"
#include "ydplatedelegates.h"
#include "ydsearchpicwidget.h"
#include "yddatetimeedit.h"

#include <QJsonArray>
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

} // namespace
