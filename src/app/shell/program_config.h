#pragma once
// The configuration page as the running program sees it: the device of
// device-login mode, the busy indicator, and the mailbox of alarm e-mails.

class QWidget;

namespace yd::shell {

// Installs the configuration pages' environment. Once at start-up.
void installProgramConfig();
// The e-mail feature: on unless the operator logged in to one device.
// Called when the models are made.
void startEmailManager();
// The configuration page of the main window.
QWidget *makeConfigPage(QWidget *parent);

} // namespace yd::shell
