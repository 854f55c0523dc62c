#include "uuid_generator.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <mutex>
#include <random>

namespace rtsp::rtsp_client {
namespace {

struct generator {
    std::mutex lock;
    std::mt19937_64 engine;
    boost::uuids::basic_random_generator<std::mt19937_64> gen;

    generator() : engine(seed()), gen(&engine) {}
    static uint64_t seed()
    {
        std::random_device rd;
        return (uint64_t(rd()) << 32) ^ rd();
    }
};

generator &instance(uuid_source s)
{
    static generator cookies;
    static generator identities;
    return s == uuid_source::tunnel_cookie ? cookies : identities;
}

} // namespace

boost::uuids::uuid draw_uuid(uuid_source source)
{
    auto &g = instance(source);
    std::lock_guard<std::mutex> guard(g.lock);
    return g.gen();
}

std::string draw_uuid_text(uuid_source source) { return boost::uuids::to_string(draw_uuid(source)); }

} // namespace rtsp::rtsp_client
