#include "seldevfacepicdialog.h"

#include "aisearchstate.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "selchannelwidget.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydfaceimagewidget.h"
#include "ydgroupdata.h"
#include "ydlineedit.h"
#include "ydpicselwidget.h"
#include "ydsearchpicwidget.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"
#include "ydwaitingdialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
enum DevicePicText {
    TextSearch = 475,
    TextStart = 264,
    TextEnd = 77,
    TextChannels = 845,
    TextAll = 227,
    TextFirst = 2714,
    TextPrev = 958,
    TextNext = 959,
    TextLast = 2715,
    TextSelected = 1706,
    TextRemove = 54,
    TextSave = 221,
    TextOneDay = 909,
    TextDays = 910,
    TextWeek = 911,
    TextMonth = 912,
    TextNoChannel = 605,
    TextPageNotSent = 1193,
    TextBadPage = 192,
};
constexpr int kToastMs = 3000;
constexpr int kMaxPageNumber = 666666666;
// Reached only through the device SDK's connection.
constexpr int kPortSdkOnly = 2;
constexpr int kInitialSelectionMs = 100;
const char kTimeFormat[] = "yyyy-MM-dd hh:mm:ss";

const char kSearchSnaped[] = "SelDevPicDialog_searchSnapedFaces_ZEZ";
const char kGetSnaped[] = "SelDevPicDialog_getSnapedFaces_ZEZ";
const char kGetSnapedById[] = "SelDevPicDialog_getSnapedFacesById_ZEZ";
const char kSearchAdded[] = "SelDevPicDialog_searchAddedFaces_ZEZ";
const char kGetAdded[] = "SelDevPicDialog_GetAddedFaces_ZEZ";
const char kGetAddedById[] = "SelDevPicDialog_GetAddedFacesById_ZEZ";

int pagesFor(int total) { return total <= 0 ? 0 : (total + SelDevFacePicDialog::kPageSize - 1) / SelDevFacePicDialog::kPageSize; }

// A count from a reply: a whole non-negative number, else 0.
int countOf(const QJsonObject &data)
{
    const QJsonValue v = data.value(QLatin1String("Count"));
    const double d = v.toDouble(-1);
    return v.isDouble() && d >= 0 && d <= 1e7 && d == qint64(d) ? int(d) : 0;
}

QString uuidText(const QJsonValue &v) { return v.toVariant().toString(); }
} // namespace

SelDevFacePicDialog::SelDevFacePicDialog(DeviceIteminfo *dev, QWidget *parent)
    : Widget_DialogBase(parent), ui(new Form), device(dev)
{
    buildForm();
    initDialog();
    initConnections();
    QTimer::singleShot(kInitialSelectionMs, this, &SelDevFacePicDialog::selectInitialItem);
}

SelDevFacePicDialog::~SelDevFacePicDialog()
{
    if (ydTreeModel *tree = ydTreeModel::instance())
        tree->removeFaceLibraryNodes();
    delete ui;
    delete treeProxy;
    delete rowDelegate;
}

// ---- form ----------------------------------------------------------------------------------

void SelDevFacePicDialog::buildForm()
{
    setObjectName(QStringLiteral("SelDevFacePicDialog"));
    resize(1130, 760);
    setMinimumSize(1024, 728);
    Form &f = *ui;
    auto *top = new QVBoxLayout(this);
    top->setSpacing(0);
    top->setContentsMargins(0, 0, 0, 0);

    auto *upper = new QWidget(this);
    auto *horizontalLayout_6 = new QHBoxLayout(upper);
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    horizontalLayout_6->setSpacing(10);
    horizontalLayout_6->setContentsMargins(10, 10, 10, 6);
    f.faceTree = new YdTreeView(upper);
    f.faceTree->setObjectName(QStringLiteral("faceTree"));
    horizontalLayout_6->addWidget(f.faceTree, 1);

    auto *right = new QWidget(upper);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    f.m_pRightStack = new QStackedWidget(right);
    f.m_pRightStack->setObjectName(QStringLiteral("m_pRightStack"));
    f.m_pRightStack->setMinimumHeight(40);

    f.m_pGrpFacePage = new QWidget;
    f.m_pGrpFacePage->setObjectName(QStringLiteral("m_pGrpFacePage"));
    auto *horizontalLayout_7 = new QHBoxLayout(f.m_pGrpFacePage);
    horizontalLayout_7->setObjectName(QStringLiteral("horizontalLayout_7"));
    horizontalLayout_7->setSpacing(4);
    horizontalLayout_7->setContentsMargins(20, 0, 0, 0);
    f.m_pLabName = new QLabel(f.m_pGrpFacePage);
    f.m_pLabName->setObjectName(QStringLiteral("m_pLabName"));
    f.m_pLabName->setMinimumWidth(80);
    f.m_pEditName = new ydBaseLineEdit(f.m_pGrpFacePage);
    f.m_pEditName->setObjectName(QStringLiteral("m_pEditName"));
    f.m_pEditName->setFixedHeight(30);
    f.m_pEditName->setMaximumWidth(200);
    horizontalLayout_7->addWidget(f.m_pLabName);
    horizontalLayout_7->addWidget(f.m_pEditName);
    horizontalLayout_7->addStretch(1);

    f.m_pCaptureFacePage = new QWidget;
    f.m_pCaptureFacePage->setObjectName(QStringLiteral("m_pCaptureFacePage"));
    auto *horizontalLayout_3 = new QHBoxLayout(f.m_pCaptureFacePage);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(10);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    f.m_pLabStartTime = new QLabel(f.m_pCaptureFacePage);
    f.m_pLabStartTime->setObjectName(QStringLiteral("m_pLabStartTime"));
    f.m_pDateStart = new YdDateTimeEdit(f.m_pCaptureFacePage);
    f.m_pDateStart->setObjectName(QStringLiteral("m_pDateStart"));
    f.m_pDateStart->setMinimumSize(180, 30);
    f.m_pDateStart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    f.m_pLabEndTime = new QLabel(f.m_pCaptureFacePage);
    f.m_pLabEndTime->setObjectName(QStringLiteral("m_pLabEndTime"));
    f.m_pDateEnd = new YdDateTimeEdit(f.m_pCaptureFacePage);
    f.m_pDateEnd->setObjectName(QStringLiteral("m_pDateEnd"));
    f.m_pDateEnd->setMinimumSize(180, 30);
    f.m_pDateEnd->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    f.m_pBtnSearch = new QPushButton(f.m_pCaptureFacePage);
    f.m_pBtnSearch->setObjectName(QStringLiteral("m_pBtnSearch"));
    f.m_pBtnSearch->setMinimumHeight(28);
    f.m_pBtnSearch->setFocusPolicy(Qt::NoFocus);
    auto *horizontalLayout_5 = new QHBoxLayout;
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(6);
    horizontalLayout_5->setContentsMargins(10, 0, 10, 0);
    f.m_pBtnPrevDay = new YdClientSvgPushBtn(f.m_pCaptureFacePage);
    f.m_pBtnPrevDay->setObjectName(QStringLiteral("m_pBtnPrevDay"));
    f.m_pBtnPrevDay->setFixedSize(20, 20);
    f.m_pComDay = new YdXPComboBox(f.m_pCaptureFacePage);
    f.m_pComDay->setObjectName(QStringLiteral("m_pComDay"));
    f.m_pComDay->setMinimumSize(100, 30);
    f.m_pBtnNextDay = new YdClientSvgPushBtn(f.m_pCaptureFacePage);
    f.m_pBtnNextDay->setObjectName(QStringLiteral("m_pBtnNextDay"));
    f.m_pBtnNextDay->setFixedSize(20, 20);
    horizontalLayout_5->addWidget(f.m_pBtnPrevDay);
    horizontalLayout_5->addWidget(f.m_pComDay);
    horizontalLayout_5->addWidget(f.m_pBtnNextDay);
    f.m_pBtnChannels = new QPushButton(f.m_pCaptureFacePage);
    f.m_pBtnChannels->setObjectName(QStringLiteral("m_pBtnChannels"));
    f.m_pBtnChannels->setMinimumSize(110, 28);
    f.m_pBtnChannels->setFocusPolicy(Qt::NoFocus);
    horizontalLayout_3->addWidget(f.m_pLabStartTime);
    horizontalLayout_3->addWidget(f.m_pDateStart);
    horizontalLayout_3->addWidget(f.m_pLabEndTime);
    horizontalLayout_3->addWidget(f.m_pDateEnd);
    horizontalLayout_3->addWidget(f.m_pBtnSearch);
    horizontalLayout_3->addLayout(horizontalLayout_5);
    horizontalLayout_3->addWidget(f.m_pBtnChannels);
    horizontalLayout_3->addStretch(1);

    f.m_pRightStack->addWidget(f.m_pGrpFacePage);
    f.m_pRightStack->addWidget(f.m_pCaptureFacePage);
    f.m_pRightStack->setCurrentIndex(1);
    rightColumn->addWidget(f.m_pRightStack);

    f.scrollArea_2 = new QScrollArea(right);
    f.scrollArea_2->setObjectName(QStringLiteral("scrollArea_2"));
    f.scrollArea_2->setWidgetResizable(true);
    auto *gridContent = new QWidget;
    gridContent->setObjectName(QStringLiteral("scrollAreaWidgetContents_2"));
    auto *gridBox = new QVBoxLayout(gridContent);
    gridBox->setContentsMargins(0, 0, 0, 0);
    f.m_pSearchPic = new YdSearchPicWidget(gridContent);
    f.m_pSearchPic->setObjectName(QStringLiteral("m_pSearchPic"));
    gridBox->addWidget(f.m_pSearchPic);
    f.scrollArea_2->setWidget(gridContent);
    rightColumn->addWidget(f.scrollArea_2, 1);

    f.m_pPageBtnFrame = new QFrame(right);
    f.m_pPageBtnFrame->setObjectName(QStringLiteral("m_pPageBtnFrame"));
    f.m_pPageBtnFrame->setFrameShape(QFrame::StyledPanel);
    f.m_pPageBtnFrame->setFrameShadow(QFrame::Raised);
    f.m_pPageBtnFrame->setMinimumHeight(35);
    auto *pager = new QHBoxLayout(f.m_pPageBtnFrame);
    pager->setContentsMargins(15, 0, 0, 0);
    f.m_pChkAll = new QCheckBox(f.m_pPageBtnFrame);
    f.m_pChkAll->setObjectName(QStringLiteral("m_pChkAll"));
    f.m_pChkAllEx = new QCheckBox(f.m_pPageBtnFrame);
    f.m_pChkAllEx->setObjectName(QStringLiteral("m_pChkAllEx"));
    auto pagerButton = [&f](const char *name) {
        auto *b = new YdClientSvgPushBtn(f.m_pPageBtnFrame);
        b->setObjectName(QString::fromLatin1(name));
        b->setMaximumSize(16, 16);
        b->setFixedSize(16, 16);
        return b;
    };
    f.m_pBtnFirst = pagerButton("m_pBtnFirst");
    f.m_pBtnPrev = pagerButton("m_pBtnPrev");
    f.m_pEditPage = new ydBaseLineEdit(f.m_pPageBtnFrame);
    f.m_pEditPage->setObjectName(QStringLiteral("m_pEditPage"));
    f.m_pEditPage->setFixedWidth(50);
    f.m_pEditPage->setMinimumHeight(25);
    f.m_pLabPage = new QLabel(f.m_pPageBtnFrame);
    f.m_pLabPage->setObjectName(QStringLiteral("m_pLabPage"));
    f.m_pLabPage->setMinimumHeight(25);
    f.m_pBtnNext = pagerButton("m_pBtnNext");
    f.m_pBtnLast = pagerButton("m_pBtnLast");
    pager->addWidget(f.m_pChkAll);
    pager->addWidget(f.m_pChkAllEx);
    pager->addStretch(1);
    pager->addWidget(f.m_pBtnFirst);
    pager->addWidget(f.m_pBtnPrev);
    pager->addWidget(f.m_pEditPage);
    pager->addWidget(f.m_pLabPage);
    pager->addWidget(f.m_pBtnNext);
    pager->addWidget(f.m_pBtnLast);
    pager->addSpacing(15);
    rightColumn->addWidget(f.m_pPageBtnFrame);
    horizontalLayout_6->addWidget(right, 3);
    top->addWidget(upper, 2);

    auto *lower = new QWidget(this);
    auto *lowerBox = new QVBoxLayout(lower);
    lowerBox->setContentsMargins(0, 0, 0, 0);
    lowerBox->setSpacing(0);
    f.m_pFrameBottom = new QFrame(lower);
    f.m_pFrameBottom->setObjectName(QStringLiteral("m_pFrameBottom"));
    f.m_pFrameBottom->setFrameShape(QFrame::StyledPanel);
    f.m_pFrameBottom->setFrameShadow(QFrame::Raised);
    auto *horizontalLayout_2 = new QHBoxLayout(f.m_pFrameBottom);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(10, 10, 10, 10);
    auto *horizontalLayout_8 = new QHBoxLayout;
    horizontalLayout_8->setObjectName(QStringLiteral("horizontalLayout_8"));
    horizontalLayout_8->setSpacing(15);
    f.m_pLabSelPic = new QLabel(f.m_pFrameBottom);
    f.m_pLabSelPic->setObjectName(QStringLiteral("m_pLabSelPic"));
    f.m_pChkSelAll = new QCheckBox(f.m_pFrameBottom);
    f.m_pChkSelAll->setObjectName(QStringLiteral("m_pChkSelAll"));
    f.m_pBtnCancel = new QPushButton(f.m_pFrameBottom);
    f.m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    f.m_pBtnOK = new QPushButton(f.m_pFrameBottom);
    f.m_pBtnOK->setObjectName(QStringLiteral("m_pBtnOK"));
    for (QPushButton *b : {f.m_pBtnCancel, f.m_pBtnOK}) {
        b->setMinimumSize(100, 28);
        b->setFocusPolicy(Qt::NoFocus);
    }
    horizontalLayout_8->addWidget(f.m_pLabSelPic);
    horizontalLayout_8->addStretch(1);
    horizontalLayout_8->addWidget(f.m_pChkSelAll);
    horizontalLayout_8->addWidget(f.m_pBtnCancel);
    horizontalLayout_8->addWidget(f.m_pBtnOK);
    horizontalLayout_2->addLayout(horizontalLayout_8);
    lowerBox->addWidget(f.m_pFrameBottom);
    f.scrollArea = new QScrollArea(lower);
    f.scrollArea->setObjectName(QStringLiteral("scrollArea"));
    f.scrollArea->setWidgetResizable(true);
    f.facePicWidget = new ydPicSelwidget;
    f.facePicWidget->setObjectName(QStringLiteral("facePicWidget"));
    f.scrollArea->setWidget(f.facePicWidget);
    lowerBox->addWidget(f.scrollArea, 1);
    top->addWidget(lower, 1);
}

void SelDevFacePicDialog::initDialog()
{
    Form &f = *ui;
    f.m_pLabName->setText(languageText(TextSearch));
    f.m_pLabStartTime->setText(languageText(TextStart));
    f.m_pLabEndTime->setText(languageText(TextEnd));
    f.m_pBtnSearch->setText(languageText(TextSearch));
    f.m_pBtnChannels->setText(languageText(TextChannels));
    f.m_pChkAll->setText(languageText(TextAll));
    f.m_pChkAllEx->setText(languageText(TextAll));
    f.m_pLabSelPic->setText(languageText(TextSelected));
    f.m_pChkSelAll->setText(languageText(TextAll));
    f.m_pBtnCancel->setText(languageText(TextRemove));
    f.m_pBtnOK->setText(languageText(TextSave));
    f.m_pBtnFirst->setToolTip(languageText(TextFirst));
    f.m_pBtnPrev->setToolTip(languageText(TextPrev));
    f.m_pBtnNext->setToolTip(languageText(TextNext));
    f.m_pBtnLast->setToolTip(languageText(TextLast));
    const struct {
        YdClientSvgPushBtn *button;
        const char *image;
    } icons[] = {{f.m_pBtnFirst, "faceID/first"}, {f.m_pBtnPrev, "faceID/prev"},   {f.m_pBtnNext, "faceID/next"},
                 {f.m_pBtnLast, "faceID/last"},   {f.m_pBtnPrevDay, "faceID/prev"}, {f.m_pBtnNextDay, "faceID/next"}};
    for (const auto &i : icons)
        i.button->setImage(imagePath(QString::fromLatin1(i.image)), QString(), 4, 2);
    f.m_pComDay->addItem(QStringLiteral("1") + languageText(TextOneDay), 1);
    for (int d = 2; d <= 6; ++d)
        f.m_pComDay->addItem(QString::number(d) + languageText(TextDays), d);
    f.m_pComDay->addItem(languageText(TextWeek), 7);
    f.m_pComDay->addItem(languageText(TextMonth), 30);
    f.m_pComDay->setCurrentIndex(0);

    treeProxy = new ydTreeModelProxy(true);
    treeProxy->setFilterMode(7);
    ydTreeModel *tree = ydTreeModel::instance();
    treeProxy->setSourceModel(tree);
    if (tree)
        tree->addFaceLibraryNodes();
    treeProxy->update();
    f.faceTree->setModel(treeProxy);
    f.faceTree->setProxyModel(treeProxy);
    rowDelegate = new YdItemDelegate;
    f.faceTree->setItemDelegate(rowDelegate);
    f.faceTree->header()->setStretchLastSection(true);

    const QDate today = QDate::currentDate();
    f.m_pDateStart->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    f.m_pDateEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));

    f.m_pEditPage->setValidator(new QIntValidator(1, kMaxPageNumber, f.m_pEditPage));
    channelPicker = new SelChannelWidget(this);
    channelPicker->hide();

    f.m_pBtnSearch->setEnabled(false);
    f.m_pChkAll->hide();
    f.m_pChkSelAll->setChecked(true);
    f.m_pEditPage->setText(QStringLiteral("1"));
    f.m_pLabPage->setText(QStringLiteral("/1"));
    updatePageButtons();
}

void SelDevFacePicDialog::initConnections()
{
    Form &f = *ui;
    connect(f.m_pBtnSearch, &QPushButton::clicked, this, &SelDevFacePicDialog::OnSearchBtnClick);
    connect(f.m_pSearchPic, &YdSearchPicWidget::addPicFinish, this, &SelDevFacePicDialog::hideBusy);
    connect(f.m_pSearchPic, &YdSearchPicWidget::selPicObj, this, &SelDevFacePicDialog::selPicObjSlot);
    connect(f.m_pSearchPic, &YdSearchPicWidget::picSelReq, this, &SelDevFacePicDialog::setSelAllChkBoxStatus);
    connect(f.m_pSearchPic, &YdSearchPicWidget::picSelReq, this, [this] {
        const QList<YdFaceImageWidget *> tiles = ui->m_pSearchPic->tiles();
        int n = 0;
        for (YdFaceImageWidget *t : tiles)
            n += t->isChecked() ? 1 : 0;
        ui->m_pChkAllEx->setCheckState(n == 0 ? Qt::Unchecked
                                              : n == tiles.size() ? Qt::Checked : Qt::PartiallyChecked);
    });
    for (YdClientSvgPushBtn *b : {f.m_pBtnFirst, f.m_pBtnPrev, f.m_pBtnNext, f.m_pBtnLast})
        connect(b, &QPushButton::clicked, this, &SelDevFacePicDialog::OnPageBtnClick);
    connect(f.m_pBtnOK, &QPushButton::clicked, this, [this] {
        if (!ui->facePicWidget->getSelPicList().isEmpty())
            emit doneRequest(1, nullptr);
    });
    connect(f.m_pBtnCancel, &QPushButton::clicked, this, [this] {
        if (!ui->facePicWidget->getSelPicList().isEmpty())
            ui->facePicWidget->delSelPic();
    });
    for (QCheckBox *box : {f.m_pChkAll, f.m_pChkAllEx})
        connect(box, &QCheckBox::clicked, this, [this](bool on) { ui->m_pSearchPic->setAllChecked(on); });
    connect(f.m_pChkSelAll, &QCheckBox::clicked, f.facePicWidget, &ydPicSelwidget::selPic);
    connect(f.m_pBtnChannels, &QPushButton::clicked, this, [this] {
        QPushButton *b = ui->m_pBtnChannels;
        const QPoint corner = b->mapToGlobal(QPoint(0, b->height()));
        channelPicker->setWindowFlags(Qt::Popup);
        channelPicker->setGeometry(corner.x(), corner.y(), b->width(), 450);
        channelPicker->show();
    });
    connect(f.m_pBtnPrevDay, &QPushButton::clicked, this, &SelDevFacePicDialog::OnPrevDayBtnClick);
    connect(f.m_pBtnNextDay, &QPushButton::clicked, this, &SelDevFacePicDialog::OnNextDayBtnClick);
    connect(f.m_pEditName, &QLineEdit::textChanged, this, &SelDevFacePicDialog::OnNameEditTextChange);
    connect(f.faceTree, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        ui->m_pBtnSearch->setEnabled(true);
        doTreeItemClicked(treeProxy->mapToSource(index));
    });
}

void SelDevFacePicDialog::selectInitialItem()
{
    treeProxy->update();
    ydTreeModel *tree = ydTreeModel::instance();
    if (!tree || !device)
        return;
    const QModelIndex root;
    for (int row = 0; row < tree->rowCount(root); ++row) {
        const QModelIndex node = tree->index(row, 0, root);
        ydItemData *item = ydTreeModel::itemOf(node);
        if (!item || item->itemType() != YdItemType::FaceDevice || item->id() != quint64(device->m_id))
            continue;
        ui->faceTree->expand(treeProxy->mapFromSource(node));
        for (int i = 0; i < tree->rowCount(node); ++i) {
            const QModelIndex leaf = tree->index(i, 0, node);
            auto *c = static_cast<ydChannelData *>(ydTreeModel::itemOf(leaf));
            if (c && c->itemType() == YdItemType::FaceGroup && c->allGroupsMark) {
                doTreeItemClicked(leaf);
                return;
            }
        }
    }
}

// ---- tree items ----------------------------------------------------------------------------

void SelDevFacePicDialog::bindDevice(DeviceIteminfo *dev)
{
    if (m_hub) {
        disconnect(m_hub, &FaceOperateObj::SelDevPicDialog_Req, this, &SelDevFacePicDialog::On_SelDevPicDialog_Req_Slot);
        disconnect(m_hub, &FaceOperateObj::Req_Failed, this, &SelDevFacePicDialog::On_Req_Failed_Slot);
    }
    device = dev;
    m_hub = dev ? dev->m_faceOperate : nullptr;
    channelPicker->setDevice(dev, false);
    if (m_hub) {
        connect(m_hub, &FaceOperateObj::SelDevPicDialog_Req, this, &SelDevFacePicDialog::On_SelDevPicDialog_Req_Slot,
                Qt::UniqueConnection);
        connect(m_hub, &FaceOperateObj::Req_Failed, this, &SelDevFacePicDialog::On_Req_Failed_Slot,
                Qt::UniqueConnection);
    }
}

void SelDevFacePicDialog::doTreeItemClicked(QModelIndex index)
{
    ydItemData *item = ydTreeModel::itemOf(index);
    if (!item || item->itemType() != YdItemType::FaceGroup)
        return;
    currentItem = item;
    auto *leaf = static_cast<ydChannelData *>(item);
    DeviceIteminfo *dev = device_of_channel(leaf);
    if (!dev)
        return;
    bindDevice(dev);
    if (leaf->allGroupsMark) {
        ui->m_pRightStack->setCurrentIndex(1);
        sendSearchSnapedFacesReq();
    } else {
        ui->m_pRightStack->setCurrentIndex(0);
        sendSearchAddedFacesReq(qint64(leaf->row.NO));
    }
}

// ---- requests ------------------------------------------------------------------------------

bool SelDevFacePicDialog::send(const QString &kind, const QString &path, const QString &msgId, QJsonObject fields)
{
    if (!device)
        return false;
    fields.insert(QStringLiteral("MsgId"), msgId);
    const QJsonObject body{{"msgType", kind}, {"data", fields}};
    if (device->m_portType == kPortSdkOnly)
        return device->m_faceOperate && device->m_faceOperate->OnOperateRsp(body, device);
    return device->httpClient() && device->httpClient()->postJson(path, body, kRequestIndex, kRequestTimeoutSecs, -1);
}

void SelDevFacePicDialog::OnSearchBtnClick() { sendSearchSnapedFacesReq(); }

void SelDevFacePicDialog::sendSearchSnapedFacesReq()
{
    matchedFacesFlag = 0;
    // The group's answers still on their way are no longer wanted.
    m_askedGroup = -1;
    m_askedMembers.clear();
    QList<int> channels;
    channelPicker->checkedChannels(channels);
    if (channels.isEmpty()) {
        toast(TextNoChannel);
        return;
    }
    forgetPageDetails();
    QJsonArray chn;
    for (int c : qAsConst(channels))
        chn.append(c);
    const bool sent = send(QStringLiteral("AI_searchSnapedFaces"), QStringLiteral("/API/AI/SnapedFaces/Search"),
                           QLatin1String(kSearchSnaped),
                           QJsonObject{{"StartTime", formatDateTime(ui->m_pDateStart->dateTime(), kTimeFormat)},
                                       {"EndTime", formatDateTime(ui->m_pDateEnd->dateTime(), kTimeFormat)},
                                       {"Chn", chn},
                                       {"Similarity", -1},
                                       {"WithRecord", 1},
                                       {"Engine", 1},
                                       {"count", 0}});
    ui->m_pSearchPic->clearPics();
    if (sent)
        showBusy();
}

void SelDevFacePicDialog::sendGetSnapedFacesReq(int count)
{
    send(QStringLiteral("AI_getSnapedFaces"), QStringLiteral("/API/AI/SnapedFaces/GetByIndex"),
         QLatin1String(kGetSnaped),
         QJsonObject{{"Engine", facePickFlag},
                     {"MatchedFaces", matchedFacesFlag},
                     {"StartIndex", 0},
                     {"Count", count},
                     {"SimpleInfo", 1},
                     {"WithFaceImage", 0},
                     {"WithBodyImage", 0},
                     {"WithBackgroud", facePickFlag == 0 ? 1 : 0},
                     {"WithFeature", 0}});
}

bool SelDevFacePicDialog::sendGetSnapedFacesByIdReq(DeviceIteminfo *dev, int start)
{
    forgetPageDetails();
    m_pageUuids = snapUuids.mid(start, kPageSize);
    if (!dev)
        return false;
    m_awaitingDetails = true;
    const auto fields = [](const QJsonArray &ids) {
        return QJsonObject{{"MsgId", QLatin1String(kGetSnapedById)},
                           {"Engine", facePickFlag},
                           {"WithFaceImage", 1},
                           {"WithBodyImage", 0},
                           {"WithBackgroud", facePickFlag == 0 ? 1 : 0},
                           {"WithFeature", 1},
                           {"UUIds", ids}};
    };
    if (dev->m_portType == kPortSdkOnly) {
        QJsonArray ids;
        for (const QVariant &id : qAsConst(m_pageUuids))
            ids.append(QJsonValue::fromVariant(id));
        const QJsonObject body{{"msgType", "AI_getSnapedFacesById"}, {"data", fields(ids)}};
        return dev->m_faceOperate && dev->m_faceOperate->OnOperateRsp(body, dev);
    }
    // The previous page's details still queued are not wanted any more.
    dev->removeQueuedRequests(kRequestIndex, QLatin1String(kGetSnapedById));
    for (const QVariant &id : qAsConst(m_pageUuids)) {
        const QJsonObject body{{"msgType", "AI_getSnapedFacesById"}, {"data", fields(QJsonArray{id.toString()})}};
        dev->postHttpRequest(QStringLiteral("/API/AI/SnapedFaces/GetById"), body, kRequestIndex, kRequestTimeoutSecs);
        m_pendingUuids.append(id.toString());
        ++pendingById;
    }
    return true;
}

void SelDevFacePicDialog::sendSearchAddedFacesReq(qint64 groupId)
{
    forgetPageDetails();
    m_askedGroup = groupId;
    m_askedMembers.clear();
    if (send(QStringLiteral("AI_searchAddedFaces"), QStringLiteral("/API/AI/AddedFaces/Search"),
             QLatin1String(kSearchAdded), QJsonObject{{"FaceInfo", QJsonArray{QJsonObject{{"GrpId", groupId}}}}}))
        showBusy();
}

void SelDevFacePicDialog::sendGetAddedFacesReq(int count)
{
    send(QStringLiteral("AI_getAddedFaces"), QStringLiteral("/API/AI/AddedFaces/GetByIndex"), QLatin1String(kGetAdded),
         QJsonObject{{"StartIndex", 0}, {"Count", count}, {"SimpleInfo", 1}});
}

bool SelDevFacePicDialog::sendGetAddedFacesByIdReq(int start)
{
    addedPageFaces.clear();
    QJsonArray ids;
    m_askedMembers = addedFaceIds.mid(start, kPageSize);
    for (qint64 id : qAsConst(m_askedMembers))
        ids.append(id);
    return send(QStringLiteral("AI_getAddedFacesById"), QStringLiteral("/API/AI/AddedFaces/GetById"),
                QLatin1String(kGetAddedById),
                QJsonObject{{"FacesId", ids}, {"SimpleInfo", 0}, {"WithImage", 1}, {"WithFeature", 1}});
}

// A new search or group: the details of the page before it that are still on
// their way are not wanted; their answers must land neither on the new page
// nor, when the last of them fails, bring the old page back.
void SelDevFacePicDialog::forgetPageDetails()
{
    // The wait for that page ends with it.
    if (m_awaitingDetails)
        hideBusy();
    snapPageFaces.clear();
    pendingById = 0;
    m_pageUuids.clear();
    m_pendingUuids.clear();
    m_awaitingDetails = false;
}

bool SelDevFacePicDialog::requestPage(int start)
{
    if (!currentItem)
        return false;
    auto *leaf = static_cast<ydChannelData *>(currentItem);
    if (!device_of_channel(leaf))
        return false;
    return leaf->allGroupsMark ? sendGetSnapedFacesByIdReq(device, start) : sendGetAddedFacesByIdReq(start);
}

// ---- replies -------------------------------------------------------------------------------

bool SelDevFacePicDialog::fromAskedDevice() const
{
    return device && sender() && sender() == device->m_faceOperate;
}

void SelDevFacePicDialog::On_SelDevPicDialog_Req_Slot(QJsonObject reply)
{
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    const QString msgId = data.value(QLatin1String("MsgId")).toString();
    if (msgId == QLatin1String(kSearchSnaped))
        parseObj_SearchSnapedFaces(data);
    else if (msgId == QLatin1String(kGetSnaped))
        parseObj_GetSnapedFaces(data);
    else if (msgId == QLatin1String(kGetSnapedById))
        parseObj_GetSnapedFacesById(data);
    else if (msgId == QLatin1String(kSearchAdded))
        parseObj_SearchAddedFaces(data);
    else if (msgId == QLatin1String(kGetAdded))
        parseObj_GetAddedFaces(data);
    else if (msgId == QLatin1String(kGetAddedById))
        parseObj_GetAddedFacesById(data);
}

void SelDevFacePicDialog::parseObj_SearchSnapedFaces(QJsonObject data)
{
    if (!fromAskedDevice())
        return;
    const int total = countOf(data);
    updatePageCountRsp(total);
    if (total > 0) {
        sendGetSnapedFacesReq(total);
        return;
    }
    snapUuids.clear();
    hideBusy();
}

void SelDevFacePicDialog::parseObj_GetSnapedFaces(QJsonObject data)
{
    QList<QVariant> ids;
    for (const QJsonValue &v : data.value(QLatin1String("SnapedFaceInfo")).toArray())
        ids.append(v.toObject().value(QLatin1String("UUId")).toVariant());
    if (!fromAskedDevice())
        return;
    snapUuids = ids;
    sendGetSnapedFacesByIdReq(device, 0);
}

void SelDevFacePicDialog::parseObj_GetSnapedFacesById(QJsonObject data)
{
    const QJsonArray faces = data.value(QLatin1String("SnapedFaceInfo")).toArray();
    const bool sdk = device && device->m_portType == kPortSdkOnly;
    // Over the SDK connection the page is one answer: it is the awaited one
    // when it holds a face of the page (or no face at all).
    bool ours = m_awaitingDetails && sdk && faces.isEmpty();
    for (const QJsonValue &v : faces) {
        const QString id = uuidText(v.toObject().value(QLatin1String("UUId")));
        if (m_awaitingDetails && sdk)
            for (const QVariant &u : qAsConst(m_pageUuids))
                ours = ours || u.toString() == id;
        // Only an answer the page is waiting for counts: a late one of an
        // earlier page or search is dropped.
        if (m_pendingUuids.removeOne(id)) {
            ours = true;
            --pendingById;
        }
    }
    if (!sdk && faces.isEmpty() && m_awaitingDetails && pendingById > 0 && fromAskedDevice()) {
        // A record the recorder no longer holds (overwritten since the
        // list was read) comes back as an empty answer: the queue answers
        // in order, so it is the oldest detail request's, and the page
        // still shows without it.
        if (!m_pendingUuids.isEmpty())
            m_pendingUuids.removeFirst();
        --pendingById;
        ours = true;
    }
    if (!ours)
        return;
    for (const QJsonValue &v : faces) {
        const QJsonObject record = v.toObject();
        const QVariant id = record.value(QLatin1String("UUId")).toVariant();
        for (const QVariant &u : qAsConst(m_pageUuids)) {
            if (u.toString() != id.toString())
                continue;
            // A record the device sent twice is shown once.
            if (!snapPageFaces.contains(record))
                snapPageFaces.append(record);
        }
    }
    if (sdk || pendingById == 0) {
        m_awaitingDetails = false;
        updatePicForPageRsp();
    }
}

void SelDevFacePicDialog::parseObj_SearchAddedFaces(QJsonObject data)
{
    if (!fromAskedDevice() || m_askedGroup < 0)
        return;
    const int total = countOf(data);
    updatePageCountRsp(total);
    sendGetAddedFacesReq(total);
}

void SelDevFacePicDialog::parseObj_GetAddedFaces(QJsonObject data)
{
    if (!fromAskedDevice() || m_askedGroup < 0)
        return;
    const int count = countOf(data);
    const QJsonArray faces = data.value(QLatin1String("FaceInfo")).toArray();
    QList<qint64> ids;
    int ofOtherGroups = 0;
    for (int i = 0; i < count && i < faces.size(); ++i) {
        const QJsonObject face = faces.at(i).toObject();
        // A member of another group answers a group chosen before.
        if (face.contains(QLatin1String("GrpId"))
            && face.value(QLatin1String("GrpId")).toVariant().toLongLong() != m_askedGroup) {
            ++ofOtherGroups;
            continue;
        }
        ids.append(face.value(QLatin1String("Id")).toVariant().toLongLong());
    }
    if (ids.isEmpty() && ofOtherGroups > 0)
        return;
    addedFaceIds = ids;
    // The count of a late search answer may be another group's.
    if (pagesFor(ids.size()) != pageCount)
        updatePageCountRsp(ids.size());
    sendGetAddedFacesByIdReq(0);
}

void SelDevFacePicDialog::parseObj_GetAddedFacesById(QJsonObject data)
{
    if (!fromAskedDevice() || m_askedGroup < 0)
        return;
    const int count = countOf(data);
    const QJsonArray faces = data.value(QLatin1String("FaceInfo")).toArray();
    QList<QJsonObject> page;
    for (int i = 0; i < count && i < faces.size(); ++i) {
        const QJsonObject face = faces.at(i).toObject();
        // Only the members the page asked for, each once.
        if (!m_askedMembers.contains(face.value(QLatin1String("Id")).toVariant().toLongLong()))
            continue;
        if (!page.contains(face) && !addedPageFaces.contains(face))
            page.append(face);
    }
    if (page.isEmpty() && !faces.isEmpty())
        return;
    addedPageFaces.append(page);
    updateGrpFacePicForPageRsp();
}

void SelDevFacePicDialog::On_Req_Failed_Slot(int index)
{
    if (index == kRequestIndex && pendingById > 0) {
        // The queue answers in order: the oldest detail request failed.
        if (!m_pendingUuids.isEmpty())
            m_pendingUuids.removeFirst();
        --pendingById;
        // The faces that did arrive still show when the last one failed.
        if (pendingById == 0 && !snapPageFaces.isEmpty())
            updatePicForPageRsp();
    }
    if (pendingById == 0)
        m_awaitingDetails = false;
    hideBusy();
}

void SelDevFacePicDialog::updatePicForPageRsp() { ui->m_pSearchPic->addSnapedFacePics(snapPageFaces, {}); }

void SelDevFacePicDialog::updateGrpFacePicForPageRsp()
{
    ui->m_pSearchPic->addGroupFacePics(addedPageFaces, ui->facePicWidget->selectedRecords());
}

// ---- pager ---------------------------------------------------------------------------------

void SelDevFacePicDialog::updatePageCountRsp(int total)
{
    pageCount = pagesFor(total);
    ui->m_pLabPage->setText(total == 0 ? QStringLiteral("/1") : QStringLiteral("/%1").arg(pageCount));
    currentPage = 0;
    ui->m_pEditPage->setText(QStringLiteral("1"));
    updatePageButtons();
}

void SelDevFacePicDialog::updatePageButtons()
{
    ui->m_pBtnFirst->setEnabled(currentPage > 0);
    ui->m_pBtnPrev->setEnabled(currentPage > 0);
    ui->m_pBtnNext->setEnabled(currentPage + 1 < pageCount);
    ui->m_pBtnLast->setEnabled(currentPage + 1 < pageCount);
}

void SelDevFacePicDialog::OnPageBtnClick()
{
    if (pageCount <= 0)
        return;
    QObject *s = sender();
    if (s == ui->m_pBtnFirst) {
        currentPage = 0;
    } else if (s == ui->m_pBtnLast) {
        currentPage = pageCount - 1;
    } else if (s == ui->m_pBtnPrev) {
        if (currentPage <= 0)
            return;
        --currentPage;
    } else if (s == ui->m_pBtnNext) {
        if (currentPage >= pageCount - 1)
            return;
        ++currentPage;
    } else {
        return;
    }
    ui->m_pEditPage->setText(QString::number(currentPage + 1));
    updatePageButtons();
    if (requestPage(currentPage * kPageSize))
        showBusy();
    else
        toast(TextPageNotSent);
}

void SelDevFacePicDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        Widget_DialogBase::keyPressEvent(event);
        return;
    }
    bool ok = false;
    const int n = ui->m_pEditPage->text().toInt(&ok);
    if (!ok || n < 1 || n > pageCount) {
        toast(TextBadPage);
        event->accept();
        return;
    }
    currentPage = n - 1;
    updatePageButtons();
    if (requestPage(currentPage * kPageSize))
        showBusy();
    else
        toast(TextPageNotSent);
    event->ignore();
}

// ---- time window, name filter, collecting --------------------------------------------------

void SelDevFacePicDialog::shiftWindow(bool forward)
{
    const int span = ui->m_pComDay->currentData().toInt();
    const QDateTime start = ui->m_pDateStart->dateTime();
    const QDateTime end = ui->m_pDateEnd->dateTime();
    if (forward) {
        ui->m_pDateStart->setDateTime(end.addSecs(1));
        ui->m_pDateEnd->setDateTime(end.addDays(span));
    } else {
        ui->m_pDateStart->setDateTime(start.addDays(-span));
        ui->m_pDateEnd->setDateTime(start.addSecs(-1));
    }
    sendSearchSnapedFacesReq();
}

void SelDevFacePicDialog::OnPrevDayBtnClick() { shiftWindow(false); }

void SelDevFacePicDialog::OnNextDayBtnClick() { shiftWindow(true); }

void SelDevFacePicDialog::OnNameEditTextChange(QString text) { ui->m_pSearchPic->filterPicsByText(text); }

void SelDevFacePicDialog::selPicObjSlot(int checked, QJsonObject record)
{
    if (checked != 0)
        ui->facePicWidget->addSelPics({record}, false);
    else
        ui->facePicWidget->removePic(record);
}

void SelDevFacePicDialog::setSelAllChkBoxStatus(int state)
{
    checkedCount += state == 2 ? 1 : -1;
    const int tiles = ui->m_pSearchPic->tiles().size();
    ui->m_pChkAll->setCheckState(checkedCount == 0       ? Qt::Unchecked
                                 : checkedCount == tiles ? Qt::Checked
                                                         : Qt::PartiallyChecked);
}

void SelDevFacePicDialog::getSelectedPics(QList<QJsonObject> &out) const
{
    out.append(ui->facePicWidget->getSelPicList());
}

// ---- feedback ------------------------------------------------------------------------------

void SelDevFacePicDialog::showBusy() { ydPicSelwidget::busy()->showWaiting(this, kBusySecs); }

void SelDevFacePicDialog::hideBusy() { ydPicSelwidget::busy()->hideWaiting(); }

void SelDevFacePicDialog::toast(int text) const
{
    if (Model_MsgHelper *toasts = Model_MsgHelper::instance())
        toasts->showMessage(languageText(text), false, 0, false, kToastMs, true);
}
