#include "ydpreviewpage.h"

#include "model_servicelocator.h"
#include "model_settings.h"
#include "remote_config_opener.h"
#include "ydwaitingdialog.h"
#include "openpreviewregistry.h"
#include "ydscreenlayoutfile.h"
#include "ydtreeenv.h"
#include "ydvideoscreenlayout.h"

#include <QDebug>
#include <QFileInfo>

void YdPreviewPage::suspendOrResume(bool suspend)
{
    if (suspend) {
        YdPreview::setSoundSuspended(true);
        YdPreview::suspendOrResume(true);
    } else {
        YdPreview::suspendOrResume(false);
        YdPreview::setSoundSuspended(false);
    }
}

void YdPreviewPage::pageClosing()
{
    YdPreview::setSoundSuspended(true);
}

namespace yd::shell {

void loadCustomScreenLayouts()
{
    // The manager logs the file's problems itself; no file yet (the editor
    // never saved one) is no problem.
    const QString path = YdScreenLayoutFile::pathBesideSettings(Model_Settings::userIniPath());
    if (!QFileInfo::exists(path))
        return;
    const int applied = YdVideoScreenLayoutManager::instance()->loadCustomLayoutFile(path);
    if (applied > 0)
        qInfo() << "custom screen layouts:" << applied << "from" << path;
}

namespace {

// What the list and the tree ask of the program: the live cells of a
// channel, the busy spinner and the remote configuration windows.
class LivePageTreeEnv final : public YdTreeEnv {
public:
    int openPreviewsOfChannel(const ydChannelData *channel) override
    {
        return ::openPreviewsOfChannel(channel).size();
    }
    void showBusy(const QPoint &centre, int seconds) override
    {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->showAtPoint(centre, seconds);
    }
    void hideBusy() override
    {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->hideWaiting();
    }
    void openRemoteConfig(DeviceIteminfo *device) override { ::openRemoteConfig(device); }
};

} // namespace

void installLivePageTreeHooks()
{
    static LivePageTreeEnv env;
    YdTreeEnv::install(&env);
}

} // namespace yd::shell
