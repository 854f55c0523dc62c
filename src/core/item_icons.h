#pragma once
// Icons of channel, group and speaker items, the small status and alarm-state
// pictures drawn on video cells, and the e-map colour swatches. Built once by
// createItemIcons() (the service locator calls it while creating the models)
// and shared until the process ends; lookups return cheap copies.

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

// Builds every icon and picture list that is not built yet. GUI thread.
void createItemIcons();

// Channel state codes of the tree: 0 offline, 1 online, 2 online and playing,
// 3 offline and playing, 4 alarm, 6 sleeping, 7/8 locally recording online /
// offline, 9/10 on a map online / offline; 5 and anything else alarm while
// playing. `ptzDome` picks the dome camera variant.
QIcon channelStateIcon(bool online, int ptzDome);
QIcon channelStateIconByCode(int code, int ptzDome);
// The picture name behind channelStateIconByCode.
QString channelStateIconName(int code, int ptzDome);
QIcon groupStateIcon(int offline);
QIcon speakerChannelIcon(int offline);
// E-map colour swatches 0 to 6 (red, green, gray, black, yellow, blue,
// white); any other index gives an empty icon.
QIcon colorIndexIcon(int colorIndex);

// Cell status pictures: 0 covered, 1 intelligent, 2 motion, 3 PIR,
// 4 recording, 5 IO, 6 sub stream, 7 main stream.
QList<QImage> cellStatusImages();
// Alarm-state pictures: 0 green motion, 1 red motion, 2 green IO, 3 red IO,
// 4 green PIR, 5 red PIR, 6 continuous, 7 disk, 8 person.
QList<QImage> alarmStateImages();

// The skin path of a video-wall layout icon 0 to 18; empty for other indexes.
QString cruiseIconPath(int layoutIndex);

// Every picture name this file uses (for checks that the skin holds them).
QStringList itemPictureNames();
