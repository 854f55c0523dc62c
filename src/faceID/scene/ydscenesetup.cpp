#include "ydscenesetup.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydscenegroupchannel.h"
#include "ydsceneimagewidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QJsonArray>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
enum Text { TextChannel = 751, TextGroup = 940, TextPictures = 617, TextInterval = 1898, TextSave = 221,
            TextRefresh = 1231 };
// The spin box's value on a fresh page.
constexpr int kDefaultSpin = 3;

QTableView *modelView(QStandardItemModel *model, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setModel(model);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->setStyleSheet(QStringLiteral("QTableView{background-color:#182028;color:#ffffff;}"
                                       "QHeaderView::section{background-color:#22303c;color:#ffffff;}"));
    return view;
}
} // namespace

ydSceneSetup::ydSceneSetup(QWidget *parent)
    : QWidget(parent)
    , m_channelModel(new QStandardItemModel(this))
    , m_groupModel(new QStandardItemModel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *views = new QHBoxLayout;
    views->addWidget(modelView(m_channelModel, this));
    views->addWidget(modelView(m_groupModel, this));
    layout->addLayout(views, 1);
    auto *row = new QHBoxLayout;
    // Signage on the live page, and its seconds per picture.
    m_signage = new QCheckBox(languageText(TextPictures), this);
    auto *interval = new QLabel(languageText(TextInterval), this);
    m_spin = new QSpinBox(this);
    m_spin->setRange(1, 60);
    m_refresh = new QPushButton(languageText(TextRefresh), this);
    m_images = new QPushButton(languageText(TextPictures), this);
    m_save = new QPushButton(languageText(TextSave), this);
    for (QPushButton *b : {m_refresh, m_images, m_save})
        b->setObjectName(QStringLiteral("tablebtn"));
    row->addWidget(m_signage);
    row->addWidget(interval);
    row->addWidget(m_spin);
    row->addStretch(1);
    row->addWidget(m_refresh);
    row->addWidget(m_images);
    row->addWidget(m_save);
    layout->addLayout(row);
    connect(m_refresh, &QPushButton::clicked, this, &ydSceneSetup::getParamConfig);
    connect(m_images, &QPushButton::clicked, this, [this] { openImageWidget(); });
    resetPage();
}

void ydSceneSetup::resetPage()
{
    m_channelModel->clear();
    m_groupModel->clear();
    m_channelModel->setHorizontalHeaderLabels({languageText(TextChannel)});
    m_groupModel->setHorizontalHeaderLabels({languageText(TextGroup)});
    m_signage->setChecked(false);
    m_noKeep = false;
    m_spin->setValue(kDefaultSpin);
    for (QPushButton *b : {m_refresh, m_images, m_save})
        b->setEnabled(false);
}

void ydSceneSetup::setCurDevice(DeviceIteminfo *device)
{
    m_device = device;
    if (!device) {
        m_range = {};
        m_config = {};
    }
    m_refresh->setEnabled(device != nullptr);
    m_images->setEnabled(device != nullptr);
}

void ydSceneSetup::applyRange(const QJsonObject &reply)
{
    if (crowdReplyUsable(reply))
        m_range = reply.value(QStringLiteral("data")).toObject();
}

void ydSceneSetup::applyConfig(const QJsonObject &reply)
{
    if (!crowdReplyUsable(reply))
        return;
    m_config = reply.value(QStringLiteral("data")).toObject();
    const bool signage = m_config.value(QStringLiteral("adSwitch")).toBool();
    const bool noKeep = m_config.value(QStringLiteral("ad_displayMode")).toInt() != 0;
    const int seconds = m_config.value(QStringLiteral("ad_seqTime")).toInt();
    m_signage->setChecked(signage);
    m_noKeep = noKeep;
    if (seconds > 0)
        m_spin->setValue(seconds);
    m_save->setEnabled(m_device != nullptr);
    emit imageConfigChange(signage, noKeep, seconds);
}

void ydSceneSetup::reloadChannelModels()
{
    m_channelModel->removeRows(0, m_channelModel->rowCount());
    m_groupModel->removeRows(0, m_groupModel->rowCount());
    QList<int> configured;
    for (const QJsonValue &v : m_config.value(QStringLiteral("channel_info")).toArray())
        configured << v.toObject().value(QStringLiteral("ChnId")).toInt(-1);
    for (const QJsonValue &v : m_range.value(QStringLiteral("channel_info")).toArray()) {
        const int id = v.toObject().value(QStringLiteral("ChnId")).toInt(-1);
        if (id < 0)
            continue;
        auto *item = new QStandardItem(QStringLiteral("CH%1").arg(id + 1));
        item->setCheckable(true);
        item->setCheckState(configured.contains(id) ? Qt::Checked : Qt::Unchecked);
        item->setData(id);
        m_channelModel->appendRow(item);
    }
    for (const QJsonValue &v : m_config.value(QStringLiteral("group_info")).toArray()) {
        const QJsonObject g = v.toObject();
        auto *item = new QStandardItem(g.value(QStringLiteral("Name")).toString());
        item->setData(g.value(QStringLiteral("GroupId")).toVariant());
        m_groupModel->appendRow(item);
    }
}

ydSceneImageWidget *ydSceneSetup::openImageWidget()
{
    if (!m_imageWidget) {
        m_imageWidget = new ydSceneImageWidget(this);
        m_imageWidget->setWindowFlags(Qt::Dialog);
        connect(m_imageWidget, &ydSceneImageWidget::addImagesSig, this, &ydSceneSetup::addImagesSig);
        connect(m_imageWidget, &ydSceneImageWidget::deleteImageSig, this, &ydSceneSetup::deleteImageSig);
    }
    emit getImageSig(m_imageWidget);
    return m_imageWidget;
}

void ydSceneSetup::closeImageWidget()
{
    if (!m_imageWidget)
        return;
    delete m_imageWidget.data();
    emit clearWidgetSig();
}
