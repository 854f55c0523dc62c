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
#include "ydwebpage.h"
#include "speakerwebpage.h"

#include <QEvent>
#include <QPointer>
#include <QSettings>
#include <QTimer>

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

// Starts the device tab's page the first time it is shown.
class TabStarter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Looked at as the page only when shown: its other events include
        // those it sends while it is being destroyed.
        if (e->type() != QEvent::Show)
            return false;
        auto *page = static_cast<ydWebPage *>(o);
        if (!page->started()) {
            if (DeviceIteminfo *d = Model_ServiceLocator::deviceLoginItem()) {
                page->setDevice(d);
                // The device's own customer number picks the UI's skin and
                // brand features; the brand's number only while the device
                // has not told it.
                page->startPage(0, brand(), language(), d->m_customerId >= 0 ? d->m_customerId : -1);
            }
        }
        return false;
    }
};
} // namespace

void installWebRemoteConfig()
{
    ydWebPage::Hooks &h = ydWebPage::hooks();
    h.toast = [](const QString &text, bool success) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(text, success, 0, false, 3000, true);
    };
    // The "Auto" mail relay of the e-mail test: a setting, empty unless configured.
    if (QSettings *q = Model_Settings::qsettings()) {
        h.mailRelay.server = q->value(QStringLiteral("mailrelay/server")).toString();
        h.mailRelay.user = q->value(QStringLiteral("mailrelay/user")).toString();
        // Kept sealed: a password written in clear is sealed at this read.
        h.mailRelay.password = yd::storedpw::takeSealedSetting(*q, QStringLiteral("mailrelay/password"),
                                                                QStringLiteral("mailrelay/passwordSealed"));
        h.mailRelay.sender = q->value(QStringLiteral("mailrelay/sender")).toString();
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
    RemoteConfigMakers makers;
    makers.webPage = [](DeviceIteminfo *device) -> QWidget * {
        auto *page = new ydWebPage(nullptr);
        QObject::connect(page, &ydWebPage::webPageClose, page, [](DeviceIteminfo *d) {
            if (d)
                d->queryChannelOsd(true);
        });
        page->setDevice(device);
        // A dialog of the program's own frame over the main window, titled
        // with the device, closed by its button and moved by its title bar.
        Dialog_Base *frame = frameWebWindow(page, firstMainWindow);
        page->startPage(0, brand(), language(), -1);
        return frame;
    };
    makers.speakerPage = runSpeakerWebPage;
    setRemoteConfigMakers(makers);
}

ydWebPage *makeDeviceWebTab(QWidget *mainWindow)
{
    auto *page = new ydWebPage(mainWindow);
    page->setObjectName(QStringLiteral("Remote_Setting"));
    page->installEventFilter(new TabStarter(page));
    return page;
}
