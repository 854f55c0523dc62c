// The program's attendance wiring: the personnel page's edit opens the face
// editor on the recorder's own record of the person, for that recorder alone.

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "faceconfighooks.h"
#include "language_text.h"
#include "program_attendance.h"
#include "shell_fixture.h"
#include "ydfaceconfigaddfacedialog.h"

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(AttendanceWiring, ThePersonnelEditOpensTheFaceEditorOnTheRecordersPerson)
{
    useProgramTexts();
    // An empty text would let the title check at the end pass even if no dialog had been seen.
    ASSERT_FALSE(languageText(919).isEmpty());
    FaceConfigHooks &fc = FaceConfigHooks::get();
    // The hooks are one shared object, so a copy is kept and put back at the end. Clearing the
    // hook first proves that the install call is what sets it.
    const FaceConfigHooks saved = fc;
    fc.openFaceDialog = nullptr;
    yd::shell::installProgramAttendance();
    ASSERT_TRUE(fc.openFaceDialog);

    DeviceIteminfo device(false);
    device.m_id = 41;
    device.m_name = "gate";
    device.m_faceGroups.insert(1, QJsonObject{{"Id", 1}, {"Name", "Staff"}});
    const QJsonObject face{{"Id", 5}, {"GrpId", 1}, {"Name", "Ann"}, {"Age", 30},
                           {"Image1", QString::fromLatin1(QByteArray("picture bytes").toBase64())}};
    QJsonObject shown;
    // Starting values that the checks below reject, in case the timer finds no editor.
    int mode = -1;
    bool deviceTableHidden = false;
    QString title;
    // The dialog call blocks in its own event loop, so the timer is armed beforehand and looks at
    // the dialog from inside that loop. Everything needed is copied out before done(-1) ends it.
    QTimer::singleShot(50, [&] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (!frame)
            return;
        if (auto *editor = frame->findChild<YdFaceConfigAddFaceDialog *>()) {
            shown = editor->curFaceInfo();
            mode = editor->m_mode;
            deviceTableHidden = editor->form().m_pTableDev->isHidden();
        }
        title = frame->titleBar()->titleLabel()->text();
        frame->done(-1);
    });
    const int result = fc.openFaceDialog(&device, face, nullptr);
    EXPECT_NE(result, 1) << "closed without a save";
    EXPECT_EQ(shown, face);
    EXPECT_EQ(mode, 1) << "modifies the person, adds none";
    EXPECT_TRUE(deviceTableHidden) << "saved to that recorder alone";
    EXPECT_EQ(title, languageText(919));
    fc = saved;
}

} // namespace
