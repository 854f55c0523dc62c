// The person card of the attendance calculation: every field of the person
// on its label, the face group's name as the person's recorder keeps it, and
// the caller's texts numbered from 0 (no table for none).
#include "attendance_support.h"
#include "deviceiteminfo.h"
#include "ydequipmentmodel.h"
#include "ydfacedetailinfoobj.h"
#include "ydpersondata.h"

#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

class FaceDetailCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        atttest::loadTexts();
        device = std::make_unique<DeviceIteminfo>(false);
        device->m_id = 41;
        device->m_name = "Gate";
        device->m_faceGroups.insert(3, QJsonObject{{"Id", 3}, {"Name", "Staff"}});
        devices = std::make_unique<YdEquipmentModel>();
        devices->addDevice(device.get(), false);
    }
    void TearDown() override
    {
        devices.reset();
        device.reset();
    }
    static void fill(YdPersonData &p)
    {
        p.faceName = "Ann";
        p.grpId = 3;
        p.sex = 1;
        p.age = 34;
        p.idCode = "ID-7";
        p.phone = "555-1";
        p.deviceId = 41;
        p.country = "Land";
        p.nation = "Folk";
        p.job = "Guard";
        p.domicile = "Harbour St";
        p.nativePlace = "Hill";
        p.email = "ann@example.org";
        p.remark = "night\nshift";
    }
    std::unique_ptr<DeviceIteminfo> device;
    std::unique_ptr<YdEquipmentModel> devices;
};

TEST_F(FaceDetailCard, EveryFieldShowsBesideItsLabel)
{
    YdPersonData p;
    fill(p);
    YdFaceDetailinfoObj card(&p, {});
    struct Case {
        int label;
        QString shown;
    };
    const Case cases[] = {
        {717, p.faceName},  {478, "Staff"},      {941, languageText(927)}, {942, "34"},
        {943, p.country},   {944, p.nation},     {945, p.nativePlace},     {947, p.idCode},
        {948, p.job},       {946, p.phone},      {833, p.email},           {1234, p.domicile},
        {950, p.remark},
    };
    for (const Case &c : cases)
        EXPECT_EQ(card.fieldText(c.label), c.shown) << c.label;
    for (QLineEdit *field : card.findChildren<QLineEdit *>())
        EXPECT_TRUE(field->isReadOnly()) << field->objectName().toStdString();
    EXPECT_FALSE(languageText(2768).isEmpty());
}

// The sex: 1 is female, anything else male; the group: only the person's
// own recorder's group of that id.
TEST_F(FaceDetailCard, SexAndGroupFollowTheRecord)
{
    struct Case {
        const char *what;
        int sex;
        int deviceId;
        int group;
        int sexText;
        QString groupName;
    };
    const Case cases[] = {
        {"female in Staff", 1, 41, 3, 927, "Staff"},
        {"male", 0, 41, 3, 926, "Staff"},
        {"sex 2 reads as male", 2, 41, 3, 926, "Staff"},
        {"a group the recorder lacks", 1, 41, 9, 927, ""},
        {"a recorder no longer listed", 1, 99, 3, 927, ""},
    };
    for (const Case &c : cases) {
        YdPersonData p;
        fill(p);
        p.sex = c.sex;
        p.deviceId = c.deviceId;
        p.grpId = c.group;
        YdFaceDetailinfoObj card(&p, {});
        EXPECT_EQ(card.fieldText(941), languageText(c.sexText)) << c.what;
        EXPECT_EQ(card.fieldText(478), c.groupName) << c.what;
    }
}

TEST_F(FaceDetailCard, TextsAreNumberedFromZeroAndNoneHideTheTable)
{
    YdPersonData p;
    fill(p);
    const QStringList texts{"08:01:00-08:01:05", "12:00:00-12:00:09", "17:31:00-17:31:02"};
    YdFaceDetailinfoObj card(&p, texts);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    QTableWidget *table = card.captureTable();
    ASSERT_EQ(table->columnCount(), 2);
    ASSERT_EQ(table->rowCount(), texts.size());
    for (int r = 0; r < texts.size(); ++r) {
        EXPECT_EQ(table->item(r, 0)->text(), QString::number(r));
        EXPECT_EQ(table->item(r, 1)->text(), texts.at(r));
    }
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), languageText(154));
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), languageText(2768));
    EXPECT_TRUE(table->isVisible());
    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    card.grab().save(dir + "/attendance_person_card.png");

    YdFaceDetailinfoObj empty(&p, {});
    empty.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&empty));
    EXPECT_FALSE(empty.captureTable()->isVisible());
}

} // namespace
