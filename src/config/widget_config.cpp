/*
 * Builds the settings page as a set of tabs above a caption and two buttons, and writes what the
 * tabs hold when the operator saves. The tabs own their widgets and values; the page reads them
 * through getters or public check boxes and stores them under the entries of Model_Settings. A
 * non-zero DeviceLoginMode leaves the general and hot key tabs out of view but keeps their
 * objects, because saving still uses both. Saving runs in a fixed order: the reserve check, the
 * settings, the parts that depend on them, then the sync and the restart question or success
 * message.
 */
#include "widget_config.h"

#include "configenv.h"
#include "device_login_mode.h"
#include "language_text.h"
#include "logincontext.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "widget_config_email.h"
#include "widget_config_file.h"
#include "widget_config_general.h"
#include "widget_config_hotkey.h"
#include "ydaccounttablemodel.h"
#include "ydemailmanager.h"
#include "ydusertable.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Customer profile flag that makes a changed language ask for a restart; without it the new
// language is stored and no question is asked.
constexpr int kProfileRestartOnLanguage = 2;
constexpr int kSavedText = 225, kGpuChangedText = 900, kRestartText = 2721, kRestartTitle = 863;

Model_Settings *pageSettings() { return Model_Settings::instance(); }

// Stores the value under the entry's key at once, so a later read of that entry sees the new
// value. Anything that compares old with new has to read before calling this.
void put(const SettingEntry &e, const QVariant &v) { Model_Settings::qsettings()->setValue(e.key, v); }

// Quotes an argument of a desktop entry's Exec line. A reader undoes three
// layers, outermost first: the string escapes of the value (every backslash
// doubled, control characters escaped), the quoting of the argument and the
// field codes ("%%" stands for a percent sign).
QString execArgument(const QString &path)
{
    QString quoted = path;
    // The backslash has to come first: escaped later, it would also double the backslashes just
    // put in front of the other three characters.
    for (const char *c : {"\\", "\"", "`", "$"})
        quoted.replace(QLatin1String(c), QLatin1String("\\") + QLatin1String(c));
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Doubles the backslashes of the argument quoting as well, so it runs after that step:
    // /opt/a$b first becomes "/opt/a\$b" and leaves here as "/opt/a\\$b". A single backslash in
    // the path ends up as four. The control characters follow, since the backslash of their own
    // escapes must stay single.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    quoted.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    quoted.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return quoted;
}

} // namespace

// Builds the frame first and the tabs second, then takes out the tabs that the login mode does not
// show. The general, file and hot key tabs exist in both modes, so the other methods use them
// without a null check; m_email is the one that depends on a setting.
Widget_Config::Widget_Config(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Widget_Config"));
    resize(835, 560);
    setLayoutDirection(Qt::LeftToRight);
    auto *grid = new QGridLayout(this);
    // Only the top and bottom margins are set to 6; the left and right ones keep what the style
    // gave.
    grid->setContentsMargins(grid->contentsMargins().left(), 6, grid->contentsMargins().right(), 6);
    auto *column = new QVBoxLayout;
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab{min-width:200}"));
    auto *captionFrame = new QFrame(this);
    captionFrame->setObjectName(QStringLiteral("configframe"));
    captionFrame->setMinimumHeight(60);
    auto *captions = new QVBoxLayout(captionFrame);
    m_caption = new QLabel(captionFrame);
    m_caption->setObjectName(QStringLiteral("configlabel"));
    m_caption2 = new QLabel(captionFrame);
    m_caption2->setObjectName(QStringLiteral("configlabel_2"));
    captions->addWidget(m_caption);
    captions->addWidget(m_caption2);
    // Flag 5 is tested first, so a profile with both flags gets the lighter grey.
    if (pageSettings()->hasCustomerProfileFlag(5))
        captionFrame->setStyleSheet(QStringLiteral("QFrame {background:#d4d4d4;}"));
    else if (pageSettings()->hasCustomerProfileFlag(10))
        captionFrame->setStyleSheet(QStringLiteral("QFrame {background:#b9b9b9;}"));
    auto *buttonFrame = new QFrame(this);
    buttonFrame->setObjectName(QStringLiteral("configframe_2"));
    buttonFrame->setFixedHeight(30);
    auto *buttons = new QHBoxLayout(buttonFrame);
    buttons->setContentsMargins(buttons->contentsMargins().left(), 0, buttons->contentsMargins().right(), 0);
    buttons->addItem(new QSpacerItem(412, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    m_default = new QPushButton(buttonFrame);
    m_default->setFixedSize(180, 25);
    m_save = new QPushButton(buttonFrame);
    // Unlike the default button, which is fixed at 180 wide, this one may grow with a longer
    // translated text.
    m_save->setMinimumSize(180, 25);
    m_save->setFixedHeight(25);
    for (QPushButton *b : {m_default, m_save}) {
        b->setObjectName(QStringLiteral("tablebtn"));
        // Lays the buttons out by their real rectangle, leaving out the extra margins some styles
        // add, so that the spacing of 12 is what shows.
        b->setAttribute(Qt::WA_LayoutUsesWidgetRect);
        pair->addWidget(b);
    }
    buttons->addLayout(pair);
    column->addWidget(m_tabs, 1);
    column->addWidget(captionFrame);
    column->addWidget(buttonFrame);
    grid->addLayout(column, 0, 0);

    // Created without a parent; addTab() hands them to the tab widget.
    m_file = new Widget_Config_File;
    m_general = new Widget_Config_General;
    m_hotkey = new widget_config_hotkey;
    m_tabs->addTab(m_general, languageText(100));
    m_tabs->addTab(m_file, languageText(86));
    m_tabs->addTab(m_hotkey, languageText(1415));
    // Signal to signal: a restart asked for by the general tab leaves through the same signal that
    // SaveSet() emits after a language change.
    connect(m_general, &Widget_Config_General::rebootZEZ, this, &Widget_Config::rebootZEZSig);
    if (DeviceLoginMode != 0) {
        // The indexes shift between the two calls. The tabs start as general 0, file 1, hot keys
        // 2; once the general tab is gone the file tab is 0 and the hot keys are 1, so the second
        // call removes the hot keys. removeTab() does not delete the page widget.
        m_tabs->removeTab(0);
        m_tabs->removeTab(1);
        // Still owned by the page: the hot keys are asked to save and reset.
        m_general->setParent(this);
        m_general->hide();
        m_hotkey->setParent(this);
        m_hotkey->hide();
    }
    if (YdEMailManager::isEnabled()) {
        m_email = new Widget_Config_Email;
        m_tabs->addTab(m_email, languageText(2695));
    }
    m_caption->setText(languageText(233));
    m_caption2->setText(languageText(0));
    m_default->setText(languageText(53));
    m_save->setText(languageText(221));
    connect(m_save, &QPushButton::clicked, this, &Widget_Config::SaveSet);
    connect(m_default, &QPushButton::clicked, this, &Widget_Config::DefaultSet);
}

// Chosen by widget because the file tab's index is 1 normally and 0 in device-login mode.
void Widget_Config::setCurrentTab() { m_tabs->setCurrentWidget(m_file); }

// Copies the tabs into the settings. Only a reserve that is too small stops it before anything is
// written; a hot key or mailbox that does not save merely withholds the success message, and the
// rest stays stored.
void Widget_Config::SaveSet()
{
    Model_Settings *s = pageSettings();
    // 1. the reserve first: nothing is saved below it
    if (m_file->diskFreeReserve() < Widget_Config_File::kMinReserveMb) {
        m_file->showReserveTooSmall();
        return;
    }
    const bool deviceLogin = DeviceLoginMode != 0;
    // 2. language
    QString code;
    // The language comes from the tab that is visible in this mode. The call returns the number
    // that is stored and fills in the code kept in languageCode.
    const unsigned bit = deviceLogin ? m_file->selectedLanguage(&code) : m_general->selectedLanguage(&code);
    s->languageCode = code;
    bool languageChanged = false;
    // Compared before the put() below overwrites the stored language; afterwards the two would be
    // equal and no restart would be offered.
    if (s->hasCustomerProfileFlag(kProfileRestartOnLanguage))
        languageChanged = settingUIntValue(s->customizeLanguageCurrent) != bit;
    put(s->customizeLanguageCurrent, bit);
    // 3, 4. the folders of the mode, and the general tab
    if (deviceLogin) {
        put(s->fileDeviceVideo, m_file->videoFolder());
        put(s->fileDevicePicture, m_file->pictureFolder());
    } else {
        const Widget_Config_General *g = m_general;
        put(s->genLogKeepingTime, g->logKeepingIndex());
        // With no user logged in the automatic login is skipped. The account list is told only
        // after the user table has accepted the change.
        if (YdUser *u = LoginContext::instance().currentUser()) {
            u->AutoLogin = g->logincheckBox->isChecked();
            if (YdUserTable().updateAutoLogin(u))
                if (ydAccountTableModel *m = LoginContext::instance().accountModel())
                    m->setAutoLogin(u);
        }
        put(s->loginShowRememberPwd, g->rememberpwdcheckBox->isChecked());
        put(s->genIgnoreAllHddAlarm, g->IgnoreAllHddAlarmcheckBox->isChecked());
        put(s->tessaCloudFolder, g->cloudFolder());
        put(s->genAutoOpenSound, g->mAutoOpensound->isChecked());
        put(s->genLiveViewStatus, g->statuecheckBox->isChecked());
        put(s->genSynchronize, g->SynccheckBox->isChecked());
        put(s->genAutoLive, g->autoLivecheckBox->isChecked());
        put(s->genAutoSwitch, g->streamcheckBox->isChecked());
        put(s->genSubStream, g->substreamCheckBox->isChecked());
        if (g->liveDefaultStreamChanged()) {
            // The live view keeps this key as the wall's stream switches;
            // only a choice made on this page replaces it.
            put(s->genLiveDefaultStream, g->liveDefaultStream());
            m_general->liveDefaultStreamSaved();
        }
        put(s->genAutoStart, g->AutostartcheckBox->isChecked());
        put(s->genShowSavePath, g->savePathCheckBox->isChecked());
        put(s->genCheckCpuThreshold, g->thresholdBox->isChecked());
        put(s->fileVideo, m_file->videoFolder());
        put(s->filePicture, m_file->pictureFolder());
        put(s->loginFirstAutoLoginDev, g->devautologincheckBox->isChecked());
        put(s->genSidebarAutoHide, g->sideBarDelay());
        put(s->genCpuThreshold, g->cpuThreshold());
    }
    // 5. the file tab in both modes
    put(s->fileDiskFree, m_file->diskFreeReserve());
    put(s->fileIsSetDiskFree, m_file->isDiskFreeAlarmOn());
    put(s->fileRecordType, m_file->recordType());
    put(s->fileMaxSize, m_file->maxFileSizeIndex());
    put(s->fileCaptureType, m_file->captureType());
    put(s->fileVideoStorageTime, m_file->videoStorageDays());
    static const char *const kSoundOrder[] = {
        "alarminput",   "motiondetection", "persondetection", "videoexception", "pirexception",
        "offlineexception", "pidexception", "sodexception",   "lcdexception",   "fdexception",
        "pdexception",  "ccexception",     "cdexception",     "qdexception",    "lpdexception",
        "rsdexception", "sdexception",     "pvdexception",    "adexception",    "sensorexception",
        "firedetectexception", "measureexception", "vtrexception", "intrusion", "regionentrance", "regionexiting"};
    // The kind is the key on both sides, for the settings entry and for the file tab. A kind added
    // to the list needs a settings entry, because the returned pointer is dereferenced at once.
    for (const char *kind : kSoundOrder)
        put(*s->soundEntry(QLatin1String(kind)), m_file->soundFile(QLatin1String(kind)));
    // 6. the local recorder's folders
    ConfigEnv::instance()->refreshRecordFolders(s->picturePath(), s->videoPath());
    // 7. GPU number
    bool gpuChanged = false;
    // The number is stored only when its row is shown, a large GPU is present and the value
    // differs from the stored one, so the extra text in the message appears for a real change
    // alone.
    if (!deviceLogin && m_general->gpuRowShown() && ConfigEnv::instance()->hasLargeGpu()
        && settingIntValue(s->genGpuNumber) != m_general->gpuNumber()) {
        put(s->genGpuNumber, m_general->gpuNumber());
        gpuChanged = true;
    }
    // 8. hot keys and mailbox
    const bool hotkeysSaved = m_hotkey->saveSettings();
    // Without a mailbox tab this counts as saved, so that the success message is not held back. It
    // runs even when the hot keys failed.
    const bool mailSaved = m_email ? m_email->saveSettings() : true;
    if (!mailSaved)
        m_tabs->setCurrentWidget(m_email);   // the tab says why it kept the old mailbox
    // 9. autostart
    writeAutostartEntry(m_general->AutostartcheckBox->isChecked());
    // Comes before the restart signal, so that the settings are written out before a restart can
    // begin.
    Model_Settings::sync();
    // 10. restart after a language change
    if (languageChanged && ConfigEnv::instance()->confirm(this, languageText(kRestartText), languageText(kRestartTitle))) {
        // Leaves without the success message. An operator who declines the restart goes on to it
        // instead, with the new language already stored.
        emit rebootZEZSig();
        return;
    }
    // 11. success
    if (hotkeysSaved && mailSaved)
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(languageText(kSavedText) + (gpuChanged ? languageText(kGpuChangedText) : QString()), true, 0,
                           false, 7000, true);
}

void Widget_Config::DefaultSet()
{
    // The defaults of the tab shown, and of no other: the hot keys the
    // operator set are put back only from their own tab (device-login mode
    // hides it, so there they stay).
    QWidget *current = m_tabs->currentWidget();
    // Pages are compared by pointer, since an index stands for a different page once the login
    // mode has removed tabs.
    if (current == m_general)
        m_general->restoreDefaults();
    else if (current == m_file)
        m_file->restoreDefaults();
    else if (current == m_hotkey)
        m_hotkey->restoreDefaults();
    else if (m_email && current == m_email)
        m_email->restoreDefaults();
}

// Writing and removing the entry both take the path from here, so switching autostart off finds
// the file that switching it on made. Only the last suffix is dropped: a program named
// client.v2.exe gives client.v2.desktop.
QString Widget_Config::autostartEntryPath()
{
    const QString name = QFileInfo(ConfigEnv::instance()->programPath()).completeBaseName();
    return ConfigEnv::instance()->autostartFolder() + QLatin1Char('/') + name + QStringLiteral(".desktop");
}

// Returns true when the entry is in the wanted state, which includes switching off when there was
// no entry to remove.
bool Widget_Config::writeAutostartEntry(bool on)
{
    const QString path = autostartEntryPath();
    if (!on)
        return !QFileInfo::exists(path) || QFile::remove(path);
    // The autostart folder may not exist yet. A failure here is not tested, as opening the file
    // then fails and reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString program = QDir::toNativeSeparators(ConfigEnv::instance()->programPath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Both values go into one arg() call, which fills the placeholders in a single pass; with
    // chained calls, a %2 inside the program's name would be taken for a placeholder.
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nX-GNOME-Autostart-enabled=true\n")
                              .arg(QFileInfo(program).completeBaseName(), execArgument(program));
    f.write(entry.toUtf8());
    // QSaveFile writes to a temporary file and replaces the entry only here. A failed write makes
    // commit() return false and leaves the earlier entry whole, which is why the result of write()
    // is not tested.
    return f.commit();
}
