#include "program_facelist.h"

#include "addfacetogrpwidget.h"
#include "dialog_base.h"
#include "faceiteminfo.h"
#include "facelisthooks.h"
#include "language_text.h"
#include "model_servicelocator.h"
#include "ydcuruserright.h"
#include "ydfacealarmreport.h"
#include "titlebar.h"
#include "ydpreview.h"
#include "ydwindbase.h"

#include <QPointer>

#include <functional>

namespace yd::shell {
namespace {

// The frame owns `content` and deletes it on return: what the caller needs
// of the content is read by `ended` while it is still there.
int runFramed(QWidget *content, const QString &title, QWidget *parent, const std::function<void()> &ended = {})
{
    Dialog_Base frame(content, title, parent);
    frame.setWindowModality(Qt::ApplicationModal);
    frame.show();
    frame.raise();
    frame.activateWindow();
    const int result = frame.exec();
    if (ended)
        ended();
    return result;
}

} // namespace

void installProgramFaceList()
{
    YdPreview::setFacePanelMaker(
        [](QWidget *parent) -> QWidget * { return new YdFaceAlarmReport(parent, Model_ServiceLocator::faceOperateObj()); });
    FaceListHooks &h = FaceListHooks::get();
    h.windowTitleBar = [](QWidget *window) -> QObject * {
        auto *win = qobject_cast<YdWindBase *>(window);
        return win ? win->titleBar() : nullptr;
    };
    // The card's person actions open the person dialogs of the face library.
    h.chooseGroup = [](DeviceIteminfo *device, bool plate, QWidget *parent, qint64 *groupId) {
        auto *chooser = new AddFaceToGrpWidget(device, plate ? AddFaceToGrpWidget::PlateGroups
                                                             : AddFaceToGrpWidget::FaceGroups);
        QPointer<AddFaceToGrpWidget> guard(chooser);
        qint64 chosen = -1;
        const int result = runFramed(chooser, languageText(720), parent, [&] {
            if (guard)
                chosen = guard->groupId();
        });
        if (result != 1 || chosen < 0)
            return false;
        *groupId = chosen;
        return true;
    };
    h.editPerson = [](int mode, DeviceIteminfo *device, const QJsonObject &alarm, qint64 groupId, QWidget *parent) {
        const bool add = mode == FaceItemInfo::AddPerson;
        auto *dialog = new FaceItemInfo(add ? FaceItemInfo::AddPerson : FaceItemInfo::ModifyPerson, device, alarm);
        if (add)
            dialog->setAddGroup(groupId);
        else
            dialog->setModifyMode();
        return runFramed(dialog, add ? QString() : languageText(2112), parent) == 1;
    };
    h.showRecord = [](int mode, bool matched, DeviceIteminfo *device, const QJsonObject &alarm, QWidget *parent) {
        auto *dialog = new FaceItemInfo(mode, device, alarm);
        dialog->showSnapInfo(matched);
        runFramed(dialog, languageText(920), parent);
    };
    h.canConfigureAlarms = [] {
        YdCurUserRight *r = Model_ServiceLocator::curUserRight();
        return r && r->canConfigureAlarms();
    };
}

} // namespace yd::shell
