#pragma once
// The face configuration page ("Face_Config"): the face and plate library
// page on tab 0 and the attendance settings page on tab 1 (left out for
// customers without attendance). The library page is made at once, the
// attendance page on first need; neither is made twice.

#include "ydwindowpage.h"

#include <QFrame>

class DeviceIteminfo;
class QHBoxLayout;
class QTabWidget;

class YdFaceConfig : public QFrame, public YdWindowPage {
    Q_OBJECT
public:
    static constexpr int kLibraryTab = 0;
    static constexpr int kAttendanceTab = 1;

    explicit YdFaceConfig(QWidget *parent = nullptr);

    // Hands `device` to the attendance page's personnel management; nothing
    // while there is no attendance page.
    Q_INVOKABLE void selectAttendanceDevice(DeviceIteminfo *device);
    // The attendance page stores its leave types and settings; nothing while
    // it was never made (the main window calls it on closing the tab).
    void saveAttendanceConfig();
    // Closing the tab saves the attendance settings first.
    void pageClosing() override { saveAttendanceConfig(); }

    QTabWidget *tabWidget() const { return m_tabs; }
    QWidget *libraryPage() const { return m_library; }
    QWidget *attendancePage() const { return m_attendance; }

public slots:
    void onTabWidgetChange(int index);
    void quickOpenPage();

private:
    void createLibraryPage();
    void createAttendancePage();

    QHBoxLayout *m_layout = nullptr;
    QTabWidget *m_tabs = nullptr;
    QWidget *m_tabEdit = nullptr;
    QWidget *m_tabAttendance = nullptr;
    QWidget *m_library = nullptr;
    QWidget *m_attendance = nullptr;
};
