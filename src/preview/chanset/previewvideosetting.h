#pragma once
// The channel settings panel of a live cell: the channel's on-screen display
// (name, date and time format, show flags, positions), its image colour and
// its lights and siren, beside a live picture of the channel with the OSD
// drawn on it. The panel reaches the device on one of three roads, chosen
// when it is bound to its channel: the SDK's parameter pages, the device's
// HTTP JSON API, or (lights of ONVIF cameras only) the deterrence API through
// the SDK's stand-alone HTTP client. Slider changes are staged and sent by a
// 300 ms pump; every change is checked against the user's right first, and a
// refused or failed change puts the tab back to what the device holds.
//
// The behaviours live in one file each: previewvideosetting.cpp (form,
// roads, loading and set bookkeeping), _osd.cpp, _colour.cpp, _light.cpp and
// _feed.cpp (the live picture session).

#include "channelcolour.h"
#include "devbase.h"
#include "widget_dialogbase.h"

#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <mutex>

class DeviceIteminfo;
class PreviewPicStream;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;
class YdXPComboBox;
class ydBaseLineEdit;
class ydChannelData;
class ydLineEdit;
struct YdPlayPicture;

class PreviewVideoSetting : public Widget_DialogBase {
    Q_OBJECT
public:
    // How the panel reaches its device.
    enum class Road { None, Param, DeviceApi, OnvifLight };

    // Parameter pages and device-API request indexes of the panel.
    enum : int {
        kPageColour = 508,
        // The colour page is read straight through the facade (not the
        // parameter worker) into a buffer of this size.
        kColourReplySize = 1 << 20,
        kPageOsd = 573,
        kPageLight = 715,
        kReqColourRange = 110,
        kReqColourGet = 111,
        kReqColourDefault = 112,
        kReqColourSet = 113,
        kReqLightGet = 114,
        kReqLightSet = 115,
        kPictureEvent = 1037,
    };
    // SDK family of the maker's SDK (login types 0, 6 and 7), login types
    // of Hikvision and ONVIF devices, and the real protocol of a device
    // reached only through the SDK's media port.
    enum : int { kSdkFamilyMaker = 0, kLoginTypeHik = 1, kLoginTypeOnvif = 3, kPortMedia = 2 };
    static constexpr int kSendIntervalMs = 300;
    static constexpr int kRefreshIntervalMs = 500;
    static constexpr int kRelayLimitMs = 300000;
    static constexpr qint64 kPictureMinGapMs = 200;
    static constexpr qint64 kPictureStaleMs = 400;

    explicit PreviewVideoSetting(QWidget *parent = nullptr);
    ~PreviewVideoSetting() override;

    void setDevChannel(devBase *devObject, ydChannelData *channel);
    void showInfoText(const QString &text);
    void postSettingRequest(int index);

    Road road() const { return m_road; }
    PreviewPicStream *pictureView() const { return m_view; }
    QTabWidget *tabs() const { return m_tabs; }
    void *pictureSession() const { return m_pictureSession; }
    devBase *deviceObject() const { return m_devObject; }
    QTimer *sendTimer() const { return m_sendTimer; }
    QTimer *refreshTimer() const { return m_refreshTimer; }
    QTimer *relayLimitTimer() const { return m_relayLimitTimer; }
    QImage lastPicture() const { return m_lastPicture; }

    // Whether a panel is alive (the registry the SDK-thread callbacks use).
    static bool isRegistered(const PreviewVideoSetting *panel);
    // What the latest ONVIF light request carries as the callbacks' user: a
    // number never given twice (each request gets a new one), so a late
    // answer cannot reach a panel built later at the address of the one that
    // asked, nor be taken for the answer of a newer request of the same panel.
    void *answerKey() const { return reinterpret_cast<void *>(m_answerKey); }

    // The player's picture callback (its own thread), with the session
    // record of the device layer as user: at most one picture every 200 ms
    // is encoded and posted to the panel.
    static void pictureCallback(const YdPlayPicture *picture, void *user);
    // A player picture (I420 or BGRA) as an image; null for a bad picture.
    static QImage pictureImage(const YdPlayPicture &picture);
    // The ONVIF light answers (SDK threads).
    static void OnvifLightQueryCallBack(const char *data, void *user);
    static void OnvifLightControlCallBack(const char *data, void *user);

public slots:
    void refreshPicture();
    void onRelayLimitTimeout();

signals:
    // The answer and the key of the request it answers.
    void initOnvifLightParam(QJsonObject obj, quint64 key);
    void resControlOnvifLightParam(QJsonObject obj, quint64 key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private slots:
    void SetColor();
    void SetBrightness();
    void SetContrast();
    void SetSaturation();
    void SetVolume();
    void SetSharpness();
    void SetPalette(int index);
    void SetDefault();
    void SetLightComboxParams(int);
    void setAllInfo();
    void setLiveInfo();
    void modifyDataFormat(int index);
    void modifyTimeFormat(int index);
    void modifyChannelName(QString Name);
    void analyzeLiveChannelInfo(QJsonObject obj, int res);
    void analyzeLiveRes(QJsonObject obj, int res);
    void RevHttpRes(int index, QJsonObject obj, int res);
    void recvInitOnvifLightParam(QJsonObject obj, quint64 key);
    void recvControlOnvifLightParam(QJsonObject obj, quint64 key);
    void StopVideoSetting(quint64 devId, qint32 chno);
    void setDateVisible(bool bShowDate);
    void setTimeVisible(bool bShowTime);

private:
    static void passOnvifAnswer(const char *name, const char *data, void *user,
                                void (PreviewVideoSetting::*signal)(QJsonObject, quint64));
    // A standard mutex: answers take it on the device's threads, and a
    // contended QMutex waits inside Qt, out of the thread sanitizer's sight.
    static std::mutex &registryMutex();
    static bool isRegisteredLocked(const PreviewVideoSetting *panel);
    static PreviewVideoSetting *panelOfKeyLocked(const void *key);
    quintptr m_answerKey = 0;
    // A fresh key for the next ONVIF light request; the earlier one answers
    // no more.
    void *nextAnswerKey();
    // Number of the device's session of the latest ONVIF light request.
    quint64 m_onvifSession = 0;

    // ---- form ----
    void buildForm();
    void buildOsdTab(QWidget *tab);
    void buildColourTab(QWidget *tab);
    void buildLightTab(QWidget *tab);
    void initSettingTabs(bool floodLight, bool audioAlarm, bool redBlueLight, bool osdAllowed, bool limitedModel);
    void removeTab(QWidget *page);

    // ---- loading and set bookkeeping ----
    void readAnswered();
    void setAnswered(bool ok);
    void showSetResult(bool ok);
    void dropSetsOfGoneDevice();
    // The right check before anything is sent; a refusal is shown and the
    // tab is put back to the device's values.
    bool allowedToSend();
    void refused(int tab);
    void toastFailure(int textId);

    // ---- OSD ----
    void connectOsdOverlay();
    void setupOsdRows();
    void querySdkOsd();
    void applySdkOsd(const QByteArray &payload);
    void fillSdkOsdRecord();
    // Parameter road: the page as the device holds it now, with this
    // channel's element of the operator's values, goes back to the device.
    void sendSdkOsdOver(const QByteArray &payload);
    void onSyncName();
    void onModifyLocalName();
    void onTabChanged(int index);
    void osdSetResult(bool ok);
    void rereadOsd();
    bool osdTimeFromRecordFlag() const;

    // ---- colour ----
    void queryColorInfo();
    void applySdkColourAnswer(const QByteArray &payload);
    void showVolumeRow(bool shown);
    void applySdkColor();
    void applyHttpColourRange(const QJsonObject &obj);
    void applyHttpColor(const QJsonObject &channelInfo);
    void buildSdkColorData(int key);
    void colourSliderChanged(int key, const QString &httpKey, QSlider *slider);
    void setColourSlidersBlocked(bool blocked);
    void colourSetResult(bool ok);
    // A reset to defaults was answered: its button can be pressed again.
    void defaultAnswered();

    // ---- lights ----
    void setupLightRows(bool floodLight, bool audioAlarm, bool redBlueLight);
    void queryLightInfo();
    void applySdkLightAnswer(const QByteArray &payload);
    void applySdkLight();
    void applyHttpLight(const QJsonObject &obj);
    void showHttpLights(const QJsonObject &data);
    void restoreLights();
    void applyOnvifLight();
    void setLightInfo(const QString &operationType);
    void onLightSwitchChanged(const QString &);
    void onLightValueChanged(int value);
    void onSirenSwitchChanged(const QString &);
    void onSirenValueChanged(int value);
    void onRedBlueLightChanged(int index);
    void lightSetResult(bool ok);
    // The right check and the device's values come first; a refusal puts
    // the tab back to what the device holds.
    bool lightChangeAllowed();
    void hideLightRow(int row);
    // Closes the device's session of the latest request, when the answer is
    // that request's; false for the answer of a request a newer one replaced.
    bool stopOnvifClient(quint64 key);

    // ---- picture feed ----
    void openPictureStream();
    void closePictureStream();
    void handlePicture(const QByteArray &bytes);
    QString pictureStreamType() const;

public:
    // ---- form widgets (object names as the style sheet knows them) ----
    struct Form {
        QTabWidget *tabWidget = nullptr;
        QWidget *tab = nullptr, *tab_2 = nullptr, *tab_3 = nullptr;
        PreviewPicStream *PictureStream = nullptr;
        QLabel *mInfoLabel = nullptr;
        // OSD
        QGroupBox *groupBox_name = nullptr;
        QLabel *label_name = nullptr;
        ydLineEdit *lineEdit_name = nullptr;
        QPushButton *m_pBtnSync = nullptr;
        QLabel *label_dateFormat = nullptr, *label_timeFormat = nullptr;
        YdXPComboBox *combox_dateFormat = nullptr, *combox_timeFormat = nullptr;
        QCheckBox *m_pChkShowName = nullptr, *m_pChkShowTime = nullptr, *m_pChkselfAdaptive = nullptr;
        QPushButton *m_pBtnApply = nullptr;
        QLabel *label_LocalName = nullptr;
        ydBaseLineEdit *lineEdit_LocalName = nullptr;
        QPushButton *m_pModifyLoaclName = nullptr;
        // colour
        QGroupBox *groupBox_rgb = nullptr;
        QToolButton *toolButton_rbg = nullptr, *toolButton_Sharpness = nullptr, *toolButton_brightness = nullptr,
                    *toolButton_contrast = nullptr, *toolButton_saturation = nullptr, *toolButton_Palette = nullptr,
                    *toolButton_volume = nullptr;
        QSlider *mColorSlider = nullptr, *mSharpnessSlider = nullptr, *mBrightnessSlider = nullptr,
                *mContrastSlider = nullptr, *mSaturationSlider = nullptr, *mVolumeSlider = nullptr;
        QSpinBox *mColorSpinBox = nullptr, *mSharpnessSpinbox = nullptr, *mBrightnessSpinBox = nullptr,
                 *mContrastSpinBox = nullptr, *mSaturationSpinbox = nullptr, *mVolumeSpinBox = nullptr;
        YdXPComboBox *combox_palette = nullptr;
        QPushButton *m_pBtnDefault = nullptr;
        // lights
        QGroupBox *groupBox_light = nullptr;
        QLabel *light_switch = nullptr, *m_pLabLightSlider = nullptr, *label_lightLevel = nullptr,
               *label_lightMode = nullptr, *label_lightFrequency = nullptr, *m_pLabSiren = nullptr,
               *m_pLabSirenSlider = nullptr, *label_SirenDuration = nullptr, *label_RbLight = nullptr;
        YdXPComboBox *m_pLightControl = nullptr, *combox_Lightlevel = nullptr, *combox_lightMode = nullptr,
                     *combox_StrobeFrequency = nullptr, *m_pSirenControl = nullptr, *combox_RbLight = nullptr;
        QFrame *m_pLightLevelFrame = nullptr, *m_pSirenLevelFrame = nullptr;
        QSlider *m_pSetLightValue = nullptr, *m_pSetSirenValue = nullptr;
        QLabel *m_pLabLightValue = nullptr, *m_pLabSirenValue = nullptr;
        QSpinBox *spinBox_SirenDuration = nullptr;
    };
    const Form &form() const { return ui; }

private:
    Form ui;
    PreviewPicStream *m_view = nullptr;
    QTabWidget *m_tabs = nullptr;

    // ---- binding ----
    QPointer<devBase> m_devObject;
    QPointer<DeviceIteminfo> m_device;
    ydChannelData *m_channel = nullptr;
    Road m_road = Road::None;
    bool m_isIpc = false;
    QString m_channelKey;
    QJsonObject m_channelRequest;
    QJsonObject m_lightRequest;

    // ---- send pump and bookkeeping ----
    QTimer *m_sendTimer = nullptr;
    int m_pendingSets = 0;
    bool m_osdApplyIdle = true;
    // Parameter road: an Apply waits for the page read again before it.
    bool m_osdApplyWaitsForRead = false;
    bool m_lightsLoaded = true, m_colourLoaded = true, m_osdLoaded = true;
    bool m_loadsSucceeded = true;
    bool m_loadingDone = false;
    bool m_setsSucceeded = true;
    bool m_defaultPending = false;
    bool m_colourDirty = false;

    // ---- OSD ----
    struct OsdValues {
        quint16 namePosX = 0, namePosY = 0, timePosX = 0, timePosY = 0;
        QByteArray chnName;   // at most 39 bytes
        quint8 chnNameFlag = 0, previewTimeFlag = 0;
        quint8 timeMode = 0, dateMode = 0; // 4 bits each
        quint8 recTimeFlag = 0, newNameFlag = 0;
        QByteArray newChName; // at most 127 bytes
    };
    QJsonArray m_osdArray;
    QJsonObject m_osdElement;
    OsdValues m_osdValues;
    QJsonObject m_httpOsdChannel;
    QString m_osdName;
    bool m_osdKnown = false;
    // The operator chose a date format since the device's OSD was read: only
    // then does the device-API Apply write one (a format of the device's own
    // that the list lacks stays as it is).
    bool m_osdDateChosen = false;

    // ---- colour ----
    using ColourValues = ChannelColourValues;
    ColourValues m_colourValues;
    bool m_colourKnown = false;
    QString m_pendingColourData;
    QJsonObject m_httpColour;

    // ---- lights ----
    struct LightValues {
        qint32 chn = 0, intCrossSwitch = 0;
        quint8 previewAudioEnable = 0, floodLightMode = 0, floodLightValue = 0, audioAlarmSwitch = 0,
               flashLight = 0, lineOutVolume = 0, strobeFrequency = 0, sirenSwitch = 0, sirenValue = 0,
               sirenTime = 0, operBtn = 0, redBlueLightSwitch = 0;
        // The parameter page names the strobe frequency "FlashFrequency";
        // it goes back under that key when the device reported it so.
        bool flashFrequencyKey = false;
    };
    LightValues m_lightValues;
    void lightSwitchChanged(QComboBox *control, const char *onvifKey, quint8 LightValues::*field, int operBtn);
    void lightLevelChanged(int value, QLabel *label, QComboBox *control, const char *onvifKey,
                           quint8 LightValues::*switchField, int operBtn, quint8 LightValues::*valueField);
    bool m_lightKnown = false;
    QString m_pendingLightData;
    QJsonObject m_httpLights;
    // What the device-API set on its way carries.
    QJsonObject m_httpLightsSent;
    bool lightSetOpen() const;
    void sendHttpLights();
    // Web API requests of this panel still unanswered, by request index. The
    // device hands the replies of 110-115 to every panel on it: one whose
    // index this panel has nothing in flight for is another panel's (often
    // the closed panel of another channel) and lands nowhere.
    QHash<int, int> m_httpInFlight;
    bool takeHttpReply(int index);
    QJsonObject m_onvifLights;

    // ---- picture feed ----
    void *m_pictureSession = nullptr;
    QImage m_lastPicture;
    qint64 m_lastPictureMs = -1;
    QTimer *m_refreshTimer = nullptr;
    QTimer *m_relayLimitTimer = nullptr;
};
