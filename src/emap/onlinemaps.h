#pragma once
// The online maps (the two providers' pages in a web view) are built into a
// module of their own, which the map pages open the first time they make an
// online view: a start that shows no online map does not load the web
// engine's libraries, a quarter of the dynamic loader's work at every start.
// The module lies beside the program. Without it the map pages come up with
// the picture maps alone.

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class QObject;
class QWidget;
class YdEMapsModel;
class YdEmap;
class YdEmapObject;
class alarm_modelitem;
class ydChannelData;
class ydTreeModel;

namespace yd::onlinemaps {

// One online map view: the editor of the map configuration page, or the
// read-only view of the monitoring and tracking pages. Its widget belongs to
// the parent it was made with.
class View {
public:
    virtual ~View();
    // The widget to put in the page's stack.
    virtual QWidget *widget() = 0;
    // YdEmap::OnlineMapFirst or OnlineMapSecond.
    virtual int kind() const = 0;
    virtual bool isEditable() const = 0;
    // The provider's page has loaded and taken the current map.
    virtual bool pageLoaded() const = 0;

    virtual YdEmap *currentEmap() const = 0;
    virtual QList<YdEmapObject *> objects() const = 0;
    virtual void setCurrentEmap(YdEmap *map) = 0;
    virtual void clearCurrentEmap() = 0;
    virtual void saveStateToDB() = 0;
    virtual void deleteEmapObject(YdEmapObject *object) = 0;
    // `change` is a YdEMapsModel::UPDATEOBJ.
    virtual void refreshEmapObject(YdEmapObject *object, int change) = 0;

    // Which hot spots show; applyHotSpotVisibility() puts it on the map.
    virtual void setCameraShown(bool shown) = 0;
    virtual void setDomeCameraShown(bool shown) = 0;
    virtual void applyHotSpotVisibility() = 0;
    virtual void locateChannel(quint64 channelID) = 0;
    virtual void AlarmAnimation(alarm_modelitem *alarm, quint64 chID) = 0;
    virtual void processClearAllAlarmReq() = 0;

    // A press on an object (its type and its channel, or for a map link
    // the linked map's ID), and a double click on a hot spot, for as long
    // as `receiver` lives.
    virtual void onObjectPressed(QObject *receiver, std::function<void(quint8 type, quint64 channelID)> call) = 0;
    virtual void onHotSpotDoubleClicked(QObject *receiver, std::function<void(ydChannelData *channel)> call) = 0;
};

// The live map of the create-map dialog on which the operator picks a
// centre and zoom; its page reaches `context` over the web channel.
class SearchView {
public:
    virtual ~SearchView();
    virtual QWidget *widget() = 0;
    // Runs `script` in the page; `done` hears its value (none when the view
    // goes first).
    virtual void runJavaScript(const QString &script, std::function<void(const QVariant &)> done = {}) = 0;
};

// What the module makes.
class Maps {
public:
    virtual ~Maps();
    virtual View *makeView(int kind, QWidget *parent, bool editable, YdEMapsModel *maps, ydTreeModel *tree) = 0;
    // Loads the first provider's page, `context` (a MapChannel) registered
    // as "context"; the widget belongs to `parent`, and the view to it.
    virtual SearchView *makeSearchView(QWidget *parent, QObject *context) = 0;
};

// The module's one exported function, which returns its Maps.
constexpr char kEntryName[] = "zezOnlineMaps";

// The online maps, the module opened on the first call; null when it cannot
// be opened, with why in `problem` (the log hears it once).
Maps *maps(QString *problem = nullptr);
// The page a map of `kind` is shown on (stored as the map's path).
QString pageUrl(int kind);

// The module's file: beside the program unless set (tests).
QString modulePath();
void setModulePath(const QString &path);
// Online maps built into this program instead of the module (tests that
// link them); null goes back to the module.
void setBuiltIn(Maps *maps);

} // namespace yd::onlinemaps
