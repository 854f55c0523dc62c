/*
 * Adapts the program's page interface to the web windows of this folder. Callers reach one shared
 * WebPages object through builtInPages() or the exported C entry, and both give the same pointer.
 * A device page is built either inside a frame or directly in a parent widget, and in both cases
 * it gets its device before it is started.
 */
#include "webpagesmodule.h"

#include "speakerwebpage.h"
#include "ydwebpage.h"

#include "dialog_base.h"

namespace {

class WebPages : public yd::webpages::Pages {
public:
    void setHooks(const yd::webpages::Hooks &from) override
    {
        ydWebPage::Hooks &h = ydWebPage::hooks();
        h.showBusy = from.showBusy;
        h.hideBusy = from.hideBusy;
        h.toast = from.toast;
        h.mailRelay.server = from.mailServer;
        h.mailRelay.user = from.mailUser;
        h.mailRelay.password = from.mailPassword;
        h.mailRelay.sender = from.mailSender;
        h.mainStreamModels = from.mainStreamModels;
    }

    QWidget *deviceWindow(DeviceIteminfo *device, QWidget *over, const QString &brand, const QString &language,
                          std::function<void(DeviceIteminfo *)> closed) override
    {
        auto *page = new ydWebPage(nullptr);
        // An empty std::function would throw when called, so it is not connected. The page is also
        // the context object, so the connection ends with it.
        if (closed)
            QObject::connect(page, &ydWebPage::webPageClose, page, closed);
        page->setDevice(device);
        Dialog_Base *frame = frameWebWindow(page, over);
        page->startPage(0, brand, language, -1);
        return frame;
    }

    QWidget *devicePage(QWidget *parent, DeviceIteminfo *device, const QString &brand, const QString &language,
                        int clientType) override
    {
        auto *page = new ydWebPage(parent);
        page->setDevice(device);
        page->startPage(0, brand, language, clientType);
        return page;
    }

    int clientTypeOf(const QString &brand) override { return YdWebClientDef::getClientType(brand); }

    void runSpeakerPage(const QString &address, QWidget *parent) override { runSpeakerWebPage(address, parent); }
};

} // namespace

namespace yd::webpages {
Pages *builtInPages()
{
    // Built on the first call and kept until the process ends; callers borrow the pointer and must
    // not delete it.
    static WebPages pages;
    return &pages;
}
} // namespace yd::webpages

// The module's entry, looked up by name when the program opens it.
extern "C" Q_DECL_EXPORT yd::webpages::Pages *zezWebPages()
{
    return yd::webpages::builtInPages();
}
