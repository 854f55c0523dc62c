#include "ydlightwidget.h"

#include "widgets_env.h"
#include "ydclientsvgpushbtn.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGridLayout>
#include <QIcon>
#include <QJsonDocument>
#include <QLabel>
#include <QSlider>
#include <QSpacerItem>
#include <QTimer>

namespace {

const char kGetPath[] = "/API/AlarmConfig/Deterrence/Get";
const char kSetPath[] = "/API/AlarmConfig/Deterrence/Set";
const int kWriteIndex = 247;
// "Failed: the device refused the request or did not answer"
const int kFailureText = 3448;

YdLightWidget::RequestPoster &poster()
{
    static YdLightWidget::RequestPoster p;
    return p;
}

QString channelKey(int channel)
{
    return QStringLiteral("CH%1").arg(channel + 1);
}

} // namespace

void YdLightWidget::setRequestPoster(RequestPoster p)
{
    poster() = std::move(p);
}

YdLightWidget::YdLightWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("YdLightWidget"));
    resize(38, 190);
    auto *outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    const QMargins m = outer->contentsMargins();
    outer->setContentsMargins(0, m.top(), 0, m.bottom());
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    outer->addLayout(grid, 0, 0);

    m_label = new QLabel(QStringLiteral("5 s"), this);
    m_label->setObjectName(QStringLiteral("m_pLabSec"));
    m_label->setMinimumWidth(36);
    m_label->setAlignment(Qt::AlignHCenter);
    m_label->setStyleSheet(QStringLiteral("color:#be2a42"));
    grid->addWidget(m_label, 0, 0, 1, 3);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    m_slider = new QSlider(Qt::Vertical, this);
    m_slider->setObjectName(QStringLiteral("m_Slider"));
    m_slider->setLayoutDirection(Qt::RightToLeft);
    grid->addWidget(m_slider, 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    m_switch = new YdClientSvgPushBtn(this);
    m_switch->setObjectName(QStringLiteral("m_pBtnLightSwitch"));
    m_switch->setText(QString());
    m_switch->setIconSize(QSize(25, 25));
    grid->addWidget(m_switch, 2, 0, 1, 3);

    setWindowFlags(Qt::Popup);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(0.7);
    {
        const QSignalBlocker block(m_slider);
        m_slider->setRange(5, 180);
        m_slider->setValue(5);
    }
    m_slider->setPageStep(1);
    m_slider->setEnabled(false);
    setSwitchIcon(false);

    m_sendTimer = new QTimer(this);
    m_sendTimer->setSingleShot(true);
    m_sendTimer->setInterval(800);
    m_offTimer = new QTimer(this);
    m_offTimer->setSingleShot(true);
    m_offTimer->setInterval(5000);
    connect(m_slider, &QSlider::valueChanged, this, &YdLightWidget::onSinderLightValueChange);
    connect(m_sendTimer, &QTimer::timeout, this, &YdLightWidget::onTimeout);
    connect(m_switch, &QPushButton::clicked, this, &YdLightWidget::openorCloseLight);
    connect(m_offTimer, &QTimer::timeout, this, &YdLightWidget::autoOff);
}

QString YdLightWidget::durationKey() const
{
    return m_lightType == 0 ? QStringLiteral("bright_time") : QStringLiteral("velmor_bright_time");
}

void YdLightWidget::setSwitchIcon(bool on)
{
    m_icon = on ? QStringLiteral("preview/Light_on") : QStringLiteral("preview/Light_off");
    m_switch->setIcon(QIcon(wImage(m_icon)));
}

void YdLightWidget::setLightOn(bool on)
{
    m_on = on;
    setSwitchIcon(on);
}

void YdLightWidget::detach()
{
    // A duration moved but not yet sent is the channel's being left: it goes
    // there now, not to the next channel with this one's settings.
    if (m_sendTimer->isActive()) {
        m_sendTimer->stop();
        sendLightTime();
    }
    // The device switches its light off after the duration it was given; the
    // pop-up's own count only mirrors that on its button, and would switch
    // off whichever channel is current when it runs out.
    m_offTimer->stop();
    if (m_device)
        disconnect(m_device, SIGNAL(SendHttpLightInfo(int,QJsonObject,int)), this, SLOT(sendLightObjInfo(int,QJsonObject,int)));
    m_device = nullptr;
    // A write still under way belongs to the channel left behind.
    m_writePending = false;
}

void YdLightWidget::attachChannel(QObject *device, int channel)
{
    if (!device)
        return;
    detach();
    m_channel = channel;
    // Until this channel's own settings arrive there is nothing to edit: the
    // last channel's would be written over this device's whole set.
    m_config = QJsonObject();
    m_confirmed = QJsonObject();
    m_slider->setEnabled(false);
    m_device = device;
    connect(device, SIGNAL(SendHttpLightInfo(int,QJsonObject,int)), this, SLOT(sendLightObjInfo(int,QJsonObject,int)),
            Qt::UniqueConnection);
    if (m_lightType != 0 && m_lightType != 1)
        return;
    const QJsonObject body{{QStringLiteral("version"), QStringLiteral("1.0")},
                           {QStringLiteral("data"), QJsonObject{{QStringLiteral("page_type"), QStringLiteral("ChannelConfig")}}}};
    if (!poster() || !poster()(device, QLatin1String(kGetPath), body, m_lightType == 0 ? 245 : 246, 20))
        reportFailure();
}

void YdLightWidget::reportFailure()
{
    WidgetsEnv::instance().toast(wText(kFailureText), false, 3000);
}

void YdLightWidget::sendLightObjInfo(int index, QJsonObject obj, int res)
{
    const int status = obj.value(QStringLiteral("htt_status")).toInt();
    qInfo() << "YdLightWidget::sendLightObjInfo" << "index:" << index << "Picobj :" << obj << "res:" << res
            << "status:" << status;
    const bool mine = (m_lightType == 0 && index == 245) || (m_lightType == 1 && index == 246);
    if (index == 245 || index == 246) {
        // The other pop-up's reply updates the shared config only when it is
        // a whole one; a failed or empty answer to this pop-up's own query
        // is told and leaves the slider as it was.
        const bool whole = status == 200 && obj.value(QStringLiteral("data")).toObject().value(QStringLiteral("channel_info")).isObject();
        if (whole)
            applyLightConfig(index, obj);
        else if (mine)
            reportFailure();
        return;
    }
    if (index == kWriteIndex && m_writePending) {
        m_writePending = false;
        const QJsonValue result = obj.value(QStringLiteral("result"));
        const bool done = status == 200 && (result.isUndefined() || result.toString() == QLatin1String("success"));
        if (done) {
            m_confirmed = m_config;
            m_confirmedSeconds = m_slider->value();
            return;
        }
        // The device kept its duration: so does the pop-up.
        m_config = m_confirmed;
        {
            const QSignalBlocker block(m_slider);
            m_slider->setValue(m_confirmedSeconds);
        }
        m_label->setText(QStringLiteral("%1s").arg(m_confirmedSeconds));
        reportFailure();
    }
}

void YdLightWidget::applyLightConfig(int index, const QJsonObject &obj)
{
    m_config.insert(QStringLiteral("data"), obj.value(QStringLiteral("data")));
    m_confirmed = m_config;
    const QJsonObject channels = obj.value(QStringLiteral("data")).toObject().value(QStringLiteral("channel_info")).toObject();
    if (m_channel >= channels.size())
        return;
    const bool mine = (m_lightType == 0 && index == 245) || (m_lightType == 1 && index == 246);
    if (!mine)
        return;
    const int seconds = channels.value(channelKey(m_channel)).toObject().value(durationKey()).toInt();
    if (seconds == 0) {
        m_slider->setEnabled(false);
        return;
    }
    m_slider->setEnabled(true);
    {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(seconds);
    }
    m_label->setText(QStringLiteral("%1s").arg(seconds));
    m_confirmedSeconds = seconds;
}

void YdLightWidget::onSinderLightValueChange(int value)
{
    m_label->setText(QStringLiteral("%1s").arg(value));
    m_sendTimer->start();
}

void YdLightWidget::onTimeout()
{
    if (m_sendTimer->isActive())
        m_sendTimer->stop();
    sendLightTime();
    if (m_on && m_slider->isEnabled())
        m_offTimer->start(m_slider->value() * 1000);
}

void YdLightWidget::sendLightTime()
{
    if (!m_device)
        return;
    QJsonObject data = m_config.value(QStringLiteral("data")).toObject();
    QJsonObject channels = data.value(QStringLiteral("channel_info")).toObject();
    if (m_channel >= channels.size())
        return;
    QJsonObject ch = channels.value(channelKey(m_channel)).toObject();
    ch.insert(durationKey(), m_slider->value());
    channels.insert(channelKey(m_channel), ch);
    data.insert(QStringLiteral("channel_info"), channels);
    m_config.insert(QStringLiteral("data"), data);
    m_writePending = poster() && poster()(m_device, QLatin1String(kSetPath), m_config, kWriteIndex, 20);
    if (!m_writePending)
        reportFailure();
    qInfo() << "url: " << kSetPath << "m_jsonObject: " << QJsonDocument(m_config).toJson(QJsonDocument::Compact);
}

void YdLightWidget::openorCloseLight()
{
    m_on = !m_on;
    setSwitchIcon(m_on);
    emit openLight(m_on, m_lightType);
    if (m_on && m_slider->isEnabled())
        m_offTimer->start(m_slider->value() * 1000);
}

void YdLightWidget::autoOff()
{
    m_on = false;
    setSwitchIcon(false);
    emit openLight(false, m_lightType);
}

void YdLightWidget::closeEvent(QCloseEvent *e)
{
    e->ignore();
    detach();
    hide();
}
