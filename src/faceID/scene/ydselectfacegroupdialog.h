#pragma once
// The dialog content with which the face group member editor lets the user
// pick another face group of the device as the target of moving faces: the
// groups in a combo box, "move to" and "cancel". Built for a device it lists
// that device's groups itself and ends with 1 on the chosen one; otherwise
// the editor fills the groups and sets what the two buttons do.

#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QMap>
#include <QPointer>

#include <functional>

class DeviceIteminfo;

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

    // The group the device keeps for unknown faces: never a target, by id
    // or by its name.
    static constexpr int kStrangerGroupId = 4;

    explicit YdSelectFaceGroupDialog(QWidget *parent = nullptr);
    // Lists the device's face groups (a copy taken now) in ascending id,
    // without the strangers' group; a device without groups is told (text
    // 1203) and leaves the buttons without action.
    YdSelectFaceGroupDialog(QWidget *parent, DeviceIteminfo *device);

    // The chosen group's id after a run that ended with 1 (-1 before).
    int chosenGroupId() const { return m_chosenGroupId; }
    // The move request of the chosen group for `face` (as the grid holds it).
    static QJsonObject moveRequest(const QJsonObject &face, int groupId);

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
    QPointer<DeviceIteminfo> m_device;
    QMap<qint64, QJsonObject> m_groups;
    int m_chosenGroupId = -1;
    std::function<void()> m_moveToStep;
    std::function<void()> m_cancelStep;
};
