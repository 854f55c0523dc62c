#include "program_repeatvisitors.h"

#include "model_msghelper.h"
#include "model_servicelocator.h"
#include "page_table.h"
#include "repeatvisitorshooks.h"
#include "ydrepeatvisitors.h"
#include "ydwaitingdialog.h"

namespace yd::shell {

namespace {
// "Repeat_Visitors" of the page table.
constexpr int kRepeatVisitorsPage = 17;
} // namespace

void installProgramRepeatVisitors()
{
    RepeatVisitorsHooks &h = RepeatVisitorsHooks::get();
    h.toast = [](const QString &text) {
        if (Model_MsgHelper *toasts = Model_MsgHelper::instance())
            toasts->showMessage(text, false, 0, false, 3000, true);
    };
    h.showBusy = [](QWidget *anchor, int seconds) {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->showWaiting(anchor, seconds);
    };
    h.hideBusy = [] {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->hideWaiting();
    };
    h.treeModel = [] { return Model_ServiceLocator::treeModel(); };
    h.tableModel = [] { return Model_ServiceLocator::repeatVisitorsModel(); };
    registerPageMaker(kRepeatVisitorsPage, [](QWidget *parent) -> QWidget * { return new YdRepeatVisitors(parent); });
}

} // namespace yd::shell
