#pragma once
// What the PTZ window takes from the rest of the program beyond the live
// preview's environment: the operation log row of a PTZ action, the yes/no
// question of the panels, the customer-build flags it reads, the device
// SDK's vendor preset calls and the lens option messages of the device
// object. The program uses the defaults; tests install their own.

#include <QByteArray>
#include <QString>

class DeviceIteminfo;
class PreviewVideo;
class ydChannelData;
class QObject;
class QWidget;

// Customer-build flags the PTZ pages read (all off in the standard build).
enum class PtzBuildFlag {
    Koral,                // second-generation panel for every direction pad, 3 s dwell default
    Mivra,                // limited lens buttons for two device models
    LensModeControls,     // the lens option rows of the panels
    DarkHighlight,        // preset row colours
    LargeMenuButton,
    VioletHighlight,
    AmberHighlight,
};

class YdPtzEnv {
public:
    virtual ~YdPtzEnv() = default;
    static YdPtzEnv *instance();
    // Installs (or with null removes) an environment; not owned.
    static void install(YdPtzEnv *env);

    // Operation log entry "PTZ, operate" of a channel (none in device-login mode).
    virtual void logPtzControl(const ydChannelData *channel);
    // A yes/no question over `parent`; true when confirmed.
    virtual bool confirm(const QString &message, const QString &title, QWidget *parent);
    // Read at each use: the brand build from the settings record's customer
    // profile, the others from the "build/" keys of the settings until the
    // settings record carries them.
    virtual bool buildFlag(PtzBuildFlag flag);
    // The restore, auto-focus and refresh buttons stay hidden: a customer
    // build logged in to one of its limited lens models ("build/limitedLensModels").
    virtual bool lensButtonsSuppressed();
    // The device object's vendor preset calls (ONVIF and Hikvision families).
    // -1 for a family or device that does not serve them.
    virtual int queryPtzInfo(DeviceIteminfo *device, const QByteArray &request, char *buffer, int size);
    virtual int setPtzInfo(DeviceIteminfo *device, const QByteArray &request, const QByteArray &record);
    // Lens option messages of a channel: the parameter page 714 text, and the
    // three option indexes of the maker's SDK family.
    virtual void setLensAfParam(DeviceIteminfo *device, const ydChannelData *channel, const QString &json,
                                QObject *receiver);
    // Switches a video cell's rectangle-drawing mode (3D positioning and
    // manual human trace) through the cell's picture modes.
    virtual void set3DPositionMode(PreviewVideo *video, bool on);
    virtual void setAfocusInfo(DeviceIteminfo *device, const ydChannelData *channel, QObject *receiver, int afMode,
                               int powerMode, int tdnaf);
};
