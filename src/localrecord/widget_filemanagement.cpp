#include "widget_filemanagement.h"

#include "filemanagementwork.h"
#include "language_text.h"
#include "skin_paths.h"
#include "widget_filesearch.h"
#include "ydclientsvgpushbtn.h"
#include "ydlineedit.h"
#include "ydpictureview.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
constexpr int kPageFilterText = 475;
constexpr int kPageSaveAsText = 221;
constexpr int kPageDeleteText = 54;
constexpr int kPagePictureTabText = 617;
constexpr int kPageRecordTabText = 303;
constexpr int kPageShowHideText = 3451;
} // namespace

Widget_FileManagement::Widget_FileManagement(QWidget *parent, ydTreeModel *tree)
    : QFrame(parent)
    , m_model(tree)
{
    resize(630, 496);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_3"));
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(5);
    auto *row = new QHBoxLayout;
    m_pGroupTreeWidget = new QFrame(this);
    m_pGroupTreeWidget->setObjectName(QStringLiteral("m_pGroupTreeWidget"));
    auto *treeLayout = new QVBoxLayout(m_pGroupTreeWidget);
    treeLayout->setObjectName(QStringLiteral("m_pGroupLayout"));
    treeLayout->setSpacing(3);
    m_FilterEdit = new ydBaseLineEdit(m_pGroupTreeWidget);
    m_FilterEdit->setObjectName(QStringLiteral("m_FilterEdit"));
    m_FilterEdit->setMinimumHeight(35);
    treeLayout->addWidget(m_FilterEdit);
    m_pBtnShow = new QPushButton(this);
    m_pBtnShow->setMaximumWidth(10);
    m_pBtnShow->setIconSize(QSize(8, 8));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    row->addWidget(m_pGroupTreeWidget);
    row->addWidget(m_pBtnShow);
    row->addWidget(m_tabs, 1);
    grid->addLayout(row, 0, 0);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    auto *buttons = new QHBoxLayout(frame);
    m_pDeleteBtn = new YdClientSvgPushBtn(frame);
    m_pDeleteBtn->setObjectName(QStringLiteral("m_pDeleteBtn"));
    m_pSaveAsBtn = new YdClientSvgPushBtn(frame);
    m_pSaveAsBtn->setObjectName(QStringLiteral("m_pSaveAsBtn"));
    for (YdClientSvgPushBtn *b : {m_pDeleteBtn, m_pSaveAsBtn}) {
        b->setMinimumSize(32, 32);
        b->setIconSize(QSize(32, 32));
    }
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_pDeleteBtn);
    buttons->addWidget(m_pSaveAsBtn);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addWidget(frame, 1, 0);

    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(245, 247, 248));
    setPalette(pal);
    m_FilterEdit->setPlaceholderText(languageText(kPageFilterText));
    m_FilterEdit->setClearButtonEnabled(true);
    m_filterAction = m_FilterEdit->addAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))),
                                             QLineEdit::TrailingPosition);
    m_pBtnShow->setIcon(QIcon(imagePath(QStringLiteral("preview/hide"))));
    m_pBtnShow->setObjectName(QStringLiteral("showorhide"));
    m_pBtnShow->setToolTip(languageText(kPageShowHideText));
    m_pBtnShow->setStyleSheet(QStringLiteral("background-color: rgb(166, 191, 205); border:0px;"));

    m_tree = new YdTreeView(m_pGroupTreeWidget);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->header()->hide();
    m_tree->setIconSize(QSize(25, 25));
    m_tree->setItemDelegate(new YdItemDelegate(m_tree));
    m_proxy = new ydTreeModelProxy(true, this);
    m_proxy->setFilterMode(1);
    m_proxy->setDynamicSortFilter(true);
    if (m_model)
        m_proxy->setSourceModel(m_model);
    m_tree->setModel(m_proxy);
    m_tree->setProxyModel(m_proxy);
    treeLayout->addWidget(m_tree, 1);

    m_pSaveAsBtn->setToolTip(languageText(kPageSaveAsText));
    m_pSaveAsBtn->setImage(imagePath(QStringLiteral("FileManagement/SaveAs")), QString(), 4, 2);
    m_pDeleteBtn->setToolTip(languageText(kPageDeleteText));
    m_pDeleteBtn->setImage(imagePath(QStringLiteral("preview/Delete")), QString(), 4, 2);

    m_work = new FileManagementWork(this);
    m_video = new Widget_FileSearch_Video(m_model, this);
    m_picture = new Widget_FileSearch_Picture(m_model, this);
    m_tabs->addTab(m_picture, languageText(kPagePictureTabText));
    m_tabs->addTab(m_video, languageText(kPageRecordTabText));

    connect(m_pBtnShow, &QPushButton::clicked, this, &Widget_FileManagement::showOrHideWidget);
    connect(m_pDeleteBtn, &QPushButton::clicked, this, &Widget_FileManagement::deleteFiles);
    connect(m_pSaveAsBtn, &QPushButton::clicked, this, &Widget_FileManagement::savaAs);
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        const QModelIndex source = m_proxy->mapToSource(index);
        m_picture->doTreeItemClicked(source);
        m_video->doTreeItemClicked(source);
    });
    for (Widget_FileSearch *tab : {m_picture, m_video}) {
        connect(tab, &Widget_FileSearch::searchFileRequest, this, &Widget_FileManagement::doSearchFiles);
        connect(tab, &Widget_FileSearch::searchDelItemRequest, this, &Widget_FileManagement::searchDelItemRespone);
        connect(tab, &Widget_FileSearch::copySelectFiles, this, &Widget_FileManagement::savaAs);
        connect(tab, &Widget_FileSearch::deleteSelectFiles, this, &Widget_FileManagement::deleteFiles);
    }
    connect(m_work, &FileManagementWork::searchFinishedRequest, this, &Widget_FileManagement::searchFinishedRespone);
    connect(m_work, &FileManagementWork::removeFileFinished, this, &Widget_FileManagement::removeFileFinishedRespone);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        Widget_FileSearch *tab = index == 0 ? m_picture : m_video;
        m_tree->setEnabled(!tab->deletedMode);
        m_work->setDeletedMode(tab->deletedMode);
    });
    connect(m_filterAction, &QAction::triggered, this, &Widget_FileManagement::SearchFilter);
    connect(m_FilterEdit, &QLineEdit::textChanged, this, &Widget_FileManagement::SearchFilter);
}

Widget_FileManagement::~Widget_FileManagement() = default;

Widget_FileSearch *Widget_FileManagement::currentTab() const
{
    return m_tabs->currentIndex() == 1 ? m_video : m_picture;
}

void Widget_FileManagement::showOrHideWidget()
{
    const bool show = !m_pGroupTreeWidget->isVisible();
    m_pGroupTreeWidget->setVisible(show);
    m_pBtnShow->setIcon(QIcon(imagePath(show ? QStringLiteral("preview/hide") : QStringLiteral("preview/show"))));
}

void Widget_FileManagement::deleteFiles()
{
    Widget_FileSearch *tab = currentTab();
    if (!tab->hasSelection())
        return;
    tab->operationList = tab->view()->selectedFiles();
    if (tab->operationList.isEmpty())
        return;
    // Deletion cannot be undone: the worker asks first.
    if (!m_work->confirmAndRemove(tab->operationList, tab == m_video))
        tab->operationList.clear();
}

void Widget_FileManagement::savaAs()
{
    Widget_FileSearch *tab = currentTab();
    if (!tab->hasSelection())
        return;
    tab->prepareSaveAs();
    if (tab->operationList.isEmpty())
        return;
    if (tab == m_video) {
        m_work->setConversionGroup(tab->selectedGroup);
        m_work->saveAs(tab->operationList, true);
    } else {
        m_work->saveAs(tab->operationList, false);
    }
}

void Widget_FileManagement::updateBusyPoint() { m_work->setBusyPoint(m_tabs->mapToGlobal(m_tabs->rect().center())); }

void Widget_FileManagement::doSearchFiles(YdFileSearch request)
{
    updateBusyPoint();
    QSet<quint64> live;
    if (request.searchMode == 1 && m_model) {
        // Every channel of the tree: what is not among them was deleted.
        request.idCount = 0;
        for (ydItemData *top : m_model->rootItem() ? m_model->rootItem()->children() : QList<ydItemData *>()) {
            for (ydChannelData *c : m_model->channelsUnderGroup(top, 0)) {
                live.insert(c->id());
                if (request.idCount < quint32(YdFileSearch::kMaxIds))
                    request.channelIds[request.idCount++] = c->id();
            }
        }
    }
    m_work->search(request, live);
}

void Widget_FileManagement::searchFinishedRespone(const QStringList &files) { currentTab()->updatePicureView(files); }

void Widget_FileManagement::removeFileFinishedRespone(const QStringList &removed)
{
    Widget_FileSearch *tab = currentTab();
    QStringList gone;
    for (const QString &f : tab->operationList)
        if (removed.contains(f))
            gone << f;
    tab->view()->removePictures(gone);
    tab->operationList.clear();
}

void Widget_FileManagement::searchDelItemRespone(bool deleted)
{
    m_tree->setEnabled(!deleted);
    m_work->setDeletedMode(deleted);
}

void Widget_FileManagement::SearchFilter()
{
    const QString text = m_FilterEdit->text();
    m_proxy->setSearchExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::Wildcard));
    m_proxy->update();
    m_tree->collapseAll();
    if (!m_model || text.isEmpty())
        return;
    const QMap<QModelIndex, int> found = m_model->findChannelsByName(text);
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const int type = ydTreeModel::itemTypeOf(it.key());
        if (type == 1 || type == 3)
            openTreeRows(m_tree, m_proxy->mapFromSource(it.key()), 1);
    }
}

void Widget_FileManagement::resizeEvent(QResizeEvent *e)
{
    updateBusyPoint();
    QFrame::resizeEvent(e);
}
