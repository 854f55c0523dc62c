#include "configenv.h"

#include "dialog_base.h"
#include "scalewidget.h"
#include "language_text.h"
#include "widget_config_database.h"
#include "widget_dialogbase.h"
#include "ydfiledialog.h"
#include "ydlocalrecdiskmodel.h"

#include <QCoreApplication>
#include <QSound>
#include <QDir>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {
ConfigEnv s_default;
ConfigEnv *s_installed = nullptr;
} // namespace

ConfigEnv *ConfigEnv::instance() { return s_installed ? s_installed : &s_default; }

void ConfigEnv::install(ConfigEnv *env) { s_installed = env; }

bool ConfigEnv::hasLargeGpu() const { return ::hasLargeGpu(); }

void ConfigEnv::refreshRecordFolders(const QString &, const QString &)
{
    // The disk list reads the stored folders of the current mode, the ones
    // the save has just written.
    // Made (on first use) before the lock: the model takes it to load.
    ydLocalRecDiskModel *disks = ydLocalRecDiskModel::instance();
    QMutexLocker lock(&diskListMutex);
    disks->reloadFolderWatches();
}

QString ConfigEnv::autostartFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString ConfigEnv::programPath() const { return QCoreApplication::applicationFilePath(); }

bool ConfigEnv::confirm(QWidget *parent, const QString &text, const QString &title)
{
    return askConfirm(text, title, parent);
}

namespace {
QString runFileChooser(int fileMode, const QString &start, const QString &filter, bool dirsOnly = false)
{
    YdFileDialog d;
    d.fileMode = fileMode;
    d.directory = start;
    d.nameFilter = filter;
    if (dirsOnly) {
        d.useOption = true;
        d.option = QFileDialog::ShowDirsOnly;
    }
    d.exec();
    return d.selectedFile;
}
} // namespace

QString ConfigEnv::chooseFolder(QWidget *, const QString &start, const QString &filter)
{
    return runFileChooser(QFileDialog::Directory, start, filter);
}

QString ConfigEnv::chooseFile(QWidget *, const QString &start, const QString &filter)
{
    return runFileChooser(QFileDialog::ExistingFile, start, filter);
}

QString ConfigEnv::chooseFolderOnly(QWidget *, const QString &start)
{
    return runFileChooser(QFileDialog::Directory, start, QString(), true);
}

QString ConfigEnv::askPassword(QWidget *parent, bool import)
{
    constexpr int kExportTitle = 2881, kImportTitle = 1664;
    auto *content = new Widget_config_database(import ? Widget_config_database::Import : Widget_config_database::Export);
    Dialog_Base dlg(content, languageText(import ? kImportTitle : kExportTitle), parent);
    dlg.activateWindow();
    dlg.raise();
    return dlg.exec() == 1 ? content->password() : QString();
}

void ConfigEnv::playKeptSound(QObject *owner, const QString &file)
{
    auto *sound = new QSound(file, owner);
    sound->setObjectName(QStringLiteral("keptTestSound"));
    sound->play();
}

void ConfigEnv::stopKeptSound(QObject *owner)
{
    // Found by class name: Qt Multimedia is opened on its first call
    // (src/platform/lazyload), and a cast by type would need QSound's
    // meta-object, data that must be there as the program starts.
    QObject *kept = owner->findChild<QObject *>(QStringLiteral("keptTestSound"), Qt::FindDirectChildrenOnly);
    if (kept && kept->inherits("QSound"))
        static_cast<QSound *>(kept)->stop();
}

void ConfigEnv::playSoundOnce(const QString &file) { QSound::play(file); }
