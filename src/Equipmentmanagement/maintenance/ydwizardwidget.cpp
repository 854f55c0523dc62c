#include "ydwizardwidget.h"

#include "language_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

ydWizardWidget::ydWizardWidget(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("ydWizardWidget"));
    resize(725, 300);
    auto *outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_3"));
    outer->setContentsMargins(outer->contentsMargins().left(), outer->contentsMargins().top(), 20,
                              outer->contentsMargins().bottom());
    auto *inner = new QGridLayout;
    inner->setObjectName(QStringLiteral("gridLayout_2"));
    inner->setVerticalSpacing(30);
    inner->setContentsMargins(0, 20, 0, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setWordWrap(true);
    inner->addWidget(m_label, 0, 0);
    auto *choices = new QGridLayout;
    choices->setObjectName(QStringLiteral("gridLayout"));
    choices->setSpacing(20);
    m_pAutobtn = new QPushButton(this);
    m_pAutobtn->setObjectName(QStringLiteral("m_pAutobtn"));
    m_Autolab = new QLabel(this);
    m_Autolab->setObjectName(QStringLiteral("m_Autolab"));
    m_pManualbtn = new QPushButton(this);
    m_pManualbtn->setObjectName(QStringLiteral("m_pManualbtn"));
    m_Manuallab = new QLabel(this);
    m_Manuallab->setObjectName(QStringLiteral("m_Manuallab"));
    choices->addWidget(m_pAutobtn, 0, 0);
    choices->addWidget(m_Autolab, 0, 1);
    choices->addWidget(m_pManualbtn, 1, 0);
    choices->addWidget(m_Manuallab, 1, 1);
    inner->addLayout(choices, 1, 0);
    outer->addLayout(inner, 0, 0);
    outer->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);

    m_label->setText(languageText(2627));
    m_pAutobtn->setText(languageText(559));
    m_Autolab->setText(languageText(2628));
    m_pManualbtn->setText(languageText(2626));
    m_Manuallab->setText(languageText(2629));
    // The style sheet's class of these buttons.
    m_pAutobtn->setObjectName(QStringLiteral("tablebtn"));
    m_pManualbtn->setObjectName(QStringLiteral("tablebtn"));
    connect(m_pAutobtn, &QPushButton::clicked, this, [this] { emit doneRequest(Automatic, nullptr); });
    connect(m_pManualbtn, &QPushButton::clicked, this, [this] { emit doneRequest(Manual, nullptr); });
}

bool ydWizardWidget::offered(bool enabled, bool deviceLoginMode, int deviceCount)
{
    return enabled && !deviceLoginMode && deviceCount == 0;
}
