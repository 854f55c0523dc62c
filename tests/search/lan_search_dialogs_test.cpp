// The LAN search's device dialogs and the rules behind its device actions:
// result codes, which recorders may set their cameras' password, and the
// checks of what the operator types before anything goes to a device.
// Dialogs are driven by real typing and clicks; their results read from the
// record they write or the signal they send.
#include "../widgets/test_env.h"

#include "dev_info.h"
#include "lan_search_rules.h"
#include "comm_texts.h"
#include "passwordcipher.h"
#include "widget_cipherstrength.h"
#include "widget_device_initialize.h"
#include "widget_syncipc_password.h"
#include <QApplication>
#include "dialog_base.h"
#include <QTimer>
#include "widget_device_modify_new.h"
#include "widget_device_online_add.h"
#include "ydequipment.h"
#include "deviceiteminfo.h"
#include "ydlineedit.h"
#include "ydonlinedevicesmodel.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <tuple>

using namespace yd_lansearch;

namespace {

// What a dialog sent, recorded through a plain connection (its argument
// types are not registered with the meta-type system).
struct DoneRecorder {
    QList<int> results;
    QList<QObject *> objects;
    int count() const { return results.size(); }
    void attach(Widget_DialogBase *d)
    {
        QObject::connect(d, &Widget_DialogBase::doneRequest, [this](ResultType r, QObject *o) {
            results << int(r);
            objects << o;
        });
    }
};

void saveScreenshot(QWidget *w, const QString &name)
{
    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    EXPECT_TRUE(w->grab().save(yd::test::binDir() + "/../screenshots/" + name));
}

void retypeText(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

} // namespace

TEST(LanSearchRules, ResultCodesOfTheDevices)
{
    // One table per kind of request: code -> (success, message).
    const struct {
        const char *kind;
        ResultMeaning (*meaning)(int);
        QList<std::tuple<int, bool, int>> codes;
    } kinds[] = {
        {"set password", setPasswordResult,
         {{0, true, 0}, {1, false, 1822}, {2, false, 1823}, {3, false, 1825}, {4, false, 1826}, {5, false, 1827},
          {6, true, 0}, {7, false, 0}, {8, false, 2828}, {9, false, 0}, {-1, false, 0}, {255, false, 0}}},
        {"update info", updateInfoResult,
         {{0, true, 0}, {1, false, 1822}, {2, false, 1823}, {3, false, 1824}, {4, true, 0}, {5, false, 0}, {99, false, 0}}},
    };
    for (const auto &k : kinds) {
        for (const auto &[code, success, text] : k.codes) {
            const ResultMeaning m = k.meaning(code);
            EXPECT_EQ(m.success, success) << k.kind << " " << code;
            EXPECT_EQ(m.text, text) << k.kind << " " << code;
        }
    }
    const struct {
        QJsonObject reply;
        bool success;
        int text;
    } recover[] = {
        {{{"result", "success"}}, true, 273},
        {{{"result", "failed"}, {"error_code", "Authentication failed"}}, false, 2513},
        {{{"result", "failed"}, {"error_code", "xx The password length error xx"}}, false, 2961},
        {{{"result", "failed"}, {"error_code", "the password length error"}}, false, 0}, // exact case only
        {{{"result", "failed"}, {"error_code", "param_error"}}, false, 2509},
        {{{"result", "failed"}}, false, 0},
        {{}, false, 0},
    };
    for (const auto &c : recover) {
        const ResultMeaning m = recoverSetResult(c.reply);
        EXPECT_EQ(m.success, c.success) << c.text;
        EXPECT_EQ(m.text, c.text);
    }
}

TEST(LanSearchRules, RecordersThatSetTheirCamerasPassword)
{
    const quint64 recorder = 0x5964030000000000ull, camera = 0x5964040000000000ull, sw = 0x59640700012F0501ull;
    const struct {
        quint64 code;
        const char *version;
        bool qualifies;
    } cases[] = {
        {recorder, "N9000-V8.2.4-build", true}, {recorder, "V8.2.3", false},     {recorder, "V8.1.9", false},
        {recorder, "V8.3.0", true},             {recorder, "V8.", false},        {recorder, "V8.2", false},
        {recorder, "R1.0.240115", true},        {recorder, "R1.0.230115", false}, {recorder, "nvr-vc-2", true},
        {0, "V8.2.4", true},                    {camera, "V8.2.4", false},       {camera, "VC1", false},
        {sw, "V8.9.9", false},                  {recorder, "abc", false},        {recorder, "R1.0.2x0115", false},
        // Shorter than six characters: the whole version is read.
        {recorder, "2406", true},               {recorder, "2312", false},       {recorder, "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(canSyncIpcPassword(c.code, c.version), c.qualifies) << c.version << " " << std::hex << c.code;
}

TEST(LanSearchRules, TypedNetworkSettingsAreCheckedFieldByField)
{
    const struct {
        const char *ip, *mask, *gateway;
        int wrong;
    } cases[] = {
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", 0},
        {"192.168.001.010", "255.255.255.0", "192.168.1.1", 0},
        {"10.1.2.3", "255.0.0.0", "", 0},
        {"256.1.1.1", "255.255.255.0", "192.168.1.1", kTextBadAddress},
        {"1.2.3", "255.255.255.0", "1.2.3.1", kTextBadAddress},
        {"192.168.1.0", "255.255.255.0", "192.168.1.1", kTextBadAddress},   // network address
        {"192.168.1.255", "255.255.255.0", "192.168.1.1", kTextBadAddress}, // broadcast
        {"0.0.0.0", "255.255.255.255", "", kTextBadAddress},
        {"192.168.1.10", "255.0.255.0", "192.168.1.1", kTextBadMask},
        {"192.168.1.10", "0.0.0.0", "192.168.1.1", kTextBadMask},
        {"192.168.1.10", "255.255.255", "192.168.1.1", kTextBadMask},
        {"192.168.1.10", "255.255.255.0", "192.168.2.1", kTextBadGateway},
        {"192.168.1.10", "255.255.255.0", "192.168.1.10", kTextBadGateway},
        {"192.168.1.10", "255.255.255.0", "gateway", kTextBadGateway},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkNetworkSettings(c.ip, c.mask, c.gateway), c.wrong) << c.ip << " " << c.mask << " " << c.gateway;
    for (const char *p : {"1", "80", "65535"})
        EXPECT_TRUE(isUsablePort(p)) << p;
    for (const char *p : {"", "0", "65536", "-1", "8a"})
        EXPECT_FALSE(isUsablePort(p)) << p;
    EXPECT_EQ(deviceUrl("10.0.0.5", 443, "API/Login/Range"), "https://10.0.0.5:443/API/Login/Range");
    EXPECT_EQ(deviceUrl("10.0.0.5", 8443, "API/Login/Range"), "http://10.0.0.5:8443/API/Login/Range");
}

namespace {

class DialogTest : public ::testing::Test {
protected:
    TestWidgetsEnv env;
};

DEV_INFO_S sdkRecord(const QString &mode)
{
    DEV_INFO_S d;
    d.ipAddress = "192.168.1.64";
    d.netmask = "255.255.255.0";
    d.gateway = "192.168.1.1";
    d.networkMode = mode;
    d.mediaPort = 6036;
    d.webPort = 80;
    return d;
}

} // namespace

// The network settings dialog of a device found through the SDK.
TEST_F(DialogTest, NetworkSettingsDialogChecksBeforeItSends)
{
    for (const char *mode : {"", "dhcp", "pppoe"}) {
        DEV_INFO_S d = sdkRecord(mode);
        widget_device_modify_new dialog(nullptr, &d);
        EXPECT_TRUE(dialog.dhcpBox()->isChecked()) << mode;
        EXPECT_FALSE(dialog.addressEdit()->isEnabled()) << mode;
    }
    DEV_INFO_S d = sdkRecord("static");
    widget_device_modify_new dialog(nullptr, &d);
    QList<DEV_INFO_S *> sent;
    QObject::connect(&dialog, &widget_device_modify_new::ModifyOnlineDevRequest, [&](DEV_INFO_S *r) { sent << r; });
    dialog.show();
    EXPECT_FALSE(dialog.dhcpBox()->isChecked());
    EXPECT_EQ(dialog.addressEdit()->text(), "192.168.1.64");
    EXPECT_EQ(dialog.mediaPortEdit()->text(), "6036");
    EXPECT_EQ(dialog.userEdit()->text(), "admin");
    EXPECT_EQ(d.originalIp, "192.168.1.64") << "the device is told its present address too";
    saveScreenshot(&dialog, "lan_search_network_settings_dialog.png");

    // Each wrong field refuses with its own message; nothing is sent.
    const struct {
        const char *ip, *mask, *gateway, *media, *web;
        int text;
    } refused[] = {
        {"256.1.1.1", "255.255.255.0", "192.168.1.1", "6036", "80", 2410},
        {"1.2.3", "255.255.255.0", "192.168.1.1", "6036", "80", 2410},
        {"192.168.1.70", "255.0.255.0", "192.168.1.1", "6036", "80", kTextBadMask},
        {"192.168.1.70", "255.255.255.0", "10.0.0.1", "6036", "80", kTextBadGateway},
        {"192.168.1.70", "255.255.255.0", "192.168.1.1", "80", "80", 2408},
        {"192.168.1.70", "255.255.255.0", "192.168.1.1", "", "", 2408},
        {"192.168.1.70", "255.255.255.0", "192.168.1.1", "0", "80", kTextBadPort},
    };
    for (const auto &c : refused) {
        retypeText(dialog.addressEdit(), c.ip);
        retypeText(dialog.maskEdit(), c.mask);
        retypeText(dialog.gatewayEdit(), c.gateway);
        retypeText(dialog.mediaPortEdit(), c.media);
        retypeText(dialog.webPortEdit(), c.web);
        env.toasts.clear();
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(env.toasts, QStringList{QString("text#%1").arg(c.text)}) << c.ip << " " << c.media;
        EXPECT_FALSE(env.lastToastSuccess);
        EXPECT_EQ(env.lastToastMs, 3000);
    }
    EXPECT_EQ(sent.count(), 0);

    // A port above 65535 cannot be typed.
    retypeText(dialog.webPortEdit(), "65536");
    EXPECT_EQ(dialog.webPortEdit()->text(), "6553");
    retypeText(dialog.webPortEdit(), "65535");
    retypeText(dialog.mediaPortEdit(), "9000");
    retypeText(dialog.addressEdit(), "192.168.001.070");
    retypeText(dialog.maskEdit(), "255.255.255.0");
    retypeText(dialog.gatewayEdit(), "192.168.1.254");
    QTest::keyClicks(dialog.passwordEdit(), "Secret#1");
    env.toasts.clear();
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    ASSERT_EQ(sent.count(), 1) << env.toasts.join("|").toStdString();
    EXPECT_EQ(sent.at(0), &d);
    EXPECT_EQ(d.ipAddress, "192.168.001.070");
    EXPECT_EQ(d.webPort, 65535);
    EXPECT_EQ(d.mediaPort, 9000);
    EXPECT_EQ(d.gateway, "192.168.1.254");
    EXPECT_EQ(d.password, "Secret#1");
    EXPECT_EQ(d.networkMode, "static");

    // Under DHCP the fixed-address fields are not looked at.
    QTest::mouseClick(dialog.dhcpBox(), Qt::LeftButton);
    EXPECT_FALSE(dialog.maskEdit()->isEnabled());
    dialog.maskEdit()->setText("garbage");
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(sent.count(), 2);
    EXPECT_EQ(d.networkMode, "dhcp");
}

// The activation and address dialog of a device found by multicast.
TEST_F(DialogTest, ActivationDialogChecksPasswordAndAddress)
{
    DEV_INFO_S d = sdkRecord("static");
    d.activated = false;
    d.deviceId = "dev-1";
    d.pwdMinLength = 8;
    d.pwdMaxLength = 16;
    widget_Device_Initialize dialog;
    dialog.setDevice(&d);
    DoneRecorder done;
    done.attach(&dialog);
    dialog.show();
    EXPECT_TRUE(dialog.confirmEdit()->isVisible());
    // The device's rule is the hint of every password field.
    yd::comm::setTextLookup([](int n) { return QString("text#%1 %2 %3").arg(n); });
    dialog.setDevice(&d);
    PasswordRule rule;
    rule.fromRecord(DiscoveredPasswordRule{8, 16, {}, 0, {}});
    EXPECT_FALSE(rule.hintText().isEmpty());
    for (QLineEdit *e : {static_cast<QLineEdit *>(dialog.passwordEdit()), static_cast<QLineEdit *>(dialog.confirmEdit()),
                         static_cast<QLineEdit *>(dialog.ipcPasswordEdit())})
        EXPECT_EQ(e->toolTip(), rule.hintText()) << e->objectName().toStdString();
    EXPECT_TRUE(rule.hintText().contains("text#1737 8 16")) << rule.hintText().toStdString();
    yd::comm::setTextLookup({});
    saveScreenshot(&dialog, "lan_search_activation_dialog.png");

    const struct {
        const char *password, *confirm, *ip, *mask, *gateway;
        QString toast;
    } refused[] = {
        {"", "", "192.168.1.64", "255.255.255.0", "192.168.1.1", "text#2349"},
        {"Abcdef12", "", "192.168.1.64", "255.255.255.0", "192.168.1.1", "text#2350"},
        {"Abcdef12", "Abcdef13", "192.168.1.64", "255.255.255.0", "192.168.1.1", "text#2351"},
        {"Abc", "Abc", "192.168.1.64", "255.255.255.0", "192.168.1.1", ""}, // the device's length rule
        {"Abcdef12", "Abcdef12", "192.168.1.300", "255.255.255.0", "192.168.1.1", "text#2410"},
        {"Abcdef12", "Abcdef12", "192.168.1.64", "255.255.0.255", "192.168.1.1", "text#3414"},
        {"Abcdef12", "Abcdef12", "192.168.1.64", "255.255.255.0", "192.168.7.1", "text#3415"},
    };
    for (const auto &c : refused) {
        retypeText(dialog.passwordEdit(), c.password);
        retypeText(dialog.confirmEdit(), c.confirm);
        retypeText(dialog.addressEdit(), c.ip);
        retypeText(dialog.maskEdit(), c.mask);
        retypeText(dialog.gatewayEdit(), c.gateway);
        env.toasts.clear();
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        ASSERT_EQ(env.toasts.size(), 1) << c.password << " " << c.ip;
        if (!c.toast.isEmpty()) {
            EXPECT_EQ(env.toasts.first(), c.toast) << c.password << " " << c.ip;
        }
    }
    EXPECT_EQ(done.count(), 0);

    retypeText(dialog.passwordEdit(), "Abcdef12");
    retypeText(dialog.confirmEdit(), "Abcdef12");
    retypeText(dialog.addressEdit(), "192.168.1.80");
    retypeText(dialog.gatewayEdit(), "192.168.1.1");
    retypeText(dialog.maskEdit(), "255.255.255.0");
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    ASSERT_EQ(done.count(), 1);
    QString user, password;
    DEV_INFO_S *record = nullptr;
    bool changed = false;
    dialog.takeResult(user, password, record, changed);
    EXPECT_EQ(user, "admin");
    EXPECT_EQ(password, "Abcdef12");
    EXPECT_EQ(record, &d);
    EXPECT_TRUE(changed);
    EXPECT_EQ(d.ipAddress, "192.168.1.80");

    EXPECT_FALSE(d.syncIpcPassword) << "a camera is not asked about cameras";

    // A recorder that can set its cameras' password is asked: either the
    // cameras' own password, or (ticked, after the warning) the device's new
    // one, in which case no cameras' password goes.
    const struct {
        const char *version;
        bool offered;
        const char *typed;   // typed into the cameras' password first
        int warning;         // 0: the box is not ticked; 1 confirmed, -1 cancelled
        bool sync;
        const char *ipcPassword;
        const char *refusal; // the toast when the dialog stays open; "rule": the device rule's message
    } recorders[] = {
        {"V8.2.4", true, "Ipc12345", 0, false, "Ipc12345", nullptr},
        {"V8.2.4", true, "Ipc12345", 1, true, "", nullptr},
        // Cleared by the tick, not restored: the cameras then need one again.
        {"V8.2.4", true, "Ipc12345", -1, false, "", "text#2349"},
        {"V8.2.4", true, "", 0, false, "", "text#2349"},
        {"V8.2.4", true, "Ipc1", 0, false, "", "rule"},
        {"V8.1.9", false, "", 0, false, "", nullptr},
    };
    for (const auto &c : recorders) {
        SCOPED_TRACE(std::string(c.version) + " warning " + std::to_string(c.warning));
        DEV_INFO_S nvr = sdkRecord("dhcp");
        nvr.activated = false;
        nvr.pwdMinLength = 8;
        nvr.pwdMaxLength = 16;
        nvr.deviceTypeCode = 0x5964030000000000ull;
        nvr.deviceVersion = c.version;
        widget_Device_Initialize ask;
        ask.setDevice(&nvr);
        ask.show();
        ASSERT_EQ(ask.syncBox()->isVisible(), c.offered) << c.version;
        if (c.offered)
            QTest::keyClicks(ask.ipcPasswordEdit(), c.typed);
        int warnings = 0;
        if (c.warning) {
            QTimer::singleShot(0, [&] {
                auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
                auto *warning = frame ? qobject_cast<widget_syncipc_warning *>(frame->content()) : nullptr;
                ASSERT_TRUE(warning);
                ++warnings;
                EXPECT_FALSE(ask.ipcPasswordEdit()->isEnabled());
                EXPECT_TRUE(ask.ipcPasswordEdit()->text().isEmpty());
                QTest::mouseClick(c.warning == 1 ? warning->okButton() : warning->cancelButton(), Qt::LeftButton);
            });
            QTest::mouseClick(ask.syncBox(), Qt::LeftButton, {}, QPoint(6, ask.syncBox()->height() / 2));
            EXPECT_EQ(warnings, 1);
            EXPECT_EQ(ask.syncBox()->isChecked(), c.warning == 1);
            EXPECT_EQ(ask.ipcPasswordEdit()->isEnabled(), c.warning != 1);
        }
        QTest::keyClicks(ask.passwordEdit(), "Abcdef12");
        QTest::keyClicks(ask.confirmEdit(), "Abcdef12");
        DoneRecorder asked;
        asked.attach(&ask);
        env.toasts.clear();
        QTest::mouseClick(ask.okButton(), Qt::LeftButton);
        if (c.refusal) {
            EXPECT_EQ(asked.count(), 0);
            ASSERT_EQ(env.toasts.size(), 1);
            if (QLatin1String(c.refusal) == QLatin1String("rule")) {
                QString message;
                EXPECT_FALSE(meetsDeviceRule(nvr, "admin", c.typed, message));
                EXPECT_EQ(env.toasts.first(), message);
            } else {
                EXPECT_EQ(env.toasts.first(), c.refusal);
            }
            continue;
        }
        ASSERT_EQ(asked.count(), 1);
        ask.hide();
        ask.takeResult(user, password, record, changed);
        EXPECT_EQ(nvr.syncIpcPassword, c.sync);
        EXPECT_EQ(nvr.ipcPassword, c.ipcPassword);
    }

    // An activated device: its present password only, and nothing changed.
    DEV_INFO_S same = sdkRecord("static");
    widget_Device_Initialize modify;
    modify.setDevice(&same);
    modify.setModifyMode();
    modify.show();
    EXPECT_FALSE(modify.confirmEdit()->isVisible());
    DoneRecorder modified;
    modified.attach(&modify);
    QTest::keyClicks(modify.passwordEdit(), "x");
    QTest::mouseClick(modify.okButton(), Qt::LeftButton);
    ASSERT_EQ(modified.count(), 1);
    modify.takeResult(user, password, record, changed);
    EXPECT_FALSE(changed);

    // Hidden network fields are neither checked nor taken.
    DEV_INFO_S wireless = sdkRecord("static");
    wireless.activated = false;
    wireless.pwdMinLength = 1;
    widget_Device_Initialize hidden;
    hidden.setDevice(&wireless);
    hidden.hideNetworkFields();
    hidden.addressEdit()->setText("bad");
    DoneRecorder hiddenDone;
    hiddenDone.attach(&hidden);
    QTest::keyClicks(hidden.passwordEdit(), "pw");
    QTest::keyClicks(hidden.confirmEdit(), "pw");
    QTest::mouseClick(hidden.okButton(), Qt::LeftButton);
    ASSERT_EQ(hiddenDone.count(), 1);
    hidden.takeResult(user, password, record, changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(wireless.ipAddress, "192.168.1.64");
}

// The cameras' row of a recorder's activation: the box says the cameras
// take the device's password, the field has its label, and a recorder that
// reports its cameras' password set shows the placeholder, which left alone
// keeps that password (nothing checked, nothing sent) and typed over is
// checked and sent as typed.
TEST_F(DialogTest, ActivationDialogCamerasRowAndPlaceholder)
{
    const QString placeholder(16, QLatin1Char('*'));
    enum Step { None, Focus, FocusLeave, Type, FocusType };
    const struct {
        bool reportedSet;
        Step step;
        const char *typed;
        QString shownBeforeOk;
        const char *refusal; // nullptr: accepted; "rule": the device rule's message
        const char *ipcPassword;
    } cases[] = {
        {true, None, "", placeholder, nullptr, ""},
        {true, Focus, "", "", "text#2349", ""},
        {true, FocusLeave, "", placeholder, nullptr, ""},
        {true, FocusType, "Ipc12345", "Ipc12345", nullptr, "Ipc12345"},
        // Sixteen typed asterisks are a password like any other: without a digit here.
        {true, FocusType, "****************", placeholder, "rule", ""},
        {false, None, "", "", "text#2349", ""},
        {false, Type, "Ipc12345", "Ipc12345", nullptr, "Ipc12345"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.reportedSet) + " step " + std::to_string(c.step) + " " + c.typed);
        DEV_INFO_S nvr = sdkRecord("static");
        nvr.activated = false;
        nvr.pwdMinLength = 8;
        nvr.pwdMaxLength = 16;
        nvr.pwdCharTypes = QStringList{"digit"};
        nvr.pwdMinCombinations = 1;
        nvr.deviceTypeCode = 0x5964030000000000ull;
        nvr.deviceVersion = "V8.2.4";
        nvr.flag34 = c.reportedSet;
        widget_Device_Initialize ask;
        ask.setDevice(&nvr);
        ask.show();
        ASSERT_TRUE(ask.syncBox()->isVisible());
        EXPECT_EQ(ask.syncBox()->text(), "text#2825");
        ASSERT_NE(ask.ipcPasswordLabel(), nullptr);
        EXPECT_TRUE(ask.ipcPasswordLabel()->isVisible());
        EXPECT_EQ(ask.ipcPasswordLabel()->text(), "text#2824");
        EXPECT_EQ(ask.ipcPasswordEdit()->text(), c.reportedSet ? placeholder : QString());
        QLineEdit *field = ask.ipcPasswordEdit();
        if (c.step == Focus || c.step == FocusLeave || c.step == FocusType) {
            QFocusEvent in(QEvent::FocusIn);
            QApplication::sendEvent(field, &in);
            EXPECT_TRUE(field->text().isEmpty());
        }
        if (c.step == FocusLeave) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(field, &leave);
            EXPECT_FALSE(ask.ipcPasswordEdited());
        }
        if (c.step == Type || c.step == FocusType)
            QTest::keyClicks(field, c.typed);
        EXPECT_EQ(field->text(), c.shownBeforeOk);
        QTest::keyClicks(ask.passwordEdit(), "Abcdef12");
        QTest::keyClicks(ask.confirmEdit(), "Abcdef12");
        DoneRecorder asked;
        asked.attach(&ask);
        env.toasts.clear();
        QTest::mouseClick(ask.okButton(), Qt::LeftButton);
        if (c.refusal) {
            EXPECT_EQ(asked.count(), 0);
            ASSERT_EQ(env.toasts.size(), 1);
            if (QLatin1String(c.refusal) == QLatin1String("rule")) {
                QString message;
                EXPECT_FALSE(meetsDeviceRule(nvr, "admin", c.typed, message));
                EXPECT_EQ(env.toasts.first(), message);
            } else {
                EXPECT_EQ(env.toasts.first(), c.refusal);
            }
            continue;
        }
        ASSERT_EQ(asked.count(), 1);
        QString user, password;
        DEV_INFO_S *record = nullptr;
        bool changed = false;
        ask.takeResult(user, password, record, changed);
        EXPECT_FALSE(nvr.syncIpcPassword);
        EXPECT_EQ(nvr.ipcPassword, c.ipcPassword);
    }
}

// The form around the password: the strength bar under it follows what is
// typed (and is gone when only the present password is asked), and the
// address labels go grey with their fields under DHCP.
TEST_F(DialogTest, ActivationDialogStrengthBarAndAddressLabels)
{
    for (bool modify : {false, true}) {
        SCOPED_TRACE(modify);
        DEV_INFO_S d = sdkRecord("static");
        d.activated = modify;
        widget_Device_Initialize dialog;
        dialog.setDevice(&d);
        if (modify)
            dialog.setModifyMode();
        dialog.show();
        ASSERT_NE(dialog.strength(), nullptr);
        EXPECT_EQ(dialog.strength()->isVisible(), !modify);
        EXPECT_EQ(dialog.strength()->level(), 0);
        QTest::keyClicks(dialog.passwordEdit(), "Abcdef12!x");
        EXPECT_EQ(dialog.strength()->level(), Widget_CipherStrength::passwordLevel("Abcdef12!x"));
        EXPECT_GT(dialog.strength()->level(), 0);
        ASSERT_EQ(dialog.networkLabels().size(), 3);
        for (bool dhcp : {true, false}) {
            dialog.dhcpBox()->setChecked(dhcp);
            for (QLabel *l : dialog.networkLabels())
                EXPECT_EQ(l->isEnabled(), !dhcp) << l->text().toStdString();
        }
    }
}

// The small switches with firmware built before 2023-06-25 cannot switch
// DHCP; the address fields are compared and written back even under DHCP.
TEST_F(DialogTest, ActivationDialogOffersDhcpByFirmwareAndKeepsTheAddressUnderDhcp)
{
    const quint64 sw4 = 0x59640700012F0501ull, sw8 = 0x59640700012F0901ull, sw16 = 0x5964070001331802ull;
    const struct {
        quint64 type;
        const char *version;
        bool dhcpShown;
    } switches[] = {
        {sw4, "SW-20230624", false}, {sw8, "SW-20230101", false}, {sw4, "SW-20230625", true},
        {sw4, "SW-V1-20230101", true}, {sw4, "SW-build", false}, {sw16, "SW-20230101", true},
        {0x5964030000000000ull, "NVR-20230101", true},
    };
    for (const auto &c : switches) {
        SCOPED_TRACE(c.version);
        DEV_INFO_S d = sdkRecord("static");
        d.deviceTypeCode = c.type;
        d.deviceVersion = c.version;
        widget_Device_Initialize dialog;
        dialog.setDevice(&d);
        dialog.show();
        EXPECT_EQ(dialog.dhcpBox()->isVisible(), c.dhcpShown);
        EXPECT_TRUE(dialog.addressEdit()->isVisible());
    }

    const struct {
        const char *mode;
        bool dhcp;
        const char *ip;
        bool changed;
    } edits[] = {
        {"static", true, "192.168.1.64", true}, // DHCP alone is a change
        {"dhcp", true, "192.168.1.64", false},
        {"static", false, "192.168.1.64", false},
        {"static", true, "192.168.1.99", true},  // edited, then DHCP ticked
    };
    for (const auto &c : edits) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.ip);
        DEV_INFO_S d = sdkRecord(c.mode);
        d.activated = true;
        widget_Device_Initialize dialog;
        dialog.setDevice(&d);
        dialog.setModifyMode();
        dialog.show();
        dialog.dhcpBox()->setChecked(false);
        retypeText(dialog.addressEdit(), c.ip);
        dialog.dhcpBox()->setChecked(c.dhcp);
        EXPECT_EQ(dialog.addressEdit()->isEnabled(), !c.dhcp);
        QTest::keyClicks(dialog.passwordEdit(), "x");
        DoneRecorder done;
        done.attach(&dialog);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        ASSERT_EQ(done.count(), 1);
        QString user, password;
        DEV_INFO_S *record = nullptr;
        bool changed = false;
        dialog.takeResult(user, password, record, changed);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(d.ipAddress, c.ip);
        EXPECT_EQ(d.networkMode, c.dhcp ? "dhcp" : "static");
    }
}

// The add dialog: one row's record, or a pair for all checked rows.
TEST_F(DialogTest, AddDialogAsksForTheAccount)
{
    YdEquipment row;
    row.p2pId = "ABCDEFGH";
    Widget_Device_Online_Add dialog;
    dialog.setEquipment(&row);
    DoneRecorder done;
    done.attach(&dialog);
    dialog.show();
    dialog.focusFirstField();
    QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
    EXPECT_EQ(done.count(), 0) << "an empty user name is refused";
    EXPECT_TRUE(dialog.userEdit()->hasFocus() || !dialog.isActiveWindow());
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    dialog.eyeAction()->trigger();
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Normal);
    dialog.eyeAction()->trigger();
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);

    QTest::keyClicks(dialog.userEdit(), "admin");
    QTest::keyClicks(dialog.passwordEdit(), "pw");
    QTest::keyClick(dialog.passwordEdit(), Qt::Key_Return);
    ASSERT_EQ(done.count(), 1) << "Return acts like the add button";
    EXPECT_EQ(done.results.at(0), 1);
    EXPECT_EQ(row.userName, "admin");
    EXPECT_EQ(row.password, "pw");
    EXPECT_EQ(row.p2pLogin, 0) << "P2P logins are for one customer build only";

    Widget_Device_Online_Add batch;
    DoneRecorder batchDone;
    batchDone.attach(&batch);
    QTest::keyClicks(batch.userEdit(), "ops");
    QTest::keyClick(batch.userEdit(), Qt::Key_Enter);
    ASSERT_EQ(batchDone.count(), 1);
    std::unique_ptr<QObject> result(batchDone.objects.at(0));
    auto *pair = qobject_cast<YdUserPassword *>(result.get());
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->user, "ops");
    EXPECT_EQ(pair->password, "");
}

// The customer build that logs an added device in from the add dialog and
// waits up to 30 s for it to come online.
TEST_F(DialogTest, AddDialogWaitsForTheLoginInTheCustomerBuild)
{
    OnlineDevicesBuild koral;
    koral.koral = true;
    YdOnlineDevicesModel::setBuild(koral);
    struct Restore {
        ~Restore() { YdOnlineDevicesModel::setBuild({}); }
    } restore;

    YdEquipment row;
    row.ipAddress = "10.0.0.8";
    row.mediaPort = 6036;
    row.p2pId = "ABCDEFGH";
    Widget_Device_Online_Add dialog;
    dialog.setEquipment(&row);
    dialog.setDeviceFinder([](const QString &, quint16) { return nullptr; });
    DoneRecorder done;
    done.attach(&dialog);
    QList<YdEquipment *> askedToAdd;
    QObject::connect(&dialog, &Widget_Device_Online_Add::AddCurDevSig, [&](YdEquipment *e) { askedToAdd << e; });
    EXPECT_EQ(dialog.userEdit()->text(), "admin");
    EXPECT_EQ(dialog.addButton()->text(), "text#715");

    dialog.userEdit()->clear();
    QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.countDownTimer()->isActive()) << "no wait starts without a user name";

    QTest::keyClicks(dialog.userEdit(), "admin");
    QTest::keyClicks(dialog.passwordEdit(), "pw");
    QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
    EXPECT_EQ(done.count(), 0) << "the dialog stays open";
    EXPECT_EQ(askedToAdd, QList<YdEquipment *>{&row});
    EXPECT_EQ(row.p2pLogin, 1);
    EXPECT_TRUE(dialog.countDownTimer()->isActive());
    EXPECT_EQ(dialog.timeLabel()->text(), "text#2778");
    EXPECT_FALSE(dialog.addButton()->isEnabled());

    // The device table hands the new entry back; a second hand-over of the
    // same device changes nothing, another device takes the watch over.
    DeviceIteminfo first(false), second(false);
    first.m_id = 1;
    second.m_id = 2;
    dialog.SetKoralDev(nullptr);
    EXPECT_EQ(dialog.watchedDevice(), nullptr);
    dialog.SetKoralDev(&first);
    dialog.SetKoralDev(&first);
    EXPECT_EQ(dialog.watchedDevice(), &first);
    dialog.SetKoralDev(&second);
    EXPECT_EQ(dialog.watchedDevice(), &second);
    first.m_connStatus = 1;
    emit first.webConnectstatus(1);
    EXPECT_EQ(done.count(), 0) << "the device no longer watched is not heard";
    second.m_connStatus = 0;
    emit second.webConnectstatus(0);
    EXPECT_EQ(done.count(), 0) << "still connecting";
    second.m_connStatus = 1;
    emit second.webConnectstatus(1);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.results.at(0), 0);
    EXPECT_EQ(done.objects.at(0), &second);
    EXPECT_FALSE(dialog.countDownTimer()->isActive());

    // No answer: the 30th tick of the count-down ends the wait.
    YdEquipment late;
    DeviceIteminfo listed(false);
    Widget_Device_Online_Add waiting;
    waiting.setEquipment(&late);
    waiting.setDeviceFinder([&](const QString &, quint16) { return &listed; });
    DoneRecorder waited;
    waited.attach(&waiting);
    QTest::mouseClick(waiting.addButton(), Qt::LeftButton);
    EXPECT_EQ(waiting.watchedDevice(), &listed) << "an entry the list holds already is watched at once";
    for (int i = 1; i < Widget_Device_Online_Add::kWaitSeconds; ++i)
        waiting.ShowCountDown();
    EXPECT_EQ(waited.count(), 0);
    env.toasts.clear();
    waiting.ShowCountDown();
    ASSERT_EQ(waited.count(), 1);
    EXPECT_EQ(waited.results.at(0), -1);
    EXPECT_EQ(env.toasts, QStringList{"text#2775"});
    EXPECT_FALSE(waiting.countDownTimer()->isActive());
}

namespace {

TEST(SyncIpcPassword, TheRecordersAreListedAndSynchronisingAsksFirst)
{
    YdEquipment nvr;
    nvr.deviceName = "Hall NVR";
    nvr.ipAddress = "10.0.0.5";
    nvr.macAddress = "aa:bb:cc:00:00:01";
    nvr.deviceVersion = "V8.2.4";
    nvr.manufacture = "SN-0001";
    auto *content = new widget_syncIpc_password;
    content->setDeviceList({&nvr});
    ydSyncIPCPasswordModel *m = content->model();
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(m->columnCount(), 6);
    QStringList row;
    for (int c = 0; c < 6; ++c) {
        row << m->index(0, c).data().toString();
        EXPECT_TRUE(m->headerData(c, Qt::Horizontal).isValid()) << c;
    }
    EXPECT_EQ(row, (QStringList{"1", "Hall NVR", "10.0.0.5", "AA-BB-CC-00-00-01", "V8.2.4", "SN-0001"}));
    EXPECT_FALSE(m->index(0, 6).isValid());
    EXPECT_FALSE(m->headerData(0, Qt::Vertical).isValid());
    EXPECT_EQ(m->index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

    Dialog_Base frame(content, "sync");
    int warnings = 0;
    bool sync = false;
    QString password;
    const auto answerWarning = [&](bool confirm) {
        QTimer::singleShot(0, [&, confirm] {
            auto *f = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            auto *w = f ? qobject_cast<widget_syncipc_warning *>(f->content()) : nullptr;
            ASSERT_TRUE(w);
            ++warnings;
            if (!confirm) {
                QDir().mkpath(yd::test::binDir() + "/../screenshots");
                EXPECT_TRUE(f->grab().save(yd::test::binDir() + "/../screenshots/sync_ipc_warning.png"));
            }
            QTest::mouseClick(confirm ? w->okButton() : w->cancelButton(), Qt::LeftButton);
        });
    };
    const auto tick = [&] {
        QTest::mouseClick(content->syncBox(), Qt::LeftButton, {}, QPoint(6, content->syncBox()->height() / 2));
    };
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(content->passwordEdit(), "Ipc12345");
        // Cancelled warning: unticked again, the password gone, asked once.
        answerWarning(false);
        tick();
        EXPECT_FALSE(content->syncBox()->isChecked());
        EXPECT_TRUE(content->passwordEdit()->isEnabled());
        EXPECT_TRUE(content->passwordEdit()->text().isEmpty());
        // Ticked again and confirmed: ticked, no cameras' password. (A
        // second mouse click at the same spot would arrive as a double click.)
        answerWarning(true);
        content->syncBox()->click();
        EXPECT_FALSE(content->passwordEdit()->isEnabled());
        QDir().mkpath(yd::test::binDir() + "/../screenshots");
        EXPECT_TRUE(frame.grab().save(yd::test::binDir() + "/../screenshots/sync_ipc_password.png"));
        sync = content->isSyncChecked();
        password = content->activationPassword();
        QTest::mouseClick(content->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(frame.exec(), 1);
    EXPECT_EQ(warnings, 2);
    EXPECT_TRUE(sync);
    EXPECT_TRUE(password.isEmpty());

    // An empty list still shows the six headers and OK still answers 1.
    auto *empty = new widget_syncIpc_password;
    Dialog_Base frame2(empty, "sync");
    QTimer::singleShot(0, [&] { QTest::mouseClick(empty->okButton(), Qt::LeftButton); });
    EXPECT_EQ(empty->model()->rowCount(), 0);
    EXPECT_EQ(empty->model()->columnCount(), 6);
    EXPECT_EQ(frame2.exec(), 1);
}

} // namespace
