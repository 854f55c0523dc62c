#include "associateddevadd.h"

#include "language_text.h"
#include "speakertreeviewdelegate.h"
#include "ydcheckdelegates.h"
#include "ydchanneldata.h"
#include "yditemdata.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int kCanServeSpeaker = 21;
constexpr int kPickedForSpeaker = 22;
constexpr int kSpeakerCameras = 5;

void setUpTree(QTreeView *tree)
{
    tree->header()->hide();
    tree->setIndentation(20);
    tree->setAnimated(true);
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setMouseTracking(true);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->header()->setStretchLastSection(true);
    tree->setTextElideMode(Qt::ElideMiddle);
    tree->expandAll();
}

} // namespace

associatedDevAdd::associatedDevAdd(const QList<ydChannelData *> &channels, QWidget *parent)
    : Widget_DialogBase(parent), m_channels(channels)
{
    ydTreeModel *model = ydTreeModel::instance();
    if (model)
        model->markSpeakerChannels(channels);
    setObjectName(QStringLiteral("associatedDevAdd"));
    setFixedSize(640, 490);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    auto *trees = new QHBoxLayout;
    trees->setObjectName(QStringLiteral("horizontalLayout_3"));
    auto *left = new QVBoxLayout;
    left->setObjectName(QStringLiteral("verticalLayout"));
    auto *label = new QLabel(languageText(2810), this);
    label->setObjectName(QStringLiteral("label"));
    m_source = new QTreeView(this);
    m_source->setObjectName(QStringLiteral("SourceTree"));
    left->addWidget(label);
    left->addWidget(m_source);
    m_export = new QPushButton(QStringLiteral(">>"), this);
    m_export->setToolTip(languageText(1722));
    m_export->setObjectName(QStringLiteral("tablebtn"));
    auto *right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *label2 = new QLabel(languageText(2811), this);
    label2->setObjectName(QStringLiteral("label_2"));
    m_picked = new QTreeView(this);
    m_picked->setObjectName(QStringLiteral("CustomTree"));
    right->addWidget(label2);
    right->addWidget(m_picked);
    trees->addLayout(left);
    trees->addWidget(m_export);
    trees->addLayout(right);
    outer->addLayout(trees);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_4"));
    m_confirm = new QPushButton(languageText(2112), this);
    m_confirm->setObjectName(QStringLiteral("tablebtn"));
    buttons->addStretch();
    buttons->addWidget(m_confirm);
    outer->addLayout(buttons);

    m_pickedProxy = new ydTreeModelProxy(true, this);
    m_pickedProxy->setSourceModel(model);
    m_pickedProxy->setFilterMode(kPickedForSpeaker);
    m_pickedProxy->setDynamicSortFilter(true);
    m_picked->setModel(m_pickedProxy);
    m_picked->setAcceptDrops(false);
    m_picked->setDragEnabled(false);
    auto *pickedDelegate = new SpeakerTreeViewDelegate(0, this);
    m_picked->setItemDelegate(pickedDelegate);
    connect(pickedDelegate, &SpeakerTreeViewDelegate::UpDateSpeakerView, this, [this] {
        m_source->viewport()->update();
        m_picked->viewport()->update();
        m_pickedProxy->update();
    });

    m_sourceProxy = new ydTreeModelProxy(true, this);
    m_sourceProxy->setSourceModel(model);
    m_sourceProxy->setFilterMode(kCanServeSpeaker);
    m_sourceProxy->setDynamicSortFilter(true);
    m_source->setModel(m_sourceProxy);
    auto *delegate = new YdAlarmConfigDelege(kSpeakerCameras, this);
    m_source->setItemDelegate(delegate);
    connect(delegate, &YdAlarmConfigDelege::UpdateSpeakerSelected, this,
            [this](const QModelIndex &source, Qt::CheckState state) {
                m_pending[QPersistentModelIndex(source)] = int(state);
                m_source->viewport()->update();
            });
    // update(), not invalidate(): the proxies keep the verdicts of their last
    // walk, and picks change no row of the tree that would tell them.
    m_sourceProxy->update();
    m_pickedProxy->update();
    setUpTree(m_source);
    setUpTree(m_picked);

    connect(m_export, &QPushButton::clicked, this, &associatedDevAdd::exportChannels);
    connect(m_confirm, &QPushButton::clicked, this, &associatedDevAdd::OnTriggeredModify);
}

void associatedDevAdd::exportChannels()
{
    ydTreeModel *model = ydTreeModel::instance();
    if (model)
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
            if (it.key().isValid())
                model->setData(it.key(), it.value(), int(YdCheckRole::SpeakerCommit));
    m_pending.clear();
    m_pickedProxy->update();
    m_picked->expandAll();
    m_picked->viewport()->update();
}

void associatedDevAdd::OnTriggeredModify() { emit doneRequest(0, nullptr); }

QList<ydChannelData *> associatedDevAdd::selectedChannels() const
{
    QList<ydChannelData *> out;
    ydTreeModel *model = ydTreeModel::instance();
    if (!model)
        return out;
    for (ydChannelData *c : model->allChannels(2))
        if (c->checkState(YdCheckRole::SpeakerCommit) == 2)
            out << c;
    return out;
}
