// The recognition library page against simulated recorders: the device list
// by page, face groups added, renamed, switched and removed, plate groups
// saved in chunks, the AI model switches and what the page refuses.

#include "library_support.h"
#include "widget_dialogbase.h"
#include "ydalarmconfigbtn.h"
#include "ydfaceconfig.h"
#include "ydfacegroupsconfigmodel.h"
#include "ydfacemodelconfiguration.h"
#include "ydrecognition.h"
#include "ydchangegroupface.h"
#include "ydlpwidget.h"
#include "ydswitchdelegates.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

using librarytest::LibraryTest;
using librarytest::SimRecorder;

// "Extra" is a key the page has no use for. It is there to show that a save sends a group back
// with everything the recorder gave.
QJsonObject group(int id, const QString &name, int enabled = 1)
{
    return {{"Id", id}, {"Name", name}, {"Policy", 0}, {"CanDel", 1}, {"Enabled", enabled}, {"Extra", "kept"}};
}

// Drives a real ydRecognition page with mouse clicks against the recorders of LibraryTest. A test
// adds its recorders and sets their state, opens the page, clicks a tab, chooses a device, then
// waits for the rows and for settle(). Results are checked in three places: the page's models, the
// requests the simulator received, and the simulator's own state.
class RecognitionTest : public LibraryTest {
protected:
    // The base class goes first, then its dialog hook is replaced. Both lambdas capture this
    // fixture, so the device source must be put back in TearDown.
    void SetUp() override
    {
        LibraryTest::SetUp();
        savedSource = ydRecognition::deviceSource();
        // devices() is evaluated at each call, so recorders that a test adds after SetUp are found
        // too.
        ydRecognition::deviceSource() = [this] { return devices(); };
        // A delete's question is answered by the test (0 confirms).
        LibraryHooks::get().runDialog = [this](QWidget *content, const QString &, QWidget *) {
            if (qobject_cast<Widget_ConfirmBox *>(content)) {
                ++questions;
                return confirmAnswer;
            }
            // Other dialogs count as cancelled, so no test blocks on one it did not expect.
            return -1;
        };
    }
    // The page goes first, while the recorders it points to and the replaced source still exist.
    void TearDown() override
    {
        page.reset();
        ydRecognition::deviceSource() = savedSource;
        LibraryTest::TearDown();
    }
    // Recorders are normally added before this, because the page fills its device list as it
    // opens. Later changes need updataDevLogin().
    void openPage()
    {
        page = std::make_unique<ydRecognition>();
        page->resize(1100, 640);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    // Waits until no recorder has a request pending. Rows can appear while other requests are
    // still running, and their toasts would otherwise fall into the next step. Returns false on
    // timeout, so callers assert it.
    bool settle()
    {
        return yd::test::waitUntil([&] {
            for (auto &r : recorders)
                if (r->device->m_httpObj->pendingCount() != 0)
                    return false;
            return true;
        });
    }
    // A failed ASSERT in a helper leaves just the helper, not the test. The name is printed so
    // that the missing button can be identified.
    void click(const char *name)
    {
        QPushButton *b = page->button(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < page->deviceList()->count(); ++i)
            out << page->deviceList()->item(i)->text();
        return out;
    }
    // Needs a name that occurs exactly once in the list. The item's rectangle is in viewport
    // coordinates, so the click goes to the viewport and not to the list widget.
    void choose(const QString &name)
    {
        const QList<QListWidgetItem *> items = page->deviceList()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        const QRect r = page->deviceList()->visualItemRect(items.first());
        QTest::mouseClick(page->deviceList()->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Clicks the delegate's button of `column` in `row` of `view`.
    void clickCell(QTableView *view, int row, int column)
    {
        // The delegate itself says where its button lies within the cell, so the click follows a
        // change of layout.
        const QRect cell = view->visualRect(view->model()->index(row, column));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, YdFaceGroupsDelegate::buttonRect(cell).center());
    }
    QStringList names(const QJsonArray &groups) const
    {
        QStringList out;
        for (const QJsonValue &v : groups)
            out << v.toObject().value("Name").toString();
        return out;
    }
    // Reads what the simulated recorder holds, not the copy in the page or the device, and so
    // proves that a change really arrived.
    QJsonArray simGroups(SimRecorder *r, const char *key)
    {
        return r->state().value("device").toObject().value(key).toArray();
    }
    int toastCount(int text) const
    {
        int n = 0;
        // The comparison adds 0 or 1 for each toast. Unlike toasted(), the count shows a message
        // that was given twice.
        for (const Toast &t : toasts)
            n += t.text == languageText(text);
        return n;
    }

    std::function<QList<DeviceIteminfo *>()> savedSource;
    std::unique_ptr<ydRecognition> page;
    // Counts the confirmation boxes, so a test can tell "asked and declined" from "not asked at
    // all".
    int questions = 0;
    // The answer to the next question: 0 confirms, -1 declines.
    int confirmAnswer = 0;
};

// The device list follows the page on show: models leave out cameras, plate
// groups need plate support, and a device that goes offline leaves the list
// and stops being the page's device.
TEST_F(RecognitionTest, TheDeviceListSuitsThePageOnShow)
{
    SimRecorder *nvr = addRecorder("Recorder A");
    SimRecorder *ipc = addRecorder("Camera B");
    // Camera B differs from Recorder A in type and in plate support, and so it is expected in the
    // face group list alone. Recorder C is offline and belongs in none.
    ipc->device->m_devType = 4;
    ipc->device->m_supportLicensePlate = false;
    SimRecorder *off = addRecorder("Recorder C");
    off->device->m_connStatus = 0;
    openPage();
    EXPECT_EQ(page->stack()->currentIndex(), ydRecognition::ModelPage);
    EXPECT_EQ(listed(), QStringList({"Recorder A"}));
    EXPECT_FALSE(toasted(621)) << "opening the page loads nothing, so it has nothing to complain of";
    click("m_pBtnModelPage");
    EXPECT_TRUE(toasted(621)) << "the model page has no device yet";
    EXPECT_EQ(listed(), QStringList({"Recorder A"}));

    click("m_pBtnGroupPage");
    EXPECT_EQ(listed(), QStringList({"Camera B", "Recorder A"})) << "sorted by name, cameras too";
    EXPECT_TRUE(toasted(474));
    click("m_pBtnLPPage");
    EXPECT_EQ(listed(), QStringList({"Recorder A"}));
    click("m_pBtnUploadPage");
    EXPECT_FALSE(page->deviceList()->isVisible()) << "the database tabs choose their own devices";
    EXPECT_EQ(page->dataBaseTabs()->count(), 2);

    click("m_pBtnGroupPage");
    // The groups are set before the device is chosen, because choosing it starts the load.
    nvr->set({{"ai_face_groups", QJsonArray{group(1, "Staff")}}});
    choose("Recorder A");
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->faceModel()->rowCount() == 1; }, 10000));
    EXPECT_EQ(page->currentDevice(), nvr->device.get());
    // The status field alone changes nothing on the page; updataDevLogin makes it look at the
    // device again.
    nvr->device->m_connStatus = 0;
    page->updataDevLogin(quint64(nvr->device->m_id));
    EXPECT_EQ(page->currentDevice(), nullptr);
    EXPECT_EQ(page->faceModel()->rowCount(), 1) << "the rows stay";
    toasts.clear();
    // The old rows can still be clicked after the device is gone. The delete must stop at the
    // missing device, before its question is asked.
    clickCell(page->faceView(), 0, YdFaceGroupsConfigModel::DeleteColumn);
    EXPECT_TRUE(toasted(474));
    EXPECT_EQ(questions, 0);
}

// Face groups end to end on two recorders: loaded, one added under the next
// free number, renamed and switched off, saved, then one removed after the
// question; the other recorder is untouched.
TEST_F(RecognitionTest, FaceGroupsAreAddedRenamedSwitchedAndRemoved)
{
    SimRecorder *a = addRecorder("Recorder A");
    SimRecorder *b = addRecorder("Recorder B");
    const QString T = languageText(940);
    // The order of these names matters: 20 sets the running number back and 3 then leads to 4, the
    // name expected for the added group.
    a->set({{"ai_face_groups", QJsonArray{group(1, T + " 20"), group(2, T + " 3")}}});
    b->set({{"ai_face_groups", QJsonArray{group(1, "Other")}}});
    openPage();
    click("m_pBtnGroupPage");
    choose("Recorder A");
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->faceModel()->rowCount() == 2; }, 10000));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(toasted(209));
    EXPECT_EQ(a->device->m_faceGroups.size(), 2);
    EXPECT_TRUE(page->button("m_pBtnAdd")->isEnabled());

    click("m_pBtnAdd");
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->faceModel()->rowCount() == 3; }, 10000));
    // The whole object is compared, so an unexpected further key fails as well. The request
    // carries no Id; the group gets one from the recorder.
    EXPECT_EQ(a->bodies("/API/AI/FDGroup/Add").value(0).value("Group").toArray().at(0).toObject(),
              QJsonObject({{"DetectType", 0}, {"Name", T + " 4"}}));
    EXPECT_TRUE(names(simGroups(a, "ai_face_groups")).contains(T + " 4"));
    EXPECT_TRUE(toasted(1172));
    // The same toast tells added devices, groups and pictures: it names none of them.
    EXPECT_TRUE(std::any_of(toasts.begin(), toasts.end(),
                            [](const Toast &t) { return t.text == QStringLiteral("Added successfully."); }));

    // Rename the first group and switch the second off through its switch.
    ASSERT_TRUE(page->faceModel()->setData(page->faceModel()->index(0, 1), "Visitors", Qt::EditRole));
    // Column 4 holds the switch as a real widget, unlike the edit and delete cells, which are
    // clicked by position.
    auto *sw = qobject_cast<YdAlarmConfigBtn *>(page->faceView()->indexWidget(page->faceModel()->index(1, 4)));
    ASSERT_NE(sw, nullptr);
    QTest::mouseClick(sw, Qt::LeftButton);
    // The save takes its values from the model, so the test waits until the switch's change has
    // arrived there.
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->faceModel()->groupAt(1).value("Enabled").toInt() == 0; }, 3000));
    // Cleared so that 1171 can come only from this save, and so that the 209 of the first load
    // does not spoil the check for a silent reload.
    toasts.clear();
    click("m_pBtnSaveGroupInfo");
    ASSERT_TRUE(yd::test::waitUntil([&] { return toasted(1171); }, 10000));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->faceModel()->rowCount() == 3; }, 10000));
    EXPECT_FALSE(toasted(209)) << "the reload after a save is silent";
    const QJsonArray stored = simGroups(a, "ai_face_groups");
    EXPECT_EQ(names(stored), QStringList({"Visitors", T + " 3", T + " 4"}));
    EXPECT_EQ(stored.at(1).toObject().value("Enabled").toInt(), 0);
    EXPECT_EQ(a->bodies("/API/AI/FDGroup/Modify").value(0).value("Group").toArray().at(0).toObject().value("Extra"),
              QJsonValue("kept"))
        << "keys the page does not know go back unchanged";

    // Declining comes first, while no Remove request exists yet. The same click is then confirmed
    // and must send one.
    confirmAnswer = -1;
    clickCell(page->faceView(), 0, YdFaceGroupsConfigModel::DeleteColumn);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(a->bodies("/API/AI/FDGroup/Remove").isEmpty()) << "declined: nothing sent";
    confirmAnswer = 0;
    clickCell(page->faceView(), 0, YdFaceGroupsConfigModel::DeleteColumn);
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->faceModel()->rowCount() == 2; }, 10000));
    EXPECT_EQ(names(simGroups(a, "ai_face_groups")), QStringList({T + " 3", T + " 4"}));
    // The group with Id 1 has to leave the device's own map as well as the page's rows.
    EXPECT_FALSE(a->device->m_faceGroups.contains(1));
    EXPECT_TRUE(toasted(1307));
    EXPECT_EQ(names(simGroups(b, "ai_face_groups")), QStringList({"Other"}));
    EXPECT_TRUE(b->bodies("/API/AI/FDGroup/Modify").isEmpty());
    page->grab().save(facepagetest::screenshotDir() + "/library_recognition_face_groups.png");
}

// Recorders may share a name: an entry of the list chooses its own
// recorder, also when an unlisted (offline) one of that name comes first.
TEST_F(RecognitionTest, AnEntryChoosesItsOwnRecorderAmongNamesakes)
{
    // The offline recorder is added first, so choosing a device by looking up its name would find
    // the wrong one.
    SimRecorder *off = addRecorder("NVR");
    SimRecorder *first = addRecorder("NVR");
    off->device->m_connStatus = 0;
    off->set({{"ai_face_groups", QJsonArray{group(1, "Offline's")}}});
    first->set({{"ai_face_groups", QJsonArray{group(1, "Lobby")}}});
    openPage();
    click("m_pBtnGroupPage");
    ASSERT_EQ(listed(), QStringList({"NVR"}));
    toasts.clear();
    choose("NVR");
    EXPECT_EQ(page->currentDevice(), first->device.get());
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->faceModel()->rowCount() == 1; }, 10000));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(toasted(1199)) << "the offline namesake was not chosen";
    EXPECT_EQ(page->faceModel()->groupAt(0).value("Name").toString(), "Lobby");

    // Both online: each entry loads its own recorder's groups.
    off->device->m_connStatus = 1;
    // Called without an id here, it brings the recorder that is online again back into the list.
    page->updataDevLogin();
    ASSERT_EQ(listed(), QStringList({"NVR", "NVR"}));
    QSet<DeviceIteminfo *> chosen;
    for (int row = 0; row < 2; ++row) {
        // choose() cannot serve here, as it insists on a unique name. The row is clicked instead.
        QListWidgetItem *item = page->deviceList()->item(row);
        QTest::mouseClick(page->deviceList()->viewport(), Qt::LeftButton, {},
                          page->deviceList()->visualItemRect(item).center());
        ASSERT_NE(page->currentDevice(), nullptr);
        chosen.insert(page->currentDevice());
        // The row order of namesakes is left open. The expected group follows from the device the
        // click selected.
        const QString own = page->currentDevice() == off->device.get() ? "Offline's" : "Lobby";
        ASSERT_TRUE(yd::test::waitUntil([&] {
            return page->faceModel()->rowCount() == 1 && page->faceModel()->groupAt(0).value("Name") == own;
        }, 10000)) << row;
        ASSERT_TRUE(settle());
    }
    // Both recorders must have been chosen once. Two rows leading to the same recorder would leave
    // one element in the set.
    EXPECT_EQ(chosen, (QSet<DeviceIteminfo *>{off->device.get(), first->device.get()}));
}

// A recorder that holds no face (or plate) group yet: the load says so, and
// its first group can still be added; saving waits for a row to save.
TEST_F(RecognitionTest, ARecorderWithoutGroupsIsGivenItsFirst)
{
    // Names the buttons, the simulator's key and the request path of one tab, so the same steps
    // run for face groups and for plate groups.
    struct Case {
        const char *page, *add, *save, *simKey, *addPath;
        int noGroupText;
        bool plate;
    };
    const Case cases[] = {
        {"m_pBtnGroupPage", "m_pBtnAdd", "m_pBtnSaveGroupInfo", "ai_face_groups", "/API/AI/FDGroup/Add", 1186, false},
        {"m_pBtnLPPage", "m_addLPBtn", "m_saveLPBtn", "ai_plate_groups", "/API/AI/PlateGroup/Add", 2606, true},
    };
    SimRecorder *a = addRecorder("Recorder A");
    // Both lists are emptied explicitly, so the test does not depend on what the simulator holds
    // at the start.
    a->set({{"ai_face_groups", QJsonArray()}, {"ai_plate_groups", QJsonArray()}});
    openPage();
    const QString T = languageText(940);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        YdFaceGroupsConfigModel *model = c.plate ? page->plateModel() : page->faceModel();
        click(c.page);
        // Changing the tab can raise toasts of its own, so they are dropped before the load under
        // test.
        toasts.clear();
        choose("Recorder A");
        ASSERT_TRUE(yd::test::waitUntil([&] { return toasted(c.noGroupText); }, 10000));
        ASSERT_TRUE(settle());
        EXPECT_TRUE(page->button(c.add)->isEnabled());
        // With no rows there is nothing to save, but the add button must work, or the recorder
        // could never get a first group from this page.
        EXPECT_FALSE(page->button(c.save)->isEnabled());
        click(c.add);
        ASSERT_TRUE(yd::test::waitUntil([&] { return model->rowCount() == 1; }, 10000));
        ASSERT_TRUE(settle());
        EXPECT_EQ(names(simGroups(a, c.simKey)), QStringList({T + " 1"}));
        EXPECT_EQ(a->bodies(c.addPath).size(), 1);
        EXPECT_TRUE(page->button(c.save)->isEnabled()) << "the new row can be renamed and saved";
    }
}

// The checks before anything is sent: the group limit, empty and repeated
// names, and the right to configure AI.
TEST_F(RecognitionTest, RefusedChangesSendNothing)
{
    SimRecorder *a = addRecorder("Recorder A");
    // Sixteen groups are the limit at which a further add is refused.
    QJsonArray sixteen;
    for (int i = 1; i <= 16; ++i)
        sixteen << group(i, QString("G%1").arg(i));
    a->set({{"ai_face_groups", sixteen}});
    openPage();
    click("m_pBtnGroupPage");
    choose("Recorder A");
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->faceModel()->rowCount() == 16; }, 10000));
    ASSERT_TRUE(settle());

    // arrange prepares the fault, button triggers the action, text is the toast expected, and path
    // is the request that must not have been sent.
    struct Case {
        const char *what;
        std::function<void()> arrange;
        const char *button;
        int text;
        const char *path;
    };
    // The cases build on one another and their order counts. Row 3 is emptied, then given the name
    // of row 0, then set back to the valid "G4", so the last refusal can come only from the
    // missing right. That right stays withdrawn for the delete below.
    const Case cases[] = {
        {"sixteen groups", [] {}, "m_pBtnAdd", 1420, "/API/AI/FDGroup/Add"},
        {"an empty name", [&] { page->faceModel()->setData(page->faceModel()->index(3, 1), "", Qt::EditRole); },
         "m_pBtnSaveGroupInfo", 284, "/API/AI/FDGroup/Modify"},
        {"a repeated name", [&] { page->faceModel()->setData(page->faceModel()->index(3, 1), "G1", Qt::EditRole); },
         "m_pBtnSaveGroupInfo", 1257, "/API/AI/FDGroup/Modify"},
        {"no right", [&] {
             mayConfigure = false;
             page->faceModel()->setData(page->faceModel()->index(3, 1), "G4", Qt::EditRole);
         },
         "m_pBtnSaveGroupInfo", 1752, "/API/AI/FDGroup/Modify"},
    };
    for (const Case &c : cases) {
        toasts.clear();
        c.arrange();
        click(c.button);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(toasted(c.text)) << c.what;
        EXPECT_FALSE(a->paths().contains(c.path)) << c.what;
    }
    clickCell(page->faceView(), 0, YdFaceGroupsConfigModel::DeleteColumn);
    EXPECT_EQ(questions, 0) << "no right: not even asked";
    EXPECT_FALSE(a->paths().contains("/API/AI/FDGroup/Remove"));
}

// Plate groups: the add takes the smallest free number, a save goes in
// chunks of five, and a refused chunk stops the rest and reloads silently.
TEST_F(RecognitionTest, PlateGroupsAreSavedInChunksOfFive)
{
    SimRecorder *a = addRecorder("Recorder A");
    const QString T = languageText(940);
    QJsonArray twelve;
    // Group 3 is called 13, so the numbers in use are 1, 2 and 4 to 13. The add must fill the gap
    // with 3 and not go on to 14.
    for (int i = 1; i <= 12; ++i)
        twelve << group(i, QString("%1 %2").arg(T).arg(i == 3 ? 13 : i)); // 3 is free
    a->set({{"ai_plate_groups", twelve}});
    openPage();
    click("m_pBtnLPPage");
    choose("Recorder A");
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->plateModel()->rowCount() == 12; }, 10000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(a->device->m_plateGroups.size(), 12);
    page->grab().save(facepagetest::screenshotDir() + "/library_recognition_plate_groups.png");

    click("m_addLPBtn");
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->plateModel()->rowCount() == 13; }, 10000));
    // A plate group is added by its name alone; the face group request also carries "DetectType".
    EXPECT_EQ(a->bodies("/API/AI/PlateGroup/Add").value(0).value("Group").toArray().at(0).toObject(),
              QJsonObject({{"Name", T + " 3"}}));

    // All 13 rows get a new name, and 13 rows in chunks of five make requests of 5, 5 and 3.
    for (int row = 0; row < page->plateModel()->rowCount(); ++row)
        page->plateModel()->setData(page->plateModel()->index(row, 1), QString("Lot %1").arg(row), Qt::EditRole);
    toasts.clear();
    click("m_saveLPBtn");
    ASSERT_TRUE(yd::test::waitUntil([&] { return toasted(1171); }, 15000));
    ASSERT_TRUE(settle());
    QList<int> sizes;
    for (const QJsonObject &body : a->bodies("/API/AI/PlateGroup/Modify"))
        sizes << body.value("Group").toArray().size();
    EXPECT_EQ(sizes, QList<int>({5, 5, 3}));
    EXPECT_EQ(names(simGroups(a, "ai_plate_groups")).filter("Lot ").size(), 13);
    EXPECT_FALSE(toasted(209));

    // The recorder loses a group of the second chunk behind the page's back.
    QJsonArray fewer = simGroups(a, "ai_plate_groups");
    // Index 7 is the eighth of 13 groups. Rows 0 to 4 form the first chunk and rows 5 to 9 the
    // second, so the second request names a group the recorder no longer has.
    fewer.removeAt(7);
    a->set({{"ai_plate_groups", fewer}});
    // The three requests of the first save are still on record, so they are subtracted below.
    const int before = a->bodies("/API/AI/PlateGroup/Modify").size();
    for (int row = 0; row < page->plateModel()->rowCount(); ++row)
        page->plateModel()->setData(page->plateModel()->index(row, 1), QString("Bay %1").arg(row), Qt::EditRole);
    toasts.clear();
    click("m_saveLPBtn");
    ASSERT_TRUE(yd::test::waitUntil([&] { return toasted(1061); }, 15000));
    // The reload fetches the recorder's real list, which is one group shorter than the rows that
    // were being saved.
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->plateModel()->rowCount() == 12; }, 10000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(a->bodies("/API/AI/PlateGroup/Modify").size() - before, 2) << "the third chunk is not sent";
    EXPECT_FALSE(toasted(209)) << "the reload after a failed save is silent";
    // The silent mark must be cleared after the reload, or the operator's next load would show no
    // message either.
    EXPECT_FALSE(page->silentReload());
}

// A plate group list that another window of the device asked for is not
// this page's: it changes nothing. Transport failures end in one toast.
TEST_F(RecognitionTest, RepliesThatAreNotThePagesChangeNothing)
{
    SimRecorder *a = addRecorder("Recorder A");
    a->set({{"ai_plate_groups", QJsonArray{group(1, "Lot")}}});
    openPage();
    click("m_pBtnLPPage");
    choose("Recorder A");
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->plateModel()->rowCount() == 1; }, 10000));
    ASSERT_TRUE(settle());
    toasts.clear();
    // The reply is well formed and successful; it is the MsgId that marks it as another window's.
    // It brings two groups against the page's one, so taking it over would show in the row count.
    const QJsonObject foreign{{"result", "success"},
                              {"data", QJsonObject{{"MsgId", "YdLpdPicDialog_SearchPlate_ZEZ"}, {"Result", 0},
                                                   {"Group", QJsonArray{group(1, "A"), group(2, "B")}}}}};
    // Raises the device's signal directly. Nothing is asked of the recorder, which gives the test
    // full control over the reply.
    emit a->device->sendHttpObjSigCognition(190, foreign, 0);
    EXPECT_EQ(page->plateModel()->rowCount(), 1);
    EXPECT_TRUE(toasts.isEmpty());

    struct Case {
        int res;
        QJsonObject reply;
    };
    // Three ways to fail: a result code with no reply at all, one with an HTTP status of 500, and
    // a code 0 with status 200 whose reply has neither a result nor data. The last shows that code
    // and status alone do not make a success.
    for (const Case &c : {Case{2, QJsonObject()}, Case{1, QJsonObject{{"htt_status", 500}}},
                          Case{0, QJsonObject{{"htt_status", 200}}}}) {
        toasts.clear();
        emit a->device->sendHttpObjSigCognition(85, c.reply, c.res);
        EXPECT_EQ(toastCount(2506), 1) << c.res;
    }
}

// Each table of the page under a bad recorder: a failed or refused load
// shows an error, no rows and no success; a load that answers after the
// operator chose another recorder lands nowhere, the other recorder's rows
// stay.
TEST_F(RecognitionTest, ABadRecorderLeavesNothingOfItsOwn)
{
    auto modelRow = [](int ch) {
        return QJsonObject{{"channel", QString("CH%1").arg(ch)}, {"face_recognition", "A"}, {"face_detection", "det"},
                           {"enable_face_recognition", false}};
    };
    // One entry for each table of the page. Recorder A has three rows and B has one, so the row
    // count alone tells whose data is on show.
    struct Tab {
        const char *button;
        const char *path;
        const char *stateKey;
        std::function<int(ydRecognition &)> rows;
        QJsonArray many; // the slow recorder's rows
        QJsonArray one;  // the other recorder's row
    };
    const Tab tabs[] = {
        {"m_pBtnGroupPage", "/API/AI/FDGroup/Get", "ai_face_groups",
         [](ydRecognition &p) { return p.faceModel()->rowCount(); },
         QJsonArray{group(1, "A1"), group(2, "A2"), group(3, "A3")}, QJsonArray{group(1, "B1")}},
        {"m_pBtnLPPage", "/API/AI/PlateGroup/Get", "ai_plate_groups",
         [](ydRecognition &p) { return p.plateModel()->rowCount(); },
         QJsonArray{group(1, "A1"), group(2, "A2"), group(3, "A3")}, QJsonArray{group(1, "B1")}},
        {"m_pBtnModelPage", "/API/AI/Model/Get", "ai_model_rows",
         [](ydRecognition &p) { return p.modelTable()->rowCount(); },
         QJsonArray{modelRow(1), modelRow(2), modelRow(3)}, QJsonArray{modelRow(1)}},
    };
    // mode is handed to the simulator for the load path. An empty mode means that A answers
    // properly but refuses.
    struct Fault {
        const char *what;
        QJsonObject mode; // the load path's answer on recorder A; empty: A refuses
        bool late;        // B is chosen before A answers
    };
    const Fault faults[] = {
        {"HTTP error", {{"mode", "error"}, {"status", 500}}, false},
        {"not JSON", {{"mode", "nonjson"}}, false},
        {"refused", {}, false},
        {"late, after another recorder was chosen", {{"mode", "auto"}, {"hold", 1.5}}, true},
    };
    // Three tabs times four faults give twelve runs. Each one starts with a new page and new
    // recorders, so no fault mode or row carries over.
    for (const Tab &tab : tabs) {
        for (const Fault &f : faults) {
            SCOPED_TRACE(std::string(tab.button) + ": " + f.what);
            // The page has to go before the recorders, since it points to their devices.
            page.reset();
            recorders.clear();
            SimRecorder *a = addRecorder("Recorder A");
            SimRecorder *b = addRecorder("Recorder B");
            a->set({{tab.stateKey, tab.many}});
            b->set({{tab.stateKey, tab.one}});
            if (f.mode.isEmpty()) {
                a->set({{"ai_result", QJsonObject{{tab.path, -1}}}}); // the recorder's own refusal
            } else {
                QJsonObject mode = f.mode;
                // The fault applies to the load path alone, so A's other requests are answered as
                // usual.
                mode.insert("path", tab.path);
                a->sim.command("http_api", "mode", mode);
            }
            openPage();
            click(tab.button);
            toasts.clear();
            choose("Recorder A");
            if (f.late) {
                // B may be chosen only after A's request has reached the simulator. Otherwise
                // there might be no late answer to test.
                ASSERT_TRUE(yd::test::waitUntil([&] { return a->paths().contains(tab.path); }, 10000));
                choose("Recorder B");
                ASSERT_TRUE(yd::test::waitUntil([&] { return tab.rows(*page) == 1; }, 10000));
                // B's load must be finished before the toasts are cleared. Its success message
                // would otherwise arrive later and fail the last check of this run.
                ASSERT_TRUE(yd::test::waitUntil([&] { return b->device->m_httpObj->pendingCount() == 0; }));
                toasts.clear(); // B's own load told its success
            }
            // A's answer has come (or failed) and been handled.
            ASSERT_TRUE(yd::test::waitUntil([&] { return a->device->m_httpObj->pendingCount() == 0; }, 20000));
            ASSERT_TRUE(settle());
            // Lets events that the last reply queued take effect before the rows are counted.
            QCoreApplication::processEvents();
            if (f.late) {
                EXPECT_EQ(tab.rows(*page), 1) << "only the chosen recorder's rows";
                EXPECT_EQ(page->currentDevice(), b->device.get());
            } else {
                EXPECT_EQ(tab.rows(*page), 0);
                bool error = false;
                // Either error text will do, since a transport failure and a refusal by the
                // recorder may be worded differently. What counts is that the toast is no success.
                for (const Toast &t : toasts)
                    error = error || (!t.success && (t.text == languageText(2506) || t.text == languageText(1397)));
                EXPECT_TRUE(error) << "an error is shown";
            }
            // Applies to the late case too: A's good answer must not announce a success after B
            // was chosen.
            for (const Toast &t : toasts)
                EXPECT_FALSE(t.success) << t.text.toStdString();
        }
    }
}

// AI models: the reply's rows become switches; switching on a row of model B
// switches off the rows of model A; the save carries the rows, and
// "auto_select_enable" only when the recorder reported it.
TEST_F(RecognitionTest, ModelSwitchesFollowTheirModelAndAreSaved)
{
    SimRecorder *a = addRecorder("Recorder A");
    // The model name is what links rows. CH1 and CH2 share model A and are on; CH3 is the only row
    // of model B and is off.
    auto row = [](const char *ch, const char *model, bool on) {
        return QJsonObject{{"channel", ch}, {"face_recognition", model}, {"face_detection", "det"},
                           {"enable_face_recognition", on}};
    };
    a->set({{"ai_model_rows", QJsonArray{row("CH1", "A", true), row("CH2", "A", true), row("CH3", "B", false)}}});
    openPage();
    // The page opens on the model tab, so no tab is clicked first.
    choose("Recorder A");
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->modelTable()->rowCount() == 3; }, 10000));
    ASSERT_TRUE(settle());
    // The recorder has not reported that it can choose by itself, so the switch for it stays
    // hidden.
    EXPECT_TRUE(page->autoSelectSwitch()->isHidden());
    // Looks the widget up anew at each call, because a refresh replaces the switches and a kept
    // pointer would dangle.
    auto switchOf = [&](int r) {
        return qobject_cast<YdAlarmConfigBtn *>(page->modelView()->indexWidget(page->modelTable()->index(r, 3)));
    };
    ASSERT_NE(switchOf(2), nullptr);
    EXPECT_TRUE(switchOf(0)->getStatus());
    QTest::mouseClick(switchOf(2), Qt::LeftButton);
    // One click on CH3 must turn off both rows of model A, so the recorder is left with a single
    // model in use.
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->modelTable()->rows().at(0)->enable_face_recognition; }, 3000));
    EXPECT_FALSE(page->modelTable()->rows().at(1)->enable_face_recognition);
    EXPECT_TRUE(page->modelTable()->rows().at(2)->enable_face_recognition);
    page->grab().save(facepagetest::screenshotDir() + "/library_recognition_models.png");

    click("m_pBtnModelSave");
    ASSERT_TRUE(yd::test::waitUntil([&] { return toasted(1171); }, 10000));
    // The simulator keeps every save it receives in this list, so its length counts the requests
    // sent.
    QJsonArray sets = a->state().value("device").toObject().value("ai_model_sets").toArray();
    ASSERT_EQ(sets.size(), 1);
    QJsonObject sent = sets.at(0).toObject();
    EXPECT_FALSE(sent.contains("auto_select_enable"));
    QList<bool> flags;
    for (const QJsonValue &v : sent.value("rows").toArray())
        flags << v.toObject().value("enable_face_recognition").toBool();
    EXPECT_EQ(flags, QList<bool>({false, false, true}));

    // A recorder that chooses by itself: the row switches wait while it does.
    a->set({{"ai_model_auto", true}});
    click("m_pBtnModelRefresh");
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->autoSelectSwitch()->isHidden(); }, 10000));
    // The switches of the reloaded rows may be created a little later than the rows, so the test
    // waits for the first.
    ASSERT_TRUE(yd::test::waitUntil([&] { return switchOf(0) != nullptr; }, 3000));
    EXPECT_TRUE(page->autoSelectSwitch()->getStatus());
    EXPECT_FALSE(switchOf(0)->isEnabled());
    click("m_pBtnModelSave");
    // Waits for the second save at the simulator and not for toast 1171, which is still in the
    // list from the first save.
    ASSERT_TRUE(yd::test::waitUntil([&] {
        return a->state().value("device").toObject().value("ai_model_sets").toArray().size() == 2;
    }, 10000));
    sent = a->state().value("device").toObject().value("ai_model_sets").toArray().at(1).toObject();
    EXPECT_EQ(sent.value("auto_select_enable"), QJsonValue(true));

    // No rows: nothing is sent, so no channel is switched off by accident.
    a->set({{"ai_model_rows", QJsonArray()}});
    click("m_pBtnModelRefresh");
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->button("m_pBtnModelSave")->isEnabled(); }, 10000));
    ASSERT_TRUE(settle());
    toasts.clear();
    // The button can be used with an empty table, so the refusal happens on the click: text 1421
    // is shown and the number of saves stays at 2.
    click("m_pBtnModelSave");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(toasted(1421));
    EXPECT_EQ(a->state().value("device").toObject().value("ai_model_sets").toArray().size(), 2);
}

// Two model replies handled in one go (two refreshes answered inside the
// busy indicator's loop): the first reply's switches are gone with its rows,
// so switching on the B row still switches off exactly the A rows.
TEST_F(RecognitionTest, ModelRowsGivenTwiceKeepOneSwitchEach)
{
    SimRecorder *a = addRecorder("Recorder A");
    auto row = [](const char *ch, const char *model, bool on) {
        return QJsonObject{{"channel", ch}, {"face_recognition", model}, {"face_detection", "det"},
                           {"enable_face_recognition", on}};
    };
    const QJsonArray rows{row("CH1", "A", true), row("CH2", "A", true), row("CH3", "B", false)};
    a->set({{"ai_model_rows", rows}});
    openPage();
    choose("Recorder A");
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->modelTable()->rowCount() == 3; }, 10000));
    ASSERT_TRUE(settle());
    // The same three rows the page has already loaded, in the shape of a recorder's reply, so the
    // expected count is 3 throughout.
    const QJsonObject reply{{"result", "success"}, {"data", QJsonObject{{"rows", rows}}}};
    // No event loop runs between the two signals. Whatever the page leaves to be deleted later is
    // therefore still there when the second reply is handled.
    emit a->device->sendHttpObjSigCognition(78, reply, 0);
    emit a->device->sendHttpObjSigCognition(78, reply, 0);
    // The delegate's own list is checked: 6 would mean that switches of replaced rows are still in
    // it and could be acted on.
    EXPECT_EQ(page->modelDelegate()->switches().size(), 3) << "one switch per row";
    QTest::qWait(50); // the view lays its new switches out
    auto *sw = qobject_cast<YdAlarmConfigBtn *>(page->modelView()->indexWidget(page->modelTable()->index(2, 3)));
    ASSERT_NE(sw, nullptr);
    QTest::mouseClick(sw, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->modelTable()->rows().at(2)->enable_face_recognition; }, 3000));
    QTest::qWait(50);
    // Both A rows must be off and the B row on. A leftover switch could write its old state back,
    // which is why the flags are read after a further wait.
    QList<bool> flags;
    for (const ModelConfigRow *r : page->modelTable()->rows())
        flags << r->enable_face_recognition;
    EXPECT_EQ(flags, QList<bool>({false, false, true}));
}

// The face configuration page shows this page on its first tab, and a page
// that goes stops the device's snapped-face search.
TEST_F(RecognitionTest, TheConfigurationPageHostsItAndItsEndStopsTheSearch)
{
    SimRecorder *a = addRecorder("Recorder A");
    // The configuration page gets its first tab from this factory, which hands over the parent, so
    // the library page is destroyed together with its host.
    FaceConfigHooks::get().makeLibraryPage = [](QWidget *parent) -> QWidget * { return new ydRecognition(parent); };
    {
        // The scope is the point of the test: at its closing brace the configuration page goes,
        // and the library page with it.
        YdFaceConfig config;
        config.resize(1100, 680);
        config.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&config));
        auto *library = qobject_cast<ydRecognition *>(config.libraryPage());
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(config.tabWidget()->currentIndex(), YdFaceConfig::kLibraryTab);
        // The fixture's own page is not open in this test, so choose() cannot be used and the
        // hosted page's list is clicked directly.
        const QRect r = library->deviceList()->visualItemRect(library->deviceList()->item(0));
        QTest::mouseClick(library->deviceList()->viewport(), Qt::LeftButton, {}, r.center());
        ASSERT_TRUE(settle());
        EXPECT_EQ(library->currentDevice(), a->device.get());
        config.grab().save(facepagetest::screenshotDir() + "/library_recognition_page.png");
    }
    // The request is sent as the page ends and arrives some time later. It must get through
    // although its sender no longer exists.
    ASSERT_TRUE(yd::test::waitUntil([&] { return a->paths().contains("/API/AI/SnapedFaces/StopSearch"); }, 10000));
}

// A row's edit button opens the group's members: the face group member
// editor loading that group, or the plate list with the other groups as
// move targets (never the unknown plates' group).
TEST_F(RecognitionTest, EditButtonsOpenTheGroupsMembers)
{
    SimRecorder *a = addRecorder("Recorder A");
    a->set({{"ai_face_groups", QJsonArray{group(1, "Staff"), group(2, "Guests")}},
            {"ai_plate_groups", QJsonArray{group(1, "Lot"), group(2, "Bay"), group(3, "Unkown")}}});
    openPage();
    click("m_pBtnGroupPage");
    choose("Recorder A");
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->faceModel()->rowCount() == 2; }, 10000));
    ASSERT_TRUE(settle());
    QStringList opened;
    QMap<int, QString> others;
    // Replaces the hook from SetUp. It notes which editor was opened under which title and returns
    // -1, so each one ends as if cancelled.
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &title, QWidget *) {
        if (auto *editor = qobject_cast<ydChangeGroupFace *>(content)) {
            opened << "faces " + title;
            // Row 1 is "Guests" with Id 2, so the editor must be given the group's id and not its
            // row number.
            EXPECT_EQ(editor->groupId(), 2);
            EXPECT_EQ(editor->device(), a->device.get());
        } else if (auto *list = qobject_cast<ydLPwidget *>(content)) {
            opened << "plates " + title;
            Q_UNUSED(list)
        }
        return -1;
    };
    clickCell(page->faceView(), 1, YdFaceGroupsConfigModel::EditColumn);
    ASSERT_TRUE(settle());
    EXPECT_EQ(opened, QStringList({"faces Guests"}));
    // The editor asks for the group's faces as soon as it is opened; settle() above lets that
    // request arrive.
    EXPECT_TRUE(a->paths().contains("/API/AI/AddedFaces/Search"));

    click("m_pBtnLPPage");
    // The device is not chosen again: changing the tab keeps it and loads its plate groups.
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->plateModel()->rowCount() == 3; }, 10000));
    ASSERT_TRUE(settle());
    clickCell(page->plateView(), 0, YdFaceGroupsConfigModel::EditColumn);
    EXPECT_EQ(opened, QStringList({"faces Guests", "plates Lot"}));
}

// Two different rules. The face name follows the running number and depends on the order of the
// groups; the plate name takes the smallest number that is free.
TEST(RecognitionNames, NewGroupsTakeAFreeNumber)
{
    const QString T = "Group";
    // Ids are given in list order from 1. The name rules go by the names, so the ids serve only to
    // complete the groups.
    auto groups = [](const QStringList &names) {
        QList<QJsonObject> out;
        int id = 1;
        for (const QString &n : names)
            out << QJsonObject{{"Id", id++}, {"Name", n}};
        return out;
    };
    struct Case {
        QStringList names;
        QString face;
        QString plate;
    };
    // With 20 before 3 the running number is set back and then reaches 3, which gives 4; with 3
    // before 20 it ends set back, which gives 1. For 1, 2 and 4 the face rule goes on to 5 while
    // the plate rule fills the gap at 3. Names without a number, such as "Staff" and "Group x", do
    // not count.
    const Case cases[] = {
        {{}, "Group 1", "Group 1"},
        {{"Group 3", "Group 20"}, "Group 1", "Group 1"}, // 20 sets the running number back
        {{"Group 20", "Group 3"}, "Group 4", "Group 1"},
        {{"Group 1", "Group 2", "Group 4"}, "Group 5", "Group 3"},
        {{"Staff", "Group x"}, "Group 1", "Group 1"},
        {{"group 2"}, "Group 1", "Group 1"}, // names compare exactly
        {{"Group 1", "Group 20"}, "Group 2", "Group 2"}, // the rule's T 1 is taken: a free number
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ydRecognition::nextFaceGroupName(groups(c.names), T), c.face) << c.names.join(",").toStdString();
        EXPECT_EQ(ydRecognition::nextPlateGroupName(groups(c.names), T), c.plate) << c.names.join(",").toStdString();
    }
}

} // namespace
