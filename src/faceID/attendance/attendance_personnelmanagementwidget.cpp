#include "attendance_personnelmanagementwidget.h"

#include "attendanceautoload.h"
#include "attendancehooks.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "ydaiattendancefillcheck.h"
#include "faceconfighooks.h"
#include "ydfiledialog.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "ydattendancedelegates.h"
#include "ydcombobox.h"
#include "ydequipmentheadview.h"
#include "ydequipmentmodel.h"
#include "ydtreemodel.h"
#include "ydpersondata.h"
#include "ydpersonmanagementmodel.h"
#include "ydxlsxdocument.h"
#include "widget_dialogbase.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {

enum PersonnelTexts {
    kObtain = 1708,
    kExport = 1156,
    kNoFaces = 1201,
    kRemoveFailed = 1417,
    kNoneChecked = 1616,
    // The numbers of the failure texts of other pages read as their own
    // messages in this language file: the general ones say it here.
    kPersonnelSaveFailed = 691,
    kEditFailed = 17,
    kNumber = 154,
    kPersonnelName = 717,
    kGroup = 1603,
    kSex = 941,
    kAge = 942,
    kIdCode = 947,
    kPhone = 946,
    kMale = 926,
    kFemale = 927,
    kPersonnelAskDelete = 21,
    kPersonnelDelete = 54,
    kNoRight = 313,
    kFillCheckTitle = 1635,
};

constexpr int kRequestIndex = 102;
constexpr int kTimeoutSeconds = 20;
constexpr int kBusySeconds = 35;
constexpr int kSdkOnly = 2;

const char *const kIdsTag = "PersonnelManagement_GetAddedFacesId_ZEZ";
const char *const kFacesTag = "PersonnelManagement_GetAddedFaces_ZEZ";
const char *const kFaceTag = "PersonnelManagement_GetAddedFace_ZEZ";
const char *const kRemoveTag = "PersonnelManagement_RemoveFace_ZEZ";

bool usable(const DeviceIteminfo *d) { return d && d->isOnline() && d->m_supportFaceOp && !d->isIpc(); }

} // namespace

std::function<void(int, QWidget *)> &Attendance_PersonnelManagementWidget::fillCheckOpener()
{
    static std::function<void(int, QWidget *)> opener;
    return opener;
}

bool &Attendance_PersonnelManagementWidget::autoLoadDone() { return attendanceAutoLoadDone(); }

Attendance_PersonnelManagementWidget::Attendance_PersonnelManagementWidget(QWidget *parent, YdPersonManagementModel *model)
    : QWidget(parent)
    , m_model(model ? model : YdPersonManagementModel::instance())
{
    setObjectName(QStringLiteral("Attendance_PersonnelManagementWidget"));
    resize(698, 415);
    auto *root = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->setSpacing(30);
    comDevList = new YdXPComboBox(this);
    comDevList->setMinimumSize(200, 35);
    btnObtain = new QPushButton(languageText(kObtain), this);
    btnExport = new QPushButton(languageText(kExport), this);
    for (QPushButton *b : {btnObtain, btnExport}) {
        b->setMinimumSize(75, 35);
        b->setObjectName(QStringLiteral("tablebtn"));
    }
    row->addWidget(comDevList);
    row->addWidget(btnObtain);
    row->addWidget(btnExport);
    row->addStretch();
    root->addLayout(row);
    PersonTable = new QTableView(this);
    root->addWidget(PersonTable);

    fillChooser();

    m_header = new YdEquipmentHeadView(0, Qt::Horizontal, this);
    m_delegate = new YdPersonnelManagementDelegate(this);
    PersonTable->setModel(m_model);
    PersonTable->setHorizontalHeader(m_header);
    PersonTable->setItemDelegate(m_delegate);
    m_header->setStretchLastSection(true);
    m_header->setMouseTracking(true);
    PersonTable->verticalHeader()->hide();
    PersonTable->setMouseTracking(true);
    PersonTable->setFocusPolicy(Qt::NoFocus);
    PersonTable->setSelectionMode(QAbstractItemView::SingleSelection);
    PersonTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    PersonTable->setAlternatingRowColors(true);
    PersonTable->setShowGrid(false);
    PersonTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PersonTable->resizeColumnsToContents();

    DeviceIteminfo *current = m_model->device();
    if (usable(current)) {
        bindDevice(current);
        const int i = comDevList->findData(QVariant::fromValue<quint64>(current->m_id));
        if (i >= 0)
            comDevList->setCurrentIndex(i);
    } else {
        m_model->clearData();
    }

    connect(btnObtain, &QPushButton::clicked, this, &Attendance_PersonnelManagementWidget::RecvDevFaceInfo);
    connect(btnExport, &QPushButton::clicked, this, &Attendance_PersonnelManagementWidget::exportFaceInfo);
    if (YdEquipmentModel *equipment = YdEquipmentModel::instance())
        connect(equipment, &YdEquipmentModel::devConnectStatusChange, this,
                QOverload<quint64>::of(&Attendance_PersonnelManagementWidget::updataDevLogin));
    // Devices added, removed or renamed in the configuration.
    if (ydTreeModel *tree = ydTreeModel::instance())
        connect(tree, &ydTreeModel::UpdataConfig, this, QOverload<>::of(&Attendance_PersonnelManagementWidget::updataDevLogin));
    connect(m_model, &YdPersonManagementModel::checkstatetoheadview, m_header, &YdEquipmentHeadView::onCheckStateChangeToTable);
    connect(m_model, &YdPersonManagementModel::SaveFaceInfoFinished, this, &Attendance_PersonnelManagementWidget::idle);
    connect(m_header, &YdEquipmentHeadView::checkStateChange, m_model, &YdPersonManagementModel::oncheckstatechange);
    connect(m_delegate, &YdPersonnelManagementDelegate::ModifyInfo, this, &Attendance_PersonnelManagementWidget::ModifyInfo);
    connect(m_delegate, &YdPersonnelManagementDelegate::deleteInfo, this, &Attendance_PersonnelManagementWidget::deleteInfo);
    connect(m_delegate, &YdPersonnelManagementDelegate::RemoteInfo, this,
            &Attendance_PersonnelManagementWidget::FillCheckSetting);
    connect(comDevList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Attendance_PersonnelManagementWidget::OnSwitchDevslot);
}

Attendance_PersonnelManagementWidget::~Attendance_PersonnelManagementWidget() = default;

void Attendance_PersonnelManagementWidget::fillChooser()
{
    const bool was = comDevList->blockSignals(true);
    comDevList->clear();
    if (YdEquipmentModel *equipment = YdEquipmentModel::instance()) {
        QList<DeviceIteminfo *> devices = equipment->allDevices();
        std::sort(devices.begin(), devices.end(), [](DeviceIteminfo *a, DeviceIteminfo *b) { return a->m_id < b->m_id; });
        for (DeviceIteminfo *d : devices)
            if (usable(d))
                comDevList->addItem(QIcon(), d->m_name, QVariant::fromValue<quint64>(d->m_id));
    }
    comDevList->blockSignals(was);
}

void Attendance_PersonnelManagementWidget::updataDevLogin(quint64) { updataDevLogin(); }

void Attendance_PersonnelManagementWidget::updataDevLogin()
{
    fillChooser();
    int i = comDevList->findData(QVariant::fromValue<quint64>(m_chosenId));
    if (i < 0 && m_device)
        i = comDevList->findData(QVariant::fromValue<quint64>(m_device->m_id));
    if (i >= 0)
        comDevList->setCurrentIndex(i);
}

void Attendance_PersonnelManagementWidget::OnSwitchDevslot(int index)
{
    m_chosenId = comDevList->itemData(index).toULongLong();
}

void Attendance_PersonnelManagementWidget::bindDevice(DeviceIteminfo *device)
{
    if (m_device && m_device->m_faceOperate) {
        disconnect(m_device->m_faceOperate, &FaceOperateObj::OnPersonnelManagementReq, this,
                   &Attendance_PersonnelManagementWidget::Personnel_rspSlot);
        disconnect(m_device->m_faceOperate, &FaceOperateObj::Req_FailedReply, this,
                   &Attendance_PersonnelManagementWidget::requestFailed);
    }
    m_device = device;
    if (device && device->m_faceOperate) {
        connect(device->m_faceOperate, &FaceOperateObj::OnPersonnelManagementReq, this,
                &Attendance_PersonnelManagementWidget::Personnel_rspSlot, Qt::UniqueConnection);
        connect(device->m_faceOperate, &FaceOperateObj::Req_FailedReply, this,
                &Attendance_PersonnelManagementWidget::requestFailed, Qt::UniqueConnection);
    }
}

bool Attendance_PersonnelManagementWidget::send(const QString &path, const QJsonObject &body)
{
    DeviceIteminfo *d = m_device;
    if (!d)
        return false;
    if (d->m_portType == kSdkOnly)
        return d->m_faceOperate && d->m_faceOperate->OnOperateRsp(body, d);
    return d->httpClient() && d->httpClient()->postJson(path, body, kRequestIndex, kTimeoutSeconds, -1);
}

void Attendance_PersonnelManagementWidget::busy()
{
    m_waiting = true;
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.showBusy)
        h.showBusy(this, kBusySeconds);
}

void Attendance_PersonnelManagementWidget::idle()
{
    m_waiting = false;
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.hideBusy)
        h.hideBusy();
}

void Attendance_PersonnelManagementWidget::requestFailed(int index, const QString &msgId, DeviceIteminfo *device)
{
    // A transport failure carries no MsgId, only the request's index; other
    // pages' failures on the device leave this page's wait alone.
    const bool ours = msgId.isEmpty() ? index == kRequestIndex : msgId.startsWith(QLatin1String("PersonnelManagement_"));
    if (m_waiting && device == m_device && ours)
        idle();
}

void Attendance_PersonnelManagementWidget::toast(int text)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.message)
        h.message(languageText(text), false, 0);
}

bool Attendance_PersonnelManagementWidget::requestIds()
{
    QJsonArray groups;
    if (m_device)
        for (auto it = m_device->m_faceGroups.cbegin(); it != m_device->m_faceGroups.cend(); ++it)
            groups.append(double(it.key()));
    const QJsonObject body{{"msgType", "AI_getAddedFacesId"},
                           {"data", QJsonObject{{"MsgId", kIdsTag}, {"GrpId", groups}}}};
    if (!send(QStringLiteral("/API/AI/AddedFaces/GetId"), body))
        return false;
    busy();
    return true;
}

void Attendance_PersonnelManagementWidget::RecvDevFaceInfo()
{
    m_model->clearData();
    YdEquipmentModel *equipment = YdEquipmentModel::instance();
    DeviceIteminfo *d = equipment ? equipment->findDevice(comDevList->currentData().toULongLong()) : nullptr;
    if (!d || !d->isOnline())
        return;
    bindDevice(d);
    m_model->setDevice(d);
    requestIds();
}

void Attendance_PersonnelManagementWidget::openForDevice(DeviceIteminfo *device)
{
    updataDevLogin();
    if (!device)
        return;
    // The chooser is editable: its text alone would show this device while
    // Obtain still read the one chosen before.
    const int i = comDevList->findData(QVariant::fromValue<quint64>(device->m_id));
    if (i >= 0)
        comDevList->setCurrentIndex(i);
    else
        comDevList->setCurrentText(device->m_name);
    m_chosenId = device->m_id;
    bindDevice(device);
    // The shared rows belong to the model's device: under another device
    // they would be acted on (deleted, matched) as that device's persons.
    if (m_model->device() != device)
        m_model->clearData();
    m_model->setDevice(device);
    if (!autoLoadDone()) {
        autoLoadDone() = true;
        requestIds();
    }
}

void Attendance_PersonnelManagementWidget::Personnel_rspSlot(QJsonObject reply)
{
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    const QString tag = data.value(QStringLiteral("MsgId")).toString();
    if (tag == QLatin1String(kIdsTag)) {
        m_faceIds = data.value(QStringLiteral("FaceIds")).toArray();
        if (m_faceIds.isEmpty()) {
            toast(kNoFaces);
            idle();
            return;
        }
        const QJsonObject body{{"msgType", "AI_getAddedFacesById"},
                               {"data", QJsonObject{{"MsgId", kFacesTag},
                                                    {"FacesId", m_faceIds},
                                                    {"SimpleInfo", 0},
                                                    {"WithImage", 0},
                                                    {"WithFeature", 1}}}};
        if (!send(QStringLiteral("/API/AI/AddedFaces/GetById"), body))
            idle();
    } else if (tag == QLatin1String(kFacesTag)) {
        ParsePersonnelObj_GetAddedFacesById(data);
    } else if (tag == QLatin1String(kFaceTag)) {
        ParsePersonnelObj_GetAddedFaceById(data);
    } else if (tag == QLatin1String(kRemoveTag)) {
        ParsePersonnelObj_RemoveFace(data);
    }
}

void Attendance_PersonnelManagementWidget::ParsePersonnelObj_GetAddedFacesById(QJsonObject data)
{
    const QJsonArray faces = data.value(QStringLiteral("FaceInfo")).toArray();
    if (faces.isEmpty() || !m_device) {
        idle();
        return;
    }
    QList<QJsonObject> list;
    for (const QJsonValue &v : faces)
        list.append(v.toObject());
    // The busy indicator ends when the model has the personnel table in step.
    m_model->setPersonList(list, m_device->m_id);
}

void Attendance_PersonnelManagementWidget::ModifyInfo(int row)
{
    YdPersonData *p = m_model->personAt(row);
    if (!p || !m_device)
        return;
    if (!FaceConfigHooks::aiConfigAllowed()) {
        toast(kNoRight);
        return;
    }
    // The list was read without pictures; the editor needs the person's
    // own, which the recorder sends with this one face.
    const QJsonObject body{{"msgType", "AI_getAddedFacesById"},
                           {"version", "1.0"},
                           {"data", QJsonObject{{"MsgId", kFaceTag},
                                                {"FacesId", QJsonArray{p->faceId}},
                                                {"SimpleInfo", 0},
                                                {"WithImage", 1},
                                                {"WithFeature", 1}}}};
    send(QStringLiteral("/API/AI/AddedFaces/GetById"), body);
}

void Attendance_PersonnelManagementWidget::ParsePersonnelObj_GetAddedFaceById(QJsonObject data)
{
    const QJsonArray faces = data.value(QStringLiteral("FaceInfo")).toArray();
    if (faces.isEmpty()) {
        idle();
        return;
    }
    const QJsonObject face = faces.first().toObject();
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (!m_model->findPerson(face.value(QStringLiteral("Id")).toInt()) || !m_device || !h.openFaceDialog)
        return;
    const int result = h.openFaceDialog(m_device, face, this);
    if (result == 1)
        // The recorder's own record is what the personnel table keeps: read
        // the list again rather than copying the editor's fields (its picture
        // is no feature).
        requestIds();
    else if (result == 0)
        toast(kEditFailed);
}

void Attendance_PersonnelManagementWidget::FillCheckSetting(int row)
{
    YdPersonData *p = m_model->personAt(row);
    if (!p)
        return;
    if (fillCheckOpener()) {
        fillCheckOpener()(p->id, this);
        return;
    }
    auto *content = new ydAIAttendanceFillCheck;
    content->setPersonId(p->id);
    const AttendanceHooks &hooks = AttendanceHooks::get();
    if (hooks.runDialog) {
        hooks.runDialog(content, languageText(kFillCheckTitle), this);
        return;
    }
    Dialog_Base frame(content, languageText(kFillCheckTitle), this);
    frame.exec();
}

void Attendance_PersonnelManagementWidget::deleteInfo(int row)
{
    YdPersonData *p = m_model->personAt(row);
    // The rows of the shared model may be another device's (the data page
    // loads its own): a face of theirs is never removed from this one.
    if (!p || !m_device || m_model->device() != m_device)
        return;
    if (!FaceConfigHooks::aiConfigAllowed()) {
        toast(kNoRight);
        return;
    }
    // The question runs a nested event loop in which a person list reply
    // may replace the rows: what goes is the face the operator was asked
    // about, from the device it was asked for.
    const QJsonObject face = m_model->faceJson(p->faceId);
    DeviceIteminfo *const asked = m_device;
    const FaceConfigHooks &h = FaceConfigHooks::get();
    const bool yes = h.runDialog
                         ? h.runDialog(new Widget_ConfirmBox(languageText(kPersonnelAskDelete)), languageText(kPersonnelDelete), this) == 0
                         : askConfirm(languageText(kPersonnelAskDelete), languageText(kPersonnelDelete), this, Qt::ApplicationModal);
    if (!yes || m_device != asked)
        return;
    const QJsonObject body{{"msgType", "AI_deleteFaces"},
                           {"version", "1.0"},
                           {"data", QJsonObject{{"FaceInfo", QJsonArray{face}}, {"Count", 1}, {"MsgId", kRemoveTag}}}};
    if (send(QStringLiteral("/API/AI/Faces/Remove"), body))
        busy();
}

void Attendance_PersonnelManagementWidget::ParsePersonnelObj_RemoveFace(QJsonObject data)
{
    for (const QJsonValue &v : data.value(QStringLiteral("Result")).toArray())
        if (v.toInt() != 0) {
            toast(kRemoveFailed);
            idle();
            return;
        }
    // The delete's own wait ends here: the reload that follows waits on its
    // own, and the indicator ends only the most recent wait it is told to.
    idle();
    RecvDevFaceInfo();
}

void Attendance_PersonnelManagementWidget::exportFaceInfo()
{
    const QList<YdPersonData *> persons = m_model->checkedPersons();
    if (persons.isEmpty()) {
        toast(kNoneChecked);
        return;
    }
    const FaceConfigHooks &h = FaceConfigHooks::get();
    QString path = h.chooseSaveFile ? h.chooseSaveFile(QStringLiteral(".xlsx")) : QString();
    if (path.isEmpty())
        return;
    QFileInfo info(path);
    lastUsedFolder() = info.absolutePath();
    QString name = info.fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    path = info.absolutePath() + QLatin1Char('/') + name + QStringLiteral(".xlsx");

    YdXlsxDocument doc;
    const int headers[7] = {kNumber, kPersonnelName, kGroup, kSex, kAge, kIdCode, kPhone};
    for (int c = 0; c < 7; ++c)
        doc.write(1, c + 1, languageText(headers[c]));
    int n = 0;
    for (YdPersonData *p : persons) {
        ++n;
        const QString cells[7] = {QString::number(n), p->faceName, QString::number(p->grpId),
                                  languageText(p->sex ? kFemale : kMale), QString::number(p->age), p->idCode, p->phone};
        for (int c = 0; c < 7; ++c)
            doc.write(n + 1, c + 1, cells[c]);
    }
    if (doc.saveAs(path)) {
        if (h.message)
            h.message(path, true, 3);
    } else {
        toast(kPersonnelSaveFailed);
    }
}

void Attendance_PersonnelManagementWidget::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const int w = PersonTable->width();
    const int n = m_header->count();
    PersonTable->setColumnWidth(0, 20);
    PersonTable->setColumnWidth(1, 30);
    PersonTable->setColumnWidth(2, 100);
    if (n > 2)
        for (int c = 3; c < n; ++c)
            PersonTable->setColumnWidth(c, qMax(0, (w - 150) / (n - 2)));
}
