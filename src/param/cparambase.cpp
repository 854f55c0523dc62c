#include "cparambase.h"

#include "wrapper_context.h"

const char CParamBase::kErr[] = "err";
const char CParamBase::kNoRight[] = "no_right";

CParamBase::~CParamBase() = default;

std::string CParamBase::queryWithData(std::string) { return kErr; }
std::string CParamBase::query(bool) { return kErr; }
std::string CParamBase::queryExtra() { return kErr; }
std::string CParamBase::queryIndex(int32_t) { return kErr; }
std::string CParamBase::queryType(int32_t) { return kErr; }
std::string CParamBase::queryTemporary() { return kErr; }
// A set type the page does not answer changes nothing, and says so.
int32_t CParamBase::set(std::string) { return 0; }
int32_t CParamBase::setIndex(int32_t, std::string) { return 0; }
int32_t CParamBase::setExtra(std::string) { return 0; }
int32_t CParamBase::setExtra2(std::string) { return 0; }

uint64_t CParamBase::sessionHandle() const
{
    return context ? static_cast<const ydw::wrapper_device_context *>(context)->connection.handle : 0;
}

std::string CParamBase::replyText(const Json::Value &v)
{
    return ydw::write_compact(v) + "\n";
}
