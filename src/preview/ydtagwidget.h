#pragma once
// The tag name dialog: the channel and the tag time as fixed texts, one
// line edit for the tag's name (at most 20 characters), Save and Cancel.
// Runs inside a Dialog_Base; Save ends it with 0 when the name is not
// empty, Cancel with -1.

#include "widget_dialogbase.h"

class QLabel;
class QLineEdit;
class QPushButton;

class YdTagWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 20;

    explicit YdTagWidget(QWidget *parent = nullptr);

    void setTagInfo(const QString &channel, const QString &time, const QString &name);
    QString tagName() const;

    QLabel *channelLabel() const { return m_channel; }
    QLabel *timeLabel() const { return m_time; }
    QLineEdit *nameEdit() const { return m_edit; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void cutName(const QString &text);
    void save();

    QLabel *m_channel = nullptr;
    QLabel *m_time = nullptr;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
