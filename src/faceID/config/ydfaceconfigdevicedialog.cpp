#include "ydfaceconfigdevicedialog.h"

#include "deviceiteminfo.h"
#include "faceconfighooks.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "ydapplytodevicemodel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>

const char YdFaceConfigDeviceDialog::kDeleteMsgId[] = "FaceConfigDeviceDialog_Config_ZEZ";
const char YdFaceConfigDeviceDialog::kCheckMsgId[] = "FaceConfigDeviceDialog_GetById_ZEZ";

namespace {
const char kRemovePath[] = "/API/AI/Faces/Remove";
const char kByIdPath[] = "/API/AI/AddedFaces/GetById";
// Reached only through the SDK session: the hub's tunnel carries the JSON.
constexpr int kDeviceDialogSdkOnly = 2;

constexpr int kTextOk = 715;
constexpr int kTextDeleting = 1696;
constexpr int kTextDeleteFailed = 1306;
constexpr int kTextDeleted = 1307;
constexpr int kTextNoAnswer = 3448;
constexpr int kTextSomeRefused = 3449;
constexpr int kTextNotOnDevice = 3450;
const char kNotSupported[] = "Device not supported";

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

qint64 faceId(const QJsonObject &o)
{
    return o.value(QLatin1String("Id")).toVariant().toLongLong();
}
} // namespace

YdFaceConfigDeviceDialog::YdFaceConfigDeviceDialog(QWidget *parent, DeviceIteminfo *currentDevice)
    : Widget_DialogBase(parent), m_currentDevice(currentDevice), m_model(FaceConfigHooks::deviceModel())
{
    setObjectName(QStringLiteral("YdFaceConfigDeviceDialog"));
    resize(600, 254);
    setMinimumWidth(600);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("m_pViewDev"));
    layout->addWidget(m_view);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("m_pBtnOk"));
    m_ok->setMinimumWidth(60);
    row->addWidget(m_ok);
    layout->addLayout(row);

    m_ok->setText(languageText(kTextOk));
    m_ok->setObjectName(QStringLiteral("tablebtn"));

    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->horizontalHeader()->setFixedHeight(30);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->verticalHeader()->hide();
    m_view->setModel(m_model);
    m_delegate = new YdApplyToDeviceDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
    const int widths[] = {100, 100, 300, 300};
    for (int c = 0; c < 4; ++c)
        m_view->setColumnWidth(c, widths[c]);
    m_view->horizontalHeader()->setStretchLastSection(true);

    m_model->setCurrentDevice(currentDevice);

    QWidget *headerViewport = m_view->horizontalHeader()->viewport();
    m_headerBox = new QCheckBox(headerViewport);
    m_headerBox->setTristate(true);
    m_headerBox->setCheckState(Qt::Unchecked);
    m_headerBox->setMinimumSize(20, 20);
    m_headerBox->move(6, 6);

    connect(m_ok, &QPushButton::clicked, this, &YdFaceConfigDeviceDialog::OnBtnOkClick);
    connect(this, &YdFaceConfigDeviceDialog::headerViewStateChange, m_model,
            &YdApplyToDeviceModel::headerViewStateToTable);
    connect(m_headerBox, &QCheckBox::clicked, this, &YdFaceConfigDeviceDialog::headerCheckBoxRsp);
    connect(m_model, &YdApplyToDeviceModel::checkStateToHeaderView, this,
            &YdFaceConfigDeviceDialog::tableItemChangedRsp);
    m_model->reloadDevices();
}

YdFaceConfigDeviceDialog::~YdFaceConfigDeviceDialog()
{
    // The shared model outlives the dialog: its header box goes with us.
    disconnect(m_model, nullptr, this, nullptr);
    if (m_busyShown && FaceConfigHooks::get().hideBusy)
        FaceConfigHooks::get().hideBusy();
}

void YdFaceConfigDeviceDialog::headerCheckBoxRsp()
{
    Qt::CheckState state = m_headerBox->checkState();
    if (state == Qt::PartiallyChecked) {
        state = Qt::Checked;
        m_headerBox->setCheckState(state);
    }
    emit headerViewStateChange(int(state));
}

void YdFaceConfigDeviceDialog::tableItemChangedRsp(int state)
{
    const bool blocked = m_headerBox->blockSignals(true);
    m_headerBox->setCheckState(state == 0 ? Qt::Unchecked : state == 2 ? Qt::Checked : Qt::PartiallyChecked);
    m_headerBox->blockSignals(blocked);
}

QList<DeviceIteminfo *> YdFaceConfigDeviceDialog::chosenDevices() const
{
    // Picked by the row's own device: two recorders of one name are two
    // different targets, each with its own rows.
    QList<DeviceIteminfo *> out;
    for (const YdApplyToDeviceEntry *e : m_model->getSelectedList())
        if (e->online && e->device && e->device->m_loggedIn && !out.contains(e->device))
            out.append(e->device);
    return out;
}

QList<DeviceIteminfo *> YdFaceConfigDeviceDialog::pendingDevices() const
{
    QList<DeviceIteminfo *> out;
    for (const QPointer<DeviceIteminfo> &d : m_pending)
        if (d)
            out.append(d.data());
    return out;
}

bool YdFaceConfigDeviceDialog::send(DeviceIteminfo *device, FaceOperateObj *hub, const QString &path,
                                    const QJsonObject &body)
{
    if (device->m_portType == kDeviceDialogSdkOnly)
        return hub->OnOperateRsp(body, device);
    return device->m_httpObj && device->m_httpObj->postJson(path, body, kRequestIndex, kTimeoutSeconds, -1);
}

bool YdFaceConfigDeviceDialog::sendDeletion(DeviceIteminfo *device, const QList<QJsonObject> &faces)
{
    QJsonArray info;
    for (const QJsonObject &f : faces)
        info.append(f);
    const QJsonObject body{{"msgType", "AI_deleteFaces"},
                           {"data", QJsonObject{{"MsgId", kDeleteMsgId}, {"Count", faces.size()}, {"FaceInfo", info}}}};
    return device->m_faceOperate && send(device, device->m_faceOperate, QLatin1String(kRemovePath), body);
}

void YdFaceConfigDeviceDialog::OnBtnOkClick()
{
    bool sentAny = false;
    for (DeviceIteminfo *device : chosenDevices()) {
        FaceOperateObj *hub = device->m_faceOperate;
        if (!hub)
            continue;
        disconnect(hub, &FaceOperateObj::FaceConfigFaceReq, this, &YdFaceConfigDeviceDialog::OnFaceConfigFaceReq);
        connect(hub, &FaceOperateObj::FaceConfigFaceReq, this, &YdFaceConfigDeviceDialog::OnFaceConfigFaceReq);
        disconnect(hub, &FaceOperateObj::Req_Failed, this, &YdFaceConfigDeviceDialog::onRequestFailed);
        connect(hub, &FaceOperateObj::Req_Failed, this, &YdFaceConfigDeviceDialog::onRequestFailed);
        if (!m_hubs.contains(hub))
            m_hubs.append(hub);

        bool accepted = false;
        if (device == m_currentDevice.data()) {
            accepted = sendDeletion(device, m_faces);
        } else {
            // Which of these ids does this device hold, and for whom?
            QJsonArray ids;
            for (const QJsonObject &f : m_faces)
                ids.append(faceId(f));
            const QJsonObject body{{"msgType", "AI_getAddedFacesById"},
                                   {"data", QJsonObject{{"MsgId", kCheckMsgId}, {"FacesId", ids}, {"WithImage", 0}}}};
            accepted = send(device, hub, QLatin1String(kByIdPath), body);
            if (accepted)
                m_checking.insert(device, m_faces);
        }
        if (accepted) {
            m_pending.append(device);
            sentAny = true;
        }
        for (YdApplyToDeviceEntry *e : m_model->getSelectedList()) {
            if (!e->online)
                e->result = QLatin1String(kNotSupported);
            else if (e->device == device)
                e->result = languageText(kTextDeleting);
        }
        // Nothing will answer a request the transport did not take: the row
        // says it failed rather than showing the deletion running.
        if (!accepted)
            setRowTexts(device, languageText(kTextNoAnswer), true);
        repaint();
    }
    if (sentAny && FaceConfigHooks::get().showBusy) {
        m_busyShown = true;
        FaceConfigHooks::get().showBusy(this, kBusySeconds);
    }
}

void YdFaceConfigDeviceDialog::OnFaceConfigFaceReq(QJsonObject reply, QObject *sender)
{
    auto *device = qobject_cast<DeviceIteminfo *>(sender);
    // Only our own requests: a device that is not waiting for us is not ours.
    if (!device || !pendingDevices().contains(device) || !reply.contains(QLatin1String("data")))
        return;
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    const QString msgId = data.value(QLatin1String("MsgId")).toString();
    if (msgId == QLatin1String(kCheckMsgId) && m_checking.contains(device)) {
        onIdCheckReply(device, data);
        return;
    }
    if (msgId != QLatin1String(kDeleteMsgId) || m_checking.contains(device))
        return;
    // One code per face: the first decides, a refusal of some of them is told
    // apart from a failure.
    const QJsonValue result = data.value(QLatin1String("Result"));
    int code = 0;
    bool someRefused = false;
    if (result.isArray()) {
        const QJsonArray codes = result.toArray();
        code = codes.isEmpty() ? 0 : codes.first().toInt();
        for (const QJsonValue &c : codes)
            if (c.toInt() == kSomeRefused)
                someRefused = true;
    } else if (result.isDouble()) {
        code = result.toInt();
        someRefused = code == kSomeRefused;
    }
    if (someRefused) {
        finish(device, languageText(kTextSomeRefused));
        return;
    }
    OnDeleteFaceFinish(code, device);
}

void YdFaceConfigDeviceDialog::onIdCheckReply(DeviceIteminfo *device, const QJsonObject &data)
{
    const QList<QJsonObject> asked = m_checking.take(device);
    const QJsonValue result = data.value(QLatin1String("Result"));
    if (result.isDouble() && result.toInt() != 0) {
        finish(device, languageText(kTextDeleteFailed));
        return;
    }
    // The device's own records of these ids: an id stands for the same person
    // only with the same name and ID code.
    QMap<qint64, QJsonObject> held;
    for (const QJsonValue &v : data.value(QLatin1String("FaceInfo")).toArray())
        held.insert(faceId(v.toObject()), v.toObject());
    QList<QJsonObject> same;
    for (const QJsonObject &f : asked) {
        const auto it = held.constFind(faceId(f));
        if (it != held.constEnd() && text(*it, "Name") == text(f, "Name") && text(*it, "IdCode") == text(f, "IdCode"))
            same.append(f);
    }
    if (same.isEmpty()) {
        finish(device, languageText(kTextNotOnDevice));
        return;
    }
    if (!sendDeletion(device, same))
        finish(device, languageText(kTextNoAnswer));
}

void YdFaceConfigDeviceDialog::onRequestFailed(int index)
{
    auto *hub = qobject_cast<FaceOperateObj *>(sender());
    if (!hub || (index != kRequestIndex && index != FaceOperateObj::kTunnelIndex && index != 0))
        return;
    // A hub serves its own device; a shared one names the device it served last.
    auto *device = qobject_cast<DeviceIteminfo *>(hub->owner());
    if (!device)
        device = hub->currentDevice();
    if (!device || !pendingDevices().contains(device))
        return;
    m_checking.remove(device);
    finish(device, languageText(kTextNoAnswer));
}

void YdFaceConfigDeviceDialog::OnDeleteFaceFinish(int code, DeviceIteminfo *device)
{
    finish(device, languageText(code != 0 ? kTextDeleteFailed : kTextDeleted));
}

void YdFaceConfigDeviceDialog::finish(DeviceIteminfo *device, const QString &text)
{
    setRowTexts(device, text, true);
    repaint();
    for (int i = m_pending.size() - 1; i >= 0; --i)
        if (!m_pending[i] || m_pending[i].data() == device)
            m_pending.removeAt(i);
    if (m_pending.isEmpty() && m_busyShown) {
        m_busyShown = false;
        if (FaceConfigHooks::get().hideBusy)
            FaceConfigHooks::get().hideBusy();
    }
}

void YdFaceConfigDeviceDialog::setRowTexts(DeviceIteminfo *device, const QString &text, bool onlyRunning)
{
    const QString running = languageText(kTextDeleting);
    for (YdApplyToDeviceEntry *e : m_model->getSelectedList())
        if (e->device == device && (!onlyRunning || e->result == running))
            e->result = text;
}

void YdFaceConfigDeviceDialog::repaint()
{
    m_view->viewport()->update();
}
