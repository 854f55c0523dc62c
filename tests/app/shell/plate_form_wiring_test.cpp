// The program's plate form wiring: a plate form opened by any page (the live
// face list builds its own, with no steps of its own) opens the alarm
// channel chooser and the voice-prompt schedule behind its setting buttons.

#include "deviceiteminfo.h"
#include "faceconfighooks.h"
#include "language_text.h"
#include "libraryhooks.h"
#include "lpinfo.h"
#include "program_faceconfig.h"
#include "shell_fixture.h"
#include "widget_voiceprompts.h"
#include "ydalarmoutwidget.h"
#include "ydclientsvgpushbtn.h"
#include "ydmodifylpinfowidget.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(PlateFormWiring, EveryPlateFormOpensTheChannelAndScheduleEditors)
{
    const FaceConfigHooks savedFaceConfig = FaceConfigHooks::get();
    const LibraryHooks savedLibrary = LibraryHooks::get();
    const auto savedSteps = ydModifyLPInfoWidget::defaultSteps();
    yd::shell::installProgramFaceConfig();

    DeviceIteminfo device(false);
    device.m_channelNum = 4;
    LPInfo record;
    record.Id = "AB12";
    ydModifyLPInfoWidget form(&record, &device, 1, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QStringList opened;
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &title, QWidget *) {
        if (qobject_cast<ydAlarmOutWidget *>(content))
            opened << "channels " + title;
        else if (qobject_cast<Widget_VoicePrompts *>(content))
            opened << "prompts " + title;
        return -1;
    };
    QTest::mouseClick(form.form().m_AlarmChannelbtn, Qt::LeftButton);
    QTest::mouseClick(form.form().m_PromptsBtn, Qt::LeftButton);
    EXPECT_EQ(opened.join(" | ").toStdString(),
              ("channels " + languageText(1425) + " | prompts " + languageText(2233)).toStdString());
    EXPECT_TRUE(record.EnableChnAlarm.isEmpty()) << "both cancelled: the record is unchanged";

    ydModifyLPInfoWidget::defaultSteps() = savedSteps;
    LibraryHooks::get() = savedLibrary;
    FaceConfigHooks::get() = savedFaceConfig;
}

} // namespace
