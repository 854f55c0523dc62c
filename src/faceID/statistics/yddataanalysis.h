#pragma once
// The statistics page: a column of tab buttons on the left and, on the right,
// the face, human/vehicle, heat-map, cross-counting and attendance tabs.
// The page only switches tabs; each tab finds its devices and talks to them.

#include <QWidget>

#include <functional>

class DeviceIteminfo;
class QGridLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ydTreeModel;

class ydDataAnalysis : public QWidget {
    Q_OBJECT
public:
    enum TabIndex { FaceTab = 0, HumanVehicleTab = 1, HeatMapTab = 2, CrossTab = 3, AttendanceTab = 4 };

    struct Form {
        QGridLayout *gridLayout_5 = nullptr;
        QVBoxLayout *verticalLayout_5 = nullptr;
        QPushButton *m_pBtnFaceInfoPage = nullptr;
        QPushButton *m_pBtnCarInfoPage = nullptr;
        QPushButton *m_pBtnCrossPage = nullptr;
        QPushButton *m_pBtnHeatMapPage = nullptr;
        QPushButton *m_pBtnAttendancePage = nullptr;
        QStackedWidget *stackedWidget = nullptr;
        QWidget *m_pWidgetFace = nullptr;
        QWidget *m_pWidgetHumanVehicle = nullptr;
        QWidget *m_pWidgetHeatMap = nullptr;
        QWidget *m_pWidgetCross = nullptr;
        QWidget *m_pWidgetAttendance = nullptr;
    };

    // Tabs that live in libraries above this one (the attendance tab, and
    // any tab a build supplies) are made through a maker installed by the
    // program; without one the tab is an empty widget of that name.
    using TabMaker = std::function<QWidget *(ydTreeModel *tree)>;
    using DeviceOpener = std::function<void(QWidget *tab, DeviceIteminfo *device)>;
    static void installTabMaker(int index, TabMaker maker);
    static void installAttendanceOpener(DeviceOpener opener);

    // `tree` is the shared channel tree (the program's when null).
    explicit ydDataAnalysis(QWidget *parent = nullptr, ydTreeModel *tree = nullptr);
    ~ydDataAnalysis() override;

    const Form &form() const { return *m_form; }

    // Marks a tab button selected for the style sheet's property selector
    // and restyles it at once. Other tabbed pages use it too.
    static void setBtnSelected(QPushButton *button, bool selected);

public slots:
    // Hands the device to the attendance tab; the caller switches to that
    // tab first (onAttendanceBtnClicked).
    void openAttendanceForDevice(DeviceIteminfo *device);
    void showFaceTab();
    void showHumanVehicleTab();
    void showCrossTab();
    void showHeatMapTab();
    void onAttendanceBtnClicked();

private:
    void setupForm();
    void applyPageStyle();
    void selectTab(QPushButton *button, int index);

    Form *m_form = nullptr;
    ydTreeModel *m_tree = nullptr;
};
