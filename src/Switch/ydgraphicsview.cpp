#include "ydgraphicsview.h"

#include "deviceiteminfo.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "ydequipmentmodel.h"
#include "ydlineedit.h"
#include "ydpopupdialog.h"
#include "ydrectitem.h"
#include "ydtopologydialogs.h"
#include "ydwidgetaction.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTextPathLabel = 1948, kTextEnterAddressHint = 1949, kTextOffline = 1006, kTextUnobstructedOnline = 1688,
              kTextCongestionAlarm = 1, kTextNoDeviceRecord = 3237, kTextCameraUnavailable = 1959,
              kTextDoubleClickHint = 3518;
constexpr int kTipLevels = 2006, kTipLegend = 107, kTipExport = 1957, kTipPath = 1948, kTipRefresh = 1231,
              kTipZoomIn = 317, kTipZoomOut = 316, kTipClose = 42;

// The menu entries with their texts, in menu order.
struct MenuRow {
    int text;
};
constexpr MenuRow kMenuRows[] = {{1950}, {1951}, {1952}, {142}, {1953}, {1954}, {1955}, {1092}};

constexpr int kSessionHttps = 1;
constexpr int kDeviceKindSwitch = 7;
const QSize kMenuRowSize(250, 40);
constexpr int kLegendPadding = 5;

} // namespace

TopologyHooks &TopologyHooks::get()
{
    static TopologyHooks hooks;
    return hooks;
}

ydGraphicsView::ydGraphicsView(QWidget *parent) : QGraphicsView(parent)
{
    // The level count the operator last confirmed in the level popup.
    m_levelCount = ydSwitchConfig::storedLevelCount();
    buildForm();
    buildMenu();
    setToolbarMode(true);
}

QPushButton *ydGraphicsView::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

void ydGraphicsView::buildForm()
{
    resize(898, 648);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::SmoothPixmapTransform, true);
    setRenderHint(QPainter::Antialiasing, true);

    auto *grid = new QGridLayout(this);
    // Row 0: the path label and its close button (path mode).
    auto *pathRow = new QHBoxLayout;
    m_pLabShowPath = new QLabel(languageText(kTextPathLabel), this);
    m_pLabShowPath->setObjectName(QStringLiteral("m_pLabShowPath"));
    m_pLabShowPath->setMinimumWidth(100);
    m_pBtnClosePath = new YdClientSvgPushBtn(this);
    m_pBtnClosePath->setObjectName(QStringLiteral("m_pBtnClosePath"));
    m_pBtnClosePath->setImage(imagePath(QStringLiteral("common/tab_close")), QString(), 4, 2);
    m_pBtnClosePath->setIconSize(QSize(16, 16));
    m_pBtnClosePath->setFixedSize(16, 16);
    m_pBtnClosePath->setToolTip(languageText(kTipClose));
    pathRow->addStretch();
    pathRow->addWidget(m_pLabShowPath);
    pathRow->addWidget(m_pBtnClosePath);
    pathRow->addStretch();
    grid->addLayout(pathRow, 0, 0, 1, 3);

    // Row 1: the search field and the legend.
    auto *searchRow = new QHBoxLayout;
    m_pLinePosi = new ydBaseLineEdit(this);
    m_pLinePosi->setObjectName(QStringLiteral("m_pLinePosi"));
    m_pLinePosi->setFixedSize(250, 35);
    m_pLinePosi->setMaximumWidth(250);
    m_pLinePosi->setPlaceholderText(languageText(kTextEnterAddressHint));
    m_pLinePosi->setClearButtonEnabled(true);
    m_search = m_pLinePosi->addAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))), QLineEdit::TrailingPosition);
    connect(m_search, &QAction::triggered, this, &ydGraphicsView::setCenCer);
    connect(m_pLinePosi, &QLineEdit::returnPressed, this, &ydGraphicsView::setCenCer);
    searchRow->addWidget(m_pLinePosi);
    searchRow->addStretch();
    // The legend: offline, unobstructed, congestion (the wireless, cable,
    // busy and optical-fibre entries are never shown and are left out).
    const struct {
        const char *picture;
        int text;
    } legend[] = {{"Switch/switch_gray", kTextOffline}, {"Switch/switch_blue", kTextUnobstructedOnline},
                  {"Switch/switch_red", kTextCongestionAlarm}};
    for (const auto &l : legend) {
        auto *icon = new QLabel(this);
        icon->setPixmap(QPixmap(imagePath(QLatin1String(l.picture))));
        auto *label = new QLabel(languageText(l.text), this);
        label->setObjectName(QStringLiteral("legendText"));
        label->setMinimumHeight(25);
        // The style gives the labels a box of their own: the text keeps
        // clear of its edges, the last one's of the view's.
        label->setContentsMargins(kLegendPadding, 0, kLegendPadding, 0);
        searchRow->addWidget(icon);
        searchRow->addWidget(label);
    }
    grid->addLayout(searchRow, 1, 0, 1, 3);

    auto makeButton = [this](const char *name, const char *picture, int tip) {
        auto *b = new QPushButton(this);
        b->setToolTip(languageText(tip));
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(36, 36);
        b->setIcon(QIcon(imagePath(QLatin1String(picture))));
        b->setIconSize(QSize(36, 36));
        b->setStyleSheet(QStringLiteral("background-color:#ffffff"));
        return b;
    };
    // Tool tips say what the picture buttons do.
    m_pBtnConfig = makeButton("m_pBtnConfig", "Switch/Setup", kTipLevels);
    m_pBtnDescription = makeButton("m_pBtnDescription", "Switch/Information", kTipLegend);
    m_pBtnExport = makeButton("m_pBtnExport", "Switch/Export", kTipExport);
    m_pBtnShowPath = makeButton("m_pBtnShowPath", "Switch/Showpath", kTipPath);
    m_pBtnRefresh = makeButton("m_pBtnRefresh", "Switch/Refresh", kTipRefresh);
    m_pBtnZoomIn = makeButton("m_pBtnZoomIn", "Switch/Zoom+", kTipZoomIn);
    m_pBtnZoomOut = makeButton("m_pBtnZoomOut", "Switch/Zoom-", kTipZoomOut);
    m_pBtnDescription->hide();

    auto *left = new QVBoxLayout;
    left->addStretch();
    left->addWidget(m_pBtnConfig);
    left->addWidget(m_pBtnDescription);
    grid->addLayout(left, 2, 0);
    // The switch's details open with a double click, the rest from the
    // node's menu: said at the foot of the drawing.
    m_pLabMouseHint = new QLabel(languageText(kTextDoubleClickHint), this);
    m_pLabMouseHint->setObjectName(QStringLiteral("m_pLabMouseHint"));
    m_pLabMouseHint->setContentsMargins(kLegendPadding, 2, kLegendPadding, 2);
    grid->addWidget(m_pLabMouseHint, 2, 1, Qt::AlignHCenter | Qt::AlignBottom);
    auto *right = new QVBoxLayout;
    right->addWidget(m_pBtnExport);
    right->addWidget(m_pBtnShowPath);
    right->addWidget(m_pBtnRefresh);
    right->addStretch();
    right->addWidget(m_pBtnZoomIn);
    right->addWidget(m_pBtnZoomOut);
    grid->addLayout(right, 2, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);

    connect(m_pBtnConfig, &QPushButton::clicked, this, &ydGraphicsView::setConfig);
    connect(m_pBtnExport, &QPushButton::clicked, this, &ydGraphicsView::exportImage);
    connect(m_pBtnShowPath, &QPushButton::clicked, this, &ydGraphicsView::showPath);
    connect(m_pBtnRefresh, &QPushButton::clicked, this, &ydGraphicsView::reGetTopology);
    connect(m_pBtnZoomIn, &QPushButton::clicked, this, [this] { emit setzoom(1); });
    connect(m_pBtnZoomOut, &QPushButton::clicked, this, [this] { emit setzoom(-1); });
    connect(m_pBtnClosePath, &QPushButton::clicked, this, &ydGraphicsView::restoreView);

    // The dialogs behind these buttons may not be in this build.
    const TopologyHooks &h = TopologyHooks::get();
    m_pBtnConfig->setEnabled(bool(h.levelPopup));
    m_pBtnExport->setEnabled(bool(h.exportDialog));
    m_pBtnShowPath->setEnabled(bool(h.pathDialog));
}

void ydGraphicsView::buildMenu()
{
    m_menu = new ydPopMenuWidget(this);
    using Slot = void (ydGraphicsView::*)();
    const Slot handlers[EntryCount] = {&ydGraphicsView::ShowDevStatusPage,  &ydGraphicsView::ShowEventhandlingPage,
                                    &ydGraphicsView::ShowRemoteConfigPage, &ydGraphicsView::ShowModifyNamePage,
                                    &ydGraphicsView::ShowSetRootNodePage,  &ydGraphicsView::ShowUpgradePage,
                                    &ydGraphicsView::ShowUnKnownDetailInfo, &ydGraphicsView::ShowIPCPreview};
    const TopologyHooks &h = TopologyHooks::get();
    const bool available[EntryCount] = {bool(h.statusDialog),  bool(h.eventsDialog),  bool(h.remoteConfigDialog),
                                        bool(h.askNewName),  true,                  bool(h.upgradeDialog),
                                        bool(h.unknownDevicesDialog), true};
    for (int i = 0; i < EntryCount; ++i) {
        auto *a = new YdWidgetAction(this);
        a->setText(languageText(kMenuRows[i].text));
        a->setEnabled(available[i]);
        connect(a, &QAction::triggered, this, handlers[i]);
        m_actions << a;
    }
}

void ydGraphicsView::setToolbarMode(bool normal)
{
    for (QWidget *w : {static_cast<QWidget *>(m_pBtnConfig), static_cast<QWidget *>(m_pBtnExport),
                       static_cast<QWidget *>(m_pBtnZoomIn), static_cast<QWidget *>(m_pBtnZoomOut),
                       static_cast<QWidget *>(m_pBtnRefresh), static_cast<QWidget *>(m_pBtnShowPath),
                       static_cast<QWidget *>(m_pLinePosi), static_cast<QWidget *>(m_pLabMouseHint)})
        w->setVisible(normal);
    m_pLabShowPath->setVisible(!normal);
    m_pBtnClosePath->setVisible(!normal);
    m_pathMode = !normal;
}

void ydGraphicsView::repaintAll()
{
    scale(1.01, 1.01);
    scale(1 / 1.01, 1 / 1.01);
    viewport()->update();
}

void ydGraphicsView::toast(int textId)
{
    const TopologyHooks &h = TopologyHooks::get();
    if (h.toast)
        h.toast(languageText(textId), false);
    else if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(textId), false, 0, false, 3000, true);
}

ydGraphicsView::~ydGraphicsView()
{
    abandonRequests();
}

bool ydGraphicsView::takeReply(DeviceIteminfo *device)
{
    return device && m_waiting.removeOne(QPointer<DeviceIteminfo>(device));
}

void ydGraphicsView::abandonRequests()
{
    for (const QPointer<DeviceIteminfo> &d : qAsConst(m_waiting))
        if (d && d->httpClient())
            d->httpClient()->abortRequests(kBroadcastIndex);
    m_waiting.clear();
}

bool ydGraphicsView::countReply(int failureText)
{
    if (failureText)
        m_failureText = failureText;
    ++m_replies;
    const bool last = m_replies == m_sent;
    // The drawing lacks what the failed switches would have shown.
    if (last && m_failureText)
        toast(m_failureText); // texts: 1397 2384 2405
    return last;
}

void ydGraphicsView::reGetTopology()
{
    emit clearScene();
    abandonRequests();
    m_asked.clear();
    m_sent = 0;
    m_replies = 0;
    m_failureText = 0;
    m_current = nullptr;

    const QList<DeviceIteminfo *> devices =
        YdEquipmentModel::instance() ? YdEquipmentModel::instance()->allDevices() : QList<DeviceIteminfo *>();
    for (DeviceIteminfo *d : devices) {
        if (!d || !d->isOnline() || !d->httpClient() || d->m_portType != kSessionHttps
            || d->m_devType != kDeviceKindSwitch)
            continue;
        // A request that could not go out gets no reply: counted, it would
        // keep the drawing waiting for it.
        if (!d->httpClient()->postJson(QStringLiteral("/API/switch/broadcast/Get"),
                                       QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")}},
                                       kBroadcastIndex, kBroadcastTimeoutS, -1))
            continue;
        ++m_sent;
        m_asked << d;
        m_waiting << d;
    }
    repaintAll();
    const TopologyHooks &h = TopologyHooks::get();
    if (m_sent > 0 && h.showBusy)
        h.showBusy(this, kBusySeconds);
}

void ydGraphicsView::restoreView()
{
    setToolbarMode(true);
    emit sendRestoreView();
}

bool ydGraphicsView::matchesAddress(const ydRectItem *node, const QString &text) const
{
    QString address = node->text();
    if (text == address)
        return true;
    address.replace(QStringLiteral(".00"), QStringLiteral("."));
    if (text == address)
        return true;
    address.replace(QStringLiteral(".0"), QStringLiteral("."));
    return text == address;
}

ydRectItem *ydGraphicsView::findNode(const QList<ydRectItem *> &nodes, const QString &text) const
{
    for (ydRectItem *n : nodes)
        if (n && matchesAddress(n, text))
            return n;
    for (ydRectItem *n : nodes)
        if (n && n->name() == text)
            return n;
    return nullptr;
}

void ydGraphicsView::setCenCer()
{
    const QString text = m_pLinePosi->text();
    if (text.isEmpty()) {
        toast(kTextEnterAddressHint);
        return;
    }
    ydRectItem *found = findNode(m_others, text);
    if (!found)
        found = findNode(m_cameras, text);
    if (found)
        bringToCentre(found);
}

void ydGraphicsView::bringToCentre(ydRectItem *node)
{
    // The drawing moves under the fixed scene, as when it is dragged.
    const QPointF delta = mapToScene(viewport()->rect().center()) - node->sceneBoundingRect().center();
    if (m_topItem)
        m_topItem->moveBy(delta.x(), delta.y());
    repaintAll();
}

void ydGraphicsView::setConfig()
{
    if (const auto &popup = TopologyHooks::get().levelPopup)
        popup(this, m_pBtnConfig);
}

void ydGraphicsView::exportImage()
{
    if (const auto &dialog = TopologyHooks::get().exportDialog)
        dialog(this, scene());
}

void ydGraphicsView::showPath()
{
    const auto &dialog = TopologyHooks::get().pathDialog;
    if (!dialog)
        return;
    ydRectItem *nvr = nullptr, *ipc = nullptr;
    bool flag = true;
    if (!dialog(this, m_others, m_cameras, &nvr, &ipc, &flag))
        return;
    setToolbarMode(false);
    emit sendShowPath(nvr, ipc, flag);
}

void ydGraphicsView::mousePressEvent(QMouseEvent *event)
{
    QGraphicsView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_lastX = event->localPos().x();
        m_lastY = event->localPos().y();
        m_dragging = true;
    }
}

void ydGraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    QGraphicsView::mouseMoveEvent(event);
    if (m_dragging) {
        const double x = event->localPos().x(), y = event->localPos().y();
        if (m_topItem)
            m_topItem->moveBy(x - m_lastX, y - m_lastY);
        m_lastX = x;
        m_lastY = y;
        repaintAll();
    }
    if (QGraphicsItem *item = itemAt(event->pos()))
        if (item->type() == ydRectItem::Type)
            static_cast<ydRectItem *>(item)->ShowCompleteName();
}

void ydGraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    else if (event->button() == Qt::RightButton)
        openNodeMenu(event->pos(), event->globalPos());
}

void ydGraphicsView::wheelEvent(QWheelEvent *event)
{
    // The page zooms with the wheel.
    event->ignore();
}

void ydGraphicsView::openNodeMenu(const QPoint &viewPos, const QPoint &globalPos)
{
    QGraphicsItem *item = itemAt(viewPos);
    if (!item || item->type() != ydRectItem::Type)
        return;
    auto *node = static_cast<ydRectItem *>(item);
    m_current = node;
    m_currentKey = node->key();
    m_menu->clear();
    QList<MenuEntry> entries;
    switch (node->kind()) {
    case SwitchNodeSwitch:
        if (node->status() == ydRectItem::StatusOffline)
            return;
        entries = {Status, Events, RemoteConfig, Rename, SetRoot, Upgrade};
        if (!node->device()) {
            toast(kTextNoDeviceRecord);
            return;
        }
        break;
    case SwitchNodeJunction: entries = {Unknown}; break;
    case SwitchNodeCamera: entries = {Preview}; break;
    default: return;
    }
    for (MenuEntry e : entries) {
        m_menu->addAction(m_actions[e]);
        m_actions[e]->setItemSize(kMenuRowSize);
    }
    m_menu->move(globalPos + QPoint(2, 0));
    m_menu->show();
}

void ydGraphicsView::ShowDevStatusPage()
{
    if (m_current && TopologyHooks::get().statusDialog)
        TopologyHooks::get().statusDialog(this, m_current);
}

void ydGraphicsView::ShowEventhandlingPage()
{
    if (m_current && TopologyHooks::get().eventsDialog)
        TopologyHooks::get().eventsDialog(this, m_current);
}

void ydGraphicsView::ShowRemoteConfigPage()
{
    if (m_current && m_current->device() && TopologyHooks::get().remoteConfigDialog)
        TopologyHooks::get().remoteConfigDialog(this, m_current);
}

void ydGraphicsView::ShowModifyNamePage()
{
    const TopologyHooks &h = TopologyHooks::get();
    if (!m_current || !h.askNewName)
        return;
    QPointer<ydRectItem> node = m_current;
    QString name;
    if (!h.askNewName(this, node->name(), &name) || !node || name.isEmpty())
        return;
    node->setName(name);
    if (DeviceIteminfo *device = node->device()) {
        device->m_name = name;
        if (YdEquipmentModel *list = YdEquipmentModel::instance())
            list->renameDevice(quint64(device->m_id), name);
        // The new name is kept for the next start as well.
        if (h.storeDevice && !h.storeDevice(device))
            qWarning("topology: the new name of device %lld was not stored", qlonglong(device->m_id));
    }
    repaintAll();
}

void ydGraphicsView::findCurrentAgain(const QMap<QString, ydRectItem *> &placed)
{
    m_current = m_currentKey.isEmpty() ? nullptr : placed.value(m_currentKey);
}

void ydGraphicsView::ShowSetRootNodePage()
{
    if (m_current)
        emit setRootNodeSig(m_current);
}

void ydGraphicsView::ShowUpgradePage()
{
    if (m_current && TopologyHooks::get().upgradeDialog)
        TopologyHooks::get().upgradeDialog(this, m_current);
}

void ydGraphicsView::ShowUnKnownDetailInfo()
{
    if (m_current && TopologyHooks::get().unknownDevicesDialog)
        TopologyHooks::get().unknownDevicesDialog(this, m_current);
}

void ydGraphicsView::ShowIPCPreview()
{
    if (!m_current || m_current->key().isEmpty())
        return;
    const YdEquipmentModel *list = YdEquipmentModel::instance();
    DeviceIteminfo *device = nullptr;
    if (list)
        for (DeviceIteminfo *d : list->allDevices())
            if (d && topoMacKey(d->m_mac) == m_current->key()) {
                device = d;
                break;
            }
    if (!device || !device->isOnline()) {
        toast(kTextCameraUnavailable);
        return;
    }
    if (const auto &preview = TopologyHooks::get().cameraPreview)
        preview(this, device, m_current->name());
}
