#pragma once
// Small shared pieces of the live page's device controls: request indexes
// of the device HTTP API, the build options these controls read, the list
// style by colour scheme, a reply's success test, and the modal runner of
// their dialogs (tests replace it to drive the dialog's own buttons).

#include <QJsonObject>
#include <QString>

#include <functional>

class DeviceIteminfo;
class Dialog_Base;

namespace devctl {

constexpr int kLightQueryIndex = 124;
constexpr int kLightSetIndex = 125;
constexpr int kManualAlarmGetIndex = 184;
constexpr int kManualAlarmSetIndex = 185;
constexpr int kMobileDevSetIndex = 249;
constexpr int kHttpTimeoutSeconds = 20;
// The device is reached through the device SDK only (no HTTP API).
constexpr int kSdkOnlyProtocol = 2;

// Build options of customer builds, read from the "build/" settings.
bool halfDuplexIpcTalk();
bool deterrenceLightPopups();

// The list style sheet of the build's colour scheme ("build/colourScheme":
// slate, dark, lilac, sand or anything else).
QString listStyleSheet();

// transport result 0 and "result" "success".
bool replySucceeded(const QJsonObject &reply, int transportResult);

bool sdkOnly(const DeviceIteminfo *device);

// Runs a modal dialog and returns its result; tests install their own.
using DialogRunner = std::function<int(Dialog_Base *)>;
void setDialogRunner(DialogRunner runner);
int runDialog(Dialog_Base *dialog);

void toast(int textId, bool success);

} // namespace devctl
