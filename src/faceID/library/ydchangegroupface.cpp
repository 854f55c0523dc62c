/*
 * Runs the editor for the faces of one group on a recorder: a person form on the left, a paged
 * picture grid on the right. A listing is a chain of three requests, SearchFaces for the count,
 * GetFacesByIndex for a page's ids and GetFacesById for its records, where recHttpResp hands each
 * reply to the handler that starts the next step. The grid's signals fill the form, tick faces, or
 * start a removal or a move, and a successful change clears the form and searches again. Group id,
 * page position, form record and ticked faces are shared by these paths, so a new page resets the
 * ticks.
 */
#include "ydchangegroupface.h"

#include "bounded_picture.h"
#include "faceconfighooks.h"
#include "ydfiledialog.h"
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

#include "ydchangegroupface_shared.h"

using namespace changegroupface;


// Returns the one shared factory by reference, so a caller installs a grid by assigning to the
// result. setupUi() reads it once for each editor; an editor built while it is empty has no grid,
// which is why m_grid is tested for null throughout.
std::function<YdGroupFaceGrid *(QWidget *)> &ydChangeGroupFace::gridMaker()
{
    static std::function<YdGroupFaceGrid *(QWidget *)> maker;
    return maker;
}

ydChangeGroupFace::ydChangeGroupFace(QWidget *parent, DeviceIteminfo *dev) : Widget_DialogBase(parent), m_pDev(dev)
{
    // The order matters: initUi() fills the widgets setupUi() creates, and connecting comes last,
    // so the initial values set in code do not run the editor's own slots.
    setupUi();
    initUi();
    initConnections();
    // The table chooses the editor's own recorder (by its id, not by its
    // name).
    if (m_pSyncModel)
        m_pSyncModel->reloadDevices();
}

ydChangeGroupFace::~ydChangeGroupFace()
{
    // A closed editor must not act on replies meant for the next one.
    if (m_pDev)
        disconnect(m_pDev.data(), nullptr, this, nullptr);
    // A hub can be destroyed before the editor; its QPointer then reads null and is skipped.
    for (const QPointer<FaceOperateObj> &hub : qAsConst(m_hubs))
        if (hub)
            disconnect(hub.data(), nullptr, this, nullptr);
}

QPushButton *ydChangeGroupFace::button(const char *name) const
{
    // The tool and save buttons all carry the style sheet's object name.
    if (QPushButton *b = m_buttons.value(QLatin1String(name)))
        return b;
    // Buttons outside the map, such as the pager's m_pBtnFirst, carry their own name as object
    // name and are found here.
    return findChild<QPushButton *>(QLatin1String(name));
}

// Looks the edit up by object name and gives null for an unknown one. initDataByObj() uses the
// result unchecked, so each name in kTextFields must be one that setupUi() has given to an edit.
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
    // The leading dot in these selectors limits the rule to the exact class. Without it, the
    // .QWidget rule below would also turn labels, edits and buttons inside the page transparent.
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
    // Adds a label and its edit on the same grid row. The row counter is captured by reference and
    // advances with the edit, so the widgets added afterwards continue right below.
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
    grid->addWidget(new QLabel(languageText(kTextSaveToDevices), formPage), row++, 0, 1, 2);
    m_pTableDev = new QTableView(formPage);
    m_pTableDev->setObjectName(QStringLiteral("m_pTableDev"));
    m_pTableDev->setMinimumHeight(195);
    grid->addWidget(m_pTableDev, row++, 0, 1, 2);
    auto *save = new QPushButton(languageText(kTextSave), formPage);
    save->setObjectName(QStringLiteral("tablebtn"));
    // The object name is taken by the style sheet, so the button is filed under its own name here
    // for button() to find.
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
    // Without a factory the scroll area stays empty and the rest of the editor still works.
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
    // The text is a filler until onSearchReply() writes the real page count.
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
        // The model must know the editor's recorder before the constructor calls reloadDevices(),
        // which chooses that recorder's row.
        m_pSyncModel->setCurrentDevice(m_pDev.data());
    }
    const int widths[] = {100, 100, 300, 300};
    for (int c = 0; c < 4; ++c)
        m_pTableDev->setColumnWidth(c, widths[c]);

    static const QString agePattern =
        QStringLiteral("^([0-1][0-9][0-9])|([2][0-4][0-9])|([2][5][0-5])|([0-9][0-9])$");
    m_pLineAge->setValidator(new QRegularExpressionValidator(QRegularExpression(agePattern), m_pLineAge));
    m_pLabAddFace->setText(languageText(kTextExtraPics));
    m_pLabGroup->setText(languageText(kTextAddTo) + QLatin1Char(' ') + languageText(kTextGroup));

    // The box is a child laid over the header at fixed pixels, not a part of the model.
    // headerCheckBoxRsp() and tableItemChangedRsp() keep it and the rows in step.
    m_pHeaderChk = new QCheckBox(m_pTableDev->horizontalHeader());
    m_pHeaderChk->setObjectName(QStringLiteral("HeadercheckBox"));
    m_pHeaderChk->setTristate(true);
    m_pHeaderChk->setCheckState(Qt::Unchecked);
    m_pHeaderChk->setGeometry(6, 6, 20, 20);
    m_labInformation->setText(languageText(kTextInformation));
    // No face is chosen yet; initDataByObj() shows these rows again.
    setGroupRowVisible(false);

    const QMap<qint64, QJsonObject> groups = m_pDev ? m_pDev->m_faceGroups : QMap<qint64, QJsonObject>();
    if (groups.isEmpty()) {
        toast(kTextNoGroups);
        return;
    }
    // The position counts added groups only, so that an item's data equals its row. If the second
    // of three groups is the strangers' one, the first and third get 0 and 1.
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
    // An IPC gets neither the alarm channel nor the voice prompt controls, so their two slots
    // cannot be reached by a click there.
    if (m_pDev && m_pDev->isIpc()) {
        for (QWidget *w : {static_cast<QWidget *>(m_AlarmChannelbtn), static_cast<QWidget *>(m_PromptsBtn),
                           static_cast<QWidget *>(m_labAlarm), static_cast<QWidget *>(m_LabPrompts)})
            w->hide();
    }
    // Lets eventFilter() see Enter in the page field, which is how a typed page number is opened.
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
    // One slot serves all four buttons and tells them apart by sender(), so it must be reached
    // through these connections and not by a direct call.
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
        // The grid ends the wait that the page requests began, once it has taken in the pictures.
        connect(m_grid, &YdGroupFaceGrid::addPicFinish, this, &ydChangeGroupFace::hideBusy);
        connect(m_grid, &YdGroupFaceGrid::selPicObj, this, &ydChangeGroupFace::chkPicObjSlot);
        connect(m_grid, &YdGroupFaceGrid::showinfo, this, &ydChangeGroupFace::initDataByObj);
        connect(m_grid, &YdGroupFaceGrid::DeleteFaceInfoSig, this, &ydChangeGroupFace::DeleteFaceInfoSlot);
        connect(m_grid, &YdGroupFaceGrid::MoveToFaceInfoSig, this, &ydChangeGroupFace::MoveToFaceInfoSlot);
        connect(m_grid, &YdGroupFaceGrid::picSelReq, this, &ydChangeGroupFace::setSelAllChkBoxStatus);
        // clicked is sent for the user's action only. The box is also set in code by
        // showFacePage() and setSelAllChkBoxStatus(); with a state signal those calls would tick
        // or clear the whole grid.
        connect(m_pChkAll, &QCheckBox::clicked, m_grid, &YdGroupFaceGrid::setAllChecked);
    }
    if (m_pSyncModel) {
        // The two connections form a pair: the header box drives the rows, and the rows' combined
        // state comes back to the box.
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
    // Dropping the connections first makes the method repeatable: a hub passed twice still calls
    // each slot once for a signal.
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
    // The destructor goes through this list to disconnect, so each hub listened to must be in it,
    // once.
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
    // False means that nothing was sent, so no reply will come. The listing, removal and move
    // requests show the busy sign only on true, since otherwise no reply would take it away.
    if (!dev || !dev->httpClient())
        return false;
    return dev->httpClient()->postJson(path, body, index, timeout, -1);
}

void ydChangeGroupFace::showBusy(QWidget *anchor, int seconds)
{
    // The busy sign belongs to the hooks; where none is set, showing and hiding do nothing.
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
    // Tells the operator itself when the right is missing, so callers just return. They ask before
    // opening a dialog, so nobody fills in a choice that would then be refused.
    if (FaceConfigHooks::aiConfigAllowed())
        return true;
    toast(kTextNoRight);
    return false;
}

// ---- listing ----

void ydChangeGroupFace::SearchFaces(qint64 groupId, QWidget *anchor)
{
    // The group is kept even when no request can be sent, because reload() and the import paths
    // work on m_grpId.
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
    // The last page asks only for what is left. With 45 faces and pages of 20, page index 2 starts
    // at 40 and asks for 5; with exactly 40 faces, index 1 starts at 20 and asks for 20.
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
    // The index request leaves out pictures and details; this one fetches them for the ids of the
    // current page alone, so the heavy data stays limited to one page.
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
    // Indexes outside this range are left alone, without a message and without ending a wait.
    if (index < Search || index > Move)
        return;
    // These two keys do not count as content: a reply that holds nothing else is treated as no
    // answer. The handlers still get the untouched object.
    QJsonObject reply = obj;
    reply.remove(QStringLiteral("htt_status"));
    reply.remove(QStringLiteral("vmssendobj"));
    if (res == 1 || reply.isEmpty()) {
        hideBusy();
        toast(kTextDeviceNoAnswer);
        return;
    }
    // Both early exits end the wait here, because the chain of requests stops and no later handler
    // would do it.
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
    // A bad result is reported but does not stop the handler. If Count is missing too, it reads as
    // 0 and the page is emptied below.
    if (!numericResultOk(data, res))
        toast(kTextDeviceNoAnswer);
    // A negative count is taken as 0, which keeps the page arithmetic from going below zero.
    m_totalFaces = qMax(0, data.value(QLatin1String("Count")).toInt());
    // Rounds up: 45 faces in pages of 20 give (45 + 19) / 20 = 3. No faces give 0 pages, yet the
    // label shows "/1" beside the 1 in the page field.
    m_pageCount = (m_totalFaces + kPageSize - 1) / kPageSize;
    m_pLabPage->setText(m_pageCount < 1 ? QStringLiteral("/1") : QStringLiteral("/%1").arg(m_pageCount));
    // A new search starts at the first page again, whatever page was open before.
    m_curPage = 0;
    m_pEditPage->setText(QStringLiteral("1"));
    if (m_totalFaces > 0) {
        GetFacesByIndex();
        return;
    }
    // An empty group sends no further request, so the old page is cleared and the wait ended here.
    m_pageFaces.clear();
    m_pageFaceIds.clear();
    showFacePage({}, {});
    hideBusy();
}

void ydChangeGroupFace::onFacesByIndexReply(const QJsonObject &obj, int res)
{
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    if (!numericResultOk(data, res))
        toast(kTextDeviceNoAnswer);
    // Replaced, not extended: GetFacesById() must ask for this page's ids alone.
    m_pageFaceIds.clear();
    for (const QJsonValue &v : data.value(QLatin1String("FaceInfo")).toArray())
        m_pageFaceIds << idOf(v.toObject());
    // Without ids there is no third request, so the wait ends here.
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
        toast(kTextDeviceNoAnswer);
    m_pageFaces.clear();
    for (const QJsonValue &v : data.value(QLatin1String("FaceInfo")).toArray())
        m_pageFaces << v.toObject();
    // No more than one page is shown, even if the reply holds more records.
    showFacePage(m_pageFaces.mid(0, kPageSize), m_pageFaceIds);
    // The grid says when it has shown a page; no grid, or no record to
    // show, and nothing else would end the wait.
    if (!m_grid || m_pageFaces.isEmpty())
        hideBusy();
}

void ydChangeGroupFace::showFacePage(const QList<QJsonObject> &faces, const QList<qint64> &ids)
{
    // The ticks belong to the page being replaced. Dropping them with it keeps a later delete or
    // export from acting on faces the operator no longer sees.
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
    // Events of other objects, and other events of the page field, go to the base class.
    if (watched != m_pEditPage || event->type() != QEvent::KeyPress)
        return Widget_DialogBase::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // The field counts from 1 and m_curPage from 0: "3" gives 2. Text that is no number is taken
    // as 0 and becomes -1, which the range test refuses along with "0".
    bool ok = false;
    int candidate = m_pEditPage->text().toInt(&ok, 10);
    candidate = (ok ? candidate : 0) - 1;
    if (candidate < 0 || candidate >= m_pageCount) {
        // Returning true consumes the key, and m_curPage keeps the page that is still shown.
        toast(kTextBadPage);
        return true;
    }
    // m_curPage has to be set first, as GetFacesByIndex() works out its start from it. False then
    // lets the field handle Enter itself.
    m_curPage = candidate;
    GetFacesByIndex();
    return false;
}

void ydChangeGroupFace::OnPageBtnClick()
{
    // With a single page, or none, there is nowhere to go, and a click sends no request.
    if (m_pageCount <= 1)
        return;
    QObject *s = sender();
    if (s == m_pBtnFirst) {
        m_curPage = 0;
    } else if (s == m_pBtnLast) {
        m_curPage = m_pageCount - 1;
    } else if (s == m_pBtnPrev) {
        // At either end the step is dropped without a request; the index stays within 0 to
        // m_pageCount - 1.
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
    // The field shows the index plus one, matching what eventFilter() expects to read back.
    m_pEditPage->setText(QString::number(m_curPage + 1));
    GetFacesByIndex();
}

void ydChangeGroupFace::reload()
{
    // The ticked records may no longer exist on the recorder, so they are dropped at once and not
    // only when the new page arrives. The search also leads back to the first page.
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
    // Also serves to clear the form: callers pass an empty object after a removal or a move, which
    // empties the texts, sets the age to 0 and removes the picture.
    m_labInformation->setText(languageText(kTextInformation));
    setGroupRowVisible(true);
    m_curFace = record;
    // The combo box holds names and rows but no group ids, so the record's group id is turned into
    // its name to find the row.
    const QString group = groupNameOf(m_pDev.data(), qint64(record.value(QLatin1String("GrpId")).toDouble()));
    const int at = m_pComGroup->findText(group);
    if (at >= 0)
        m_pComGroup->setCurrentIndex(at);
    // A face of a group the choice leaves out (the strangers) stays in its
    // own group: the choice would show, and save into, another group.
    const bool offered = record.isEmpty() || at >= 0;
    m_pComGroup->setVisible(offered);
    m_pLabGroup->setVisible(offered);
    m_pLineName->setText(record.value(QLatin1String("Name")).toString());
    m_pLineAge->setText(QString::number(record.value(QLatin1String("Age")).toInt()));
    const int sex = record.value(QLatin1String("Sex")).toInt();
    // The sex value doubles as the row, because initUi() adds male as 0 and female as 1. Another
    // value selects nothing, so the form does not show a sex the record does not state.
    m_pComboSexEditPage->setCurrentIndex(sex == 0 || sex == 1 ? sex : -1);
    for (const Field &f : kTextFields)
        lineEdit(f.object)->setText(record.value(QLatin1String(f.key)).toString());
    m_pTextRemark->setPlainText(record.value(QLatin1String("Remark")).toString());
    // These arrays have no widget in the form. They are held here until ShowChannelList() or
    // VoicePrompts() edits them, so they must be replaced with each record or one person's
    // settings would carry over to the next.
    m_voicePromptsTm = record.value(QLatin1String("VoicePromptsTm")).toArray();
    m_voicePromptsChn = record.value(QLatin1String("VoicePromptsChn")).toArray();
    m_voicePromptsSel = record.value(QLatin1String("VoicePromptsSel")).toArray();
    m_enableChnAlarm = record.value(QLatin1String("EnableChnAlarm")).toArray();
    // A missing or null picture gives empty bytes, which replaces the previous person's picture.
    const QJsonValue image = record.value(QLatin1String("Image1"));
    m_PicWidEditPage->setPicture(image.isString() ? QByteArray::fromBase64(image.toString().toLatin1())
                                                  : QByteArray());
    requestExtraPictures();
    // Results shown in the device rows belong to the previous person. They are cleared directly in
    // the entries, which sends no model signal, so the view has to be repainted by hand.
    if (m_pSyncModel) {
        for (YdApplyToDeviceEntry *e : m_pSyncModel->getSelectedList())
            e->result.clear();
        m_pTableDev->viewport()->update();
    }
}

void ydChangeGroupFace::requestExtraPictures()
{
    // With no face there is nothing to ask for. The reply handler is run on an empty object
    // instead, so clearing takes the same path as a real answer.
    if (m_curFace.isEmpty()) {
        onExtraPicturesReply({});
        return;
    }
    const QJsonObject body{{QStringLiteral("msgType"), QStringLiteral("AI_getExtraFaces")},
                           {QStringLiteral("data"),
                            QJsonObject{{QStringLiteral("MsgId"), QLatin1String(kExtraFacesTag)},
                                        {QStringLiteral("FaceId"), m_curFace.value(QLatin1String("Id"))},
                                        {QStringLiteral("WithImage"), 1},
                                        {QStringLiteral("WithFeature"), 0}}}};
    post(m_pDev.data(), QStringLiteral("/API/AI/ExtraFaces/Get"), body, AiHub, kTimeoutSeconds);
}

void ydChangeGroupFace::chkPicObjSlot(int status, QJsonObject record)
{
    // Unticking finds the record by comparing its whole content, so the grid must send the same
    // object for both; a changed one would stay in the list.
    if (status != 0)
        m_checkedFaces << record;
    else
        m_checkedFaces.removeOne(record);
}

void ydChangeGroupFace::setSelAllChkBoxStatus(int state)
{
    // Counts single ticks as the grid reports them: 2 adds one, anything else takes one away. With
    // 3 pictures shown, two ticks give the partial state and the third gives the full one.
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
    // A box with three states goes from unchecked to partial on a click. Partial only describes
    // mixed rows and is no order to give, so it is raised to checked: a click on an empty box
    // selects all rows, and the next one clears them.
    int state = m_pHeaderChk->checkState();
    if (state == Qt::PartiallyChecked) {
        state = Qt::Checked;
        m_pHeaderChk->setCheckState(Qt::Checked);
    }
    emit headerViewStateChange(state);
}

void ydChangeGroupFace::tableItemChangedRsp(int state)
{
    // The box only displays the rows' state here; blocking its signals keeps the update from being
    // taken for an action on it. 0 is none, 2 is all, anything else is a mixture.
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
    // Without a device source the list is empty, and then no row passes the test below.
    const QList<DeviceIteminfo *> known = YdApplyToDeviceModel::deviceSource()
                                              ? YdApplyToDeviceModel::deviceSource()()
                                              : QList<DeviceIteminfo *>();
    // A row may name a device that has since been removed. Its pointer is therefore looked up
    // among the known devices before isOnline() is called through it; the order of these tests
    // must stay.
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
    // An unknown group gives an empty array, the same as a group without alarm channels.
    if (!m_pDev || !m_pDev->m_faceGroups.contains(m_grpId))
        return {};
    return m_pDev->m_faceGroups.value(m_grpId).value(QLatin1String("EnableChnAlarm")).toArray();
}

QString ydChangeGroupFace::groupNameOf(const DeviceIteminfo *device, qint64 groupId)
{
    // An empty name stands for a missing device or group, so initDataByObj() finds no row for it.
    if (!device || !device->m_faceGroups.contains(groupId))
        return QString();
    return device->m_faceGroups.value(groupId).value(QLatin1String("Name")).toString();
}

QJsonObject ydChangeGroupFace::BulkAddInit()
{
    QJsonArray periods;
    QJsonArray channels;
    // Builds twelve periods that each cover the whole day, 0:00:00 to 23:59:59, and a channel
    // entry for each, so the two arrays have the same length.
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
    // A face without channels of its own starts from its group's, so the chooser opens with the
    // group's setting ticked.
    const QJsonArray start = m_enableChnAlarm.isEmpty() ? group : m_enableChnAlarm;
    QStringList checked;
    // The chooser works with names, so channel numbers are translated on the way in; its answer
    // comes back as bits.
    for (int c : platealarm::channelsOf(start))
        checked << m_pDev->channelName(uint(c));
    auto *chooser = new ydAlarmOutWidget(names, checked, false);
    QList<quint8> bits;
    // bits is a local captured by reference, so the answer must be taken while run() is still on
    // the stack. The chooser itself is the context, which ends the connection with it.
    connect(chooser, &Widget_DialogBase::doneRequest, chooser, [chooser, &bits](int result, QObject *) {
        if (result == 0)
            bits = chooser->getAlarmOutBits();
    });
    // This chooser confirms with 0, unlike the voice prompt and group dialogs, which confirm with
    // 1. With another result the face's list stays as it was.
    if (LibraryHooks::run(chooser, languageText(kTextAlarm), this) != 0)
        return;
    m_enableChnAlarm = platealarm::mergeChoice(m_enableChnAlarm, bits, names.size(), group);
}

void ydChangeGroupFace::VoicePrompts()
{
    // The schedule is edited on a copy; it reaches the recorder with Save.
    LPInfoRecord edited;
    // The dialog gets a pointer to this local record, so it may use the record only until run()
    // returns.
    edited.device = m_pDev.data();
    edited.VoicePromptsChn = m_voicePromptsChn;
    edited.VoicePromptsSel = m_voicePromptsSel;
    edited.VoicePromptsTm = m_voicePromptsTm;
    auto *dialog = new Widget_VoicePrompts(&edited, 1);
    // The device's prompt replies reach the dialog through the editor: initConnections() passes
    // sendPromptsPageRes on as this signal.
    connect(this, &ydChangeGroupFace::sendwidgetPromptsRes, dialog, &Widget_VoicePrompts::ParseSendJson);
    if (LibraryHooks::run(dialog, languageText(kTextPrompts), this) != 1)
        return;
    // All three arrays are taken over together, and only after a confirmed run, so a cancelled
    // edit leaves the schedule whole.
    m_voicePromptsChn = edited.VoicePromptsChn;
    m_voicePromptsSel = edited.VoicePromptsSel;
    m_voicePromptsTm = edited.VoicePromptsTm;
}

void ydChangeGroupFace::getLocalPicSLOT()
{
    const QStringList files = LibraryHooks::choose(LibraryHooks::ExistingFiles,
                                                   QStringLiteral("*.jpg *.jpeg *.png "), lastUsedFolder());
    // The dialog allows several files but the form holds one picture, so any other count, zero
    // included, is refused.
    if (files.size() != 1) {
        toast(kTextOnePicture);
        return;
    }
    // The function returns a reference, so this assignment is what makes the next file dialog
    // start in the same folder. It happens before the size check and holds even for a refused
    // picture.
    lastUsedFolder() = QFileInfo(files.first()).absolutePath();
    QByteArray bytes;
    if (readBounded(files.first(), kMaxPictureBytes, bytes) == ReadResult::TooLarge) {
        // One picture was chosen: the operator is told why it is not taken.
        toastTooLarge({QFileInfo(files.first()).fileName()});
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
    // Only an explicit false selects "Image1"; a missing flag, or one that is not a boolean,
    // leaves "FaceImage".
    const QJsonValue flag = snap.value(QLatin1String("bFaceImage"));
    const bool inImage1 = flag.isBool() && !flag.toBool();
    return snap.value(QLatin1String(inImage1 ? "Image1" : "FaceImage")).toString();
}

int int32Of(const QJsonValue &v)
{
    // Converting a double outside int's range (or NaN) to int is undefined:
    // the range is checked on the double first.
    const double d = v.toDouble();
    // The test is written as a negation because NaN fails both comparisons and so ends up here as
    // well.
    if (!(d >= double(std::numeric_limits<int>::min()) && d <= double(std::numeric_limits<int>::max())))
        return 0;
    // Fractions are refused, not rounded: 30 stays 30, while 30.5 is cut to 30, no longer matches
    // and gives 0.
    return d == double(int(d)) ? int(d) : 0;
}
} // namespace

QJsonObject ydChangeGroupFace::snapshotFaces(const QList<QJsonObject> &snapshots, qint64 groupId)
{
    QJsonArray faces;
    for (const QJsonObject &snap : snapshots) {
        // The defaults come first and the snapshot's own values are added to them, so each face
        // goes out with a full prompt schedule.
        QJsonObject face = BulkAddInit();
        // A snapshot has no person's name, so its end time serves as one: 1700000000 becomes the
        // text "1700000000". A value that int32Of() refuses becomes "0".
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
    // No picker or a cancelled one ends quietly, while a confirmed but empty choice below is
    // answered with a message.
    if (!picker || !picker(m_pDev.data(), m_curFace, this, snapshots))
        return;
    if (snapshots.isEmpty()) {
        toast(kTextOnePicture);
        return;
    }
    QJsonObject body;
    // One snapshot opens a form whose confirmed result becomes the request. Several are sent
    // without a form, with the values snapshotFaces() derives for each.
    if (snapshots.size() == 1) {
        auto *form = new ydImportDeviceImageInfo(QByteArray::fromBase64(snapshotPicture(snapshots.first()).toLatin1()));
        form->setDevice(m_pDev.data());
        form->setGroupId(int(m_grpId));
        // The lambda is bound to the editor, not to the form, so the form's life is watched
        // separately and a form already gone is not asked for its body.
        QPointer<ydImportDeviceImageInfo> guard(form);
        connect(form, &Widget_DialogBase::doneRequest, this, [guard, &body](int result, QObject *) {
            if (result == 1 && guard)
                body = guard->resultBody();
        });
        // A confirmed form that yields no body is treated like a cancelled one, so no empty
        // request is sent.
        if (LibraryHooks::run(form, QString(), this) != 1 || body.isEmpty())
            return;
    } else {
        body = snapshotFaces(snapshots, m_grpId);
    }
    if (m_pDev && m_pDev->apiProtocol() != 2)
        post(m_pDev.data(), QStringLiteral("/API/AI/Faces/Add"), body, AiHub, kTimeoutSeconds);
    showBusy(this, kBusySeconds);
}

// ---- delete, move, export ----

void ydChangeGroupFace::DeleteFaceInfoSlot(QJsonObject obj)
{
    // The device and the right are checked before the question, so nobody confirms a removal that
    // cannot be sent.
    if (!m_pDev || !m_pDev->httpClient() || !writeAllowed())
        return;
    // A removed person is gone from the recorder: ask first (0 confirms).
    if (LibraryHooks::run(new Widget_ConfirmBox(languageText(kTextDeleteAsk)), languageText(kTextDelete), this) != 0)
        return;
    // The face's whole record is sent back as the one element of the list, and Count must match
    // that length.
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
    // Result 1 is the one that leaves form and list as they are. After any other, the form is
    // cleared and the group searched again, so neither goes on showing a removed face.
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
    // Stays -1 unless the dialog confirms with a group, so a confirmation without one is dropped
    // below and no move is sent.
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
    // Without results it is unknown whether the face was removed, so the form and the list are
    // left alone.
    if (data.isEmpty() || results.isEmpty()) {
        qDebug() << "ydChangeGroupFace: remove reply without results";
        hideBusy();
        return;
    }
    // A single non-zero result counts as failure, and the list is then not reloaded.
    for (int r : results) {
        if (r != 0) {
            toast(kTextRemoveFailed);
            hideBusy();
            return;
        }
    }
    // Ends the removal's own wait; the search started by reload() shows a new one.
    hideBusy();
    initDataByObj(QJsonObject());
    reload();
}

void ydChangeGroupFace::onMoveReply(const QJsonObject &obj)
{
    for (int r : resultsOf(obj.value(QLatin1String("data")).toObject())) {
        // On failure the form keeps its record, so the operator can try another group at once.
        if (r != 0) {
            hideBusy();
            toast(kTextMoveFailed);
            return;
        }
    }
    // The busy sign is left on here, since the search that reload() sends takes over the wait and
    // its replies end it.
    initDataByObj(QJsonObject());
    reload();
}

void ydChangeGroupFace::OnExportBtnClick()
{
    if (m_checkedFaces.isEmpty()) {
        toast(kTextChoosePictures);
        return;
    }
    // The dialog receives the ticked records of the page on show. The result of the run is not
    // used, and the list is not searched again afterwards.
    auto *dialog = new YdExportFacePicDlg(m_checkedFaces);
    dialog->setExportType(3);
    LibraryHooks::run(dialog, languageText(kTextExportTitle), this);
}
