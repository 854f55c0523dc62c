#pragma once
// What the stand-in's talk and face sessions need of a connection: they open
// links of their own to the same device.

#include <cstdint>
#include <string>

namespace ydnet {

struct ConnectionLogin {
    std::string ip;
    int port = 0;
    std::string user;
    std::string password;
};

// The device address and login of a logged-in connection; false otherwise.
bool connectionLogin(uint64_t handle, ConnectionLogin &out);

// Keeps the main P2P server (address at 0, port at 128) of the start-up's
// P2P server information record.
void rememberP2PServer(const void *record528);

} // namespace ydnet
