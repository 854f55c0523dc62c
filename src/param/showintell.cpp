#include "showintell.h"

#include "arraylayout.h"

namespace showintell_record {

using namespace paramcodec;

constexpr Field kShowIntellFields[] = {
    u32("FunSwitchDisplay", 8).readOnly(),
    u32("RecordDisplay", 12).readOnly(),
    u32("EmailDisplay", 16).readOnly(),
    u32("AlarmOutDisplay", 20).readOnly(),
    u32("AlramDisplay", 24).readOnly(),
    u32("InCountDisplay", 28).readOnly(),
    u32("OutCountDisplay", 32).readOnly(),
    u8("SceneDisplay", 36).readOnly(),
    u8("CloudVideoIsUsed", 37).readOnly(),
    u8("CloudPictureIsUsed", 38).readOnly(),
    u8("FtpVideoIsUsed", 39).readOnly(),
    u8("FtpPictureIsUsed", 40).readOnly(),
};
static_assert(fits(kShowIntellFields, ShowIntell::kSize) && disjoint(kShowIntellFields), "analytics display record is 288 bytes");

parampage::RecordArrayPage::Layout showintellLayout()
{
    parampage::RecordArrayPage::Layout l = arraylayout::plain(ShowIntell::kParamType, ShowIntell::kSize, kShowIntellFields);
    l.defaultsReadCurrent = true;
    return l;
}

} // namespace showintell_record

ShowIntell::ShowIntell() : AnalyticsPage(showintell_record::showintellLayout()) {}

int32_t ShowIntell::set(std::string)
{
    return 0;
}
