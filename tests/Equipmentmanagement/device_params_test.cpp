// Device parameter files and device users from the device list against the
// simulated device: an exported file is what the device handed out, an
// import sends it back (read back on the device), the device password goes
// only as the salted proof; users are added and deleted on the device.
#include "device_security_fixture.h"

#include "test_support.h"
#include "devsim_process.h"
#include "httpobj.h"
#include "widget_device_configfile.h"
#include "ydparamfile.h"
#include "widget_device_setuser.h"
#include "yd_clock.h"
#include "ydverifypassword.h"
#include "widget_cipherstrength.h"
#include <QAction>

#include <QCheckBox>
#include <QGridLayout>
#include <QFile>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <unistd.h>
#include "ydlineedit.h"

namespace {

using sectest::SecurityPageTest;

// Runs parameter export, parameter import and device user management against a simulated device,
// and judges them by what the device holds afterwards, the requests it got and the toasts
// recorded. A parameter job asks for the device's keys first and only then fetches or sends the
// file; a user job reads slots and keys before it sets the password, and sends the permissions
// last. Dialog handlers are queued with onDialog before the click that needs them, in the order
// the dialogs appear. The tests at the end drive the user dialog alone, without page or simulator.
class ParamFiles : public SecurityPageTest {
protected:
    // Replaces the file dialog by a function that returns chosen at once. The member is read when
    // the function runs, so a test can name another file before each click.
    void SetUp() override
    {
        SecurityPageTest::SetUp();
        widget_device_configfile::setFileChooser([this](QWidget *, int) { return chosen; });
    }
    // The chooser belongs to the dialog class and not to this object, and it holds this. Left in
    // place, it would outlive the test and read a destroyed member.
    void TearDown() override
    {
        widget_device_configfile::setFileChooser({});
        SecurityPageTest::TearDown();
    }
    // Asks the simulator what parameters it holds now, without going through the dialogs or code
    // under test. The report carries them as base64; decoded, they can be compared byte by byte
    // with a file.
    QByteArray deviceParam() { return QByteArray::fromBase64(security().value("param_b64").toString().toLatin1()); }
    // Queues the answer to the password question and returns; nothing is typed until that dialog
    // shows. A dialog still visible after OK has refused the password: its reason goes to refusal,
    // and it is closed here so that the click which opened it can return. An accepted password
    // leaves refusal as it was.
    void confirmPassword(const QString &password)
    {
        // Captured by copy, because the handler runs after this method has returned and a
        // reference to password could then be dangling.
        onDialog([=](Dialog_Base *dlg) {
            auto *ask = contentOf<ydVerifyPassWord>(dlg);
            ASSERT_TRUE(ask);
            QTest::keyClicks(ask->entry(), password);
            click(ask->okButton());
            if (dlg->isVisible()) {
                refusal = ask->refusal();
                dlg->done(-1);
            }
        });
    }
    // Answers the export's file dialog: the path button takes chosen from the replaced chooser and
    // OK accepts it. To be queued after confirmPassword, since the export asks for the password
    // first.
    void chooseAndConfirm()
    {
        onDialog([](Dialog_Base *dlg) {
            auto *file = contentOf<widget_device_configfile>(dlg);
            ASSERT_TRUE(file);
            click(file->pathButton());
            click(file->okButton());
        });
    }
    // Imports the chosen file into the checked devices with the stored
    // password, through the import button, until the first row leaves
    // "sent"; returns that row's state.
    int importChosenIntoFirstRow()
    {
        // Returned unchanged if the handler never ran or stopped at its ASSERT, so the caller's
        // comparison with a result fails.
        int state = ydDeviceConfigModel::NotStarted;
        // Capturing by reference works here because the handler runs inside the button click
        // below, while this method is still on the stack.
        onDialog([&](Dialog_Base *dlg) {
            auto *w = contentOf<widget_device_configfile>(dlg);
            ASSERT_TRUE(w);
            click(w->pathButton());
            // Queued from within the import dialog, as the password question opens on top of it
            // when OK is clicked.
            confirmPassword("Admin123!");
            click(w->okButton());
            // A device under way stands at Sent when the OK click returns, so once it has left
            // Sent the row has its result.
            EXPECT_TRUE(yd::test::waitUntil([&] { return w->model()->state(0) != ydDeviceConfigModel::Sent; }));
            state = w->model()->state(0);
            dlg->done(-1);
        });
        clickButton("m_pbtnImportConfig");
        EXPECT_TRUE(allDriven());
        EXPECT_TRUE(settle());
        return state;
    }
    // Returns when both dialogs are done. The requests to the device and the writing of the file
    // come later, so callers wait for them before they look at the file.
    void exportFrom(DeviceIteminfo *d)
    {
        confirmPassword("Admin123!");
        chooseAndConfirm();
        clickAt(buttonCentre(d, YdEquipmentDelegate::ExportParams));
    }
    // Sets the fields of a logged-in device without a login, which is enough for the export from
    // its row. The repaint lets the view take up the new state before the row is clicked.
    DeviceIteminfo *loggedIn(int i)
    {
        DeviceIteminfo *d = device(i);
        d->m_loggedIn = true;
        d->m_connStatus = 1;
        view()->viewport()->update();
        QCoreApplication::processEvents();
        return d;
    }
    yd::test::TempDir dir;
    QString chosen;
    QString refusal;
};

// A round trip: after the import the device must hold the same bytes it handed out for the export,
// although its parameters were changed in between.
TEST_F(ParamFiles, ExportedFileGoesBackToTheDeviceByImport)
{
    openWithDevices({"Gate", "Yard"});
    DeviceIteminfo *gate = loggedIn(0);
    // The chosen name keeps what stands before its first dot; an existing
    // longer file is replaced whole.
    chosen = dir.path() + "/cfg.v1/gate.cfg.old";
    QDir().mkpath(dir.path() + "/cfg.v1");
    // "gate.cfg.old" is cut at its first dot and gets ".bin", which gives gate.bin. The dot in the
    // directory cfg.v1 comes earlier in the path and must not be the one that counts.
    const QString file = dir.path() + "/cfg.v1/gate.bin";
    dir.write("cfg.v1/gate.bin", QByteArray(4096, 'x'));
    const QByteArray original = deviceParam();
    // With an empty original the comparisons below would also hold for an export that wrote
    // nothing.
    ASSERT_FALSE(original.isEmpty());
    exportFrom(gate);
    // The file is opened only when the request has reached the device and the traffic has settled;
    // read sooner, it could still show the old content.
    ASSERT_TRUE(waitFor("/API/Maintenance/ParamManagement/Get"));
    ASSERT_TRUE(settle());
    // The titles in the order shown: the password question first, then the file. A refused
    // password therefore ends the export before a file is chosen.
    EXPECT_EQ(dialogsSeen, (QStringList{languageText(1664), languageText(1071)}));
    EXPECT_EQ(table()->paramExportPath(), file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
    EXPECT_EQ(penv.toasts, QStringList{file});
    const QJsonObject auth = bodies("/API/Maintenance/ParamManagement/Get").first().value("data").toObject();
    // With a salt at hand the password goes as a proof under the "base_" name. The field for the
    // plain password has to be absent altogether.
    EXPECT_TRUE(auth.contains("base_secondary_authentication"));
    EXPECT_FALSE(auth.contains("secondary_authentication"));

    // The device's parameters change; the import puts the file back, into
    // the devices whose stored password was typed.
    security({{"param", QString::fromLatin1(QByteArray("changed since").toBase64())}});
    // Only this device's stored password differs from the one typed below, so its row has to end
    // as a mismatch while the other goes through.
    device(1)->m_password = "Other#2026";
    for (DeviceIteminfo *d : list->allDevices())
        d->m_checked = true;
    // Drops the requests of the export, so that the counts below belong to the import alone.
    sim.command("http_api", "clear");
    chosen = file;
    ydDeviceConfigModel *model = nullptr;
    onDialog([&](Dialog_Base *dlg) {
        auto *w = contentOf<widget_device_configfile>(dlg);
        ASSERT_TRUE(w);
        model = w->model();
        // Watches the model while the rows change state; with Fatal, an inconsistent index or
        // signal ends the test program on the spot.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        click(w->pathButton());
        EXPECT_EQ(w->path(), file);
        // Typed once for the whole batch and compared with each checked device's stored password.
        confirmPassword("Admin123!");
        click(w->okButton());
        ASSERT_TRUE(yd::test::waitUntil([&] { return model->state(0) == ydDeviceConfigModel::Succeeded; }));
        EXPECT_EQ(model->state(1), ydDeviceConfigModel::PasswordMismatch);
        EXPECT_EQ(model->index(1, 2).data().toString(), languageText(1672));
        saveScreenshot(dlg, "parameter_import.png");
        dlg->done(-1);
    });
    clickButton("m_pbtnImportConfig");
    ASSERT_TRUE(allDriven());
    ASSERT_TRUE(settle());
    EXPECT_EQ(deviceParam(), original);
    // One key request for two checked devices: the one with the other password was not contacted.
    EXPECT_EQ(count("/API/Maintenance/TransKey/Get"), 1);
    EXPECT_EQ(security().value("param_sets").toArray().size(), 1);
    EXPECT_EQ(security().value("clear_passwords").toInt(), 0);
}

TEST_F(ParamFiles, AFileThatCouldNotBeWrittenIsNotReportedAsSaved)
{
    openWithDevices({"Gate"});
    DeviceIteminfo *gate = loggedIn(0);
    // The file opens but every byte written to it is refused (a full disk).
    const QString file = dir.path() + "/gate.bin";
    // /dev/full can be opened, but writes to it fail for lack of space, so the failure shows only
    // after the file is open. The link already ends in ".bin", so the export uses this very name.
    ASSERT_TRUE(QFile::link("/dev/full", file));
    chosen = file;
    exportFrom(gate);
    ASSERT_TRUE(waitFor("/API/Maintenance/ParamManagement/Get"));
    ASSERT_TRUE(settle());
    // The path is remembered although nothing was saved; only the toast that would name the file
    // stays away.
    EXPECT_EQ(table()->paramExportPath(), file);
    EXPECT_FALSE(penv.toasts.contains(file));
}

TEST_F(ParamFiles, TheParamTextsPayloadIsCutAtItsCommas)
{
    openWithDevices({"Gate"});
    DeviceIteminfo *gate = loggedIn(0);
    chosen = dir.path() + "/p.bin";
    // The length is given because this is binary data: 2 control bytes, 7 letters and one 0xff
    // make 10. Base64 has no comma in its alphabet, so cutting at commas cannot split the payload
    // itself.
    const QByteArray bytes("\x01\x02payload\xff", 10);
    const QString b64 = QString::fromLatin1(bytes.toBase64());
    const struct {
        QString prefix;
        QString param;
    } cases[] = {
        {"data:x", b64},         // prefix,payload
        {"data:x", b64 + ",tail"}, // only the middle piece
        {"", b64},               // no comma: the whole text
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.param.toStdString());
        // The file of the round before holds the same bytes and would pass the check even if this
        // export wrote nothing.
        QFile::remove(chosen);
        security({{"param_prefix", c.prefix}, {"param", c.param}});
        sim.command("http_api", "clear");
        exportFrom(gate);
        ASSERT_TRUE(waitFor("/API/Maintenance/ParamManagement/Get"));
        ASSERT_TRUE(settle());
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
    }
}

// Three refusals one after the other: a wrong password, an export without a salt and an import
// without a salt. In none of them may a parameter request reach the device.
TEST_F(ParamFiles, NothingLeavesWithoutASaltOrWithTheWrongPassword)
{
    openWithDevices({"Gate"});
    DeviceIteminfo *gate = loggedIn(0);
    chosen = dir.path() + "/p.bin";
    // The password typed again must be the stored one.
    confirmPassword("Wrong#999");
    clickAt(buttonCentre(gate, YdEquipmentDelegate::ExportParams));
    ASSERT_TRUE(allDriven());
    EXPECT_EQ(refusal, languageText(853));
    // The wrong password is found out in the program itself: the device was not even asked for a
    // salt.
    EXPECT_TRUE(paths().isEmpty());

    // A device that hands out no salt would need the password in clear.
    penv.toasts.clear();
    // The answer reports success but lists no key. It stays in force for the import further down
    // as well.
    reply("/API/Maintenance/TransKey/Get", {{"result", "success"}, {"data", QJsonObject{{"Key_lists", QJsonArray()}}}});
    exportFrom(gate);
    ASSERT_TRUE(waitFor("/API/Maintenance/TransKey/Get"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(penv.toasts, QStringList{languageText(3417)});
    EXPECT_EQ(count("/API/Maintenance/ParamManagement/Get"), 0);
    // The file is not created ahead of the data, so a refused export leaves no empty file behind.
    EXPECT_FALSE(QFile::exists(chosen));

    // The import marks such a device refused and sends it nothing.
    gate->m_checked = true;
    dir.write("p.bin", "abc");
    onDialog([&](Dialog_Base *dlg) {
        auto *w = contentOf<widget_device_configfile>(dlg);
        ASSERT_TRUE(w);
        click(w->pathButton());
        confirmPassword("Admin123!");
        click(w->okButton());
        ASSERT_TRUE(yd::test::waitUntil([&] { return w->model()->state(0) == ydDeviceConfigModel::NoKey; }));
        dlg->done(-1);
    });
    clickButton("m_pbtnImportConfig");
    ASSERT_TRUE(allDriven());
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("/API/Maintenance/ParamManagement/Set"), 0);
}

// A device that hands out no salt gets its stored password as it is, but
// only inside the verified TLS channel; over plain HTTP it gets nothing, for
// the export and the import alike.
TEST_F(ParamFiles, ADeviceWithoutASaltGetsThePasswordOnlyInsideVerifiedTls)
{
    openWithDevices({"Gate", "Yard"});
    // device is an index into the two devices. Each case has its own, so the TLS set up for the
    // second does not touch the plain one.
    const struct {
        const char *what;
        int device;
        bool tls;
    } cases[] = {{"plain HTTP", 0, false}, {"verified HTTPS", 1, true}};
    reply("/API/Maintenance/TransKey/Get", {{"result", "success"}, {"data", QJsonObject{{"Key_lists", QJsonArray()}}}});
    const QByteArray original = deviceParam();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim.command("http_api", "clear");
        penv.toasts.clear();
        penv.savedToasts.clear();
        DeviceIteminfo *d = loggedIn(c.device);
        if (c.tls)
            useTls(d);
        chosen = dir.path() + "/" + QString::number(c.device) + ".bin";
        exportFrom(d);
        ASSERT_TRUE(waitFor("/API/Maintenance/TransKey/Get"));
        // Over plain HTTP this request must not come at all, so only the TLS case can wait for it.
        if (c.tls) {
            ASSERT_TRUE(waitFor("/API/Maintenance/ParamManagement/Get"));
        }
        ASSERT_TRUE(settle());
        QCoreApplication::processEvents();
        if (c.tls) {
            const QJsonObject auth = bodies("/API/Maintenance/ParamManagement/Get").first().value("data").toObject();
            // The stored password itself, in the field that has to be absent when a salt allows
            // the proof.
            EXPECT_EQ(auth.value("secondary_authentication").toString(), "Admin123!");
            QFile f(chosen);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), original);
            EXPECT_EQ(penv.savedToasts, QStringList{chosen});
        } else {
            EXPECT_EQ(penv.toasts, QStringList{languageText(3417)});
            EXPECT_EQ(count("/API/Maintenance/ParamManagement/Get"), 0);
            EXPECT_FALSE(QFile::exists(chosen));
        }

        // The import of a file to that device, checked alone.
        sim.command("http_api", "clear");
        // Leaves this device as the only checked one, so row 0 of the import dialog is the right
        // device in both rounds.
        for (DeviceIteminfo *other : list->allDevices())
            other->m_checked = other == d;
        chosen = dir.write("back.bin", "backup bytes");
        // The check below looks at the growth, one more over TLS and none over HTTP, so writes
        // recorded earlier do not matter.
        const int setsBefore = security().value("param_sets").toArray().size();
        onDialog([&](Dialog_Base *dlg) {
            auto *w = contentOf<widget_device_configfile>(dlg);
            ASSERT_TRUE(w);
            click(w->pathButton());
            confirmPassword("Admin123!");
            click(w->okButton());
            const auto expected = c.tls ? ydDeviceConfigModel::Succeeded : ydDeviceConfigModel::NoKey;
            ASSERT_TRUE(yd::test::waitUntil([&] { return w->model()->state(0) == expected; }));
            dlg->done(-1);
        });
        clickButton("m_pbtnImportConfig");
        ASSERT_TRUE(allDriven());
        ASSERT_TRUE(settle());
        EXPECT_EQ(count("/API/Maintenance/ParamManagement/Set"), c.tls ? 1 : 0);
        EXPECT_EQ(security().value("param_sets").toArray().size(), setsBefore + (c.tls ? 1 : 0));
        if (c.tls) {
            const QJsonObject data = bodies("/API/Maintenance/ParamManagement/Set").first().value("data").toObject();
            EXPECT_EQ(data.value("secondary_authentication").toString(), "Admin123!");
        }
    }
}

// The export of one device's parameters under a device that fails: each
// failure is told and writes nothing; an answer that comes after the
// operator started an export from another device lands nowhere.
TEST_F(ParamFiles, AnExportTheDeviceFailsIsToldAndALateAnswerLandsNowhere)
{
    openWithDevices({"Gate", "Yard"});
    DeviceIteminfo *gate = loggedIn(0);
    const QString key = "/API/Maintenance/TransKey/Get", get = "/API/Maintenance/ParamManagement/Get";
    // path is the step made to fail and text the toast expected for it. In the last case the reply
    // is well formed, but "@@" has no base64 character in it, so no file comes out; this is told
    // with a text of its own.
    const struct {
        const char *what;
        QString path;
        QJsonObject mode;
        int text;
    } cases[] = {
        {"the salt request answered 500", key, {{"mode", "error"}, {"status", 500}}, 3448},
        {"a salt reply that is no JSON", key, {{"mode", "nonjson"}}, 3448},
        {"the parameter request answered 500", get, {{"mode", "error"}, {"status", 500}}, 3448},
        {"a parameter reply cut short", get, {{"mode", "cut"}}, 3448},
        {"a parameter reply without a file", get, {{"mode", "reply"}, {"body", QJsonObject{{"result", "success"}, {"data", QJsonObject{{"param", "@@"}}}}}}, 1648},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim.command("http_api", "clear");
        penv.toasts.clear();
        // A copy, since the case is const and the simulator also needs to know the path to which
        // the mode applies.
        QJsonObject mode = c.mode;
        mode.insert("path", c.path);
        sim.command("http_api", "mode", mode);
        chosen = dir.path() + "/failed.bin";
        exportFrom(gate);
        ASSERT_TRUE(waitFor(c.path));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(yd::test::waitUntil([&] { return !penv.toasts.isEmpty(); }));
        EXPECT_EQ(penv.toasts, QStringList{languageText(c.text)});
        EXPECT_TRUE(penv.savedToasts.isEmpty());
        EXPECT_FALSE(QFile::exists(chosen));
        // A salt request that failed ends the export, so the parameters are not asked for.
        if (c.path == key) {
            EXPECT_EQ(count(get), 0);
        }
        // Back to the device's own answers; otherwise this fault would also hit the export of the
        // next case.
        sim.command("http_api", "mode", {{"path", c.path}, {"mode", "auto"}});
    }

    // Late: the gate's file comes after the operator asked the yard for its own.
    yd::test::DevSimProcess other;
    ASSERT_TRUE(other.start({"http_api"})) << other.error().toStdString();
    // The second simulator holds different parameters, so the content of a file tells which device
    // it came from.
    other.command("http_api", "security", {{"set", QJsonObject{{"param", QString::fromLatin1(QByteArray("YARD").toBase64())}}}});
    DeviceIteminfo *yard = loggedIn(1);
    // Sends the yard's requests to the second simulator, so the answer held back below concerns
    // only the gate.
    yard->m_webPort = other.port("http_api");
    sim.command("http_api", "clear");
    penv.toasts.clear();
    // Holds the gate's answer back, so that the yard's export can be started while the gate's is
    // still open.
    sim.command("http_api", "mode", {{"path", get}, {"mode", "auto"}, {"hold", 1.0}});
    const QString gateFile = dir.path() + "/gate.bin", yardFile = dir.path() + "/yard.bin";
    chosen = gateFile;
    exportFrom(gate);
    ASSERT_TRUE(allDriven());
    ASSERT_TRUE(waitFor(get));
    // Changed only after the gate's dialogs are done. The chooser reads chosen when it runs, so an
    // earlier change would give the gate the yard's file.
    chosen = yardFile;
    exportFrom(yard);
    ASSERT_TRUE(allDriven());
    ASSERT_TRUE(yd::test::waitUntil([&] { return !penv.savedToasts.isEmpty(); }));
    ASSERT_TRUE(settle()); // the gate's held answer has come
    QCoreApplication::processEvents();
    // Exactly one entry: an answer from the gate that was still taken up would add a second toast
    // or put its bytes into the yard's file.
    EXPECT_EQ(penv.savedToasts, QStringList{yardFile});
    EXPECT_FALSE(QFile::exists(gateFile));
    QFile f(yardFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "YARD");
    sim.command("http_api", "mode", {{"path", get}, {"mode", "auto"}});
}

// A result of "success" is not enough to count the write as done. A state of "Failed", no state,
// no data at all and a number in place of the text all end the row as Failed.
TEST_F(ParamFiles, AnImportCountsOnlyAnAnswerWithAVerdict)
{
    openWithDevices({"Gate"});
    DeviceIteminfo *gate = loggedIn(0);
    gate->m_checked = true;
    chosen = dir.path() + "/p.bin";
    dir.write("p.bin", "backup bytes");
    const struct {
        const char *what;
        QJsonObject answer; // of the write; empty: the simulator's own
        int state;
    } cases[] = {
        {"the device's own answer", {}, ydDeviceConfigModel::Succeeded},
        {"refused", {{"result", "success"}, {"data", QJsonObject{{"state", "Failed"}}}}, ydDeviceConfigModel::Failed},
        {"no state", {{"result", "success"}, {"data", QJsonObject()}}, ydDeviceConfigModel::Failed},
        {"no data", {{"result", "success"}}, ydDeviceConfigModel::Failed},
        {"a state that is no text", {{"result", "success"}, {"data", QJsonObject{{"state", 1}}}},
         ydDeviceConfigModel::Failed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim.command("http_api", "clear");
        if (!c.answer.isEmpty())
            reply("/API/Maintenance/ParamManagement/Set", c.answer);
        int state = 0;
        onDialog([&](Dialog_Base *dlg) {
            auto *w = contentOf<widget_device_configfile>(dlg);
            ASSERT_TRUE(w);
            click(w->pathButton());
            confirmPassword("Admin123!");
            click(w->okButton());
            // Leaves out both states that come before a result and accepts either outcome, so a
            // wrong one shows up in the comparison below instead of as a timeout.
            ASSERT_TRUE(yd::test::waitUntil([&] {
                return w->model()->state(0) != ydDeviceConfigModel::Sent
                       && w->model()->state(0) != ydDeviceConfigModel::NotStarted;
            }));
            state = w->model()->state(0);
            dlg->done(-1);
        });
        clickButton("m_pbtnImportConfig");
        ASSERT_TRUE(allDriven());
        ASSERT_TRUE(settle());
        EXPECT_EQ(state, c.state);
        // One write in every case: an answer that does not count is not followed by a second try.
        EXPECT_EQ(count("/API/Maintenance/ParamManagement/Set"), 1);
        sim.command("http_api", "mode", {{"path", "/API/Maintenance/ParamManagement/Set"}, {"mode", "auto"}});
    }
}

TEST_F(ParamFiles, ADeviceTheClientCannotAskFailsInsteadOfStayingSent)
{
    openWithDevices({"Gate", "Yard"});
    DeviceIteminfo *gate = loggedIn(0), *yard = loggedIn(1);
    // Reached only through the maker's SDK session: its HTTP client sends nothing.
    yard->m_portType = 2;
    for (DeviceIteminfo *d : {gate, yard})
        d->m_checked = true;
    chosen = dir.path() + "/p.bin";
    dir.write("p.bin", "backup bytes");
    onDialog([&](Dialog_Base *dlg) {
        auto *w = contentOf<widget_device_configfile>(dlg);
        ASSERT_TRUE(w);
        click(w->pathButton());
        confirmPassword("Admin123!");
        click(w->okButton());
        // When the gate has succeeded, the yard's row must already stand at Failed, as no answer
        // will ever come to change it.
        ASSERT_TRUE(yd::test::waitUntil([&] { return w->model()->state(0) == ydDeviceConfigModel::Succeeded; }));
        EXPECT_EQ(w->model()->state(1), ydDeviceConfigModel::Failed);
        EXPECT_EQ(w->model()->index(1, 2).data().toString(), languageText(928));
        dlg->done(-1);
    });
    clickButton("m_pbtnImportConfig");
    ASSERT_TRUE(allDriven());
    ASSERT_TRUE(settle());
    // One request for two devices: the yard's did not leave the client.
    EXPECT_EQ(count("/API/Maintenance/TransKey/Get"), 1);
}

// The yard gets a simulator of its own, so a fault can be set for it alone. Both devices take part
// in the same import, and the gate has to succeed in each round.
TEST_F(ParamFiles, AFailedStepMarksOnlyThatDevicesRow)
{
    yd::test::DevSimProcess other;
    ASSERT_TRUE(other.start({"http_api"})) << other.error().toStdString();
    openWithDevices({"Gate", "Yard"});
    DeviceIteminfo *gate = loggedIn(0), *yard = loggedIn(1);
    yard->m_webPort = other.port("http_api");
    for (DeviceIteminfo *d : {gate, yard})
        d->m_checked = true;
    chosen = dir.path() + "/p.bin";
    dir.write("p.bin", "backup bytes");
    const QString key = "/API/Maintenance/TransKey/Get", write = "/API/Maintenance/ParamManagement/Set";
    // The first case pairs status 401 with a body that says "success": the status has to decide,
    // whatever the body says.
    const struct {
        const char *what;
        QString path;
        QJsonObject mode;
    } cases[] = {
        {"the key request answered 401", key, {{"mode", "error"}, {"status", 401}, {"body", QJsonObject{{"result", "success"}}}}},
        {"a key reply that is no JSON", key, {{"mode", "nonjson"}}},
        {"the write answered 500", write, {{"mode", "error"}, {"status", 500}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject mode = c.mode;
        mode.insert("path", c.path);
        other.command("http_api", "mode", mode);
        onDialog([&](Dialog_Base *dlg) {
            auto *w = contentOf<widget_device_configfile>(dlg);
            ASSERT_TRUE(w);
            QAbstractItemModelTester tester(w->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
            click(w->pathButton());
            confirmPassword("Admin123!");
            click(w->okButton());
            // Waits for both rows together, since the two devices answer independently of each
            // other.
            ASSERT_TRUE(yd::test::waitUntil([&] {
                return w->model()->state(0) == ydDeviceConfigModel::Succeeded
                       && w->model()->state(1) == ydDeviceConfigModel::Failed;
            }));
            EXPECT_EQ(w->model()->index(1, 2).data().toString(), languageText(928));
            dlg->done(-1);
        });
        clickButton("m_pbtnImportConfig");
        ASSERT_TRUE(allDriven());
        ASSERT_TRUE(settle());
        other.command("http_api", "mode", {{"path", c.path}, {"mode", "auto"}});
    }
}

TEST_F(ParamFiles, NoPathOrAnUnreadableFileSendsNoConfiguration)
{
    openWithDevices({"Gate"});
    DeviceIteminfo *gate = loggedIn(0);
    gate->m_checked = true;
    // OK before a file was chosen: the toast and nothing else.
    onDialog([&](Dialog_Base *dlg) {
        auto *w = contentOf<widget_device_configfile>(dlg);
        ASSERT_TRUE(w);
        // No handler is queued for the password question here: without a path, OK must not get
        // that far.
        click(w->okButton());
        EXPECT_EQ(penv.toasts, QStringList{languageText(1090)});
        EXPECT_EQ(w->model()->state(0), ydDeviceConfigModel::NotStarted);
        dlg->done(-1);
    });
    clickButton("m_pbtnImportConfig");
    ASSERT_TRUE(allDriven());
    EXPECT_TRUE(paths().isEmpty());
    // A file gone between choosing and sending: nothing goes, and the row
    // fails instead of showing "sent" for ever.
    chosen = dir.path() + "/gone.bin";
    onDialog([&](Dialog_Base *dlg) {
        auto *w = contentOf<widget_device_configfile>(dlg);
        ASSERT_TRUE(w);
        click(w->pathButton());
        confirmPassword("Admin123!");
        click(w->okButton());
        // The file is read only when the salt has arrived, so this request still goes out although
        // the file does not exist. What must not follow it is the write.
        EXPECT_TRUE(waitFor("/API/Maintenance/TransKey/Get"));
        EXPECT_TRUE(settle());
        EXPECT_TRUE(yd::test::waitUntil([&] { return w->model()->state(0) != ydDeviceConfigModel::Sent; }));
        EXPECT_EQ(w->model()->state(0), ydDeviceConfigModel::Failed);
        EXPECT_EQ(w->model()->index(0, 2).data().toString(), languageText(928));
        dlg->done(-1);
    });
    clickButton("m_pbtnImportConfig");
    ASSERT_TRUE(allDriven());
    EXPECT_EQ(count("/API/Maintenance/ParamManagement/Set"), 0);
}

// The file was read whole when a device's salt came: one past 2 GiB read as
// nothing and went to the device as an empty parameter file, with the row
// saying "sent". A file larger than any parameter file is refused unread.
TEST_F(ParamFiles, AFileLargerThanAnyParameterFileIsRefusedUnread)
{
    openWithDevices({"Gate"});
    DeviceIteminfo *gate = loggedIn(0);
    gate->m_checked = true;
    // 2200 << 20 is 2,306,867,200 bytes, more than the 2,147,483,647 a signed 32-bit size can
    // hold. The second case is the smallest size that has to be refused.
    const struct {
        const char *what;
        qint64 size;
    } cases[] = {
        {"past 2 GiB", qint64(2200) << 20},
        {"one byte past the bound", YdParamFile::kMaxFileBytes + 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        chosen = dir.write("big.bin", "device parameters");
        // The rest a hole, as truncate -s makes it.
        ASSERT_EQ(::truncate(QFile::encodeName(chosen).constData(), off_t(c.size)), 0);
        sim.command("http_api", "clear");
        penv.toasts.clear();
        EXPECT_EQ(importChosenIntoFirstRow(), ydDeviceConfigModel::Failed);
        EXPECT_EQ(count("/API/Maintenance/ParamManagement/Set"), 0);
        EXPECT_EQ(penv.toasts, QStringList{languageText(3486).arg(48)});
        QFile::remove(chosen);
    }
}

// The import sends the file the operator opened, whatever its name: not a
// file beside it whose name is the chosen one's up to its first dot.
TEST_F(ParamFiles, AnImportSendsTheOpenedFileWhateverItsName)
{
    openWithDevices({"Gate"});
    DeviceIteminfo *gate = loggedIn(0);
    gate->m_checked = true;
    // Cut at its first dot and given ".bin", each name here would turn into gate.bin:
    // "gate.v2.bin" becomes "gate" and then "gate.bin". The export does that to a chosen name; the
    // import must not.
    const struct {
        const char *name;  // opened
        const char *other; // beside it, holding another backup
    } cases[] = {
        {"gate.v2.bin", "gate.bin"},
        {"gate.bin.old", "gate.bin"},
        {"gate", "gate.bin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim.command("http_api", "clear");
        dir.write(c.other, "another device's backup");
        // The content carries the name of its file, so the bytes found on the device afterwards
        // tell which file was sent.
        const QByteArray opened = QByteArray("the backup of ") + c.name;
        chosen = dir.write(c.name, opened);
        int state = 0;
        onDialog([&](Dialog_Base *dlg) {
            auto *w = contentOf<widget_device_configfile>(dlg);
            ASSERT_TRUE(w);
            click(w->pathButton());
            EXPECT_EQ(w->path(), chosen);
            confirmPassword("Admin123!");
            click(w->okButton());
            ASSERT_TRUE(yd::test::waitUntil([&] {
                return w->model()->state(0) != ydDeviceConfigModel::Sent
                       && w->model()->state(0) != ydDeviceConfigModel::NotStarted;
            }));
            state = w->model()->state(0);
            dlg->done(-1);
        });
        clickButton("m_pbtnImportConfig");
        ASSERT_TRUE(allDriven());
        ASSERT_TRUE(settle());
        EXPECT_EQ(state, ydDeviceConfigModel::Succeeded);
        EXPECT_EQ(deviceParam(), opened);
    }
}

// The operator closes the import before the device answers its key
// request: the late answer finds no import, and no configuration goes out.
TEST_F(ParamFiles, AKeyAnswerAfterTheImportClosedSendsNothing)
{
    openWithDevices({"Gate"});
    DeviceIteminfo *gate = loggedIn(0);
    gate->m_checked = true;
    chosen = dir.write("gate.bin", "backup bytes");
    const QByteArray before = deviceParam();
    // The delay has to be longer than the handler needs to press OK and close the dialog, or the
    // answer would still find the import open.
    sim.command("http_api", "mode", {{"path", "/API/Maintenance/TransKey/Get"}, {"mode", "auto"}, {"delay", 1.5}});
    onDialog([&](Dialog_Base *dlg) {
        auto *w = contentOf<widget_device_configfile>(dlg);
        ASSERT_TRUE(w);
        click(w->pathButton());
        confirmPassword("Admin123!");
        click(w->okButton());
        // Proves that the request is under way when the dialog closes; otherwise there would be no
        // late answer to test.
        EXPECT_EQ(w->model()->state(0), ydDeviceConfigModel::Sent);
        dlg->done(-1);
    });
    clickButton("m_pbtnImportConfig");
    ASSERT_TRUE(allDriven());
    // The key request did reach the device, so the missing write below is due to the closed import
    // and not to a request that was never made.
    ASSERT_TRUE(waitFor("/API/Maintenance/TransKey/Get"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("/API/Maintenance/ParamManagement/Set"), 0);
    EXPECT_EQ(deviceParam(), before);
    sim.command("http_api", "mode", {{"path", "/API/Maintenance/TransKey/Get"}, {"mode", "auto"}});
}

// The cut is at the first dot after the last slash: "conf.tar.gz" gives "conf.bin" and not
// "conf.tar.bin", and the dot in the directory "a.b" stays. A name without a dot is kept whole and
// gets the ending.
TEST(ParamFileName, TheChosenNameEndsInBin)
{
    const struct {
        QString chosen, bin;
    } cases[] = {
        {"/tmp/a.b/conf.tar.gz", "/tmp/a.b/conf.bin"},
        {"/tmp/conf", "/tmp/conf.bin"},
        {"/tmp/conf.bin", "/tmp/conf.bin"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(widget_device_configfile::binPath(c.chosen), c.bin) << c.chosen.toStdString();
}

// User management through the dialog that the page's tool bar opens. A test checks the devices
// that are to take part and hands run() the typing; afterwards rows holds one "result|detail" text
// for each device, in table order.
class DeviceUsers : public SecurityPageTest {
protected:
    widget_device_setuser *dialog = nullptr;
    // Carries out one order from opening the dialog to closing it. OK is enabled again once every
    // row has its answer, so that is the sign to read the table. The texts are copied before the
    // dialog is closed, and rows keeps only those of the latest run.
    void run(std::function<void(widget_device_setuser *)> drive)
    {
        onDialog([=](Dialog_Base *dlg) {
            auto *w = contentOf<widget_device_setuser>(dlg);
            ASSERT_TRUE(w);
            drive(w);
            ASSERT_TRUE(yd::test::waitUntil([&] { return w->okButton()->isEnabled(); }));
            if (!shot.isEmpty())
                saveScreenshot(dlg, shot);
            rows.clear();
            for (int r = 0; r < w->resultTable()->rowCount(); ++r)
                rows << w->result(r) + "|" + w->detail(r);
            dlg->done(-1);
        });
        clickButton("m_pbtnSetSubUser");
        ASSERT_TRUE(allDriven());
        ASSERT_TRUE(settle());
    }
    // The slots as the device itself reports them, keyed USER1, USER2 and so on, so that tests see
    // what was stored and not what the dialog claims.
    QJsonObject users() { return security().value("users").toObject(); }
    QStringList rows;
    QString shot; // the screenshot of the next run, when named
};

TEST_F(DeviceUsers, AUserIsAddedWithItsPermissionsAndDeletedAgain)
{
    openWithDevices({"Recorder", "Camera"});
    for (DeviceIteminfo *d : list->allDevices()) {
        d->m_connStatus = 1;
        d->m_checked = true;
        d->m_channelNum = 2;
    }
    device(1)->m_devType = 4; // a camera takes no users from here
    run([](widget_device_setuser *w) {
        type(w->userEdit(), "op1");
        type(w->passwordEdit(), "Passw0rd");
        type(w->confirmEdit(), "Passw0rd");
        click(w->permissionBox(13)); // live
        click(w->permissionBox(15)); // PTZ
        // Some boxes are ticked but not all, so select-all stands between its two states.
        EXPECT_EQ(w->selectAllBox()->checkState(), Qt::PartiallyChecked);
        click(w->okButton());
    });
    const QString ok = languageText(2268) + "|", failed = languageText(2267) + "|";
    // The recorder succeeds with no detail, while the camera fails in its own row without holding
    // up the recorder.
    EXPECT_EQ(rows, (QStringList{ok, failed + languageText(3247)}));
    const QJsonObject added = users().value("USER2").toObject();
    EXPECT_EQ(added.value("username").toString(), "op1");
    // The device ends up with the very password typed, yet its count of passwords received in
    // clear is still 0 below.
    EXPECT_EQ(added.value("password").toString(), "Passw0rd");
    const QJsonObject perm = added.value("permission").toObject();
    EXPECT_TRUE(perm.value("live_enable").toBool());
    EXPECT_TRUE(perm.value("ptz_enable").toBool());
    EXPECT_FALSE(perm.value("playback_enable").toBool());
    // The list covers both channels of the recorder although playback itself was not granted.
    EXPECT_EQ(perm.value("playback_channel").toArray().size(), 2);
    EXPECT_EQ(security().value("clear_passwords").toInt(), 0);

    // Leaves only the requests of the deletion to be counted and read below.
    sim.command("http_api", "clear");
    run([](widget_device_setuser *w) {
        // Both tabs share one OK button, and the tab in front decides whether the order adds or
        // deletes.
        w->tabs()->setCurrentIndex(1);
        type(w->deleteUserEdit(), "op1");
        click(w->okButton());
    });
    EXPECT_EQ(rows.first(), ok);
    EXPECT_FALSE(users().contains("USER2"));
    EXPECT_EQ(count("/API/SystemConfig/User/Set"), 1); // no permissions on delete
    // A deletion has no new password to protect, so it asks for the salt alone and not for a
    // public key.
    EXPECT_EQ(bodies("/API/Maintenance/TransKey/Get").first().value("data").toObject().value("type"),
              QJsonArray{"base_salt"});
}

TEST_F(DeviceUsers, RowsFailOnTheirOwnWithoutSlotUserOrKey)
{
    openWithDevices({"Recorder"});
    DeviceIteminfo *d = device(0);
    d->m_connStatus = 1;
    d->m_checked = true;
    const QString failed = languageText(2267) + "|";
    // Deleting a name no slot holds.
    run([](widget_device_setuser *w) {
        w->tabs()->setCurrentIndex(1);
        type(w->deleteUserEdit(), "ghost");
        click(w->okButton());
    });
    EXPECT_EQ(rows, QStringList{failed + languageText(3425)});
    // A device that offers no public key does not get the new password.
    const QJsonObject salt{{"type", "base_salt"}, {"key", QString(QByteArray(32, 's').toBase64())}, {"seq", 1},
                           {"iter", 1000}};
    // The salt entry is complete, so the missing public key is the one thing that stops this row.
    reply("/API/Maintenance/TransKey/Get",
          {{"result", "success"}, {"data", QJsonObject{{"Key_lists", QJsonArray{salt}}}}});
    run([](widget_device_setuser *w) {
        type(w->userEdit(), "op2");
        type(w->passwordEdit(), "Passw0rd");
        type(w->confirmEdit(), "Passw0rd");
        click(w->okButton());
    });
    EXPECT_EQ(rows, QStringList{failed + languageText(3417)});
    // The requests were not cleared between the two runs, so this covers both: neither the unknown
    // name nor the missing key led to a write.
    EXPECT_EQ(count("/API/SystemConfig/User/Set"), 0);
}

TEST_F(DeviceUsers, EachAnswerOfTheChainEndsTheRowWithItsOwnText)
{
    openWithDevices({"Recorder"});
    DeviceIteminfo *d = device(0);
    d->m_connStatus = 1;
    d->m_checked = true;
    QJsonObject full;
    // Fills USER1 to USER30 with u1 to u30. The object below takes the first three of them, for a
    // device that reports only three slots.
    for (int n = 1; n <= 30; ++n)
        full.insert(QString("USER%1").arg(n), QJsonObject{{"user_enable", true}, {"username", QString("u%1").arg(n)}});
    const QJsonObject three{{"USER1", full.value("USER1")}, {"USER2", full.value("USER2")}, {"USER3", full.value("USER3")}};
    const QString users = "/API/SystemConfig/User/Get", keys = "/API/Maintenance/TransKey/Get";
    const QString failed = languageText(2267) + "|";
    // A complete chain makes 2 sets, a refused password set leaves 1, and a chain that ends before
    // it leaves 0. Thirty used slots are full, but three reported slots, all in use, are not: the
    // user goes to USER4, so the number of slots reported is not the limit.
    const struct {
        const char *what;
        QJsonObject state;   // the device's user slots
        QString path;        // answered with `answer` (empty: the device's own answers)
        QJsonObject answer;
        bool notJson;
        QString row;
        int sets;            // password and permission sets that reached the device
        const char *slot;    // where the user stands afterwards
    } cases[] = {
        {"all 30 slots in use", {{"users", full}, {"user_slots", 30}}, "", {}, false, failed + languageText(3424), 0,
         nullptr},
        {"three slots reported, all in use", {{"users", three}, {"user_slots", 3}}, "", {}, false,
         languageText(2268) + "|", 2, "USER4"},
        {"a user list that is no JSON", {}, users, {}, true, failed + languageText(1648), 0, nullptr},
        {"the device's error", {}, users, {{"result", "failed"}, {"error_code", "busy"}}, false, failed + "busy", 0,
         nullptr},
        {"an error code that is no text", {}, users, {{"result", "failed"}, {"error_code", 7}}, false, failed, 0,
         nullptr},
        {"a user list without data", {}, users, {{"result", "success"}}, false, failed + languageText(1648), 0,
         nullptr},
        {"keys refused", {}, keys, {{"result", "failed"}, {"error_code", "no_key"}}, false, failed + "no_key", 0,
         nullptr},
        {"no keys", {}, keys, {{"result", "success"}, {"data", QJsonObject{{"Key_lists", QJsonArray()}}}}, false,
         failed + languageText(1648), 0, nullptr},
        // The password set itself fails: the permissions are not sent after it.
        {"password set refused", {}, "/API/SystemConfig/User/Set", {{"result", "failed"}, {"error_code", "flash"}},
         false, failed + "flash", 1, nullptr},
        {"password set that is no JSON", {}, "/API/SystemConfig/User/Set", {}, true, failed + languageText(1648), 1,
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from a single used slot, so a user added in an earlier case is
        // not in the way.
        security({{"users", QJsonObject{{"USER1", QJsonObject{{"user_enable", true}, {"username", "admin"}}}}},
                  {"user_slots", 30}});
        // Laid over the start state just set, so it has to come second.
        if (!c.state.isEmpty())
            security(c.state);
        sim.command("http_api", "clear");
        if (c.notJson)
            failTransport(c.path);
        else if (!c.path.isEmpty())
            reply(c.path, c.answer);
        run([](widget_device_setuser *w) {
            type(w->userEdit(), "op3");
            type(w->passwordEdit(), "Passw0rd");
            type(w->confirmEdit(), "Passw0rd");
            click(w->okButton());
        });
        // An error code that is text is shown as the device sent it, such as "busy". The number 7
        // is no text and leaves the detail empty.
        EXPECT_EQ(rows, QStringList{c.row});
        EXPECT_EQ(count("/API/SystemConfig/User/Set"), c.sets);
        if (c.slot) {
            // The local string users hides the method of that name, hence this->.
            EXPECT_EQ(this->users().value(c.slot).toObject().value("username").toString(), "op3");
        }
        // The prepared answer would otherwise stay in force for the next case.
        if (!c.path.isEmpty())
            sim.command("http_api", "mode", {{"path", c.path}, {"mode", "auto"}});
    }
}

// A device that does not answer within the time limit ends its row with
// "did not answer in time", not with a refusal; its answer after that lands
// nowhere.
TEST_F(DeviceUsers, ADeviceThatAnswersTooLateEndsItsRowAsTimedOut)
{
    openWithDevices({"Recorder"});
    DeviceIteminfo *d = device(0);
    d->m_connStatus = 1;
    d->m_checked = true;
    // A clock moved by hand lets the time limit pass without real waiting. It is declared before
    // the object that installs it and is therefore destroyed after it.
    yd::ShiftedClock clock(QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
    yd::ScopedClock installed(clock);
    // The answer comes after two seconds, long after the clock passed the limit.
    sim.command("http_api", "mode", {{"path", "/API/SystemConfig/User/Get"}, {"mode", "auto"}, {"delay", 2}});
    // Does not use run(), because the clock has to be moved and the late answer awaited while the
    // dialog is still open.
    onDialog([&](Dialog_Base *dlg) {
        auto *w = contentOf<widget_device_setuser>(dlg);
        ASSERT_TRUE(w);
        type(w->userEdit(), "op9");
        type(w->passwordEdit(), "Passw0rd");
        type(w->confirmEdit(), "Passw0rd");
        click(w->okButton());
        // The request has to be on its way before the clock moves, or there would be no waiting
        // row whose limit could pass.
        ASSERT_TRUE(yd::test::waitUntil([&] { return count("/API/SystemConfig/User/Get") == 1; }));
        clock.advance(60000);
        // The device is still holding its answer at this point, so it is the time limit that ends
        // the row and enables the button.
        ASSERT_TRUE(yd::test::waitUntil([&] { return w->okButton()->isEnabled(); }));
        rows.clear();
        for (int r = 0; r < w->resultTable()->rowCount(); ++r)
            rows << w->result(r) + "|" + w->detail(r);
        // The device's late answer changes nothing.
        ASSERT_TRUE(yd::test::waitUntil([&] {
            // Either mark on the last request shows that the simulator is finished with it,
            // whether its late answer could be written or not.
            const QJsonArray got = requests();
            return !got.isEmpty() && (got.last().toObject().value("done").toBool() ||
                                      got.last().toObject().value("write_failed").toBool());
        }));
        // Lets an answer that has already arrived be delivered, so that the comparison below does
        // not come before it.
        QCoreApplication::processEvents();
        EXPECT_EQ(w->result(0) + "|" + w->detail(0), rows.value(0));
        dlg->done(-1);
    });
    clickButton("m_pbtnSetSubUser");
    ASSERT_TRUE(allDriven());
    EXPECT_EQ(rows, QStringList{languageText(2267) + "|" + languageText(2405)});
    EXPECT_EQ(count("/API/SystemConfig/User/Set"), 0);
    sim.command("http_api", "mode", {{"path", "/API/SystemConfig/User/Get"}, {"mode", "auto"}});
}

// The dialog refuses these names itself: the reason appears both as its tip and as a toast, and no
// request goes out. "Admin" is refused like "admin", so the case of the letters does not matter.
TEST_F(DeviceUsers, TheAdminAndAnEmptyNameAreNeverDeleted)
{
    openWithDevices({"Recorder"});
    DeviceIteminfo *d = device(0);
    d->m_connStatus = 1;
    d->m_checked = true;
    const QJsonObject before = users();
    for (const char *name : {"", "admin", "Admin"}) {
        SCOPED_TRACE(name);
        sim.command("http_api", "clear");
        penv.toasts.clear();
        QString tip;
        run([&](widget_device_setuser *w) {
            w->tabs()->setCurrentIndex(1);
            type(w->deleteUserEdit(), name);
            click(w->okButton());
            // Taken while the dialog is open, since run() closes it before it returns.
            tip = w->tip();
        });
        const int text = QString(name).isEmpty() ? 3460 : 3461;
        EXPECT_EQ(tip, languageText(text));
        EXPECT_EQ(penv.toasts, QStringList{languageText(text)});
        EXPECT_TRUE(paths().isEmpty());
    }
    EXPECT_EQ(users(), before);
}

TEST_F(DeviceUsers, OneRecorderRefusingDoesNotStopTheOther)
{
    yd::test::DevSimProcess other;
    ASSERT_TRUE(other.start({"http_api"})) << other.error().toStdString();
    openWithDevices({"Hall", "Gate"});
    for (DeviceIteminfo *d : list->allDevices()) {
        d->m_connStatus = 1;
        d->m_checked = true;
        d->m_channelNum = 1;
    }
    DeviceIteminfo *gate = device(1);
    gate->m_webPort = other.port("http_api");
    // Set only on the second simulator, so the gate refuses the password while the hall gives its
    // own answers.
    other.command("http_api", "mode",
                  {{"path", "/API/SystemConfig/User/Set"},
                   {"mode", "reply"},
                   {"body", QJsonObject{{"result", "failed"}, {"error_code", "user_limit"}}}});
    shot = "device_users.png";
    run([](widget_device_setuser *w) {
        type(w->userEdit(), "op7");
        type(w->passwordEdit(), "Passw0rd");
        type(w->confirmEdit(), "Passw0rd");
        click(w->okButton());
    });
    EXPECT_EQ(rows, (QStringList{languageText(2268) + "|", languageText(2267) + "|user_limit"}));
    EXPECT_EQ(users().value("USER2").toObject().value("username").toString(), "op7");
    // Asked from the second simulator directly, because count() sees only the requests of the
    // first.
    const QJsonArray refused = other.command("http_api", "requests").value("requests").toArray();
    QStringList otherPaths;
    for (const QJsonValue &v : refused)
        otherPaths << v.toObject().value("path").toString();
    // The refused password set ends that chain: no permissions follow.
    EXPECT_EQ(otherPaths.count("/API/SystemConfig/User/Set"), 1);
    // The hall got both its sets, the password and the permissions, although the gate refused.
    EXPECT_EQ(count("/API/SystemConfig/User/Set"), 2);
}

TEST(DeviceUserDialog, ADeviceRemovedWhileOpenDoesNotHoldTheDialog)
{
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    widget_device_setuser w;
    // On the heap, so that it can be destroyed while the dialog still has it in its list, as when
    // a device is removed behind an open dialog.
    auto *gone = new DeviceIteminfo(false);
    DeviceIteminfo kept(false);
    gone->m_name = "Gone";
    kept.m_name = "Kept";
    w.setDeviceList({gone, &kept});
    // From here on the dialog must notice that the device is gone before it uses the pointer
    // again.
    delete gone;
    w.tabs()->setCurrentIndex(1);
    QTest::keyClicks(w.deleteUserEdit(), "op1");
    QTest::mouseClick(w.okButton(), Qt::LeftButton);
    // Every row has its answer, so the dialog takes the next order.
    EXPECT_TRUE(w.okButton()->isEnabled());
    EXPECT_TRUE(w.tabs()->isEnabled());
    // No simulator runs in this test: both rows have to end without any answer from a device.
    EXPECT_EQ(w.result(0), languageText(2267));
    EXPECT_EQ(w.result(1), languageText(2267));
    EXPECT_EQ(w.detail(1), languageText(3247));
}

TEST(DeviceUserDialog, ARequestTheClientDoesNotSendEndsItsRow)
{
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    widget_device_setuser w;
    DeviceIteminfo d(false);
    d.m_name = "Hall";
    // These values take the device past the checks that end a row with text 3247, so that the row
    // fails for want of a request and shows 1648.
    d.m_connStatus = 1;
    d.m_portType = 0;
    d.m_devType = 3;
    // A client without a network manager sends nothing and answers nothing.
    d.m_httpObj = new httpObj(&d, &d, nullptr);
    w.setDeviceList({&d});
    w.tabs()->setCurrentIndex(1);
    QTest::keyClicks(w.deleteUserEdit(), "op1");
    QTest::mouseClick(w.okButton(), Qt::LeftButton);
    EXPECT_TRUE(w.okButton()->isEnabled());
    EXPECT_TRUE(w.tabs()->isEnabled());
    EXPECT_EQ(w.result(0), languageText(2267));
    EXPECT_EQ(w.detail(0), languageText(1648));
}

TEST(DeviceUserDialog, AResultRowGrowsToShowAllOfALongDetail)
{
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    widget_device_setuser w;
    w.resize(511, 696);
    // A device deleted after it was handed over gives a failed row with a detail text, without any
    // device to ask.
    auto *gone = new DeviceIteminfo(false);
    gone->m_name = "Gone";
    w.setDeviceList({gone});
    delete gone;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.tabs()->setCurrentIndex(1);
    QTest::keyClicks(w.deleteUserEdit(), "op1");
    QTest::mouseClick(w.okButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QTableWidget *t = w.resultTable();
    ASSERT_EQ(w.detail(0), languageText(3247));
    const QFontMetrics fm(t->font());
    // The least number of lines the text needs: 250 px of text in a column of 108 px gives 250 /
    // 100 + 1 = 3. The 8 px are room the text does not get, and qMax keeps the divisor at 1 or
    // more in a very narrow column.
    const int lines = fm.horizontalAdvance(w.detail(0)) / qMax(1, t->columnWidth(3) - 8) + 1;
    // With a single line nearly any row height would pass, so there is nothing to prove and the
    // test is skipped.
    if (lines < 2)
        GTEST_SKIP() << "the detail fits one line in this font";
    EXPECT_GE(t->rowHeight(0), lines * fm.height());
}

TEST(DeviceUserDialog, TheNewPasswordShowsItsStrengthAndCanBeShown)
{
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    widget_device_setuser w;
    auto *strength = w.findChild<Widget_CipherStrength *>("m_pWidgetCipherStrength_2");
    ASSERT_TRUE(strength);
    QTest::keyClicks(w.passwordEdit(), "abc");
    const int weak = strength->level();
    // keyClicks adds to what is there, so the password is now "abcDEF123!?": capitals, digits and
    // signs besides small letters, for which the level has to rise.
    QTest::keyClicks(w.passwordEdit(), "DEF123!?");
    EXPECT_GT(strength->level(), weak);
    for (ydLineEdit *e : {w.passwordEdit(), w.confirmEdit()}) {
        ASSERT_TRUE(e->eyeAction());
        EXPECT_TRUE(e->eyeAction()->isVisible());
        EXPECT_TRUE(e->toolTip().contains(languageText(1740)));
    }
}

TEST(DeviceUserDialog, ThePermissionBoxesStandInTheirRowsAndAreVisitedRowByRow)
{
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    widget_device_setuser w;
    // The expected rows from left to right. A box is recognised by its "permission" property, so
    // its shown text plays no part.
    const QList<QStringList> rows{
        {"log_search", "parameter", "auto_reboot"},
        {"manual_record", "disk", "remote_login"},
        {"seq_control", "manual_capture", "face_search"},
        {"audio", "license_plate", "change_password"},
        {"backup_enable", "live_enable", "playback_enable"},
        {"ptz_enable"},
    };
    auto *grid = qobject_cast<QGridLayout *>(w.selectAllBox()->parentWidget()->layout());
    ASSERT_TRUE(grid);
    // Gives the column as x and the row as y. For a widget that is not in the grid the start
    // values stay, and the point is (-1, -1).
    const auto cellOf = [grid](QWidget *box) {
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(box), &row, &column, &rowSpan, &columnSpan);
        return QPoint(column, row);
    };
    EXPECT_EQ(cellOf(w.selectAllBox()), QPoint(0, 1));
    // The focus chain is a ring. The walk below therefore ends at OK or, if OK is not met, when it
    // is back at select-all.
    QStringList shown, rowByRow;
    for (int i = 0; i < widget_device_setuser::kPermissions; ++i) {
        QCheckBox *b = w.permissionBox(i);
        const QPoint at = cellOf(b);
        // Select-all stands in grid row 1, so grid row 2 belongs to rows[0]. This stops the test
        // before rows is read outside its range.
        ASSERT_TRUE(at.y() >= 2 && at.y() - 2 < rows.size()) << i;
        // value() returns an empty string for a column past the end of a row, so a misplaced box
        // fails the comparison and does not end the program.
        EXPECT_EQ(rows[at.y() - 2].value(at.x()), b->property("permission").toString()) << i;
    }
    for (const QStringList &r : rows)
        rowByRow << r;
    // Tab from select-all: the boxes row by row, then OK.
    for (QWidget *f = w.selectAllBox()->nextInFocusChain(); f != w.okButton() && f != w.selectAllBox();
         f = f->nextInFocusChain())
        if (auto *b = qobject_cast<QCheckBox *>(f))
            shown << b->property("permission").toString();
    EXPECT_EQ(shown, rowByRow);
}

TEST(DeviceUserPassword, TheLocalCheckTakesTheFirstProblem)
{
    loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    // If the two texts were equal, the empty password and the one of wrong length could not be
    // told apart below.
    ASSERT_NE(languageText(3038), languageText(2961));
    // 2961 stands for the length: 3 and 16 characters are refused even with mixed characters. 2962
    // stands for the mix: "abcdef" is refused, and one digit added to it is enough to pass. 3040
    // is a password equal to the user name, and 3039 two entries that differ.
    const struct {
        QString password, confirm, user;
        int text; // 0: passes
    } cases[] = {
        {"", "", "u", 3038},
        {"Ab1", "Ab1", "u", 2961},
        {"Abcdefghijklmn12", "Abcdefghijklmn12", "u", 2961}, // 16 characters
        {"abc123", "abc123", "abc123", 3040},
        {"abc123", "abc124", "u", 3039},
        {"abcdef", "abcdef", "u", 2962},
        {"!!!!!!", "!!!!!!", "u", 2962},
        {"abcdef1", "abcdef1", "u", 0}, // 7 characters and two classes pass
    };
    // A password that passes gives an empty text, so 0 in the table is compared with an empty
    // QString and not looked up as a text number.
    for (const auto &c : cases)
        EXPECT_EQ(widget_device_setuser::passwordProblem(c.password, c.confirm, c.user),
                  c.text ? languageText(c.text) : QString())
            << c.password.toStdString();
}

} // namespace
