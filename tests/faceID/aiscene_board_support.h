#pragma once
// What the tests of the face, human and vehicle board share: the program's
// environments of the live video (through the live-view fixture), a fresh
// copy of the template base database for the scene table, the toasts, and
// readers of the board's counters and cards.

#include "aiscene_cards_support.h"
#include "preview_fixture.h"

#include "databasewrap.h"
#include "model_msghelper.h"
#include "widget_popup.h"
#include "ydaisceneattendancewid.h"
#include "ydaisceneface.h"
#include "ydaiscenefacelist.h"
#include "ydequipmenttable.h"

#include <QFile>
#include <QSqlQuery>

namespace boardtest {

class BoardFixture : public previewtest::LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        aiscenetest::loadTexts();
        DataBaseWrap::setDatabaseKey("TestKey0123456789abc");
        YdEquipmentTable::setApplicationKey("0123456789abcdef");
        const QString target = dbDir.file("base.db");
        ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/base.db", target));
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        DataBaseWrap *w = DataBaseWrap::instance("base");
        w->setCreateKey(true);
        w->open(target);
        Model_MsgHelper::setInstance(&toasts);
    }
    void TearDown() override
    {
        Model_MsgHelper::setInstance(nullptr);
        DataBaseWrap::release("base");
        LiveSim::TearDown();
    }
    QString toastText() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    bool execBase(const QString &sql)
    {
        bool ok = false;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) { ok = QSqlQuery(db->database()).exec(sql); });
        return ok;
    }
    QVariant scalarBase(const QString &sql)
    {
        QVariant v;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            if (q.exec(sql) && q.next())
                v = q.value(0);
        });
        return v;
    }

    yd::test::TempDir dbDir;
    Model_MsgHelper toasts;
};

// The four counters' texts: faces, humans, motor and non-motor vehicles.
inline QStringList counters(const ydAISceneFace &b)
{
    const ydAISceneFace::Form &f = b.form();
    return {f.m_pLabFaceCount->text(), f.m_pLabHumanCount->text(), f.m_pLabVehicleCount->text(),
            f.m_pLabNoVehicleCount->text()};
}

inline ydAISceneFaceList *listOf(const ydAISceneFace &b, int category)
{
    const ydAISceneFace::Form &f = b.form();
    ydAISceneFaceList *lists[] = {f.m_AIsceneFace, f.m_AIsceneHuman, f.m_AIsceneVehicle, f.m_AIsceneNovehicle};
    return lists[category];
}

// The card on top of `list` (the newest), or null.
inline ydAISceneAttendanceWid *newestCard(ydAISceneFaceList *list)
{
    return list->count() ? qobject_cast<ydAISceneAttendanceWid *>(list->itemWidget(list->item(0))) : nullptr;
}

} // namespace boardtest
