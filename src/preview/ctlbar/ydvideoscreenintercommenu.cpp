#include "ydvideoscreenintercommenu.h"

#include "language_text.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Texts of the live page's IP-speaker menu entries.
constexpr int kIntercomText = 2807;
constexpr int kBroadcastText = 2805;
} // namespace

YdVideoScreenIntercomMenu::YdVideoScreenIntercomMenu(QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("intercomMenu"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    m_intercom = new QPushButton(languageText(kIntercomText), this);
    m_broadcast = new QPushButton(languageText(kBroadcastText), this);
    column->addWidget(m_intercom);
    column->addWidget(m_broadcast);
    connect(m_intercom, &QPushButton::clicked, this, [this] { emit intercomTypeSig(true); });
    connect(m_broadcast, &QPushButton::clicked, this, [this] { emit intercomTypeSig(false); });
    adjustSize();
    hide();
}
