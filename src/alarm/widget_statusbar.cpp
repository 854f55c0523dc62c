/*
 * Draws the alarm bar's buttons and turns clicks into state changes, stored choices and signals;
 * it also holds the settings page for full-screen pop-ups. The constructor reads the starting
 * sound and pop-up state through the hooks, builds the widgets and hands both switches to the
 * distributor. From then on a click handler updates its flag and icon first and emits its signal
 * last, so receivers see the new state. Two independent timers blink the urgent icon and the alarm
 * button. The count of unseen alarms ties the alarm button to the list: it grows only while the
 * docked list is hidden and drops to zero when the list opens or is cleared.
 */
#include "widget_statusbar.h"

#include "alarmcustomerflags.h"
#include "devmsgdistributor.h"
#include "language_text.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "widgets_env.h"
#include "ydpopupdialog.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Time between two changes of the alarm button's look, so a full lit and unlit cycle takes 1000
// ms.
constexpr int kAlarmFlashMs = 500;
// The pop-up modes' names (Close, Open, Full screen), as the menu lists them.
constexpr int kPopupModeTexts[] = {42, 1857, 99};
// "Pop-up: %1" with the mode's name, and what the modes do.
constexpr int kPopupLabelText = 3497, kPopupTipText = 3498;

// Calls a hook if one is installed; otherwise returns the value-initialised result, which is false
// for bool, 0 for int and a null pointer for the distributor. R() is also valid for void, so the
// same template serves the store hooks.
template <typename F, typename... A>
auto barHook(const F &f, A &&...a) -> decltype(f(std::forward<A>(a)...))
{
    using R = decltype(f(std::forward<A>(a)...));
    if (!f)
        return R();
    return f(std::forward<A>(a)...);
}

} // namespace

StatusBarHooks &Widget_StatusBar::defaultHooks()
{
    // One set of hooks for the whole process, handed out by reference so the program can fill it
    // in. Each bar copies the hooks it is given, so a change made here reaches only the bars
    // constructed afterwards.
    static StatusBarHooks h;
    return h;
}

Widget_StatusBar::Widget_StatusBar(bool autoHide, bool listHidden, QWidget *parent, const StatusBarHooks &hooks)
    : QFrame(parent)
    , m_hooks(hooks)
    , m_autoHide(autoHide)
    , m_listHidden(listHidden)
{
    setObjectName(QStringLiteral("widget_statusbar"));
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    // This hook does not go through barHook because an unset one must fall back to the customer
    // flag, not to false.
    if (m_hooks.topBorder ? m_hooks.topBorder() : alarmCustomerFlags().statusBarBorderFlag)
        setStyleSheet(QStringLiteral("Widget_StatusBar{border-top:2px solid #344C61;}"));

    m_alarmButton = new QPushButton(languageText(1), this);
    m_alarmButton->setObjectName(QStringLiteral("tablebtn"));
    m_eventButton = new QPushButton(languageText(79), this);
    m_eventButton->setObjectName(QStringLiteral("Event"));
    m_eventButton->hide();
    for (QPushButton *b : {m_alarmButton, m_eventButton}) {
        b->setFixedHeight(25);
        b->setMinimumWidth(75);
    }
    m_clearButton = toolButton(QStringLiteral("AlarmDeleteAll"), 38);
    // Read before the button is created, since its first icon depends on the value.
    m_soundOn = barHook(m_hooks.soundSetting);
    m_soundButton = toolButton(m_soundOn ? QStringLiteral("AlarmSoundOn") : QStringLiteral("AlarmSoundOff"), 9);

    const bool loginMode = barHook(m_hooks.deviceLoginMode);
    int mode = barHook(m_hooks.popupModeSetting);
    // Login mode keeps pop-ups off whatever mode is stored: with mode 1 stored, m_popupOn is true
    // in normal use and false in login mode.
    m_popupOn = !loginMode && mode != 0;
    m_popupButton = new QToolButton(this);
    m_popupButton->setObjectName(QStringLiteral("toolbutton"));
    m_popupButton->setIconSize(QSize(20, 20));
    // An arrow alone said neither what it switches nor how it stands: the
    // linkages' pop-ups open only while it is on, so it names its mode.
    m_popupButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIcon(m_popupButton, m_popupOn ? QStringLiteral("AlarmPopupOn") : QStringLiteral("AlarmPopupOff"));
    if (!loginMode)
        m_popupButton->setToolTip(languageText(kPopupTipText));
    m_popupButton->hide();

    m_urgentButton = toolButton(QStringLiteral("AlarmGraphicsOff"), 60);
    if (barHook(m_hooks.urgentHidden))
        m_urgentButton->hide();
    m_autoHideButton = toolButton(m_autoHide ? QStringLiteral("AutoHide") : QStringLiteral("AutoHideDisable"), 76);
    m_maxButton = toolButton(QStringLiteral("AlarmMaxium"), 135);
    m_restoreButton = new YdClientSvgPushBtn(this);
    // This button takes its image from the header folder of the skin and bypasses setIcon, so it
    // has no "iconName" property and iconOf returns an empty string for it.
    m_restoreButton->setImage(imagePath(QStringLiteral("home/Header/restore")), QString(), 4, 0);
    m_restoreButton->setToolTip(languageText(218));
    m_restoreButton->hide();
    m_hideButton = toolButton(m_listHidden ? QStringLiteral("AlarmOpen") : QStringLiteral("AlarmClose"), 243);

    m_popupMenu = new ydPopMenuWidget(this);
    for (int text : kPopupModeTexts) {
        QAction *a = m_popupMenu->addAction(languageText(text));
        a->setCheckable(true);
        m_modeActions.append(a);
        // The triggered signal comes from activating an entry, not from setChecked, so ticking the
        // starting entry below does not run SwitchPopMode or store anything.
        connect(a, &QAction::triggered, this, &Widget_StatusBar::SwitchPopMode);
    }
    // A stored number outside 0 to 2 falls back to entry 0. Without the check, value() would give
    // a null action to dereference, and the label call below would index past the end of
    // kPopupModeTexts.
    m_modeActions.value(mode >= 0 && mode <= 2 ? mode : 0)->setChecked(true);
    labelPopupButton(mode >= 0 && mode <= 2 ? mode : 0);

    m_flashTimer.setInterval(1000);
    // Each tick inverts the last state, so the urgent icon is on for one second and off for the
    // next.
    connect(&m_flashTimer, &QTimer::timeout, this, [this] { setUrgentIcon(!m_urgentFlashOn); });
    m_alarmFlashTimer.setInterval(kAlarmFlashMs);
    connect(&m_alarmFlashTimer, &QTimer::timeout, this, [this] { setAlarmLit(!m_alarmLit); });
    // Only the lit look is the bar's own; the skin styles the button otherwise.
    m_alarmButton->setStyleSheet(
        QStringLiteral("QPushButton[alarmLit=\"true\"]{background:#d9342b;color:#ffffff;border:1px solid #ffffff;}"));

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(3);
    layout->setContentsMargins(5, 0, 5, 0);
    // The alarm and event buttons get a nested layout with zero spacing so they touch each other,
    // while the rest of the bar keeps gaps of 3 pixels.
    auto *group = new QHBoxLayout;
    group->setSpacing(0);
    group->addWidget(m_alarmButton);
    group->addWidget(m_eventButton);
    layout->addLayout(group);
    for (QWidget *w : std::initializer_list<QWidget *>{m_clearButton, m_soundButton, m_popupButton, m_urgentButton})
        layout->addWidget(w);
    // The stretch takes up the spare width and pushes the window controls to the right edge.
    layout->addStretch();
    for (QWidget *w : std::initializer_list<QWidget *>{m_autoHideButton, m_maxButton, m_restoreButton, m_hideButton})
        layout->addWidget(w);

    connect(m_alarmButton, &QPushButton::clicked, this, &Widget_StatusBar::btnAlarmClicked);
    connect(m_eventButton, &QPushButton::clicked, this, &Widget_StatusBar::btnEventClicked);
    connect(m_clearButton, &QToolButton::clicked, this, &Widget_StatusBar::btnClearClicked);
    connect(m_autoHideButton, &QToolButton::clicked, this, &Widget_StatusBar::btnAutoHideClicked);
    connect(m_maxButton, &QToolButton::clicked, this, &Widget_StatusBar::btnMaxClicked);
    connect(m_hideButton, &QToolButton::clicked, this, &Widget_StatusBar::btnHideClicked);
    connect(m_soundButton, &QToolButton::clicked, this, &Widget_StatusBar::btnAlarmSoundClicked);
    connect(m_restoreButton, &QPushButton::clicked, this, &Widget_StatusBar::RestoreClicked);
    connect(m_popupButton, &QToolButton::clicked, this, &Widget_StatusBar::PopMenu);
    connect(m_urgentButton, &QToolButton::clicked, this, [this] {
        // The timer stops before the signal goes out, so no tick can relight the icon while a
        // receiver is busy, for instance with a dialog that runs its own event loop. The icon goes
        // dark once directly connected receivers have returned.
        m_flashTimer.stop();
        emit OpenUrgentAlarm();
        setUrgentIcon(false);
    });

    // Gives the distributor the starting switches, so it agrees with the icons before the first
    // click. With no distributor this step is skipped.
    if (DevMsgDistributor *d = barHook(m_hooks.distributor)) {
        d->setSoundEnabled(m_soundOn);
        d->setPopupEnabled(m_popupOn);
    }
}

// Builds a button of the common look, parented to the bar and therefore deleted with it. The
// caller still has to add it to the layout and connect it.
QToolButton *Widget_StatusBar::toolButton(const QString &icon, int tipText)
{
    auto *b = new QToolButton(this);
    b->setObjectName(QStringLiteral("toolbutton"));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(languageText(tipText)); // texts: 9 38 60 76 135 243
    setIcon(b, icon);
    return b;
}

void Widget_StatusBar::setIcon(QAbstractButton *button, const QString &name)
{
    // A QIcon does not give back the name it was loaded from, so the name is kept as a property,
    // which iconOf reads.
    button->setProperty("iconName", name);
    button->setIcon(QIcon(imagePath(QStringLiteral("Alarm/") + name)));
}

void Widget_StatusBar::setUrgentIcon(bool lit)
{
    // The flag must follow the icon, because the flash timer works out its next state from it.
    m_urgentFlashOn = lit;
    setIcon(m_urgentButton, lit ? QStringLiteral("AlarmGraphicsOn") : QStringLiteral("AlarmGraphicsOff"));
}

void Widget_StatusBar::smartSearchToast()
{
    barHook(m_hooks.toast, languageText(1261));
}

void Widget_StatusBar::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
}

// Swaps the three docked controls for the restore button, or back. It does not touch m_maximized;
// the caller sets that through setMaximized, and the click handlers depend on it.
void Widget_StatusBar::setMaxButtonsVisible(bool visible)
{
    m_autoHideButton->setVisible(visible);
    m_maxButton->setVisible(visible);
    m_hideButton->setVisible(visible);
    m_restoreButton->setVisible(!visible);
}

void Widget_StatusBar::setPopupButtonVisible(bool visible)
{
    m_popupButton->setVisible(visible);
}

// Sets the list state outright instead of toggling it, and emits HideClicked even when the state
// was already the requested one. The flag changes before the signal, so a receiver that asks
// isListHidden gets the new answer.
void Widget_StatusBar::setHide(bool hide)
{
    setIcon(m_hideButton, hide ? QStringLiteral("AlarmOpen") : QStringLiteral("AlarmClose"));
    m_listHidden = hide;
    if (!hide)
        resetUnseenAlarms();
    emit HideClicked(hide);
}

// Takes the wanted list state, not the auto-hide switch itself. The request is dropped while the
// list is maximised, while auto-hide is off or during smart playback, so only a docked list that
// follows auto-hide moves.
void Widget_StatusBar::setAutoHide(bool hide)
{
    if (m_maximized || !m_autoHide || m_smartPlayback)
        return;
    setHide(hide);
}

void Widget_StatusBar::btnMaxClicked()
{
    // During smart playback the click only shows the notice; no signal leaves the bar, so the list
    // keeps its size.
    if (m_smartPlayback) {
        smartSearchToast();
        return;
    }
    emit MaxClicked();
}

void Widget_StatusBar::btnAlarmSoundClicked()
{
    m_soundOn = !m_soundOn;
    setIcon(m_soundButton, m_soundOn ? QStringLiteral("AlarmSoundOn") : QStringLiteral("AlarmSoundOff"));
    // The store hook runs before the signal, so receivers are called after the choice has been
    // handed over for keeping.
    barHook(m_hooks.storeSound, m_soundOn);
    emit AlarmSoundClicked(m_soundOn);
}

void Widget_StatusBar::StartUrgentFlash()
{
    // Starting a running QTimer restarts its interval. Notices arriving more often than once a
    // second would then keep pushing the tick back and the icon would never blink, so a running
    // timer is left alone.
    if (!m_flashTimer.isActive())
        m_flashTimer.start();
}

void Widget_StatusBar::btnAlarmClicked()
{
    if (m_smartPlayback) {
        smartSearchToast();
        return;
    }
    // A docked list toggles: if it was hidden, setHide(false) clears the count and emits
    // HideClicked(false), and AlarmClicked follows. A maximised list stays as it is, and only the
    // unseen count is cleared.
    if (!m_maximized)
        setHide(!m_listHidden);
    else
        resetUnseenAlarms();
    emit AlarmClicked();
}

void Widget_StatusBar::btnEventClicked()
{
    // Always opens a docked list, where the alarm button would toggle it, so a second click leaves
    // it open.
    if (!m_maximized)
        setHide(false);
    else
        resetUnseenAlarms();
    emit EventClicked();
}

void Widget_StatusBar::btnClearClicked()
{
    resetUnseenAlarms();
    emit ClearClicked();
}

void Widget_StatusBar::noteNewAlarm()
{
    // A list in view (docked open or maximised into its tab) shows the row
    // itself.
    if (!m_listHidden || m_maximized)
        return;
    ++m_unseenAlarms;
    // The number follows the user's locale: 1200 unseen alarms read "(1,200)" in US English.
    m_alarmButton->setText(QStringLiteral("%1 (%2)").arg(languageText(1), QLocale().toString(m_unseenAlarms)));
    // The first unseen alarm lights the button at once instead of after the first interval. Later
    // ones only raise the count, so a burst does not disturb the rhythm of the blinking.
    if (!m_alarmFlashTimer.isActive()) {
        setAlarmLit(true);
        m_alarmFlashTimer.start();
    }
}

void Widget_StatusBar::setAlarmLit(bool lit)
{
    m_alarmLit = lit;
    m_alarmButton->setProperty("alarmLit", lit);
    // Qt does not re-evaluate a style sheet's property selectors when a dynamic property changes.
    // Unpolishing and polishing again makes the alarmLit rule take effect; without it the colour
    // would stay as it was.
    m_alarmButton->style()->unpolish(m_alarmButton);
    m_alarmButton->style()->polish(m_alarmButton);
}

void Widget_StatusBar::resetUnseenAlarms()
{
    // Stopping the timer comes first, so no later tick lights the button again. The other steps
    // run only when there is something to undo, which makes repeated calls cheap.
    m_alarmFlashTimer.stop();
    if (m_alarmLit)
        setAlarmLit(false);
    if (m_unseenAlarms != 0) {
        m_unseenAlarms = 0;
        m_alarmButton->setText(languageText(1));
    }
}

void Widget_StatusBar::btnAutoHideClicked()
{
    // Changes only the mode. The list itself stays put until a later setAutoHide call.
    m_autoHide = !m_autoHide;
    setIcon(m_autoHideButton, m_autoHide ? QStringLiteral("AutoHide") : QStringLiteral("AutoHideDisable"));
    emit AutoHideClicked(m_autoHide);
}

void Widget_StatusBar::btnHideClicked()
{
    if (m_smartPlayback) {
        smartSearchToast();
        return;
    }
    // The same steps as setHide, applied to the opposite of the current state and refused during
    // smart playback.
    m_listHidden = !m_listHidden;
    setIcon(m_hideButton, m_listHidden ? QStringLiteral("AlarmOpen") : QStringLiteral("AlarmClose"));
    if (!m_listHidden)
        resetUnseenAlarms();
    emit HideClicked(m_listHidden);
}

void Widget_StatusBar::btnAlarmPopupClicked()
{
    m_popupOn = !m_popupOn;
    setIcon(m_popupButton, m_popupOn ? QStringLiteral("AlarmPopupOn") : QStringLiteral("AlarmPopupOff"));
    barHook(m_hooks.storePopupOn, m_popupOn);
    emit AlarmPopupClicked(m_popupOn);
}

void Widget_StatusBar::SwitchPopMode()
{
    // The mode is the position of the triggering action in m_modeActions, so the order of
    // kPopupModeTexts defines the mode numbers. A call that does not come from one of these
    // actions finds no index and changes nothing.
    const int mode = m_modeActions.indexOf(qobject_cast<QAction *>(sender()));
    if (mode < 0) {
        qDebug() << "Widget_StatusBar::SwitchPopMode" << 461 << "Switch error";
        return;
    }
    // The settings page runs before the mode is stored, so the store hook is called only after the
    // page has closed.
    if (mode == 2)
        barHook(m_hooks.runFullScreenSettings, this);
    barHook(m_hooks.storePopupMode, mode);
    setIcon(m_popupButton, mode != 0 ? QStringLiteral("AlarmPopupOn") : QStringLiteral("AlarmPopupOff"));
    labelPopupButton(mode);
    // The actions are in no exclusive group, so the click has already flipped the chosen entry,
    // and picking the current mode would leave it unticked. The loop sets each entry outright so
    // exactly one stays ticked.
    for (int i = 0; i < m_modeActions.size(); ++i) {
        const QSignalBlocker block(m_modeActions[i]);
        m_modeActions[i]->setChecked(i == mode);
    }
}

void Widget_StatusBar::labelPopupButton(int mode)
{
    // The mode indexes the array directly and must be 0 to 2. Mode 1 picks text 1857, giving
    // "Pop-up: Open".
    m_popupButton->setText(languageText(kPopupLabelText).arg(languageText(kPopupModeTexts[mode])));
}

void Widget_StatusBar::PopMenu()
{
    const QPoint at(m_popupButton->x(), m_popupButton->y() + m_popupButton->width());
    m_popupMenu->exec(mapToGlobal(at));
}

ydScreenLabel::ydScreenLabel(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

// Restyles the tile only when its state changes, unless forced. A new tile already counts as
// unselected, so its first setSelected(false) needs force, or it would get neither size nor
// colours.
void ydScreenLabel::setSelected(bool selected, bool force)
{
    if (!force && selected == m_selected)
        return;
    m_selected = selected;
    if (selected)
        setFixedSize(115, 95);
    else
        setFixedSize(95, 75);
    QString background = QStringLiteral("#969696"), color = QStringLiteral("#000000");
    if (selected) {
        // The chosen screen takes the accent of the customer's colour theme.
        const ThemeFlags t = wTheme();
        // The first matching flag wins, so the dark theme takes precedence over lavender, and
        // lavender over accent.
        if (t.darkTheme) {
            background = QStringLiteral("#282828");
            color = QStringLiteral("#dddddd");
        } else if (t.lavenderTheme) {
            background = QStringLiteral("#7414b8");
            color = QStringLiteral("#f5f7f8");
        } else if (t.accentTheme) {
            background = QStringLiteral("#f36c21");
            color = QStringLiteral("#f5f7f8");
        } else {
            background = QStringLiteral("#0f4cb2");
            color = QStringLiteral("#f5f7f8");
        }
    }
    // The first arg call fills %1 and %2 together; the second fills the lowest marker left, %3,
    // which gives "font-size: 60px".
    setStyleSheet(QStringLiteral("QLabel{background: %1;color: %2;font-size: %3px;}").arg(background, color).arg(60));
}

void ydScreenLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The tile only reports the click. The page that owns the tiles decides which one is selected.
    emit sendClickedSig();
    QLabel::mouseReleaseEvent(event);
}

YdFullScreenParamSetting::YdFullScreenParamSetting(QSettings *settings, int screens, int current, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    auto *timeRow = new QHBoxLayout;
    auto *timeLabel = new QLabel(languageText(2340), this);
    m_spin = new QSpinBox(this);
    // The range has to be set before the value: a spin box starts with 0 to 99 and would cut a
    // stored 120 to 99. Stored values outside 1 to 300 are clamped, so 0 shows as 1.
    m_spin->setRange(1, 300);
    m_spin->setValue(m_settings ? m_settings->value(QStringLiteral("function-customize/AlarmPopupTIME"), 6).toInt() : 6);
    timeLabel->setMinimumHeight(35);
    m_spin->setMinimumHeight(35);
    timeRow->addWidget(timeLabel);
    timeRow->addWidget(m_spin);
    timeRow->addWidget(new QLabel(QStringLiteral("(%1~%2)").arg(1).arg(300), this));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->setContentsMargins(9, 9, 9, 9);
    layout->addStretch();
    layout->addLayout(timeRow);
    if (screens > 0) {
        auto *screenLabel = new QLabel(languageText(2341), this);
        screenLabel->setFixedHeight(35);
        layout->addWidget(screenLabel);
        auto *tiles = new QHBoxLayout;
        tiles->setSpacing(9);
        const int stored =
            m_settings ? m_settings->value(QStringLiteral("function-customize/AlarmPopupPosition"), -1).toInt() : -1;
        // A stored screen counts only if it still exists: with 2 screens, a stored 2 is out of
        // range and the current screen is chosen instead.
        const int chosen = stored >= 0 && stored < screens ? stored : current;
        for (int i = 0; i < screens; ++i) {
            auto *tile = new ydScreenLabel(this);
            tile->setText(QString::number(i + 1));
            tile->setSelected(false, true);
            tile->setSelected(i == chosen);
            m_tiles.insert(i, tile);
            tiles->addWidget(tile);
            connect(tile, &ydScreenLabel::sendClickedSig, this, [this, i] {
                // Passes over all tiles so that selecting one deselects the others. Tiles whose
                // state does not change return early.
                for (auto it = m_tiles.begin(); it != m_tiles.end(); ++it)
                    it.value()->setSelected(it.key() == i);
            });
        }
        layout->addLayout(tiles);
    }
    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(languageText(715), this);
    m_cancel = new QPushButton(languageText(28), this);
    buttons->addStretch();
    for (QPushButton *b : {m_ok, m_cancel}) {
        b->setFixedSize(75, 30);
        b->setObjectName(QStringLiteral("tablebtn"));
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    // Each tile takes 95 pixels plus a gap of 9, and the 38 covers the 20 extra pixels of the
    // selected tile and both 9-pixel margins. Three screens give 350; two would give 246 and are
    // raised to 300.
    setFixedSize(qMax(300, 104 * screens + 38), 300);

    connect(m_ok, &QPushButton::clicked, this, [this] {
        // Nothing is written until OK. Without settings the page still finishes with 1 but stores
        // nothing.
        if (m_settings) {
            m_settings->setValue(QStringLiteral("function-customize/AlarmPopupTIME"), m_spin->value());
            // Stores the zero-based key, so the tile labelled 2 is saved as 1. With no tile
            // selected the stored position stays untouched.
            for (auto it = m_tiles.begin(); it != m_tiles.end(); ++it)
                if (it.value()->isSelected())
                    m_settings->setValue(QStringLiteral("function-customize/AlarmPopupPosition"), it.key());
        }
        emit finished(1);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit finished(-1); });
}
