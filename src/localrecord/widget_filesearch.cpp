#include "widget_filesearch.h"

#include "app_utils.h"
#include "date_text.h"
#include "language_text.h"
#include "localfilenames.h"
#include "localrecordhooks.h"
#include "model_msghelper.h"
#include "outside_text.h"
#include "widget_filesearch_paging.h"
#include "widget_menu_openpicture.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydfiledialog.h"
#include "yditemdata.h"
#include "ydpictureview.h"
#include "ydtreemodel.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kSearchInText = 748;
constexpr int kStartTimeText = 264;
constexpr int kTypeText = 741;
constexpr int kEndTimeText = 77;
constexpr int kSearchText = 475;
constexpr int kDeviceText = 750;
constexpr int kChannelText = 751;
constexpr int kPictureTabText = 624;
constexpr int kVideoTabText = 625;
constexpr int kSelectedChannelsText = 618;
constexpr int kDeletedChannelsText = 619;
constexpr int kAllText = 14;
constexpr int kManualText = 132;
constexpr int kAlarmText = 1;
constexpr int kDownloadText = 73;
constexpr int kTimeOrderText = 473;
constexpr int kNothingSelectedText = 474;
constexpr int kNothingFoundText = 623;
constexpr int kGroupChannelNoneText = 155;
constexpr int kNoChannelText = 622;
constexpr int kNameNotValidText = 111;
constexpr int kGroupType = 3;
constexpr int kChannelType = 4;

void searchToast(int text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), false, 0, false, 3000, true);
}

QLabel *makeLabel(int text, QWidget *parent, QSize minimum)
{
    auto *l = new QLabel(languageText(text), parent);
    l->setMinimumSize(minimum);
    return l;
}

QString devTimeText(const QDateTime &t)
{
    return formatDateTime(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

Widget_FileSearch::Widget_FileSearch(int fileKind, ydTreeModel *tree, QWidget *parent)
    : QWidget(parent)
    , m_fileKind(fileKind)
    , m_tree(tree)
{
    resize(773, 493);
    const QSize labelSize(75, 23);
    auto *layout = new QVBoxLayout(this);
    m_pLabTab = makeLabel(fileKind == 0 ? kPictureTabText : kVideoTabText, this, QSize(125, 23));
    m_pLabTab->setObjectName(QStringLiteral("m_pLabTab"));
    layout->addWidget(m_pLabTab);

    auto *conditions = new QGridLayout;
    auto *searchIn = makeLabel(kSearchInText, this, labelSize);
    searchIn->setObjectName(QStringLiteral("m_pLabSearchIn"));
    m_pComSearch = new YdXPComboBox(this);
    m_pComSearch->setObjectName(QStringLiteral("m_pComSearch"));
    m_pComSearch->setMinimumSize(150, 35);
    auto *endLabel = makeLabel(kEndTimeText, this, labelSize);
    endLabel->setObjectName(QStringLiteral("m_pLabEndTime"));
    m_pDateTimeEditEnd = new YdDateTimeEdit(this);
    m_pDateTimeEditEnd->setObjectName(QStringLiteral("m_pDateTimeEditEnd"));
    m_pDateTimeEditEnd->setMinimumSize(180, 35);
    auto *startLabel = makeLabel(kStartTimeText, this, labelSize);
    startLabel->setObjectName(QStringLiteral("m_pLabStartTime"));
    m_pDateTimeEditStart = new YdDateTimeEdit(this);
    m_pDateTimeEditStart->setObjectName(QStringLiteral("m_pDateTimeEditStart"));
    m_pDateTimeEditStart->setMinimumSize(180, 35);
    m_pBtnSearch = new QPushButton(languageText(kSearchText), this);
    m_pBtnSearch->setMinimumSize(125, 35);
    m_pBtnSearch->setObjectName(QStringLiteral("tablebtn"));
    auto *typeLabel = makeLabel(kTypeText, this, labelSize);
    typeLabel->setObjectName(QStringLiteral("m_pLabSearchIn_2"));
    m_pComSearchType = new YdXPComboBox(this);
    m_pComSearchType->setObjectName(QStringLiteral("m_pComSearchType"));
    m_pComSearchType->setMinimumSize(150, 35);
    m_pLabDevice = makeLabel(kDeviceText, this, QSize(125, 23));
    m_pLabDevice->setObjectName(QStringLiteral("m_pLabDevice"));
    m_pLabChannel = makeLabel(kChannelText, this, QSize(125, 23));
    m_pLabChannel->setObjectName(QStringLiteral("m_pLabChannel"));
    conditions->addWidget(searchIn, 0, 0);
    conditions->addWidget(m_pComSearch, 0, 1);
    conditions->addWidget(startLabel, 0, 2);
    conditions->addWidget(m_pDateTimeEditStart, 0, 3);
    conditions->addWidget(m_pBtnSearch, 0, 4);
    conditions->addWidget(typeLabel, 1, 0);
    conditions->addWidget(m_pComSearchType, 1, 1);
    conditions->addWidget(endLabel, 1, 2);
    conditions->addWidget(m_pDateTimeEditEnd, 1, 3);
    conditions->addWidget(m_pLabDevice, 2, 0, 1, 2);
    conditions->addWidget(m_pLabChannel, 2, 2, 1, 2);
    layout->addLayout(conditions);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setMinimumHeight(4);
    layout->addWidget(line);
    m_pPictureView = new YdPictureView(this);
    m_pPictureView->setObjectName(QStringLiteral("m_pPictureView"));
    m_pPictureView->setMinimumSize(500, 300);
    layout->addWidget(m_pPictureView, 1);
    m_pPaging = new Widget_FileSearch_Paging(this);
    m_pPaging->setObjectName(QStringLiteral("m_pPaging"));
    layout->addWidget(m_pPaging, 0, Qt::AlignHCenter);

    m_pComSearch->addItem(languageText(kSelectedChannelsText), 0);
    m_pComSearch->addItem(languageText(kDeletedChannelsText), 1);
    m_pComSearch->setCurrentIndex(0);
    m_pComSearchType->addItem(languageText(kAllText), 0);
    m_pComSearchType->addItem(languageText(kManualText), 1);
    if (fileKind == 1)
        m_pComSearchType->addItem(languageText(kDownloadText), 2);
    m_pComSearchType->addItem(languageText(kAlarmText), 3);
    const QDate today = QDate::currentDate();
    m_pDateTimeEditStart->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    m_pDateTimeEditEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));

    connect(m_pPaging, &Widget_FileSearch_Paging::openPage, m_pPictureView, &YdPictureView::setCurPage);
    connect(m_pPictureView, &YdPictureView::pageCountChanged, m_pPaging, &Widget_FileSearch_Paging::setPages);
    connect(m_pComSearch, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Widget_FileSearch::searchInCurIndexChanged);
    connect(m_pBtnSearch, &QPushButton::clicked, this, &Widget_FileSearch::doBtnSearchClicked);
    connect(m_pPictureView, &YdPictureView::mouseDoubleClicked, this, [this](const QString &p) { openFile(p); });
    connect(m_pPictureView, &YdPictureView::ActionDelFileTrigger, this, &Widget_FileSearch::deleteSelectFiles);
    connect(m_pPictureView, &YdPictureView::ActionCopyFileTrigger, this, &Widget_FileSearch::copySelectFiles);
}

bool Widget_FileSearch::hasSelection() const { return !m_pPictureView->selectedPositions().isEmpty(); }

void Widget_FileSearch::searchInCurIndexChanged(int index)
{
    deletedMode = m_pComSearch->itemData(index).toInt() != 0;
    emit searchDelItemRequest(deletedMode);
}

void Widget_FileSearch::doTreeItemClicked(const QModelIndex &index)
{
    ydItemData *item = index.isValid() ? ydTreeModel::itemOf(index) : nullptr;
    if (!item)
        return;
    selectedGroupId = selectedChannelId = -1;
    selectedGroup = nullptr;
    selectedChannel = nullptr;
    if (item->itemType() == kGroupType) {
        selectedGroup = item;
        m_pLabChannel->setText(languageText(kGroupChannelNoneText));
        setPlainLabelText(m_pLabDevice, item->name());
        selectedGroupId = qint64(item->id());
    } else if (item->itemType() == kChannelType) {
        auto *channel = qobject_cast<ydChannelData *>(item);
        if (!channel)
            return;
        selectedChannel = channel;
        selectedGroupId = qint64(channel->groupId());
        selectedChannelId = qint64(channel->id());
        selectedGroup = m_tree ? m_tree->findGroup(channel->groupId()) : nullptr;
        setPlainLabelText(m_pLabChannel, channel->name());
        setPlainLabelText(m_pLabDevice, ydTreeModel::deviceNameOfChannel(channel));
    } else {
        m_pLabDevice->setText(languageText(kDeviceText));
        m_pLabChannel->setText(languageText(kNoChannelText));
    }
}

void Widget_FileSearch::doBtnSearchClicked()
{
    const QDateTime start = m_pDateTimeEditStart->dateTime();
    const QDateTime end = m_pDateTimeEditEnd->dateTime();
    if (!(start < end)) {
        searchToast(kTimeOrderText);
        return;
    }
    YdFileSearch request;
    request.clear();
    request.fileKind = quint32(m_fileKind);
    request.searchMode = m_pComSearch->currentData().toUInt();
    request.fileType = m_pComSearchType->currentData().toUInt();
    request.endTime = dateTimeTextToDevTime(devTimeText(end));
    request.startTime = dateTimeTextToDevTime(devTimeText(start));
    if (request.searchMode == 0) {
        const bool none = (!selectedGroup && !selectedChannel) || (selectedGroupId == -1 && selectedChannelId == -1);
        ydItemData *group = m_tree && selectedGroupId != -1 ? m_tree->findGroup(quint64(selectedGroupId)) : nullptr;
        ydChannelData *channel =
            m_tree && selectedChannelId != -1 ? m_tree->findChannelById(quint64(selectedChannelId), 3) : nullptr;
        if (none || (selectedGroupId != -1 && !group) || (selectedChannelId != -1 && !channel)) {
            searchToast(kNothingSelectedText);
            return;
        }
        if (channel) {
            request.channelIds[0] = channel->id();
            request.idCount = 1;
        } else {
            // A request holds at most kMaxIds channels; the rest of a larger
            // group is left out rather than written past the array.
            for (ydChannelData *c : m_tree->channelsUnderGroup(group, 0)) {
                if (request.idCount >= quint32(YdFileSearch::kMaxIds))
                    break;
                request.channelIds[request.idCount++] = c->id();
            }
        }
    }
    m_pPictureView->clearPictures();
    m_pPaging->reset();
    emit searchFileRequest(request);
}

void Widget_FileSearch::updatePicureView(const QStringList &files)
{
    if (files.isEmpty()) {
        searchToast(kNothingFoundText);
        return;
    }
    m_pPictureView->setMode(m_fileKind == 1);
    m_pPictureView->appendPictures(files);
}

void Widget_FileSearch::prepareSaveAs()
{
    operationList.clear();
    const QStringList selection = m_pPictureView->selectedFiles();
    if (selection.isEmpty())
        return;
    YdFileDialog chooser;
    chooser.fileMode = 0;
    chooser.acceptMode = 1;
    chooser.directory = QFileInfo(selection.first()).absolutePath();
    // Our own format is offered under the extension the customer's files carry (".lf" or ".rf").
    chooser.nameFilters = m_fileKind == 1
                              ? QStringList{QStringLiteral("*") + recordFileExtension(0), QStringLiteral("*.mp4"),
                                            QStringLiteral("*.avi")}
                              : QStringList{QStringLiteral("*.png"), QStringLiteral("*.bmp"), QStringLiteral("*.jpg"),
                                            QStringLiteral("*.tiff")};
    chooser.exec();
    const QString name = chooser.selectedFile;
    if (name.isEmpty())
        return;
    if (selection.size() == 1) {
        const bool right = m_fileKind == 1 ? isVideoFile(name) : isPictureFile(name);
        if (!right) {
            searchToast(kNameNotValidText);
            return;
        }
    }
    operationList = selection;
    operationList << name;
}

Widget_FileSearch_Picture::Widget_FileSearch_Picture(ydTreeModel *tree, QWidget *parent)
    : Widget_FileSearch(0, tree, parent)
{
}

void Widget_FileSearch_Picture::openFile(const QString &path) { openPictureViewer(path, this); }

Widget_FileSearch_Video::Widget_FileSearch_Video(ydTreeModel *tree, QWidget *parent)
    : Widget_FileSearch(1, tree, parent)
{
}

void Widget_FileSearch_Video::openFile(const QString &path)
{
    if (LocalRecordHooks::get().openVideoFile)
        LocalRecordHooks::get().openVideoFile(path);
}
