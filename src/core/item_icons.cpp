/*
 * Maps state codes and indexes to skin picture names and serves the pictures from one
 * mutex-guarded store. The icon getters work out a name and pass it to icon(), which loads it at
 * the first request and keeps it under that name. The two image lists are filled only by
 * createItemIcons(), so their getters call it first. Cruise pictures are never loaded here:
 * callers get just a path.
 */
#include "item_icons.h"

#include "skin_paths.h"

#include <QHash>
#include <QMutex>

namespace {

// Each of these exists twice, under model/ and model/Ball_machine/, so the folder is left off. A
// name that channelStateIconName() can return must stand here too, or it is neither built ahead
// nor listed by itemPictureNames().
const char *const kChannelNames[] = {"ch_online", "ch_offline", "ch_alarm", "ch_sleep", "ch_online+play",
                                     "ch_offline+play", "ch_alarm+play", "localRec_ch_online",
                                     "localRec_ch_offline", "ch_online+map", "ch_offline+map"};
const char *const kOtherNames[] = {"model/grp_online", "model/grp_offline", "model/ch_speaker_online",
                                   "model/ch_speaker_offline"};
// From here on a name's position is its public index, so entries must not be reordered.
const char *const kSwatchNames[] = {"emap/red-color", "emap/green-color", "emap/gray-color", "emap/black-color",
                                    "emap/yellow-color", "emap/blue-color", "emap/white-color"};
const char *const kCellNames[] = {"model/covered", "model/intelligent", "model/motion", "model/PIR",
                                  "model/recording", "model/IO", "model/SubStream", "model/MainStream"};
const char *const kAlarmNames[] = {"model/Green_Motion", "model/Red_Motion", "model/Green_IO", "model/Red_IO",
                                   "model/Green_Pir", "model/Red_Pir", "model/Continous", "model/Red_Hdd",
                                   "model/Red_preson"};
// The index is the position, not the number in the name: 2 gives Cruise_6.
const char *const kCruiseNames[] = {"Cruise_1", "Cruise_4", "Cruise_6", "Cruise_8", "Cruise_9", "Cruise_10",
                                    "Cruise_10-1", "Cruise_13", "Cruise_13-1", "Cruise_14", "Cruise_16",
                                    "Cruise_17", "Cruise_19", "Cruise_22", "Cruise_25", "Cruise_32",
                                    "Cruise_48", "Cruise_64", "Cruise_128"};

struct Store {
    QMutex mutex;
    QHash<QString, QIcon> icons;
    QList<QImage> cellImages;
    QList<QImage> alarmImages;
};

Store &store()
{
    static Store s;
    return s;
}

// Takes the store's mutex itself, which is not recursive: calling this with the lock held would
// deadlock.
QIcon icon(const QString &name)
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    auto it = s.icons.find(name);
    if (it == s.icons.end())   // built on first use when createItemIcons() has not run
        it = s.icons.insert(name, QIcon(imagePath(name)));
    // The copy is made before the lock is released, so a later insert that rehashes cannot disturb
    // it.
    return *it;
}

} // namespace

QStringList itemPictureNames()
{
    QStringList names;
    for (const char *n : kChannelNames) {
        names << QString("model/") + n << QString("model/Ball_machine/") + n;
    }
    for (const char *n : kOtherNames)
        names << n;
    for (const char *n : kSwatchNames)
        names << n;
    for (const char *n : kCellNames)
        names << n;
    for (const char *n : kAlarmNames)
        names << n;
    for (const char *n : kCruiseNames)
        names << QString("cruise/") + n;
    return names;
}

void createItemIcons()
{
    for (const char *n : kChannelNames) {
        icon(QString("model/") + n);
        icon(QString("model/Ball_machine/") + n);
    }
    for (const char *n : kOtherNames)
        icon(n);
    for (const char *n : kSwatchNames)
        icon(n);
    // Locked only now, since the icon() calls above each take the same mutex.
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    // A picture that fails to load is still appended, as a null image, so the later ones keep
    // their indexes.
    if (s.cellImages.isEmpty())
        for (const char *n : kCellNames)
            s.cellImages.append(QImage(imagePath(n)));
    if (s.alarmImages.isEmpty())
        for (const char *n : kAlarmNames)
            s.alarmImages.append(QImage(imagePath(n)));
}

QString channelStateIconName(int code, int ptzDome)
{
    const char *name;
    switch (code) {
    case 0: name = "ch_offline"; break;
    case 1: name = "ch_online"; break;
    case 2: name = "ch_online+play"; break;
    case 3: name = "ch_offline+play"; break;
    case 4: name = "ch_alarm"; break;
    case 6: name = "ch_sleep"; break;
    case 7: name = "localRec_ch_online"; break;
    case 8: name = "localRec_ch_offline"; break;
    case 9: name = "ch_online+map"; break;
    case 10: name = "ch_offline+map"; break;
    default: name = "ch_alarm+play"; break;
    }
    // Code 6 with a nonzero ptzDome gives "model/Ball_machine/ch_sleep".
    return QString(ptzDome ? "model/Ball_machine/" : "model/") + name;
}

QIcon channelStateIcon(bool online, int ptzDome)
{
    return icon(channelStateIconName(online ? 1 : 0, ptzDome));
}

QIcon channelStateIconByCode(int code, int ptzDome)
{
    return icon(channelStateIconName(code, ptzDome));
}

// Nonzero means offline, the opposite sense to channelStateIcon()'s flag.
QIcon groupStateIcon(int offline)
{
    return icon(offline ? "model/grp_offline" : "model/grp_online");
}

QIcon speakerChannelIcon(int offline)
{
    return icon(offline ? "model/ch_speaker_offline" : "model/ch_speaker_online");
}

QIcon colorIndexIcon(int colorIndex)
{
    // The bound is the last index of kSwatchNames and must change with it.
    if (colorIndex < 0 || colorIndex > 6)
        return QIcon();
    return icon(kSwatchNames[colorIndex]);
}

QList<QImage> cellStatusImages()
{
    // Must come before the lock, which it takes itself.
    createItemIcons();
    QMutexLocker lock(&store().mutex);
    return store().cellImages;
}

QList<QImage> alarmStateImages()
{
    createItemIcons();
    QMutexLocker lock(&store().mutex);
    return store().alarmImages;
}

QString cruiseIconPath(int layoutIndex)
{
    // 18 is the last of the 19 entries in kCruiseNames.
    if (layoutIndex < 0 || layoutIndex > 18)
        return QString();
    return imagePath(QString("cruise/") + kCruiseNames[layoutIndex]);
}
