#include "customgroupwidget.h"

#include "databasewrap.h"
#include "dbevents.h"
#include "language_text.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "ydcheckdelegates.h"
#include "yddevtreeview.h"
#include "ydlineedit.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <QAction>
#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {
// The proxies' filter modes: custom groups on one side, the whole system's
// devices and channels on the other.
constexpr int kGroupMode = 13;
constexpr int kSourceMode = 14;
// The check-box delegate kind of custom channel groups.
constexpr int kCustomGroupChecks = 2;
constexpr int kTextAsGroups = 1797, kTextNewGroup = 504, kTextModify = 2112, kTextDelete = 54;
constexpr int kTextAddPickedTip = 1722, kTextSearch = 475, kTextSaved = 1798, kTextSaveFailed = 1061;

void addSearchAction(ydBaseLineEdit *field, QObject *receiver, void (CustomGroupWidget::*slot)())
{
    field->setPlaceholderText(languageText(kTextSearch));
    field->setClearButtonEnabled(true);
    auto *action = new QAction(QIcon(imagePath(QStringLiteral("preview/Zoom"), true, QStringLiteral("svg"))),
                               QString(), field);
    field->addAction(action, QLineEdit::TrailingPosition);
    auto *w = static_cast<CustomGroupWidget *>(receiver);
    QObject::connect(action, &QAction::triggered, w, slot);
    QObject::connect(field, &QLineEdit::textChanged, w, slot);
}
} // namespace

CustomGroupWidget::CustomGroupWidget(QWidget *parent, ydTreeModel *tree)
    : QWidget(parent), m_tree(tree ? tree : ydTreeModel::instance())
{
    setObjectName(QStringLiteral("CustomGroupWidget"));
    resize(1133, 813);
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_chkGroup = new QCheckBox(languageText(kTextAsGroups), this);
    m_chkGroup->setObjectName(QStringLiteral("chk_group"));
    row->addWidget(m_chkGroup);
    row->addItem(new QSpacerItem(498, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_btnAddGroup = new QPushButton(languageText(kTextNewGroup), this);
    m_btnModify = new QPushButton(languageText(kTextModify), this);
    m_btnDelete = new QPushButton(languageText(kTextDelete), this);
    for (QPushButton *b : {m_btnAddGroup, m_btnModify, m_btnDelete}) {
        b->setMinimumWidth(75);
        row->addWidget(b);
    }
    outer->addLayout(row);

    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_filterDev = new ydBaseLineEdit(this);
    m_filterDev->setObjectName(QStringLiteral("m_FilterDev"));
    m_filterGroup = new ydBaseLineEdit(this);
    m_filterGroup->setObjectName(QStringLiteral("m_FilterGroup"));
    for (ydBaseLineEdit *f : {m_filterDev, m_filterGroup})
        f->setMinimumHeight(35);
    m_sourceTree = new YdTreeView(this);
    m_sourceTree->setObjectName(QStringLiteral("SourceTree"));
    m_btnExport = new QPushButton(QStringLiteral(">>"), this);
    m_btnExport->setToolTip(languageText(kTextAddPickedTip));
    m_btnExport->setMinimumSize(75, 35);
    m_customTree = new ydDevTreeView(this);
    m_customTree->setObjectName(QStringLiteral("CustomTree"));
    grid->addWidget(m_filterDev, 0, 0);
    grid->addWidget(m_filterGroup, 0, 2);
    grid->addWidget(m_sourceTree, 1, 0);
    grid->addWidget(m_btnExport, 1, 1);
    grid->addWidget(m_customTree, 1, 2);
    outer->addLayout(grid);
    // The style sheet's class of these buttons.
    m_btnAddGroup->setObjectName(QStringLiteral("tablebtn"));
    m_btnModify->setObjectName(QStringLiteral("tablebtn"));
    m_btnDelete->setObjectName(QStringLiteral("tablebtn"));
    m_btnExport->setObjectName(QStringLiteral("tablebtn"));

    m_groupProxy = new ydTreeModelProxy(false, this);
    m_groupProxy->setFilterMode(kGroupMode);
    m_groupProxy->setSourceModel(m_tree);
    m_groupProxy->setDynamicSortFilter(true);
    m_groupProxy->update();
    m_customTree->setProxy(m_groupProxy);
    m_customTree->setItemDelegate(new TreeViewLineDelegate(m_customTree));
    m_customTree->header()->hide();
    m_customTree->setIndentation(20);
    m_customTree->setAnimated(true);
    m_customTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_customTree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_customTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_customTree->setMouseTracking(true);
    m_customTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_customTree->header()->setStretchLastSection(true);
    m_customTree->setTextElideMode(Qt::ElideMiddle);
    m_customTree->setAcceptDrops(true);
    m_customTree->setDragEnabled(true);
    m_customTree->expandAll();
    m_customTree->setContextMenuEnabled(true);

    m_sourceProxy = new ydTreeModelProxy(true, this);
    m_sourceProxy->setFilterMode(kSourceMode);
    m_sourceProxy->setSourceModel(m_tree);
    m_sourceProxy->setDynamicSortFilter(true);
    m_sourceProxy->update();
    m_sourceTree->setModel(m_sourceProxy);
    m_sourceTree->setProxyModel(m_sourceProxy);
    m_sourceDelegate = new YdAlarmConfigDelege(kCustomGroupChecks, m_sourceTree);
    m_sourceTree->setItemDelegate(m_sourceDelegate);
    m_sourceTree->header()->hide();
    m_sourceTree->header()->setStretchLastSection(true);
    m_sourceTree->setIndentation(20);
    m_sourceTree->setAnimated(true);
    m_sourceTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_sourceTree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_sourceTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sourceTree->setMouseTracking(true);
    m_sourceTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_sourceTree->setTextElideMode(Qt::ElideMiddle);

    addSearchAction(m_filterDev, this, &CustomGroupWidget::SearchDevFilter);
    addSearchAction(m_filterGroup, this, &CustomGroupWidget::SearchGroupFilter);
    m_filterDev->hide();
    m_filterGroup->hide();
    m_chkGroup->setChecked(false);

    connect(m_btnAddGroup, &QPushButton::clicked, m_customTree,
            static_cast<void (ydDevTreeView::*)()>(&ydDevTreeView::OnTriggeredNewGroup));
    connect(m_btnModify, &QPushButton::clicked, m_customTree,
            static_cast<void (ydDevTreeView::*)()>(&ydDevTreeView::OnTriggeredModify));
    connect(m_btnDelete, &QPushButton::clicked, m_customTree,
            static_cast<void (ydDevTreeView::*)()>(&ydDevTreeView::OnTriggeredDelete));
    connect(m_btnExport, &QPushButton::clicked, this, &CustomGroupWidget::ExportChannels);
    connect(m_customTree, &ydDevTreeView::StartWaitForDialg, this, [this] {
        YdTreeEnv::instance()->showBusy(mapToGlobal(rect().center()), kBusySeconds);
    });
    if (m_tree)
        connect(m_customTree, &ydDevTreeView::dragInModReq, m_tree, &ydTreeModel::dragInModRes);
    connect(m_sourceDelegate, &YdAlarmConfigDelege::UpDateCustomGroupView, m_sourceTree->viewport(),
            static_cast<void (QWidget::*)()>(&QWidget::update));
}

void CustomGroupWidget::ExportChannels()
{
    m_customTree->exportChannels(this, m_chkGroup->isChecked());
}

void CustomGroupWidget::customEvent(QEvent *e)
{
    if (int(e->type()) != DbEventType::GroupChannels)
        return;
    auto *answer = static_cast<QDataBaseEvent *>(e);
    if (answer->status() == DbStatus::Deleted) {
        YdTreeEnv::instance()->hideBusy();
        return;
    }
    if (answer->status() != DbStatus::Inserted)
        return;
    const QList<ydChannelData *> copied = m_customTree->takeExport();
    if (!answer->ok()) {
        // Rows that were not stored do not enter the tree: they would vanish
        // at the next start and their alarm links would point at nothing.
        qDeleteAll(copied);
        YdTreeEnv::instance()->hideBusy();
        YdTreeEnv::instance()->showToast(languageText(kTextSaveFailed), false);
        return;
    }
    QList<YdChannelRecord> rows;
    for (const ydChannelData *c : copied)
        rows << c->row;
    if (m_tree)
        m_tree->addChannels(copied);
    else
        qDeleteAll(copied); // stored: the next start reads them
    DataBaseWrap::instance(QStringLiteral("Alarm"))->postSql([rows](ydDataBase *db) {
        QSqlQuery q(db->database());
        const bool began = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!began)
            qDebug() << "custom group alarm links: BEGIN failed:" << q.lastError().text();
        YdTreeEnv::instance()->addDefaultAlarmConfigs(db, rows);
        if (began && !q.exec(QStringLiteral("COMMIT")))
            qDebug() << "custom group alarm links: COMMIT failed:" << q.lastError().text();
    });
    YdTreeEnv::instance()->showToast(languageText(kTextSaved), true);
    YdTreeEnv::instance()->hideBusy();
}

void CustomGroupWidget::SearchDevFilter() { search(m_filterDev, m_sourceProxy, m_sourceTree); }

void CustomGroupWidget::SearchGroupFilter() { search(m_filterGroup, m_groupProxy, m_customTree); }

void CustomGroupWidget::search(ydBaseLineEdit *field, ydTreeModelProxy *proxy, QAbstractItemView *view)
{
    const QString text = field->text();
    proxy->setSearchExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    proxy->update();
    auto *tree = static_cast<QTreeView *>(view);
    tree->collapseAll();
    if (!m_tree)
        return;
    const QMap<QModelIndex, int> found = m_tree->findChannelsByName(text);
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        if (it.value() == 1 || it.value() == 3)
            openTreeRows(tree, proxy->mapFromSource(it.key()), 1);
}
