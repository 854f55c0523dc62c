#pragma once
// The UI text of a device's password-recovery refusal, by what its
// "error_code" says; 0 when no known phrase is in it.
#include <QString>

namespace yd::comm {

int recoverErrorText(const QString &errorCode);

} // namespace yd::comm
