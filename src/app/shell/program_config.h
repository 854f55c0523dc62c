#pragma once
// The configuration page as the running program sees it: the device of
// device-login mode, and the busy indicator.

class QWidget;

namespace yd::shell {

// Installs the configuration pages' environment. Once at start-up.
void installProgramConfig();
// The configuration page of the main window.
QWidget *makeConfigPage(QWidget *parent);

} // namespace yd::shell
