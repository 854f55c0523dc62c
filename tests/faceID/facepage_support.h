#pragma once

// What the face page tests set up alike: the program's English texts, loaded
// once per test program, the folder their screenshots go to, and what the
// simulated recorder was asked.

#include "language_text.h"
#include "test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace facepagetest {

inline void loadTexts()
{
    static const bool loaded = [] {
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        return true;
    }();
    (void)loaded;
}

inline QString screenshotDir()
{
    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    return dir;
}

// The face database maintenance requests among a simulated recorder's
// "requests" reply, in order: (OpType, Pos, Size).
inline QList<QList<qint64>> maintenanceRequests(const QJsonObject &requestsReply)
{
    QList<QList<qint64>> out;
    for (const QJsonValue &v : requestsReply.value("requests").toArray()) {
        const QJsonObject q = v.toObject();
        if (q.value("path").toString() != "/API/AI/MaintainDB/Config")
            continue;
        const QJsonObject d =
            QJsonDocument::fromJson(q.value("body").toString().toUtf8()).object().value("data").toObject();
        out << QList<qint64>{d.value("OpType").toVariant().toLongLong(), d.value("Pos").toVariant().toLongLong(),
                             d.value("Size").toVariant().toLongLong()};
    }
    return out;
}

} // namespace facepagetest
