#include "program_localrecord.h"
#include "localrecordexportroad.h"

#include "devicelocalrecordenv.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "localrecordenv.h"
#include "localrecordhooks.h"
#include "localrecoperatmodel.h"
#include "localrecordschedulemodelmng.h"
#include "localrecordschedulewidget.h"
#include "mainwindow.h"
#include "model_msghelper.h"
#include "model_servicelocator.h"
#include <QSettings>
#include "model_settings.h"
#include "page_table.h"
#include "widget_playback.h"
#include "ydwindbase.h"
#include "widget_localplayback.h"
#include "ydchanneldata.h"
#include "yddevparamwrap.h"
#include "yddev.h"
#include "ydequipmentmodel.h"
#include "ydgroupchtable.h"
#include "ydlocalalarmtable.h"
#include "ydlocalrecdiskmodel.h"
#include "yddiskworkthread.h"
#include "ydlocaldiskmng.h"
#include "ydlocalrecmanger.h"
#include "ydlocalsetrecpath.h"
#include "ydlocalrecordoperator.h"
#include "ydlocalrecordstrategy.h"
#include "ydmodifylocalrecconfigwidget.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPointer>

namespace yd::shell {

namespace {

constexpr int kDiskRowDialogTitle = 2019, kRecordPathDialogTitle = 1071;
// The page table's remote playback page, whose backup queue takes local exports.
constexpr int kRemotePlaybackPage = 1;

} // namespace

void applyLocalRecordLooks(QSettings &store)
{
    // The customer build's looks, from the same "build/" keys as the alarm
    // pages' flags (one key where both pages share a look).
    const auto flag = [&store](const char *name) {
        return store.value(QStringLiteral("build/") + QLatin1String(name), false).toBool();
    };
    LocalRecordLooks &looks = LocalRecordLooks::get();
    looks.deviceAlarmRecord = flag("deviceAlarmRecordFlag");
    looks.aiPopupDetails = flag("aiPopupDetailsFlag");
    looks.darkTheme = flag("themeDark");
    looks.slateTheme = flag("themeSlate");
    looks.customPath = flag("customRecordPath");
    looks.brandAlarmRed = flag("brandAlarmRed");
}

void installProgramLocalRecord()
{
    if (QSettings *store = Model_Settings::qsettings())
        applyLocalRecordLooks(*store);
    static DeviceLocalRecordEnv env([] { return Model_ServiceLocator::treeModel(); },
                                    [] { return Model_ServiceLocator::localAlarmTable(); });
    LocalRecordEnv::install(&env);
    localRecordDiskRowEditor() = [](SavePathRow *row, ydLocalRecDiskModel *disks, QWidget *parent) {
        auto *content = new ydModifyLocalRecConfigWidget(row);
        QObject::connect(disks, &ydLocalRecDiskModel::SendRecordStatus, content,
                         &ydModifyLocalRecConfigWidget::setdisenable);
        Dialog_Base dialog(content, languageText(kDiskRowDialogTitle), parent);
        dialog.raise();
        dialog.activateWindow();
        return dialog.exec();
    };
    // Made here, on the GUI thread: the disk job asks the recorder from its
    // own thread and must never be the one that creates it.
    YdLocalRecordOperator::instance();
    LocalRecordHooks::get().isRecording = [] { return YdLocalRecordOperator::instance()->isRecording(); };
    LocalRecordHooks::get().recordingCount = [] { return LocalRecOperatModel::instance()->startedCount(); };
    // A local playback cell's export goes to the backup queue of the remote
    // playback page, which is opened for it when it is not yet (the rights
    // to open it and to back up the channel apply); the road lives as long
    // as the application.
    if (!LocalRecordExportIntake::instance()) {
        static LocalRecordExportRoad road(&handLocalExportToBackupQueue);
        LocalRecordExportIntake::install(&road);
    }
    registerPageMaker(10, [](QWidget *parent) -> QWidget * {
        auto *schedule = new localrecordscheduleWidget(nullptr, Model_ServiceLocator::treeModel(),
                                                       Model_ServiceLocator::recordScheduleManager());
        return new ydLocalRecordSchedule(parent, nullptr, schedule);
    });
}

bool handLocalExportToBackupQueue(ydChannelData *channel, const LocalFileMap &files)
{
    auto *window = qobject_cast<MainWindow *>(Model_ServiceLocator::mainWindow());
    const PageInfo *info = pageInfo(kRemotePlaybackPage);
    if (!window || !info)
        return false;
    // Opened behind the local playback page: leaving that page would stop
    // its cells.
    auto *page = qobject_cast<Widget_Playback *>(window->openPageBehind(kRemotePlaybackPage));
    if (!page)
        return false;
    page->addLocalPlayBackBackupByFile(channel, files);
    return true;
}

void applyLocalRecordBindings()
{
    localrecordscheduleModelMng *schedules = Model_ServiceLocator::recordScheduleManager();
    if (!schedules)
        return;
    LocalRecOperatModel *model = LocalRecOperatModel::instance();
    model->setScheduleManager(schedules);
    LocalRecShowModel::instance()->setScheduleManager(schedules);
    YdLocalRecordOperator *op = YdLocalRecordOperator::instance();
    op->setScheduleManager(schedules);
    LocalRecordEnv *env = LocalRecordEnv::instance();
    {
        std::lock_guard<std::recursive_mutex> lock(model->recordLock());
        for (const YdLocalRecordPlan *p : schedules->schedulePlanList()) {
            ydChannelData *c = p ? env->findChannel(p->ChannelID) : nullptr;
            if (!c)
                continue;
            const bool right = env->canRemoteRecord(c);
            setLocalRecordMarks(c, LocalRecordMarks{p->StrategyID, p->IsChecked && right ? 2 : 0, p->IsStart && right});
        }
        // Then the alarm and manual recording plans: their channels record
        // (the stored record flag) and show their check.
        if (ydTreeModel *tree = Model_ServiceLocator::treeModel()) {
            QList<YdRecordPlan> plans;
            for (const YdLocalRecordPlan *p : schedules->alarmManualPlanList())
                if (p)
                    plans.append({p->ChannelID, -1, p->IsChecked, p->IsStart});
            tree->applyAlarmManualSchedules(plans);
        }
    }
    for (ydChannelData *c : env->allChannels())
        if (c && localRecordMarksOf(c).strategyId != kNoStrategy && env->canRemoteRecord(c))
            op->addChannel(c, LocalRecStatus::Enrolled);
    model->reloadRows();
    LocalRecShowModel::instance()->reloadRows();
}

void startLocalRecorder()
{
    YdLocalRecordOperator *op = YdLocalRecordOperator::instance();
    QObject::connect(op, &YdLocalRecordOperator::InsertChannelInfo, LocalRecShowModel::instance(),
                     &LocalRecShowModel::InsertRecChnInfo, Qt::UniqueConnection);
    QObject::connect(op, &YdLocalRecordOperator::localRecordStatusChanegeReq, LocalRecOperatModel::instance(),
                     &LocalRecOperatModel::localRecordStatusChanegeRes, Qt::UniqueConnection);
    if (YdEquipmentModel *list = Model_ServiceLocator::equipmentModel()) {
        QObject::connect(list, &YdEquipmentModel::addDev, op, [op](DeviceIteminfo *d) {
            if (d)
                QObject::connect(d, &DeviceIteminfo::DevLogout, op, &YdLocalRecordOperator::recvDevLogout,
                                 Qt::UniqueConnection);
        });
        for (DeviceIteminfo *d : list->allDevices())
            if (d)
                QObject::connect(d, &DeviceIteminfo::DevLogout, op, &YdLocalRecordOperator::recvDevLogout,
                                 Qt::UniqueConnection);
    }
    op->startScheduler(nullptr, ydLocalRecDiskModel::instance());
}

void stopLocalRecorder(bool storeFlags)
{
    YdLocalRecordOperator *op = YdLocalRecordOperator::instance();
    if (storeFlags && op->worker() && op->worker()->isRunning())
        LocalRecOperatModel::instance()->stopCheckedJob(true);
    if (op->worker())
        op->worker()->exitThread();
}

bool localRecordPathChosen(QWidget *parent)
{
    {
        QMutexLocker lock(&diskListMutex);
        if (!ydLocalDiskMng::instance()->currentRecordPath().isEmpty())
            return true;
    }
    auto *content = new ydLocalSetRecPath;
    Dialog_Base dialog(content, languageText(kRecordPathDialogTitle), parent);
    return dialog.exec() == 1;
}

void stopLocalPlaybackPagesOnClose()
{
    // Playback would otherwise go on under the hidden windows, its files
    // open, until the process ends.
    for (QWidget *page : qAsConst(pageList))
        if (auto *local = qobject_cast<Widget_LocalPlayback *>(page)) {
            local->stopAndClearCells(false);
            local->closeDetachedGrid();
        }
}

} // namespace yd::shell
