#pragma once
// The accent colour of the switch pages' section lines. A customer build
// with one of the alternative styles sets its flag at start-up; the first
// flag set, in this order, picks the colour.
#include <QString>

class QFrame;
class QWidget;

namespace yd::sw {

struct SwitchStyleFlags {
    bool graphite = false; // #16272f
    bool tan = false;      // #c99580
    bool dark = false;     // #dddddd, also the dark progress bars
    bool lilac = false;    // #8f32d2
    bool teal = false;     // #23a4a4
};

SwitchStyleFlags &switchStyleFlags();
QString accentColour();
// A 4-pixel section line in the accent colour.
QFrame *sectionLine(QWidget *parent);

} // namespace yd::sw
