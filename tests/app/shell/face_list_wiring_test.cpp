// The program's face panel wiring: the panel follows the title bar of the
// program's own windows, and the setup button asks the logged-in user's
// alarm configuration right; a card's person actions open the face
// library's dialogs.

#include "addfacetogrpwidget.h"
#include "alarmvideonewscreen.h"
#include "deviceiteminfo.h"
#include "faceiteminfo.h"
#include "facelisthooks.h"
#include "model_servicelocator.h"
#include "program_facelist.h"
#include "shell_fixture.h"
#include "titlebar.h"
#include "ydchanneldata.h"
#include "ydfacealarmreport.h"
#include "ydwindbase.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(FaceListWiring, ThePanelFollowsTheProgramWindowsTitleBar)
{
    yd::shell::installProgramFaceList();
    const FaceListHooks &h = FaceListHooks::get();
    ASSERT_TRUE(h.windowTitleBar && h.canConfigureAlarms);
    EXPECT_FALSE(h.canConfigureAlarms()) << "nobody is logged in";

    YdWindBase window(nullptr, 1);
    window.resize(1500, 900);
    QWidget plain;
    EXPECT_EQ(h.windowTitleBar(&window), window.titleBar());
    EXPECT_EQ(h.windowTitleBar(&plain), nullptr);

    YdFaceAlarmReport::resetFirstConnection();
    auto *splitter = new QSplitter(&window);
    splitter->resize(1400, 800);
    splitter->addWidget(new QWidget);
    auto *panel = new YdFaceAlarmReport(splitter);
    splitter->addWidget(panel);
    EXPECT_EQ(panel->connectedWindow(), &window);
    EXPECT_TRUE(panel->form().m_pbtnsetup->isHidden());
    splitter->handle(1)->setEnabled(true);
    splitter->setSizes({1400 - 540 - splitter->handleWidth(), 540});
    ASSERT_EQ(splitter->sizes().last(), 540);
    emit window.titleBar()->showMaxRequest();
    EXPECT_EQ(splitter->sizes().last(), 800);
    emit window.titleBar()->showMinRequest();
    EXPECT_EQ(splitter->sizes().last(), 540);
    FaceListHooks::get() = FaceListHooks();
}

// Runs `hook` and reports the class of the content of the modal dialog it
// opened, closing that dialog with `result`.
template <typename Content, typename Hook>
bool opensModal(Hook hook, int result, bool *ran)
{
    bool seen = false;
    QTimer::singleShot(50, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = dialog->findChild<Content *>() != nullptr;
        dialog->done(result);
    });
    *ran = hook();
    return seen;
}

TEST(FaceListWiring, ACardsPersonActionsOpenTheFaceLibraryDialogs)
{
    yd::shell::installProgramFaceList();
    const FaceListHooks &h = FaceListHooks::get();
    ASSERT_TRUE(h.chooseGroup && h.editPerson && h.showRecord);
    DeviceIteminfo device(false);
    device.m_id = 7;
    device.m_faceGroups.insert(2, QJsonObject{{"Name", "Staff"}});
    const QJsonObject alarm{{"SnapId", 11}, {"GrpId", 2}, {"Chn", 0}};
    bool ran = false;

    qint64 group = -1;
    EXPECT_TRUE(opensModal<AddFaceToGrpWidget>([&] { return h.chooseGroup(&device, false, nullptr, &group); }, 0,
                                               &ran));
    EXPECT_FALSE(ran) << "a chooser closed without a choice chooses nothing";
    EXPECT_EQ(group, -1);
    // The add button's choice outlives the dialog frame that held the chooser.
    QTimer::singleShot(50, [] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *chooser = dialog ? dialog->findChild<AddFaceToGrpWidget *>() : nullptr;
        if (chooser)
            QTest::mouseClick(chooser->form().m_BtnAdd, Qt::LeftButton);
        else if (dialog)
            dialog->done(0);
    });
    EXPECT_TRUE(h.chooseGroup(&device, false, nullptr, &group)) << "a group chosen with the add button is handed on";
    EXPECT_EQ(group, 2);

    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(opensModal<FaceItemInfo>([&] { return h.editPerson(mode, &device, alarm, 2, nullptr); }, 1,
                                             &ran));
        EXPECT_TRUE(ran) << "an accepted dialog is the device's confirmation";
    }
    EXPECT_TRUE(opensModal<FaceItemInfo>(
        [&] {
            h.showRecord(2, true, &device, alarm, nullptr);
            return true;
        },
        0, &ran));
    FaceListHooks::get() = FaceListHooks();
}

// A card of a blocked face or plate hands its hit to the alarm list's
// pop-up window, which the program makes with its models.
class FaceListPopupWiring : public ShellDatabaseTest {
protected:
    void TearDown() override
    {
        FaceListHooks::get() = FaceListHooks();
        ShellDatabaseTest::TearDown();
    }
};

TEST_F(FaceListPopupWiring, ABlockedCardsHitReachesTheAlarmPopupWindow)
{
    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    const FaceListHooks &h = FaceListHooks::get();
    ASSERT_TRUE(bool(h.showBlackListAlarm)) << "the program's cards open the block-list pop-up";

    ydChannelData channel;
    channel.row.ID = 4711;
    channel.row.Name = QStringLiteral("Gate");
    h.showBlackListAlarm(&channel, QJsonObject{{"isFaceBlack", true},
                                               {"isBlacklist", true},
                                               {"BlockListTimeOut", 30},
                                               {"Similarity", 93.5},
                                               {"Chname", "Gate"},
                                               {"Devname", "Lobby"}});
    AlarmVideoNewScreen *screen = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = w->findChild<AlarmVideoNewScreen *>())
            screen = s;
    ASSERT_NE(screen, nullptr);
    const QList<BlackListInfo *> hits = screen->entriesOf(&channel);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_FLOAT_EQ(hits[0]->similarity, 93.5f);
    EXPECT_EQ(hits[0]->deviceName, QStringLiteral("Lobby"));
    EXPECT_TRUE(screen->window()->isVisible());
    screen->window()->hide();
}

} // namespace
