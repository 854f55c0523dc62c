// The device information JSON of a device of the maker's SDK, built anew on
// every call from the information record fetched after login and, for devices
// logged in through their HTTP API, the device's own information document.

#include "wrapper_connection.h"
#include "wrapper_context.h"

#include <cctype>
#include <cstring>
#include "ydjson.h"

namespace ydw {

namespace {

struct record_reader {
    const unsigned char *r;
    uint32_t u32(size_t off) const
    {
        uint32_t v;
        std::memcpy(&v, r + off, 4);
        return v;
    }
    uint16_t u16(size_t off) const
    {
        uint16_t v;
        std::memcpy(&v, r + off, 2);
        return v;
    }
    uint64_t u64(size_t off) const
    {
        uint64_t v;
        std::memcpy(&v, r + off, 8);
        return v;
    }
    int u8(size_t off) const { return r[off]; }
    int bit(size_t off, int b) const { return (r[off] >> b) & 1; }
    int bits(size_t off, int from, int count) const { return (r[off] >> from) & ((1 << count) - 1); }
    // Zero-terminated text, never read past `width`.
    std::string text(size_t off, size_t width) const
    {
        size_t n = 0;
        while (n < width && r[off + n] != 0)
            ++n;
        return std::string(reinterpret_cast<const char *>(r + off), n);
    }
    Json::Value words(size_t off, int count) const
    {
        Json::Value a(Json::arrayValue);
        for (int i = 0; i < count; ++i)
            a.append(u32(off + size_t(i) * 4));
        return a;
    }
};

bool starts_alnum(const unsigned char *p)
{
    return std::isalnum(static_cast<unsigned char>(p[0])) && p[0] < 0x80;
}

bool json_bool(const Json::Value &data, const char *key)
{
    return ydjson::flag_or(ydjson::at(data, key));
}

std::string json_text(const Json::Value &data, const char *key)
{
    return ydjson::string_or(ydjson::at(data, key));
}

} // namespace

// The rows of the information record from "HighType" through "PushInfoType",
// shared with the vendor adapters that fill the same record.
void device_record_rows(const unsigned char *rec, int channels, Json::Value &o)
{
    const record_reader r{rec};
    o["HighType"] = r.u32(4);
    o["LowType"] = r.u32(0);
    o["DevVer"] = r.text(8, 36);
    o["DeviceName"] = r.text(44, 36);
    o["MacAddr"] = r.text(80, 36);
    o["DeviceID"] = r.u32(116);
    o["device_type"] = r.text(588, 36);
    o["SerialNumber"] = r.text(624, 720 - 624);
    o["UserSetRight"] = r.u32(120);
    o["PreviewChannel"] = r.u32(124);
    o["PlayBackChannel"] = r.u32(128);
    o["BackupChannel"] = r.u32(132);
    o["PtzControlChannel"] = r.u32(136);
    o["UserPreview"] = r.u8(140);
    o["UserPlayBack"] = r.u8(141);
    o["UserBackup"] = r.u8(142);
    o["UserPtzControl"] = r.u8(143);
    o["UserKey"] = r.u32(160);
    o["TotalFPS"] = int(r.u16(164));
    o["ChannelNum"] = channels;
    static const char *bytes167[] = {"VideoFormat", "AlarmInNum", "AlarmOutNum", "AIAnalyzeCap", "AIAnalyzeChannels",
                                     "SerialNum", "ISAdmin", "AudioNum", "ResolutioFrameFix", "PreviewOff",
                                     "VideoCoverNum", "SupportSpot", "SubStreamMin", "SubStreamMax", "PlatformSupport"};
    for (size_t i = 0; i < 15; ++i)
        o[bytes167[i]] = r.u8(167 + i);
    o["ChnInfoSize"] = int(r.u16(182));
    o["SubStreamRestrict"] = r.u8(184);
    o["DualtalkShowTag"] = r.u8(185);
    o["RouterShowTag"] = r.u8(186);
    o["LANShowTag"] = r.u8(187);
    o["PlatFormShowTag"] = r.u32(188);
    o["ProductName"] = r.text(192, 24);
    o["PlatFormSwitch"] = r.u32(216);
    static const char *bytes220[] = {"VideoActivateSwitch", "MotionMode", "ResolutionMode", "HidePhonePage", "UpgradeType", "ElecLockFlag"};
    for (size_t i = 0; i < 6; ++i)
        o[bytes220[i]] = r.u8(220 + i);
    o["TotalFPS_960"] = int(r.u16(226));
    static const char *bits228[] = {"WifiStatus", "RtspPageEnable", "FtpPageFlag", "c32PasswordFlag",
                                    "TessaDevStatusFlag", "FileSystemFlag", "DorvikP2pUidFlag", "EmailFlagSwitch"};
    static const char *bits229[] = {"EmailScheduleFlag", "PtzHiddenFlag", "c3GFlagSwitch", "c3GFlag",
                                    "RecordTypeFlag", "SystemIDCtrl", "FtpPcSendFlag", "CloudStorageFlag"};
    for (int b = 0; b < 8; ++b)
        o[bits228[b]] = r.bit(228, b);
    for (int b = 0; b < 8; ++b)
        o[bits229[b]] = r.bit(229, b);
    o["AutoMaintenance"] = r.bit(230, 0);
    o["CloudSGSerSwitch"] = r.bits(230, 1, 4);
    o["ShieldColorSetFlag"] = r.bit(230, 5);
    o["IntelligentAnalysis"] = r.bit(230, 6);
    o["RemoteUpgradeMode"] = r.bit(230, 7);
    o["CloudeSGType"] = r.bits(231, 0, 4);
    o["CloudeStorageMode"] = r.bit(231, 4);
    o["VBRFlag"] = r.bit(231, 5);
    o["RemoteFtpUpgradeSupport"] = r.bit(231, 6);
    o["MainStreamMutex"] = r.bit(231, 7);
    o["NewAapterQTParamFlag"] = r.bit(232, 0);
    o["PtzSupported"] = r.bit(232, 1);
    o["PasswordSwitch"] = r.bits(232, 2, 2);
    o["NvrFlag"] = r.bits(232, 4, 2);
    o["MaintainUserEnabled"] = r.bit(232, 6);
    o["MaxPOENum"] = r.u8(233);
    if (r.u8(234) == 52) {
        o["UiType"] = 50;
        o["UI52Type"] = true;
    } else {
        o["UiType"] = r.u8(234);
    }
    o["ChipNum"] = r.u8(235);
    o["ProtocolType"] = r.u32(236);
    o["PageControl"] = r.u32(416);
    o["PreviewNum"] = r.u8(430);
    o["AnalogChNum"] = r.u8(245);
    o["GetAlarmChns"] = r.bit(247, 2);
    o["NewEmailTest"] = r.bit(287, 4);
    o["UserNameFlag"] = r.bit(287, 5);
    o["eSATAEnabled"] = r.bits(247, 4, 4);
    o["RemoteSearchLogFlag"] = r.u8(286);
    o["hybirdDVRFlag"] = r.bits(244, 0, 4);
    o["customProtolFlag"] = r.bit(244, 5);
    o["showVersionFlag"] = r.bit(240, 5);
    o["CoaxialFlag"] = r.bit(247, 3);
    o["DefualtStream"] = r.u8(431);
    o["PageControl2"] = r.u32(432);
    o["HkDomeFlag"] = r.bit(287, 1);
    o["PirAreaMode"] = r.u8(461);
    o["WizardFlag"] = r.bit(460, 0);
    o["TalkMode"] = r.u8(462);
    o["pppoeFlag"] = r.bit(240, 7);
    o["PreviewChannel_EX"] = r.words(288, 8);
    o["PlayBackChannel_EX"] = r.words(320, 8);
    o["BackupChannel_EX"] = r.words(352, 8);
    o["PtzControlChannel_Ex"] = r.words(384, 8);
    Json::Value fish(Json::objectValue);
    fish["isFishEye"] = r.u8(420);
    fish["isSupportHard_dec"] = r.u8(421);
    fish["curShowMode"] = r.u8(422);
    fish["curStreamNum"] = r.u8(423);
    fish["fishEyeflag"] = r.u8(424);
    o["FishEye"] = fish;
    Json::Value focus(Json::objectValue);
    focus["PTZVersion"] = r.u8(452);
    focus["mixZoomPosition"] = r.u32(436);
    focus["maxZoomPosition"] = r.u32(440);
    focus["mixFocusPosition"] = r.u32(444);
    focus["maxFocusPosition"] = r.u32(448);
    o["autoFocus"] = focus;
    o["ZeroChFlag"] = r.bit(247, 1);
    o["ControlBit"] = r.u32(464);
    o["ControlBit2"] = r.u32(500);
    o["ClientAutoLogoutTime"] = r.u32(508);
    o["MaxCloudVideoUploadNum"] = r.u8(512);
    o["MaxCloudPictureUploadNum"] = r.u8(720);
    o["MaxFtpVideoUploadNum"] = r.u8(721);
    o["MaxFtpPictureUploadNum"] = r.u8(722);
    o["SupportEncAbility"] = r.u32(584);
    o["SupportedModifIpcNetmode"] = r.u32(728);
    o["ControlBitArray"] = r.words(552, 8);
    o["UserId"] = r.u8(513);
    o["PreviewCovert"] = r.words(516, 8);
    o["p2pId"] = starts_alnum(rec + 248) ? r.text(248, 283 - 248) : std::string();
    o["PushType"] = r.u8(283);
    o["PushInfoType"] = r.u32(548);
}

std::string wrapper_connection::device_info_json()
{
    std::array<unsigned char, 1232> rec;
    int channels;
    Json::Value status;
    {
        std::lock_guard<std::mutex> g(info_lock);
        rec = device_info;
        channels = channel_count;
        status = last_status;
    }
    const record_reader r{rec.data()};
    Json::Value o(Json::objectValue);
    o["dev_type"] = Json::UInt64(r.u64(0));
    device_record_rows(rec.data(), channels, o);
    o["DeviceName2"] = r.text(736, 128);
    o["mobileRemoteSettingProtocol"] = r.u32(864);
    o["SupportRecordTypes"] = r.u32(868);
    if (starts_alnum(rec.data() + 876)) {
        o["http_api_version"] = r.text(876, 16);
        o["https_port"] = r.u32(872);
        o["support_http_api_config_net"] = r.u8(892);
    }
    o["sys_channel_num"] = r.u32(724);

    const Json::Value info = status.isObject() && status["info"].isObject() ? status["info"] : Json::Value(Json::objectValue);
    if (!info.empty() && info["isApiDev"].isBool() && ydjson::flag_or(ydjson::at(info, "isApiDev"))) {
        Json::Value doc;
        Json::Value data(Json::objectValue);
        const Json::Value &text = info["device_info"];
        if (text.isString() && parse_object(text.asCString(), doc) && doc["data"].isObject())
            data = doc["data"];
        static const char *bools1[] = {"support_ai_cc", "support_heat_map", "support_face_config",
                                       "support_human_vehicle_search", "support_face_attribute", "support_ai_pidlcd",
                                       "support_face_attendance", "support_cc_scenario", "support_record_tag",
                                       "support_pir_record", "sound", "support_playback_new_rec_detail",
                                       "support_playback_new_rec_file_download", "support_ie_down_snap",
                                       "support_smart_record"};
        for (const char *k : bools1)
            o[k] = json_bool(data, k);
        o["talkback"] = json_text(data, "talkback");
        o["mac_addr"] = json_text(data, "mac_addr");
        // The model from the record stays unless the document names one: a
        // document without it (or one that does not parse) would blank the
        // model in the device list and in what is stored with the device.
        const std::string model = json_text(data, "device_type");
        if (!model.empty())
            o["device_type"] = model;
        o["support_backward_play"] = json_bool(data, "support_backward_play");
        o["ZeroChFlag"] = json_bool(data, "support_zero_chn");
        for (const char *k : {"support_ftp_upgrade", "support_ftp_ipc_upgrade", "support_cloud_upgrade"})
            o[k] = json_bool(data, k);
        o["magic_channel_num"] = data["magic_channel"].isArray() ? int(data["magic_channel"].size()) : 0;
        o["support_set_mobiledev"] = json_bool(data, "support_set_mobiledev");
        o["client_ai_playback_streamtype"] =
            ydjson::int_or<int>(ydjson::at(data, "client_ai_playback_streamtype"), 0);
        for (const char *k : {"support_eventchk_snap", "soundOpen", "support_disarming", "support_disarm_new_api"})
            o[k] = json_bool(data, k);
        const Json::Value &autoOpen = data["autoOpenPreview"];
        o["autoOpenPreview"] = autoOpen.isBool() ? ydjson::flag_or(autoOpen) : true;
    }
    return write_styled(o);
}

} // namespace ydw
