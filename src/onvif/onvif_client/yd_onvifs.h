#pragma once
// The exported interface of the ONVIF library YdOnvifs64.

#include "yd_onvifs_types.h"

#include "nvc_types.h"

#define YD_ONVIF_API extern "C" __attribute__((visibility("default")))

struct session_handle;
struct search_handle;

YD_ONVIF_API int YdOnvifInit();
YD_ONVIF_API void YdOnvifRelease();

YD_ONVIF_API void YdOnvifSetSearchTimeout(int socket_timeout, int spare, int search_window);
YD_ONVIF_API search_handle *YdOnvifSearchDevStart(const onvif_search_param *param);
YD_ONVIF_API void YdOnvifSearchDevStop(search_handle **handle_var);

YD_ONVIF_API session_handle *YdOnvifConnectionStart(const onvif_connect_param *param);
YD_ONVIF_API void YdOnvifConnectionStop(session_handle **handle_var);
YD_ONVIF_API void YdOnvifReconnect(session_handle **handle_var);
YD_ONVIF_API int YdOnvifStartPreview(session_handle **handle_var, const onvif_preview_param *param);
YD_ONVIF_API void YdOnvifStopPreview(session_handle **handle_var, int id);
// Replays the device's first recording from the record's start to its end,
// UTC times sent as they are.
YD_ONVIF_API int YdOnvifPlayRecordByTime(session_handle **handle_var, const onvif_playback_param *param);
// As YdOnvifPlayRecordByTime, for the recording of `channel` (from 0, the
// position of its video source in the channel table): the recording whose
// source is the channel's video source, or, on a device whose recordings
// name none of its sources, the recording at the channel's position. 0 when
// the channel has none.
YD_ONVIF_API int YdOnvifPlayChannelRecordByTime(session_handle **handle_var, const onvif_playback_param *param,
                                                int channel);
// Whether `channel` (from 0, as above) has a recording the device replays:
// 0 none (or no session), 1 one whose times the device did not tell, 2 one
// that holds `earliest` to `latest` (seconds since 1970, UTC, as the device's
// recording search tells them; both 0 unless 2).
YD_ONVIF_API int YdOnvifGetChannelRecording(session_handle **handle_var, int channel, int64_t *earliest,
                                            int64_t *latest);
YD_ONVIF_API bool YdOnvifStopPlayRecord(session_handle **handle_var, int id);
YD_ONVIF_API session_handle *YdOnvifStartRtspLive(const onvif_rtsp_live_param *param);
YD_ONVIF_API void YdOnvifStopRtspLive(session_handle **handle_var);
YD_ONVIF_API int YdOnvifSetRTSPLiveCommand(session_handle **handle_var, const void *command);

YD_ONVIF_API int YdOnvifPTZControl(session_handle **handle_var, int command, onvif_ptz_param *param);
YD_ONVIF_API bool YdOnvifQueryParam(session_handle **handle_var, void *record);
YD_ONVIF_API bool YdOnvifQueryParamEx(session_handle **handle_var, void *record);
YD_ONVIF_API bool YdOnvifSetParam(session_handle **handle_var, void *record);
YD_ONVIF_API bool YdOnvifGetDevInfo(session_handle **handle_var, void *buffer, int size);
YD_ONVIF_API bool YdOnvifGetServices(session_handle **handle_var, onvif_services *out);
YD_ONVIF_API bool YdOnvifGetDeviceDateAndTime(session_handle **handle_var, nvc_date_time *out);
YD_ONVIF_API int YdOnvifGetLocalTimeZone(char *out);
YD_ONVIF_API int YdOnvifAsyncCapture(session_handle **handle_var, const void *capture_param);

YD_ONVIF_API int YdOnvifAlarmSubscribe(session_handle **handle_var, int start);
YD_ONVIF_API bool YdOnvifSubscribeAlarm(session_handle **handle_var, const char *key);
YD_ONVIF_API bool YdOnvifUnsubscribeAlarm(session_handle **handle_var, const char *key);

YD_ONVIF_API int YdOnvifSearchRecordByDay(...);
YD_ONVIF_API int YdOnvifSearchRecordByMonth(...);
YD_ONVIF_API int YdOnvifRemoteTest(...);
YD_ONVIF_API bool YdOnvifGetDevPages(...);
YD_ONVIF_API int YdOnvifStopSearchRecord(session_handle **handle_var, int id);
