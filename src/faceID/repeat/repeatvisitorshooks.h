#pragma once
// What the repeat-visitor pages need of the program: toasts, the busy
// indicator, the shared device tree and the shared snapshot table. Start-up
// fills them; an unset hook does nothing (the table falls back to the
// library's own instance).

#include <functional>

#include <QJsonObject>
#include <QList>
#include <QVariant>

class DeviceIteminfo;
class QString;
class QWidget;
class ydTreeModel;
class YdRepeatVisitorsTableModel;
class YdRepeatPicGrid;

struct RepeatVisitorsHooks {
    std::function<void(const QString &text)> toast;
    std::function<void(QWidget *anchor, int seconds)> showBusy;
    std::function<void()> hideBusy;
    std::function<ydTreeModel *()> treeModel;
    std::function<YdRepeatVisitorsTableModel *()> tableModel;
    // The playback dialog over the shared snapshot table, playing `uuid`
    // (the first row when invalid); returns when it closes.
    std::function<void(DeviceIteminfo *device, const QVariant &uuid, QWidget *parent)> openPlayback;
    // The video backup of the snapshots, queued as backup tasks.
    std::function<void(const QList<QJsonObject> &records, DeviceIteminfo *device, QWidget *parent)> openVideoBackup;
    // The picture export of snapshot records (pictures included), or, with
    // ids, of snapshots the export fetches from the device itself.
    std::function<void(const QList<QJsonObject> &records, DeviceIteminfo *device, const QList<QVariant> &ids,
                       QWidget *parent)>
        openPictureExport;
    // The face item dialog of a snapshot (to add the visitor to the face
    // library); returns the dialog's result.
    std::function<int(DeviceIteminfo *device, const QJsonObject &snap, bool knownPerson, QWidget *parent)>
        openFaceItem;
    // The UI language setting (0x200000: Persian).
    std::function<int()> language;
    // The visitor and detail grids (the AI search pages' picture grid); unset:
    // grids that keep the records without pictures.
    std::function<YdRepeatPicGrid *(QWidget *parent)> makePicGrid;
    // The attribute filter popup and its choice: arrays of option indexes
    // under "Gender", "fAttrAge", "MouthMask", "GlassesType", "Expression".
    std::function<QWidget *(QWidget *parent)> makeAttributePopup;
    std::function<QJsonObject(QWidget *popup)> attributeChoice;

    static RepeatVisitorsHooks &get();
    static void showToast(const QString &text);
    static void busy(QWidget *anchor, int seconds);
    static void idle();
    static ydTreeModel *tree();
    static YdRepeatVisitorsTableModel *table();
};

// The repeat-visitor page as a tab of another page (the AI search page's
// third tab): a new page owned by `parent`.
QWidget *makeRepeatVisitorsPage(QWidget *parent);
