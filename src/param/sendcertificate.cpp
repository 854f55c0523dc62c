#include "sendcertificate.h"

#include "paramcodec.h"
#include "paramfile.h"
#include "paramrecord.h"
#include "yd_codepage.h"
#include "ydjson.h"

SendCertificate::SendCertificate() : m_record(kSize, 0) {}

int32_t SendCertificate::set(std::string data)
{
    Json::Value v;
    // "null" is a value without members: every key is missing.
    if (!ydjson::parse(data, v) || !(v.isObject() || v.isNull()))
        return 0;
    int64_t type;
    bool install = false;
    std::string path;
    const Json::Value *installValue = ydjson::present(v, "bInstall");
    const Json::Value *pathValue = ydjson::present(v, "filePath");
    if (!paramcodec::convert(ydjson::present(v, "CerType"), paramcodec::Conv::Integer, type) ||
        (installValue && !(installValue->isBool() || installValue->isNumeric())) ||
        (pathValue && !ydjson::to_string(*pathValue, path)))
        return 0;
    // A switch may come as a number, as the JSON library reads it.
    install = installValue && (installValue->isBool() ? installValue->asBool() : installValue->asDouble() != 0);
    std::vector<uint8_t> record(kSize, 0);
    if (install) {
        paramfile::Input file(utf8ToLocalCodePage(path));
        if (!file.isOpen() || file.size() > kFileRoom)
            return 0;
        if (!file.readAll(reinterpret_cast<char *>(record.data() + kFile)))
            return 0;
        paramrec::put<uint32_t>(record.data(), kLength, uint32_t(file.size()));
    }
    paramrec::put<int32_t>(record.data(), 0, int32_t(kSize));
    paramrec::put<int32_t>(record.data(), kType, int32_t(type));
    m_record = std::move(record);
    return paramrec::sendRecord(sessionHandle(), kParamType, m_record.data());
}
