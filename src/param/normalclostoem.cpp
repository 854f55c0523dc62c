#include "normalclostoem.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kCloudEmailSize = 240;
constexpr Field kCloudEmailFields[] = {
    text("SMTP", 4, 36).uncut(),
    text("SendEmail", 40, 36).uncut(),
    text("SendEmailPW", 76, 36).uncut(),
    text("RecvEmail", 112, 36).uncut(),
    u32("Port", 220).port(),
    u8("SSLSwitch", 224),
    u8("EmailSwitch", 225),
};
static_assert(fits(kCloudEmailFields, kCloudEmailSize) && disjoint(kCloudEmailFields), "cloud e-mail record");

} // namespace

NormalCloStoEm::NormalCloStoEm()
    : SingleRecordPage({564, kCloudEmailSize, Read::Buffer, Defaults::AsCurrent, Table(kCloudEmailFields)})
{
}
