#include "netemail.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kEmailSize = 264;
constexpr Field kEmailFields[] = {
    text("SMTP", 4, 36),
    text("SendEmail", 40, 36),
    text("SendEmailPW", 76, 36),
    text("RecvEmail_0", 112, 36),
    text("RecvEmail_1", 148, 36),
    text("RecvEmail_2", 184, 36),
    u32("Port", 220),
    u8("EmailSwitch", 224),
    u8("SSLSwitch", 225),
    u8("intervaltime", 226),
    text("username", 228, 36),
};
static_assert(fits(kEmailFields, kEmailSize) && disjoint(kEmailFields), "e-mail record");

} // namespace

NetEmail::NetEmail() : SingleRecordPage({514, kEmailSize, Read::Buffer, Defaults::Own, Table(kEmailFields)}) {}
