#include "previewfacelist.h"

#include "date_text.h"
#include "device_login_mode.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "facelisthooks.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "lpinfo.h"
#include "model_msghelper.h"
#include "previewfacelistitem.h"
#include "widget_playback_fisheye.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "ydmodifylpinfowidget.h"
#include "ydpopupdialog.h"
#include "ydtreemodel.h"
#include "ydwidgetaction.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QJsonArray>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

constexpr int kPortMedia = 2; // reached only through the SDK session
constexpr int kPlateTimeoutSeconds = 20;

QPointer<Dialog_Base> &sharedEventVideoDialog()
{
    static QPointer<Dialog_Base> dialog;
    return dialog;
}

void toast(int text, bool success)
{
    if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(languageText(text), success, 0, false, 3000);
}

qint64 listJsonInt64(const QJsonValue &v)
{
    if (v.isString())
        return v.toString().toLongLong();
    return qint64(v.toDouble());
}

} // namespace

PreViewFaceList::PreViewFaceList(QWidget *parent, FaceOperateObj *hub) : QListWidget(parent), m_hub(hub)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_vbar = verticalScrollBar();

    auto makeAction = [this](int text) {
        auto *a = new YdWidgetAction(this);
        a->setText(languageText(text));
        a->setItemSize(QSize(240, 40));
        a->hideIcon();
        return a;
    };
    m_modify = makeAction(919);
    m_add = makeAction(720);
    m_details = makeAction(920);
    m_video = makeAction(2173);
    connect(m_modify, &QAction::triggered, this, &PreViewFaceList::slotModifyInfo);
    connect(m_details, &QAction::triggered, this, &PreViewFaceList::slotShowInfo);
    connect(m_add, &QAction::triggered, this, &PreViewFaceList::slotAdd);
    connect(m_video, &QAction::triggered, this, &PreViewFaceList::openEventVideo);
    if (ydTreeModel *tree = ydTreeModel::instance())
        connect(tree, &ydTreeModel::removeFaceList, this, &PreViewFaceList::removeFaceListByDev);
    if (m_hub) {
        connect(m_hub, &FaceOperateObj::previewFaceAlarm, this, &PreViewFaceList::receiveAlarm);
        connect(this, &PreViewFaceList::mouseMoveinList, m_hub, &FaceOperateObj::PauseFaceTimer);
        connect(this, &PreViewFaceList::mouseMoveoutList, m_hub, &FaceOperateObj::RestartFaceTimer);
    }
    setContentsMargins(8, 0, 8, 0);
    setSpacing(8);
}

void PreViewFaceList::dropPendingPlayer()
{
    Widget_Playback_Fisheye *player = m_pendingPlayer;
    m_pendingPlayer = nullptr;
    if (!player)
        return;
    // Its search stops now; the player goes once the event loop is back.
    player->StopWaitForDialg();
    player->deleteLater();
}

PreViewFaceList::~PreViewFaceList()
{
    if (Dialog_Base *d = sharedEventVideoDialog()) {
        d->close();
        delete d;
    }
}

FaceOperateObj *PreViewFaceList::hub() const { return m_hub.data(); }
PreViewFaceListItem *PreViewFaceList::currentCard() const { return m_currentCard.data(); }
ydPopMenuWidget *PreViewFaceList::menu() const { return m_menu.data(); }

Dialog_Base *PreViewFaceList::eventVideoDialog() { return sharedEventVideoDialog(); }

PreViewFaceListItem *PreViewFaceList::cardAt(int row) const
{
    QListWidgetItem *it = item(row);
    return it ? qobject_cast<PreViewFaceListItem *>(itemWidget(it)) : nullptr;
}

void PreViewFaceList::removeRow(int row)
{
    QPointer<QWidget> card = item(row) ? itemWidget(item(row)) : nullptr;
    delete takeItem(row);
    delete card.data();
}

QList<YdWidgetAction *> PreViewFaceList::menuActions() const { return m_menuActions; }

DeviceIteminfo *PreViewFaceList::currentDevice() const { return m_currentCard ? m_currentCard->device() : nullptr; }

void PreViewFaceList::receiveAlarm(const LiveFaceAlarm &obj)
{
    if (obj.value(QLatin1String("alarmType")).toString() == QLatin1String("FaceInfo") &&
        !obj.contains(QLatin1String("GrpId")) && !obj.contains(QLatin1String("Id")))
        return;
    bool picture = false;
    for (const char *key : {"Image2", "ObjectImage", "Background", "PlateImg"})
        picture = picture || obj.contains(QLatin1String(key));
    if (!picture || !obj.contains(QLatin1String("devId")))
        return;
    if (DeviceLoginMode == 1)
        return;
    YdEquipmentModel *model = YdEquipmentModel::instance();
    const quint64 devId = obj.value(QStringLiteral("devId")).toString().toULongLong(nullptr, 10);
    if (!model || !model->findDevice(devId))
        return;
    insertCard(new PreViewFaceListItem(obj, this));
}

void PreViewFaceList::updateScrollBarWidth()
{
    if (m_scrollBarWidth == 0 && m_vbar->isVisible())
        m_scrollBarWidth = m_vbar->width();
}

void PreViewFaceList::fitCardWidth(PreViewFaceListItem *card)
{
    card->setFixedWidth(qMax(0, width() - m_scrollBarWidth - 16));
}

void PreViewFaceList::insertCard(PreViewFaceListItem *card)
{
    const int rows = count();
    const int oldValue = m_vbar->value();
    if (rows >= kMaxCards) {
        int victim = rows - 1;
        if (m_currentCard && cardAt(victim) == m_currentCard.data())
            victim = rows - 2;
        removeRow(victim);
    }
    auto *it = new QListWidgetItem;
    it->setSizeHint(card->size());
    insertItem(0, it);
    setItemWidget(it, card);
    if (oldValue != 0 && oldValue != m_vbar->maximum())
        m_vbar->setValue(oldValue + 1);
    updateScrollBarWidth();
    fitCardWidth(card);
}

void PreViewFaceList::resizeEvent(QResizeEvent *event)
{
    updateScrollBarWidth();
    for (int r = 0; r < count(); ++r)
        if (PreViewFaceListItem *card = cardAt(r))
            fitCardWidth(card);
    QListWidget::resizeEvent(event);
}

void PreViewFaceList::mousePressEvent(QMouseEvent *event)
{
    QListWidget::mousePressEvent(event);
    QListWidgetItem *it = itemAt(event->pos());
    if (event->button() == Qt::RightButton && m_currentCard) {
        m_pressHeld = true;
        emit mouseMoveinList();
    }
    if (!it)
        return;
    // A device whose plate request is still out keeps its connection: its
    // answer tells the operator whether the plate was saved.
    if (DeviceIteminfo *old = currentDevice())
        if (!m_plateWaits.value(old))
            disconnect(old, &DeviceIteminfo::addPlatePicRes, this, &PreViewFaceList::analysisDataInfo);
    m_currentCard = qobject_cast<PreViewFaceListItem *>(itemWidget(it));
    if (DeviceIteminfo *dev = currentDevice())
        connect(dev, &DeviceIteminfo::addPlatePicRes, this, &PreViewFaceList::analysisDataInfo, Qt::UniqueConnection);
    // The actions read the alarm of the card they are offered for: taken
    // with the card on every press, never left from an earlier card.
    m_currentAlarm = m_currentCard ? m_currentCard->alarm() : LiveFaceAlarm();
}

void PreViewFaceList::contextMenuEvent(QContextMenuEvent *event)
{
    QListWidget::contextMenuEvent(event);
    const bool held = m_pressHeld;
    m_pressHeld = false;
    // A right click beside the cards is no click on the current one.
    const bool besideTheCards = event->reason() == QContextMenuEvent::Mouse && !itemAt(event->pos());
    if (!m_currentCard || m_currentAlarm.isEmpty() || besideTheCards) {
        // No menu will hide to resume the feed the press held back (a right
        // press beside the cards after only left presses on them).
        if (held)
            emit mouseMoveoutList();
        return;
    }
    auto *menu = new ydPopMenuWidget(this);
    m_menu = menu;
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        if (!menu->activeAction())
            emit mouseMoveoutList();
    });
    m_menuActions.clear();
    DeviceIteminfo *dev = currentDevice();
    switch (m_currentCard->kind()) {
    case UnmatchedFaceCard: m_menuActions << m_add; break;
    case MatchedFaceCard:
        if (listJsonInt64(m_currentAlarm.value(QStringLiteral("Id"))) != 0)
            m_menuActions << m_modify;
        break;
    case PlateCard:
        if (!m_currentAlarm.value(QStringLiteral("Id")).toVariant().toString().isEmpty() && dev &&
            dev->m_portType != kPortMedia) {
            const qint64 group = listJsonInt64(m_currentAlarm.value(QStringLiteral("GrpId")));
            m_menuActions << ((group == -1 || group == 3) ? m_add : m_modify);
        }
        break;
    default: break;
    }
    m_menuActions << m_details << m_video;
    for (YdWidgetAction *a : m_menuActions)
        menu->addAction(a);
    menu->exec(event->globalPos());
    menu->deleteLater();
    // The list answered the request: no parent shows a menu of its own.
    event->accept();
}

void PreViewFaceList::slotAdd()
{
    DeviceIteminfo *dev = currentDevice();
    if (!dev) {
        emit mouseMoveoutList();
        return;
    }
    const bool plate = m_currentCard->kind() == PlateCard;
    bool hasGroup = false;
    if (plate) {
        hasGroup = dev->m_plateGroups.isEmpty();
        for (auto it = dev->m_plateGroups.constBegin(); !hasGroup && it != dev->m_plateGroups.constEnd(); ++it)
            hasGroup = it.key() != 3;
    } else {
        hasGroup = dev->m_faceGroups.isEmpty();
        for (auto it = dev->m_faceGroups.constBegin(); !hasGroup && it != dev->m_faceGroups.constEnd(); ++it)
            hasGroup = it.value().value(QStringLiteral("Name")).toString() != QLatin1String("Stranger") &&
                       it.key() != 4;
    }
    if (!hasGroup) {
        toast(2238, false);
        emit mouseMoveoutList();
        return;
    }
    const FaceListHooks &hooks = FaceListHooks::get();
    qint64 group = -1;
    // The person dialog reads the snapshot's text.
    const QJsonObject alarm = m_currentAlarm.toJson();
    if (hooks.chooseGroup && hooks.chooseGroup(dev, plate, this, &group)) {
        if (!plate) {
            if (hooks.editPerson && hooks.editPerson(1, dev, alarm, group, this))
                toast(923, true);
        } else {
            LPInfo record;
            record.Id = alarm.value(QStringLiteral("SnapId")).toVariant().toString();
            if (editPlate(&record, dev, true, group))
                sendPlateRequest(record, group, true);
        }
    }
    emit mouseMoveoutList();
}

void PreViewFaceList::slotModifyInfo()
{
    DeviceIteminfo *dev = currentDevice();
    const FaceListHooks &hooks = FaceListHooks::get();
    const LiveFaceAlarm &a = m_currentAlarm;
    if (m_currentCard && m_currentCard->kind() != PlateCard) {
        if (hooks.editPerson &&
            hooks.editPerson(0, dev, a.toJson(), listJsonInt64(a.value(QStringLiteral("GrpId"))), this))
            toast(922, true);
    } else if (m_currentCard && dev) {
        LPInfo r;
        r.Id = a.value(QStringLiteral("Id")).toVariant().toString();
        r.PlateColor = a.value(QStringLiteral("PlateColor")).toInt();
        r.CarBrand = a.value(QStringLiteral("CarBrand")).toString();
        r.CarType = a.value(QStringLiteral("CarType")).toString();
        r.Owner = a.value(QStringLiteral("Owner")).toString();
        r.Sex = a.value(QStringLiteral("Sex")).toInt();
        r.IdCode = a.value(QStringLiteral("IdCode")).toString();
        r.Phone = a.value(QStringLiteral("Phone")).toString();
        r.Domicile = a.value(QStringLiteral("Domicile")).toString();
        r.Job = a.value(QStringLiteral("Job")).toString();
        r.Remark = a.value(QStringLiteral("Remark")).toString();
        // The one channel alarm array of the record: "Enablechannelarray"
        // supersedes the alarm's "EnableChnAlarm".
        r.EnableChnAlarm = a.value(QStringLiteral("Enablechannelarray")).toArray();
        r.VoicePromptsChn = a.value(QStringLiteral("VoicePromptsChn")).toArray();
        r.VoicePromptsSel = a.value(QStringLiteral("VoicePromptsSel")).toArray();
        r.VoicePromptsTm = a.value(QStringLiteral("VoicePromptsTm")).toArray();
        const qint64 group = listJsonInt64(a.value(QStringLiteral("GrpId")));
        if (editPlate(&r, dev, false, group))
            sendPlateRequest(r, group, false);
    }
    emit mouseMoveoutList();
}

bool PreViewFaceList::editPlate(LPInfo *record, DeviceIteminfo *dev, bool addMode, qint64 groupId)
{
    const FaceListHooks &hooks = FaceListHooks::get();
    if (hooks.editPlate)
        return hooks.editPlate(record, dev, addMode, groupId, this);
    auto *form = new ydModifyLPInfoWidget(record, dev, 1, addMode);
    form->setGroupId(groupId);
    Dialog_Base frame(form, languageText(2608), this);
    frame.raise();
    frame.activateWindow();
    return frame.exec() == 1;
}

void PreViewFaceList::slotShowInfo()
{
    if (m_currentCard) {
        const int kind = m_currentCard->kind();
        const int mode = kind == UnmatchedFaceCard || kind == MatchedFaceCard ? 2 : 3;
        const FaceListHooks &hooks = FaceListHooks::get();
        if (hooks.showRecord)
            hooks.showRecord(mode, kind == MatchedFaceCard, currentDevice(), m_currentAlarm.toJson(), this);
    }
    emit mouseMoveoutList();
}

QJsonObject PreViewFaceList::plateRequestBody(const LPInfo &r, qint64 groupId)
{
    QJsonObject o;
    o[QStringLiteral("Id")] = r.Id;
    o[QStringLiteral("GrpId")] = double(groupId);
    o[QStringLiteral("PlateColor")] = r.PlateColor;
    o[QStringLiteral("CarBrand")] = r.CarBrand;
    o[QStringLiteral("CarType")] = r.CarType;
    o[QStringLiteral("Owner")] = r.Owner;
    o[QStringLiteral("Sex")] = r.Sex;
    o[QStringLiteral("IdCode")] = r.IdCode;
    o[QStringLiteral("Phone")] = r.Phone;
    o[QStringLiteral("Domicile")] = r.Domicile;
    o[QStringLiteral("Job")] = r.Job;
    o[QStringLiteral("Remark")] = r.Remark;
    o[QStringLiteral("EnableChnAlarm")] = r.EnableChnAlarm;
    o[QStringLiteral("Enablechannelarray")] = r.EnableChnAlarm;
    o[QStringLiteral("VoicePromptsChn")] = r.VoicePromptsChn;
    o[QStringLiteral("VoicePromptsSel")] = r.VoicePromptsSel;
    o[QStringLiteral("VoicePromptsTm")] = r.VoicePromptsTm;
    return QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("PlateInfo"), QJsonArray{o}}}}};
}

void PreViewFaceList::sendPlateRequest(const LPInfo &record, qint64 groupId, bool add)
{
    const QJsonObject body = plateRequestBody(record, groupId);
    // The body names the plate's owner, phone and ID code: only the step
    // reaches the log.
    qDebug() << (add ? "AddLPInfo" : "modify LPinfo json:") << "group" << groupId;
    DeviceIteminfo *dev = currentDevice();
    if (!dev || !dev->m_httpObj)
        return;
    const bool sent =
        add ? dev->m_httpObj->postJson(QStringLiteral("/API/AI/Plates/Add"), body, kPlateAddIndex,
                                       kPlateTimeoutSeconds, -1)
            : dev->m_httpObj->postJson(QStringLiteral("/API/AI/Plates/Modify"), body, kPlateModifyIndex,
                                       kPlateTimeoutSeconds, -1);
    if (sent) {
        ++m_plateWaits[dev];
        connect(dev, &DeviceIteminfo::addPlatePicRes, this, &PreViewFaceList::analysisDataInfo, Qt::UniqueConnection);
    }
}

void PreViewFaceList::analysisDataInfo(int index, QJsonObject obj, int res)
{
    if (index != kPlateAddIndex && index != kPlateModifyIndex)
        return;
    // The answer of a device the operator has left: its wait ends here.
    if (auto *dev = qobject_cast<DeviceIteminfo *>(sender())) {
        const auto wait = m_plateWaits.find(dev);
        if (wait != m_plateWaits.end() && --wait.value() <= 0) {
            m_plateWaits.erase(wait);
            if (dev != currentDevice())
                disconnect(dev, &DeviceIteminfo::addPlatePicRes, this, &PreViewFaceList::analysisDataInfo);
        }
    }
    // No answer, or one the device's web server failed: the plate was not
    // stored, and the operator is told so.
    const QJsonValue status = obj.value(QStringLiteral("htt_status"));
    if (res != 0 || (status.isDouble() && status.toInt() != kHttpOk)) {
        toast(1061, false);
        return;
    }
    const QJsonObject data = obj.value(QStringLiteral("data")).toObject();
    const int countOf = data.value(QStringLiteral("Count")).toInt();
    const QJsonArray result = data.value(QStringLiteral("Result")).toArray();
    // A reply without results is no verdict either way.
    if (result.isEmpty())
        return;
    const int first = result.at(0).toInt(-1);
    if (countOf == 1 && first == 0)
        toast(1017, true);
    else if (first != 0)
        toast(1061, false);
}

void PreViewFaceList::eventVideoWindow(quint32 start, quint32 end, QDateTime &from, QDateTime &to)
{
    qint64 s = start, e = end;
    if (e - s < kShortestEventVideo) {
        const qint64 c = kShortestEventVideo - (e - s);
        const qint64 h = c / 2 + c % 2;
        s -= h;
        e += h;
    }
    from = deviceClockFromSeconds(s);
    to = deviceClockFromSeconds(e);
}

void PreViewFaceList::openEventVideo()
{
    DeviceIteminfo *dev = currentDevice();
    QList<ydChannelData *> channels;
    if (dev)
        if (ydTreeModel *tree = ydTreeModel::instance())
            tree->channelsOfDevice(quint64(dev->m_id), channels, m_currentAlarm.value(QStringLiteral("Chn")).toInt(),
                                   2);
    if (!channels.isEmpty()) {
        QDateTime from, to;
        eventVideoWindow(quint32(m_currentAlarm.value(QStringLiteral("StartTime")).toDouble()),
                         quint32(m_currentAlarm.value(QStringLiteral("EndTime")).toDouble()), from, to);
        // One event video waits for its recordings at a time: the player
        // of an earlier request still searching goes.
        dropPendingPlayer();
        auto *player = new Widget_Playback_Fisheye(this, 4);
        player->setFixedSize(1027, 768);
        connect(player, &Widget_Playback_Fisheye::getRecSuccess, this, &PreViewFaceList::openFisheyeVideo,
                Qt::UniqueConnection);
        player->searchRecFile(channels.first(), 0, from, to, 1);
        if (player->pendingSearches() == 0)
            player->deleteLater();
        else
            m_pendingPlayer = player;
    }
    emit mouseMoveoutList();
}

void PreViewFaceList::openFisheyeVideo(bool b)
{
    auto *player = qobject_cast<Widget_Playback_Fisheye *>(sender());
    if (!player)
        return;
    const bool current = player == m_pendingPlayer;
    if (current)
        m_pendingPlayer = nullptr;
    // Nothing found, a request superseded, or another event video open (one
    // at a time): the hidden player goes.
    if (!b || !current || sharedEventVideoDialog()) {
        player->hide();
        player->deleteLater();
        return;
    }
    auto *dialog = new Dialog_Base(player, languageText(422), this);
    sharedEventVideoDialog() = dialog;
    dialog->setObjectName(QStringLiteral("WidgetNeedSetFlagByControlBar"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->activateWindow();
    dialog->raise();
    dialog->exec();
    if (sharedEventVideoDialog() == dialog) {
        dialog->setParent(nullptr);
        delete dialog;
        sharedEventVideoDialog() = nullptr;
    }
}

void PreViewFaceList::removeFaceListByDev(DeviceIteminfo *dev)
{
    if (!dev)
        return;
    // A device that leaves answers nothing more.
    m_plateWaits.remove(dev);
    emit mouseMoveinList();
    for (int r = 0; r < count();) {
        PreViewFaceListItem *card = cardAt(r);
        if (card && card->device() == dev) {
            if (card == m_currentCard.data())
                m_currentCard = nullptr;
            removeRow(r);
        } else {
            ++r;
        }
    }
    emit mouseMoveoutList();
}
