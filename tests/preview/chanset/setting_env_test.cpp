// The program's side of the panel: a renamed channel is written to the
// group-channel table of the main database.
#include "previewvideosettingenv.h"

#include "databasewrap.h"
#include "test_support.h"
#include "ydchanneldata.h"
#include "ydequipmenttable.h"
#include "ydgroupchtable.h"

#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Works on a private copy of the shipped base.db, opened as the "base" database, and checks that a
// channel name changed in memory reaches the Name column of TGroupChannel. SetUp sets both keys
// before it opens the copy; storedName then reads the row back with its own query, so the result
// does not come from the object under test.
class SettingEnvDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataBaseWrap::setDatabaseKey("TestKey0123456789abc");
        YdEquipmentTable::setApplicationKey("0123456789abcdef");
        const QString target = dir.file("base.db");
        ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/base.db", target));
        // QFile::copy carries the source's permissions over, so a read-only original would give a
        // copy that refuses the insert.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        DataBaseWrap *w = DataBaseWrap::instance("base");
        w->setCreateKey(true);
        w->open(target);
    }
    void TearDown() override { DataBaseWrap::release("base"); }
    QString storedName(quint64 id)
    {
        QString name;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.prepare("SELECT Name FROM TGroupChannel WHERE ID = ?");
            q.addBindValue(id);
            if (q.exec() && q.next())
                name = q.value(0).toString();
        });
        return name;
    }
    yd::test::TempDir dir;
};

TEST_F(SettingEnvDb, RenamedChannelReachesTheGroupChannelTable)
{
    ydChannelData ch;
    ch.row.Name = "Front";
    ch.row.GroupID = 1;
    ch.row.DeviceID = 3;
    ch.row.NO = 0;
    ASSERT_TRUE(ydgroupChTable().addChannel(&ch.row));
    // The quotes would end an SQL string literal if the name were pasted into the statement
    // unescaped.
    ch.setName("Gate 'one'");
    PreviewVideoSettingEnv env;
    EXPECT_TRUE(env.storeChannelName(&ch));
    EXPECT_EQ(storedName(ch.row.ID), "Gate 'one'");
    EXPECT_FALSE(env.storeChannelName(nullptr));
}

} // namespace
