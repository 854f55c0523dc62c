#pragma once
// The account password rule of a device and the check and hint built on it.
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The rule fields and the small differences between the two owners of a rule
// (PasswordCipher and DevAuthContext) in one place.
struct PasswordRuleData {
    int minLength = 0;
    int maxLength = 0;
    bool digit = false;
    bool alpha = false;
    bool ALPHA = false;
    bool Alpha = false;
    bool special = false;
    bool ALLAlpha = false;
    bool not_same_username = false;
    unsigned combinationNum = 0;
    QStringList combinations;
    QStringList denyPasswords;
    QString specialChars;

    // Reads the "data" object of an account-rule reply. Kind flags are only
    // ever set here, never cleared. A number that is no count reads as 0,
    // as a missing one does, and is logged.
    void readJson(const QJsonObject &rule);
    // The check of a password against this rule. `customerException` lets a
    // customer profile skip the kind count.
    bool check(const QString &password, const QString &user, QString &message, bool customerException) const;
    // The hint text; `honourAllAlpha` also tests "ALLAlpha" beside "Alpha".
    QString hint(bool honourAllAlpha) const;

    static bool hasLowercase(const QString &password);
    static bool hasUppercase(const QString &password);
};

// Inserts a line feed after every 40 characters (at most 10).
QString wrapHintText(QString hint);
