/*
 * Sets the process-wide names, fills the settings record from default.ini, and puts the user ini
 * and the main database in place when they are missing. startSettings has to come first, since
 * createUserIniIfMissing and prepareMainDatabase work through Model_Settings, which it sets up.
 * Both of these leave an existing file untouched; otherwise they copy a shipped file and then
 * import the file of the same name from the backup folder. Copy failures are logged and come back
 * as -1.
 */
#include "settings_startup.h"

#include "model_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtDebug>

DefaultIniValues readDefaultIni(const QString &defaultIniPath)
{
    DefaultIniValues out;
    if (!QFileInfo(defaultIniPath).isFile())
        return out;
    QSettings ini(defaultIniPath, QSettings::IniFormat);
    // The field's own initial value is the fallback, so an absent key keeps it, while a key
    // present with no text replaces it by an empty string.
    out.companyName = ini.value("function-customize/company_name", out.companyName).toString();
    out.version = ini.value("function-customize/version", out.version).toString();
    out.supportEmail = ini.value("function-customize/support_email").toString().trimmed();
    SettingEntry complete{"function-customize/complete_version", false};
    const QVariant v = ini.value(complete.key, false);
    const QString s = v.toString().trimmed().toLower();
    // An ini value is read back as text, so TRUE and 1 count as true while yes or 2 count as
    // false. The Bool branch takes the false fallback of an absent key.
    out.completeVersion = v.type() == QVariant::Bool ? v.toBool() : (s == "true" || s == "1");
    return out;
}

DefaultIniValues startSettings(const QString &executablePath)
{
    const QFileInfo exe(executablePath);
    Model_Settings::setApplicationName(exe.completeBaseName());
    Model_Settings::setMaxPlaybackChannels(16);

    const DefaultIniValues ini = readDefaultIni(exe.absolutePath() + "/default.ini");
    Model_Settings::setOrganizationName(ini.companyName);

    Model_Settings *record = Model_Settings::instance();
    record->applyCustomerDefaults(ini.companyName, ini.version, ini.completeVersion);
    record->supportEmail = ini.supportEmail;
    if (Model_Settings::qsettings()->status() != QSettings::NoError)
        qCritical() << "the user settings file" << Model_Settings::userIniPath()
                    << "is damaged; unreadable options take their defaults";
    if (record->hasCustomerProfileFlag(2))
        Model_Settings::setMaxPlaybackChannels(4);
    return ini;
}

int createUserIniIfMissing(const QString &defaultIniPath, const QString &backupDir)
{
    const QString userIni = Model_Settings::userIniPath();
    if (QFileInfo::exists(userIni))
        return 0;
    const QString folder = QFileInfo(userIni).absolutePath();
    if (!makeOwnerOnlyPath(folder)) {
        qCritical() << "cannot make the user settings folder" << folder;
        return -1;
    }
    // Values that the customer defaults already wrote are still in the store's
    // memory; they land on top of the copied keys at the sync below.
    if (!QFile::copy(defaultIniPath, userIni)) {
        qCritical() << "cannot copy" << defaultIniPath << "to" << userIni;
        return -1;
    }
    // QFile::copy carries over the permissions of its source, so the copy of a read-only
    // default.ini would stay unwritable without this.
    QFile::setPermissions(userIni, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                       | QFileDevice::ReadUser | QFileDevice::WriteUser);
    const QString oldIni = QDir(backupDir).filePath(QFileInfo(userIni).fileName());
    if (QFileInfo::exists(oldIni))
        Model_Settings::importOldIni(userIni, oldIni, true);
    Model_Settings::sync();
    return 0;
}

namespace {

bool copyTemplate(const QString &templatePath, const QString &dbPath)
{
    if (!QFile::copy(templatePath, dbPath)) {
        qCritical() << "cannot copy the database template" << templatePath << "to" << dbPath;
        return false;
    }
    QFile::setPermissions(dbPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ReadUser | QFileDevice::WriteUser);
    return true;
}

} // namespace

int prepareMainDatabase(const QString &dbPath, const QString &templatePath, const QString &backupDir,
                        bool *made)
{
    // Cleared before the first return, so a database that already exists reports false.
    if (made)
        *made = false;
    if (QFileInfo::exists(dbPath))
        return 0;
    if (!copyTemplate(templatePath, dbPath))
        return -1;
    if (made)
        *made = true;
    if (!QFileInfo(backupDir).isDir())
        return 0;
    const QString oldDb = QDir(backupDir).filePath(QFileInfo(dbPath).fileName());
    if (!Model_Settings::importOldDatabase(dbPath, oldDb, true)) {
        // QFile::copy does not overwrite, so the file whose import failed has to go before the
        // template can be copied again.
        QFile::remove(dbPath);
        if (!copyTemplate(templatePath, dbPath))
            return -1;
    }
    return 0;
}
