// The Asio headers the ONVIF library's RTSP client and device sessions
// include (notify_listener.h takes the whole of <boost/asio.hpp>), parsed
// once for the two static libraries and the fuzz targets and benchmarks over
// them: an ONVIF fuzz target spent 1.7 s of its 2.9 s compile reading Asio.
// A source still includes what it uses; this only saves parsing them again.
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/system/error_code.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
