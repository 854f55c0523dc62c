#pragma once
// The firmware upgrade prompt of one device: the versions and release notes
// with Yes and No, or a message; after Yes, the upgrade's state as the
// device reports it, until OK.

#include "widget_dialogbase.h"

#include <QJsonObject>

class DeviceIteminfo;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
struct UpgradeDialogSpec;

class YdDeviceUpdateWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit YdDeviceUpdateWidget(bool ftpMode, QWidget *parent = nullptr);
    ~YdDeviceUpdateWidget() override;

    void setVersionInfo(const QString &devType, const QString &oldVersion, const QString &newVersion,
                        const QString &notes);
    void showLatestPage(const QString &text);

    // Runs the prompt for `device` in a dialog frame, wired to the device's
    // upgrade start and progress; the frame's result.
    static int run(DeviceIteminfo *device, const UpgradeDialogSpec &spec, QWidget *parent);

    QStackedWidget *stackedWidget = nullptr;
    QLabel *m_LabDevType = nullptr, *m_LabOldVer = nullptr, *m_LabNewVer = nullptr, *m_LabNote = nullptr;
    QScrollArea *scrollArea = nullptr;
    QPushButton *m_BtnYes = nullptr, *m_BtnNo = nullptr;
    QLabel *m_LabLatest = nullptr;
    QPushButton *m_BtnLatestOK = nullptr;
    QLabel *m_LabTip = nullptr;
    QPushButton *m_BtnOK = nullptr;
    QProgressBar *m_progressBar = nullptr;

signals:
    void postUpgradeToDev(bool ftpMode);
    void StopGetPercent();

public slots:
    void OnBtnYesClicked();
    void OnBtnNoClicked();
    void OnBtnOKClicked();
    void upgradeStatusResp(QJsonObject obj);
    void upgradeApiFtpStatusRes(int index, QJsonObject obj, int res);

private:
    void failed(const QString &reason);
    bool m_ftpMode;
};
