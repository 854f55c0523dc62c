/*
 * Builds the alarm event page: type and level boxes, a search field, the alarm table, and a
 * details pane with picture, video and processing records. The boxes set the filters of the alarm
 * list itself, while the search text filters a proxy between the list's event model and the table,
 * so a table index has to be mapped back before it leads to an alarm. A click or an auto-chosen
 * new alarm passes through select to updateDetails, the one place that sets m_current. That
 * pointer is borrowed from the list and is cleared when the list reports the alarm deleted or no
 * longer holds it after a reset.
 */
#include "widget_alarm_event.h"

#include "alarm_modelitem.h"
#include "alarm_tablemodel.h"
#include "alarmprocesswidgets.h"
#include "date_text.h"
#include "device_login_mode.h"
#include "dialog_base.h"
#include "language_text.h"
#include "localrecordhooks.h"
#include "logincontext.h"
#include "ydusertable.h"
#include "model_msghelper.h"
#include "skin_paths.h"
#include "widget_menu_openpicture.h"
#include "yd_clock.h"
#include "ydalarmeventdelegate.h"
#include "ydalarmeventmodel.h"
#include "ydalarmkinds.h"
#include "ydalarmplaybackwidget.h"
#include "ydemailmanager.h"
#include "ydequipmentheadview.h"
#include "ydlineedit.h"
#include "ydproxies.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

void alarmEventToast(const QString &text, bool success = false)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(text, success, 0, false, 3000, true);
}

QLabel *textLabel(const QString &text, const char *objectName, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    if (objectName)
        l->setObjectName(QString::fromLatin1(objectName));
    return l;
}

QCheckBox *box(const char *name, int text, QWidget *parent)
{
    auto *b = new QCheckBox(languageText(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QFrame *styledFrame(const char *name, QWidget *parent, bool raised)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::StyledPanel);
    if (raised)
        f->setFrameShadow(QFrame::Raised);
    return f;
}

// A "nothing here" page: a picture above its text, both centred.
QWidget *emptyPage(const char *frameName, const char *picture, int size, int text, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(frameName));
    frame->setProperty("class", QStringLiteral("default"));
    auto *v = new QVBoxLayout(frame);
    v->addStretch();
    auto *pic = new QLabel(frame);
    pic->setFixedSize(size, size);
    // Scaling without an aspect mode stretches the picture to the square, whatever its own
    // proportions.
    pic->setPixmap(QPixmap(imagePath(QString::fromLatin1(picture))).scaled(size, size));
    auto *caption = textLabel(languageText(text), "defaultText", frame);
    caption->setAlignment(Qt::AlignCenter);
    v->addWidget(pic, 0, Qt::AlignHCenter);
    v->addWidget(caption, 0, Qt::AlignHCenter);
    v->addStretch();
    return frame;
}

// Kinds that concern the device as a whole; sendEmail leaves the channel name out of the mail for
// them.
bool deviceLevelKind(int kind)
{
    return kind == yd_alarm::KindDisk || kind == yd_alarm::KindDeviceLog || kind == yd_alarm::KindConnectionLost;
}

} // namespace

Widget_Alarm_Event::Widget_Alarm_Event(QWidget *parent, alarm_tablemodel *list, const AlarmEventPageHooks &hooks,
                                       const AlarmEventPageOptions &options)
    : QWidget(parent)
    , m_list(list ? list : alarm_tablemodel::instance())
    , m_hooks(hooks)
    , m_options(options)
{
    // The form comes first, because the rest of the constructor works on the widgets it creates.
    buildForm();
    m_picture->installEventFilter(this);
    m_pictureTimer.setInterval(kPictureMs);
    // The boxes are ticked before stateChanged is connected further down, so opening the page does
    // not touch the list's filters; the first change by the user does.
    for (QCheckBox *b : {m_chkMotion, m_chkVideoEx, m_chkPIR, m_chkIO, m_chkIntel, m_chkThermal, m_chkPerson,
                         m_chkUrgent, m_chkMajor, m_chkNormal, m_chkUnknown})
        b->setChecked(true);
    m_process = new YdAlarmProcess(this);
    m_process->hide();
    // The person box is hidden by default, and this has to happen before applyCustomerOptions,
    // which may show it again.
    m_chkPerson->hide();
    applyCustomerOptions();

    m_header = new YdEquipmentHeadView(0, Qt::Horizontal, m_tableView);
    m_tableView->setHorizontalHeader(m_header);
    m_model = m_list->eventModel();
    m_proxy = new YdAlarmEventProxy(this);
    m_proxy->setSourceModel(m_model);
    m_model->setProxy(m_proxy);
    m_delegate = new YdAlarmEventDelegate(this);
    m_tableView->setModel(m_proxy);
    m_tableView->setItemDelegate(m_delegate);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setMouseTracking(true);
    m_tableView->setShowGrid(false);
    m_tableView->verticalHeader()->hide();
    m_header->setStretchLastSection(true);
    m_header->setHighlightSections(false);
    m_tableView->setSortingEnabled(true);
    m_header->setSortIndicatorShown(true);
    // Switching sorting on already sorts by the header's current section, so the wanted start
    // order, column 1 descending, is set after it.
    m_tableView->sortByColumn(1, Qt::DescendingOrder);
    m_header->setSectionResizeMode(0, QHeaderView::Fixed);
    // Widths and hidden columns are set after setModel, because a header without a model has no
    // sections to take them.
    const int widths[] = {10, 100, 230, 150, 260, 130, 130, 110, 130};
    for (int c = 0; c < int(sizeof widths / sizeof widths[0]); ++c)
        m_tableView->setColumnWidth(c, widths[c]);
    if (DeviceLoginMode == 1)
        applyDeviceLoginLayout();

    // These two connections keep the header box and the row boxes in step: a row's change updates
    // the header, and a click on the header goes back to the rows.
    connect(m_model, &YdAlarmEventModel::checkStateToHeaderView, m_header,
            &YdEquipmentHeadView::onCheckStateChangeToTable);
    connect(m_header, &YdEquipmentHeadView::checkStateChange, m_model, &YdAlarmEventModel::onCheckStateChange);
    connect(m_btnHideOrShow, &QToolButton::clicked, this, &Widget_Alarm_Event::hideOrShowDetails);
    for (QCheckBox *b : {m_chkMotion, m_chkVideoEx, m_chkPIR, m_chkIO, m_chkIntel, m_chkThermal, m_chkPerson,
                         m_chkUrgent, m_chkMajor, m_chkNormal, m_chkUnknown})
        connect(b, &QCheckBox::stateChanged, this, &Widget_Alarm_Event::stateChanged);
    connect(m_filterEdit, &QLineEdit::textChanged, this, &Widget_Alarm_Event::SearchFilter);
    connect(m_model, &YdAlarmEventModel::addAlarm, this, &Widget_Alarm_Event::addAlarmRsp);
    // A refill trims the list's oldest alarms, filtered ones included: the
    // pane never keeps an alarm the list has deleted.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The pointer is looked up by value and not followed, since the alarm behind it may
        // already be deleted. updateDetails(nullptr) does not read the old alarm either.
        if (m_current && !m_list->rows().contains(m_current))
            updateDetails(nullptr);
    });
    connect(m_tableView, &QTableView::clicked, this, &Widget_Alarm_Event::clicked);
    // The two buttons share one pop-up. m_batch notes which of them opened it, and processRecords
    // reads the flag when the comment is submitted to choose between the ticked rows and the
    // current alarm.
    connect(m_btnBatch, &QPushButton::clicked, this, [this] {
        m_batch = true;
        processPopup();
    });
    connect(m_btnProcess, &QPushButton::clicked, this, [this] {
        m_batch = false;
        processPopup();
    });
    connect(m_process, &YdAlarmProcess::submitComments, this, &Widget_Alarm_Event::processRecords);
    // Requests from a table row are followed while the page is not maximised; when it is, the
    // details pane offers the picture and the video.
    connect(m_delegate, &YdAlarmEventDelegate::openPicReq, this, [this](const QString &path) {
        if (!m_maximised)
            openPicture(path);
    });
    connect(m_delegate, &YdAlarmEventDelegate::openVideoReq, this, [this](const QString &path) {
        if (!m_maximised && !path.isEmpty())
            openVideo(path);
    });
    connect(m_video, &YdAlarmPlayBackWidget::videoFullScreen, this, &Widget_Alarm_Event::openVideo);
    connect(&m_pictureTimer, &QTimer::timeout, this, &Widget_Alarm_Event::delayshowPic);
    connect(m_list, &alarm_tablemodel::updateProcessReq, this, &Widget_Alarm_Event::processRecordsByPopup);
    connect(m_btnSendEmail, &QPushButton::clicked, this, &Widget_Alarm_Event::sendEmail);
    connectMail();
}

Widget_Alarm_Event::~Widget_Alarm_Event()
{
    // The player is still alive here, because child widgets are destroyed later, in the base class
    // destructor.
    m_video->stop();
}

// Called by the constructor and again before a mail is sent, so a mail manager that becomes
// available after the page was built is still connected. The unique connection keeps a repeated
// call from making onEmailRsp run twice for one result.
void Widget_Alarm_Event::connectMail()
{
    if (!YdEMailManager::isEnabled())
        return;
    if (YdEMailManager *mail = YdEMailManager::instance())
        connect(mail, &YdEMailManager::SendMailResultSig, this, &Widget_Alarm_Event::onEmailRsp, Qt::UniqueConnection);
}

void Widget_Alarm_Event::buildForm()
{
    resize(811, 709);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);

    // 1. type and level boxes
    m_pAllChkBar = styledFrame("m_pAllChkBar", this, false);
    auto *bars = new QVBoxLayout(m_pAllChkBar);
    bars->setSpacing(9);
    // Setting the left margin means passing the other three again, so they are read back from the
    // style's defaults.
    bars->setContentsMargins(15, bars->contentsMargins().top(), bars->contentsMargins().right(),
                             bars->contentsMargins().bottom());
    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(9);
    m_labAlarmType = textLabel(languageText(12), "m_labAlarmType", m_pAllChkBar);
    m_chkMotion = box("m_chkMotion", 145, m_pAllChkBar);
    m_chkVideoEx = box("m_chkVideoEx", 304, m_pAllChkBar);
    m_chkPIR = box("m_chkPIR", 186, m_pAllChkBar);
    m_chkIO = box("m_chkIO", 5, m_pAllChkBar);
    m_chkIntel = box("m_chkIntel", 109, m_pAllChkBar);
    m_chkThermal = box("m_chkThermal", 2672, m_pAllChkBar);
    m_chkPerson = box("m_chkPerson", 1314, m_pAllChkBar);
    typeRow->addWidget(m_labAlarmType);
    for (QCheckBox *b : {m_chkMotion, m_chkVideoEx, m_chkPIR, m_chkIO, m_chkIntel, m_chkThermal, m_chkPerson})
        typeRow->addWidget(b);
    typeRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *levelRow = new QHBoxLayout;
    levelRow->setSpacing(9);
    m_labLevel = textLabel(languageText(2779), "m_labLevel", m_pAllChkBar);
    m_chkUrgent = box("m_chkUrgent", 2780, m_pAllChkBar);
    m_chkMajor = box("m_chkMajor", 2781, m_pAllChkBar);
    m_chkNormal = box("m_chkNormal", 156, m_pAllChkBar);
    m_chkUnknown = box("m_chkUnknown", 648, m_pAllChkBar);
    levelRow->addWidget(m_labLevel);
    for (QCheckBox *b : {m_chkUrgent, m_chkMajor, m_chkNormal, m_chkUnknown})
        levelRow->addWidget(b);
    levelRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    bars->addLayout(typeRow);
    bars->addLayout(levelRow);
    page->addWidget(m_pAllChkBar);

    // 2. batch button, auto-choose, search
    m_pSearchBar = styledFrame("m_pSearchBar", this, true);
    auto *search = new QHBoxLayout(m_pSearchBar);
    search->setSpacing(12);
    search->setContentsMargins(search->contentsMargins().left(), 0, search->contentsMargins().right(), 0);
    m_btnBatch = new QPushButton(m_pSearchBar);
    m_btnBatch->setObjectName(QStringLiteral("tablebtn"));
    m_btnBatch->setFixedSize(32, 32);
    m_btnBatch->setIcon(QIcon(imagePath(QStringLiteral("Alarm/BatchProcess"))));
    m_btnBatch->setIconSize(QSize(24, 24));
    m_btnBatch->setToolTip(languageText(2782));
    m_chkAutoChoose = box("m_chkAutoChoose", 2783, m_pSearchBar);
    m_filterEdit = new ydBaseLineEdit(m_pSearchBar);
    m_filterEdit->setObjectName(QStringLiteral("m_filterEdit"));
    m_filterEdit->setMaximumSize(200, 30);
    m_filterEdit->setPlaceholderText(languageText(475));
    m_filterEdit->setClearButtonEnabled(true);
    m_searchAction = m_filterEdit->addAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))),
                                             QLineEdit::TrailingPosition);
    search->addWidget(m_btnBatch);
    search->addWidget(m_chkAutoChoose);
    search->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    search->addWidget(m_filterEdit);
    page->addWidget(m_pSearchBar);

    // 3. the table
    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("AlarmTable"));
    page->addWidget(m_tableView);

    // 4. details
    m_pAllDetails = styledFrame("m_pAllDetails", this, false);
    auto *details = new QVBoxLayout(m_pAllDetails);
    details->setSpacing(0);
    details->setContentsMargins(0, 0, 0, 0);
    m_pDetailsTitle = styledFrame("m_pDetailsTitle", m_pAllDetails, true);
    auto *title = new QHBoxLayout(m_pDetailsTitle);
    title->setSpacing(12);
    title->setContentsMargins(title->contentsMargins().left(), 3, 3, 3);
    m_labDetails = textLabel(languageText(2784), "itemName", m_pDetailsTitle);
    m_labSrcName = textLabel(QString(), "itemName", m_pDetailsTitle);
    m_labAlarmName = textLabel(QString(), "itemName", m_pDetailsTitle);
    // Device, channel and alarm names come from devices: shown as text.
    m_labSrcName->setTextFormat(Qt::PlainText);
    m_labAlarmName->setTextFormat(Qt::PlainText);
    // Shown with a chosen alarm's names: no empty labels before.
    m_labSrcName->hide();
    m_labAlarmName->hide();
    m_btnSendEmail = new QPushButton(languageText(1439), m_pDetailsTitle);
    m_btnSendEmail->setObjectName(QStringLiteral("detailBtn"));
    m_btnSendEmail->setToolTip(languageText(1439));
    m_btnSendEmail->setMinimumSize(90, 30);
    // Both detail buttons start disabled; select enables them, and updateDetails(nullptr) disables
    // them again.
    m_btnSendEmail->setEnabled(false);
    m_btnSendEmail->setVisible(YdEMailManager::isEnabled());
    m_btnProcess = new QPushButton(languageText(2785), m_pDetailsTitle);
    m_btnProcess->setObjectName(QStringLiteral("detailBtn"));
    m_btnProcess->setToolTip(languageText(2785));
    m_btnProcess->setMinimumSize(90, 30);
    m_btnProcess->setEnabled(false);
    m_labHideOrShow = textLabel(languageText(762), "itemName", m_pDetailsTitle);
    m_btnHideOrShow = new QToolButton(m_pDetailsTitle);
    m_btnHideOrShow->setObjectName(QStringLiteral("toolbutton"));
    m_btnHideOrShow->setMinimumSize(24, 24);
    m_btnHideOrShow->setIcon(QIcon(imagePath(QStringLiteral("Alarm/AlarmClose"))));
    m_btnHideOrShow->setIconSize(QSize(20, 20));
    m_btnHideOrShow->setToolTip(languageText(762));
    title->addWidget(m_labDetails);
    title->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *names = new QHBoxLayout;
    names->setSpacing(42);
    names->addWidget(m_labSrcName);
    names->addWidget(m_labAlarmName);
    title->addLayout(names);
    title->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    title->addWidget(m_btnSendEmail);
    title->addWidget(m_btnProcess);
    auto *toggle = new QHBoxLayout;
    toggle->setSpacing(3);
    toggle->setContentsMargins(0, 0, 0, 0);
    toggle->addWidget(m_labHideOrShow);
    toggle->addWidget(m_btnHideOrShow);
    title->addLayout(toggle);
    details->addWidget(m_pDetailsTitle);

    m_pDetailsFrame = styledFrame("normal", m_pAllDetails, true);
    auto *columns = new QHBoxLayout(m_pDetailsFrame);
    columns->setSpacing(12);
    columns->setContentsMargins(12, 3, 12, 3);
    // Builds one column of the details pane: a title above a stack with the empty notice as page 0
    // and the real content as page 1. updateDetails, fillRecords and the processing methods switch
    // pages by these numbers, so the order of the two addWidget calls must stay.
    const auto column = [&](int titleText, QStackedWidget **stack, const char *stackName, QWidget *empty,
                            QWidget *full) {
        auto *v = new QVBoxLayout;
        v->addWidget(textLabel(languageText(titleText), "TitleText", m_pDetailsFrame));
        *stack = new QStackedWidget(m_pDetailsFrame);
        (*stack)->setObjectName(QString::fromLatin1(stackName));
        (*stack)->addWidget(empty);
        (*stack)->addWidget(full);
        (*stack)->setCurrentIndex(0);
        v->addWidget(*stack);
        columns->addLayout(v, 1);
    };
    // Made without a parent; adding the widget to its stack in column() gives it one, and with it
    // an owner.
    m_picture = new YdFacePicWidget;
    m_picture->setObjectName(QStringLiteral("m_picture"));
    column(617, &m_stackWidgetPic, "m_stackWidgetPic", emptyPage("m_framePicture", "Alarm/NoPicture", 48, 2787, this),
           m_picture);
    m_video = new YdAlarmPlayBackWidget;
    m_video->setObjectName(QStringLiteral("m_video"));
    column(303, &m_stackWidgetVideo, "m_stackWidgetVideo", emptyPage("m_frameVideo", "Alarm/NoVideo", 48, 2788, this),
           m_video);
    m_listWidget = new YdProcessListWidget;
    m_listWidget->setObjectName(QStringLiteral("AlarmListWidget"));
    column(2786, &m_stackWidgetRec, "m_stackWidgetRec", emptyPage("pageNoRec", "Alarm/NoRecord", 64, 2789, this),
           m_listWidget);
    details->addWidget(m_pDetailsFrame);
    page->addWidget(m_pAllDetails);
}

// The three main options exclude one another and the first one set wins: with
// hideVideoAndIntelligent and hidePirThermal both on, the thermal box stays visible.
// personBoxForDevice counts just within the first option, and hidePirAndIoForDevice just within
// personBoxForDevice.
void Widget_Alarm_Event::applyCustomerOptions()
{
    if (m_options.hideVideoAndIntelligent) {
        m_chkVideoEx->hide();
        m_chkIntel->hide();
        if (m_options.personBoxForDevice) {
            m_chkPerson->show();
            if (m_options.hidePirAndIoForDevice) {
                m_chkPIR->hide();
                m_chkIO->hide();
            }
        }
    } else if (m_options.hideIoVideoThermal) {
        m_chkIO->hide();
        m_chkVideoEx->hide();
        m_chkThermal->hide();
    } else if (m_options.hidePirThermal) {
        m_chkPIR->hide();
        m_chkThermal->hide();
    }
}

// Runs at construction and again at the end of setMaximized, which shows the bars and details that
// have to stay hidden in this mode.
void Widget_Alarm_Event::applyDeviceLoginLayout()
{
    for (int c : {5, 6, 7, 8})
        m_tableView->setColumnHidden(c, true);
    // An unset hook counts as no, so the box is then hidden.
    m_chkIO->setVisible(m_hooks.deviceHasAlarmInput && m_hooks.deviceHasAlarmInput());
    m_chkVideoEx->setVisible(m_hooks.deviceShowsVideoException && m_hooks.deviceShowsVideoException());
    for (QWidget *w : std::initializer_list<QWidget *>{m_labLevel, m_chkUrgent, m_chkMajor, m_chkNormal, m_chkUnknown,
                                                       m_pSearchBar, m_pDetailsTitle, m_pDetailsFrame})
        w->hide();
}

// The argument is ignored: whichever box changed, both filter lists are rebuilt from the ticks of
// all boxes. With just Motion, IO and Normal ticked, the list gets categories 0 and 1 and level 1.
// A hidden box still counts by its tick, so hiding one does not filter out its alarms.
void Widget_Alarm_Event::stateChanged(int)
{
    QVector<int> categories, levels;
    if (m_chkMotion->isChecked())
        categories << 0;
    // One box can cover more than one category; this one stands for 2 and 9.
    if (m_chkVideoEx->isChecked())
        categories << 2 << 9;
    if (m_chkIO->isChecked())
        categories << 1;
    if (m_chkPIR->isChecked())
        categories << 8;
    if (m_chkIntel->isChecked())
        categories << 4;
    if (m_chkPerson->isChecked())
        categories << 16;
    if (m_chkThermal->isChecked())
        categories << 48;
    if (m_chkUnknown->isChecked())
        levels << 0;
    if (m_chkNormal->isChecked())
        levels << 1;
    if (m_chkMajor->isChecked())
        levels << 2;
    if (m_chkUrgent->isChecked())
        levels << 3;
    m_list->setFilters(categories, levels);
}

void Widget_Alarm_Event::SetHideIoAlarm() { m_chkIO->hide(); }

void Widget_Alarm_Event::SetHidePirAlarm() { m_chkPIR->hide(); }

void Widget_Alarm_Event::hideOrShowDetails()
{
    // Just the lower frame is toggled. The title bar stays, because it holds the button that
    // brings the details back.
    m_detailsHidden = !m_detailsHidden;
    m_pDetailsFrame->setVisible(!m_detailsHidden);
    m_labHideOrShow->setText(languageText(m_detailsHidden ? 1033 : 762));
    m_btnHideOrShow->setToolTip(m_labHideOrShow->text());
    m_btnHideOrShow->setIcon(
        QIcon(imagePath(m_detailsHidden ? QStringLiteral("Alarm/AlarmOpen") : QStringLiteral("Alarm/AlarmClose"))));
}

void Widget_Alarm_Event::SearchFilter(QString text)
{
    // A fixed string makes characters such as "." or "*" match themselves instead of acting as a
    // pattern.
    m_proxy->setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    // Filtering changes which rows are shown, so the header's check state is worked out again.
    m_model->updateHeaderCheckState();
}

void Widget_Alarm_Event::clicked(QModelIndex index)
{
    // The table's index belongs to the proxy, whose rows are filtered and sorted: the top row on
    // screen may be row 40 of the model. items() goes by model row, so the index is mapped first
    // and its range checked.
    const QModelIndex source = m_proxy->mapToSource(index);
    if (!source.isValid() || source.row() >= m_model->items().size())
        return;
    alarm_modelitem *item = m_model->items().at(source.row());
    // A second click on the chosen alarm does nothing, so its video file is not set again.
    if (item == m_current)
        return;
    select(item);
}

void Widget_Alarm_Event::select(alarm_modelitem *item)
{
    m_delegate->setCurrentAlarm(item->id);
    // Choosing an alarm changes no model data, so the view has to be told to repaint.
    m_tableView->viewport()->update();
    updateDetails(item);
    m_btnProcess->setEnabled(true);
    // While a mail is under way the button stays off, even when another alarm is chosen;
    // onEmailRsp turns it on again.
    if (!m_mailPending)
        m_btnSendEmail->setEnabled(true);
}

void Widget_Alarm_Event::addAlarmRsp(alarm_modelitem *item, alarm_modelitem *delitem)
{
    // The deleted alarm is dealt with first, so the pane lets go of it even when auto-choose is
    // off or no new alarm came with the signal.
    if (delitem && delitem == m_current)
        updateDetails(nullptr);
    if (item && m_chkAutoChoose->isChecked())
        select(item);
}

// Null empties the pane: the names are hidden, playback stops, the stacks go back to their empty
// pages and both buttons are disabled. With an alarm, each part picks its own page, so an alarm
// may show a video but no picture.
void Widget_Alarm_Event::updateDetails(alarm_modelitem *item)
{
    m_current = item;
    if (!item) {
        m_delegate->setCurrentAlarm(0);
        m_labSrcName->clear();
        m_labAlarmName->clear();
        m_labSrcName->hide();
        m_labAlarmName->hide();
        m_video->stop();
        m_stackWidgetPic->setCurrentIndex(0);
        m_stackWidgetVideo->setCurrentIndex(0);
        m_stackWidgetRec->setCurrentIndex(0);
        m_listWidget->clearProcesses();
        m_btnProcess->setEnabled(false);
        m_btnSendEmail->setEnabled(false);
        return;
    }
    m_labSrcName->setText(languageText(10) + QStringLiteral(": ") + item->deviceName + QLatin1Char(' ') +
                          item->channelName);
    m_labAlarmName->setText(languageText(107) + QStringLiteral(": ") + item->text);
    m_labSrcName->show();
    m_labAlarmName->show();
    if (item->captureLinked && !item->capturePath.isEmpty()) {
        m_stackWidgetPic->setCurrentIndex(1);
        // The picture file may not be written yet when its alarm is chosen. The picture page is
        // shown all the same, and the timer looks again through delayshowPic until the file
        // exists.
        if (QFileInfo::exists(item->capturePath))
            m_picture->setPicPath(item->capturePath);
        else if (!m_pictureTimer.isActive())
            m_pictureTimer.start();
    } else {
        m_stackWidgetPic->setCurrentIndex(0);
    }
    if (item->recordLinked && !item->recordPath.isEmpty()) {
        m_video->setFile(item->recordPath);
        m_stackWidgetVideo->setCurrentIndex(1);
    } else {
        // Without the stop, the previous alarm's video would go on playing behind the empty page.
        m_video->stop();
        m_stackWidgetVideo->setCurrentIndex(0);
    }
    fillRecords(item);
}

void Widget_Alarm_Event::fillRecords(alarm_modelitem *item)
{
    // Cleared before the test for records, so those of the previous alarm do not remain in the
    // list when this one has none.
    m_listWidget->clearProcesses();
    if (item->processRecords.isEmpty()) {
        m_stackWidgetRec->setCurrentIndex(0);
        return;
    }
    m_stackWidgetRec->setCurrentIndex(1);
    for (const AlarmProcessRecord *r : item->processRecords)
        m_listWidget->appendProcess(*r);
}

void Widget_Alarm_Event::delayshowPic()
{
    // Emptying the pane does not stop the timer, so the timer stops itself here once no alarm is
    // chosen.
    if (!m_current) {
        m_pictureTimer.stop();
        return;
    }
    // The path is taken from the alarm chosen now, not from the one that started the timer. If the
    // choice has changed in between, the newer alarm's picture is the one waited for.
    if (QFileInfo::exists(m_current->capturePath)) {
        m_picture->setPicPath(m_current->capturePath);
        m_pictureTimer.stop();
    }
}

void Widget_Alarm_Event::processPopup()
{
    QPoint at;
    if (m_batch) {
        // A batch needs at least one ticked row; with a header state of 0 the user gets a message
        // and the pop-up stays closed.
        if (m_model->headerCheckState() == 0) {
            alarmEventToast(languageText(1712));
            return;
        }
        // Opens below the batch button: with the button at global (100, 200) and 32 high, the
        // pop-up goes to (105, 237).
        at = m_btnBatch->mapToGlobal(QPoint(5, 5)) + QPoint(0, m_btnBatch->height());
    } else {
        // Opens above the process button: with the button at global (500, 600) and a pop-up of 300
        // x 200, the corner is (495 - 150, 595 - 200) = (345, 395), so the pop-up's lower edge
        // ends 5 pixels above the button.
        at = m_btnProcess->mapToGlobal(QPoint(-5, -5)) - QPoint(m_process->width() / 2, m_process->height());
    }
    m_process->move(at);
    m_process->show();
}

void Widget_Alarm_Event::processRecords(QString text)
{
    // Stays empty when nobody is logged in; the record is made all the same.
    QString user;
    if (const YdUser *u = LoginContext::instance().currentUser())
        user = u->Name;
    // Built once before the loop, so the alarms of a batch share the same user, text and time.
    const AlarmProcessRecord record{user, text, yd::Clock::instance().now()};
    QList<alarm_modelitem *> marked;
    if (m_batch)
        marked = m_model->checkedItems();
    else if (m_current)
        marked << m_current;
    for (alarm_modelitem *item : marked) {
        item->addProcessRecord(record);
        // The pane is updated just when the current alarm is among those marked. In a batch it may
        // not be ticked, and its records then stay as they are. The page switch matters for an
        // alarm's first record, when the empty notice is still showing.
        if (item == m_current) {
            m_stackWidgetRec->setCurrentIndex(1);
            m_listWidget->prependProcess(record);
        }
    }
    m_tableView->viewport()->update();
}

// Answers the list's updateProcessReq signal and adds no record itself. The table is repainted in
// either case; the record list is rebuilt from the alarm when the id is that of the alarm in the
// pane.
void Widget_Alarm_Event::processRecordsByPopup(quint64 id)
{
    m_tableView->viewport()->update();
    if (m_current && m_current->id == id) {
        m_listWidget->clearProcesses();
        m_stackWidgetRec->setCurrentIndex(1);
        for (const AlarmProcessRecord *r : m_current->processRecords)
            m_listWidget->appendProcess(*r);
    }
}

void Widget_Alarm_Event::openPicture(QString path)
{
    if (path.isEmpty())
        return;
    // Backslashes become slashes, so paths written in either style are found.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QFileInfo::exists(path)) {
        alarmEventToast(languageText(32).replace(QStringLiteral("%1"), path));
        return;
    }
    // The viewer is sized to hold its 800 x 600 display whole before the
    // frame takes its size; fixing it smaller afterwards cut the picture.
    auto *viewer = new Widget_Menu_OpenPicture;
    viewer->setFixedSize(viewer->size());
    QWidget *owner = m_hooks.mainWindow ? m_hooks.mainWindow() : window();
    auto *dialog = new Dialog_Base(viewer, languageText(165), owner);
    // show() returns at once, so the dialog lives on the heap and deletes itself when it is
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    viewer->addRecentFolder(QFileInfo(path).absoluteFilePath());
    dialog->show();
    m_viewer = dialog;
}

void Widget_Alarm_Event::openVideo(QString path)
{
    if (path.isEmpty())
        return;
    // The page's own hook goes before the program-wide one; with neither set, the request has no
    // effect.
    if (m_hooks.openVideoFile)
        m_hooks.openVideoFile(path);
    else if (LocalRecordHooks::get().openVideoFile)
        LocalRecordHooks::get().openVideoFile(path);
}

void Widget_Alarm_Event::sendEmail()
{
    if (!m_current)
        return;
    // The manager is asked for just when mail is enabled, so a null pointer here covers both a
    // disabled and an absent manager. Either case, like a switched-off one, ends in the same
    // message.
    YdEMailManager *mail = YdEMailManager::isEnabled() ? YdEMailManager::instance() : nullptr;
    if (!mail || !mail->isSwitchOn()) {
        alarmEventToast(languageText(2790));
        return;
    }
    connectMail();
    const alarm_modelitem *a = m_current;
    // The body has two lines, the alarm time and then the device. For kinds that belong to a
    // channel, the channel name follows the device name after a space.
    QString body = languageText(11) + QStringLiteral(": ") +
                   formatDateTime(a->time, QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral(" \r\n") +
                   languageText(10) + QStringLiteral(": ") + a->deviceName;
    if (!deviceLevelKind(a->kind))
        body += QLatin1Char(' ') + a->channelName;
    QStringList attachments;
    if (a->captureLinked && !a->capturePath.isEmpty())
        attachments << a->capturePath;
    // The button and the flag are set before the mail goes out. If the result arrived during the
    // call with m_mailPending still false, onEmailRsp would ignore it and the flag set afterwards
    // would keep the button disabled.
    m_btnSendEmail->setEnabled(false);
    m_mailPending = true;
    mail->sendMailNow(a->text, body, attachments);
}

void Widget_Alarm_Event::onEmailRsp(int code)
{
    // The e-mail manager also reports the alarm list's own mails: only a
    // mail this page sent is answered here.
    if (!m_mailPending)
        return;
    m_mailPending = false;
    // The alarm may have been removed while the mail was under way, so the button comes back just
    // when one is still chosen.
    m_btnSendEmail->setEnabled(m_current != nullptr);
    // Codes 1 to 3 have their own texts and are shown as failures; other codes take the default
    // branch and are shown as success.
    switch (code) {
    case 1: alarmEventToast(languageText(2708)); break;
    case 2: alarmEventToast(languageText(2709)); break;
    case 3: alarmEventToast(languageText(2710)); break;
    default: alarmEventToast(languageText(2707), true); break;
    }
}

void Widget_Alarm_Event::setMaximized(bool maximised)
{
    m_maximised = maximised;
    for (QWidget *w : std::initializer_list<QWidget *>{m_pAllChkBar, m_pSearchBar, m_pDetailsTitle, m_pDetailsFrame})
        w->setVisible(maximised);
    // Column 8 is shown in the maximised page alone; the device-login layout below hides it again
    // in its own mode.
    m_tableView->setColumnHidden(8, !maximised);
    const int m = maximised ? 9 : 0;
    layout()->setContentsMargins(m, m, m, m);
    if (maximised) {
        // The loop above has shown the details frame without regard to m_detailsHidden. Toggling
        // sets the flag back to false and brings label, tooltip and icon in line, so maximising
        // opens the details even if they were folded before.
        if (m_detailsHidden)
            hideOrShowDetails();
        // Has to come last, because the loop has just shown widgets that this layout hides.
        if (DeviceLoginMode == 1)
            applyDeviceLoginLayout();
    }
}

bool Widget_Alarm_Event::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on the details picture opens it in the viewer; an alarm without a picture
    // path ends in openPicture's test for an empty path. The event is passed on afterwards, so the
    // picture widget still gets it.
    if (watched == m_picture && event->type() == QEvent::MouseButtonDblClick && m_current)
        openPicture(m_current->capturePath);
    return QWidget::eventFilter(watched, event);
}
