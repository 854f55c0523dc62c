// The repeat-visitor page: its form, the device choice in the tree, paging,
// sort and threshold, failures, deleted devices and the page's lifetime.

#include "ydrepeatvisitors.h"

#include "repeatpicgrid.h"
#include "repeatvisitorshooks.h"
#include "ydrepeatvisitorstablemodel.h"

#include "alarmgrpwidget.h"
#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydfacedevbtn.h"
#include "yditemdata.h"
#include "ydlineedit.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "widgets_env.h"
#include "yd_clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

// ---- hooks ----

RepeatVisitorsHooks &RepeatVisitorsHooks::get()
{
    static RepeatVisitorsHooks hooks;
    return hooks;
}

void RepeatVisitorsHooks::showToast(const QString &text)
{
    if (get().toast)
        get().toast(text);
}

void RepeatVisitorsHooks::busy(QWidget *anchor, int seconds)
{
    if (get().showBusy)
        get().showBusy(anchor, seconds);
}

void RepeatVisitorsHooks::idle()
{
    if (get().hideBusy)
        get().hideBusy();
}

ydTreeModel *RepeatVisitorsHooks::tree()
{
    return get().treeModel ? get().treeModel() : nullptr;
}

YdRepeatVisitorsTableModel *RepeatVisitorsHooks::table()
{
    return get().tableModel ? get().tableModel() : YdRepeatVisitorsTableModel::instance();
}

namespace {
// The grid of a program without the AI search pages' grid: it keeps the
// records and checks it is given, and draws no pictures.
class RecordOnlyGrid : public YdRepeatPicGrid {
public:
    using YdRepeatPicGrid::YdRepeatPicGrid;
    void clearPics() override
    {
        m_records.clear();
        m_checked.clear();
    }
    void addVisitorPics(const QList<RepeatVisitorInfo> &visitors, bool) override
    {
        clearPics();
        for (const RepeatVisitorInfo &v : visitors)
            m_records << v.snapInfo;
        emit addPicFinish();
    }
    void addSnapPics(const QList<QJsonObject> &records) override
    {
        clearPics();
        m_records = records;
        emit addPicFinish();
    }
    void setAllChecked(bool checked) override
    {
        for (const QJsonObject &r : qAsConst(m_records))
            setChecked(r, checked);
    }
    void checkPics(const QList<QVariant> &ids) override
    {
        for (const QJsonObject &r : qAsConst(m_records))
            if (ids.contains(r.value("UUId").toVariant()))
                setChecked(r, true);
    }
    QList<QJsonObject> checkedPics() const override
    {
        QList<QJsonObject> out;
        for (const QJsonObject &r : m_records)
            if (m_checked.contains(r.value("UUId").toString()))
                out << r;
        return out;
    }
    int picCount() const override { return m_records.size(); }
    void setDevice(DeviceIteminfo *) override {}

private:
    void setChecked(const QJsonObject &r, bool on)
    {
        const QString id = r.value("UUId").toString();
        if (m_checked.contains(id) == on)
            return;
        if (on)
            m_checked << id;
        else
            m_checked.removeAll(id);
        emit selPicObj(on ? 2 : 0, r);
    }
    QList<QJsonObject> m_records;
    QStringList m_checked;
};
} // namespace

QWidget *makeRepeatVisitorsPage(QWidget *parent)
{
    return new YdRepeatVisitors(parent);
}

// ---- the tree's check boxes ----

namespace {
constexpr int kMarkRole = YdCheckRole::RepeatVisitors;

int intOf(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}
} // namespace

void YdRepeatVisitorsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    QStyleOptionViewItem o(option);
    o.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, o, index);
}

void YdRepeatVisitorsDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    option->index = index;
    const QVariant v = index.data(kMarkRole);
    if (v.isValid() && !v.isNull() && v.toString() != QLatin1String("UnShowCheckBox")) {
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = Qt::CheckState(v.toInt());
    }
    QStyledItemDelegate::initStyleOption(option, index);
}

bool YdRepeatVisitorsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                           const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!index.isValid())
        return false;
    const Qt::ItemFlags flags = model->flags(index);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled) || !(option.state & QStyle::State_Enabled))
        return false;
    const QVariant v = index.data(kMarkRole);
    if (!v.isValid() || v.toString() == QLatin1String("UnShowCheckBox"))
        return false;
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick)
        return false;
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    const QStyle *style = o.widget ? o.widget->style() : QApplication::style();
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &o, o.widget);
    auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton || !box.contains(me->pos()))
        return false;
    if (t != QEvent::MouseButtonRelease) {
        const int mark = v.toInt();
        if (mark == 0 || mark == 1)
            model->setData(index, 2, kMarkRole);
        else if (mark == 2)
            model->setData(index, 0, kMarkRole);
    }
    return true;
}

// ---- the page ----

YdRepeatVisitors::YdRepeatVisitors(QWidget *parent)
    : QFrame(parent)
{
    setObjectName("YdRepeatVisitors");
    buildForm();
    m_minOccurrences = intOf(m_pLineOccurrences->text());
    m_twoMonthMarks = RepeatVisitorsHooks::get().language && RepeatVisitorsHooks::get().language() == 0x200000;

    m_pGroupWidget = new AlarmGrpWidget(this);
    m_pGroupWidget->setObjectName("AlarmAttendance");
    m_pGroupWidget->setWindowFlags(Qt::Popup);
    m_pGroupWidget->hide();
    if (RepeatVisitorsHooks::get().makeAttributePopup)
        m_pAttributesWidget = RepeatVisitorsHooks::get().makeAttributePopup(this);
    if (m_pAttributesWidget) {
        m_pAttributesWidget->setWindowFlags(m_pAttributesWidget->windowFlags() | Qt::Popup);
        m_pAttributesWidget->hide();
    }

    m_pTreeModel = RepeatVisitorsHooks::tree();
    m_pTreeProxy = new ydTreeModelProxy(true, this);
    m_pTreeProxy->setFilterMode(5);
    m_pTreeProxy->setDynamicSortFilter(true);
    if (m_pTreeModel)
        m_pTreeProxy->setSourceModel(m_pTreeModel);
    m_pDeviceTree->setFocusPolicy(Qt::NoFocus);
    m_pDeviceTree->setHeaderHidden(true);
    m_pDeviceTree->header()->setStretchLastSection(true);
    m_pDeviceTree->setModel(m_pTreeProxy);
    m_pTreeDelegate = new YdRepeatVisitorsDelegate(this);
    m_pDeviceTree->setItemDelegate(m_pTreeDelegate);

    m_pTableModel = RepeatVisitorsHooks::table();

    m_PicWidget->setCurrentIndex(0);
    m_pCheckAll->hide();
    m_pBtnBackup->hide();
    m_BtnVideoBackUp->hide();
    m_pBtnExit->hide();
    m_pBtnSearch->setEnabled(true);
    m_pBtnGroup->setEnabled(true);
    setControlsEnabled(true, false);
    setPagingVisible(false);

    if (m_pTreeModel) {
        connect(m_pTreeModel, &ydTreeModel::UpdataRepeatVisitors, this, &YdRepeatVisitors::onDeviceChosen);
        connect(m_pTreeModel, &ydTreeModel::delDevByIDSig, this, &YdRepeatVisitors::delDevByIDSlot);
    }
    connect(m_pBtnSearch, &QPushButton::clicked, this, &YdRepeatVisitors::OnSearchClick);
    connect(m_pComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &YdRepeatVisitors::OnComboBoxChanged);
    connect(m_pLineOccurrences, &QLineEdit::textChanged, this, &YdRepeatVisitors::OnOccurrencesChanged);
    for (YdClientSvgPushBtn *b : {m_pBtnFirst, m_pBtnPrev, m_pBtnNext, m_pBtnLast})
        connect(b, &QAbstractButton::clicked, this, &YdRepeatVisitors::OnPageBtnClick);
    connect(m_pBtnExit, &QAbstractButton::clicked, this, &YdRepeatVisitors::OnExitClick);
    connect(m_pDateStart, &YdDateTimeEdit::monthChanged, this, &YdRepeatVisitors::onCalenderDateChange);
    connect(m_pDateEnd, &YdDateTimeEdit::monthChanged, this, &YdRepeatVisitors::onCalenderDateChange);
    connect(m_FilterEdit, &QLineEdit::textChanged, this, &YdRepeatVisitors::SearchFilter);
    connect(m_pBtnGroup, &QPushButton::clicked, this, &YdRepeatVisitors::OnBtnGroupClick);
    connect(m_pBtnAttributes, &QPushButton::clicked, this, &YdRepeatVisitors::OnAttributeRes);
    // The grids show what the search and the snapshot requests assembled.
    connect(m_pWidPic, &YdRepeatPicGrid::FaceIdShowPlaybackSig, this, &YdRepeatVisitors::onVisitorPlay);
    connect(m_pWidPic, &YdRepeatPicGrid::picDoubleClickReq, this, &YdRepeatVisitors::onVisitorDoubleClick);
    connect(m_pWidPic, &YdRepeatPicGrid::OpenInfoPage, this, &YdRepeatVisitors::OnOpenInfoPageReq);
    connect(m_pWidPic, &YdRepeatPicGrid::addPicFinish, this, [] { RepeatVisitorsHooks::idle(); });
    connect(m_pDetail, &YdRepeatPicGrid::selPicObj, this, &YdRepeatVisitors::selPicObj);
    connect(m_pDetail, &YdRepeatPicGrid::FaceIdShowPlaybackSig, this,
            [this](const QVariant &uuid) { ShowPlayBackDialog(uuid); });
    connect(this, &YdRepeatVisitors::visitorsShown, this, [this](const QList<RepeatVisitorInfo> &visitors) {
        m_pWidPic->setDevice(m_curDevice.data());
        if (visitors.isEmpty())
            m_pWidPic->clearPics();
        else
            m_pWidPic->addVisitorPics(visitors, true);
    });
    connect(this, &YdRepeatVisitors::detailShown, this, [this](const QList<QJsonObject> &records) {
        const bool running = m_checkAllRunning;
        m_checkAllRunning = true;
        const QList<QVariant> keep = m_detailChecked;
        m_pDetail->setDevice(m_curDevice.data());
        m_pDetail->addSnapPics(records);
        m_pDetail->checkPics(keep);
        m_detailChecked = keep;
        m_checkAllRunning = running;
    });
    connect(m_pGroupWidget, &AlarmGrpWidget::clickedGroup, this, &YdRepeatVisitors::getGroupId);
    connect(m_pCheckAll, &QCheckBox::clicked, this, &YdRepeatVisitors::onCheckAllClicked);
    connect(m_BtnVideoBackUp, &QToolButton::clicked, this, &YdRepeatVisitors::onVideoBackupClicked);
    connect(m_pBtnBackup, &QToolButton::clicked, this, &YdRepeatVisitors::onPictureBackupClicked);
    for (ydBaseLineEdit *e : {m_pLineSimilarity, m_pLineInterval})
        connect(e, &QLineEdit::textChanged, e, [e](const QString &t) {
            if (t.isEmpty())
                e->setText("0");
        });
}

YdRepeatVisitors::~YdRepeatVisitors()
{
    // An open group popup hands its choice over as it closes, which would
    // reach this page while its children are being deleted.
    disconnect(m_pGroupWidget, nullptr, this, nullptr);
    if (m_pTreeModel)
        m_pTreeModel->clearRepeatVisitorsSelection();
    leaveMonthDevice(true);
    if (DeviceIteminfo *d = m_curDevice.data()) {
        const QJsonObject stop{{"msgType", "AI_stopSearchSnapedFaces"},
                               {"data", QJsonObject{{"MsgId", "ZEZ"}, {"Engine", QJsonArray{0, 1}}}}};
        if (isTunnel(d)) {
            if (d->m_faceOperate)
                d->m_faceOperate->OnOperateRsp(stop, d);
        } else if (httpObj *http = d->httpClient()) {
            http->postJson("/API/AI/SnapedFaces/StopSearch", stop, 101, 20, -1);
        }
    }
    if (m_pTableModel && YdRepeatVisitorsTableModel::instance() == m_pTableModel && m_pTableModel->rowCount() > 0)
        m_pTableModel->clearRows();
}

void YdRepeatVisitors::buildForm()
{
    auto *outer = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    left->setSpacing(10);
    left->setContentsMargins(0, 0, 0, 0);
    m_FilterEdit = new ydBaseLineEdit(this);
    m_FilterEdit->setObjectName("m_FilterEdit");
    m_FilterEdit->setMinimumHeight(35);
    m_FilterEdit->setPlaceholderText(languageText(475));
    m_FilterEdit->setClearButtonEnabled(true);
    left->addWidget(m_FilterEdit);
    m_pDeviceTree = new QTreeView(this);
    m_pDeviceTree->setObjectName("m_pDeviceTree");
    m_pDeviceTree->setMinimumWidth(300);
    left->addWidget(m_pDeviceTree, 1);

    auto *grid = new QGridLayout;
    auto label = [this](int text, const char *name) {
        auto *l = new QLabel(languageText(text), this);
        l->setObjectName(name);
        return l;
    };
    grid->addWidget(label(264, "m_pLabTime"), 0, 0);
    m_pDateStart = new YdDateTimeEdit(this);
    m_pDateStart->setObjectName("m_pDateStart");
    m_pDateStart->setMinimumSize(180, 35);
    m_pDateStart->setDateTime(QDateTime(yd::Clock::instance().now().date(), QTime(0, 0, 0)));
    grid->addWidget(m_pDateStart, 0, 2, 1, 3);
    grid->addWidget(label(77, "m_pLabEndTime"), 1, 0);
    m_pDateEnd = new YdDateTimeEdit(this);
    m_pDateEnd->setObjectName("m_pDateEnd");
    m_pDateEnd->setMinimumSize(180, 35);
    m_pDateEnd->setDateTime(QDateTime(yd::Clock::instance().now().date(), QTime(23, 59, 59)));
    grid->addWidget(m_pDateEnd, 1, 2, 1, 3);
    grid->addWidget(label(1239, "m_pLabMinInterval"), 2, 0, 1, 3);
    auto *intervalRow = new QHBoxLayout;
    m_pLineInterval = new ydBaseLineEdit(this);
    m_pLineInterval->setObjectName("m_pLineInterval");
    m_pLineInterval->setMinimumSize(40, 35);
    m_pLineInterval->setMaximumWidth(60);
    intervalRow->addWidget(m_pLineInterval);
    auto *sec = new QLabel("s", this);
    sec->setMaximumWidth(15);
    intervalRow->addWidget(sec);
    grid->addLayout(intervalRow, 2, 3);
    m_pBtnAttributes = new QPushButton(languageText(1357), this);
    m_pBtnAttributes->setObjectName("m_pBtnAttributes");
    m_pBtnAttributes->setMinimumHeight(35);
    grid->addWidget(m_pBtnAttributes, 2, 4);
    grid->addWidget(label(743, "m_pLabSimilarity"), 3, 0);
    auto *simRow = new QHBoxLayout;
    m_pLineSimilarity = new ydBaseLineEdit(this);
    m_pLineSimilarity->setObjectName("m_pLineSimilarity");
    m_pLineSimilarity->setMinimumHeight(35);
    m_pLineSimilarity->setMaximumWidth(60);
    simRow->addWidget(m_pLineSimilarity);
    auto *pct = new QLabel("%", this);
    pct->setMaximumWidth(15);
    simRow->addWidget(pct);
    grid->addLayout(simRow, 3, 3);
    m_pBtnGroup = new QPushButton(languageText(940), this);
    m_pBtnGroup->setObjectName("m_pBtnGroup");
    m_pBtnGroup->setMinimumHeight(35);
    grid->addWidget(m_pBtnGroup, 3, 4);
    left->addLayout(grid);
    m_pBtnSearch = new QPushButton(languageText(475), this);
    m_pBtnSearch->setObjectName("m_pBtnSearch");
    m_pBtnSearch->setMinimumHeight(35);
    left->addWidget(m_pBtnSearch);
    outer->addLayout(left, 0);

    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(10);
    m_pDevname = new YdFaceDevBtn(this);
    m_pDevname->setObjectName("m_pDevname");
    m_pDevname->setMinimumWidth(50);
    m_pDevname->hideCloseBtn();
    m_pDevname->hide();
    tools->addWidget(m_pDevname);
    tools->addWidget(label(1240, "m_pLabSort"));
    m_pComboBox = new YdXPComboBox(this);
    m_pComboBox->setObjectName("m_pComboBox");
    m_pComboBox->setMinimumWidth(150);
    m_pComboBox->addItem(languageText(1623), 0);
    m_pComboBox->addItem(languageText(1624), 1);
    m_pComboBox->addItem(languageText(1625), 2);
    m_pComboBox->addItem(languageText(1626), 3);
    m_pComboBox->setCurrentIndex(3);
    tools->addWidget(m_pComboBox);
    tools->addWidget(label(1241, "m_pLabMinimum"));
    m_pLineOccurrences = new ydBaseLineEdit(this);
    m_pLineOccurrences->setObjectName("m_pLineOccurrences");
    m_pLineOccurrences->setMaximumWidth(50);
    tools->addWidget(m_pLineOccurrences);
    tools->addStretch(1);
    auto toolButton = [this](const char *icon, int tip) {
        auto *b = new QToolButton(this);
        b->setObjectName("compareOPBtn");
        b->setFixedSize(40, 35);
        b->setIconSize(QSize(24, 24));
        b->setIcon(QIcon(imagePath(QLatin1String(icon))));
        b->setToolTip(languageText(tip));
        return b;
    };
    m_BtnVideoBackUp = toolButton("faceID/ExportFaceRecoed", 2581);
    m_pBtnBackup = toolButton("Equipmentmanagement/Export", 1156);
    tools->addWidget(m_BtnVideoBackUp);
    tools->addWidget(m_pBtnBackup);
    right->addLayout(tools);

    m_PicWidget = new QStackedWidget(this);
    m_PicWidget->setObjectName("m_PicWidget");
    m_PicWidget->setMinimumHeight(250);
    const auto &makeGrid = RepeatVisitorsHooks::get().makePicGrid;
    // The grey look paints both picture areas, the dark look the visitor grid.
    const ThemeFlags look = wTheme();
    for (YdRepeatPicGrid **grid : {&m_pWidPic, &m_pDetail}) {
        auto *area = new QScrollArea(m_PicWidget);
        if (look.greyTheme) {
            area->setBackgroundRole(QPalette::Window);
            area->setStyleSheet(QStringLiteral("background-color: #777777;"));
        }
        area->setWidgetResizable(true);
        *grid = makeGrid ? makeGrid(area) : nullptr;
        if (!*grid)
            *grid = new RecordOnlyGrid(area);
        // The tiles of grids by this name carry the playback button.
        (*grid)->setObjectName("ShowPlaybackBtnSearchPicWidget");
        area->setWidget(*grid);
        m_PicWidget->addWidget(area);
    }
    if (!look.greyTheme && look.darkTheme)
        m_pWidPic->setStyleSheet(QStringLiteral(".QWidget{background-color: #4d4d4d;}"));
    right->addWidget(m_PicWidget, 2);

    auto *paging = new QHBoxLayout;
    auto sprite = [this](const char *name, int tip, int size) {
        auto *b = new YdClientSvgPushBtn(this);
        b->setFixedSize(size, size);
        b->setImage(imagePath(QLatin1String(name)), QString(), 4, 2);
        if (tip)
            b->setToolTip(languageText(tip));
        return b;
    };
    m_pBtnExit = sprite("emap/back", 0, 36);
    m_pBtnExit->setToolTip(languageText(1160));
    paging->addWidget(m_pBtnExit);
    m_pCheckAll = new QCheckBox(languageText(227), this);
    paging->addWidget(m_pCheckAll);
    paging->addStretch(1);
    m_pBtnFirst = sprite("faceID/first", 2714, 16);
    m_pBtnPrev = sprite("faceID/prev", 958, 16);
    paging->addWidget(m_pBtnFirst);
    paging->addWidget(m_pBtnPrev);
    m_pLinePage = new ydBaseLineEdit(this);
    m_pLinePage->setObjectName("m_pLinePage");
    m_pLinePage->setMinimumSize(50, 25);
    m_pLinePage->setMaximumWidth(50);
    paging->addWidget(m_pLinePage);
    m_pLabPage = new QLabel("/1", this);
    m_pLabPage->setMinimumHeight(25);
    paging->addWidget(m_pLabPage);
    m_pBtnNext = sprite("faceID/next", 959, 16);
    m_pBtnLast = sprite("faceID/last", 2715, 16);
    paging->addWidget(m_pBtnNext);
    paging->addWidget(m_pBtnLast);
    right->addLayout(paging);
    outer->addLayout(right, 2);

    m_pLineSimilarity->setValidator(new QRegExpValidator(QRegExp("^100|([0-9]{2})$"), m_pLineSimilarity));
    m_pLineSimilarity->setText("50");
    m_pLineInterval->setValidator(new QRegExpValidator(QRegExp("^([0-9]{5})$"), m_pLineInterval));
    m_pLineInterval->setText("0");
    m_pLineOccurrences->setValidator(new QRegExpValidator(QRegExp("^([0-9]{5})$"), m_pLineOccurrences));
    m_pLineOccurrences->setText("1");
    m_pLinePage->setValidator(new QRegExpValidator(QRegExp("^[1-9]\\d*$"), m_pLinePage));
    m_pLinePage->setText("1");
    m_pLineOccurrences->installEventFilter(this);
}

bool YdRepeatVisitors::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pLineOccurrences && event->type() == QEvent::FocusOut) {
        if (m_pLineOccurrences->text().isEmpty())
            m_pLineOccurrences->setText("1");
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void YdRepeatVisitors::setControlsEnabled(bool enabled, bool paging)
{
    if (!paging)
        for (YdClientSvgPushBtn *b : {m_pBtnFirst, m_pBtnPrev, m_pBtnNext, m_pBtnLast})
            b->setEnabled(false);
    else
        updatePageButtons();
    m_pLinePage->setEnabled(paging);
    m_pLabPage->setEnabled(paging);
    for (QWidget *w : std::initializer_list<QWidget *>{m_pBtnBackup, m_BtnVideoBackUp, m_pLineOccurrences,
                                                       m_pComboBox, m_pBtnGroup, m_pBtnSearch, m_pDateStart,
                                                       m_pDateEnd, m_pCheckAll, m_pLineInterval, m_pWidPic,
                                                       m_pBtnAttributes})
        w->setEnabled(enabled);
    if (!enabled)
        m_pLineSimilarity->setEnabled(false);
    else if (m_selDevice && (m_groupIds.isEmpty() || isTunnel(m_selDevice)))
        m_pLineSimilarity->setEnabled(true);
}

void YdRepeatVisitors::resetResults()
{
    m_groupFilterOn = false;
    setControlsEnabled(false, false);
    if (m_pTableModel && m_pTableModel->rowCount() > 0)
        m_pTableModel->clearRows();
    m_shownVisitors.clear();
    emit visitorsShown(m_shownVisitors);
    m_pLabPage->setText("/1");
    m_pLinePage->setText("1");
    if (m_inDetail) {
        m_inDetail = false;
        OnExitClick();
    }
    m_startIndex = 0;
    m_remainCount = 0;
    m_pendingUuids.clear();
    m_pendingFtIds.clear();
    m_visitors.clear();
    m_matchedGroups.clear();
    m_faceIds = QJsonArray();
    m_picQueue.clear();
    m_expected.clear();
    m_picBusy = false;
}

void YdRepeatVisitors::setPagingVisible(bool visible)
{
    if (visible && m_pBtnFirst->isVisibleTo(this))
        return;
    for (QWidget *w : std::initializer_list<QWidget *>{m_pLabPage, m_pLinePage, m_pBtnFirst, m_pBtnPrev,
                                                       m_pBtnNext, m_pBtnLast})
        w->setVisible(visible);
}

void YdRepeatVisitors::computePageSize()
{
    const int w = m_PicWidget->width(), h = m_PicWidget->height();
    const int c = w < 18 ? -1 : (w - 18) / 186;
    const int b = h < 12 ? 0 : (h - 12) / 256 + 1;
    const int r = 256 * b - h + 12 > 122 ? b - 1 : b;
    m_pageSize = qMax(c * r, 40);
}

void YdRepeatVisitors::setPage(int page)
{
    int n = 0;
    if (m_inDetail) {
        n = m_detailUuids.size();
    } else {
        const int threshold = intOf(m_pLineOccurrences->text());
        for (const RepeatVisitorInfo &v : qAsConst(m_visitors))
            n += v.snapUuids.size() >= threshold ? 1 : 0;
    }
    const int pages = qMax(1, (n + m_pageSize - 1) / m_pageSize);
    m_pLabPage->setText(QString("/%1").arg(pages));
    m_pLinePage->setText(QString::number(qBound(1, page, pages)));
    updatePageButtons();
}

void YdRepeatVisitors::updatePageButtons()
{
    const int p = intOf(m_pLinePage->text());
    const int pages = intOf(m_pLabPage->text().remove('/'));
    m_pBtnFirst->setEnabled(p > 1);
    m_pBtnPrev->setEnabled(p > 1);
    m_pBtnNext->setEnabled(p < pages);
    m_pBtnLast->setEnabled(p < pages);
}

void YdRepeatVisitors::gotoPage(int target)
{
    computePageSize();
    setPage(target);
    showPageVisitors();
}

void YdRepeatVisitors::OnPageBtnClick()
{
    const int pages = intOf(m_pLabPage->text().remove('/'));
    const int p = intOf(m_pLinePage->text());
    QObject *s = sender();
    const int target = s == m_pBtnFirst ? 1 : s == m_pBtnLast ? pages : s == m_pBtnPrev ? p - 1 : p + 1;
    gotoPage(target);
}

void YdRepeatVisitors::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const int pages = intOf(m_pLabPage->text().remove('/'));
        const int target = intOf(m_pLinePage->text());
        if (target > pages || target <= 0)
            RepeatVisitorsHooks::showToast(languageText(192));
        else
            gotoPage(target);
    }
    event->ignore();
}

void YdRepeatVisitors::sortVisitors(int rule, QList<RepeatVisitorInfo> &list)
{
    if (rule < 0 || rule > 3)
        return;
    auto outOfOrder = [rule](const RepeatVisitorInfo &a, const RepeatVisitorInfo &b) {
        switch (rule) {
        case 0: return a.startTime.toSecsSinceEpoch() > b.startTime.toSecsSinceEpoch();
        case 1: return a.startTime.toSecsSinceEpoch() < b.startTime.toSecsSinceEpoch();
        case 2: return a.snapUuids.size() > b.snapUuids.size();
        default: return a.snapUuids.size() < b.snapUuids.size();
        }
    };
    for (int i = 0; i < list.size(); ++i)
        for (int k = i + 1; k < list.size(); ++k)
            if (outOfOrder(list.at(i), list.at(k)))
                list.swapItemsAt(i, k);
}

void YdRepeatVisitors::OnComboBoxChanged(int)
{
    if (m_visitors.isEmpty())
        return;
    m_minOccurrences = intOf(m_pLineOccurrences->text());
    computePageSize();
    setPage(intOf(m_pLinePage->text()));
    refillQueues(buildVisitorPage());
    const bool asking = !m_picQueue.isEmpty();
    fetchNextPagePic();
    if (asking && m_searching)
        showBusy(this, 90);
}

void YdRepeatVisitors::OnOccurrencesChanged(QString)
{
    const int v = intOf(m_pLineOccurrences->text());
    if (v == 0) {
        m_pLineOccurrences->setText(QString::number(m_minOccurrences));
        return;
    }
    m_minOccurrences = v;
    computePageSize();
    setPage(intOf(m_pLinePage->text()));
    refillQueues(buildVisitorPage());
    if (m_picQueue.isEmpty()) {
        // The threshold emptied the page: its grid is emptied too.
        if (!m_visitors.isEmpty() && !m_shownVisitors.isEmpty()) {
            m_shownVisitors.clear();
            emit visitorsShown(m_shownVisitors);
        }
        return;
    }
    fetchNextPagePic();
    if (m_searching)
        showBusy(this, 90);
}

void YdRepeatVisitors::OnExitClick()
{
    m_pCheckAll->setChecked(false);
    m_checkedUuids.clear();
    m_inDetail = false;
    m_pLinePage->setText(QString::number(m_savedPage));
    m_pLabPage->setText(QString("/%1").arg(m_savedPageCount));
    m_pLineOccurrences->setEnabled(true);
    m_pComboBox->setEnabled(true);
    m_PicWidget->setCurrentIndex(0);
    for (QWidget *w : std::initializer_list<QWidget *>{m_pBtnExit, m_pCheckAll, m_pBtnBackup, m_BtnVideoBackUp})
        w->hide();
    m_detailSnaps.clear();
    m_detailChecked.clear();
    emit detailShown({});
    updatePageButtons();
}

void YdRepeatVisitors::onDeviceChosen(DeviceIteminfo *device)
{
    if (!device)
        return;
    m_pDeviceTree->viewport()->update();
    // The month answers of the device left behind no longer mark the
    // calendars, which now show the chosen device's record days.
    if (device != m_selDevice && m_monthDevice)
        leaveMonthDevice(false);
    // A face-group filter is the operator's choice in the group popup: a new
    // device starts with none, so that the search lists every visitor,
    // strangers included, with the minimum interval and the similarity. The
    // same device keeps what was chosen for it.
    if (device != m_selDevice)
        m_groupIds.clear();
    m_selDevice = device;
    m_pLineSimilarity->setEnabled(m_groupIds.isEmpty() || isTunnel(device));
}

void YdRepeatVisitors::On_Req_Failed_Slot(int index)
{
    // Only the hub of the searched device speaks for this page.
    if (sender() && m_curDevice && sender() != m_curDevice->m_faceOperate)
        return;
    if (index == 101 && m_pendingReplies > 0)
        --m_pendingReplies;
    // A failed snapshot request ends the visitor click it served, or the
    // tiles would never answer again until the next search. What the device
    // still holds queued for this page's batches is dropped, so that a later
    // click is not fed their replies.
    m_picBusy = false;
    if (m_curDevice && !isTunnel(m_curDevice))
        for (const char *id : {"Repeat_GetInfoByTableClick_ZEZ", "Repeat_GetInfoByDouble_ZEZ",
                               "Repeat_GetGrpSnapedFacesById_ZEZ"})
            m_curDevice->removeQueuedRequests(101, QLatin1String(id));
    // Whatever the failed request would have led to is not asked; replies
    // still on their way belong to a search that has ended.
    m_searching = false;
    m_expected.clear();
    setControlsEnabled(true, true);
    RepeatVisitorsHooks::idle();
}

void YdRepeatVisitors::delDevByIDSlot(quint64 id)
{
    if (!m_selDevice || quint64(m_selDevice->m_id) != id)
        return;
    if (m_pTreeModel)
        m_pTreeModel->removeDeviceFromRepeatVisitors(id);
    m_shownVisitors.clear();
    emit visitorsShown(m_shownVisitors);
    if (m_pTableModel && m_pTableModel->rowCount() > 0)
        m_pTableModel->clearRows();
    // The searched device goes too: no stop request or backup may reach a
    // record that is about to be freed.
    if (m_curDevice == m_selDevice)
        m_curDevice = nullptr;
    m_selDevice = nullptr;
}
