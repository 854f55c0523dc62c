// The upgrade dialog of a switch's port devices against the simulator: its
// list comes from the switch's port status and the topology, its versions
// from the switch's broadcast report, and its upgrades go to real simulated
// cameras through the P2P check, the SDK login and the web API upload.
#include "switch_upgrade_fixture.h"
#include "switchpagecommon.h"

#include "ydpopupdialog.h"
#include "ydwidgetaction.h"

#include <QPointer>

// lastToast() is called by its namespace: the panels' fixture of the same
// program has one too.
using namespace upgradetest;

namespace {

class UpgradeDialog : public UpgradeFixture {};

} // namespace

TEST_F(UpgradeDialog, ListsTheRecordersAndCamerasTheTopologyHasOnThePorts)
{
    startAll(false);
    ASSERT_FALSE(HasFatalFailure());
    YdDevUpgradeWidget *w = openDialog();
    ASSERT_EQ(w->model()->rowCount(), 4);
    struct Row {
        int switchPort;
        const char *name, *address, *kind, *version;
        int port;
    };
    // Port 4 (a switch), 5 (a hub: a junction), 7 (unknown type) and 8
    // (nothing) get no row; an address written with padded bytes is
    // written plain; a device that reports no port gets 80.
    const Row rows[] = {
        {1, "camA", "127.0.0.1", "IPC", "IPC-1.0.camA", 80},
        {2, "camB", "127.0.0.1", "IPC", "IPC-1.0.camB", 80},
        {3, "nvr1", "192.168.1.20", "NVR", "NVR-2.0", 9000},
        {6, "dvr1", "192.168.1.30", "DVR", "DVR-3.0", 80},
    };
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(rows[r].name);
        YdSubDevInfo *s = w->model()->sessions().at(r);
        EXPECT_EQ(cell(w, r, YdDevUpgradeModel::SwitchPortColumn).toInt(), rows[r].switchPort);
        EXPECT_EQ(cell(w, r, YdDevUpgradeModel::NameColumn), rows[r].name);
        EXPECT_EQ(cell(w, r, YdDevUpgradeModel::AddressColumn), rows[r].address);
        EXPECT_EQ(cell(w, r, YdDevUpgradeModel::KindColumn), rows[r].kind);
        EXPECT_EQ(cell(w, r, YdDevUpgradeModel::VersionColumn), rows[r].version);
        EXPECT_EQ(cell(w, r, YdDevUpgradeModel::PortColumn).toInt(), rows[r].port);
        EXPECT_EQ(s->m_secondPort, rows[r].port);
        EXPECT_EQ(s->m_checkState, 0);
        EXPECT_EQ(s->m_status, YdSubDevInfo::Idle);
    }
    EXPECT_EQ(session(w, "camA")->m_mac, camA.mac);
    // The switch was asked once for its status and once for the versions.
    int statusAsked = 0, broadcastAsked = 0;
    for (const QJsonValue &v : sim.command("http_api_switch", "requests", {{"switch", "core"}}).value("requests").toArray()) {
        const QJsonObject r = v.toObject();
        statusAsked += r.value("path").toString() == "/API/switch/portConfig/status/Get";
        if (r.value("path").toString() == "/API/switch/broadcast/Get")
            broadcastAsked += QJsonDocument::fromJson(r.value("body").toString().toUtf8()).object().value("version") == "1.0";
    }
    EXPECT_EQ(statusAsked, 1);
    EXPECT_GE(broadcastAsked, 2) << "the topology's own request and the dialog's";
    EXPECT_TRUE(w->refreshButton()->isEnabled());
    EXPECT_EQ(w->openButton()->objectName(), "tablebtn");
    EXPECT_EQ(w->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w->passwordField()->text().isEmpty());

    // The header's box ticks and unticks every row.
    QTest::mouseClick(w->headerView()->viewport(), Qt::LeftButton, Qt::NoModifier, w->headerView()->checkBoxRect().center());
    EXPECT_EQ(w->model()->checkedSessions().size(), 4);
    EXPECT_EQ(w->headerView()->checkState(), Qt::Checked);
    QTest::mouseClick(w->headerView()->viewport(), Qt::LeftButton, Qt::NoModifier, w->headerView()->checkBoxRect().center());
    EXPECT_TRUE(w->model()->checkedSessions().isEmpty());

    // The operator may type another port for a device.
    const int nvr = rowOf(w, "nvr1");
    QTableView *t = w->table();
    const QRect portCell = t->visualRect(w->model()->index(nvr, YdDevUpgradeModel::PortColumn));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, portCell.center());
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, portCell.center());
    auto *editor = t->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor) << "the port cell opens an editor";
    EXPECT_EQ(editor->text(), "9000");
    editor->selectAll();
    QTest::keyClicks(editor, "8000");
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits a closed editor's text on its next turn.
    EXPECT_TRUE(waitUntil([&] { return session(w, "nvr1")->m_port == 8000; }, 5000));
}

TEST_F(UpgradeDialog, RefreshTakesTheVersionsOfTheBroadcastByMac)
{
    startAll(false);
    ASSERT_FALSE(HasFatalFailure());
    YdDevUpgradeWidget *w = openDialog();
    ASSERT_EQ(w->model()->rowCount(), 4);
    // Colons in a MAC address are the same address; a port device's
    // version wins over the same device among the others.
    const QJsonObject report{
        {"result", "success"},
        {"data", QJsonObject{{"other_dev", QJsonArray{QJsonObject{{"dev_mac", "CC:00:00:00:00:0A"}, {"dev_ver", "other"}},
                                                      QJsonObject{{"dev_mac", "DD-00-00-00-00-02"}, {"dev_ver", "DVR-3.1"}}}},
                             {"port_dev", QJsonArray{QJsonObject{{"dev_mac", "CC:00:00:00:00:0A"}, {"dev_ver", "IPC-2.0"}}}}}}};
    sim.command("http_api_switch", "mode",
                {{"switch", "core"}, {"path", "/API/switch/broadcast/Get"}, {"mode", "reply"}, {"body", report}});
    clearToast();
    replies.clear();
    QTest::mouseClick(w->refreshButton(), Qt::LeftButton);
    EXPECT_FALSE(w->refreshButton()->isEnabled()) << "no second request while one is out";
    ASSERT_TRUE(waitUntil([&] { return replies.value(183) == 1; }, 30000));
    EXPECT_TRUE(w->refreshButton()->isEnabled());
    EXPECT_EQ(cell(w, rowOf(w, "camA"), YdDevUpgradeModel::VersionColumn), "IPC-2.0");
    EXPECT_EQ(cell(w, rowOf(w, "dvr1"), YdDevUpgradeModel::VersionColumn), "DVR-3.1");
    EXPECT_EQ(cell(w, rowOf(w, "camB"), YdDevUpgradeModel::VersionColumn), "IPC-1.0.camB") << "not in the report";
    EXPECT_EQ(upgradetest::lastToast(), languageText(209));
    EXPECT_FALSE(lastToastFailed());

    // Replies that are no report change no version; one that came but is
    // no report says so.
    const QJsonObject wrongList{{"mode", "reply"}, {"body", QJsonObject{{"data", QJsonObject{{"port_dev", "IPC-9"}}}}}};
    const QJsonObject wrongElement{{"mode", "reply"}, {"body", QJsonObject{{"data", QJsonObject{{"port_dev", QJsonArray{7}}}}}}};
    const struct {
        const char *name;
        QJsonObject mode;
        int toast; // -1 none
    } bad[] = {
        {"refused", {{"mode", "error"}, {"status", 500}}, 1397},
        {"not answered", {{"mode", "silence"}}, 2405},
        {"not JSON", {{"mode", "nonjson"}}, 2384},
        {"port devices not a list", wrongList, 2384},
        {"a port device not an object", wrongElement, 2384},
    };
    w->setRequestTimeout(1);
    for (const auto &b : bad) {
        SCOPED_TRACE(b.name);
        QJsonObject m = b.mode;
        m["switch"] = "core";
        m["path"] = "/API/switch/broadcast/Get";
        sim.command("http_api_switch", "mode", m);
        clearToast();
        replies.clear();
        QTest::mouseClick(w->refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return replies.value(183) == 1; }, 30000));
        EXPECT_TRUE(w->refreshButton()->isEnabled());
        EXPECT_EQ(cell(w, rowOf(w, "camA"), YdDevUpgradeModel::VersionColumn), "IPC-2.0");
        EXPECT_EQ(upgradetest::lastToast(), b.toast < 0 ? QString() : languageText(b.toast));
    }
}

TEST_F(UpgradeDialog, StatusRepliesThatAreNoListChangeNothing)
{
    startAll(false);
    ASSERT_FALSE(HasFatalFailure());
    const auto replyWith = [](const QJsonValue &portInfo) {
        return QJsonObject{{"mode", "reply"}, {"body", QJsonObject{{"data", QJsonObject{{"port_info", portInfo}}}}}};
    };
    const struct {
        const char *name;
        QJsonObject mode; // of the status path; empty: the switch's own answer
        bool mainWindow;
        int toast; // 0 none
    } cases[] = {
        {"port index not a number", replyWith(QJsonArray{QJsonObject{{"index", "one"}}}), true, 2384},
        {"port list not a list", replyWith(7), true, 2384},
        {"not JSON", {{"mode", "nonjson"}}, true, 2384},
        {"refused", {{"mode", "error"}, {"status", 403}}, true, 1397},
        {"no main window", {}, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim.command("http_api_switch", "mode",
                    c.mode.isEmpty() ? QJsonObject{{"switch", "core"}, {"path", "/API/switch/portConfig/status/Get"}, {"mode", "auto"}}
                                     : [&] {
                                           QJsonObject m = c.mode;
                                           m["switch"] = "core";
                                           m["path"] = "/API/switch/portConfig/status/Get";
                                           return m;
                                       }());
        if (c.mainWindow)
            YdDevUpgradeWidget::setTopologyFinder([this] { return page.get(); });
        else
            YdDevUpgradeWidget::setTopologyFinder(nullptr);
        clearToast();
        replies.clear();
        auto *w = new YdDevUpgradeWidget(device("core"));
        frame = std::make_unique<Dialog_Base>(w, languageText(1661));
        frame->show();
        ASSERT_TRUE(waitUntil([&] { return replies.value(161) == 1; }, 30000));
        QTest::qWait(100);
        EXPECT_EQ(w->model()->rowCount(), 0);
        EXPECT_EQ(replies.value(183), 0) << "no version request without a list";
        EXPECT_TRUE(w->refreshButton()->isEnabled());
        EXPECT_EQ(upgradetest::lastToast(), c.toast ? languageText(c.toast) : QString());
        frame.reset();
    }
}

TEST_F(UpgradeDialog, AVersionReplyAfterTheDialogClosedLandsNowhere)
{
    startAll(false);
    ASSERT_FALSE(HasFatalFailure());
    YdDevUpgradeWidget *w = openDialog();
    const QString path = "/API/switch/broadcast/Get";
    const auto asked = [&] {
        int n = 0;
        for (const QJsonValue &v : sim.command("http_api_switch", "requests", {{"switch", "core"}}).value("requests").toArray())
            n += v.toObject().value("path").toString() == path;
        return n;
    };
    sim.command("http_api_switch", "mode", {{"switch", "core"}, {"path", path}, {"mode", "auto"}, {"gate", "late-versions"}});
    const int before = asked();
    replies.clear();
    QTest::mouseClick(w->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return asked() == before + 1; }, 30000));
    frame.reset();
    clearToast();
    sim.command("http_api_switch", "open_gate", {{"gate", "late-versions"}});
    // The switch's answer reaches its device record, and no window.
    ASSERT_TRUE(waitUntil([&] { return replies.value(183) == 1; }, 30000));
    QTest::qWait(50);
    EXPECT_TRUE(upgradetest::lastToast().isEmpty());
}

// A refusal of another request than the one the dialog waits for comes
// first: another page's port status request of the same switch, or the
// version request of a dialog closed since. The dialog tells nothing of it
// and still takes its own reply when that comes.
TEST_F(UpgradeDialog, ARefusalOfAnotherRequestIsNotTheDialogs)
{
    startAll(false);
    ASSERT_FALSE(HasFatalFailure());
    const QString statusPath = "/API/switch/portConfig/status/Get", versionPath = "/API/switch/broadcast/Get";
    const struct {
        const char *what;
        QString path;
        bool closedDialog; // the first request is a closed dialog's, not another page's
    } cases[] = {
        {"another page's port status", statusPath, false},
        {"a closed dialog's versions", versionPath, true},
    };
    httpObj *http = device("core")->httpClient();
    const auto asked = [&](const QString &path) {
        int n = 0;
        for (const QJsonValue &v : sim.command("http_api_switch", "requests", {{"switch", "core"}}).value("requests").toArray())
            n += v.toObject().value("path").toString() == path;
        return n;
    };
    const auto mode = [&](const QString &path, const QJsonObject &m) {
        QJsonObject args = m;
        args["switch"] = "core";
        args["path"] = path;
        sim.command("http_api_switch", "mode", args);
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        const QString firstGate = QString("first %1").arg(round), ownGate = QString("own %1").arg(round);
        const int before = asked(c.path);
        if (c.closedDialog) {
            YdDevUpgradeWidget *first = openDialog();
            mode(c.path, {{"mode", "error"}, {"status", 500}, {"gate", firstGate}});
            QTest::mouseClick(first->refreshButton(), Qt::LeftButton);
            frame.reset();
        } else {
            mode(c.path, {{"mode", "error"}, {"status", 403}, {"gate", firstGate}});
            ASSERT_TRUE(http->postJson(c.path, QJsonObject(), YdDevUpgradeWidget::kStatusIndex, 20, -1));
        }
        const int firstSent = before + (c.closedDialog ? 2 : 1); // a dialog asks for versions as it opens
        ASSERT_TRUE(waitUntil([&] { return asked(c.path) == firstSent; }, 30000));
        mode(c.path, {{"mode", "auto"}, {"gate", ownGate}});
        clearToast();
        auto *w = new YdDevUpgradeWidget(device("core"));
        frame = std::make_unique<Dialog_Base>(w, languageText(1661));
        frame->show();
        ASSERT_TRUE(waitUntil([&] { return asked(c.path) == firstSent + 1; }, 30000));

        sim.command("http_api_switch", "open_gate", {{"gate", firstGate}});
        ASSERT_TRUE(waitUntil([&] { return http->pendingCount() == 1; }, 30000));
        EXPECT_EQ(upgradetest::lastToast(), QString());

        sim.command("http_api_switch", "open_gate", {{"gate", ownGate}});
        ASSERT_TRUE(waitUntil([&] { return upgradetest::lastToast() == languageText(209); }, 30000)) << upgradetest::lastToast().toStdString();
        EXPECT_EQ(w->model()->rowCount(), 4);
        mode(c.path, {{"mode", "auto"}});
        frame.reset();
    }
}

TEST_F(UpgradeDialog, ALaterStatusReplyKeepsTheSessions)
{
    startAll(false);
    ASSERT_FALSE(HasFatalFailure());
    YdDevUpgradeWidget *w = openDialog();
    const QList<YdSubDevInfo *> before = w->model()->sessions();
    ASSERT_EQ(before.size(), 4);
    QList<QPointer<YdSubDevInfo>> alive;
    for (YdSubDevInfo *s : before)
        alive << s;
    // Another page of the same switch polls its status: its numbered reply
    // reaches this dialog too, with a number the dialog never sent.
    const QJsonObject other{{"htt_status", 200},
                            {"data", QJsonObject{{"port_info", QJsonArray{QJsonObject{{"index", 1}}}}}}};
    emit device("core")->sendSwitchPollReply(161, other, 0, yd::sw::nextRequestNumber());
    EXPECT_EQ(w->model()->sessions(), before);
    for (const auto &p : alive)
        EXPECT_FALSE(p.isNull());
    // The dialog's own list dies with it.
    frame.reset();
    for (const auto &p : alive)
        EXPECT_TRUE(p.isNull());
}

TEST_F(UpgradeDialog, InputsAreCheckedBeforeAnyDeviceStarts)
{
    startAll(false);
    ASSERT_FALSE(HasFatalFailure());
    YdDevUpgradeWidget *w = openDialog();
    ASSERT_EQ(w->model()->rowCount(), 4);
    const QString good = dir.write("ok.bin", firmware(4096));
    const QString empty = dir.write("empty.bin", QByteArray());
    const QString gone = dir.write("gone.bin", firmware(4096));
    const QString big = dir.file("big.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Sparse: the size is there without the bytes.
        ASSERT_TRUE(f.resize(YdDevUpgradeWidget::kMaxFileBytes + 1));
    }
    struct Case {
        const char *name;
        QList<int> ticked;
        QString file; // chosen through the file dialog; empty: none
        const char *user, *password;
        int toast;
        bool removeFirst; // the chosen file is deleted before Upgrade
    };
    const Case cases[] = {
        {"nothing ticked", {}, good, "admin", "pw", 1847, false},
        {"no file", {0}, QString(), "admin", "pw", 1833, false},
        {"no user", {0, 1}, good, "", "pw", 576, false},
        {"no password, two rows ticked", {0, 1}, good, "admin", "", 1671, false},
        {"empty file", {0}, empty, "admin", "pw", 1833, false},
        {"file gone since it was chosen", {0}, gone, "admin", "pw", 1833, true},
        {"larger than any firmware", {1}, big, "admin", "pw", 2394, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w->model()->onCheckStateChange(Qt::Unchecked);
        for (int r : c.ticked)
            tick(w, r);
        ASSERT_EQ(w->model()->checkedSessions().size(), c.ticked.size());
        w->pathField()->clear();
        if (!c.file.isEmpty()) {
            chooseFile(w, c.file);
            ASSERT_EQ(w->pathField()->text(), c.file);
        }
        if (c.removeFirst)
            QFile::remove(c.file);
        typeCredentials(w, c.user, c.password);
        clearToast();
        QTest::mouseClick(w->upgradeButton(), Qt::LeftButton);
        EXPECT_EQ(upgradetest::lastToast(), languageText(c.toast));
        EXPECT_FALSE(languageText(c.toast).isEmpty());
        EXPECT_TRUE(lastToastFailed());
        for (YdSubDevInfo *s : w->model()->sessions()) {
            EXPECT_FALSE(s->inLoginPhase() || s->hasDevice()) << s->m_name.toStdString();
            EXPECT_EQ(s->m_status, YdSubDevInfo::Idle);
        }
    }
    EXPECT_TRUE(w->fileContent().isEmpty()) << "a refused file is not kept";

    // A cancelled choice keeps the path and says a file is wanted.
    chooseFile(w, good);
    clearToast();
    chooseFile(w, QString());
    EXPECT_EQ(w->pathField()->text(), good);
    EXPECT_EQ(upgradetest::lastToast(), languageText(1665));
}

TEST_F(UpgradeDialog, TwoCamerasOnTheSwitchUpgradeAtOnce)
{
    startAll(true, {{"read_pause", 0.05}}, {{"read_pause", 0.05}});
    ASSERT_FALSE(HasFatalFailure());
    YdDevUpgradeWidget *w = openDialog();
    ASSERT_EQ(w->model()->rowCount(), 4);
    YdSubDevInfo *a = session(w, "camA"), *b = session(w, "camB");
    ASSERT_TRUE(a && b);
    // The P2P check gives each camera its media port.
    ASSERT_TRUE(waitUntil([&] { return a->m_port == camA.sdkPort() && b->m_port == camB.sdkPort(); }, 30000));
    EXPECT_EQ(cell(w, rowOf(w, "camA"), YdDevUpgradeModel::PortColumn).toInt(), camA.sdkPort());

    const QByteArray image = firmware(700 * 1024);
    const QString path = dir.write("ipc_fw.bin", image);
    tick(w, rowOf(w, "camA"));
    tick(w, rowOf(w, "camB"));
    EXPECT_EQ(w->headerView()->checkState(), Qt::PartiallyChecked) << "the recorders stay unticked";
    chooseFile(w, path);
    typeCredentials(w, "admin", kCameraPassword);
    QTest::mouseClick(w->upgradeButton(), Qt::LeftButton);
    EXPECT_TRUE(a->inLoginPhase() && b->inLoginPhase()) << "both under way together";
    EXPECT_EQ(w->fileName(), "ipc_fw.bin");
    EXPECT_EQ(w->fileSize(), image.size());

    bool bothUploading = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            bothUploading = bothUploading || (a->m_status == YdSubDevInfo::Upgrading && b->m_status == YdSubDevInfo::Upgrading);
            return ended(a) && ended(b);
        },
        60000));
    EXPECT_EQ(a->m_status, YdSubDevInfo::UpgradeDone);
    EXPECT_EQ(b->m_status, YdSubDevInfo::UpgradeDone);
    EXPECT_EQ(cell(w, rowOf(w, "camA"), YdDevUpgradeModel::StatusColumn), languageText(1845));
    EXPECT_EQ(cell(w, rowOf(w, "camB"), YdDevUpgradeModel::StatusColumn), languageText(1845));
    for (Camera *c : {&camA, &camB}) {
        SCOPED_TRACE(c->name.toStdString());
        const QJsonArray uploads = c->uploads();
        ASSERT_EQ(uploads.size(), 1);
        EXPECT_EQ(uploads[0].toObject().value("sha256").toString(), sha256(image));
        EXPECT_TRUE(uploads[0].toObject().value("complete").toBool());
    }
    // camA asks for the salted proof, camB not: neither gets the password
    // in clear over plain HTTP.
    EXPECT_EQ(camA.upgradeState().value("clear_passwords").toInt(), 0);
    EXPECT_EQ(camB.upgradeState().value("clear_passwords").toInt(), 0);
    for (const char *name : {"nvr1", "dvr1"})
        EXPECT_EQ(session(w, name)->m_status, YdSubDevInfo::Idle) << name;
    frame->grab().save(screenshotPath("switch_subdevice_upgrade.png"));

    // Nothing under way: the frame closes without asking.
    bool asked = false;
    answerConfirm(false, &asked);
    QTest::mouseClick(frame->titleBar()->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !frame->isVisible(); }, 5000));
    QTest::qWait(200);
    EXPECT_FALSE(asked);
}

TEST_F(UpgradeDialog, ClosingDuringAnUploadAsksFirst)
{
    // A slow camera: the upload takes seconds.
    startAll(true, {{"read_pause", 0.25}});
    ASSERT_FALSE(HasFatalFailure());
    YdDevUpgradeWidget *w = openDialog();
    YdSubDevInfo *a = session(w, "camA");
    ASSERT_TRUE(a);
    ASSERT_TRUE(waitUntil([&] { return a->m_port == camA.sdkPort(); }, 30000));
    tick(w, rowOf(w, "camA"));
    chooseFile(w, dir.write("slow.bin", firmware(3 * 1024 * 1024)));
    typeCredentials(w, "admin", kCameraPassword);
    QTest::mouseClick(w->upgradeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return a->m_status == YdSubDevInfo::Upgrading && a->m_progress > 1; }, 30000));
    const int row = rowOf(w, "camA");
    EXPECT_TRUE(cell(w, row, YdDevUpgradeModel::StatusColumn).isEmpty()) << "a bar, no text";
    EXPECT_EQ(w->model()->index(row, YdDevUpgradeModel::StatusColumn).data(YdDevUpgradeModel::ProgressRole).toInt(),
              a->m_progress);
    frame->grab().save(screenshotPath("switch_subdevice_upgrading.png"));

    // The close button and a close by the window system both ask; "no"
    // keeps the dialog and its upload.
    QPointer<YdSubDevInfo> alive(a);
    const std::function<void()> closers[] = {
        [&] { QTest::mouseClick(frame->titleBar()->closeButton(), Qt::LeftButton); },
        [&] { frame->close(); },
    };
    for (const auto &close : closers) {
        bool asked = false;
        answerConfirm(false, &asked);
        close();
        ASSERT_TRUE(waitUntil([&] { return asked; }, 10000));
        QTest::qWait(100);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_FALSE(alive.isNull());
        EXPECT_EQ(a->m_status, YdSubDevInfo::Upgrading);
    }
    // Clicking Upgrade again while it runs is refused, looking like the
    // failure it is, and starts no second upload.
    clearToast();
    QTest::mouseClick(w->upgradeButton(), Qt::LeftButton);
    EXPECT_EQ(upgradetest::lastToast(), languageText(1834));
    EXPECT_TRUE(lastToastFailed());

    bool asked = false;
    answerConfirm(true, &asked);
    QTest::mouseClick(frame->titleBar()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return asked && !frame->isVisible(); }, 10000));
    frame.reset();
    EXPECT_TRUE(alive.isNull()) << "closing ends the sessions";
    // The camera saw one upload, which never completed.
    ASSERT_TRUE(waitUntil([&] { return !camA.uploads().isEmpty(); }, 10000));
    EXPECT_EQ(camA.uploads().size(), 1);
    EXPECT_FALSE(camA.uploads()[0].toObject().value("complete").toBool());
}

TEST_F(UpgradeDialog, EveryUpgradeReadsTheChosenFileAgain)
{
    startAll(true);
    ASSERT_FALSE(HasFatalFailure());
    YdDevUpgradeWidget *w = openDialog();
    YdSubDevInfo *b = session(w, "camB");
    ASSERT_TRUE(b);
    ASSERT_TRUE(waitUntil([&] { return b->m_port == camB.sdkPort(); }, 30000));
    tick(w, rowOf(w, "camB"));
    typeCredentials(w, "admin", kCameraPassword);
    const QString path = dir.file("ipc_fw.bin");
    const QByteArray first = firmware(64 * 1024, 1), second = firmware(80 * 1024, 2);

    dir.write("ipc_fw.bin", first);
    chooseFile(w, path);
    QTest::mouseClick(w->upgradeButton(), Qt::LeftButton);
    // A second click while it logs in is refused as a failure.
    clearToast();
    QTest::mouseClick(w->upgradeButton(), Qt::LeftButton);
    EXPECT_EQ(upgradetest::lastToast(), languageText(1835));
    EXPECT_TRUE(lastToastFailed());
    ASSERT_TRUE(waitUntil([&] { return ended(b); }, 30000));
    ASSERT_EQ(b->m_status, YdSubDevInfo::UpgradeDone);

    // The same file, rebuilt, chosen again: the device gets the new bytes.
    dir.write("ipc_fw.bin", second);
    chooseFile(w, path);
    QTest::mouseClick(w->upgradeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return b->m_status != YdSubDevInfo::UpgradeDone; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return ended(b); }, 30000));
    EXPECT_EQ(b->m_status, YdSubDevInfo::UpgradeDone);
    const QJsonArray uploads = camB.uploads();
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(uploads[0].toObject().value("sha256").toString(), sha256(first));
    EXPECT_EQ(uploads[1].toObject().value("sha256").toString(), sha256(second));
    EXPECT_EQ(w->fileSize(), second.size());
}

TEST_F(UpgradeDialog, ADeviceThatSaysNoShowsAFailureInItsRow)
{
    // One camera refuses with HTTP 200 and an error code, the other with
    // the usual refusal: both rows end failed, neither as finished.
    startAll(true);
    ASSERT_FALSE(HasFatalFailure());
    camA.web.command("http_api", "mode",
                     {{"path", "/API/Maintenance/SystemUpgrade/Token"},
                      {"mode", "reply"},
                      {"body", QJsonObject{{"result", "failed"}, {"error_code", "no_need_upgrade"}}}});
    camB.web.command("http_api", "upgrade", {{"set", QJsonObject{{"token_error", "file_invalid"}}}});
    YdDevUpgradeWidget *w = openDialog();
    YdSubDevInfo *a = session(w, "camA"), *b = session(w, "camB");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(waitUntil([&] { return a->m_port == camA.sdkPort() && b->m_port == camB.sdkPort(); }, 30000));
    tick(w, rowOf(w, "camA"));
    tick(w, rowOf(w, "camB"));
    chooseFile(w, dir.write("fw.bin", firmware(16 * 1024)));
    typeCredentials(w, "admin", kCameraPassword);
    QTest::mouseClick(w->upgradeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return ended(a) && ended(b); }, 30000));
    EXPECT_EQ(cell(w, rowOf(w, "camA"), YdDevUpgradeModel::StatusColumn), languageText(1863));
    EXPECT_EQ(cell(w, rowOf(w, "camB"), YdDevUpgradeModel::StatusColumn), languageText(1865));
    EXPECT_TRUE(camA.uploads().isEmpty());
    EXPECT_TRUE(camB.uploads().isEmpty());
}

TEST_F(UpgradeDialog, TheSwitchNodeMenuOpensTheDialogForItsSwitch)
{
    startAll(false);
    ASSERT_FALSE(HasFatalFailure());
    yd::sw::installSwitchUpgradeDialog([this] { return page.get(); });
    // The view built its menu before the hook was there.
    page.reset();
    openPage();
    ydRectItem *core = page->placedNode(topoMacKey("AA-00-00-00-00-01"));
    ASSERT_TRUE(core);
    page->view()->centerOn(core);
    QTest::mouseClick(page->view()->viewport(), Qt::RightButton, Qt::NoModifier, viewPosOf(core));
    YdWidgetAction *upgrade = nullptr;
    for (QAction *a : page->view()->menu()->actions()) {
        auto *entry = static_cast<YdWidgetAction *>(a);
        if (entry->row()->textLabel()->text() == languageText(1954))
            upgrade = entry;
    }
    ASSERT_TRUE(upgrade) << "the switch's menu has the upgrade entry";
    EXPECT_TRUE(upgrade->isEnabled());
    QString title;
    int rows = -1;
    topo::onModal([&](QWidget *w) {
        auto *f = qobject_cast<Dialog_Base *>(w);
        auto *content = f ? qobject_cast<YdDevUpgradeWidget *>(f->content()) : nullptr;
        if (!content)
            return;
        title = f->titleBar()->titleLabel()->text();
        waitUntil([&] { return content->model()->rowCount() == 4; }, 30000);
        rows = content->model()->rowCount();
        f->done(-1);
    });
    upgrade->trigger();
    EXPECT_EQ(title, languageText(1661));
    EXPECT_EQ(rows, 4);
}
