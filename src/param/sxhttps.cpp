#include "sxhttps.h"

#include "paramfile.h"
#include "paramrecord.h"
#include "yd_codepage.h"
#include "ydjson.h"

using namespace paramcodec;

namespace {

constexpr Field kHttpsFields[] = {
    u8("HttpsEnable", 4),
    u8("FileType", 5),
    u8("FileExist", 6).optional(),
    // Rendered as the device keeps them; a write fills them from the files.
    text("FileSize", SXHTTPS::kLengths, 40).readOnly(),
    text("Filebuff", SXHTTPS::kFiles, SXHTTPS::kFileRoom).readOnly(),
};
static_assert(fits(kHttpsFields, SXHTTPS::kSize) && disjoint(kHttpsFields), "HTTPS certificate record");

} // namespace

SXHTTPS::SXHTTPS()
    : SingleRecordPage({827, kSize, Read::Single, Defaults::AsCurrent, Table(kHttpsFields)})
{
}

int32_t SXHTTPS::writeMore(const Json::Value &in, std::vector<uint8_t> &record)
{
    std::fill(record.begin() + kLengths, record.end(), 0);
    const Json::Value *cer = ydjson::present(in, "CerFile");
    const Json::Value *key = ydjson::present(in, "KeyFile");
    if (!cer || !key)
        return 1;
    std::string cerPath, keyPath;
    if (!ydjson::to_string(*cer, cerPath) || !ydjson::to_string(*key, keyPath))
        return 0;
    // Each file is opened once and measured before a byte is read, so that
    // what is measured is what is sent.
    paramfile::Input cerFile(utf8ToLocalCodePage(cerPath));
    paramfile::Input keyFile(utf8ToLocalCodePage(keyPath));
    if (!cerFile.isOpen() || !keyFile.isOpen())
        return kCannotOpen;
    if (cerFile.size() > kFileRoom || keyFile.size() > kFileRoom - cerFile.size())
        return kTooLarge;
    char *files = reinterpret_cast<char *>(record.data() + kFiles);
    if (!cerFile.readAll(files) || !keyFile.readAll(files + cerFile.size()))
        return kCannotOpen;
    paramrec::put<uint32_t>(record.data(), kLengths, uint32_t(cerFile.size()));
    paramrec::put<uint32_t>(record.data(), kLengths + 4, uint32_t(keyFile.size()));
    return 1;
}
