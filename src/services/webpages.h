#pragma once
// The web windows (a device's web page, an IP speaker's own page) are built
// into a module of their own, which the program opens the first time one of
// them is asked for: a start that shows no web page does not load the web
// engine's libraries, which cost a quarter of the dynamic loader's work at
// every start. The module lies beside the program.

#include <QString>
#include <QStringList>

#include <functional>

class DeviceIteminfo;
class QWidget;

namespace yd::webpages {

// What the web windows ask of the program.
struct Hooks {
    std::function<void(QWidget *anchor, int seconds)> showBusy;
    std::function<void()> hideBusy;
    std::function<void(const QString &text, bool success)> toast;
    // The "Auto" mail relay account of the e-mail test (the password kept
    // sealed, as stored), empty unless configured.
    QString mailServer, mailUser, mailPassword, mailSender;
    // The brand's camera models that open the main stream.
    QStringList mainStreamModels;
};

// The windows the module makes.
class Pages {
public:
    virtual ~Pages() = default;
    virtual void setHooks(const Hooks &hooks) = 0;
    // The device's web window in a frame of the program's own over `over`,
    // started; `closed` hears of the page's end with its device.
    virtual QWidget *deviceWindow(DeviceIteminfo *device, QWidget *over, const QString &brand,
                                  const QString &language, std::function<void(DeviceIteminfo *)> closed) = 0;
    // The device's web page as a child of `parent` (the device tab of
    // device-login mode), started with `clientType`.
    virtual QWidget *devicePage(QWidget *parent, DeviceIteminfo *device, const QString &brand,
                                const QString &language, int clientType) = 0;
    // The client type the embedded UI takes for `brand`.
    virtual int clientTypeOf(const QString &brand) = 0;
    // An IP speaker's own web page at `address`, modal, until it is closed.
    virtual void runSpeakerPage(const QString &address, QWidget *parent) = 0;
};

// The module's one exported function, which returns its Pages.
constexpr char kEntryName[] = "zezWebPages";
using Entry = Pages *(*)();

// The windows, the module opened on the first call; null when it cannot be
// opened, with why in `problem`. The hooks set so far are handed to it.
Pages *pages(QString *problem = nullptr);
// Kept for the module, and given to it at once when it is open.
void setHooks(const Hooks &hooks);

// The module's file: beside the program unless set (tests).
QString modulePath();
void setModulePath(const QString &path);
// Windows built into this program instead of the module (tests that link
// them); null goes back to the module.
void setBuiltIn(Pages *pages);

} // namespace yd::webpages
