#pragma once
// Process-wide sources of random version-4 UUIDs, each with its own lock and a
// 64-bit Mersenne Twister seeded once from the operating system's secure source.

#include <boost/uuid/uuid.hpp>
#include <string>

namespace rtsp::rtsp_client {

enum class uuid_source { tunnel_cookie, rtcp_identity };

boost::uuids::uuid draw_uuid(uuid_source source);
std::string draw_uuid_text(uuid_source source);

} // namespace rtsp::rtsp_client
