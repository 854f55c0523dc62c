// The plate edit form: its layout and placeholders, its texts, every field
// in and out of the plate record, the plate number's limits and the seams
// the plate library sets behind its buttons.
#include "ydmodifylpinfowidget.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "skin_paths.h"
#include "test_support.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using Form = ydModifyLPInfoWidget::Form;

// The English language table is loaded once for the whole suite, because the tests compare the
// form's texts with languageText. Tests share nothing else but that table, the registered type and
// the log list of the save test; each builds its own record and form.
class PlateFormTest : public ::testing::Test {
protected:
    // gtest runs this once before the first test of the suite. The type is registered by name
    // since QSignalSpy can only keep arguments whose types the meta-type system knows.
    static void SetUpTestSuite()
    {
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        qRegisterMetaType<ResultType>("ResultType");
    }
};

// Labels that must carry a text, shared by two tests: the bare form must show "TextLabel" in each,
// the finished widget must show something else. A label added to the form needs an entry here to
// be covered by both.
QList<QLabel *> labelsOf(const Form &f)
{
    return {f.m_LabLPNumber, f.m_LabTips,       f.m_LabtColor, f.m_LabCarBrand,   f.m_LabCarType,
            f.m_LabOwner,    f.m_LabGender,     f.m_LabIdCode, f.m_LabOccupation, f.m_LabPhone,
            f.m_LabResidence, f.m_LabRemark,    f.m_labAlarm,  f.m_LabPrompts};
}

// Runs setupForm on a plain QWidget, without record, device or language texts, so what it sees is
// the layout step alone. The real texts are checked in the next test.
TEST_F(PlateFormTest, FormAloneShowsItsPlaceholdersInTheirCells)
{
    QWidget w;
    Form f;
    ydModifyLPInfoWidget::setupForm(f, &w);
    EXPECT_EQ(w.objectName(), "ydModifyLPInfoWidget");
    EXPECT_EQ(w.size(), QSize(831, 540));
    EXPECT_EQ(w.windowTitle(), "Form");
    for (QLabel *l : labelsOf(f)) {
        SCOPED_TRACE(l->objectName().toStdString());
        EXPECT_EQ(l->text(), "TextLabel");
    }
    EXPECT_EQ(f.m_BtnSave->text(), "Save");
    EXPECT_EQ(f.m_BtnExit->text(), "Exit");
    EXPECT_TRUE(f.m_PromptsBtn->text().isEmpty());
    EXPECT_TRUE(f.m_AlarmChannelbtn->text().isEmpty());

    // The item is a QObject because a cell holds either a widget or a nested layout. The span
    // counts columns; the row span is read below but not compared.
    struct Cell {
        QObject *item;
        int row, col, span;
    };
    const std::vector<Cell> cells = {
        {f.m_LabLPNumber, 0, 0, 2},     {f.m_EditLPNumber, 0, 2, 1},   {f.m_LabTips, 0, 3, 1},
        {f.m_LabtColor, 1, 0, 1},       {f.m_EidtColor, 1, 2, 2},      {f.horizontalLayout, 2, 0, 6},
        {f.horizontalLayout_2, 3, 0, 6}, {f.m_EditIdCode, 4, 2, 4},    {f.m_EditOccupation, 5, 2, 4},
        {f.m_EditPhone, 6, 2, 4},       {f.m_EditResidence, 7, 2, 4},  {f.m_EditRemark, 8, 2, 4},
        {f.m_LabRemark, 8, 0, 1},       {f.horizontalLayout_4, 9, 0, 1}, {f.horizontalLayout_5, 9, 3, 2},
        {f.horizontalLayout_3, 10, 4, 2},
    };
    for (const Cell &c : cells) {
        SCOPED_TRACE(c.item->objectName().toStdString());
        // It stays -1 when the item is not in the grid. indexOf finds widgets; a nested layout is
        // found by comparing each grid item's layout with it. The ASSERT_GE then ends the test
        // before getItemPosition, which leaves its outputs unset for a bad index.
        int index = -1;
        if (auto *wid = qobject_cast<QWidget *>(c.item))
            index = f.gridLayout->indexOf(wid);
        else
            for (int i = 0; i < f.gridLayout->count(); ++i)
                if (f.gridLayout->itemAt(i)->layout() == c.item)
                    index = i;
        ASSERT_GE(index, 0);
        int row, col, rows, cols;
        f.gridLayout->getItemPosition(index, &row, &col, &rows, &cols);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(col, c.col);
        EXPECT_EQ(cols, c.span);
    }
    EXPECT_EQ(f.horizontalLayout_4->spacing(), 0);
    EXPECT_EQ(f.m_AlarmChannelbtn->maximumSize(), QSize(20, 20));
    EXPECT_EQ(f.m_PromptsBtn->maximumSize(), QSize(20, 20));
    EXPECT_EQ(f.m_EidtColor->maximumWidth(), 280);
    EXPECT_EQ(f.m_EditOwner->maximumWidth(), 280);
}

// An empty record in add mode is enough here, as the texts don't depend on plate data. The widget
// is shown first so that the setting buttons have their laid-out size when they are grabbed.
TEST_F(PlateFormTest, EveryLabelButtonAndChoiceHasItsText)
{
    LPInfo r;
    ydModifyLPInfoWidget w(&r, nullptr, 1, true);
    w.show();
    const Form &f = w.form();
    for (QLabel *l : labelsOf(f)) {
        SCOPED_TRACE(l->objectName().toStdString());
        EXPECT_FALSE(l->text().isEmpty());
        EXPECT_NE(l->text(), "TextLabel");
    }
    EXPECT_EQ(f.m_BtnSave->text(), languageText(221));
    EXPECT_EQ(f.m_BtnExit->text(), languageText(938));
    EXPECT_EQ(f.m_BtnSave->objectName(), "tablebtn");
    EXPECT_EQ(f.m_BtnExit->objectName(), "tablebtn");
    // The setting buttons show the skin's setting picture instead of a text.
    QWidget frame;
    // A reference button with the expected picture is drawn by the same class, so the comparison
    // doesn't depend on how the style or the screen renders it.
    YdClientSvgPushBtn setting(&frame);
    setting.setImage(imagePath(QStringLiteral("Equipmentmanagement/Setting")), QString(), 4, 2);
    for (YdClientSvgPushBtn *b : {f.m_AlarmChannelbtn, f.m_PromptsBtn}) {
        SCOPED_TRACE(b->objectName().toStdString());
        // Images of different sizes are never equal, so the reference takes each button's size
        // before it is grabbed.
        setting.setFixedSize(b->size());
        const QImage img = b->grab().toImage();
        // Two null images would compare equal, so an empty grab must fail here first.
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img, setting.grab().toImage());
    }
    // The counts are asserted because the loop below indexes the colour numbers up to 5, and the
    // colour index itself is what the record stores.
    ASSERT_EQ(f.m_EidtColor->count(), 6);
    ASSERT_EQ(f.m_ComGender->count(), 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f.m_EidtColor->itemText(i), languageText(ydModifyLPInfoWidget::colourTextNumbers().at(i)));
    EXPECT_EQ(f.m_ComGender->itemText(0), languageText(926));
    EXPECT_EQ(f.m_ComGender->itemText(1), languageText(927));
    EXPECT_EQ(w.groupId(), -1);
}

// Which line edit shows which text field of the record. On the plate pages the
// occupation label (948) stands beside the domicile and the residence label
// (1234) beside the job, as the plate list, its details panel and exported
// files pair them; a form pairing them otherwise crosses the two values of
// every stored plate.
struct TextField {
    const char *name;
    // Pointers to members let one table serve both directions: f.*t.edit reaches the line edit of
    // a form and r.*t.field the matching text of a record.
    QLineEdit *Form::*edit;
    QString LPInfo::*field;
};
const std::vector<TextField> &textFields()
{
    // Built on the first call and then kept. The tests that retype the fields number them by their
    // position here, so writing and checking must walk the same table in the same order.
    static const std::vector<TextField> fields = {
        {"plate", &Form::m_EditLPNumber, &LPInfo::Id},
        {"brand", &Form::m_EditCarBrand, &LPInfo::CarBrand},
        {"type", &Form::m_EditCarType, &LPInfo::CarType},
        {"owner", &Form::m_EditOwner, &LPInfo::Owner},
        {"id code", &Form::m_EditIdCode, &LPInfo::IdCode},
        {"occupation", &Form::m_EditOccupation, &LPInfo::Domicile},
        {"phone", &Form::m_EditPhone, &LPInfo::Phone},
        {"residence", &Form::m_EditResidence, &LPInfo::Job},
        {"remark", &Form::m_EditRemark, &LPInfo::Remark},
    };
    return fields;
}

// Each text is different, so two crossed fields can't pass unnoticed. Colour 4 and sex 1 differ
// from the default 0, which tells a loaded choice from an untouched one and leaves room to step up
// in both lists.
LPInfo storedPlate()
{
    LPInfo r;
    r.Id = "AB12C";
    r.CarBrand = "Brand";
    r.CarType = "Van";
    r.Owner = "Ann";
    r.IdCode = "X1";
    r.Domicile = "Town";
    r.Phone = "555";
    r.Job = "Driver";
    r.Remark = "Night";
    r.PlateColor = 4;
    r.Sex = 1;
    r.EnableChnAlarm = {3};
    r.VoicePromptsSel = {1, 0, 0, 0};
    return r;
}

// Loads a stored plate in edit mode, checks what is shown, changes everything through key events
// and writes it back. The copy taken before the form exists is the reference for the loaded values
// and for the arrays that must not change.
TEST_F(PlateFormTest, EveryFieldGoesInAndOutOfTheRecord)
{
    LPInfo r = storedPlate();
    const LPInfo before = r;
    ydModifyLPInfoWidget w(&r, nullptr, 1, false);
    const Form &f = w.form();
    for (const TextField &t : textFields()) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ((f.*t.edit)->text(), before.*t.field);
    }
    EXPECT_EQ(f.m_EidtColor->currentIndex(), 4);
    EXPECT_EQ(f.m_ComGender->currentIndex(), 1);

    // The operator retypes every field and picks other choices.
    int n = 0;
    for (const TextField &t : textFields()) {
        QLineEdit *e = f.*t.edit;
        e->selectAll();
        // Real key events pass through the edit's input limits, which setText would bypass. The
        // texts N0, N1 and so on consist of a capital and a digit, so the plate number accepts its
        // own as well.
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, QStringLiteral("N%1").arg(n++));
    }
    // Key up selects the previous entry: colour goes from 4 to 3 and gender from 1 to 0, the
    // values expected in the record below.
    QTest::keyClick(f.m_EidtColor, Qt::Key_Up);
    QTest::keyClick(f.m_ComGender, Qt::Key_Up);
    w.writeRecord();
    n = 0;
    for (const TextField &t : textFields()) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(r.*t.field, QStringLiteral("N%1").arg(n++));
    }
    EXPECT_EQ(r.PlateColor, 3);
    EXPECT_EQ(r.Sex, 0);
    // The arrays belong to the channel and schedule editors.
    EXPECT_EQ(r.EnableChnAlarm, before.EnableChnAlarm);
    // writeRecord must leave these alone: a form that rebuilt the record from its own fields would
    // lose the alarm channel 3 and the chosen prompt output.
    EXPECT_EQ(r.VoicePromptsSel, before.VoicePromptsSel);
}

// Six colours and two genders make 5 and 1 the last valid codes, and 6 and 2 the first beyond
// them. A code out of range opens on entry 0, and saving replaces it: a record with colour 100
// holds 0 after writeRecord, even if nobody touched the list.
TEST_F(PlateFormTest, CodesBeyondTheChoicesOpenOnTheFirstAndSaveAsZero)
{
    struct Case {
        int colour, sex;
        int wantColour, wantSex;
    };
    const std::vector<Case> cases = {{5, 1, 5, 1}, {6, 2, 0, 0}, {-1, -3, 0, 0}, {100, 0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colour);
        LPInfo r;
        r.PlateColor = c.colour;
        r.Sex = c.sex;
        ydModifyLPInfoWidget w(&r, nullptr, 1, false);
        EXPECT_EQ(w.form().m_EidtColor->currentIndex(), c.wantColour);
        EXPECT_EQ(w.form().m_ComGender->currentIndex(), c.wantSex);
        w.writeRecord();
        EXPECT_EQ(r.PlateColor, c.wantColour);
        EXPECT_EQ(r.Sex, c.wantSex);
    }
}

// The record is deliberately full, yet in add mode the form takes over its number alone. Writing
// then replaces the rest with what the form shows: colour 4 becomes 0 and the owner becomes empty.
TEST_F(PlateFormTest, NewPlateShowsOnlyAPrefilledNumber)
{
    LPInfo r = storedPlate();
    ydModifyLPInfoWidget w(&r, nullptr, 1, true);
    const Form &f = w.form();
    for (const TextField &t : textFields()) {
        SCOPED_TRACE(t.name);
        // Comparing the member pointers singles out the plate row of the table; all other rows
        // must be blank.
        EXPECT_EQ((f.*t.edit)->text(), t.edit == &Form::m_EditLPNumber ? r.Id : QString());
    }
    EXPECT_EQ(f.m_EidtColor->currentIndex(), 0);
    EXPECT_EQ(f.m_ComGender->currentIndex(), 0);
    w.writeRecord();
    EXPECT_EQ(r.PlateColor, 0);
    EXPECT_EQ(r.Sex, 0);
    EXPECT_EQ(r.Owner, QString());
}

// Characters are refused one at a time, not the text as a whole: "A B-1.2_x" loses its blank,
// dash, dot, underscore and small x and leaves AB12. Small letters are dropped, not raised to
// capitals. Of sixteen valid characters the last one is ignored. In the last case a character
// outside ASCII goes and the Z stays.
TEST_F(PlateFormTest, PlateNumberTakesCapitalsAndDigitsUpToFifteen)
{
    struct Case {
        const char *typed;
        const char *shown;
    };
    const std::vector<Case> cases = {
        {"AB12", "AB12"},
        {"ab12", "12"},
        {"A B-1.2_x", "AB12"},
        {"ABCDEFGHIJ12345", "ABCDEFGHIJ12345"},
        {"ABCDEFGHIJ123456", "ABCDEFGHIJ12345"},
        {"\xC3\x84Z", "Z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        LPInfo r;
        ydModifyLPInfoWidget w(&r, nullptr, 1, true);
        QTest::keyClicks(w.form().m_EditLPNumber, QString::fromUtf8(c.typed));
        EXPECT_EQ(w.form().m_EditLPNumber->text(), QString::fromUtf8(c.shown));
        w.writeRecord();
        EXPECT_EQ(r.Id, QString::fromUtf8(c.shown));
    }
}

// The constructor itself fills the record's device, without any writeRecord. A record that already
// points to a device keeps it, so opening the form can't move a stored plate to another device.
TEST_F(PlateFormTest, DeviceIsGivenOnlyToARecordWithoutOne)
{
    DeviceIteminfo given(false), own(false);
    LPInfo bare, owned;
    owned.device = &own;
    ydModifyLPInfoWidget a(&bare, &given, 1, true);
    ydModifyLPInfoWidget b(&owned, &given, 1, true);
    EXPECT_EQ(bare.device, &given);
    EXPECT_EQ(owned.device, &own);
    EXPECT_EQ(a.device(), &given);
}

// Device type 4 hides both settings with their labels, and type 10 stands for a device that keeps
// them. isVisible is true only once the window is shown, hence the show call; the owner field
// proves that the form itself is up.
TEST_F(PlateFormTest, AnIpcHidesTheAlarmAndPromptSettings)
{
    for (int devType : {4, 10}) {
        SCOPED_TRACE(devType);
        DeviceIteminfo dev(false);
        dev.m_devType = devType;
        LPInfo r;
        ydModifyLPInfoWidget w(&r, &dev, 1, true);
        w.show();
        const bool shown = devType != 4;
        const Form &f = w.form();
        EXPECT_EQ(f.m_labAlarm->isVisible(), shown);
        EXPECT_EQ(f.m_AlarmChannelbtn->isVisible(), shown);
        EXPECT_EQ(f.m_LabPrompts->isVisible(), shown);
        EXPECT_EQ(f.m_PromptsBtn->isVisible(), shown);
        EXPECT_TRUE(f.m_EditOwner->isVisible());
    }
}

// Follows each button to the step set for it, then the exit code and the relay of a device reply.
TEST_F(PlateFormTest, ButtonsReachTheOwnersSteps)
{
    LPInfo r = storedPlate();
    DeviceIteminfo dev(false);
    ydModifyLPInfoWidget w(&r, &dev, 1, false);
    QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
    const Form &f = w.form();
    w.show();

    // An owner's own step replaces the form's Save.
    int saves = 0, channels = 0, prompts = 0;
    // With a step set, Save neither writes the record nor closes the form by itself. The step
    // calls writeRecord, which is how "Ann" plus the typed Z reaches the record, and doneRequest
    // stays silent until Exit.
    w.setSaveStep([&] {
        ++saves;
        w.writeRecord();
    });
    w.setChannelListStep([&] { ++channels; });
    w.setVoicePromptsStep([&] { ++prompts; });
    QTest::keyClicks(f.m_EditOwner, "Z");
    QTest::mouseClick(f.m_BtnSave, Qt::LeftButton);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(r.Owner, "AnnZ");
    EXPECT_EQ(done.count(), 0);
    QTest::mouseClick(f.m_AlarmChannelbtn, Qt::LeftButton);
    QTest::mouseClick(f.m_PromptsBtn, Qt::LeftButton);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(prompts, 1);
    // The setting buttons must not save on their way to their editors, so the count is still that
    // of the one Save click.
    EXPECT_EQ(saves, 1);

    QTest::mouseClick(f.m_BtnExit, Qt::LeftButton);
    ASSERT_EQ(done.count(), 1);
    // Exit reports -1, while an accepted save reports 1.
    EXPECT_EQ(done.at(0).at(0).toInt(), -1);

    // Replies of the voice-prompt requests are relayed to the schedule editor.
    QSignalSpy relayed(&w, &ydModifyLPInfoWidget::sendwidgetPromptsRes);
    // The signal is emitted straight from the device given to the constructor, so no request or
    // connection is involved. The number and the JSON object must arrive unchanged.
    emit dev.sendPromptsPageRes(213, QJsonObject{{"result", "success"}}, 0);
    ASSERT_EQ(relayed.count(), 1);
    EXPECT_EQ(relayed.at(0).at(0).toInt(), 213);
    EXPECT_EQ(relayed.at(0).at(1).toJsonObject().value("result").toString(), "success");
}

// Qt's message handler is a plain function and can't carry state, so the lines it collects live in
// this static list.
QStringList &savedLog()
{
    static QStringList lines;
    return lines;
}

// While installed it takes the place of the normal output: messages are kept in the list and not
// printed.
void keepLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    savedLog() << text;
}

// Uses the form's own Save, with no step set: it writes the fields, completes the schedule if
// there are no periods, and emits doneRequest with 1. The log is collected from before the first
// form is built, so messages from construction count too.
TEST_F(PlateFormTest, SaveWritesTheFormFillsAMissingScheduleAndAccepts)
{
    savedLog().clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepLog);
    const QJsonArray periods{QJsonObject{{"StartHour", 8}, {"EndHour", 9}}};
    struct Case {
        const char *name;
        bool addMode;
        QJsonArray sel, chn, tm;
        // True when the save is expected to fill the schedule. What decides is the list of
        // periods, not the mode: a stored plate without periods gets them as well.
        bool defaults;
    };
    const std::vector<Case> cases = {
        {"new plate without a schedule", true, {}, {}, {}, true},
        {"stored plate without periods keeps its output", false, {0, 4, 0, 0}, {}, {}, true},
        {"stored plate with periods keeps its arrays", false, {0, 4, 0, 0}, {3}, periods, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LPInfo r = storedPlate();
        r.VoicePromptsSel = c.sel;
        r.VoicePromptsChn = c.chn;
        r.VoicePromptsTm = c.tm;
        ydModifyLPInfoWidget w(&r, nullptr, 1, c.addMode);
        w.show();
        QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
        QTest::keyClicks(w.form().m_EditOwner, "Q");
        QTest::mouseClick(w.form().m_BtnSave, Qt::LeftButton);
        ASSERT_EQ(done.count(), 1);
        EXPECT_EQ(done.at(0).at(0).toInt(), 1);
        // In add mode the owner field starts empty, so the typed Q is all of it; in edit mode it
        // follows the stored "Ann".
        EXPECT_EQ(r.Owner, c.addMode ? QString("Q") : QString("AnnQ"));
        EXPECT_EQ(r.Id, "AB12C");
        if (!c.defaults) {
            EXPECT_EQ(r.VoicePromptsTm, c.tm);
            EXPECT_EQ(r.VoicePromptsChn, c.chn);
            EXPECT_EQ(r.VoicePromptsSel, c.sel);
            continue;
        }
        LPInfo want;
        // The expected defaults start from the same selection as the record, because
        // fillDefaultVoicePrompts keeps one that is already there.
        want.VoicePromptsSel = c.sel;
        fillDefaultVoicePrompts(want);
        EXPECT_EQ(r.VoicePromptsTm, want.VoicePromptsTm);
        EXPECT_EQ(r.VoicePromptsChn, want.VoicePromptsChn);
        // Fixed values stand beside the comparison with the helper, which alone would follow any
        // change made to it. No selection becomes 1, 0, 0, 0, while 0, 4, 0, 0 stays; both get
        // twelve period entries.
        EXPECT_EQ(r.VoicePromptsSel, c.sel.isEmpty() ? QJsonArray({1, 0, 0, 0}) : c.sel);
        EXPECT_EQ(r.VoicePromptsTm.size(), 12);
    }
    qInstallMessageHandler(previous);
    // What a save writes to the log names neither the plate nor its owner.
    EXPECT_FALSE(savedLog().isEmpty());
    // The list was checked not to be empty, since otherwise this loop would pass without looking
    // at anything. Searching for "Ann" also catches the edited "AnnQ".
    for (const QString &line : savedLog())
        for (const char *personal : {"AB12C", "Ann"})
            EXPECT_FALSE(line.contains(QLatin1String(personal))) << line.toStdString();
}

// Leaves a picture of a filled form for viewing; only the saving is checked. The folder is made
// first because saving a pixmap doesn't create it.
TEST_F(PlateFormTest, Screenshot)
{
    LPInfo r = storedPlate();
    DeviceIteminfo dev(false);
    ydModifyLPInfoWidget w(&r, &dev, 1, false);
    w.show();
    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    const QString path = yd::test::binDir() + "/../screenshots/plate_form.png";
    ASSERT_TRUE(w.grab().save(path));
}

} // namespace
