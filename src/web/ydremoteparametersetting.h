#pragma once
// The configuration window of ONVIF devices: page buttons on the left, the
// live (OSD), network and system pages in a stack, Refresh and Save below.
// The window owns the exchange with the device: it reads a few settings as
// JSON through the device object, hands each reply to its page as a record,
// and writes back what the live page edited.

#include <QPointer>
#include <QWidget>

class DeviceIteminfo;
class QPushButton;
class QStackedWidget;
class YdFaceDevBtn;
class ydRemoteParameterSettingInfo;
class ydRemoteParameterSettingLive;
class ydRemoteParameterSettingMaintain;
class ydRemoteParameterSettingNetWork;

class ydRemoteParameterSetting : public QWidget {
    Q_OBJECT
public:
    // Stack positions.
    enum Page { LivePage = 0, NetworkPage = 1, SystemPage = 5 };
    static constexpr int kQueryReplySize = 1024;
    static constexpr int kServicesReplySize = 512;

    explicit ydRemoteParameterSetting(QWidget *parent = nullptr);
    ~ydRemoteParameterSetting() override;

    void setDevice(DeviceIteminfo *device);
    bool queryParam(const QString &type, int flag);
    bool setParam(const QString &type);
    void loadCapabilities();
    void refreshCurrentPage();
    bool supportsOsd() const { return m_supportOsd; }

    QWidget *widget;
    YdFaceDevBtn *m_pBtnLive, *m_pBtnNetWork, *m_pBtnMotion, *m_pBtnGeneral, *m_pBtnUsers, *m_pBtnReboot;
    YdFaceDevBtn *m_pBtnMaintain, *m_pBtnInfo;
    QStackedWidget *stackedWidget, *stackedWidget_2;
    QWidget *System;
    ydRemoteParameterSettingLive *m_pWidLive;
    ydRemoteParameterSettingNetWork *m_pWidNetWork;
    ydRemoteParameterSettingMaintain *m_pWidgetMaintain;
    ydRemoteParameterSettingInfo *m_pWidInfo;
    QPushButton *m_pBtnRefresh, *m_pBtnSaveAll, *m_pBtnSave;

signals:
    void onvifParamClose();

public slots:
    void onSaveClicked();
    void RestoreClickedSlot();
    void RebootClickedSlot();
    void disablebtnSlot(bool b);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void onLiveClicked();
    void onNetworkClicked();
    void onSystemClicked();
    void onInfoClicked();
    void onMaintainClicked();
    void selectOnly(YdFaceDevBtn *selected, const QList<YdFaceDevBtn *> &deselected);
    void applySchemeBackground();

    QPointer<DeviceIteminfo> m_device;
    bool m_supportOsd = false;
};

// The parameter window of an ONVIF device, bare.
QWidget *makeOnvifParameterWindow(DeviceIteminfo *device);
// The same in the program's own frame over `over` (every window of the
// program has its title bar: without one the window could be neither
// moved nor closed), titled with the device: the maker the configuration
// opener uses for ONVIF devices. Its close button closes the window, which
// stops its live picture; the frame deletes itself once closed.
QWidget *makeFramedOnvifParameterWindow(DeviceIteminfo *device, QWidget *over);
