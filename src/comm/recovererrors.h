#pragma once
// The UI text of a device's password-recovery refusal, by what its
// "error_code" says; 0 when no known phrase is in it.
#include <QString>

namespace yd::comm {

// The short "param_error" refusal is known to the device list and the LAN
// search (text 2509); the login window's recovery knows only the seven long
// phrases and shows no message for it.
enum class ParamErrorPhrase { Known, Unknown };

int recoverErrorText(const QString &errorCode, ParamErrorPhrase paramError = ParamErrorPhrase::Known);

} // namespace yd::comm
