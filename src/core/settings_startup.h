#pragma once
// The start-up steps that bring up the settings, in the order start-up runs
// them, before any other code reads a setting.

#include <QString>

struct DefaultIniValues {
    QString companyName = QStringLiteral("trelmark");
    QString version = QStringLiteral("1.0.0");
    bool completeVersion = false;
    // The customer's support address, shown by the About box of the builds
    // that have one (customer profile flag 6); empty when not given.
    QString supportEmail;
};

// Reads the identity keys of default.ini ("function-customize/company_name",
// "/version", "/complete_version", "/support_email"); a missing file or key
// gives the defaults.
DefaultIniValues readDefaultIni(const QString &defaultIniPath);

// Steps 1 to 4: process-wide names from the executable path, default.ini from
// the program folder, the settings record, the customer defaults and the
// playback channel limit. Returns what default.ini said.
DefaultIniValues startSettings(const QString &executablePath);

// Step 5: when the user ini is missing, makes its folder and copies
// default.ini there, then merges (and deletes) an older installation's ini from
// `backupDir`, and flushes the store. Returns 0, or -1 when the folder or the
// copy could not be made (start-up then ends with -1).
int createUserIniIfMissing(const QString &defaultIniPath, const QString &backupDir);

// Makes the main database on a first start: when `dbPath` is missing, copies
// `templatePath` there (owner and user may read and write) and imports the
// older installation's file of the same name from `backupDir`; when that import
// fails, starts again from a fresh copy of the template. Returns 0, or -1 when
// a copy fails. `made` tells whether the file was made now.
int prepareMainDatabase(const QString &dbPath, const QString &templatePath, const QString &backupDir,
                        bool *made = nullptr);
