#pragma once
// The AI search page: a column of four tab buttons (faces, people and
// vehicles, repeat visitors, licence plates) beside a stacked area. Each tab
// is made the first time it shows and lives as long as the page; switching
// never destroys one. Of the two search tabs only the one on screen takes
// its recorders' replies.

#include <QFrame>

class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class YdFaceID;

class ydFaceSearch : public QFrame {
    Q_OBJECT
public:
    struct Form {
        QGridLayout *gridLayout = nullptr;
        QHBoxLayout *horizontalLayout = nullptr;
        QVBoxLayout *verticalLayout = nullptr;
        QPushButton *m_pBtnFace = nullptr;
        QPushButton *m_pBtnHumanVehicle = nullptr;
        QPushButton *m_pBtnRepeatVisitors = nullptr;
        QPushButton *m_pBtnLicensePlate = nullptr;
        QWidget *widget = nullptr;
        QGridLayout *gridLayout_2 = nullptr;
        QStackedWidget *stackedWidget = nullptr;
        QWidget *m_facePage = nullptr, *m_HumanVehiclePage = nullptr, *m_RepeatVisitorsPage = nullptr,
                *m_LicensePlatePage = nullptr;
        // The inner grids that take the tabs.
        QGridLayout *gridLayout_3 = nullptr, *gridLayout_5 = nullptr, *gridLayout_7 = nullptr,
                    *gridLayout_9 = nullptr;
    };

    explicit ydFaceSearch(QWidget *parent = nullptr);
    ~ydFaceSearch() override;

    const Form &form() const { return *ui; }
    YdFaceID *faceTab() const { return m_faceTab; }
    YdFaceID *humanVehicleTab() const { return m_hvTab; }
    QWidget *repeatVisitorsTab() const { return m_repeatTab; }
    QWidget *plateTab() const { return m_plateTab; }

public slots:
    void stackedWidgetChange(int index);

private:
    void setupUi();
    void initButtons();
    void initConnections();
    void showTab(int index);

    YdFaceID *m_faceTab = nullptr;
    YdFaceID *m_hvTab = nullptr;
    QWidget *m_repeatTab = nullptr;
    QWidget *m_plateTab = nullptr;
    Form *ui = nullptr;
};
