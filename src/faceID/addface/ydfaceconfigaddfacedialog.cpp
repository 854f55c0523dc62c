#include "ydfaceconfigaddfacedialog.h"

#include "addoptiondialog.h"
#include "alarmprocesswidgets.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "faceoperateobj.h"
#include "facepictures.h"
#include "httpobj.h"
#include "json_document.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "ydapplytodevicemodel.h"
#include "ydcombobox.h"
#include "ydfiledialog.h"
#include "ydlineedit.h"
#include "ydpicselwidget.h"
#include "ydwaitingdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopWidget>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScreen>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

namespace {

enum Text {
    TextChooseGroup = 193,
    TextPictureSource = 607,
    TextChooseDevicePictures = 610,
    TextSave = 221,
    TextName = 717,
    TextEmail = 833,
    TextSexMale = 926,
    TextSexFemale = 927,
    TextAddTo = 937,
    TextGroup = 940,
    TextSex = 941,
    TextAge = 942,
    TextCountry = 943,
    TextNation = 944,
    TextNativePlace = 945,
    TextPhone = 946,
    TextIdCode = 947,
    TextOccupation = 948,
    TextRemark = 950,
    TextMorePictures = 952,
    TextNoPictureChosen = 1170,
    TextUploadFailed = 1173,
    TextNoGroups = 1203,
    TextNoHeadPicture = 1204,
    TextNameAndAge = 1205,
    TextResidence = 1234,
    TextSucceeded = 1695,
    TextEditHead = 2112,
};

// The longest identity or phone number the form takes.
constexpr int kMaxNumberChars = 32;
constexpr int kRequestIndex = 107;
constexpr int kRequestTimeoutSecs = 20;
constexpr int kBusySecs = 35;
// Reached only through the SDK session: requests go through the hub.
constexpr int kPortSdkOnly = 2;
// The built-in group of unknown faces takes no persons.
constexpr qint64 kStrangerGroupId = 4;
const char kStrangerGroupName[] = "Stranger";

const char kFacesMsgId[] = "FaceConfigAddFaceDialog_modifyFaces_ZEZ";
const char kGroupMsgId[] = "FaceConfigAddFaceDialog_addGroup_ZEZ";
const char kExtraMsgId[] = "FaceConfigAddFaceDialog_getExtraFaces_ZEZ";


void showFailure(const QString &text)
{
    if (Model_MsgHelper *helper = Model_MsgHelper::instance())
        helper->showMessage(text, false, 0, false, 3000, true);
}

int firstResult(const QJsonObject &data)
{
    const QJsonValue r = data.value(QLatin1String("Result"));
    return r.isArray() ? r.toArray().first().toInt(-1) : r.toInt(-1);
}

} // namespace

YdApplyToDeviceModel *&YdFaceConfigAddFaceDialog::deviceModel()
{
    static YdApplyToDeviceModel *installed = nullptr;
    return installed;
}

YdFaceConfigAddFaceDialog::SnapPicker &YdFaceConfigAddFaceDialog::snapPicker()
{
    static SnapPicker picker;
    return picker;
}

YdFaceConfigAddFaceDialog::YdFaceConfigAddFaceDialog(QWidget *parent, DeviceIteminfo *device)
    : Widget_DialogBase(parent), m_pDev(device)
{
    setupForm();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    ui.m_pLineAgeEditPage->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral("^([0-1][0-9][0-9])|([2][0-4][0-9])|([2][5][0-5])|([0-9][0-9])$")), this));
    // What such numbers hold: an identity number may end in "X" or carry
    // letters (passports), a phone number starts with "+" abroad and is
    // written with spaces, dashes or brackets. Both are bounded.
    ui.m_pLineIdCodeEditPage->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("[0-9A-Za-z-]{0,%1}").arg(kMaxNumberChars)), this));
    ui.m_pLinePhoneNumEditPage->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("\\+?[0-9 ()-]{0,%1}").arg(kMaxNumberChars)), this));
    for (ydBaseLineEdit *e : {ui.m_pLinePhoneNumEditPage, ui.m_pLineIdCodeEditPage})
        e->setMaxLength(kMaxNumberChars);
    ui.m_pComboSexEditPage->addItem(languageText(TextSexMale));
    ui.m_pComboSexEditPage->addItem(languageText(TextSexFemale));

    // The device table over the shared device choice list.
    YdApplyToDeviceModel *&shared = deviceModel();
    if (!shared)
        shared = new YdApplyToDeviceModel(qApp);
    m_pDevModel = shared;
    QTableView *table = ui.m_pTableDev;
    table->setFocusPolicy(Qt::NoFocus);
    table->horizontalHeader()->setFixedHeight(30);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->setModel(m_pDevModel);
    m_pDevDelegate = new YdApplyToDeviceDelegate(table);
    table->setItemDelegate(m_pDevDelegate);
    const int widths[] = {100, 100, 300, 300};
    for (int c = 0; c < 4; ++c)
        table->setColumnWidth(c, widths[c]);
    table->horizontalHeader()->setStretchLastSection(true);
    m_pDevModel->setCurrentDevice(device);
    m_pHeaderCheckBox = new QCheckBox(table->horizontalHeader());
    m_pHeaderCheckBox->setObjectName(QStringLiteral("m_pHeaderCheckBox"));
    m_pHeaderCheckBox->setTristate(true);
    m_pHeaderCheckBox->setCheckState(Qt::Unchecked);
    m_pHeaderCheckBox->setGeometry(6, 6, 20, 20);

    // The groups that take persons, by name; the item data is a running index.
    if (device) {
        int index = 0;
        for (auto it = device->m_faceGroups.cbegin(); it != device->m_faceGroups.cend(); ++it) {
            const QString name = it.value().value(QLatin1String("Name")).toString();
            if (it.key() == kStrangerGroupId || name == QLatin1String(kStrangerGroupName))
                continue;
            ui.m_pComboxGroup->addItem(name, index++);
        }
    }
    if (!device || device->m_faceGroups.isEmpty())
        showFailure(languageText(TextNoGroups));
    ui.m_pAddPicEditPage->setBtnsDisabled(true);

    connect(ui.m_pAddPicEditPage, &ydPicSelwidget::AddPicFinish, this, &YdFaceConfigAddFaceDialog::OnAddPinFinish);
    connect(ui.m_pAddPicEditPage, &ydPicSelwidget::DelPicFinish, this, &YdFaceConfigAddFaceDialog::OnDelPicFinish);
    connect(ui.m_pBtnChangeHead, &QPushButton::clicked, this, &YdFaceConfigAddFaceDialog::OnBtnChangeHeadClick);
    connect(ui.m_pBtnSaveEditPage, &QPushButton::clicked, this, &YdFaceConfigAddFaceDialog::OnBtnSaveClick);
    connect(this, &YdFaceConfigAddFaceDialog::headerViewStateChange, m_pDevModel,
            &YdApplyToDeviceModel::headerViewStateToTable);
    connect(m_pHeaderCheckBox, &QCheckBox::clicked, this, &YdFaceConfigAddFaceDialog::headerCheckBoxRsp);
    connect(m_pDevModel, &YdApplyToDeviceModel::checkStateToHeaderView, this,
            &YdFaceConfigAddFaceDialog::tableItemChangedRsp);
    if (device && device->m_faceOperate)
        connect(device->m_faceOperate, &FaceOperateObj::FaceConfigAddFaceDialog, this,
                &YdFaceConfigAddFaceDialog::FaceConfigAddFaceDialogSlot, Qt::UniqueConnection);
    m_pDevModel->reloadDevices();
}

YdFaceConfigAddFaceDialog::~YdFaceConfigAddFaceDialog()
{
    if (m_pDevModel)
        m_pDevModel->clearSelection();
}

void YdFaceConfigAddFaceDialog::setupForm()
{
    setObjectName(QStringLiteral("YdFaceConfigAddFaceDialog"));
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    ui.m_pLabAddGroup = new QLabel(languageText(TextAddTo) + QLatin1Char(' ') + languageText(TextGroup), this);
    ui.m_pLabAddGroup->setObjectName(QStringLiteral("m_pLabAddGroup"));
    ui.m_pComboxGroup = new YdXPComboBox(this);
    ui.m_pComboxGroup->setObjectName(QStringLiteral("m_pComboxGroup"));
    ui.m_pComboxGroup->setMinimumSize(150, 35);
    top->addWidget(ui.m_pLabAddGroup);
    top->addWidget(ui.m_pComboxGroup);
    top->addStretch(1);
    v->addLayout(top);

    ui.m_EditPageWidget = new QWidget(this);
    ui.m_EditPageWidget->setObjectName(QStringLiteral("m_EditPageWidget"));
    ui.m_EditPageWidget->setMaximumSize(900, 750);
    auto *page = new QVBoxLayout(ui.m_EditPageWidget);
    auto *grid = new QGridLayout;
    page->addLayout(grid);
    QWidget *pw = ui.m_EditPageWidget;
    auto label = [pw](const char *name, int text) {
        auto *l = new QLabel(languageText(text), pw);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    // The person's fields in the order they are made (and tabbed through):
    // a label and its entry on one grid row, the entry spanning `span` columns.
    struct Field {
        const char *labelName;
        int text;
        QLabel *Form::*label;
        const char *editName;
        ydBaseLineEdit *Form::*edit;   // none: the sex choice
        int row, labelColumn, editColumn, span;
    };
    const Field fields[] = {
        {"m_pLabNameEditPage", TextName, &Form::m_pLabNameEditPage, "m_pLineNameEditPage", &Form::m_pLineNameEditPage, 0, 0, 1, 1},
        {"m_pLabSexEditPage", TextSex, &Form::m_pLabSexEditPage, "m_pComboSexEditPage", nullptr, 0, 2, 4, 1},
        {"m_pLabAgeEditPage", TextAge, &Form::m_pLabAgeEditPage, "m_pLineAgeEditPage", &Form::m_pLineAgeEditPage, 1, 0, 1, 1},
        {"m_pLabCountryEditPage", TextCountry, &Form::m_pLabCountryEditPage, "m_pLineCountryEditPage",
         &Form::m_pLineCountryEditPage, 1, 2, 4, 1},
        {"m_pLabNationalityEditPage", TextNation, &Form::m_pLabNationalityEditPage, "m_pLineNationalityEditPage",
         &Form::m_pLineNationalityEditPage, 2, 0, 1, 1},
        {"m_pLabNativePlaceEditPage", TextNativePlace, &Form::m_pLabNativePlaceEditPage, "m_pLineNativePlaceEditPage",
         &Form::m_pLineNativePlaceEditPage, 2, 2, 4, 1},
        {"m_pLabIdCodeEditPage", TextIdCode, &Form::m_pLabIdCodeEditPage, "m_pLineIdCodeEditPage",
         &Form::m_pLineIdCodeEditPage, 3, 0, 1, 1},
        {"m_pLabOccupationEditPage", TextOccupation, &Form::m_pLabOccupationEditPage, "m_pLineOccupationEditPage",
         &Form::m_pLineOccupationEditPage, 4, 0, 1, 1},
        {"m_pLabPhoneNumEditPage", TextPhone, &Form::m_pLabPhoneNumEditPage, "m_pLinePhoneNumEditPage",
         &Form::m_pLinePhoneNumEditPage, 5, 0, 1, 1},
        {"m_pLabEmailEditPage", TextEmail, &Form::m_pLabEmailEditPage, "m_pLineEmailEditPage",
         &Form::m_pLineEmailEditPage, 5, 2, 3, 1},
        {"m_pLabResidenceEditPage", TextResidence, &Form::m_pLabResidenceEditPage, "m_pLineResidenceEditPage",
         &Form::m_pLineResidenceEditPage, 6, 0, 1, 4},
        {"m_pLabRemarkEditPage", TextRemark, &Form::m_pLabRemarkEditPage, "m_pLineRemarkEditPage",
         &Form::m_pLineRemarkEditPage, 7, 0, 1, 4},
    };
    for (const Field &f : fields) {
        QLabel *l = ui.*f.label = label(f.labelName, f.text);
        QWidget *entry;
        if (f.edit) {
            auto *e = new ydBaseLineEdit(pw);
            ui.*f.edit = e;
            entry = e;
        } else {
            entry = ui.m_pComboSexEditPage = new YdXPComboBox(pw);
        }
        entry->setObjectName(QString::fromLatin1(f.editName));
        entry->setMinimumHeight(35);
        grid->addWidget(l, f.row, f.labelColumn);
        grid->addWidget(entry, f.row, f.editColumn, 1, f.span);
    }

    ui.m_EditHeadPic = new QWidget(pw);
    ui.m_EditHeadPic->setObjectName(QStringLiteral("m_EditHeadPic"));
    auto *head = new QVBoxLayout(ui.m_EditHeadPic);
    ui.m_PicWidEditPage = new YdFacePicWidget(ui.m_EditHeadPic);
    ui.m_PicWidEditPage->setObjectName(QStringLiteral("m_PicWidEditPage"));
    ui.m_PicWidEditPage->setFixedSize(150, 154);
    ui.m_pBtnChangeHead = new QPushButton(languageText(TextEditHead), ui.m_EditHeadPic);
    ui.m_pBtnChangeHead->setObjectName(QStringLiteral("m_pBtnChangeHead"));
    ui.m_pBtnChangeHead->setMinimumSize(100, 25);
    head->addWidget(ui.m_PicWidEditPage);
    head->addWidget(ui.m_pBtnChangeHead);
    grid->addWidget(ui.m_EditHeadPic, 0, 5, 6, 1);

    ui.m_pLabAdditionalEditPage = label("m_pLabAdditionalEditPage", TextMorePictures);
    ui.m_pAddPicEditPage = new ydPicSelwidget(pw);
    ui.m_pAddPicEditPage->setObjectName(QStringLiteral("m_pAddPicEditPage"));
    ui.m_pAddPicEditPage->setMinimumHeight(200);
    ui.m_pAddPicEditPage->setMaximumHeight(215);
    page->addWidget(ui.m_pLabAdditionalEditPage);
    page->addWidget(ui.m_pAddPicEditPage);
    v->addWidget(ui.m_EditPageWidget);

    // The label reads the same in every language.
    ui.m_pLabApply = new QLabel(QStringLiteral("Sync to Device"), this);
    ui.m_pLabApply->setObjectName(QStringLiteral("m_pLabApply"));
    ui.m_pTableDev = new QTableView(this);
    ui.m_pTableDev->setObjectName(QStringLiteral("m_pTableDev"));
    v->addWidget(ui.m_pLabApply);
    v->addWidget(ui.m_pTableDev);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    ui.m_pBtnSaveEditPage = new QPushButton(languageText(TextSave), this);
    ui.m_pBtnSaveEditPage->setObjectName(QStringLiteral("m_pBtnSaveEditPage"));
    ui.m_pBtnSaveEditPage->setMinimumSize(100, 25);
    bottom->addWidget(ui.m_pBtnSaveEditPage);
    v->addLayout(bottom);
}

void YdFaceConfigAddFaceDialog::setSingleDeviceMode()
{
    m_bSingleDevice = true;
    ui.m_pTableDev->hide();
    ui.m_pLabApply->hide();
}

// ---- filling from a person ---------------------------------------------------------

void YdFaceConfigAddFaceDialog::setFaceInfo(QJsonObject person)
{
    m_curFaceInfo = person;
    const qint64 group = person.value(QLatin1String("GrpId")).toVariant().toLongLong();
    const QString groupName =
        m_pDev ? m_pDev->m_faceGroups.value(group).value(QLatin1String("Name")).toString() : QString();
    ui.m_pComboxGroup->setCurrentIndex(ui.m_pComboxGroup->findText(groupName));
    const QList<QPair<const char *, ydBaseLineEdit *>> texts{
        {"Name", ui.m_pLineNameEditPage},       {"Country", ui.m_pLineCountryEditPage},
        {"Nation", ui.m_pLineNationalityEditPage}, {"NativePlace", ui.m_pLineNativePlaceEditPage},
        {"IdCode", ui.m_pLineIdCodeEditPage},   {"Job", ui.m_pLineOccupationEditPage},
        {"Phone", ui.m_pLinePhoneNumEditPage},  {"Email", ui.m_pLineEmailEditPage},
        {"Remark", ui.m_pLineRemarkEditPage},   {"Domicile", ui.m_pLineResidenceEditPage}};
    for (const auto &t : texts)
        t.second->setText(person.value(QLatin1String(t.first)).toString());
    ui.m_pLineAgeEditPage->setText(QString::number(person.value(QLatin1String("Age")).toInt()));
    ui.m_pComboSexEditPage->setCurrentIndex(person.value(QLatin1String("Sex")).toInt());
    ui.m_PicWidEditPage->setPicData(
        QByteArray::fromBase64(person.value(QLatin1String("Image1")).toString().toLatin1()));
    requestExtraFaces();
}

void YdFaceConfigAddFaceDialog::requestExtraFaces()
{
    const QJsonObject body{{"msgType", "AI_getExtraFaces"},
                           {"data", QJsonObject{{"MsgId", kExtraMsgId},
                                                {"FaceId", m_curFaceInfo.value(QLatin1String("Id"))},
                                                {"WithImage", 1},
                                                {"WithFeature", 0}}}};
    send(m_pDev, QStringLiteral("/API/AI/ExtraFaces/Get"), body);
}

void YdFaceConfigAddFaceDialog::OngetExtraFinish(QJsonObject data)
{
    m_extraFaceList.clear();
    const QJsonArray faces = data.value(QLatin1String("ExtFaceInfo")).toArray();
    const int count = qBound(0, data.value(QLatin1String("Count")).toInt(), 4096);
    for (int i = 0; i < count; ++i) {
        QJsonObject face = i < faces.size() ? faces.at(i).toObject() : QJsonObject();
        if (ui.m_pAddPicEditPage->deletedHere(face))
            continue; // a read that answered after the deletion
        // The strip shows an extra face by "Image"; the device reports "Image1".
        if (!face.contains(QLatin1String("Image")) && face.contains(QLatin1String("Image1")))
            face.insert(QStringLiteral("Image"), face.value(QLatin1String("Image1")));
        m_extraFaceList.append(face);
    }
    ui.m_pAddPicEditPage->setRepeatVisitorPics(m_extraFaceList, m_pDev, m_curFaceInfo);
}

void YdFaceConfigAddFaceDialog::OnAddPinFinish()
{
    m_extraFaceList.append(ui.m_pAddPicEditPage->pendingExtraFaces);
    ui.m_pAddPicEditPage->setRepeatVisitorPics(m_extraFaceList, m_pDev, m_curFaceInfo);
    ui.m_pAddPicEditPage->pendingExtraFaces.clear();
    // Only the strip is read again: the form keeps what the operator has
    // typed and not saved yet.
    requestExtraFaces();
}

void YdFaceConfigAddFaceDialog::OnDelPicFinish()
{
    const int at = m_extraFaceList.indexOf(ui.m_pAddPicEditPage->deletingExtraFace);
    if (at >= 0)
        m_extraFaceList.removeAt(at);
    ui.m_pAddPicEditPage->setRepeatVisitorPics(m_extraFaceList, m_pDev, m_curFaceInfo);
    ydPicSelwidget::busy()->hideWaiting();
}

// ---- the head picture ----------------------------------------------------------------

void YdFaceConfigAddFaceDialog::OnBtnChangeHeadClick()
{
    QPointer<YdFaceConfigAddFaceDialog> guard(this);
    auto *option = new AddOptionDialog;
    Dialog_Base dlg(option, languageText(TextPictureSource), this);
    dlg.activateWindow();
    dlg.raise();
    const int result = dlg.exec();
    if (!guard || result != 1)
        return;
    QList<QJsonObject> chosen;
    bool ok = false;
    if (option->choice() == AddOptionDialog::LocalPicture)
        ok = chooseLocalPicture(chosen);
    else if (option->choice() == AddOptionDialog::CapturedPicture)
        ok = chooseSnapedPicture(chosen);
    if (!guard || !ok || chosen.size() != 1)
        return;
    const QJsonValue picture = chosen.first().value(QLatin1String("Image1"));
    m_newFaceInfo.insert(QStringLiteral("Image1"), picture);
    m_curFaceInfo.insert(QStringLiteral("Image1"), picture);
    ui.m_PicWidEditPage->setPicData(QByteArray::fromBase64(picture.toString().toLatin1()));
}

bool YdFaceConfigAddFaceDialog::chooseLocalPicture(QList<QJsonObject> &out)
{
    const QStringList files =
        facepic::choosePictureFiles(this, QStringLiteral("YdFaceConfigAddFaceDialogFileDialog"));
    if (files.size() != 1) {
        showFailure(languageText(TextNoPictureChosen));
        return false;
    }
    lastUsedFolder() = QFileInfo(files.first()).absolutePath();
    // A file that cannot be read, or is far larger than a picture, is no
    // head picture: saved, it would leave the person with none.
    const facepic::PictureFile::Refusal refusal = facepic::fileBytesRefusal(files.first());
    if (refusal != facepic::PictureFile::Taken) {
        showFailure(facepic::refusalText(files.first(), refusal));
        return false;
    }
    const QByteArray bytes = facepic::boundedFileBytes(files.first());
    out.append(QJsonObject{{"Image1", QString::fromLatin1(bytes.toBase64())}});
    return true;
}

bool YdFaceConfigAddFaceDialog::chooseSnapedPicture(QList<QJsonObject> &out)
{
    selDevPicEngine = 1;
    QList<QJsonObject> records;
    const bool accepted = snapPicker() && snapPicker()(m_pDev, this, records);
    selDevPicEngine = 0;
    if (!accepted)
        return false;
    if (records.size() != 1) {
        showFailure(languageText(TextNoPictureChosen));
        return false;
    }
    const QJsonObject r = records.first();
    const QJsonValue flag = r.value(QLatin1String("bFaceImage"));
    const bool image1 = flag.isBool() && !flag.toBool();
    out.append(QJsonObject{{"Image1", r.value(image1 ? QLatin1String("Image1") : QLatin1String("FaceImage"))}});
    return true;
}

// ---- save ----------------------------------------------------------------------------

QList<DeviceIteminfo *> YdFaceConfigAddFaceDialog::selectedDevices() const
{
    // Chosen rows by device id, not by name: two recorders may share a name.
    QSet<qint64> chosen;
    for (const YdApplyToDeviceEntry *e : m_pDevModel->getSelectedList())
        if (e->online && e->device)
            chosen.insert(e->device->m_id);
    QList<DeviceIteminfo *> out;
    const auto &source = YdApplyToDeviceModel::deviceSource();
    for (DeviceIteminfo *d : source ? source() : QList<DeviceIteminfo *>())
        if (d && d->m_loggedIn && chosen.contains(d->m_id) && !out.contains(d))
            out.append(d);
    return out;
}

qint64 YdFaceConfigAddFaceDialog::groupIdByName(const QMap<qint64, QJsonObject> &groups) const
{
    const QString name = ui.m_pComboxGroup->currentText();
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        if (it.value().value(QLatin1String("Name")).toString() == name)
            return it.key();
    return -1;
}

void YdFaceConfigAddFaceDialog::connectHub(DeviceIteminfo *device)
{
    FaceOperateObj *hub = device->m_faceOperate;
    disconnect(hub, &FaceOperateObj::Req_Failed, this, &YdFaceConfigAddFaceDialog::OnSearchFail);
    disconnect(hub, &FaceOperateObj::FaceConfigAddFaceDialog, this,
               &YdFaceConfigAddFaceDialog::FaceConfigAddFaceDialogSlot);
    connect(hub, &FaceOperateObj::Req_Failed, this, &YdFaceConfigAddFaceDialog::OnSearchFail, Qt::UniqueConnection);
    connect(hub, &FaceOperateObj::FaceConfigAddFaceDialog, this,
            &YdFaceConfigAddFaceDialog::FaceConfigAddFaceDialogSlot, Qt::UniqueConnection);
}

void YdFaceConfigAddFaceDialog::OnBtnSaveClick()
{
    const bool modify = m_mode != 0;
    const QJsonValue head = modify ? m_curFaceInfo.value(QLatin1String("Image1")) : QJsonValue();
    if ((modify && (head.isNull() || head.isUndefined())) || (!modify && m_newFaceInfo.isEmpty())) {
        showFailure(languageText(TextNoHeadPicture));
        return;
    }
    if (ui.m_pLineNameEditPage->text().isEmpty() || ui.m_pLineAgeEditPage->text().isEmpty()) {
        showFailure(languageText(TextNameAndAge));
        return;
    }
    // No group chosen (the recorder has none that takes persons, or the
    // person's group is not known here): looking it up by its empty name
    // would make a nameless group on every recorder and move the person
    // into it.
    if (ui.m_pComboxGroup->currentText().isEmpty()) {
        showFailure(languageText(TextChooseGroup));
        return;
    }
    bool sent = false;
    m_lookup.clear();
    m_syncIds.clear();
    for (DeviceIteminfo *device : selectedDevices()) {
        if (!device->m_faceOperate)
            continue;
        connectHub(device);
        if (modify && device != m_pDev && !m_bSingleDevice)
            sent = startPersonLookup(device) || sent;
        else
            sent = saveTo(device, QJsonValue(QJsonValue::Undefined)) || sent;
    }
    if (sent)
        ydPicSelwidget::busy()->showWaiting(this, kBusySecs);
}

bool YdFaceConfigAddFaceDialog::saveTo(DeviceIteminfo *device, const QJsonValue &personId)
{
    m_syncIds.insert(device->m_id, personId);
    const qint64 group = groupIdByName(device->m_faceGroups);
    if (group != -1)
        return sendFaces(device, group);
    m_pGroupDev = device;
    return addGroup(device);
}

bool YdFaceConfigAddFaceDialog::send(DeviceIteminfo *device, const QString &path, const QJsonObject &body)
{
    if (!device)
        return false;
    if (device->m_portType == kPortSdkOnly)
        return device->m_faceOperate && device->m_faceOperate->OnOperateRsp(body, device);
    return device->httpClient() &&
           device->httpClient()->postJson(path, body, kRequestIndex, kRequestTimeoutSecs, -1);
}

bool YdFaceConfigAddFaceDialog::sendFaces(DeviceIteminfo *device, qint64 groupId)
{
    // The person's id there: the record's own on the dialog's device, the
    // one found on another recorder; none where the person is added.
    const QJsonValue personId = device == m_pDev ? (m_mode != 0 ? m_curFaceInfo.value(QLatin1String("Id"))
                                                                : QJsonValue(QJsonValue::Undefined))
                                                 : m_syncIds.value(device->m_id, QJsonValue(QJsonValue::Undefined));
    const bool modify = m_mode != 0 && !personId.isUndefined();
    QJsonObject entry;
    if (modify)
        entry.insert(QStringLiteral("Id"), personId);
    entry.insert(QStringLiteral("Name"), ui.m_pLineNameEditPage->text());
    entry.insert(QStringLiteral("Age"), ui.m_pLineAgeEditPage->text().toInt());
    entry.insert(QStringLiteral("Nation"), ui.m_pLineNationalityEditPage->text());
    entry.insert(QStringLiteral("Phone"), ui.m_pLinePhoneNumEditPage->text());
    entry.insert(QStringLiteral("Sex"), ui.m_pComboSexEditPage->currentIndex());
    entry.insert(QStringLiteral("Country"), ui.m_pLineCountryEditPage->text());
    entry.insert(QStringLiteral("NativePlace"), ui.m_pLineNativePlaceEditPage->text());
    entry.insert(QStringLiteral("IdCode"), ui.m_pLineIdCodeEditPage->text());
    entry.insert(QStringLiteral("Job"), ui.m_pLineOccupationEditPage->text());
    entry.insert(QStringLiteral("Domicile"), ui.m_pLineResidenceEditPage->text());
    entry.insert(QStringLiteral("Remark"), ui.m_pLineRemarkEditPage->text());
    entry.insert(QStringLiteral("Email"), ui.m_pLineEmailEditPage->text());
    entry.insert(QStringLiteral("GrpId"), groupId);
    entry.insert(QStringLiteral("Image1"), (m_mode == 0 ? m_newFaceInfo : m_curFaceInfo).value(QLatin1String("Image1")));
    const QJsonObject body{{"msgType", modify ? "AI_modifyFaces" : "AI_addFaces"},
                           {"data", QJsonObject{{"MsgId", kFacesMsgId}, {"FaceInfo", QJsonArray{entry}}}}};
    m_lastFaceInfo = entry;
    m_newFaceInfo = yd::json::parse(QJsonDocument(entry).toJson()).object();
    const bool accepted =
        send(device, modify ? QStringLiteral("/API/AI/Faces/Modify") : QStringLiteral("/API/AI/Faces/Add"), body);
    for (YdApplyToDeviceEntry *row : m_pDevModel->getSelectedList()) {
        if (!row->online)
            row->result = QString::fromLatin1(kStatusUnsupported);
        else if (row->device && row->device->m_id == device->m_id) {
            row->result = QString::fromLatin1(m_mode != 0 ? kStatusEditing : kStatusAdding);
            row->device = device;
        }
    }
    repaintTable();
    return accepted;
}

bool YdFaceConfigAddFaceDialog::addGroup(DeviceIteminfo *device)
{
    const QJsonObject group{{"Name", ui.m_pComboxGroup->currentText()}, {"DetectType", 0}, {"Id", -1}};
    const QJsonObject body{{"msgType", "AI_addGroup"},
                           {"data", QJsonObject{{"MsgId", kGroupMsgId}, {"Group", QJsonArray{group}}}}};
    return send(device, QStringLiteral("/API/AI/FDGroup/Add"), body);
}

void YdFaceConfigAddFaceDialog::repaintTable()
{
    ui.m_pTableDev->viewport()->update();
}

// ---- replies -------------------------------------------------------------------------

void YdFaceConfigAddFaceDialog::FaceConfigAddFaceDialogSlot(QJsonObject obj, DeviceIteminfo *dev)
{
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const QString msgId = data.value(QLatin1String("MsgId")).toString();
    if (msgId == QLatin1String(kExtraMsgId)) {
        // Only the extra faces of the dialog's own person and device.
        if (dev == m_pDev)
            OngetExtraFinish(data);
    } else if (msgId == QLatin1String(kGroupMsgId)) {
        OnAddGroupFinish(data, dev);
    } else if (msgId == QLatin1String(kFacesMsgId)) {
        OnFaceConfigFaceReq(data, dev);
    } else if (m_lookup.isLookupMsgId(msgId)) {
        m_lookup.onReply(msgId, data, dev);
    }
}

void YdFaceConfigAddFaceDialog::OnAddGroupFinish(QJsonObject subObj, DeviceIteminfo *curDev)
{
    if (!curDev)
        return;
    for (const QJsonValue &v : subObj.value(QLatin1String("Group")).toArray()) {
        const QJsonObject g = v.toObject();
        curDev->m_faceGroups.insert(g.value(QLatin1String("Id")).toVariant().toLongLong(), g);
    }
    if (firstResult(subObj) != 0) {
        showFailure(curDev->m_name + QLatin1Char(' ') + languageText(TextUploadFailed));
        ydPicSelwidget::busy()->hideWaiting();
        return;
    }
    sendFaces(curDev, groupIdByName(curDev->m_faceGroups));
}

void YdFaceConfigAddFaceDialog::OnFaceConfigFaceReq(QJsonObject rootObj, QObject *object)
{
    const int r = firstResult(rootObj);
    if (m_bSingleDevice) {
        ydPicSelwidget::busy()->hideWaiting();
        emit doneRequest(r == 0 ? 1 : 0, nullptr);
        return;
    }
    auto *device = qobject_cast<DeviceIteminfo *>(object);
    for (YdApplyToDeviceEntry *row : m_pDevModel->getSelectedList()) {
        if (!device || row->device != device)
            continue;
        if (row->result == QLatin1String(kStatusAdding))
            row->result = r != 0 ? QString::fromLatin1(kStatusAddFailed) : languageText(TextSucceeded);
        else if (row->result == QLatin1String(kStatusEditing))
            row->result = r != 0 ? QString::fromLatin1(kStatusEditFailed) : languageText(TextSucceeded);
    }
    repaintTable();
    ydPicSelwidget::busy()->hideWaiting();
}

void YdFaceConfigAddFaceDialog::OnSearchFail(int)
{
    // The hub took the failed reply for itself: the rows of its recorder
    // that still wait say that they failed, rather than waiting for ever.
    if (auto *hub = qobject_cast<FaceOperateObj *>(sender())) {
        for (YdApplyToDeviceEntry *row : m_pDevModel->getSelectedList()) {
            if (!row->device || row->device->m_faceOperate != hub)
                continue;
            // A lookup that failed finds nobody: the row says the edit failed.
            m_lookup.drop(row->device);
            if (row->result == QLatin1String(kStatusAdding))
                row->result = QString::fromLatin1(kStatusAddFailed);
            else if (row->result == QLatin1String(kStatusEditing))
                row->result = QString::fromLatin1(kStatusEditFailed);
        }
        repaintTable();
    }
    ydPicSelwidget::busy()->hideWaiting();
}

// ---- the header box ------------------------------------------------------------------

void YdFaceConfigAddFaceDialog::headerCheckBoxRsp()
{
    if (m_pHeaderCheckBox->checkState() == Qt::PartiallyChecked)
        m_pHeaderCheckBox->setCheckState(Qt::Checked);
    emit headerViewStateChange(int(m_pHeaderCheckBox->checkState()));
}

void YdFaceConfigAddFaceDialog::tableItemChangedRsp(int state)
{
    const QSignalBlocker block(m_pHeaderCheckBox);
    m_pHeaderCheckBox->setCheckState(state == 0   ? Qt::Unchecked
                                     : state == 2 ? Qt::Checked
                                                  : Qt::PartiallyChecked);
}
