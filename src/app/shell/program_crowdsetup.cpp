#include "program_crowdsetup.h"

#include "crowdsetuphooks.h"
#include "language_text.h"
#include "model_servicelocator.h"
#include "widget_dialogbase.h"
#include "ydcuruserright.h"
#include "ydfiledialog.h"
#include "ydviews.h"
#include "ydwaitingdialog.h"

namespace yd::shell {

void installProgramCrowdSetup()
{
    crowdsetup::Hooks &h = crowdsetup::Hooks::get();
    h.canConfigureAI = [] {
        YdCurUserRight *r = Model_ServiceLocator::curUserRight();
        return r && r->canConfigureAI();
    };
    h.confirm = [](QWidget *parent, const QString &question) {
        return askConfirm(question, QString(), parent, Qt::ApplicationModal);
    };
    h.choosePictures = [](QWidget *parent, const QString &folder, const QStringList &filters) {
        YdMacFileDialog dialog(parent, QString(), folder);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.setNameFilters(filters);
        dialog.setItemDelegate(new YdItemDelegate(&dialog));
        return dialog.exec() == 1 ? dialog.selectedFiles() : QStringList();
    };
    h.choosePicture = [](QWidget *, const QString &folder, const QString &filter) {
        YdFileDialog chooser;
        chooser.fileMode = QFileDialog::ExistingFile;
        chooser.acceptMode = QFileDialog::AcceptOpen;
        chooser.nameFilter = filter;
        chooser.directory = folder;
        chooser.exec();
        return chooser.selectedFile;
    };
    h.showBusy = [](QWidget *anchor, int seconds) {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->showWaiting(anchor, seconds);
    };
    h.hideBusy = [] {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->hideWaiting();
    };
}

} // namespace yd::shell
