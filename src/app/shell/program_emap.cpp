#include "program_emap.h"

#include "alarm_tablemodel.h"
#include "emaptrackinghub.h"
#include "model_servicelocator.h"
#include "page_table.h"
#include "ydemapmonitorpage.h"
#include "ydemappage.h"
#include "ydemaptracking.h"
#include "ydwaitingdialog.h"

#include <QWidget>

namespace yd::shell {

namespace {
// "Emap_Config" and "Emap_View" of the page table.
constexpr int kEmapConfigPage = 13;
constexpr int kEmapViewPage = 22;

// The tracking page's busy indicator is the program's.
class ProgramTrackingEnv : public YdEmapTrackingEnv {
public:
    void showWaiting(QWidget *anchor, int seconds) override
    {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->showWaiting(anchor, seconds);
    }
    void hideWaiting() override
    {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->hideWaiting();
    }
};
} // namespace

void installProgramEmaps()
{
    registerPageMaker(kEmapConfigPage, [](QWidget *parent) -> QWidget * {
        YdEmapPage::Sources sources;
        sources.emapTree = Model_ServiceLocator::emapTreeModel();
        sources.channelTree = Model_ServiceLocator::treeModel();
        sources.devices = Model_ServiceLocator::equipmentModel();
        return new YdEmapPage(parent, sources);
    });
    static ProgramTrackingEnv trackingEnv;
    YdEmapTrackingEnv::install(&trackingEnv);
    installEmapTrackingHub();
    registerPageMaker(kEmapViewPage, [](QWidget *parent) -> QWidget * {
        return new YdEmapMonitorPage(Model_ServiceLocator::emapsModel(), Model_ServiceLocator::emapTreeModel(),
                                     alarm_tablemodel::instance(), parent);
    });
}

void saveEmapPagesOnClose(QWidget *window)
{
    if (!window)
        return;
    for (YdEmapPage *page : window->findChildren<YdEmapPage *>())
        page->saveOnClose();
}

} // namespace yd::shell
