#include "media_pool.h"

namespace yd_cloud {

media_worker_pool &media_pool()
{
    // A function-local static: callers that arrive together wait for the one
    // that makes it, and its destruction is registered for the library's
    // exit as it is made.
    static media_worker_pool pool;
    return pool;
}

} // namespace yd_cloud
