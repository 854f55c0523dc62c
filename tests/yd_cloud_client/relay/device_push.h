#pragma once
// The account pushes a test feeds the p2p registry, as the IoT connection
// would hand them over.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <QByteArray>

#include <memory>
#include <string>

#include "client_mng_iot.h"
#include "iot_observer.h"
#include "session_p2p_util.h"

namespace ydc_test {

inline int32_t deliver_push(const std::shared_ptr<yd_cloud::client_mng_iot> &iot, const std::string &url,
                            const std::string &body)
{
    yd_cloud::iot_push p{fmt::format(R"({{"msg":"{}","ret":"ok"}})", url), body};
    return yd_cloud::p2p_util::instance().handle_iot_status(iot, &p, "u-100");
}

// The account lists the device, which then comes online.
inline void push_device_online(const std::shared_ptr<yd_cloud::client_mng_iot> &iot, const char *did)
{
    const std::string key = QByteArray(40, 'k').toBase64().toStdString();
    ASSERT_EQ(deliver_push(iot, "/usr/sub_usr_info",
                           fmt::format(R"({{"devs":[{{"did":"{}","name":"cam","cloud_id":"c-1","KI":"{}",)"
                                       R"("dev_info":{{"device_info":{{}},"channel_info":[]}}}}]}})",
                                       did, key)),
              0);
    ASSERT_EQ(deliver_push(iot, "/usr/sub_dev_state", fmt::format(R"([{{"did":"{}","online":true}}])", did)), 0);
}

} // namespace ydc_test
