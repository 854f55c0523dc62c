/*
 * Builds a pop-up row of nine checkable speed buttons and keeps one of them as the current one.
 * The table kButtons ties a speed code to its button name, picture, operation text and overlay,
 * with the array index one below the code. A click first emits the code and then moves the current
 * button, while setSpeed() lets the owner move it from outside.
 */
#include "widget_playback_playcontrol.h"

#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
struct SpeedButton {
    const char *objectName;
    const char *picture;
    const char *operation;
    const char *overlay;
};
// In the order of the codes 1..9.
const SpeedButton kButtons[9] = {
    {"m_pBtnSlower_16", "playback/slower_16", "16 times slower", ">>1/16"},
    {"m_pBtnSlower_8", "playback/slower_8", "8 times slower", ">>1/8"},
    {"m_pBtnSlower_4", "playback/slower_4", "4 times slower", ">>1/4"},
    {"m_pBtnSlower_2", "playback/slower_2", "2 times slower", ">>1/2"},
    {"m_pBtnNormal", "playback/faster_nor", "normal", ""},
    {"m_pBtnFaster_2", "playback/faster_2", "2 times faster", ">>2x"},
    {"m_pBtnFaster_4", "playback/faster_4", "4 times faster", ">>4x"},
    {"m_pBtnFaster_8", "playback/faster_8", "8 times faster", ">>8x"},
    {"m_pBtnFaster_16", "playback/faster_16", "16 times faster", ">>16x"},
};

// Guards the code - 1 index into the nine-element arrays; 0 or 10 would read outside them.
bool validCode(int code)
{
    return code >= 1 && code <= 9;
}
} // namespace

QString Widget_Playback_PlayControl::speedOperation(int code)
{
    // Code 4 reads kButtons[3] and gives "2 times slower"; code 0 or 10 gives a null QString.
    return validCode(code) ? QString::fromLatin1(kButtons[code - 1].operation) : QString();
}

QString Widget_Playback_PlayControl::speedOverlay(int code)
{
    return validCode(code) ? QString::fromLatin1(kButtons[code - 1].overlay) : QString();
}

Widget_Playback_PlayControl::Widget_Playback_PlayControl(QWidget *parent)
    : QFrame(parent), m_group(new QButtonGroup(this))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Widget_Playback_PlayControl"));
    resize(286, 38);
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(2);
    vertical->setContentsMargins(3, 3, 3, 3);
    auto *horizontal = new QHBoxLayout;
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    horizontal->setSpacing(1);
    for (int i = 0; i < 9; ++i) {
        auto *b = new YdClientSvgPushBtn(this);
        b->setObjectName(QLatin1String(kButtons[i].objectName));
        b->setMinimumSize(30, 30);
        b->setIconSize(QSize(30, 30));
        b->setCheckable(true);
        horizontal->addWidget(b);
        m_buttons[i] = b;
    }
    vertical->addLayout(horizontal);
    setWindowTitle(QStringLiteral("Frame"));
    setWindowFlags(Qt::Popup);
    for (int i = 0; i < 9; ++i)
        m_buttons[i]->setImage(imagePath(QLatin1String(kButtons[i].picture)), QString(), 4, 2);
    m_group->setExclusive(true);
    for (YdClientSvgPushBtn *b : m_buttons)
        m_group->addButton(b);
    YdClientSvgPushBtn *normal = m_buttons[kNormalSpeed - 1];
    normal->setBtnChecked(true);
    m_current = normal;
    // The report goes out before the checked button changes.
    for (YdClientSvgPushBtn *b : m_buttons) {
        // Qt runs the slots of one signal in the order of their connection, so a directly
        // connected receiver of updatePlaySpeed still gets the previous code from currentSpeed().
        connect(b, &QPushButton::clicked, this, &Widget_Playback_PlayControl::onBtnClicked);
        connect(b, &QPushButton::clicked, this, [this, b] { setCurrentButton(b); });
    }
}

YdClientSvgPushBtn *Widget_Playback_PlayControl::button(int code) const
{
    return validCode(code) ? m_buttons[code - 1] : nullptr;
}

int Widget_Playback_PlayControl::currentSpeed() const
{
    for (int i = 0; i < 9; ++i)
        if (m_buttons[i] == m_current)
            return i + 1;
    // Reached only when m_current is none of the nine buttons, for example after
    // setCurrentButton(nullptr).
    return kNormalSpeed;
}

void Widget_Playback_PlayControl::onBtnClicked()
{
    // When the slot is not run by one of the buttons, sender() matches none of them and the normal
    // code 5 goes out.
    int code = kNormalSpeed;
    for (int i = 0; i < 9; ++i)
        if (sender() == m_buttons[i])
            code = i + 1;
    emit updatePlaySpeed(code);
}

void Widget_Playback_PlayControl::setCurrentButton(YdClientSvgPushBtn *button)
{
    // A second click on the current button ends here; going on would uncheck the very button that
    // has to stay checked.
    if (button == m_current)
        return;
    if (m_current) {
        // The earlier blocking state is put back instead of being cleared, so a block set by a
        // caller survives. The new button is not checked here: a click has already done that, and
        // setSpeed() does it before calling.
        const bool blocked = m_current->blockSignals(true);
        m_current->setBtnChecked(false);
        m_current->blockSignals(blocked);
    }
    m_current = button;
}

void Widget_Playback_PlayControl::setSpeed(int code)
{
    for (YdClientSvgPushBtn *b : m_buttons)
        b->refreshState();
    // A code outside 1..9 falls back to normal: 12 becomes 5, which is m_buttons[4].
    YdClientSvgPushBtn *b = m_buttons[(validCode(code) ? code : kNormalSpeed) - 1];
    b->setBtnChecked(true);
    setCurrentButton(b);
}

void Widget_Playback_PlayControl::closeEvent(QCloseEvent *e)
{
    // Closing only hides the panel; the page shows it again as it was.
    e->ignore();
    hide();
}
