#include "normalclostoem.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kSize = 240;
constexpr Field kFields[] = {
    text("SMTP", 4, 36),
    text("SendEmail", 40, 36),
    text("SendEmailPW", 76, 36),
    text("RecvEmail", 112, 36),
    u32("Port", 220),
    u8("SSLSwitch", 224),
    u8("EmailSwitch", 225),
};
static_assert(fits(kFields, kSize) && disjoint(kFields), "cloud e-mail record");

} // namespace

NormalCloStoEm::NormalCloStoEm()
    : SingleRecordPage({564, kSize, Read::Buffer, Defaults::AsCurrent, Resize::AsRead, Table(kFields)})
{
}
