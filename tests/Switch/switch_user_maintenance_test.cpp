// The user and maintenance pages of the switch settings against the
// simulated switch: the password change under the switch's rules, sealed for
// its public key and proven with the re-typed password; reset, reboot and
// upgrade with their countdowns and the login that follows; the upgrade
// file as read from disk; and the close question while an upgrade runs.
#include "switch_pages_fixture.h"

#include "widget_cipherstrength.h"
#include "ydevupgradewidget.h"
#include "ydfiledialog.h"
#include "ydlineedit.h"
#include "ydremoteswitchsettinglog.h"
#include "ydremoteswitchsettingsysmain.h"
#include "ydremoteswitchsettinguser.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

using namespace switch_pages;
using switch_settings::kFacePassword;

namespace {

const QString kUserGet = "/API/switch/SystemConfig/User/Get", kUserSet = "/API/switch/SystemConfig/User/Set",
              kRules = "/API/AccountRules/Get", kTransKey = "/API/Maintenance/TransKey/Get",
              kUpgradeToken = "/API/switch/Maintenance/SystemUpgrade/Token",
              kUpload = "/API/switch/Maintenance/SystemUpgrade/Upgrade";

void pressPageItem(QListWidget *list, int type)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->type() == type) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
            return;
        }
    FAIL() << "no page item of type " << type;
}

void retype(QLineEdit *field, const QString &text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

QJsonObject keyReply(const QJsonArray &keys)
{
    return QJsonObject{{"data", QJsonObject{{"Key_lists", keys}}}};
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray firmware(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 13 + seed) & 0xff);
    return b;
}

} // namespace

TEST_F(SwitchPageUnit, UserSetBodyNeedsBothKeysAndCarriesTheSwitchsPermissions)
{
    ydRemoteSwitchSettingUser page;
    page.setPassword("login-pw-1");
    // The stored password never shows in the fields.
    EXPECT_TRUE(page.passwordEdit()->text().isEmpty());
    EXPECT_TRUE(page.confirmEdit()->text().isEmpty());
    EXPECT_FALSE(page.saveButton()->isEnabled());
    page.setUserInfo(QJsonObject{{"data", QJsonObject{{"user_info", QJsonObject{{"username", "admin"}}},
                                                      {"permission", QJsonObject{{"log_search", true},
                                                                                 {"remote_reboot", true}}}}}});
    EXPECT_EQ(page.userEdit()->text(), "admin");
    EXPECT_TRUE(page.saveButton()->isEnabled());
    // An empty reply changes nothing, not even a pending refresh.
    page.refreshPending = true;
    page.setUserInfo(QJsonObject{});
    EXPECT_TRUE(page.refreshPending);
    EXPECT_EQ(page.userEdit()->text(), "admin");
    page.refreshPending = false;
    // Nothing to seal before a Save has checked a new password.
    DevAuthContext sw;
    const QJsonArray keys{QJsonObject{{"type", "base_salt"}, {"key", QString(QByteArray(32, 's').toBase64())},
                                      {"seq", 1}, {"iter", 1000}},
                          QJsonObject{{"type", "base_x_public"}, {"key", QString::fromLatin1(sw.publicKey())}, {"seq", 2}}};
    page.passwordEdit()->setText("New-pass-12");
    EXPECT_TRUE(page.buildUserSetRequest(keyReply(keys), "login-pw-1").isEmpty());
    page.confirmEdit()->setText("New-pass-12");
    QSignalSpy asked(&page, &ydRemoteSwitchSettingUser::UserSettingOperateSig);
    page.onSaveClicked();
    ASSERT_EQ(asked.size(), 1);
    // Typing on after Save does not change the password that goes out.
    page.passwordEdit()->setText("later-typed");
    EXPECT_EQ(page.newPassword(), "New-pass-12");

    DevAuthContext device; // the switch's side of the key exchange
    const QJsonObject salt{{"type", "base_salt"}, {"key", QString(QByteArray(32, 's').toBase64())}, {"seq", 3},
                           {"iter", 1000}};
    const QJsonObject pub{{"type", "base_x_public"}, {"key", QString::fromLatin1(device.publicKey())}, {"seq", 4}};
    const QJsonObject other{{"type", "base_other"}, {"key", "x"}, {"seq", 5}};
    const QJsonObject shortSalt{{"type", "base_salt"}, {"key", QString(QByteArray(8, 's').toBase64())}, {"seq", 6},
                                {"iter", 1000}};
    const struct {
        const char *name;
        QJsonArray keys;
        QString proofPassword;
        bool built;
    } cases[] = {
        {"salt and public key", QJsonArray{salt, pub}, "login-pw-1", true},
        {"public key first", QJsonArray{pub, other, salt}, "login-pw-1", true},
        {"one key only", QJsonArray{salt}, "login-pw-1", false},
        {"two salts, no public key", QJsonArray{salt, salt}, "login-pw-1", false},
        {"public key and another kind", QJsonArray{pub, other}, "login-pw-1", false},
        {"salt too short for a proof", QJsonArray{shortSalt, pub}, "login-pw-1", false},
        {"no typed password", QJsonArray{salt, pub}, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject body = page.buildUserSetRequest(keyReply(c.keys), c.proofPassword);
        EXPECT_EQ(!body.isEmpty(), c.built);
        if (!c.built)
            continue;
        const QJsonObject data = body.value("data").toObject();
        EXPECT_EQ(data.value("base_secondary_authentication").toObject().value("seq").toInt(), 3);
        DevAuthContext proof;
        proof.setSalt(salt.value("key").toString().toLatin1(), 3, 1000, true);
        EXPECT_EQ(data.value("base_secondary_authentication").toObject().value("cipher").toString(),
                  QString::fromLatin1(proof.enc_salt(c.proofPassword.toUtf8(), true)));
        const QJsonObject user = data.value("user_info").toObject();
        EXPECT_EQ(user.value("username").toString(), "admin");
        const QJsonObject enc = user.value("base_enc_password").toObject();
        EXPECT_EQ(enc.value("seq").toInt(), 4);
        EXPECT_FALSE(QJsonDocument(body).toJson().contains("New-pass-12"));
        // The permissions as the switch gave them, missing ones off.
        EXPECT_EQ(data.value("permission").toObject(),
                  (QJsonObject{{"log_search", true}, {"parameter", false}, {"remote_reboot", true},
                               {"remote_upgrade", false}, {"remote_reset", false}}));
    }
}

TEST_F(SwitchPageUnit, UserSetKeepsTheRightsTheSwitchDidNotName)
{
    // A password change must not take rights away that the switch never
    // reported: only what it named goes back as it was read.
    DevAuthContext device;
    const QJsonArray keys{QJsonObject{{"type", "base_salt"}, {"key", QString(QByteArray(32, 's').toBase64())},
                                      {"seq", 1}, {"iter", 1000}},
                          QJsonObject{{"type", "base_x_public"}, {"key", QString::fromLatin1(device.publicKey())},
                                      {"seq", 2}}};
    const QJsonObject allOn{{"log_search", true}, {"parameter", true}, {"remote_reboot", true},
                            {"remote_upgrade", true}, {"remote_reset", true}};
    const QJsonObject allOff{{"log_search", false}, {"parameter", false}, {"remote_reboot", false},
                             {"remote_upgrade", false}, {"remote_reset", false}};
    const struct {
        const char *name;
        QJsonValue permission; // undefined: the reply has no permission record
        QJsonObject sent;
    } cases[] = {
        {"no permission record", QJsonValue(QJsonValue::Undefined), allOn},
        {"an empty permission record", QJsonObject{}, allOn},
        {"permissions under other names", QJsonObject{{"log", false}, {"reboot", false}}, allOn},
        {"every right withdrawn by the switch", allOff, allOff},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ydRemoteSwitchSettingUser page;
        page.setPassword("login-pw-1");
        QJsonObject data{{"user_info", QJsonObject{{"username", "admin"}}}};
        if (!c.permission.isUndefined())
            data.insert("permission", c.permission);
        page.setUserInfo(QJsonObject{{"data", data}});
        ASSERT_TRUE(page.saveButton()->isEnabled());
        page.passwordEdit()->setText("New-pass-12");
        page.confirmEdit()->setText("New-pass-12");
        QSignalSpy asked(&page, &ydRemoteSwitchSettingUser::UserSettingOperateSig);
        page.onSaveClicked();
        ASSERT_EQ(asked.size(), 1);
        const QJsonObject body = page.buildUserSetRequest(keyReply(keys), "login-pw-1");
        ASSERT_FALSE(body.isEmpty());
        EXPECT_EQ(body.value("data").toObject().value("permission").toObject(), c.sent);
    }
}

TEST_F(SwitchPageUnit, UserSaveChecksConfirmationAndRulesBeforeAsking)
{
    ydRemoteSwitchSettingUser page;
    page.setUserInfo(QJsonObject{{"data", QJsonObject{{"user_info", QJsonObject{{"username", "operator1"}}}}}});
    page.setPasswordRules(QJsonObject{
        {"data", QJsonObject{{"password", QJsonObject{{"min_length", 8}, {"max_length", 16}, {"not_same_username", true},
                                                      {"character_combinations_num", 2},
                                                      {"character_combinations", QJsonArray{"alpha", "ALPHA", "digit"}}}}}}});
    EXPECT_FALSE(page.passwordEdit()->toolTip().isEmpty());
    QSignalSpy asked(&page, &ydRemoteSwitchSettingUser::UserSettingOperateSig);
    const struct {
        const char *name, *password, *confirm;
        bool asks;
        int toastText; // -1: the rule's own message
    } cases[] = {
        {"letter case differs", "Abcdefg12", "abcdefg12", false, 2005},
        {"both empty", "", "", false, -1},
        {"too short", "Ab12", "Ab12", false, -1},
        {"the user's own name", "operator1", "operator1", false, -1},
        {"good", "Abcdefg12", "Abcdefg12", true, 0},
    };
    page.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        clearToastText();
        retype(page.passwordEdit(), c.password);
        retype(page.confirmEdit(), c.confirm);
        QTest::mouseClick(page.saveButton(), Qt::LeftButton);
        EXPECT_EQ(asked.size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(asked.first().at(0).toInt(), 149);
        }
        const QString shown = toastText();
        if (c.toastText > 0) {
            EXPECT_EQ(shown, languageText(c.toastText));
        } else if (c.toastText < 0) {
            EXPECT_FALSE(shown.isEmpty());
        }
    }
    // Typing feeds the strength meter.
    EXPECT_GT(page.strengthMeter()->level(), 0);
}

TEST_F(SwitchPageUnit, UserRulesOfTheWrongFormAreRefusedAndTheRulesKept)
{
    ydRemoteSwitchSettingUser page;
    page.setUserInfo(QJsonObject{{"data", QJsonObject{{"user_info", QJsonObject{{"username", "admin"}}}}}});
    const QJsonObject rules{{"min_length", 10}, {"max_length", 16}, {"character_combinations_num", 1},
                            {"character_combinations", QJsonArray{"digit"}}, {"deny_password", QJsonArray{"Password123"}},
                            {"special", "!@#"}};
    const auto rulesReply = [](const QJsonValue &password) {
        return QJsonObject{{"data", QJsonObject{{"password", password}}}};
    };
    page.setPasswordRules(rulesReply(rules));
    const QString hint = page.passwordEdit()->toolTip();
    ASSERT_FALSE(hint.isEmpty());
    QSignalSpy asked(&page, &ydRemoteSwitchSettingUser::UserSettingOperateSig);
    const auto tryPassword = [&](const QString &pw) {
        asked.clear();
        retype(page.passwordEdit(), pw);
        retype(page.confirmEdit(), pw);
        QTest::mouseClick(page.saveButton(), Qt::LeftButton);
        return !asked.isEmpty();
    };
    const auto with = [&](const char *key, const QJsonValue &v) {
        QJsonObject r = rules;
        r.insert(QLatin1String(key), v);
        return rulesReply(r);
    };
    const struct {
        const char *name;
        QJsonObject reply;
    } cases[] = {
        {"lengths as text", with("min_length", "10")},
        {"maximum as text", with("max_length", "16")},
        {"not-same rule a number", with("not_same_username", 1)},
        {"class count as text", with("character_combinations_num", "1")},
        {"classes a text", with("character_combinations", "digit")},
        {"classes not texts", with("character_combinations", QJsonArray{1})},
        {"deny list a text", with("deny_password", "Password123")},
        {"specials a list", with("special", QJsonArray{"!"})},
        {"rules an array", rulesReply(QJsonArray{rules})},
        {"data a text", QJsonObject{{"data", "rules"}}},
    };
    page.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clearToastText();
        page.setPasswordRules(c.reply);
        EXPECT_EQ(toastText(), languageText(2384));
        EXPECT_EQ(page.passwordEdit()->toolTip(), hint);
        // The rules in force are still the switch's last good ones.
        EXPECT_FALSE(tryPassword("12345"));
        EXPECT_FALSE(tryPassword("Password123"));
        EXPECT_TRUE(tryPassword("Abcdefgh12"));
    }
}

TEST_F(SwitchPages, UserPageChangesThePasswordTheSwitchThenAccepts)
{
    openPagesDialog("big");
    ydRemoteSwitchSettingUser *user = dialog->userPage();
    pressPageItem(dialog->pageList(), ydRemoteSwitchSetting::UserItem);
    ASSERT_TRUE(waitCount(kUserGet, 1));
    ASSERT_TRUE(waitCount(kRules, 1));
    ASSERT_TRUE(yd::test::waitUntil([&] { return user->userEdit()->text() == "admin"; }, 30000));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !user->passwordEdit()->toolTip().isEmpty(); }, 30000));
    // Picking the entry shows no toast; the tab's read does.
    EXPECT_NE(toast(), languageText(209));
    EXPECT_TRUE(user->passwordEdit()->text().isEmpty());
    screenshot("user");
    clearToast();
    QTest::mouseClick(dialog->tab("tabUser"), Qt::LeftButton);
    ASSERT_TRUE(waitToast(209));

    const QString fresh = "Fresh-pass-42";
    retype(user->passwordEdit(), fresh);
    retype(user->confirmEdit(), fresh);
    // The re-entry closed without an entry: the operator is told, and the
    // switch is asked nothing.
    clearToast();
    {
        EntryTyper typer({"<close>"});
        QTest::mouseClick(user->saveButton(), Qt::LeftButton);
        EXPECT_EQ(typer.seen, 1);
    }
    EXPECT_TRUE(waitToast(853));
    EXPECT_EQ(count(kTransKey), 0);
    {
        EntryTyper typer({kFacePassword});
        QTest::mouseClick(user->saveButton(), Qt::LeftButton);
        EXPECT_EQ(typer.seen, 1);
        // Typing on while the switch is asked: what goes out, and what the
        // record keeps, is the password that was checked at Save.
        retype(user->passwordEdit(), "short1");
        retype(user->confirmEdit(), "short1");
        ASSERT_TRUE(waitCount(kUserSet, 1));
    }
    EXPECT_EQ(requests(kTransKey).last().value("data").toObject().value("type").toArray(),
              (QJsonArray{"base_salt", "base_x_public"}));
    // The switch opened the seal and took the password ("param_changed").
    ASSERT_TRUE(waitToast(222));
    const QJsonObject st = system();
    EXPECT_EQ(st.value("password").toString(), fresh);
    // What went out was the switch's permission set, not all on.
    EXPECT_EQ(requests(kUserSet).last().value("data").toObject().value("permission").toObject(),
              st.value("permission").toObject());
    EXPECT_FALSE(requests(kUserSet).last().value("data").toObject().value("permission").toObject().value("remote_upgrade").toBool());
    // The record keeps the new password, logs in with it and is stored.
    EXPECT_EQ(device("big")->m_password, fresh);
    ASSERT_TRUE(yd::test::waitUntil([&] { return logoutsAt("127.0.0.1") >= 1; }, 30000));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(stored.last(), "127.0.0.1 " + fresh);
    reachAgain();

    // The old password no longer passes the re-entry: nothing is asked of
    // the switch.
    retype(user->passwordEdit(), fresh);
    retype(user->confirmEdit(), fresh);
    const int keys = count(kTransKey);
    {
        EntryTyper typer({kFacePassword, "<close>"});
        QTest::mouseClick(user->saveButton(), Qt::LeftButton);
        EXPECT_EQ(typer.seen, 2);
    }
    EXPECT_EQ(count(kTransKey), keys);
    EXPECT_EQ(count(kUserSet), 1);
}

TEST_F(SwitchPageUnit, MaintenanceUpgradeFileIsReadOnEveryChoiceWithinTheLimit)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/fw.sw", big = dir.path() + "/huge.sw", missing = dir.path() + "/gone.sw";
    writeFile(path, firmware(3000, 1));
    ydRemoteSwitchSettingSysMain page;
    QString next;
    page.setFileChooser([&](QWidget *) { return next; });
    const auto choose = [&](const QString &p) {
        next = p;
        QTest::mouseClick(page.openFileButton(), Qt::LeftButton);
    };
    choose(path);
    EXPECT_EQ(page.upgradeFileName, "fw.sw");
    EXPECT_EQ(page.upgradeFileData, firmware(3000, 1));
    EXPECT_EQ(page.upgradeFileSize, 3000);
    // Rebuilt under the same name: the new content is what goes out.
    writeFile(path, firmware(2000, 7));
    choose(path);
    EXPECT_EQ(page.upgradeFileData, firmware(2000, 7));
    EXPECT_EQ(page.upgradeFileSize, 2000);

    const struct {
        const char *name;
        QString path;
        int toastText;
    } refusals[] = {
        {"larger than the limit", big, 2394},
        {"cannot be opened", missing, 0},
        {"nothing chosen", QString(), 1665},
    };
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(ydRemoteSwitchSettingSysMain::kMaxUpgradeFileSize + 1)); // sparse
    }
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.name);
        choose(path);
        ASSERT_FALSE(page.upgradeFileData.isEmpty());
        clearToastText();
        choose(r.path);
        if (r.toastText) {
            EXPECT_EQ(toastText(), languageText(r.toastText));
        }
        if (!r.path.isEmpty()) {
            EXPECT_TRUE(page.upgradeFileData.isEmpty());
            EXPECT_EQ(page.upgradeFileSize, 0);
            // An upgrade with nothing loaded is refused before it asks.
            QSignalSpy asked(&page, &ydRemoteSwitchSettingSysMain::UserOperatesig);
            QTest::mouseClick(page.upgradeButton(), Qt::LeftButton);
            EXPECT_TRUE(asked.isEmpty());
            EXPECT_EQ(toastText(), languageText(1665));
        }
    }
}

namespace {

// Runs `open`, which shows a file dialog, and hands that dialog to `answer`
// once it is up.
void answerFileDialog(const std::function<void()> &open, const std::function<void(QFileDialog *)> &answer)
{
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        watch.stop();
        answer(d);
    });
    watch.start();
    open();
}

// Runs `open`, which shows a file dialog, and returns the folder that
// dialog opened in; the dialog is then cancelled.
QString folderOfFileDialog(const std::function<void()> &open)
{
    QString folder;
    answerFileDialog(open, [&](QFileDialog *d) {
        folder = d->directory().absolutePath();
        d->reject();
    });
    return folder;
}

// Runs `open`, which shows a file dialog, and chooses `file` in it: the
// operator types its path into the name field and presses OK.
void chooseInFileDialog(const std::function<void()> &open, const QString &file)
{
    answerFileDialog(open, [&](QFileDialog *d) {
        auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name) {
            ADD_FAILURE() << "the file dialog has no name field";
            d->reject();
            return;
        }
        name->setText(file);
        // The dialog's own OK: it checks that the file is there.
        static_cast<QDialog *>(d)->accept();
        if (d->isVisible()) {
            ADD_FAILURE() << "the file dialog did not take " << file.toStdString();
            d->reject();
        }
    });
}

} // namespace

TEST_F(SwitchPageUnit, SwitchFileChoicesStartWhereTheProgramLastChoseAFile)
{
    QTemporaryDir a, b, c;
    ydRemoteSwitchSettingSysMain maintenance;
    ydRemoteSwitchSettingLog log;
    log.setPorts(quint64(switch_settings::kType16));
    log.AnalysisSwitchLog(QJsonObject{
        {"data", QJsonObject{{"log", QJsonArray{QJsonObject{{"main_type", "Account"}, {"sub_type", "Login"},
                                                            {"start_date", "2026:12:10"}, {"start_time", "10:00:00"},
                                                            {"ip", "192.168.1.9"}}}}}}});
    YdDevUpgradeWidget subDevices(nullptr);
    const auto openUpgradeFile = [&] { maintenance.onOpenFileClicked(); };
    const auto openExport = [&] { log.exportSwitchLog(); };
    const auto openSubDeviceFile = [&] { subDevices.SetUpgradPath(); };

    // A folder chosen elsewhere in the program is where all of them open.
    lastUsedFolder() = a.path();
    EXPECT_EQ(folderOfFileDialog(openUpgradeFile), QDir(a.path()).absolutePath());
    EXPECT_EQ(folderOfFileDialog(openExport), QDir(a.path()).absolutePath());
    EXPECT_EQ(folderOfFileDialog(openSubDeviceFile), QDir(a.path()).absolutePath());
    // The firmware's folder is where the log export opens next.
    const QString fw = b.path() + "/switch.sw";
    writeFile(fw, firmware(100, 1));
    maintenance.setFileChooser([&](QWidget *) { return fw; });
    maintenance.onOpenFileClicked();
    EXPECT_EQ(lastUsedFolder(), QDir(b.path()).absolutePath());
    EXPECT_EQ(folderOfFileDialog(openExport), QDir(b.path()).absolutePath());
    // And the export's folder is where the firmware is looked for next.
    log.setExportPathChooser([&](QWidget *) { return c.path() + "/switch-log"; });
    log.exportSwitchLog();
    EXPECT_EQ(lastUsedFolder(), QDir(c.path()).absolutePath());
    maintenance.setFileChooser(nullptr);
    EXPECT_EQ(folderOfFileDialog(openUpgradeFile), QDir(c.path()).absolutePath());
    EXPECT_EQ(folderOfFileDialog(openSubDeviceFile), QDir(c.path()).absolutePath());
    // The sub-devices' firmware, chosen in its own dialog, is where the
    // switch's firmware and the log export are looked for next.
    QTemporaryDir d;
    const QString camera = d.path() + "/camera.bin";
    writeFile(camera, firmware(100, 2));
    log.setExportPathChooser(nullptr);
    chooseInFileDialog(openSubDeviceFile, camera);
    EXPECT_EQ(subDevices.pathField()->text(), QFileInfo(camera).absoluteFilePath());
    EXPECT_EQ(lastUsedFolder(), QDir(d.path()).absolutePath());
    EXPECT_EQ(folderOfFileDialog(openUpgradeFile), QDir(d.path()).absolutePath());
    EXPECT_EQ(folderOfFileDialog(openExport), QDir(d.path()).absolutePath());
}

TEST_F(SwitchPages, ResetRebootAndUpgradeCountDownAndLogInAgain)
{
    QTemporaryDir dir;
    const QString fw = dir.path() + "/switch.sw";
    writeFile(fw, firmware(5000, 3));
    openPagesDialog("big");
    ydRemoteSwitchSettingSysMain *page = dialog->sysMainPage();
    page->setTickIntervals(60000, 5);
    page->setFileChooser([&](QWidget *) { return fw; });
    QTest::mouseClick(dialog->tab("tabSystem"), Qt::LeftButton);
    ASSERT_EQ(dialog->deviceStack()->currentWidget(), page);
    QSignalSpy login(page, &ydRemoteSwitchSettingSysMain::loginDevice);
    QTest::mouseClick(page->openFileButton(), Qt::LeftButton);
    screenshot("maintenance");

    struct Case {
        const char *name;
        QPushButton *button;
        QStringList typed;
        bool runs;           // the switch takes it and the page counts down
        int toastText;
        const char *counter; // what the switch counted
        int seconds;
    };
    const Case cases[] = {
        {"reboot", page->rebootButton(), {kFacePassword}, true, 0, "reboots", 60},
        {"reset", page->restoreButton(), {kFacePassword}, true, 1974, "resets", 60},
        {"upgrade", page->upgradeButton(), {kFacePassword}, true, 0, "upgrades", 90},
        {"reboot, re-entry closed", page->rebootButton(), {"<close>"}, false, 0, "reboots", 0},
        {"second upgrade starts its bar at 1", page->upgradeButton(), {kFacePassword}, true, 0, "upgrades", 90},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearToast();
        login.clear();
        const int before = system().value(c.counter).toInt();
        const int logouts = logoutsAt("127.0.0.1");
        EntryTyper typer(c.typed);
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(typer.seen, 1);
        if (!c.runs) {
            // Nothing went out; the page and the tabs are free again, and
            // a closed re-entry says nothing here.
            EXPECT_FALSE(page->busy());
            EXPECT_NE(toast(), languageText(853));
            EXPECT_TRUE(dialog->tab("tabInformation")->isEnabled());
            EXPECT_EQ(system().value(c.counter).toInt(), before);
            continue;
        }
        // The countdown shows nothing until its first second has passed.
        EXPECT_TRUE(page->countdownLabel()->text().isEmpty());
        EXPECT_TRUE(page->busy());
        EXPECT_FALSE(dialog->tab("tabInformation")->isEnabled());
        EXPECT_FALSE(dialog->tab("tabSystem")->isEnabled());
        if (QLatin1String(c.counter) == QLatin1String("upgrades")) {
            EXPECT_EQ(page->progressBar()->value(), 1);
        }
        ASSERT_TRUE(yd::test::waitUntil([&] { return system().value(c.counter).toInt() == before + 1; }, 30000));
        if (c.toastText) {
            ASSERT_TRUE(waitToast(c.toastText));
        }
        ASSERT_TRUE(yd::test::waitUntil([&] { return page->countdown() < c.seconds || !login.isEmpty(); }, 30000));
        if (QLatin1String(c.counter) == QLatin1String("upgrades")) {
            EXPECT_EQ(page->progressBar()->value(), 100);
            const QJsonArray uploads = system().value("uploads").toArray();
            EXPECT_EQ(uploads.last().toObject().value("size").toInt(), 5000);
            EXPECT_EQ(uploads.last().toObject().value("name").toString(), "switch.sw");
        }
        ASSERT_TRUE(yd::test::waitUntil([&] { return !login.isEmpty(); }, 30000));
        EXPECT_FALSE(page->busy());
        EXPECT_TRUE(dialog->tab("tabInformation")->isEnabled());
        EXPECT_EQ(page->progressBar()->value(), 1);
        ASSERT_TRUE(yd::test::waitUntil([&] { return logoutsAt("127.0.0.1") > logouts; }, 30000));
        // The new login clears the status text.
        page->setStatusText("restarting");
        emit device("big")->loginSuccess();
        EXPECT_TRUE(page->statusLabel()->text().isEmpty());
        reachAgain();
    }
}

TEST_F(SwitchPages, RebootAnswersEndTheWaitOfTheMaintenancePage)
{
    openPagesDialog("big");
    ydRemoteSwitchSettingSysMain *page = dialog->sysMainPage();
    page->setTickIntervals(60000, 5);
    QTest::mouseClick(dialog->tab("tabSystem"), Qt::LeftButton);
    QSignalSpy login(page, &ydRemoteSwitchSettingSysMain::loginDevice);
    const QString reboot = "/API/switch/Maintenance/DeviceReboot/Set";
    const auto refusal = [](const char *code) {
        return QJsonObject{{"status", 400}, {"body", QJsonObject{{"result", "error"}, {"error_code", code}}}};
    };
    const struct {
        const char *name;
        const char *mode;
        QJsonObject extra;
        bool countsDown; // the page counts down and asks for the new login
    } cases[] = {
        // The switch says its session is gone: it restarts.
        {"param_changed", "error", refusal("param_changed"), true},
        {"refused", "error", refusal("no_permission"), false},
        // A switch that restarts at once answers nothing, drops the
        // connection, or answers in a way that is not its JSON: it is
        // restarting all the same.
        {"no answer", "silence", {}, true},
        {"connection dropped", "drop", {}, true},
        {"answer that is not JSON", "nonjson", {}, true},
        {"error without a code", "error", QJsonObject{{"status", 500}}, true},
    };
    dialog->setRequestTimeout(1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        login.clear();
        clearToast();
        const int sent = count(reboot);
        mode(reboot, c.mode, c.extra);
        {
            EntryTyper typer({kFacePassword});
            QTest::mouseClick(page->rebootButton(), Qt::LeftButton);
            EXPECT_EQ(typer.seen, 1);
        }
        ASSERT_TRUE(waitCount(reboot, sent + 1));
        // Either way the page does not stay busy waiting.
        ASSERT_TRUE(yd::test::waitUntil([&] { return !page->busy(); }, 30000));
        EXPECT_EQ(login.size(), c.countsDown ? 1 : 0);
        // A restart is not reported as a failure; a refusal says why.
        if (c.countsDown) {
            EXPECT_NE(toast(), languageText(2405));
            EXPECT_NE(toast(), languageText(691));
            EXPECT_NE(toast(), languageText(2384));
        } else {
            EXPECT_EQ(toast(), languageText(1972));
        }
        EXPECT_TRUE(dialog->tab("tabInformation")->isEnabled());
        mode(reboot, "auto");
        reachAgain();
    }
}

TEST_F(SwitchPages, RefusedUpgradeReturnsToIdleAndClosingMidUploadAsksFirst)
{
    QTemporaryDir dir;
    const QString fw = dir.path() + "/switch.sw";
    writeFile(fw, firmware(4000, 5));
    auto *settings = new ydRemoteSwitchSetting(device("big"));
    Dialog_Base frame(settings, languageText(1952));
    frame.resize(1100, 800);
    frame.show();
    ydRemoteSwitchSettingSysMain *page = settings->sysMainPage();
    page->setTickIntervals(1, 5);
    page->setFileChooser([&](QWidget *) { return fw; });
    QTest::mouseClick(page->openFileButton(), Qt::LeftButton);

    // The switch refuses the upload: the page goes back to idle.
    mode(kUpload, "error", {{"status", 400}, {"body", QJsonObject{{"result", "error"}, {"error_code", "upgrade_file_error"}}}});
    {
        EntryTyper typer({kFacePassword});
        QTest::mouseClick(page->upgradeButton(), Qt::LeftButton);
        // The bar starts once the password is confirmed: it did not climb
        // while the operator was typing it.
        EXPECT_EQ(typer.seen, 1);
        EXPECT_EQ(page->progress(), 1);
        ASSERT_TRUE(waitCount(kUpload, 1));
    }
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->busy(); }, 30000));
    EXPECT_FALSE(page->upgrading());
    EXPECT_EQ(page->progressBar()->value(), 1);
    EXPECT_EQ(system().value("upgrades").toInt(), 0);

    // An upload that never ends: closing asks, "no" keeps the dialog.
    mode(kUpload, "silence");
    {
        EntryTyper typer({kFacePassword});
        QTest::mouseClick(page->upgradeButton(), Qt::LeftButton);
        ASSERT_TRUE(waitCount(kUpload, 2));
    }
    ASSERT_TRUE(page->upgrading());
    {
        QuestionAnswerer no(false);
        emit frame.titleBar()->closeRequest();
        EXPECT_TRUE(no.answered);
        EXPECT_EQ(no.question, languageText(2368));
    }
    EXPECT_TRUE(frame.isVisible());
    // A close by the window system asks the same.
    {
        QuestionAnswerer no(false);
        frame.close();
        EXPECT_TRUE(no.answered);
    }
    EXPECT_TRUE(frame.isVisible());
    {
        QuestionAnswerer yes(true);
        emit frame.titleBar()->closeRequest();
        EXPECT_TRUE(yes.answered);
    }
    EXPECT_FALSE(frame.isVisible());
    if (device("big")->m_httpObj)
        device("big")->m_httpObj->abortAll();
}

TEST_F(SwitchPageUnit, MaintenanceOnAnOfflineSwitchDoesNotStayBusy)
{
    // A switch that has not logged in has no HTTP client: nothing can be
    // sent, and the page must not wait for an answer that never comes.
    DeviceIteminfo offline(true);
    offline.m_devType = 7;
    offline.m_password = "stored-pw-1";
    ydRemoteSwitchSetting settings(&offline);
    ydRemoteSwitchSettingSysMain *page = settings.sysMainPage();
    for (QPushButton *b : {page->rebootButton(), page->restoreButton()}) {
        SCOPED_TRACE(b->text().toStdString());
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_FALSE(page->busy());
        EXPECT_TRUE(settings.tab("tabInformation")->isEnabled());
        EXPECT_TRUE(page->statusLabel()->text().isEmpty());
    }
}
