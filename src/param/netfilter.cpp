#include "netfilter.h"

#include "paramrecord.h"
#include "ydjson.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kFilterSize = 304;
constexpr uint32_t kFilterRowCount = 4, kFilterRows = 8, kFilterRowSize = 16, kFilterAddressBytes = 8, kFilterTypes = 264;
constexpr Field kFilterFields[] = {
    u8("FilterEnable", 280).conv(Conv::Unsigned),
    u8("FilterMode", 281).conv(Conv::Unsigned),
};
static_assert(fits(kFilterFields, kFilterSize), "address filter record");

} // namespace

NetFilter::NetFilter()
    : SingleRecordPage({809, kFilterSize, Read::Buffer, Defaults::AsCurrent, Table(kFilterFields)})
{
}

void NetFilter::renderMore(Json::Value &out)
{
    const int32_t count = paramrec::get<int32_t>(m_record.data(), kFilterRowCount);
    const int32_t rows = std::max(0, std::min(count, kMaxRows));
    out["RowNum"] = count;
    Json::Value arr(Json::arrayValue);
    for (int32_t i = 0; i < rows; ++i) {
        Json::Value row(Json::objectValue);
        row["Type"] = Json::Int(m_record[kFilterTypes + uint32_t(i)]);
        Json::Value bytes(Json::arrayValue);
        for (uint32_t j = 0; j < kFilterAddressBytes; ++j)
            bytes.append(Json::Int(m_record[kFilterRows + kFilterRowSize * uint32_t(i) + j]));
        row["AddressArr"] = bytes;
        arr.append(row);
    }
    out["RowsData"] = arr;
}

int32_t NetFilter::writeMore(const Json::Value &in, std::vector<uint8_t> &record)
{
    Json::Value rows;
    if (!paramrec::arrayOf(in, "RowsData", rows))
        return 0;
    const uint32_t count = std::min<uint32_t>(rows.size(), kMaxRows);
    paramrec::put<int32_t>(record.data(), kFilterRowCount, int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        const Json::Value &row = rows[i];
        if (!(row.isObject() || row.isNull()))
            return 0;
        int64_t bits;
        if (!convert(ydjson::present(row, "Type"), Conv::Unsigned, bits) || !inFieldRange("Type", bits, 0, 255))
            return 0;
        record[kFilterTypes + i] = uint8_t(bits);
        const Json::Value *address = ydjson::present(row, "AddressArr");
        if (address && !address->isArray())
            return 0;
        for (uint32_t j = 0; j < kFilterAddressBytes; ++j) {
            const Json::Value *b = address && j < address->size() && !(*address)[j].isNull() ? &(*address)[j] : nullptr;
            if (!convert(b, Conv::Unsigned, bits) || !inFieldRange("AddressArr", bits, 0, 255))
                return 0;
            record[kFilterRows + kFilterRowSize * i + j] = uint8_t(bits);
        }
    }
    return 1;
}
