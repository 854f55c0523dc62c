#include "normalclosto.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kCloudStoSize = 496;
constexpr Field kCloudStoFields[] = {
    text("key_0", 4, 64).uncut(),
    text("key_1", 68, 64).uncut(),
    text("secret_0", 196, 64).uncut(),
    text("secret_1", 260, 64).uncut(),
    u8("Enable", 388),
    u8("CloudType", 389),
    u8("TimeTrigger", 390),
    u8("MotionEnable", 391),
    text("DriveName", 392, 32).uncut(),
    // A channel mask may come as a real up to 4294967295.
    u32("Channel", 424).conv(Conv::Number),
    text("FTPPATH", 428, 36).uncut(),
    array(u32("Channel_EX", 464), 8).conv(Conv::Unsigned),
};
static_assert(fits(kCloudStoFields, kCloudStoSize) && disjoint(kCloudStoFields), "cloud storage record");

} // namespace

NormalCloSto::NormalCloSto()
    : SingleRecordPage({563, kCloudStoSize, Read::Buffer, Defaults::AsCurrent, Table(kCloudStoFields)})
{
}
