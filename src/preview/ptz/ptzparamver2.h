#pragma once
// The command record of the second-generation PTZ panel and of 3D
// positioning: read by the PTZ road during the call only.

#include <QJsonArray>
#include <QRect>
#include <QString>

struct PtzParamVer2 {
    QString cmd;
    QRect rect;          // 3D positioning and manual trace rectangle
    int vertex = 0;      // the corner the drag started from (0..3)
    int speed = 0;
    QString lineScanSpeed;
    int patternScanNumber = 0;
    int traceNumber = 0;
    int traceInterval = 0;
    QJsonArray tracePresetPoint;
    QString watchModeMode;
    int watchModeTime = 0;
    QString watchModeNum;
};

// Commands of the line-scan and pattern pages.
bool isLineScanCommand(const QString &cmd);
bool isPatternCommand(const QString &cmd);
