// The topology's small windows driven by events: the level popup and its
// settings key, the path picker against a recorder of the simulator, the
// PDF export read back by pdftoppm, the rename dialog and the list of the
// devices behind a junction.
#include "topology_fixture.h"

#include "ydcombobox.h"
#include "ydlineedit.h"
#include "ydpopupdialog.h"
#include "ydwidgetaction.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QTableView>
#include <QWindow>

namespace {

using topo::onModal;

// The first address opens the page in these tests and also begins the junction's key; the second
// is the key expected of the picked recorder node.
const QString kDialogCore = "AA-00-00-00-00-01", kNvr = "DD-00-00-00-00-01";

// Adds a record of how the watched dialogs end to the shared fixture. GoogleTest builds a new
// object for every test, so `results` starts empty, but within a test it grows until it is
// cleared.
class TopologyDialogs : public topo::TopologyFixture {
protected:
    // The same store that the code under test reads, so a value written here is what the next
    // popup or page finds.
    QSettings *settings() { return Model_Settings::qsettings(); }
    // Results the content widgets ask their frame for.
    QList<int> results;
    // Appends the requested results in the order they arrive, whichever dialog sent them: in these
    // tests 1 stands for accepted and -1 for cancelled. The connection has no context object, so
    // it lasts as long as the dialog.
    void watch(Widget_DialogBase *w)
    {
        QObject::connect(w, &Widget_DialogBase::doneRequest, [this](int r, QObject *) { results << r; });
    }
};

// Each stored value has to give the same count in four places: the popup, its slider, its label
// and the static reader.
TEST_F(TopologyDialogs, LevelPopupReadsAndStoresTheLevelKey)
{
    // A value out of range falls back to 7 and is not clamped: 11 gives 7, not 10, and -3 gives 7,
    // not 1. Text that is no number falls back too, while the two ends, 1 and 10, are kept.
    const struct {
        QVariant stored; // invalid: the key is absent
        int shown;
    } cases[] = {{QVariant(), 7}, {0, 7}, {12, 7}, {-3, 7}, {11, 7}, {3, 3}, {1, 1}, {10, 10}, {"x", 7}};
    for (const auto &c : cases) {
        // An invalid QVariant stands for the absent key, which has to be removed, because a value
        // left in the store would be read instead.
        if (c.stored.isValid())
            settings()->setValue("switch/level", c.stored);
        else
            settings()->remove("switch/level");
        // Built after the key is written, since the case checks what a new popup reads when it is
        // created.
        ydSwitchConfig popup;
        EXPECT_EQ(popup.levelCount(), c.shown) << c.stored.toString().toStdString();
        EXPECT_EQ(popup.levelSlider()->value(), c.shown);
        EXPECT_EQ(popup.levelLabel()->text(), QString::number(c.shown));
        EXPECT_EQ(ydSwitchConfig::storedLevelCount(), c.shown);
    }
    ydSwitchConfig popup;
    EXPECT_TRUE(popup.windowFlags() & Qt::Popup);
    // The slider's range is the range of accepted stored values, so a count confirmed here can be
    // read back later.
    EXPECT_EQ(popup.levelSlider()->minimum(), 1);
    EXPECT_EQ(popup.levelSlider()->maximum(), 10);
    EXPECT_EQ(popup.okButton()->objectName(), "tablebtn");
    EXPECT_FALSE(popup.okButton()->text().isEmpty());
}

// Follows one popup through OK, closing without OK, and a new page. The count travels from the
// slider to the settings and the view on OK, and from the settings to the next page.
TEST_F(TopologyDialogs, LevelPopupOnTheToolbarExpandsThatManyLevels)
{
    start();
    openPage(kDialogCore);
    ydGraphicsView *view = page->view();
    QPushButton *config = view->button("m_pBtnConfig");
    ASSERT_TRUE(config->isEnabled());
    QTest::mouseClick(config, Qt::LeftButton);
    auto *popup = view->findChild<ydSwitchConfig *>();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->isVisible());
    // 7 is the count for an absent key, so the test relies on starting with no level stored.
    EXPECT_EQ(popup->levelSlider()->value(), 7);
    popup->grab().save(screenshotPath("switch_level_popup.png"));

    // Five steps down with the keyboard: 2 levels, the root folded.
    int confirmed = 0;
    // Connected once, although the popup is opened several times. The first OK must raise the
    // signal exactly once.
    QObject::connect(popup, &ydSwitchConfig::setConfirmlevel, [&] { ++confirmed; });
    popup->levelSlider()->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(popup->levelSlider(), Qt::Key_Left);
    EXPECT_EQ(popup->levelLabel()->text(), "2");
    QTest::mouseClick(popup->okButton(), Qt::LeftButton);
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(popup->isVisible());
    // OK has to do both: store the count for later pages and apply it to the view that is open
    // now.
    EXPECT_EQ(settings()->value("switch/level").toInt(), 2);
    EXPECT_EQ(view->levelCount(), 2);
    EXPECT_TRUE(page->root()->isVisible());
    // This node tells 2 levels from 3: it is hidden here and visible at the end of the test, where
    // the count is 3.
    EXPECT_FALSE(page->placedNode("AA-00-00-00-00-02")->isVisible());

    // Moved but closed without OK: the old count stays and comes back.
    QTest::mouseClick(config, Qt::LeftButton);
    // Opening the popup again must reuse the first one. A second child would also leave `popup`
    // pointing at a window that is no longer the one shown.
    EXPECT_EQ(view->findChildren<ydSwitchConfig *>().size(), 1);
    EXPECT_EQ(popup->levelSlider()->value(), 2);
    QTest::keyClick(popup->levelSlider(), Qt::Key_Right);
    EXPECT_EQ(popup->levelLabel()->text(), "3");
    popup->hide();
    EXPECT_EQ(view->levelCount(), 2);
    // The slider was left at 3, so showing 2 proves that the popup is set from the kept count at
    // each opening, not just when it is created.
    QTest::mouseClick(config, Qt::LeftButton);
    EXPECT_EQ(popup->levelSlider()->value(), 2);
    popup->hide();

    // The next page starts with the stored count.
    QTest::mouseClick(config, Qt::LeftButton);
    QTest::keyClick(popup->levelSlider(), Qt::Key_Right);
    QTest::mouseClick(popup->okButton(), Qt::LeftButton);
    // The page goes away here, so the checks below fetch the view and the nodes anew. The new page
    // can know the count of 3 only from the settings.
    page.reset();
    openPage(kDialogCore);
    EXPECT_EQ(page->view()->levelCount(), 3);
    EXPECT_TRUE(page->placedNode("AA-00-00-00-00-02")->isVisible());
    EXPECT_FALSE(page->placedNode("CC-00-00-00-00-02")->isVisible());
}

// The popup's rule of place: left and bottom edges on those of the button, then moved just far
// enough to be wholly on the screen.
TEST_F(TopologyDialogs, LevelPopupSitsOnItsButtonInsideTheScreenAndTheButtonTogglesIt)
{
    start();
    openPage(kDialogCore);
    ydGraphicsView *view = page->view();
    QPushButton *config = view->button("m_pBtnConfig");
    page->resize(640, 420);
    // Lets the resize and the new layout settle before the button's place is read.
    QTest::qWait(50);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Worked out again at each call, in global coordinates, because the page moves between the
    // cases.
    const auto buttonRect = [&] { return QRect(config->mapToGlobal(QPoint(0, 0)), config->size()); };
    // Moves the page so that the button's top-left corner lands on `at`
    // (the platform may put a frame around the page: moved again until so).
    const auto putButtonAt = [&](QPoint at) {
        // Each turn adds the remaining error to the page's position. If a frame puts the button 30
        // pixels too low, the next move goes 30 pixels up. Five turns are the limit, so a platform
        // that refuses the position cannot hang the test.
        for (int i = 0; i < 5 && buttonRect().topLeft() != at; ++i) {
            page->move(page->pos() + at - buttonRect().topLeft());
            yd::test::waitUntil([&] { return buttonRect().topLeft() == at; }, 1000);
        }
        // ASSERT_EQ leaves just this lambda: the failure is recorded, but the calling test goes
        // on.
        ASSERT_EQ(buttonRect().topLeft(), at);
    };
    // The offsets decide the case: 300 pixels below the top leave room for the popup, 10 do not,
    // and a button 60 pixels from the right edge leaves too little width.
    const struct {
        const char *what;
        QPoint button;     // where the button's top-left corner is put
        bool onButton;     // the popup fits with its bottom at the button's bottom
    } cases[] = {
        {"room above the button", QPoint(screen.left() + 40, screen.top() + 300), true},
        {"button near the screen's top", QPoint(screen.left() + 40, screen.top() + 10), false},
        {"button near the screen's right", QPoint(screen.right() - 60, screen.top() + 300), false},
    };
    // Declared outside the loop because the part after it goes on with the same popup.
    ydSwitchConfig *popup = nullptr;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        putButtonAt(c.button);
        QTest::mouseClick(config, Qt::LeftButton);
        popup = view->findChild<ydSwitchConfig *>();
        ASSERT_TRUE(popup);
        ASSERT_TRUE(popup->isVisible());
        // Both rectangles are taken after the click, in global coordinates, so they can be
        // compared with each other and with the screen.
        const QRect shown = popup->frameGeometry(), button = buttonRect();
        EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                            << shown.height();
        if (c.onButton) {
            EXPECT_EQ(shown.left(), button.left());
            EXPECT_EQ(shown.bottom(), button.bottom());
        } else {
            // Pushed inside the screen, as near the button as it can be.
            EXPECT_EQ(shown.left(), qMin(button.left(), screen.right() + 1 - shown.width()));
            // QRect::bottom() is the last row inside the rectangle, hence the + 1. With the
            // button's bottom at 39, a popup 150 high and the screen's top at 0, the aligned top
            // would be 39 + 1 - 150 = -110, so 0 is expected.
            EXPECT_EQ(shown.top(), qMax(screen.top(), button.bottom() + 1 - shown.height()));
        }
        // The same button hides it again.
        QTest::mouseClick(config, Qt::LeftButton);
        // It must be hidden before the next case, whose first click is expected to open it.
        EXPECT_FALSE(popup->isVisible());
    }

    // A press elsewhere closes it (a popup), and the next press on the
    // button opens it again.
    putButtonAt(cases[0].button);
    QTest::mouseClick(config, Qt::LeftButton);
    ASSERT_TRUE(popup->isVisible());
    // The native window is needed because the press below is sent to a window, not to a widget.
    QWindow *popupWindow = popup->windowHandle();
    ASSERT_TRUE(popupWindow);
    QWindow *pageWindow = page->window()->windowHandle();
    // Above the middle of the popup's top edge by 20 pixels, so outside both the popup and the
    // button it stands on.
    const QPoint elsewhere = popup->frameGeometry().topLeft() + QPoint(popup->width() / 2, -20);
    // An open popup receives presses made outside it, so the press goes to the popup's window with
    // coordinates beyond its edge. By the release the popup is closed, and the page's window gets
    // it.
    QTest::mousePress(popupWindow, Qt::LeftButton, {}, popupWindow->mapFromGlobal(elsewhere));
    QTest::mouseRelease(pageWindow, Qt::LeftButton, {}, pageWindow->mapFromGlobal(elsewhere));
    EXPECT_FALSE(popup->isVisible());
    // One click must be enough. A button that still took the popup for open would use this click
    // to hide it.
    QTest::mouseClick(config, Qt::LeftButton);
    EXPECT_TRUE(popup->isVisible());
    popup->hide();
}

// Needs no simulator: a switch as the start is accepted within the click itself, with no request
// to wait for.
TEST_F(TopologyDialogs, PathDialogListsRecordersAndCamerasByAddress)
{
    QList<ydRectItem *> nodes;
    const struct {
        int kind;
        const char *ip;
    } kinds[] = {{SwitchNodeTop, "0.0.0.0"},      {SwitchNodeSwitch, "10.0.0.1"}, {SwitchNodeNvr, "10.0.0.2"},
                 {SwitchNodeDvr, "10.0.0.3"},     {SwitchNodeCamera, "10.0.0.4"}, {SwitchNodePlainSwitch, "10.0.0.5"},
                 {SwitchNodeJunction, "10.0.0.6"}, {SwitchNodeUnknown, "10.0.0.7"}, {SwitchNodeCamera, "10.0.0.8"}};
    // The last digit of the address ends the key, so the nodes have different keys.
    for (const auto &k : kinds)
        nodes << new ydRectItem(k.kind, "n", k.ip, QString("EE-00-00-00-00-%1").arg(k.ip[7]));
    ydShowPath dialog;
    watch(&dialog);
    // Added in two parts to show that a second call appends. The recorders all come with the first
    // part and the cameras with the second, so neither call may empty the other's box.
    dialog.addNodes(nodes.mid(0, 4));
    dialog.addNodes(nodes.mid(4));
    auto texts = [](QComboBox *box) {
        QStringList t;
        for (int i = 0; i < box->count(); ++i)
            t << box->itemText(i);
        return t;
    };
    // Switches, NVRs and DVRs can start a path and just cameras can end it. The top node, plain
    // switch, junction and unknown device appear in neither box.
    EXPECT_EQ(texts(dialog.recorderBox()), (QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
    EXPECT_EQ(texts(dialog.cameraBox()), (QStringList{"10.0.0.4", "10.0.0.8"}));
    // QComboBox selects the first item added to an empty box by itself, so -1 shows that the
    // dialog leaves the choice to the operator.
    EXPECT_EQ(dialog.recorderBox()->currentIndex(), -1);
    EXPECT_EQ(dialog.cameraBox()->currentIndex(), -1);

    // An empty choice on either side: OK does nothing.
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    // The first click had neither side chosen, this one has a camera but no recorder. Index 1 is
    // the second camera, which is nodes[8].
    dialog.cameraBox()->setCurrentIndex(1);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_TRUE(results.isEmpty());

    // A switch as the start: accepted at once, the path shown as confirmed.
    dialog.recorderBox()->setCurrentIndex(0);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(results, QList<int>{1});
    EXPECT_TRUE(dialog.pathFlag());
    EXPECT_EQ(dialog.recorderNode(), nodes[1]);
    EXPECT_EQ(dialog.cameraNode(), nodes[8]);
    EXPECT_TRUE(toasts.isEmpty());

    ydShowPath cancelled;
    watch(&cancelled);
    QTest::mouseClick(cancelled.cancelButton(), Qt::LeftButton);
    // The list was not cleared, so the cancel's -1 follows the 1 of the first dialog.
    EXPECT_EQ(results, (QList<int>{1, -1}));
    // The nodes were made here and put into no scene, so the test deletes them.
    qDeleteAll(nodes);
}

// Every case ends with result 1. What differs is the flag, which says whether the recorder
// confirmed the path, and the toasts that explain why it did not.
TEST_F(TopologyDialogs, PathDialogAsksTheRecorderForItsChannels)
{
    start();
    openPage(kDialogCore);
    DeviceIteminfo *nvr = device("nvr1");
    ASSERT_TRUE(nvr);
    // A recorder that cannot be asked is accepted at once with the flag false and toast 1831; when
    // it is offline, 1830 comes before that. A recorder that answers without naming the camera
    // gives 1832.
    const struct {
        const char *what;
        const char *camera;
        int connStatus;  // the recorder's connection status
        bool listed;     // the recorder stays in the device list
        bool client;     // the recorder keeps its HTTP client
        bool asked;      // the face gets the channel request
        bool flag;
        QList<int> texts; // failure toasts, in order
    } cases[] = {
        {"camera among the channels", "192.168.1.101", 1, true, true, true, true, {}},
        {"camera behind another switch, listed", "192.168.1.102", 1, true, true, true, true, {}},
        {"camera not a channel", "192.168.1.103", 1, true, true, true, false, {1832}},
        {"recorder offline", "192.168.1.101", 0, true, true, false, false, {1830, 1831}},
        {"recorder not in the list", "192.168.1.101", 1, false, true, false, false, {1831}},
        {"recorder online without an HTTP client", "192.168.1.101", 1, true, false, false, false, {1831}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the simulator's list of requests, so that a size of 1 below means one request
        // made by this click.
        sim.command("http_api_switch", "clear");
        toasts.clear();
        results.clear();
        nvr->m_connStatus = c.connStatus;
        // The recorder is not taken out of the list. A changed address makes it impossible to find
        // under the node's key, and the real one is put back at the end of the case.
        const QString mac = nvr->m_mac;
        if (!c.listed)
            nvr->m_mac = "00-00-00-00-00-00";
        // The client is just detached, not deleted, and goes back to the recorder below.
        httpObj *const client = nvr->m_httpObj;
        if (!c.client)
            nvr->m_httpObj = nullptr;
        ydShowPath dialog;
        watch(&dialog);
        // The boxes are filled from the nodes of the open page, so the texts looked up below are
        // those of the drawn devices.
        dialog.addNodes(page->view()->otherNodes());
        dialog.addNodes(page->view()->cameraNodes());
        // findText() gives -1 for a missing text. That would be an empty choice, and OK would then
        // do nothing.
        dialog.cameraBox()->setCurrentIndex(dialog.cameraBox()->findText(c.camera));
        dialog.recorderBox()->setCurrentIndex(dialog.recorderBox()->findText("192.168.1.200"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        // Cases without a request are not waited for: their result has to be there as soon as the
        // click returns.
        if (c.asked) {
            EXPECT_TRUE(yd::test::waitUntil([&] { return !results.isEmpty(); }, 25000));
        }
        EXPECT_EQ(results, QList<int>{1});
        const QJsonArray reqs =
            sim.command("http_api_switch", "requests", {{"switch", "nvr1"}}).value("requests").toArray();
        EXPECT_EQ(reqs.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(reqs[0].toObject().value("path").toString(), "/API/ChannelConfig/IPChannel/Get");
        }
        EXPECT_EQ(dialog.pathFlag(), c.flag);
        // Texts 1830 and 1831 take an address, each a different one, while 1832 is used as it is.
        // The offline case therefore expects two texts, in the order of the table.
        QStringList expected;
        for (int t : c.texts)
            expected << (t == 1830 ? languageText(t).arg("127.0.0.1")
                                   : t == 1831 ? languageText(t).arg("192.168.1.200") : languageText(t));
        EXPECT_EQ(toasts, expected);
        EXPECT_EQ(dialog.cameraNode()->text(), c.camera);
        EXPECT_EQ(dialog.recorderNode()->key(), kNvr);
        // The recorder is shared by all cases, so its three changed fields are restored here. Just
        // EXPECTs stand between the change and this point; an ASSERT that failed there would skip
        // the restoring.
        nvr->m_mac = mac;
        nvr->m_httpObj = client;
        nvr->m_connStatus = 1;
    }
}

// Takes the recorder through an error reply, a good reply on the second try, and a reply that
// comes after the dialog is gone. Each reply may be handled at most once.
TEST_F(TopologyDialogs, PathDialogWaitsOutAFailedReplyWithOneConnection)
{
    start();
    openPage(kDialogCore);
    // From here on the simulator answers the channel request with an error, until the mode is set
    // back to auto.
    sim.command("http_api_switch", "mode",
                {{"switch", "nvr1"}, {"path", "/API/ChannelConfig/IPChannel/Get"}, {"mode", "reply"},
                 {"body", QJsonObject{{"result", "error"}}}});
    ydShowPath dialog;
    watch(&dialog);
    dialog.addNodes(page->view()->otherNodes());
    dialog.addNodes(page->view()->cameraNodes());
    dialog.cameraBox()->setCurrentIndex(dialog.cameraBox()->findText("192.168.1.101"));
    dialog.recorderBox()->setCurrentIndex(dialog.recorderBox()->findText("192.168.1.200"));
    // Counts the requests since the list was last cleared, and this test does not clear it.
    auto asked = [&] {
        return sim.command("http_api_switch", "requests", {{"switch", "nvr1"}}).value("requests").toArray().size();
    };
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return asked() == 1; }, 10000));
    // The operator is told the path is not confirmed; the dialog stays.
    ASSERT_TRUE(yd::test::waitUntil([&] { return !toasts.isEmpty(); }, 10000));
    EXPECT_EQ(toasts, QStringList{languageText(1831).arg("192.168.1.200")});
    // `successes` holds whether a toast reports success; false marks this one as a failure.
    ASSERT_FALSE(successes.isEmpty());
    EXPECT_FALSE(successes.last());
    EXPECT_TRUE(results.isEmpty());
    toasts.clear();
    // A reply of another request index passes by, whatever it says.
    emit device("nvr1")->getDevChannelInfo(
        161, QJsonObject{{"result", "success"}, {"data", QJsonObject{{"channel_info", QJsonObject()}}}}, 0);
    // A dialog that ignored the index would end on the success reply or toast on this error. The
    // signals are delivered within the emit, so the checks can follow directly.
    emit device("nvr1")->getDevChannelInfo(161, QJsonObject{{"result", "error"}}, 0);
    EXPECT_TRUE(results.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());

    // Asked again, now answered: accepted once.
    sim.command("http_api_switch", "mode",
                {{"switch", "nvr1"}, {"path", "/API/ChannelConfig/IPChannel/Get"}, {"mode", "auto"}});
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !results.isEmpty(); }, 25000));
    // OK was clicked twice on this dialog. If each click had left its own connection, one reply
    // would be handled twice and `results` would be 1, 1. The wait gives such a second result time
    // to show.
    QTest::qWait(300);
    EXPECT_EQ(results, QList<int>{1});
    EXPECT_TRUE(dialog.pathFlag());
    // The connection is gone after the answer.
    emit device("nvr1")->getDevChannelInfo(
        182, QJsonObject{{"result", "success"}, {"data", QJsonObject{{"channel_info", QJsonObject()}}}}, 0);
    EXPECT_EQ(results, QList<int>{1});
    EXPECT_TRUE(dialog.pathFlag());

    // The recorder answers after the operator gave up: nothing is told or
    // accepted.
    sim.command("http_api_switch", "mode",
                {{"switch", "nvr1"}, {"path", "/API/ChannelConfig/IPChannel/Get"}, {"mode", "auto"}, {"gate", "late-path"}});
    // Counts the replies at the device, apart from any dialog. Without it, silence at the end
    // could simply mean that the reply had not arrived yet.
    int answers = 0;
    QObject::connect(device("nvr1"), &DeviceIteminfo::getDevChannelInfo, [&](int index, QJsonObject, int) {
        answers += index == ydShowPath::kChannelIndex;
    });
    results.clear();
    toasts.clear();
    {
        // The block destroys the dialog before the gate is opened, so the reply comes when its
        // receiver no longer exists.
        ydShowPath late;
        watch(&late);
        late.addNodes(page->view()->otherNodes());
        late.addNodes(page->view()->cameraNodes());
        late.cameraBox()->setCurrentIndex(late.cameraBox()->findText("192.168.1.101"));
        late.recorderBox()->setCurrentIndex(late.recorderBox()->findText("192.168.1.200"));
        // The earlier clicks are in the count already, so the new request is recognised by the
        // difference.
        const int before = asked();
        QTest::mouseClick(late.okButton(), Qt::LeftButton);
        // The request must have reached the simulator before the cancel, otherwise there might be
        // no late reply to test.
        ASSERT_TRUE(yd::test::waitUntil([&] { return asked() == before + 1; }, 10000));
        QTest::mouseClick(late.cancelButton(), Qt::LeftButton);
    }
    // Drops the -1 of the cancel, so that anything found later comes from the late reply.
    results.clear();
    sim.command("http_api_switch", "open_gate", {{"gate", "late-path"}});
    ASSERT_TRUE(yd::test::waitUntil([&] { return answers == 1; }, 25000));
    QTest::qWait(50);
    EXPECT_TRUE(results.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
}

// Page size and rendering of a PDF by poppler's own tools.
struct RenderedPdf {
    // Stays empty if pdfinfo does not finish or prints no page size. The tests look in it for the
    // paper name in brackets.
    QString pageSize;
    // Stays null if pdftoppm fails, so a caller has to check it before reading pixels.
    QImage image;
};
// Reports no failure of its own; the empty fields of the result tell the caller which tool gave
// nothing.
RenderedPdf renderPdf(const QString &pdf, const QString &pngBase, int dpi)
{
    RenderedPdf out;
    QProcess info;
    info.start("pdfinfo", {pdf});
    // Also returns false when the program cannot be started, so a missing tool leads to an empty
    // field and not to a hang.
    if (info.waitForFinished(30000)) {
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        const QRegularExpressionMatch m = QRegularExpression("Page size:\\s*([^\\n]+)").match(text);
        out.pageSize = m.captured(1).trimmed();
    }
    QProcess render;
    // With -singlefile pdftoppm writes one page and adds no page number to the name, so the file
    // is exactly `pngBase` plus ".png".
    render.start("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", pdf, pngBase});
    if (render.waitForFinished(60000) && render.exitCode() == 0)
        out.image.load(pngBase + ".png");
    return out;
}

// Checks the file from outside: its paper size, the ink at the place of each node, and that the
// scene is left as it was.
TEST_F(TopologyDialogs, ExportWritesALandscapeA4PageWithTheNodesDrawn)
{
    start();
    openPage(kDialogCore);
    QTemporaryDir out;
    const QString base = out.filePath("topology");
    // Kept for a comparison at the end, because the printed page is white while the scene has a
    // background of its own.
    const QBrush background = page->scene()->backgroundBrush();
    ydExportImage dialog;
    watch(&dialog);
    dialog.setScene(page->scene());
    dialog.setScene(nullptr); // ignored
    // Typed without a suffix: the dialog has to add ".pdf" and must not leave a file under the
    // bare name.
    QTest::keyClicks(dialog.pathField(), base);
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    EXPECT_EQ(results, QList<int>{1});
    EXPECT_EQ(toasts, QStringList{languageText(1855)});
    EXPECT_EQ(successes, QList<bool>{true});
    ASSERT_TRUE(QFileInfo::exists(base + ".pdf"));
    EXPECT_FALSE(QFileInfo::exists(base));

    // A coarse picture is enough. The page becomes 297 / 25.4 * 40 = 467.7 by 210 / 25.4 * 40 =
    // 330.7 pixels, and the tolerance of 2 takes up the rounding.
    const int dpi = 40;
    const RenderedPdf pdf = renderPdf(base + ".pdf", out.filePath("page"), dpi);
    EXPECT_TRUE(pdf.pageSize.contains("(A4)")) << pdf.pageSize.toStdString();
    ASSERT_FALSE(pdf.image.isNull()) << "pdftoppm rendered nothing";
    // A4 landscape: 297 x 210 mm.
    EXPECT_NEAR(pdf.image.width(), 297 / 25.4 * dpi, 2);
    EXPECT_NEAR(pdf.image.height(), 210 / 25.4 * dpi, 2);

    // Where each drawn node lands on the page: the drawing fills the page
    // from its top left corner with its aspect ratio kept.
    const QRectF source = page->scene()->itemsBoundingRect().adjusted(-20, -20, 20, 20);
    // The smaller ratio makes the whole drawing fit. A source of 1000 x 400 on 468 x 331 pixels
    // gives min(0.468, 0.83) = 0.468, so it is 187 pixels high and the rest of the page stays
    // empty.
    const double scale = qMin(pdf.image.width() / source.width(), pdf.image.height() / source.height());
    // Maps a scene rectangle to pixels, cuts it to the image, since pixel() must not be asked
    // outside it, and counts the pixels darker than 200 of 255.
    auto inked = [&](const QRectF &sceneRect) {
        const QRect r = QRectF((sceneRect.left() - source.left()) * scale, (sceneRect.top() - source.top()) * scale,
                               sceneRect.width() * scale, sceneRect.height() * scale)
                            .toRect()
                            .intersected(pdf.image.rect());
        int count = 0;
        // bottom() and right() belong to the rectangle, hence <=. For an empty rectangle they lie
        // before top() and left(), so the loops do not run and the count is 0.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                count += qGray(pdf.image.pixel(x, y)) < 200;
        return count;
    };
    int nodes = 0;
    for (const QList<ydRectItem *> &level : page->levels())
        for (ydRectItem *n : level) {
            EXPECT_GT(inked(n->sceneBoundingRect()), 3) << n->key().toStdString();
            ++nodes;
        }
    // Without this the loop above would also pass with no levels or too few nodes.
    EXPECT_EQ(nodes, 10);
    // The nodes are drawn on a white page, not a page full of ink.
    EXPECT_LT(inked(source), pdf.image.width() * pdf.image.height() / 2);
    // The drawing keeps its own background.
    EXPECT_EQ(page->scene()->backgroundBrush(), background);

    // The same from the toolbar, into a file named with its own suffix.
    QPushButton *exportButton = page->view()->button("m_pBtnExport");
    ASSERT_TRUE(exportButton->isEnabled());
    toasts.clear();
    // Handed over before the click, because the click does not return until the modal window is
    // closed.
    onModal([&](QWidget *frame) {
        auto *dialog = frame->findChild<ydExportImage *>();
        ASSERT_TRUE(dialog);
        // The suffix in capitals must count as one, so no second ".pdf" may be added.
        QTest::keyClicks(dialog->pathField(), out.filePath("toolbar.PDF"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    });
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_EQ(toasts, QStringList{languageText(1855)});
    EXPECT_TRUE(QFileInfo::exists(out.filePath("toolbar.PDF")));
    EXPECT_FALSE(QFileInfo::exists(out.filePath("toolbar.PDF.pdf")));
    EXPECT_TRUE(renderPdf(out.filePath("toolbar.PDF"), out.filePath("toolbar"), 20).pageSize.contains("(A4)"));
}

// Each failure gives exactly one toast marked as a failure and no result, so the operator can
// correct the path in the same dialog.
TEST_F(TopologyDialogs, FailedExportsAreReportedAndKeepTheDialogOpen)
{
    // A small scene of its own is enough here, so neither the simulator nor a page is started.
    QGraphicsScene scene;
    scene.addRect(0, 0, 200, 100, QPen(Qt::black), QBrush(Qt::black));
    QTemporaryDir out;
    // A directory that already has the wanted name, so no file can be opened for writing there.
    QDir(out.path()).mkdir("folder.pdf");
    const struct {
        const char *what;
        QString path;
        int text;
    } cases[] = {
        {"no path", "", 2272},
        {"missing folder", out.filePath("none/x.pdf"), 1854},
        {"a folder in the way", out.filePath("folder.pdf"), 1854},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        toasts.clear();
        successes.clear();
        results.clear();
        ydExportImage dialog;
        watch(&dialog);
        dialog.setScene(&scene);
        dialog.pathField()->setText(c.path);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        EXPECT_EQ(toasts, QStringList{languageText(c.text)});
        EXPECT_EQ(successes, QList<bool>{false});
        EXPECT_TRUE(results.isEmpty());
    }
    // Without a scene there is nothing to write: the dialog just ends.
    results.clear();
    toasts.clear();
    ydExportImage empty;
    watch(&empty);
    empty.pathField()->setText(out.filePath("never.pdf"));
    QTest::mouseClick(empty.saveButton(), Qt::LeftButton);
    // The result is the same as after a good export; the missing toast and the missing file tell
    // the two apart.
    EXPECT_EQ(results, QList<int>{1});
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(out.filePath("never.pdf")));
}

// Opens the file choice twice from one dialog: the cancel must leave the path empty, and the
// choice must then fill it without a toast.
TEST_F(TopologyDialogs, ExportFileChoiceStartsBesideTheSettingsAndReportsACancel)
{
    ydExportImage dialog;
    QString folder;
    onModal([&](QWidget *w) {
        auto *files = qobject_cast<QFileDialog *>(w);
        ASSERT_TRUE(files) << w->metaObject()->className();
        // Copied out while the file dialog exists, to be compared after the click has returned.
        folder = files->directory().absolutePath();
        EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(files->windowTitle(), languageText(1853));
        // Closes the modal dialog, which lets the click on the select button return.
        files->reject();
    });
    QTest::mouseClick(dialog.selectButton(), Qt::LeftButton);
    EXPECT_EQ(folder, QFileInfo(Model_Settings::userIniPath()).absolutePath());
    EXPECT_EQ(toasts, QStringList{languageText(1299)});
    EXPECT_TRUE(dialog.pathField()->text().isEmpty());

    toasts.clear();
    const QString chosen = settingsDir.filePath("chosen.pdf");
    onModal([&](QWidget *w) {
        auto *files = qobject_cast<QFileDialog *>(w);
        ASSERT_TRUE(files);
        files->setDirectory(settingsDir.path());
        // This is the object name of the name field in Qt's own file dialog, so the step works
        // with that dialog and not with a native one.
        auto *name = files->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_TRUE(name);
        name->setText("chosen.pdf");
        // accept() is a protected slot of QFileDialog, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(files, "accept");
        // A name that was not accepted leaves the dialog open, and the click that opened it would
        // then never return.
        if (files->isVisible())
            files->reject(); // not taken: the checks below fail
    });
    QTest::mouseClick(dialog.selectButton(), Qt::LeftButton);
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(dialog.pathField()->text(), chosen);
}

// An empty `results` means that the dialog stays open. The name changes just with OK and a text:
// after an empty entry or a cancel, name() still gives the preset.
TEST_F(TopologyDialogs, RenameTakesANonEmptyName)
{
    const struct {
        const char *preset, *typed;
        bool ok;        // OK or Cancel
        QList<int> results;
        QString name;
        QStringList toastTexts;
    } cases[] = {
        {"core", "main", true, {1}, "main", {}},
        {"core", "", true, {}, "core", {languageText(1964)}},
        {"", "x", true, {1}, "x", {}},
        {"core", "other", false, {-1}, "core", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        toasts.clear();
        results.clear();
        ydModifyName dialog;
        watch(&dialog);
        dialog.setName(c.preset);
        EXPECT_EQ(dialog.nameField()->text(), c.preset);
        // The preset is removed first, or the typed text would be added to it. For the empty case
        // nothing is typed, so the field stays empty.
        dialog.nameField()->clear();
        QTest::keyClicks(dialog.nameField(), c.typed);
        QTest::mouseClick(c.ok ? dialog.okButton() : dialog.cancelButton(), Qt::LeftButton);
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(dialog.name(), c.name);
        EXPECT_EQ(toasts, c.toastTexts);
    }
}

TEST_F(TopologyDialogs, RenameFromTheNodeMenuRenamesTheSwitch)
{
    start();
    openPage(kDialogCore);
    ydGraphicsView *view = page->view();
    ydRectItem *node = page->placedNode("AA-00-00-00-00-02");
    DeviceIteminfo *edge = device("edge");
    // Brings the node into the viewport, as a click at a position outside it would not hit the
    // node.
    view->centerOn(node);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, viewPosOf(node));
    // The right click has set up the actions for this node. The menu itself is not needed, since
    // the action is triggered directly.
    view->menu()->hide();
    ASSERT_TRUE(view->menuActions()[3]->isEnabled());
    onModal([&](QWidget *frame) {
        auto *dialog = frame->findChild<ydModifyName *>();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->nameField()->text(), "edge");
        // With the old name selected, typing replaces it; otherwise the new text would be added to
        // "edge".
        dialog->nameField()->selectAll();
        QTest::keyClicks(dialog->nameField(), "edge-renamed");
        // Return has to accept the dialog just as its OK button does.
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    });
    view->menuActions()[3]->trigger();
    // The new name must reach both the drawn node and the device record behind it.
    EXPECT_EQ(node->name(), "edge-renamed");
    EXPECT_EQ(edge->m_name, "edge-renamed");
}

TEST_F(TopologyDialogs, JunctionListShowsItsDevicesByKind)
{
    // One record for each kind from 0 to 8, so that row, kind and the digit in the texts are the
    // same number in the checks below.
    QList<YdTopoOtherDevice> records;
    for (int kind = 0; kind <= 8; ++kind)
        records.append({QString("10.0.0.%1").arg(kind), QString("EE-00-00-00-00-0%1").arg(kind),
                        QString("dev%1").arg(kind), QString("V%1").arg(kind), quint8(kind), kind, 1});
    // The list gets pointers into `records`. They are taken after the last append, which could
    // have moved the elements, and `records` is declared first so that it outlives the list.
    QList<YdTopoOtherDevice *> pointers;
    for (YdTopoOtherDevice &r : records)
        pointers << &r;
    ydUnknownDevList list(pointers);
    ydUnknownDevModel *model = list.model();
    ASSERT_EQ(model->rowCount(), 9);
    ASSERT_EQ(model->columnCount(), 6);
    const int headers[] = {106, 480, 2007, 727, 710, 832};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), languageText(headers[c]));
        // Two missing texts would be equal to each other, so the comparison above proves something
        // only if the text is not empty.
        EXPECT_FALSE(languageText(headers[c]).isEmpty()) << headers[c];
        EXPECT_FALSE(model->headerData(c, Qt::Vertical).isValid());
    }
    // Indexed by kind: 1 to 5 have names of their own, while 0 and everything from 6 on are shown
    // as unknown.
    const char *kinds[] = {"Unknown", "Switch", "NVR", "DVR", "IPC", "Unknown Switch", "Unknown", "Unknown", "Unknown"};
    for (int row = 0; row < 9; ++row) {
        auto cell = [&](int c) { return model->index(row, c).data().toString(); };
        EXPECT_EQ(cell(0), QString::number(row + 1));
        EXPECT_EQ(cell(1), records[row].name);
        EXPECT_EQ(cell(2), kinds[row]) << "kind " << row;
        EXPECT_EQ(cell(3), records[row].ip);
        EXPECT_EQ(cell(4), records[row].mac);
        EXPECT_EQ(cell(5), records[row].version);
        // 132 is Qt::AlignCenter, that is AlignVCenter (128) plus AlignHCenter (4).
        EXPECT_EQ(model->index(row, 3).data(Qt::TextAlignmentRole).toInt(), 132);
    }
    // A role the model does not serve must give an invalid value, not the display text.
    EXPECT_FALSE(model->index(0, 1).data(Qt::EditRole).isValid());
    EXPECT_EQ(list.minimumSize(), QSize(900, 600));
    EXPECT_FALSE(list.table()->verticalHeader()->isVisible());
    EXPECT_TRUE(list.table()->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(list.table()->columnWidth(2), 110);
    // An empty list must remove the nine rows shown before.
    model->setDevices({});
    EXPECT_EQ(model->rowCount(), 0);
}

// Goes the operator's way, from the right click on the junction to the list, and reads from the
// model which devices are behind it.
TEST_F(TopologyDialogs, JunctionMenuOpensTheListOfItsDevices)
{
    start();
    openPage(kDialogCore);
    ydGraphicsView *view = page->view();
    ydRectItem *junction = page->placedNode(kDialogCore + "_4_UNKNOWN");
    ASSERT_TRUE(junction);
    view->centerOn(junction);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, viewPosOf(junction));
    view->menu()->hide();
    // The action depends on the node under the click, so it is checked after the click and before
    // it is triggered.
    ASSERT_TRUE(view->menuActions()[6]->isEnabled());
    QStringList macs;
    // Set up before the trigger, which returns only after the handler has closed the window. The
    // addresses are copied out while the list still exists.
    onModal([&](QWidget *frame) {
        auto *list = frame->findChild<ydUnknownDevList *>();
        ASSERT_TRUE(list);
        for (int r = 0; r < list->model()->rowCount(); ++r)
            macs << list->model()->index(r, 4).data().toString();
        list->grab().save(screenshotPath("switch_unknown_devices.png"));
        static_cast<QDialog *>(frame)->reject();
    });
    view->menuActions()[6]->trigger();
    // The order of the rows is not part of this check, so the addresses are sorted before they are
    // compared.
    macs.sort();
    EXPECT_EQ(macs, (QStringList{"CC-00-00-00-00-04", "CC-00-00-00-00-05", "CC-00-00-00-00-06"}));
}

} // namespace
