#include "ydchangegroupface.h"

#include "bounded_picture.h"
#include "faceconfighooks.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "libraryhooks.h"
#include "platealarmchannels.h"
#include "skin_paths.h"
#include "ydalarmoutwidget.h"
#include "ydapplytodevicemodel.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydequipmentmodel.h"
#include "ydexportfacepicdlg.h"
#include "ydfaceconfigdevicedialog.h"
#include "ydgroupfacegrid.h"
#include "ydfaceconfigwidget.h"
#include "ydimportdeviceimageinfo.h"
#include "lpinforecord.h"
#include "widget_voiceprompts.h"
#include "ydlineedit.h"
#include "ydpicselwidget.h"
#include "ydbatchimportpic.h"
#include "ydselectfacegroupdialog.h"

#include <QCoreApplication>
#include <QImage>
#include <QTextCodec>
#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include <limits>

namespace {
constexpr int kTextInformation = 1543;
constexpr int kTextSelect = 937;
constexpr int kTextGroup = 940;
constexpr int kTextName = 717;
constexpr int kTextSex = 941;
constexpr int kTextAge = 942;
constexpr int kTextCountry = 943;
constexpr int kTextNation = 944;
constexpr int kTextNative = 945;
constexpr int kTextIdCode = 947;
constexpr int kTextOccupation = 948;
constexpr int kTextPhone = 946;
constexpr int kTextEmail = 833;
constexpr int kTextResidence = 1234;
constexpr int kTextRemark = 950;
constexpr int kTextExtraPics = 952;
constexpr int kTextAlarm = 1425;
constexpr int kTextPrompts = 2233;
constexpr int kTextSyncTo = 1544;
constexpr int kTextSave = 221;
constexpr int kTextAll = 227;
constexpr int kTextAdd = 720;
constexpr int kTextRefresh = 1231;
constexpr int kTextDelete = 54;
constexpr int kTextImport = 758;
constexpr int kTextExport = 1156;
constexpr int kTextTemplate = 2275;
constexpr int kTextFirst = 2714;
constexpr int kTextPrev = 958;
constexpr int kTextNext = 959;
constexpr int kTextLast = 2715;
constexpr int kTextMale = 926;
constexpr int kTextFemale = 927;
constexpr int kTextNoGroups = 1203;
constexpr int kTextBadPage = 192;
constexpr int kTextListFailed = 1385;
constexpr int kTextTimeout = 1387;
constexpr int kTextRemoveFailed = 1417;
constexpr int kTextMoveFailed = 1418;
constexpr int kTextNoChecked = 1200;
constexpr int kTextNoExport = 610;
constexpr int kTextNoDevice = 621;
constexpr int kTextMoveTitle = 1419;
constexpr int kTextExportTitle = 2276;
constexpr int kTextNoPicture = 1204;
constexpr int kTextNoNameAge = 1205;
constexpr int kTextNoTarget = 474;
constexpr int kTextTooMany = 2290;
constexpr int kTextLimit = 1420;
constexpr int kTextLibraryFull = 3096;
constexpr int kTextSucceeded = 222;
constexpr int kTextGroupFailed = 1173;
constexpr int kTextEdited = 1695;
constexpr int kTextRequestFailed = 226;
constexpr int kTextNoRight = 1752;
constexpr int kTextDeleteAsk = 21;
constexpr int kTextMissingFile = 3433;
constexpr int kTextOnePicture = 1170;
constexpr int kTextTemplateSaved = 2286;
constexpr int kTextTemplateFailed = 2287;

const char kExtraFacesTag[] = "FaceConfigImage_getExtraFaces_ZEZ";
const char kModifyFacesTag[] = "FaceConfigImage_modifyFaces_ZEZ";
const char kAddGroupTag[] = "FaceConfigImage_addGroup_ZEZ";
const char kStatusUnsupported[] = "Device unsupport";
const char kStatusEditing[] = "Editing face";
const char kStatusFailed[] = "Failed to Edit";

// The row of a recorder a save could not be sent to: one reached only
// through the SDK session is not served by the editor; a web recorder whose
// request did not go out will never answer, so the edit has failed.
QString unsentStatus(const DeviceIteminfo *dev)
{
    return QLatin1String(dev->apiProtocol() == 2 ? kStatusUnsupported : kStatusFailed);
}

void toastText(const QString &text, bool success = false)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.message)
        h.message(text, success, 0);
}

void toast(int text, bool success = false)
{
    toastText(languageText(text), success);
}

enum class ReadResult { Done, Unopened, TooLarge };

// Reads `path` whole when it holds at most `limit` bytes; a larger file is
// refused before its contents are read. At most one byte past the limit is
// ever read, so neither a file growing meanwhile nor one without a size (a
// pipe, a device) makes the program read more. `bytes` is empty unless Done.
ReadResult readBounded(const QString &path, qint64 limit, QByteArray &bytes)
{
    bytes.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::Unopened;
    if (!file.isSequential() && file.size() > limit)
        return ReadResult::TooLarge;
    bytes = file.read(limit + 1);
    if (bytes.size() > limit) {
        bytes.clear();
        return ReadResult::TooLarge;
    }
    return ReadResult::Done;
}

void toastLeftOut(const QStringList &names)
{
    toastText(languageText(kTextMissingFile).arg(names.join(QStringLiteral(", "))));
}

QJsonObject versioned(const QJsonObject &data)
{
    return {{QStringLiteral("version"), QStringLiteral("1.0")}, {QStringLiteral("data"), data}};
}

// "Result" of a reply's "data": a number, or one result per entry.
QList<int> resultsOf(const QJsonObject &data)
{
    QList<int> out;
    const QJsonValue r = data.value(QLatin1String("Result"));
    if (r.isArray()) {
        for (const QJsonValue &v : r.toArray())
            out << (v.isDouble() ? v.toInt() : -1);
    } else if (r.isDouble()) {
        out << r.toInt();
    }
    return out;
}

bool numericResultOk(const QJsonObject &data, int res)
{
    return res == 0 && data.value(QLatin1String("Result")).toInt(-1) == 0;
}

qint64 idOf(const QJsonObject &o)
{
    return qint64(o.value(QLatin1String("Id")).toDouble());
}

// Fields of the form and the record key each shows.
struct Field {
    const char *object;
    const char *key;
    int label;
};
const Field kTextFields[] = {
    {"m_pLineCountry", "Country", kTextCountry},     {"m_pLineNation", "Nation", kTextNation},
    {"m_pLineNative", "NativePlace", kTextNative},   {"m_pLineIDcode", "IdCode", kTextIdCode},
    {"m_pLineOccupation", "Job", kTextOccupation},   {"m_pLinePhone", "Phone", kTextPhone},
    {"m_pLineEmail", "Email", kTextEmail},           {"m_pLineResidence", "Domicile", kTextResidence},
};
} // namespace

std::function<YdGroupFaceGrid *(QWidget *)> &ydChangeGroupFace::gridMaker()
{
    static std::function<YdGroupFaceGrid *(QWidget *)> maker;
    return maker;
}

ydChangeGroupFace::ydChangeGroupFace(QWidget *parent, DeviceIteminfo *dev) : Widget_DialogBase(parent), m_pDev(dev)
{
    setupUi();
    initUi();
    initConnections();
    if (m_pSyncModel) {
        const QList<qint64> chosenBefore = m_pSyncModel->chosenIds();
        m_pSyncModel->reloadDevices();
        // The table chooses the editor's recorder by its name, and with it
        // any other recorder of that name: a save must not reach those
        // unless the operator had chosen them.
        const QList<YdApplyToDeviceEntry *> rows = m_pSyncModel->entries();
        for (int row = 0; row < rows.size(); ++row) {
            const YdApplyToDeviceEntry *e = rows.at(row);
            if (m_pDev && e->device && e->device != m_pDev.data() && e->name == m_pDev->m_name &&
                !chosenBefore.contains(e->device->m_id))
                m_pSyncModel->setData(m_pSyncModel->index(row, YdApplyToDeviceModel::CheckColumn), 0,
                                      YdApplyToDeviceModel::kChosenRole);
        }
    }
}

ydChangeGroupFace::~ydChangeGroupFace()
{
    // A closed editor must not act on replies meant for the next one.
    if (m_pDev)
        disconnect(m_pDev.data(), nullptr, this, nullptr);
    for (const QPointer<FaceOperateObj> &hub : qAsConst(m_hubs))
        if (hub)
            disconnect(hub.data(), nullptr, this, nullptr);
}

QPushButton *ydChangeGroupFace::button(const char *name) const
{
    // The tool and save buttons all carry the style sheet's object name.
    if (QPushButton *b = m_buttons.value(QLatin1String(name)))
        return b;
    return findChild<QPushButton *>(QLatin1String(name));
}

ydBaseLineEdit *ydChangeGroupFace::lineEdit(const char *name) const
{
    return findChild<ydBaseLineEdit *>(QLatin1String(name));
}

// ---- form ----

void ydChangeGroupFace::setupUi()
{
    setObjectName(QStringLiteral("ydChangeGroupFace"));
    resize(1226, 1020);
    setMaximumWidth(1226);
    auto *root = new QHBoxLayout(this);

    // Left: the person form.
    auto *formScroll = new QScrollArea(this);
    formScroll->setObjectName(QStringLiteral("formScroll"));
    formScroll->setWidgetResizable(true);
    formScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    formScroll->setStyleSheet(QStringLiteral(".QScrollArea{background-color:transparent;}"));
    auto *formPage = new QWidget(formScroll);
    formPage->setStyleSheet(QStringLiteral(".QWidget{background-color:transparent;}"));
    auto *grid = new QGridLayout(formPage);
    int row = 0;
    m_labInformation = new QLabel(formPage);
    grid->addWidget(m_labInformation, row++, 0, 1, 2);
    m_PicWidEditPage = new ydFaceConfigWidget(formPage);
    m_PicWidEditPage->setObjectName(QStringLiteral("m_PicWidEditPage"));
    m_PicWidEditPage->setMinimumSize(160, 200);
    grid->addWidget(m_PicWidEditPage, row++, 0, 1, 2, Qt::AlignHCenter);
    m_pLabGroup = new QLabel(formPage);
    m_pComGroup = new YdXPComboBox(formPage);
    m_pComGroup->setObjectName(QStringLiteral("m_pComGroup"));
    m_pComGroup->setMinimumSize(150, 35);
    grid->addWidget(m_pLabGroup, row, 0);
    grid->addWidget(m_pComGroup, row++, 1);
    auto addEdit = [&](const char *name, int label) {
        auto *lab = new QLabel(languageText(label), formPage);
        auto *edit = new ydBaseLineEdit(formPage);
        edit->setObjectName(QLatin1String(name));
        grid->addWidget(lab, row, 0);
        grid->addWidget(edit, row++, 1);
        return edit;
    };
    m_pLineName = addEdit("m_pLineName", kTextName);
    auto *sexLabel = new QLabel(languageText(kTextSex), formPage);
    m_pComboSexEditPage = new YdXPComboBox(formPage);
    m_pComboSexEditPage->setObjectName(QStringLiteral("m_pComboSexEditPage"));
    grid->addWidget(sexLabel, row, 0);
    grid->addWidget(m_pComboSexEditPage, row++, 1);
    m_pLineAge = addEdit("m_pLineAge", kTextAge);
    for (const Field &f : kTextFields)
        addEdit(f.object, f.label);
    grid->addWidget(new QLabel(languageText(kTextRemark), formPage), row, 0);
    m_pTextRemark = new QTextEdit(formPage);
    m_pTextRemark->setObjectName(QStringLiteral("m_pTextRemark"));
    m_pTextRemark->setMaximumHeight(70);
    grid->addWidget(m_pTextRemark, row++, 1);
    m_pLabAddFace = new QLabel(formPage);
    m_pAddPicEditPage = new ydPicSelwidget(formPage);
    m_pAddPicEditPage->setObjectName(QStringLiteral("m_pAddPicEditPage"));
    grid->addWidget(m_pLabAddFace, row++, 0, 1, 2);
    grid->addWidget(m_pAddPicEditPage, row++, 0, 1, 2);
    m_labAlarm = new QLabel(QStringLiteral("TextLabel"), formPage);
    m_AlarmChannelbtn = new YdClientSvgPushBtn(formPage);
    m_AlarmChannelbtn->setObjectName(QStringLiteral("m_AlarmChannelbtn"));
    m_AlarmChannelbtn->setMaximumSize(20, 20);
    m_LabPrompts = new QLabel(QStringLiteral("TextLabel"), formPage);
    m_PromptsBtn = new YdClientSvgPushBtn(formPage);
    m_PromptsBtn->setObjectName(QStringLiteral("m_PromptsBtn"));
    m_PromptsBtn->setMaximumSize(20, 20);
    grid->addWidget(m_labAlarm, row, 0);
    grid->addWidget(m_AlarmChannelbtn, row++, 1, Qt::AlignLeft);
    grid->addWidget(m_LabPrompts, row, 0);
    grid->addWidget(m_PromptsBtn, row++, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(languageText(kTextSyncTo), formPage), row++, 0, 1, 2);
    m_pTableDev = new QTableView(formPage);
    m_pTableDev->setObjectName(QStringLiteral("m_pTableDev"));
    m_pTableDev->setMinimumHeight(195);
    grid->addWidget(m_pTableDev, row++, 0, 1, 2);
    auto *save = new QPushButton(languageText(kTextSave), formPage);
    save->setObjectName(QStringLiteral("tablebtn"));
    m_buttons.insert(QStringLiteral("m_pBtnSave"), save);
    grid->addWidget(save, row++, 0, 1, 2, Qt::AlignRight);
    formScroll->setWidget(formPage);
    formScroll->setMinimumWidth(420);
    root->addWidget(formScroll);

    // Right: tools, the grid and the pager.
    auto *right = new QVBoxLayout;
    auto *tools = new QHBoxLayout;
    m_pChkAll = new QCheckBox(languageText(kTextAll), this);
    m_pChkAll->setObjectName(QStringLiteral("m_pChkAll"));
    tools->addWidget(m_pChkAll);
    tools->addStretch();
    const struct {
        const char *name;
        int text;
    } toolButtons[] = {{"m_pBtnAdd", kTextAdd},       {"m_pBtnRefresh", kTextRefresh}, {"m_pBtnDelete", kTextDelete},
                       {"m_pBtnImport", kTextImport}, {"m_pBtnExport", kTextExport},   {"m_pBtnDownTemp", kTextTemplate}};
    for (const auto &b : toolButtons) {
        auto *btn = new QPushButton(languageText(b.text), this);
        btn->setObjectName(QStringLiteral("tablebtn"));
        m_buttons.insert(QLatin1String(b.name), btn);
        tools->addWidget(btn);
    }
    right->addLayout(tools);
    auto *gridScroll = new QScrollArea(this);
    gridScroll->setWidgetResizable(true);
    m_grid = gridMaker() ? gridMaker()(gridScroll) : nullptr;
    if (m_grid) {
        m_grid->setObjectName(QStringLiteral("picwidget"));
        gridScroll->setWidget(m_grid);
    }
    right->addWidget(gridScroll, 1);
    auto *pager = new QHBoxLayout;
    pager->addStretch();
    auto makePager = [&](const char *name, const char *icon, int tip) {
        auto *b = new YdClientSvgPushBtn(this);
        b->setObjectName(QLatin1String(name));
        b->setImage(imagePath(QLatin1String(icon)), QString(), 4, 2);
        b->setFixedSize(20, 20);
        b->setToolTip(languageText(tip));
        pager->addWidget(b);
        return b;
    };
    m_pBtnFirst = makePager("m_pBtnFirst", "faceID/first", kTextFirst);
    m_pBtnPrev = makePager("m_pBtnPrev", "faceID/prev", kTextPrev);
    m_pEditPage = new ydBaseLineEdit(this);
    m_pEditPage->setObjectName(QStringLiteral("m_pEditPage"));
    m_pEditPage->setFixedWidth(50);
    m_pEditPage->setText(QStringLiteral("1"));
    pager->addWidget(m_pEditPage);
    m_pLabPage = new QLabel(QStringLiteral("/6"), this);
    m_pLabPage->setObjectName(QStringLiteral("m_pLabPage"));
    pager->addWidget(m_pLabPage);
    m_pBtnNext = makePager("m_pBtnNext", "faceID/next", kTextNext);
    m_pBtnLast = makePager("m_pBtnLast", "faceID/last", kTextLast);
    right->addLayout(pager);
    root->addLayout(right, 1);
}

void ydChangeGroupFace::initUi()
{
    button("m_pBtnAdd")->hide();
    m_pChkAll->setChecked(false);
    m_pComboSexEditPage->addItem(languageText(kTextMale), 0);
    m_pComboSexEditPage->addItem(languageText(kTextFemale), 1);
    m_pAddPicEditPage->setBtnsDisabled(true);

    m_pSyncModel = FaceConfigHooks::deviceModel();
    m_pTableDev->setFocusPolicy(Qt::NoFocus);
    m_pTableDev->horizontalHeader()->setFixedHeight(30);
    m_pTableDev->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTableDev->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTableDev->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTableDev->verticalHeader()->hide();
    m_pTableDev->horizontalHeader()->setStretchLastSection(true);
    if (m_pSyncModel) {
        m_pTableDev->setModel(m_pSyncModel);
        m_pSyncDelegate = new YdApplyToDeviceDelegate(m_pTableDev);
        m_pTableDev->setItemDelegate(m_pSyncDelegate);
        if (m_pDev && !m_pDev->m_name.isEmpty())
            m_pSyncModel->m_currentDevName = m_pDev->m_name;
    }
    const int widths[] = {100, 100, 300, 300};
    for (int c = 0; c < 4; ++c)
        m_pTableDev->setColumnWidth(c, widths[c]);

    static const QString agePattern =
        QStringLiteral("^([0-1][0-9][0-9])|([2][0-4][0-9])|([2][5][0-5])|([0-9][0-9])$");
    m_pLineAge->setValidator(new QRegularExpressionValidator(QRegularExpression(agePattern), m_pLineAge));
    m_pLabAddFace->setText(languageText(kTextExtraPics));
    m_pLabGroup->setText(languageText(kTextSelect) + QLatin1Char(' ') + languageText(kTextGroup));

    m_pHeaderChk = new QCheckBox(m_pTableDev->horizontalHeader());
    m_pHeaderChk->setObjectName(QStringLiteral("HeadercheckBox"));
    m_pHeaderChk->setTristate(true);
    m_pHeaderChk->setCheckState(Qt::Unchecked);
    m_pHeaderChk->setGeometry(6, 6, 20, 20);
    m_labInformation->setText(languageText(kTextInformation));
    setGroupRowVisible(false);

    const QMap<qint64, QJsonObject> groups = m_pDev ? m_pDev->m_faceGroups : QMap<qint64, QJsonObject>();
    if (groups.isEmpty()) {
        toast(kTextNoGroups);
        return;
    }
    int position = 0;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QString name = it.value().value(QLatin1String("Name")).toString();
        if (name == QLatin1String("Stranger") || it.key() == kStrangerGroupId)
            continue;
        m_pComGroup->addItem(name, position++);
    }
    m_pAddPicEditPage->setFixedHeight(160);
    m_labAlarm->setText(languageText(kTextAlarm));
    m_LabPrompts->setText(languageText(kTextPrompts));
    for (YdClientSvgPushBtn *b : {m_AlarmChannelbtn, m_PromptsBtn}) {
        b->setImage(imagePath(QStringLiteral("Equipmentmanagement/Setting")), QString(), 4, 2);
        b->setToolTip(b == m_AlarmChannelbtn ? languageText(kTextAlarm) : languageText(kTextPrompts));
    }
    if (m_pDev && m_pDev->isIpc()) {
        for (QWidget *w : {static_cast<QWidget *>(m_AlarmChannelbtn), static_cast<QWidget *>(m_PromptsBtn),
                           static_cast<QWidget *>(m_labAlarm), static_cast<QWidget *>(m_LabPrompts)})
            w->hide();
    }
    m_pEditPage->installEventFilter(this);
}

void ydChangeGroupFace::initConnections()
{
    if (m_pDev) {
        connect(m_pDev.data(), &DeviceIteminfo::sendHttpObjSigChangeGroup, this, &ydChangeGroupFace::recHttpResp);
        connect(m_pDev.data(), &DeviceIteminfo::sendPromptsPageRes, this, &ydChangeGroupFace::sendwidgetPromptsRes);
    }
    connect(m_AlarmChannelbtn, &QPushButton::clicked, this, &ydChangeGroupFace::ShowChannelList);
    connect(m_PromptsBtn, &QPushButton::clicked, this, &ydChangeGroupFace::VoicePrompts);
    for (QPushButton *b : {static_cast<QPushButton *>(m_pBtnFirst), static_cast<QPushButton *>(m_pBtnLast),
                           static_cast<QPushButton *>(m_pBtnPrev), static_cast<QPushButton *>(m_pBtnNext)})
        connect(b, &QPushButton::clicked, this, &ydChangeGroupFace::OnPageBtnClick);
    connect(button("m_pBtnDelete"), &QPushButton::clicked, this, &ydChangeGroupFace::OnDeleteBtnClick);
    connect(button("m_pBtnRefresh"), &QPushButton::clicked, this, &ydChangeGroupFace::OnRefreshBtnClick);
    connect(button("m_pBtnImport"), &QPushButton::clicked, this, &ydChangeGroupFace::OnImportBtnClick);
    connect(button("m_pBtnExport"), &QPushButton::clicked, this, &ydChangeGroupFace::OnExportBtnClick);
    connect(button("m_pBtnDownTemp"), &QPushButton::clicked, this, &ydChangeGroupFace::OnDownTempBtnClick);
    connect(button("m_pBtnSave"), &QPushButton::clicked, this, &ydChangeGroupFace::OnBtnSaveClick);
    if (m_grid) {
        connect(m_grid, &YdGroupFaceGrid::addPicFinish, this, &ydChangeGroupFace::hideBusy);
        connect(m_grid, &YdGroupFaceGrid::selPicObj, this, &ydChangeGroupFace::chkPicObjSlot);
        connect(m_grid, &YdGroupFaceGrid::showinfo, this, &ydChangeGroupFace::initDataByObj);
        connect(m_grid, &YdGroupFaceGrid::DeleteFaceInfoSig, this, &ydChangeGroupFace::DeleteFaceInfoSlot);
        connect(m_grid, &YdGroupFaceGrid::MoveToFaceInfoSig, this, &ydChangeGroupFace::MoveToFaceInfoSlot);
        connect(m_grid, &YdGroupFaceGrid::picSelReq, this, &ydChangeGroupFace::setSelAllChkBoxStatus);
        connect(m_pChkAll, &QCheckBox::clicked, m_grid, &YdGroupFaceGrid::setAllChecked);
    }
    if (m_pSyncModel) {
        connect(this, &ydChangeGroupFace::headerViewStateChange, m_pSyncModel,
                &YdApplyToDeviceModel::headerViewStateToTable);
        connect(m_pSyncModel, &YdApplyToDeviceModel::checkStateToHeaderView, this,
                &ydChangeGroupFace::tableItemChangedRsp);
    }
    connect(m_pHeaderChk, &QCheckBox::clicked, this, &ydChangeGroupFace::headerCheckBoxRsp);
    connect(m_PicWidEditPage, &ydFaceConfigWidget::getLocalPicture, this, &ydChangeGroupFace::getLocalPicSLOT);
    connect(m_PicWidEditPage, &ydFaceConfigWidget::getRemotePicture, this, &ydChangeGroupFace::getRemotePicSLOT);
    connect(m_pAddPicEditPage, &ydPicSelwidget::AddPicFinish, this, &ydChangeGroupFace::OnAddPinFinish);
    connect(m_pAddPicEditPage, &ydPicSelwidget::DelPicFinish, this, &ydChangeGroupFace::OnDelPicFinish);
    if (m_pDev)
        listenTo(m_pDev.data());
}

void ydChangeGroupFace::listenTo(DeviceIteminfo *dev)
{
    FaceOperateObj *hub = dev ? dev->m_faceOperate : nullptr;
    if (!hub)
        return;
    disconnect(hub, &FaceOperateObj::FaceConfigImage, this, &ydChangeGroupFace::FaceConfigAddFaceDialogSlot);
    disconnect(hub, &FaceOperateObj::Req_Failed, this, &ydChangeGroupFace::OnSearchFail);
    connect(hub, &FaceOperateObj::FaceConfigImage, this, &ydChangeGroupFace::FaceConfigAddFaceDialogSlot);
    connect(hub, &FaceOperateObj::Req_Failed, this, &ydChangeGroupFace::OnSearchFail);
    bool known = false;
    for (const QPointer<FaceOperateObj> &h : qAsConst(m_hubs))
        known = known || h == hub;
    if (!known)
        m_hubs << hub;
}

void ydChangeGroupFace::setGroupRowVisible(bool visible)
{
    m_pComGroup->setVisible(visible);
    m_pLabGroup->setVisible(visible);
    m_pLabAddFace->setVisible(visible);
    m_pAddPicEditPage->setVisible(visible);
}

// ---- requests ----

bool ydChangeGroupFace::post(DeviceIteminfo *dev, const QString &path, const QJsonObject &body, int index,
                             int timeout)
{
    if (!dev || !dev->httpClient())
        return false;
    return dev->httpClient()->postJson(path, body, index, timeout, -1);
}

void ydChangeGroupFace::showBusy(QWidget *anchor, int seconds)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.showBusy)
        h.showBusy(anchor, seconds);
}

void ydChangeGroupFace::hideBusy()
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.hideBusy)
        h.hideBusy();
}

bool ydChangeGroupFace::writeAllowed()
{
    if (FaceConfigHooks::aiConfigAllowed())
        return true;
    toast(kTextNoRight);
    return false;
}

// ---- listing ----

void ydChangeGroupFace::SearchFaces(qint64 groupId, QWidget *anchor)
{
    m_grpId = groupId;
    if (!m_pDev || !m_pDev->httpClient())
        return;
    if (m_grid)
        m_grid->clearPics();
    const QJsonObject data{
        {QStringLiteral("FaceInfo"), QJsonArray{QJsonObject{{QStringLiteral("GrpId"), double(groupId)}}}}};
    if (post(m_pDev.data(), QStringLiteral("/API/AI/AddedFaces/Search"), versioned(data), Search, kTimeoutSeconds))
        showBusy(anchor, kBusySeconds);
}

void ydChangeGroupFace::GetFacesByIndex()
{
    const int first = m_curPage * kPageSize;
    const int count = first + kPageSize < m_totalFaces ? kPageSize : m_totalFaces - first;
    const QJsonObject data{{QStringLiteral("Count"), count},        {QStringLiteral("StartIndex"), first},
                           {QStringLiteral("SimpleInfo"), 1},       {QStringLiteral("WithImage"), 0},
                           {QStringLiteral("WithFeature"), 0}};
    if (post(m_pDev.data(), QStringLiteral("/API/AI/AddedFaces/GetByIndex"), versioned(data), ByIndex,
             kTimeoutSeconds))
        showBusy(this, kBusySeconds);
}

void ydChangeGroupFace::GetFacesById()
{
    QJsonArray ids;
    for (qint64 id : qAsConst(m_pageFaceIds))
        ids << double(id);
    const QJsonObject data{{QStringLiteral("FacesId"), ids},
                           {QStringLiteral("SimpleInfo"), 0},
                           {QStringLiteral("WithImage"), 1},
                           {QStringLiteral("WithFeature"), 1}};
    if (post(m_pDev.data(), QStringLiteral("/API/AI/AddedFaces/GetById"), versioned(data), ById, kTimeoutSeconds))
        showBusy(this, kBusySeconds);
}

void ydChangeGroupFace::recHttpResp(int index, QJsonObject obj, int res)
{
    // The replies carry persons' data and pictures: only their size is logged.
    qDebug() << "ydChangeGroupFace::recHttpResp" << index << res << obj.size();
    if (index < Search || index > Move)
        return;
    QJsonObject reply = obj;
    reply.remove(QStringLiteral("htt_status"));
    reply.remove(QStringLiteral("vmssendobj"));
    if (res == 1 || reply.isEmpty()) {
        hideBusy();
        toast(kTextListFailed);
        return;
    }
    if (res == 2) {
        hideBusy();
        toast(kTextTimeout);
        return;
    }
    switch (index) {
    case Search: onSearchReply(obj, res); break;
    case ByIndex: onFacesByIndexReply(obj, res); break;
    case ById: onFacesByIdReply(obj, res); break;
    case Remove: onRemoveReply(obj); break;
    case Move: onMoveReply(obj); break;
    default: break;
    }
}

void ydChangeGroupFace::onSearchReply(const QJsonObject &obj, int res)
{
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    if (!numericResultOk(data, res))
        toast(kTextListFailed);
    m_totalFaces = qMax(0, data.value(QLatin1String("Count")).toInt());
    m_pageCount = (m_totalFaces + kPageSize - 1) / kPageSize;
    m_pLabPage->setText(m_pageCount < 1 ? QStringLiteral("/1") : QStringLiteral("/%1").arg(m_pageCount));
    m_curPage = 0;
    m_pEditPage->setText(QStringLiteral("1"));
    if (m_totalFaces > 0) {
        GetFacesByIndex();
        return;
    }
    m_pageFaces.clear();
    m_pageFaceIds.clear();
    showFacePage({}, {});
    hideBusy();
}

void ydChangeGroupFace::onFacesByIndexReply(const QJsonObject &obj, int res)
{
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    if (!numericResultOk(data, res))
        toast(kTextListFailed);
    m_pageFaceIds.clear();
    for (const QJsonValue &v : data.value(QLatin1String("FaceInfo")).toArray())
        m_pageFaceIds << idOf(v.toObject());
    if (m_pageFaceIds.isEmpty()) {
        hideBusy();
        return;
    }
    GetFacesById();
}

void ydChangeGroupFace::onFacesByIdReply(const QJsonObject &obj, int res)
{
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    if (!numericResultOk(data, res))
        toast(kTextListFailed);
    m_pageFaces.clear();
    for (const QJsonValue &v : data.value(QLatin1String("FaceInfo")).toArray())
        m_pageFaces << v.toObject();
    showFacePage(m_pageFaces.mid(0, kPageSize), m_pageFaceIds);
    // The grid says when it has shown a page; no grid, or no record to
    // show, and nothing else would end the wait.
    if (!m_grid || m_pageFaces.isEmpty())
        hideBusy();
}

void ydChangeGroupFace::showFacePage(const QList<QJsonObject> &faces, const QList<qint64> &ids)
{
    m_checkedCount = 0;
    m_checkedFaces.clear();
    m_pChkAll->setCheckState(Qt::Unchecked);
    if (m_grid) {
        m_grid->clearPics();
        if (!faces.isEmpty())
            m_grid->addFacePics(faces, {}, true);
    }
    Q_UNUSED(ids)
}

bool ydChangeGroupFace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pEditPage || event->type() != QEvent::KeyPress)
        return Widget_DialogBase::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    bool ok = false;
    int candidate = m_pEditPage->text().toInt(&ok, 10);
    candidate = (ok ? candidate : 0) - 1;
    if (candidate < 0 || candidate >= m_pageCount) {
        toast(kTextBadPage);
        return true;
    }
    m_curPage = candidate;
    GetFacesByIndex();
    return false;
}

void ydChangeGroupFace::OnPageBtnClick()
{
    if (m_pageCount <= 1)
        return;
    QObject *s = sender();
    if (s == m_pBtnFirst) {
        m_curPage = 0;
    } else if (s == m_pBtnLast) {
        m_curPage = m_pageCount - 1;
    } else if (s == m_pBtnPrev) {
        if (m_curPage == 0)
            return;
        --m_curPage;
    } else if (s == m_pBtnNext) {
        if (m_curPage >= m_pageCount - 1)
            return;
        ++m_curPage;
    } else {
        return;
    }
    m_pEditPage->setText(QString::number(m_curPage + 1));
    GetFacesByIndex();
}

void ydChangeGroupFace::reload()
{
    m_checkedCount = 0;
    m_checkedFaces.clear();
    m_pChkAll->setCheckState(Qt::Unchecked);
    SearchFaces(m_grpId, this);
}

void ydChangeGroupFace::OnRefreshBtnClick()
{
    reload();
}

// ---- the form ----

void ydChangeGroupFace::initDataByObj(QJsonObject record)
{
    m_labInformation->setText(languageText(kTextInformation));
    setGroupRowVisible(true);
    m_curFace = record;
    const QString group = groupNameOf(m_pDev.data(), qint64(record.value(QLatin1String("GrpId")).toDouble()));
    const int at = m_pComGroup->findText(group);
    if (at >= 0)
        m_pComGroup->setCurrentIndex(at);
    m_pLineName->setText(record.value(QLatin1String("Name")).toString());
    m_pLineAge->setText(QString::number(record.value(QLatin1String("Age")).toInt()));
    const int sex = record.value(QLatin1String("Sex")).toInt();
    m_pComboSexEditPage->setCurrentIndex(sex == 0 || sex == 1 ? sex : -1);
    for (const Field &f : kTextFields)
        lineEdit(f.object)->setText(record.value(QLatin1String(f.key)).toString());
    m_pTextRemark->setPlainText(record.value(QLatin1String("Remark")).toString());
    m_voicePromptsTm = record.value(QLatin1String("VoicePromptsTm")).toArray();
    m_voicePromptsChn = record.value(QLatin1String("VoicePromptsChn")).toArray();
    m_voicePromptsSel = record.value(QLatin1String("VoicePromptsSel")).toArray();
    m_enableChnAlarm = record.value(QLatin1String("EnableChnAlarm")).toArray();
    const QJsonValue image = record.value(QLatin1String("Image1"));
    m_PicWidEditPage->setPicture(image.isString() ? QByteArray::fromBase64(image.toString().toLatin1())
                                                  : QByteArray());
    if (record.isEmpty()) {
        onExtraPicturesReply({});
    } else {
        const QJsonObject body{{QStringLiteral("msgType"), QStringLiteral("AI_getExtraFaces")},
                               {QStringLiteral("data"),
                                QJsonObject{{QStringLiteral("MsgId"), QLatin1String(kExtraFacesTag)},
                                            {QStringLiteral("FaceId"), record.value(QLatin1String("Id"))},
                                            {QStringLiteral("WithImage"), 1},
                                            {QStringLiteral("WithFeature"), 0}}}};
        post(m_pDev.data(), QStringLiteral("/API/AI/ExtraFaces/Get"), body, AiHub, kTimeoutSeconds);
    }
    if (m_pSyncModel) {
        for (YdApplyToDeviceEntry *e : m_pSyncModel->getSelectedList())
            e->result.clear();
        m_pTableDev->viewport()->update();
    }
}

void ydChangeGroupFace::chkPicObjSlot(int status, QJsonObject record)
{
    if (status != 0)
        m_checkedFaces << record;
    else
        m_checkedFaces.removeOne(record);
}

void ydChangeGroupFace::setSelAllChkBoxStatus(int state)
{
    m_checkedCount += state == 2 ? 1 : -1;
    const int shown = m_grid ? m_grid->picCount() : 0;
    if (m_checkedCount <= 0)
        m_pChkAll->setCheckState(Qt::Unchecked);
    else if (m_checkedCount == shown)
        m_pChkAll->setCheckState(Qt::Checked);
    else
        m_pChkAll->setCheckState(Qt::PartiallyChecked);
}

void ydChangeGroupFace::headerCheckBoxRsp()
{
    int state = m_pHeaderChk->checkState();
    if (state == Qt::PartiallyChecked) {
        state = Qt::Checked;
        m_pHeaderChk->setCheckState(Qt::Checked);
    }
    emit headerViewStateChange(state);
}

void ydChangeGroupFace::tableItemChangedRsp(int state)
{
    const QSignalBlocker block(m_pHeaderChk);
    m_pHeaderChk->setCheckState(state == 0 ? Qt::Unchecked : state == 2 ? Qt::Checked : Qt::PartiallyChecked);
}

QList<DeviceIteminfo *> ydChangeGroupFace::getSaveTargets() const
{
    // Targets are the chosen rows' devices themselves: two devices of one
    // name are two different recorders.
    QList<DeviceIteminfo *> out;
    if (!m_pSyncModel)
        return out;
    const QList<DeviceIteminfo *> known = YdApplyToDeviceModel::deviceSource()
                                              ? YdApplyToDeviceModel::deviceSource()()
                                              : QList<DeviceIteminfo *>();
    for (YdApplyToDeviceEntry *e : m_pSyncModel->getSelectedList()) {
        if (!e->online || !e->device || !known.contains(e->device) || !e->device->isOnline())
            continue;
        if (!out.contains(e->device))
            out << e->device;
    }
    return out;
}

QJsonArray ydChangeGroupFace::getGroupAlarmChannels() const
{
    if (!m_pDev || !m_pDev->m_faceGroups.contains(m_grpId))
        return {};
    return m_pDev->m_faceGroups.value(m_grpId).value(QLatin1String("EnableChnAlarm")).toArray();
}

QString ydChangeGroupFace::groupNameOf(const DeviceIteminfo *device, qint64 groupId)
{
    if (!device || !device->m_faceGroups.contains(groupId))
        return QString();
    return device->m_faceGroups.value(groupId).value(QLatin1String("Name")).toString();
}

QJsonObject ydChangeGroupFace::BulkAddInit()
{
    QJsonArray periods;
    QJsonArray channels;
    for (int i = 0; i < 12; ++i) {
        periods << QJsonObject{{QStringLiteral("StartHour"), 0}, {QStringLiteral("StartMinute"), 0},
                               {QStringLiteral("StartSecond"), 0}, {QStringLiteral("EndHour"), 23},
                               {QStringLiteral("EndMinute"), 59}, {QStringLiteral("EndSecond"), 59}};
        channels << 255;
    }
    return {{QStringLiteral("VoicePromptsTm"), periods},
            {QStringLiteral("VoicePromptsChn"), channels},
            {QStringLiteral("VoicePromptsSel"), QJsonArray{1, 0, 0, 0}}};
}

void ydChangeGroupFace::ShowChannelList()
{
    if (!m_pDev)
        return;
    const QStringList names = m_pDev->defaultChannelNames();
    const QJsonArray group = getGroupAlarmChannels();
    const QJsonArray start = m_enableChnAlarm.isEmpty() ? group : m_enableChnAlarm;
    QStringList checked;
    for (int c : platealarm::channelsOf(start))
        checked << m_pDev->channelName(uint(c));
    auto *chooser = new ydAlarmOutWidget(names, checked, false);
    QList<quint8> bits;
    connect(chooser, &Widget_DialogBase::doneRequest, chooser, [chooser, &bits](int result, QObject *) {
        if (result == 0)
            bits = chooser->getAlarmOutBits();
    });
    if (LibraryHooks::run(chooser, languageText(kTextAlarm), this) != 0)
        return;
    m_enableChnAlarm = platealarm::mergeChoice(m_enableChnAlarm, bits, names.size(), group);
}

void ydChangeGroupFace::VoicePrompts()
{
    // The schedule is edited on a copy; it reaches the recorder with Save.
    LPInfoRecord edited;
    edited.device = m_pDev.data();
    edited.VoicePromptsChn = m_voicePromptsChn;
    edited.VoicePromptsSel = m_voicePromptsSel;
    edited.VoicePromptsTm = m_voicePromptsTm;
    auto *dialog = new Widget_VoicePrompts(&edited, 1);
    connect(this, &ydChangeGroupFace::sendwidgetPromptsRes, dialog, &Widget_VoicePrompts::ParseSendJson);
    if (LibraryHooks::run(dialog, languageText(kTextPrompts), this) != 1)
        return;
    m_voicePromptsChn = edited.VoicePromptsChn;
    m_voicePromptsSel = edited.VoicePromptsSel;
    m_voicePromptsTm = edited.VoicePromptsTm;
}

void ydChangeGroupFace::getLocalPicSLOT()
{
    const QStringList files = LibraryHooks::choose(LibraryHooks::ExistingFiles,
                                                   QStringLiteral("*.jpg *.jpeg *.png "), lastPictureFolder());
    if (files.size() != 1) {
        toast(kTextOnePicture);
        return;
    }
    lastPictureFolder() = QFileInfo(files.first()).absolutePath();
    QByteArray bytes;
    if (readBounded(files.first(), kMaxPictureBytes, bytes) == ReadResult::TooLarge) {
        toast(kTextOnePicture);
        return;
    }
    // The picture goes as read; an empty file leaves the face without one.
    m_curFace.insert(QStringLiteral("Image1"), bytes.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                               : QJsonValue(QString::fromLatin1(bytes.toBase64())));
    m_PicWidEditPage->setPicture(bytes);
}

namespace {
// The picture of a snapped face: "FaceImage", or "Image1" when the record
// says its face picture is not there.
QString snapshotPicture(const QJsonObject &snap)
{
    const QJsonValue flag = snap.value(QLatin1String("bFaceImage"));
    const bool inImage1 = flag.isBool() && !flag.toBool();
    return snap.value(QLatin1String(inImage1 ? "Image1" : "FaceImage")).toString();
}

int int32Of(const QJsonValue &v)
{
    // Converting a double outside int's range (or NaN) to int is undefined:
    // the range is checked on the double first.
    const double d = v.toDouble();
    if (!(d >= double(std::numeric_limits<int>::min()) && d <= double(std::numeric_limits<int>::max())))
        return 0;
    return d == double(int(d)) ? int(d) : 0;
}
} // namespace

QJsonObject ydChangeGroupFace::snapshotFaces(const QList<QJsonObject> &snapshots, qint64 groupId)
{
    QJsonArray faces;
    for (const QJsonObject &snap : snapshots) {
        QJsonObject face = BulkAddInit();
        face.insert(QStringLiteral("Name"), QString::number(int32Of(snap.value(QLatin1String("EndTime")))));
        face.insert(QStringLiteral("Age"), int32Of(snap.value(QLatin1String("fAttrAge"))));
        face.insert(QStringLiteral("Image1"), snapshotPicture(snap));
        face.insert(QStringLiteral("Sex"), int32Of(snap.value(QLatin1String("Gender"))));
        face.insert(QStringLiteral("GrpId"), double(groupId));
        faces << face;
    }
    return {{QStringLiteral("msgType"), QStringLiteral("AI_addFaces")},
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("MsgId"), QLatin1String(kModifyFacesTag)},
                                                 {QStringLiteral("FaceInfo"), faces}}}};
}

void ydChangeGroupFace::getRemotePicSLOT()
{
    if (!writeAllowed())
        return;
    QList<QJsonObject> snapshots;
    const ydPicSelwidget::SnapPicker &picker = ydPicSelwidget::snapPicker();
    if (!picker || !picker(m_pDev.data(), m_curFace, this, snapshots))
        return;
    if (snapshots.isEmpty()) {
        toast(kTextOnePicture);
        return;
    }
    QJsonObject body;
    if (snapshots.size() == 1) {
        auto *form = new ydImportDeviceImageInfo(QByteArray::fromBase64(snapshotPicture(snapshots.first()).toLatin1()));
        form->setDevice(m_pDev.data());
        form->setGroupId(int(m_grpId));
        QPointer<ydImportDeviceImageInfo> guard(form);
        connect(form, &Widget_DialogBase::doneRequest, this, [guard, &body](int result, QObject *) {
            if (result == 1 && guard)
                body = guard->resultBody();
        });
        if (LibraryHooks::run(form, QString(), this) != 1 || body.isEmpty())
            return;
    } else {
        body = snapshotFaces(snapshots, m_grpId);
    }
    if (m_pDev && m_pDev->apiProtocol() != 2)
        post(m_pDev.data(), QStringLiteral("/API/AI/Faces/Add"), body, AiHub, kTimeoutSeconds);
    showBusy(this, kBusySeconds);
}

// ---- save ----

qint64 ydChangeGroupFace::chosenGroupId(const QMap<qint64, QJsonObject> &groups) const
{
    if (m_pComGroup->isHidden())
        return m_grpId;
    const QString name = m_pComGroup->currentText();
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        if (it.value().value(QLatin1String("Name")).toString() == name)
            return it.key();
    return -1;
}

QJsonObject ydChangeGroupFace::formFace(qint64 groupId, bool withId) const
{
    QJsonObject face;
    if (withId)
        face.insert(QStringLiteral("Id"), m_curFace.value(QLatin1String("Id")));
    face.insert(QStringLiteral("Name"), m_pLineName->text());
    face.insert(QStringLiteral("Age"), m_pLineAge->text().toInt());
    face.insert(QStringLiteral("Sex"), m_pComboSexEditPage->currentIndex());
    for (const Field &f : kTextFields)
        face.insert(QLatin1String(f.key), lineEdit(f.object)->text());
    face.insert(QStringLiteral("Remark"), m_pTextRemark->toPlainText());
    face.insert(QStringLiteral("GrpId"), double(groupId));
    face.insert(QStringLiteral("VoicePromptsTm"), m_voicePromptsTm);
    face.insert(QStringLiteral("VoicePromptsChn"), m_voicePromptsChn);
    face.insert(QStringLiteral("VoicePromptsSel"), m_voicePromptsSel);
    face.insert(QStringLiteral("EnableChnAlarm"), m_enableChnAlarm);
    face.insert(QStringLiteral("Image1"), m_curFace.value(QLatin1String("Image1")));
    return face;
}

void ydChangeGroupFace::setRowStatus(DeviceIteminfo *dev, const QString &onlyWhen, const QString &text)
{
    if (!m_pSyncModel)
        return;
    for (YdApplyToDeviceEntry *e : m_pSyncModel->getSelectedList())
        if (e->device == dev && (onlyWhen.isEmpty() || e->result == onlyWhen))
            e->result = text;
    m_pTableDev->viewport()->update();
}

void ydChangeGroupFace::OnBtnSaveClick()
{
    if (m_curFace.value(QLatin1String("Image1")).isNull()) {
        toast(kTextNoPicture);
        return;
    }
    if (m_pLineName->text().isEmpty() || m_pLineAge->text().isEmpty()) {
        toast(kTextNoNameAge);
        return;
    }
    const QList<DeviceIteminfo *> targets = getSaveTargets();
    if (targets.isEmpty()) {
        toast(kTextNoTarget);
        return;
    }
    if (!writeAllowed())
        return;
    bool sent = false;
    for (DeviceIteminfo *dev : targets) {
        if (!dev->m_faceOperate)
            continue;
        listenTo(dev);
        const qint64 group = chosenGroupId(dev->m_faceGroups);
        const bool out = group == -1 ? addGroupToDevice(dev) : addOrModifyFace(dev, group);
        // Its row says so instead of "Editing face" (or nothing) for good.
        if (!out)
            setRowStatus(dev, QString(), unsentStatus(dev));
        sent = out || sent;
    }
    if (sent)
        showBusy(this, kBusySeconds);
}

bool ydChangeGroupFace::addOrModifyFace(DeviceIteminfo *dev, qint64 groupId)
{
    const bool modify = dev == m_pDev.data() && groupId == m_grpId;
    const QJsonObject body{
        {QStringLiteral("msgType"), modify ? QStringLiteral("AI_modifyFaces") : QStringLiteral("AI_addFaces")},
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("MsgId"), QLatin1String(kModifyFacesTag)},
                                             {QStringLiteral("FaceInfo"), QJsonArray{formFace(groupId, modify)}}}}};
    bool sent = false;
    if (dev && dev->apiProtocol() != 2)
        sent = post(dev, modify ? QStringLiteral("/API/AI/Faces/Modify") : QStringLiteral("/API/AI/Faces/Add"), body,
                    AiHub, kTimeoutSeconds);
    if (m_pSyncModel) {
        for (YdApplyToDeviceEntry *e : m_pSyncModel->getSelectedList()) {
            if (!e->online)
                e->result = QLatin1String(kStatusUnsupported);
            else if (e->device == dev)
                e->result = QLatin1String(kStatusEditing);
        }
        m_pTableDev->viewport()->update();
    }
    return sent;
}

bool ydChangeGroupFace::addGroupToDevice(DeviceIteminfo *dev)
{
    if (!dev || dev->apiProtocol() == 2)
        return false;
    const QJsonObject body{
        {QStringLiteral("msgType"), QStringLiteral("AI_addGroup")},
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("MsgId"), QLatin1String(kAddGroupTag)},
                     {QStringLiteral("Group"), QJsonArray{QJsonObject{{QStringLiteral("Name"), m_pComGroup->currentText()},
                                                                      {QStringLiteral("DetectType"), 0},
                                                                      {QStringLiteral("Id"), -1}}}}}}};
    return post(dev, QStringLiteral("/API/AI/FDGroup/Add"), body, AiHub, kTimeoutSeconds);
}

void ydChangeGroupFace::FaceConfigAddFaceDialogSlot(QJsonObject obj, DeviceIteminfo *dev)
{
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const QString tag = data.value(QLatin1String("MsgId")).toString();
    if (tag == QLatin1String(kExtraFacesTag)) {
        if (dev == m_pDev.data())
            onExtraPicturesReply(data);
    } else if (tag == QLatin1String(kAddGroupTag)) {
        onAddGroupReply(data, dev);
    } else if (tag == QLatin1String(kModifyFacesTag)) {
        onModifyReply(data, dev);
    }
}

void ydChangeGroupFace::onExtraPicturesReply(const QJsonObject &data)
{
    m_extraPics.clear();
    if (data.isEmpty()) {
        m_pAddPicEditPage->setRepeatVisitorPics({}, m_pDev.data(), QJsonObject());
        return;
    }
    const QJsonArray extra = data.value(QLatin1String("ExtFaceInfo")).toArray();
    const int count = qMin(extra.size(), data.value(QLatin1String("Count")).toInt(extra.size()));
    for (int i = 0; i < count; ++i) {
        const QJsonObject face = extra.at(i).toObject();
        if (!m_pAddPicEditPage->deletedHere(face)) // else a read that answered after the deletion
            m_extraPics << face;
    }
    m_pAddPicEditPage->setRepeatVisitorPics(m_extraPics, m_pDev.data(), m_curFace);
}

void ydChangeGroupFace::onAddGroupReply(const QJsonObject &data, DeviceIteminfo *dev)
{
    if (!dev)
        return;
    for (const QJsonValue &v : data.value(QLatin1String("Group")).toArray())
        dev->m_faceGroups.insert(idOf(v.toObject()), v.toObject());
    const QList<int> results = resultsOf(data);
    if (results.isEmpty() || results.first() != 0) {
        toastText(dev->m_address + QLatin1Char(' ') + languageText(kTextGroupFailed));
        hideBusy();
        return;
    }
    const qint64 group = chosenGroupId(dev->m_faceGroups);
    if (group == -1) { // the recorder said yes but named no such group
        toastText(dev->m_address + QLatin1Char(' ') + languageText(kTextGroupFailed));
        hideBusy();
        return;
    }
    if (!addOrModifyFace(dev, group)) {
        // The group is there but the face could not follow: no answer comes.
        setRowStatus(dev, QString(), unsentStatus(dev));
        hideBusy();
    }
}

void ydChangeGroupFace::onModifyReply(const QJsonObject &data, DeviceIteminfo *dev)
{
    const QList<int> results = resultsOf(data);
    const bool batchReply = m_batchOut && dev == m_pDev.data();
    int first = results.isEmpty() ? -1 : results.first();
    // A batch that went in only in part is told by its first refusal, not
    // as a success by its first face.
    if (batchReply) {
        for (int r : results) {
            if (r != 0) {
                first = r;
                break;
            }
        }
    }
    // Only 0 is a success; every other code is the recorder's refusal.
    switch (first) {
    case 0: toast(kTextSucceeded, true); break;
    case -3:
    case -14: toast(kTextTooMany); break;
    case -12: toast(kTextLimit); break;
    case -26: toast(kTextLibraryFull); break;
    default: toast(kTextRequestFailed); break;
    }
    // Only the editor's own recorder is sent the import; another recorder's
    // answer is that of a save to it.
    if (batchReply) {
        // The reply of a folder batch: the next batch only after a success,
        // and a refused batch ends the import.
        m_batchOut = false;
        bool allOk = !results.isEmpty();
        for (int r : results)
            allOk = allOk && r == 0;
        if (!allOk) {
            m_pendingPicFiles.clear();
            m_pendingCsvFaces.clear();
        }
        if (!m_pendingPicFiles.isEmpty()) {
            BulkAddFaces();
            return;
        }
        if (!m_pendingCsvFaces.isEmpty()) {
            sendNextCsvBatch();
            return;
        }
        hideBusy();
        reload();
        return;
    }
    setRowStatus(dev, QLatin1String(kStatusEditing),
                 first != 0 ? QLatin1String(kStatusFailed) : languageText(kTextEdited));
    if (dev == m_pDev.data())
        reload();
    else if (!m_batchOut)
        hideBusy(); // while a batch is out its wait goes on
}

void ydChangeGroupFace::OnSearchFail(int)
{
    toast(kTextRequestFailed);
    // The failure of another recorder's hub is that of a save to it: the
    // import to the editor's recorder and its wait go on.
    auto *hub = qobject_cast<FaceOperateObj *>(sender());
    if (m_batchOut && hub && (!m_pDev || hub != m_pDev->m_faceOperate))
        return;
    // A batch the hub reported as failed is not resumed by a later reply.
    if (m_batchOut) {
        m_batchOut = false;
        m_pendingPicFiles.clear();
        m_pendingCsvFaces.clear();
    }
    hideBusy();
}

void ydChangeGroupFace::OnAddPinFinish()
{
    m_extraPics << m_pAddPicEditPage->pendingExtraFaces;
    m_pAddPicEditPage->setRepeatVisitorPics(m_extraPics, m_pDev.data(), m_curFace);
    m_pAddPicEditPage->pendingExtraFaces.clear();
    initDataByObj(m_curFace);
}

void ydChangeGroupFace::OnDelPicFinish()
{
    m_extraPics.removeOne(m_pAddPicEditPage->deletingExtraFace);
    m_pAddPicEditPage->setRepeatVisitorPics(m_extraPics, m_pDev.data(), m_curFace);
    hideBusy();
}

// ---- delete, move, export ----

void ydChangeGroupFace::DeleteFaceInfoSlot(QJsonObject obj)
{
    if (!m_pDev || !m_pDev->httpClient() || !writeAllowed())
        return;
    // A removed person is gone from the recorder: ask first (0 confirms).
    if (LibraryHooks::run(new Widget_ConfirmBox(languageText(kTextDeleteAsk)), languageText(kTextDelete), this) != 0)
        return;
    const QJsonObject data{{QStringLiteral("FaceInfo"), QJsonArray{obj}}, {QStringLiteral("Count"), 1}};
    if (post(m_pDev.data(), QStringLiteral("/API/AI/Faces/Remove"), versioned(data), Remove, kTimeoutSeconds))
        showBusy(this, kBusySeconds);
}

void ydChangeGroupFace::OnDeleteBtnClick()
{
    if (m_checkedFaces.isEmpty()) {
        toast(kTextNoChecked);
        return;
    }
    if (!writeAllowed())
        return;
    auto *dialog = new YdFaceConfigDeviceDialog(nullptr, m_pDev.data());
    dialog->setFaceList(m_checkedFaces);
    if (LibraryHooks::run(dialog, languageText(kTextDelete), this) != 1) {
        initDataByObj(QJsonObject());
        reload();
    }
}

void ydChangeGroupFace::MoveToFaceInfoSlot(QJsonObject obj)
{
    if (!m_pDev) {
        toast(kTextNoDevice);
        return;
    }
    if (!writeAllowed())
        return;
    auto *dialog = new YdSelectFaceGroupDialog(nullptr, m_pDev.data());
    QPointer<YdSelectFaceGroupDialog> guard(dialog);
    int chosen = -1;
    connect(dialog, &Widget_DialogBase::doneRequest, this, [guard, &chosen](int result, QObject *) {
        if (result == 1 && guard)
            chosen = guard->chosenGroupId();
    });
    if (LibraryHooks::run(dialog, languageText(kTextMoveTitle), this) != 1 || chosen < 0)
        return;
    if (post(m_pDev.data(), QStringLiteral("/API/AI/FDGroup/Change"),
             YdSelectFaceGroupDialog::moveRequest(obj, chosen), Move, kTimeoutSeconds))
        showBusy(this, kBusySeconds);
}

void ydChangeGroupFace::onRemoveReply(const QJsonObject &obj)
{
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const QList<int> results = resultsOf(data);
    if (data.isEmpty() || results.isEmpty()) {
        qDebug() << "ydChangeGroupFace: remove reply without results";
        hideBusy();
        return;
    }
    for (int r : results) {
        if (r != 0) {
            toast(kTextRemoveFailed);
            hideBusy();
            return;
        }
    }
    hideBusy();
    initDataByObj(QJsonObject());
    reload();
}

void ydChangeGroupFace::onMoveReply(const QJsonObject &obj)
{
    for (int r : resultsOf(obj.value(QLatin1String("data")).toObject())) {
        if (r != 0) {
            hideBusy();
            toast(kTextMoveFailed);
            return;
        }
    }
    initDataByObj(QJsonObject());
    reload();
}

void ydChangeGroupFace::OnExportBtnClick()
{
    if (m_checkedFaces.isEmpty()) {
        toast(kTextNoExport);
        return;
    }
    auto *dialog = new YdExportFacePicDlg(m_checkedFaces);
    dialog->setExportType(3);
    LibraryHooks::run(dialog, languageText(kTextExportTitle), this);
}

// ---- folder import ----

void ydChangeGroupFace::OnImportBtnClick()
{
    auto *chooser = new ydBatchImportPic;
    QPointer<ydBatchImportPic> guard(chooser);
    int source = ydBatchImportPic::None;
    connect(chooser, &Widget_DialogBase::doneRequest, this, [guard, &source](int result, QObject *) {
        if (result == 1 && guard)
            source = guard->importType();
    });
    if (LibraryHooks::run(chooser, languageText(kTextImport), this) != 1)
        return;
    if (source == ydBatchImportPic::Snapshots)
        getRemotePicSLOT();
    else if (source == ydBatchImportPic::LocalFile)
        OnImportLocalPic();
    else if (source == ydBatchImportPic::Folder)
        OnImportLocalDir();
}

void ydChangeGroupFace::OnImportLocalPic()
{
    const QStringList chosen = LibraryHooks::choose(
        LibraryHooks::ExistingFiles, QStringLiteral("*.csv;;*.png;;*.jpg;;*.jpeg;;*.bmp"), lastPictureFolder());
    if (chosen.isEmpty())
        return;
    const QString path = chosen.first();
    lastPictureFolder() = QFileInfo(path).absolutePath();
    // Told by the file's suffix, not by a word anywhere in its path.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv")) {
        bool tooLarge = false;
        const QList<QStringList> rows = readFaceCsv(path, &tooLarge);
        if (tooLarge)
            toastLeftOut({QFileInfo(path).fileName()});
        else
            importFacesFromCsv(rows, path);
        return;
    }
    if (!QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp")}
             .contains(suffix))
        return;
    QByteArray picture;
    const ReadResult read = readBounded(path, kMaxPictureBytes, picture);
    if (read == ReadResult::Unopened || !writeAllowed())
        return;
    if (read == ReadResult::TooLarge) {
        toastLeftOut({QFileInfo(path).fileName()});
        return;
    }
    auto *form = new ydImportDeviceImageInfo(picture);
    form->setDevice(m_pDev.data());
    form->setGroupId(int(m_grpId));
    const QJsonObject named = faceFromFile(path, m_grpId);
    if (named.contains(QLatin1String("Name")) && QFileInfo(path).completeBaseName().contains(QLatin1String("!@")))
        form->setPersonInfo(named.value(QLatin1String("Name")).toString(),
                            QString::number(named.value(QLatin1String("Age")).toInt()),
                            named.value(QLatin1String("Sex")).toInt());
    QPointer<ydImportDeviceImageInfo> guard(form);
    QJsonObject body;
    connect(form, &Widget_DialogBase::doneRequest, this, [guard, &body](int result, QObject *) {
        if (result == 1 && guard)
            body = guard->resultBody();
    });
    if (LibraryHooks::run(form, QString(), this) != 1 || body.isEmpty())
        return;
    if (m_pDev && m_pDev->apiProtocol() != 2)
        post(m_pDev.data(), QStringLiteral("/API/AI/Faces/Add"), body, AiHub, kTimeoutSeconds);
    showBusy(this, kBusySeconds);
}

QList<QStringList> ydChangeGroupFace::readFaceCsv(const QString &path, bool *tooLarge)
{
    QList<QStringList> rows;
    QByteArray bytes;
    const ReadResult read = readBounded(path, kMaxListBytes, bytes);
    if (tooLarge)
        *tooLarge = read == ReadResult::TooLarge;
    if (read != ReadResult::Done)
        return rows;
    QTextCodec *codec = QTextCodec::codecForName("GB2312");
    const QString text = codec ? codec->toUnicode(bytes) : QString::fromLocal8Bit(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        line.remove(QLatin1Char('\r'));
        if (i == 0) {
            rows << line.split(QLatin1Char(','));
            continue;
        }
        if (line.isEmpty())
            continue;
        const QStringList pieces = line.split(QLatin1Char('"'), QString::SkipEmptyParts);
        if (pieces.size() <= 1) {
            rows << line.split(QLatin1Char(','));
            continue;
        }
        QStringList fields = pieces.first().split(QLatin1Char(','));
        if (!fields.isEmpty() && fields.last().isEmpty())
            fields.removeLast();
        fields << pieces.last();
        rows << fields;
    }
    return rows;
}

void ydChangeGroupFace::importFacesFromCsv(const QList<QStringList> &rows, const QString &csvPath)
{
    if (rows.size() < 2 || !writeAllowed())
        return;
    // A picture is read only from the list's own folder, and only when it
    // decodes: a list cannot make the program send any other file.
    const QString folder = QFileInfo(csvPath).canonicalPath();
    QStringList refused;
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList &f = rows.at(i);
        if (f.size() != 13)
            continue;
        const QFileInfo picture(QDir(folder).filePath(QFileInfo(f.at(3)).fileName()));
        QByteArray bytes;
        if (picture.exists() && picture.canonicalPath() == folder)
            readBounded(picture.canonicalFilePath(), kMaxPictureBytes, bytes);
        if (bytes.isEmpty() || boundedpicture::read(bytes, "face library picture").isNull()) {
            refused << f.at(3);
            continue;
        }
        QJsonObject face = BulkAddInit();
        face.insert(QStringLiteral("Name"), f.at(0));
        face.insert(QStringLiteral("Sex"), f.at(1) == QLatin1String("male") ? 0 : 1);
        face.insert(QStringLiteral("Age"), f.at(2).toInt());
        face.insert(QStringLiteral("Country"), f.at(4));
        face.insert(QStringLiteral("Nation"), f.at(5));
        face.insert(QStringLiteral("NativePlace"), f.at(6));
        face.insert(QStringLiteral("IdCode"), f.at(7));
        face.insert(QStringLiteral("Job"), f.at(8));
        face.insert(QStringLiteral("Phone"), f.at(9));
        face.insert(QStringLiteral("Email"), f.at(10));
        face.insert(QStringLiteral("Domicile"), f.at(11));
        face.insert(QStringLiteral("Remark"), f.at(12));
        face.insert(QStringLiteral("GrpId"), double(m_grpId));
        face.insert(QStringLiteral("Image1"), QString::fromLatin1(bytes.toBase64()));
        m_pendingCsvFaces << face;
    }
    if (!refused.isEmpty())
        toastLeftOut(refused);
    if (!m_batchOut)
        sendNextCsvBatch();
}

void ydChangeGroupFace::sendNextCsvBatch()
{
    if (m_pendingCsvFaces.isEmpty())
        return;
    QJsonArray faces;
    for (int i = 0; i < kPageSize && !m_pendingCsvFaces.isEmpty(); ++i)
        faces << m_pendingCsvFaces.takeFirst();
    const QJsonObject body{{QStringLiteral("msgType"), QStringLiteral("AI_addFaces")},
                           {QStringLiteral("data"), QJsonObject{{QStringLiteral("MsgId"), QLatin1String(kModifyFacesTag)},
                                                                {QStringLiteral("FaceInfo"), faces}}}};
    if (m_pDev && m_pDev->apiProtocol() != 2 &&
        post(m_pDev.data(), QStringLiteral("/API/AI/Faces/Add"), body, AiHub, kTimeoutSeconds)) {
        m_batchOut = true;
        showBusy(this, kBusySeconds);
    } else {
        m_pendingCsvFaces.clear();
    }
}

void ydChangeGroupFace::OnDownTempBtnClick()
{
    const QString source = QCoreApplication::applicationDirPath() + QStringLiteral("/import_template_enu.zip");
    const QStringList chosen = LibraryHooks::choose(LibraryHooks::Folder, QString(), lastPictureFolder());
    if (chosen.isEmpty())
        return;
    lastPictureFolder() = chosen.first();
    if (!QFileInfo::exists(source))
        return;
    const QString target = chosen.first() + QStringLiteral("/import_template_enu.zip");
    QFile::remove(target);
    const bool copied = QFile::copy(source, target);
    toast(copied ? kTextTemplateSaved : kTextTemplateFailed, copied);
}

void ydChangeGroupFace::OnImportLocalDir()
{
    const QStringList chosen = LibraryHooks::choose(LibraryHooks::Folder, QString(), QString());
    if (chosen.isEmpty())
        return;
    lastPictureFolder() = chosen.first();
    importFolder(chosen.first());
}

void ydChangeGroupFace::importFolder(const QString &folder)
{
    if (!writeAllowed())
        return;
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp")},
        QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &f : files)
        m_pendingPicFiles << folder + QLatin1Char('/') + f.fileName();
    if (!m_batchOut)
        BulkAddFaces();
}

QJsonObject ydChangeGroupFace::faceFromFile(const QString &path, qint64 groupId)
{
    QJsonObject face = BulkAddInit();
    QByteArray bytes;
    readBounded(path, kMaxPictureBytes, bytes);
    face.insert(QStringLiteral("Image1"), bytes.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                          : QJsonValue(QString::fromLatin1(bytes.toBase64())));
    face.insert(QStringLiteral("GrpId"), double(groupId));
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return face;
    QString base = parts.last();
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        base = base.left(dot);
    if (base.contains(QLatin1String("!@"))) {
        const QStringList fields = base.split(QLatin1String("!@"));
        if (fields.size() >= 3) {
            face.insert(QStringLiteral("Name"), fields.at(0));
            face.insert(QStringLiteral("Age"), fields.at(1).toInt());
            face.insert(QStringLiteral("Sex"), fields.at(2).toInt());
        }
    } else {
        face.insert(QStringLiteral("Name"), base);
        face.insert(QStringLiteral("Age"), 0);
        face.insert(QStringLiteral("Sex"), 0);
    }
    return face;
}

void ydChangeGroupFace::BulkAddFaces()
{
    if (m_pendingPicFiles.isEmpty()) {
        hideBusy();
        return;
    }
    const QStringList batch = m_pendingPicFiles.mid(0, kPageSize);
    m_pendingPicFiles = m_pendingPicFiles.mid(batch.size());
    QJsonArray faces;
    QStringList missing;
    for (const QString &path : batch) {
        // A picture gone since the folder was read is named; the rest go.
        // So is one too large to read: it would be sent without its picture.
        const QFileInfo info(path);
        if (!info.exists() || info.size() > kMaxPictureBytes) {
            missing << info.fileName();
            continue;
        }
        faces << faceFromFile(path, m_grpId);
    }
    if (!missing.isEmpty())
        toastLeftOut(missing);
    if (faces.isEmpty()) {
        if (!m_pendingPicFiles.isEmpty()) {
            BulkAddFaces();
            return;
        }
        hideBusy();
        return;
    }
    const QJsonObject body{{QStringLiteral("msgType"), QStringLiteral("AI_addFaces")},
                           {QStringLiteral("data"), QJsonObject{{QStringLiteral("MsgId"), QLatin1String(kModifyFacesTag)},
                                                                {QStringLiteral("FaceInfo"), faces}}}};
    if (m_pDev && m_pDev->apiProtocol() != 2 &&
        post(m_pDev.data(), QStringLiteral("/API/AI/Faces/Add"), body, AiHub, kBulkTimeoutSeconds)) {
        m_batchOut = true;
        showBusy(this, kBulkTimeoutSeconds);
    } else {
        m_pendingPicFiles.clear(); // nothing can reach the recorder
    }
}
