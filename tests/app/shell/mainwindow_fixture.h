// The main window test fixture: a main window of this process over the shell
// databases, with its toasts, and the record disk it may need.
#pragma once

#include "logincontext.h"
#include "mainwindow.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "page_table.h"
#include "shell_fixture.h"
#include "titlebar.h"
#include "widget_statusbar.h"
#include "widget_menu_openvideo.h"
#include "dialog_base.h"
#include "alarm_dock.h"
#include "alarm_tablemodel.h"
#include "widget_alarm_event.h"

#include <QCheckBox>
#include "alarm_modelitem.h"
#include "ydalarmeventmodel.h"
#include "ydclientsvgpushbtn.h"
#include <QTableView>
#include <QToolButton>
#include "dialog_alarm.h"
#include "databasewrap.h"
#include "deviceapienv.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydaccounttablemodel.h"
#include "program_startup.h"
#include "program_aiscene.h"
#include "ydaiscene.h"
#include "ydaisceneattendance.h"
#include "data_analysis_standin.h"
#include "faceconfighooks.h"
#include "program_faceconfig.h"
#include "ydfaceconfig.h"
#include "model_servicelocator.h"
#include "ydequipmentmanagement.h"
#include "ydequipmentmodel.h"
#include "ydwizardwidget.h"
#include "widget_device_add.h"
#include "widget_device_table.h"
#include "device_login_mode.h"
#include "yddevparamwrap.h"
#include <QJsonObject>
#include <QSqlQuery>
#include "ydalarmeventdelegate.h"
#include "widget_popup.h"
#include "window_status.h"
#include "openpreviewregistry.h"
#include "program_logs.h"
#include "program_localrecord.h"
#include "widget_localplayback.h"
#include "widget_localplayback_timectrl.h"
#include "widget_localplayback_video.h"
#include "widget_localplayback_videos.h"
#include "previewvideo.h"
#include "ydchanneldata.h"
#include "ydpreview.h"
#include "ydpreviewpage.h"
#include "videocontrolbarmanager.h"
#include "dialog_base.h"
#include "ydvideoscreen.h"
#include "ydwindowpage.h"
#include "ydtreeenv.h"
#include "yd_push_button.h"
#include "ydscreenlayoutfile.h"
#include "ydtab.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayout.h"
#include "ydusertable.h"
#include "test_support.h"
#include "yddiskworkthread.h"
#include "ydlocaldiskmng.h"
#include "ydlocalrecdiskmodel.h"
#include "ydlocalsetrecpath.h"
#include "ydlocalrecmanger.h"
#include "control_walk.h"
#include "dbevents.h"
#include "program_emap.h"
#include "ydeditemapwidget.h"
#include "ydemap.h"
#include "ydemapmonitorpage.h"
#include "ydemappage.h"
#include "ydemapsmodel.h"
#include "language_text.h"

#include <QApplication>
#include <QDrag>
#include <QDir>
#include <QMutexLocker>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <ctime>


namespace shelltest {


inline void prepareSettings()
{
    static QTemporaryDir home;
    static bool done = false;
    if (done)
        return;
    done = true;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath("config"));
    Model_Settings::setOrganizationName("zeztest");
    Model_Settings::setApplicationName("vmsclient");
    Model_Settings::resetStore();
}

class MainWindowTest : public ShellDatabaseTest {
protected:
    void SetUp() override
    {
        prepareSettings();
        ShellDatabaseTest::SetUp();
        Model_MsgHelper::setInstance(&toasts);
        for (const char *key : {"hotkey/OpenSystem", "hotkey/OpenPreview"})
            Model_Settings::qsettings()->remove(key);
    }
    void TearDown() override
    {
        window.reset();
        pageList.clear();
        Model_MsgHelper::setInstance(nullptr);
        ShellDatabaseTest::TearDown();
    }
    void open(const std::function<void(YdUser &)> &edit = {}, int type = 0)
    {
        LoginContext::instance().setCurrentUser(addAccount(type == 0 ? "admin" : "guard", type, edit));
        window = std::make_unique<MainWindow>();
        window->show();
    }
    QString current() const { return window->pageStack()->currentWidget()->objectName(); }
    QString lastToast() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageLabel()->text() : QString();
    }
    Model_MsgHelper toasts;
    std::unique_ptr<MainWindow> window;
};

// Makes a record folder the current disk of the program's disk list, so
// that the local record page opens without the record path dialog.
inline void makeCurrentRecordDisk(const QString &path)
{
    QMutexLocker lock(&diskListMutex);
    SavePathInfo info;
    info.path = path;
    info.status = SavePathInfo::Current;
    info.custom = true;
    ydLocalRecDiskModel::instance()->records().append(info);
}

inline void dropCurrentRecordDisks()
{
    QMutexLocker lock(&diskListMutex);
    QList<SavePathInfo> &records = ydLocalRecDiskModel::instance()->records();
    for (int i = records.size() - 1; i >= 0; --i)
        if (records.at(i).status == SavePathInfo::Current)
            records.removeAt(i);
}

} // namespace shelltest
