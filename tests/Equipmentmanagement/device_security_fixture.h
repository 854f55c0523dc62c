#pragma once
// The device-management page with devices whose web API is the simulator's:
// the page's password and parameter flows run their whole device dialogue,
// and the dialogs they open are driven with real clicks and typing as each
// one shows.

#include "test_cert.h"
#include "device_page_fixture.h"

#include "comm_texts.h"
#include "devicerecordenv.h"
#include "devsim_process.h"
#include "httpobj.h"
#include "ydequipmenttable.h"
#include "ydnetworkserial.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include "ydlineedit.h"
#include <QPointer>
#include <QProcess>
#include <deque>
#include <memory>

// Readable failure output of the Qt values these tests compare.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(", ").toStdString() << ']'; }
inline void PrintTo(const QJsonObject &o, std::ostream *os)
{
    *os << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const QJsonArray &a, std::ostream *os)
{
    *os << QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}

namespace sectest {

class SecurityPageTest : public pagetest::DevicePageTest {
protected:
    void SetUp() override
    {
        DevicePageTest::SetUp();
        yd::comm::setTextLookup([](int n) { return languageText(n); });
        // A recovery range that offers every way.
        const QJsonObject range{
            {"answer_flag", true}, {"certificate_flag", true}, {"super_pwd_flag", true},
            {"enc_answers", QJsonObject{{"items", QJsonArray{QJsonObject{{"min_len", 2}, {"max_len", 32}}}}}},
            {"questions", QJsonObject{{"items", QJsonArray{QJsonObject{{"items", QJsonArray{1, 2, 3, 4}}}}}}}};
        // A certificate of its own for the TLS port of the web API.
        ASSERT_TRUE(yd::test::writeSelfSignedCert(certDir.path() + "/dev.pem", certDir.path() + "/dev.key",
                                                  -1, 30, "device")) << "no certificate";
        ASSERT_TRUE(sim.start({"http_api"}, {{"http_api", QJsonObject{{"range", range},
                                                                     {"cert", certDir.path() + "/dev.pem"},
                                                                     {"key", certDir.path() + "/dev.key"}}}}))
            << sim.error().toStdString();
    }
    void TearDown() override
    {
        drivers.clear();
        DevicePageTest::TearDown();
        yd::comm::setTextLookup(nullptr);
    }
    // Opens the page over `names` devices, each wired to the simulator's web
    // API as its first login wires it, with the simulator's password stored.
    void openWithDevices(const QStringList &names)
    {
        const quint64 site = addGroupRow("Site", 1);
        for (const QString &n : names)
            addDeviceRows(n, site, 2, 3);
        openPage();
        for (DeviceIteminfo *d : list->allDevices())
            wire(d);
    }
    void wire(DeviceIteminfo *d)
    {
        d->m_portType = 0;
        d->m_devType = 3;
        d->m_webPort = sim.port("http_api");
        d->m_user = "admin";
        d->m_password = "Admin123!";
        d->m_httpObj = new httpObj(d, d, &nam);
        d->m_serial = new YdNetworkSerial(d, d->m_httpObj);
        QObject::connect(d->m_httpObj, &httpObj::HttpResp, d, &DeviceIteminfo::recHttpResp);
    }
    DeviceIteminfo *device(int i) const { return list->allDevices().at(i); }
    // The device's session talks to the simulator over HTTPS (its
    // certificate pinned on first use).
    void useTls(DeviceIteminfo *d)
    {
        d->m_portType = 1;
        d->m_webPort = sim.port("http_api", "tls_port");
    }

    // Queues `drive` for the next dialog frame that shows (one not driven
    // yet), however long the device takes to lead there. Drivers run in
    // order; each tick is a new single shot, so a driver that opens a nested
    // dialog does not block the next one.
    void onDialog(std::function<void(Dialog_Base *)> drive)
    {
        drivers.push_back(std::move(drive));
        if (drivers.size() == 1) {
            waiting.start();
            QTimer::singleShot(5, &guard, [this] { tick(); });
        }
    }
    void tick()
    {
        if (drivers.empty())
            return;
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible() || driven.contains(dlg)) {
            if (waiting.elapsed() > 15000) {
                drivers.clear();
                ADD_FAILURE() << "no dialog shown";
                return;
            }
            QTimer::singleShot(5, &guard, [this] { tick(); });
            return;
        }
        auto drive = std::move(drivers.front());
        drivers.pop_front();
        driven << dlg;
        dialogsSeen << dlg->titleBar()->titleLabel()->text();
        if (!drivers.empty()) {
            waiting.start();
            QTimer::singleShot(5, &guard, [this] { tick(); });
        }
        drive(dlg);
    }
    bool allDriven() { return yd::test::waitUntil([&] { return drivers.empty(); }, 15000); }
    template <class T>
    static T *contentOf(Dialog_Base *dlg)
    {
        auto *c = qobject_cast<T *>(dlg->content());
        EXPECT_TRUE(c) << "dialog content " << T::staticMetaObject.className();
        return c;
    }
    static void type(QLineEdit *e, const QString &text)
    {
        e->clear();
        QTest::keyClicks(e, text);
    }
    // A check box takes clicks on its indicator and text only: it is
    // clicked near its left edge.
    static void click(QAbstractButton *b)
    {
        if (qobject_cast<QCheckBox *>(b))
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        else
            QTest::mouseClick(b, Qt::LeftButton);
    }

    // What the simulator received.
    QJsonArray requests() { return sim.command("http_api", "requests").value("requests").toArray(); }
    QStringList paths()
    {
        QStringList out;
        for (const QJsonValue &v : requests())
            out << v.toObject().value("path").toString();
        return out;
    }
    QList<QJsonObject> bodies(const QString &path)
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : requests())
            if (v.toObject().value("path").toString() == path)
                out << QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8()).object();
        return out;
    }
    int count(const QString &path) { return paths().count(path); }
    bool waitFor(const QString &path, int n = 1)
    {
        return yd::test::waitUntil([&] { return count(path) >= n; }, 15000);
    }
    // Waits until every request the simulator got has been answered and the
    // page's handlers ran.
    bool settle()
    {
        return yd::test::waitUntil(
            [&] {
                for (const QJsonValue &v : requests())
                    if (!v.toObject().value("done").toBool())
                        return false;
                for (DeviceIteminfo *d : list->allDevices())
                    if (d->httpClient()->pendingCount() != 0)
                        return false;
                return true;
            },
            15000);
    }
    QJsonObject security(const QJsonObject &set = {})
    {
        return sim.command("http_api", "security", set.isEmpty() ? QJsonObject() : QJsonObject{{"set", set}});
    }
    QJsonObject lastPasswordSet()
    {
        const QJsonArray sets = sim.command("http_api", "login_state").value("password_sets").toArray();
        return sets.isEmpty() ? QJsonObject() : sets.last().toObject();
    }
    void reply(const QString &path, const QJsonObject &body)
    {
        sim.command("http_api", "mode", {{"path", path}, {"mode", "reply"}, {"body", body}});
    }
    void failTransport(const QString &path)
    {
        sim.command("http_api", "mode", {{"path", path}, {"mode", "nonjson"}});
    }
    QString storedPassword(DeviceIteminfo *d)
    {
        return YdEquipmentTable::decryptCredential(exec("SELECT Password FROM TDevice WHERE ID=?", {d->m_id}).toString());
    }
    bool toasted(int text) const { return penv.toasts.contains(languageText(text)); }

    yd::test::TempDir certDir;
    yd::test::DevSimProcess sim;
    QNetworkAccessManager nam;
    QList<QPointer<Dialog_Base>> driven;
    std::deque<std::function<void(Dialog_Base *)>> drivers;
    QElapsedTimer waiting;
    QObject guard; // single shots die with the test
};

} // namespace sectest
