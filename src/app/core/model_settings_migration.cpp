// Taking over an older installation's settings and main database.
#include "model_settings.h"

#include <QFile>
#include <QSettings>
#include <QStringList>

bool Model_Settings::importOldIni(const QString &newIniPath, const QString &oldIniPath, bool deleteOld)
{
    // With no old file there is nothing to take over, and that counts as success.
    if (!QFile::exists(oldIniPath))
        return true;
    {
        QSettings newIni(newIniPath, QSettings::IniFormat);
        QSettings oldIni(oldIniPath, QSettings::IniFormat);
        const QStringList newKeys = newIni.allKeys();
        QStringList oldKeys = oldIni.allKeys();

        const QString languageKey = QStringLiteral("function-customize/LanguageCurrent");
        if (oldIni.contains(languageKey)) {
            bool ok = false;
            unsigned mask = newIni.value("function-customize/LanguageMask", 1).toUInt(&ok);
            if (!ok)
                mask = 0;
            unsigned oldLanguage = oldIni.value(languageKey, 1).toUInt(&ok);
            if (!ok)
                oldLanguage = 0;
            // Language is the one old value that may replace one the new file already holds. Mask
            // 6 with old language 2 gives 2, so it is written; an unreadable number became 0 and
            // matches nothing.
            if (mask & oldLanguage)
                newIni.setValue(languageKey, oldLanguage);
        }
        // Keys the new file held at the start drop out here, so its own values win.
        for (const QString &key : newKeys)
            oldKeys.removeAll(key);
        for (const QString &key : oldKeys)
            newIni.setValue(key, oldIni.value(key));
        newIni.sync();
    }
    // Both QSettings objects ended with the block above, before their file is removed.
    if (deleteOld)
        QFile::remove(oldIniPath);
    return true;
}
