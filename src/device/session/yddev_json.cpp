// The JSON parameter calls of the device object: forwarded to the facade
// with the device's login type, with the reply buffer kept terminated so a
// caller can parse it as text whatever the backend wrote. Backends copy the
// reply text without a terminating zero, so the buffer is cleared first: a
// reply shorter than an earlier one must not run on into its tail.
#include "yddev.h"

#include "sdk_facade.h"

#include <cstring>

int ydDev::queryJsonParam(const QByteArray &request, char *buffer, int size)
{
    if (!buffer || size <= 1)
        return -1;
    std::memset(buffer, 0, size_t(size));
    const int result = sdk_query_param(m_loginType, m_context, request.constData(), buffer, size - 1);
    buffer[size - 1] = '\0';
    return result;
}

int ydDev::setJsonParam(const QByteArray &request)
{
    return sdk_set_param(m_loginType, m_context, request.constData(), nullptr);
}

int ydDev::queryServices(char *buffer, int size)
{
    if (!buffer || size <= 1)
        return -1;
    std::memset(buffer, 0, size_t(size));
    const int result = sdk_query_abilities(m_loginType, m_context, buffer, unsigned(size - 1));
    buffer[size - 1] = '\0';
    return result;
}
