#pragma once
// The name prompt of a new custom layout: refuses an empty name and a name
// another stored layout already has, and stays open until it gets one.

#include "widget_dialogbase.h"

class QLineEdit;
class QPushButton;

class YdAddCustomLayout : public Widget_DialogBase {
    Q_OBJECT
public:
    // Names in the standard look keep at most this many characters.
    static constexpr int kShortNameLength = 4;

    explicit YdAddCustomLayout(QWidget *parent = nullptr);

    QString layoutName() const;

    QLineEdit *nameEdit() const { return m_name; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The last refusal shown beside the name field; empty when none.
    QString lastTip() const { return m_lastTip; }

private:
    void onOk();
    void onNameChanged(const QString &text);

    QLineEdit *m_name = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QString m_lastTip;
};
