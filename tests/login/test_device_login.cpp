// The device page of the login window, offscreen through its widgets: the
// login of one device (against the device simulator and against a recording
// stand-in of the device-login records), its refusals, cancel, time-out and
// lock countdown, the recent logins, the P2P id exchange, the device's first
// password and password recovery.

#include "login_fixture.h"

#include "../Equipmentmanagement/record_fixture.h"

#include "device_login_mode.h"
#include "deviceapienv.h"
#include "deviceiteminfo.h"
#include "deviceloginitems.h"
#include "language_text.h"
#include "logincontext.h"
#include "widget_changepwd.h"
#include "widget_userlogin.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddevforcmslogin.h"
#include "ydequipmenttable.h"
#include "ydlineedit.h"
#include "wrapper_context.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest/QTest>

#include <cstring>
#include <mutex>

using namespace logintest;
using yd::test::waitUntil;

namespace {

QString text(int n) { return languageText(n); }

// A device's answer with its password rule: 8 to 16 characters.
QJsonObject ruleReply()
{
    return {{"result", "success"},
            {"data", QJsonObject{{"password", QJsonObject{{"min_length", 8}, {"max_length", 16}}}}}};
}

// A device's answer with its public key (sequence number 7).
QJsonObject keyReply(const PasswordCipher &device)
{
    return {{"result", "success"},
            {"data", QJsonObject{{"Key_lists", QJsonArray{QJsonObject{{"key", QString::fromLatin1(device.publicKey())},
                                                                     {"seq", 7}}}}}}};
}

// Collects the program's diagnostic lines while it lives.
class LogCapture {
public:
    LogCapture() { m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &msg) { lines() << msg; }
    QtMessageHandler m_previous;
};

// The device-login records with their logins recorded instead of made
// (the window's logic without a device).
class RecordingItems : public DeviceLoginItems {
public:
    QStringList logins; // ids of startLogin
    int logouts = 0;
    bool connected = false;
    int relogins = 0;
    QList<QPair<QString, QJsonObject>> posts;
    void startLogin(const QString &id) override
    {
        logins << id;
        connected = true;
    }
    bool hasConnection() const override { return connected; }
    void logout() override
    {
        ++logouts;
        connected = false;
    }
    void startRelogin() override { ++relogins; }
    QList<QPair<QString, QString>> paramSets; // (header, data)
    void setParam(void *, const QString &header, const QString &data, int) override { paramSets.append({header, data}); }
    int unsentIndex = -1; // a request index whose post fails (no web client)
    bool postJson(const QString &path, const QJsonObject &body, int index) override
    {
        posts.append({path, body});
        return index != unsentIndex;
    }
};

class DeviceLoginTest : public LoginTest {
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        qRegisterMetaType<ResultType>("ResultType");
        YdEquipmentTable::setApplicationKey("0123456789abcdef");
        YdNetStandInSetRetryInterval(50);
        QNetworkAccessManager *manager = yd::test::processNetworkManager();
        httpObj::setSharedNetworkManager(manager);
        DeviceRecordEnv::install(&env);
        env.worker = &worker;
        recent = std::make_unique<YdDevForCMSLogins>();
        LoginContext::instance().setRecentDeviceLogins(recent.get());
    }
    void TearDown() override
    {
        window.reset();
        items.reset();
        waitUntil([&] { return worker.done() == worker.posted(); });
        recent.reset();
        DeviceRecordEnv::config().emptyPasswordCancelA = false;
        ydw::set_param_entries(nullptr, nullptr);
        DeviceRecordEnv::install(nullptr);
        sim.stop();
        // A later test's clients must not reuse connections this one's
        // devices kept open.
        httpObj::setSharedNetworkManager(nullptr);
        LoginTest::TearDown();
    }
    template <class Items = DeviceLoginItems>
    Items *makeItems()
    {
        window.reset();
        auto *i = new Items;
        items.reset(i);
        LoginContext::instance().setDeviceLoginTarget(i);
        return i;
    }
    void openWindow()
    {
        window = std::make_unique<Widget_UserLogin>(nullptr, 0);
        window->setPage(true);
        done = std::make_unique<QSignalSpy>(window.get(), &Widget_UserLogin::doneRequest);
    }
    void fill(const QString &address, int port, const QString &user, const QString &password)
    {
        window->m_EdtDeviceIP->setEditText(address);
        window->m_EdtDevicePort->setText(QString::number(port));
        window->m_EdtDeviceName->setText(user);
        window->m_EdtDevicePwd->setText(password);
    }
    void press() { window->m_pBtnDeviceLogin->click(); }
    // Opens the window and logs in to the simulated device as "admin" with
    // an empty password.
    void loginWithoutPassword()
    {
        openWindow();
        fill("127.0.0.1", sdkPort, "admin", "");
        press();
    }
    // Items that record what the window asks of them, and a login pressed
    // for "admin" at `address`:`port` (no device answers: the test plays it).
    RecordingItems *pressOnRecordingItems(const QString &password, const QString &address = "10.1.2.3", int port = 9000)
    {
        auto *it = makeItems<RecordingItems>();
        openWindow();
        fill(address, port, "admin", password);
        press();
        return it;
    }
    // Types `password` twice on the new-password page and confirms it.
    void enterNewPassword(const QString &password)
    {
        window->m_changePwd->m_pEdtNewPwd->setText(password);
        window->m_changePwd->m_pEdtConPwd->setText(password);
        window->m_changePwd->m_pBtnOK->click();
    }
    QString tip() const { return window->m_pLabDevTips->text(); }
    // A recent login of "second" at 10.0.0.2:8000 with its password
    // "Remembered1" remembered, the last one made.
    void addRememberedLogin()
    {
        auto *r = new YdDevForCMSLogin;
        r->m_ip = "10.0.0.2";
        r->m_port = 8000;
        r->m_user = "second";
        r->m_password = "Remembered1";
        r->m_rememberPwd = true;
        r->m_lastLogin = true;
        ASSERT_TRUE(recent->addLogin(r));
    }
    // The operator asks for recovery, the device answers both queries and the
    // recover dialog is accepted with the new password "Recovered1".
    void askForRecovery(RecordingItems *it)
    {
        LoginContext::instance().hooks().runRecoverPasswordDialog = [](QWidget *, const DevAuthContext &,
                                                                       QJsonObject *body, QString *pwd) {
            *body = QJsonObject{{"data", QJsonObject{{"super_pwd", "x"}}}};
            *pwd = "Recovered1";
            return true;
        };
        const QJsonObject range{{"result", "success"}, {"data", QJsonObject{}}};
        emit window->m_pLabRecoverPwd->linkActivated("#");
        emit it->httpReply(177, range, 0);
        emit it->httpReply(178, range, 0);
    }
    bool fieldsEnabled() const
    {
        return window->m_EdtDeviceIP->isEnabled() && window->m_EdtDevicePort->isEnabled() &&
               window->m_EdtDeviceName->isEnabled() && window->m_EdtDevicePwd->isEnabled();
    }
    // Starts a simulated device: the SDK face and the device web API.
    bool startDevice(const QJsonObject &sdk, const QJsonObject &http = {})
    {
        if (!sim.startOrFail({"sdk", "http_api"}, QJsonObject{{"sdk", sdk}, {"http_api", http}}))
            return false;
        sdkPort = sim.port("sdk");
        httpPort = sim.port("http_api");
        return sdkPort && httpPort;
    }
    // A device without a password yet (its login answers 154) whose login
    // reports the HTTP record of its web API.
    bool startDeviceWithoutPassword(int passwordEnc, bool recover = false, const QJsonObject &http = {})
    {
        if (!startDevice(QJsonObject{{"login_code", 154}}, http))
            return false;
        sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"http_info", httpInfo(passwordEnc, recover)}}}});
        return true;
    }
    // The HTTP record a device reached over its web API reports at login.
    QJsonObject httpInfo(int passwordEnc, bool recover = false) const
    {
        QJsonObject info{{"ip", "127.0.0.1"},  {"port", int(httpPort)}, {"real_ip_or_id", "127.0.0.1"},
                         {"protocol", "http"}, {"real_port", int(httpPort)}, {"password_enc", passwordEnc},
                         {"username", "admin"}};
        if (recover)
            info["u8"] = QJsonObject{{"102", 1}, {"103", 1}};
        return info;
    }
    QList<QJsonObject> requests(const QString &path)
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : sim.command("http_api", "requests")["requests"].toArray())
            if (v.toObject()["path"].toString() == path)
                out << QJsonDocument::fromJson(v.toObject()["body"].toString().toUtf8()).object();
        return out;
    }
    QString simPassword()
    {
        const QJsonArray sets = sim.command("http_api", "login_state")["password_sets"].toArray();
        return sets.isEmpty() ? QString() : sets.last().toObject()["password"].toString();
    }

    rectest::RecordingEnv env;
    rectest::Worker worker;
    yd::test::DevSimProcess sim;
    quint16 sdkPort = 0, httpPort = 0;
    std::unique_ptr<YdDevForCMSLogins> recent;
    std::unique_ptr<DeviceLoginItems> items;
    std::unique_ptr<Widget_UserLogin> window;
    std::unique_ptr<QSignalSpy> done;
};

// ---- against the simulator ------------------------------------------------

TEST_F(DeviceLoginTest, SuccessfulLoginEntersDeviceLoginModeAndIsRemembered)
{
    ASSERT_TRUE(startDevice(QJsonObject{{"password", "Secret123"}}));
    auto *it = makeItems();
    openWindow();
    fill("127.0.0.1", sdkPort, "admin", "Secret123");
    window->m_pChkRemeber->setChecked(true);
    press();
    EXPECT_EQ(DeviceLoginMode, 1);
    EXPECT_EQ(window->m_pBtnDeviceLogin->text(), text(28));
    EXPECT_FALSE(fieldsEnabled());
    ASSERT_TRUE(waitUntil([&] { return done->count() == 1; }));
    EXPECT_EQ(done->at(0).at(0).toInt(), 1);
    EXPECT_EQ(tip(), text(361));
    DeviceIteminfo *d = it->deviceLoginItem();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_connStatus, 1);
    EXPECT_EQ(d->m_p2pType, 0);
    EXPECT_FALSE(window->m_loginTimer->isActive());

    // One recent login, the only one marked last, its password encoded.
    ASSERT_EQ(recent->entries().size(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TDevForCMSLogin WHERE LastLogin = 1").toInt(), 1);
    const QString stored = scalar("SELECT Password FROM TDevForCMSLogin").toString();
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_NE(stored, "Secret123");
    YdDevForCMSLogins reloaded;
    ASSERT_EQ(reloaded.entries().size(), 1);
    EXPECT_EQ(reloaded.entries()[0]->m_password, "Secret123");
    EXPECT_EQ(reloaded.entries()[0]->m_port, int(sdkPort));
    EXPECT_TRUE(reloaded.entries()[0]->m_lastLogin);
    d->logout(false, false, true, true);
}

TEST_F(DeviceLoginTest, WrongPasswordShowsItsTextAndFreesTheForm)
{
    ASSERT_TRUE(startDevice(QJsonObject{{"password", "Secret123"}}));
    auto *it = makeItems();
    openWindow();
    fill("127.0.0.1", sdkPort, "admin", "wrong");
    press();
    ASSERT_TRUE(waitUntil([&] { return tip() == text(302); }));
    EXPECT_TRUE(fieldsEnabled());
    EXPECT_EQ(window->m_pBtnDeviceLogin->text(), text(2160));
    EXPECT_EQ(it->deviceLoginItem()->connection(), nullptr);
    EXPECT_EQ(done->count(), 0);
    EXPECT_TRUE(recent->entries().isEmpty());
    EXPECT_EQ(DeviceLoginMode, 1); // stays until an account login
}

TEST_F(DeviceLoginTest, DeviceWithoutPasswordGetsAnEncryptedFirstPasswordAndLogsIn)
{
    ASSERT_TRUE(startDeviceWithoutPassword(1));
    auto *it = makeItems();
    loginWithoutPassword();
    // No password yet: the device's rule is read and page 2 asks for one.
    ASSERT_TRUE(waitUntil([&] { return window->loginStackedWidget->currentIndex() == 2; }));
    EXPECT_FALSE(window->m_LBtnDeviceLogin->isEnabled());
    EXPECT_EQ(tip(), text(1799));
    EXPECT_EQ(requests("/API/AccountRules/Get").size(), 1);

    // A password the device's rule refuses is not sent.
    enterNewPassword("password");
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_TRUE(requests("/API/FirstLogin/Password/Set").isEmpty());
    EXPECT_FALSE(window->holdsPendingPassword());

    // A good one goes sealed with the device key.
    toasts.clear();
    enterNewPassword("Zx9!qwerty");
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(text(273)); }));
    EXPECT_EQ(simPassword(), "Zx9!qwerty");
    const QList<QJsonObject> sets = requests("/API/FirstLogin/Password/Set");
    ASSERT_EQ(sets.size(), 1);
    const QJsonObject enc = sets[0]["data"].toObject()["base_enc_password"].toObject();
    EXPECT_FALSE(enc["cipher"].toString().isEmpty());
    EXPECT_FALSE(enc["peer_key"].toString().isEmpty());
    EXPECT_FALSE(QJsonDocument(sets[0]).toJson().contains("Zx9!qwerty"));
    EXPECT_EQ(window->loginStackedWidget->currentIndex(), 1);
    EXPECT_EQ(window->m_EdtDevicePwd->text(), "Zx9!qwerty");
    EXPECT_FALSE(window->holdsPendingPassword());
    DeviceIteminfo *d = it->deviceLoginItem();
    EXPECT_EQ(d->m_password, "Zx9!qwerty");
    // The answer is listened to for good: a repeated one, with no password of
    // the window's waiting, leaves the new password in place.
    emit it->httpReply(146, QJsonObject{{"result", "success"}}, 0);
    EXPECT_EQ(d->m_password, "Zx9!qwerty");
    EXPECT_EQ(window->m_EdtDevicePwd->text(), "Zx9!qwerty");
    ASSERT_NE(d->m_reloginTimer, nullptr);
    EXPECT_TRUE(d->m_reloginTimer->isActive());

    // The device now has the password: the re-login ends the window. (The
    // simulated device answers its SDK protocol on another port than its
    // web API.)
    d->m_loginPortType = 2;
    d->m_mediaPort = sdkPort;
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"login_code", QJsonValue()}, {"password", "Zx9!qwerty"}}}});
    d->reloginTimeout();
    ASSERT_TRUE(waitUntil([&] { return done->count() == 1; }));
    EXPECT_EQ(done->at(0).at(0).toInt(), 1);
    ASSERT_EQ(recent->entries().size(), 1);
    d->logout(false, false, true, true);
}

TEST_F(DeviceLoginTest, FirstPasswordOfARecoveringDeviceRunsTheRecoverySetUpFirst)
{
    // The operator ticks the security questions in the recovery set-up.
    struct ChoosingEnv : DeviceApiEnv {
        QJsonObject range;
        bool runRecoverPasswordSetup(DeviceIteminfo *, const QJsonObject &r, QJsonObject *result) override
        {
            range = r;
            *result = QJsonObject{{"answer_flag", true}, {"email_flag", false}, {"certificate_flag", false},
                                  {"super_pwd_flag", false}};
            return true;
        }
    } env;
    DeviceApiEnv *before = DeviceApiEnv::instance();
    DeviceApiEnv::install(&env);
    struct Restore {
        DeviceApiEnv *env;
        ~Restore() { DeviceApiEnv::install(env); }
    } restore{before};
    ASSERT_TRUE(startDeviceWithoutPassword(0, true));
    auto *it = makeItems();
    loginWithoutPassword();
    ASSERT_TRUE(waitUntil([&] { return window->loginStackedWidget->currentIndex() == 2; }));
    widget_ChangePwd *page = window->m_changePwd;
    enterNewPassword("Plain1234");
    // The device-login record answers the recovery range itself and posts
    // the chosen recovery ways; the window stays on the password page.
    ASSERT_TRUE(waitUntil([&] { return !requests("/API/RecoverPassword/Set").isEmpty(); }));
    EXPECT_EQ(requests("/API/RecoverPassword/Range").size(), 1);
    EXPECT_FALSE(env.range.isEmpty());
    EXPECT_TRUE(requests("/API/RecoverPassword/Set").first()["data"].toObject()["answer_flag"].toBool());
    EXPECT_EQ(simPassword(), "Plain1234");
    EXPECT_EQ(it->deviceLoginItem()->m_password, "Plain1234");
    EXPECT_EQ(window->m_EdtDevicePwd->text(), "Plain1234");
    EXPECT_FALSE(window->holdsPendingPassword());
    EXPECT_EQ(window->loginStackedWidget->currentIndex(), 2);
    EXPECT_FALSE(toasts.contains(text(273)));
    page->m_pBtnCancel->click();
    EXPECT_EQ(window->loginStackedWidget->currentIndex(), 1);
}

TEST_F(DeviceLoginTest, PlainFirstPasswordSendsTheSameTextTwice)
{
    LogCapture log;
    LogCapture::lines().clear();
    ASSERT_TRUE(startDeviceWithoutPassword(0));
    makeItems();
    loginWithoutPassword();
    ASSERT_TRUE(waitUntil([&] { return window->loginStackedWidget->currentIndex() == 2; }));
    EXPECT_TRUE(requests("/API/AccountRules/Get").isEmpty());
    widget_ChangePwd *page = window->m_changePwd;
    // Shorter than the device's minimum: the page refuses it, nothing is sent.
    enterNewPassword("Pl1");
    EXPECT_FALSE(page->m_pLabTip->text().isEmpty());
    enterNewPassword("Plain1234");
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(text(273)); }));
    const QList<QJsonObject> sets = requests("/API/FirstLogin/Password/Set");
    ASSERT_EQ(sets.size(), 1); // the short one never left
    EXPECT_EQ(sets[0]["data"].toObject()["password"].toString(), "Plain1234");
    EXPECT_EQ(sets[0]["data"].toObject()["confirm_password"].toString(), "Plain1234");
    EXPECT_EQ(simPassword(), "Plain1234");
    // Neither the old nor the new password reached a diagnostic line.
    EXPECT_FALSE(LogCapture::lines().isEmpty());
    for (const QString &l : LogCapture::lines())
        EXPECT_FALSE(l.contains("Plain1234")) << l.toStdString();
}

TEST_F(DeviceLoginTest, DeviceRefusingTheNewPasswordShowsItsReason)
{
    // The device's own rule is stricter than what the window checked.
    ASSERT_TRUE(startDeviceWithoutPassword(0, false, QJsonObject{{"rules", QJsonObject{{"min_length", 12}, {"max_length", 16}}}}));
    makeItems();
    loginWithoutPassword();
    ASSERT_TRUE(waitUntil([&] { return window->loginStackedWidget->currentIndex() == 2; }));
    widget_ChangePwd *page = window->m_changePwd;
    enterNewPassword("Short123");
    ASSERT_TRUE(waitUntil([&] { return page->m_pLabWizard->text() == "The password length error"; }));
    EXPECT_EQ(window->loginStackedWidget->currentIndex(), 2);
    EXPECT_TRUE(simPassword().isEmpty());
    // Cancel returns to the device page.
    page->m_pBtnCancel->click();
    EXPECT_EQ(window->loginStackedWidget->currentIndex(), 1);
    EXPECT_TRUE(window->m_LBtnDeviceLogin->isEnabled());
}

TEST_F(DeviceLoginTest, PasswordRecoveryAuthorisedByAnswersSetsTheNewPassword)
{
    ASSERT_TRUE(startDeviceWithoutPassword(0, true));
    auto *it = makeItems();
    loginWithoutPassword();
    // The report of a device that supports recovery shows the link.
    ASSERT_TRUE(waitUntil([&] { return tip() == text(1799); }));
    EXPECT_FALSE(window->m_pLabRecoverPwd->isHidden());
    window->m_changePwd->m_pBtnCancel->click();

    struct Case {
        QJsonObject data;
        bool ok;
        int toast;
    } cases[] = {
        {QJsonObject{{"answers", QJsonArray{"red", "green"}}, {"password", "Recover99"}}, false, 2513},
        {QJsonObject{{"answers", QJsonArray{"red", "blue"}}, {"password", "x"}}, false, 2961},
        {QJsonObject{{"answers", QJsonArray{"red", "blue"}}, {"password", "Recover99"}}, true, 273},
    };
    QList<int> questionsSeen;
    for (const Case &c : cases) {
        toasts.clear();
        LoginContext::instance().hooks().runRecoverPasswordDialog =
            [&](QWidget *, const DevAuthContext &ctx, QJsonObject *body, QString *pwd) {
                questionsSeen = ctx.questionIds();
                *body = QJsonObject{{"version", "1.0"}, {"data", c.data}};
                *pwd = c.data["password"].toString();
                return true;
            };
        emit window->m_pLabRecoverPwd->linkActivated("#");
        ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); })) << c.toast;
        EXPECT_EQ(toasts.last(), text(c.toast));
        EXPECT_TRUE(window->m_pLabRecoverPwd->isEnabled());
        EXPECT_EQ(questionsSeen, (QList<int>{1, 2}));
    }
    EXPECT_EQ(simPassword(), "Recover99");
    EXPECT_EQ(it->deviceLoginItem()->m_password, "Recover99");
    EXPECT_EQ(window->m_EdtDevicePwd->text(), "Recover99");
    EXPECT_FALSE(window->m_pLabRecoverPwd->isVisibleTo(window.get()));
    EXPECT_TRUE(it->deviceLoginItem()->m_reloginTimer->isActive());
}

// The maker's parameter pages of the device: the user list (message 505)
// answered and written as the device's parameter framework would.
struct UserListPages {
    static inline std::mutex mu;
    static inline QByteArray users;
    static inline QByteArray written;
    static int query(void *, const char *request, char *buffer, int size)
    {
        if (!QByteArray(request).contains("505"))
            return -1;
        std::lock_guard<std::mutex> g(mu);
        const int n = std::min(int(users.size()), size - 1);
        std::memcpy(buffer, users.constData(), size_t(n));
        buffer[n] = 0;
        return 0;
    }
    static int set(void *, const char *request, const char *data)
    {
        if (!QByteArray(request).contains("505"))
            return -1;
        std::lock_guard<std::mutex> g(mu);
        written = QByteArray(data);
        return 0;
    }
};

TEST_F(DeviceLoginTest, AdministratorWithoutPasswordSetsOneThroughTheUserList)
{
    // This build asks administrators who log in without a password for a
    // new one: the device's user list is read and written back.
    DeviceRecordEnv::config().emptyPasswordCancelA = true;
    UserListPages::users = QJsonDocument(QJsonArray{QJsonObject{{"UserName", "admin"}, {"Password", ""}, {"Password2", ""}},
                                                    QJsonObject{{"UserName", "guest"}, {"Password", "guest1"}}})
                               .toJson(QJsonDocument::Compact);
    UserListPages::written.clear();
    ydw::set_param_entries(&UserListPages::query, &UserListPages::set);
    ASSERT_TRUE(startDevice(QJsonObject{{"password", ""}, {"device_info", QJsonObject{{"u8", QJsonObject{{"173", 1}}}}}}));
    auto *it = makeItems();
    loginWithoutPassword();
    ASSERT_TRUE(waitUntil([&] { return window->loginStackedWidget->currentIndex() == 2; }));
    EXPECT_FALSE(window->m_loginTimer->isActive());
    EXPECT_TRUE(fieldsEnabled());
    enterNewPassword("NewPass12");
    // The write's answer returns to the device page and logs out.
    ASSERT_TRUE(waitUntil([&] { return window->loginStackedWidget->currentIndex() == 1; }));
    QByteArray written;
    {
        std::lock_guard<std::mutex> g(UserListPages::mu);
        written = UserListPages::written;
    }
    const QJsonArray list = QJsonDocument::fromJson(written).array();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toObject()["Password"].toString(), "NewPass12");
    EXPECT_EQ(list[0].toObject()["Password2"].toString(), "NewPass12");
    EXPECT_EQ(list[1].toObject()["Password"].toString(), "guest1");
    EXPECT_EQ(it->deviceLoginItem()->m_password, "NewPass12");
    EXPECT_EQ(it->deviceLoginItem()->connection(), nullptr);
}

// ---- the window's logic ---------------------------------------------------

TEST_F(DeviceLoginTest, PressingDuringALoginCancelsIt)
{
    auto *it = pressOnRecordingItems("pw");
    ASSERT_EQ(it->logins, QStringList{QString()});
    EXPECT_TRUE(window->m_loginTimer->isActive());
    press();
    EXPECT_EQ(tip(), text(896));
    EXPECT_EQ(it->logouts, 1);
    EXPECT_TRUE(fieldsEnabled());
    EXPECT_FALSE(window->m_loginTimer->isActive());
    EXPECT_FALSE(window->m_dotTimer->isActive());
    // A late report of the cancelled login changes nothing.
    emit it->connectStatus(5, false, 0);
    EXPECT_EQ(tip(), text(896));
    // Pressing again starts a new login.
    press();
    EXPECT_EQ(it->logins.size(), 2);
    EXPECT_EQ(window->m_pBtnDeviceLogin->text(), text(28));
}

TEST_F(DeviceLoginTest, CloseButtonLogsOutTheDeviceSessionFirst)
{
    // A login in progress (connected) and the same window after a cancel.
    for (bool connected : {true, false}) {
        auto *it = pressOnRecordingItems("pw");
        if (!connected)
            press();
        const int before = it->logouts;
        QTest::mouseClick(window->m_pBtnClose, Qt::LeftButton);
        EXPECT_EQ(it->logouts, before + (connected ? 1 : 0)) << connected;
        EXPECT_FALSE(it->hasConnection());
        ASSERT_EQ(done->count(), 1);
        EXPECT_EQ(done->at(0).at(0).toInt(), -1);
    }
}

TEST_F(DeviceLoginTest, LoginTimesOutOnTheProgramClock)
{
    // A known device: its learned ports are forgotten at the time-out.
    auto *known = new YdDevForCMSLogin;
    known->m_ip = "10.1.2.3";
    known->m_port = 9000;
    known->m_loginPortType = 1;
    known->m_webPort = 443;
    ASSERT_TRUE(recent->addLogin(known));
    auto *it = pressOnRecordingItems("pw");
    EXPECT_TRUE(window->knownDevice());
    EXPECT_EQ(it->deviceLoginItem()->m_loginPortType, 1);
    window->OnTimeOut();
    EXPECT_TRUE(tip().startsWith(text(47)));
    clock.advance(59999);
    window->OnTimeOut();
    EXPECT_NE(tip(), text(128));
    clock.advance(1);
    window->OnTimeOut();
    EXPECT_EQ(tip(), text(128));
    EXPECT_EQ(it->logouts, 1);
    EXPECT_TRUE(fieldsEnabled());
    EXPECT_EQ(known->m_loginPortType, 3);
    EXPECT_EQ(known->m_webPort, 0);
    EXPECT_EQ(known->m_realPort, -1);
}

TEST_F(DeviceLoginTest, StatusReportsGiveTheirTexts)
{
    const struct { int status; int text; } cases[] = {
        {2, 895}, {3, 291}, {4, 299}, {5, 302}, {6, 297}, {7, 116}, {8, 133}, {9, 296}, {10, 93},
        {11, 125}, {15, 1799}, {16, 1745}, {17, 1749}, {19, 2031}, {20, 3507}, {21, 1802}, {42, 66},
    };
    auto *it = makeItems<RecordingItems>();
    openWindow();
    fill("10.1.2.3", 9000, "admin", "pw");
    for (const auto &c : cases) {
        press();
        emit it->connectStatus(0, false, 0); // connecting: no change
        EXPECT_TRUE(window->m_loginTimer->isActive()) << c.status;
        emit it->connectStatus(c.status, true, 0); // a later login's report: ignored
        EXPECT_TRUE(window->m_loginTimer->isActive()) << c.status;
        emit it->connectStatus(c.status, false, 0);
        EXPECT_EQ(tip(), text(c.text)) << c.status;
        EXPECT_FALSE(window->m_loginTimer->isActive()) << c.status;
        EXPECT_TRUE(fieldsEnabled()) << c.status;
    }
    EXPECT_EQ(it->logouts, int(std::size(cases)));
    EXPECT_EQ(done->count(), 0);
}

TEST_F(DeviceLoginTest, P2pAndRelayAndLanModesCountAsSuccess)
{
    for (int status : {13, 14, 18}) {
        auto *it = pressOnRecordingItems("pw", QStringLiteral("10.1.2.%1").arg(status));
        emit it->connectStatus(status, false, 0);
        EXPECT_EQ(done->count(), 1) << status;
        EXPECT_EQ(tip(), text(361));
    }
    EXPECT_EQ(recent->entries().size(), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TDevForCMSLogin WHERE LastLogin = 1").toInt(), 1);
}

TEST_F(DeviceLoginTest, AddressLockCountsDownUntilZero)
{
    auto *it = pressOnRecordingItems("pw");
    DeviceIteminfo *d = it->deviceLoginItem();
    d->m_loginLimitCount = "5";
    d->m_lockSeconds = "2";
    const QString before = tip();
    emit it->connectStatus(12, false, 0);
    EXPECT_TRUE(window->m_countdownTimer->isActive());
    EXPECT_EQ(tip(), before); // no text until the first second
    window->OnCountdownTick();
    EXPECT_EQ(tip(), text(1192).arg("5", "2"));
    EXPECT_EQ(d->m_lockSeconds, "1");
    window->OnCountdownTick();
    EXPECT_EQ(d->m_lockSeconds, "0");
    EXPECT_TRUE(window->m_countdownTimer->isActive());
    window->OnCountdownTick();
    EXPECT_FALSE(window->m_countdownTimer->isActive());
    // A new attempt stops a running countdown.
    d->m_lockSeconds = "30";
    emit it->connectStatus(12, false, 0); // ignored: no login runs
    EXPECT_FALSE(window->m_countdownTimer->isActive());
    press();
    emit it->connectStatus(12, false, 0);
    EXPECT_TRUE(window->m_countdownTimer->isActive());
    press(); // cancel
    press(); // a new login
    EXPECT_FALSE(window->m_countdownTimer->isActive());
}

TEST_F(DeviceLoginTest, RememberedDeviceFillsThePasswordUntilTheFirstKeystroke)
{
    auto *a = new YdDevForCMSLogin;
    a->m_ip = "10.0.0.1";
    a->m_port = 80;
    a->m_user = "first";
    ASSERT_TRUE(recent->addLogin(a));
    addRememberedLogin();
    makeItems<RecordingItems>();
    openWindow();
    // The last login is preselected with its password, the eye hidden.
    EXPECT_EQ(window->m_EdtDeviceIP->currentText(), "10.0.0.2");
    EXPECT_EQ(window->m_EdtDevicePort->text(), "8000");
    EXPECT_EQ(window->m_EdtDeviceName->text(), "second");
    EXPECT_EQ(window->m_EdtDevicePwd->text(), "Remembered1");
    EXPECT_TRUE(window->m_pChkRemeber->isChecked());
    EXPECT_FALSE(window->deviceEye()->isVisible());
    // The first keystroke replaces the remembered password.
    window->m_EdtDevicePwd->setFocus();
    window->m_EdtDevicePwd->end(false);
    QTest::keyClick(window->m_EdtDevicePwd, Qt::Key_Z);
    EXPECT_EQ(window->m_EdtDevicePwd->text(), "z");
    EXPECT_TRUE(window->deviceEye()->isVisible());
    QTest::keyClick(window->m_EdtDevicePwd, Qt::Key_Y);
    EXPECT_EQ(window->m_EdtDevicePwd->text(), "zy");
    // Picking the other record empties the password.
    window->m_EdtDeviceIP->setCurrentItem(0);
    EXPECT_EQ(window->m_EdtDeviceName->text(), "first");
    EXPECT_TRUE(window->m_EdtDevicePwd->text().isEmpty());
    EXPECT_FALSE(window->m_pChkRemeber->isChecked());
}

// The remembered device password stands in its field until the first edit.
// Wherever that edit happens (either end, amid the text, after a click or a
// deletion),
// the field then holds only what was typed: no character of the remembered
// password is left in the new one.
TEST_F(DeviceLoginTest, TypingIntoARememberedDevicePasswordAnywhereStartsANewOne)
{
    for (const FirstEdit &c : firstEditsAnywhere()) {
        SCOPED_TRACE(c.name);
        recent = std::make_unique<YdDevForCMSLogins>();
        LoginContext::instance().setRecentDeviceLogins(recent.get());
        addRememberedLogin();
        auto *it = makeItems<RecordingItems>();
        openWindow();
        window->show();
        ASSERT_EQ(window->m_EdtDevicePwd->text(), "Remembered1");
        window->m_EdtDevicePwd->setFocus();
        c.before(window->m_EdtDevicePwd);
        QTest::keyClicks(window->m_EdtDevicePwd, "NewPass12");
        EXPECT_EQ(window->m_EdtDevicePwd->text(), "NewPass12");
        // The login goes out with the typed password.
        press();
        EXPECT_EQ(it->deviceLoginItem()->m_password, "NewPass12");
        press(); // cancel
    }
}

TEST_F(DeviceLoginTest, TypingAnAddressHidesTheRecoveryLink)
{
    auto *it = pressOnRecordingItems("pw");
    DeviceIteminfo *d = it->deviceLoginItem();
    d->m_supportRecoverPassword = 1;
    d->m_useRecoverPassword = 1;
    emit it->connectStatus(5, false, 0);
    EXPECT_TRUE(window->m_pLabRecoverPwd->isVisibleTo(window.get()));
    window->m_EdtDeviceIP->setEditText("10.1.2.4");
    EXPECT_FALSE(window->m_pLabRecoverPwd->isVisibleTo(window.get()));
}

TEST_F(DeviceLoginTest, FactoryPasswordAsksForANewOneThroughTheUserList)
{
    const struct { bool c32; QStringList written; } cases[] = {
        {true, {"c32Password"}},
        {false, {"Password", "Password2"}},
    };
    for (const auto &c : cases) {
        // Parameter messages need a device object: the window's side is
        // driven through the record's answers.
        auto *it = pressOnRecordingItems("");
        DeviceIteminfo *d = it->deviceLoginItem();
        d->m_loginInfo["c32PasswordFlag"] = c.c32 ? 1 : 0;
        d->m_portType = 2;
        int token = 0;
        emit it->loginCancelled(&token);
        EXPECT_FALSE(window->m_loginTimer->isActive());
        EXPECT_TRUE(fieldsEnabled());
        const QJsonArray users{QJsonObject{{"UserName", "admin"}, {"Password", "old"}}, QJsonObject{{"UserName", "u2"}}};
        emit it->paramRead(505, QJsonDocument(users).toJson(), 0);
        EXPECT_EQ(window->loginStackedWidget->currentIndex(), 2);
        enterNewPassword("NewPass12");
        EXPECT_EQ(d->m_password, "NewPass12");
        ASSERT_EQ(it->paramSets.size(), 1);
        const QJsonObject header = QJsonDocument::fromJson(it->paramSets[0].first.toUtf8()).object();
        EXPECT_EQ(header["message"].toInt(), 505);
        EXPECT_EQ(header["type"].toInt(), 2000);
        const QJsonArray list = QJsonDocument::fromJson(it->paramSets[0].second.toUtf8()).array();
        ASSERT_EQ(list.size(), 2);
        const QJsonObject first = list[0].toObject();
        for (const QString &k : {QStringLiteral("c32Password"), QStringLiteral("Password2")})
            EXPECT_EQ(first[k].toString() == "NewPass12", c.written.contains(k)) << k.toStdString();
        EXPECT_EQ(first["Password"].toString(), c.c32 ? "old" : "NewPass12");
        // The page keeps a password unless its element says it changes.
        EXPECT_EQ(first["bChangedPsw"].toInt(), 1);
        EXPECT_FALSE(list[1].toObject().contains("Password"));
        emit it->paramWritten(505, 1);
        EXPECT_EQ(window->loginStackedWidget->currentIndex(), 2);
        emit it->paramWritten(505, 0);
        EXPECT_EQ(window->loginStackedWidget->currentIndex(), 1);
    }
}

// An administrator logs in with the factory password to a device reached
// over its web API. The new password goes as a first password does: plain
// to a device that takes it so, sealed with the device's key (after its rule
// and key were read) to one that encrypts passwords. A rule that cannot be
// read is told, and no password page opens that could send nothing.
TEST_F(DeviceLoginTest, FactoryPasswordOfAWebApiDeviceIsReplacedPlainOrSealed)
{
    PasswordCipher device;
    const QJsonObject rule = ruleReply(), key = keyReply(device);
    const QJsonArray users{QJsonObject{{"UserName", "admin"}, {"Password", "old"}}};
    const struct Case {
        const char *name;
        int passwordEnc;
        int ruleRes; // the rule query's transport result (sealed only)
        QStringList paths; // requests in order, once the new password is confirmed
    } cases[] = {
        {"plain", 0, 0, {"/API/FirstLogin/Password/Set"}},
        {"sealed", 1, 0, {"/API/AccountRules/Get", "/API/Login/TransKey/Get", "/API/FirstLogin/Password/Set"}},
        {"sealed, rule not read", 1, 2, {"/API/AccountRules/Get"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        auto *it = pressOnRecordingItems("");
        DeviceIteminfo *d = it->deviceLoginItem();
        d->m_portType = 1; // reached over its web API
        d->m_passwordEnc = c.passwordEnc;
        int token = 0;
        emit it->loginCancelled(&token);
        emit it->paramRead(505, QJsonDocument(users).toJson(), 0);
        if (c.passwordEnc) {
            ASSERT_FALSE(it->posts.isEmpty());
            EXPECT_EQ(it->posts.last().first, "/API/AccountRules/Get");
            EXPECT_EQ(window->loginStackedWidget->currentIndex(), 1) << "no page before the rule";
            emit it->httpReply(169, c.ruleRes ? QJsonObject() : rule, c.ruleRes);
        }
        if (c.ruleRes) {
            EXPECT_EQ(window->loginStackedWidget->currentIndex(), 1);
            EXPECT_EQ(tip(), text(2412));
            EXPECT_TRUE(window->m_LBtnDeviceLogin->isEnabled());
        } else {
            ASSERT_EQ(window->loginStackedWidget->currentIndex(), 2);
            enterNewPassword("Zx9!qwerty");
            if (c.passwordEnc)
                emit it->httpReply(170, key, 0);
        }
        QStringList paths;
        for (const auto &p : it->posts)
            paths << p.first;
        EXPECT_EQ(paths, c.paths);
        if (c.ruleRes)
            continue;
        const QJsonObject data = it->posts.last().second["data"].toObject();
        if (c.passwordEnc) {
            const QJsonObject enc = data["base_enc_password"].toObject();
            EXPECT_FALSE(enc["cipher"].toString().isEmpty());
            EXPECT_EQ(enc["seq"].toInt(), 7);
            EXPECT_FALSE(QJsonDocument(it->posts.last().second).toJson().contains("Zx9!qwerty"));
        } else {
            EXPECT_EQ(data["password"].toString(), "Zx9!qwerty");
        }
        emit it->httpReply(146, QJsonObject{{"result", "success"}}, 0);
        EXPECT_TRUE(toasts.contains(text(273)));
        EXPECT_EQ(d->m_password, "Zx9!qwerty");
        EXPECT_EQ(window->loginStackedWidget->currentIndex(), 1);
        EXPECT_TRUE(it->paramSets.isEmpty()) << "the user list is not written to a web-API device";
    }
}

TEST_F(DeviceLoginTest, MediaPortDeviceWithoutUserListGetsNoWrite)
{
    auto *it = pressOnRecordingItems("");
    it->deviceLoginItem()->m_portType = 2;
    emit it->initPasswordRequested(0);
    EXPECT_EQ(window->loginStackedWidget->currentIndex(), 2);
    EXPECT_FALSE(window->m_LBtnAcountLogin->isEnabled());
    enterNewPassword("NewPass12");
    EXPECT_EQ(window->loginStackedWidget->currentIndex(), 1);
    EXPECT_TRUE(it->posts.isEmpty());
    EXPECT_TRUE(it->paramSets.isEmpty());
    // The operator may switch to account login or log in again.
    EXPECT_TRUE(window->m_LBtnAcountLogin->isEnabled());
    EXPECT_TRUE(window->m_LBtnDeviceLogin->isEnabled());
    EXPECT_FALSE(it->hasConnection());
}

// A recovery query the device fails leaves the link usable again once the
// next login reports; nothing opens from the failed round.
TEST_F(DeviceLoginTest, FailedRecoveryQueryIsRetriedAfterTheNextStatusReport)
{
    auto *it = pressOnRecordingItems("pw");
    DeviceIteminfo *d = it->deviceLoginItem();
    d->m_supportRecoverPassword = 1;
    d->m_useRecoverPassword = 1;
    emit it->connectStatus(5, false, 0);
    ASSERT_TRUE(window->m_pLabRecoverPwd->isVisibleTo(window.get()));
    int opened = 0;
    LoginContext::instance().hooks().runRecoverPasswordDialog = [&](QWidget *, const DevAuthContext &, QJsonObject *,
                                                                    QString *) {
        ++opened;
        return false;
    };
    const QJsonObject range{{"result", "success"}, {"data", QJsonObject{}}};
    const struct {
        const char *name;
        int failing;
    } cases[] = {{"range fails", 177}, {"authorisation fails", 178}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        emit window->m_pLabRecoverPwd->linkActivated("#");
        EXPECT_FALSE(window->m_pLabRecoverPwd->isEnabled());
        emit it->httpReply(177, c.failing == 177 ? QJsonObject{} : range, c.failing == 177 ? -1 : 0);
        emit it->httpReply(178, c.failing == 178 ? QJsonObject{} : range, c.failing == 178 ? -1 : 0);
        EXPECT_EQ(opened, 0);
        EXPECT_FALSE(window->m_pLabRecoverPwd->isEnabled());
        // The operator logs in again; the device refuses once more.
        press();
        if (!window->m_loginTimer->isActive())
            press();
        emit it->connectStatus(5, false, 0);
        EXPECT_TRUE(window->m_pLabRecoverPwd->isEnabled());
    }
    // Both answers now: the dialog opens.
    emit window->m_pLabRecoverPwd->linkActivated("#");
    emit it->httpReply(177, range, 0);
    emit it->httpReply(178, range, 0);
    EXPECT_EQ(opened, 1);
}

TEST_F(DeviceLoginTest, RecoveryDialogOpensOnlyAfterBothAnswersInEitherOrder)
{
    auto *it = pressOnRecordingItems("pw");
    int opened = 0;
    QList<bool> encryptionSeen; // the device's password-encryption flag, as the page gets it
    LoginContext::instance().hooks().runRecoverPasswordDialog = [&](QWidget *, const DevAuthContext &ctx, QJsonObject *,
                                                                    QString *) {
        ++opened;
        encryptionSeen << ctx.passwordEncryption();
        return false;
    };
    const QJsonObject range{{"result", "success"}, {"data", QJsonObject{}}};
    // A failed first answer leaves the link disabled and opens nothing.
    emit window->m_pLabRecoverPwd->linkActivated("#");
    EXPECT_EQ(it->posts.size(), 2);
    EXPECT_FALSE(window->m_pLabRecoverPwd->isEnabled());
    emit it->httpReply(177, {}, 2);
    emit it->httpReply(178, range, 0);
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(window->m_pLabRecoverPwd->isEnabled());
    // Then both arrive, the second query first.
    emit it->httpReply(177, range, 0);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(window->m_pLabRecoverPwd->isEnabled());
    // Replies nobody asked for are not taken.
    emit it->httpReply(177, range, 0);
    emit it->httpReply(178, range, 0);
    EXPECT_EQ(opened, 1);
    // An accepted dialog sends its body; an unknown error code gives no message.
    LoginContext::instance().hooks().runRecoverPasswordDialog = [&](QWidget *, const DevAuthContext &ctx,
                                                                    QJsonObject *body, QString *pwd) {
        ++opened;
        encryptionSeen << ctx.passwordEncryption();
        *body = QJsonObject{{"data", QJsonObject{{"super_pwd", "x"}}}};
        *pwd = "NewOne123";
        return true;
    };
    it->deviceLoginItem()->m_passwordEnc = 1;
    emit window->m_pLabRecoverPwd->linkActivated("#");
    emit it->httpReply(177, range, 0);
    emit it->httpReply(178, range, 0);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(encryptionSeen, (QList<bool>{false, true}));
    ASSERT_EQ(it->posts.size(), 5);
    EXPECT_EQ(it->posts.last().first, "/API/RecoverPassword/Authorization/Set");
    emit it->httpReply(180, QJsonObject{{"result", "failed"}, {"error_code", "Something else"}}, 0);
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(window->m_EdtDevicePwd->text() == "pw");
}

// The recovered password lives in the window only while the request that
// sets it runs: the device's answer, whatever it says, or a request that
// could not be sent ends it.
TEST_F(DeviceLoginTest, RecoveredPasswordIsNotKeptOnceItsRequestEnded)
{
    auto *it = pressOnRecordingItems("pw");
    const struct Case {
        const char *name;
        bool sent;
        QJsonObject answer;
        int res;
    } cases[] = {
        {"refused", true, QJsonObject{{"result", "failed"}, {"error_code", "Authentication failed"}}, 0},
        {"transport failed", true, QJsonObject{}, 2},
        {"not sent", false, QJsonObject{}, 0},
        {"accepted", true, QJsonObject{{"result", "success"}}, 0},
    };
    for (const Case &c : cases) {
        it->unsentIndex = c.sent ? -1 : 180;
        askForRecovery(it);
        ASSERT_EQ(it->posts.last().first, "/API/RecoverPassword/Authorization/Set") << c.name;
        if (c.sent) {
            EXPECT_TRUE(window->holdsPendingPassword()) << c.name;
            emit it->httpReply(180, c.answer, c.res);
        }
        EXPECT_FALSE(window->holdsPendingPassword()) << c.name;
        EXPECT_TRUE(window->m_pLabRecoverPwd->isEnabled()) << c.name;
    }
    // The accepted answer handed the password on before the window let go.
    EXPECT_EQ(window->m_EdtDevicePwd->text(), "Recovered1");
}

// The first password lives in the window (and in the rule that checked it)
// only while a request that carries it runs: a request that could not be
// sent, a failed key query or the device's answer ends it.
TEST_F(DeviceLoginTest, FirstPasswordIsNotKeptOnceItsRequestEnded)
{
    auto *it = pressOnRecordingItems("");
    DeviceIteminfo *d = it->deviceLoginItem();
    ASSERT_NE(d, nullptr);
    d->m_portType = 1; // reached over its web API
    PasswordCipher device;
    const QJsonObject rule = ruleReply(), key = keyReply(device);
    const QJsonObject refused{{"result", "failed"}, {"reason", "The password length error"}};
    const struct Case {
        const char *name;
        int passwordEnc;
        int unsent;           // index of the request that cannot be sent
        QJsonObject keyReply; // answer to the key query (sealed only)
        int keyRes;
        bool setSent;         // the set request leaves; its answer follows
        QJsonObject setReply;
        int setRes;
    } cases[] = {
        {"plain, not sent", 0, 146, {}, 0, false, {}, 0},
        {"plain, transport failed", 0, -1, {}, 0, true, {}, 2},
        {"plain, refused", 0, -1, {}, 0, true, refused, 0},
        {"sealed, key query not sent", 1, 170, {}, 0, false, {}, 0},
        {"sealed, key query failed", 1, -1, {}, 2, false, {}, 0},
        {"sealed, key answer empty", 1, -1, {}, 0, false, {}, 0},
        {"sealed, set not sent", 1, 146, key, 0, false, {}, 0},
        {"sealed, refused", 1, -1, key, 0, true, refused, 0},
        {"sealed, transport failed", 1, -1, key, 0, true, {}, 2},
    };
    for (const Case &c : cases) {
        d->m_passwordEnc = c.passwordEnc;
        it->unsentIndex = c.unsent;
        it->posts.clear();
        emit it->initPasswordRequested(c.passwordEnc);
        if (c.passwordEnc)
            emit it->httpReply(169, rule, 0);
        ASSERT_EQ(window->loginStackedWidget->currentIndex(), 2) << c.name;
        enterNewPassword("Zx9!qwerty");
        if (c.passwordEnc && c.unsent != 170)
            emit it->httpReply(170, c.keyReply, c.keyRes);
        if (c.setSent) {
            ASSERT_FALSE(it->posts.isEmpty()) << c.name;
            ASSERT_EQ(it->posts.last().first, "/API/FirstLogin/Password/Set") << c.name;
            EXPECT_TRUE(window->holdsPendingPassword()) << c.name;
            emit it->httpReply(146, c.setReply, c.setRes);
        }
        EXPECT_FALSE(window->holdsPendingPassword()) << c.name;
        EXPECT_EQ(window->loginStackedWidget->currentIndex(), 2) << c.name;
    }
}

// The login window knows seven refusals of the recovery; the short
// "param_error" that the device list and the LAN search show is not one of
// them. The first phrase of the table found in "error_code" wins.
TEST_F(DeviceLoginTest, RecoveryRefusalsShowTheLoginWindowsOwnTexts)
{
    auto *it = pressOnRecordingItems("pw");
    const struct Case {
        const char *errorCode;
        int toast; // 0: no message
    } cases[] = {
        {"The request data error", 2959},
        {"Not support", 2514},
        {"Authentication failed", 2513},
        {"The password is empty", 2960},
        {"The password length error", 2961},
        {"The password is not conform to rules", 2962},
        {"Save parameter failed", 2963},
        {"param_error", 0},
        {"error: param_error (The password is empty)", 2960},
        {"Authentication failed, Not support", 2514},
        {"not support", 0},
        {"", 0},
    };
    for (const Case &c : cases) {
        toasts.clear();
        askForRecovery(it);
        ASSERT_EQ(it->posts.last().first, "/API/RecoverPassword/Authorization/Set") << c.errorCode;
        emit it->httpReply(180, QJsonObject{{"result", "failed"}, {"error_code", c.errorCode}}, 0);
        EXPECT_EQ(toasts, c.toast ? QStringList{text(c.toast)} : QStringList()) << c.errorCode;
    }
    EXPECT_EQ(window->m_EdtDevicePwd->text(), "pw");
}

// ---- P2P id exchange (customer build) ------------------------------------

// A one-shot HTTP server on 127.0.0.1 standing in for the exchange service.
class ExchangeServer : public QTcpServer {
public:
    explicit ExchangeServer(QByteArray body) : m_body(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                m_request += s->readAll();
                if (!m_request.contains("\r\n\r\n"))
                    return;
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                s->disconnectFromHost();
            });
        });
        listen(QHostAddress::LocalHost);
    }
    QByteArray request() const { return m_request; }

private:
    QByteArray m_body;
    QByteArray m_request;
};

TEST_F(DeviceLoginTest, OldStyleIdIsExchangedBeforeTheLogin)
{
    ExchangeServer server(R"({"id":"NEWID0000000000000A"})");
    ASSERT_TRUE(server.isListening());
    LoginContext::instance().settings().customerFlagA = true;
    LoginContext::instance().settings().p2pExchangeUrl =
        QStringLiteral("http://127.0.0.1:%1/v1/exchange?uid=").arg(server.serverPort());
    auto *it = makeItems<RecordingItems>();
    openWindow();
    fill("ABCDEF123456", 0, "admin", "pw");
    window->m_pChkRemeber->setChecked(true);
    press();
    EXPECT_TRUE(it->logins.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !it->logins.isEmpty(); }));
    EXPECT_TRUE(server.request().startsWith("GET /v1/exchange?uid=ABCDEF123456 "));
    EXPECT_EQ(it->logins, QStringList{"NEWID0000000000000A"});
    EXPECT_EQ(it->deviceLoginItem()->m_p2pType, 2);
    ASSERT_TRUE(waitUntil([&] { return !window->exchangeRunning(); }));

    // The new id is kept with the recent login and used at once next time.
    emit it->connectStatus(1, false, 2);
    ASSERT_EQ(recent->entries().size(), 1);
    EXPECT_EQ(recent->entries()[0]->m_newP2PID, "NEWID0000000000000A");
    openWindow();
    fill("ABCDEF123456", 0, "admin", "pw");
    press();
    EXPECT_EQ(it->logins.last(), "NEWID0000000000000A");
    EXPECT_FALSE(window->exchangeRunning());
}

TEST_F(DeviceLoginTest, ExchangeWithoutAnIdWaitsForTheTimeOut)
{
    ExchangeServer server(R"({"error":"unknown"})");
    LoginContext::instance().settings().customerFlagA = true;
    LoginContext::instance().settings().p2pExchangeUrl =
        QStringLiteral("http://127.0.0.1:%1/v1/exchange?uid=").arg(server.serverPort());
    auto *it = pressOnRecordingItems("pw", "ABCDEF123456", 0);
    ASSERT_TRUE(waitUntil([&] { return !server.request().isEmpty() && !window->exchangeRunning(); }));
    EXPECT_TRUE(it->logins.isEmpty());
    clock.advance(60000);
    window->OnTimeOut();
    EXPECT_EQ(tip(), text(128));
    // Ids of other lengths log in without an exchange.
    fill("ABCDEFGHIJ", 0, "admin", "pw");
    press();
    EXPECT_EQ(it->logins, QStringList{QString()});
    EXPECT_EQ(it->deviceLoginItem()->m_p2pType, 5);
}

} // namespace

namespace {

// The standard build logs in to a typed P2P id through the service its form
// names, the same kinds the device list gives it.
TEST_F(DeviceLoginTest, TypedIdAsksForTheServiceItsFormNames)
{
    LoginContext::instance().settings().customerFlagA = false;
    const struct {
        const char *address;
        int p2pType;
    } cases[] = {
        {"10.1.2.3", 0},                 // an address
        {"abcdefghij0123456789", 2},     // 20 characters: TUTK
        {"abcdefghijkmnpqrst", 11},      // the maker's 18-character serial
        {"YDV1234567", 5},               // YDVV id
        {"sn12345678", 1},               // "sn" id
        {"QR123456789", 10},             // app id
        {"XYZ12", 2},                    // any other id: TUTK
    };
    auto *it = makeItems<RecordingItems>();
    openWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        fill(c.address, 9000, "admin", "pw");
        press();
        ASSERT_NE(it->deviceLoginItem(), nullptr);
        EXPECT_EQ(it->deviceLoginItem()->m_p2pType, c.p2pType);
        EXPECT_EQ(it->p2pType(), c.p2pType);
        press(); // cancels the login
    }
}

} // namespace

namespace {

// The device without a password fails its rule query: the window stays on
// the device page with nothing sent after the query, says why, and the page
// buttons stay usable.
TEST_F(DeviceLoginTest, AFailedPasswordRuleQueryOpensNoPasswordPage)
{
    const struct {
        const char *name;
        QJsonObject reply;
        int res;
    } cases[] = {
        {"transport failed", QJsonObject{}, 2},
        {"empty answer", QJsonObject{}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *it = pressOnRecordingItems("");
        it->deviceLoginItem()->m_passwordEnc = 1;
        emit it->initPasswordRequested(1);
        ASSERT_EQ(it->posts.size(), 1);
        EXPECT_EQ(it->posts[0].first, "/API/AccountRules/Get");
        emit it->httpReply(169, c.reply, c.res);
        EXPECT_EQ(window->loginStackedWidget->currentIndex(), 1);
        EXPECT_EQ(tip(), text(2412)) << "the operator is told";
        EXPECT_EQ(it->posts.size(), 1);
        EXPECT_TRUE(window->m_LBtnAcountLogin->isEnabled());
        EXPECT_TRUE(window->m_LBtnDeviceLogin->isEnabled());
    }
}

} // namespace

namespace {

// The operator asked for recovery, then typed another address: the first
// device's late answers open no recovery dialog, and the link is usable for
// the next device.
TEST_F(DeviceLoginTest, RecoveryAnswersAfterTheAddressChangedOpenNothing)
{
    auto *it = pressOnRecordingItems("pw");
    DeviceIteminfo *d = it->deviceLoginItem();
    d->m_supportRecoverPassword = 1;
    d->m_useRecoverPassword = 1;
    emit it->connectStatus(5, false, 0);
    int opened = 0;
    LoginContext::instance().hooks().runRecoverPasswordDialog = [&](QWidget *, const DevAuthContext &, QJsonObject *,
                                                                    QString *) {
        ++opened;
        return false;
    };
    const QJsonObject range{{"result", "success"}, {"data", QJsonObject{}}};
    emit window->m_pLabRecoverPwd->linkActivated("#");
    emit it->httpReply(177, range, 0); // one answer in time
    window->m_EdtDeviceIP->setEditText("10.1.2.99");
    emit it->httpReply(178, range, 0); // the other one late
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(window->m_pLabRecoverPwd->isEnabled());
    EXPECT_FALSE(window->m_pLabRecoverPwd->isVisibleTo(window.get()));
}

} // namespace
