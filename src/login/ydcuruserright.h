#pragma once
// What the logged-in account may do: page rights from its user flags and
// channel rights from its channel rows, further limited by the rights the
// channel's device grants to the device account.

#include "ydchannelright.h"

#include <QObject>
#include <array>
#include <optional>
#include <shared_mutex>

#include "ydusertable.h"

namespace ydlogin {

// A channel of the device tree, as far as rights are concerned.
struct RightsChannel {
    qint64 groupChannelId = -1;
    qint64 deviceId = -1;
    int channelNo = 0;      // 0-based
    bool isOnline = false;  // the tree's isOnline predicate of the item
    // What the operator sees of it (the tree's names; empty when unknown).
    QString deviceName, channelName;
};

// Rights the device reported for the logged-in device account: per
// operation an allowed flag, a mask of channels 0-31 and eight extension
// words for channels 32 to 287.
struct DeviceOperationRight {
    bool allowed = false;
    quint32 mask = 0;
    std::array<quint32, 8> ext{};
    bool channelAllowed(int channelNo) const;
};

struct DeviceSideRights {
    DeviceOperationRight preview, playback, backup, ptz;
};

// The channel's device as far as rights are concerned.
struct RightsDevice {
    int connectProtocol = 2; // 0 HTTP, 1 HTTPS, 2 the SDK media port
    int sdkType = 0;         // SDK family; login types 6 and 7 count as 0
    bool controlBit41 = false;
    DeviceSideRights rights;
};

// The device tree as the rights need it (the tree model implements it).
class RightsEnvironment {
public:
    virtual ~RightsEnvironment() = default;
    // Channels of the tree (filter 2), in tree order.
    virtual QList<RightsChannel> allChannels() const = 0;
    // The channel's device; in device-login mode the single logged-in device.
    virtual std::optional<RightsDevice> deviceOf(const RightsChannel &channel) const = 0;
};

} // namespace ydlogin

class YdCurUserRight : public QObject {
    Q_OBJECT
public:
    enum Operation { OpLiveView, OpPtz, OpPlayback, OpDownload };

    YdCurUserRight(YdUser *user, QObject *parent = nullptr);
    ~YdCurUserRight() override;

    // Stores (or replaces) the record of a channel; safe from the database
    // thread while the GUI thread reads.
    void addChannelRight(qint64 groupChannelId, YdChannelRight *right);

    bool canConfigureAlarms() const;
    bool canManageDevices() const;
    bool canManageEmaps() const;
    bool canManageLogs() const;
    bool canUseAISearch() const;
    bool canAnalyzeData() const;
    bool canManageTopology() const;
    bool canUseAttendance() const;
    bool canUseAIScene() const;
    bool canConfigureAI() const;
    bool canUploadCloud() const;
    // The service locator's current user is not a normal user.
    static bool isAdminUser();

    bool canLiveView(const ydlogin::RightsChannel *item) const;
    bool canPtzControl(const ydlogin::RightsChannel *item) const;
    bool canPlayback(const ydlogin::RightsChannel *item) const;
    bool canDownloadRecord(const ydlogin::RightsChannel *item) const;
    bool canCapture(const ydlogin::RightsChannel *item) const;
    bool canRecord(const ydlogin::RightsChannel *item) const;
    bool canRemoteRecord(const ydlogin::RightsChannel *item) const;
    bool canLocalPlayback(const ydlogin::RightsChannel *item) const;

    YdUser *user() const { return m_user; }
    int rightCount() const;

    // Steps of the channel check, public for the tree model.
    std::optional<ydlogin::RightsChannel> resolveChannel(const ydlogin::RightsChannel &item) const;
    // The local flag `index`; nullopt when the local part does not apply.
    bool localRight(const ydlogin::RightsChannel &item, int index) const;
    bool deviceSideRight(Operation op, const ydlogin::RightsChannel &item) const;

private:
    bool pageRight(bool YdUser::*flag) const;
    bool channelCheck(const ydlogin::RightsChannel *item, int localIndex, int deviceOp) const;

    // Guards m_rights. A standard lock, not a QReadWriteLock: Qt's waits
    // entirely inside Qt, where the thread sanitizer cannot see the
    // database thread's hand-overs ordered before the GUI thread's reads.
    mutable std::shared_mutex m_lock;
    YdChannelRightMap m_rights;
    YdUser *m_user;
};
