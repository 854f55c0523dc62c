#pragma once
// What a session on a media link of its own needs of its connection.

#include <cstdint>
#include <string>

namespace ydnet {

struct Endpoint {
    std::string ip;
    int port = 0;
    std::string user;
    std::string password;
};

// False when the handle names no connection.
bool connectionEndpoint(uint64_t handle, Endpoint &out);

} // namespace ydnet
