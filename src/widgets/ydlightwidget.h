#pragma once
// The live view's light pop-up: switches a camera's white light (type 0) or
// red and blue deterrence light (type 1) on or off and sets, on a slider of 5
// to 180 seconds, how long it stays on; the duration is read from and written
// to the device's HTTP API.

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QSlider;
class QTimer;
class YdClientSvgPushBtn;

class YdLightWidget : public QWidget {
    Q_OBJECT
public:
    // Posts a JSON request through a device record's HTTP client (path, body,
    // request index, time-out in seconds); false when it cannot be sent. The
    // device layer installs it; without one nothing is sent.
    using RequestPoster = std::function<bool(QObject *device, const QString &path, const QJsonObject &body, int index, int timeoutSeconds)>;
    static void setRequestPoster(RequestPoster poster);

    explicit YdLightWidget(QWidget *parent = nullptr);

    void setLightType(int type) { m_lightType = type; }
    int lightType() const { return m_lightType; }
    // Attaches the channel of a device record (a QObject with the signal
    // SendHttpLightInfo(int,QJsonObject,int)) and asks for its durations.
    void attachChannel(QObject *device, int channel);
    void setLightOn(bool on);
    bool isLightOn() const { return m_on; }

    QJsonObject config() const { return m_config; }
    QSlider *slider() const { return m_slider; }
    QLabel *secondsLabel() const { return m_label; }
    YdClientSvgPushBtn *switchButton() const { return m_switch; }
    QTimer *sendTimer() const { return m_sendTimer; }
    QTimer *offTimer() const { return m_offTimer; }
    QString switchIcon() const { return m_icon; }

public slots:
    void onSinderLightValueChange(int value);
    void sendLightObjInfo(int index, QJsonObject obj, int res);
    void onTimeout();
    void openorCloseLight();
    // The chosen duration ran out: the light goes off.
    void autoOff();

signals:
    void openLight(bool open, int type);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void setSwitchIcon(bool on);
    void applyLightConfig(int index, const QJsonObject &obj);
    void sendLightTime();
    QString durationKey() const;
    void detach();
    void reportFailure();

    QLabel *m_label = nullptr;
    QSlider *m_slider = nullptr;
    YdClientSvgPushBtn *m_switch = nullptr;
    QPointer<QObject> m_device;
    QJsonObject m_config;
    // What the device last confirmed (its reply, or a write it accepted):
    // a refused write puts the pop-up back to it.
    QJsonObject m_confirmed;
    int m_confirmedSeconds = 5;
    bool m_writePending = false;
    int m_lightType = 0;
    int m_channel = 0;
    QTimer *m_sendTimer = nullptr;
    QTimer *m_offTimer = nullptr;
    bool m_on = false;
    QString m_icon;
};
