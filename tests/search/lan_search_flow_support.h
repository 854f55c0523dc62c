#pragma once
// What the LAN search flow tests share: simulated found devices, the
// page made inside a test namespace, dialogs driven once shown, and the
// fixture that shortens the page's time limits.
#include "../widgets/test_env.h"
#include "devevents.h"
#include "devsim_process.h"
#include "netns_lab.h"
#include "test_support.h"
#include "dialog_base.h"
#include "widget_dialogbase.h"
#include <QLabel>
#include "httparam.h"
#include "multicast.pb.h"
#include "qbarcode.h"
#include "recoverpswusepage.h"
#include "widget_device_initialize.h"
#include "widget_device_modify_new.h"
#include "widget_device_online_add.h"
#include "widget_syncipc_password.h"
#include "widget_device_online.h"
#include "ydequipment.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "ydnet.h"
#include "ydonlinedevicesmodel.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <gtest/gtest.h>

namespace {

using M = YdOnlineDevicesModel;

inline QJsonObject device(const QString &name, const QString &mac, const QString &ip, bool activated, const QString &id)
{
    QJsonObject d{{"dev_name", name}, {"mac", mac}, {"wired_ip", ip}, {"wired_mask", "255.255.255.0"},
                  {"wired_gw", "10.213.1.1"}, {"channel_num", 1}, {"category", 0}, {"activated", activated},
                  {"wired_connected", true}, {"media_port", 6036}, {"web_port", 80}, {"multi_id", id},
                  {"password_rule", QJsonObject{{"min_length", 8}, {"max_length", 32}}}};
    if (activated)
        d.insert("password", "Admin123");
    return d;
}

inline YdEquipment *rowByMac(const QString &mac)
{
    for (YdEquipment *e : M::instance()->devices())
        if (e->macAddress == mac)
            return e;
    return nullptr;
}

inline int rowOf(const QString &mac)
{
    const QList<YdEquipment *> rows = M::instance()->devices();
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i)->macAddress == mac)
            return i;
    return -1;
}

inline QJsonObject simDevice(yd::test::DevSimProcess &sim, const QString &id)
{
    for (const QJsonValue &v : sim.command("discovery", "state").value("devices").toArray())
        if (v.toObject().value("multi_id").toString() == id)
            return v.toObject();
    return {};
}

inline void retype(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Runs `drive` on the content of type T of the next modal dialog, once one
// is shown (the recovery page opens only after the device has answered).
template <typename T>
void whenShown(std::function<void(T *)> drive)
{
    auto *poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, drive] {
        QWidget *modal = QApplication::activeModalWidget();
        T *content = modal ? modal->findChild<T *>() : nullptr;
        if (!content && ++*tries < 500)
            return;
        poll->stop();
        poll->deleteLater();
        if (!content)
            ADD_FAILURE() << "no dialog shown";
        else
            drive(content);
    });
    poll->start(10);
}

// Answers the question shown before a password is sent: yes, after
// keeping the text (address, MAC and key fingerprint of each target).
inline void confirmTargets(QString *shown = nullptr)
{
    whenShown<Widget_ConfirmBox>([shown](Widget_ConfirmBox *box) {
        if (shown)
            *shown = box->messageLabel()->text();
        QTest::mouseClick(box->yesButton(), Qt::LeftButton);
    });
}

// The simulated device's capability answer: recovery supported and in use,
// passwords of 8 to 16 characters, with the device's password-encryption flag.
inline void offerRecovery(yd::test::DevSimProcess &web, bool passwordEnc = false)
{
    web.command("http_api", "mode",
                {{"path", "/API/Login/Range"},
                 {"mode", "reply"},
                 {"body", QJsonObject{{"result", "success"},
                                      {"data", QJsonObject{{"support_recover_password", true},
                                                           {"use_recover_password", true},
                                                           {"password_enc", passwordEnc},
                                                           {"password", QJsonObject{{"min_len", 8}, {"max_len", 16}}}}}}}});
}

// A page made inside the lab's client namespace (its sockets live there),
// shown, with one search run to its end; null (and a failure) otherwise.
inline std::unique_ptr<Widget_Device_Online> searchedPage(NetnsLab &lab)
{
    std::unique_ptr<Widget_Device_Online> page;
    {
        ThreadInNamespace there(lab.client());
        if (!there.ok()) {
            ADD_FAILURE() << "cannot enter the client namespace";
            return nullptr;
        }
        page = std::make_unique<Widget_Device_Online>();
    }
    page->show();
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    if (!yd::test::waitUntil([&] { return !page->searching(); }, 8000)) {
        ADD_FAILURE() << "the search did not end";
        return nullptr;
    }
    return page;
}

// The listed devices the page sees, with what it changed in them.
class FakeDeviceList : public LanSearchDeviceList {
public:
    QList<Listed> listed;
    QStringList passwordChanges, moves;
    bool contains(const QString &p2pId, const QString &address, quint16 media, quint16 web,
                  const QString &mac) const override
    {
        for (const Listed &d : listed)
            if ((!p2pId.isEmpty() && d.p2pId == p2pId) || (d.address == address && (d.port == media || d.port == web)) ||
                (!mac.isEmpty() && d.mac == mac))
                return true;
        return false;
    }
    QList<Listed> devices() const override { return listed; }
    void setPasswordByMac(const QString &mac, const QString &password) override { passwordChanges << mac + " " + password; }
    void moveDevice(const QString &mac, const QString &address, const QString &password) override
    {
        moves << mac + " " + address + " " + password;
    }
};

class FlowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        M::instance()->clearDevices();
        Widget_Device_Online::Timing t;
        t.windowMs = 500;
        t.sdkMs = 1200;
        t.researchMs = 100;
        Widget_Device_Online::setTiming(t);
        Widget_Device_Online::setDeviceList(&list);
        // The maker's SDK search ends soon: the multicast window decides.
        YdNetStandInSetSearchWindow(200);
    }
    void TearDown() override
    {
        M::instance()->clearDevices();
        Widget_Device_Online::setTiming({});
        Widget_Device_Online::setDeviceList(nullptr);
        YdNetStandInSetSearchWindow(3000);
    }
    TestWidgetsEnv env;
    FakeDeviceList list;
};

} // namespace
