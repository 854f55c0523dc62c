#pragma once
// The first-generation PTZ panel: the direction pad, a speed slider, zoom,
// focus and iris buttons, three lens maintenance buttons, the lens option
// lists, a coaxial (UTC) protocol switch, and the preset table and cruise
// buttons (presets in ptzcontrolwidget_presets.cpp). It emits requests; the
// PTZ window sends them and reports back through the operations below.

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QWidget>

#include <functional>

class PTZPushButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QToolButton;
class YdClientSvgPushBtn;
class YdXPComboBox;
class presetCruiseDelegate;
class presetCruiseModel;

struct PtzPresetEntry {
    QString name;
    QString token; // the device's preset number in decimal, "0" for a placeholder
    int row = 0;
};

class PTZControlWidget : public QWidget {
    Q_OBJECT
public:
    // Rows of the preset table: presets 1 to 255.
    static constexpr int kPresetRows = 255;
    explicit PTZControlWidget(QWidget *parent = nullptr);
    ~PTZControlWidget() override;

    bool ptzActive = true;

    void applyPtzRange(const QJsonObject &range);
    void setLensState(const QJsonObject &state);
    void setControlsVisible(bool visible);
    void setControlsDisabled(bool disabled);
    void setAFModeDisabled(bool disabled);
    void setUtcVisible(bool visible);

    // Presets and cruise.
    void setVendorPresetMode(bool vendorTable, int sdkFamily);
    void setVendorPresets(const QList<PtzPresetEntry> &entries, int count);
    void setPresetTimes(const QMap<int, int> &times);
    void onPresetSet(int row);
    void onPresetCleared(int row);
    void setIntervalRange(bool ipc);
    void setCruiseRunning(bool running);

    // The table row's preset is set (shown with its dwell time).
    bool presetIsSet(int row) const;
    bool utcMode() const { return m_utcMode; }
    bool lensJsonMode() const { return m_lensJsonMode; }
    bool vendorPresetMode() const { return m_vendorPresetMode; }
    QList<PtzPresetEntry> vendorEntries() const { return m_entries; }
    // The answer to the vendor preset rename being sent: the row shows the
    // name the device keeps (`stored`, which may be cut to what it holds),
    // or, when refused, the name it had before.
    void vendorRenameAnswered(bool ok, const QString &stored);
    int speed() const;
    // The yes/no question before a clear (the program's confirmation box by default).
    std::function<bool(const QString &message, const QString &title)> confirm;

    PTZPushButton *pad() const { return PtzDisc; }
    QSlider *speedSlider() const { return ptzhorizontalSlider; }
    QPushButton *lensButton(int type) const;
    QTableWidget *presetTable() const { return presettable; }
    QTableView *vendorView() const { return onvifpresettable; }
    presetCruiseModel *presetModel() const { return m_model; }
    QSpinBox *intervalBox() const { return PTZ_Intervals; }
    QLabel *intervalLabel() const { return label_8; }
    YdClientSvgPushBtn *setButton() const { return m_preset_set; }
    YdClientSvgPushBtn *deleteButton() const { return m_preset_delete; }
    YdClientSvgPushBtn *callButton() const { return m_preset_call; }
    YdClientSvgPushBtn *cruisePlayButton() const { return m_patrol_play; }
    YdClientSvgPushBtn *cruiseStopButton() const { return m_patrol_stop; }
    YdXPComboBox *afModeBox() const { return m_comboBoxAFMode; }
    YdXPComboBox *utcBox() const { return m_ComUtcProtocol; }
    QCheckBox *utcCheck() const { return m_chkUtcProtocol; }
    QPushButton *restoreButton() const { return btn_restore; }
    QStackedWidget *presetStack() const { return stackedWidget; }

signals:
    void ptzNormalCtrl(int Type, bool flag, int Speed, QString cmd);
    void ptzPresetCtrlReq(int Row, int Type, int Time, int speed, int token = 0, QString name = QString());
    void ptzCruiseCtrl(int Intervals, bool flag, int Speed);
    void setPTZconSig(QString parem);
    void setPTZJsonData(int AFMode, int PowerMode, int TDNAF);
    void setPtzUtcProtocol(int type, QString utc);
    void changeHikName(int token, QString name);

private slots:
    void presetSite();
    void presetCall();
    void presetClear();
    void CurisePlay();
    void CuriseStop();
    void comboBoxSlot(int index);
    void curutzStatus(int index);
    void clearAllPreviewPoint();
    void presetAdd(int row, const QString &name, int time);
    void presetCall1(int row, const QString &name, int time);
    void presetDelete(int row, const QString &name, int time);
    void presetRename(int row, const QString &name, int time);
    void presetChangeCruiseTime(int row, const QString &name, int time);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void initControls();
    void initPresetTables();
    void connectControls();
    void onPad(int code, bool pressed, const QString &command);
    bool lensButtonsSuppressed() const;
    bool speedOk() const;
    int storedSeconds(int row) const;
    const PtzPresetEntry *entryForRow(int row) const;
    bool ask();

    bool m_utcMode = false;
    bool m_lensJsonMode = false;
    bool m_vendorPresetMode = false;
    QList<PtzPresetEntry> m_entries;
    // The vendor view row whose rename is on its way, or -1.
    int m_renameRow = -1;
    presetCruiseModel *m_model = nullptr;
    presetCruiseDelegate *m_delegate = nullptr;

    PTZPushButton *PtzDisc = nullptr;
    QToolButton *sliderminusButton = nullptr, *sliderplusButton = nullptr;
    QSlider *ptzhorizontalSlider = nullptr;
    QPushButton *PTZZoomOut = nullptr, *PicZoomIn = nullptr, *PTZZoomIn = nullptr;
    QPushButton *PTZFocusNear = nullptr, *PicFocus = nullptr, *PTZFocusFar = nullptr;
    QPushButton *PTZIRISClose = nullptr, *PicIRIS = nullptr, *PTZIRISOpen = nullptr;
    QPushButton *btn_AutoFocus = nullptr, *btn_restore = nullptr, *btn_Refresh = nullptr;
    QLabel *label_4 = nullptr, *label_5 = nullptr, *label_6 = nullptr;
    YdXPComboBox *m_comboBoxAFMode = nullptr, *m_comboBoxPowerMode = nullptr, *m_comboBoxTDNAF = nullptr;
    QWidget *PTZwidget = nullptr;
    QCheckBox *m_chkUtcProtocol = nullptr;
    YdXPComboBox *m_ComUtcProtocol = nullptr;
    QLabel *label = nullptr, *label_7 = nullptr, *label_8 = nullptr, *label_2 = nullptr;
    YdClientSvgPushBtn *m_clearall_preset = nullptr, *m_preset_set = nullptr, *m_preset_delete = nullptr,
                       *m_preset_call = nullptr, *m_patrol_play = nullptr, *m_patrol_stop = nullptr;
    QSpinBox *PTZ_Intervals = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QTableWidget *presettable = nullptr;
    QTableView *onvifpresettable = nullptr;
};
