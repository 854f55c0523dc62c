/*
 * Asks for the name of a new layout and reports the outcome through doneRequest: 1 once a name
 * passes the checks, -1 on cancel. Typing runs through onNameChanged, which may shorten the text,
 * and the OK button runs onOk, which either shows a tip and leaves the prompt open or signals
 * success. The signal carries no name, so the receiver reads it through layoutName.
 */
#include "ydaddcustomlayout.h"

#include "widgets_env.h"
#include "ydcustomcutwidget.h"
#include "ydcustomscreen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolTip>
#include <QVBoxLayout>

YdAddCustomLayout::YdAddCustomLayout(QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("YdAddCustomLayout"));
    resize(400, 241);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *v = new QVBoxLayout;
    v->setObjectName(QStringLiteral("verticalLayout"));
    v->setSpacing(40);

    auto *h = new QHBoxLayout;
    h->setObjectName(QStringLiteral("horizontalLayout"));
    h->setSpacing(30);
    auto *label = new QLabel(wText(1179), this);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumHeight(30);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("LayName"));
    m_name->setMinimumSize(150, 30);
    h->addWidget(label);
    h->addWidget(m_name);

    auto *h2 = new QHBoxLayout;
    h2->setObjectName(QStringLiteral("horizontalLayout_2"));
    h2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = new QPushButton(wText(312), this);
    m_cancel = new QPushButton(wText(28), this);
    for (QPushButton *b : {m_ok, m_cancel}) {
        b->setMinimumSize(75, 30);
        b->setObjectName(QStringLiteral("tablebtn"));
        h2->addWidget(b);
    }
    v->addLayout(h);
    v->addLayout(h2);

    // Spacers around the middle cell of a 3 by 3 grid keep the form centred when the widget grows.
    grid->addItem(new QSpacerItem(20, 58, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    grid->addItem(new QSpacerItem(63, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    grid->addLayout(v, 1, 1);
    grid->addItem(new QSpacerItem(63, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addItem(new QSpacerItem(20, 58, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);

    connect(m_ok, &QPushButton::clicked, this, &YdAddCustomLayout::onOk);
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit doneRequest(-1, nullptr); });
    connect(m_name, &QLineEdit::textChanged, this, &YdAddCustomLayout::onNameChanged);
}

QString YdAddCustomLayout::layoutName() const
{
    return m_name->text();
}

// setText raises textChanged again, so this runs a second time inside itself; the text then has 4
// characters and the length test ends it. "Entrance" becomes "Entr". The dark and orange themes
// have no limit.
void YdAddCustomLayout::onNameChanged(const QString &text)
{
    const ThemeFlags theme = wTheme();
    if (theme.darkTheme || theme.orangeTheme || text.size() <= kShortNameLength)
        return;
    // Cut at once: cutting a character per change would nest one change
    // signal per extra character of a long paste.
    m_name->setText(text.left(kShortNameLength));
}

void YdAddCustomLayout::onOk()
{
    const QString name = m_name->text();
    // Forget the tip of an earlier attempt, since a non-empty tip is what blocks acceptance below.
    m_lastTip.clear();
    if (name.isEmpty()) {
        m_lastTip = wText(1182);
    } else {
        const QMap<int, ydCustomScreen *> &stored = customScreens();
        for (const ydCustomScreen *record : stored) {
            // The match is exact, case included, so "Hall" and "hall" can both exist. Null records
            // are skipped.
            if (record && record->name == name) {
                m_lastTip = wText(1183);
                break;
            }
        }
    }
    if (!m_lastTip.isEmpty()) {
        QToolTip::showText(m_name->mapToGlobal(QPoint(0, 0)), m_lastTip, m_name);
        return;
    }
    // Success is 1 here, not the 0 of the confirmation box.
    emit doneRequest(1, nullptr);
}
