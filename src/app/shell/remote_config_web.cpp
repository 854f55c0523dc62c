#include "remote_config_web.h"

#include "remote_config_opener.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "model_servicelocator.h"
#include "model_settings.h"
#include "storedpassword.h"
#include "ydwaitingdialog.h"
#include "ydwindbase.h"
#include "webpages.h"
#include "ydwindowpage.h"

#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The brand and language codes the embedded UI picks its skin and texts by.
QString brand()
{
    Model_Settings *s = Model_Settings::instance();
    return s ? s->customerId : QString();
}

QString language()
{
    Model_Settings *s = Model_Settings::instance();
    return s && !s->languageCode.isEmpty() ? s->languageCode : QStringLiteral("ENU");
}

// "The device's web pages cannot be shown: ... (%1). The rest of the program
// works as before."
constexpr int kWebPagesMissingText = 3467;
constexpr int kRemoteConfigTitle = 216;

// What stands where a web page would be when the web windows' module cannot
// be opened: the reason, in words.
QLabel *missingNotice(const QString &problem, QWidget *parent)
{
    auto *notice = new QLabel(languageText(kWebPagesMissingText).arg(problem), parent);
    notice->setObjectName(QStringLiteral("webPagesMissing"));
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    notice->setMinimumSize(480, 160);
    return notice;
}

// The device tab of device-login mode: the device's web page is made inside
// it the first time it is shown (the web windows' module opened then).
class DeviceWebTab : public QWidget, public YdWindowPage {
public:
    explicit DeviceWebTab(QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    void suspendOrResume(bool suspend) override
    {
        if (auto *page = dynamic_cast<YdWindowPage *>(m_page.data()))
            page->suspendOrResume(suspend);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        QWidget::showEvent(e);
        if (m_page)
            return;
        DeviceIteminfo *d = Model_ServiceLocator::deviceLoginItem();
        if (!d)
            return;
        QString problem;
        if (yd::webpages::Pages *pages = yd::webpages::pages(&problem)) {
            // The device's own customer number picks the UI's skin and brand
            // features; the brand's number only while the device has not told it.
            m_page = pages->devicePage(this, d, brand(), language(), d->m_customerId >= 0 ? d->m_customerId : -1);
        } else {
            m_page = missingNotice(problem, this);
        }
        layout()->addWidget(m_page);
    }

private:
    QPointer<QWidget> m_page;
};
} // namespace

void installWebRemoteConfig()
{
    yd::webpages::Hooks h;
    h.toast = [](const QString &text, bool success) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(text, success, 0, false, 3000, true);
    };
    // The "Auto" mail relay of the e-mail test: a setting, empty unless configured.
    if (QSettings *q = Model_Settings::qsettings()) {
        h.mailServer = q->value(QStringLiteral("mailrelay/server")).toString();
        h.mailUser = q->value(QStringLiteral("mailrelay/user")).toString();
        // Kept sealed: a password written in clear is sealed at this read.
        h.mailPassword = yd::storedpw::takeSealedSetting(*q, QStringLiteral("mailrelay/password"),
                                                         QStringLiteral("mailrelay/passwordSealed"));
        h.mailSender = q->value(QStringLiteral("mailrelay/sender")).toString();
    }
    // The brand's camera models that open the main stream: a list of the
    // brand build's settings ("web/mainStreamModels"), none by default.
    if (Model_Settings *s = Model_Settings::instance())
        if (s->brandMainStream)
            if (QSettings *q = Model_Settings::qsettings())
                h.mainStreamModels = q->value(QStringLiteral("web/mainStreamModels")).toStringList();
    // The busy indicator waits in an event loop of its own: started from
    // the event loop, so that the window's start returns first.
    h.showBusy = [](QWidget *anchor, int seconds) {
        QPointer<QWidget> guard(anchor);
        QTimer::singleShot(0, [guard, seconds] {
            if (guard)
                Model_ServiceLocator::waitingDialog()->showWaiting(guard, seconds);
        });
    };
    h.hideBusy = [] { Model_ServiceLocator::waitingDialog()->hideWaiting(); };
    // Kept until the module is opened by the first web window.
    yd::webpages::setHooks(h);
    // The ONVIF parameter window's maker, installed with the program's
    // services before any main window exists, stays.
    auto webPage = [](DeviceIteminfo *device) -> QWidget * {
        QString problem;
        yd::webpages::Pages *pages = yd::webpages::pages(&problem);
        if (!pages)
            return new Dialog_Base(missingNotice(problem, nullptr), languageText(kRemoteConfigTitle), firstMainWindow);
        // A dialog of the program's own frame over the main window, titled
        // with the device, closed by its button and moved by its title bar.
        return pages->deviceWindow(device, firstMainWindow, brand(), language(), [](DeviceIteminfo *d) {
            if (d)
                d->queryChannelOsd(true);
        });
    };
    auto speakerPage = [](const QString &address, QWidget *parent) {
        QString problem;
        if (yd::webpages::Pages *pages = yd::webpages::pages(&problem))
            pages->runSpeakerPage(address, parent);
        else if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(languageText(kWebPagesMissingText).arg(problem), false, 0, false, 3000, true);
    };
    setWebPageMakers(webPage, speakerPage);
}

QWidget *makeDeviceWebTab(QWidget *mainWindow)
{
    auto *tab = new DeviceWebTab(mainWindow);
    tab->setObjectName(QStringLiteral("Remote_Setting"));
    return tab;
}
