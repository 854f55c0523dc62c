#pragma once
// The ONVIF operation layer: plain functions, one per ONVIF operation, over
// the generated SOAP bindings. Every operation takes the device context first
// and returns 0, -1 (missing argument, precondition or allocation), 401
// (credentials refused) or the SOAP runtime's error number.

#include "nvc_types.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

struct soap;

// ---- device context
nvc_dev *nvc_dev_open(const nvc_dev_open_param *param, int *error);
int nvc_dev_close(nvc_dev *dev);
int NVC_Get_Capabilities(nvc_dev *dev);
int NVC_Get_Service(nvc_dev *dev);

// ---- call frame
soap *creat_soap(nvc_dev *dev, int namespace_variant);
// Called on every context creat_soap makes, last: a replay of recorded
// answers (tests, fuzzing) puts a transport of its own into the context, so
// that no socket is opened. Null (the default) leaves the network.
using nvc_context_hook = void (*)(soap *ctx);
void nvc_set_context_hook(nvc_context_hook hook);
// A device context without the capability query (nvc_dev_open runs it): the
// caller fills what it knows. Released by nvc_dev_close.
nvc_dev *nvc_dev_new(const nvc_dev_open_param *param);
void nvc_free_soap(soap *soap);
// Makes a context read a reply as the plain XML tree a document/literal
// service sends: id and href/ref attributes are left unread, so a reply
// cannot make the runtime share, forge or chase elements by reference.
// Every context that reads a device's words gets it.
void nvc_read_replies_as_tree(soap *soap);
void nvc_make_endpoint(const char *xaddr, char endpoint[256], const nvc_dev *dev);
void nvc_device_service_endpoint(const nvc_dev *dev, char endpoint[256]);
int nvc_add_username_token(soap *soap, const char *message_id, const char *user, const char *password,
                           nvc_dev *dev, bool clock_only);
bool nvc_is_not_authorized(const soap *soap);
void nvc_set_wsa_header(soap *soap, const char *to, const char *action, const char *message_id);

const char *nvc_stristr(const char *text, const char *pattern);
// What the context's last read put into its receive buffer, as text (cut at
// a zero byte). Past those bytes the buffer holds whatever the memory held
// before: a freed context's answers, from another device or another day.
std::string nvc_last_read(const soap *soap);
bool nvc_parse_http_date(const char *text, std::tm *out);
int nvc_video_encoding_code(int value);
bool nvc_xaddr_path(const char *xaddr, char *out, size_t size);
void nvc_prefix_to_mask(int prefix, uint8_t mask[4]);
// Copies `src` cut to `size - 1` characters and terminated; null leaves dst unchanged.
void nvc_copy(char *dst, size_t size, const char *src);
template <size_t N> inline void nvc_copy(char (&dst)[N], const char *src) { nvc_copy(dst, N, src); }

// ---- device management
int NVC_Get_DeviceInfo(nvc_dev *dev, nvc_device_info *info);
int NVC_Get_DNS(nvc_dev *dev, char dns[64]);
int NVC_Get_HostName(nvc_dev *dev, char name[64]);
int NVC_Get_NetworkDefaultGateway(nvc_dev *dev, char gateway[64]);
int NVC_Set_NetworkDefaultGateway(nvc_dev *dev, const char *gateway);
int NVC_Get_NetworkInterfacesInfo(nvc_dev *dev, nvc_network_info *info);
int NVC_Set_NetworkInterfacesInfo(nvc_dev *dev, const nvc_network_info *info);
int NVC_Get_NetworkProtocolRequest(nvc_dev *dev, nvc_network_protocols *out);
int NVC_GetNetworkProtocol(nvc_dev *dev, nvc_network_protocols *out);
int NVC_SetNetworkProtocol(nvc_dev *dev, const nvc_network_protocols *in);
int NVC_Get_SystemDateAndTime(nvc_dev *dev, nvc_date_time *out);
// The device's UTC clock through the same query, with the whole year (the
// record above keeps only years from 2000 on); false when it gave no date.
bool nvc_device_clock(nvc_dev *dev, std::tm *out);
int NVC_RebootDev_Operation(nvc_dev *dev, void *message_area);
int NVC_SetFactoryDefault_Operation(nvc_dev *dev, void *unused = nullptr);
int NVC_StartFirmwareUpgrade_Operation(nvc_dev *dev, nvc_firmware_upgrade *upgrade);

// ---- HTTP transfers
void nvc_http_get_snapshot(nvc_snapshot_request *request, const nvc_dev *dev);
int nvc_http_post_file(const nvc_dev *dev, nvc_firmware_upgrade *upgrade, const char *url);

// ---- media profiles and URIs
int NVC_Get_ServiceCapbility(nvc_dev *dev, char output[1]);
int NVC_Get_Media2ServiceCapbility(nvc_dev *dev, char output[2]);
int NVC_Get_profiles(nvc_dev *dev);
int NVC_Get_Profiles2(nvc_dev *dev);
// Which channel (0-based) a profile token belongs to, -1 for none; `table`
// is the channel table being filled, which the MediaProfile rule groups by.
int nvc_assign_channel(const nvc_dev *dev, const nvc_channel_entry *table, const char *token);
// Adds a stream record for a profile the device named `token` to the entry of
// its channel in `table` (a table of the device's video source count); a
// token of no channel adds nothing.
void nvc_add_profile_stream(const nvc_dev *dev, nvc_channel_entry *table, const char *token, const char *vsc_token,
                            const char *vs_token);
void nvc_free_profiles(nvc_dev *dev);
void nvc_free_channel_table(nvc_channel_entry *table, int count);
// For a device whose capabilities name no video source: sets the count to the
// distinct video sources of the profiles read (at least one) and makes empty
// channel tables for them. Returns the new count, 0 when nothing changed.
int nvc_channels_from_profiles(nvc_dev *dev);
int NVC_GetStreamUriNew(nvc_dev *dev);
int NVC_Get_tr2_StreamUriNew(nvc_dev *dev);
int NVC_GetSnapShotUri(nvc_dev *dev, unsigned profile_index, char uri[256]);
int NVC_GetSnapShotUri2(nvc_dev *dev, unsigned profile_index, char uri[256]);
int NVC_GetSnapShot(nvc_dev *dev, nvc_capture_request *request);
// The URI check of the snapshot download: IPv4 host, port and path.
bool nvc_check_snapshot_uri(nvc_snapshot_request *request);

// ---- events
int NVC_Event_GetCap(nvc_dev *dev, uint8_t *policy, uint8_t *pull);
int NVC_Event_GetCap_tds(nvc_dev *dev, uint8_t *policy, uint8_t *pull);
int NVC_Event_SubscribeProcess(nvc_dev *dev, const subscribe_request *request);
int NVC_Event_PullPointSubscription(nvc_dev *dev);
int NVC_Event_SetSynchronizationPoint(nvc_dev *dev);
int NVC_Event_Renew(nvc_dev *dev);
int NVC_Event_UnSubscribe(nvc_dev *dev);
// Receives each pulled notification: topic text and the Message element's XML.
struct nvc_notification_sink {
    virtual ~nvc_notification_sink() = default;
    virtual void on_notification(const char *topic, size_t topic_len, const char *message, size_t message_len) = 0;
};
int NVC_Event_PullMsg_Method(nvc_dev *dev, soap *soap, const char *endpoint, nvc_notification_sink *session);
// The termination time a renewal asks for, in seconds.
constexpr int kEventRenewTerminationSeconds = 60;

// ---- PTZ
// Profile token rules: by channel, the first PTZ profile, and the
// configuration token of the configuration read.
void nvc_ptz_channel_token(const nvc_dev *dev, int channel, char out[64]);
void nvc_ptz_profile_token(const nvc_dev *dev, char out[64]);
void nvc_ptz_config_token(const nvc_dev *dev, char out[64]);
// The profile a home request of `channel` names: the channel's own, or the
// first with a PTZ configuration for a channel without profiles.
void nvc_ptz_home_token(const nvc_dev *dev, int channel, char out[64]);
int NVC_ContinusMove_PTZ_Operation(nvc_dev *dev, const nvc_ptz_move *move);
int NVC_RelativeMove_PTZ_Operation(nvc_dev *dev, const nvc_ptz_move *move);
int NVC_Stop_PTZ_Preset_Operation(nvc_dev *dev, const nvc_ptz_stop *stop);
int NVC_Get_PTZ_Presets_Operation(nvc_dev *dev, nvc_preset_list *list);
int NVC_Set_PTZ_Preset_Operation(nvc_dev *dev, nvc_preset *preset);
int NVC_Remove_PTZ_Preset_Operation(nvc_dev *dev, const nvc_preset *preset);
int NVC_Goto_PTZ_Preset_Operation(nvc_dev *dev, const nvc_preset *preset);
int NVC_GotoHomePosition(nvc_dev *dev, const nvc_ptz_move *move);
int NVC_Get_PTZConfiguration(nvc_dev *dev, nvc_ptz_config *config);
int NVC_Get_PTZ_Nodes(nvc_dev *dev, nvc_ptz_node *node);
int NVC_Control_PTZ_Operation(nvc_dev *dev, nvc_ptz_cmd *cmd);

// ---- imaging focus, recording search and replay
void nvc_video_source_token(const nvc_dev *dev, int channel, char out[64]);
int NVC_Move_Focus(nvc_dev *dev, float speed, int channel);
int NVC_stopMove_Focus(nvc_dev *dev, int channel);
int NVC_FindRecordings(nvc_dev *dev);
int NVC_GetRecordResults(nvc_dev *dev);
// Ends the search FindRecordings opened, so that the recorder frees it at
// once; 0 without a search open.
int NVC_EndSearch(nvc_dev *dev);
int NVC_QueryRemotePlayback(nvc_dev *dev, void *output_area);

// ---- OSD
int NVC_Get_OSD(nvc_dev *dev, nvc_osd *osd);
int NVC_Get_OSDs(nvc_dev *dev, std::vector<nvc_osd> *list);
int NVC_Set_OSD(nvc_dev *dev, const nvc_osd *osd, int kind);
int NVC_Cre_OSD(nvc_dev *dev, nvc_osd *osd, int kind);
int NVC_Del_OSD(nvc_dev *dev, const nvc_osd *osd);

// ---- preset tours (each on the profile of its channel, `tour->channel` for
// the single-tour requests)
constexpr int kTourListCapacity = 301;
int NVC_GetPresetTours(nvc_dev *dev, std::vector<nvc_preset_tour> *tours, int channel);
int NVC_CreatePresetTour(nvc_dev *dev, nvc_preset *tour);
int NVC_ModifyPresetTour(nvc_dev *dev, const nvc_preset_tour *tour, int channel);
int NVC_RemovePresetTour(nvc_dev *dev, const nvc_preset *tour);
int NVC_OperatePresetTour(nvc_dev *dev, const nvc_preset *tour, int operation);
// The tour commands 25 to 31 of the PTZ dispatcher.
int nvc_ptz_tour_command(nvc_dev *dev, nvc_ptz_cmd *cmd);
