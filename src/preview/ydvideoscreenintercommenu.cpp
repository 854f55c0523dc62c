#include "ydvideoscreenintercommenu.h"

#include "language_text.h"
#include "skin_paths.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

YdVideoScreenIntercomMenu::YdVideoScreenIntercomMenu(QWidget *parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("YdVideoScreenIntercomMenu"));
    setWindowTitle(QStringLiteral("Frame"));
    setStyleSheet(QStringLiteral("background: #2b2c2e;"));
    resize(68, 36);
    auto *lay = new QHBoxLayout(this);
    lay->setObjectName(QStringLiteral("horizontalLayout"));
    lay->setSpacing(6);
    lay->setContentsMargins(5, 5, 5, 5);
    m_btnIntercom = new QToolButton(this);
    m_btnBroadcast = new QToolButton(this);
    for (QToolButton *b : {m_btnIntercom, m_btnBroadcast}) {
        b->setFixedSize(26, 26);
        b->setIconSize(QSize(36, 36));
        b->setObjectName(QStringLiteral("ipspeakertoolbutton"));
        lay->addWidget(b);
    }
    m_btnIntercom->setToolTip(languageText(2807));
    m_btnIntercom->setIcon(QIcon(imagePath(QStringLiteral("preview/ipspeaker_talk"), true, QStringLiteral("svg"))));
    m_btnBroadcast->setToolTip(languageText(2805));
    m_btnBroadcast->setIcon(QIcon(imagePath(QStringLiteral("preview/ipspeaker_broadcast"), true, QStringLiteral("svg"))));
    connect(m_btnIntercom, &QToolButton::clicked, this, [this] { emit intercomTypeSig(true); });
    connect(m_btnBroadcast, &QToolButton::clicked, this, [this] { emit intercomTypeSig(false); });
}
