#include "promanage.h"

using namespace paramcodec;

namespace {

constexpr Field kProtocolFields[] = {
    u32("ProtocolMask", 4).shownUnsigned(),
    u8("EnableSubStream", 8),
    text("ProtocolName", 12, 16),
    u32("MainPort", 28).shownUnsigned(),
    u8("MainType", 32),
    u8("MainTransmisson", 33),
    text("MainSourcePath", 36, 120),
    u32("SubPort", 156).shownUnsigned(),
    u8("SubType", 160),
    u8("SubTransmisson", 161),
    text("SubSourcePath", 164, 120),
};
static_assert(fits(kProtocolFields, ProManage::kSize) && disjoint(kProtocolFields), "stream protocol record");

parampage::RecordArrayPage::Layout protocolLayout()
{
    parampage::RecordArrayPage::Layout l;
    l.paramType = ProManage::kParamType;
    l.recordSize = ProManage::kSize;
    l.table = kProtocolFields;
    return l;
}

} // namespace

ProManage::ProManage() : RecordArrayPage(protocolLayout()) {}
