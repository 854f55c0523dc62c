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
#include "previewenv.h"
#include "selchannelwidget.h"
#include "ydchanneldata.h"
#include "yddevparamwrap.h"

#include <QListWidget>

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

// The face, plate and repeat-visitor channel pickers list a recorder's
// channels as the live view does: its zero channel is no camera and gets no
// row (the pages send row numbers as channels), and each row shows its
// channel's state icon, which follows the channel.
TEST(PlateFormWiring, ChannelPickersLeaveOutTheZeroChannelAndShowChannelStates)
{
    const FaceConfigHooks savedFaceConfig = FaceConfigHooks::get();
    const LibraryHooks savedLibrary = LibraryHooks::get();
    const auto savedSteps = ydModifyLPInfoWidget::defaultSteps();
    yd::shell::installProgramFaceConfig();

    struct Env : YdPreviewEnv {
    } env;
    YdPreviewEnv::install(&env);
    DeviceIteminfo device(true);
    device.m_id = 31;
    device.m_channelNum = 9; // eight cameras and the zero channel, last
    YdDevParamWrap *w = device.paramWrap();
    ASSERT_NE(w, nullptr);
    while (w->abilities.size() < 9)
        w->abilities << new YdDevParamWrap::ChannelAbility;
    w->hasZeroChannel = true;
    std::vector<std::unique_ptr<ydChannelData>> channels;
    for (int i = 0; i < 9; ++i) {
        channels.push_back(std::make_unique<ydChannelData>());
        ydChannelData *ch = channels.back().get();
        ch->row.ID = 3100 + i;
        ch->row.DeviceID = 31;
        ch->row.NO = i;
        ch->row.Name = QStringLiteral("Cam %1").arg(i + 1);
        ch->online = i != 2;
        env.addChannel(ch);
    }

    SelChannelWidget picker;
    picker.setDevice(&device, false);
    QListWidget *list = picker.list();
    ASSERT_EQ(list->count(), 8) << "no row for the zero channel";
    QList<int> checked;
    picker.checkedChannels(checked);
    EXPECT_EQ(checked, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(list->item(7)->text(), QStringLiteral("Cam 8"));
    EXPECT_EQ(list->iconSize(), QSize(24, 24));
    auto iconImage = [](const QIcon &icon) { return icon.pixmap(24, 24).toImage(); };
    for (int r = 0; r < 8; ++r)
        EXPECT_FALSE(list->item(r)->icon().isNull()) << "row " << r << " shows its state";
    const QImage online = iconImage(channels[0]->icon(Qt::DecorationRole));
    const QImage offline = iconImage(channels[2]->icon(Qt::DecorationRole));
    ASSERT_NE(online, offline) << "the two states have their own pictures";
    EXPECT_EQ(iconImage(list->item(2)->icon()), offline);

    // The channel comes online: its row follows.
    channels[2]->online = 1;
    emit channels[2]->updateListItemIcon(2);
    EXPECT_EQ(iconImage(list->item(2)->icon()), online);

    picker.setDevice(&device, true);
    ASSERT_EQ(list->count(), 8);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("CH1"));

    for (auto &ch : channels)
        env.removeChannel(ch.get());
    YdPreviewEnv::install(nullptr);
    ydModifyLPInfoWidget::defaultSteps() = savedSteps;
    LibraryHooks::get() = savedLibrary;
    FaceConfigHooks::get() = savedFaceConfig;
}

} // namespace
