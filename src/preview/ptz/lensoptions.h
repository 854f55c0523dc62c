#pragma once
// The three lens options both PTZ pages show (AF mode, power mode, TDN AF):
// read from a device's lens state and shown without emitting changes.

#include <QJsonObject>

class QComboBox;

struct LensOptions {
    int afMode = 0;
    int powerMode = 0;
    int tdnaf = 0;
};

// With `switchKeys` the keys "AFMode", "PowerMode", "TDNAFSwitch" (IP
// cameras), else "FocusMode", "PowerMode", "TDNAF"; missing values read 0.
LensOptions readLensOptions(const QJsonObject &state, bool switchKeys);
void showLensOptions(QComboBox *afMode, QComboBox *powerMode, QComboBox *tdnaf, const LensOptions &o);
