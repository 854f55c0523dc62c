#pragma once
// The toasts of the switch settings: bottom right, no title, 3000 ms.
#include "model_msghelper.h"

#include <QString>

namespace yd::sw {

inline void switchToast(const QString &text, bool success)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(text, success, 0, false, 3000, true);
}

} // namespace yd::sw
