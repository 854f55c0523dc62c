#include "widget_playback.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackenv.h"
#include "widget_basic_playback.h"
#include "widget_playback_image.h"
#include "widget_event_playback.h"
#include "widget_playback_smart.h"
#include "widget_tag_playback.h"
#include "ydtreemodel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QMetaMethod>
#include <QPalette>
#include <QTabWidget>

namespace {

QHash<int, Widget_Playback::TabMaker> &page_tabMakers()
{
    static QHash<int, Widget_Playback::TabMaker> makers;
    return makers;
}

bool page_hasSignal(QObject *o, const char *signature)
{
    return o && o->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signature)) >= 0;
}

} // namespace

PlaybackPageHooks &Widget_Playback::hooks()
{
    static PlaybackPageHooks h;
    return h;
}

void Widget_Playback::setTabMaker(int textId, TabMaker maker) { page_tabMakers().insert(textId, std::move(maker)); }

Widget_Playback::Widget_Playback(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Widget_Playback"));
    resize(1273, 832);
    auto *outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    m_tabs->setIconSize(QSize(20, 20));
    outer->addWidget(m_tabs, 0, 0);

    const bool loginMode = YdPlaybackEnv::instance()->deviceLoginMode();
    ydTreeModel *tree = hooks().tree && !loginMode ? hooks().tree() : nullptr;
    m_basic = new widget_basic_playback(tree);
    addTab(m_basic, "Basic", kTextBasic);
    struct Other {
        int text;
        const char *page;
        bool inLoginMode;
    };
    const Other others[] = {{kTextSmart, "Smart", true},   {kTextImage, "Image", false}, {kTextTag, "Tag", false},
                            {kTextEvent, "Event", false},  {kTextBackup, "Backup", true}};
    for (const Other &o : others) {
        if (loginMode && !o.inLoginMode)
            continue;
        TabMaker maker = page_tabMakers().value(o.text);
        // The smart tab lives in this library: it needs no maker from outside.
        if (!maker && o.text == kTextSmart)
            maker = [tree](QWidget *parent) -> QWidget * { return new PlaybackSmartPageTab(tree, parent); };
        if (!maker && o.text == kTextImage)
            maker = [tree](QWidget *parent) -> QWidget * { return new PlaybackImagePageTab(tree, parent); };
        if (!maker && o.text == kTextTag)
            maker = [tree](QWidget *parent) -> QWidget * { return new PlaybackTagPageTab(tree, parent); };
        if (!maker && o.text == kTextEvent)
            maker = [tree](QWidget *parent) -> QWidget * { return new Widget_Event_Playback(tree, parent); };
        if (QWidget *content = maker ? maker(nullptr) : nullptr)
            addTab(content, o.page, o.text);
    }

    m_timer.setInterval(kTimeoutMs);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Widget_Playback::searchTimeOut);

    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, backgroundColour());
    setPalette(pal);
    m_tabs->setCurrentIndex(0);

    connect(m_basic, &widget_basic_playback::basicStartDialog, this, &Widget_Playback::StartWaitForDialg);
    connect(m_basic, &widget_basic_playback::basicStopDialog, this, &Widget_Playback::StopWaitForDialg);
    connect(m_basic, &widget_basic_playback::SendBackupByTimeCutSig, this,
            &Widget_Playback::addRemotePlaybackBackupByTime);
    connect(m_basic, &widget_basic_playback::SendBackupByFileSig, this,
            &Widget_Playback::addRemotePlaybackBackupByFile);
    connect(m_basic, &widget_basic_playback::SendLocalBackupByFileSig, this,
            &Widget_Playback::addLocalPlayBackBackupByFile);
    wireTab(tabOfText(kTextImage), SIGNAL(imgStartDialog()), SIGNAL(imgStopDialog()));
    wireTab(tabOfText(kTextSmart), SIGNAL(smartStartDialog()), SIGNAL(smartStopDialog()));
    wireTab(tabOfText(kTextTag), SIGNAL(tagStartDialog()), SIGNAL(tagStopDialog()));
    wireTab(tabOfText(kTextEvent), SIGNAL(EventStartDialog()), SIGNAL(EventStopDialog()));
    wireTab(tabOfText(kTextBackup), SIGNAL(BackupStartDialog()), SIGNAL(BackupEndDialog()));
    if (QWidget *smart = tabOfText(kTextSmart))
        if (page_hasSignal(smart, "smartPlayBackSig(bool)"))
            connect(smart, SIGNAL(smartPlayBackSig(bool)), this, SIGNAL(smartPlayBackSig(bool)));
    if (QWidget *tag = tabOfText(kTextTag))
        if (page_hasSignal(tag, "SendTagBackupByTimeSig(ClipMap,bool)"))
            connect(tag, SIGNAL(SendTagBackupByTimeSig(ClipMap, bool)), this,
                    SLOT(addRemotePlaybackBackupByTime(ClipMap, bool)));
    if (auto *event = qobject_cast<Widget_Event_Playback *>(tabOfText(kTextEvent)))
        connect(event, &Widget_Event_Playback::SendBackupRecordSig, this, &Widget_Playback::addEventPlaybackBackup);
    if (hooks().accounts)
        if (QObject *accounts = hooks().accounts())
            if (page_hasSignal(accounts, "curUserChangeSingal()"))
                connect(accounts, SIGNAL(curUserChangeSingal()), m_basic, SLOT(stopAllSlot()));
    // Last, so that building the page runs no tab switch.
    connect(m_tabs, &QTabWidget::currentChanged, this, &Widget_Playback::curPageChange);
}

Widget_Playback::~Widget_Playback()
{
    m_timer.stop();
    // The sessions close before the tree's marks go.
    m_basic->stopAndClear(false);
    if (ydTreeModel *tree = m_basic->treeModel()) {
        tree->clearRemotePlaybackSelection();
        tree->clearSmartPlaybackSelection();
    }
}

void Widget_Playback::addTab(QWidget *content, const char *pageName, int textId)
{
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(pageName));
    auto *layout = new QGridLayout(page);
    layout->setHorizontalSpacing(2);
    layout->setVerticalSpacing(0);
    QMargins m = layout->contentsMargins();
    m.setLeft(0);
    layout->setContentsMargins(m);
    layout->addWidget(content, 0, 0);
    m_tabs->addTab(page, languageText(textId));
    m_byText.insert(textId, content);
}

void Widget_Playback::wireTab(QWidget *tab, const char *start, const char *stop)
{
    // SIGNAL() texts start with the code digit; the meta-object knows them without it.
    if (!tab || !page_hasSignal(tab, start + 1) || !page_hasSignal(tab, stop + 1))
        return;
    connect(tab, start, this, SLOT(StartWaitForDialg()));
    connect(tab, stop, this, SLOT(StopWaitForDialg()));
}

QWidget *Widget_Playback::tabOfText(int textId) const { return m_byText.value(textId); }

PlaybackPageTab *Widget_Playback::pageTab(int textId) const
{
    return dynamic_cast<PlaybackPageTab *>(tabOfText(textId));
}

PlaybackBackupList *Widget_Playback::backupList() const
{
    return dynamic_cast<PlaybackBackupList *>(tabOfText(kTextBackup));
}

QColor Widget_Playback::backgroundColour() const
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    // Tested in this order: a build with several skins takes the first.
    if (env->buildOption(PlaybackBuildOption::GreySkin))
        return QColor(119, 119, 119);
    if (env->buildOption(PlaybackBuildOption::LightGreySkin))
        return QColor(185, 185, 185);
    if (env->buildOption(PlaybackBuildOption::CharcoalSkin))
        return QColor(73, 73, 73);
    if (env->buildOption(PlaybackBuildOption::DarkSkin))
        return QColor(83, 83, 83);
    return QColor(245, 247, 248);
}

bool Widget_Playback::isSmartTabCurrent() const { return m_tabs->tabText(m_tabs->currentIndex()) == languageText(kTextSmart); }

void Widget_Playback::openDeviceInBasicTab(ydGroupData *device)
{
    m_tabs->setCurrentIndex(0);
    m_basic->openDragDevResp(device);
}

void Widget_Playback::onPageSwitch(bool leaving)
{
    m_basic->leaveTab(leaving);
    stopSmartPlayback();
    if (!leaving)
        refreshTab(QString());
}

void Widget_Playback::onDeviceLogout(DeviceIteminfo *device)
{
    if (device && m_basic->uncheckDevice(device->m_id))
        m_basic->searchCalendarRecFilesByMonth();
}

void Widget_Playback::stopAllPlayback(bool clearTimeLine)
{
    m_basic->stopAndClear(clearTimeLine);
    stopSmartPlayback();
}

void Widget_Playback::stopSmartPlayback()
{
    if (PlaybackPageTab *smart = pageTab(kTextSmart))
        smart->stopTabPlayback();
}

void Widget_Playback::refreshTab(const QString &text)
{
    const QString t = text.isEmpty() ? m_tabs->tabText(m_tabs->currentIndex()) : text;
    if (t == languageText(kTextBasic))
        m_basic->refreshMarksIfLocal();
    else if (t == languageText(kTextImage))
        if (PlaybackPageTab *image = pageTab(kTextImage))
            image->refreshTab();
}

void Widget_Playback::StartWaitForDialg()
{
    // A second start keeps the first time-out.
    if (!m_timer.isActive())
        m_timer.start();
    const QPoint centre = mapToGlobal(QPoint(0, 0)) + QPoint(width() / 2 + 140, height() / 2 - 90);
    if (hooks().showBusyAt)
        hooks().showBusyAt(centre, kTimeoutMs / 1000);
}

void Widget_Playback::StopWaitForDialg()
{
    m_timer.stop();
    if (hooks().hideBusy)
        hooks().hideBusy();
}

void Widget_Playback::searchTimeOut()
{
    const QString t = m_tabs->tabText(m_tabs->currentIndex());
    if (t == languageText(kTextBasic)) {
        m_basic->searchTimeOut();
    } else if (t == languageText(kTextSmart) || t == languageText(kTextEvent)) {
        if (PlaybackPageTab *tab = pageTab(t == languageText(kTextSmart) ? kTextSmart : kTextEvent))
            tab->tabSearchTimeOut();
    } else if (t == languageText(kTextBackup)) {
        if (PlaybackBackupList *backup = backupList())
            backup->searchTimeOut();
    }
    StopWaitForDialg();
}

void Widget_Playback::curPageChange(int index)
{
    const QString t = m_tabs->tabText(index);
    if (t != languageText(kTextSmart))
        stopSmartPlayback();
    if (t != languageText(kTextBasic))
        m_basic->leaveTab(true);
    refreshTab(t);
}

void Widget_Playback::windowBaseMoveRes()
{
    if (PlaybackPageTab *smart = pageTab(kTextSmart))
        smart->pageMoved();
}

void Widget_Playback::addRemotePlaybackBackupByTime(ClipMap vec, bool bencry)
{
    if (PlaybackBackupList *backup = backupList())
        backup->addClips(vec, bencry);
}

void Widget_Playback::addLocalPlayBackBackupByFile(ydChannelData *channel, LocalFileMap localMap)
{
    if (PlaybackBackupList *backup = backupList())
        backup->addLocalFiles(channel, localMap);
}

void Widget_Playback::addRemotePlaybackBackupByFile(ydChannelData *channel, RecordFileMap recfileMap,
                                                    session_id sessid, bool bencry)
{
    if (PlaybackBackupList *backup = backupList())
        backup->addRecordFiles(channel, recfileMap, sessid, bencry);
}

void Widget_Playback::addEventPlaybackBackup(EventRecordMap records, bool bremote, bool bencry)
{
    if (PlaybackBackupList *backup = backupList())
        backup->addEventPlaybackBackup(records, bremote, bencry);
}

bool Widget_Playback::addBackupTasks(QObject *device, const QList<RecordBackupTask *> &tasks, bool privateFormat)
{
    auto *record = qobject_cast<DeviceIteminfo *>(device);
    PlaybackBackupList *backup = backupList();
    if (!record || !backup)
        return false;
    QList<RecordBackupTask> copies;
    for (const RecordBackupTask *t : tasks)
        if (t)
            copies << *t;
    if (QWidget *tab = tabOfText(kTextBackup))
        for (int i = 0; i < m_tabs->count(); ++i)
            if (m_tabs->widget(i) == tab || m_tabs->widget(i)->isAncestorOf(tab))
                m_tabs->setCurrentIndex(i);
    backup->addBackupTasks(record, copies, privateFormat);
    return true;
}
