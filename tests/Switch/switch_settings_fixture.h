#pragma once
#include "test_cert.h"
#include "switch_test_texts.h"
// A switch settings dialog against the simulated switches: a 16-port and a
// 4-port switch of the switch face over HTTPS, each a device of kind 7 of
// a device list, logged in.
#include "deviceapienv.h"
#include "deviceiteminfo.h"
#include "devsim_process.h"
#include "switch_sim_records.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "test_support.h"
#include "widget_popup.h"
#include "ydequipmentmodel.h"
#include "ydremoteswitchsetting.h"
#include "ydremoteswitchsettingattriconfig.h"
#include "ydswitchbtn.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace switch_settings {

constexpr qint64 kType16 = (qint64(7) << 40) | 0x0110;
constexpr qint64 kType4 = (qint64(7) << 40) | 0x0104;
const QString kFacePassword = QStringLiteral("S3cret-pw");

class SwitchSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        switch_test::useTextsAndToasts();
        clearToast();
        ASSERT_TRUE(yd::test::writeSelfSignedCert(certDir.path() + "/sw.pem", certDir.path() + "/sw.key",
                                                  -1, 30, "switch")) << "no certificate";
        DeviceApiEnv::install(&env);
        list = std::make_unique<YdEquipmentModel>();
        const QJsonObject scenario{
            {"switches", QJsonArray{QJsonObject{{"name", "big"}, {"mac", "AA-00-00-00-01-16"}, {"ports", 16},
                                                {"type", double(kType16)}, {"password", kFacePassword}},
                                    QJsonObject{{"name", "small"}, {"mac", "AA-00-00-00-01-04"}, {"ports", 4},
                                                {"type", double(kType4)}, {"password", kFacePassword}}}},
            {"devices", QJsonArray{}},
            {"links", QJsonArray{}}};
        const QJsonObject config{{"cert", certDir.path() + "/sw.pem"}, {"key", certDir.path() + "/sw.key"},
                                 {"scenario", scenario}};
        ASSERT_TRUE(sim.start({"http_api_switch"}, {{"http_api_switch", config}})) << sim.error().toStdString();
        int id = 1;
        for (const QJsonValue &v : sim.command("http_api_switch", "switches").value("switches").toArray()) {
            const QJsonObject s = v.toObject();
            DeviceIteminfo *d = switchtest::switchRecord(s, id++, &nam);
            d->m_password = kFacePassword;
            list->addDevice(d, false);
        }
    }
    void TearDown() override
    {
        dialog.reset();
        // The list does not own its records: they go here, with their
        // requests, before the network manager their replies belong to.
        const QList<DeviceIteminfo *> devices = list->allDevices();
        for (DeviceIteminfo *d : devices)
            if (d->m_httpObj)
                d->m_httpObj->abortAll();
        list.reset();
        qDeleteAll(devices);
        DeviceApiEnv::install(nullptr);
    }
    DeviceIteminfo *device(const QString &name)
    {
        for (DeviceIteminfo *d : list->allDevices())
            if (d->m_name == name)
                return d;
        return nullptr;
    }
    // The requests `sw` received on `path`, bodies parsed.
    QList<QJsonObject> requests(const QString &path, const QString &sw = "big")
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : sim.command("http_api_switch", "requests", {{"switch", sw}}).value("requests").toArray())
            if (v.toObject().value("path").toString() == path)
                out << QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8()).object();
        return out;
    }
    int count(const QString &path, const QString &sw = "big") { return requests(path, sw).size(); }
    bool waitCount(const QString &path, int n, const QString &sw = "big")
    {
        return yd::test::waitUntil([&] { return count(path, sw) >= n; }, 30000);
    }
    // The switch's own state (after applying `set`).
    QJsonObject state(const QJsonObject &set = {}, const QString &sw = "big")
    {
        return sim.command("http_api_switch", "settings", {{"switch", sw}, {"set", set}});
    }
    QJsonObject facePort(int index, const QString &sw = "big")
    {
        for (const QJsonValue &v : state({}, sw).value("ports").toArray())
            if (v.toObject().value("index").toInt() == index)
                return v.toObject();
        return {};
    }
    void mode(const QString &path, const QString &name, const QJsonObject &extra = {}, const QString &sw = "big")
    {
        QJsonObject args{{"switch", sw}, {"path", path}, {"mode", name}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            args.insert(it.key(), it.value());
        sim.command("http_api_switch", "mode", args);
    }
    QString toast() const
    {
        Model_MsgHelper *m = Model_MsgHelper::instance();
        return m && m->popup() ? m->popup()->messageText() : QString();
    }
    void clearToast()
    {
        Model_MsgHelper *m = Model_MsgHelper::instance();
        if (m && m->popup())
            m->popup()->setMessage(QString(), 0);
    }
    bool waitToast(int text) { return yd::test::waitUntil([&] { return toast() == languageText(text); }, 30000); }
    // Opens the dialog of `sw` and waits until its first port record is in.
    void openDialog(const QString &sw = "big")
    {
        dialog = std::make_unique<ydRemoteSwitchSetting>(device(sw));
        dialog->resize(1100, 800);
        dialog->show();
        const int ports = int(device(sw)->m_channelNum);
        ASSERT_TRUE(yd::test::waitUntil([&] { return dialog->attributePage()->rows().size() == ports; }, 30000));
    }
    void clickTab(const char *name)
    {
        ydSwitchBtn *b = dialog->tab(QLatin1String(name));
        ASSERT_TRUE(b && b->isVisible()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void screenshot(const QString &page)
    {
        QDir().mkpath(yd::test::binDir() + "/../screenshots");
        dialog->grab().save(yd::test::binDir() + "/../screenshots/switch_settings_" + page + ".png");
    }

    QTemporaryDir certDir;
    yd::test::DevSimProcess sim;
    QNetworkAccessManager nam;
    DeviceApiEnv env;
    std::unique_ptr<YdEquipmentModel> list;
    std::unique_ptr<ydRemoteSwitchSetting> dialog;
};

} // namespace switch_settings
