#pragma once
// The dialog content with which the face group member editor lets the user
// pick another face group of the device as the target of moving faces: the
// groups in a combo box, "move to" and "cancel". The editor fills the groups
// and sets what the two buttons do.

#include "widget_dialogbase.h"

#include <functional>

class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class YdXPComboBox;

class YdSelectFaceGroupDialog : public Widget_DialogBase {
    Q_OBJECT
public:
    struct Form {
        QGridLayout *gridLayout = nullptr;
        QVBoxLayout *verticalLayout = nullptr;
        YdXPComboBox *m_pComboxGroup = nullptr;
        QHBoxLayout *horizontalLayout = nullptr;
        QPushButton *m_pBtnMoveto = nullptr;
        QPushButton *m_pBtnCancel = nullptr;
    };

    // Builds the form on `w` and connects its buttons to the slots of `w`
    // named moveToclicked() and cancelclicked().
    static void setupForm(Form &form, QWidget *w);

    explicit YdSelectFaceGroupDialog(QWidget *parent = nullptr);

    const Form &form() const { return m_form; }

    // The editor's steps behind the two buttons; a button whose step is not
    // set does nothing.
    void setMoveToStep(std::function<void()> step) { m_moveToStep = std::move(step); }
    void setCancelStep(std::function<void()> step) { m_cancelStep = std::move(step); }

public slots:
    void moveToclicked();
    void cancelclicked();

private:
    Form m_form;
    std::function<void()> m_moveToStep;
    std::function<void()> m_cancelStep;
};
