#pragma once
// The IP channels of a recorder: the camera bound to each channel, the
// cameras the recorder finds on its network and has not added yet, and the
// network settings of one camera.
//
// Queries: 1000 and 1200 read the channel list (both the current values),
// 1300 answers the list of the last read, 1100 searches. The page serves
// every recorder: 1300 answers "err" to a recorder whose list was not the
// last one read (an empty list before any read), and the search leaves out
// the added cameras only of the recorder whose list was read. A set's data is
// {"type": n, "data": ...}: 0 adds or rewrites channels, 1 rewrites one,
// 2 disables the listed ones, 3 sends a camera's network settings.

#include "cparambase.h"

#include <array>
#include <map>
#include <string>
#include <vector>

class IPCSet : public CParamBase {
public:
    static constexpr int32_t kMessageId = 530;
    static constexpr int32_t kParamType = 530;
    static constexpr int32_t kSearchParamType = 310;
    static constexpr int32_t kNetworkParamType = 848;
    static constexpr int32_t kChannelSize = 768;
    static constexpr int32_t kSearchSize = 408;
    static constexpr int32_t kNetworkSize = 832;
    using ChannelRecord = std::array<unsigned char, kChannelSize>;
    using SearchRecord = std::array<unsigned char, kSearchSize>;
    using NetworkRecord = std::array<unsigned char, kNetworkSize>;

    std::string query(bool defaults) override;
    std::string queryExtra() override;
    std::string queryTemporary() override;
    int32_t set(std::string data) override;

    // The address-and-port keys ("%u.%u.%u.%u:%u") of the enabled channels
    // of the last render.
    const std::map<std::string, int32_t> &addedAddresses() const { return m_added; }

private:
    static void onChannel(const void *record, void *user);
    static void onFound(const void *record, void *user);
    int32_t send(int32_t paramType, const void *records, size_t count);
    int32_t addChannels(const Json::Value &list);
    int32_t modifyChannel(const Json::Value &obj);
    int32_t deleteChannels(const Json::Value &list);
    int32_t setNetwork(const Json::Value &obj);
    // True when the cached channel list was read from the device of the call.
    bool readForThisDevice() const;
    // True when the last read of the list (done or failed) was for the
    // device of the call.
    bool askedByThisDevice() const;
    static int64_t serialOf(const void *context);

    std::string m_answer = kErr;
    std::vector<ChannelRecord> m_channels;
    std::vector<SearchRecord> m_found;
    std::map<std::string, int32_t> m_added;
    NetworkRecord m_network{};
    // The device context the channel list was read for (its process-unique
    // serial, so that a new context at a freed address is another device);
    // -1 while nothing is read.
    int64_t m_readSerial = -1;
    void *m_readContext = nullptr;
    int64_t m_askedSerial = -1;
    void *m_askedContext = nullptr;
};
