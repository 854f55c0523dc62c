#pragma once
// The one command-line argument of the program: "<anything>:<scale>", as the
// small-screen relaunch writes it ("scale:0.75").

#include <QByteArray>

#include <optional>

// The text to put into QT_SCALE_FACTOR, or nothing. Only with exactly one
// argument; the factor is read as a single-precision number and applied when
// above 1.1 or from 0.1 to 0.8 (compared after widening, as the relaunch
// expects: "0.8" reads slightly above 0.8 and is not applied).
std::optional<QByteArray> scaleFactorArgument(int argc, const char *const *argv);
