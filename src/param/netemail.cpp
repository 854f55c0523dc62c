#include "netemail.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kEmailSize = 264;
constexpr Field kEmailFields[] = {
    text("SMTP", 4, 36).uncut(),
    text("SendEmail", 40, 36).uncut(),
    text("SendEmailPW", 76, 36).uncut(),
    text("RecvEmail_0", 112, 36).uncut(),
    text("RecvEmail_1", 148, 36).uncut(),
    text("RecvEmail_2", 184, 36).uncut(),
    u32("Port", 220).port(),
    u8("EmailSwitch", 224),
    u8("SSLSwitch", 225),
    u8("intervaltime", 226),
    text("username", 228, 36).uncut(),
};
static_assert(fits(kEmailFields, kEmailSize) && disjoint(kEmailFields), "e-mail record");

} // namespace

NetEmail::NetEmail() : SingleRecordPage({514, kEmailSize, Read::Buffer, Defaults::Own, Table(kEmailFields)}) {}
