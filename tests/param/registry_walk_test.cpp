// Walks the page table of the parameter registry: every message id of the
// table reaches a page (no -11), and the registry holds no page outside it.
// Until every page family is built, the walk names the ids still missing.

#include "parampageregistry.h"
#include "sdk_facade.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// One row of the page table. The class name only serves the failure text. The subsystem, 19 or 20,
// decides which of the two walks covers the row; a row with another value would be walked by
// neither.
struct WalkRow {
    ParamPageId id;
    const char *pageClass;
    int subsystem;
    bool queries; // the table lists query types for it
    bool sets;    // ... and set types
};

// Each id may appear once, and the number of rows is asserted below, so adding or removing a page
// means changing both the table and that count.
const WalkRow kWalkTable[] = {
    {429, "JsonPage", 20, true, true},
    {502, "CSysInfBase", 20, true, true},
    {503, "SysInfHdd", 20, true, true},
    {504, "SysParamSerial", 20, true, true},
    {505, "SysParamUSer", 20, true, true},
    {508, "VideoSet", 20, true, true},
    {509, "VideoCover", 20, true, true},
    {510, "SysParamPTZ", 20, true, true},
    {511, "NetBase", 20, true, true},
    {512, "NetDNS", 20, true, true},
    {514, "NetEmail", 20, true, true},
    {516, "AlarmMotion", 19, true, true},
    {517, "AlarmAbnormity", 19, true, true},
    {518, "AlarmIO", 19, true, true},
    {519, "RecConfig", 20, true, true},
    {520, "RecPlan", 20, true, true},
    {521, "Defaultparam", 20, false, true},
    {522, "IntelligentPlan", 19, true, true},
    {524, "SysParamDst", 20, true, true},
    {525, "CSysMaintain", 20, true, true},
    {529, "PlatformSet", 20, true, true},
    {530, "IPCSet", 19, true, true},
    {547, "IPFilter", 20, true, true},
    {548, "RTSP", 20, true, true},
    {549, "FTP", 20, true, true},
    {556, "AutoUpgrade", 20, true, true},
    {558, "CSystemID", 20, true, true},
    {563, "NormalCloSto", 20, true, true},
    {564, "NormalCloStoEm", 20, true, true},
    {566, "PerimeterLine", 19, true, true},
    {568, "GoodsLostLegacy", 19, true, true},
    {570, "MainEncode", 20, true, true},
    {571, "SubEncode", 20, true, true},
    {572, "MobileEncode", 20, true, true},
    {573, "ChLive", 19, true, true},
    {578, "EmailPlan", 19, true, true},
    {581, "VoiceCtrl", 19, true, true},
    {582, "AlarmBlock", 19, true, true},
    {585, "RecPlanSmart", 20, true, true},
    {587, "ImgCtrl", 19, true, true},
    {589, "ProManage", 20, true, true},
    {591, "VideoRoi", 20, true, true},
    {592, "LensShade", 19, true, true},
    {596, "YdPush", 20, false, true},
    {597, "AnalogCh", 19, true, true},
    {598, "CaptureSet", 19, true, true},
    {599, "CaptureJh", 19, true, true},
    {601, "ZeroChannel", 20, true, true},
    {701, "ChnInfo", 19, true, false},
    {702, "RecInfo", 20, true, false},
    {703, "PerimeterZone", 19, true, true},
    {705, "HumanDetection", 19, true, true},
    {706, "FaceDetection", 19, true, true},
    {707, "PeopleCrossCounting", 19, true, true},
    {708, "ShowIntell", 19, true, false},
    {709, "EPlatform", 20, true, true},
    {711, "FishEye", 19, true, true},
    {713, "SwitchSet", 20, true, true},
    {714, "UserAF", 20, true, true},
    {715, "LiveParam", 19, true, true},
    {716, "AlarmPlan", 19, true, true},
    {717, "KoralWifi", 20, true, true},
    {722, "GB28181", 20, true, true},
    {723, "AlarmPIR", 19, true, true},
    {724, "TypeMeterRecognition", 19, true, true},
    {725, "IntrusionDetection", 19, true, true},
    {726, "RedMantleDetection", 19, true, true},
    {728, "YdPushSubscription", 20, true, true},
    {804, "HttpSet", 20, true, true},
    {805, "KoralCloSto", 20, true, true},
    {807, "VideoOutput", 20, true, true},
    {808, "AlarmNewIO", 19, true, true},
    {809, "NetFilter", 20, true, true},
    {810, "VORNReport", 19, true, true},
    {813, "NewNetEmail", 20, true, true},
    {814, "AlarmPtz", 19, true, true},
    {815, "AlarmEncode", 20, true, true},
    {817, "BemlovaFD", 19, true, true},
    {818, "IOAlarmManage", 19, true, true},
    {819, "IEEEX", 20, true, true},
    {822, "SSL", 20, true, true},
    {823, "SendCertificate", 20, false, true},
    {825, "SNMP", 20, true, true},
    {826, "IntelligentNewUser", 19, true, true},
    {827, "SXHTTPS", 20, true, true},
    {838, "FloodLight", 19, true, true},
    {861, "SoundAlarm", 19, true, true},
    {863, "IPFilterList", 20, true, true},
    {866, "FtpPlan", 20, true, true},
    {868, "PtzSchedule", 20, true, true},
    {872, "NetVPN", 20, true, true},
    {160608, "Devlog", 20, true, false},
    {160825, "RecPlanIPC", 20, true, true},
    {161121, "CGetSetParam", 20, true, true},};

// Ids the tests of this program insert for themselves.
constexpr ParamPageId kFirstTestId = 990000;

// The ids of `subsystem` that answer -11 to a query or a set.
std::string missingIds(int subsystem)
{
    // One context serves the whole walk and is released after the loop, so the loop must not
    // return early.
    void *device = sdk_create_device_context(0);
    std::string missing;
    // Only the result codes matter here; the text of the reply is never looked at.
    char out[256];
    for (const WalkRow &row : kWalkTable) {
        if (row.subsystem != subsystem)
            continue;
        // For id 519 this gives {"message": 519, "type": 1000}. Type 1000 reads the current values
        // and 2000 writes them.
        const std::string q = "{\"message\": " + std::to_string(row.id) + ", \"type\": 1000}";
        const std::string s = "{\"message\": " + std::to_string(row.id) + ", \"type\": 2000}";
        // Every row gets a query, and a set too unless the query already gave -11, whatever its
        // two flags say. A page may refuse a call with any other code, such as -1, and still count
        // as present. The empty list "[]" is enough for the set, because reaching the page is all
        // that is tested.
        if (param_query(device, q.c_str(), out, sizeof out) == -11 || param_set(device, s.c_str(), "[]") == -11)
            missing += " " + std::to_string(row.id) + " " + row.pageClass;
    }
    sdk_destroy_device_context(0, device);
    return missing;
}

// Checks one direction only, that each registered id is in the table. The two walks below cover
// the other, that each id in the table is answered.
TEST(RegistryWalk, TheRegistryHoldsNoPageOutsideItsTable)
{
    // Has to come before ids() is read: the loop over an empty registry would pass without
    // checking anything.
    param_registry_ensure();
    std::set<ParamPageId> table;
    // insert() reports false in `second` for an id already present, so a duplicate row is named by
    // its id here and not just noticed as a wrong total.
    for (const WalkRow &row : kWalkTable)
        EXPECT_TRUE(table.insert(row.id).second) << row.id;
    EXPECT_EQ(table.size(), 94u);
    // The registry is a single instance shared by all tests of the program, so pages inserted by
    // other tests can be in it, depending on the order of the run. Ids from 990000 up are skipped
    // for that reason.
    for (ParamPageId id : ParamPageRegistry::instance().ids())
        if (id < kFirstTestId) {
            EXPECT_TRUE(table.count(id)) << id << " is not an id of the page table";
        }
}

TEST(RegistryWalk, EveryIdOfTheAlarmToLivePagesAnswers)
{
    // The walk gathers all the silent ids before the check, so one failure lists every one of
    // them, for example " 516 AlarmMotion 518 AlarmIO".
    const std::string missing = missingIds(19);
    EXPECT_TRUE(missing.empty()) << "ids answering -11:" << missing;
}

TEST(RegistryWalk, EveryIdOfTheNetworkToZeroChannelPagesAnswers)
{
    // The same walk over the rows of subsystem 20, kept as a test of its own so that a gap in one
    // group does not hide the result of the other.
    const std::string missing = missingIds(20);
    EXPECT_TRUE(missing.empty()) << "ids answering -11:" << missing;
}

} // namespace
