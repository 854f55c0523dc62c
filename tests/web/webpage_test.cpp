// The embedded device UI in a real web engine against the simulated device:
// what the page logs (its JS console) and what reaches the device.
#include "dialog_base.h"
#include "ydwebpage.h"
#include "ydwebserver.h"
#include "ydwebview.h"
#include "speakerwebpage.h"
#include "webreports.h"

#include "preview_fixture.h"
#include "test_support.h"
#include "web_test_env.h"

#include "date_text.h"
#include "yd_clock.h"

#include "deviceapienv.h"
#include "deviceiteminfo.h"
#include "devicerecordenv.h"
#include "devevents.h"
#include "language_text.h"
#include "parampageregistry.h"
#include "yddevparamwrap.h"
#include "yddevwrap.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include <csignal>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>
#include <gtest/gtest.h>


namespace {

class WebPage : public previewtest::LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        param_install();
        // The program's first firmware checks after login are spaced out
        // from one another; a login of an earlier case (perhaps on a clock
        // of its own) must not put this case's check off.
        DeviceIteminfo::firmwareCheckSlot() = QDateTime();
        ydWebPage::Hooks &h = ydWebPage::hooks();
        h = ydWebPage::Hooks();
        h.choose = [this](QWidget *, int mode, const QString &, const QString &) {
            chooserModes << mode;
            return answers.value(mode);
        };
        h.toast = [this](const QString &t, bool) { toasts << t; };
        h.openBrowser = [this](const QUrl &u) { opened << u; };
    }
    void TearDown() override
    {
        page.reset();
        ydWebPage::hooks() = ydWebPage::Hooks();
        LiveSim::TearDown();
    }
    // Opens the window on the device and waits for the page's login.
    bool openPage()
    {
        page = std::make_unique<ydWebPage>();
        page->setDevice(device.get());
        page->startPage(0, "ZEZ", "VIE", -1);
        page->resize(1100, 760);
        page->show();
        if (!page->bridge())
            return false;
        QObject::connect(page->bridge(), &ydWebView::consoleLine, [this](const QString &l) { js << l; });
        QObject::connect(page->bridge()->context(), &ydWebConext::sendToWebData,
                         [this](const QString &m) { sent << m; });
        QObject::connect(page->bridge()->context(), &ydWebConext::sendJsonToWeb,
                         [this](const QString &m) { events << m; });
        return sawJs("login ok", 60000);
    }
    bool sawJs(const QString &prefix, int ms = 15000)
    {
        return yd::test::waitUntil([&] {
            for (const QString &l : qAsConst(js))
                if (l.startsWith(prefix))
                    return true;
            return false;
        }, ms);
    }
    QVariant js_(const QString &script)
    {
        QVariant out;
        bool done = false;
        page->view()->page()->runJavaScript(script, [&](const QVariant &v) {
            out = v;
            done = true;
        });
        yd::test::waitUntil([&] { return done; }, 10000);
        return out;
    }
    void shot(const QString &name)
    {
        yd::test::waitUntil([] { return false; }, 400);
        page->grab().save(webtest::shotDir() + "/" + name + ".png");
    }

    std::unique_ptr<ydWebPage> page;
    QStringList js, sent, events, toasts;
    QList<QUrl> opened;
    QList<int> chooserModes;
    QMap<int, QString> answers;
};

// An IP speaker's own page: loaded from the speaker's address into a modal
// frame of the program's, titled, of the page's fixed size, gone once closed.
TEST(SpeakerWebPage, ShowsThePageTheSpeakerServesInAModalFrame)
{
    QTcpServer speaker;
    ASSERT_TRUE(speaker.listen(QHostAddress::LocalHost));
    QObject::connect(&speaker, &QTcpServer::newConnection, [&speaker] {
        while (QTcpSocket *s = speaker.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                s->readAll();
                const QByteArray body = "<html><head><title>Speaker volume</title></head><body>8</body></html>";
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body);
                s->disconnectFromHost();
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    const QString address = QStringLiteral("127.0.0.1:%1").arg(speaker.serverPort());
    QString frameTitle, pageTitle, url;
    QSize size;
    bool modal = false;
    QPointer<QWebEngineView> view;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (!frame)
            return;
        view = frame->findChild<QWebEngineView *>();
        if (view && view->title() != QLatin1String("Speaker volume") && waited.elapsed() < 30000)
            return;
        poll.stop();
        modal = frame->windowModality() == Qt::ApplicationModal;
        frameTitle = frame->titleBar()->titleLabel()->text();
        if (view) {
            pageTitle = view->title();
            url = view->url().toString();
            size = view->size();
        }
        frame->done(0);
    });
    poll.start(50);
    runSpeakerWebPage(address, nullptr);
    EXPECT_TRUE(modal);
    EXPECT_EQ(frameTitle, languageText(2797));
    EXPECT_EQ(pageTitle, "Speaker volume");
    EXPECT_EQ(url, "http://" + address + "/");
    EXPECT_EQ(size, QSize(870, 630));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull()) << "the view goes with its frame";
}

// The UI's channel says it is ready and the load ends, each on its own way
// from the page's process: the start-up goes when the second of the two
// arrives, once per load. A ready UI before the end of the load was lost,
// and the window gave up on its login after two minutes.
TEST(WebBridge, TheStartUpGoesWhenTheUiIsReadyAndTheLoadHasEnded)
{
    ydWebView bridge;
    QSignalSpy startUp(&bridge, &ydWebView::pageLoadFinished);
    const QJsonObject ready{{"msgID", 0}};
    bridge.getMsgFromWeb(ready);
    EXPECT_EQ(startUp.count(), 0) << "the load has not ended";
    bridge.webLoadFinished(true);
    EXPECT_EQ(startUp.count(), 1) << "the UI was ready first";
    // A reload: the old UI's word counts no more.
    emit bridge.loadStarted();
    bridge.webLoadFinished(true);
    EXPECT_EQ(startUp.count(), 1);
    bridge.getMsgFromWeb(ready);
    EXPECT_EQ(startUp.count(), 2) << "the load ended first";
    // A load that failed starts nothing.
    emit bridge.loadStarted();
    bridge.getMsgFromWeb(ready);
    bridge.webLoadFinished(false);
    EXPECT_EQ(startUp.count(), 2);
}

TEST_F(WebPage, LogsInShowsReportsAndSetsReachTheDevice)
{
    ASSERT_TRUE(startDevice(4));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    EXPECT_EQ(page->language(), "ENU");
    EXPECT_EQ(page->clientType(), 0);
    // Neither the device's password nor a built-in one reaches the page.
    for (const QString &m : qAsConst(sent)) {
        EXPECT_FALSE(m.contains("EncodePWD")) << m.toStdString();
        EXPECT_FALSE(m.contains("\"password\"")) << m.toStdString();
    }
    // The status requests of the login bring report 611 back.
    ASSERT_TRUE(sawJs("report 611 channels 4", 20000)) << js.join("\n").toStdString();
    sim.command("sdk", "report", QJsonObject{{"report", QJsonObject{{"kind", 190}, {"channel", 2}, {"status", 1}}}});
    QByteArray r610(2220, '\0');
    r610[12] = 3;
    sim.command("sdk", "report", QJsonObject{{"report", QJsonObject{{"kind", 610}, {"hex", QString(r610.toHex())}}}});
    EXPECT_TRUE(sawJs("report 610")) << js.join("\n").toStdString();
    EXPECT_TRUE(sawJs("report 190")) << js.join("\n").toStdString();
    js_("zez.show('status')");
    shot("web_status");

    // A set from the JSON editor of the restore page.
    js_("zez.show('params'); document.getElementById('pageid').value = '521';"
        "document.getElementById('pjson').value = JSON.stringify({DisplaySet_flag: 1, RecordSet_flag: 0,"
        "NetworkSet_flag: 0, AlarmSet_flag: 1, DeviceSet_flag: 0, SystemSet_flag: 0, AdvanceSet_flag: 0,"
        "IntelligentSet_flag: 0, Pairing_flag: 0}); zez.click('pset');");
    ASSERT_TRUE(sawJs("param set 521 result 1")) << js.join("\n").toStdString();
    const QJsonArray sets = sim.command("sdk", "stats")["record_sets"].toArray();
    ASSERT_FALSE(sets.isEmpty());
    EXPECT_EQ(sets.last().toObject()["param_type"].toInt(), 521);
    // A read of a page that is not in the registry answers "err".
    js_("document.getElementById('pageid').value = '556'; document.getElementById('ptype').value = '1'; zez.click('pquery');");
    EXPECT_TRUE(sawJs("param read 556")) << js.join("\n").toStdString();
    shot("web_params");

    // Only web addresses open, and only in the browser.
    page->bridge()->context()->recvJsonData(R"({"msgID": 3, "Url": "file:///etc/passwd"})");
    page->bridge()->context()->recvJsonData(R"({"msgID": 3, "Url": "https://example.org/help"})");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().host(), "example.org");
    // The embedded UI itself never leaves its resources: a link elsewhere
    // opens in the browser (web addresses only) and the page stays.
    js_("location.href = 'https://example.org/manual';");
    ASSERT_TRUE(yd::test::waitUntil([&] { return opened.size() == 2; }));
    js_("location.href = 'file:///etc/hostname';");
    yd::test::waitUntil([] { return false; }, 500);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(page->view()->url().scheme(), "qrc");
}

// What the operator sees is in words: channel states, recording, the
// device's status and its last alarm, the picture time as a date, settings
// as labelled fields, and a failed read as a message; no report codes, page
// numbers or raw replies.
TEST_F(WebPage, StatusAndSettingsShowWordsNotCodes)
{
    struct Channel {
        const char *name;
        int state, rec, vloss;
        const char *row; // the table row as shown
    } channels[] = {
        {"Gate", 2, 1, 0, "Channel 1|Gate|Online|Recording"},
        {"Yard", 255, 0, 0, "Channel 2|Yard|Not configured|Not recording"},
        {"Hall", 3, 0, 0, "Channel 3|Hall|Connecting|Not recording"},
        {"Lane", 2, 0, 1, "Channel 4|Lane|Video loss|Not recording"},
        {"Dock", 0, 1, 0, "Channel 5|Dock|Offline|Recording"},
    };
    QJsonArray status;
    QStringList rows;
    for (const Channel &c : channels) {
        status.append(QJsonObject{{"name", c.name}, {"state", c.state}, {"rec", c.rec}, {"vloss", c.vloss},
                                  {"abilities", 3}});
        rows << c.row;
    }
    ASSERT_TRUE(startDevice(5, QJsonObject{{"channel_status", status},
                                           {"param_golden", QJsonArray{"system_general", "system_identity"}},
                                           {"param_fail", QJsonArray{516}}}));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    ASSERT_TRUE(sawJs("report 611 channels 5", 20000)) << js.join("\n").toStdString();
    const auto tableRows = [&] {
        return js_("Array.from(document.querySelectorAll('#chtable tbody tr')).map(function (r) {"
                   "  return Array.from(r.cells).map(function (c) { return c.textContent; }).join('|'); }).join('\\n')")
            .toString();
    };
    EXPECT_EQ(tableRows().toStdString(), rows.join("\n").toStdString());

    // Recording on channels 1 and 2, motion on 3; channel 3 went offline.
    QByteArray r610(2220, '\0');
    r610[12] = 3;
    r610[20] = 4;
    sim.command("sdk", "report", QJsonObject{{"report", QJsonObject{{"kind", 610}, {"hex", QString(r610.toHex())}}}});
    sim.command("sdk", "report", QJsonObject{{"report", QJsonObject{{"kind", 190}, {"channel", 2}, {"status", 1}}}});
    ASSERT_TRUE(sawJs("report 610")) << js.join("\n").toStdString();
    ASSERT_TRUE(sawJs("report 190")) << js.join("\n").toStdString();
    const QString devStatus = js_("document.getElementById('devstatus').textContent").toString();
    EXPECT_TRUE(devStatus.startsWith("Recording on channels 1, 2, motion on channel 3")) << devStatus.toStdString();
    const QString lastAlarm = js_("document.getElementById('lastalarm').textContent").toString();
    // Channel 2 of the device is the third as the operator counts.
    EXPECT_EQ(lastAlarm.section(QLatin1Char(','), 0, 0).toStdString(), "Channel 3: offline");

    // A picture time (microseconds) shows as the local date and time.
    const qint64 stamp = 1798578596830102;
    page->bridge()->sendJson(QJsonObject{{"msgID", 2}, {"data", QString(R"({"timestamp": "%1"})").arg(stamp)}});
    const QString shownTime = formatDateTime(QDateTime::fromMSecsSinceEpoch(stamp / 1000).toLocalTime(),
                                             "yyyy-MM-dd hh:mm:ss");
    EXPECT_TRUE(yd::test::waitUntil(
        [&] { return js_("document.getElementById('stamp').textContent").toString() == shownTime; }))
        << js_("document.getElementById('stamp').textContent").toString().toStdString();
    // Nothing in the page's text is a protocol line, a report code or a raw value.
    js_("zez.show('status')");
    const QString visible = js_("document.body.innerText").toString();
    for (const char *raw : {"report", "611", "init port", "login ok", "State 2", "Type", "1798578596830102"})
        EXPECT_FALSE(visible.contains(raw)) << raw << "\n" << visible.toStdString();
    shot("web_status_words");

    // The general settings: read into labelled fields, edited, saved.
    js_("zez.show('params'); document.getElementById('pageid').value = '524'; zez.click('pquery');");
    ASSERT_TRUE(sawJs("param read 524 ok")) << js.join("\n").toStdString();
    EXPECT_EQ(js_("document.getElementById('presult').textContent").toString(), "Read the general settings.");
    const QString fieldOf = "(function (label) { var l = Array.from(document.querySelectorAll('#pform label'))"
                            ".filter(function (x) { return x.textContent === label; })[0];"
                            " return l ? l.nextElementSibling : null; })";
    EXPECT_EQ(js_(fieldOf + "('NTP server').value").toString(), "pool.ntp.org");
    EXPECT_EQ(js_(fieldOf + "('Site number').value").toString(), "31");
    shot("web_settings_general");
    js_(fieldOf + "('NTP server').value = 'time.example'; " + fieldOf +
        "('NTP server').dispatchEvent(new Event('input')); zez.click('pset');");
    ASSERT_TRUE(sawJs("param set 524 result 1")) << js.join("\n").toStdString();
    EXPECT_EQ(js_("document.getElementById('presult').textContent").toString(), "Saved the general settings.");
    const QJsonArray sets = sim.command("sdk", "stats")["record_sets"].toArray();
    ASSERT_FALSE(sets.isEmpty());
    const QJsonObject set = sets.last().toObject();
    EXPECT_EQ(set["param_type"].toInt(), 524);
    const QJsonArray records = set["records"].toArray();
    ASSERT_FALSE(records.isEmpty());
    const QByteArray record = QByteArray::fromHex(records.first().toString().toLatin1());
    EXPECT_EQ(record.mid(88, 13), QByteArray("time.example\0", 13));

    // Choosing a page reads it: the device information is read with its own
    // request, the factory settings offer what to restore.
    struct Choice {
        int page;
        const char *label, *value; // a field shown; value "" for an unchecked box
        const char *message;
    } choices[] = {
        {502, "Device name", "LOBBY-NVR", "Read the device information."},
        {521, "Display settings", "", "Choose what to restore to the factory settings, then save."},
    };
    for (const Choice &c : choices) {
        SCOPED_TRACE(c.page);
        js.clear();
        js_(QString("var s = document.getElementById('pageid'); s.value = '%1'; s.dispatchEvent(new Event('change'));")
                .arg(c.page));
        ASSERT_TRUE(sawJs(QString("param read %1").arg(c.page))) << js.join("\n").toStdString();
        ASSERT_TRUE(yd::test::waitUntil([&] {
            return js_("document.getElementById('presult').textContent").toString() == c.message;
        })) << js_("document.getElementById('presult').textContent").toString().toStdString();
        const QString field = fieldOf + QString("('%1')").arg(c.label);
        if (*c.value) {
            EXPECT_EQ(js_(field + ".value").toString(), c.value);
        } else {
            EXPECT_EQ(js_(field + ".type").toString(), "checkbox");
            EXPECT_FALSE(js_(field + ".checked").toBool());
        }
    }
    // The restore goes to the device with the chosen part.
    js_(fieldOf + "('Display settings').click(); zez.click('pset');");
    ASSERT_TRUE(sawJs("param set 521 result 1")) << js.join("\n").toStdString();
    EXPECT_EQ(js_("document.getElementById('presult').textContent").toString(), "Saved the factory settings.");
    EXPECT_EQ(sim.command("sdk", "stats")["record_sets"].toArray().last().toObject()["param_type"].toInt(), 521);

    // A read the device fails says so in words.
    js_("document.getElementById('pageid').value = '516'; zez.click('pquery');");
    ASSERT_TRUE(sawJs("param read 516 err")) << js.join("\n").toStdString();
    EXPECT_EQ(js_("document.getElementById('presult').textContent").toString(),
              "Could not read the motion detection settings.");
    EXPECT_EQ(js_("document.getElementById('pform').textContent").toString(), "");
    shot("web_settings_failed");
}

// A settings page whose read or save the device fails, answers in part or
// answers after the operator moved to another page: the page says so in
// words, shows no success and nothing the device did not send for it.
TEST_F(WebPage, SettingsTheDeviceFailsOrAnswersLateSaySo)
{
    ASSERT_TRUE(startDevice(4, QJsonObject{{"param_golden", QJsonArray{"system_general", "system_identity", "system_ptz"}}}));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    const auto result = [&] { return js_("document.getElementById('presult').textContent").toString(); };
    const auto form = [&] { return js_("document.getElementById('pform').textContent").toString(); };
    const auto choose = [&](int pageId) {
        js_(QString("zez.show('params'); var s = document.getElementById('pageid'); s.value = '%1';"
                    " s.dispatchEvent(new Event('change'));")
                .arg(pageId));
    };
    const auto configure = [&](const QJsonObject &config) {
        QJsonObject all{{"param_refuse", QJsonArray()}, {"param_fail", QJsonArray()},
                        {"param_partial", QJsonObject()}, {"param_delay_ms", QJsonObject()}};
        for (auto it = config.begin(); it != config.end(); ++it)
            all[it.key()] = it.value();
        sim.command("sdk", "set", QJsonObject{{"config", all}});
    };
    struct Case {
        int page;
        QJsonObject config;
        const char *message; // what the operator reads
    } reads[] = {
        {524, {{"param_fail", QJsonArray{524}}}, "Could not read the general settings."},
        {502, {{"param_fail", QJsonArray{502}}}, "Could not read the device information."},
        // Two of the four channels' records came before the device failed.
        {510, {{"param_partial", QJsonObject{{"510", 2}}}}, "Could not read the PTZ settings."},
    };
    for (const Case &c : reads) {
        SCOPED_TRACE(c.page);
        configure(c.config);
        js.clear();
        choose(c.page);
        ASSERT_TRUE(sawJs(QString("param read %1 err").arg(c.page))) << js.join("\n").toStdString();
        EXPECT_EQ(result(), c.message);
        EXPECT_EQ(form(), "");
    }

    // A save the device fails: no success, and the device keeps its value.
    configure({});
    js.clear();
    choose(524);
    ASSERT_TRUE(sawJs("param read 524 ok")) << js.join("\n").toStdString();
    const QString fieldOf = "(function (label) { var l = Array.from(document.querySelectorAll('#pform label'))"
                            ".filter(function (x) { return x.textContent === label; })[0];"
                            " return l ? l.nextElementSibling : null; })";
    const QString before = js_(fieldOf + "('NTP server').value").toString();
    ASSERT_FALSE(before.isEmpty());
    configure({{"param_fail", QJsonArray{524}}});
    js.clear();
    js_(fieldOf + "('NTP server').value = 'time.example'; " + fieldOf +
        "('NTP server').dispatchEvent(new Event('input')); zez.click('pset');");
    ASSERT_TRUE(sawJs("param set 524 result")) << js.join("\n").toStdString();
    EXPECT_FALSE(sawJs("param set 524 result 1", 0)) << js.join("\n").toStdString();
    EXPECT_EQ(result(), "Could not save the general settings.");
    configure({});
    js.clear();
    choose(524);
    ASSERT_TRUE(sawJs("param read 524 ok")) << js.join("\n").toStdString();
    EXPECT_EQ(js_(fieldOf + "('NTP server').value").toString(), before);

    // The operator moves on before the device answers: the late answer
    // changes nothing of the page now shown.
    configure({{"param_delay_ms", QJsonObject{{"524", 1500}}}});
    js.clear();
    choose(524);
    choose(502);
    ASSERT_TRUE(sawJs("param read 502 ok")) << js.join("\n").toStdString();
    ASSERT_TRUE(sawJs("param read 524 ok", 10000)) << js.join("\n").toStdString();
    EXPECT_EQ(result(), "Read the device information.");
    EXPECT_EQ(js_(fieldOf + "('Device name').value").toString(), "LOBBY-NVR");
    configure({});
}

// A number the device's field cannot hold was saved as its low bits with
// "Saved ...": a record delay of 300 s reached the device as 44 s. The page
// now says which value was refused, and the device keeps its settings.
TEST_F(WebPage, AValueTheDeviceCannotHoldIsNamedAndNothingIsSent)
{
    QByteArray platform(88, '\0');
    platform[0] = 88;
    ASSERT_TRUE(startDevice(2, QJsonObject{{"param_golden", QJsonArray{"motion_motion"}},
                                           {"param_records", QJsonObject{{"529", QJsonObject{{"head", QString(platform.toHex())}}}}}}));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    const auto result = [&] { return js_("document.getElementById('presult').textContent").toString().toStdString(); };
    js_("zez.show('params'); var s = document.getElementById('pageid'); s.value = '516';"
        " s.dispatchEvent(new Event('change'));");
    ASSERT_TRUE(sawJs("param read 516 ok")) << js.join("\n").toStdString();
    const QString input = "document.querySelector('#pform input[aria-label=\"Record delay time 1\"]')";
    ASSERT_EQ(js_(input + " !== null").toBool(), true) << js_("document.getElementById('pform').innerHTML").toString().toStdString();
    const int setsBefore = sim.command("sdk", "stats")["record_sets"].toArray().size();
    js.clear();
    js_(input + ".value = '300'; " + input + ".dispatchEvent(new Event('input')); zez.click('pset');");
    ASSERT_TRUE(sawJs("param set 516 result")) << js.join("\n").toStdString();
    EXPECT_EQ(result(), "Could not save the motion detection settings: Record delay time takes 0 to 255, not 300. "
                        "Nothing was sent to the device.");
    EXPECT_EQ(js_("document.getElementById('presult').className").toString().toStdString(), "result bad");
    EXPECT_EQ(sim.command("sdk", "stats")["record_sets"].toArray().size(), setsBefore);
    shot("web_settings_value_refused");
    // A value the field holds is saved as before.
    js.clear();
    js_(input + ".value = '200'; " + input + ".dispatchEvent(new Event('input')); zez.click('pset');");
    ASSERT_TRUE(sawJs("param set 516 result 1")) << js.join("\n").toStdString();
    EXPECT_EQ(result(), "Saved the motion detection settings.");
    const QJsonArray sets = sim.command("sdk", "stats")["record_sets"].toArray();
    ASSERT_EQ(sets.size(), setsBefore + 1);
    const QByteArray first = QByteArray::fromHex(sets.last().toObject()["records"].toArray()[0].toString().toLatin1());
    EXPECT_EQ(uint8_t(first[16]), 200);

    // A server's name longer than its field is not cut to another one.
    js_("var s = document.getElementById('pageid'); s.value = '529'; s.dispatchEvent(new Event('change'));");
    ASSERT_TRUE(sawJs("param read 529 ok")) << js.join("\n").toStdString();
    js.clear();
    js_("document.getElementById('pjson').value = JSON.stringify({PlatAddr: 'platform.eu-central-1.example.net.org'});"
        "zez.click('pset');");
    ASSERT_TRUE(sawJs("param set 529 result")) << js.join("\n").toStdString();
    EXPECT_NE(result().find("takes at most 35 bytes of text, not 37. Nothing was sent to the device."), std::string::npos)
        << result();
    EXPECT_EQ(sim.command("sdk", "stats")["record_sets"].toArray().size(), setsBefore + 1);
}

TEST_F(WebPage, BridgeMessagesAndStates)
{
    ASSERT_TRUE(startDevice(2));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    ASSERT_FALSE(events.isEmpty());
    const QJsonObject start = QJsonDocument::fromJson(events.first().toUtf8()).object();
    const QJsonObject init = QJsonDocument::fromJson(start.value("data").toString().toUtf8()).object();
    EXPECT_EQ(init.value("port").toInt(), page->pictureServer()->port());
    EXPECT_EQ(init.value("token").toString(), page->pictureServer()->token());
    EXPECT_EQ(init.value("defaultLg").toString(), "ENU");
    EXPECT_FALSE(init.contains("password"));
    // A base64 set whose data is empty still reaches the worker and is answered.
    const QByteArray set = R"({"message": 521, "type": 0, "optType": 1, "data": ""})";
    page->bridge()->context()->recvFromWebEncode(QString::fromLatin1(set.toBase64()) + "!*");
    EXPECT_TRUE(sawJs("param set 521 result")) << js.join("\n").toStdString();
    // The save dialog of the camera export cancelled: "err" for its page.
    page->bridge()->context()->recvMsgFromWeb(
        R"({"message": 161121, "type": 0, "optType": 0, "data": "{\"filePath\": \"/tmp\"}"})");
    EXPECT_TRUE(sawJs("param read 161121 err")) << js.join("\n").toStdString();
    EXPECT_EQ(chooserModes.last(), 3);
    // Text that is not a JSON object, or an unknown operation, gets nothing.
    const int before = sent.size();
    page->bridge()->context()->recvMsgFromWeb("[1, 2]");
    page->bridge()->context()->recvMsgFromWeb(R"({"message": 521, "optType": 7})");
    // Link states: a state without data, 4 sends nothing.
    emit device->webConnectstatus(4);
    emit device->webConnectstatus(2);
    ASSERT_TRUE(yd::test::waitUntil([&] { return sent.size() > before; }));
    EXPECT_EQ(sent.last().trimmed(), R"({"MainType":0,"SubType":2})");
    EXPECT_EQ(sent.size(), before + 1);
    // Each failure state has its UI code; unknown states send nothing.
    const QMap<int, int> states{{3, 3},    {5, 104},  {6, 106},  {7, 107},  {8, 108},  {9, 110},
                                {10, 111}, {11, 112}, {12, 113}, {0, -1},   {13, -1},  {18, -1}};
    for (auto it = states.begin(); it != states.end(); ++it) {
        SCOPED_TRACE(it.key());
        const int n = sent.size();
        emit device->webConnectstatus(it.key());
        if (it.value() < 0) {
            EXPECT_EQ(sent.size(), n);
            continue;
        }
        ASSERT_EQ(sent.size(), n + 1);
        EXPECT_EQ(sent.last().trimmed(), QString(R"({"MainType":0,"SubType":%1})").arg(it.value()));
    }
    // An e-mail test with the "Auto" relay goes out with the configured relay account.
    ydWebPage::hooks().mailRelay = {"relay.example", "relayuser", "relaypw", "relay@example.org"};
    page->bridge()->context()->recvJsonData(
        R"({"msgID": 41, "SubType": 413, "Data": {"RemoteTestData": {"SMTP": "Auto", "username": "Auto",
            "SendEmailPW": "Auto", "SendEmail": "alarm", "Port": 25}}})");
    EXPECT_TRUE(sawJs("remote test 413")) << js.join("\n").toStdString();
    const QJsonArray tests = sim.command("sdk", "stats")["remote_tests"].toArray();
    ASSERT_FALSE(tests.isEmpty());
    const QByteArray input = QByteArray::fromHex(tests.last().toObject()["input_hex"].toString().toLatin1());
    EXPECT_TRUE(input.contains("relay.example")) << input.toHex().constData();
    EXPECT_TRUE(input.contains("relayuser"));
    // The asynchronous JSON exchange answers as MainType 19.
    page->bridge()->context()->recvJsonData(R"({"msgID": 138, "Data": {"param": {"msgType": "getMobileDevInfo"}}})");
    EXPECT_TRUE(sawJs("async reply {\"data\":{\"MobileDevEnable\"")) << js.join("\n").toStdString();
    // A simple command asks the device for its channel states again.
    js.clear();
    page->bridge()->context()->recvJsonData(R"({"msgID": 125, "Data": {"CmdMainType": 0, "CmdSubType": 611}})");
    EXPECT_TRUE(sawJs("report 611 channels 2")) << js.join("\n").toStdString();
    // The account file: only one the operator chose is read.
    const QString account = dir.write("account.txt", "AWSAccessKeyId=AKIA1\nAWSSecretKey=s3cr3t\n");
    const QString ask = QString(R"({"msgID": 36, "SubType": 121, "Data": {"FilePath": "%1", "Data": {}}})").arg(account);
    page->bridge()->context()->recvJsonData(ask);
    ASSERT_TRUE(sent.last().contains(R"("SubType":121)"));
    EXPECT_TRUE(sent.last().contains(R"("Code":3)")) << sent.last().toStdString();
    answers[1] = account;
    page->bridge()->context()->recvJsonData(R"({"msgID": 36, "SubType": 120, "Data": {"Filetype": "*.txt"}})");
    EXPECT_TRUE(sent.last().contains(account)) << sent.last().toStdString();
    page->bridge()->context()->recvJsonData(ask);
    EXPECT_TRUE(sent.last().contains(R"("AWSAccessKeyId":"AKIA1")")) << sent.last().toStdString();
    // The cloud certificate goes to the device as its 8304-byte record.
    page->bridge()->context()->recvJsonData(R"({"msgID": 36, "SubType": 122, "Data": {"ID": 1, "Data":
        {"EndPoint": "iot.example", "CertPem": "PEM", "PrivateKey": "KEY", "ThingName": "thing"}}})");
    EXPECT_TRUE(sent.last().contains(R"("Data":{"Code":0,"Data":""},"MainType":6,"SubType":122)")) << sent.last().toStdString();
    ASSERT_TRUE(yd::test::waitUntil([&] { return sent.last().contains(R"("MainType":7,"SubType":122)"); }))
        << sent.last().toStdString();
    EXPECT_TRUE(sent.last().contains(R"("Data":{"Code":0})")) << sent.last().toStdString();
    // The command that applies the record may reach the device after the page heard back.
    EXPECT_TRUE(yd::test::waitUntil(
        [&] { return sim.command("sdk", "stats")["simple_cmds"].toArray().contains(QJsonArray{216, 824}); }));
    // Face link states and face answers of the device.
    emit device->faceLinkStatus(QJsonObject{{"status", "success"}});
    EXPECT_EQ(sent.last().trimmed(), R"({"Data":{"ConStatus":true},"MainType":17,"SubType":0})");
    emit device->faceLinkStatus(QJsonObject{{"status", "fail"}});
    EXPECT_TRUE(sent.last().contains(R"("ConStatus":false)"));
    QDevDataEvent answer(1034, R"({"msgType": "AI_getFaceInfo", "data": {"Count": 2}})", nullptr);
    emit device->faceWebParam(&answer);
    EXPECT_EQ(sent.last().trimmed(), R"({"Data":{"data":{"Count":2},"msgType":"AI_getFaceInfo"},"MainType":18,"SubType":0})");
    const int faces = sent.size();
    QDevDataEvent broken(1034, "not json", nullptr);
    emit device->faceWebParam(&broken);
    EXPECT_EQ(sent.size(), faces);
    // Upgrade progress: any object goes to the page with "Code" 0, an empty
    // one included; anything else is dropped.
    struct Progress {
        const char *text;
        const char *sent; // empty: nothing sent
    } progress[] = {
        {R"({"status": "percent", "percent": 40, "channel": "0 2"})",
         R"({"Data":{"Code":0,"channel":"0 2","percent":40,"status":"percent"},"MainType":6,"SubType":38})"},
        {"{}", R"({"Data":{"Code":0},"MainType":6,"SubType":38})"},
        {"[1, 2]", ""},
        {"not json", ""},
    };
    for (const Progress &c : progress) {
        SCOPED_TRACE(c.text);
        const int before = sent.size();
        QDevDataEvent e(DevEventType::UpgradeProgress, c.text, nullptr);
        QCoreApplication::sendEvent(page.get(), &e);
        if (*c.sent) {
            ASSERT_EQ(sent.size(), before + 1);
            EXPECT_EQ(sent.last().trimmed(), c.sent);
        } else {
            EXPECT_EQ(sent.size(), before);
        }
    }
    // The size of the window reaches the page.
    page->resize(0, 0);
    EXPECT_TRUE(sent.last().contains(R"("MainType":57)")) << sent.last().toStdString();
    EXPECT_TRUE(sent.last().contains(R"("width":0)")) << sent.last().toStdString();
}

TEST_F(WebPage, FilesOfDeviceBackupAndCertificateOnlyWhereTheOperatorChose)
{
    ASSERT_TRUE(startDevice(2));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    // The export's save dialog starts in the page's folder; the operator
    // saves elsewhere, and that is where the backup goes.
    const QString proposed = dir.file("proposed");
    ASSERT_TRUE(QDir().mkpath(proposed));
    yd::test::TempDir out;
    answers[3] = out.file("mine.bin");
    page->bridge()->context()->recvMsgFromWeb(
        QString(R"({"message": 161121, "type": 900, "optType": 0, "data": "{\"filePath\": \"%1\"}"})").arg(proposed));
    ASSERT_TRUE(sawJs("param read 161121 ok")) << js.join("\n").toStdString();
    EXPECT_TRUE(QFile::exists(out.file("mine.bin")));
    EXPECT_FALSE(QFile::exists(proposed + "/mine.bin"));
    // The import reads only a file chosen in this window.
    const QString planted = dir.write("planted.bin", QByteArray(64, '\x11'));
    struct Case {
        QString file;
        int result;
    } cases[] = {{planted, 0}, {out.file("mine.bin"), 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        js.clear();
        const QString name = QFileInfo(c.file).fileName();
        page->bridge()->context()->recvMsgFromWeb(
            QString(R"({"message": 161121, "type": 2000, "optType": 1, "data": "{\"filePath\": \"%1\", \"fileName\": \"%2\"}"})")
                .arg(c.file, name));
        ASSERT_TRUE(sawJs(QString("param set 161121 result %1").arg(c.result))) << js.join("\n").toStdString();
        const QJsonArray imports = sim.command("sdk", "stats")["backup_imports"].toArray();
        EXPECT_EQ(imports.size(), c.result);
        if (c.result == 1 && !imports.isEmpty()) {
            EXPECT_EQ(imports.last().toObject()["name"].toString(), name);
        }
    }
    // So do the certificate pages: a key file the page names itself never
    // reaches the device.
    const QString certificate = dir.write("chosen/device.crt", "-----BEGIN CERTIFICATE-----\n");
    const QString chosenKey = dir.write("chosen/device.key", "-----BEGIN PRIVATE KEY-----\n");
    const QString key = dir.write("id_key", "-----BEGIN PRIVATE KEY-----\n");
    for (const QString &f : {certificate, chosenKey}) {
        answers[1] = f;
        page->bridge()->context()->recvJsonData(R"({"msgID": 54, "SubType": 56, "Data": {}})");
    }
    const auto recordSets = [&](int page) {
        int n = 0;
        for (const QJsonValue &v : sim.command("sdk", "stats")["record_sets"].toArray())
            n += v.toObject()["param_type"].toInt() == page;
        return n;
    };
    const auto text = [](const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); };
    const auto install = [&](const QJsonValue &path) {
        return text(QJsonObject{{"CerType", 1}, {"bInstall", true}, {"filePath", path}});
    };
    const auto https = [&](const QString &cer, const QString &key) {
        return text(QJsonObject{{"HttpsEnable", 1}, {"FileType", 0}, {"CerFile", cer}, {"KeyFile", key}});
    };
    struct SetCase {
        int page;
        QString data;
        int result;
    } sets[] = {
        {823, install(key), 0},
        {823, install(QJsonArray{key}), 0},
        {823, QString(R"({"CerType": 1, "bInstall": true, "filePath": "%1"} /* a comment */)").arg(key), 0},
        {823, install(certificate), 1},
        {827, https(certificate, key), 0},
        {827, https(certificate, chosenKey), 1},
    };
    for (const SetCase &c : sets) {
        SCOPED_TRACE(c.data.toStdString());
        js.clear();
        // The HTTPS page writes into what it read last.
        if (c.page == 827) {
            QByteArray record(10296, '\0');
            record[0] = char(10296 & 0xff);
            record[1] = char(10296 >> 8);
            sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"param_records", QJsonObject{
                {"827", QJsonObject{{"head", QString(record.toHex())}, {"elements", QJsonArray()}}}}}}}});
            page->bridge()->context()->recvMsgFromWeb(R"({"message": 827, "type": 1000, "optType": 0, "data": ""})");
            ASSERT_TRUE(sawJs("param read 827 ok")) << js.join("\n").toStdString();
        }
        const int before = recordSets(c.page);
        page->bridge()->context()->recvMsgFromWeb(
            text(QJsonObject{{"message", c.page}, {"type", 2000}, {"optType", 1}, {"data", c.data}}));
        ASSERT_TRUE(sawJs(QString("param set %1 result %2").arg(c.page).arg(c.result))) << js.join("\n").toStdString();
        EXPECT_EQ(recordSets(c.page) - before, c.result);
    }
}

TEST_F(WebPage, ParameterFileRequestsThatNameNoObjectEndWithoutAChannel)
{
    ASSERT_TRUE(startDevice(2));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    struct Case {
        const char *data;
        int sub;
        const char *result;
    } cases[] = {
        {R"("x")", 140, R"(files 140 {"Failed":[],"Success":[]})"},
        {"[1, 2]", 140, R"(files 140 {"Failed":[],"Success":[]})"},
        {"7", 141, R"(files 141 {"Status":[]})"},
        {R"(["/etc/passwd"])", 141, R"(files 141 {"Status":[]})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        js.clear();
        page->bridge()->context()->recvJsonData(
            QString(R"({"msgID": 139, "SubType": %1, "Data": {"data": %2}})").arg(c.sub).arg(c.data));
        EXPECT_TRUE(sawJs(c.result)) << js.join("\n").toStdString();
    }
    EXPECT_TRUE(sim.command("sdk", "stats")["ipc_sets"].toArray().isEmpty());
}

TEST_F(WebPage, LiveStreamOfTheChannelAndTheBrandsMainStreamModels)
{
    ASSERT_TRUE(startDevice(2));
    ASSERT_NE(device->paramWrap(), nullptr);
    page = std::make_unique<ydWebPage>();
    page->setDevice(device.get());
    const QStringList brandModels{"BRAND-A1", "BRAND-B2"};
    // The simulated channels have no mobile stream: without the brand's
    // override every request opens the sub stream.
    struct Case {
        QString model;
        bool brandBuild;
        int requested, opened;
    } cases[] = {
        {brandModels.first(), true, 1, 0}, {brandModels.last(), true, 2, 0}, {brandModels.first(), false, 0, 1},
        {"OTHER-MODEL", true, 0, 1},       {"OTHER-MODEL", true, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.model).arg(c.brandBuild).arg(c.requested).toStdString());
        ydWebPage::hooks().mainStreamModels = c.brandBuild ? brandModels : QStringList();
        device->paramWrap()->modelName = c.model;
        page->startStream(1, c.requested);
        QJsonArray reqs;
        ASSERT_TRUE(yd::test::waitUntil([&] {
            reqs = sim.command("sdk", "stats")["stream_requests"].toArray();
            return reqs.size() == 1;
        }, 20000));
        EXPECT_EQ(reqs.first().toObject()["channel"].toInt(), 1);
        EXPECT_EQ(reqs.first().toObject()["stream"].toInt(), c.opened);
        page->stopStream();
        ASSERT_TRUE(yd::test::waitUntil([&] { return sim.command("sdk", "stats")["streams"].toInt() == 0; }, 10000));
    }
}

TEST_F(WebPage, WithoutLivePicturesThePlaceholderRepeatsEveryHalfSecond)
{
    // The device holds the stream back: no picture arrives.
    ASSERT_TRUE(startDevice(2, QJsonObject{{"hold_streams", true}}));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    QTcpSocket viewer;
    viewer.connectToHost(QHostAddress::LocalHost, page->pictureServer()->port());
    ASSERT_TRUE(viewer.waitForConnected(2000));
    const int before = events.size();
    viewer.write(QString("GET /action?ch=1,streamType=1,w=120,h=90,t=1,token=%1,end HTTP/1.1\r\n\r\n")
                     .arg(page->pictureServer()->token())
                     .toLatin1());
    QByteArray got;
    ASSERT_TRUE(yd::test::waitUntil([&] {
        got += viewer.readAll();
        return got.count("Content-Type: image/jpeg") >= 3;
    }, 5000)) << got.left(200).constData();
    EXPECT_TRUE(got.startsWith("HTTP/1.1 200 OK"));
    // Each repetition tells the page the time it was sent (microseconds).
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
    int stamps = 0;
    for (const QString &e : events.mid(before)) {
        const QJsonObject m = QJsonDocument::fromJson(e.toUtf8()).object();
        if (m.value("msgID").toInt() != 2)
            continue;
        ++stamps;
        const qint64 t = QJsonDocument::fromJson(m.value("data").toString().toUtf8())
                             .object()
                             .value("timestamp")
                             .toString()
                             .toLongLong();
        EXPECT_LT(qAbs(now - t), 10000000) << t;
    }
    EXPECT_GE(stamps, 2);
    // Not faster than every 500 ms: three pictures took at least a second.
    const int parts = got.count("Content-Type: image/jpeg");
    yd::test::waitUntil([] { return false; }, 1000);
    got += viewer.readAll();
    EXPECT_LE(got.count("Content-Type: image/jpeg") - parts, 3);
    page.reset();
    sim.command("sdk", "release_streams");
}

// The recorder's cameras upgraded from its web page: each file type reaches
// the device as its kind, with the cameras chosen; no camera chosen upgrades
// none and says so at once.
TEST_F(WebPage, CameraUpgradesReachTheChosenCamerasOnly)
{
    ASSERT_TRUE(startDevice(4));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    const QString firmware = dir.write("fw.bin", QByteArray(70000, '\x5a'));
    answers[1] = firmware;
    page->bridge()->context()->recvJsonData(R"({"msgID": 36, "SubType": 37, "Data": {"FilePath": "*.bin"}})");
    ASSERT_TRUE(sent.last().contains(firmware)) << sent.last().toStdString();
    struct Case {
        const char *what;
        int fileType;
        int mask;
        QJsonArray maskEx;
        int kind; // 0: nothing reaches the device
        QJsonArray cameras;
        const char *answer;
    };
    const Case cases[] = {
        {"OEM cameras", 4, 0x2, {}, 4, {1}, R"({"Code":3,"status":"do in callback"})"},
        {"the maker's cameras", 5, 0x5, QJsonArray{0, 1}, 5, {0, 2, 32}, R"({"Code":3,"status":"do in callback"})"},
        {"OEM cameras, none chosen", 4, 0, {}, 0, {}, R"({"Code":3,"status":"no camera chosen"})"},
        {"the maker's cameras, none chosen", 5, 0, QJsonArray{0, 0}, 0, {}, R"({"Code":3,"status":"no camera chosen"})"},
        {"the recorder itself", 0, 0, {}, 3, {}, R"({"Code":3,"status":"do in callback"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = sim.command("sdk", "stats")["upgrades"].toArray().size();
        const int heard = sent.size();
        const QJsonObject ask{{"msgID", 36}, {"SubType", 38},
                              {"Data", QJsonObject{{"FilePath", firmware}, {"Filetype", c.fileType},
                                                   {"Channelmask", c.mask}, {"Channelmask_EX", c.maskEx}}}};
        page->bridge()->context()->recvJsonData(QString::fromUtf8(QJsonDocument(ask).toJson(QJsonDocument::Compact)));
        ASSERT_GT(sent.size(), heard);
        EXPECT_EQ(QJsonDocument::fromJson(sent.at(heard).toUtf8()).object().value("Data").toObject(),
                  QJsonDocument::fromJson(c.answer).object());
        if (!c.kind) {
            EXPECT_EQ(sim.command("sdk", "stats")["upgrades"].toArray().size(), before);
            continue;
        }
        ASSERT_TRUE(yd::test::waitUntil([&] {
            return sim.command("sdk", "stats")["upgrades"].toArray().size() == before + 1;
        })) << "the upgrade never reached the device";
        const QJsonObject up = sim.command("sdk", "stats")["upgrades"].toArray().last().toObject();
        EXPECT_EQ(up.value("kind").toInt(), c.kind);
        EXPECT_EQ(up.value("channels").toArray(), c.cameras);
        // Its end reaches the page before the next case starts another.
        ASSERT_TRUE(yd::test::waitUntil([&] {
            for (int i = heard; i < sent.size(); ++i)
                if (sent.at(i).contains(R"("status":"upgrade ok")"))
                    return true;
            return false;
        }));
        if (!c.cameras.isEmpty()) {
            int camerasDone = 0;
            for (int i = heard; i < sent.size(); ++i)
                camerasDone += sent.at(i).contains(R"("status":"ipc upgrade success")");
            EXPECT_EQ(camerasDone, c.cameras.size());
        }
    }
    // A start the device refuses (its link just dropped) answers a failure,
    // not a wait for progress that never comes.
    sim.command("sdk", "kick");
    const int heard = sent.size();
    page->bridge()->context()->recvJsonData(
        QString(R"({"msgID": 36, "SubType": 38, "Data": {"FilePath": "%1", "Filetype": 0}})").arg(firmware));
    ASSERT_GT(sent.size(), heard);
    const QJsonObject refused{{"Code", 3}};
    EXPECT_EQ(QJsonDocument::fromJson(sent.at(heard).toUtf8()).object().value("Data").toObject(), refused);
}

TEST_F(WebPage, UpgradeFilesAndExcelThroughTheOperatorsChoices)
{
    ASSERT_TRUE(startDevice(4));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    // Upgrade: a file the page names itself is refused, the chosen one runs to its end.
    const QString firmware = dir.write("fw.sw", QByteArray(200000, '\x5a'));
    page->bridge()->context()->recvJsonData(
        QString(R"({"msgID": 36, "SubType": 38, "Data": {"FilePath": "%1", "Channelmask": 1}})").arg(firmware));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !sent.isEmpty() && sent.last().contains("\"MainType\":6"); }));
    EXPECT_TRUE(sent.last().contains("\"Code\":3")) << sent.last().toStdString();
    EXPECT_FALSE(sent.last().contains("do in callback"));
    answers[1] = firmware;
    js_("zez.show('upgrade'); zez.click('upfile');");
    ASSERT_TRUE(sawJs("firmware chosen"));
    js_("zez.click('upstart');");
    ASSERT_TRUE(sawJs("upgrade upgrade ok", 60000)) << js.join("\n").toStdString();
    shot("web_upgrade");

    // Excel: into the chosen folder only.
    yd::test::TempDir out;
    page->bridge()->context()->recvJsonData(
        QString(R"({"msgID": 109, "SubType": 0, "Data": {"Path": "%1", "FileName": "x.xlsx", "FileData": [], "FileRow": 0, "FileCol": 2}})")
            .arg(out.path()));
    ASSERT_TRUE(sawJs("excel 1"));
    EXPECT_FALSE(QFile::exists(out.file("x.xlsx")));
    answers[2] = out.path();
    js_("zez.show('excel'); zez.click('xfolder');");
    ASSERT_TRUE(sawJs("chosen 55"));
    js_("zez.click('xexport');");
    ASSERT_TRUE(sawJs("excel 0")) << js.join("\n").toStdString();
    QProcess py;
    py.start("/usr/bin/python3", {"-c", "import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).active;"
                               "print(ws.max_row, ws.cell(1,1).value)",
                         out.file("status.xlsx")});
    ASSERT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.readAllStandardOutput().trimmed(), "4 0");
    shot("web_excel");

    // Parameter files: a file the page names itself is not read ...
    const QString unchosen = dir.write("other.bin", QByteArray("\x05", 1));
    page->bridge()->context()->recvJsonData(
        QString(R"({"msgID": 139, "SubType": 141, "Data": {"data": {"ChArr": [0, 1], "filePath": "%1", "fileName": "other.bin"}}})")
            .arg(unchosen));
    ASSERT_TRUE(sawJs("files 141 {\"Status\":[-1,-1]}")) << js.join("\n").toStdString();
    EXPECT_TRUE(sim.command("sdk", "stats")["ipc_sets"].toArray().isEmpty());
    // ... a chosen one goes into two channels.
    js.clear();
    const QString blob = dir.write("IPC_CH1.bin", QByteArray("\x01\xfe\x10", 3));
    answers[1] = blob;
    js_("zez.show('files'); zez.click('ffile');");
    ASSERT_TRUE(sawJs("chosen 56"));
    js_("document.getElementById('fch').value = '0,1'; zez.click('fimport');");
    ASSERT_TRUE(sawJs("files 141")) << js.join("\n").toStdString();
    const QJsonArray sets = sim.command("sdk", "stats")["ipc_sets"].toArray();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets.first().toObject()["hex"].toString(), "01fe10");
    // ... and export them back into the chosen folder.
    js.clear();
    js_("zez.click('ffolder');");
    ASSERT_TRUE(sawJs("chosen 55"));
    js_("zez.click('fexport');");
    ASSERT_TRUE(sawJs("files 140 {\"Failed\"")) << js.join("\n").toStdString();
    for (const char *name : {"IPC_CH1.bin", "IPC_CH2.bin"}) {
        QFile f(out.file(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(f.readAll(), QByteArray("\x01\xfe\x10", 3)) << name;
    }
    shot("web_files");
}

// The device logs out while it owes the answer to a parameter file import:
// the page hears at once that no channel took the file; transfers asked
// while the device is offline end at once as failed; and once the device is
// back a new transfer runs instead of waiting behind the lost one. The
// window then closes without touching the device object that went.
TEST_F(WebPage, AnImportWhoseDeviceLogsOutEndsAtOnceAndTheNextTransferRuns)
{
    ASSERT_TRUE(startDevice(4));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    // Only the logout may end the wait: the time-out never comes here.
    yd::ManualClock clock;
    yd::ScopedClock useClock(clock);
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"ipc_set_silent", true}}}});
    answers[1] = dir.write("IPC_CH1.bin", QByteArray("\x01\x02", 2));
    js_("zez.show('files'); zez.click('ffile');");
    ASSERT_TRUE(sawJs("chosen 56"));
    js_("document.getElementById('fch').value = '0,1'; zez.click('fimport');");
    ASSERT_TRUE(yd::test::waitUntil([&] { return sim.command("sdk", "stats")["ipc_sets"].toArray().size() == 1; }));
    EXPECT_TRUE(page->fileTransfer()->busy());
    js.clear();
    device->logout(false, false, true, true);
    ASSERT_TRUE(sawJs("files 141 {\"Status\":[-1,-1]}")) << js.join("\n").toStdString();
    EXPECT_FALSE(page->fileTransfer()->busy());
    // Asked while the device is offline, each transfer ends at once as failed.
    yd::test::TempDir out;
    answers[2] = out.path();
    js_("zez.click('ffolder');");
    ASSERT_TRUE(sawJs("chosen 55"));
    const struct {
        const char *button;
        const char *result;
    } offline[] = {
        {"fexport", "files 140 {\"Failed\":[0,1],\"Success\":[]}"},
        {"fimport", "files 141 {\"Status\":[-1,-1]}"},
    };
    for (const auto &c : offline) {
        SCOPED_TRACE(c.button);
        js.clear();
        js_(QString("zez.click('%1');").arg(c.button));
        ASSERT_TRUE(sawJs(c.result)) << js.join("\n").toStdString();
    }
    EXPECT_EQ(sim.command("sdk", "stats")["ipc_sets"].toArray().size(), 1);
    // A setting read or saved while the device is offline is answered at
    // once as failed: the page does not wait on its "saving" for good.
    js.clear();
    page->bridge()->context()->recvMsgFromWeb(R"({"message": 521, "type": 2000, "optType": 1, "data": "{}"})");
    page->bridge()->context()->recvMsgFromWeb(R"({"message": 511, "type": 1000, "optType": 0, "data": ""})");
    EXPECT_TRUE(sawJs("param set 521 result 0")) << js.join("\n").toStdString();
    EXPECT_TRUE(sawJs("param read 511 err")) << js.join("\n").toStdString();

    device->login(true, true, QString());
    ASSERT_TRUE(yd::test::waitUntil([&] { return device->m_connStatus == 1 && device->connection(); }, 20000));
    js.clear();
    js_("zez.click('fexport');");
    // The device took the file without saying so: both channels hold it.
    ASSERT_TRUE(sawJs("files 140 {\"Failed\":[],\"Success\":[0,1]}")) << js.join("\n").toStdString();
    for (const char *name : {"IPC_CH1.bin", "IPC_CH2.bin"}) {
        QFile f(out.file(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(f.readAll(), QByteArray("\x01\x02", 2)) << name;
    }
    page.reset();
}

// The page's asynchronous exchange is still waiting for the device's answer
// when the device logs out (its device object not yet gone, or gone before
// the answer is let go) or the window closes: the answer then lands nowhere,
// and a new login's exchange gets its own. The page stops its exchange while
// the logout's signal runs, before the device object and its connection go.
TEST_F(WebPage, AnExchangeAnsweredAfterALogoutOrACloseLandsNowhere)
{
    ASSERT_TRUE(startDevice(2));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    const QString ask = R"({"msgID": 138, "Data": {"param": {"msgType": "getMobileDevInfo"}}})";
    const auto answerTexts = [&] {
        QStringList out;
        for (const QString &m : qAsConst(sent))
            if (m.contains(R"("MainType":19)"))
                out << m;
        return out;
    };
    const auto answers = [&] { return answerTexts().size(); };
    const auto stat = [&](const char *key) { return sim.command("sdk", "stats")[key].toInt(); };
    // Keeps the device worker busy: the logged-out device object stays,
    // logged in, while its answer comes.
    struct Hold {
        std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
        explicit Hold()
        {
            auto d = done;
            DeviceRecordEnv::instance()->postDeviceWork([d] {
                while (!d->load())
                    std::this_thread::yield();
            });
        }
        ~Hold() { *done = true; }
    };
    const char *const ends[] = {"logout", "logout, device object gone", "close"};
    int asked = 0;
    for (const char *end : ends) {
        SCOPED_TRACE(end);
        sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"mobiledev_query_gate", "mobile"}}}});
        page->bridge()->context()->recvJsonData(ask);
        ++asked;
        ASSERT_TRUE(yd::test::waitUntil([&] { return stat("mobiledev_queries") == asked; }));
        sent.clear();
        {
            std::unique_ptr<Hold> hold;
            if (QLatin1String(end) == QLatin1String("logout")) {
                hold = std::make_unique<Hold>();
                device->logout(false, false, true, true);
            } else if (QLatin1String(end).startsWith(QLatin1String("logout"))) {
                device->logout(false, false, true, true);
                // The device worker destroys the device object, and stops
                // its connection, before this later work.
                auto gone = std::make_shared<std::atomic<bool>>(false);
                DeviceRecordEnv::instance()->postDeviceWork([gone] { *gone = true; });
                ASSERT_TRUE(yd::test::waitUntil([&] { return gone->load(); }));
            } else {
                page->close();
            }
            sim.command("sdk", "open_gate", QJsonObject{{"gate", "mobile"}});
            ASSERT_TRUE(yd::test::waitUntil([&] { return stat("mobiledev_answers") == asked; }));
            yd::test::waitUntil([&] { return answers() > 0; }, 1500);
            EXPECT_EQ(answers(), 0) << sent.join("\n").toStdString();
        }
        if (QLatin1String(end).startsWith(QLatin1String("logout"))) {
            // Logged in again: the new exchange is answered.
            device->login(true, true, QString());
            ASSERT_TRUE(yd::test::waitUntil([&] { return device->m_connStatus == 1 && device->connection(); }, 20000));
            sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"mobiledev_query_gate", QJsonValue()}}}});
            page->bridge()->context()->recvJsonData(ask);
            ++asked;
            ASSERT_TRUE(yd::test::waitUntil([&] { return answers() == 1; })) << sent.join("\n").toStdString();
            EXPECT_TRUE(answerTexts().first().contains("MobileDevEnable")) << answerTexts().first().toStdString();
        }
    }
}

TEST_F(WebPage, NothingReachesThePageAfterClose)
{
    ASSERT_TRUE(startDevice(2));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    QSignalSpy closed(page.get(), &ydWebPage::webPageClose);
    page->close();
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.first().first().value<DeviceIteminfo *>(), device.get());
    QObject *const gone = page.get();
    EXPECT_TRUE(ydDevWrap::instance()->isReceiverRegistered(gone));
    page.reset();
    // Late answers of the device and its reports find no window.
    ydDevWrap::instance()->querySimpleParam(0, device->connection()->context(), 0, 611, nullptr);
    sim.command("sdk", "report", QJsonObject{{"report", QJsonObject{{"kind", 190}, {"channel", 1}, {"status", 1}}}});
    emit device->webConnectstatus(2);
    yd::test::waitUntil([] { return false; }, 1500);
    EXPECT_FALSE(ydDevWrap::instance()->isReceiverRegistered(gone));
}

// The firmware check the page asks for is the operator's check: its answer
// opens the upgrade prompt. It used to go out as request 0, whose answer is
// read as the device's base information and wiped the firmware version the
// device table shows. A device the page was opened on over the SDK port and
// that later came back through its web port (auto port mode) is asked over
// HTTP.
TEST_F(WebPage, TheUpgradeCheckOfThePageOpensThePromptAndKeepsTheVersion)
{
    struct Dialogs : DeviceApiEnv {
        QList<UpgradeDialogSpec> shown;
        int waitedS = 0;
        void showWaiting(int seconds) override { waitedS = seconds; }
        int runUpgradeDialog(DeviceIteminfo *, const UpgradeDialogSpec &spec) override
        {
            shown << spec;
            return 0;
        }
    } dialogs;
    DeviceApiEnv::install(&dialogs);
    struct Uninstall {
        ~Uninstall() { DeviceApiEnv::install(nullptr); }
    } uninstall; // also when an assertion ends the test early
    otherFaces = QJsonObject{{"http_api", QJsonObject()}};
    // An administrator's login on a device that upgrades from its server
    // (byte 173: the administrator flag; byte 231, bit 6: server upgrades).
    const QJsonObject raw{{"173", 1}, {"231", 0x40}};
    ASSERT_TRUE(startDevice(2, QJsonObject{{"device_info", QJsonObject{{"u8", raw}}}}));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    const QString check = QStringLiteral("/API/Maintenance/FtpUpgrade/Check");
    const auto checks = [&] {
        int n = 0;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            n += v.toObject().value("path").toString() == check;
        return n;
    };
    previewtest::pointSdkAtHttpApi(sim);
    device->ResetLoginCurDev();
    // Logged in again over HTTP; the login's own check has been answered.
    ASSERT_TRUE(yd::test::waitUntil([&] {
        return device->m_connStatus == 1 && device->m_portType != 2 && device->m_version == "V1.0.0"
               && checks() == 1 && device->m_ftpUpgradeState == 1;
    }, 20000)) << device->m_portType << " " << device->m_version.toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty());

    page->bridge()->context()->recvJsonData(R"({"msgID": 105})");
    ASSERT_TRUE(yd::test::waitUntil([&] { return checks() == 2; }));
    EXPECT_TRUE(yd::test::waitUntil([&] { return dialogs.shown.size() == 1; }));
    EXPECT_EQ(device->m_version, "V1.0.0");
    EXPECT_EQ(dialogs.waitedS, 35); // the busy indicator, until the answer
    if (!dialogs.shown.isEmpty())
        EXPECT_EQ(dialogs.shown[0].newVersion, languageText(556) + "V1.1.0");
}

// The parameter worker sends the certificate record after the window's call
// returned: a window closed at once must leave the record whole to it.
TEST_F(WebPage, ACertificateAskedJustBeforeCloseReachesTheDeviceWhole)
{
    ASSERT_TRUE(startDevice(2));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    const QJsonObject cert{{"EndPoint", "iot.example"}, {"CertPem", "PEM-" + QString(3000, 'c')},
                           {"PrivateKey", "KEY-" + QString(3000, 'k')}, {"ThingName", "thing"}};
    const QJsonObject ask{{"msgID", 36}, {"SubType", 122}, {"Data", QJsonObject{{"ID", 1}, {"Data", cert}}}};
    page->bridge()->context()->recvJsonData(QString::fromUtf8(QJsonDocument(ask).toJson(QJsonDocument::Compact)));
    page->close();
    page.reset();
    // Other allocations the size of the record, to take its memory if it were freed.
    std::vector<QByteArray> churn(64, QByteArray(8304, '\x5a'));
    QJsonArray sent;
    ASSERT_TRUE(yd::test::waitUntil([&] {
        sent = sim.command("sdk", "stats")["simple_cmd_data"].toArray();
        return !sent.isEmpty();
    }));
    const QJsonObject got = sent.last().toObject();
    EXPECT_EQ(got["sub"].toInt(), 824);
    EXPECT_EQ(QByteArray::fromHex(got["data_hex"].toString().toLatin1()), webui::certificateRecord(cert));
}

TEST_F(WebPage, TheDevicesUiTypeChoosesTheUiGeneration)
{
    ASSERT_TRUE(startDevice(2));
    ASSERT_NE(device->paramWrap(), nullptr);
    struct Case {
        int uiType;
        const char *page;
    } cases[] = {{3, "/www/res/www4/index.html?UiType=40"}, {0, "/www/res/www4/index.html?UiType=40"},
                 {45, "/www/res/www4/index.html?UiType=45"}, {50, "/www/res/www5/index.html?UiType=50"},
                 {52, "/www/res/www5/index.html?UiType=50"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uiType);
        device->paramWrap()->uiType = c.uiType;
        page = std::make_unique<ydWebPage>();
        page->setDevice(device.get());
        page->startPage(0, "ZEZ", "ENU", -1);
        ASSERT_NE(page->bridge(), nullptr);
        const auto shown = [&] {
            const QUrl u = page->bridge()->url();
            return u.path() + (u.hasQuery() ? "?" + u.query() : QString());
        };
        EXPECT_TRUE(yd::test::waitUntil([&] { return shown().contains("index.html"); }, 20000));
        EXPECT_EQ(shown(), c.page);
        // One page serves both generations: the folder chooses its look.
        // One question at a time (asked again when an answer is long in
        // coming, as one asked during a navigation may never be): asked at
        // every turn of the wait, the questions crowded out the page's own
        // loading on a busy machine. The answer outlives this case's page.
        struct Answer {
            bool waiting = false;
            QString look;
        };
        const auto answer = std::make_shared<Answer>();
        QElapsedTimer asked;
        EXPECT_TRUE(yd::test::waitUntil([&] {
            if (!answer->look.isEmpty())
                return true;
            if (!answer->waiting || asked.elapsed() > 1000) {
                answer->waiting = true;
                asked.start();
                page->bridge()->runJavaScript("document.body ? document.body.className : ''",
                                              [answer](const QVariant &v) {
                                                  answer->look = v.toString();
                                                  answer->waiting = false;
                                              });
            }
            return false;
        }, 60000));
        EXPECT_EQ(answer->look, QString(c.page).contains("/www5/") ? "gen5" : "gen4");
        page.reset();
    }
}

TEST_F(WebPage, LoginTimeoutAllowsAnotherStart)
{
    ASSERT_TRUE(startDevice(2));
    page = std::make_unique<ydWebPage>();
    page->setDevice(device.get());
    page->startPage(0, "nobrand", "DEU", 5);
    EXPECT_TRUE(page->started());
    EXPECT_EQ(page->clientType(), 5);
    // A second start while started does nothing.
    page->startPage(0, "ZEZ", "ENU", -1);
    EXPECT_EQ(page->language(), "DEU");
    // The login wait ends (here sooner than its two minutes): toast 898, and
    // the page may start again.
    QTimer *wait = nullptr;
    for (QTimer *t : page->findChildren<QTimer *>())
        if (t->interval() == 120000)
            wait = t;
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->isActive());
    wait->start(10);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->started(); }));
    EXPECT_FALSE(wait->isActive());
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first(), languageText(898));
    EXPECT_FALSE(toasts.first().isEmpty());
    page->startPage(0, "ZEZ", "ENU", -1);
    EXPECT_TRUE(page->started());
    EXPECT_EQ(page->language(), "ENU");
}

// The window is a dialog of the program's frame: its title bar names the
// device, moves the window and closes it; it opens centred over its parent.
TEST_F(WebPage, TheWindowIsADialogOfTheProgramsFrameCentredOverItsParent)
{
    ASSERT_TRUE(startDevice(2));
    QWidget main;
    main.setGeometry(120, 80, 1360, 880);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto *window = new ydWebPage;
    window->setDevice(device.get());
    QPointer<Dialog_Base> frame = frameWebWindow(window, &main);
    window->startPage(0, "ZEZ", "ENU", -1);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    EXPECT_TRUE(frame->isWindow());
    EXPECT_EQ(frame->parentWidget(), &main);
    EXPECT_TRUE(frame->windowTitle().contains(device->m_name)) << frame->windowTitle().toStdString();
    EXPECT_EQ(frame->titleBar()->titleLabel()->text(), frame->windowTitle());
    ASSERT_TRUE(frame->titleBar()->closeButton()->isVisible());
    EXPECT_TRUE(frame->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Centred over the parent, which has room for it on this screen.
    const QPoint offCentre = frame->geometry().center() - main.geometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();
    frame->grab().save(webtest::shotDir() + "/web_window_frame.png");

    // Dragged by its title bar.
    const QPoint before = frame->pos();
    Dialog_TitleBar *bar = frame->titleBar();
    const QPoint grip(bar->width() / 4, bar->height() / 2);
    const QPoint delta(40, 25);
    QMouseEvent press(QEvent::MouseButtonPress, grip, bar->mapToGlobal(grip), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, grip + delta, bar->mapToGlobal(grip) + delta, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, grip + delta, bar->mapToGlobal(grip) + delta, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QApplication::sendEvent(bar, &move);
    QApplication::sendEvent(bar, &release);
    EXPECT_TRUE(yd::test::waitUntil([&] { return frame->pos() == before + delta; }, 5000))
        << frame->pos().x() << "," << frame->pos().y();

    // Its close button closes the page (the program hears of it) and both go.
    QSignalSpy closed(window, &ydWebPage::webPageClose);
    QTest::mouseClick(frame->titleBar()->closeButton(), Qt::LeftButton);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.first().first().value<DeviceIteminfo *>(), device.get());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());

    // Over a parent near the screen's corner it stays whole on the screen.
    main.setGeometry(1100, 760, 400, 200);
    auto *second = new ydWebPage;
    second->setDevice(device.get());
    QPointer<Dialog_Base> cornered = frameWebWindow(second, &main);
    cornered->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cornered));
    const QRect screen = cornered->screen()->availableGeometry();
    EXPECT_EQ(cornered->geometry().bottomRight(), screen.bottomRight());
    delete cornered.data();
}

// A page process that dies (here killed) leaves a message in the window, not
// a blank page; the login wait and the busy indicator end with it, and the
// window closes as usual.
TEST_F(WebPage, ADeadPageProcessLeavesAMessageInTheWindow)
{
    int busyHidden = 0;
    ydWebPage::hooks().hideBusy = [&busyHidden] { ++busyHidden; };
    ASSERT_TRUE(startDevice(2));
    ASSERT_TRUE(openPage()) << js.join("\n").toStdString();
    busyHidden = 0;
    QWebEnginePage *web = page->view()->page();
    const qint64 pid = web->renderProcessPid();
    ASSERT_GT(pid, 0);
    QSignalSpy ended(web, &QWebEnginePage::renderProcessTerminated);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return ended.count() > 0; }, 20000));
    EXPECT_TRUE(page->notice()->isVisible());
    EXPECT_FALSE(page->view()->isVisible());
    const QString text = page->notice()->text();
    EXPECT_TRUE(text.startsWith(languageText(3468).section("%1", 0, 0))) << text.toStdString();
    EXPECT_TRUE(text.contains("killed")) << text.toStdString();
    EXPECT_EQ(busyHidden, 1);
    shot("web_page_process_ended");
    QSignalSpy closed(page.get(), &ydWebPage::webPageClose);
    page->close();
    EXPECT_EQ(closed.count(), 1);
    page.reset();
}

// Without the engine's helper program the engine would end the process at
// the first page: the window says so and asks the engine for nothing.
TEST_F(WebPage, WithoutTheEnginesHelperTheWindowSaysSoAndStartsNothing)
{
    ASSERT_TRUE(startDevice(2));
    const QByteArray saved = qgetenv("QTWEBENGINEPROCESS_PATH");
    qputenv("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess");
    page = std::make_unique<ydWebPage>();
    page->setDevice(device.get());
    page->startPage(0, "ZEZ", "ENU", -1);
    page->show();
    if (saved.isEmpty())
        qunsetenv("QTWEBENGINEPROCESS_PATH");
    else
        qputenv("QTWEBENGINEPROCESS_PATH", saved);
    EXPECT_FALSE(page->started());
    EXPECT_EQ(page->bridge(), nullptr);
    EXPECT_TRUE(page->notice()->isVisible());
    EXPECT_FALSE(page->view()->isVisible());
    EXPECT_EQ(page->notice()->text(),
              languageText(3467).arg("QtWebEngineProcess not found: /nonexistent/QtWebEngineProcess"));
    // With the helper back, the next start opens the pages.
    page->startPage(0, "ZEZ", "ENU", -1);
    EXPECT_TRUE(page->started());
    EXPECT_NE(page->bridge(), nullptr);
    EXPECT_FALSE(page->notice()->isVisible());
    EXPECT_TRUE(page->view()->isVisible());
}

} // namespace
