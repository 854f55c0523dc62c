#include "ydscenepreview.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "outside_text.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevparamwrap.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

enum : int {
    TextChannelWord = 1051, // replaces "CH" in the channel names of the tiles
};

const char kMainStream[] = "main stream";
const char kSubStream[] = "sub stream";

// Status events of the device object's live sessions.
constexpr int kLiveStatusEvent = 1003;

// A tile this wide or narrower shows the counters in their compact form.
constexpr int kCompactWidth = 300;

} // namespace

ydScenePreview::ydScenePreview(QWidget *parent) : QWidget(parent)
{
    setupForm();
    m_counters = new ydDisplayNumbar(this);
    m_counters->setStyleSheet(QStringLiteral("border: 0px;"));
    m_counters->hide();
    m_label = new QLabel(this);
    m_label->setMinimumWidth(60);
    m_label->setStyleSheet(QStringLiteral("color:#ffffff;"));
    m_label->hide();
    m_form.verticalLayout->insertWidget(0, m_label);
    m_form.verticalLayout->setContentsMargins(2, 2, 2, 2);
    connect(m_counters, &ydDisplayNumbar::sendTonumber, this, &ydScenePreview::sendnumber);
    connect(m_form.m_pBtnToSetup, &QPushButton::clicked, this, &ydScenePreview::toSetupWidget);
    m_placeTimer.setInterval(100);
    connect(&m_placeTimer, &QTimer::timeout, this, &ydScenePreview::setpoint);
    showIdlePicture();
}

ydScenePreview::~ydScenePreview()
{
    // No status of the device object reaches a tile that is going: the
    // close unregisters the session before the stream stops.
    stopVideo();
}

void ydScenePreview::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydScenePreview"));
    resize(326, 264);
    setWindowTitle(QStringLiteral("Form"));
    Form &f = m_form;
    f.gridLayout_3 = new QGridLayout(this);
    f.gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    f.gridLayout_3->setSpacing(0);
    f.gridLayout_3->setContentsMargins(4, 4, 4, 4);
    f.widget = new QWidget(this);
    f.widget->setObjectName(QStringLiteral("widget"));
    f.verticalLayout = new QVBoxLayout(f.widget);
    f.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    f.verticalLayout->setSpacing(0);
    f.verticalLayout->setContentsMargins(0, 0, 0, 0);
    f.widget_2 = new QWidget(f.widget);
    f.widget_2->setObjectName(QStringLiteral("widget_2"));
    f.widget_2->setStyleSheet(QStringLiteral("border: 0px;"));
    f.gridLayout = new QGridLayout(f.widget_2);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    f.gridLayout->addItem(new QSpacerItem(20, 121, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    f.gridLayout->addItem(new QSpacerItem(166, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    f.m_pBtnToSetup = new QPushButton(f.widget_2);
    f.m_pBtnToSetup->setObjectName(QStringLiteral("m_pBtnToSetup"));
    f.m_pBtnToSetup->setStyleSheet(QStringLiteral("border:0px;background-color:#010101;"));
    f.m_pBtnToSetup->setIcon(QIcon(imagePath(QStringLiteral("faceID/attendance_addFrame"))));
    f.m_pBtnToSetup->setIconSize(QSize(40, 40));
    // An icon alone on a black tile: the tip says where it leads.
    f.m_pBtnToSetup->setToolTip(languageText(817));
    f.gridLayout->addWidget(f.m_pBtnToSetup, 1, 1);
    f.gridLayout->addItem(new QSpacerItem(166, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    f.gridLayout->addItem(new QSpacerItem(20, 120, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
    f.verticalLayout->addWidget(f.widget_2);
    f.gridLayout_3->addWidget(f.widget, 0, 0);
}

QString ydScenePreview::displayName(const DeviceIteminfo *device, int channelNo)
{
    if (!device || channelNo < 0)
        return QString();
    QString name = device->channelName(uint(channelNo));
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    name.replace(QStringLiteral("CH"), languageText(TextChannelWord));
    return name;
}

bool ydScenePreview::channelHasSubStream() const
{
    if (!m_device)
        return false;
    YdDevParamWrap *wrap = m_device->paramWrap();
    return wrap && wrap->supportSubStream(m_channelNo);
}

void ydScenePreview::setChannel(ydChannelData *channel)
{
    if (!channel)
        return;
    if (m_handle && m_channel != channel)
        stopVideo();
    if (m_channel && m_channel != channel)
        disconnect(m_channel.data(), nullptr, this, nullptr);
    if (m_device)
        disconnect(m_device.data(), nullptr, this, nullptr);
    m_channel = channel;
    m_channelNo = channel->channelIndex();
    m_device = device_of_channel(channel);
    // A channel the device reports without a sub stream plays its main one.
    YdDevParamWrap *wrap = m_device ? m_device->paramWrap() : nullptr;
    m_streamType = QString::fromLatin1(wrap && !wrap->supportSubStream(m_channelNo) ? kMainStream : kSubStream);
    if (m_device)
        connect(m_device.data(), &DeviceIteminfo::DevLogout, this, &ydScenePreview::logoutStreamstop,
                Qt::UniqueConnection);
    connect(channel, &ydChannelData::videoState, this, &ydScenePreview::startorstopVideo, Qt::UniqueConnection);
}

void ydScenePreview::setVideoActive(bool active)
{
    m_active = active;
    if (active)
        startVideo();
    else
        stopVideo();
}

void ydScenePreview::startVideo()
{
    if (m_handle)
        stopVideo();
    m_wanted = true;
    ydDev *dev = m_device ? m_device->connection() : nullptr;
    if (!dev)
        return;
    int channels = -1, second = -1;
    dev->getChannelCounts(&channels, &second);
    if (m_channelNo < 0 || m_channelNo >= channels || m_streamType.isEmpty())
        return;
    const QJsonObject request{{QStringLiteral("channel"), m_channelNo},
                              {QStringLiteral("stream type"), m_streamType},
                              {QStringLiteral("auto connect"), true}};
    ydSessionParam param;
    param.receiver = this;
    param.user = this;
    param.json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    param.window = reinterpret_cast<void *>(m_form.widget_2->winId());
    m_handle = dev->openPreview(param);
    if (!m_handle) {
        showIdlePicture();
        if (!m_setupHidden)
            m_form.m_pBtnToSetup->show();
        return;
    }
    m_openedOn = dev;
    if (!m_setupHidden)
        m_form.m_pBtnToSetup->hide();
    update();
}

void ydScenePreview::stopVideo()
{
    m_wanted = false;
    if (!m_handle)
        return;
    if (m_device && m_openedOn && m_device->connection() == m_openedOn)
        m_openedOn->closePreview(m_handle);
    // The close unregisters the session, so nothing more is posted; what
    // it posted before and is still queued is dropped here, so that no
    // status of a closed stream reaches the tile.
    QCoreApplication::removePostedEvents(this, kLiveStatusEvent);
    m_handle = nullptr;
    m_openedOn = nullptr;
    if (!m_setupHidden)
        m_form.m_pBtnToSetup->show();
    showIdlePicture();
    qDebug() << "close video";
}

bool ydScenePreview::switchStreamType(bool main)
{
    const QString wanted = QString::fromLatin1(main ? kMainStream : kSubStream);
    if (wanted == m_streamType)
        return true;
    if (!main && m_device) {
        YdDevParamWrap *wrap = m_device->paramWrap();
        if (wrap && !wrap->supportSubStream(m_channelNo))
            return false;
    }
    m_streamType = wanted;
    if (m_wanted)
        startVideo();
    return true;
}

bool ydScenePreview::supportsSubStream() const { return channelHasSubStream(); }

void ydScenePreview::setSetupHidden(bool hidden)
{
    m_setupHidden = hidden;
    m_countersHidden = hidden;
    m_form.m_pBtnToSetup->setVisible(!hidden);
}

void ydScenePreview::setNumbersHidden(bool hidden)
{
    m_countersHidden = hidden;
    setpoint();
}

void ydScenePreview::showIdlePicture()
{
    const QString path = imagePath(QStringLiteral("file/black"));
    if (!path.isEmpty())
        m_idle = QImage(path);
    update();
}

void ydScenePreview::setpoint()
{
    if (m_placeTimer.isActive())
        m_placeTimer.stop();
    m_counters->hide();
    QWidget *frame = m_form.widget;
    m_counters->setCompact(frame->width() <= kCompactWidth || m_compactCounters ? 1 : 0);
    const QPoint point = mapToGlobal(frame->pos());
    qDebug() << "ydScenePreview::setpoint"
             << "point.x():" << point.x() << "point.y():" << point.y() << "w:" << frame->width()
             << "h:" << frame->height();
    const int h = m_counters->height();
    m_counters->setGeometry(point.x() + 2, point.y() + frame->height() - h, frame->width() - 4, h);
    if (!m_aiMark || !m_device || !m_channel || !m_active)
        return;
    setPlainLabelText(m_label, displayName(m_device, m_channelNo));
    if (!m_countersHidden)
        m_counters->show();
    m_label->show();
}

void ydScenePreview::logoutStreamstop(qulonglong devid, int chid)
{
    // Only the whole device's logout (-1) ends the stream here.
    if (m_device && quint64(m_device->m_id) == devid && chid == -1)
        stopVideo();
}

void ydScenePreview::startorstopVideo(bool gone)
{
    if (gone)
        stopVideo();
    else if (m_active)
        // Only tiles of the shown page stream: a channel that comes back
        // on a hidden page waits for its page.
        startVideo();
}

void ydScenePreview::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
        e->accept();
        emit sendnumber(m_counters->number());
        return;
    }
    e->ignore();
}

void ydScenePreview::paintEvent(QPaintEvent *e)
{
    if (!m_idle.isNull()) {
        QPainter p(this);
        const QRect r = m_form.widget->geometry();
        p.drawImage(QRect(r.x() + 2, r.y() + 2, r.width(), r.height()), m_idle);
    }
    QWidget::paintEvent(e);
}

void ydScenePreview::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    setpoint();
    m_placeTimer.start();
}
