#include "ydrecognition.h"

#include "libraryreplies.h"

#include "deviceiteminfo.h"
#include "facegroups.h"
#include "faceconfighooks.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "libraryhooks.h"
#include "model_settings.h"
#include "skin_paths.h"
#include "widget_dialogbase.h"
#include "ydchangegroupface.h"
#include "ydalarmconfigbtn.h"
#include "ydapplytodevicemodel.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "ydfaceconfigmodel.h"
#include "ydfacegroupsconfigmodel.h"
#include "ydfacelpddatabasewidget.h"
#include "ydfacemodelconfiguration.h"
#include "ydlpwidget.h"
#include "ydswitchdelegates.h"
#include "ydtreemodel.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
constexpr int kTipModels = 1394;
constexpr int kTipGroups = 1395;
constexpr int kTipDataBase = 1396;
constexpr int kTipPlates = 2223;
constexpr int kTextSave = 221;
constexpr int kTextRefresh = 1231;
constexpr int kTextAutoSelect = 1637;
constexpr int kTextAdd = 720;
constexpr int kTextFaceDbTab = 1310;
constexpr int kTextPlateDbTab = 2020;
constexpr int kTextGroupBase = 940;
constexpr int kRecognitionTextNoDevice = 474;
constexpr int kTextNoDeviceModels = 621;
constexpr int kRecognitionTextOffline = 1199;
constexpr int kRecognitionTextLimit = 1420;
constexpr int kRecognitionTextEmptyName = 284;
constexpr int kTextSameName = 1257;
constexpr int kRecognitionTextNoData = 1421;
constexpr int kTextOperationFailed = 2506;
constexpr int kTextReadFailed = 1397;
constexpr int kTextRefreshed = 209;
constexpr int kTextNoFaceGroup = 1186;
constexpr int kTextNoPlateGroup = 2606;
constexpr int kRecognitionTextAddFailed = 1399;
constexpr int kTextAdded = 1172;
constexpr int kRecognitionTextRemoveFailed = 1398;
constexpr int kTextRemoved = 1307;
constexpr int kTextSaveFailed = 1061;
constexpr int kTextSaved = 1171;
constexpr int kRecognitionTextNoRight = 1752;
constexpr int kRecognitionTextDeleteAsk = 21;
constexpr int kRecognitionTextDelete = 54;
// The plate group load of this page is told from other windows' by its tag.
const char kPlateTag[] = "ydRecognition";

void recognitionToast(int text, bool success = false)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.message)
        h.message(languageText(text), success, 0);
}

QJsonObject versioned(const QJsonObject &data = QJsonObject())
{
    QJsonObject body{{QStringLiteral("version"), QStringLiteral("1.0")}};
    if (!data.isEmpty())
        body.insert(QStringLiteral("data"), data);
    return body;
}


bool allZero(const QList<int> &results)
{
    if (results.isEmpty())
        return false;
    for (int r : results)
        if (r != 0)
            return false;
    return true;
}

// Recorders answer a one-group add or remove with a number or with a list of
// one result per group; either way every entry must be 0.
bool resultOk(const QJsonObject &data)
{
    return allZero(libraryreplies::resultsOf(data));
}

QList<QJsonObject> recordsOf(const YdFaceGroupsConfigModel *model)
{
    QList<QJsonObject> out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->groupAt(row);
    return out;
}

void styleGroupTable(QTableView *view)
{
    view->setFocusPolicy(Qt::NoFocus);
    view->horizontalHeader()->setFixedHeight(30);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->setEditTriggers(QAbstractItemView::CurrentChanged);
    view->horizontalHeader()->setStretchLastSection(true);
}

void setGroupWidths(QTableView *view)
{
    const int widths[] = {100, 400, 100, 100};
    for (int c = 0; c < 4; ++c)
        view->setColumnWidth(c, widths[c]);
}

QTableView *groupTable(QWidget *page, const char *name, QAbstractItemModel *model, QAbstractItemDelegate *delegate)
{
    auto *view = new QTableView(page);
    view->setObjectName(QLatin1String(name));
    styleGroupTable(view);
    view->setModel(model);
    view->setItemDelegate(delegate);
    setGroupWidths(view);
    return view;
}

// Each page button's picture, idle and chosen.
const char *const kPageIcons[][2] = {{"faceID/modelConfig_off", "faceID/modelConfig_on"},
                                     {"faceID/groDataBase_off", "faceID/groDataBase_on"},
                                     {"faceID/dataBase_off", "faceID/dataBase_on"},
                                     {"faceID/licenseplateconfig_off", "faceID/licenseplateconfig_on"}};
} // namespace

std::function<QList<DeviceIteminfo *>()> &ydRecognition::deviceSource()
{
    static std::function<QList<DeviceIteminfo *>()> source = YdApplyToDeviceModel::programDevices;
    return source;
}

ydRecognition::ydRecognition(QWidget *parent) : QWidget(parent)
{
    m_modelTable = YdFaceModelConfiguration::programTable();
    setupUi();
    buildDataBaseTabs();
    connectAll();
    // Page 0 on show without a load: no device is chosen yet, and opening the
    // configuration page must not greet the operator with a complaint.
    selectPage(ModelPage);
}

ydRecognition::~ydRecognition()
{
    if (YdFaceConfigModel *faces = FaceConfigHooks::faceModel())
        faces->setDataList({});
    // The table outlives the page; it must not keep rows for a device the
    // page no longer shows.
    clearModelRows();
    DeviceIteminfo *d = m_device.data();
    if (!d)
        return;
    const QJsonObject stop{{QStringLiteral("msgType"), QStringLiteral("AI_stopSearchSnapedFaces")},
                           {QStringLiteral("data"), QJsonObject{{QStringLiteral("MsgId"), QStringLiteral("ZEZ")},
                                                               {QStringLiteral("Engine"), QJsonArray{0, 1}}}}};
    if (d->apiProtocol() != 2) {
        if (d->httpClient())
            d->httpClient()->postJson(QStringLiteral("/API/AI/SnapedFaces/StopSearch"), stop, StopSnapSearch,
                                      kTimeoutSeconds, -1);
    } else if (d->m_faceOperate) {
        d->m_faceOperate->OnOperateRsp(stop, d);
    }
}

QPushButton *ydRecognition::button(const char *name) const
{
    if (QPushButton *b = m_buttons.value(QLatin1String(name)))
        return b;
    return findChild<QPushButton *>(QLatin1String(name));
}

void ydRecognition::setupUi()
{
    setObjectName(QStringLiteral("ydRecognition"));
    resize(853, 671);
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    auto *left = new QVBoxLayout;
    auto *pageButtons = new QHBoxLayout;
    auto makePageButton = [&](const char *name, int tip) {
        // Like the table buttons, the page buttons wear the style sheet's
        // look by their object name and are kept by their member names.
        auto *b = new QPushButton(this);
        b->setObjectName(QStringLiteral("tabbutton"));
        m_buttons.insert(QLatin1String(name), b);
        b->setFixedSize(48, 48);
        b->setIconSize(QSize(48, 48));
        b->setToolTip(languageText(tip));
        b->setStyleSheet(QStringLiteral("border:none;"));
        pageButtons->addWidget(b);
        return b;
    };
    m_pBtnModelPage = makePageButton("m_pBtnModelPage", kTipModels);
    m_pBtnGroupPage = makePageButton("m_pBtnGroupPage", kTipGroups);
    m_pBtnUploadPage = makePageButton("m_pBtnUploadPage", kTipDataBase);
    m_pBtnLPPage = makePageButton("m_pBtnLPPage", kTipPlates);
    pageButtons->addStretch();
    left->addLayout(pageButtons);
    m_pListGroup = new QListWidget(this);
    m_pListGroup->setObjectName(QStringLiteral("m_pListGroup"));
    m_pListGroup->setSortingEnabled(true);
    m_pListGroup->setFixedWidth(230);
    left->addWidget(m_pListGroup);
    root->addLayout(left);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    root->addWidget(m_stack, 1);

    // The style sheet picks the table buttons by their object name; the
    // page keeps them by their member names.
    auto makeButton = [this](QWidget *page, const char *name, int text) {
        auto *b = new QPushButton(languageText(text), page);
        b->setObjectName(QStringLiteral("tablebtn"));
        m_buttons.insert(QLatin1String(name), b);
        b->setMinimumWidth(90);
        return b;
    };
    // The face and plate group pages: Add, Save and Refresh over the group table.
    struct BarButton {
        QPushButton **button;
        const char *name;
    };
    auto groupButtonBar = [&makeButton](QWidget *page, BarButton add, BarButton save, BarButton refresh) {
        auto *bar = new QHBoxLayout;
        *add.button = makeButton(page, add.name, kTextAdd);
        *save.button = makeButton(page, save.name, kTextSave);
        *refresh.button = makeButton(page, refresh.name, kTextRefresh);
        for (const BarButton &b : {add, save, refresh})
            bar->addWidget(*b.button);
        bar->addStretch();
        return bar;
    };

    // Page 0: AI models.
    auto *models = new QWidget(m_stack);
    auto *mLayout = new QVBoxLayout(models);
    auto *mBar = new QHBoxLayout;
    m_pBtnModelSave = makeButton(models, "m_pBtnModelSave", kTextSave);
    m_pBtnModelRefresh = makeButton(models, "m_pBtnModelRefresh", kTextRefresh);
    m_plabAutoSelect = new QLabel(languageText(kTextAutoSelect), models);
    m_plabAutoSelect->setObjectName(QStringLiteral("m_plabAutoSelect"));
    m_plabAutoSelect->setMinimumWidth(200);
    m_pBtnAutoSelect = new YdAlarmConfigBtn(models);
    m_pBtnAutoSelect->setObjectName(QStringLiteral("m_pBtnAutoSelect"));
    mBar->addWidget(m_pBtnModelSave);
    mBar->addWidget(m_pBtnModelRefresh);
    mBar->addStretch();
    mBar->addWidget(m_plabAutoSelect);
    mBar->addWidget(m_pBtnAutoSelect);
    mLayout->addLayout(mBar);
    m_pModelView = new QTableView(models);
    m_pModelView->setObjectName(QStringLiteral("m_pModelView"));
    m_pModelView->setFocusPolicy(Qt::NoFocus);
    m_pModelView->horizontalHeader()->setFixedHeight(30);
    m_pModelView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pModelView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pModelView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pModelView->verticalHeader()->hide();
    m_pModelView->horizontalHeader()->setStretchLastSection(true);
    m_modelDelegate = new ydFaceConfigurationDelegate(this);
    m_pModelView->setModel(m_modelTable);
    m_pModelView->setItemDelegate(m_modelDelegate);
    for (int c = 0; c < 4; ++c)
        m_pModelView->setColumnWidth(c, 200);
    mLayout->addWidget(m_pModelView);
    m_plabAutoSelect->hide();
    m_pBtnAutoSelect->hide();
    m_stack->addWidget(models);

    // Page 1: face groups.
    auto *faces = new QWidget(m_stack);
    auto *fLayout = new QVBoxLayout(faces);
    fLayout->addLayout(groupButtonBar(faces, {&m_pBtnAdd, "m_pBtnAdd"}, {&m_pBtnSaveGroupInfo, "m_pBtnSaveGroupInfo"},
                                      {&m_pBtnRefresh, "m_pBtnRefresh"}));
    m_faceModel = new YdFaceGroupsConfigModel(this);
    m_faceDelegate = new YdFaceGroupsDelegate(this);
    m_pFaceView = groupTable(faces, "m_pFaceView", m_faceModel, m_faceDelegate);
    m_pFaceView->setAlternatingRowColors(true);
    m_pFaceView->setShowGrid(false);
    fLayout->addWidget(m_pFaceView);
    m_pageBar = new QWidget(faces);
    m_pageBar->setObjectName(QStringLiteral("pageBar"));
    fLayout->addWidget(m_pageBar);
    m_pageBar->hide();
    m_stack->addWidget(faces);

    // Page 2: database files.
    auto *dbPage = new QWidget(m_stack);
    auto *dLayout = new QVBoxLayout(dbPage);
    dLayout->setContentsMargins(0, 0, 0, 0);
    m_dbTabs = new QTabWidget(dbPage);
    m_dbTabs->setObjectName(QStringLiteral("dataBaseTabs"));
    m_dbTabs->setStyleSheet(QStringLiteral("QTabBar::tab{min-width:200}"));
    m_dbTabs->tabBar()->setObjectName(QStringLiteral("tabbar"));
    dLayout->addWidget(m_dbTabs);
    m_stack->addWidget(dbPage);

    // Page 3: plate groups.
    auto *plates = new QWidget(m_stack);
    auto *pLayout = new QVBoxLayout(plates);
    pLayout->addLayout(groupButtonBar(plates, {&m_addLPBtn, "m_addLPBtn"}, {&m_saveLPBtn, "m_saveLPBtn"},
                                      {&m_refreshLPBtn, "m_refreshLPBtn"}));
    m_plateModel = new YdFaceGroupsConfigModel(this);
    m_plateDelegate = new YdFaceGroupsDelegate(this);
    m_LPView = groupTable(plates, "m_LPView", m_plateModel, m_plateDelegate);
    pLayout->addWidget(m_LPView);
    m_stack->addWidget(plates);

    const Model_Settings *s = Model_Settings::instance();
    if (s && s->hidePlateFunctions)
        m_pBtnLPPage->hide();
}

void ydRecognition::buildDataBaseTabs()
{
    m_dbTabs->addTab(new YdFaceLpdDataBaseWidget(0, m_dbTabs), languageText(kTextFaceDbTab));
    const Model_Settings *s = Model_Settings::instance();
    if (!(s && s->hidePlateFunctions))
        m_dbTabs->addTab(new YdFaceLpdDataBaseWidget(2, m_dbTabs), languageText(kTextPlateDbTab));
}

void ydRecognition::connectAll()
{
    connect(m_pBtnAdd, &QPushButton::clicked, this, &ydRecognition::AddFaceGroupforDev);
    connect(m_pBtnRefresh, &QPushButton::clicked, this, [this] { loadFaceGroups(true); });
    connect(m_pBtnSaveGroupInfo, &QPushButton::clicked, this, &ydRecognition::SaveFaceGroupInfo);
    connect(m_addLPBtn, &QPushButton::clicked, this, &ydRecognition::AddLPGroupforDev);
    connect(m_refreshLPBtn, &QPushButton::clicked, this, &ydRecognition::OnBtnLPRefreshClick);
    connect(m_saveLPBtn, &QPushButton::clicked, this, &ydRecognition::SaveLPGroupInfo);
    connect(m_pBtnModelRefresh, &QPushButton::clicked, this, &ydRecognition::OnBtnModelRefreshClick);
    connect(m_pBtnModelSave, &QPushButton::clicked, this, &ydRecognition::OnBtnSaveClick);
    connect(m_pListGroup, &QListWidget::itemClicked, this, &ydRecognition::OnSingleClicked);
    const QList<QPushButton *> pages{m_pBtnModelPage, m_pBtnGroupPage, m_pBtnUploadPage, m_pBtnLPPage};
    for (int i = 0; i < pages.size(); ++i)
        connect(pages.at(i), &QPushButton::clicked, this, [this, i] { switchPage(i); });
    if (YdEquipmentModel *devices = YdEquipmentModel::instance())
        connect(devices, &YdEquipmentModel::devConnectStatusChange, this,
                [this](qulonglong id) { updataDevLogin(quint64(id)); });
    if (ydTreeModel *tree = ydTreeModel::instance())
        connect(tree, &ydTreeModel::UpdataConfig, this, QOverload<>::of(&ydRecognition::updataDevLogin));

    connect(m_faceDelegate, &YdFaceGroupsDelegate::DeleteGroupFace, this, &ydRecognition::DeleteFaceGroupInfo);
    connect(m_faceDelegate, &YdFaceGroupsDelegate::EditFGroupFace, this,
            [this](int id, const QString &name) { openGroupEditor(id, name); });
    connect(m_faceDelegate, &YdSwitchCellDelegate::setModelDatesig, m_faceModel,
            &YdFaceGroupsConfigModel::setdataChange);
    connect(m_plateDelegate, &YdFaceGroupsDelegate::DeleteGroupFace, this, &ydRecognition::DeleteLPGroupInfo);
    connect(m_plateDelegate, &YdFaceGroupsDelegate::EditFGroupFace, this,
            [this](int id, const QString &name) { openPlateList(id, name); });
    connect(m_plateDelegate, &YdSwitchCellDelegate::setModelDatesig, m_plateModel,
            &YdFaceGroupsConfigModel::setdataChange);
    connect(m_modelDelegate, &YdSwitchCellDelegate::setModelDatesig, this, &ydRecognition::onModelSwitch);
    connect(m_pBtnAutoSelect, &YdAlarmConfigBtn::statusChange, m_modelDelegate,
            &YdSwitchCellDelegate::setAutoSelectmodel);
}

// ---- pages and the device list ----

void ydRecognition::switchPage(int page)
{
    if (!selectPage(page))
        return;
    if (page == ModelPage)
        GetModelInfo();
    else if (page == FaceGroupPage)
        loadFaceGroups(true);
    else if (page == PlateGroupPage)
        loadPlateGroups(true);
}

bool ydRecognition::selectPage(int page)
{
    if (page < ModelPage || page > PlateGroupPage)
        return false;
    m_stack->setCurrentIndex(page);
    updataDevLogin();
    const QList<QPushButton *> pages{m_pBtnModelPage, m_pBtnGroupPage, m_pBtnUploadPage, m_pBtnLPPage};
    for (int i = 0; i < pages.size(); ++i) {
        QPushButton *b = pages.at(i);
        b->setProperty("selected", i == page);
        b->style()->unpolish(b);
        b->style()->polish(b);
        b->update();
        b->setIcon(QIcon(imagePath(QLatin1String(kPageIcons[i][i == page ? 1 : 0]))));
    }
    m_pListGroup->setVisible(page != DataBasePage);
    return true;
}

bool ydRecognition::listed(DeviceIteminfo *d) const
{
    if (!d || !d->isOnline() || d->apiProtocol() == 2)
        return false;
    switch (m_stack->currentIndex()) {
    case ModelPage:
        return d->m_supportFaceOp && !d->isIpc();
    case PlateGroupPage:
        return d->m_supportLicensePlate;
    default:
        return d->m_supportFaceOp;
    }
}

void ydRecognition::updataDevLogin(quint64)
{
    updataDevLogin();
}

void ydRecognition::updataDevLogin()
{
    m_pListGroup->clear();
    bool currentListed = false;
    const QList<DeviceIteminfo *> all = deviceSource() ? deviceSource()() : QList<DeviceIteminfo *>();
    ydTreeModel *tree = ydTreeModel::instance();
    for (DeviceIteminfo *d : all) {
        if (!listed(d))
            continue;
        auto *item = new QListWidgetItem(d->m_name);
        // Names need not be unique: the entry knows its device by id.
        item->setData(Qt::UserRole, d->m_id);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setSizeHint(QSize(0, 30));
        if (tree)
            if (ydChannelData *node = tree->findChannelById(quint64(d->m_id), 2))
                item->setIcon(node->icon(Qt::DecorationRole));
        m_pListGroup->addItem(item);
        if (m_device && d == m_device.data()) {
            currentListed = true;
            item->setSelected(true);
        }
    }
    if (!currentListed && m_device) {
        disconnect(m_device.data(), &DeviceIteminfo::sendHttpObjSigCognition, this, &ydRecognition::recHttpResp);
        m_device.clear();
    }
}

void ydRecognition::OnSingleClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    if (m_device)
        disconnect(m_device.data(), &DeviceIteminfo::sendHttpObjSigCognition, this, &ydRecognition::recHttpResp);
    m_device.clear();
    m_plateLoadOut = false;
    const QList<DeviceIteminfo *> all = deviceSource() ? deviceSource()() : QList<DeviceIteminfo *>();
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    for (DeviceIteminfo *d : all)
        if (d && d->m_id == id) {
            m_device = d;
            break;
        }
    m_plabAutoSelect->hide();
    m_pBtnAutoSelect->hide();
    clearModelRows();
    if (!m_device)
        return;
    connect(m_device.data(), &DeviceIteminfo::sendHttpObjSigCognition, this, &ydRecognition::recHttpResp,
            Qt::UniqueConnection);
    switch (m_stack->currentIndex()) {
    case ModelPage:
        GetModelInfo();
        break;
    case FaceGroupPage:
        loadFaceGroups(false);
        break;
    case PlateGroupPage:
        loadPlateGroups(false);
        break;
    default:
        break;
    }
}

// ---- requests ----

bool ydRecognition::deviceReady() const
{
    return m_device && m_device->m_loggedIn && m_device->isOnline();
}

bool ydRecognition::post(const QString &path, const QJsonObject &body, int index, bool busy)
{
    if (!m_device || !m_device->httpClient())
        return false;
    if (!m_device->httpClient()->postJson(path, body, index, kTimeoutSeconds, -1))
        return false;
    if (busy)
        showBusy();
    return true;
}

void ydRecognition::showBusy()
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.showBusy)
        h.showBusy(this, kBusySeconds);
}

void ydRecognition::hideBusy()
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.hideBusy)
        h.hideBusy();
}

void ydRecognition::clearModelRows()
{
    // The table frees the rows it held; the page's list pointed at them.
    m_modelRows.clear();
    m_modelTable->setModelList({});
    forgetModelSwitches();
}

void ydRecognition::forgetModelSwitches()
{
    // A reset table's switches are let go by the view but deleted only when
    // the event loop comes round again, not inside the busy indicator's loop
    // that the replies arrive in: until then the delegate would still count
    // them, give them the models of the new rows and switch them (and, through
    // them, the new rows) with the new ones.
    const QList<YdAlarmConfigBtn *> switches = m_modelDelegate->switches();
    for (YdAlarmConfigBtn *btn : switches) {
        const QModelIndex cell = m_modelTable->index(btn->row, YdFaceModelConfiguration::EnableColumn);
        if (!cell.isValid() || m_pModelView->indexWidget(cell) != btn)
            delete btn;
    }
}

void ydRecognition::openEditors(QTableView *view, int column, int rows)
{
    for (int row = 0; row < rows && row < view->model()->rowCount(); ++row)
        view->openPersistentEditor(view->model()->index(row, column));
}

void ydRecognition::recHttpResp(int index, QJsonObject obj, int res)
{
    // Group and model replies carry no personal data; the face editor's do
    // and are not routed here.
    qDebug().noquote() << "recognition reply" << index << res
                       << QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact)).left(512);
    if (!m_device)
        return;
    QJsonObject reply = obj;
    reply.remove(QStringLiteral("htt_status"));
    reply.remove(QStringLiteral("vmssendobj"));
    if (res == 2 || res == 1 || reply.isEmpty()) {
        hideBusy();
        recognitionToast(kTextOperationFailed);
        m_silentReload = false;
        if (index == PlateGroupGet)
            m_plateLoadOut = false;
        return;
    }
    switch (index) {
    case ModelGet: onModelGet(obj); break;
    case ModelSet: onModelSet(obj); break;
    case FaceGroupGet: onGroupGet(obj, false); break;
    case FaceGroupAdd: onGroupAdd(obj, false); break;
    case FaceGroupModify: onFaceGroupModify(obj); break;
    case FaceGroupRemove: onGroupRemove(obj, false); break;
    case PlateGroupGet: onGroupGet(obj, true); break;
    case PlateGroupAdd: onGroupAdd(obj, true); break;
    case PlateGroupModify: onPlateGroupModify(obj); break;
    case PlateGroupRemove: onGroupRemove(obj, true); break;
    default: break;
    }
}

// ---- AI models ----

void ydRecognition::OnBtnModelRefreshClick()
{
    GetModelInfo();
}

void ydRecognition::GetModelInfo()
{
    if (!m_device) {
        recognitionToast(kTextNoDeviceModels);
        return;
    }
    if (!deviceReady()) {
        recognitionToast(kRecognitionTextOffline);
        return;
    }
    m_pBtnModelRefresh->setEnabled(false);
    m_pBtnModelSave->setEnabled(false);
    clearModelRows();
    post(QStringLiteral("/API/AI/Model/Get"), versioned(), ModelGet);
}

void ydRecognition::onModelGet(const QJsonObject &obj)
{
    if (obj.value(QLatin1String("result")).toString() != QLatin1String("success")) {
        hideBusy();
        recognitionToast(kTextReadFailed);
        return;
    }
    m_pBtnModelRefresh->setEnabled(true);
    m_pBtnModelSave->setEnabled(true);
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const QJsonValue autoSel = data.value(QLatin1String("auto_select_enable"));
    const bool showAuto = !autoSel.isUndefined() && !autoSel.isNull();
    m_plabAutoSelect->setVisible(showAuto);
    m_pBtnAutoSelect->setVisible(showAuto);
    if (showAuto) {
        const QSignalBlocker block(m_pBtnAutoSelect);
        m_pBtnAutoSelect->setStatus(autoSel.toBool());
    }
    QList<ModelConfigRow *> rows;
    QList<QJsonObject> channels;
    for (const QJsonValue &v : data.value(QLatin1String("rows")).toArray()) {
        rows << new ModelConfigRow(ModelConfigRow::fromJson(v.toObject()));
        channels << v.toObject();
    }
    hideBusy();
    m_modelTable->setModelList(rows); // frees what it held: the old editors go with the reset
    forgetModelSwitches();
    m_modelRows = rows;
    openEditors(m_pModelView, YdFaceModelConfiguration::EnableColumn, rows.size());
    m_modelDelegate->setGroupKeys(channels);
    if (showAuto)
        m_modelDelegate->setAutoSelectmodel(m_pBtnAutoSelect->getStatus());
}

void ydRecognition::onModelSwitch(YdAlarmConfigBtn *btn)
{
    if (!btn)
        return;
    const QList<ModelConfigRow *> &rows = m_modelTable->rows();
    if (btn->row >= 0 && btn->row < rows.size())
        rows.at(btn->row)->enable_face_recognition = btn->getStatus();
}

void ydRecognition::OnBtnSaveClick()
{
    if (!FaceConfigHooks::aiConfigAllowed()) {
        recognitionToast(kRecognitionTextNoRight);
        return;
    }
    if (m_modelTable->rows().isEmpty()) {
        // Nothing to switch: an empty table would switch every channel off.
        recognitionToast(kRecognitionTextNoData);
        return;
    }
    m_modelRows = m_modelTable->rows();
    QJsonArray rows;
    for (const ModelConfigRow *r : qAsConst(m_modelRows))
        rows << r->toJson();
    QJsonObject data{{QStringLiteral("rows"), rows}};
    if (!m_pBtnAutoSelect->isHidden())
        data.insert(QStringLiteral("auto_select_enable"), m_pBtnAutoSelect->getStatus());
    post(QStringLiteral("/API/AI/Model/Set"), versioned(data), ModelSet);
}

void ydRecognition::onModelSet(const QJsonObject &obj)
{
    hideBusy();
    const bool ok = obj.value(QLatin1String("result")).toString() == QLatin1String("success");
    recognitionToast(ok ? kTextSaved : kTextSaveFailed, ok);
}

// ---- face and plate groups ----

void ydRecognition::GetFaceGroupsInfo()
{
    loadFaceGroups(false);
}

void ydRecognition::loadFaceGroups(bool fromButton)
{
    if (!m_device) {
        hideBusy();
        recognitionToast(kRecognitionTextNoDevice);
        return;
    }
    if (fromButton)
        m_silentReload = false;
    m_pBtnAdd->setEnabled(false);
    m_pBtnRefresh->setEnabled(false);
    m_pBtnSaveGroupInfo->setEnabled(false);
    m_faceModel->clearData();
    if (!deviceReady()) {
        hideBusy();
        recognitionToast(kRecognitionTextOffline);
        return;
    }
    post(QStringLiteral("/API/AI/FDGroup/Get"),
         versioned({{QStringLiteral("TypeFlags"), 1}, {QStringLiteral("DefaultVal"), 0},
                    {QStringLiteral("WithInternal"), 0}, {QStringLiteral("SimpleInfo"), 0}}),
         FaceGroupGet);
}

void ydRecognition::OnBtnLPRefreshClick()
{
    loadPlateGroups(true);
}

void ydRecognition::loadPlateGroups(bool)
{
    if (!m_device) {
        m_silentReload = false;
        hideBusy();
        recognitionToast(kRecognitionTextNoDevice);
        return;
    }
    m_addLPBtn->setEnabled(false);
    m_refreshLPBtn->setEnabled(false);
    m_saveLPBtn->setEnabled(false);
    m_plateModel->clearData();
    if (!deviceReady()) {
        m_silentReload = false;
        hideBusy();
        recognitionToast(kRecognitionTextOffline);
        return;
    }
    m_plateLoadOut = post(QStringLiteral("/API/AI/PlateGroup/Get"),
                          versioned({{QStringLiteral("MsgId"), QLatin1String(kPlateTag)},
                                     {QStringLiteral("DefaultVal"), 0},
                                     {QStringLiteral("SimpleInfo"), 0}}),
                          PlateGroupGet);
}

void ydRecognition::onGroupGet(const QJsonObject &obj, bool plate)
{
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    if (plate && data.value(QLatin1String("MsgId")).toString() != QLatin1String(kPlateTag)) {
        // Another window's plate groups; but a failed HTTP answer names no
        // window, and while this page's load is out it is that load's.
        const bool httpFailed = obj.value(QLatin1String("result")).toString() != QLatin1String("success") ||
                                obj.value(QLatin1String("htt_status")).toInt(200) != 200;
        if (!(httpFailed && m_plateLoadOut))
            return;
    }
    if (plate)
        m_plateLoadOut = false;
    if (data.isEmpty() || !resultOk(data)) {
        hideBusy();
        if (!m_silentReload)
            recognitionToast(kTextReadFailed);
        m_silentReload = false;
        return;
    }
    if (!m_silentReload)
        recognitionToast(kTextRefreshed, true);
    m_silentReload = false;
    QMap<qint64, QJsonObject> &groups = plate ? m_device->m_plateGroups : m_device->m_faceGroups;
    groups = facegroup::groupMap(data.value(QLatin1String("Group")).toArray());
    YdFaceGroupsConfigModel *model = plate ? m_plateModel : m_faceModel;
    QTableView *view = plate ? m_LPView : m_pFaceView;
    model->setGroups(groups);
    openEditors(view, YdFaceGroupsConfigModel::EnabledColumn, model->rowCount());
    // A recorder without a group yet is given its first one here.
    (plate ? m_addLPBtn : m_pBtnAdd)->setEnabled(true);
    (plate ? m_refreshLPBtn : m_pBtnRefresh)->setEnabled(true);
    enableGroupSave(plate);
    if (groups.isEmpty())
        recognitionToast(plate ? kTextNoPlateGroup : kTextNoFaceGroup);
    hideBusy();
}

QString ydRecognition::nextFaceGroupName(const QList<QJsonObject> &groups, const QString &base)
{
    int n = 0;
    for (const QJsonObject &g : groups) {
        QString name = g.value(QLatin1String("Name")).toString();
        if (!name.contains(base))
            continue;
        name.remove(base + QLatin1Char(' '));
        bool ok = false;
        const int v = name.toInt(&ok, 10);
        if (ok && v > n)
            n = v < facegroup::kMaxFaceGroups ? v : 0;
    }
    // The running number can fall back onto a name in use ("T 1", "T 20"
    // gives T 1 again): the recorder refuses a taken name, so the smallest
    // free number is taken then.
    QSet<QString> names;
    for (const QJsonObject &g : groups)
        names.insert(g.value(QLatin1String("Name")).toString());
    const QString candidate = base + QLatin1Char(' ') + QString::number(n + 1);
    if (!names.contains(candidate))
        return candidate;
    for (int i = 1;; ++i) {
        const QString free = base + QLatin1Char(' ') + QString::number(i);
        if (!names.contains(free))
            return free;
    }
}

QString ydRecognition::nextPlateGroupName(const QList<QJsonObject> &groups, const QString &base)
{
    QSet<QString> names;
    for (const QJsonObject &g : groups)
        names.insert(g.value(QLatin1String("Name")).toString());
    for (int i = 1; i <= facegroup::kMaxPlateGroups; ++i) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(i);
        if (!names.contains(candidate))
            return candidate;
    }
    return base + QLatin1Char(' ') + QString::number(facegroup::kMaxPlateGroups + 1);
}

void ydRecognition::AddFaceGroupforDev()
{
    addGroup(false);
}

void ydRecognition::AddLPGroupforDev()
{
    addGroup(true);
}

void ydRecognition::addGroup(bool plate)
{
    YdFaceGroupsConfigModel *model = plate ? m_plateModel : m_faceModel;
    if (!m_device) {
        recognitionToast(kRecognitionTextNoDevice);
        return;
    }
    if (model->rowCount() >= (plate ? facegroup::kMaxPlateGroups : facegroup::kMaxFaceGroups)) {
        recognitionToast(kRecognitionTextLimit);
        return;
    }
    if (!deviceReady()) {
        recognitionToast(kRecognitionTextOffline);
        return;
    }
    if (!FaceConfigHooks::aiConfigAllowed()) {
        recognitionToast(kRecognitionTextNoRight);
        return;
    }
    const QString base = languageText(kTextGroupBase);
    const QList<QJsonObject> records = recordsOf(model);
    QJsonObject group{{QStringLiteral("Name"), plate ? nextPlateGroupName(records, base)
                                                      : nextFaceGroupName(records, base)}};
    if (!plate)
        group.insert(QStringLiteral("DetectType"), 0);
    post(plate ? QStringLiteral("/API/AI/PlateGroup/Add") : QStringLiteral("/API/AI/FDGroup/Add"),
         versioned({{QStringLiteral("Group"), QJsonArray{group}}}), plate ? PlateGroupAdd : FaceGroupAdd);
}

void ydRecognition::onGroupAdd(const QJsonObject &obj, bool plate)
{
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    if (!resultOk(data)) {
        hideBusy();
        recognitionToast(kRecognitionTextAddFailed);
        return;
    }
    recognitionToast(kTextAdded, true);
    YdFaceGroupsConfigModel *model = plate ? m_plateModel : m_faceModel;
    QMap<qint64, QJsonObject> &groups = plate ? m_device->m_plateGroups : m_device->m_faceGroups;
    for (const QJsonValue &v : data.value(QLatin1String("Group")).toArray()) {
        const QJsonObject g = v.toObject();
        model->addGroup(g);
        groups.insert(facegroup::idOf(g), g);
    }
    openEditors(plate ? m_LPView : m_pFaceView, YdFaceGroupsConfigModel::EnabledColumn, groups.size());
    enableGroupSave(plate);
    hideBusy();
}

void ydRecognition::enableGroupSave(bool plate)
{
    // Saving is for the rows on show; with none there is nothing to save.
    (plate ? m_saveLPBtn : m_pBtnSaveGroupInfo)->setEnabled((plate ? m_plateModel : m_faceModel)->rowCount() > 0);
}

void ydRecognition::SaveFaceGroupInfo()
{
    saveGroups(false);
}

void ydRecognition::SaveLPGroupInfo()
{
    saveGroups(true);
}

void ydRecognition::saveGroups(bool plate)
{
    if (!m_device) {
        recognitionToast(kRecognitionTextNoDevice);
        return;
    }
    if (!deviceReady()) {
        recognitionToast(kRecognitionTextOffline);
        return;
    }
    if (!FaceConfigHooks::aiConfigAllowed()) {
        recognitionToast(kRecognitionTextNoRight);
        return;
    }
    YdFaceGroupsConfigModel *model = plate ? m_plateModel : m_faceModel;
    int failed = 0;
    if (!facegroup::namesValid(recordsOf(model), &failed)) {
        recognitionToast(failed);
        return;
    }
    if (!plate) {
        QJsonArray all;
        model->getAllGroups(all);
        post(QStringLiteral("/API/AI/FDGroup/Modify"), versioned({{QStringLiteral("Group"), all}}), FaceGroupModify);
        return;
    }
    m_plateSaveStart = 0;
    if (!m_device->httpClient())
        return;
    m_silentReload = true;
    postPlateChunk();
}

void ydRecognition::postPlateChunk()
{
    QJsonArray chunk;
    m_plateModel->getGroupsPage(chunk, m_plateSaveStart);
    // Only the first chunk brings the busy indicator up.
    post(QStringLiteral("/API/AI/PlateGroup/Modify"), versioned({{QStringLiteral("Group"), chunk}}),
         PlateGroupModify, m_plateSaveStart == 0);
}

void ydRecognition::onFaceGroupModify(const QJsonObject &obj)
{
    const bool ok = allZero(libraryreplies::resultsOf(obj.value(QLatin1String("data")).toObject()));
    recognitionToast(ok ? kTextSaved : kTextSaveFailed, ok);
    m_silentReload = true;
    loadFaceGroups(false);
}

void ydRecognition::onPlateGroupModify(const QJsonObject &obj)
{
    if (!allZero(libraryreplies::resultsOf(obj.value(QLatin1String("data")).toObject()))) {
        recognitionToast(kTextSaveFailed);
        loadPlateGroups(false);
        return;
    }
    m_plateSaveStart += YdFaceGroupsConfigModel::kPageSize;
    if (m_plateSaveStart < m_plateModel->rowCount()) {
        postPlateChunk();
        return;
    }
    recognitionToast(kTextSaved, true);
    loadPlateGroups(false);
}

void ydRecognition::DeleteFaceGroupInfo(int GroupID)
{
    deleteGroup(GroupID, false);
}

void ydRecognition::DeleteLPGroupInfo(int GroupID)
{
    deleteGroup(GroupID, true);
}

void ydRecognition::deleteGroup(int id, bool plate)
{
    if (!m_device) {
        recognitionToast(kRecognitionTextNoDevice);
        return;
    }
    if (!deviceReady()) {
        recognitionToast(kRecognitionTextOffline);
        return;
    }
    if (!FaceConfigHooks::aiConfigAllowed()) {
        recognitionToast(kRecognitionTextNoRight);
        return;
    }
    // A removed group takes its members with it on the recorder: ask first
    // (0: the operator confirmed).
    if (LibraryHooks::run(new Widget_ConfirmBox(languageText(kRecognitionTextDeleteAsk)), languageText(kRecognitionTextDelete), this) != 0)
        return;
    post(plate ? QStringLiteral("/API/AI/PlateGroup/Remove") : QStringLiteral("/API/AI/FDGroup/Remove"),
         versioned({{QStringLiteral("Group"), QJsonArray{QJsonObject{{QStringLiteral("Id"), id}}}}}),
         plate ? PlateGroupRemove : FaceGroupRemove);
}

void ydRecognition::onGroupRemove(const QJsonObject &obj, bool plate)
{
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    if (!resultOk(data)) {
        hideBusy();
        recognitionToast(kRecognitionTextRemoveFailed);
        return;
    }
    recognitionToast(kTextRemoved, true);
    YdFaceGroupsConfigModel *model = plate ? m_plateModel : m_faceModel;
    QMap<qint64, QJsonObject> &groups = plate ? m_device->m_plateGroups : m_device->m_faceGroups;
    const QJsonObject sent = obj.value(QLatin1String("vmssendobj")).toObject();
    for (const QJsonValue &v : sent.value(QLatin1String("data")).toObject().value(QLatin1String("Group")).toArray()) {
        const qint64 id = facegroup::idOf(v.toObject());
        model->removeGroup(int(id));
        groups.remove(id);
    }
    openEditors(plate ? m_LPView : m_pFaceView, YdFaceGroupsConfigModel::EnabledColumn, groups.size());
    enableGroupSave(plate);
    hideBusy();
}

// ---- the member editor and the plate list ----

void ydRecognition::openGroupEditor(int id, QString name)
{
    if (!m_device) {
        recognitionToast(kRecognitionTextNoDevice);
        return;
    }
    if (!deviceReady()) {
        recognitionToast(kRecognitionTextOffline);
        return;
    }
    // The edit cell reports no text of its own: the frame is titled with the
    // group's name as the device gave it.
    const QString title =
        name.isEmpty() ? m_device->m_faceGroups.value(id).value(QLatin1String("Name")).toString() : name;
    auto *editor = new ydChangeGroupFace(nullptr, m_device.data());
    connect(editor, &ydChangeGroupFace::raiseFGwidget, this, [this] { window()->activateWindow(); });
    editor->SearchFaces(id, this);
    LibraryHooks::run(editor, title, this);
    if (YdApplyToDeviceModel *targets = FaceConfigHooks::deviceModel())
        targets->clearSelection();
}

void ydRecognition::openPlateList(int id, const QString &name)
{
    if (!m_device) {
        recognitionToast(kRecognitionTextNoDevice);
        return;
    }
    if (!deviceReady()) {
        recognitionToast(kRecognitionTextOffline);
        return;
    }
    QMap<int, QString> others;
    for (auto it = m_device->m_plateGroups.cbegin(); it != m_device->m_plateGroups.cend(); ++it) {
        const QString groupName = it.value().value(QLatin1String("Name")).toString();
        if (facegroup::idOf(it.value()) != id && groupName != QLatin1String(facegroup::kUnknownPlateGroup))
            others.insert(int(facegroup::idOf(it.value())), groupName);
    }
    auto *list = new ydLPwidget(m_device.data(), id, others, QString(), ydLPwidget::DeviceList, QStringList());
    // The list is a window of its own: raising it brings this page's window along.
    connect(list, &ydLPwidget::raiselpwidget, this, [this] { window()->activateWindow(); });
    LibraryHooks::run(list, name.isEmpty() ? m_device->m_plateGroups.value(id).value(QLatin1String("Name")).toString()
                                           : name,
                      this);
}
