#pragma once
// The motorised-lens page of the PTZ window: zoom and focus steps and
// position sliders with minus and plus buttons, auto focus, restore and
// refresh, and the lens options (AF mode, power mode, TDN AF). It emits
// requests and is told what the device reports; it never talks to a device.

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class YdDevParamWrap;
class YdXPComboBox;

struct LensValues {
    int zoomStep = 1;
    int zoomSlider = 50;
    int focusStep = 1;
    int focusSlider = 50;
};

class previewPTZ : public QWidget {
    Q_OBJECT
public:
    // The lens stays locked this long after a command when the device says nothing.
    static constexpr int kLockMs = 10000;
    explicit previewPTZ(QWidget *parent = nullptr);
    ~previewPTZ() override;

    void analyPTZData(const QJsonObject &data);
    void showFailureReason(const QJsonObject &reply);
    LensValues lensValues() const;
    void attachDevice(YdDevParamWrap *wrap);
    void applyAfState(const QJsonObject &state);
    void setHttpDevice(bool http) { m_httpDevice = http; }
    bool httpDevice() const { return m_httpDevice; }
    void setAfModeDisabled(bool disabled);
    void setAfModeApiVisible(bool visible);
    void setLensButtonsVisible(bool visible);
    void requestRefresh();
    void resetLensState();
    void setLensLocked(bool locked, bool afModeEnabled);
    bool lensLocked() const { return m_locked; }
    int speed() const { return m_speed; }
    QTimer *lockTimer() const { return m_lockTimer; }

    // The form's controls, by their object names.
    QSlider *zoomSlider() const { return m_HSZoStep; }
    QSlider *focusSlider() const { return m_HSFoStep; }
    QPushButton *zoomMinus() const { return m_pBtnZoStepRe; }
    QPushButton *zoomPlus() const { return m_pBtnZoStepAdd; }
    QPushButton *focusMinus() const { return m_pBtnFoStepRe; }
    QPushButton *focusPlus() const { return m_pBtnFoStepAdd; }
    QPushButton *autoFocusButton() const { return m_pBtnAutoFocus; }
    QPushButton *restoreButton() const { return m_pBtnRestore; }
    QPushButton *refreshButton() const { return m_pBtnRefresh; }
    YdXPComboBox *zoomSteps() const { return m_CBxZoStepNum; }
    YdXPComboBox *focusSteps() const { return m_CBxFoStepNum; }
    YdXPComboBox *afModeBox() const { return m_comboBoxAFMode; }
    YdXPComboBox *powerModeBox() const { return m_comboBoxPowerMode; }
    YdXPComboBox *tdnafBox() const { return m_comboBoxTDNAF; }
    QComboBox *afModeApiBox() const { return m_comboBoxAFModeAPI; }

signals:
    void NewptzNormalCtrl(int Type, bool flag, int Speed, QString cmd);
    void setPTZconSig(QString parem);
    void setPTZJsonData(int AFMode, int PowerMode, int TDNAF);
    void getZoomPtzSig();
    void setAFMode(QString cmd, QString afmode);

public slots:
    void updateButtonStatus(QJsonObject AutoFocus);

private slots:
    void on_m_HSZoStep_valueChanged(int value);
    void on_m_HSFoStep_valueChanged(int value);
    void comboBoxSlot(int index);
    void comboBoxAFmode(int index);
    void zoomtimeout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void setAfOptionsDisabled(bool off);
    int stepOf(YdXPComboBox *box);

    QLabel *m_LabPTZSetting = nullptr, *m_LabZOOM = nullptr, *m_LabZoStep = nullptr, *m_LabFOCUS = nullptr,
           *m_LabFoStep = nullptr, *label_4 = nullptr, *label_5 = nullptr, *label_6 = nullptr, *label_7 = nullptr;
    YdXPComboBox *m_CBxZoStepNum = nullptr, *m_CBxFoStepNum = nullptr;
    QPushButton *m_pBtnZoStepRe = nullptr, *m_pBtnZoStepAdd = nullptr, *m_pBtnFoStepRe = nullptr,
                *m_pBtnFoStepAdd = nullptr;
    QSlider *m_HSZoStep = nullptr, *m_HSFoStep = nullptr;
    QComboBox *m_comboBoxAFModeAPI = nullptr;
    // The window's say on the AF-mode list (setAfModeDisabled).
    bool m_afModeAllowed = true;
    YdXPComboBox *m_comboBoxAFMode = nullptr, *m_comboBoxPowerMode = nullptr, *m_comboBoxTDNAF = nullptr;
    QPushButton *m_pBtnAutoFocus = nullptr, *m_pBtnRestore = nullptr, *m_pBtnRefresh = nullptr;

    // The step of the minus and plus buttons before a step list decides it.
    int m_step = 1;
    QPointer<YdDevParamWrap> m_wrap;
    QTimer *m_lockTimer = nullptr;
    bool m_httpDevice = false;
    bool m_locked = false;
    int m_speed = 5;
};
