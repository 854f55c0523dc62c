/*
 * Draws one title-bar tab and turns mouse input into a look, a drag and signals. Enter, leave,
 * press and release all go through setState, which picks the icon, number colour and background,
 * while m_selected remembers which look to return to. During a drag m_pressed keeps m_homeRect
 * fixed, and the release slides the tab back to it. Closing only emits removeTab; taking the tab
 * away is left to the receiver.
 */
#include "ydtab.h"

#include "language_text.h"
#include "logincontext.h"
#include "skin_paths.h"
#include "window_common.h"
#include "yd_push_button.h"
#include "ydaccounttablemodel.h"
#include "ydwindbase.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolTip>

namespace {
// The home page's tab (UI text 1041) is the one tab that never closes.
constexpr int kHomeTitleText = 1041;
// Counted in QChar units, so a character outside the Basic Multilingual Plane uses up two.
constexpr int kMaxNameLength = 20;
const char *const kEditorIdleStyle = "border-width:0; background:transparent; color:#ffffff";
} // namespace

YdTab::YdTab(const QString &iconPath, const QString &activeIconPath, const QString &title, QWidget *parent,
             bool closable, bool movable)
    : QWidget(parent), m_iconPath(iconPath), m_activeIconPath(activeIconPath), m_closable(closable),
      m_movable(movable), m_icon(iconPath), m_activeIcon(activeIconPath), m_title(title)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_font = QApplication::font();
    m_font.setPixelSize(18);

    m_closeButton = new YdPushButton(imagePath(QStringLiteral("home/Header/TabClose")), QSize(16, 16), this);
    m_closeButton->setToolTip(languageText(42));
    m_closeButton->hide();
    m_closeButton->raise();
    connect(m_closeButton, &QPushButton::clicked, this, &YdTab::closeBtnClicked);
    // A change of the logged-in user closes every page but the home page.
    if (ydAccountTableModel *accounts = LoginContext::instance().accountModel())
        connect(accounts, &ydAccountTableModel::curUserChangeSingal, this, &YdTab::closeBtnClicked);

    m_addButton = new YdPushButton(imagePath(QStringLiteral("common/Add")), QSize(20, 20), this);
    m_addButton->setToolTip(languageText(720));
    m_addButton->hide();
    connect(m_addButton, &QPushButton::clicked, this, &YdTab::addPreviewWnd);

    m_numberLabel = new QLabel(title, this);
    m_numberLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_numberLabel->setFont(m_font);
    m_numberLabel->hide();
    m_iconLabel = new QLabel(this);

    if (ydwin::wideLiveViewTabs()) {
        m_nameEditor = new QLineEdit(this);
        m_nameEditor->setAlignment(Qt::AlignCenter);
        m_nameEditor->setFont(m_font);
        m_nameEditor->setStyleSheet(kEditorIdleStyle);
        // A double click on the name lands on the editor, not on the tab, so only a filter lets
        // the tab see it.
        m_nameEditor->installEventFilter(this);
        connect(m_nameEditor, &QLineEdit::textChanged, this, &YdTab::titleNameMax);
    }
    if (ydwin::customerFlag(2) && ydwin::deviceLoginMode())
        m_iconLabel->setFixedSize(110, 46);
    // Where the label was just fixed at 110x46, this lowers its minimum again: the layout may
    // shrink it to 30x26 but not grow it past 110x46.
    m_iconLabel->setMinimumSize(30, 26);
    showIcon(m_activeIcon);

    auto *iconRow = new QHBoxLayout;
    iconRow->addWidget(m_iconLabel, 0, Qt::AlignCenter);
    auto *box = new QVBoxLayout;
    box->setSpacing(2);
    box->setContentsMargins(0, 0, 0, 0);
    box->addSpacerItem(new QSpacerItem(0, 6, QSizePolicy::Expanding, QSizePolicy::Minimum));
    box->addLayout(iconRow);
    box->addSpacerItem(new QSpacerItem(0, 6, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Only the icon and the name editor are in the layout; the number and both buttons lie over it
    // and are placed by resizeEvent.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(box);
    if (m_nameEditor)
        row->addWidget(m_nameEditor);

    m_numberLabel->setStyleSheet(QStringLiteral("background:transparent; color:white"));
    m_homeAnimation = new QPropertyAnimation(this, "geometry", this);
    m_homeRect = geometry();
}

YdTab::~YdTab()
{
    // The live-view number goes back to the shared table exactly once.
    if (!m_number.isEmpty())
        YdWindBase::releaseLiveViewNumber(m_number);
}

void YdTab::showIcon(const QIcon &icon)
{
    // The pixmap is made for the label's size at this moment and does not follow later resizes;
    // the next state change that shows an icon renders it anew.
    const QSize size = m_iconLabel->size().expandedTo(m_iconLabel->minimumSize());
    m_iconLabel->setPixmap(icon.pixmap(size));
}

// States are 0 idle, 1 hovered and 2 selected. Any other value is stored but leaves icon and
// number as they are, and paintEvent draws no background for it.
void YdTab::setState(int state)
{
    m_state = state;
    switch (state) {
    case 0:
        showIcon(m_icon);
        // An idle tab's number in a grey light enough to read on the title
        // bar (the darker one stood out from it by 3:1).
        m_numberLabel->setStyleSheet(ydwin::customerFlag(130) ? QStringLiteral("background:transparent; color:white")
                                                              : QStringLiteral("background:transparent; color:#b4c0cb"));
        break;
    case 1:
        // Without this flag a hover leaves the icon of the previous state in place, so only the
        // background and the number colour change.
        if (ydwin::customerFlag(83))
            showIcon(m_activeIcon);
        m_numberLabel->setStyleSheet(QStringLiteral("background:transparent; color:white"));
        break;
    case 2:
        showIcon(m_activeIcon);
        m_numberLabel->setStyleSheet(QStringLiteral("background:transparent; color:white"));
        break;
    default:
        break;
    }
    update();
}

void YdTab::setSelected(bool selected)
{
    m_selected = selected;
    setState(selected ? 2 : 0);
}

void YdTab::setLiveViewInfo(bool numbered, const QString &number, const QString &pageKey, const QString &name)
{
    m_numbered = numbered;
    // The destructor hands back whatever number is stored here, even if numbered is false.
    m_number = number;
    m_pageKey = pageKey;
    m_numberLabel->setText(number);
    m_addButton->setVisible(numbered);
    m_numberLabel->setVisible(numbered);
    if (m_nameEditor) {
        if (pageKey.isEmpty())
            m_nameEditor->hide();
        // setText fires textChanged, so a name set by the program passes through titleNameMax and
        // is cut like a typed one.
        m_nameEditor->setText(name);
        m_nameEditor->setReadOnly(true);
    }
}

void YdTab::setClosable(bool closable)
{
    m_closable = closable;
    // The button shows only while the pointer is over the tab; enterEvent and leaveEvent keep to
    // the same rule.
    m_closeButton->setVisible(closable && underMouse());
}

QString YdTab::customName() const { return m_nameEditor ? m_nameEditor->text() : QString(); }

void YdTab::animateHome()
{
    // A tab still held by the mouse must follow the pointer, not the animation.
    if (m_pressed)
        return;
    m_homeAnimation->stop();
    m_homeAnimation->setDuration(200);
    // Starts from wherever the tab is now, so a slide cut short by stop() continues without a
    // jump.
    m_homeAnimation->setStartValue(geometry());
    m_homeAnimation->setEndValue(m_homeRect);
    m_homeAnimation->start();
}

void YdTab::closeBtnClicked()
{
    // The home tab is known by its title alone, and the check covers both callers: the close
    // button and the change of user.
    if (m_title == languageText(kHomeTitleText))
        return;
    emit removeTab(this);
}

void YdTab::addPreviewWnd()
{
    // The request goes to the main window even if this tab sits in a secondary one; once the main
    // window is gone the click does nothing.
    if (firstMainWindow)
        firstMainWindow->openSubWindow(0, false);
}

void YdTab::titleNameMax(const QString &text)
{
    if (!m_nameEditor || text.size() <= kMaxNameLength)
        return;
    // Without the block, setText would emit textChanged and enter this slot again. A 25-character
    // name is cut to its first 20, and other listeners to that signal hear only of the uncut text.
    const bool blocked = m_nameEditor->blockSignals(true);
    m_nameEditor->setText(text.left(kMaxNameLength));
    m_nameEditor->blockSignals(blocked);
}

bool YdTab::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_nameEditor) {
        if (e->type() == QEvent::MouseButtonDblClick) {
            // The name is read-only until a double click and again once focus leaves. Returning
            // true keeps the click from the line edit, so its usual word selection does not run.
            m_nameEditor->setReadOnly(false);
            m_nameEditor->setStyleSheet(QStringLiteral("border-width:0;"));
            return true;
        }
        if (e->type() == QEvent::FocusOut) {
            m_nameEditor->setStyleSheet(kEditorIdleStyle);
            m_nameEditor->setReadOnly(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void YdTab::enterEvent(QEvent *)
{
    setState(1);
    if (m_closable)
        m_closeButton->show();
    // Cleared first, so that a tab without a title reports no tooltip instead of the one before.
    m_lastToolTip.clear();
    if (!m_title.isEmpty()) {
        m_lastToolTip = customName().isEmpty() ? m_title : customName();
        QToolTip::showText(mapToGlobal(rect().bottomLeft()) + QPoint(-2, -15), m_lastToolTip, this, QRect(), 3000);
    }
}

void YdTab::leaveEvent(QEvent *)
{
    setState(m_selected ? 2 : 0);
    if (m_closable)
        m_closeButton->hide();
}

void YdTab::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_selected = true;
    m_pressPos = e->pos();
    if (m_closable)
        m_closeButton->show();
    setState(2);
    raise();
    emit presseTab(this, e);
}

void YdTab::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_pressed || !m_movable)
        return;
    // The event position is relative to the tab, which itself moves. Adding the offset from the
    // press point keeps the same spot under the pointer: a tab at x 100, pressed at 30 with the
    // pointer now at 45, goes to 115. y never changes.
    move(x() + e->pos().x() - m_pressPos.x(), y());
    raise();
    emit moveTab(this, e);
}

void YdTab::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && m_pressed) {
        // Must be cleared before animateHome, which returns at once while the tab counts as
        // pressed.
        m_pressed = false;
        animateHome();
    }
    setState(m_selected ? 2 : 1);
}

// Steps of a drag or of the slide home must not be recorded, or the tab would settle where it was
// dropped.
void YdTab::moveEvent(QMoveEvent *e)
{
    // A placement by the title bar (not a drag) becomes the new home.
    if (!m_pressed && m_homeAnimation->state() != QAbstractAnimation::Running)
        m_homeRect = geometry();
    QWidget::moveEvent(e);
}

void YdTab::resizeEvent(QResizeEvent *e)
{
    const QRect r = rect();
    m_closeButton->move(r.right() - m_closeButton->width(), 0);
    m_addButton->move(r.right() - m_closeButton->width(), r.bottom() - 20);
    // Bottom left corner: in a tab 60 high, bottom() is 59 and the label starts at y 39.
    m_numberLabel->setGeometry(0, r.bottom() - 20, 20, 16);
    QWidget::resizeEvent(e);
}

void YdTab::paintEvent(QPaintEvent *)
{
    QString background;
    if (m_state == 1)
        background = imagePath(QStringLiteral("home/Header/TabBg_hover"));
    else if (m_state == 2)
        background = imagePath(QStringLiteral("home/Header/TabBg_on"));
    // An idle tab draws nothing, so the title bar shows through.
    if (background.isEmpty())
        return;
    QPainter p(this);
    p.drawPixmap(rect(), QPixmap(background));
}
