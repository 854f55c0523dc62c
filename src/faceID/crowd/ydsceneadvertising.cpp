#include "ydsceneadvertising.h"

#include "bounded_picture.h"
#include "language_text.h"
#include "model_settings.h"
#include "skin_paths.h"

#include <QBuffer>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

// The loading picture is compiled into this library too: the signage may be
// the first screen to show it, before any live cell has registered its own.
static void registerSignagePictures()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(faceidcrowd);
        return true;
    }();
    (void)done;
}

namespace {

const char kCountStyle[] = "font-size: 25px;";
const char kGreyTitle[] = "color:rgba(0,0,0,60);";

QLabel *centred(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumSize(0, 0);
    return l;
}

QFont pointFont(int points)
{
    QFont f;
    f.setPointSize(points);
    return f;
}

QColor backgroundColour()
{
    const Model_Settings *s = Model_Settings::instance();
    if (!s)
        return QColor(214, 226, 236);
    if (s->greyScheme)
        return QColor(119, 119, 119);
    if (s->darkScheme)
        return QColor(83, 83, 83);
    if (s->paleGreyScheme)
        return QColor(234, 234, 234);
    if (s->mintScheme)
        return QColor(211, 229, 218);
    if (s->lavenderScheme)
        return QColor(221, 208, 231);
    if (s->sandScheme)
        return QColor(242, 225, 207);
    return QColor(214, 226, 236);
}

} // namespace

ydSceneAdvertising::ydSceneAdvertising(QWidget *parent) : QWidget(parent), m_slideTimer(this)
{
    registerSignagePictures();
    Form &f = m_form;
    setObjectName(QStringLiteral("ydSceneAdvertising"));
    resize(860, 555);
    f.gridLayout = new QGridLayout(this);
    f.gridLayout->setSpacing(0);
    f.gridLayout->setContentsMargins(0, 0, 0, 0);
    f.horizontalLayout = new QHBoxLayout;
    f.m_pWidImage = new QWidget(this);
    f.m_pWidImage->setObjectName(QStringLiteral("m_pWidImage"));
    f.m_pLabCh_2 = new QLabel(f.m_pWidImage);
    f.m_pLabCh_2->setObjectName(QStringLiteral("m_pLabCh_2"));
    f.m_pLabCh_2->setGeometry(10, 0, 151, 31);
    f.m_pLabCh_2->setStyleSheet(QStringLiteral("font-size: 25px;"));
    f.m_pLabCh_2->hide();
    f.horizontalLayout->addWidget(f.m_pWidImage, 1);

    f.widget_2 = new QWidget(this);
    f.widget_2->setObjectName(QStringLiteral("widget_2"));
    f.widget_2->setMinimumSize(0, 0);
    auto *outer = new QHBoxLayout(f.widget_2);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    auto *inner = new QVBoxLayout;
    inner->setSpacing(10);
    auto *iconRow = new QHBoxLayout;
    iconRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.label_2 = centred(f.widget_2, "label_2");
    f.label_2->setFixedSize(88, 88);
    f.label_2->setScaledContents(true);
    iconRow->addWidget(f.label_2);
    iconRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    inner->addLayout(iconRow);
    f.m_pLabPlease_2 = centred(f.widget_2, "m_pLabPlease_2");
    f.m_pLabPlease_2->setFont(pointFont(20));
    f.m_pLabPlease_2->setStyleSheet(QStringLiteral("font-size: 30px;"));
    inner->addWidget(f.m_pLabPlease_2);
    const struct {
        QLabel **value;
        const char *valueName;
        QLabel **title;
        const char *titleName;
        int text;
    } rows[] = {{&f.m_pIntAvailable_2, "m_pIntAvailable_2", &f.m_pLabAvailable_2, "m_pLabAvailable_2", 1514},
                {&f.m_pIntStay_2, "m_pIntStay_2", &f.m_pLabStay_2, "m_pLabStay_2", 1511},
                {&f.m_pIntEnter_2, "m_pIntEnter_2", &f.m_pLabEnter_2, "m_pLabEnter_2", 1510},
                {&f.m_pIntExit_2, "m_pIntExit_2", &f.m_pLabExit_2, "m_pLabExit_2", 938}};
    for (const auto &r : rows) {
        *r.value = centred(f.widget_2, r.valueName);
        (*r.value)->setFont(pointFont(18));
        (*r.value)->setStyleSheet(QLatin1String(kCountStyle));
        (*r.value)->setText(QStringLiteral("0"));
        *r.title = centred(f.widget_2, r.titleName);
        (*r.title)->setText(languageText(r.text));
        (*r.title)->setStyleSheet(QLatin1String(kGreyTitle));
        inner->addWidget(*r.value);
        inner->addWidget(*r.title);
    }
    column->addLayout(inner);
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    outer->addLayout(column);
    f.horizontalLayout->addWidget(f.widget_2);
    f.gridLayout->addLayout(f.horizontalLayout, 0, 0);

    applyState(State::GreenPerson);

    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, backgroundColour());
    setPalette(p);

    connect(&m_slideTimer, &QTimer::timeout, this, &ydSceneAdvertising::setNextImage);
    installEventFilter(this);
}

ydSceneAdvertising::~ydSceneAdvertising() = default;

void ydSceneAdvertising::applyState(State state)
{
    m_state = state;
    const bool red = state == State::RedPerson || state == State::RedVehicle;
    const bool vehicle = state == State::GreenVehicle || state == State::RedVehicle;
    const QString colour = red ? QStringLiteral("red") : QStringLiteral("green");
    // Text colours readable on the dark screen (4.5:1 at least).
    const QString text = red ? QStringLiteral("#ff5c5c") : QStringLiteral("#2eb872");
    m_form.m_pLabAvailable_2->setStyleSheet(QStringLiteral("color:%1;").arg(text));
    m_form.m_pIntAvailable_2->setStyleSheet(QStringLiteral("font-size: 25px;color:%1;").arg(text));
    const QString icon = QStringLiteral("faceID/%1_%2").arg(vehicle ? QStringLiteral("car") : QStringLiteral("human"),
                                                             colour);
    m_form.label_2->setPixmap(QPixmap(imagePath(icon)));
    m_form.m_pLabPlease_2->setText(languageText(red ? 1516 : 1515));
}

void ydSceneAdvertising::setCounts(const displayNumbar &counts)
{
    m_form.m_pIntAvailable_2->setText(QString::number(counts.AvailableCnt));
    m_form.m_pIntStay_2->setText(QString::number(counts.StayCnt));
    m_form.m_pIntEnter_2->setText(QString::number(counts.EnterCnt));
    m_form.m_pIntExit_2->setText(QString::number(counts.ExitCnt));
    // Nobody counted in yet is green: the all-zero record stands for a
    // recorder or group that has reported nothing, not a full place. A
    // recorder counting vehicles keeps the car on its screen.
    if (counts.EnterCnt == 0) {
        applyState(counts.ObjType == 2 ? State::GreenVehicle : State::GreenPerson);
        return;
    }
    // A kind the screen does not know keeps the state shown, as the counter
    // panel beside it does.
    if (counts.ObjType != 0 && counts.ObjType != 1 && counts.ObjType != 2)
        return;
    // More inside than the place holds (a negative count) is full too.
    const bool room = counts.AvailableCnt > 0;
    if (counts.ObjType == 2)
        applyState(room ? State::GreenVehicle : State::RedVehicle);
    else
        applyState(room ? State::GreenPerson : State::RedPerson);
}

void ydSceneAdvertising::setCountTexts(const QString &enter, const QString &exit, const QString &stay,
                                       const QString &available, const QString &caption)
{
    m_form.m_pIntEnter_2->setText(enter);
    m_form.m_pIntExit_2->setText(exit);
    m_form.m_pIntStay_2->setText(stay);
    m_form.m_pIntAvailable_2->setText(available);
    m_form.m_pLabCh_2->setText(caption);
    m_form.m_pLabCh_2->move(0, 0);
}

void ydSceneAdvertising::setIconPixmap(const QPixmap &icon) { m_form.label_2->setPixmap(icon); }

void ydSceneAdvertising::setImageConfig(bool keepRatio, int seconds)
{
    m_keepRatio = keepRatio;
    m_interval = seconds * 1000;
}

void ydSceneAdvertising::setImageMap(const QMap<QString, QByteArray> &images)
{
    m_imageMap.clear();
    if (!images.isEmpty()) {
        m_imageMap = images;
        m_loading = false;
    } else {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImage(bmpImagePath(QStringLiteral("common/Loading"))).save(&buffer, "BMP");
        m_imageMap.insert(QStringLiteral("Loading"), bytes);
        m_loading = true;
    }
    m_current = m_imageMap.firstKey();
}

void ydSceneAdvertising::setSlideShow(bool on)
{
    if (on && m_interval != 0 && !m_imageMap.isEmpty()) {
        m_current = m_imageMap.firstKey();
        m_curImage = m_imageMap.first();
        m_slideTimer.start(m_interval);
        update();
        return;
    }
    m_slideTimer.stop();
}

void ydSceneAdvertising::setNextImage()
{
    if (m_imageMap.isEmpty() || m_loading)
        return;
    auto it = m_imageMap.constFind(m_current);
    if (m_curImage.isEmpty() || it == m_imageMap.cend() || std::next(it) == m_imageMap.cend())
        it = m_imageMap.cbegin();
    else
        ++it;
    m_current = it.key();
    m_curImage = it.value();
    update();
}

QRect ydSceneAdvertising::pictureRect(const QSize &area, const QSize &picture, bool keepRatio)
{
    const int W = area.width(), H = area.height();
    if (!keepRatio || picture.isEmpty())
        return QRect(0, 0, W, H);
    const int w = picture.width(), h = picture.height();
    const int hFit = int(double(W) / w * h);
    const int wFit = int(double(H) / h * w);
    if (w > h && hFit <= H)
        return QRect(0, (H - hFit) / 2, W, hFit);
    return QRect((W - wFit) / 2, 0, wFit, H);
}

const QImage &ydSceneAdvertising::shownPicture()
{
    // The slide show repaints often between slides: each picture is decoded
    // once, when it is first shown.
    if (!m_shownFrom.isSharedWith(m_curImage) || m_shownLoading != m_loading) {
        m_shownFrom = m_curImage;
        m_shownLoading = m_loading;
        m_shown = boundedpicture::read(m_loading ? m_curImage : QByteArray::fromBase64(m_curImage),
                                       "advertising picture");
    }
    return m_shown;
}

void ydSceneAdvertising::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_curImage.isEmpty())
        return;
    const QImage &picture = shownPicture();
    if (picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(pictureRect(m_form.m_pWidImage->size(), picture.size(), m_keepRatio && !m_loading), picture);
}

bool ydSceneAdvertising::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            emit exitFullScreen();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                emit exitFullScreen();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
