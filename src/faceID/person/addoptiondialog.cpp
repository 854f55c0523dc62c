#include "addoptiondialog.h"

#include "language_text.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {
enum : int { TextLocal = 739, TextCaptured = 740 };
}

AddOptionDialog::AddOptionDialog(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("AddOptionDialog"));
    setMinimumSize(320, 120);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 30, 20, 30);
    layout->setSpacing(20);
    m_pBtnLocal = new QPushButton(languageText(TextLocal), this);
    m_pBtnLocal->setObjectName(QStringLiteral("m_pBtnLocal"));
    m_pBtnCaptrue = new QPushButton(languageText(TextCaptured), this);
    m_pBtnCaptrue->setObjectName(QStringLiteral("m_pBtnCaptrue"));
    for (QPushButton *b : {m_pBtnLocal, m_pBtnCaptrue}) {
        b->setMinimumHeight(35);
        layout->addWidget(b);
    }
    connect(m_pBtnLocal, &QPushButton::clicked, this, [this] { choose(LocalPicture); });
    connect(m_pBtnCaptrue, &QPushButton::clicked, this, [this] { choose(CapturedPicture); });
}

void AddOptionDialog::choose(int choice)
{
    m_choice = choice;
    emit doneRequest(1, nullptr);
}
