#include "widget_channel_modify.h"

#include "language_text.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "ydgroupchtable.h"
#include "ydtreeenv.h"

#include <QButtonGroup>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>

namespace {
// Camera shapes kept in the channel row's Reserve2.
constexpr int kGunCamera = 0, kBallCamera = 1;
constexpr int kSaveFailedText = 17;
} // namespace

widget_channel_modify::widget_channel_modify(ydChannelData *channel, QWidget *parent)
    : Widget_DialogBase(parent)
    , m_channel(channel)
{
    setObjectName(QStringLiteral("widget_channel_modify"));
    resize(454, 373);
    setMinimumSize(300, 120);
    auto *outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    outer->addItem(new QSpacerItem(20, 36, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    outer->addItem(new QSpacerItem(25, 20, QSizePolicy::Expanding), 1, 0);
    outer->addLayout(grid, 1, 1);
    outer->addItem(new QSpacerItem(26, 20, QSizePolicy::Expanding), 1, 2);
    outer->addItem(new QSpacerItem(20, 36, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);

    auto *label2 = new QLabel(languageText(1062), this);
    label2->setObjectName(QStringLiteral("label_2"));
    m_radiogun = new QRadioButton(this);
    m_radiogun->setObjectName(QStringLiteral("m_radiogun"));
    auto *label3 = new QLabel(this);
    label3->setObjectName(QStringLiteral("label_3"));
    label3->setPixmap(QPixmap(imagePath(QStringLiteral("model/ch_online"))));
    m_radioball = new QRadioButton(this);
    m_radioball->setObjectName(QStringLiteral("m_radioball"));
    auto *label4 = new QLabel(this);
    label4->setObjectName(QStringLiteral("label_4"));
    label4->setPixmap(QPixmap(imagePath(QStringLiteral("model/Ball_machine/ch_online"))));
    m_btnSave = new QPushButton(languageText(221), this);
    m_btnSave->setObjectName(QStringLiteral("tablebtn"));
    m_btnSave->setFixedSize(75, 23);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(m_radiogun, 1, 1);
    grid->addWidget(label3, 1, 2);
    grid->addWidget(m_radioball, 2, 1);
    grid->addWidget(label4, 2, 2);
    grid->addWidget(m_btnSave, 3, 2);
    auto *group = new QButtonGroup(this);
    group->addButton(m_radiogun);
    group->addButton(m_radioball);
    setObjectName(QStringLiteral("Mydialogwidget"));

    if (m_channel) {
        if (m_channel->row.Reserve2 != kGunCamera)
            m_radioball->setChecked(true);
        else
            m_radiogun->setChecked(true);
    }
    connect(m_btnSave, &QPushButton::clicked, this, &widget_channel_modify::save);
}

void widget_channel_modify::save()
{
    if (!m_channel) {
        // Nothing left to keep the choice in.
        YdTreeEnv::instance()->showToast(languageText(kSaveFailedText), false);
        emit doneRequest(-1, nullptr);
        return;
    }
    const int shape = m_radiogun->isChecked() ? kGunCamera : kBallCamera;
    const int before = m_channel->row.Reserve2;
    if (before != shape) {
        m_channel->row.Reserve2 = shape;
        // Stored at once, so the shape survives a restart; a row the
        // database refuses leaves the item showing what is stored.
        if (m_channel->id() != 0 && !ydgroupChTable().updateChannel(&m_channel->row)) {
            m_channel->row.Reserve2 = before;
            qDebug() << "widget_channel_modify: channel row not written" << m_channel->id();
            YdTreeEnv::instance()->showToast(languageText(kSaveFailedText), false);
            return;
        }
    }
    emit doneRequest(1, nullptr);
}
