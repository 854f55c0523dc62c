#include "ydplaybackscreenshotpic.h"

#include "language_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
constexpr int kTextSave = 221, kTextExit = 938;
} // namespace

YdPlayBackScreenShotPic::YdPlayBackScreenShotPic(QWidget *parent) : Widget_DialogBase(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdPlayBackScreenShotPic"));
    resize(318, 420);
    setMaximumWidth(318);
    setWindowTitle(QStringLiteral("Form"));
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    m_pshotimage = new QLabel(this);
    m_pshotimage->setObjectName(QStringLiteral("m_pshotimage"));
    m_pshotimage->setMinimumSize(300, 300);
    vertical->addWidget(m_pshotimage);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    m_btnSave = new QPushButton(this);
    m_btnExit = new QPushButton(this);
    buttons->addWidget(m_btnSave);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_btnExit);
    vertical->addLayout(buttons);
    // The style sheet gives both buttons their look by this name.
    m_btnSave->setObjectName(QStringLiteral("tablebtn"));
    m_btnExit->setObjectName(QStringLiteral("tablebtn"));
    m_btnSave->setText(languageText(kTextSave));
    m_btnExit->setText(languageText(kTextExit));
    connect(m_btnSave, &QPushButton::clicked, this, [this] { emit doneRequest(0, nullptr); });
    connect(m_btnExit, &QPushButton::clicked, this, [this] { emit doneRequest(-1, nullptr); });
}

void YdPlayBackScreenShotPic::setPicture(const QPixmap &picture)
{
    m_pshotimage->setPixmap(picture.scaled(m_pshotimage->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}
