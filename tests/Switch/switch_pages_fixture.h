#pragma once
#include "switch_test_texts.h"
// The system pages of the switch settings dialog (information, network,
// user, maintenance) against the simulated switch: the dialog fixture, plus
// an operator who answers the password re-entry and the close question,
// and what the switch saw of the re-logins.
#include "switch_settings_fixture.h"

#include "comm_texts.h"
#include "dialog_base.h"
#include "widget_dialogbase.h"
#include "ydverifypassword.h"

#include <QApplication>
#include <QTimer>

namespace switch_pages {

// Answers the next password re-entries: types each of `entries` and
// presses OK; an entry of "<close>" closes the re-entry instead.
struct EntryTyper {
    explicit EntryTyper(QStringList entries) : entries(std::move(entries))
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *entry = modal ? modal->findChild<ydVerifyPassWord *>() : nullptr;
            if (!entry || this->entries.isEmpty())
                return;
            ++seen;
            const QString text = this->entries.takeFirst();
            if (text == QLatin1String("<close>")) {
                static_cast<Dialog_Base *>(modal)->closeDialog();
                return;
            }
            entry->entry()->clear();
            QTest::keyClicks(entry->entry(), text);
            QTest::mouseClick(entry->okButton(), Qt::LeftButton);
        });
        timer.start();
    }
    QStringList entries;
    QTimer timer;
    int seen = 0;
};

// Answers the next yes/no question with `yes`, and remembers its text.
struct QuestionAnswerer {
    explicit QuestionAnswerer(bool yes) : yes(yes)
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *box = modal ? modal->findChild<Widget_ConfirmBox *>() : nullptr;
            if (!box || answered)
                return;
            answered = true;
            question = box->messageLabel()->text();
            QTest::mouseClick(this->yes ? box->yesButton() : box->cancelButton(), Qt::LeftButton);
        });
        timer.start();
    }
    bool yes;
    bool answered = false;
    QString question;
    QTimer timer;
};

// The pages alone: the texts, the toasts and the password rule texts as
// the program sets them up at start.
class SwitchPageUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        switch_test::useTextsAndToasts();
        yd::comm::setTextLookup([](int n) { return languageText(n); });
        clearToastText();
    }
    static QString toastText()
    {
        Model_MsgHelper *m = Model_MsgHelper::instance();
        return m && m->popup() ? m->popup()->messageText() : QString();
    }
    static void clearToastText()
    {
        Model_MsgHelper *m = Model_MsgHelper::instance();
        if (m && m->popup())
            m->popup()->setMessage(QString(), 0);
    }
};

class SwitchPages : public switch_settings::SwitchSettings {
protected:
    void SetUp() override
    {
        switch_settings::SwitchSettings::SetUp();
        yd::comm::setTextLookup([](int n) { return languageText(n); });
    }
    // The face's records of `path` for `sw`, whole (local address, headers).
    QList<QJsonObject> records(const QString &path, const QString &sw = "big")
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : sim.command("http_api_switch", "requests", {{"switch", sw}}).value("requests").toArray())
            if (v.toObject().value("path").toString() == path)
                out << v.toObject();
        return out;
    }
    // A re-login starts by logging out of the switch where it is now.
    int logoutsAt(const QString &address, const QString &sw = "big")
    {
        int n = 0;
        for (const QJsonObject &r : records(QStringLiteral("/API/Web/Logout"), sw))
            n += r.value("local").toString() == address;
        return n;
    }
    QJsonObject system(const QJsonObject &set = {}, const QString &sw = "big")
    {
        return sim.command("http_api_switch", "system", {{"switch", sw}, {"set", set}});
    }
    // After a re-login has reset the record's HTTP access, the switch is
    // reached again as before (the device layer would do it on login).
    void reachAgain(const QString &sw = "big")
    {
        DeviceIteminfo *d = device(sw);
        for (const QJsonValue &v : sim.command("http_api_switch", "switches").value("switches").toArray())
            if (v.toObject().value("name").toString() == sw)
                d->m_webPort = v.toObject().value("port").toInt();
        d->m_portType = 1;
    }
    void openPagesDialog(const QString &sw = "big")
    {
        openDialog(sw);
        dialog->setDeviceStore([this](DeviceIteminfo *d) { stored << d->m_address + " " + d->m_password; });
    }
    QStringList stored;
};

} // namespace switch_pages
