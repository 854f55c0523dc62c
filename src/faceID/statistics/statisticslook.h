#pragma once
// The colours the statistics views take from the customer's colour scheme
// (flags of the settings record): read once per widget, at construction.

#include <QColor>

struct StatisticsLook {
    bool greyScheme = false;
    bool lightGreyScheme = false;
    bool darkGreyScheme = false;
    bool darkScheme = false;
    bool paleGreyScheme = false;
    bool mintScheme = false;
    bool lavenderScheme = false;
    bool sandScheme = false;
    bool partnerVariant = false;

    // The flags of the program's settings record (all off without one).
    static StatisticsLook current();

    // Bars and lines of a one-series chart.
    QColor seriesColour() const { return partnerVariant ? QColor(248, 48, 0) : QColor(0, 155, 255); }
    // Axis and value labels are black except on the dark canvases.
    bool blackText() const { return !darkScheme; }
};
