/*
 * Gives the repeat-visitor page its services and registers the page under its number in the page
 * table. The install function fills a shared hook table with toasts, the busy indicator, the
 * models and four dialogs. Each dialog runs modally, so its hook returns only after the dialog has
 * closed. Only playback keeps state between calls: a guarded pointer to its open dialog.
 */
#include "program_repeatvisitors.h"

#include "aisearchhooks.h"
#include "dialog_base.h"
#include "faceiteminfo.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "model_servicelocator.h"
#include "page_table.h"
#include "repeatpickers.h"
#include "repeatvisitorshooks.h"
#include "ydbackupfacerecordwidget.h"
#include "ydexportfacepicdlg.h"
#include "ydrepeatvisitors.h"
#include "ydrepeatvisitorsplaybackwidget.h"
#include "ydwaitingdialog.h"

#include <QPointer>

namespace yd::shell {

namespace {
// "Repeat_Visitors" of the page table.
constexpr int kRepeatVisitorsPage = 17;

// The program has one playback dialog of repeat visitors at a time.
QPointer<Dialog_Base> &openPlaybackDialog()
{
    // A QPointer turns null by itself when its dialog is destroyed, so the test for an open dialog
    // never sees a dangling address. It is returned by reference so that runPlayback can replace
    // it.
    static QPointer<Dialog_Base> dialog;
    return dialog;
}

// Replaces a playback dialog that is still open, then shows the new one until it closes.
void runPlayback(DeviceIteminfo *device, const QVariant &uuid, QWidget *parent)
{
    if (openPlaybackDialog())
        delete openPlaybackDialog().data();
    auto *pane = new YdRepeatVisitorsPlaybackWidget(device, nullptr);
    auto *dialog = new Dialog_Base(pane, languageText(422), parent);
    openPlaybackDialog() = dialog;
    dialog->setWindowModality(Qt::WindowModal);
    dialog->activateWindow();
    dialog->raise();
    // Playback is requested before exec(), which blocks until the dialog is closed; placed after
    // it, the request would come too late.
    pane->playSnapshot(uuid);
    dialog->exec();
    // The dialog may already have been destroyed while exec() ran, for instance by a second
    // playback replacing it, so the pointer is tested again before the delete.
    if (openPlaybackDialog()) {
        openPlaybackDialog()->setParent(nullptr);
        delete openPlaybackDialog().data();
    }
}

void runVideoBackup(const QList<QJsonObject> &records, DeviceIteminfo *device, QWidget *parent)
{
    auto *content = new YdBackupFaceRecordWidget(records, device, nullptr);
    // The frame lives on the stack: exec() holds the function until the operator closes it, and it
    // is destroyed on return.
    Dialog_Base dialog(content, languageText(757), parent);
    dialog.activateWindow();
    dialog.raise();
    dialog.exec();
}

// Exports either the given records or, when ids are present, the pictures those ids name; the
// records are then not used. The id form also opens its dialog without a parent.
void runPictureExport(const QList<QJsonObject> &records, DeviceIteminfo *device, const QList<QVariant> &ids,
                      QWidget *parent)
{
    // With ids the export fetches each picture from the device itself.
    auto *content = ids.isEmpty() ? new YdExportFacePicDlg(records, nullptr)
                                  : new YdExportFacePicDlg(device, ids, 0, nullptr);
    content->setExportType(0);
    Dialog_Base dialog(content, languageText(2276), ids.isEmpty() ? parent : nullptr);
    dialog.exec();
}

// Unlike the other dialog functions, this one hands the dialog's result code back to the page.
int runFaceItem(DeviceIteminfo *device, const QJsonObject &snap, bool known, QWidget *parent)
{
    auto *content = new FaceItemInfo(4, device, snap, nullptr);
    content->showSnapInfo(known);
    Dialog_Base dialog(content, languageText(920), parent);
    dialog.activateWindow();
    dialog.raise();
    return dialog.exec();
}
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
    // Both models are looked up on each call, not captured here, because the start-up installs
    // these hooks before it creates the models.
    h.treeModel = [] { return Model_ServiceLocator::treeModel(); };
    h.tableModel = [] { return Model_ServiceLocator::repeatVisitorsModel(); };
    h.openPlayback = runPlayback;
    h.openVideoBackup = runVideoBackup;
    h.openFaceItem = runFaceItem;
    h.openPictureExport = runPictureExport;
    installRepeatVisitorGrids();
    // The AI search page's third tab is the same page.
    AiSearchHooks::get().makeRepeatVisitorsTab = makeRepeatVisitorsPage;
    h.language = [] { return int(settingUIntValue(SettingEntry{"function-customize/LanguageCurrent", 1})); };
    registerPageMaker(kRepeatVisitorsPage, [](QWidget *parent) -> QWidget * { return new YdRepeatVisitors(parent); });
}

} // namespace yd::shell
