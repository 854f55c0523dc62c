#pragma once
// The network SDK stand-in's talk, P2P tunnel, face subscriptions, LAN search
// and network edit (included by ydnet.h; the same rules hold).

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- talk -----------------------------------------------------------------

// Audio from the device: one "YDFm" audio frame, its length, the user
// pointer and a value of the SDK's own.
typedef void (*YdNetTalkAudioCallback)(const char *data, unsigned length, void *user, int64_t extra);
typedef void (*YdNetTalkStatusCallback)(int code, void *user);
typedef void (*YdNetTalkTextCallback)(const char *text, void *user);

struct YdNetDualtalkRecord {
    YdNetTalkAudioCallback audio;         // 0
    void *user;                           // 8
    uint64_t zero16;                      // 16
    uint32_t zero24;                      // 24
    uint8_t flagA;                        // 28: half or full duplex
    uint8_t flagB;                        // 29: full duplex
    uint8_t flagC;                        // 30: analogue audio
    uint8_t zero31;                       // 31
    uint32_t channel;                     // 32
    uint32_t zero36;                      // 36
    YdNetTalkStatusCallback status;       // 40
    YdNetTalkTextCallback text;           // 48
    uint8_t reserved[16];                 // 56
};
static_assert(sizeof(YdNetDualtalkRecord) == 72, "talk record is 72 bytes");
static_assert(offsetof(YdNetDualtalkRecord, flagA) == 28, "talk record layout");
static_assert(offsetof(YdNetDualtalkRecord, channel) == 32, "talk record layout");
static_assert(offsetof(YdNetDualtalkRecord, status) == 40, "talk record layout");
static_assert(offsetof(YdNetDualtalkRecord, text) == 48, "talk record layout");

// Talk states of the status callback.
enum { YDNET_TALK_CLOSED = 350, YDNET_TALK_BUSY = 351 };

// Opens the talk link of the connection's device; null when the connection
// is not logged in. The device's audio goes to the audio callback; 350 when
// the device ends the talk or the link breaks.
void *YdNetStartDualtalk(uint64_t handle, const YdNetDualtalkRecord *record);
// One encoded "YDFm" audio frame to the device. Nonzero when sent.
int YdNetSendDualtalkData(void *talk, const char *data, unsigned length);
int YdNetStopDualtalk(void **talk);

// ---- P2P tunnel -------------------------------------------------------------

struct YdNetTunnelStatus {
    int32_t state;                        // 0
    int32_t port;                         // 4
    uint64_t zero8;                       // 8
    void *user;                           // 16
};
static_assert(sizeof(YdNetTunnelStatus) == 24, "tunnel status record");
typedef void (*YdNetTunnelStatusCallback)(const YdNetTunnelStatus *status);

struct YdNetTunnelRecord {
    const char *ipOrId;                   // 0
    int32_t mediaPort;                    // 8
    int32_t p2pKind;                      // 12
    const char *ddnsServer;               // 16: "host:port" of the P2P server, or null
    YdNetTunnelStatusCallback status;     // 24
    void *user;                           // 32
    uint8_t reserved[256];                // 40
};
static_assert(sizeof(YdNetTunnelRecord) == 296, "tunnel record is 296 bytes");
static_assert(offsetof(YdNetTunnelRecord, status) == 24, "tunnel record layout");

// Tunnel states.
enum {
    YDNET_TUNNEL_CONNECTING = 0,
    YDNET_TUNNEL_FAILED = 2,
    YDNET_TUNNEL_CLOSED = 3,
    YDNET_TUNNEL_LOST = 4,
    YDNET_TUNNEL_OPEN = 101,
};

// Listens on a local port of 127.0.0.1 and carries each connection made to
// it to the device's port: kind 0 ("ip") directly to the dotted IPv4
// address, every other kind through the P2P server (the record's server, else
// the main server of YdNetInitP2PServerInfo), which knows the device by its
// identifier. Reports 0, then 101 with the local port, or 2 when the device
// cannot be reached. 0 for a malformed request.
uint64_t YdNetStartP2PTunnel(const YdNetTunnelRecord *record);
int YdNetStopP2PTunnel(uint64_t *handle);

// ---- P2P progress -------------------------------------------------------------

// Progress of the process-wide P2P service, one plain English text per call:
//   "P2P server connecting"       the stand-in starts reaching its main server
//   "P2P server connect success"  the main server answered
//   "P2P server connect failed"   it did not (nothing listens, no answer in 3 s)
// YdNetInitP2PServerInfo with a main server reports "connecting", then the
// outcome of a check of that server. A tunnel that goes through the main
// server reports "connecting" and the outcome while the service is not known
// to be up, and "failed" when a service that was up does not answer; while
// it is up and answers, nothing is reported. Reports run on threads of the
// stand-in, under a lock that registration takes too: once a registration
// has returned, the replaced callback is never called again. A null callback
// stops the reports. The callback must not call into the stand-in.
typedef void (*YdNetP2PProcessCallback)(const char *text, void *user);
int YdNetRegisterP2PProcessCallback(YdNetP2PProcessCallback callback, void *user);
// Stand-in only: 1 when no check of the main server is queued or running.
int YdNetStandInP2PProgressIdle(void);

// ---- face report and face parameter subscriptions -----------------------------

// header: two bytes, the report type and the report version.
typedef void (*YdNetAlarmReportCallback)(const char *data, unsigned length, const unsigned char *header, void *user);
typedef void (*YdNetAlarmAnswerCallback)(const char *data, unsigned length, void *user, int64_t extra);
// 1 subscribed, 2 failed.
typedef void (*YdNetAlarmStatusCallback)(int code, void *user);

struct YdNetAlarmSubscribeRecord {
    union {
        YdNetAlarmReportCallback report;  // 0: report subscription
        YdNetAlarmAnswerCallback answer;  // 0: parameter subscription
    };
    YdNetAlarmStatusCallback status;      // 8
    void *user;                           // 16
    uint8_t reserved[256];                // 24
};
static_assert(sizeof(YdNetAlarmSubscribeRecord) == 280, "subscription record is 280 bytes");

struct YdNetAlarmMessageRecord {
    const char *data;                     // 0
    uint32_t length;                      // 8
    uint8_t reserved[260];                // 12
};
static_assert(sizeof(YdNetAlarmMessageRecord) == 272, "message record is 272 bytes");

// Null when the connection is not logged in.
void *YdNetStartAlarmRequestInfo(uint64_t handle, const YdNetAlarmSubscribeRecord *record);
void *YdNetStartAlarmParamInfo(uint64_t handle, const YdNetAlarmSubscribeRecord *record);
// Nonzero when sent.
int YdNetSendAlarmParamJson(void *subscription, const YdNetAlarmMessageRecord *record);
int YdNetStopAlarmRequestInfo(void **subscription);
int YdNetStopAlarmParamInfo(void **subscription);

// ---- LAN search and network edit ------------------------------------------------

#pragma pack(push, 4)
struct YdNetLanSearchRecord {
    char ip[16];                          // 0
    char hostName[36];                    // 16
    char netmask[16];                     // 52
    char gateway[16];                     // 68
    char dns1[16];                        // 84
    char dns2[16];                        // 100
    uint32_t mediaPort;                   // 116
    uint32_t webPort;                     // 120
    int32_t networkMode;                  // 124: 0 dhcp, 1 pppoe, 2 static
    char deviceType[28];                  // 128
    uint64_t deviceTypeUll;               // 156
    char deviceVersion[36];               // 164
    uint32_t deviceId;                    // 200
    char deviceName[36];                  // 204
    char macAddr[36];                     // 240
    uint32_t channelNumber;               // 276
    uint8_t version;                      // 280
    int8_t netInterface;                  // 281
    char p2pId[38];                       // 282
    char manufacture[32];                 // 320
    uint16_t rtspPort;                    // 352
    int8_t analogChannelNumber;           // 354
    uint8_t pad355;
    uint16_t year;                        // 356
    uint8_t month, day, hour, minute, second; // 358..362
    uint8_t pad363[29];
    uint32_t sysChannelNumber;            // 392
};
#pragma pack(pop)
static_assert(sizeof(YdNetLanSearchRecord) == 396, "found-device record is 396 bytes");
static_assert(offsetof(YdNetLanSearchRecord, deviceTypeUll) == 156, "found-device record layout");
static_assert(offsetof(YdNetLanSearchRecord, p2pId) == 282, "found-device record layout");
static_assert(offsetof(YdNetLanSearchRecord, rtspPort) == 352, "found-device record layout");
static_assert(offsetof(YdNetLanSearchRecord, year) == 356, "found-device record layout");
static_assert(offsetof(YdNetLanSearchRecord, sysChannelNumber) == 392, "found-device record layout");

// One call per found device, then one with a null record when the search
// ends; the result is ignored.
typedef int (*YdNetSearchResultCallback)(const YdNetLanSearchRecord *record, void *context, int64_t a, int64_t b);

struct YdNetSearchRecord {
    YdNetSearchResultCallback callback;   // 0
    void *context;                        // 8
    uint8_t oemCode;                      // 16
    uint8_t pad17[7];
};
static_assert(sizeof(YdNetSearchRecord) == 24, "search record is 24 bytes");

struct YdNetSearchPointRecord {
    YdNetSearchResultCallback callback;   // 0
    void *context;                        // 8
    uint8_t oemCode;                      // 16
    uint8_t pad17[3];
    char startIp[64];                     // 20
    char stopIp[64];                      // 84
    uint8_t reserved[260];                // 148
};
static_assert(sizeof(YdNetSearchPointRecord) == 408, "point-to-point search record is 408 bytes");
static_assert(offsetof(YdNetSearchPointRecord, startIp) == 20, "point-to-point search record layout");
static_assert(offsetof(YdNetSearchPointRecord, stopIp) == 84, "point-to-point search record layout");

struct YdNetDeviceNetworkRecord {
    char tag[16];                         // 0: "12"
    char user[64];                        // 16
    char password[64];                    // 80
    uint8_t originalIp[4];                // 144, first octet first
    uint8_t changeIp[4];                  // 148
    uint8_t netmask[4];                   // 152
    uint8_t gateway[4];                   // 156
    uint8_t dns1[4];                      // 160
    uint8_t dns2[4];                      // 164
    char macAddr[40];                     // 168
    uint64_t deviceTypeUll;               // 208
    int32_t mediaPort;                    // 216
    int32_t webPort;                      // 220
    uint8_t mode;                         // 224: 0 dhcp, 1 pppoe, 2 static
    uint8_t one225;                       // 225
    uint8_t zero226;                      // 226
    uint8_t pointToPoint;                 // 227
    uint8_t reserved[516];                // 228
};
static_assert(sizeof(YdNetDeviceNetworkRecord) == 744, "network edit record is 744 bytes");
static_assert(offsetof(YdNetDeviceNetworkRecord, macAddr) == 168, "network edit record layout");
static_assert(offsetof(YdNetDeviceNetworkRecord, deviceTypeUll) == 208, "network edit record layout");
static_assert(offsetof(YdNetDeviceNetworkRecord, mode) == 224, "network edit record layout");

// Both searches answer at once and report from a thread of their own for the
// search window, then end with a null record. Nonzero when started. A
// point-to-point range must be two dotted IPv4 addresses, the first not above
// the second, at most 1024 addresses apart.
int YdNetSearchDev(const YdNetSearchRecord *record);
int YdNetSearchDevPoint2Point(const YdNetSearchPointRecord *record);
// Sends the new settings to the device named by its MAC address, at its
// present address only (never to the LAN's broadcast address), proves the
// password when the device challenges (the password is never sent) and waits
// (bounded) for its answer. Nonzero when the device took them; 0 when it
// refused, did not answer, or the record carries a present address that is
// not one host's (0.0.0.0, multicast, broadcast) or a port outside 1 to
// 65535.
int YdNetSetNewDevInfoEx(const YdNetDeviceNetworkRecord *record);

// ---- stand-in controls (not part of the maker's interface) -----------------

// Where searches go (the LAN's broadcast address by default; tests name the
// simulator's address) and the UDP port of searches and network edits (an
// edit goes to the device's own address).
void YdNetStandInSetSearchTarget(const char *address, int port);
// How long a search collects answers before it ends (default 3000 ms).
void YdNetStandInSetSearchWindow(int milliseconds);
// The most devices one search reports (default and ceiling 4096; 0 puts the
// default back). Tests lower it.
void YdNetStandInSetSearchLimit(int devices);

} // extern "C"
