// Password recovery from the LAN search against simulated devices, and the
// page's guards around it: the new password goes only sealed for the
// device's transfer key (the answers as salted proofs when the device
// protects its secrets), a page left open across a new search sends nothing
// even when a new record sits at the old one's address, a late answer after
// a sealed request's time limit changes nothing, and HTTPS to a device with
// its own certificate pins that certificate on first use.
#include "test_cert.h"
#include "lan_search_flow_support.h"

#include "comm_texts.h"
#include "devauthcontext.h"
#include "devicecertpins.h"
#include "httpobj.h"
#include "language_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <unistd.h>

namespace {

class RecoverFixture : public FlowFixture {
protected:
    void SetUp() override
    {
        FlowFixture::SetUp();
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        // The account rules' messages, as the program shows them.
        yd::comm::setTextLookup([](int n) { return languageText(n); });
    }
    void TearDown() override
    {
        yd::comm::setTextLookup(nullptr);
        FlowFixture::TearDown();
    }

    // A device found by the SDK search at `ip`, web port `port`.
    static void found(Widget_Device_Online &page, const QString &ip, quint16 port, const QString &mac)
    {
        const QByteArray json = QString(R"({"ip":"%1","mac addr":"%2","device name":"Web","web port":%3,"media port":1})")
                                    .arg(ip, mac)
                                    .arg(port)
                                    .toUtf8();
        QCoreApplication::postEvent(&page, new QDevDataEvent(DevEventType::LanSearchResult, json.constData(), &page));
        QCoreApplication::sendPostedEvents(&page);
    }

    // The recover page, once shown, gets the answers and the new password;
    // after OK it ends (the key arrived) or shows why not, which is kept.
    void answerWhenShown(const QString &password)
    {
        whenShown<recoverPswUsePage>([this, password](recoverPswUsePage *content) {
            ++pagesShown;
            // Whatever fails below, the page does not stay open.
            const std::shared_ptr<void> closeAtEnd(nullptr, [content](void *) {
                if (content->isVisible())
                    content->window()->close();
            });
            ASSERT_EQ(content->answerCount(), 2);
            QTest::keyClicks(content->answerEdit(0), "red");
            QTest::keyClicks(content->answerEdit(1), "blue");
            QTest::keyClicks(content->passwordEdit(), password);
            QTest::keyClicks(content->confirmEdit(), password);
            QTest::mouseClick(content->okButton(), Qt::LeftButton);
            ASSERT_TRUE(yd::test::waitUntil([&] { return !content->isVisible() || !content->hint().isEmpty(); }, 5000));
            if (content->isVisible())
                hint = content->hint();
        });
    }

    static QJsonArray requests(yd::test::DevSimProcess &web, const QString &path)
    {
        QJsonArray out;
        for (const QJsonValue &v : web.command("http_api", "requests").value("requests").toArray())
            if (v.toObject().value("path").toString() == path)
                out.append(v);
        return out;
    }

    int pagesShown = 0;
    QString hint;
};

} // namespace

// Whatever the device says about password encryption, the new password goes
// sealed for its transfer key; the flag decides the answers' form and
// whether the device's own length bounds are checked first. Answers that
// would go in clear go only over verified HTTPS: over plain HTTP they stay.
TEST_F(RecoverFixture, NewPasswordTravelsSealedAndTheFlagPicksTheAnswersForm)
{
    const struct {
        bool passwordEnc;
        const char *password;
        bool sent;
        const char *answersForm;
        int refusal; // the page's hint when nothing is sent (0: the rules' message)
    } cases[] = {
        {false, "NewPass99", false, "", 3462}, // plain answers over plain HTTP
        {false, "Short1", false, "", 3462},
        {true, "Short1", false, "", 0}, // the device's rules: at least 8
        // The password edits take no more than the password maximum (15 unless
        // the device states its own); the account rule of the device decides.
        {true, "NewPassword-15c", true, "salted", 0},
    };
    yd::test::DevSimProcess web;
    const quint16 port = web.startFace("http_api", QJsonObject{{"rules", QJsonObject{{"min_length", 8}}}});
    ASSERT_NE(port, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password + std::string(c.passwordEnc ? " enc" : " plain"));
        offerRecovery(web, c.passwordEnc);
        web.command("http_api", "clear");
        const int setsBefore = web.command("http_api", "login_state").value("password_sets").toArray().size();
        M::instance()->clearDevices();
        Widget_Device_Online page;
        page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1));
        found(page, "127.0.0.1", port, "00:00:00:00:00:81");
        pagesShown = 0;
        hint.clear();
        env.toasts.clear();
        answerWhenShown(c.password);
        QMetaObject::invokeMethod(&page, "onRecoverPwdClicked", Q_ARG(int, 0));
        ASSERT_TRUE(yd::test::waitUntil([&] { return pagesShown == 1 && !QApplication::activeModalWidget(); }, 5000));
        ASSERT_TRUE(yd::test::waitUntil([&] { return page.httpClient()->outstanding() == 0; }, 5000));

        const QJsonArray sets = requests(web, "/API/RecoverPassword/Authorization/Set");
        const QJsonObject login = web.command("http_api", "login_state");
        if (!c.sent) {
            EXPECT_TRUE(sets.isEmpty());
            if (c.refusal) {
                EXPECT_EQ(hint, languageText(c.refusal));
                EXPECT_TRUE(requests(web, "/API/Login/TransKey/Get").isEmpty()) << "refused before asking for a key";
                continue;
            }
            // Judged by the rules the device sent, after its key and salt.
            DevAuthContext judge;
            judge.setAccountRules(QJsonObject{{"min_length", 8}});
            judge.setPasswordUnderTest(c.password);
            QString message;
            EXPECT_FALSE(judge.checkPassword(message));
            EXPECT_EQ(hint, message);
            EXPECT_EQ(requests(web, "/API/Login/TransKey/Get").size(), 2);
            EXPECT_EQ(requests(web, "/API/AccountRules/Get").size(), 1);
            continue;
        }
        EXPECT_EQ(env.toasts, QStringList{"text#273"});
        ASSERT_EQ(sets.size(), 1);
        // The device's account rules were asked for after its key, and judged the password.
        EXPECT_EQ(requests(web, "/API/AccountRules/Get").size(), 1);
        const QJsonObject data =
            QJsonDocument::fromJson(sets.at(0).toObject().value("body").toString().toUtf8()).object().value("data").toObject();
        EXPECT_FALSE(data.contains("password")) << "never in clear";
        const QJsonObject sealed = data.value("base_enc_password").toObject();
        EXPECT_FALSE(sealed.value("peer_key").toString().isEmpty());
        EXPECT_FALSE(sealed.value("cipher").toString().isEmpty());
        EXPECT_NE(sealed.value("cipher").toString(), QString(c.password));
        EXPECT_FALSE(data.contains("answers"));
        EXPECT_EQ(data.contains("enc_answers"), c.passwordEnc);
        EXPECT_EQ(login.value("answers_form").toString(), c.answersForm);
        // The device opened the envelope to the operator's password.
        const QJsonArray set = login.value("password_sets").toArray();
        ASSERT_EQ(set.size(), setsBefore + 1);
        EXPECT_EQ(set.last().toObject().value("password").toString(), c.password);
    }
}

// Whatever the device does with the new password, the operator is told:
// its success, its reason, a refusal without a known reason, an answer that
// is no answer, and no answer at all within the time limit.
TEST_F(RecoverFixture, TheDevicesAnswerToTheNewPasswordIsAlwaysSaid)
{
    const QString set = "/API/RecoverPassword/Authorization/Set";
    const struct {
        const char *what;
        QJsonObject mode;
        bool late; // no answer: the page's clock runs past the time limit
        const char *toast;
    } cases[] = {
        {"success", {{"mode", "reply"}, {"body", QJsonObject{{"result", "success"}}}}, false, "text#273"},
        {"a known reason",
         {{"mode", "reply"}, {"body", QJsonObject{{"result", "failed"}, {"error_code", "Authentication failed"}}}},
         false, "text#2513"},
        {"a reason of its own", {{"mode", "reply"}, {"body", QJsonObject{{"result", "failed"}, {"error_code", "busy"}}}},
         false, "text#1648"},
        {"an error status", {{"mode", "error"}, {"status", 500}, {"body", QJsonObject()}}, false, "text#1648"},
        {"no JSON", {{"mode", "nonjson"}}, false, "text#1648"},
        {"no answer", {{"mode", "silence"}}, true, "text#2405"},
    };
    yd::test::DevSimProcess web;
    const quint16 port = web.startFace("http_api", QJsonObject{{"rules", QJsonObject{{"min_length", 8}}}});
    ASSERT_NE(port, 0);
    offerRecovery(web, true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject mode = c.mode;
        mode.insert("path", set);
        web.command("http_api", "mode", mode);
        web.command("http_api", "clear");
        M::instance()->clearDevices();
        Widget_Device_Online page;
        qint64 now = 0;
        page.httpClient()->setClock([&now] { return now; });
        page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1));
        found(page, "127.0.0.1", port, "00:00:00:00:00:83");
        pagesShown = 0;
        env.toasts.clear();
        answerWhenShown("NewPassword-15c");
        QMetaObject::invokeMethod(&page, "onRecoverPwdClicked", Q_ARG(int, 0));
        ASSERT_TRUE(yd::test::waitUntil([&] { return pagesShown == 1 && !QApplication::activeModalWidget(); }, 5000));
        ASSERT_TRUE(yd::test::waitUntil([&] { return requests(web, set).size() == 1; }, 5000));
        if (c.late)
            now += Httparam::kTimeoutMs + 1;
        ASSERT_TRUE(yd::test::waitUntil([&] { return !env.toasts.isEmpty(); }, 5000));
        EXPECT_EQ(env.toasts, QStringList{c.toast});
    }
    web.command("http_api", "mode", {{"path", set}, {"mode", "auto"}});
}

// A device that offers no transfer key gets nothing: the page says why.
TEST_F(RecoverFixture, DeviceWithoutTransferKeyGetsNoPassword)
{
    yd::test::DevSimProcess web;
    const quint16 port = web.startFace("http_api", QJsonObject{{"rules", QJsonObject{{"min_length", 8}}}});
    ASSERT_NE(port, 0);
    offerRecovery(web, true);
    web.command("http_api", "mode",
                {{"path", "/API/Login/TransKey/Get"},
                 {"mode", "reply"},
                 {"body", QJsonObject{{"result", "success"}, {"data", QJsonObject{{"Key_lists", QJsonArray()}}}}}});
    Widget_Device_Online page;
    page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1));
    found(page, "127.0.0.1", port, "00:00:00:00:00:82");
    answerWhenShown("NewPass99");
    QMetaObject::invokeMethod(&page, "onRecoverPwdClicked", Q_ARG(int, 0));
    ASSERT_TRUE(yd::test::waitUntil([&] { return pagesShown == 1 && !QApplication::activeModalWidget(); }, 5000));
    EXPECT_EQ(hint, languageText(3417));
    EXPECT_TRUE(requests(web, "/API/RecoverPassword/Authorization/Set").isEmpty());
    EXPECT_TRUE(web.command("http_api", "login_state").value("password_sets").toArray().isEmpty());
}

// The recover page stays open while a new search replaces the table. Its
// answer then goes nowhere: not to a device found since, and not to the
// record that the new search put at the very address of the old one.
TEST_F(RecoverFixture, RecoverPageLeftOpenAcrossANewSearchSendsNothing)
{
    yd::test::DevSimProcess web;
    const quint16 port = web.startFace("http_api", QJsonObject{{"rules", QJsonObject{{"min_length", 8}}}});
    ASSERT_NE(port, 0) << web.error().toStdString();
    offerRecovery(web);
    const struct {
        const char *name;
        bool sameAddress;
    } cases[] = {{"another device found since", false}, {"a new record at the old address", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        web.command("http_api", "clear");
        M::instance()->clearDevices();
        Widget_Device_Online page;
        page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1));
        found(page, "127.0.0.1", port, "00:00:00:00:00:71");
        bool reused = false;
        whenShown<recoverPswUsePage>([&](recoverPswUsePage *content) {
            DEV_INFO_S *old = page.foundDevices().front();
            const DEV_INFO_S same = *old;
            page.refresh(true); // frees the record
            if (!c.sameAddress) {
                found(page, "127.0.0.1", port, "00:00:00:00:00:72");
            } else {
                // The new search's record of the same device lands where the
                // old one was (the allocator hands the freed block out again
                // among the next few of its size).
                std::vector<std::unique_ptr<DEV_INFO_S>> spare;
                for (int i = 0; i < 256 && !reused; ++i) {
                    spare.emplace_back(new DEV_INFO_S(same));
                    reused = spare.back().get() == old;
                }
                if (reused && page.createDevInfoList(spare.back().get(), false))
                    M::instance()->addDevice(*spare.back().release());
            }
            QTest::keyClicks(content->answerEdit(0), "red");
            QTest::keyClicks(content->answerEdit(1), "blue");
            QTest::keyClicks(content->passwordEdit(), "NewPass99");
            QTest::keyClicks(content->confirmEdit(), "NewPass99");
            QTest::mouseClick(content->okButton(), Qt::LeftButton);
            EXPECT_EQ(page.httpClient()->outstanding(), 0) << "not even the key request leaves";
            if (QApplication::activeModalWidget())
                QApplication::activeModalWidget()->close();
        });
        QMetaObject::invokeMethod(&page, "onRecoverPwdClicked", Q_ARG(int, 0));
        ASSERT_TRUE(yd::test::waitUntil([&] { return !QApplication::activeModalWidget() && page.httpClient()->outstanding() == 0; }, 5000));
        if (c.sameAddress && !reused)
            GTEST_SKIP() << "this allocator never reused the record's address";
        EXPECT_TRUE(requests(web, "/API/RecoverPassword/Authorization/Set").isEmpty());
        EXPECT_TRUE(web.command("http_api", "login_state").value("password_sets").toArray().isEmpty());
    }
}

// A sealed request that timed out is given up: the device's answer that
// comes after the new search changes nothing and reports nothing. About
// 3 s: three searches, each waiting out its multicast window.
TEST_F(RecoverFixture, LateAnswerAfterTheTimeLimitChangesNothing)
{
    NetnsLab lab(1);
    REQUIRE_LAB(lab);
    yd::test::DevSimProcess sim;
    sim.setLauncher({"ip", "netns", "exec", lab.link(1).ns});
    ASSERT_TRUE(sim.start({"discovery"}, {{"discovery", QJsonObject{{"iface_addr", lab.link(1).deviceAddr},
                                                                     {"devices", QJsonArray{device("Slow", "aa:bb:cc:00:05:01", "10.213.1.61", false, "dev-slow")}}}}}))
        << sim.error().toStdString();
    std::unique_ptr<Widget_Device_Online> page = searchedPage(lab);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(M::instance()->rowCount(), 1);

    // The device refuses (a message the operator would see), but late.
    sim.command("discovery", "force", {{"kind", "set_password"}, {"result", 2}});
    sim.command("discovery", "hold", {{"on", true}});
    ASSERT_TRUE(page->sendSetPassword(page->foundDevices().front(), "Passw0rd!"));
    EXPECT_TRUE(page->isPending("dev-slow"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return simDevice(sim, "dev-slow").value("set_password").toInt() == 1; }, 3000));

    page->timeOut(); // what the request timer runs
    EXPECT_FALSE(page->isPending("dev-slow"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->searching(); }, 8000));
    ASSERT_EQ(M::instance()->rowCount(), 1) << "the new search lists the device again";
    env.toasts.clear();
    EXPECT_EQ(sim.command("discovery", "release").value("released").toInt(), 1);
    // One more search: its answers come after the late one on the same path.
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->searching() && M::instance()->rowCount() == 1; }, 8000));
    EXPECT_TRUE(env.toasts.isEmpty()) << env.toasts.join(", ").toStdString();
    EXPECT_FALSE(page->requestTimer()->isActive());
}

// A device on web port 443 is reached over HTTPS with its self-signed
// certificate: pinned on first use, and a different certificate later is
// refused (nothing reaches that device) until the operator accepts it.
// About 2.5 s: two certificates made, three recoveries over TLS.
TEST_F(RecoverFixture, HttpsRecoveryPinsTheDevicesCertificate)
{
    yd::test::TempDir dir;
    auto makeCert = [&](const QString &name) {
        return yd::test::writeSelfSignedCert(dir.file(name + ".pem"), dir.file(name + ".key"), -1, 30, name);
    };
    ASSERT_TRUE(makeCert("a") && makeCert("b"));
    // Port 443 on a loopback address of this test's own.
    const int pid = int(getpid());
    const QString address = QString("127.%1.%2.%3").arg(100 + pid % 100).arg(1 + (pid / 100) % 250).arg(43);
    yd::test::DevSimProcess web;
    if (!web.start({"http_api"}, {{"http_api", QJsonObject{{"host", address},
                                                            {"tls_port", 443},
                                                            {"cert", dir.file("a.pem")},
                                                            {"key", dir.file("a.key")},
                                                            {"rules", QJsonObject{{"min_length", 8}}}}}}))
        GTEST_SKIP() << "cannot listen on " << address.toStdString() << ":443: " << web.error().toStdString();
    ASSERT_EQ(web.port("http_api", "tls_port"), 443);
    offerRecovery(web);
    DeviceCertPins pins;
    // Each page's client keeps connections of its own (none shared with
    // another client of the process): a later page shakes hands anew and
    // sees the certificate the device shows now.
    struct OwnConnections {
        QPointer<QNetworkAccessManager> shared = httpObj::sharedNetworkManager();
        OwnConnections() { httpObj::setSharedNetworkManager(nullptr); }
        ~OwnConnections() { httpObj::setSharedNetworkManager(shared); }
    } ownConnections;
    // One recovery from a page of its own, over the pins that the program
    // keeps across pages. Returns whether the recover page was shown (it is
    // driven when it is); a page shown when none is expected is a failure,
    // and closed at once, so that nothing waits on it.
    auto recover = [&](const QString &password, bool expectPage) {
        M::instance()->clearDevices();
        Widget_Device_Online page;
        page.httpClient()->setCertPins(&pins);
        page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1));
        found(page, address, 443, "00:00:00:00:00:91");
        EXPECT_EQ(page.foundDevices().size(), 1u);
        pagesShown = 0;
        env.toasts.clear();
        QTimer unexpected;
        if (expectPage) {
            answerWhenShown(password);
        } else {
            QObject::connect(&unexpected, &QTimer::timeout, [this] {
                QWidget *modal = QApplication::activeModalWidget();
                if (!modal || !modal->findChild<recoverPswUsePage *>())
                    return;
                ++pagesShown;
                ADD_FAILURE() << "the recover page opened";
                modal->close();
            });
            unexpected.start(10);
        }
        QMetaObject::invokeMethod(&page, "onRecoverPwdClicked", Q_ARG(int, 0));
        EXPECT_TRUE(yd::test::waitUntil([&] { return page.httpClient()->outstanding() == 0 && !QApplication::activeModalWidget(); }, 5000));
        return pagesShown == 1;
    };

    EXPECT_TRUE(recover("NewPass99", true));
    EXPECT_EQ(env.toasts, QStringList{"text#273"});
    EXPECT_EQ(web.command("http_api", "login_state").value("password_sets").toArray().size(), 1);
    const QByteArray pin = pins.pinned(address, 443);
    EXPECT_EQ(pin.size(), 64);

    // The device's certificate changes: refused before anything is sent.
    web.command("http_api", "load_cert", QJsonObject{{"cert", dir.file("b.pem")}, {"key", dir.file("b.key")}});
    web.command("http_api", "clear");
    EXPECT_FALSE(recover("NewPass88", false));
    EXPECT_EQ(env.toasts, QStringList{"text#3455"}) << "the operator learns why, once";
    EXPECT_TRUE(web.command("http_api", "requests").value("requests").toArray().isEmpty());
    EXPECT_EQ(pins.pinned(address, 443), pin) << "the pin is not replaced silently";
    // The operator accepts the new certificate: the next recovery runs.
    pins.forget(address, 443);
    EXPECT_TRUE(recover("NewPass77", true));
    EXPECT_EQ(env.toasts, QStringList{"text#273"});
    EXPECT_EQ(web.command("http_api", "login_state").value("password_sets").toArray().size(), 2);
}

// The search page's HTTP client calls a request a success only when the
// device said "success"; a refusal still hands its reply over (its
// "error_code" names the reason), and no reply at all is told apart.
TEST_F(RecoverFixture, HttpClientTellsSuccessRefusalAndNoReplyApart)
{
    yd::test::DevSimProcess web;
    const quint16 port = web.startFace("http_api");
    ASSERT_NE(port, 0) << web.error().toStdString();
    const QJsonObject refusal{{"result", "failed"}, {"error_code", "Not support"}};
    const struct {
        const char *name;
        QJsonObject mode; // the simulator's answer to the path
        int result;
        const char *errorCode; // what the handed-over reply says
    } cases[] = {
        {"success", {{"mode", "reply"}, {"body", QJsonObject{{"result", "success"}}}}, Httparam::kResultSuccess, ""},
        {"refused in a well-formed reply", {{"mode", "reply"}, {"body", refusal}}, Httparam::kResultRefused,
         "Not support"},
        {"refused with an error status", {{"mode", "error"}, {"status", 400}, {"body", refusal}},
         Httparam::kResultRefused, "Not support"},
        {"not JSON", {{"mode", "nonjson"}}, Httparam::kResultRefused, ""},
        {"no result member", {{"mode", "reply"}, {"body", QJsonObject{{"data", QJsonObject()}}}},
         Httparam::kResultRefused, ""},
    };
    Httparam http;
    int context = 0;
    int result = -100;
    QJsonObject reply;
    int answers = 0;
    QObject::connect(&http, &Httparam::HttpResp, [&](QString, int r, void *, int, QJsonObject o) {
        result = r;
        reply = o;
        ++answers;
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject mode = c.mode;
        mode.insert("path", "/API/Probe");
        web.command("http_api", "mode", mode);
        answers = 0;
        ASSERT_TRUE(http.postJson(QString("http://127.0.0.1:%1/API/Probe").arg(port), {}, &context, 1));
        ASSERT_TRUE(yd::test::waitUntil([&] { return answers == 1; }, 5000));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(reply.value("error_code").toString(), QString(c.errorCode));
    }
    // Nobody listens: a completed failure without an HTTP status.
    web.stop();
    answers = 0;
    ASSERT_TRUE(http.postJson(QString("http://127.0.0.1:%1/API/Probe").arg(port), {}, &context, 1));
    ASSERT_TRUE(yd::test::waitUntil([&] { return answers == 1; }, 5000));
    EXPECT_EQ(result, Httparam::kResultRefused);
    EXPECT_EQ(reply, (QJsonObject{{"htt_status", 0}}));
}

// A device that refuses either authorization query is not offered the
// recover page: the operator would otherwise be asked for answers and a new
// password the device already said it will not take.
TEST_F(RecoverFixture, RefusedAuthorizationQueryOpensNoRecoverPage)
{
    yd::test::DevSimProcess web;
    const quint16 port = web.startFace("http_api", QJsonObject{{"rules", QJsonObject{{"min_length", 8}}}});
    ASSERT_NE(port, 0) << web.error().toStdString();
    offerRecovery(web);
    int pagesOpened = 0;
    QTimer closer; // closes (and counts) a recover page that opens anyway
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->findChild<recoverPswUsePage *>()) {
            ++pagesOpened;
            modal->close();
        }
    });
    closer.start(10);
    for (const char *path : {"/API/RecoverPassword/Authorization/Range", "/API/RecoverPassword/Authorization/Get"}) {
        SCOPED_TRACE(path);
        web.command("http_api", "clear");
        web.command("http_api", "mode", {{"path", "/API/RecoverPassword/Authorization/Range"}, {"mode", "auto"}});
        web.command("http_api", "mode", {{"path", "/API/RecoverPassword/Authorization/Get"}, {"mode", "auto"}});
        web.command("http_api", "mode",
                    {{"path", path},
                     {"mode", "reply"},
                     {"body", QJsonObject{{"result", "failed"}, {"error_code", "Not support"}}}});
        M::instance()->clearDevices();
        Widget_Device_Online page;
        page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1));
        found(page, "127.0.0.1", port, "00:00:00:00:00:a1");
        pagesOpened = 0;
        env.toasts.clear();
        QMetaObject::invokeMethod(&page, "onRecoverPwdClicked", Q_ARG(int, 0));
        // Both queries went out and were answered.
        ASSERT_TRUE(yd::test::waitUntil(
            [&] {
                return requests(web, "/API/RecoverPassword/Authorization/Get").size() == 1 &&
                       page.httpClient()->outstanding() == 0 && !QApplication::activeModalWidget();
            },
            5000));
        EXPECT_EQ(requests(web, "/API/RecoverPassword/Authorization/Range").size(), 1);
        EXPECT_EQ(pagesOpened, 0);
        EXPECT_TRUE(requests(web, "/API/Login/TransKey/Get").isEmpty());
        EXPECT_TRUE(requests(web, "/API/RecoverPassword/Authorization/Set").isEmpty());
        EXPECT_FALSE(env.toasts.contains("text#273"));
    }
}

// When the authorization queries fail the recover page does not open, and
// the operator is told why once: the device's reason, a refusal without a
// known one, or no answer within the time limit.
TEST_F(RecoverFixture, AFailedAuthorizationQueryIsSaidOnce)
{
    const QString range = "/API/RecoverPassword/Authorization/Range", get = "/API/RecoverPassword/Authorization/Get";
    const QJsonObject notSupported{{"mode", "reply"}, {"body", QJsonObject{{"result", "failed"}, {"error_code", "Not support"}}}};
    const QJsonObject error500{{"mode", "error"}, {"status", 500}, {"body", QJsonObject()}};
    const QJsonObject silence{{"mode", "silence"}};
    const QJsonObject normal{{"mode", "auto"}};
    const struct {
        const char *what;
        QJsonObject range, get;
        bool late;
        QStringList toasts; // the one said is one of these (both refused: the first answer's)
    } cases[] = {
        {"the range refused with a reason", notSupported, normal, false, {"text#2514"}},
        {"the question query refused", normal, error500, false, {"text#1648"}},
        {"both refused", notSupported, error500, false, {"text#2514", "text#1648"}},
        {"no answer to the range", silence, normal, true, {"text#2405"}},
    };
    yd::test::DevSimProcess web;
    const quint16 port = web.startFace("http_api", QJsonObject{{"rules", QJsonObject{{"min_length", 8}}}});
    ASSERT_NE(port, 0) << web.error().toStdString();
    offerRecovery(web);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        web.command("http_api", "clear");
        for (const auto &m : {qMakePair(range, c.range), qMakePair(get, c.get)}) {
            QJsonObject mode = m.second;
            mode.insert("path", m.first);
            web.command("http_api", "mode", mode);
        }
        M::instance()->clearDevices();
        Widget_Device_Online page;
        qint64 now = 0;
        page.httpClient()->setClock([&now] { return now; });
        page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1));
        found(page, "127.0.0.1", port, "00:00:00:00:00:a2");
        env.toasts.clear();
        QMetaObject::invokeMethod(&page, "onRecoverPwdClicked", Q_ARG(int, 0));
        ASSERT_TRUE(yd::test::waitUntil([&] { return requests(web, get).size() == 1; }, 5000));
        if (c.late)
            now += Httparam::kTimeoutMs + 1;
        ASSERT_TRUE(yd::test::waitUntil([&] { return page.httpClient()->outstanding() == 0; }, 5000));
        QCoreApplication::processEvents();
        ASSERT_EQ(env.toasts.size(), 1) << env.toasts.join(",").toStdString();
        EXPECT_TRUE(c.toasts.contains(env.toasts.first())) << env.toasts.first().toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no recover page";
        EXPECT_TRUE(requests(web, "/API/RecoverPassword/Authorization/Set").isEmpty());
    }
    for (const QString &path : {range, get})
        web.command("http_api", "mode", {{"path", path}, {"mode", "auto"}});
}

// A recover page closed while its device's key was on the way leaves that
// key behind: when it comes late, the page opened since for another device
// does not seal its new password with it. About 3.5 s: two keys held back.
TEST_F(RecoverFixture, LateKeyOfAClosedPageIsNotUsedForAnotherDevice)
{
    yd::test::DevSimProcess webA, webB;
    const quint16 portA = webA.startFace("http_api", QJsonObject{{"rules", QJsonObject{{"min_length", 8}}}});
    // B at an address of its own: the page finds a row's record by address.
    const quint16 portB = webB.startFace(
        "http_api", QJsonObject{{"host", "127.0.0.2"}, {"rules", QJsonObject{{"min_length", 8}}}});
    ASSERT_TRUE(portA && portB);
    for (yd::test::DevSimProcess *web : {&webA, &webB})
        offerRecovery(*web, true);
    // A's key comes while B's is still awaited.
    webA.command("http_api", "mode", {{"path", "/API/Login/TransKey/Get"}, {"mode", "auto"}, {"delay", 0.6}});
    webB.command("http_api", "mode", {{"path", "/API/Login/TransKey/Get"}, {"mode", "auto"}, {"delay", 1.2}});
    Widget_Device_Online page;
    page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1));
    found(page, "127.0.0.1", portA, "00:00:00:00:00:b1");
    found(page, "127.0.0.2", portB, "00:00:00:00:00:b2");
    ASSERT_EQ(page.foundDevices().size(), 2u);
    const auto rowOf = [&](quint16 port) {
        const QList<YdEquipment *> rows = M::instance()->devices();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i)->webPort == port)
                return i;
        return -1;
    };
    // A: OK pressed, then the page is closed before the key came.
    whenShown<recoverPswUsePage>([&](recoverPswUsePage *content) {
        QTest::keyClicks(content->answerEdit(0), "red");
        QTest::keyClicks(content->answerEdit(1), "blue");
        QTest::keyClicks(content->passwordEdit(), "NewPassA1");
        QTest::keyClicks(content->confirmEdit(), "NewPassA1");
        QTest::mouseClick(content->okButton(), Qt::LeftButton);
        content->window()->close();
    });
    QMetaObject::invokeMethod(&page, "onRecoverPwdClicked", Q_ARG(int, rowOf(portA)));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !QApplication::activeModalWidget() && !requests(webA, "/API/Login/TransKey/Get").isEmpty(); }, 5000));
    // B: its page ends once its own key is in.
    answerWhenShown("NewPassB2");
    QMetaObject::invokeMethod(&page, "onRecoverPwdClicked", Q_ARG(int, rowOf(portB)));
    ASSERT_TRUE(yd::test::waitUntil([&] { return pagesShown == 1 && !QApplication::activeModalWidget(); }, 8000));
    ASSERT_TRUE(yd::test::waitUntil([&] { return page.httpClient()->outstanding() == 0; }, 5000));
    EXPECT_TRUE(hint.isEmpty()) << hint.toStdString();
    EXPECT_TRUE(requests(webA, "/API/RecoverPassword/Authorization/Set").isEmpty());
    const QJsonArray sets = webB.command("http_api", "login_state").value("password_sets").toArray();
    ASSERT_EQ(sets.size(), 1) << "B opened the envelope: it was sealed for B's key";
    EXPECT_EQ(sets.first().toObject().value("password").toString(), "NewPassB2");
}
