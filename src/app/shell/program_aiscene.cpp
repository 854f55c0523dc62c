#include "program_aiscene.h"

#include "model_servicelocator.h"
#include "page_table.h"
#include "program_attendance.h"
#include "program_crowdsetup.h"
#include "ydaiscene.h"
#include "ydwaitingdialog.h"

namespace yd::shell {

namespace {
// "AI_Scene" of the page table.
constexpr int kAiScenePage = 20;

class ProgramSceneBusy : public ydAIScene::BusyIndicator {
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

void installProgramAiScene()
{
    static ProgramSceneBusy busy;
    ydAIScene::installBusyIndicator(&busy);
    installProgramAttendance();
    installProgramCrowdSetup();
    // A top-level window of its own: made without a parent.
    registerPageMaker(kAiScenePage, [](QWidget *) -> QWidget * { return new ydAIScene(nullptr); });
}

} // namespace yd::shell
