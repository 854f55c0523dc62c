#include "widget_group_add.h"

#include "language_text.h"
#include "ydlineedit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolTip>
#include <QVBoxLayout>

Widget_Group_Add::Widget_Group_Add(const QStringList &taken, QWidget *parent)
    : Widget_DialogBase(parent)
    , m_taken(taken)
{
    setObjectName(QStringLiteral("Widget_Group_Add"));
    resize(300, 120);
    setMinimumSize(300, 120);
    auto *layoutWidget = new QWidget(this);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    layoutWidget->setGeometry(70, 20, 160, 86);
    auto *verticalLayout = new QVBoxLayout(layoutWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_plinedit = new ydBaseLineEdit(layoutWidget);
    m_plinedit->setObjectName(QStringLiteral("m_plinedit"));
    m_plinedit->setMinimumHeight(35);
    verticalLayout->addWidget(m_plinedit);
    verticalLayout->addItem(new QSpacerItem(20, 18, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_btnAdd = new QPushButton(languageText(720), layoutWidget);
    m_btnCancel = new QPushButton(languageText(28), layoutWidget);
    for (QPushButton *b : {m_btnAdd, m_btnCancel}) {
        b->setMinimumHeight(35);
        b->setObjectName(QStringLiteral("tablebtn"));
        horizontalLayout->addWidget(b);
    }
    verticalLayout->addLayout(horizontalLayout);
    connect(m_btnAdd, &QPushButton::clicked, this, &Widget_Group_Add::confirm);
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { emit doneRequest(-1, nullptr); });
}

void Widget_Group_Add::setNameAndLabel(const QString &name, const QString &label, bool)
{
    m_plinedit->setText(name);
    m_btnAdd->setText(label);
}

QString Widget_Group_Add::text() const
{
    return m_plinedit->text();
}

void Widget_Group_Add::showEvent(QShowEvent *e)
{
    Widget_DialogBase::showEvent(e);
    activateWindow();
    m_plinedit->setFocus();
}

void Widget_Group_Add::confirm()
{
    const QString name = m_plinedit->text();
    int refusal = 0;
    if (name.isEmpty())
        refusal = 600;
    else if (m_taken.contains(name, Qt::CaseSensitive))
        refusal = 601;
    if (refusal) {
        QToolTip::showText(m_plinedit->mapToGlobal(QPoint(0, 0)), languageText(refusal), m_plinedit);
        return;
    }
    emit doneRequest(1, nullptr);
}
