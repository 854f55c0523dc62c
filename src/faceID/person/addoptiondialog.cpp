#include "addoptiondialog.h"

#include "language_text.h"

#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>

namespace {
enum : int { TextLocal = 739, TextCaptured = 740 };
}

AddOptionDialog::AddOptionDialog(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("AddOptionDialog"));
    resize(250, 117);
    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_pBtnLocal = new QPushButton(this);
    m_pBtnLocal->setObjectName(QStringLiteral("m_pBtnLocal"));
    m_pBtnLocal->setMinimumSize(150, 30);
    m_pBtnCaptrue = new QPushButton(this);
    m_pBtnCaptrue->setObjectName(QStringLiteral("m_pBtnCaptrue"));
    m_pBtnCaptrue->setMinimumHeight(30);
    // Spacers centre the two buttons; row 2 stays empty between them.
    m_gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    m_gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    m_gridLayout->addWidget(m_pBtnLocal, 1, 1);
    m_gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    m_gridLayout->addWidget(m_pBtnCaptrue, 3, 1);
    m_gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 1);
    m_pBtnLocal->setText(languageText(TextLocal));
    m_pBtnCaptrue->setText(languageText(TextCaptured));
    connect(m_pBtnLocal, &QPushButton::clicked, this, [this] { choose(LocalPicture); });
    connect(m_pBtnCaptrue, &QPushButton::clicked, this, [this] { choose(CapturedPicture); });
}

AddOptionDialog::~AddOptionDialog() = default;

void AddOptionDialog::choose(int choice)
{
    m_option = choice;
    emit doneRequest(1, nullptr);
}
