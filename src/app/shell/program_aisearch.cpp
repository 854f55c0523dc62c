#include "program_aisearch.h"

#include "aisearchhooks.h"
#include "faceoperateobj.h"
#include "license_plate_dection.h"
#include "model_msghelper.h"
#include "model_servicelocator.h"
#include "page_table.h"
#include "ydfaceid.h"
#include "ydfaceid_results.h"
#include "ydfacesearch.h"
#include "ydwaitingdialog.h"

namespace yd::shell {

namespace {
// Pages of the page table.
constexpr int kFaceIdPage = 5;
constexpr int kAiSearchPage = 15;
} // namespace

void installProgramAiSearch()
{
    AiSearchHooks &h = AiSearchHooks::get();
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
    h.appHub = [] { return Model_ServiceLocator::faceOperateObj(); };
    installFaceSearchFeatures();
    h.makePlateTab = [](QWidget *parent) -> QWidget * { return new License_Plate_Dection(parent); };
    registerPageMaker(kAiSearchPage, [](QWidget *parent) -> QWidget * { return new ydFaceSearch(parent); });
    registerPageMaker(kFaceIdPage, [](QWidget *parent) -> QWidget * { return new YdFaceID(true, nullptr, parent); });
}

} // namespace yd::shell
