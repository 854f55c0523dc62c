/*
 * Builds two dialog bodies that ask for a password and report the outcome through doneRequest: 1
 * for accepted, -1 for cancelled, both with a null second argument. The constructors lay out the
 * fields and buttons and connect the clicks to the slots. A refused entry emits nothing, so the
 * user can try again. One prompt compares the typed text with the password given at construction;
 * the other checks only the length and leaves the text in a public member for the receiver to
 * read.
 */
#include "passwordprompts.h"

#include "widgets_env.h"
#include "ydlineedit.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScreen>
#include <QSpacerItem>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
constexpr int kLongestDevicePassword = 32;
}

// Each side becomes screen * size / (size + base), with 1920 and 1080 as the bases, in integer
// arithmetic. On a 3840x2160 screen a 614x179 prompt grows to 930x307: 3840 * 614 / 2534 and 2160
// * 179 / 1259. A height of 1440 is no multiple of 1080, so the size comes back unchanged.
QSize scaledPromptSize(const QSize &size, const QSize &screen)
{
    if (screen.height() > 1080 && screen.height() % 1080 == 0)
        return QSize(screen.width() * size.width() / (size.width() + 1920),
                     screen.height() * size.height() / (size.height() + 1080));
    return size;
}

CheckCurrentPassword::CheckCurrentPassword(QWidget *parent, const QString &expectedPassword)
    : Widget_DialogBase(parent)
    , m_expected(expectedPassword)
{
    auto *v2 = new QVBoxLayout(this);
    v2->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *v = new QVBoxLayout;
    v->setObjectName(QStringLiteral("verticalLayout"));
    auto *h = new QHBoxLayout;
    h->setObjectName(QStringLiteral("horizontalLayout"));
    h->setSpacing(5);
    h->setContentsMargins(5, 5, 5, 5);
    auto *label = new QLabel(wText(1155), this);
    label->setObjectName(QStringLiteral("label"));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label->setMinimumSize(300, 25);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("lineEdit"));
    m_edit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_edit->setMinimumSize(200, 25);
    // The field takes the whole of the password it is checked against: a
    // device stores what its add page took, which has no limit of 16 (the
    // devices' own rules allow 32), and a field cut shorter could never
    // match. A shorter expected password keeps room for 32, so that a longer
    // typed one is refused by the comparison, not cut to a match.
    m_edit->setMaxLength(qMax(kLongestDevicePassword, expectedPassword.size()));
    m_edit->setEchoMode(QLineEdit::Password);
    h->addWidget(label);
    h->addWidget(m_edit);
    auto *h2 = new QHBoxLayout;
    h2->setObjectName(QStringLiteral("horizontalLayout_2"));
    h2->setContentsMargins(20, 20, 15, 20);
    h2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = new QPushButton(wText(715), this);
    m_cancel = new QPushButton(wText(28), this);
    // Both buttons get the same object name, so a lookup by name cannot tell them apart;
    // okButton() and cancelButton() can.
    for (QPushButton *b : {m_ok, m_cancel}) {
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setMinimumSize(100, 25);
        h2->addWidget(b);
        b->setObjectName(QStringLiteral("tablebtn"));
    }
    v->addLayout(h);
    v->addLayout(h2);
    v2->addLayout(v);
    resize(614, 179);
    // The scaling starts from the 614x179 just set. Without a primary screen, or when the size
    // does not change, no fixed size is set here.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize s = scaledPromptSize(size(), screen->size());
        if (s != size())
            setFixedSize(s);
    }
    connect(m_ok, &QPushButton::clicked, this, &CheckCurrentPassword::OnBtnOkClicked);
    connect(m_cancel, &QPushButton::clicked, this, &CheckCurrentPassword::OnBtnCancelClicked);
}

void CheckCurrentPassword::OnBtnOkClicked()
{
    // An empty expected password turns the comparison off, and any text is accepted, even none.
    // Otherwise the match is exact and case-sensitive.
    if (!m_expected.isEmpty() && m_edit->text() != m_expected) {
        m_lastTip = wText(1154);
        QToolTip::showText(m_edit->mapToGlobal(QPoint(0, 0)), m_lastTip, m_edit);
        return;
    }
    emit doneRequest(1, nullptr);
}

void CheckCurrentPassword::OnBtnCancelClicked()
{
    emit doneRequest(-1, nullptr);
}

ydinputpsdwidget::ydinputpsdwidget(QWidget *parent)
    : Widget_DialogBase(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    resize(350, 250);
    setMinimumSize(350, 250);
    grid->addItem(new QSpacerItem(50, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    auto *label = new QLabel(wText(174), this);
    label->setObjectName(QStringLiteral("pwdlabel"));
    grid->addWidget(label, 0, 1);
    m_edit = new ydLineEdit(this);
    m_edit->setObjectName(QStringLiteral("m_password"));
    m_edit->setMinimumHeight(35);
    grid->addWidget(m_edit, 0, 2, 1, 2);
    grid->addItem(new QSpacerItem(50, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    grid->addItem(new QSpacerItem(50, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    m_ok = new QPushButton(wText(715), this);
    m_ok->setMinimumSize(75, 25);
    grid->addWidget(m_ok, 1, 1);
    grid->addItem(new QSpacerItem(49, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 2);
    m_cancel = new QPushButton(wText(28), this);
    m_cancel->setMinimumSize(75, 25);
    grid->addWidget(m_cancel, 1, 3);
    grid->addItem(new QSpacerItem(50, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 4);
    m_ok->setObjectName(QStringLiteral("tablebtn"));
    m_cancel->setObjectName(QStringLiteral("tablebtn"));

    // Only printable ASCII, from the space to the tilde, can be typed. An emptied field counts as
    // unfinished input, not as wrong, so the user can clear it; refusing it is left to the length
    // check in onOkClicked.
    m_edit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^[ -~]+$"), Qt::CaseSensitive), m_edit));
    m_edit->setEchoMode(QLineEdit::Password);
    m_eye = m_edit->addAction(QIcon(wImage(QStringLiteral("login/Invisible"))), QLineEdit::TrailingPosition);
    connect(m_eye, &QAction::triggered, this, &ydinputpsdwidget::ShowpassWord);
    connect(m_ok, &QPushButton::clicked, this, &ydinputpsdwidget::onOkClicked);
    connect(m_cancel, &QPushButton::clicked, this, &ydinputpsdwidget::onCancelClicked);
}

void ydinputpsdwidget::setLengthRange(int min, int max)
{
    // onOkClicked checks against these two, and the field gets the upper one as well. They start
    // as 6 and 32, so there is a range even if this is never called. min must not exceed max, or
    // no length passes.
    m_min = min;
    m_max = max;
    m_edit->limitOn = true;
    m_edit->setLimitLength(max);
    m_edit->setToolTip(wText(2400).arg(min).arg(max));
}

void ydinputpsdwidget::onOkClicked()
{
    const QString t = m_edit->text();
    if (t.size() < m_min || t.size() > m_max) {
        WidgetsEnv::instance().toast(wText(2400).arg(m_min).arg(m_max), false, 3000);
        return;
    }
    // Stored before the signal, so that a directly connected slot already finds the new text. A
    // refused or cancelled prompt leaves the member as it was.
    password = t;
    emit doneRequest(1, nullptr);
}

void ydinputpsdwidget::onCancelClicked()
{
    emit doneRequest(-1, nullptr);
}

void ydinputpsdwidget::ShowpassWord()
{
    // The echo mode itself is the state, with no flag beside it. The icon shows the current mode,
    // not the one a click leads to, so both must change together.
    if (m_edit->echoMode() == QLineEdit::Password) {
        m_eye->setIcon(QIcon(wImage(QStringLiteral("login/Visible"))));
        m_edit->setEchoMode(QLineEdit::Normal);
    } else if (m_edit->echoMode() == QLineEdit::Normal) {
        m_eye->setIcon(QIcon(wImage(QStringLiteral("login/Invisible"))));
        m_edit->setEchoMode(QLineEdit::Password);
    }
}
