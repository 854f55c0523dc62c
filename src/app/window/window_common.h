#pragma once
// Small shared look-ups of the window frame: customer profile flags of the
// settings record and the login mode.
#include "device_login_mode.h"
#include "model_settings.h"

#include <QString>

namespace ydwin {

inline bool customerFlag(int position)
{
    const Model_Settings *s = Model_Settings::instance();
    return s && s->hasCustomerProfileFlag(position);
}

// Object names of the pages the frame treats specially.
inline const QString &liveViewName()
{
    static const QString name = QStringLiteral("Mainview");
    return name;
}

inline bool deviceLoginMode() { return DeviceLoginMode == 1; }

// Registers the frame's pictures with the resource system (once).
void initWindowResources();

// Named live views that carry a wide tab with an editable name.
inline bool wideLiveViewTabs() { return customerFlag(80) || customerFlag(126); }

} // namespace ydwin
