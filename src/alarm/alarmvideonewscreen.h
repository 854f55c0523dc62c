#pragma once
// The alarm pop-up window: the live video of one alarming channel, the list
// of channels with pending pop-up alarms, a two-way audio panel and, below,
// one alarm entry of the shown channel at a time (plain alarm with its
// capture picture and handling records, or face / plate details).
//
// The window is passive: the live alarm list decides when an alarm pops up,
// feeds the entries and shows or hides the frame around the window.
//
// The window owns its entries: stopPreview, removeChannel and the
// destructor delete them, and a channel item that is destroyed takes its
// entries with it, so the map never holds a channel that no longer exists.

#include "alarm_modelitem.h"
#include "widget_dialogbase.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>

class DeviceIteminfo;
class PreviewVideoFrameForEmap;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QModelIndex;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class YdAlarmProcess;
class YdClientSvgPushBtn;
class YdFacePicWidget;
class YdProcessListWidget;
class ydChannelData;

// One alarm entry of the pop-up window.
class BlackListInfo : public QObject {
    Q_OBJECT
public:
    explicit BlackListInfo(QObject *parent = nullptr);
    ~BlackListInfo() override;

    int age = 0;
    int sex = -1;
    int mouthMask = -1;
    int glassesType = -1;
    int blockListTimeOut = -1;
    bool isBlacklist = false;
    bool seen = false;
    bool hasCapture = false;
    bool isFaceBlack = true;
    int detailKind = 0; // 0 plain alarm, 1 face details, 2 other AI details
    float similarity = 0;
    qint64 alarmId = -1;
    QString kindText;
    QString deviceName;
    QString channelName;
    QString capturePath;
    QString timeText;
    QString owner;
    QString carType;
    QString carBrand;
    QString plateColor;
    QString snapId;
    QByteArray pictureA;
    QByteArray pictureB;
    QList<AlarmProcessRecord *> processRecords; // owned, newest first
};

// Switches of the window that come from customer profiles.
struct AlarmPopupOptions {
    bool talkPanel = false; // show the two-way audio panel
    int listTheme = 0;      // 0 default colours, 1 to 6 the theme variants
};

// What the window needs of the device layer; unset members use the real
// device records.
struct AlarmPopupHooks {
    std::function<DeviceIteminfo *(ydChannelData *)> deviceOf;
    // Whether the device has its capability model.
    std::function<bool(DeviceIteminfo *)> hasCapabilities;
    std::function<bool(DeviceIteminfo *, int channelIndex)> supportTalk;
    // Posts a JSON request through the device's HTTP client; false when the
    // device has none.
    std::function<bool(DeviceIteminfo *, const QString &path, const QJsonObject &body, int index)> postJson;
    // The device's default name of a channel index ("CH1").
    std::function<QString(DeviceIteminfo *, int channelIndex)> channelKey;
    std::function<QString()> userName;
    // Opens the picture viewer for a capture (parent: the window).
    std::function<void(const QString &path, QWidget *parent)> openPicture;
    // A short notice (the program's toast when unset).
    std::function<void(const QString &text, bool success)> toast;
};

class AlarmVideoNewScreen : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kMaxListItems = 30;
    static constexpr int kPicRetryMs = 500;
    static constexpr int kPicRetries = 60;
    static constexpr int kVolumeSaveMs = 800;
    static constexpr int kAudioGetIndex = 264;
    static constexpr int kAudioSetIndex = 265;

    explicit AlarmVideoNewScreen(const AlarmPopupOptions &options = {}, QWidget *parent = nullptr);
    ~AlarmVideoNewScreen() override;

    AlarmPopupHooks &hooks() { return m_hooks; }

    void addAlarmInfo(ydChannelData *channel, const alarm_modelitem *row, const QJsonObject &json);
    // Takes ownership of the entry.
    void addBlacklistInfo(ydChannelData *channel, BlackListInfo *entry, int seconds);
    // `infoIndex` (1-based) picks the entry shown; 0 keeps the usual choice
    // (the last with auto update, else the first).
    void showChannel(ydChannelData *channel, int infoIndex = 0);
    void removeChannel(ydChannelData *channel);

    // Inspection.
    QList<ydChannelData *> channels() const;
    QList<BlackListInfo *> entriesOf(ydChannelData *channel) const;
    BlackListInfo *currentInfo() const { return m_currentInfo; }
    ydChannelData *shownChannel() const;
    int infoIndex() const { return m_infoIndex; }
    int infoCount() const { return m_infoCount; }
    bool micOn() const { return m_micOn; }
    bool voiceOn() const { return m_voiceOn; }
    DeviceIteminfo *currentDevice() const;
    const QJsonObject &audioData() const { return m_audioData; }
    PreviewVideoFrameForEmap *previewFrame() const { return m_preview; }
    QTimer &picRetryTimer() { return m_picRetryTimer; }
    QTimer &hideTimer() { return m_hideTimer; }
    QTimer &volumeSaveTimer() { return m_volumeSaveTimer; }
    int picRetryCount() const { return m_picRetryCount; }
    YdAlarmProcess *processDialog() const { return m_processDialog; }

signals:
    void allPreviewStop();
    void sendDialogHide();

public slots:
    void stopPreview();
    void onPrevClicked();
    void onNextClicked();
    void onExitClicked();
    void setClearAll(int state);
    void setAutoUpdate(int state);
    void listdoubleClicked(const QModelIndex &index);
    void delayshowPic();
    void setBlacklistHide();
    void processPopup();
    void processRecord(const QString &text);
    void onMicClicked();
    void onVoiceClicked();
    void onSpinBoxVolmeOutChange(int value);
    void onSpinBoxVolmeInChange(int value);
    void SetMicVoiceInfo();
    void analysisObject(int index, QJsonObject obj, int res);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The four volume controls: usable with the shown channel's values, or
    // off with the reason they are (`tip`).
    void setVolumeControls(bool usable, const QString &tip = QString());
    // Channels in a stable order: database id, then the item's address.
    struct Key {
        quint64 id;
        ydChannelData *channel;
        bool operator<(const Key &o) const { return id != o.id ? id < o.id : channel < o.channel; }
    };
    using AlarmMap = std::map<Key, QList<BlackListInfo *>>;

    void buildUi();
    void applyListTheme();
    AlarmMap::iterator find(ydChannelData *channel);
    AlarmMap::const_iterator find(ydChannelData *channel) const;
    AlarmMap::iterator insertChannel(ydChannelData *channel);
    void refreshChannelList();
    void showCurrentInfo();
    void showCapture();
    // The list item of a channel, matched by name and identifier.
    QListWidgetItem *itemOf(ydChannelData *channel) const;
    ydChannelData *channelOfItem(const QListWidgetItem *item) const;
    void selectItemOf(ydChannelData *channel);
    void closeAudio();
    void dropEntries(QList<BlackListInfo *> &entries);
    void forgetDestroyedChannel(QObject *channel);
    DeviceIteminfo *deviceOf(ydChannelData *channel) const;
    bool post(DeviceIteminfo *device, const QString &path, const QJsonObject &body, int index);
    QString channelKeyOf(ydChannelData *channel) const;
    void onSliderChanged(QSpinBox *spin, int value);

    AlarmPopupOptions m_options;
    AlarmPopupHooks m_hooks;
    AlarmMap m_alarmMap;
    PreviewVideoFrameForEmap *m_preview = nullptr;
    BlackListInfo *m_currentInfo = nullptr;
    QPointer<ydChannelData> m_currentChannel;
    int m_infoCount = 0;
    int m_infoIndex = 1;
    bool m_autoUpdate = false;
    bool m_clearAll = false;
    bool m_micOn = false;
    bool m_voiceOn = false;
    QPointer<DeviceIteminfo> m_currentDevice;
    // The device whose audio replies the window listens to (at most one).
    QPointer<DeviceIteminfo> m_audioDevice;
    QJsonObject m_audioData;
    QTimer m_picRetryTimer;
    QTimer m_hideTimer;
    QTimer m_volumeSaveTimer;
    int m_picRetryCount = 0;
    YdAlarmProcess *m_processDialog = nullptr;

    // Controls.
    QWidget *m_pWidgetPreview = nullptr;
    QListWidget *m_pListWidget = nullptr;
    QFrame *m_pRecordFrame = nullptr;
    QLabel *m_pLabRec = nullptr;
    QPushButton *m_pBtnProcess = nullptr;
    QStackedWidget *m_stackedRecords = nullptr; // "m_stackedWidget"
    QLabel *m_pLabNoRec = nullptr;
    QLabel *m_pLabNoRecText = nullptr;
    YdProcessListWidget *m_pRecListWidget = nullptr;
    QFrame *m_line4 = nullptr;
    QWidget *m_audioPanel = nullptr;
    QGroupBox *m_groupBox = nullptr;
    QStackedWidget *m_detailStack = nullptr; // "stackedWidget"
    QLabel *m_pLabPic = nullptr;
    QLabel *m_pLabCurAllCount = nullptr;
    QLabel *m_pLabPage = nullptr;
    QCheckBox *m_pChkAutoUpdata = nullptr;
    QCheckBox *m_pChkClearAll = nullptr;
    QPushButton *m_pBtnPrev = nullptr;
    QPushButton *m_pBtnnext = nullptr;
    QPushButton *m_pBtnExit = nullptr;
    YdClientSvgPushBtn *m_pBtnVoice = nullptr;
    YdClientSvgPushBtn *m_pBtnMic = nullptr;
    QSlider *m_pSliderVolmeIn = nullptr;
    QSpinBox *m_pSpinBoxVolmeIn = nullptr;
    QSlider *m_pSliderVolmeOut = nullptr;
    QSpinBox *m_pSpinBoxVolmeOut = nullptr;
    // Value labels of the three detail pages.
    QLabel *m_plainDevice = nullptr, *m_plainChannel = nullptr, *m_plainType = nullptr, *m_plainTime = nullptr;
    QLabel *m_faceDevice = nullptr, *m_faceChannel = nullptr, *m_faceTime = nullptr;
    QLabel *m_faceGender = nullptr, *m_faceAge = nullptr, *m_faceMask = nullptr, *m_faceGlasses = nullptr;
    YdFacePicWidget *m_widget3 = nullptr;
    YdFacePicWidget *m_widget4 = nullptr;
    QLabel *m_plateSnapId = nullptr, *m_plateDevice = nullptr, *m_plateChannel = nullptr, *m_plateTime = nullptr;
    QLabel *m_plateType = nullptr, *m_plateOwner = nullptr, *m_plateBrand = nullptr, *m_plateColor = nullptr;
    YdFacePicWidget *m_widget2 = nullptr;
};
