#pragma once
// The dialog content that edits one plate of a recorder's plate library.
// The form, its texts, choices and limits and its Save live here; what the
// alarm channel button and the voice-prompt button do is set by the plate
// library pages that own the plate (they open the channel and schedule
// editors, and send the saved record to the device).

#include "lpinfo.h"
#include "widget_dialogbase.h"

#include <QJsonObject>
#include <functional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class YdClientSvgPushBtn;
class YdXPComboBox;

class ydModifyLPInfoWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    // The child widgets of the form, owned by the widget they were built on.
    struct Form {
        QGridLayout *gridLayout = nullptr;
        QLabel *m_LabLPNumber = nullptr;
        QLineEdit *m_EditLPNumber = nullptr;
        QLabel *m_LabTips = nullptr;
        QLabel *m_LabtColor = nullptr;
        YdXPComboBox *m_EidtColor = nullptr;
        QHBoxLayout *horizontalLayout = nullptr;
        QLabel *m_LabCarBrand = nullptr;
        QLineEdit *m_EditCarBrand = nullptr;
        QLabel *m_LabCarType = nullptr;
        QLineEdit *m_EditCarType = nullptr;
        QHBoxLayout *horizontalLayout_2 = nullptr;
        QLabel *m_LabOwner = nullptr;
        QLineEdit *m_EditOwner = nullptr;
        QLabel *m_LabGender = nullptr;
        YdXPComboBox *m_ComGender = nullptr;
        QLabel *m_LabIdCode = nullptr;
        QLineEdit *m_EditIdCode = nullptr;
        QLabel *m_LabOccupation = nullptr;
        QLineEdit *m_EditOccupation = nullptr;
        QLabel *m_LabPhone = nullptr;
        QLineEdit *m_EditPhone = nullptr;
        QLabel *m_LabResidence = nullptr;
        QLineEdit *m_EditResidence = nullptr;
        QLabel *m_LabRemark = nullptr;
        QLineEdit *m_EditRemark = nullptr;
        QHBoxLayout *horizontalLayout_4 = nullptr;
        QLabel *m_labAlarm = nullptr;
        YdClientSvgPushBtn *m_AlarmChannelbtn = nullptr;
        QHBoxLayout *horizontalLayout_5 = nullptr;
        QLabel *m_LabPrompts = nullptr;
        YdClientSvgPushBtn *m_PromptsBtn = nullptr;
        QHBoxLayout *horizontalLayout_3 = nullptr;
        QPushButton *m_BtnSave = nullptr;
        QPushButton *m_BtnExit = nullptr;
    };

    // Builds the form on `w` with its placeholder texts and connects the
    // slots of `w` by name.
    static void setupForm(Form &form, QWidget *w);
    static void retranslateForm(Form &form, QWidget *w);

    // The most characters of a plate number; only capitals and digits.
    static constexpr int kPlateNumberMaxLength = 15;
    static const char *plateNumberPattern() { return "[A-Z0-9]*"; }
    // Colour choices in the order of the colour codes, and gender choices.
    static QList<int> colourTextNumbers();
    static QList<int> genderTextNumbers();

    // Edits `record` in place. A record naming no device gets `device`.
    // `mode` is the plate page's mode (kept for the owner); `addMode` is
    // true for a new plate.
    ydModifyLPInfoWidget(LPInfo *record, DeviceIteminfo *device, int mode, bool addMode,
                         QWidget *parent = nullptr);

    const Form &form() const { return m_form; }
    LPInfo *record() const { return m_record; }
    DeviceIteminfo *device() const { return m_device; }
    int mode() const { return m_mode; }
    bool addMode() const { return m_addMode; }

    // The plate group the record is edited for; -1 until the opener sets it.
    qint64 groupId() const { return m_groupId; }
    void setGroupId(qint64 id) { m_groupId = id; }

    // Copies the form into the record: colour and gender by choice position,
    // the texts as typed. The record's arrays are not touched.
    void writeRecord() const;

    // What Save does: copies the form into the record, gives a plate without
    // a voice-prompt schedule the whole-day defaults and ends the run with 1,
    // so that the opener sends the record.
    void SaveLPInfo();

    // The owner's steps behind the two setting buttons, and a step that
    // replaces the form's own Save when an owner needs another one.
    void setSaveStep(std::function<void()> step) { m_saveStep = std::move(step); }
    void setChannelListStep(std::function<void()> step) { m_channelStep = std::move(step); }
    void setVoicePromptsStep(std::function<void()> step) { m_promptsStep = std::move(step); }
    // What every new form gets behind its two setting buttons before its
    // opener adds steps of its own (the program puts the channel chooser and
    // the schedule editor there); unset: nothing.
    static std::function<void(ydModifyLPInfoWidget *form)> &defaultSteps();

signals:
    void sendwidgetPromptsRes(int index, QJsonObject obj, int res);

public slots:
    void ShowChannelList();
    void VoicePrompts();

private:
    void applyTexts();
    void fillChoices();
    void showRecord();
    void runSaveStep();

    Form m_form;
    LPInfo *m_record = nullptr;
    DeviceIteminfo *m_device = nullptr;
    int m_mode = 0;
    bool m_addMode = false;
    qint64 m_groupId = -1;
    std::function<void()> m_saveStep;
    std::function<void()> m_channelStep;
    std::function<void()> m_promptsStep;
};
