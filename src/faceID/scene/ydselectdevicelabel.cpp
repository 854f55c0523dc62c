#include "ydselectdevicelabel.h"

#include "aiscenelook.h"
#include "deviceiteminfo.h"
#include "model_settings.h"
#include "readable_text.h"
#include "ydcustomeventwidget.h"
#include "ydequipmentmodel.h"
#include "ydgroupdata.h"
#include "ydtreemodel.h"

#include <QDebug>
#include <QListWidget>
#include <QMouseEvent>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The icon context of a device item in the tree.
constexpr int kDeviceIconContext = 361;
// Where a list entry keeps the id of its device.
constexpr int kDeviceIdRole = Qt::UserRole + 1;
const char *const kSavedDeviceKey = "deviceid/sceneAttendance";
constexpr quint64 kNoSavedDevice = quint64(-1);

QString listStyle()
{
    const AISceneLook look = aiSceneLook(
        {AISceneLook::WhiteGreen, AISceneLook::Gold, AISceneLook::Orange, AISceneLook::Maroon, AISceneLook::Graphite,
         AISceneLook::Amber, AISceneLook::Navy, AISceneLook::Violet, AISceneLook::Tangerine, AISceneLook::Teal});
    const char *ground = "#2b3741", *text = "#336ed3";
    switch (look) {
    case AISceneLook::WhiteGreen: ground = "#FFFFFF"; text = "#000000"; break;
    case AISceneLook::Gold: text = "#D3A166"; break;
    case AISceneLook::Orange: text = "#f05a24"; break;
    case AISceneLook::Maroon: text = "#c99580"; break;
    case AISceneLook::Graphite: ground = "#282828"; text = "#dddddd"; break;
    case AISceneLook::Amber: text = "#D2AF1F"; break;
    case AISceneLook::Navy: text = "#1F439A"; break;
    case AISceneLook::Violet: text = "#9604fb"; break;
    case AISceneLook::Tangerine: text = "#f36c21"; break;
    case AISceneLook::Teal: text = "#23a3a4"; break;
    default: break;
    }
    // The look's accent names the text; on the dark ground several accents
    // (the standard blue, navy, violet) are too faint to read, so the
    // accent is lightened as far as reading needs.
    const QColor readable = shadeForContrast(QColor(text), QColor(ground));
    return QStringLiteral("background-color:%1;color:%2;font-size: 20px;")
        .arg(QLatin1String(ground), readable.name());
}

quint64 savedDeviceId()
{
    QSettings *s = Model_Settings::qsettings();
    if (!s)
        return kNoSavedDevice;
    bool ok = false;
    const quint64 id = s->value(QLatin1String(kSavedDeviceKey), qlonglong(-1)).toULongLong(&ok);
    return ok ? id : kNoSavedDevice;
}

} // namespace

ydSelectDeviceLabel::ydSelectDeviceLabel(QWidget *parent) : QComboBox(parent)
{
    setupPopup();
}

ydSelectDeviceLabel::~ydSelectDeviceLabel()
{
    // The pop-up is a window of its own, not a child.
    delete m_popup;
}

DeviceIteminfo *ydSelectDeviceLabel::currentDevice() const
{
    return m_curDev.data();
}

bool ydSelectDeviceLabel::isListable(const DeviceIteminfo *d)
{
    return d && d->m_supportFaceOp && hasChannels(d) && d->isOnline() && !d->isIpc();
}

bool ydSelectDeviceLabel::hasChannels(const DeviceIteminfo *d)
{
    // A logged-in device's channels are the tree's (the boards show those);
    // the device record holds channels of its own only in the one-off login
    // mode.
    if (!d->m_channels.isEmpty())
        return true;
    ydTreeModel *tree = ydTreeModel::instance();
    return tree && !tree->channelsOfDeviceAll(quint64(d->m_id)).isEmpty();
}

QList<DeviceIteminfo *> ydSelectDeviceLabel::devicesInIdOrder()
{
    QList<DeviceIteminfo *> devices;
    if (YdEquipmentModel *model = YdEquipmentModel::instance())
        devices = model->allDevices();
    devices.removeAll(nullptr);
    std::stable_sort(devices.begin(), devices.end(), [](const DeviceIteminfo *a, const DeviceIteminfo *b) {
        return quint64(a->m_id) < quint64(b->m_id);
    });
    return devices;
}

void ydSelectDeviceLabel::setupPopup()
{
    m_popup = new ydCustomEventWidget(nullptr, Qt::Popup);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget(m_popup);
    layout->addWidget(m_list);
    m_list->setStyleSheet(listStyle());

    connect(m_list, &QListWidget::itemClicked, this, &ydSelectDeviceLabel::selectCurDev);
    if (YdEquipmentModel *model = YdEquipmentModel::instance())
        connect(model, &YdEquipmentModel::devConnectStatusChange, this,
                qOverload<qulonglong>(&ydSelectDeviceLabel::updataDevLogin));
    if (ydTreeModel *tree = ydTreeModel::instance())
        connect(tree, &ydTreeModel::UpdataConfig, this, qOverload<>(&ydSelectDeviceLabel::updataDevLogin));
    fillList();
}

void ydSelectDeviceLabel::fillList()
{
    m_list->clear();
    ydTreeModel *tree = ydTreeModel::instance();
    for (DeviceIteminfo *d : devicesInIdOrder()) {
        if (!isListable(d))
            continue;
        auto *item = new QListWidgetItem(d->m_name, m_list);
        // Recorders keep their factory names: the entry names its device by
        // its id, not by the text shown.
        item->setData(kDeviceIdRole, QVariant::fromValue<qulonglong>(quint64(d->m_id)));
        if (tree)
            if (ydGroupData *node = tree->findGroup(quint64(d->m_groupId)))
                item->setIcon(node->icon(kDeviceIconContext));
    }
}

void ydSelectDeviceLabel::updataDevLogin(qulonglong)
{
    updataDevLogin();
}

void ydSelectDeviceLabel::updataDevLogin()
{
    fillList();
    // The operator's choice stays while its device is still listed: a
    // change of any other device, or of the configuration, must not move
    // the board back to the saved device.
    DeviceIteminfo *current = m_curDev.data();
    YdEquipmentModel *model = YdEquipmentModel::instance();
    if (current && isListable(current) && model && model->findDevice(quint64(current->m_id)) == current)
        emit setCurDevice(current);
    else
        selectSavedDevice();
    emit setCurDevStatus();
}

void ydSelectDeviceLabel::selectSavedDevice()
{
    const quint64 id = savedDeviceId();
    YdEquipmentModel *model = YdEquipmentModel::instance();
    DeviceIteminfo *saved = id != kNoSavedDevice && model ? model->findDevice(id) : nullptr;
    if (saved) {
        m_curDev = saved;
        emit setCurDevice(saved);
    } else if (m_list->count() > 0) {
        emit m_list->itemClicked(m_list->item(0));
    } else {
        emit setCurDevice(nullptr);
    }
}

void ydSelectDeviceLabel::selectCurDev(QListWidgetItem *item)
{
    if (!item)
        return;
    qDebug() << "ydSelectDeviceLabel::selectCurDev" << item->text();
    // The entry's own device alone: another of the same name, listed or
    // not, is another recorder.
    const QVariant id = item->data(kDeviceIdRole);
    YdEquipmentModel *model = YdEquipmentModel::instance();
    if (DeviceIteminfo *d = id.isValid() && model ? model->findDevice(id.toULongLong()) : nullptr) {
        m_curDev = d;
        emit setCurDevice(d);
    }
    m_popup->hide();
}

void ydSelectDeviceLabel::showPopup()
{
    m_popup->move(mapToGlobal(rect().topRight()));
    m_popup->show();
}

void ydSelectDeviceLabel::mousePressEvent(QMouseEvent *event)
{
    showPopup();
    event->accept();
}

void ydSelectDeviceLabel::enterEvent(QEvent *event)
{
    setCursor(Qt::PointingHandCursor);
    QComboBox::enterEvent(event);
}

void ydSelectDeviceLabel::leaveEvent(QEvent *event)
{
    setCursor(Qt::ArrowCursor);
    QComboBox::leaveEvent(event);
}
