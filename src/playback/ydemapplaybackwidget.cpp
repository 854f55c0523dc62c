#include "ydemapplaybackwidget.h"

#include "date_text.h"
#include "language_text.h"
#include "outside_text.h"
#include "playbackfacehooks.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

constexpr int kEmapTickMs = 1000;
constexpr int kEmapNoFileDelayMs = 1000;
constexpr int kEmapBorder = 4;
constexpr int kEmapTipHide = 42;
constexpr int kEmapTimeWidth = 60;
const QString kEmapNoTime = QStringLiteral("00:00:00");
const QString kEmapPlayImage = QStringLiteral("playback/Controlbar_play");
const QString kEmapPauseImage = QStringLiteral("playback/Controlbar_pause");

} // namespace

YdEmapPlaybackWidget::YdEmapPlaybackWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("YdEmapPlaybackWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(300, 225);
    auto *v = new QVBoxLayout(this);
    v->setSpacing(0);
    v->setContentsMargins(0, 0, 0, 0);

    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->setContentsMargins(8, 8, 8, 8);
    m_LabChName = new QLabel(this);
    m_LabChName->setObjectName(QStringLiteral("m_LabChName"));
    m_LabChName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_BtnHide = new QPushButton(this);
    m_BtnHide->setObjectName(QStringLiteral("m_BtnHide"));
    m_BtnHide->setFixedSize(16, 16);
    m_BtnHide->setIcon(QIcon(imagePath(QStringLiteral("common/CustomDialog/dialog-closebutton"))));
    m_BtnHide->setIconSize(QSize(16, 16));
    m_BtnHide->setFlat(true);
    m_BtnHide->setToolTip(languageText(kEmapTipHide));
    title->addWidget(m_LabChName);
    title->addWidget(m_BtnHide);
    v->addLayout(title);

    // The pane is the face pages'; without it installed the window keeps
    // its place empty and has nothing to play.
    const auto &makePane = PlaybackFaceHooks::get().eventPane;
    m_Video = makePane ? makePane(this) : nullptr;
    QWidget *picture = m_Video ? static_cast<QWidget *>(m_Video) : new QWidget(this);
    picture->setObjectName(QStringLiteral("m_Video"));
    picture->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    v->addWidget(picture, 1);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->setContentsMargins(8, 8, 8, 8);
    m_BtnPlay = new YdClientSvgPushBtn(this);
    m_BtnPlay->setObjectName(QStringLiteral("m_BtnPlay"));
    m_BtnPlay->setFixedSize(24, 24);
    m_BtnPlay->setIconSize(QSize(24, 24));
    m_LabCurrentTime = new QLabel(kEmapNoTime, this);
    m_LabCurrentTime->setObjectName(QStringLiteral("m_LabCurrentTime"));
    m_LabCurrentTime->setAlignment(Qt::AlignCenter);
    m_LabCurrentTime->setFixedWidth(kEmapTimeWidth);
    m_Slider = new QSlider(Qt::Horizontal, this);
    m_Slider->setObjectName(QStringLiteral("m_Slider"));
    m_Slider->setPageStep(1);
    m_Slider->setTracking(false);
    m_LabTotalTime = new QLabel(kEmapNoTime, this);
    m_LabTotalTime->setObjectName(QStringLiteral("m_LabTotalTime"));
    m_LabTotalTime->setAlignment(Qt::AlignCenter);
    m_LabTotalTime->setFixedWidth(kEmapTimeWidth);
    // The times keep their fixed width: the font shrinks until a whole time fits.
    for (QLabel *l : {m_LabCurrentTime, m_LabTotalTime}) {
        QFont f = l->font();
        if (f.pixelSize() > 0)
            f.setPointSizeF(QFontInfo(f).pointSizeF());
        while (QFontMetrics(f).horizontalAdvance(kEmapNoTime) > kEmapTimeWidth - 4 && f.pointSizeF() > 5)
            f.setPointSizeF(f.pointSizeF() - 0.5);
        l->setFont(f);
    }
    bar->addWidget(m_BtnPlay);
    bar->addWidget(m_LabCurrentTime);
    bar->addWidget(m_Slider);
    bar->addWidget(m_LabTotalTime);
    v->addLayout(bar);

    // A frameless tool window above the map that the window manager leaves alone.
    setWindowFlags(Qt::Tool | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint);
    setMinimumSize(300, 225);
    m_BtnHide->setObjectName(QStringLiteral("m_pBtnClose"));
    setMouseTracking(true);
    picture->setMouseTracking(true);
    // Presses on the picture and the labels reach the window, which moves
    // and resizes by them.
    for (QWidget *w : {picture, static_cast<QWidget *>(m_LabChName), static_cast<QWidget *>(m_LabCurrentTime),
                       static_cast<QWidget *>(m_LabTotalTime)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    if (m_Video)
        m_Video->setControlsVisible(false);
    setPlayImage(kEmapPlayImage);
    m_BtnPlay->setEnabled(false);
    m_Slider->setEnabled(false);
    m_Slider->installEventFilter(this);

    m_timer.setInterval(kEmapTickMs);
    m_timer.setSingleShot(false);

    connect(m_BtnPlay, &QPushButton::clicked, this, &YdEmapPlaybackWidget::onPlayPauseClicked);
    connect(m_BtnHide, &QPushButton::clicked, this, &YdEmapPlaybackWidget::HideBtnClicked);
    if (m_Video) {
        connect(m_Video, &YdEventPlaybackPane::UpdateTotalTimeSignal, this, &YdEmapPlaybackWidget::OnUpdateTimeSlot);
        connect(m_Video, &YdEventPlaybackPane::NoVideoFileSignal, this, &YdEmapPlaybackWidget::OnNoVideoFileSlot);
        connect(m_Video, &YdEventPlaybackPane::FilePlayEndSignal, this, &YdEmapPlaybackWidget::OnFilePlayEndSlot);
        connect(m_Video, &YdEventPlaybackPane::OnStopPlaySignal, this, &YdEmapPlaybackWidget::OnStopPlaySlot);
    }
    connect(&m_timer, &QTimer::timeout, this, &YdEmapPlaybackWidget::OnTimerTimeout);
    connect(m_Slider, &QSlider::sliderPressed, this, &YdEmapPlaybackWidget::OnVideoSliderPressed);
}

YdEmapPlaybackWidget::~YdEmapPlaybackWidget()
{
    // The pane goes with its children; nothing of it may call back into a half-gone window.
    if (m_Video)
        disconnect(m_Video, nullptr, this, nullptr);
}

void YdEmapPlaybackWidget::setPlayImage(const QString &name)
{
    m_playImage = name;
    m_BtnPlay->setImage(imagePath(name), QString(), 4, 2);
    m_BtnPlay->setToolTip(languageText(name == kEmapPlayImage ? 190 : 175));
}

void YdEmapPlaybackWidget::setPlaybackChannel(ydChannelData *channel, const QDateTime &begin, const QDateTime &end)
{
    if (m_Video && m_Video->isPlaying())
        m_Video->OnStopBtnClick();
    m_channel = channel;
    if (m_Video)
        m_Video->setPlaybackInfo(channel, begin, end, QImage());
    m_BtnPlay->setEnabled(channel != nullptr && m_Video);
    setPlainLabelText(m_LabChName, channel ? channel->name() : QString());
}

void YdEmapPlaybackWidget::onPlayPauseClicked()
{
    if (!m_channel || !m_Video)
        return;
    if (!m_Video->isPlaying() || m_Video->isPaused()) {
        play();
    } else {
        m_Video->OnPauseBtnClick();
        setPlayImage(kEmapPlayImage);
    }
}

void YdEmapPlaybackWidget::play()
{
    if (!m_channel || !m_Video)
        return;
    if (!m_Video->isPlaying() || m_Video->isPaused())
        m_Video->OnPlayBtnClick();
    m_Slider->setEnabled(true);
    setPlayImage(kEmapPauseImage);
}

void YdEmapPlaybackWidget::UpdateBtnState()
{
    const bool playing = m_Video && m_Video->isPlaying();
    setPlayImage(!playing || m_Video->isPaused() ? kEmapPlayImage : kEmapPauseImage);
    m_BtnPlay->setEnabled(!m_channel.isNull() && m_Video);
    m_Slider->setEnabled(playing);
}

void YdEmapPlaybackWidget::OnUpdateTimeSlot()
{
    if (!m_Video)
        return;
    const auto range = m_Video->playRange();
    m_LabTotalTime->setText(formatDateTime(range.second, QStringLiteral("hh:mm:ss")));
    m_rangeBegin = range.first.toSecsSinceEpoch();
    m_rangeEnd = range.second.toSecsSinceEpoch();
    m_Slider->setRange(0, int(m_rangeEnd - m_rangeBegin));
    m_timer.start();
}

void YdEmapPlaybackWidget::OnTimerTimeout()
{
    if (!m_Video || !m_Video->isPlaying())
        return;
    const QDateTime played = m_Video->playedTime();
    QString text = kEmapNoTime;
    qint64 position = 0;
    if (played.isValid()) {
        text = formatDateTime(played, QStringLiteral("hh:mm:ss"));
        position = played.toSecsSinceEpoch() - m_rangeBegin;
    }
    m_Slider->setValue(int(qBound<qint64>(INT_MIN, position, INT_MAX)));
    m_LabCurrentTime->setText(text);
    if (position > m_Slider->maximum()) {
        m_Video->OnStopBtnClick();
        emit FilePlayEndSig(false);
    }
}

void YdEmapPlaybackWidget::OnNoVideoFileSlot()
{
    m_timer.stop();
    UpdateBtnState();
    m_BtnPlay->setEnabled(false);
    m_Slider->setEnabled(false);
    QTimer::singleShot(kEmapNoFileDelayMs, this, &YdEmapPlaybackWidget::OnFilePlayEndSlot);
}

void YdEmapPlaybackWidget::OnFilePlayEndSlot() { emit FilePlayEndSig(false); }

void YdEmapPlaybackWidget::OnStopPlaySlot()
{
    m_timer.stop();
    UpdateBtnState();
    m_LabCurrentTime->setText(kEmapNoTime);
    m_LabTotalTime->setText(kEmapNoTime);
    m_Slider->setValue(0);
}

void YdEmapPlaybackWidget::OnVideoSliderPressed() { m_timer.stop(); }

bool YdEmapPlaybackWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_Slider)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Wheel)
        return true;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        const int width = m_Slider->width();
        const int x = qBound(0, me->pos().x(), width);
        const int value = width > 0 ? int(qint64(x) * m_Slider->maximum() / width) : 0;
        const bool playing = m_Video && m_Video->isPlaying();
        if (value != m_Slider->value()) {
            m_Slider->setValue(value);
            if (playing)
                m_Video->seekTo(deviceClockFromSeconds(m_rangeBegin + value));
        }
        // The press stopped the tick, which alone tells the end of the range:
        // every release of a playing pane starts it again, moved or not.
        if (playing)
            m_timer.start();
    }
    return QWidget::eventFilter(watched, event);
}

void YdEmapPlaybackWidget::hideEvent(QHideEvent *event)
{
    if (m_Video && m_Video->isPlaying())
        m_Video->OnStopBtnClick();
    QWidget::hideEvent(event);
}

// ---- moving and resizing ---------------------------------------------------------------

int YdEmapPlaybackWidget::borderZone(const QPoint &pos, const QSize &size)
{
    const int x = pos.x(), y = pos.y(), w = size.width(), h = size.height();
    const bool top = y <= kEmapBorder - 1, bottom = y > h - kEmapBorder;
    if (x <= kEmapBorder - 1)
        return top ? 2 : bottom ? 8 : 1;
    if (x > w - kEmapBorder)
        return top ? 4 : bottom ? 6 : 5;
    return top ? 3 : bottom ? 7 : 0;
}

QRect YdEmapPlaybackWidget::resizedGeometry(const QRect &start, int zone, const QPoint &delta, const QSize &minimum)
{
    int left = start.left(), right = start.right(), top = start.top(), bottom = start.bottom();
    if (zone == 2 || zone == 3 || zone == 4)
        top = qMin(top + delta.y(), bottom - minimum.height() + 1);
    if (zone == 6 || zone == 7 || zone == 8)
        bottom = qMax(bottom + delta.y(), top + minimum.height() - 1);
    if (zone == 1 || zone == 2 || zone == 8)
        left = qMin(left + delta.x(), right - minimum.width() + 1);
    if (zone == 4 || zone == 5 || zone == 6)
        right = qMax(right + delta.x(), left + minimum.width() - 1);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void YdEmapPlaybackWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (cursor().shape() == Qt::ArrowCursor)
        m_moving = true;
    else
        m_resizing = true;
    m_pressGlobal = event->globalPos();
    m_pressGeometry = geometry();
}

void YdEmapPlaybackWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_moving) {
        move(m_pressGeometry.topLeft() + (event->globalPos() - m_pressGlobal));
        return;
    }
    if (m_resizing) {
        setGeometry(resizedGeometry(m_pressGeometry, m_zone, event->globalPos() - m_pressGlobal, minimumSize()));
        return;
    }
    m_zone = borderZone(event->pos(), size());
    switch (m_zone) {
    case 1:
    case 5:
        setCursor(Qt::SizeHorCursor);
        break;
    case 2:
    case 6:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case 4:
    case 8:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case 3:
    case 7:
        setCursor(Qt::SizeVerCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

void YdEmapPlaybackWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_moving = false;
        m_resizing = false;
    }
    QWidget::mouseReleaseEvent(event);
}
