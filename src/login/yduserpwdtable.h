#pragma once
// The super user's two security questions and their answers
// (TUserPwdSecurity of base.db). Answers are kept only as salted digests.

#include <QList>
#include <QObject>
#include <QString>

struct YdUserPwdItem {
    qint32 QuestionID = 0;
    QString Answer; // stored form
};

class YdUserPwdTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Blocking jobs on the "base" thread; failures are only logged.
    void deleteAll();
    void insertAll(const QList<YdUserPwdItem> &items);
    QList<YdUserPwdItem> getAll();

    QList<YdUserPwdItem> items;
};
