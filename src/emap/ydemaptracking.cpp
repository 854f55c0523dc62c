// The tracking page's form, its maps and devices, the face picture and its
// registration, the search and its replies.
#include "ydemaptracking.h"

#include "bounded_picture.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "skin_paths.h"
#include "widget_dialogbase.h"
#include "ydbasetoolbox.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydcustomtreewidget.h"
#include "yddatetimeedit.h"
#include "yddocksidebar.h"
#include "onlinemaps.h"
#include "ydemap.h"
#include "ydemapplaybackwidget.h"
#include "ydemaptrackpopup.h"
#include "ydemaptreemodel.h"
#include "ydemaptreepanel.h"
#include "ydfiledialog.h"
#include "ydtreemodel.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The installed environment and hub, or null while the built-in ones serve. They are held by plain
// pointer and not freed here.
YdEmapTrackingEnv *g_env = nullptr;
YdEmapTrackingHub *g_hub = nullptr;

constexpr unsigned kPersianLanguage = 0x200000;
// The m_portType value at which sendFaceRequest uses the hub's tunnel in place of the device's
// HTTP client.
constexpr int kAccessSdkOnly = 2;
constexpr int kInitialSimilarity = 70;
constexpr int kTextChooseAgain = 3219;
constexpr int kTextPromptTitle = 309;
constexpr int kTextRegistering = 3211;
constexpr int kTextAnimationRuns = 604;
constexpr int kTextStartNotBeforeEnd = 473;
constexpr int kTextStepBack = 219;
constexpr int kTextStop = 266;
constexpr int kTextPlay = 190;
constexpr int kTextFaster = 82;
constexpr int kTextStepNext = 860;
constexpr int kTextNoMatch = 1201;

// These are only the stems of the message ids. The round number is appended before sending, and
// replies are matched on the full text.
const char kAddMsgId[] = "EmapTracking_Add_ComparePic_ZEZ";
const char kSearchMsgId[] = "EmapTracking_SnapedFacesCompare_ZEZ";
const char kGetMsgId[] = "EmapTracking_getSnapedFaces_ZEZ";
const char kAddPath[] = "/API/AI/CompareFaces/Add";
const char kSearchPath[] = "/API/AI/SnapedFaces/Search";
const char kGetPath[] = "/API/AI/SnapedFaces/GetByIndex";

// Without a message helper the text is dropped silently, so nothing may depend on the user having
// seen it.
void toast(int text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), false, 0, false, 3000, true);
}

QString usDateTime(const QDateTime &t)
{
    return formatDateTime(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// A hit's time: the low 32 bits of the device's number as seconds since 1970, UTC.
QDateTime hitTime(const QJsonValue &v)
{
    // A number such as 4294967301, which is 2^32 + 5, gives the fifth second after the start of
    // 1970. A double holds whole numbers exactly up to 2^53, so the low bits survive the way
    // through JSON.
    const quint64 n = quint64(v.toDouble());
    return deviceClockFromSeconds(qint64(n & 0xffffffffu));
}

} // namespace

// Returns an object even when none was installed, so callers use the result without a null test.
YdEmapTrackingEnv *YdEmapTrackingEnv::instance()
{
    static YdEmapTrackingEnv none;
    return g_env ? g_env : &none;
}

// Stores the pointer and nothing more: the caller keeps ownership and must install null, which
// brings back the default, before the object goes.
void YdEmapTrackingEnv::install(YdEmapTrackingEnv *env)
{
    g_env = env;
}

YdEmapTrackingHub *YdEmapTrackingHub::instance()
{
    static YdEmapTrackingHub none;
    return g_hub ? g_hub : &none;
}

// Follows the same ownership rule as the environment's install. Listeners already made on the
// former hub are not moved over to the new one.
void YdEmapTrackingHub::install(YdEmapTrackingHub *hub)
{
    g_hub = hub;
}

// Returns a reference because takeFacePicture assigns the new folder through it.
QString &YdEmapTracking::lastFolder() { return lastUsedFolder(); }

// ---- construction ----

YdEmapTracking::YdEmapTracking(YdEmapTreeModel *emapTree, QWidget *parent) : QWidget(parent), m_emapTreeModel(emapTree)
{
    // The order is fixed: the form creates the widgets, initUi fills them, and the connections
    // come last so that the first values set no slots going.
    buildForm();
    if (Model_Settings *s = Model_Settings::instance())
        m_isPersian = settingUIntValue(s->customizeLanguageCurrent) == kPersianLanguage;
    initUi();
    initConnections();
}

YdEmapTracking::~YdEmapTracking()
{
    // The playback widget and the popup are taken out of the page's children below and deleted
    // through the event loop. Left as children, they would be destroyed together with the page.
    leaveMonthDevices();
    if (m_playbackWidget) {
        m_playbackWidget->hide();
        m_playbackWidget->setParent(nullptr);
        m_playbackWidget->deleteLater();
    }
    if (m_trackPopup) {
        m_trackPopup->setParent(nullptr);
        m_trackPopup->deleteLater();
    }
}

void YdEmapTracking::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdEmapTracking"));
    resize(1046, 636);
    m_MainLayout = new QHBoxLayout(this);
    m_MainLayout->setObjectName(QStringLiteral("m_MainLayout"));
    m_MainLayout->setSpacing(2);
    m_MainLayout->setContentsMargins(3, 3, 3, 3);

    m_LeftWidget = new QWidget(this);
    m_LeftWidget->setObjectName(QStringLiteral("m_LeftWidget"));
    m_LeftWidget->setMinimumWidth(270);
    m_LeftWidget->setMaximumWidth(270);
    auto *left = new QVBoxLayout(m_LeftWidget);
    left->setObjectName(QStringLiteral("verticalLayout"));
    left->setContentsMargins(0, 0, 0, 0);
    m_EmapWidget = new YdBaseToolBox(m_LeftWidget);
    m_EmapWidget->setObjectName(QStringLiteral("m_EmapWidget"));
    m_EmapWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    left->addWidget(m_EmapWidget);
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_DateEditStart = new YdDateTimeEdit(m_LeftWidget);
    m_DateEditStart->setObjectName(QStringLiteral("m_DateEditStart"));
    m_DateEditEnd = new YdDateTimeEdit(m_LeftWidget);
    m_DateEditEnd->setObjectName(QStringLiteral("m_DateEditEnd"));
    // Both editors keep US English, whatever language the interface shows.
    for (YdDateTimeEdit *e : {m_DateEditStart, m_DateEditEnd})
        e->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto toolButton = [this](const char *name) {
        auto *b = new QToolButton(m_LeftWidget);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(40, 30);
        b->setIconSize(QSize(24, 24));
        return b;
    };
    m_BtnAddFace = toolButton("m_BtnAddFace");
    m_BtnDelFace = toolButton("m_BtnDelFace");
    grid->addWidget(m_DateEditStart, 0, 0);
    grid->addWidget(m_BtnAddFace, 0, 1);
    grid->addWidget(m_DateEditEnd, 1, 0);
    grid->addWidget(m_BtnDelFace, 1, 1);
    left->addLayout(grid);
    m_ComparePicWidget = new QFrame(m_LeftWidget);
    m_ComparePicWidget->setObjectName(QStringLiteral("m_ComparePicWidget"));
    m_ComparePicWidget->setFrameShape(QFrame::StyledPanel);
    m_ComparePicWidget->setFrameShadow(QFrame::Raised);
    auto *pic = new QVBoxLayout(m_ComparePicWidget);
    m_LabPic = new QLabel(m_ComparePicWidget);
    m_LabPic->setObjectName(QStringLiteral("m_LabPic"));
    m_LabPic->setAlignment(Qt::AlignCenter);
    m_LabPic->setMinimumSize(150, 200);
    showNoComparePic();
    pic->addWidget(m_LabPic, 0, Qt::AlignCenter);
    left->addWidget(m_ComparePicWidget);
    auto *sim = new QHBoxLayout;
    sim->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_LabSimilarity = new QLabel(m_LeftWidget);
    m_LabSimilarity->setObjectName(QStringLiteral("m_LabSimilarity"));
    m_SliderSimilarity = new QSlider(Qt::Horizontal, m_LeftWidget);
    m_SliderSimilarity->setObjectName(QStringLiteral("m_SliderSimilarity"));
    // The slider and the spin box must cover the same range, 0 to 100, because each copies its
    // value into the other.
    m_SliderSimilarity->setMaximum(100);
    m_SliderSimilarity->setPageStep(1);
    m_SpinBoxSimilarity = new QSpinBox(m_LeftWidget);
    m_SpinBoxSimilarity->setObjectName(QStringLiteral("m_SpinBoxSimilarity"));
    m_SpinBoxSimilarity->setMaximum(100);
    m_SpinBoxSimilarity->setMinimumHeight(30);
    m_SpinBoxSimilarity->setAlignment(Qt::AlignCenter);
    m_SpinBoxSimilarity->setButtonSymbols(QAbstractSpinBox::NoButtons);
    sim->addWidget(m_LabSimilarity);
    sim->addWidget(m_SliderSimilarity);
    sim->addWidget(m_SpinBoxSimilarity);
    left->addLayout(sim);
    m_BtnSearch = new QPushButton(m_LeftWidget);
    m_BtnSearch->setObjectName(QStringLiteral("m_BtnSearch"));
    m_BtnSearch->setMinimumHeight(35);
    left->addWidget(m_BtnSearch);
    m_MainLayout->addWidget(m_LeftWidget);

    m_RightWidget = new QWidget(this);
    m_RightWidget->setObjectName(QStringLiteral("m_RightWidget"));
    auto *right = new QVBoxLayout(m_RightWidget);
    right->setObjectName(QStringLiteral("verticalLayout_2"));
    right->setContentsMargins(0, 0, 0, 0);
    m_StackedWidget = new QStackedWidget(m_RightWidget);
    m_StackedWidget->setObjectName(QStringLiteral("m_StackedWidget"));
    right->addWidget(m_StackedWidget, 1);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_3"));
    row->setSpacing(8);
    row->setContentsMargins(8, 0, 8, 0);
    auto playButton = [this](const char *name) {
        auto *b = new YdClientSvgPushBtn(m_RightWidget);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(48, 48);
        return b;
    };
    m_BtnBack = playButton("m_BtnBack");
    m_BtnStop = playButton("m_BtnStop");
    m_BtnPlay = playButton("m_BtnPlay");
    m_BtnFast = playButton("m_BtnFast");
    m_BtnForward = playButton("m_BtnForward");
    for (QWidget *w : std::initializer_list<QWidget *>{m_BtnBack, m_BtnStop, m_BtnPlay, m_BtnFast, m_BtnForward})
        row->addWidget(w);
    m_LabStep = new QLabel(m_RightWidget);
    m_LabStep->setObjectName(QStringLiteral("m_LabStep"));
    m_LabStep->setMinimumWidth(60);
    row->addWidget(m_LabStep);
    row->addStretch(1);
    m_LabSpeed = new QLabel(m_RightWidget);
    m_LabSpeed->setObjectName(QStringLiteral("m_LabSpeed"));
    row->addWidget(m_LabSpeed);
    row->addStretch(1);
    m_CheckBoxPlayback = new QCheckBox(m_RightWidget);
    m_CheckBoxPlayback->setObjectName(QStringLiteral("m_CheckBoxPlayback"));
    m_CheckBoxPlayback->setMinimumWidth(200);
    row->addWidget(m_CheckBoxPlayback);
    m_BtnExport = new QPushButton(m_RightWidget);
    m_BtnExport->setObjectName(QStringLiteral("m_BtnExport"));
    row->addWidget(m_BtnExport);
    right->addLayout(row);
    m_MainLayout->addWidget(m_RightWidget, 1);
}

void YdEmapTracking::initUi()
{
    // The left column slides in and out at the page's left edge.
    m_MainLayout->removeWidget(m_LeftWidget);
    // The side bar takes the column's former place at index 0 and holds the column as its content.
    m_sideBar = new YdDockSideBar(this);
    m_sideBar->setContentWidget(m_LeftWidget);
    m_MainLayout->insertWidget(0, m_sideBar);

    m_emapTree = yd::emap::makeMapTreePanel(treeModel(), this);
    m_EmapWidget->addItem(languageText(2298), m_emapTree);

    for (YdDateTimeEdit *e : {m_DateEditStart, m_DateEditEnd})
        e->setFocusPolicy(Qt::NoFocus);
    m_DateEditStart->setToolTip(languageText(264));
    m_DateEditEnd->setToolTip(languageText(77));
    const QDate today = QDate::currentDate();
    // The search period starts as the whole of today, from 00:00:00 to 23:59:59.
    m_DateEditStart->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    m_DateEditEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    // Both controls are set by hand, since the slots that keep them equal are not connected until
    // initConnections.
    m_SliderSimilarity->setValue(kInitialSimilarity);
    m_SpinBoxSimilarity->setValue(kInitialSimilarity);

    m_BtnAddFace->setIcon(QIcon(imagePath(QStringLiteral("Equipmentmanagement/AddDevice"))));
    m_BtnDelFace->setIcon(QIcon(imagePath(QStringLiteral("Equipmentmanagement/DeleteDevice"))));
    // This replaces the separate names given in buildForm, so a lookup by those names finds
    // nothing from here on. A shared name lets one style rule cover both buttons.
    for (QToolButton *b : {m_BtnAddFace, m_BtnDelFace})
        b->setObjectName(QStringLiteral("compareOPBtn"));
    m_BtnAddFace->setToolTip(languageText(1542));
    m_BtnDelFace->setToolTip(languageText(969));
    m_BtnSearch->setObjectName(QStringLiteral("tablebtn"));
    m_BtnExport->setObjectName(QStringLiteral("tablebtn"));

    m_BtnPlay->setImage(imagePath(QStringLiteral("playback/Play")), QString(), 4, 2);
    m_BtnStop->setImage(imagePath(QStringLiteral("playback/Stop")), QString(), 4, 2);
    m_BtnFast->setImage(imagePath(QStringLiteral("playback/Forward")), QString(), 4, 2);
    m_BtnBack->setImage(imagePath(QStringLiteral("preview/action_back")), QString(), 4, 2);
    m_BtnForward->setImage(imagePath(QStringLiteral("preview/action_forward")), QString(), 4, 2);
    // The animation buttons show pictures only: their tips say what they do.
    m_BtnBack->setToolTip(languageText(kTextStepBack));
    m_BtnStop->setToolTip(languageText(kTextStop));
    m_BtnPlay->setToolTip(languageText(kTextPlay));
    m_BtnFast->setToolTip(languageText(kTextFaster));
    m_BtnForward->setToolTip(languageText(kTextStepNext));

    m_CheckBoxPlayback->setText(languageText(3210));
    m_LabSimilarity->setText(languageText(743));
    m_BtnSearch->setText(languageText(475));
    m_BtnExport->setText(languageText(3218));

    m_editEmapWidget = new YdEditEmapWidget(this, false);
    // The order of the pages is a contract: the picture view comes first, then the two online
    // views. OpenSelEmap uses the map's kind as the page index, and getEmapChannels takes index 0
    // for the picture page.
    m_StackedWidget->addWidget(m_editEmapWidget);
    m_editEmapWidget->setTrackingMode(true);
    const Model_Settings *settings = Model_Settings::instance();
    // Without the online maps' module the tracking has the picture maps alone.
    yd::onlinemaps::Maps *online = settings && settings->onlineMapsEnabled() ? yd::onlinemaps::maps() : nullptr;
    // Without online maps the stack has the picture page alone, and the code that uses the online
    // views tests their pointers first.
    if (online) {
        YdEMapsModel *maps = mapsModel();
        m_webEmapWidget1 = online->makeView(YdEmap::OnlineMapFirst, this, false, maps, nullptr);
        m_webEmapWidget2 = online->makeView(YdEmap::OnlineMapSecond, this, false, maps, nullptr);
        m_StackedWidget->addWidget(m_webEmapWidget1->widget());
        m_StackedWidget->addWidget(m_webEmapWidget2->widget());
    }
    // The page is hidden until a map is opened; OpenSelEmap shows it again, and it stays hidden
    // when the tree has no current map.
    m_StackedWidget->setCurrentIndex(0);
    m_StackedWidget->currentWidget()->hide();

    // The view's current index belongs to the proxy, so it is mapped to the source before the tree
    // model is asked for its map.
    YdEmap *first = nullptr;
    if (QTreeView *view = m_emapTree->treeView()) {
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
        if (YdEmapTreeModel *tree = treeModel(); tree && proxy && view->currentIndex().isValid())
            first = tree->itemFromIndex(proxy->mapToSource(view->currentIndex()));
    }
    OpenSelEmap(first);

    // Both buttons stay off until showComparePic has a face from at least one device, because a
    // search sends that registered face and not the chosen file.
    m_BtnSearch->setEnabled(false);
    m_BtnDelFace->setEnabled(false);
    m_trackPopup = new YdEmapTrackPopup(this);
    // The popup gets a lookup by id instead of channel pointers, so a channel that has gone by
    // then comes back as null.
    m_trackPopup->setChannelLookup([this](quint64 id) { return channelById(id); });
    m_trackPopup->hide();
    m_playbackWidget = new YdEmapPlaybackWidget(this);
    m_playbackWidget->setVisible(m_CheckBoxPlayback->isChecked());
    // Without the face pages' event pane there are no clips to play along.
    m_CheckBoxPlayback->setEnabled(m_playbackWidget->canPlay());
    setPlaySpeed(1);
    m_LabSpeed->hide();
    updateBtnState();
    updateStepLabel();
}

void YdEmapTracking::initConnections()
{
    // The panel hands out a plain QTreeView, while clickEmap belongs to YdEmapTreeView, hence the
    // cast.
    if (QTreeView *view = m_emapTree->treeView())
        if (auto *maps = qobject_cast<YdEmapTreeView *>(view))
            connect(maps, &YdEmapTreeView::clickEmap, this, &YdEmapTracking::OpenView);
    if (YdEmapTreeModel *tree = treeModel())
        connect(tree, &YdEmapTreeModel::ChangeCurEmap, this,
                qOverload<YdEmap *, bool>(&YdEmapTracking::SetSelEmap));
    if (YdEMapsModel *maps = mapsModel())
        connect(maps, &YdEMapsModel::updateEmapobjSig, this, &YdEmapTracking::RefreshEmap);
    connect(m_SliderSimilarity, &QSlider::valueChanged, this, &YdEmapTracking::OnSliderValueChanged);
    connect(m_SpinBoxSimilarity, qOverload<int>(&QSpinBox::valueChanged), this,
            &YdEmapTracking::OnSpinBoxValueChanged);
    connect(m_BtnSearch, &QPushButton::clicked, this, &YdEmapTracking::OnBtnSearchClicked);
    connect(m_BtnAddFace, &QToolButton::clicked, this, &YdEmapTracking::OnBtnAddClicked);
    connect(m_BtnDelFace, &QToolButton::clicked, this, &YdEmapTracking::OnBtnDelClicked);
    connect(m_BtnExport, &QPushButton::clicked, this, &YdEmapTracking::OnBtnExportClicked);
    connect(m_BtnPlay, &QPushButton::clicked, this, &YdEmapTracking::OnBtnPlayClicked);
    connect(m_BtnStop, &QPushButton::clicked, this, &YdEmapTracking::OnBtnStopClicked);
    connect(m_BtnFast, &QPushButton::clicked, this, &YdEmapTracking::OnBtnFastClicked);
    connect(m_BtnBack, &QPushButton::clicked, this, &YdEmapTracking::OnBtnBackClicked);
    connect(m_BtnForward, &QPushButton::clicked, this, &YdEmapTracking::OnBtnForwardClicked);
    connect(m_CheckBoxPlayback, &QCheckBox::stateChanged, this, &YdEmapTracking::OnCheckBoxStateChanged);
    connect(&m_playTimer, &QTimer::timeout, this, &YdEmapTracking::OnPlayTimerOut);
    connect(m_playbackWidget, &YdEmapPlaybackWidget::HideBtnClicked, this, &YdEmapTracking::OnPlayBackWidgetHided);
    connect(m_playbackWidget, &YdEmapPlaybackWidget::FilePlayEndSig, this,
            &YdEmapTracking::OnPlayBackWidgetFilePlayEnd);
    connect(m_editEmapWidget, &YdEditEmapWidget::hotSpotDbClicked, this, &YdEmapTracking::OnHotSpotDbClicked);
    // The online views take a callback in place of a signal connection and may not exist at all.
    // Their double clicks end in the same slot as those of the picture view.
    for (yd::onlinemaps::View *web : {m_webEmapWidget1, m_webEmapWidget2})
        if (web)
            web->onHotSpotDoubleClicked(this, [this](ydChannelData *ch) { OnHotSpotDbClicked(ch); });
    connect(m_DateEditStart, &YdDateTimeEdit::monthChanged, this, &YdEmapTracking::OnCalenderDateChange);
    connect(m_DateEditEnd, &YdDateTimeEdit::monthChanged, this, &YdEmapTracking::OnCalenderDateChange);
}

YdEmapTreeModel *YdEmapTracking::treeModel() const
{
    return m_emapTreeModel.data();
}

// The tree's own model comes first, so that the page follows the same maps as its tree; the shared
// instance is the fallback. The result can be null, and the callers test it.
YdEMapsModel *YdEmapTracking::mapsModel() const
{
    if (YdEmapTreeModel *tree = treeModel())
        if (tree->mapsModel())
            return tree->mapsModel();
    return YdEMapsModel::instance();
}

// ---- cameras and devices of the current map ----

QList<ydChannelData *> YdEmapTracking::getEmapChannels() const
{
    QList<ydChannelData *> out;
    // Only a picture map has cameras to ask; the picture page may still show
    // the last picture map while an online map is current.
    if (!m_curEmap || m_StackedWidget->currentIndex() != 0 || m_editEmapWidget->currentEmap() != m_curEmap)
        return out;
    YdEMapsModel *maps = mapsModel();
    ydTreeModel *tree = maps ? maps->treeModel() : nullptr;
    if (!tree)
        return out;
    // Reads the hot spots from the widgets now in the view and not from the model's lookups, so
    // the result changes once the view has taken a change in. Cameras whose device has no face
    // support are left out.
    for (Widget_emap_Object *w : m_editEmapWidget->objectWidgets()) {
        const YdEmapObject *r = w->emapObject();
        ydChannelData *c = r ? tree->findChannelById(r->ChannelID, 3) : nullptr;
        DeviceIteminfo *d = c ? device_of_channel(c) : nullptr;
        if (d && d->m_supportFaceOp)
            out << c;
    }
    return out;
}

// Lists each online device once, however many of its cameras stand on the map, because
// registrations and searches go out one per device.
QList<DeviceIteminfo *> YdEmapTracking::getEmapDevices() const
{
    QList<DeviceIteminfo *> out;
    for (ydChannelData *c : getEmapChannels()) {
        DeviceIteminfo *d = device_of_channel(c);
        if (d && d->isOnline() && d->m_supportFaceOp && !out.contains(d))
            out << d;
    }
    return out;
}

void YdEmapTracking::connectDevice(DeviceIteminfo *device)
{
    if (!device)
        return;
    // Once per hub: the links stand until cut here or until the hub goes
    // (a device record that made a new one is heard through the new one).
    const QList<QMetaObject::Connection> links = m_hubLinks.value(device);
    // The test for an empty list is needed because all_of is true for no elements, which would
    // pass a device that was not linked yet as linked. A single dead link is enough to listen
    // again.
    const bool linked =
        !links.isEmpty() && std::all_of(links.begin(), links.end(), [](const QMetaObject::Connection &c) { return bool(c); });
    if (!linked && device->m_faceOperate) {
        const QList<QMetaObject::Connection> made = YdEmapTrackingHub::instance()->listen(
            device, this, [this](const QJsonObject &reply, DeviceIteminfo *d) { onTrackingReply(reply, d); },
            [this](int index, const QString &msgId, DeviceIteminfo *d) { onRequestFailed(index, msgId, d); });
        // Dropping the entry makes the next call try again, where a stale one would have to be
        // judged anew.
        if (made.isEmpty())
            m_hubLinks.remove(device);
        else
            m_hubLinks.insert(device, made);
    }
    // This runs each time a map with the device is opened. Without UniqueConnection the slot would
    // be called once for each of those times.
    connect(device, &DeviceIteminfo::EmapTrackMonthSearchReq, this, &YdEmapTracking::onMonthSearchRsp,
            Qt::UniqueConnection);
}

void YdEmapTracking::disconnectDevice(DeviceIteminfo *device)
{
    if (!device)
        return;
    // Taking the list out of m_hubLinks while cutting the links lets a later connectDevice start
    // from nothing.
    for (const QMetaObject::Connection &c : m_hubLinks.take(device))
        disconnect(c);
    disconnect(device, &DeviceIteminfo::EmapTrackMonthSearchReq, this, &YdEmapTracking::onMonthSearchRsp);
}

// True means only that the request went out. Its outcome arrives later in onTrackingReply or
// onRequestFailed, so callers count a device as pending on true alone.
bool YdEmapTracking::sendFaceRequest(DeviceIteminfo *device, const QString &path, const QJsonObject &request)
{
    if (!device)
        return false;
    // The tunnel is given no path; there the request's msgType says what is wanted. The path
    // serves the HTTP road.
    if (device->m_portType == kAccessSdkOnly)
        return device->m_faceOperate && YdEmapTrackingHub::instance()->sendThroughTunnel(device, request);
    httpObj *http = device->httpClient();
    // The index marks the request as the page's own: onRequestFailed recognises a failure that
    // carries no message id by it.
    return http && http->postJson(path, request, kFaceRequestIndex, kRequestTimeoutSeconds, -1);
}

// The flag lets the page take down only a waiting sign that it put up itself, and makes a second
// call do nothing. Several callers rely on that when their paths meet.
void YdEmapTracking::hideBusy()
{
    if (m_busyShown) {
        m_busyShown = false;
        YdEmapTrackingEnv::instance()->hideWaiting();
    }
}

// ---- opening a map ----

void YdEmapTracking::OpenView(const QModelIndex &index)
{
    // The tree model reads the index directly, so it must be one of that model's and not one of
    // the sorting proxy's.
    YdEmapTreeModel *tree = treeModel();
    OpenSelEmap(tree ? tree->itemFromIndex(index) : nullptr);
}

void YdEmapTracking::OpenSelEmap(YdEmap *map)
{
    ++m_mapOpening;
    // The old map's devices have to be let go before m_curEmap and the view change, because
    // getEmapDevices works from both.
    for (DeviceIteminfo *d : getEmapDevices())
        disconnectDevice(d);
    OnBtnStopClicked();
    m_curEmap = map;
    if (!map)
        return;
    // The kind also serves as the index of the page in the stack, as used below.
    const int kind = map->Reserve2;
    if (kind == YdEmap::OnlineMapFirst || kind == YdEmap::OnlineMapSecond) {
        // Without online views in this build the picture page stays.
        if (yd::onlinemaps::View *web = kind == YdEmap::OnlineMapFirst ? m_webEmapWidget1 : m_webEmapWidget2)
            web->setCurrentEmap(map);
    } else if (kind == YdEmap::PictureMap) {
        // The map is shown first because giveTrackToView looks for the track's cameras among the
        // widgets of the view.
        m_editEmapWidget->showEmap(map, m_StackedWidget->width(), m_StackedWidget->height());
        giveTrackToView(map);
    } else {
        return;
    }
    m_StackedWidget->setCurrentIndex(kind);
    m_StackedWidget->currentWidget()->show();
    if (QTreeView *view = m_emapTree->treeView()) {
        // The tree is brought in line with the opened map. Its model index has to pass through the
        // proxy, since the view knows only proxy indexes.
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
        if (YdEmapTreeModel *tree = treeModel(); tree && proxy)
            view->setCurrentIndex(proxy->mapFromSource(tree->indexForItem(map)));
    }
    // Asked only after the view and the page have changed: getEmapChannels returns nothing unless
    // page 0 is current and the picture view shows m_curEmap. An online map therefore yields no
    // devices here.
    const QList<DeviceIteminfo *> devices = getEmapDevices();
    for (DeviceIteminfo *d : devices)
        connectDevice(d);
    // The chosen picture goes to devices that have not registered it yet. If the map has devices A
    // and B and A already returned a face, only B is asked.
    if (!m_faceInfo.isEmpty())
        sendComparePic(devicesLackingFace(devices));
    stepTo(1);
    updateStepLabel();
    updateBtnState();
}

void YdEmapTracking::SetSelEmap(YdEmap *map, bool)
{
    if (!map)
        return;
    YdEmapTreeModel *tree = treeModel();
    // The root of the tree is not opened as a map: the page is hidden and playback ends, while the
    // hits kept for the maps stay.
    if (tree && tree->isRoot(map)) {
        if (QWidget *shown = m_StackedWidget->currentWidget())
            shown->hide();
        OnBtnStopClicked();
        m_playbackWidget->setPlaybackChannel(nullptr, QDateTime(), QDateTime());
        updateBtnState();
        updateStepLabel();
        return;
    }
    QTreeView *view = m_emapTree->treeView();
    auto *proxy = view ? qobject_cast<QSortFilterProxyModel *>(view->model()) : nullptr;
    if (!tree || !proxy)
        return;
    // The index is invalid while the proxy filters the map out, and then nothing is opened.
    const QModelIndex at = proxy->mapFromSource(tree->indexForItem(map));
    if (!at.isValid())
        return;
    // Emitting the view's own signal sends the opening down the same road as a mouse click. The
    // current index and the selection are set afterwards so that the tree shows the row.
    emit view->clicked(at);
    view->setCurrentIndex(at);
    if (view->selectionModel())
        view->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void YdEmapTracking::RefreshEmap(YdEmap *pEmap, YdEmapObject *emapObject, YdEMapsModel::UPDATEOBJ type)
{
    if (!pEmap)
        return;
    YdEMapsModel *maps = mapsModel();
    ydTreeModel *tree = maps ? maps->treeModel() : nullptr;
    // An object whose channel the tree does not know leaves the device null, and the steps that
    // concern a device are skipped.
    ydChannelData *channel = tree && emapObject ? tree->findChannelById(emapObject->ChannelID, 3) : nullptr;
    DeviceIteminfo *device = channel ? device_of_channel(channel) : nullptr;
    if (device && pEmap == m_curEmap) {
        if (type == YdEMapsModel::ObjectAdded) {
            connectDevice(device);
            // A camera placed on the map after the picture was chosen may bring in a device
            // without the face. Registering it now gives the next search a face to send there;
            // otherwise that device's FaceInfo would be empty.
            if (device->isOnline() && device->m_supportFaceOp && !m_faceInfo.isEmpty()
                && m_devFaceInfo.value(device).isEmpty())
                sendComparePic({device});
        }
    }
    if (type == YdEMapsModel::ObjectAdded || type == YdEMapsModel::ObjectDeleted) {
        // The kept hits belong to the set of cameras that was searched, so adding or deleting an
        // object drops them. A modification, such as a move, keeps the track.
        m_trackMap.remove(pEmap);
        if (pEmap == m_curEmap) {
            // Nothing of the dropped track stays on screen: neither its
            // clip nor the sightings of one camera.
            OnBtnStopClicked();
            m_playbackWidget->setPlaybackChannel(nullptr, QDateTime(), QDateTime());
            m_trackPopup->setTrackList({});
            m_trackPopup->hide();
            updateStepLabel();
            updateBtnState();
            if (m_curEmap->Reserve2 == YdEmap::PictureMap) {
                // Empty lists take the old track and its choice of cameras out of the view.
                m_editEmapWidget->showOnlyChannels({});
                m_editEmapWidget->setTrackPoints(TrackMap());
            }
        }
    }
    // The views are compared by map ID and tried in turn, so at most one of them receives the
    // change. If none shows this map, the object is left alone here.
    if (m_webEmapWidget1 && m_webEmapWidget1->currentEmap() && m_webEmapWidget1->currentEmap()->ID == pEmap->ID)
        m_webEmapWidget1->refreshEmapObject(emapObject, int(type));
    else if (m_webEmapWidget2 && m_webEmapWidget2->currentEmap()
             && m_webEmapWidget2->currentEmap()->ID == pEmap->ID)
        m_webEmapWidget2->refreshEmapObject(emapObject, int(type));
    else if (m_editEmapWidget->currentEmap() && m_editEmapWidget->currentEmap()->ID == pEmap->ID)
        m_editEmapWidget->applyObjectChange(emapObject, int(type));
    // Whether the device still serves the map shows only once the view has
    // let the deleted object go: until then its hot spot still counts.
    if (device && pEmap == m_curEmap && type == YdEMapsModel::ObjectDeleted && !getEmapDevices().contains(device))
        disconnectDevice(device);
}

// The blocker stops the spin box from reporting the copied value back, which would call the
// opposite slot for nothing.
void YdEmapTracking::OnSliderValueChanged(int value)
{
    const QSignalBlocker block(m_SpinBoxSimilarity);
    m_SpinBoxSimilarity->setValue(value);
}

// The same coupling in the other direction, with the slider silenced.
void YdEmapTracking::OnSpinBoxValueChanged(int value)
{
    const QSignalBlocker block(m_SliderSimilarity);
    m_SliderSimilarity->setValue(value);
}

// ---- the face picture ----

QSize YdEmapTracking::facePictureSize(const QSize &picture)
{
    const int w = picture.width();
    const int h = picture.height();
    // An empty size, or one that already fits into 150 x 200, is returned unchanged, which also
    // keeps the division below away from a width of 0.
    if (w <= 0 || h <= 0 || (w <= 150 && h <= 200))
        return picture;
    // The ratio of height to width decides which side limits the picture. 400 x 800 has ratio 2
    // and becomes 100 x 200; 800 x 400 has ratio 0.5 and becomes 150 x 75.
    const double r = double(h) / double(w);
    const QSize box = r > 1.3333333333333333 ? QSize(int(200 / r), 200) : QSize(150, int(150 * r));
    return picture.scaled(box, Qt::KeepAspectRatio);
}

// A picture beyond 150 x 200 is scaled down and sent as a JPEG of quality 50. A smaller one goes
// as the bytes of the file itself, in the file's own format and without a second loss of quality.
// An unreadable file gives an empty array.
QByteArray YdEmapTracking::encodeFacePicture(const QString &path, const QImage &picture)
{
    if (picture.width() > 150 || picture.height() > 200) {
        const QImage small =
            picture.scaled(facePictureSize(picture.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "JPG", 50);
        return bytes.toBase64();
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    // The read has a limit of its own, so a file that grew after takeFacePicture measured it is
    // still not read in full.
    return f.read(kMaxPictureFileBytes + 1).toBase64();
}

bool YdEmapTracking::takeFacePicture(const QString &path)
{
    // The folder is remembered even if the picture is refused, so the chooser opens there again.
    lastFolder() = QFileInfo(path).absolutePath();
    // The file is bounded before it is read: a face picture of at most
    // 800 x 800 pixels is far smaller, and a larger file is refused
    // rather than decoded.
    QImage picture;
    if (QFileInfo(path).size() <= kMaxPictureFileBytes) {
        QImageReader reader(path);
        // With automatic rotation off, the size announced by the reader and the size of the
        // decoded picture speak of the same sides.
        reader.setAutoTransform(false);
        const QSize size = reader.size();
        // The size comes from the file's header, so a picture with too many pixels is turned away
        // before memory is spent on decoding it.
        if (size.isValid() && size.width() >= kMinPictureSide && size.height() >= kMinPictureSide
            && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide)
            picture = reader.read();
    }
    // Measured again on the decoded picture. A file that was refused above or could not be decoded
    // leaves a null picture of 0 x 0, which the lower bound turns away.
    const int w = picture.width();
    const int h = picture.height();
    if (w < kMinPictureSide || h < kMinPictureSide || w > kMaxPictureSide || h > kMaxPictureSide)
        return false;
    const QByteArray base64 = encodeFacePicture(path, picture);
    // The old face is cleared once the new picture is accepted, so a refused file leaves the
    // former one in place. It must come before m_faceInfo is filled, because it empties that too.
    OnBtnDelClicked();
    // The registrations of this picture have a round of their own: a late
    // answer for a picture chosen before gives a face that is not this one.
    ++m_pictureRound;
    m_faceInfo = QJsonObject{{QStringLiteral("Id"), -1},
                             {QStringLiteral("GrpId"), 1},
                             {QStringLiteral("Image1"), QString::fromLatin1(base64)}};
    m_devFaceInfo.clear();
    // If the current map has no device to ask, the picture just stays in m_faceInfo, and
    // OpenSelEmap or RefreshEmap sends it when a device appears.
    sendComparePic(getEmapDevices());
    return true;
}

void YdEmapTracking::OnBtnAddClicked()
{
    YdFileDialog chooser;
    chooser.fileMode = QFileDialog::ExistingFile;
    chooser.directory = lastFolder().isEmpty() ? QDir::homePath() : lastFolder();
    chooser.nameFilter = QStringLiteral("*.jpg *.jpeg *.png *.bmp ");
    chooser.exec();
    // An empty name means that the chooser was cancelled, which keeps the current face.
    if (chooser.selectedFile.isEmpty())
        return;
    if (takeFacePicture(chooser.selectedFile))
        return;
    auto *box = new Widget_ConfirmBox(languageText(kTextChooseAgain));
    Dialog_Base frame(box, languageText(kTextPromptTitle), this);
    // The next attempt is queued and not called directly, so this dialog and its frame are gone
    // before the chooser opens again and repeated refusals do not nest.
    if (frame.exec() == 0)
        QMetaObject::invokeMethod(this, &YdEmapTracking::OnBtnAddClicked, Qt::QueuedConnection);
}

void YdEmapTracking::showNoComparePic()
{
    // Until a face is chosen the frame shows the idle person picture.
    m_LabPic->setPixmap(QPixmap(imagePath(QStringLiteral("preview/showFace"))));
}

// Forgets the face locally and sends nothing to the devices. With m_faceInfo empty, an answer
// still on its way is dropped in onAddComparePicRsp.
void YdEmapTracking::OnBtnDelClicked()
{
    showNoComparePic();
    m_devFaceInfo.clear();
    m_faceInfo = QJsonObject();
    m_BtnSearch->setEnabled(false);
    m_BtnDelFace->setEnabled(false);
}

// A device without an entry yields an empty object, the same as one that returned no data, so both
// are asked again.
QList<DeviceIteminfo *> YdEmapTracking::devicesLackingFace(const QList<DeviceIteminfo *> &devices) const
{
    QList<DeviceIteminfo *> out;
    for (DeviceIteminfo *d : devices)
        if (m_devFaceInfo.value(d).isEmpty())
            out << d;
    return out;
}

void YdEmapTracking::sendComparePic(const QList<DeviceIteminfo *> &devices)
{
    if (m_faceInfo.isEmpty() || devices.isEmpty())
        return;
    // The same request goes to all the devices. Each answers with a face record of its own, which
    // is kept per device and later sent back to that device in the search.
    const QJsonObject request{
        {QStringLiteral("msgType"), QStringLiteral("AI_addCompareFaces")},
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("MsgId"), pictureMsgId()},
                     {QStringLiteral("Count"), 1},
                     {QStringLiteral("WithImage"), 1},
                     {QStringLiteral("WithFeature"), 1},
                     {QStringLiteral("FaceInfo"), QJsonArray{m_faceInfo}}}}};
    // Only requests that went out are waited for: a device that could not
    // be asked never answers.
    m_addPending = 0;
    // m_addPending thus equals the number of answers or failures still to come from this call.
    // With three devices of which one cannot be asked, it is 2.
    for (DeviceIteminfo *d : devices)
        if (sendFaceRequest(d, QLatin1String(kAddPath), request))
            ++m_addPending;
    if (m_addPending == 0)
        return;
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(kTextRegistering), true, 0, false, 3000, true);
    m_busyShown = true;
    YdEmapTrackingEnv::instance()->showWaiting(this, kBusySeconds);
}

void YdEmapTracking::showComparePic()
{
    if (!m_devFaceInfo.isEmpty()) {
        // The picture shown is the one that the first device in the map returned, not the chosen
        // file. It comes from the network, so its size is checked before it is decoded.
        const QByteArray bytes =
            QByteArray::fromBase64(m_devFaceInfo.first().value(QLatin1String("Image1")).toString().toLatin1());
        QImage picture;
        if (bytes.size() <= kMaxPictureFileBytes)
            picture = boundedpicture::read(bytes, "face picture of the device");
        // An undecodable picture only leaves the label as it was. Search is still allowed, as it
        // needs the face record and not the preview.
        if (!picture.isNull())
            m_LabPic->setPixmap(QPixmap::fromImage(
                picture.scaled(m_LabPic->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        m_BtnSearch->setEnabled(true);
        m_BtnDelFace->setEnabled(true);
    }
    // Reached without any face too: the waiting sign goes, and the buttons stay as they were.
    hideBusy();
}

// ---- search ----

void YdEmapTracking::OnBtnSearchClicked()
{
    const QList<DeviceIteminfo *> devices = getEmapDevices();
    if (!m_curEmap || m_faceInfo.isEmpty() || devices.isEmpty())
        return;
    // A search would empty the hits that the running animation is stepping through, so it is
    // refused while one runs.
    if (m_isStarted) {
        toast(kTextAnimationRuns);
        return;
    }
    const QDateTime begin = m_DateEditStart->dateTime();
    const QDateTime end = m_DateEditEnd->dateTime();
    // Equal times are refused as well, since the period would be empty.
    if (!(begin < end)) {
        toast(kTextStartNotBeforeEnd);
        return;
    }
    YdEmapTrackingHub::instance()->startFaceSearch();
    const QList<ydChannelData *> channels = getEmapChannels();
    m_trackMap[m_curEmap].clear();
    // The searched map is kept apart from the current one, because another map may be opened
    // before the answers arrive and the hits must still go to the right map.
    m_searchEmap = m_curEmap;
    updateStepLabel();
    // Each search has a round of its own in its message ids: an answer of an
    // earlier search, late after the operator searched again, is not one of
    // this search's answers and lands nowhere.
    ++m_searchRound;
    // The set and the count move together: each device that could be asked adds one to both, and
    // leaving the set is what allows the count to go down.
    m_searchWaiting.clear();
    m_searchPending = 0;
    for (DeviceIteminfo *d : devices) {
        if (!d->m_faceOperate)
            continue;
        // Each device is asked only about its own cameras. With channels 0 and 3 of device A and
        // channel 1 of device B on the map, A is sent [0, 3] and B is sent [1].
        QJsonArray numbers;
        for (ydChannelData *c : channels)
            if (device_of_channel(c) == d)
                numbers.append(c->channelIndex());
        // The face as this very device registered it; another device's record is not used in its
        // place.
        const QJsonObject face = m_devFaceInfo.value(d);
        const QJsonObject data{{QStringLiteral("MsgId"), roundMsgId(kSearchMsgId)},
                               {QStringLiteral("StartTime"), usDateTime(begin)},
                               {QStringLiteral("EndTime"), usDateTime(end)},
                               {QStringLiteral("Similarity"), m_SpinBoxSimilarity->value()},
                               {QStringLiteral("WithRecord"), 1},
                               {QStringLiteral("Engine"), 0},
                               {QStringLiteral("count"), 1},
                               {QStringLiteral("Chn"), numbers},
                               {QStringLiteral("FaceInfo"), QJsonArray{face}}};
        const QJsonObject request{{QStringLiteral("msgType"), QStringLiteral("AI_searchSnapedFaces")},
                                  {QStringLiteral("data"), data}};
        if (sendFaceRequest(d, QLatin1String(kSearchPath), request)) {
            m_searchWaiting.insert(d);
            ++m_searchPending;
        }
    }
    // No request went out, so no answer will come to end a wait. The hits cleared above stay
    // cleared.
    if (m_searchPending == 0)
        return;
    m_busyShown = true;
    YdEmapTrackingEnv::instance()->showWaiting(this, kBusySeconds);
}

// ---- replies ----

void YdEmapTracking::onTrackingReply(const QJsonObject &obj, DeviceIteminfo *device)
{
    // The id is compared with its round number included, so replies of an earlier picture or
    // search match none of the branches and are ignored.
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const QString msgId = data.value(QLatin1String("MsgId")).toString();
    if (msgId == pictureMsgId())
        onAddComparePicRsp(data, device);
    else if (msgId == roundMsgId(kSearchMsgId))
        onSnapedFacesCompareRsp(data, device);
    else if (msgId == roundMsgId(kGetMsgId))
        onGetSnapedFacesRsp(data, device);
}

// In round 3 the search id is "EmapTracking_SnapedFacesCompare_ZEZ_3". Raising m_searchRound
// therefore cuts off all replies to earlier searches and fetches at once.
QString YdEmapTracking::roundMsgId(const char *base) const
{
    return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(m_searchRound);
}

// Pictures have their own counter, so starting a search does not make an outstanding registration
// stale.
QString YdEmapTracking::pictureMsgId() const
{
    return QStringLiteral("%1_%2").arg(QLatin1String(kAddMsgId)).arg(m_pictureRound);
}

void YdEmapTracking::onAddComparePicRsp(const QJsonObject &data, DeviceIteminfo *device)
{
    // A registration sent while another was under way (a camera of another
    // device placed on the map, another map opened) sets the count anew, so
    // an answer may come when nothing is counted any more. Its face is kept
    // all the same: that device holds it and is searched with it.
    const bool counted = m_addPending > 0;
    if (counted)
        --m_addPending;
    // Taken before the new faces are stored, because the test at the end has to know whether this
    // answer brought the first one.
    const bool hadFace = !m_devFaceInfo.isEmpty();
    // Without a picture (deleted meanwhile) there is nothing to keep.
    if (device && !m_faceInfo.isEmpty())
        for (const QJsonValue &v : data.value(QLatin1String("FaceInfo")).toArray())
            if (v.isObject())
                m_devFaceInfo.insert(device, v.toObject());
    // While answers are counted, the face is shown with the last one: of two requests, the first
    // answer leaves 1 and the second shows it. An uncounted answer shows it only if no device had
    // given a face before.
    if (counted ? m_addPending == 0 : !hadFace && !m_devFaceInfo.isEmpty())
        showComparePic();
}

void YdEmapTracking::onSnapedFacesCompareRsp(const QJsonObject &data, DeviceIteminfo *device)
{
    // The device is not taken out of the set yet: its part of the search ends with the fetched
    // faces, not with this count.
    if (!device || !m_searchWaiting.contains(device))
        return;
    // The first answer says only how many faces matched. This request fetches them from index 0
    // on, without pictures or features, since the track uses just the channel and the times.
    const QJsonObject fetch{{QStringLiteral("MsgId"), roundMsgId(kGetMsgId)},
                            {QStringLiteral("Engine"), YdEmapTrackingHub::instance()->faceSearchEngine()},
                            {QStringLiteral("MatchedFaces"), 1},
                            {QStringLiteral("StartIndex"), 0},
                            {QStringLiteral("Count"), data.value(QLatin1String("Count")).toInt()},
                            {QStringLiteral("SimpleInfo"), 0},
                            {QStringLiteral("WithFaceImage"), 0},
                            {QStringLiteral("WithBodyImage"), 0},
                            {QStringLiteral("WithBackgroud"), 0},
                            {QStringLiteral("WithFeature"), 0}};
    const bool sent = sendFaceRequest(device, QLatin1String(kGetPath),
                                      QJsonObject{{QStringLiteral("msgType"), QStringLiteral("AI_getSnapedFaces")},
                                                  {QStringLiteral("data"), fetch}});
    // The search waits for each device's fetched faces; a fetch that could
    // not go out never answers, so the device has answered with none.
    if (!sent && m_searchWaiting.remove(device) && m_searchPending > 0 && --m_searchPending == 0)
        showTrackResult();
}

void YdEmapTracking::onGetSnapedFacesRsp(const QJsonObject &data, DeviceIteminfo *device)
{
    // Only a device this search still waits for: a second answer of one
    // device, or one of a search already given up, counts for nothing.
    if (m_searchPending <= 0 || !device || !m_searchWaiting.remove(device))
        return;
    --m_searchPending;
    YdEMapsModel *maps = mapsModel();
    ydTreeModel *tree = maps ? maps->treeModel() : nullptr;
    // The device's answer was counted above in any case. If the searched map or the channel tree
    // has gone, its faces are dropped while the search can still finish.
    if (device && tree && m_searchEmap) {
        EmapTrackHits &hits = m_trackMap[m_searchEmap.data()];
        for (const QJsonValue &v : data.value(QLatin1String("SnapedFaceInfo")).toArray()) {
            const QJsonObject o = v.toObject();
            const QJsonValue chn = o.value(QLatin1String("Chn"));
            // A hit without a numeric channel would read as 0 and be booked to channel 0, so it is
            // skipped. The times below get the same test.
            if (!chn.isDouble() || chn.toInt() < 0)
                continue;
            ydChannelData *c = tree->findDeviceChannel(quint64(device->m_id), quint64(chn.toInt()), false);
            if (!c)
                continue;
            const QJsonValue start = o.value(QLatin1String("StartTime"));
            const QJsonValue end = o.value(QLatin1String("EndTime"));
            if (!start.isDouble() || !end.isDouble() || start.toDouble() < 0 || end.toDouble() < 0)
                continue;
            // The key is the whole start number, while the times shown are made from its low 32
            // bits.
            hits.insert(qint64(start.toDouble()), EmapTrackInfo{c->id(), hitTime(start), hitTime(end)});
        }
    }
    if (m_searchPending == 0)
        showTrackResult();
}

void YdEmapTracking::onRequestFailed(int index, const QString &msgId, DeviceIteminfo *device)
{
    // The page's requests are known by their MsgId, whichever road they took
    // (the SDK tunnel fails them under indexes of its own); a failure naming
    // no request is the page's when it came on the page's own index.
    const bool unnamed = msgId.isEmpty() && index == kFaceRequestIndex;
    // A failure without an id could belong to either kind. It is charged to a pending registration
    // first, and to the search only when no registration is counted.
    const bool picture = unnamed || msgId == pictureMsgId();
    const bool search = unnamed || msgId == roundMsgId(kSearchMsgId) || msgId == roundMsgId(kGetMsgId);
    if (picture && m_addPending > 0) {
        // Even if the last request failed, the faces that other devices returned are shown and can
        // be searched with.
        if (--m_addPending == 0) {
            showComparePic();
            hideBusy();
        }
    } else if (search && m_searchPending > 0 && m_searchWaiting.remove(device)) {
        // A failure counts for the device that failed, once.
        if (--m_searchPending == 0) {
            showTrackResult();
            hideBusy();
        }
    }
}

void YdEmapTracking::showTrackResult()
{
    // The searched map keeps its hits for when it is opened again.
    if (!m_curEmap || m_curEmap != m_searchEmap) {
        hideBusy();
        return;
    }
    const EmapTrackHits hits = m_trackMap.value(m_curEmap);
    // The step is chosen before the track goes to the view, because giveTrackToView passes
    // m_curStep on. A search without hits still updates the view, which clears what an earlier
    // track left there.
    if (!hits.isEmpty())
        stepTo(1);
    else
        toast(kTextNoMatch);
    if (m_curEmap->Reserve2 == YdEmap::PictureMap)
        giveTrackToView(m_curEmap);
    updateStepLabel();
    updateBtnState();
    hideBusy();
}

// ---- the track the view draws ----

ydChannelData *YdEmapTracking::channelById(quint64 id) const
{
    // The models are looked up on each call and may be null, in which case no channel is found.
    YdEMapsModel *maps = mapsModel();
    ydTreeModel *tree = maps ? maps->treeModel() : nullptr;
    return tree ? tree->findChannelById(id, 3) : nullptr;
}

// Lists each camera once, in the order of its first hit. A hit whose channel has since been
// removed from the tree is passed over.
QList<ydChannelData *> YdEmapTracking::getTrackChannels(YdEmap *map) const
{
    QList<ydChannelData *> out;
    const EmapTrackHits hits = m_trackMap.value(map);
    for (const EmapTrackInfo &h : hits)
        if (ydChannelData *c = channelById(h.channelId); c && !out.contains(c))
            out << c;
    return out;
}

TrackMap YdEmapTracking::getTrackSteps(YdEmap *map) const
{
    TrackMap out;
    YdEMapsModel *maps = mapsModel();
    ydTreeModel *tree = maps ? maps->treeModel() : nullptr;
    const EmapTrackHits hits = m_trackMap.value(map);
    quint64 number = 0;
    // The number advances with each hit, also with one whose camera has no widget in the view, so
    // it stays the hit's position in the list. If the second of three hits has no widget, the
    // result has the keys 0 and 2.
    for (auto it = hits.cbegin(); it != hits.cend(); ++it, ++number) {
        if (!tree)
            continue;
        for (Widget_emap_Object *w : m_editEmapWidget->objectWidgets()) {
            const YdEmapObject *r = w->emapObject();
            if (r && r->ChannelID == it->channelId) {
                // The point refers to the widget itself, so the steps hold only while the view
                // keeps its widgets and are built anew when a map is shown.
                out.insert(number, TrackPoint{unsigned(quint64(it.key()) & 0xffffffffu), w});
                break;
            }
        }
    }
    return out;
}

// The view must already show this map, because the steps are matched to its widgets. The step is
// passed last, after the points it refers to.
void YdEmapTracking::giveTrackToView(YdEmap *map)
{
    m_editEmapWidget->showOnlyChannels(getTrackChannels(map));
    m_editEmapWidget->setTrackPoints(getTrackSteps(map));
    m_editEmapWidget->setTrackStep(m_curStep);
}
