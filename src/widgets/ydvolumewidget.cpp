/*
 * Builds two pop-ups that turn clicks and slider moves into signals and leave the actual switching
 * to whoever receives them. In YdVolumeWidget, user input runs through openOrCloseSound and
 * valueChangedResp, which update the display and then emit, while setVolumeState and setSoundOn
 * bring in a state from outside without emitting a request. YdSwitchScale maps each of its four
 * buttons to the index it emits. Both end their construction as translucent pop-up windows.
 */
#include "ydvolumewidget.h"

#include "widgets_env.h"
#include "ydclientsvgpushbtn.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct TypePictures {
    const char *on;
    const char *off;
};

// Indexed by YdVolumeWidget::Type, so the order must follow the enum: Light is 1 and picks the
// second pair.
constexpr TypePictures kTypePictures[] = {
    {"preview/soundOn", "preview/soundOff"},
    {"preview/Light_on", "preview/Light_off"},
    {"preview/Buzzer_on", "preview/Buzzer_off"},
};

// Qt::Popup makes the widget a window of its own even with a parent, and a click outside closes
// it; for the volume pop-up that ends in closeEvent.
void makeTranslucentPopup(QWidget *w)
{
    w->setWindowFlags(Qt::Popup);
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setWindowOpacity(0.7);
}

} // namespace

YdVolumeWidget::YdVolumeWidget(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdVolumeWidget"));
    resize(43, 180);
    setMinimumHeight(180);
    setWindowTitle(QStringLiteral("Form"));

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    m_labValue = new QLabel(this);
    m_labValue->setObjectName(QStringLiteral("m_LabValue"));
    m_labValue->setMinimumWidth(25);
    m_labValue->setAlignment(Qt::AlignHCenter);
    m_labValue->setText(QString::number(m_value));
    layout->addWidget(m_labValue);

    m_sldVolume = new QSlider(Qt::Vertical, this);
    m_sldVolume->setObjectName(QStringLiteral("m_sldVolume"));
    m_sldVolume->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_sldVolume->setLayoutDirection(Qt::RightToLeft);
    m_sldVolume->setRange(0, 100);
    // Set before the signals are connected below, so building the pop-up sends no volume request.
    m_sldVolume->setValue(25);
    // A click in the groove moves the value by 1 instead of the default 10.
    m_sldVolume->setPageStep(1);
    layout->addWidget(m_sldVolume);

    m_btnSound = new YdClientSvgPushBtn(this);
    m_btnSound->setObjectName(QStringLiteral("m_btnSound"));
    m_btnSound->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_btnSound->setMinimumSize(24, 24);
    m_btnSound->setMaximumSize(32, 32);
    m_btnSound->setIconSize(QSize(24, 20));
    m_btnSound->setStyleSheet(QStringLiteral("border-style: flat;"));
    m_btnSound->setStyleSheet(QStringLiteral("background-color: transparent; border:0px;"));
    layout->addWidget(m_btnSound);
    showIcon(m_offIcon);

    makeTranslucentPopup(this);

    connect(m_btnSound, &QPushButton::clicked, this, &YdVolumeWidget::openOrCloseSound);
    connect(m_sldVolume, &QSlider::valueChanged, this, &YdVolumeWidget::valueChangedResp);
}

// The name is kept beside the icon because a QIcon cannot tell which picture it was made from.
void YdVolumeWidget::showIcon(const QString &name)
{
    m_shownIcon = name;
    m_btnSound->setIcon(QIcon(wImage(name)));
}

void YdVolumeWidget::setWidgetType(int type)
{
    // The range check guards the table access; an unknown type leaves pictures and state as they
    // were.
    if (type < Sound || type > Buzzer)
        return;
    m_onIcon = QLatin1String(kTypePictures[type].on);
    m_offIcon = QLatin1String(kTypePictures[type].off);
    // A change of type starts in the off state, and no signal tells of it.
    m_on = false;
    showIcon(m_offIcon);
}

void YdVolumeWidget::setSoundOn(bool on)
{
    m_on = on;
    showIcon(on ? m_onIcon : m_offIcon);
}

void YdVolumeWidget::setVolumeState(bool on, int value, int min, int max)
{
    setSoundOn(on);
    {
        // Blocked, or a state reported from outside would come back as a setVolumeReq.
        // valueChangedResp does not run either, which is why the label is set by hand below.
        const QSignalBlocker block(m_sldVolume);
        // The range goes first because setValue clamps to the range in force: with 0 to 100 still
        // set, a value of 150 for a new range up to 255 would stop at 100.
        m_sldVolume->setRange(min, max);
        m_sldVolume->setValue(value);
    }
    m_labValue->setText(QString::number(value));
}

void YdVolumeWidget::openOrCloseSound()
{
    // m_on still holds the old state here, so the picture chosen is that of the opposite one.
    showIcon(m_on ? m_offIcon : m_onIcon);
    m_on = !m_on;
    // Emitted last, so a receiver that calls setSoundOn, for instance to take the switch back, has
    // the final word.
    emit SoundControlReq(m_on);
}

void YdVolumeWidget::valueChangedResp(int v)
{
    m_labValue->setText(QString::number(v));
    // Stored before the signal, so that value() is already current for the receivers.
    m_value = v;
    emit setVolumeReq(v);
}

void YdVolumeWidget::closeEvent(QCloseEvent *e)
{
    // The page keeps one pop-up for its whole life: a close only hides it.
    emit volumepageclose();
    // An ignored close leaves the widget visible, so it has to be hidden explicitly.
    e->ignore();
    hide();
}

YdSwitchScale::YdSwitchScale(QWidget *parent)
    : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdSwitchScale"));
    resize(193, 45);
    setWindowTitle(QStringLiteral("Form"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));

    struct Choice {
        const char *name;
        const char *icon;
        int tip;
        void (YdSwitchScale::*slot)();
    };
    // The position in this table is the index for button() and must match the number the slot
    // emits: entry 2 calls onScale43Clicked, which emits switchScale(2). hideAspectButtons relies
    // on the same order.
    static const Choice choices[4] = {
        {"m_pBtnStretch", "view/Stretch", 2717, &YdSwitchScale::onStretchClicked},
        {"m_pBtnOriginal", "view/Original", 2718, &YdSwitchScale::onOriginalClicked},
        {"m_pBtnScale43", "view/Scale43", 2719, &YdSwitchScale::onScale43Clicked},
        {"m_pBtnScale169", "view/Scale169", 2720, &YdSwitchScale::onScale169Clicked},
    };
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(choices[i].name));
        b->setIcon(QIcon(wImage(QLatin1String(choices[i].icon))));
        b->setToolTip(wText(choices[i].tip));
        layout->addWidget(b);
        connect(b, &QToolButton::clicked, this, choices[i].slot);
        m_buttons[i] = b;
    }
    // The style sheet addresses every tool button of the pop-ups alike.
    for (QToolButton *b : m_buttons) {
        // This replaces the names given above, so a single button is reached through button(), not
        // by its object name.
        b->setObjectName(QStringLiteral("toolbutton"));
        b->setIconSize(QSize(36, 36));
    }
    makeTranslucentPopup(this);
}

// The buttons are hidden, not removed, so the other two keep their indices and signals.
void YdSwitchScale::hideAspectButtons()
{
    m_buttons[2]->hide();
    m_buttons[3]->hide();
}
