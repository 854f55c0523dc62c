#pragma once
// The group chooser of adding a snapped face or plate to a device's library:
// the device's face groups (kind 0) or plate groups (kind 1) without the
// built-in groups that take no entries, and an add button. The opener reads
// the chosen group after a run that ended with 1.

#include "widget_dialogbase.h"

class DeviceIteminfo;
class QPushButton;
class QVBoxLayout;
class YdXPComboBox;

class AddFaceToGrpWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    enum Kind { FaceGroups = 0, PlateGroups = 1 };
    // The built-in groups that cannot take entries.
    static constexpr qint64 kStrangerFaceGroup = 4;
    static constexpr qint64 kStrangerPlateGroup = 3;

    struct Form {
        QVBoxLayout *verticalLayout = nullptr;
        YdXPComboBox *m_ComGrp = nullptr;
        QPushButton *m_BtnAdd = nullptr;
    };

    AddFaceToGrpWidget(DeviceIteminfo *device, int kind, QWidget *parent = nullptr);
    ~AddFaceToGrpWidget() override;

    // The chosen group (-1 before a choice). Group ids are 64-bit on the
    // device, so they are kept whole.
    qint64 groupId() const { return m_groupId; }
    const Form &form() const { return *m_form; }

    // Whether a face group can take faces ("Stranger" and group 4 cannot).
    static bool usableFaceGroup(qint64 id, const QJsonObject &group);

    // The add button: the current item's group, then the end of the run.
    void onBtnAddClicked();

private:
    void fillGroups();

    Form *m_form = nullptr;
    DeviceIteminfo *m_device = nullptr;
    qint64 m_groupId = -1;
    int m_kind = FaceGroups;
};
