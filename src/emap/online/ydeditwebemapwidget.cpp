/*
 * Shows one map of the maps model on a web page and carries the operator's marker changes back
 * into the model. Calls from the page arrive as MapChannel signals, are matched by ID against
 * m_objects, and results return as signals of the same channel. A change is stored in the model
 * first; a refused one leaves the live object as it was. The first map given to setCurrentEmap
 * loads the page, and the page's report back runs InitWebEmap, which sends centre and markers;
 * alarms wait until then. Drops finish later still, once the page has answered with coordinates.
 */
#include "ydeditwebemapwidget.h"

#include "alarm_modelitem.h"
#include "alarm_tablemodel.h"
#include "dialog_base.h"
#include "language_text.h"
#include "mapchannel.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "widget_dialogbase.h"
#include "widget_emap_dialogs.h"
#include "ydemap.h"
#include "ydemapsmodel.h"
#include "ydemaptreemodel.h"
#include "ydtreemodel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSettings>
#include <QVariantMap>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

// The pages live in a static library: their resources are registered by
// hand, as nothing else refers to them.
void YdEditWebEmapWidget::registerPages()
{
    // The function-local static makes the registration run once, on the first call, however many
    // views are made. Q_INIT_RESOURCE cannot be used inside a namespace, so this function has to
    // stay outside the unnamed one below.
    static const bool done = [] {
        Q_INIT_RESOURCE(onlinemap);
        return true;
    }();
    (void)done;
}

namespace {
// The program's object editor: the one the picture maps use, in its frame.
bool defaultObjectEditor(YdEmapObject *copy, QWidget *parent)
{
    auto *content = new Widget_emap_modify_object(copy, nullptr);
    Dialog_Base dialog(content, languageText(copy->Type == YdEmapObject::MapLink ? 1077 : 1076), parent);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.activateWindow();
    // Here -1 is the one result that means cancelled, whereas the confirm box below counts only 0
    // as a yes.
    if (dialog.exec() == -1)
        return false;
    // The answers are read while the dialog is still in scope, and the copy is written only after
    // a confirmation. These five fields are the ones modifyMarker takes over into the live object,
    // so a further editable field has to be added in both places.
    copy->Name = content->nameText();
    copy->ColorName = content->textColorName();
    copy->backGroundColor = content->backgroundColorName();
    copy->picType = qint8(content->picTypeIndex());
    copy->angle = content->angleValue();
    return true;
}

YdEditWebEmapWidget::ObjectEditor &objectEditor()
{
    // Returned by reference so that setObjectEditor can assign through it. The one static is
    // shared by all views of the process, and creating it on first use avoids any dependence on
    // static initialisation order.
    static YdEditWebEmapWidget::ObjectEditor editor = defaultObjectEditor;
    return editor;
}

bool defaultConfirm(const QString &question, QWidget *parent)
{
    auto *box = new Widget_ConfirmBox(question, nullptr, -1);
    // The question carries a marker's name (a channel name may come from a
    // device): it is shown as text, never read as markup.
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    Dialog_Base dialog(box, languageText(45), parent);
    dialog.activateWindow();
    // Any result but 0, closing the window included if it gives another value, counts as a no, so
    // a deletion needs an explicit yes.
    return dialog.exec() == 0;
}

YdEditWebEmapWidget::Confirm &confirmHook()
{
    static YdEditWebEmapWidget::Confirm confirm = defaultConfirm;
    return confirm;
}

// A page coordinate that is a place on the earth; anything else from the page
// is taken as no answer.
bool isPlace(double lng, double lat)
{
    return qIsFinite(lng) && qIsFinite(lat) && lng >= -180.0 && lng <= 180.0 && lat >= -90.0 && lat <= 90.0;
}
} // namespace

void YdEditWebEmapWidget::setObjectEditor(ObjectEditor editor)
{
    // An empty function brings the default back, so the hook can be called without a check for
    // emptiness.
    objectEditor() = editor ? std::move(editor) : defaultObjectEditor;
}
void YdEditWebEmapWidget::setConfirm(Confirm confirm) { confirmHook() = confirm ? std::move(confirm) : defaultConfirm; }

QString YdEditWebEmapWidget::pageUrl(int kind)
{
    return yd::onlinemaps::pageUrl(kind);
}

void YdEditWebEmapWidget::onObjectPressed(QObject *receiver, std::function<void(quint8, quint64)> call)
{
    // The receiver is the context of the connection: when it is destroyed the connection goes with
    // it, and `call` does not run on a dead page.
    connect(this, &YdEditWebEmapWidget::pressEmaoObjectReq, receiver, std::move(call));
}

void YdEditWebEmapWidget::onHotSpotDoubleClicked(QObject *receiver, std::function<void(ydChannelData *)> call)
{
    connect(this, &YdEditWebEmapWidget::hotSpotDbClicked, receiver, std::move(call));
}

// Nothing is loaded here. The channel, its context object and the connections are set up first, so
// that the page, loaded by the first setCurrentEmap, finds "context" registered and its first call
// is heard.
YdEditWebEmapWidget::YdEditWebEmapWidget(int kind, QWidget *parent, bool editable, YdEMapsModel *maps,
                                         ydTreeModel *tree)
    : QWebEngineView(parent), m_editable(editable), m_kind(kind), m_maps(maps), m_tree(tree)
{
    registerPages();
    setAcceptDrops(true);
    // The setting belongs to the profile, not to this view, so other pages that use the same
    // profile get the memory cache as well.
    page()->profile()->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    // The pages are program resources that load the provider's script from
    // its HTTPS host.
    page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    m_context = new MapChannel(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("context"), m_context);
    page()->setWebChannel(m_channel);

    connect(m_context, &MapChannel::ProcessEmapObjectPressRecv, this, &YdEditWebEmapWidget::ProcessEmapObjectPress);
    connect(m_context, &MapChannel::ProcessEmapObjectDBPressRecv, this,
            &YdEditWebEmapWidget::ProcessEmapObjectDBPress);
    connect(m_context, &MapChannel::removeMarkerRecv, this, &YdEditWebEmapWidget::removeMarker);
    connect(m_context, &MapChannel::modifyMarkerRecv, this, &YdEditWebEmapWidget::modifyMarker);
    connect(m_context, &MapChannel::onMarkerDragEndRecv, this, &YdEditWebEmapWidget::onMarkerDragEnd);
    connect(m_context, &MapChannel::LoadEmapRecv, this, [this] {
        // Cleared before InitWebEmap, which returns ahead of the waiting alarms while this flag is
        // set; in the other order they would stay unshown.
        m_awaitingPage = false;
        InitWebEmap();
    });
    connect(m_context, &MapChannel::ChangeEmapCenterAndScaleRecv, this, &YdEditWebEmapWidget::changeEmapInfo);
    if (alarm_tablemodel *alarms = alarm_tablemodel::instance())
        connect(alarms, &alarm_tablemodel::clearAllAlarmForEmap, this, &YdEditWebEmapWidget::processClearAllAlarmReq);
}

YdEditWebEmapWidget::~YdEditWebEmapWidget()
{
    // A drop still waiting for the page's coordinates ends here: the page
    // answers pending scripts while the view is torn down, with no value.
    const QList<YdEmapObject *> waiting = findChildren<YdEmapObject *>(QString(), Qt::FindDirectChildrenOnly);
    // The direct YdEmapObject children are the drops still waiting: handleDrop makes the view
    // their parent and storeDroppedObject takes it away again on success. They are dropped while
    // the model and tree pointers are still usable, as the channels' map marks may have to be
    // undone.
    for (YdEmapObject *object : waiting)
        forgetDroppedObject(object);
    // The channel lets go of the object while it is still alive; deleting it first would leave the
    // channel to deal with an object already being destroyed.
    m_channel->deregisterObject(m_context);
    delete m_context;
    m_context = nullptr;
    if (m_editable && m_savePending && m_currentEmap && m_maps)
        m_maps->modifyEmap(m_currentEmap);
}

void YdEditWebEmapWidget::toast(const QString &text) const
{
    if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(text, false, 0, false, 3000);
}

bool YdEditWebEmapWidget::markerVisible(const YdEmapObject *object) const
{
    // Map links ignore the camera filters. For the rest, picType 0 follows showCamera and any
    // other value follows showDomeCamera, so picType 1 with showDomeCamera off gives false.
    if (object->Type == YdEmapObject::MapLink)
        return true;
    return object->picType == 0 ? showCamera : showDomeCamera;
}

QJsonObject YdEditWebEmapWidget::markerRecord(const YdEmapObject *object) const
{
    // The record is a snapshot: a later change of the object or of the filters reaches the page
    // only through another signal. It carries the visibility of the moment, so a marker added
    // while its kind is hidden is sent with Visible false.
    QJsonObject o;
    o.insert(QStringLiteral("ID"), qint32(object->ID));
    o.insert(QStringLiteral("CoordinateX"), object->CoordinateX);
    o.insert(QStringLiteral("CoordinateY"), object->CoordinateY);
    o.insert(QStringLiteral("Type"), int(object->Type));
    o.insert(QStringLiteral("EmapID"), qint32(object->EmapID));
    o.insert(QStringLiteral("ChannelID"), qint32(object->ChannelID));
    o.insert(QStringLiteral("LinkMapID"), qint32(object->LinkMapID));
    o.insert(QStringLiteral("Name"), object->Name);
    o.insert(QStringLiteral("picType"), int(object->picType));
    o.insert(QStringLiteral("colorName"), object->ColorName);
    o.insert(QStringLiteral("bgColor"), object->backGroundColor);
    const SettingEntry &lang = Model_Settings::instance()->customizeLanguageCurrent;
    QSettings *s = Model_Settings::qsettings();
    // Read anew for each record, so a changed language shows in the next marker sent; without a
    // settings store the value is 1.
    o.insert(QStringLiteral("Language"), s ? s->value(lang.key, lang.defaultValue).toInt() : 1);
    o.insert(QStringLiteral("Editable"), m_editable);
    o.insert(QStringLiteral("Visible"), markerVisible(object));
    return o;
}

void YdEditWebEmapWidget::setCurrentEmap(YdEmap *map)
{
    if (map == m_currentEmap)
        return;
    // Taken before m_currentEmap is replaced, as it decides below between refilling the page and
    // loading it. After clearCurrentEmap or the map's destruction it is false, and the page is
    // loaded again.
    const bool loaded = m_currentEmap != nullptr;
    if (m_currentEmap) {
        if (m_maps)
            m_maps->modifyEmap(m_currentEmap);
        disconnect(m_currentEmap, &QObject::destroyed, this, &YdEditWebEmapWidget::YdEmapDeletedSlot);
    }
    m_currentEmap = map;
    // Alarms still waiting were gathered for the map being left. If the page is still loading, the
    // flag stays set and new alarms go on waiting until the page reports in.
    m_pendingAlarms.clear();
    if (!map)
        return;
    connect(map, &QObject::destroyed, this, &YdEditWebEmapWidget::YdEmapDeletedSlot, Qt::UniqueConnection);
    if (loaded) {
        // The page is already there or on its way, so only its contents are replaced. If it is
        // still loading, its own report runs InitWebEmap once more for the map that is current by
        // then.
        InitWebEmap();
    } else {
        // This says that a load was requested, not that it finished; m_awaitingPage tells the
        // latter. Both are set before load(), so an alarm arriving from here on is kept.
        m_pageLoaded = true;
        m_awaitingPage = true;
        load(QUrl(pageUrl(m_kind)));
    }
}

void YdEditWebEmapWidget::clearCurrentEmap()
{
    // Unlike a change of map, this writes nothing to the model and sends nothing to the page. The
    // disconnect keeps the map's later destruction from reaching this view.
    if (m_currentEmap)
        disconnect(m_currentEmap, &QObject::destroyed, this, &YdEditWebEmapWidget::YdEmapDeletedSlot);
    m_currentEmap = nullptr;
    m_selected = nullptr;
    m_objects.clear();
    m_pendingAlarms.clear();
}

void YdEditWebEmapWidget::YdEmapDeletedSlot(QObject *object)
{
    // When destroyed is emitted the YdEmap part of the object is already gone, so the pointer is
    // only compared, never read, and no save is attempted.
    if (object == m_currentEmap) {
        m_currentEmap = nullptr;
        m_selected = nullptr;
        m_objects.clear();
        m_pendingAlarms.clear();
    }
}

void YdEditWebEmapWidget::saveStateToDB()
{
    if (m_savePending && m_currentEmap && m_maps)
        m_maps->modifyEmap(m_currentEmap);
    m_savePending = false;
}

void YdEditWebEmapWidget::InitWebEmap()
{
    if (!m_currentEmap)
        return;
    // The list and the selection are emptied before the refill; the objects themselves are not
    // deleted here. Without it a second run would list each object twice.
    m_objects.clear();
    m_selected = nullptr;
    emit m_context->removeAllMarkSig();
    page()->runJavaScript(MapChannel::centerAndScaleScript(m_currentEmap->CoordinateX, m_currentEmap->CoordinateY,
                                                           m_currentEmap->ZoomRate));
    if (!m_maps)
        return;
    for (YdEmapObject *o : m_maps->objectsOfEmap(m_currentEmap->ID)) {
        m_objects.append(o);
        emit m_context->markerDropSig(markerRecord(o));
    }
    // Once the page has its markers, what alarmed while it loaded shows.
    if (m_awaitingPage)
        return;
    // The waiting alarms are moved out of the member before any signal goes out, so none is shown
    // again by a later run. An entry 12 -> 3 becomes alarm kind 3 on the first marker of channel
    // 12; a channel without a marker is passed over.
    const QMap<quint64, int> pending = m_pendingAlarms;
    m_pendingAlarms.clear();
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        showAlarm(it.key(), it.value());
}

void YdEditWebEmapWidget::changeEmapInfo(QVariant v)
{
    if (!m_currentEmap)
        return;
    // A value that is no map turns into an empty one, and a missing key leaves its ok flag false.
    // So {x: 120.5, y: 30.2} without a scale is refused as a whole instead of being taken as zoom
    // 0.
    const QVariantMap m = v.toMap();
    bool okX = false, okY = false, okZ = false;
    const double x = m.value(QStringLiteral("x")).toDouble(&okX);
    const double y = m.value(QStringLiteral("y")).toDouble(&okY);
    const double z = m.value(QStringLiteral("scale")).toDouble(&okZ);
    if (!okX || !okY || !okZ || !isPlace(x, y) || !qIsFinite(z) || z < 0 || z > 30)
        return;
    m_currentEmap->setView(x, y, z);
}

YdEmapObject *YdEditWebEmapWidget::findObject(int ID) const
{
    for (YdEmapObject *o : m_objects)
        if (o->ID == ID)
            return o;
    return nullptr;
}

YdEmapObject *YdEditWebEmapWidget::actedObject(int ID) const
{
    // The marker last pressed takes precedence; ID matters only while nothing is selected.
    return m_selected ? m_selected : findObject(ID);
}

void YdEditWebEmapWidget::ProcessEmapObjectPress(int ID)
{
    YdEmapObject *o = findObject(ID);
    if (!o)
        return;
    // Selected before the signal: a receiver may switch the map, which resets the selection, and
    // setting it afterwards would bring back an object of the map just left.
    m_selected = o;
    if (o->Type != YdEmapObject::MapLink)
        emit pressEmaoObjectReq(o->Type, o->ChannelID);
}

void YdEditWebEmapWidget::ProcessEmapObjectDBPress(int ID)
{
    YdEmapObject *o = findObject(ID);
    if (!o)
        return;
    m_selected = o;
    // For a map link the second argument carries the ID of the linked map, not of a channel.
    if (o->Type == YdEmapObject::MapLink)
        emit pressEmaoObjectReq(1, quint64(o->LinkMapID));
    else if (!m_editable)
        emit hotSpotDbClicked(m_tree ? m_tree->findChannelById(o->ChannelID, 3) : nullptr);
}

void YdEditWebEmapWidget::modifyMarker(int ID)
{
    YdEmapObject *o = actedObject(ID);
    if (!o || !m_currentEmap || !m_maps || !objectEditor())
        return;
    YdEmapObject copy;
    copy.assign(*o);
    // The editor may run a nested event loop, during which the map can change or the object be
    // deleted. That is why `o` is looked up by pointer in m_objects afterwards, before anything is
    // read through it.
    if (!objectEditor()(&copy, this))
        return;
    // The object may have gone while the editor was open.
    if (!m_currentEmap || !m_objects.contains(o) || o->EmapID != m_currentEmap->ID)
        return;
    if (!m_maps->modifyEmapObject(&copy))
        return;
    // The listeners get the address of a local object, valid only for the duration of the signal.
    emit m_maps->updateEmapobjSig(m_currentEmap, &copy, YdEMapsModel::ObjectModified);
    o->Name = copy.Name;
    o->ColorName = copy.ColorName;
    o->backGroundColor = copy.backGroundColor;
    o->picType = copy.picType;
    o->angle = copy.angle;
    emit m_context->modifyMarkerSig(markerRecord(o));
}

void YdEditWebEmapWidget::onMarkerDragEnd(double lng, double lat, quint64 id)
{
    if (!isPlace(lng, lat) || !m_currentEmap || !m_maps || !m_editable)
        return;
    // The ID is cut to int for the search, so 4294967301 would look for 5; the comparison with the
    // full id just below turns such a match away.
    YdEmapObject *o = m_selected && quint64(m_selected->ID) == id ? m_selected : findObject(int(id));
    // Only an object of the map on screen moves; an id the page made up
    // finds nothing.
    if (!o || quint64(o->ID) != id || o->EmapID != m_currentEmap->ID)
        return;
    // The move is tried on a copy, so the live object still holds the old position if the model
    // refuses and the marker has to be put back.
    YdEmapObject copy;
    copy.assign(*o);
    copy.CoordinateX = lng;
    copy.CoordinateY = lat;
    if (!m_maps->modifyEmapObject(&copy)) {
        // Not stored: the page shows the marker where it is stored, not
        // where it was dropped.
        emit m_context->removeMarkerSig(int(o->ID));
        emit m_context->markerDropSig(markerRecord(o));
        return;
    }
    emit m_maps->updateEmapobjSig(m_currentEmap, &copy, YdEMapsModel::ObjectModified);
    // The page needs no signal here, as it has already moved the marker itself.
    o->CoordinateX = lng;
    o->CoordinateY = lat;
}

void YdEditWebEmapWidget::removeMarker(QString name, int ID)
{
    YdEmapObject *o = actedObject(ID);
    if (!o)
        return;
    const QString question = languageText(o->Type == YdEmapObject::MapLink ? 1079 : 1078)
                             + QStringLiteral("[%1]").arg(name);
    // The answer may come after a nested event loop, so the object is checked again by pointer
    // before it is used.
    if (!confirmHook()(question, this))
        return;
    // The object may have gone while the question was open.
    if (!m_objects.contains(o))
        return;
    deleteEmapObject(o);
}

void YdEditWebEmapWidget::deleteEmapObject(YdEmapObject *object)
{
    if (!object || !m_currentEmap || !m_maps || object->EmapID != m_currentEmap->ID)
        return;
    if (!m_maps->deleteEmapObject(object))
        return;
    // The object leaves this view before the others are told, so that a
    // host following the model does not remove its marker a second time.
    const int id = int(object->ID);
    m_objects.removeAll(object);
    if (m_selected == object)
        m_selected = nullptr;
    // The object must outlive this signal, as the listeners receive it; hence the delete comes
    // last.
    emit m_maps->updateEmapobjSig(m_currentEmap, object, YdEMapsModel::ObjectDeleted);
    emit m_context->removeMarkerSig(id);
    delete object;
}

void YdEditWebEmapWidget::AlarmAnimation(alarm_modelitem *alarm, quint64 chID)
{
    if (!m_currentEmap || !alarm)
        return;
    // Only state 1 counts as a running alarm: state 1 with kind 4 gives 4, any other state gives
    // -1, which takes the alarm off the marker.
    const int kind = alarm->state == 1 ? alarm->kind : -1;
    if (m_awaitingPage) {
        // Markers sent before the page has its map are not kept: the alarm
        // waits for them, an ended one takes back what waited.
        if (kind >= 0)
            m_pendingAlarms.insert(chID, kind);
        else
            m_pendingAlarms.remove(chID);
        return;
    }
    showAlarm(chID, kind);
}

void YdEditWebEmapWidget::showAlarm(quint64 chID, int kind)
{
    // The search stops at the first match, so a channel with several markers shows its alarm on
    // one of them.
    for (YdEmapObject *o : m_objects) {
        if (o->ChannelID == chID) {
            emit m_context->sendAlarmSig(kind, int(o->ID));
            return;
        }
    }
}

void YdEditWebEmapWidget::processClearAllAlarmReq()
{
    // Waiting alarms go as well, or they would appear after the clearing, once the page has
    // loaded.
    m_pendingAlarms.clear();
    if (m_currentEmap)
        emit m_context->clearAllAlarmSig();
}

void YdEditWebEmapWidget::applyHotSpotVisibility()
{
    if (!m_currentEmap)
        return;
    // Sent for shown and hidden markers alike, so that switching a filter back on restores them.
    // The filter setters only store their flag; this call makes it take effect.
    for (YdEmapObject *o : m_objects)
        emit m_context->setVisibleSig(int(o->ID), markerVisible(o));
}

void YdEditWebEmapWidget::locateChannel(quint64 channelID)
{
    if (!m_currentEmap)
        return;
    // The old highlight goes first, even if the new channel has no marker. With marker 7
    // highlighted and the channel sought on marker 9, the page gets (-1, 7) and then (-2, 9).
    emit m_context->sendAlarmSig(-1, m_highlighted);
    m_highlighted = -1;
    for (YdEmapObject *o : m_objects) {
        if (o->ChannelID == channelID) {
            m_highlighted = int(o->ID);
            emit m_context->sendAlarmSig(-2, m_highlighted);
            return;
        }
    }
}

void YdEditWebEmapWidget::refreshEmapObject(YdEmapObject *object, int change)
{
    if (!m_currentEmap || !object)
        return;
    switch (change) {
    case 0:
        // The object is neither checked against the current map nor searched for in the list, so
        // the caller must pass a new object of this map.
        emit m_context->markerDropSig(markerRecord(object));
        m_objects.append(object);
        break;
    case 1:
        // Matched by ID, as the caller may hold another instance than the one listed here.
        // Removing and dropping the marker again also carries over a new position; an unknown ID
        // changes nothing.
        if (YdEmapObject *o = findObject(int(object->ID))) {
            emit m_context->removeMarkerSig(int(o->ID));
            emit m_context->markerDropSig(markerRecord(object));
            if (o != object)
                o->assign(*object);
        }
        break;
    case 2:
        if (object->EmapID == m_currentEmap->ID) {
            // The list is searched by pointer, the page by ID. The object is only forgotten, not
            // deleted, and the selection is cleared so that it does not outlive it.
            m_objects.removeAll(object);
            if (m_selected == object)
                m_selected = nullptr;
            emit m_context->removeMarkerSig(int(object->ID));
        }
        break;
    default:
        break;
    }
}

void YdEditWebEmapWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // The source is null for a drag from another program, so such drags are turned away here as
    // well.
    if (qobject_cast<YdEmapTreeView *>(event->source())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void YdEditWebEmapWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (qobject_cast<YdEmapTreeView *>(event->source()) && rect().contains(event->pos())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void YdEditWebEmapWidget::dropEvent(QDropEvent *event)
{
    if (handleDrop(event->mimeData(), event->source(), event->pos())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// True means that the drop was taken, not that it is stored: the page has yet to give the
// coordinates, and storeDroppedObject may still discard the object.
bool YdEditWebEmapWidget::handleDrop(const QMimeData *mime, QObject *source, const QPoint &pos)
{
    auto *treeView = qobject_cast<YdEmapTreeView *>(source);
    if (!treeView || !mime)
        return false;
    if (!treeView->currentIndex().isValid() || !m_currentEmap || !m_maps) {
        toast(languageText(1074));
        return false;
    }
    if (!rect().contains(pos))
        return false;
    qint64 id = 0;
    ydChannelData *channel = nullptr;
    // The record has no owner until setParent below, so each refusal in between has to delete it.
    auto *record = new YdEmapObject;
    if (YdEmapTreeView::droppedId(mime, source, YdEmapTreeView::kMapFormat, &id)) {
        YdEmap *linked = m_maps->emaps().value(id);
        if (!linked || linked == m_currentEmap || linked->ID == m_currentEmap->ID) {
            delete record;
            return false;
        }
        if (m_maps->hasLink(linked->ID, m_currentEmap->ID)) {
            toast(languageText(2334).replace(QLatin1String("%1"), linked->Name));
            delete record;
            return false;
        }
        record->Type = YdEmapObject::MapLink;
        record->ChannelID = 0;
        record->LinkMapID = linked->ID;
        record->Name = linked->Name;
    } else if (YdEmapTreeView::droppedId(mime, source, YdEmapTreeView::kChannelFormat, &id)) {
        channel = m_tree ? m_tree->findChannelById(quint64(id), 3) : nullptr;
        if (!channel) {
            delete record;
            return false;
        }
        // The channel is marked as placed before anything is stored; forgetDroppedObject takes the
        // mark back if the drop comes to nothing.
        channel->mapMark = 1;
        m_tree->refreshChannel(channel);
        record->Type = YdEmapObject::HotSpot;
        record->ChannelID = channel->id();
        record->LinkMapID = 0;
        record->Name = channel->name();
        record->picType = channel->row.Reserve2 == 1 ? 1 : 0;
    } else {
        delete record;
        return false;
    }
    // Remembers the map the drop was made on; storeDroppedObject compares it with the map shown
    // when the answer arrives.
    record->EmapID = m_currentEmap->ID;
    record->ColorName = QStringLiteral("black");
    record->backGroundColor = QStringLiteral("white");
    // The page answers later; the object waits for it with this view.
    record->setParent(this);
    QPointer<YdEmapObject> waiting(record);
    // A drop at (120, 80) asks for getLngLat({x:120, y:80}). The callback touches `this` only
    // while the record lives, and as the record is a child of the view until stored, a live record
    // means a live view.
    page()->runJavaScript(QStringLiteral("getLngLat({x:%1, y:%2})").arg(pos.x()).arg(pos.y()),
                          [this, waiting](const QVariant &answer) {
                              if (waiting)
                                  storeDroppedObject(waiting.data(), answer);
                          });
    return true;
}

void YdEditWebEmapWidget::forgetDroppedObject(YdEmapObject *object)
{
    // Not stored: the channel is not on a map after all.
    const quint64 channelId = object->Type == YdEmapObject::HotSpot ? object->ChannelID : 0;
    ydChannelData *channel = channelId && m_tree ? m_tree->findChannelById(channelId, 3) : nullptr;
    // The mark stays if another marker still has the channel on a map. Map links use channel ID 0
    // above and skip the lookup.
    if (channel && m_maps && !m_maps->isChannelOnEmap(channelId)) {
        channel->mapMark = 0;
        m_tree->refreshChannel(channel);
    }
    delete object;
}

void YdEditWebEmapWidget::storeDroppedObject(YdEmapObject *object, const QVariant &answer)
{
    // A missing answer gives an empty map, so both ok flags stay false and the drop is discarded.
    const QVariantMap m = answer.toMap();
    bool okX = false, okY = false;
    const double x = m.value(QStringLiteral("x")).toDouble(&okX);
    const double y = m.value(QStringLiteral("y")).toDouble(&okY);
    // No place from the page (a script error, the page reloading) stores
    // nothing: an object at 0,0 would be a stray marker on every start.
    if (!okX || !okY || !isPlace(x, y)) {
        forgetDroppedObject(object);
        toast(languageText(691));
        return;
    }
    object->CoordinateX = x;
    object->CoordinateY = y;
    // The map may have changed while the page was answering.
    if (!m_currentEmap || object->EmapID != m_currentEmap->ID || !m_maps->addEmapObject(object)) {
        forgetDroppedObject(object);
        return;
    }
    // Once stored, the object must no longer be a child of the view, or the destructor would take
    // it for a waiting drop and delete it.
    object->setParent(nullptr);
    emit m_maps->updateEmapobjSig(m_currentEmap, object, YdEMapsModel::ObjectAdded);
    emit m_context->markerDropSig(markerRecord(object));
    m_objects.append(object);
}
