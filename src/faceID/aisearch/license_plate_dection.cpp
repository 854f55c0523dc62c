/*
 * Searches a recorder's snapped licence plates and shows them page by page. A search is a chain of
 * requests to the ticked device: a count, then the list of record ids, then one request per record
 * of the page shown, the answer to one step starting the next. The answers come back through one
 * slot that sorts them by message id, while counters and a list of open asks tell current answers
 * from those of a search, page or device already left. Ticks are kept by record id over all pages,
 * so they outlast paging and sorting.
 */
#include "license_plate_dection.h"

#include "date_text.h"
#include "aisearchhooks.h"
#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "popuplistwidget.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "yd_clock.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"
#include "ydnetworkserial.h"
#include "ydplatedelegates.h"
#include "ydsearchpicwidget.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "yditemdata.h"
#include "ydviews.h"

#include <QAction>
#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const char kSearchPath[] = "/API/AI/SnapedObjects/SearchPlate";
const char kIndexPath[] = "/API/AI/SnapedObjects/GetByIndex";
const char kByIdPath[] = "/API/AI/SnapedObjects/GetById";
const char kStopPath[] = "/API/AI/SnapedObjects/StopSearch";
// An answer carries the id of its request in data.MsgId, and licensePlateDectionSlot routes by it.
// The ids of the search chain have to keep the text LicensePlateDection, or knownSearchReply turns
// their answers away.
const QString kMsgSearch = QStringLiteral("LicensePlateDection_SearchPlate_ZEZ");
const QString kMsgIndex = QStringLiteral("LicensePlateDection_GetByIndex_ZEZ");
const QString kMsgById = QStringLiteral("LicensePlateDection_GetById_ZEZ");
const QString kMsgInfo = QStringLiteral("LicensePlateDection_GetInfoById_ZEZ");
const QString kMsgStop = QStringLiteral("LicensePlateDection_StopSearch_ZEZ");
const QString kMsgGroups = QStringLiteral("PlateGroup_getInitGroupConfig_ZEZ");
constexpr int kTimeout = 20;
// An upper limit only: the indicator goes earlier when completePage, a failure or an empty result
// calls idle.
constexpr int kBusySeconds = 35;
// Filter mode of the tree that shows the plate-capable channels.
constexpr int kPlateTreeMode = 17;

template <typename T>
T *plateNamed(T *w, const char *name)
{
    // Hands the object back in its own type, so that making, naming and assigning it fit in one
    // expression.
    w->setObjectName(QLatin1String(name));
    return w;
}

YdClientSvgPushBtn *platePagerButton(QWidget *parent, const char *name, const char *picture, int tip)
{
    auto *b = plateNamed(new YdClientSvgPushBtn(parent), name);
    b->setFixedSize(16, 16);
    b->setImage(imagePath(QLatin1String(picture)), QString(), 4, 2);
    b->setToolTip(languageText(tip));
    return b;
}

QToolButton *plateToolButton(QWidget *parent, const char *name, const char *picture, int tip)
{
    auto *b = plateNamed(new QToolButton(parent), name);
    b->setMinimumSize(40, 35);
    b->setIconSize(QSize(24, 24));
    b->setIcon(QIcon(imagePath(QLatin1String(picture))));
    // Text number 0 means no tool tip.
    if (tip)
        b->setToolTip(languageText(tip));
    return b;
}

QString msgIdOf(const QJsonObject &obj)
{
    // A missing level reads as an empty object, so an answer without an id gives an empty string.
    // licensePlateDectionSlot relies on that to spot answers that name nothing.
    return obj.value(QLatin1String("data")).toObject().value(QLatin1String("MsgId")).toString();
}

QJsonArray snapedInfo(const QJsonObject &obj)
{
    // Empty also when the field is missing, which the callers take as no record.
    return obj.value(QLatin1String("data")).toObject().value(QLatin1String("SnapedObjInfo")).toArray();
}

// Asked only of successful answers: a failed one may carry no id and must still reach its handler
// to settle the counters.
bool knownSearchReply(const QJsonObject &obj, const char *where)
{
    if (msgIdOf(obj).contains(QLatin1String("LicensePlateDection")))
        return true;
    qDebug() << where << "no contain LicensePlateDection!";
    return false;
}
} // namespace

const QString License_Plate_Dection::kMsgDownloadRecords = QStringLiteral("LicensePlateDection_GetDownloadRecords_ZEZ");

License_Plate_Dection::License_Plate_Dection(QWidget *parent)
    : QFrame(parent)
    , ui(new LicensePlateDectionForm)
{
    // The order matters: the form has to exist before it is captioned and filled, and
    // initConnections uses the filter action and the tree model that initWidgets sets.
    setupUi();
    retranslateUi();
    initWidgets();
    initConnections();
}

License_Plate_Dection::~License_Plate_Dection()
{
    // The tree is shared and can outlive the page, so the plate ticks are taken off it here.
    if (m_pTreeModel)
        m_pTreeModel->clearLicensePlateSelection();
    // Ends the search on the recorder it was started on, which need not be the one ticked now.
    if (m_pSearchDev)
        stopPlateSearch(m_pSearchDev);
    leaveMonthDevice();
    closelpddialog();
    dropClip();
    // Has no parent, so Qt does not delete it along with the page as it does the form's widgets.
    delete m_pGroupPopup;
    delete ui;
}

QString License_Plate_Dection::searchTimeText(const QDateTime &t)
{
    return formatDateTime(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

int License_Plate_Dection::pageCount() const
{
    // Rounds up. If kPageSize were 20, 40 records would make 2 pages and 41 would make (41 + 19) /
    // 20 = 3; an empty list gives 0.
    return (int(m_allUuids.size()) + kPageSize - 1) / kPageSize;
}

// ---- form ---------------------------------------------------------------------------------

void License_Plate_Dection::setupUi()
{
    setObjectName(QStringLiteral("License_Plate_Dection"));
    resize(1153, 753);
    LicensePlateDectionForm &f = *ui;
    auto *outer = plateNamed(new QHBoxLayout(this), "horizontalLayout_7");
    auto *left = plateNamed(new QVBoxLayout, "verticalLayout");
    f.m_pFilerEdit = plateNamed(new ydBaseLineEdit(this), "m_pFilerEdit");
    f.m_pFilerEdit->setMinimumHeight(35);
    left->addWidget(f.m_pFilerEdit);
    f.treeView = plateNamed(new QTreeView(this), "treeView");
    f.treeView->setMinimumWidth(300);
    f.treeView->setFocusPolicy(Qt::NoFocus);
    f.treeView->setIconSize(QSize(21, 21));
    f.treeView->header()->setVisible(false);
    f.treeView->header()->setStretchLastSection(true);
    f.treeView->setTextElideMode(Qt::ElideMiddle);
    left->addWidget(f.treeView);

    // Builds one line of caption and time editor. The pointers are taken by reference so that the
    // form's own fields are set.
    auto timeRow = [&](const char *layout, QLabel *&label, const char *labelName, YdDateTimeEdit *&edit,
                       const char *editName) {
        auto *row = plateNamed(new QHBoxLayout, layout);
        label = plateNamed(new QLabel(this), labelName);
        edit = plateNamed(new YdDateTimeEdit(this), editName);
        edit->setMinimumSize(180, 35);
        edit->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        row->addWidget(label);
        row->addWidget(edit);
        left->addLayout(row);
    };
    timeRow("horizontalLayout", f.m_pStartTimeLabel, "m_pStartTimeLabel", f.m_pStartTimeEdit, "m_pStartTimeEdit");
    timeRow("horizontalLayout_2", f.m_pEndTimeLabel, "m_pEndTimeLabel", f.m_pEndTimeEdit, "m_pEndTimeEdit");
    f.m_pGroupButton = plateNamed(new QPushButton(this), "m_pGroupButton");
    f.m_pGroupButton->setMinimumHeight(30);
    left->addWidget(f.m_pGroupButton);
    auto *plateRow = plateNamed(new QHBoxLayout, "horizontalLayout_4");
    f.m_pLicensePlate = plateNamed(new QLabel(this), "m_pLicensePlate");
    plateRow->addWidget(f.m_pLicensePlate);
    plateRow->addStretch();
    left->addLayout(plateRow);
    auto *comboRow = plateNamed(new QHBoxLayout, "horizontalLayout_5");
    f.m_pLicenseCombox = plateNamed(new YdComboBox(this), "m_pLicenseCombox");
    f.m_pLicenseCombox->setMinimumHeight(30);
    f.m_pLicenseCombox->setEditable(true);
    f.m_pLicenseCombox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    comboRow->addWidget(f.m_pLicenseCombox);
    left->addLayout(comboRow);
    auto *tolRow = plateNamed(new QHBoxLayout, "horizontalLayout_3");
    f.m_pTolerantLabel = plateNamed(new QLabel(this), "m_pTolerantLabel");
    f.m_pSpintolerants = plateNamed(new QSpinBox(this), "m_pSpintolerants");
    // Goes into the search as MaxErrorCharCnt, so 0 to 5 can be sent, with 3 unless changed.
    f.m_pSpintolerants->setRange(0, 5);
    f.m_pSpintolerants->setValue(3);
    f.m_pSpintolerants->setMinimumHeight(30);
    tolRow->addWidget(f.m_pTolerantLabel);
    tolRow->addWidget(f.m_pSpintolerants);
    left->addLayout(tolRow);
    f.m_pBtnSearch = plateNamed(new QPushButton(this), "m_pBtnSearch");
    f.m_pBtnSearch->setMinimumHeight(30);
    left->addWidget(f.m_pBtnSearch);

    auto *right = plateNamed(new QVBoxLayout, "verticalLayout_3");
    f.m_pDevBtnFrame = plateNamed(new QFrame(this), "m_pDevBtnFrame");
    f.m_pDevBtnFrame->setMinimumHeight(36);
    f.m_pDevBtnFrame->setFrameShape(QFrame::StyledPanel);
    f.m_pDevBtnFrame->setFrameShadow(QFrame::Raised);
    auto *bar = plateNamed(new QHBoxLayout(f.m_pDevBtnFrame), "m_pDevBtnHBox");
    bar->setSpacing(10);
    bar->setContentsMargins(10, 0, 10, 0);
    f.m_pSortLabel = plateNamed(new QLabel(f.m_pDevBtnFrame), "m_pSortLabel");
    f.m_pSortComboBox = plateNamed(new YdXPComboBox(f.m_pDevBtnFrame), "m_pSortComboBox");
    f.m_pSortComboBox->setMinimumSize(150, 35);
    f.m_pBtnRecordBackup = plateToolButton(f.m_pDevBtnFrame, "m_pBtnRecordBackup", "faceID/ExportFaceRecoed", 2346);
    f.m_pBtnExport = plateToolButton(f.m_pDevBtnFrame, "m_pBtnExport", "Equipmentmanagement/Export", 1156);
    f.m_pBtnExport->setFixedSize(40, 35);
    bar->addStretch();
    bar->addWidget(f.m_pSortLabel);
    bar->addWidget(f.m_pSortComboBox);
    bar->addWidget(f.m_pBtnRecordBackup);
    bar->addWidget(f.m_pBtnExport);
    right->addWidget(f.m_pDevBtnFrame);
    f.scrollArea = plateNamed(new QScrollArea(this), "scrollArea");
    f.scrollArea->setWidgetResizable(true);
    // Made without a parent: setWidget below hands it to the scroll area, which then owns it.
    auto *content = plateNamed(new QWidget, "scrollAreaWidgetContents");
    auto *contentLayout = plateNamed(new QVBoxLayout(content), "verticalLayout_2");
    contentLayout->setContentsMargins(0, 0, 0, 0);
    f.m_pSearchWidget = plateNamed(new YdSearchPicWidget(content), "m_pSearchWidget");
    contentLayout->addWidget(f.m_pSearchWidget);
    f.scrollArea->setWidget(content);
    right->addWidget(f.scrollArea);
    f.m_pPageBtnFrame = plateNamed(new QFrame(this), "m_pPageBtnFrame");
    f.m_pPageBtnFrame->setMinimumHeight(35);
    f.m_pPageBtnFrame->setFrameShape(QFrame::StyledPanel);
    f.m_pPageBtnFrame->setFrameShadow(QFrame::Raised);
    auto *pager = plateNamed(new QHBoxLayout(f.m_pPageBtnFrame), "horizontalLayout_8");
    auto *pagerLeft = plateNamed(new QHBoxLayout, "horizontalLayout_6");
    pagerLeft->setContentsMargins(10, 0, 0, 0);
    f.m_pBtnPlay = plateToolButton(f.m_pPageBtnFrame, "m_pBtnPlay", "faceID/play", 422);
    f.checkAll = plateNamed(new QCheckBox(f.m_pPageBtnFrame), "checkAll");
    f.checkAll->setMinimumHeight(25);
    f.checkAll->setTristate(false);
    pagerLeft->addWidget(f.m_pBtnPlay);
    pagerLeft->addWidget(f.checkAll);
    pager->addLayout(pagerLeft);
    pager->addStretch();
    f.m_pBtnFirst = platePagerButton(f.m_pPageBtnFrame, "m_pBtnFirst", "faceID/first", 2714);
    f.m_pBtnPrev = platePagerButton(f.m_pPageBtnFrame, "m_pBtnPrev", "faceID/prev", 958);
    f.m_pEditPage = plateNamed(new ydBaseLineEdit(f.m_pPageBtnFrame), "m_pEditPage");
    f.m_pEditPage->setMinimumSize(50, 25);
    f.m_pEditPage->setMaximumWidth(50);
    f.m_pEditPage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Lets in whole numbers without a leading zero, so 0 cannot be typed. It knows nothing of the
    // page count: switchPage checks that, and a number too big for int reads as 0 there and is
    // refused too.
    f.m_pEditPage->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[1-9]\\d*$")), f.m_pEditPage));
    f.m_pLabPage = plateNamed(new QLabel(QStringLiteral("/1"), f.m_pPageBtnFrame), "m_pLabPage");
    f.m_pLabPage->setMinimumHeight(25);
    f.m_pBtnNext = platePagerButton(f.m_pPageBtnFrame, "m_pBtnNext", "faceID/next", 959);
    f.m_pBtnLast = platePagerButton(f.m_pPageBtnFrame, "m_pBtnLast", "faceID/last", 2715);
    for (QWidget *w : std::initializer_list<QWidget *>{f.m_pBtnFirst, f.m_pBtnPrev, f.m_pEditPage, f.m_pLabPage,
                                                       f.m_pBtnNext, f.m_pBtnLast})
        pager->addWidget(w);
    right->addWidget(f.m_pPageBtnFrame);

    // Width is shared 1 to 4 between the search column and the results, so 2000 pixels split into
    // about 400 and 1600.
    outer->addLayout(left, 1);
    outer->addLayout(right, 4);
}

void License_Plate_Dection::retranslateUi()
{
    // Covers the captions and the filter's placeholder. Tool tips get their text in setupUi and
    // the sort entries in initWidgets.
    LicensePlateDectionForm &f = *ui;
    f.m_pFilerEdit->setPlaceholderText(languageText(475));
    f.m_pStartTimeLabel->setText(languageText(264));
    f.m_pEndTimeLabel->setText(languageText(77));
    f.m_pGroupButton->setText(languageText(940));
    f.m_pLicensePlate->setText(languageText(2020));
    f.m_pTolerantLabel->setText(languageText(2021));
    f.m_pBtnSearch->setText(languageText(475));
    f.m_pSortLabel->setText(languageText(1240));
    f.checkAll->setText(languageText(227));
}

void License_Plate_Dection::initWidgets()
{
    LicensePlateDectionForm &f = *ui;
    m_bPersianCalendar = aiSearchPersian();
    f.m_pFilerEdit->setClearButtonEnabled(true);
    m_pFilterAction = new QAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))), QString(), f.m_pFilerEdit);
    f.m_pFilerEdit->addAction(m_pFilterAction, QLineEdit::TrailingPosition);
    // These names replace the ones from setupUi, and several widgets share one, so reach the
    // widgets through the form and not by a search for the name.
    f.m_pGroupButton->setObjectName(QStringLiteral("tablebtn"));
    f.m_pBtnSearch->setObjectName(QStringLiteral("tablebtn"));
    f.m_pLicenseCombox->setObjectName(QStringLiteral("License_Plate_Dection Combobox"));
    for (QToolButton *b : {f.m_pBtnRecordBackup, f.m_pBtnExport, f.m_pBtnPlay})
        b->setObjectName(QStringLiteral("compareOPBtn"));
    // The page starts with the whole current day, 00:00:00 to 23:59:59, by the program's clock.
    const QDate today = yd::Clock::instance().now().date();
    f.m_pStartTimeEdit->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    f.m_pEndTimeEdit->setDateTime(QDateTime(today, QTime(23, 59, 59)));

    m_pTreeModel = AiSearchHooks::tree();
    m_pTreeProxy = new ydTreeModelProxy(true, this);
    m_pTreeProxy->setFilterMode(kPlateTreeMode);
    m_pTreeProxy->setDynamicSortFilter(true);
    if (m_pTreeModel) {
        m_pTreeProxy->setSourceModel(m_pTreeModel);
        // Devices come and go, log in and out: the plate-capable ones are
        // chosen again whenever the tree says so.
        connect(m_pTreeModel, &ydTreeModel::sendrefreshmodelsig, m_pTreeProxy, &ydTreeModelProxy::update);
    }
    f.treeView->setModel(m_pTreeProxy);
    // A view does not take ownership of its delegate, so the page is made its parent and deletes
    // it.
    m_pTreeDelegate = new YdLicensePlateDelegate;
    m_pTreeDelegate->setParent(this);
    f.treeView->setItemDelegate(m_pTreeDelegate);

    // Without a parent it is a window of its own, which is why onBtnGrpClicked places it in screen
    // coordinates.
    m_pGroupPopup = new PopupListWidget(nullptr);
    m_pGroupPopup->hide();
    // The position carries the meaning: requestPage and completePage test for index 0, so the two
    // entries must keep their order. They are added before initConnections, so filling the box
    // does not reach OnSortComboBoxChanged.
    f.m_pSortComboBox->addItem(languageText(1623));
    f.m_pSortComboBox->addItem(languageText(1624));
    f.m_pEditPage->installEventFilter(this);
    f.m_pLicenseCombox->installEventFilter(this);
    // In an editable combo box the inner line edit gets the key presses, so the filter has to sit
    // on both.
    if (f.m_pLicenseCombox->lineEdit())
        f.m_pLicenseCombox->lineEdit()->installEventFilter(this);
    if (AiSearchSwitches::get().greyPopupStyle) {
        f.treeView->setStyleSheet(QStringLiteral("background-color:#777777"));
        f.m_pSpintolerants->setStyleSheet(QStringLiteral("background-color:#777777"));
    }
    // There is nothing to page through yet; completePage shows the pager with the first results.
    setPagerVisible(false);
}

void License_Plate_Dection::initConnections()
{
    LicensePlateDectionForm &f = *ui;
    if (m_pTreeModel)
        connect(m_pTreeModel, &ydTreeModel::UpdateLicensePlate, this, &License_Plate_Dection::onDeviceChanged);
    connect(f.m_pSearchWidget, &YdSearchPicWidget::addPicFinish, this, [] { AiSearchHooks::idle(); });
    connect(f.m_pSearchWidget, &YdSearchPicWidget::picClickReq, this,
            [this](QVariant id) { m_curUuid = id.toString(); });
    // The id is stored first because ShowInfoDialog is called without it; the playback handler
    // below does the same for play.
    connect(f.m_pSearchWidget, &YdSearchPicWidget::FaceIdShowInfoSig, this, [this](QVariant id) {
        m_curUuid = id.toString();
        ShowInfoDialog();
    });
    connect(f.m_pSearchWidget, &YdSearchPicWidget::FaceIdShowPlaybackSig, this, [this](QVariant id) {
        m_curUuid = id.toString();
        play();
    });
    connect(f.m_pSearchWidget, &YdSearchPicWidget::selPicObj, this, &License_Plate_Dection::onPictureChecked);
    connect(f.m_pBtnSearch, &QPushButton::clicked, this, &License_Plate_Dection::onBtnSearchClicked);
    // One slot serves the four buttons and tells them apart by the sender.
    for (YdClientSvgPushBtn *b : {f.m_pBtnFirst, f.m_pBtnPrev, f.m_pBtnNext, f.m_pBtnLast})
        connect(b, &YdClientSvgPushBtn::clicked, this, &License_Plate_Dection::recvSwitchPage);
    connect(f.m_pBtnExport, &QToolButton::clicked, this, &License_Plate_Dection::onBtnExportClicked);
    // Connected by name, which is checked at run time only: with the slot renamed this would still
    // compile, but the button would do nothing.
    connect(f.m_pBtnRecordBackup, SIGNAL(clicked()), this, SLOT(OnExportRecord()));
    connect(f.m_pBtnPlay, &QToolButton::clicked, this, &License_Plate_Dection::play);
    connect(f.checkAll, &QCheckBox::stateChanged, this, &License_Plate_Dection::stateChangedSlot);
    connect(f.m_pStartTimeEdit, &YdDateTimeEdit::monthChanged, this, &License_Plate_Dection::onCalenderDateChange);
    connect(f.m_pEndTimeEdit, &YdDateTimeEdit::monthChanged, this, &License_Plate_Dection::onCalenderDateChange);
    connect(f.m_pGroupButton, &QPushButton::clicked, this, &License_Plate_Dection::onBtnGrpClicked);
    connect(m_pFilterAction, &QAction::triggered, this, &License_Plate_Dection::filterTree);
    connect(f.m_pFilerEdit, &QLineEdit::textChanged, this, &License_Plate_Dection::filterTree);
    // Keeps m_plateHistory in step with the entries the operator removes. A plate left in it would
    // count as known in onPlatesIdAdd and would not be offered again.
    connect(f.m_pLicenseCombox, &YdComboBox::removeItemReq, this, [this](qint64 id) {
        const QString text = ui->m_pLicenseCombox->itemTextById(id);
        const int at = m_plateHistory.indexOf(text);
        if (at >= 0)
            m_plateHistory.removeAt(at);
    });
    connect(f.m_pSortComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(OnSortComboBoxChanged(int)));
}

// ---- device, tree and groups --------------------------------------------------------------

void License_Plate_Dection::onDeviceChanged(DeviceIteminfo *device)
{
    // A repeat for the current device must not reach the reset below, which would forget the
    // requests of a running search.
    if (device == m_pCurDev)
        return;
    // Has to come before m_pCurDev is replaced, since the old pointer is needed to disconnect.
    if (m_pCurDev)
        disconnect(m_pCurDev, &DeviceIteminfo::searchPlateRes, this, &License_Plate_Dection::licensePlateDectionSlot);
    leaveMonthDevice();
    // The old device's answers no longer reach the page: what it still owes
    // is forgotten, or the new device's answers would be taken for it.
    m_recordAsks.clear();
    m_countsOut = 0;
    m_indexesOut = 0;
    m_detailsOut = 0;
    // A clip still searching is of the recorder left: it would open over
    // the next one's results.
    dropClip();
    m_pCurDev = device;
    // Null counts as another device too, so the results also go when no device is left. Coming
    // back to the searched device clears nothing, as leaving it has done so.
    if (m_pSearchDev && device != m_pSearchDev) {
        // The results on screen are the searched device's: play, download,
        // details and export act on the device ticked now, which would then
        // show or save another recorder's camera under these records.
        ui->m_pSearchWidget->clearPics();
        m_pageRecords.clear();
        m_allUuids.clear();
        m_checkedUuids.clear();
        m_curUuid.clear();
        m_pendingCount = 0;
        m_curPage = 0;
        {
            // Only the look of the box is reset. The lists are empty already, so stateChangedSlot
            // need not run.
            const QSignalBlocker block(ui->checkAll);
            ui->checkAll->setCheckState(Qt::Unchecked);
        }
        setPagerVisible(false);
    }
    m_pGroupPopup->clearGroupList();
    if (!device)
        return;
    // The second list holds the ids to tick, so a new device starts with all its groups chosen.
    m_pGroupPopup->setGroupList(device->m_plateGroups.values(), device->m_plateGroups.keys());
    connect(device, &DeviceIteminfo::searchPlateRes, this, &License_Plate_Dection::licensePlateDectionSlot);
    connect(device, &DeviceIteminfo::LicensePlateMonthRes, this, &License_Plate_Dection::recvLicensePlateMothSearch);
    // The page may outlive a device record.
    connect(device, &QObject::destroyed, this, [this, device] {
        if (m_pCurDev == device)
            m_pCurDev = nullptr;
        if (m_pSearchDev == device)
            m_pSearchDev = nullptr;
    }, Qt::UniqueConnection);
}

void License_Plate_Dection::filterTree()
{
    const QString text = ui->m_pFilerEdit->text();
    // Matched as a fixed string, so characters such as * or . in the filter stand for themselves
    // and not for a pattern.
    m_pTreeProxy->setSearchExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    m_pTreeProxy->update();
    // Folds up what an earlier filter text opened, so that the rows opened below are those found
    // for this one.
    ui->treeView->collapseAll();
    if (!m_pTreeModel)
        return;
    // The rows found belong to the source model and have to be mapped to the proxy before the view
    // can open them.
    const QMap<QModelIndex, int> found = m_pTreeModel->findChannelsByName(text);
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        if (it.value() == 1 || it.value() == 3)
            openTreeRows(ui->treeView, m_pTreeProxy->mapFromSource(it.key()), -1);
}

void License_Plate_Dection::onBtnGrpClicked()
{
    if (!m_pCurDev) {
        AiSearchHooks::showToast(languageText(605));
        return;
    }
    const QPoint at = ui->m_pGroupButton->mapToGlobal(QPoint(0, 0));
    // Places the popup to the right of the button, its lower edge level with the button's top. A
    // button at (100, 600) that is 300 wide and a popup 200 high give (405, 400).
    m_pGroupPopup->move(at.x() + ui->m_pGroupButton->width() + 5, at.y() - m_pGroupPopup->height());
    // Groups already known are shown at once, with the operator's ticks kept. Otherwise they are
    // asked for, and updateGroup opens the popup when the hub reports them.
    if (!m_pCurDev->m_plateGroups.isEmpty()) {
        m_pGroupPopup->setGroupList(m_pCurDev->m_plateGroups.values(), m_pGroupPopup->checkedGroupIds());
        m_pGroupPopup->show();
        return;
    }
    FaceOperateObj *hub = AiSearchHooks::applicationHub();
    // Unique, so that pressing the button again before the answer is in does not make updateGroup
    // run twice.
    if (hub)
        connect(hub, &FaceOperateObj::updateAlarmGrpReq, this, &License_Plate_Dection::updateGroup,
                Qt::UniqueConnection);
    FaceOperateObj::getPlateGroupConfigReq(hub, m_pCurDev, kMsgGroups, kGroupIndex);
}

void License_Plate_Dection::updateGroup(quint64 devid)
{
    // A report for another device leaves the connection in place, and the wait goes on.
    if (!m_pCurDev || devid != quint64(m_pCurDev->m_id))
        return;
    // One request opens the popup once: while connected, a later group update from the hub would
    // open it unasked.
    if (FaceOperateObj *hub = AiSearchHooks::applicationHub())
        disconnect(hub, &FaceOperateObj::updateAlarmGrpReq, this, &License_Plate_Dection::updateGroup);
    if (m_pCurDev->m_plateGroups.isEmpty()) {
        AiSearchHooks::showToast(languageText(2606));
        return;
    }
    m_pGroupPopup->setGroupList(m_pCurDev->m_plateGroups.values(), m_pCurDev->m_plateGroups.keys());
    m_pGroupPopup->show();
}

// ---- search chain -------------------------------------------------------------------------

void License_Plate_Dection::post(const QString &path, const QJsonObject &data, int index)
{
    // Sends nothing and says nothing when the device or its connection is missing. Callers that
    // count requests repeat this test, because a counter raised without a request would wait for
    // an answer that does not come.
    if (m_pCurDev && m_pCurDev->m_httpObj)
        m_pCurDev->m_httpObj->postJson(path, QJsonObject{{"version", "1.0"}, {"data", data}}, index, kTimeout);
}

void License_Plate_Dection::stopPlateSearch(DeviceIteminfo *dev)
{
    // The device is an argument because the search to end may run on a recorder other than
    // m_pCurDev, the one post is tied to. Its answer is not waited for: licensePlateDectionSlot
    // has no branch for kMsgStop.
    if (!dev || !dev->m_httpObj)
        return;
    const QJsonObject body{{"msgType", QString()},
                           {"data", QJsonObject{{"MsgId", kMsgStop}, {"Engine", QJsonArray{1}}}}};
    dev->m_httpObj->postJson(QLatin1String(kStopPath), body, kStopIndex, kTimeout);
}

void License_Plate_Dection::onBtnSearchClicked()
{
    if (!m_pCurDev) {
        AiSearchHooks::showToast(languageText(474));
        return;
    }
    // From here the search is bound to this device. If the last one ran on another recorder, it is
    // ended there first.
    if (m_pCurDev != m_pSearchDev) {
        if (m_pSearchDev)
            stopPlateSearch(m_pSearchDev);
        m_pSearchDev = m_pCurDev;
    }
    // When this changes the box, stateChangedSlot runs and unticks the pictures as well.
    ui->checkAll->setCheckState(Qt::Unchecked);
    m_checkedUuids.clear();
    m_curPage = 0;
    m_allUuids.clear();
    m_pendingCount = 0;
    m_pageRecords.clear();
    // A clip still searching is of the results replaced.
    dropClip();
    // Whatever the earlier search still has out belongs to it, not to this one.
    ++m_searchSeq;
    ++m_pageSeq;
    forgetUnqueuedAsks();
    const QDateTime start = ui->m_pStartTimeEdit->dateTime();
    const QDateTime end = ui->m_pEndTimeEdit->dateTime();
    // Equal times are refused as well as reversed ones.
    if (!(start < end)) {
        AiSearchHooks::showToast(languageText(473));
        return;
    }
    QJsonArray groups;
    for (qint64 id : m_pGroupPopup->checkedGroupIds())
        groups.append(int(id));
    QJsonArray channels;
    // Chn takes the channelIndex of the channels whose plate check state is not 0. Without a tree
    // or a selection list it goes out as an empty array.
    if (QList<ydChannelData *> *list = m_pTreeModel ? m_pTreeModel->selectionList(YdCheckRole::LicensePlate) : nullptr)
        for (ydChannelData *c : qAsConst(*list))
            if (c->checkState(YdCheckRole::LicensePlate) != 0)
                channels.append(qint64(c->channelIndex()));
    // SortType does not follow the sort box. That choice is applied in requestPage and
    // completePage, so changing it needs no new search on the recorder.
    const QJsonObject data{{"MsgId", kMsgSearch},
                           {"AlarmGroup", groups},
                           {"StartTime", searchTimeText(start)},
                           {"EndTime", searchTimeText(end)},
                           {"Chn", channels},
                           {"PlatesId", QJsonArray{ui->m_pLicenseCombox->currentText()}},
                           {"MaxErrorCharCnt", ui->m_pSpintolerants->value()},
                           {"SortType", 1},
                           {"Engine", 1}};
    if (m_pCurDev->m_httpObj) {
        post(QLatin1String(kSearchPath), data, kSearchIndex);
        // Counted only where post could send. Two searches in quick succession make this 2, and
        // recvSeatchPlate then passes over the first answer.
        ++m_countsOut;
    }
    ui->m_pSearchWidget->clearPics();
    AiSearchHooks::busy(this, kBusySeconds);
}

void License_Plate_Dection::licensePlateDectionSlot(int index, QJsonObject obj, int res)
{
    const QString msgId = msgIdOf(obj);
    // With two record asks and one details request out, for example, an unnamed failure is charged
    // to the front record ask, because m_recordAsks is tested first.
    if (res != 0 && msgId.isEmpty()) {
        // A failed or unreadable answer names nothing: it answers the oldest
        // request still out, records first (they are queued one by one).
        if (!m_recordAsks.isEmpty())
            recvGetPlateById(index, obj, res);
        else if (m_indexesOut > 0)
            recvGetPlateByIndex(index, obj, res);
        else if (m_countsOut > 0)
            recvSeatchPlate(index, obj, res);
        else if (m_detailsOut > 0) {
            --m_detailsOut;
            AiSearchHooks::idle();
        } else if (m_download.out)
            recvDownloadRecords(obj, res);
        return;
    }
    // An answer that names its request goes to that handler whatever res is, so a named failure
    // settles the right counter.
    if (msgId == kMsgById)
        recvGetPlateById(index, obj, res);
    else if (msgId == kMsgSearch)
        recvSeatchPlate(index, obj, res);
    else if (msgId == kMsgIndex)
        recvGetPlateByIndex(index, obj, res);
    else if (msgId == kMsgDownloadRecords)
        recvDownloadRecords(obj, res);
    else if (msgId == kMsgInfo) {
        // Held at 0: onDeviceChanged resets the count, and a details answer asked for before that
        // can still come in once the operator has returned to the device.
        m_detailsOut = std::max(0, m_detailsOut - 1);
        recvLicensePlateInfo(obj);
    }
}

void License_Plate_Dection::recvSeatchPlate(int, QJsonObject obj, int res)
{
    if (res == 0 && !knownSearchReply(obj, "License_Plate_Dection::recvSeatchPlate"))
        return;
    // Answers are taken to come in the order asked. With 2 out, the first belongs to the replaced
    // search and lowers the count to 1; the second is acted on. A failure is passed over the same
    // way, which leaves the busy indicator to the newer search.
    if (m_countsOut > 1) {
        // The answer of a search the operator has searched again since.
        --m_countsOut;
        return;
    }
    m_countsOut = 0;
    if (res != 0) {
        qDebug() << "License_Plate_Dection::recvSeatchPlate" << "search plate fail!";
        AiSearchHooks::idle();
        return;
    }
    // A missing Count reads as 0 and ends like a search without results.
    const int count = obj.value(QLatin1String("data")).toObject().value(QLatin1String("Count")).toInt();
    if (count < 1) {
        AiSearchHooks::showToast(languageText(1114));
        AiSearchHooks::idle();
        return;
    }
    // Fetches the whole list in one answer but without pictures; requestPage asks for those one
    // page at a time.
    post(QLatin1String(kIndexPath),
         QJsonObject{{"Count", count},
                     {"Engine", 1},
                     {"MsgId", kMsgIndex},
                     {"SimpleInfo", 1},
                     {"StartIndex", 0},
                     {"WithBackgroud", 0},
                     {"WithObjectImage", 0}},
         kSearchIndex);
    if (m_pCurDev && m_pCurDev->m_httpObj)
        ++m_indexesOut;
}

void License_Plate_Dection::recvGetPlateByIndex(int, QJsonObject obj, int res)
{
    if (res == 0 && !knownSearchReply(obj, "License_Plate_Dection::recvGetPlateByIndex"))
        return;
    // Either test shows the list to be outdated: another list request is still out, or a newer
    // count is, and its answer will ask for a list of its own. With one of each out, this list is
    // dropped and m_indexesOut falls to 0.
    if (m_indexesOut > 1 || m_countsOut > 0) {
        // An earlier search's list: a newer search is on its way.
        m_indexesOut = std::max(0, m_indexesOut - 1);
        return;
    }
    m_indexesOut = 0;
    if (res != 0) {
        qDebug() << "License_Plate_Dection::recvGetPlateByIndex" << "search plate fail!";
        AiSearchHooks::idle();
        return;
    }
    // Kept in the order the recorder sent; requestPage reads it from the front or from the back,
    // as the sort box says.
    m_allUuids.clear();
    for (const QJsonValue &v : snapedInfo(obj))
        m_allUuids.append(v.toObject().value(QLatin1String("UUId")).toVariant());
    if (m_allUuids.isEmpty()) {
        AiSearchHooks::showToast(languageText(1114));
        AiSearchHooks::idle();
        return;
    }
    ui->m_pLabPage->setText(QLatin1Char('/') + QString::number(pageCount()));
    ui->m_pEditPage->setText(QString::number(m_curPage + 1));
    requestPage(m_curPage);
}

// Asks for the records of one page, each in its own request, and leaves the display to
// completePage, which recvGetPlateById calls once the last answer is in. m_pendingCount and
// m_pageRecords have to be cleared beforehand, or leftovers of the former page would be counted
// and shown with this one.
void License_Plate_Dection::requestPage(int page)
{
    ui->m_pEditPage->setText(QString::number(page + 1));
    m_bIncomplete = false;
    // Asks stamped with an older page number now count as late.
    ++m_pageSeq;
    forgetUnqueuedAsks();
    const int count = int(m_allUuids.size());
    const bool newestFirst = ui->m_pSortComboBox->currentIndex() == 0;
    for (int i = page * kPageSize; i < (page + 1) * kPageSize && i < count; ++i) {
        // At sort index 0 the list is read from its end: of 45 records, i = 0 takes entry 44 and i
        // = 1 takes entry 43. The loop's second bound ends a last page that is not full.
        const QString uuid = m_allUuids.at(newestFirst ? count - 1 - i : i).toString();
        if (!m_pCurDev || !m_pCurDev->m_httpObj || !m_pCurDev->m_serial)
            break;
        // Count, ask and request go together. The ask is noted before the request is handed over,
        // so the answer finds it, and its place in the list mirrors the order of sending that
        // recvGetPlateById relies on.
        ++m_pendingCount;
        m_recordAsks.append({m_searchSeq, m_pageSeq, uuid});
        // Sent through the device's queue and not by post, since forgetUnqueuedAsks looks in that
        // queue for the requests still waiting.
        m_pCurDev->postHttpRequest(QLatin1String(kByIdPath),
                                   QJsonObject{{"version", "1.0"},
                                               {"data", QJsonObject{{"Engine", 1},
                                                                    {"MsgId", kMsgById},
                                                                    {"WithBackgroud", 0},
                                                                    {"WithObjectImage", 1},
                                                                    {"UUIds", QJsonArray{uuid}}}}},
                                   kSearchIndex, kTimeout);
    }
    ui->m_pBtnPrev->setEnabled(page >= 1);
    ui->m_pBtnFirst->setEnabled(page >= 1);
    // Pages count from 0: on the last of 3 pages, 2 + 1 < 3 fails, and Next and Last are switched
    // off.
    ui->m_pBtnNext->setEnabled(page + 1 < pageCount());
    ui->m_pBtnLast->setEnabled(page + 1 < pageCount());
    AiSearchHooks::busy(this, kBusySeconds);
    // Nothing could be sent, so no answer will come to finish the page. It is completed at once,
    // after the busy call, so that the indicator is taken down again.
    if (m_pendingCount == 0)
        completePage();
}

void License_Plate_Dection::forgetUnqueuedAsks()
{
    // The device's queue drops its requests without a word at logout and
    // when one cannot be handed on; their asks would otherwise take the
    // place of the next page's answers for good. A request still queued
    // (the one in flight included) keeps its ask, so its late answer is
    // still told apart from the new page's.
    const QList<YdNetworkSerial::Entry> queued =
        m_pCurDev && m_pCurDev->m_serial ? m_pCurDev->m_serial->entries() : QList<YdNetworkSerial::Entry>();
    // A request is recognised by what requestPage put into it: the index, the message id and a
    // list of exactly one uuid. If that body changes, this test has to follow, or asks still open
    // would be dropped.
    const auto stillQueued = [&](const RecordAsk &a) {
        return std::any_of(queued.cbegin(), queued.cend(), [&](const YdNetworkSerial::Entry &e) {
            const QJsonObject data = e.body.value(QLatin1String("data")).toObject();
            return e.index == kSearchIndex && data.value(QLatin1String("MsgId")).toString() == kMsgById
                   && data.value(QLatin1String("UUIds")).toArray() == QJsonArray{a.uuid};
        });
    };
    // remove_if keeps the remaining asks in their order, which matters because answers are settled
    // from the front.
    m_recordAsks.erase(std::remove_if(m_recordAsks.begin(), m_recordAsks.end(),
                                      [&](const RecordAsk &a) { return !stillQueued(a); }),
                       m_recordAsks.end());
}

void License_Plate_Dection::recvGetPlateById(int, QJsonObject obj, int res)
{
    if (res == 0 && !knownSearchReply(obj, "License_Plate_Dection::recvGetPlateById"))
        return;
    if (m_recordAsks.isEmpty())
        return; // nothing asked: a stray answer
    if (res == 0) {
        // A record no request still out names is the late answer of a page
        // given up on (its device was switched away and back): it takes no
        // request's place.
        const QJsonArray info = snapedInfo(obj);
        // An empty record list cannot be checked by uuid. It goes on as the answer to the oldest
        // ask, so the page can still finish.
        if (!info.isEmpty()) {
            const QString uuid = info.first().toObject().value(QLatin1String("UUId")).toVariant().toString();
            if (std::none_of(m_recordAsks.cbegin(), m_recordAsks.cend(),
                             [&](const RecordAsk &a) { return a.uuid == uuid; }))
                return;
        }
    }
    // The ask is used up even when the answer turns out to be late, so that the next answer meets
    // its own ask. m_pendingCount is lowered only after the check below, because it counts the
    // present page alone.
    const RecordAsk ask = m_recordAsks.takeFirst();
    if (ask.search != m_searchSeq || ask.page != m_pageSeq)
        return; // an earlier page's or search's answer, arriving late
    --m_pendingCount;
    if (res != 0) {
        qDebug() << "License_Plate_Dection::recvGetPlateById" << "search plate fail!";
        // One failed record does not hold up the page: the others are shown, and completePage adds
        // a notice.
        m_bIncomplete = true;
    } else {
        const QJsonArray info = snapedInfo(obj);
        if (!info.isEmpty()) {
            const PlateSnapRecord r = PlateSnapRecord::fromJson(info.first().toObject());
            // A record answered twice would otherwise appear as two pictures.
            const bool twice = std::any_of(m_pageRecords.cbegin(), m_pageRecords.cend(),
                                           [&](const PlateSnapRecord &o) { return o.uuid == r.uuid; });
            if (!twice) {
                m_pageRecords.append(r);
                // The plate text enters the history only here, once a search has brought a record.
                onPlatesIdAdd();
            }
        }
    }
    if (m_pendingCount == 0)
        completePage();
}

void License_Plate_Dection::completePage()
{
    const bool ascending = ui->m_pSortComboBox->currentIndex() == 0;
    // Records are collected as their answers arrive, so the page is put in time order here. This
    // sorts the page's own records only; which ones belong to it was settled in requestPage. Equal
    // times keep their order of arrival.
    std::stable_sort(m_pageRecords.begin(), m_pageRecords.end(),
                     [ascending](const PlateSnapRecord &a, const PlateSnapRecord &b) {
                         return ascending ? a.startTime < b.startTime : a.startTime > b.startTime;
                     });
    ui->m_pSearchWidget->setDevice(m_pCurDev);
    ui->m_pSearchWidget->addPlatePics(m_pageRecords, true);
    {
        // Puts back the ticks of the records on this page. Signals are blocked because a selPicObj
        // sent now would make onPictureChecked append the same id again.
        const QSignalBlocker block(ui->m_pSearchWidget);
        ui->m_pSearchWidget->checkPlatesByIds(m_checkedUuids);
    }
    setPagerVisible(true);
    if (m_bIncomplete)
        AiSearchHooks::showToast(QStringLiteral("Incomplete image search"));
    AiSearchHooks::idle();
}

// ---- paging, sorting, checks --------------------------------------------------------------

void License_Plate_Dection::recvSwitchPage()
{
    // sender() is valid only in a slot run by a signal, so it is read here and passed on, which
    // leaves switchPage open to a direct call from eventFilter.
    switchPage(sender());
}

void License_Plate_Dection::switchPage(QObject *button)
{
    if (m_allUuids.isEmpty())
        return;
    const int pages = pageCount();
    const LicensePlateDectionForm &f = *ui;
    // eventFilter passes null for Enter in the page box. The box counts pages from 1 and m_curPage
    // from 0, so an entry of 3 becomes page 2.
    if (!button || button == f.m_pEditPage) {
        const int n = f.m_pEditPage->text().toInt();
        if (n > pages || n < 1)
            return;
        m_curPage = n - 1;
    } else if (button == f.m_pBtnFirst) {
        if (m_curPage == 0)
            return;
        m_curPage = 0;
    } else if (button == f.m_pBtnNext) {
        if (m_curPage + 1 >= pages)
            return;
        ++m_curPage;
    } else if (button == f.m_pBtnPrev) {
        if (m_curPage <= 0)
            return;
        --m_curPage;
    } else if (button == f.m_pBtnLast) {
        if (m_curPage == pages - 1)
            return;
        m_curPage = pages - 1;
    }
    // The ticks in m_checkedUuids stay untouched; completePage sets them again on the page that
    // holds the records.
    m_pendingCount = 0;
    m_pageRecords.clear();
    requestPage(m_curPage);
}

bool License_Plate_Dection::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->m_pEditPage) {
                const int n = ui->m_pEditPage->text().toInt();
                if (n < 1 || n > int(m_allUuids.size()) / kPageSize + 1)
                    AiSearchHooks::showToast(languageText(192));
                else
                    switchPage(nullptr);
                return true;
            }
            // Swallowed, as the editable combo box could otherwise take the typed text as a new
            // entry, while entries are meant to come from onPlatesIdAdd.
            if (watched == ui->m_pLicenseCombox || watched == ui->m_pLicenseCombox->lineEdit())
                return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void License_Plate_Dection::OnSortComboBoxChanged(int)
{
    // Without a list there is nothing to reorder; requestPage reads the box when one arrives.
    if (m_allUuids.isEmpty())
        return;
    m_pageRecords.clear();
    m_pendingCount = 0;
    // Back to the first page, since the old page number now stands for other records. The ids are
    // known already, so only the page's records are asked for again.
    m_curPage = 0;
    requestPage(0);
}

void License_Plate_Dection::onPictureChecked(int state, const QJsonObject &record)
{
    const QVariant id = record.value(QLatin1String("UUId")).toVariant();
    if (state == Qt::Checked)
        m_checkedUuids.append(id);
    else
        m_checkedUuids.removeAll(id);
    // Shows the ticks over all pages: of 45 results, 0 ticked leaves the box empty, 45 fill it and
    // 3 make it partial. Signals are blocked because stateChangedSlot would answer the change by
    // ticking everything or nothing.
    const QSignalBlocker block(ui->checkAll);
    if (m_checkedUuids.isEmpty())
        ui->checkAll->setCheckState(Qt::Unchecked);
    else if (m_checkedUuids.size() == m_allUuids.size())
        ui->checkAll->setCheckState(Qt::Checked);
    else
        ui->checkAll->setCheckState(Qt::PartiallyChecked);
}

void License_Plate_Dection::stateChangedSlot(int state)
{
    // Setting the partial state makes a check box three-state, so a click on the empty box can
    // land on partial. A click stands for all or nothing, so it is moved on to checked, with
    // signals blocked to keep this slot from running again.
    if (state == Qt::PartiallyChecked) {
        const QSignalBlocker block(ui->checkAll);
        ui->checkAll->setCheckState(Qt::Checked);
    }
    const bool checked = ui->checkAll->checkState() == Qt::Checked;
    // Takes in the records of all pages, not just the pictures shown; pages opened later get their
    // ticks from completePage.
    m_checkedUuids = checked ? m_allUuids : QList<QVariant>();
    // Blocked, as a selPicObj for each picture would make onPictureChecked append ids that are in
    // the list already.
    const QSignalBlocker block(ui->m_pSearchWidget);
    ui->m_pSearchWidget->setAllChecked(checked);
}

void License_Plate_Dection::setPagerVisible(bool visible)
{
    const LicensePlateDectionForm &f = *ui;
    // Once the pager is shown, the repeated calls from completePage end here. A call to hide it is
    // carried out each time.
    if (visible && !f.m_pBtnFirst->isHidden())
        return;
    for (QWidget *w : std::initializer_list<QWidget *>{f.m_pLabPage, f.m_pEditPage, f.m_pBtnFirst, f.m_pBtnPrev,
                                                       f.m_pBtnNext, f.m_pBtnLast, f.checkAll})
        w->setVisible(visible);
}

void License_Plate_Dection::onPlatesIdAdd()
{
    const QString text = ui->m_pLicenseCombox->currentText();
    // Called for each record added to a page, but after the first one the text is in the history
    // and nothing more happens.
    if (text.isEmpty() || m_plateHistory.contains(text))
        return;
    if (m_plateHistory.size() >= kHistorySize)
        ui->m_pLicenseCombox->removeItemByText(m_plateHistory.first());
    m_plateHistory.append(text);
    // The sequence number becomes the entry's id, which removeItemReq hands back when the entry is
    // removed. It only grows, so entries added later do not share an id with earlier ones.
    ui->m_pLicenseCombox->addItem(text, m_historySeq, true);
    ++m_historySeq;
    // The new entry is the last one; selecting it keeps the searched plate in the box.
    ui->m_pLicenseCombox->setCurrentItem(ui->m_pLicenseCombox->itemCount() - 1);
}
