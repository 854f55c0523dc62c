// The general page's data buttons: the database bundle (export and import)
// and the cloud copy of the base database.
#include "widget_config_general.h"

#include "configenv.h"
#include "databasebundle.h"
#include "databasewrap.h"
#include "language_text.h"
#include "logincontext.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "sqlcipherdriver.h"
#include "ydauth.h"
#include "ydcuruserright.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

namespace {

constexpr int kNotABundleText = 2264, kWrongPasswordText = 853, kNoRightText = 297, kNoDatabaseText = 2432;
constexpr int kUploadFailedText = 2037, kForeignDatabaseText = 3470;
constexpr int kBusySeconds = 35;

// Where the bundle dialogs open: the last folder used, for the whole run.
QString &rememberedFolder()
{
    static QString folder;
    return folder;
}

QString dataFolder() { return QFileInfo(Model_Settings::userIniPath()).absolutePath(); }

void failure(int text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), false, 0, false, 3000, true);
}

} // namespace

QString Widget_Config_General::cloudAccountFile()
{
    const QString name =
        Model_Settings::qsettings()->value(QStringLiteral("tessa/AccountFile"), QStringLiteral("cloud-account.json")).toString();
    return QDir(dataFolder()).absoluteFilePath(name);
}

void Widget_Config_General::loadCloudAccount()
{
    CloudStorageAccount account;
    QString why;
    if (CloudStorageAccount::loadFile(cloudAccountFile(), account, &why))
        m_auth->setAccount(account);
    else
        qDebug() << "cloud copy: no service account:" << why;
}

void Widget_Config_General::ExportLocalDB()
{
    ConfigEnv *env = ConfigEnv::instance();
    const QString password = env->askPassword(this, false);
    if (password.isEmpty())
        return;
    const QString folder = env->chooseFolder(this, rememberedFolder(), QStringLiteral("*.bin"));
    if (folder.isEmpty())
        return;
    rememberedFolder() = folder;
    if (!QFileInfo(folder).isDir())
        return;
    // The whole export mask: the hidden boxes are all checked.
    constexpr int kAllParts = 7;
    const QString path = dbbundle::exportBundle(dataFolder(), folder, password, kAllParts, DataBaseWrap::databaseKey());
    if (Model_MsgHelper *m = Model_MsgHelper::instance()) {
        if (path.isEmpty())
            m->showMessage(QDir(folder).filePath(QStringLiteral("base.bin")), false, 0, false, 3000, true);
        else
            m->showMessage(path, true, 3, false, 3000, true);
    }
}

void Widget_Config_General::ImportLocalDB()
{
    ConfigEnv *env = ConfigEnv::instance();
    const QString file = env->chooseFile(this, rememberedFolder(), QStringLiteral("*.bin *.db"));
    if (file.isEmpty())
        return;
    rememberedFolder() = QFileInfo(file).absolutePath();
    const QString staged = QDir(dataFolder()).filePath(QStringLiteral("newbase.db"));
    // The file dialog offers "*.bin" whatever the letter case.
    if (!QFileInfo(file).suffix().contains(QLatin1String("bin"), Qt::CaseInsensitive)) {
        if (!QFileInfo::exists(file))
            return;
        // A database file that is not this installation's base database is
        // refused now: the restart's swap would only set it aside again.
        QString why;
        if (!SqlCipherDriver::checkEncryptedFile(file, DataBaseWrap::databaseKey(), &why)) {
            qWarning() << "database import refused:" << why;
            failure(kNotABundleText);
            return;
        }
        // It waits beside base.db for the restart's checked swap.
        if (QFile::copy(file, staged))
            emit rebootZEZ();
        return;
    }
    const QString password = env->askPassword(this, true);
    if (password.isEmpty() || !QFileInfo::exists(file))
        return;
    QString why;
    switch (dbbundle::importBundle(file, password, dataFolder(), DataBaseWrap::databaseKey(), &why)) {
    case dbbundle::ImportResult::Staged: emit rebootZEZ(); break;
    case dbbundle::ImportResult::WrongPassword: failure(kWrongPasswordText); break;
    default: failure(kNotABundleText); break;
    }
}

void Widget_Config_General::UpLoadTessaDB()
{
    const YdCurUserRight *right = LoginContext::instance().curUserRight();
    if (!right || !right->canUploadCloud()) {
        failure(kNoRightText);
        return;
    }
    const QString folder = m_pLineRandStr->text();
    if (folder.isEmpty())
        return;
    qDebug() << " path :" << Model_Settings::userIniPath();
    const QString base = QDir(dataFolder()).filePath(QStringLiteral("base.db"));
    if (!QFileInfo::exists(base)) {
        failure(kNoDatabaseText);
        return;
    }
    // The copy is shared: the installation that fetches it has keys of its
    // own. It travels as a bundle of the base database, its keys sealed
    // under a password the operator gives, as the export's bundle does.
    const QString password = ConfigEnv::instance()->askPassword(this, false);
    if (password.isEmpty())
        return;
    const QString sealed = QDir(dataFolder()).filePath(QStringLiteral("base.cloud"));
    const bool made = dbbundle::exportBaseCopy(dataFolder(), sealed, password, DataBaseWrap::databaseKey());
    m_auth->setLocalFile(made ? sealed : QString());
    QFile::remove(sealed);
    if (!made) {
        failure(kUploadFailedText);
        return;
    }
    m_auth->uploadDatabase(folder + QStringLiteral("/base.db"));
    ConfigEnv::instance()->showWaiting(this, kBusySeconds);
}

int Widget_Config_General::takeCloudCopy(const QString &file)
{
    const QString password = m_cloudPassword;
    m_cloudPassword.clear();
    QString why;
    switch (dbbundle::importBundle(file, password, dataFolder(), DataBaseWrap::databaseKey(), &why)) {
    case dbbundle::ImportResult::Staged: return 0;
    case dbbundle::ImportResult::WrongPassword: return kWrongPasswordText;
    case dbbundle::ImportResult::NotABundle: break;
    default: qWarning() << "cloud copy refused:" << why; return kNotABundleText;
    }
    // A copy an earlier version uploaded is the raw database file: it is
    // taken only when it opens with this installation's key.
    if (!SqlCipherDriver::checkEncryptedFile(file, DataBaseWrap::databaseKey(), &why)) {
        qWarning() << "cloud copy: the downloaded database does not open on this installation (" << why << ")";
        return kForeignDatabaseText;
    }
    const QString staged = QDir(dataFolder()).filePath(QStringLiteral("newbase.db"));
    QFile::remove(staged);
    return QFile::copy(file, staged) ? 0 : kNotABundleText;
}

void Widget_Config_General::DownLoadTessaDB()
{
    // The download replaces the whole base database at the next start: it
    // asks for the same right as the upload.
    const YdCurUserRight *right = LoginContext::instance().curUserRight();
    if (!right || !right->canUploadCloud()) {
        failure(kNoRightText);
        return;
    }
    const QString folder = m_pLineRandStr->text();
    if (folder.isEmpty())
        return;
    const QString password = ConfigEnv::instance()->askPassword(this, true);
    if (password.isEmpty())
        return;
    m_cloudPassword = password;
    m_auth->setLocalFile(QDir(dataFolder()).filePath(QStringLiteral("newbase.db")));
    qDebug() << "rename success";
    m_auth->downloadDatabase(folder + QStringLiteral("/base.db"));
    ConfigEnv::instance()->showWaiting(this, kBusySeconds);
}
