#include "lensoptions.h"

#include <QComboBox>

LensOptions readLensOptions(const QJsonObject &state, bool switchKeys)
{
    LensOptions o;
    o.afMode = state.value(switchKeys ? "AFMode" : "FocusMode").toInt();
    o.powerMode = state.value("PowerMode").toInt();
    o.tdnaf = state.value(switchKeys ? "TDNAFSwitch" : "TDNAF").toInt();
    return o;
}

void showLensOptions(QComboBox *afMode, QComboBox *powerMode, QComboBox *tdnaf, const LensOptions &o)
{
    const QList<QPair<QComboBox *, int>> boxes = {{afMode, o.afMode}, {powerMode, o.powerMode}, {tdnaf, o.tdnaf}};
    for (const auto &b : boxes) {
        const bool was = b.first->blockSignals(true);
        b.first->setCurrentIndex(b.second);
        b.first->blockSignals(was);
    }
}
