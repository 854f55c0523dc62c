// Talk, P2P tunnel, face subscriptions, LAN search and network edit of the
// network SDK stand-in. (Being built: every session is refused for now.)
#include "ydnet.h"

extern "C" {
void *YdNetStartDualtalk(uint64_t, const YdNetDualtalkRecord *) { return nullptr; }
int YdNetSendDualtalkData(void *, const char *, unsigned) { return 0; }
int YdNetStopDualtalk(void **talk) { if (talk) *talk = nullptr; return 0; }
uint64_t YdNetStartP2PTunnel(const YdNetTunnelRecord *) { return 0; }
int YdNetStopP2PTunnel(uint64_t *handle) { if (handle) *handle = 0; return 0; }
void *YdNetStartAlarmRequestInfo(uint64_t, const YdNetAlarmSubscribeRecord *) { return nullptr; }
void *YdNetStartAlarmParamInfo(uint64_t, const YdNetAlarmSubscribeRecord *) { return nullptr; }
int YdNetSendAlarmParamJson(void *, const YdNetAlarmMessageRecord *) { return 0; }
int YdNetStopAlarmRequestInfo(void **s) { if (s) *s = nullptr; return 0; }
int YdNetStopAlarmParamInfo(void **s) { if (s) *s = nullptr; return 0; }
int YdNetSearchDev(const YdNetSearchRecord *) { return 0; }
int YdNetSearchDevPoint2Point(const YdNetSearchPointRecord *) { return 0; }
int YdNetSetNewDevInfoEx(const YdNetDeviceNetworkRecord *) { return 0; }
void YdNetStandInSetSearchTarget(const char *, int) {}
void YdNetStandInSetSearchWindow(int) {}
}
