#include "faceiteminfo.h"

#include "addfacetogrpwidget.h"
#include "addoptiondialog.h"
#include "alarmprocesswidgets.h"
#include "deviceiteminfo.h"
#include "facepictures.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "ydcombobox.h"
#include "ydcomparepicwidget.h"
#include "ydfiledialog.h"
#include "ydlineedit.h"
#include "ydviews.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>

#include <atomic>

Q_LOGGING_CATEGORY(lcFaceItemInfo, "faceid.person", QtInfoMsg)

namespace {

enum : int {
    TextCancel = 28,
    TextNameEmpty = 284,
    TextPictureSource = 607,
    TextDevicePictures = 610,
    TextAddTo = 720,
    TextModified = 922,
    TextSucceeded = 923,
    TextSexMale = 926,
    TextSexFemale = 927,
    TextImportFailed = 928,
    TextModifyFailed = 929,
    TextModify = 2112,
    TextNoUsableGroup = 2238,
};

// Reached only through the SDK session: requests go through the hub.
constexpr int kPortSdkOnly = 2;

const char kAgePattern[] = "^([0-1][0-9][0-9])|([2][0-4][0-9])|([2][5][0-5])|([0-9][0-9])$";

// The message ids of the dialog's requests: "FaceItemInfo_<action>_ZEZ" and
// the dialog's own tag.
const char kMsgPrefix[] = "FaceItemInfo_";
const char kMsgSuffix[] = "_ZEZ";

std::atomic<int> g_dialogSerial{0};

void toast(int text, bool success)
{
    if (Model_MsgHelper *helper = Model_MsgHelper::instance())
        helper->showMessage(languageText(text), success, 0, false, 3000, true);
}

bool firstResultOk(const QJsonObject &data)
{
    const QJsonArray result = data.value(QLatin1String("Result")).toArray();
    return !result.isEmpty() && result.first().isDouble() && result.first().toDouble() == 0;
}

} // namespace

FaceItemInfo::FaceItemInfo(int mode, DeviceIteminfo *device, const QJsonObject &record, QWidget *parent)
    : Widget_DialogBase(parent), m_form(new Form), m_record(record), m_device(device), m_mode(mode)
{
    m_tag = QStringLiteral("d%1").arg(++g_dialogSerial);
    buildForm();
    Form &f = *m_form;
    f.m_BtnRemove->hide();
    f.m_EdtAge->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QLatin1String(kAgePattern)), f.m_EdtAge));
    setTexts();
    f.m_pFaceId->hide();
    f.m_ComSex->addItem(QIcon(), languageText(TextSexMale));
    f.m_ComSex->addItem(QIcon(), languageText(TextSexFemale));
    f.m_ComSex->setCurrentIndex(0);
    for (QPushButton *b : {f.m_BtnAddTo, f.m_BtnExitAdd, f.m_BtnBroswer, f.m_BtnAddImg, f.m_BtnRemove, f.m_BtnOK,
                           f.m_BtnModify, f.m_BtnExitModify}) {
        // The application style sheet styles table buttons by this name.
        b->setObjectName(QStringLiteral("tablebtn"));
        if (b != f.m_BtnBroswer)
            b->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    }
    if (m_mode == ShowLiveFace)
        f.m_WidgetImage->setItemKind(YdComparePicWidget::kKindNoCheckBox);

    connect(f.m_BtnBroswer, &QPushButton::clicked, this, &FaceItemInfo::OnBtnBrowserClicked);
    connect(f.m_BtnAddImg, &QPushButton::clicked, this, &FaceItemInfo::OnBtnAddImgClicked);
    connect(f.m_BtnRemove, &QPushButton::clicked, this, &FaceItemInfo::OnBtnRemoveClicked);
    connect(f.m_BtnAddTo, &QPushButton::clicked, this, &FaceItemInfo::OnBtnAddToClicked);
    connect(f.m_BtnExitAdd, &QPushButton::clicked, this, &FaceItemInfo::OnBtnExitClicked);
    connect(f.m_BtnExitModify, &QPushButton::clicked, this, &FaceItemInfo::OnBtnExitClicked);
    connect(f.m_BtnOK, &QPushButton::clicked, this, &FaceItemInfo::OnBtnOKClicked);
    connect(f.m_BtnModify, &QPushButton::clicked, this, &FaceItemInfo::OnBtnModifyClicked);
    if (device && device->m_faceOperate) {
        connect(device->m_faceOperate, &FaceOperateObj::FaceItemInfo_Req, this,
                &FaceItemInfo::FaceItemInfoDialogSlot);
        connect(device->m_faceOperate, &FaceOperateObj::Req_FailedReply, this, &FaceItemInfo::onRequestFailed);
    }
}

FaceItemInfo::~FaceItemInfo()
{
    delete m_form;
}

QString FaceItemInfo::msgId(const QString &action) const
{
    return QLatin1String(kMsgPrefix) + action + QLatin1String(kMsgSuffix) + QLatin1Char('_') + m_tag;
}

bool FaceItemInfo::sendRequest(const QString &path, const QString &msgType, const QString &action, QJsonObject data,
                               int index)
{
    DeviceIteminfo *device = m_device.data();
    if (!device)
        return false;
    data.insert(QStringLiteral("MsgId"), msgId(action));
    const QJsonObject body{{"msgType", msgType}, {"data", data}};
    if (device->httpClient() && device->m_portType != kPortSdkOnly)
        return device->httpClient()->postJson(path, body, index, kTimeoutSeconds, -1);
    return device->m_faceOperate && device->m_faceOperate->OnOperateRsp(body, device);
}

void FaceItemInfo::setSaving(bool saving)
{
    // One save at a time: a second OK before the answer would add the
    // person twice.
    m_saving = saving;
    m_form->m_BtnOK->setEnabled(!saving);
}

void FaceItemInfo::onRequestFailed(int, const QString &failedId, DeviceIteminfo *dev)
{
    if (dev && m_device && dev != m_device.data())
        return;
    // A failure that names no request may be any of this dialog's: a removal
    // that failed removed nothing, and OK is free again rather than waiting
    // for an answer that will not come.
    const bool unnamed = failedId.isEmpty();
    if (unnamed || failedId == msgId(QStringLiteral("deleteExtraFaces")))
        m_removingExtraFaces.clear();
    if (m_saving && (unnamed || failedId == msgId(QStringLiteral("addFaces"))
                     || failedId == msgId(QStringLiteral("modifyFaces"))))
        setSaving(false);
}

void FaceItemInfo::getAddedFacesById(qint64 id)
{
    sendRequest(QStringLiteral("/API/AI/AddedFaces/GetById"), QStringLiteral("AI_getAddedFacesById"),
                QStringLiteral("getAddedFacesById"),
                QJsonObject{{"FacesId", QJsonArray{id}}, {"SimpleInfo", 0}, {"WithImage", 1}, {"WithFeature", 1}});
}

void FaceItemInfo::onGetAddedFacesByIdRsp(const QJsonObject &data)
{
    const QJsonArray faces = data.value(QLatin1String("FaceInfo")).toArray();
    if (faces.isEmpty())
        return;
    m_personRecords.clear();
    for (const QJsonValue &v : faces)
        m_personRecords.append(v.toObject());
    const QJsonObject &p = m_personRecords.first();
    Form &f = *m_form;
    f.m_EdtName->setText(p.value(QLatin1String("Name")).toString());
    f.m_EdtAge->setText(QString::number(p.value(QLatin1String("Age")).toInt()));
    f.m_EdtNation->setText(p.value(QLatin1String("Nation")).toString());
    f.m_EdtPhoneNum->setText(p.value(QLatin1String("Phone")).toString());
    f.m_EdtIdCode->setText(p.value(QLatin1String("IdCode")).toString());
    f.m_EdtOccupation->setText(p.value(QLatin1String("Job")).toString());
    f.m_EdtDomicile->setText(p.value(QLatin1String("Domicile")).toString());
    f.m_EdtRemark->setText(p.value(QLatin1String("Remark")).toString());
    f.m_ComSex->setCurrentIndex(p.value(QLatin1String("Sex")).toInt());
    f.m_EdtCountry->setText(p.value(QLatin1String("Country")).toString());
    f.m_EdtNativePlace->setText(p.value(QLatin1String("NativePlace")).toString());
    f.m_EdtEmail->setText(p.value(QLatin1String("Email")).toString());
    f.m_LabMatchedPic->setPicData(facepic::pictureBytes(p.value(QLatin1String("Image1"))));
}

void FaceItemInfo::setAddGroup(qint64 groupId)
{
    Form &f = *m_form;
    for (QWidget *w : std::initializer_list<QWidget *>{f.m_LeftWidget, f.m_EdtGroup, f.m_Labgrp, f.m_BtnAddImg,
                                                       f.m_AddImgLab, f.m_LabTitleTip, f.scrollArea, f.m_BtnModify})
        w->hide();
    m_record.insert(QStringLiteral("GrpId"), groupId);
    QJsonValue picture;
    if (m_record.contains(QLatin1String("Image2")))
        picture = m_record.value(QLatin1String("Image2"));
    else if (m_record.contains(QLatin1String("FaceImage")))
        picture = m_record.value(QLatin1String("FaceImage"));
    f.m_LabMatchedPic->setPicData(facepic::pictureBytes(picture));
}

void FaceItemInfo::setModifyMode()
{
    Form &f = *m_form;
    f.m_LeftWidget->hide();
    f.m_BtnModify->hide();
    f.m_BtnExitModify->setText(languageText(TextCancel));
    f.m_EdtGroup->hide();
    f.m_LabTitleTip->hide();
    f.m_Labgrp->hide();
    getAddedFacesById(m_record.value(QLatin1String("Id")).toVariant().toLongLong());
    getExtraFaces();
}

QJsonObject FaceItemInfo::personFromForm() const
{
    const Form &f = *m_form;
    bool ok = false;
    int age = f.m_EdtAge->text().toInt(&ok, 10);
    if (!ok)
        age = 0;
    return QJsonObject{
        {"Name", f.m_EdtName->text()},
        {"Age", age},
        {"Nation", f.m_EdtNation->text()},
        {"Phone", f.m_EdtPhoneNum->text()},
        {"Sex", f.m_ComSex->currentIndex()},
        {"Country", f.m_EdtCountry->text()},
        {"NativePlace", f.m_EdtNativePlace->text()},
        {"IdCode", f.m_EdtIdCode->text()},
        {"Job", f.m_EdtOccupation->text()},
        {"Domicile", f.m_EdtDomicile->text()},
        {"Remark", f.m_EdtRemark->text()},
        {"Email", f.m_EdtEmail->text()},
    };
}

void FaceItemInfo::OnBtnOKClicked()
{
    if (m_form->m_EdtName->text().isEmpty()) {
        toast(TextNameEmpty, false);
        return;
    }
    if (m_mode != AddPerson && m_mode != ModifyPerson)
        return;
    if (m_saving)
        return;
    QJsonObject person = personFromForm();
    auto copyFeature = [&person](const QJsonObject &from) {
        if (from.contains(QLatin1String("Feature"))) {
            person.insert(QStringLiteral("Feature"), from.value(QLatin1String("Feature")));
            person.insert(QStringLiteral("FtVersion"), from.value(QLatin1String("FtVersion")));
        }
    };
    if (m_mode == AddPerson) {
        for (const char *key : {"GrpId", "Chn", "Id"})
            person.insert(QLatin1String(key), m_record.value(QLatin1String(key)).isUndefined()
                                                  ? QJsonValue(QJsonValue::Null)
                                                  : m_record.value(QLatin1String(key)));
        if (!m_browsedPictures.isEmpty()) {
            const QJsonObject &pic = m_browsedPictures.first();
            const QJsonValue face = pic.value(QLatin1String("FaceImage"));
            person.insert(QStringLiteral("Image1"), !face.isNull() && !face.isUndefined()
                                                        ? face
                                                        : pic.value(QLatin1String("Image1")));
            copyFeature(pic);
        } else {
            if (m_record.contains(QLatin1String("Image2")))
                person.insert(QStringLiteral("Image1"), m_record.value(QLatin1String("Image2")));
            else if (m_record.contains(QLatin1String("FaceImage")))
                person.insert(QStringLiteral("Image1"), m_record.value(QLatin1String("FaceImage")));
            if (m_record.contains(QLatin1String("ImageAllInfo")))
                person.insert(QStringLiteral("ImageAllInfo"), m_record.value(QLatin1String("ImageAllInfo")));
            copyFeature(m_record);
        }
        setSaving(sendRequest(QStringLiteral("/API/AI/Faces/Add"), QStringLiteral("AI_addFaces"),
                              QStringLiteral("addFaces"), QJsonObject{{"FaceInfo", QJsonArray{person}}, {"Count", 1}}));
        return;
    }
    // Modify: only a person the device has reported can be changed.
    if (m_personRecords.isEmpty())
        return;
    const QJsonObject &source = m_personRecords.first();
    for (const char *key : {"GrpId", "Chn", "Id"})
        person.insert(QLatin1String(key), source.value(QLatin1String(key)));
    const QJsonObject &pic = m_browsedPictures.isEmpty() ? source : m_browsedPictures.first();
    const QJsonValue image = pic.value(QLatin1String("Image1"));
    person.insert(QStringLiteral("Image1"),
                  !image.isNull() && !image.isUndefined() ? image : pic.value(QLatin1String("FaceImage")));
    copyFeature(pic);
    setSaving(sendRequest(QStringLiteral("/API/AI/Faces/Modify"), QStringLiteral("AI_modifyFaces"),
                          QStringLiteral("modifyFaces"), QJsonObject{{"FaceInfo", QJsonArray{person}}, {"count", 1}}));
}

void FaceItemInfo::FaceItemInfoDialogSlot(QJsonObject obj, DeviceIteminfo *dev)
{
    // A reply of another device's hub, or of another dialog, is not ours.
    if (dev && m_device && dev != m_device.data())
        return;
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const QString id = data.value(QLatin1String("MsgId")).toString();
    const QString ownSuffix = QLatin1String(kMsgSuffix) + QLatin1Char('_') + m_tag;
    if (!id.startsWith(QLatin1String(kMsgPrefix)) || !id.endsWith(ownSuffix))
        return;
    const QString action = id.mid(int(qstrlen(kMsgPrefix)), id.size() - int(qstrlen(kMsgPrefix)) - ownSuffix.size());
    // The reply's people and pictures stay out of the log.
    qCDebug(lcFaceItemInfo) << "FaceItemInfo::FaceItemInfoDialogSlot" << "FaceItem msgID :" << id
                            << "Result:" << data.value(QLatin1String("Result")).toVariant();
    if (action == QLatin1String("getAddedFacesById")) {
        onGetAddedFacesByIdRsp(data);
    } else if (action == QLatin1String("addFaces") || action == QLatin1String("modifyFaces")) {
        // The save of the person this dialog adds or modifies; the other's
        // reply is not this dialog's.
        const bool add = action == QLatin1String("addFaces");
        if (m_mode != (add ? AddPerson : ModifyPerson))
            return;
        setSaving(false);
        if (firstResultOk(data))
            emit doneRequest(1, nullptr);
        else
            toast(add ? TextImportFailed : TextModifyFailed, false);
    } else if (action == QLatin1String("addExtraFaces")) {
        onAddExtraFacesRsp(data);
    } else if (action == QLatin1String("deleteExtraFaces")) {
        onDeleteExtraFacesRsp(data);
    } else if (action == QLatin1String("getExtraFaces")) {
        QList<QJsonObject> faces;
        for (const QJsonValue &v : data.value(QLatin1String("ExtFaceInfo")).toArray())
            faces.append(v.toObject());
        onGetExtraFacesRsp(faces);
    }
}

void FaceItemInfo::OnBtnExitClicked()
{
    emit doneRequest(-1, nullptr);
}

int FaceItemInfo::runContent(Widget_DialogBase *content, const QString &title)
{
    Dialog_Base dlg(content, title, this);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.show();
    dlg.raise();
    dlg.activateWindow();
    return dlg.exec();
}

void FaceItemInfo::OnBtnAddToClicked()
{
    DeviceIteminfo *device = m_device.data();
    if (!device)
        return;
    bool usable = false;
    for (auto it = device->m_faceGroups.cbegin(); it != device->m_faceGroups.cend(); ++it)
        usable = usable || AddFaceToGrpWidget::usableFaceGroup(it.key(), it.value());
    if (!device->m_faceGroups.isEmpty() && !usable) {
        toast(TextNoUsableGroup, false);
        return;
    }
    auto *chooser = new AddFaceToGrpWidget(device, AddFaceToGrpWidget::FaceGroups);
    QPointer<AddFaceToGrpWidget> guard(chooser);
    qint64 group = -1;
    {
        Dialog_Base dlg(chooser, languageText(TextAddTo), this);
        dlg.setWindowModality(Qt::ApplicationModal);
        dlg.show();
        dlg.raise();
        dlg.activateWindow();
        if (dlg.exec() != 1 || !guard)
            return;
        group = chooser->groupId();
    }
    auto *add = new FaceItemInfo(AddPerson, device, m_record);
    add->setAddGroup(group);
    if (runContent(add, QString()) == 1)
        toast(TextSucceeded, true);
}

void FaceItemInfo::OnBtnModifyClicked()
{
    auto *modify = new FaceItemInfo(ModifyPerson, m_device.data(), m_record);
    modify->setModifyMode();
    if (runContent(modify, languageText(TextModify)) == 1)
        toast(TextModified, true);
    getExtraFaces();
    getAddedFacesById(m_record.value(QLatin1String("Id")).toVariant().toLongLong());
}

void FaceItemInfo::OnBtnBrowserClicked()
{
    m_browsedPictures.clear();
    choosePictures(m_browsedPictures);
    showBrowsedPicture(m_browsedPictures);
}

void FaceItemInfo::showBrowsedPicture(const QList<QJsonObject> &pictures)
{
    for (const QJsonObject &pic : pictures) {
        const QJsonValue image = pic.value(QLatin1String("Image1"));
        m_form->m_LabMatchedPic->setPicData(facepic::pictureBytes(
            !image.isNull() && !image.isUndefined() ? image : pic.value(QLatin1String("FaceImage"))));
    }
}

void FaceItemInfo::choosePictures(QList<QJsonObject> &pictures)
{
    auto *option = new AddOptionDialog;
    QPointer<AddOptionDialog> guard(option);
    int choice = AddOptionDialog::None;
    {
        Dialog_Base dlg(option, languageText(TextPictureSource), this);
        dlg.setWindowModality(Qt::ApplicationModal);
        dlg.show();
        dlg.raise();
        dlg.activateWindow();
        if (dlg.exec() != 1 || !guard)
            return;
        choice = option->choice();
    }
    if (choice == AddOptionDialog::LocalPicture) {
        chooseLocalPictures(pictures);
    } else if (choice == AddOptionDialog::CapturedPicture) {
        selDevPicEngine = 1;
        if (const facepic::DevicePicker &picker = facepic::devicePicker())
            picker(m_device.data(), this, pictures);
        selDevPicEngine = 0;
    }
}

QJsonObject FaceItemInfo::pictureFileRecord(const QString &path, QString *refusal)
{
    const facepic::PictureFile file = facepic::readPictureFile(path);
    if (refusal)
        *refusal = facepic::refusalText(path, file.refusal);
    // A file that gives no picture is no picture record: sent, it would
    // replace the person's picture by nothing.
    if (file.refusal != facepic::PictureFile::Taken)
        return QJsonObject();
    return QJsonObject{{"Id", -1}, {"Image1", file.base64}};
}

void FaceItemInfo::chooseLocalPictures(QList<QJsonObject> &pictures)
{
    YdMacFileDialog dialog(this, QString(), lastUsedFolder(), facepic::pictureFileFilter());
    dialog.setObjectName(QStringLiteral("FaceItemInfoFileDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setItemDelegate(new YdItemDelegate(&dialog));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    lastUsedFolder() = QFileInfo(path).absolutePath();
    QString refusal;
    const QJsonObject record = pictureFileRecord(path, &refusal);
    if (record.isEmpty()) {
        if (Model_MsgHelper *helper = Model_MsgHelper::instance())
            helper->showMessage(refusal, false, 0, false, 3000, true);
        return;
    }
    pictures.append(record);
}
