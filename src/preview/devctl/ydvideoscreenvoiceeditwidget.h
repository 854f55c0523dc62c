#pragma once
// The broadcast editor: an audio file or a text to speak, played a number
// of times or endlessly through a channel's IP speaker.

#include "ipspeakerservice.h"
#include "widget_dialogbase.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class YdFileComboBox;
class ydBaseLineEdit;

class YdVideoscreenVoiceEditWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit YdVideoscreenVoiceEditWidget(QWidget *parent = nullptr);
    void setVoiceTask(const VoiceTask &task);
    // Reads the form and keeps the result as the last voice task.
    VoiceTask voiceTask();

    QComboBox *fileTypeBox() const { return m_cboxFileType; }
    QComboBox *playTypeBox() const { return m_cboxPlayType; }
    QSpinBox *spinBox() const { return m_spinBox; }
    YdFileComboBox *fileBox() const { return m_cboxFile; }
    ydBaseLineEdit *lineEdit() const { return m_lineEdit; }
    QPushButton *okButton() const { return m_ok; }

public slots:
    void acceptIfValid();

private:
    void setCurrentByText(QComboBox *box, int textId);
    QLabel *m_labFileType = nullptr;
    QComboBox *m_cboxFileType = nullptr;
    QLabel *m_labPlayCount = nullptr;
    QComboBox *m_cboxPlayType = nullptr;
    QSpinBox *m_spinBox = nullptr;
    QLabel *m_labBroadcastContent = nullptr;
    YdFileComboBox *m_cboxFile = nullptr;
    ydBaseLineEdit *m_lineEdit = nullptr;
    QPushButton *m_ok = nullptr;
};
