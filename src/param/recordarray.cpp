#include "recordarray.h"

#include "wrapper_context.h"

namespace paramrec {

std::string compactText(const Json::Value &v)
{
    return ydw::write_compact(v) + "\n";
}

} // namespace paramrec
