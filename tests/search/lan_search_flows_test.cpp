// The LAN search page's device actions against simulated devices: devices
// behind a veth link of a test-made network namespace are activated over
// sealed multicast requests and then accept that password; a network change
// (nonce, then digest) moves a device to a new address where the next search
// finds it; password recovery runs over a simulated device's web API. Dialogs
// are driven by typing and clicks; results are read from the simulator, the
// page's model and its hand-over list.
#include "lan_search_flow_support.h"
#include "x25519.h"

#include <QHostAddress>
#include <QTcpServer>

// About 5 s: five searches, each waiting out its multicast window (the
// devices answer only within it).
TEST_F(FlowFixture, ActivateThenReaddressOverSealedRequests)
{
    NetnsLab lab(1);
    REQUIRE_LAB(lab);
    yd::test::DevSimProcess sim;
    sim.setLauncher({"ip", "netns", "exec", lab.link(1).ns});
    QJsonObject second = device("New-2", "aa:bb:cc:00:01:02", "10.213.1.32", false, "dev-new2");
    second.insert("dhcp_ip", "10.213.1.58"); // what its DHCP server hands it
    const QJsonArray devices{device("New-1", "aa:bb:cc:00:01:01", "10.213.1.31", false, "dev-new1"), second,
                             device("Old", "aa:bb:cc:00:01:03", "10.213.1.33", true, "dev-old")};
    ASSERT_TRUE(sim.start({"discovery"}, {{"discovery", QJsonObject{{"iface_addr", lab.link(1).deviceAddr}, {"devices", devices}}}}))
        << sim.error().toStdString();

    std::unique_ptr<Widget_Device_Online> page;
    {
        ThreadInNamespace there(lab.client());
        ASSERT_TRUE(there.ok());
        page = std::make_unique<Widget_Device_Online>();
    }
    int addRequests = 0;
    QList<QStringList> handedOver;
    QObject::connect(page.get(), &Widget_Device_Online::AddOnlineDeviceRequest, [&] {
        ++addRequests;
        QStringList ips;
        for (YdEquipment *e : page->devicesToAdd())
            ips << e->ipAddress + " " + e->userName + " " + e->password;
        handedOver << ips;
    });
    page->resize(1035, 347);
    page->show();
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->searching(); }, 8000));
    ASSERT_EQ(M::instance()->rowCount(), 3);
    EXPECT_FALSE(rowByMac("AA-BB-CC-00-01-01")->activated);
    for (const char *id : {"dev-new1", "dev-new2", "dev-old"}) {
        const QJsonObject s = simDevice(sim, id);
        EXPECT_EQ(s.value("set_password").toInt() + s.value("update_info").toInt(), 0)
            << id << ": nothing is sent to a device because it answered";
    }

    // The activation bar: checked rows, of which one is activated already.
    QTest::mouseClick(page->batchActivateButton(), Qt::LeftButton);
    ASSERT_TRUE(page->batchMode());
    EXPECT_TRUE(page->activationBar()->isVisible());
    EXPECT_FALSE(page->refreshButton()->isEnabled());
    for (const char *mac : {"AA-BB-CC-00-01-01", "AA-BB-CC-00-01-02", "AA-BB-CC-00-01-03"})
        M::instance()->setData(M::instance()->index(rowOf(mac), M::ColCheck), Qt::Checked, Qt::CheckStateRole);

    // Refusals before anything is sent.
    const struct {
        const char *password, *confirm;
        QString toast;
    } refused[] = {{"", "", "text#2349"}, {"Passw0rd!", "", "text#2350"}, {"Passw0rd!", "Passw0rd?", "text#2351"}};
    for (const auto &c : refused) {
        retype(page->activationPassword(), c.password);
        retype(page->activationConfirm(), c.confirm);
        env.toasts.clear();
        QTest::mouseClick(page->activateButton(), Qt::LeftButton);
        EXPECT_EQ(env.toasts, QStringList{c.toast});
    }
    EXPECT_EQ(simDevice(sim, "dev-new1").value("set_password").toInt(), 0);

    retype(page->activationPassword(), "Passw0rd!");
    retype(page->activationConfirm(), "Passw0rd!");
    confirmTargets();
    QTest::mouseClick(page->activateButton(), Qt::LeftButton);
    EXPECT_TRUE(M::instance()->busy);
    ASSERT_TRUE(yd::test::waitUntil([&] { return addRequests == 1; }, 5000));
    EXPECT_TRUE(page->pendingActivations().isEmpty());
    EXPECT_FALSE(M::instance()->busy);
    EXPECT_FALSE(page->activationTimer()->isActive());
    ASSERT_EQ(handedOver.size(), 1);
    handedOver.first().sort();
    EXPECT_EQ(handedOver.first(), QStringList({"10.213.1.31 admin Passw0rd!", "10.213.1.32 admin Passw0rd!"}));
    for (const char *id : {"dev-new1", "dev-new2"}) {
        const QJsonObject s = simDevice(sim, id);
        EXPECT_EQ(s.value("set_password").toInt(), 1) << id;
        EXPECT_EQ(s.value("password").toString(), "Passw0rd!") << id;
        EXPECT_TRUE(s.value("activated").toBool()) << id;
    }
    EXPECT_EQ(simDevice(sim, "dev-old").value("set_password").toInt(), 0) << "the activated row was only unchecked";
    const QJsonArray raw = sim.command("discovery", "raw_requests").value("requests").toArray();
    EXPECT_EQ(raw.size(), 2);
    for (const QJsonValue &r : raw)
        EXPECT_FALSE(QByteArray::fromHex(r.toString().toLatin1()).contains("Passw0rd!")) << "the password goes sealed";
    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    page->grab().save(yd::test::binDir() + "/../screenshots/lan_search_page_activation.png");
    EXPECT_TRUE(rowByMac("AA-BB-CC-00-01-01")->activated);
    EXPECT_FALSE(rowByMac("AA-BB-CC-00-01-03")->checked);
    QTest::mouseClick(page->batchActivateButton(), Qt::LeftButton);
    EXPECT_FALSE(page->activationBar()->isVisible());

    // A network change of the new device with the password it was given:
    // nonce, then digest; the device moves and the next search finds it there.
    whenModal([] {
        auto *dialog = QApplication::activeModalWidget()->findChild<widget_Device_Initialize *>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->modifyMode());
        QTest::keyClicks(dialog->passwordEdit(), "Passw0rd!");
        retype(dialog->addressEdit(), "10.213.1.51");
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    confirmTargets();
    page->EidtedDevInfoRespone(rowOf("AA-BB-CC-00-01-01"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return addRequests == 2; }, 5000));
    EXPECT_EQ(handedOver.last(), QStringList{"10.213.1.51 admin Passw0rd!"}) << "added under its new address";
    const QJsonObject moved = simDevice(sim, "dev-new1");
    EXPECT_EQ(moved.value("update_info").toInt(), 2);
    EXPECT_EQ(moved.value("wired_ip").toString(), "10.213.1.51");
    EXPECT_FALSE(moved.value("dhcp").toBool());
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->searching(); }, 3000)) << "a new search follows";
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->searching(); }, 8000));
    ASSERT_NE(rowByMac("AA-BB-CC-00-01-01"), nullptr);
    EXPECT_EQ(rowByMac("AA-BB-CC-00-01-01")->ipAddress, "10.213.1.51");

    // A listed device keeps its row in the list: it is moved, not added.
    list.listed = {{"AA-BB-CC-00-01-02", "10.213.1.32", "", 6036}};
    whenModal([] {
        auto *dialog = QApplication::activeModalWidget()->findChild<widget_Device_Initialize *>();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->passwordEdit(), "Passw0rd!");
        retype(dialog->addressEdit(), "10.213.1.52");
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    confirmTargets();
    page->EidtedDevInfoRespone(rowOf("AA-BB-CC-00-01-02"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !list.moves.isEmpty(); }, 5000));
    EXPECT_EQ(list.moves, QStringList{"AA-BB-CC-00-01-02 10.213.1.52 Passw0rd!"});
    EXPECT_EQ(addRequests, 2);
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->searching(); }, 3000));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->searching(); }, 8000));

    // Another listed device already uses the new address and port: the
    // device moves, nothing is added or changed in the list, and the
    // operator is told.
    list.listed << LanSearchDeviceList::Listed{"11-22-33-44-55-66", "10.213.1.55", "", 6036};
    whenShown<widget_Device_Initialize>([](widget_Device_Initialize *dialog) {
        QTest::keyClicks(dialog->passwordEdit(), "Passw0rd!");
        retype(dialog->addressEdit(), "10.213.1.55");
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    confirmTargets();
    list.listed << LanSearchDeviceList::Listed{"AA-BB-CC-00-01-01", "10.213.1.51", "", 6036};
    env.toasts.clear();
    page->EidtedDevInfoRespone(rowOf("AA-BB-CC-00-01-01"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->searching(); }, 5000));
    EXPECT_EQ(simDevice(sim, "dev-new1").value("wired_ip").toString(), "10.213.1.55");
    EXPECT_EQ(addRequests, 2);
    EXPECT_EQ(list.moves.size(), 1);
    EXPECT_TRUE(env.toasts.contains("text#3480")) << env.toasts.join('|').toStdString();
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->searching(); }, 8000));
    list.listed.removeLast();

    // Switched to DHCP: its address is known only from the search that
    // follows, which moves the listed device's entry there.
    whenShown<widget_Device_Initialize>([](widget_Device_Initialize *dialog) {
        QTest::keyClicks(dialog->passwordEdit(), "Passw0rd!");
        QTest::mouseClick(dialog->dhcpBox(), Qt::LeftButton, {}, QPoint(6, dialog->dhcpBox()->height() / 2));
        ASSERT_TRUE(dialog->dhcpBox()->isChecked());
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    confirmTargets();
    page->EidtedDevInfoRespone(rowOf("AA-BB-CC-00-01-02"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->searching(); }, 5000));
    EXPECT_TRUE(simDevice(sim, "dev-new2").value("dhcp").toBool());
    EXPECT_EQ(simDevice(sim, "dev-new2").value("wired_ip").toString(), "10.213.1.58");
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->searching(); }, 8000));
    EXPECT_EQ(list.moves, (QStringList{"AA-BB-CC-00-01-02 10.213.1.52 Passw0rd!",
                                       "AA-BB-CC-00-01-02 10.213.1.58 Passw0rd!"}));
    EXPECT_EQ(addRequests, 2);

    // A wrong password: the device refuses the digest and stays where it is.
    whenModal([] {
        auto *dialog = QApplication::activeModalWidget()->findChild<widget_Device_Initialize *>();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->passwordEdit(), "not-it");
        retype(dialog->addressEdit(), "10.213.1.53");
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    env.toasts.clear();
    confirmTargets();
    page->EidtedDevInfoRespone(rowOf("AA-BB-CC-00-01-03"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !env.toasts.isEmpty(); }, 5000));
    EXPECT_EQ(env.toasts, QStringList{"text#1824"});
    EXPECT_EQ(simDevice(sim, "dev-old").value("wired_ip").toString(), "10.213.1.33");
    EXPECT_FALSE(page->netChangePending());
    EXPECT_FALSE(page->requestTimer()->isActive());
    EXPECT_TRUE(page->refreshButton()->isEnabled());
    EXPECT_EQ(addRequests, 2);
}

// Answers to sealed requests handed to the page as the transport does:
// unknown codes fail, a second copy is ignored, an answer for a row that is
// activated meanwhile counts as a failure.
TEST_F(FlowFixture, SealedAnswersAreMatchedToPendingRequests)
{
    Widget_Device_Online page;
    page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1)); // nothing leaves this host
    DEV_INFO_S d;
    d.ipAddress = "10.0.0.9";
    d.macAddress = "AA-00-00-00-00-09";
    d.deviceId = "dev-9";
    d.activated = false;
    M::instance()->addDevice(d);
    YdEquipment *row = rowByMac("AA-00-00-00-00-09");
    ASSERT_NE(row, nullptr);
    int added = 0;
    QObject::connect(&page, &Widget_Device_Online::AddOnlineDeviceRequest, [&] { ++added; });
    const struct {
        int code;
        QStringList toasts;
        bool activated;
    } cases[] = {{7, {}, false}, {42, {}, false}, {5, {"text#1827"}, false}, {8, {"text#2828"}, false}, {6, {}, true}};
    for (const auto &c : cases) {
        row->activated = false;
        env.toasts.clear();
        multicast::DecReply_SetPassword reply;
        reply.set_result(multicast::DecReply_SetPassword_Result(c.code));
        page.hasSetPwd(reply, "dev-9");
        EXPECT_EQ(env.toasts, c.toasts) << c.code;
        EXPECT_EQ(row->activated, c.activated) << c.code;
    }
    EXPECT_EQ(added, 1) << "only the success is handed over";
    // Already activated: the same success now counts as a failure, and its
    // result has no message.
    env.toasts.clear();
    multicast::DecReply_SetPassword again;
    page.hasSetPwd(again, "dev-9");
    EXPECT_TRUE(env.toasts.isEmpty());
    EXPECT_TRUE(row->activated);
    EXPECT_TRUE(page.refreshButton()->isEnabled());
}

// Password recovery over a simulated device's web API on 127.0.0.1.
TEST_F(FlowFixture, PasswordRecoveryOverTheWebApi)
{
    yd::test::DevSimProcess web;
    const quint16 port = web.startFace("http_api", QJsonObject{{"rules", QJsonObject{{"min_length", 8}}}});
    ASSERT_NE(port, 0) << web.error().toStdString();
    Widget_Device_Online page;
    page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1));
    auto post = [&](const QByteArray &json) {
        QCoreApplication::postEvent(&page, new QDevDataEvent(DevEventType::LanSearchResult, json.constData(), &page));
        QCoreApplication::sendPostedEvents(&page);
    };
    post(QString(R"({"ip":"127.0.0.1","mac addr":"00:00:00:00:00:51","device name":"Web","web port":%1,"media port":1})")
             .arg(port)
             .toUtf8());
    post(R"({"ip":"127.0.0.2","mac addr":"00:00:00:00:00:52","device name":"Switch","device type ull":6441281063647905025})");
    ASSERT_EQ(page.foundDevices().size(), 2u);

    // A device whose capability query gives no data: refused.
    web.command("http_api", "mode", {{"path", "/API/Login/Range"}, {"mode", "reply"}, {"body", QJsonObject{{"result", "failed"}}}});
    env.toasts.clear();
    QMetaObject::invokeMethod(&page, "onRecoverPwdClicked", Q_ARG(int, rowOf("00-00-00-00-00-51")));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !env.toasts.isEmpty(); }, 5000));
    EXPECT_EQ(env.toasts, QStringList{"text#1822"});
    // Answers go sealed (the device encrypts passwords): over plain HTTP no
    // clear answer would leave.
    offerRecovery(web, true);

    // A switch recovers no password: refused without any request.
    env.toasts.clear();
    QMetaObject::invokeMethod(&page, "onRecoverPwdClicked", Q_ARG(int, rowOf("00-00-00-00-00-52")));
    EXPECT_EQ(env.toasts, QStringList{"text#1822"});
    EXPECT_EQ(page.httpClient()->outstanding(), 0);

    // The wrong answers first: the device refuses and nothing changes.
    const struct {
        const char *answer;
        QString toast;
        int sets;
    } attempts[] = {{"green", "text#2513", 0}, {"blue", "text#273", 1}};
    for (const auto &a : attempts) {
        bool pageShown = false;
        const QString answer = a.answer;
        whenShown<recoverPswUsePage>([&pageShown, answer](recoverPswUsePage *content) {
            pageShown = true;
            ASSERT_EQ(content->answerCount(), 2);
            QTest::keyClicks(content->answerEdit(0), "red");
            QTest::keyClicks(content->answerEdit(1), answer);
            QTest::keyClicks(content->passwordEdit(), "NewPass99");
            QTest::keyClicks(content->confirmEdit(), "NewPass99");
            QTest::mouseClick(content->okButton(), Qt::LeftButton);
        });
        env.toasts.clear();
        QMetaObject::invokeMethod(&page, "onRecoverPwdClicked", Q_ARG(int, rowOf("00-00-00-00-00-51")));
        ASSERT_TRUE(yd::test::waitUntil([&] { return !env.toasts.isEmpty(); }, 5000)) << a.answer;
        EXPECT_TRUE(pageShown);
        EXPECT_EQ(env.toasts, QStringList{a.toast}) << a.answer;
        const QJsonArray sets = web.command("http_api", "login_state").value("password_sets").toArray();
        EXPECT_EQ(sets.size(), a.sets) << a.answer;
    }
    const QJsonArray sets = web.command("http_api", "login_state").value("password_sets").toArray();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets.at(0).toObject().value("password").toString(), "NewPass99");

    // Only one authorisation reply succeeds: the recover page does not open
    // and the failure is said; replies of a search cleared meanwhile are
    // dropped.
    web.command("http_api", "mode", {{"path", "/API/RecoverPassword/Authorization/Get"}, {"mode", "error"}, {"status", 500}});
    env.toasts.clear();
    QMetaObject::invokeMethod(&page, "onRecoverPwdClicked", Q_ARG(int, rowOf("00-00-00-00-00-51")));
    ASSERT_TRUE(yd::test::waitUntil([&] { return page.httpClient()->outstanding() == 0; }, 5000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(env.toasts, QStringList{"text#1648"});
    QMetaObject::invokeMethod(&page, "onRecoverPwdClicked", Q_ARG(int, rowOf("00-00-00-00-00-51")));
    EXPECT_GT(page.httpClient()->outstanding(), 0);
    page.refresh(true);
    EXPECT_EQ(page.httpClient()->outstanding(), 0) << "a cleared search cancels its requests";
}

// A device found through the maker's SDK is re-addressed through the SDK on
// the page's worker thread; only the latest job's result is reported.
TEST_F(FlowFixture, SdkFoundDeviceIsChangedThroughTheSdk)
{
    yd::test::DevSimProcess sdk;
    const QJsonObject simulated{{"ip", "127.0.0.1"},      {"mac addr", "AA-BB-CC-00-02-01"}, {"device name", "Sdk-1"},
                                {"netmask", "255.0.0.0"}, {"gateway", "127.0.0.254"},       {"network mode", "static"},
                                {"media port", 6036},     {"web port", 80},                 {"password", "Sdk12345"}};
    ASSERT_TRUE(sdk.start({"sdk_search"}, {{"sdk_search", QJsonObject{{"devices", QJsonArray{simulated}}}}}))
        << sdk.error().toStdString();
    YdNetStandInSetSearchTarget("127.0.0.1", sdk.port("sdk_search"));
    Widget_Device_Online::Timing t = Widget_Device_Online::timing();
    t.sdkMs = 300; // the Hikvision search below is not simulated: its time limit ends it
    Widget_Device_Online::setTiming(t);
    Widget_Device_Online page;
    page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1)); // no datagram leaves this host
    auto post = [&](const QJsonObject &o) {
        const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
        QCoreApplication::postEvent(&page, new QDevDataEvent(DevEventType::LanSearchResult, json.constData(), &page));
        QCoreApplication::sendPostedEvents(&page);
    };
    post(simulated);
    ASSERT_EQ(page.foundDevices().size(), 1u);

    const struct {
        const char *password, *address;
        QString toast;
        const char *ipAfter;
    } attempts[] = {{"wrong", "127.0.0.7", "text#929", "127.0.0.1"}, {"Sdk12345", "127.0.0.9", "text#922", "127.0.0.9"}};
    for (const auto &a : attempts) {
        const QString password = a.password, address = a.address;
        whenShown<widget_device_modify_new>([password, address](widget_device_modify_new *dialog) {
            QTest::keyClicks(dialog->passwordEdit(), password);
            retype(dialog->addressEdit(), address);
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        env.toasts.clear();
        page.EidtedDevInfoRespone(0);
        EXPECT_TRUE(page.searching()) << "the dialog closed and a new search started";
        EXPECT_TRUE(page.modifyResultTimer()->isActive());
        ASSERT_TRUE(yd::test::waitUntil([&] { return !env.toasts.isEmpty(); }, 5000)) << a.password;
        EXPECT_EQ(env.toasts, QStringList{a.toast});
        EXPECT_FALSE(page.modifyResultTimer()->isActive());
        ASSERT_TRUE(yd::test::waitUntil([&] { return !page.searching(); }, 5000));
        const QJsonObject stats = sdk.command("sdk_search", "stats");
        EXPECT_EQ(stats.value("devices").toArray().at(0).toObject().value("ip").toString(), a.ipAfter);
        const QJsonObject sent = stats.value("edits").toArray().last().toObject();
        EXPECT_EQ(sent.value("change ip").toString(), a.address);
        EXPECT_EQ(sent.value("original ip").toString(), "127.0.0.1");
        EXPECT_EQ(sent.value("user").toString(), "admin");
        EXPECT_FALSE(sent.contains("password")) << "the simulator keeps no password";
        // Back to the device's present address for the next attempt.
        post(QJsonObject(simulated));
    }
    YdNetStandInSetSearchTarget(nullptr, 0);
}

// A second SDK change started before the first has answered: only the
// second is reported; a result after the time limit is not reported at all.
TEST_F(FlowFixture, OnlyTheLatestSdkChangeIsReported)
{
    Widget_Device_Online page;
    env.toasts.clear();
    QTimer *limit = page.modifyResultTimer();
    limit->start(30000);
    emit page.modifyDevInfoFinish(page.modifyJobIndex() + 1, 0); // not the latest job
    QCoreApplication::processEvents();
    EXPECT_TRUE(env.toasts.isEmpty());
    emit page.modifyDevInfoFinish(page.modifyJobIndex(), -1);
    QCoreApplication::processEvents();
    EXPECT_EQ(env.toasts, QStringList{"text#929"});
    EXPECT_FALSE(limit->isActive());
    env.toasts.clear();
    emit page.modifyDevInfoFinish(page.modifyJobIndex(), 0); // after the limit
    QCoreApplication::processEvents();
    EXPECT_TRUE(env.toasts.isEmpty());
}

// About 3 s: two searches. A recorder that can also set its cameras'
// password asks first (cancel: nothing is sent); a password below a
// device's rule is refused on its row; a device the list holds takes the
// new password there instead of being added; a single activation from the
// edit dialog goes on with the network change it asked for.
TEST_F(FlowFixture, ActivationAsksRecordersAndKeepsToEachDevicesRule)
{
    NetnsLab lab(1);
    REQUIRE_LAB(lab);
    yd::test::DevSimProcess sim;
    sim.setLauncher({"ip", "netns", "exec", lab.link(1).ns});
    QJsonObject nvr = device("Nvr", "aa:bb:cc:00:03:01", "10.213.1.41", false, "dev-nvr");
    nvr.insert("category", 1);
    nvr.insert("channel_num", 8);
    nvr.insert("software_version", "N8-V8.2.4");
    QJsonObject cam = device("Cam", "aa:bb:cc:00:03:02", "10.213.1.42", false, "dev-cam");
    cam.insert("password_rule", QJsonObject{{"min_length", 12}, {"max_length", 32}});
    ASSERT_TRUE(sim.start({"discovery"}, {{"discovery", QJsonObject{{"iface_addr", lab.link(1).deviceAddr},
                                                                     {"devices", QJsonArray{nvr, cam}}}}}))
        << sim.error().toStdString();
    Widget_Device_Online::Timing t = Widget_Device_Online::timing();
    t.activationMs = 400;
    Widget_Device_Online::setTiming(t);
    std::unique_ptr<Widget_Device_Online> page = searchedPage(lab);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(M::instance()->rowCount(), 2);
    int addRequests = 0;
    QStringList handedOver;
    QObject::connect(page.get(), &Widget_Device_Online::AddOnlineDeviceRequest, [&] {
        ++addRequests;
        for (YdEquipment *e : page->devicesToAdd())
            handedOver << e->ipAddress + " " + e->password;
    });
    QTest::mouseClick(page->batchActivateButton(), Qt::LeftButton);
    auto checkBoth = [&] {
        for (const char *mac : {"AA-BB-CC-00-03-01", "AA-BB-CC-00-03-02"})
            M::instance()->setData(M::instance()->index(rowOf(mac), M::ColCheck), Qt::Checked, Qt::CheckStateRole);
    };
    retype(page->activationPassword(), "Passw0rd!");
    retype(page->activationConfirm(), "Passw0rd!");

    // Cancelling the recorders' question sends nothing at all.
    checkBoth();
    bool asked = false;
    whenShown<widget_syncIpc_password>([&asked](widget_syncIpc_password *dialog) {
        asked = true;
        EXPECT_EQ(dialog->model()->rowCount(), 1) << "only the recorder is listed";
        dialog->window()->close();
    });
    QTest::mouseClick(page->activateButton(), Qt::LeftButton);
    EXPECT_TRUE(asked);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->activationTimer()->isActive());
    EXPECT_FALSE(page->isPending("dev-nvr"));
    EXPECT_FALSE(page->isPending("dev-cam"));

    // Accepted with the cameras' password; the recorder is listed already.
    list.listed = {{"AA-BB-CC-00-03-01", "10.213.1.41", "", 6036}};
    checkBoth();
    whenShown<widget_syncIpc_password>([](widget_syncIpc_password *dialog) {
        // The cameras get a password of their own: no synchronising.
        ASSERT_FALSE(dialog->syncBox()->isChecked());
        QTest::keyClicks(dialog->passwordEdit(), "Ipc12345");
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    confirmTargets();
    QTest::mouseClick(page->activateButton(), Qt::LeftButton);
    EXPECT_TRUE(rowByMac("AA-BB-CC-00-03-02")->statusTimerForTest()->isActive()) << "below the camera's rule";
    EXPECT_FALSE(page->isPending("dev-cam"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !list.passwordChanges.isEmpty(); }, 5000));
    EXPECT_EQ(list.passwordChanges, QStringList{"AA-BB-CC-00-03-01 Passw0rd!"});
    const QJsonObject recorder = simDevice(sim, "dev-nvr");
    EXPECT_FALSE(recorder.value("sync_ipc_pwd").toBool());
    EXPECT_EQ(recorder.value("conn_ipc_pwd").toString(), "Ipc12345");
    EXPECT_EQ(simDevice(sim, "dev-cam").value("set_password").toInt(), 0);
    // No request went to the camera: the activation ends with the recorder's reply.
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->pendingActivations().isEmpty(); }, 3000));
    EXPECT_FALSE(page->activationTimer()->isActive());
    EXPECT_FALSE(M::instance()->busy);
    EXPECT_TRUE(page->activateButton()->isEnabled());
    EXPECT_EQ(addRequests, 0) << "a listed device is not added again";
    QTest::mouseClick(page->batchActivateButton(), Qt::LeftButton);

    // The camera activated alone from its edit button, with a new address.
    whenShown<widget_Device_Initialize>([](widget_Device_Initialize *dialog) {
        EXPECT_FALSE(dialog->modifyMode());
        QTest::keyClicks(dialog->passwordEdit(), "LongPassw0rd!");
        QTest::keyClicks(dialog->confirmEdit(), "LongPassw0rd!");
        retype(dialog->addressEdit(), "10.213.1.62");
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    confirmTargets();
    page->EidtedDevInfoRespone(rowOf("AA-BB-CC-00-03-02"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return addRequests == 1; }, 5000));
    const QJsonObject camera = simDevice(sim, "dev-cam");
    EXPECT_EQ(camera.value("password").toString(), "LongPassw0rd!");
    EXPECT_EQ(camera.value("wired_ip").toString(), "10.213.1.62");
    EXPECT_EQ(handedOver, QStringList{"10.213.1.62 LongPassw0rd!"}) << "added once, under its new address";
}

// A device below its own password rule gets nothing sent and no reply will
// come for it: the others' activation still ends, and they are handed over.
TEST_F(FlowFixture, RowsSentNothingDoNotHoldBackTheOthers)
{
    NetnsLab lab(1);
    REQUIRE_LAB(lab);
    yd::test::DevSimProcess sim;
    sim.setLauncher({"ip", "netns", "exec", lab.link(1).ns});
    const QJsonObject easy = device("Easy", "aa:bb:cc:00:04:01", "10.213.1.51", false, "dev-easy");
    QJsonObject strict = device("Strict", "aa:bb:cc:00:04:02", "10.213.1.52", false, "dev-strict");
    strict.insert("password_rule", QJsonObject{{"min_length", 12}, {"max_length", 32}});
    ASSERT_TRUE(sim.start({"discovery"}, {{"discovery", QJsonObject{{"iface_addr", lab.link(1).deviceAddr},
                                                                     {"devices", QJsonArray{easy, strict}}}}}))
        << sim.error().toStdString();
    std::unique_ptr<Widget_Device_Online> page = searchedPage(lab);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(M::instance()->rowCount(), 2);
    QStringList handedOver;
    QObject::connect(page.get(), &Widget_Device_Online::AddOnlineDeviceRequest, [&] {
        for (YdEquipment *e : page->devicesToAdd())
            handedOver << e->ipAddress + " " + e->password;
    });
    QTest::mouseClick(page->batchActivateButton(), Qt::LeftButton);
    for (const char *mac : {"AA-BB-CC-00-04-01", "AA-BB-CC-00-04-02"})
        M::instance()->setData(M::instance()->index(rowOf(mac), M::ColCheck), Qt::Checked, Qt::CheckStateRole);
    retype(page->activationPassword(), "Passw0rd!");
    retype(page->activationConfirm(), "Passw0rd!");
    confirmTargets();
    QTest::mouseClick(page->activateButton(), Qt::LeftButton);
    EXPECT_FALSE(page->isPending("dev-strict"));
    EXPECT_EQ(page->pendingActivations().size(), 1) << "only the row a request went to waits";
    ASSERT_TRUE(yd::test::waitUntil([&] { return !handedOver.isEmpty(); }, 3000)) << "the activated device is added";
    EXPECT_EQ(handedOver, QStringList{"10.213.1.51 Passw0rd!"});
    EXPECT_EQ(simDevice(sim, "dev-easy").value("password").toString(), "Passw0rd!");
    EXPECT_FALSE(page->activationTimer()->isActive()) << "the activation ended with the last reply";
    EXPECT_FALSE(M::instance()->busy);
}

// A batch where one device never answers (its request or its answer lost):
// when the activation's time is up the device that answered is handed over
// all the same, and the silent one is named on its row and in a toast.
TEST_F(FlowFixture, ADeviceThatNeverAnswersDoesNotKeepTheOthersFromTheList)
{
    NetnsLab lab(1);
    REQUIRE_LAB(lab);
    yd::test::DevSimProcess sim;
    sim.setLauncher({"ip", "netns", "exec", lab.link(1).ns});
    const QJsonObject answers = device("Answers", "aa:bb:cc:00:06:01", "10.213.1.71", false, "dev-answers");
    const QJsonObject silent = device("Silent", "aa:bb:cc:00:06:02", "10.213.1.72", false, "dev-silent");
    ASSERT_TRUE(sim.start({"discovery"}, {{"discovery", QJsonObject{{"iface_addr", lab.link(1).deviceAddr},
                                                                     {"devices", QJsonArray{answers, silent}}}}}))
        << sim.error().toStdString();
    sim.command("discovery", "mute", {{"multi_id", "dev-silent"}, {"on", true}});
    Widget_Device_Online::Timing t = Widget_Device_Online::timing();
    t.activationMs = 1500;
    Widget_Device_Online::setTiming(t);
    std::unique_ptr<Widget_Device_Online> page = searchedPage(lab);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(M::instance()->rowCount(), 2);
    QStringList handedOver;
    QObject::connect(page.get(), &Widget_Device_Online::AddOnlineDeviceRequest, [&] {
        for (YdEquipment *e : page->devicesToAdd())
            handedOver << e->ipAddress + " " + e->password;
    });
    QTest::mouseClick(page->batchActivateButton(), Qt::LeftButton);
    for (const char *mac : {"AA-BB-CC-00-06-01", "AA-BB-CC-00-06-02"})
        M::instance()->setData(M::instance()->index(rowOf(mac), M::ColCheck), Qt::Checked, Qt::CheckStateRole);
    retype(page->activationPassword(), "Passw0rd!");
    retype(page->activationConfirm(), "Passw0rd!");
    confirmTargets();
    env.toasts.clear();
    QTest::mouseClick(page->activateButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return simDevice(sim, "dev-answers").value("password").toString() == "Passw0rd!"; },
                                    5000));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->activationTimer()->isActive(); }, 5000));
    EXPECT_EQ(handedOver, QStringList{"10.213.1.71 Passw0rd!"});
    EXPECT_EQ(simDevice(sim, "dev-silent").value("set_password").toInt(), 1) << "its request did arrive";
    EXPECT_EQ(rowByMac("AA-BB-CC-00-06-02")->statusText, "text#2405");
    EXPECT_TRUE(env.toasts.contains("text#2405")) << env.toasts.join('|').toStdString();
    EXPECT_TRUE(page->pendingActivations().isEmpty());
    EXPECT_FALSE(M::instance()->busy);
    EXPECT_TRUE(page->activateButton()->isEnabled());
}

// A batch where one device refuses its first password and the other takes
// it: the refusal is said, on the refusing device's row too, that device
// stays as it was and is not handed over, and the other one is, once the
// last answer came.
TEST_F(FlowFixture, OneDeviceRefusingItsPasswordDoesNotStopTheBatch)
{
    NetnsLab lab(1);
    REQUIRE_LAB(lab);
    yd::test::DevSimProcess sim;
    sim.setLauncher({"ip", "netns", "exec", lab.link(1).ns});
    const QJsonArray devices{device("Takes", "aa:bb:cc:00:05:01", "10.213.1.61", false, "dev-takes"),
                             device("Refuses", "aa:bb:cc:00:05:02", "10.213.1.62", false, "dev-refuses")};
    ASSERT_TRUE(sim.start({"discovery"}, {{"discovery", QJsonObject{{"iface_addr", lab.link(1).deviceAddr},
                                                                     {"devices", devices}}}}))
        << sim.error().toStdString();
    std::unique_ptr<Widget_Device_Online> page = searchedPage(lab);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(M::instance()->rowCount(), 2);
    sim.command("discovery", "force", {{"kind", "set_password"}, {"multi_id", "dev-refuses"}, {"result", 2}});
    QStringList handedOver;
    QObject::connect(page.get(), &Widget_Device_Online::AddOnlineDeviceRequest, [&] {
        for (YdEquipment *e : page->devicesToAdd())
            handedOver << e->ipAddress;
    });
    QTest::mouseClick(page->batchActivateButton(), Qt::LeftButton);
    for (const char *mac : {"AA-BB-CC-00-05-01", "AA-BB-CC-00-05-02"})
        M::instance()->setData(M::instance()->index(rowOf(mac), M::ColCheck), Qt::Checked, Qt::CheckStateRole);
    retype(page->activationPassword(), "Passw0rd!");
    retype(page->activationConfirm(), "Passw0rd!");
    env.toasts.clear();
    confirmTargets();
    QTest::mouseClick(page->activateButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->pendingActivations().isEmpty(); }, 5000));
    EXPECT_EQ(env.toasts, QStringList{"text#1823"});
    EXPECT_EQ(handedOver, QStringList{"10.213.1.61"});
    EXPECT_TRUE(rowByMac("AA-BB-CC-00-05-01")->activated);
    EXPECT_FALSE(rowByMac("AA-BB-CC-00-05-02")->activated);
    EXPECT_EQ(rowByMac("AA-BB-CC-00-05-02")->statusText, "text#1823") << "the row says which device refused";
    EXPECT_TRUE(rowByMac("AA-BB-CC-00-05-01")->statusText.isEmpty());
    EXPECT_FALSE(simDevice(sim, "dev-refuses").value("activated").toBool());
    EXPECT_TRUE(simDevice(sim, "dev-takes").value("activated").toBool());
    EXPECT_FALSE(page->activationTimer()->isActive());
    EXPECT_FALSE(M::instance()->busy);
}

// The P2P button shows the row's P2P id as a code to scan.
TEST_F(FlowFixture, P2pIdIsShownAsACode)
{
    Widget_Device_Online page;
    const QByteArray json = R"({"ip":"10.0.0.5","mac addr":"00:00:00:00:00:61","device name":"Cloud","p2p id":"ABCD12345"})";
    QCoreApplication::postEvent(&page, new QDevDataEvent(DevEventType::LanSearchResult, json.constData(), &page));
    QCoreApplication::sendPostedEvents(&page);
    QString shown;
    whenShown<Widget_QBarcode>([&shown](Widget_QBarcode *code) {
        shown = code->idEdit()->text();
        code->window()->close();
    });
    page.GetP2PIDInfoRespone(0);
    EXPECT_EQ(shown, "ABCD12345");
}

// A search may clear the table while one of the page's dialogs is open (a
// delayed refresh, or a sealed request's time limit): the dialog's answer
// then changes nothing and sends nothing.
TEST_F(FlowFixture, DialogsOutliveAClearedTable)
{
    Widget_Device_Online page;
    page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1)); // nothing leaves this host
    auto fill = [&] {
        for (const char *json : {R"({"ip":"10.0.0.31","mac addr":"00:00:00:00:00:31","device name":"A","media port":1,"web port":2})",
                                 R"({"ip":"10.0.0.32","mac addr":"00:00:00:00:00:32","device name":"B","media port":3,"web port":4})"}) {
            QCoreApplication::postEvent(&page, new QDevDataEvent(DevEventType::LanSearchResult, json, &page));
            QCoreApplication::sendPostedEvents(&page);
        }
    };
    int added = 0;
    QObject::connect(&page, &Widget_Device_Online::AddOnlineDeviceRequest, [&] { ++added; });

    // The add dialog of one row, and of the checked rows.
    fill();
    whenShown<Widget_Device_Online_Add>([&page](Widget_Device_Online_Add *dialog) {
        page.refresh(true);
        QTest::keyClicks(dialog->userEdit(), "admin");
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    });
    page.AddDeviceRespone(0);
    fill();
    for (int r = 0; r < 2; ++r)
        M::instance()->setData(M::instance()->index(r, M::ColCheck), Qt::Checked, Qt::CheckStateRole);
    whenShown<Widget_Device_Online_Add>([&page](Widget_Device_Online_Add *dialog) {
        page.refresh(true);
        QTest::keyClicks(dialog->userEdit(), "admin");
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    });
    QTest::mouseClick(page.addDeviceButton(), Qt::LeftButton);
    EXPECT_EQ(added, 0);

    // The network settings dialog of a device found through the SDK.
    fill();
    whenShown<widget_device_modify_new>([&page](widget_device_modify_new *dialog) {
        page.refresh(true);
        dialog->window()->close();
    });
    page.EidtedDevInfoRespone(0);
    EXPECT_EQ(page.modifyJobIndex(), 0);
    EXPECT_EQ(M::instance()->rowCount(), 0);
}

namespace {
// A device answering the multicast search, handed to the page as the
// transport does once the answer is opened.
void foundByMulticast(Widget_Device_Online &page, const char *id, const char *name, const char *mac, const char *ip,
                      bool activated, const char *version = "V1.0", int category = 0, quint16 webPort = 80)
{
    multicast::DecReply_SearchDevice body;
    auto *info = body.mutable_dev_info();
    info->set_dev_name(name);
    info->set_mac(mac);
    info->set_wired_ip(ip);
    info->set_wired_mask("255.0.0.0");
    info->set_wired_gw("127.0.0.1");
    info->set_software_version(version);
    info->set_category(multicast::DevCategory(category));
    info->set_channel_num(8);
    info->set_activated(activated);
    info->set_wired_connected(true);
    info->set_web_port(webPort);
    info->set_media_port(6036);
    body.mutable_dev_limit()->mutable_password_rule()->set_min_length(8);
    body.mutable_dev_limit()->mutable_password_rule()->set_max_length(32);
    // A key the page can seal for, as a device's answer carries it.
    static X25519Context *const deviceKey = createX25519();
    page.analysis_devInfo(id, body, QByteArray::fromStdString(getPublicKey(deviceKey, true)));
}
} // namespace

// The recorders' question of a batch activation outlives a search that
// clears the table under it: the rows it lists show empty (they are not
// read once freed), and after OK nothing is sent for them.
TEST_F(FlowFixture, RecordersQuestionOutlivesAClearedTable)
{
    Widget_Device_Online page;
    foundByMulticast(page, "dev-nvr", "Nvr", "aa:bb:cc:00:09:01", "10.0.0.41", false, "N8-V8.2.4", 1);
    ASSERT_EQ(M::instance()->rowCount(), 1);
    QTest::mouseClick(page.batchActivateButton(), Qt::LeftButton);
    ASSERT_TRUE(page.batchMode());
    // A later search stays on this host.
    page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1));
    retype(page.activationPassword(), "Passw0rd!");
    retype(page.activationConfirm(), "Passw0rd!");
    M::instance()->setData(M::instance()->index(0, M::ColCheck), Qt::Checked, Qt::CheckStateRole);
    bool asked = false;
    whenShown<widget_syncIpc_password>([&](widget_syncIpc_password *dialog) {
        asked = true;
        QAbstractItemModel *model = dialog->model();
        EXPECT_EQ(model->index(0, 1).data().toString(), "Nvr");
        page.refresh(true);
        page.researchTimer()->stop();
        QCoreApplication::processEvents();
        dialog->table()->grab(); // paints what is left
        for (int column = 0; column < model->columnCount(); ++column)
            EXPECT_FALSE(model->index(0, column).data().isValid()) << column;
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(page.activateButton(), Qt::LeftButton);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(page.isPending("dev-nvr"));
    EXPECT_TRUE(page.pendingActivations().isEmpty());
    EXPECT_FALSE(page.activationTimer()->isActive());
}

// A device that refuses an address change stays where it was: its record
// keeps the address its row shows, and the row's next action (here the
// password recovery) goes to that device, also when the table is sorted
// otherwise than the devices answered. The page's sockets live in a test
// namespace; the devices' answers are handed to it directly.
TEST_F(FlowFixture, RefusedAddressChangeLeavesTheRowOnItsDevice)
{
    NetnsLab lab(1);
    REQUIRE_LAB(lab);
    std::unique_ptr<Widget_Device_Online> page;
    {
        ThreadInNamespace there(lab.client());
        ASSERT_TRUE(there.ok());
        page = std::make_unique<Widget_Device_Online>();
    }
    quint16 port = 0;
    {
        QTcpServer probe; // a port nothing listens on
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    foundByMulticast(*page, "dev-a", "A", "aa:bb:cc:00:0a:01", "127.0.0.2", true, "V1.0", 0, port);
    foundByMulticast(*page, "dev-b", "B", "aa:bb:cc:00:0a:02", "127.0.0.3", true, "V1.0", 0, port);
    M::instance()->sortEnabled = true;
    M::instance()->sort(M::ColIp, Qt::DescendingOrder);
    ASSERT_EQ(M::instance()->devices().at(0)->macAddress, "AA-BB-CC-00-0A-02") << "row 0 answered second";

    whenShown<widget_Device_Initialize>([](widget_Device_Initialize *dialog) {
        EXPECT_TRUE(dialog->modifyMode());
        QTest::keyClicks(dialog->passwordEdit(), "not-it");
        retype(dialog->addressEdit(), "127.0.0.9");
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    confirmTargets();
    page->EidtedDevInfoRespone(0);
    ASSERT_TRUE(page->awaitingNonce());
    multicast::DecReply_UpdateInfo nonce;
    nonce.set_nonce("n0nce");
    page->hasUdpInfo(nonce, "dev-b");
    ASSERT_TRUE(page->netChangePending());
    multicast::DecReply_UpdateInfo refused;
    refused.set_result(multicast::DecReply_UpdateInfo::AUTH_FAILED);
    env.toasts.clear();
    page->hasUdpInfo(refused, "dev-b");
    EXPECT_EQ(env.toasts, QStringList{"text#1824"});
    EXPECT_FALSE(page->netChangePending());
    QStringList addresses;
    for (const DEV_INFO_S *f : page->foundDevices())
        addresses << f->macAddress + " " + f->ipAddress;
    EXPECT_EQ(addresses, QStringList({"AA-BB-CC-00-0A-01 127.0.0.2", "AA-BB-CC-00-0A-02 127.0.0.3"}));
    EXPECT_EQ(M::instance()->devices().at(0)->ipAddress, "127.0.0.3");

    QStringList urls;
    QObject::connect(page->httpClient(), &Httparam::HttpResp,
                     [&urls](QString url, int, void *, int, QJsonObject) { urls << url; });
    ASSERT_TRUE(QMetaObject::invokeMethod(page.get(), "onRecoverPwdClicked", Q_ARG(int, 0)));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !urls.isEmpty(); }, 5000));
    EXPECT_EQ(urls, QStringList{QString("http://127.0.0.3:%1/API/Login/Range").arg(port)});
}

// The operator edits one device and, before it answered, another: the
// first device's late answers land nowhere (no digest goes to the second
// with the first's nonce, no success of the first moves the second), and
// the second's own answers go on with its change.
TEST_F(FlowFixture, ALateAnswerOfTheDeviceEditedBeforeLandsNowhere)
{
    NetnsLab lab(1);
    REQUIRE_LAB(lab);
    std::unique_ptr<Widget_Device_Online> page;
    {
        ThreadInNamespace there(lab.client());
        ASSERT_TRUE(there.ok());
        page = std::make_unique<Widget_Device_Online>();
    }
    foundByMulticast(*page, "dev-a", "A", "aa:bb:cc:00:0b:01", "127.0.0.2", true);
    foundByMulticast(*page, "dev-b", "B", "aa:bb:cc:00:0b:02", "127.0.0.3", true);
    int addRequests = 0;
    QStringList handedOver;
    QObject::connect(page.get(), &Widget_Device_Online::AddOnlineDeviceRequest, [&] {
        ++addRequests;
        for (YdEquipment *e : page->devicesToAdd())
            handedOver << e->macAddress + " " + e->ipAddress;
    });
    for (const char *mac : {"AA-BB-CC-00-0B-01", "AA-BB-CC-00-0B-02"}) {
        whenShown<widget_Device_Initialize>([](widget_Device_Initialize *dialog) {
            QTest::keyClicks(dialog->passwordEdit(), "Admin123");
            retype(dialog->addressEdit(), "127.0.0.9");
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        confirmTargets();
        page->EidtedDevInfoRespone(rowOf(mac));
        ASSERT_TRUE(page->awaitingNonce()) << mac;
    }
    multicast::DecReply_UpdateInfo nonce;
    nonce.set_nonce("n0nce");
    multicast::DecReply_UpdateInfo accepted;
    accepted.set_result(multicast::DecReply_UpdateInfo::UPDATE_ACCEPTED);
    page->hasUdpInfo(nonce, "dev-a");
    EXPECT_TRUE(page->awaitingNonce()) << "still waiting for the second device's nonce";
    EXPECT_FALSE(page->netChangePending());
    page->hasUdpInfo(nonce, "dev-b");
    EXPECT_TRUE(page->netChangePending());
    page->hasUdpInfo(accepted, "dev-a");
    EXPECT_TRUE(page->netChangePending()) << "the first device's success is not the second's";
    EXPECT_EQ(rowByMac("AA-BB-CC-00-0B-02")->ipAddress, "127.0.0.3");
    EXPECT_EQ(addRequests, 0);
    page->hasUdpInfo(accepted, "dev-b");
    EXPECT_FALSE(page->netChangePending());
    EXPECT_EQ(addRequests, 1);
    EXPECT_EQ(handedOver, QStringList{"AA-BB-CC-00-0B-02 127.0.0.9"});
    page->researchTimer()->stop();
}

// Activation is for the maker's devices only: the batch button follows the
// protocol entry, and after a search of another protocol the activate
// button does nothing at all.
TEST_F(FlowFixture, ActivationFollowsTheProtocol)
{
    Widget_Device_Online page;
    YdXPComboBox *protocol = page.protocolBox();
    const struct {
        int value;
        bool enabled;
    } entries[] = {{1, false}, {0, true}, {2, false}, {3, false}, {0, true}};
    for (const auto &e : entries) {
        protocol->setCurrentIndex(protocol->findData(e.value));
        EXPECT_EQ(page.batchActivateButton()->isEnabled(), e.enabled) << e.value;
    }
    // While a sealed request is outstanding the button stays as it is.
    page.requestTimer()->start(30000);
    protocol->setCurrentIndex(protocol->findData(1));
    EXPECT_TRUE(page.batchActivateButton()->isEnabled());
    page.requestTimer()->stop();

    page.SearchOnlineDev(); // protocol 1: nothing leaves this host
    page.SearchTimeout();
    EXPECT_EQ(page.protocolType(), 1);
    page.activationBar()->show();
    env.toasts.clear();
    QTest::mouseClick(page.activateButton(), Qt::LeftButton);
    EXPECT_TRUE(env.toasts.isEmpty()) << "not even the empty password is reported";
    EXPECT_FALSE(page.activationTimer()->isActive());
}

// A row's sealing key was whatever the latest answer for its MAC carried,
// so any host echoing the request could take over where a password goes.
// The first key of a search is kept, a second one flags the device and no
// password goes to it; before a password is sent the operator sees each
// target's address, MAC and key fingerprint, and a warning when one
// password goes to several devices.
TEST_F(FlowFixture, PasswordsGoOnlyToTheFirstKeyOfAMacAfterTheTargetsAreShown)
{
    NetnsLab lab(1);
    REQUIRE_LAB(lab);
    yd::test::DevSimProcess sim;
    sim.setLauncher({"ip", "netns", "exec", lab.link(1).ns});
    const QJsonArray devices{device("One", "aa:bb:cc:00:05:01", "10.213.1.61", false, "dev-one"),
                             device("Two", "aa:bb:cc:00:05:02", "10.213.1.62", false, "dev-two"),
                             device("Three", "aa:bb:cc:00:05:03", "10.213.1.63", false, "dev-three")};
    ASSERT_TRUE(sim.start({"discovery"}, {{"discovery", QJsonObject{{"iface_addr", lab.link(1).deviceAddr},
                                                                     {"devices", devices}}}}))
        << sim.error().toStdString();
    std::unique_ptr<Widget_Device_Online> page = searchedPage(lab);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(M::instance()->rowCount(), 3);
    const QByteArray firstKey = rowByMac("AA-BB-CC-00-05-03")->devicePublicKey;
    ASSERT_FALSE(firstKey.isEmpty());

    // Another host answers for the third MAC with a key of its own.
    X25519Context *impostor = createX25519();
    multicast::DecReply reply;
    reply.set_multi_id("dev-impostor");
    auto *info = reply.mutable_search_device()->mutable_dev_info();
    info->set_mac("aa:bb:cc:00:05:03");
    info->set_wired_ip("10.213.1.63");
    info->set_dev_name("Three");
    std::string sealed;
    ASSERT_TRUE(encrypt(impostor, page->publicKey().toStdString(), reply.SerializeAsString(), sealed, false));
    multicast::Multicast msg;
    msg.set_public_key(getPublicKey(impostor, true));
    msg.mutable_reply()->set_enc_data(sealed);
    destroyX25519(impostor);
    page->recv_search(QByteArray("\x11\xaa") + QByteArray::fromStdString(msg.SerializeAsString()));
    YdEquipment *three = rowByMac("AA-BB-CC-00-05-03");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->devicePublicKey, firstKey) << "the first key stays";
    EXPECT_EQ(three->deviceId, QByteArray("dev-three"));
    EXPECT_TRUE(three->keyConflict);
    EXPECT_FALSE(rowByMac("AA-BB-CC-00-05-01")->keyConflict);

    QTest::mouseClick(page->batchActivateButton(), Qt::LeftButton);
    for (const char *mac : {"AA-BB-CC-00-05-01", "AA-BB-CC-00-05-02", "AA-BB-CC-00-05-03"})
        M::instance()->setData(M::instance()->index(rowOf(mac), M::ColCheck), Qt::Checked, Qt::CheckStateRole);
    retype(page->activationPassword(), "Passw0rd!");
    retype(page->activationConfirm(), "Passw0rd!");

    // Declined: nothing is sent at all.
    QString shown;
    whenShown<Widget_ConfirmBox>([&shown](Widget_ConfirmBox *box) {
        shown = box->messageLabel()->text();
        QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
    });
    QTest::mouseClick(page->activateButton(), Qt::LeftButton);
    for (const char *mac : {"AA-BB-CC-00-05-01", "AA-BB-CC-00-05-02"}) {
        const YdEquipment *row = rowByMac(mac);
        EXPECT_TRUE(shown.contains(row->ipAddress + "   " + row->macAddress + "   "
                                   + Widget_Device_Online::keyFingerprint(row->devicePublicKey)))
            << mac << "\n" << shown.toStdString();
    }
    EXPECT_FALSE(shown.contains("AA-BB-CC-00-05-03")) << "no password goes to a device with two keys";
    EXPECT_TRUE(shown.contains(QStringLiteral("text#%1").arg(Widget_Device_Online::kTextOnePasswordMany)))
        << "one password for two devices is said so: " << shown.toStdString();
    EXPECT_TRUE(sim.command("discovery", "raw_requests").value("requests").toArray().isEmpty());
    EXPECT_FALSE(page->activationTimer()->isActive());

    // Accepted: the two devices get it, the flagged one nothing.
    confirmTargets();
    QTest::mouseClick(page->activateButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->pendingActivations().isEmpty(); }, 5000));
    for (const char *id : {"dev-one", "dev-two"})
        EXPECT_EQ(simDevice(sim, id).value("set_password").toInt(), 1) << id;
    EXPECT_EQ(simDevice(sim, "dev-three").value("set_password").toInt(), 0);
    EXPECT_EQ(sim.command("discovery", "raw_requests").value("requests").toArray().size(), 2);
}

// The answer to a sealed request was taken from whoever echoed the request
// id first (the id goes in the clear to the whole LAN): another host could
// answer "failed" for a device it is not, and the device's own answer was
// then dropped as a second copy. Only the key the request was sealed for
// answers it.
TEST_F(FlowFixture, AnAnswerCountsOnlyFromTheKeyTheRequestWasSealedFor)
{
    NetnsLab lab(1);
    REQUIRE_LAB(lab);
    yd::test::DevSimProcess sim;
    sim.setLauncher({"ip", "netns", "exec", lab.link(1).ns});
    ASSERT_TRUE(sim.start({"discovery"}, {{"discovery", QJsonObject{{"iface_addr", lab.link(1).deviceAddr},
                                                                     {"devices", QJsonArray{device("One", "aa:bb:cc:00:06:01",
                                                                                                   "10.213.1.71", false,
                                                                                                   "dev-one")}}}}}))
        << sim.error().toStdString();
    std::unique_ptr<Widget_Device_Online> page = searchedPage(lab);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(M::instance()->rowCount(), 1);
    int addRequests = 0;
    QObject::connect(page.get(), &Widget_Device_Online::AddOnlineDeviceRequest, [&] { ++addRequests; });

    QTest::mouseClick(page->batchActivateButton(), Qt::LeftButton);
    M::instance()->setData(M::instance()->index(rowOf("AA-BB-CC-00-06-01"), M::ColCheck), Qt::Checked,
                           Qt::CheckStateRole);
    retype(page->activationPassword(), "Passw0rd!");
    retype(page->activationConfirm(), "Passw0rd!");
    confirmTargets();
    QTest::mouseClick(page->activateButton(), Qt::LeftButton);
    ASSERT_TRUE(page->isPending("dev-one"));

    // Before the device, another host answers the request: "failed".
    env.toasts.clear();
    X25519Context *impostor = createX25519();
    multicast::DecReply reply;
    reply.set_multi_id("dev-one");
    reply.mutable_set_password()->set_result(multicast::DecReply_SetPassword_Result(5));
    std::string sealed;
    ASSERT_TRUE(encrypt(impostor, page->publicKey().toStdString(), reply.SerializeAsString(), sealed, false));
    multicast::Multicast msg;
    msg.set_public_key(getPublicKey(impostor, true));
    msg.mutable_reply()->set_enc_data(sealed);
    destroyX25519(impostor);
    page->recv_search(QByteArray("\x11\xaa") + QByteArray::fromStdString(msg.SerializeAsString()));
    EXPECT_TRUE(page->isPending("dev-one")) << "the request still waits for its device";
    EXPECT_TRUE(env.toasts.isEmpty()) << env.toasts.join(' ').toStdString();

    // The device's own answer is the one that counts.
    ASSERT_TRUE(yd::test::waitUntil([&] { return addRequests == 1; }, 5000));
    EXPECT_FALSE(page->isPending("dev-one"));
    EXPECT_TRUE(rowByMac("AA-BB-CC-00-06-01")->activated);
    EXPECT_EQ(simDevice(sim, "dev-one").value("set_password").toInt(), 1);
    EXPECT_TRUE(env.toasts.isEmpty()) << env.toasts.join(' ').toStdString();
}
