#include "newnetemail.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kNewEmailSize = 912;
constexpr Field kNewEmailFields[] = {
    array(u8("EnReceivePasswd", 4), 3),
    u8("StreamType", 7),
    text("SMTP", 8, 128).uncut(),
    text("SendEmail", 136, 128).uncut(),
    text("SendEmailPW", 264, 128).uncut(),
    text("RecvEmail_0", 392, 128).uncut(),
    text("RecvEmail_1", 520, 128).uncut(),
    text("RecvEmail_2", 648, 128).uncut(),
    u32("Port", 776).port(),
    u8("EmailSwitch", 780),
    u8("SSLSwitch", 781),
    u8("intervaltime", 782),
    text("username", 784, 128).uncut(),
};
static_assert(fits(kNewEmailFields, kNewEmailSize) && disjoint(kNewEmailFields), "e-mail record of longer texts");

} // namespace

NewNetEmail::NewNetEmail()
    : SingleRecordPage({813, kNewEmailSize, Read::Buffer, Defaults::Own, Table(kNewEmailFields)})
{
}
