#include "previewtalkwidget.h"

#include "devctlcommon.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "previewenv.h"
#include "skin_paths.h"
#include "ydchanneldata.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QToolButton>

previewTalkWidgetPrvate::previewTalkWidgetPrvate(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("previewTalkWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(154, 38);
    auto *lay = new QHBoxLayout(this);
    lay->setObjectName(QStringLiteral("horizontalLayout"));
    lay->setContentsMargins(lay->contentsMargins().left(), 3, lay->contentsMargins().right(), 3);
    m_pBtntalkshow = new QToolButton(this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setAlignment(Qt::AlignCenter);
    m_pBtntalkstop = new QToolButton(this);
    for (QToolButton *b : {m_pBtntalkshow, m_pBtntalkstop}) {
        b->setMinimumSize(32, 32);
        b->setIconSize(QSize(30, 30));
    }
    lay->addWidget(m_pBtntalkshow);
    lay->addWidget(m_label);
    lay->addWidget(m_pBtntalkstop);
    m_pBtntalkshow->setIcon(QIcon(imagePath(QStringLiteral("preview/talkShow"))));
    m_pBtntalkstop->setIcon(QIcon(imagePath(QStringLiteral("preview/talkStop"))));
    // The object names are set after the icons: the style sheet styles both
    // as plain tool buttons of the bar.
    m_pBtntalkshow->setObjectName(QStringLiteral("toolbutton"));
    m_pBtntalkstop->setObjectName(QStringLiteral("toolbutton"));
    m_label->setStyleSheet(
        QStringLiteral("QLabel{color: #ffffff}QToolTip{background-color: #ffffff;color: #000000;font-weight: bold;}"));
    connect(m_pBtntalkstop, &QToolButton::clicked, this, &previewTalkWidgetPrvate::closeTalkBtnClicked);
    resize(200, 38);
}

void previewTalkWidgetPrvate::setText(const QString &text)
{
    m_label->setToolTip(text);
    elide();
}

void previewTalkWidgetPrvate::elide()
{
    m_label->setText(m_label->fontMetrics().elidedText(m_label->toolTip(), Qt::ElideMiddle, m_label->width()));
}

void previewTalkWidgetPrvate::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elide();
}

// ---- the application-wide bar -------------------------------------------------

previewTalkWidget *previewTalkWidget::instance()
{
    static QMutex mu;
    QMutexLocker g(&mu);
    static previewTalkWidget *one = nullptr;
    if (!one)
        one = new previewTalkWidget;
    return one;
}

previewTalkWidget::previewTalkWidget() { rebuild(); }

void previewTalkWidget::rebuild()
{
    if (m_bar)
        m_bar->deleteLater();
    m_bar = new previewTalkWidgetPrvate(nullptr);
    connect(m_bar.data(), &previewTalkWidgetPrvate::closeTalkBtnClicked, this, &previewTalkWidget::closeTalk);
    if (!m_iconName.isEmpty())
        m_bar->showButton()->setIcon(QIcon(imagePath(m_iconName)));
    m_bar->setText(m_text);
    m_bar->hide();
}

void previewTalkWidget::applyText(const QString &text)
{
    m_text = text;
    if (m_bar)
        m_bar->setText(text);
}

void previewTalkWidget::applyIcon(const QString &name)
{
    m_iconName = name;
    if (m_bar)
        m_bar->showButton()->setIcon(QIcon(imagePath(name)));
}

void previewTalkWidget::postSirenOff(DeviceIteminfo *device, int channelIndex)
{
    httpObj *http = device ? device->httpClient() : nullptr;
    if (!http)
        return;
    const QJsonObject data{{"channel", device->channelName(uint(channelIndex))},
                           {"audioAlarm_switch", false},
                           {"operation_type", "AudioAlarm"}};
    http->postJson(QStringLiteral("/API/PreviewChannel/Floodlight2AudioAlarm/Set"), QJsonObject{{"data", data}},
                   devctl::kLightSetIndex, devctl::kHttpTimeoutSeconds, -1);
}

void previewTalkWidget::setDevice(DeviceIteminfo *device)
{
    if (devctl::halfDuplexIpcTalk() && device && device->isIpc())
        postSirenOff(device, 0);
    m_device = device;
    if (!device)
        return;
    applyText(device->m_name.isEmpty() ? device->m_address : device->m_name);
    applyIcon(QStringLiteral("preview/talkShow"));
}

void previewTalkWidget::setChannel(ydChannelData *channel)
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    DeviceIteminfo *device = channel ? env->deviceOfChannel(channel) : nullptr;
    if (device)
        postSirenOff(device, ydpreview::channelNumber(channel));
    m_played = 0;
    m_channel = channel;
    if (!channel)
        return;
    applyText(ydpreview::channelName(channel));
    const bool speaker = devctl::deterrenceLightPopups() && YdPreviewCellTools::instance()->speakerOnline(channel);
    applyIcon(speaker ? QStringLiteral("preview/ipspeakerShow") : QStringLiteral("preview/talkShow"));
}

void previewTalkWidget::setBroadcastProgress(int played, int total)
{
    if (!m_channel)
        return;
    m_played = played;
    const QString progress = total == -1 ? QStringLiteral("%1/%2").arg(played).arg(languageText(3299))
                                         : QStringLiteral("%1/%2").arg(played).arg(total);
    applyText(QStringLiteral("%1 %2").arg(ydpreview::channelName(m_channel), progress));
}

void previewTalkWidget::showOver(QWidget *wall)
{
    if (!wall)
        return;
    if (!m_bar)
        rebuild();
    m_bar->setParent(wall, Qt::Window | Qt::FramelessWindowHint);
    // The bar keeps its place over the wall when the wall is resized.
    wall->installEventFilter(this);
    m_bar->setAttribute(Qt::WA_TranslucentBackground);
    followWindow(wall->window());
    place();
    m_bar->show();
}

void previewTalkWidget::place()
{
    if (!m_bar)
        return;
    QWidget *parent = m_bar->parentWidget();
    if (!parent)
        return;
    const int w = parent->width() / 4;
    m_bar->resize(w, 38);
    m_bar->move(parent->mapToGlobal(QPoint(0, 0)) + QPoint((parent->width() - w) / 2, 2));
}

void previewTalkWidget::UpdatePos()
{
    if (!m_bar || !m_bar->parentWidget() || !m_bar->isVisible())
        return;
    if (sender() && sender() != m_bar->parentWidget()->window())
        return;
    place();
}

void previewTalkWidget::followWindow(QWidget *window)
{
    disconnect(m_moveConnection);
    m_moveConnection = {};
    // Program windows announce their moves with windowBaseMove(); other
    // windows are not followed.
    if (window && window->metaObject()->indexOfSignal("windowBaseMove()") >= 0)
        m_moveConnection = connect(window, SIGNAL(windowBaseMove()), this, SLOT(UpdatePos()));
}

bool previewTalkWidget::isBarVisible() const { return m_bar && m_bar->isVisible(); }

QWidget *previewTalkWidget::barParent() const { return m_bar ? m_bar->parentWidget() : nullptr; }

void previewTalkWidget::hideBar()
{
    if (!isBarVisible())
        return;
    disconnect(m_moveConnection);
    m_moveConnection = {};
    m_bar->hide();
    m_device = nullptr;
    m_channel = nullptr;
    m_bar->setParent(nullptr);
    rebuild();
}

void previewTalkWidget::closeTalk() { emit closetalkSig(); }

bool previewTalkWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && isBarVisible() && watched == m_bar->parentWidget())
        place();
    return QObject::eventFilter(watched, event);
}
