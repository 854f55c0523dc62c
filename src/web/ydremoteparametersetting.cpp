#include "ydremoteparametersetting.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "json_document.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "remoteparaminfo.h"
#include "ydfacedevbtn.h"
#include "yddev.h"
#include "ydpreview.h"
#include "ydremoteparametersettinginfo.h"
#include "ydremoteparametersettinglive.h"
#include "ydremoteparametersettingmaintain.h"
#include "ydremoteparametersettingnetwork.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <vector>

namespace {

void toast(int text, bool success)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), success, 0, false, 3000, true);
}

YdFaceDevBtn *pageButton(QWidget *parent, const char *name, int text, int minWidth)
{
    auto *b = new YdFaceDevBtn(parent);
    b->setObjectName(QLatin1String(name));
    b->setName(languageText(text));
    b->setMinimumSize(minWidth, 20);
    b->hideCloseBtn();
    return b;
}

QPushButton *bottomButton(QWidget *parent, int text)
{
    auto *b = new QPushButton(languageText(text), parent);
    b->setObjectName(QStringLiteral("tablebtn"));
    b->setMinimumWidth(90);
    return b;
}

} // namespace

ydRemoteParameterSetting::ydRemoteParameterSetting(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ydRemoteParameterSetting"));
    setFixedSize(870, 630);
    auto *outer = new QVBoxLayout(this);
    auto *middle = new QHBoxLayout;
    outer->addLayout(middle, 1);

    widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setStyleSheet(QStringLiteral("border: 2px;"));
    auto *column = new QVBoxLayout(widget);
    m_pBtnLive = pageButton(widget, "m_pBtnLive", 1512, 180);
    m_pBtnNetWork = pageButton(widget, "m_pBtnNetWork", 1644, 180);
    m_pBtnMotion = pageButton(widget, "m_pBtnMotion", 2059, 180);
    m_pBtnGeneral = pageButton(widget, "m_pBtnGeneral", 100, 150);
    m_pBtnUsers = pageButton(widget, "m_pBtnUsers", 1645, 180);
    m_pBtnReboot = pageButton(widget, "m_pBtnReboot", 1647, 180);
    for (YdFaceDevBtn *b : {m_pBtnLive, m_pBtnNetWork, m_pBtnMotion, m_pBtnGeneral, m_pBtnUsers, m_pBtnReboot})
        column->addWidget(b);
    column->addStretch(1);
    middle->addWidget(widget);

    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    m_pWidLive = new ydRemoteParameterSettingLive(stackedWidget);
    m_pWidLive->setObjectName(QStringLiteral("m_pWidLive"));
    m_pWidNetWork = new ydRemoteParameterSettingNetWork(stackedWidget);
    m_pWidNetWork->setObjectName(QStringLiteral("m_pWidNetWork"));
    stackedWidget->addWidget(m_pWidLive);
    stackedWidget->addWidget(m_pWidNetWork);
    // Three slots that no visible button opens.
    for (int i = 0; i < 3; ++i)
        stackedWidget->addWidget(new QWidget(stackedWidget));
    System = new QWidget(stackedWidget);
    System->setObjectName(QStringLiteral("System"));
    auto *sys = new QGridLayout(System);
    sys->setHorizontalSpacing(6);
    sys->setContentsMargins(0, 0, 0, 0);
    m_pBtnMaintain = pageButton(System, "m_pBtnMaintain", 1646, 120);
    m_pBtnInfo = pageButton(System, "m_pBtnInfo", 1251, 120);
    sys->addWidget(m_pBtnMaintain, 0, 0);
    sys->addWidget(m_pBtnInfo, 0, 1);
    sys->setColumnStretch(2, 1);
    stackedWidget_2 = new QStackedWidget(System);
    stackedWidget_2->setObjectName(QStringLiteral("stackedWidget_2"));
    m_pWidgetMaintain = new ydRemoteParameterSettingMaintain(stackedWidget_2);
    m_pWidgetMaintain->setObjectName(QStringLiteral("m_pWidgetMaintain"));
    m_pWidInfo = new ydRemoteParameterSettingInfo(stackedWidget_2);
    m_pWidInfo->setObjectName(QStringLiteral("m_pWidInfo"));
    stackedWidget_2->addWidget(m_pWidgetMaintain);
    stackedWidget_2->addWidget(m_pWidInfo);
    sys->addWidget(stackedWidget_2, 1, 0, 1, 3);
    stackedWidget->addWidget(System);
    stackedWidget->setCurrentIndex(SystemPage);
    middle->addWidget(stackedWidget, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_pBtnRefresh = bottomButton(this, 1231);
    m_pBtnSaveAll = bottomButton(this, 1643);
    m_pBtnSave = bottomButton(this, 221);
    bottom->addWidget(m_pBtnRefresh);
    bottom->addWidget(m_pBtnSaveAll);
    bottom->addWidget(m_pBtnSave);
    outer->addLayout(bottom);

    for (QWidget *w : {static_cast<QWidget *>(m_pBtnMotion), static_cast<QWidget *>(m_pBtnGeneral),
                       static_cast<QWidget *>(m_pBtnUsers), static_cast<QWidget *>(m_pBtnSaveAll)})
        w->hide();
    m_pBtnLive->setSelected(true);
    for (YdFaceDevBtn *b : {m_pBtnNetWork, m_pBtnMotion, m_pBtnGeneral, m_pBtnUsers, m_pBtnReboot, m_pBtnMaintain,
                            m_pBtnInfo})
        b->setSelected(false, true);
    applySchemeBackground();

    connect(m_pBtnLive, &YdFaceDevBtn::btnClicked, this, &ydRemoteParameterSetting::onLiveClicked);
    connect(m_pBtnNetWork, &YdFaceDevBtn::btnClicked, this, &ydRemoteParameterSetting::onNetworkClicked);
    connect(m_pBtnReboot, &YdFaceDevBtn::btnClicked, this, &ydRemoteParameterSetting::onSystemClicked);
    connect(m_pBtnInfo, &YdFaceDevBtn::btnClicked, this, &ydRemoteParameterSetting::onInfoClicked);
    connect(m_pBtnMaintain, &YdFaceDevBtn::btnClicked, this, &ydRemoteParameterSetting::onMaintainClicked);
    connect(m_pBtnRefresh, &QPushButton::clicked, this, &ydRemoteParameterSetting::refreshCurrentPage);
    connect(m_pBtnSave, &QPushButton::clicked, this, &ydRemoteParameterSetting::onSaveClicked);
    connect(m_pWidgetMaintain, &ydRemoteParameterSettingMaintain::restoreSig, this,
            &ydRemoteParameterSetting::RestoreClickedSlot);
    connect(m_pWidgetMaintain, &ydRemoteParameterSettingMaintain::rebootSig, this,
            &ydRemoteParameterSetting::RebootClickedSlot);
    connect(m_pWidgetMaintain, &ydRemoteParameterSettingMaintain::disablebtn, this,
            &ydRemoteParameterSetting::disablebtnSlot);
}

ydRemoteParameterSetting::~ydRemoteParameterSetting()
{
    m_pWidLive->closePreview();
}

void ydRemoteParameterSetting::applySchemeBackground()
{
    // The customer colour schemes in the order they are tested.
    static const struct {
        const char *scheme;
        QColor colour;
    } schemes[] = {{"slate", QColor(119, 119, 119)}, {"silver", QColor(185, 185, 185)},
                   {"grey", QColor(73, 73, 73)},     {"dark", QColor(83, 83, 83)},
                   {"light", QColor(234, 234, 234)}, {"green", QColor(211, 229, 218)},
                   {"lilac", QColor(221, 208, 231)}, {"sand", QColor(242, 225, 207)}};
    const QString scheme = YdPreview::colourScheme();
    QColor colour(214, 226, 236);
    for (const auto &s : schemes)
        if (scheme == QLatin1String(s.scheme)) {
            colour = s.colour;
            break;
        }
    QPalette p = palette();
    p.setColor(QPalette::All, QPalette::Window, colour);
    setPalette(p);
    setAutoFillBackground(true);
}

void ydRemoteParameterSetting::setDevice(DeviceIteminfo *device)
{
    if (!device)
        return;
    m_device = device;
    loadCapabilities();
    if (device->m_channelNum < 2) {
        stackedWidget->setCurrentIndex(LivePage);
        m_pBtnLive->show();
        m_pWidLive->setDevice(device);
        queryParam(QStringLiteral("LiveParam"), 0);
    } else {
        stackedWidget->setCurrentIndex(NetworkPage);
        m_pBtnLive->setSelected(false);
        m_pBtnLive->hide();
        selectOnly(m_pBtnNetWork, {m_pBtnMotion, m_pBtnGeneral, m_pBtnUsers, m_pBtnReboot});
        m_pBtnSave->hide();
        m_pBtnRefresh->show();
        queryParam(QStringLiteral("NetworkParam"), 1);
    }
    setWindowTitle(languageText(564) + QLatin1Char(' ') + device->m_name + QLatin1String("  ") + languageText(565) +
                   QLatin1Char(' ') + device->m_address);
}

void ydRemoteParameterSetting::loadCapabilities()
{
    ydDev *dev = m_device ? m_device->connection() : nullptr;
    if (!dev)
        return;
    std::vector<char> buffer(kServicesReplySize, '\0');
    if (dev->queryServices(buffer.data(), kServicesReplySize) != 0)
        return;
    const QJsonDocument doc = yd::json::parse(QByteArray(buffer.data()));
    if (!doc.isObject())
        return;
    const QJsonValue osd = doc.object().value(QStringLiteral("SupportOSD"));
    if (osd.isBool())
        m_supportOsd = osd.toBool();
}

bool ydRemoteParameterSetting::queryParam(const QString &type, int flag)
{
    const QJsonObject request{{QStringLiteral("type"), type}, {QStringLiteral("flag"), flag}};
    ydDev *dev = m_device ? m_device->connection() : nullptr;
    if (!dev)
        return false;
    std::vector<char> buffer(kQueryReplySize, '\0');
    if (dev->queryJsonParam(QJsonDocument(request).toJson(QJsonDocument::Compact), buffer.data(), kQueryReplySize) != 0) {
        toast(1648, false);
        return false;
    }
    const QJsonDocument doc = yd::json::parse(QByteArray(buffer.data()));
    if (!doc.isObject())
        return false;
    const QJsonObject data = doc.object().value(QStringLiteral("data")).toObject();
    if (type == QLatin1String("BaseParam"))
        m_pWidInfo->setBaseParam(BaseParamInfo::fromJson(data));
    else if (type == QLatin1String("LiveParam"))
        m_pWidLive->setLiveParam(LiveParamInfo::fromJson(data));
    else if (type == QLatin1String("NetworkParam"))
        m_pWidNetWork->setNetworkParam(NetworkParamInfo::fromJson(data));
    return true;
}

bool ydRemoteParameterSetting::setParam(const QString &type)
{
    ydDev *dev = m_device ? m_device->connection() : nullptr;
    if (!dev)
        return false;
    QJsonObject request;
    if (type == QLatin1String("LiveParam")) {
        const LiveParamInfo *r = m_pWidLive->getLiveParam();
        if (!r)
            return false;
        request = r->toRequest();
    } else {
        request.insert(QStringLiteral("type"), type);
    }
    return dev->setJsonParam(QJsonDocument(request).toJson(QJsonDocument::Compact)) == 0;
}

void ydRemoteParameterSetting::refreshCurrentPage()
{
    bool ok = false;
    const int index = stackedWidget->currentIndex();
    if (index == LivePage)
        ok = queryParam(QStringLiteral("LiveParam"), 0);
    else if (index == NetworkPage)
        ok = queryParam(QStringLiteral("NetworkParam"), 1);
    else if (index == SystemPage && stackedWidget_2->currentIndex() == 1)
        ok = queryParam(QStringLiteral("BaseParam"), 0);
    else
        return;
    if (ok)
        toast(209, true);
}

void ydRemoteParameterSetting::onSaveClicked()
{
    if (stackedWidget->currentIndex() != LivePage)
        return;
    if (!m_supportOsd) {
        toast(1673, false);
        return;
    }
    if (setParam(QStringLiteral("LiveParam"))) {
        m_pWidLive->setLiveParam(nullptr);
        toast(1171, true);
    } else {
        toast(1061, false);
    }
}

void ydRemoteParameterSetting::RebootClickedSlot()
{
    if (setParam(QStringLiteral("Reboot")))
        m_pWidgetMaintain->startRebootCountdown();
}

void ydRemoteParameterSetting::RestoreClickedSlot()
{
    if (setParam(QStringLiteral("Restore")))
        toast(1649, true);
    else
        toast(1650, false);
}

void ydRemoteParameterSetting::disablebtnSlot(bool b)
{
    for (YdFaceDevBtn *btn : {m_pBtnReboot, m_pBtnLive, m_pBtnNetWork, m_pBtnMotion, m_pBtnGeneral, m_pBtnUsers,
                              m_pBtnMaintain, m_pBtnInfo})
        btn->setDisabled(b);
}

void ydRemoteParameterSetting::selectOnly(YdFaceDevBtn *selected, const QList<YdFaceDevBtn *> &deselected)
{
    selected->setSelected(true);
    for (YdFaceDevBtn *b : deselected)
        b->setSelected(false);
}

void ydRemoteParameterSetting::onLiveClicked()
{
    if (stackedWidget->currentIndex() == LivePage)
        return;
    stackedWidget->setCurrentIndex(LivePage);
    selectOnly(m_pBtnLive, {m_pBtnNetWork, m_pBtnMotion, m_pBtnGeneral, m_pBtnUsers, m_pBtnReboot});
    m_pBtnSave->show();
    m_pBtnRefresh->show();
    m_pWidLive->setDevice(m_device);
    queryParam(QStringLiteral("LiveParam"), 0);
}

void ydRemoteParameterSetting::onNetworkClicked()
{
    if (stackedWidget->currentIndex() == NetworkPage)
        return;
    stackedWidget->setCurrentIndex(NetworkPage);
    selectOnly(m_pBtnNetWork, {m_pBtnLive, m_pBtnMotion, m_pBtnGeneral, m_pBtnUsers, m_pBtnReboot});
    m_pBtnSave->hide();
    m_pBtnRefresh->show();
    m_pWidLive->closePreview();
    queryParam(QStringLiteral("NetworkParam"), 1);
}

void ydRemoteParameterSetting::onSystemClicked()
{
    if (stackedWidget->currentIndex() == SystemPage)
        return;
    stackedWidget->setCurrentIndex(SystemPage);
    stackedWidget_2->setCurrentIndex(0);
    selectOnly(m_pBtnReboot, {m_pBtnLive, m_pBtnNetWork, m_pBtnMotion, m_pBtnGeneral, m_pBtnUsers});
    m_pBtnMaintain->setSelected(true);
    m_pBtnInfo->setSelected(false);
    m_pBtnSave->hide();
    m_pBtnRefresh->hide();
    m_pWidgetMaintain->setDevice(m_device);
}

void ydRemoteParameterSetting::onInfoClicked()
{
    if (stackedWidget_2->currentIndex() == 1)
        return;
    stackedWidget_2->setCurrentIndex(1);
    selectOnly(m_pBtnInfo, {m_pBtnMaintain});
    m_pBtnRefresh->show();
    m_pWidLive->closePreview();
    queryParam(QStringLiteral("BaseParam"), 0);
}

void ydRemoteParameterSetting::onMaintainClicked()
{
    if (stackedWidget_2->currentIndex() == 0)
        return;
    stackedWidget_2->setCurrentIndex(0);
    selectOnly(m_pBtnMaintain, {m_pBtnInfo});
    m_pBtnRefresh->hide();
    m_pWidLive->closePreview();
}

void ydRemoteParameterSetting::closeEvent(QCloseEvent *event)
{
    emit onvifParamClose();
    QWidget::closeEvent(event);
}

QWidget *makeOnvifParameterWindow(DeviceIteminfo *device)
{
    auto *w = new ydRemoteParameterSetting(nullptr);
    w->setDevice(device);
    return w;
}

QWidget *makeFramedOnvifParameterWindow(DeviceIteminfo *device, QWidget *over)
{
    QWidget *window = makeOnvifParameterWindow(device);
    auto *frame = new Dialog_Base(window, window->windowTitle(), over);
    frame->setWindowTitle(window->windowTitle());
    frame->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(frame, &Dialog_Base::sendCloseReq, window, &QWidget::close);
    return frame;
}
