#pragma once
// The panel of check boxes that chooses the kinds of recording a record search
// looks for, and its result forms: type codes, a 128-bit set, JSON names, AI
// event flags and a 32-bit device mask in a standard and an alternative bit
// layout.

#include "widget_dialogbase.h"

#include <QList>
#include <QVector>
#include <array>
#include <json/value.h>

class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class Widget_Playback_CheckBox;

class ydRecordTYpeWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    // The item boxes, in table order.
    enum Box {
        Manual, Normal,
        Motion, IO, PIR, ANR, Sensor, Netbreak,
        PEAArea, PEALine, PCC, HD, AVD, LPD, FD, CD, RSD, QD, VideoTampering, SoundAlarm, FDAttr, Person,
        TF, TP, TL, TM, Intrusion, Entrance, Exiting, Vehicle, FireDetection, Measurement,
        BoxCount
    };
    enum Head { AllHead, NormalHead, AlarmHead, SmartHead, HeadCount };

    // Bits of both halves of the 128-bit set; only the low 48 are used.
    struct TypeBits {
        quint64 low = 0;
        quint64 high = 0;
    };

    explicit ydRecordTYpeWidget(QWidget *parent = nullptr);

    QList<int> checkedRecordTypes() const;
    TypeBits recordTypeBits() const;
    Json::Value recordTypeNames() const;
    Json::Value aiTypeFlags() const;
    quint32 recordTypeMask(bool alternative) const;
    void setRecordTypeMask(quint32 mask, bool alternative);
    void setPageType(int type);
    int preferredHeight() const;
    bool hasSmartSelection() const;

    Widget_Playback_CheckBox *box(Box b) const { return m_boxes[b]; }
    Widget_Playback_CheckBox *head(Head h) const { return m_heads[h]; }
    QGridLayout *alarmGrid() const { return m_alarmLayout; }
    QGridLayout *smartGrid() const { return m_smartLayout; }
    // A box counts when it is checked and offered (the normal group and the
    // motion box are always offered).
    bool isSelected(Box b) const;

    bool popupShown = false;

signals:
    void pageClose();
    void chkChange(uint mask, bool alternative = false);

public slots:
    void UpdateNormalCheckBox(bool checked);
    void UpdateAlarmCheckBox(bool checked);
    void UpdateSmartCheckBox(bool checked);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void setAllItemsChecked(bool on);
    void applyGroupRule(QGroupBox *group, bool on);
    void updateGroupHead(QGroupBox *group, Widget_Playback_CheckBox *head);
    void updateAllHead();
    void layoutGroup(QList<Widget_Playback_CheckBox *> &list, QGridLayout *grid, QGroupBox *group,
                     Widget_Playback_CheckBox *head, QHBoxLayout *&headLayout);

    std::array<Widget_Playback_CheckBox *, BoxCount> m_boxes{};
    std::array<Widget_Playback_CheckBox *, HeadCount> m_heads{};
    QVBoxLayout *m_main = nullptr;
    QGroupBox *m_normalBox = nullptr;
    QGroupBox *m_alarmBox = nullptr;
    QGroupBox *m_smartBox = nullptr;
    QGridLayout *m_alarmLayout = nullptr;
    QGridLayout *m_smartLayout = nullptr;
    QHBoxLayout *m_alarmHeadLayout = nullptr;
    QHBoxLayout *m_smartHeadLayout = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// Turns a widget into a pop-up window that closes on a click outside it.
void makePopupWindow(QWidget *widget);
