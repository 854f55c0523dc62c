#include "program_faceconfig.h"

#include "faceconfighooks.h"
#include "model_msghelper.h"
#include "model_servicelocator.h"
#include "page_table.h"
#include "selchannelwidget.h"
#include "deviceiteminfo.h"
#include "previewenv.h"
#include "ydchanneldata.h"
#include "yddevparamwrap.h"
#include "ydcuruserright.h"
#include "ydfaceconfig.h"
#include "libraryhooks.h"
#include "librarygrids.h"
#include "platealarmchannels.h"
#include "ydmodifylpinfowidget.h"
#include "ydlpdpicdialog.h"
#include "ydrecognition.h"
#include "ydwaitingdialog.h"

#include <QListWidget>
#include <QWidget>

namespace yd::shell {

namespace {
// "Face_Config" of the page table.
constexpr int kFaceConfigPage = 18;
// A picker row's channel index.
constexpr int kChannelIndexRole = Qt::UserRole + 1;

void fillChannelPicker(QListWidget *list, DeviceIteminfo *device, bool numbered)
{
    list->setIconSize(QSize(24, 24));
    const YdDevParamWrap *w = device->paramWrap();
    for (ydChannelData *ch : YdPreviewEnv::instance()->channelsOfDevice(device)) {
        const int no = ch->channelIndex();
        if (w && w->isZeroChannel(no))
            continue;
        auto *item = new QListWidgetItem(numbered ? QStringLiteral("CH%1").arg(no + 1) : ydpreview::channelName(ch), list);
        item->setIcon(ch->icon(Qt::DecorationRole));
        item->setData(kChannelIndexRole, no);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(0, 30));
        // One icon follower per channel and list, whatever the refills.
        QObject::disconnect(ch, SIGNAL(updateListItemIcon(int)), list, nullptr);
        QObject::connect(ch, &ydChannelData::updateListItemIcon, list, [list, ch] {
            for (int r = 0; r < list->count(); ++r)
                if (QListWidgetItem *it = list->item(r); it->data(kChannelIndexRole).toInt() == ch->channelIndex())
                    it->setIcon(ch->icon(Qt::DecorationRole));
        });
    }
}

} // namespace

void installProgramFaceConfig()
{
    FaceConfigHooks &h = FaceConfigHooks::get();
    h.faceConfigModel = [] { return Model_ServiceLocator::faceConfigModel(); };
    h.applyToDeviceModel = [] { return Model_ServiceLocator::applyToDeviceModel(); };
    h.showBusy = [](QWidget *anchor, int seconds) {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->showWaiting(anchor, seconds);
    };
    h.hideBusy = [] {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->hideWaiting();
    };
    h.message = [](const QString &text, bool success, int kind) {
        if (Model_MsgHelper *toasts = Model_MsgHelper::instance())
            toasts->showMessage(text, success, kind, false, 3000);
    };
    h.canConfigureAI = [] {
        YdCurUserRight *r = Model_ServiceLocator::curUserRight();
        return r && r->canConfigureAI();
    };
    // Tab 0 of the configuration page: the recorders' face and plate libraries.
    h.makeLibraryPage = [](QWidget *parent) -> QWidget * { return new ydRecognition(parent); };
    // The plate list's capture import picks its plates from the recorder's snapshots.
    LibraryHooks::get().pickPlateSnapshots = YdLpdPicDialog::pickPlates;
    // Every plate form's setting buttons open the channel chooser and the
    // voice-prompt schedule, whoever opened the form.
    ydModifyLPInfoWidget::defaultSteps() = platealarm::installChannelStep;
    // The member editor and the plate snapshot search show the AI search pages' grid.
    installLibraryGrids();
    // The channel pickers list a device's channels as the live view's
    // channel list does: the channels its capabilities keep (a recorder's
    // zero channel is no camera), in channel order, each with its state
    // icon, which follows the channel.
    SelChannelWidget::setChannelFiller(fillChannelPicker);
    registerPageMaker(kFaceConfigPage, [](QWidget *parent) -> QWidget * { return new YdFaceConfig(parent); });
}

void saveFaceConfigPagesOnClose(QWidget *window)
{
    if (!window)
        return;
    for (YdFaceConfig *page : window->findChildren<YdFaceConfig *>())
        page->saveAttendanceConfig();
}

} // namespace yd::shell
