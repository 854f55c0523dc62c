// A device's account rule as the login, first-password, recovery and user
// pages read it: the reply's "data"."password" (or "data") object, then a
// password checked against it and the hint built from it. Input: the reply,
// then after its first newline the password to check. Whatever the numbers,
// lengths and the kind count read as counts (never negative).
#include "json_document.h"
#include "passwordrule.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const int nl = bytes.indexOf('\n');
    const QJsonObject reply = yd::json::parse(nl < 0 ? bytes : bytes.left(nl)).object();
    const QString password = nl < 0 ? QString() : QString::fromUtf8(bytes.mid(nl + 1));
    const QJsonObject body = reply.value(QLatin1String("data")).toObject();
    const QJsonValue nested = body.value(QLatin1String("password"));
    for (const QJsonObject &rule : {reply, body, nested.toObject()}) {
        PasswordRuleData d;
        d.readJson(rule);
        if (d.minLength < 0 || d.maxLength < 0)
            std::abort();
        QString message;
        for (bool customer : {false, true}) {
            const bool ok = d.check(password, QStringLiteral("admin"), message, customer);
            // Shorter than the minimum never passes, whatever the profile.
            if (ok && password.size() < d.minLength)
                std::abort();
        }
        d.hint(false);
        d.hint(true);
    }
    return 0;
}
