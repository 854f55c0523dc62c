#include "recovererrors.h"

namespace yd::comm {

int recoverErrorText(const QString &errorCode, ParamErrorPhrase paramError)
{
    static const struct {
        const char *phrase;
        int text;
    } errors[] = {
        {"The request data error", 2959},
        {"Not support", 2514},
        {"Authentication failed", 2513},
        {"The password is empty", 2960},
        {"The password length error", 2961},
        {"The password is not conform to rules", 2962},
        {"Save parameter failed", 2963},
    };
    for (const auto &e : errors)
        if (errorCode.contains(QLatin1String(e.phrase)))
            return e.text;
    if (paramError == ParamErrorPhrase::Known && errorCode.contains(QLatin1String("param_error")))
        return 2509;
    return 0;
}

} // namespace yd::comm
