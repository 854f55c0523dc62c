#include "program_facelist.h"

#include "facelisthooks.h"
#include "model_servicelocator.h"
#include "ydcuruserright.h"
#include "ydfacealarmreport.h"
#include "titlebar.h"
#include "ydpreview.h"
#include "ydwindbase.h"

namespace yd::shell {

void installProgramFaceList()
{
    YdPreview::setFacePanelMaker(
        [](QWidget *parent) -> QWidget * { return new YdFaceAlarmReport(parent, Model_ServiceLocator::faceOperateObj()); });
    FaceListHooks &h = FaceListHooks::get();
    h.windowTitleBar = [](QWidget *window) -> QObject * {
        auto *win = qobject_cast<YdWindBase *>(window);
        return win ? win->titleBar() : nullptr;
    };
    h.canConfigureAlarms = [] {
        YdCurUserRight *r = Model_ServiceLocator::curUserRight();
        return r && r->canConfigureAlarms();
    };
}

} // namespace yd::shell
