#pragma once
// The editor of one weekly alarm schedule template: its name and seven day
// rows of 48 half-hour cells, painted or erased by dragging. It stores
// nothing: on save (result 0) the caller reads the name and the cells.

#include "widget_dialogbase.h"

#include <QByteArray>
#include <QStringList>

class QButtonGroup;
class QLabel;
class QPushButton;
class ydBaseLineEdit;
class YdAlarmScheduleFrame;
class YdClientSvgPushBtn;

class YdModifySchedule : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kDays = 7;
    static constexpr int kCellsPerDay = 48;
    static constexpr int kCells = kDays * kCellsPerDay;
    static constexpr int kMaxNameLength = 15;

    // `names`: every template's name (built-in ones included), for the
    // duplicate check; `mode` 0 add, 1 edit (not used).
    YdModifySchedule(QWidget *parent, int mode, const QString &name, const QStringList &names);
    ~YdModifySchedule() override;

    // Loads a 336-byte week, Sunday first (shorter input leaves the rest off).
    void setCells(const QByteArray &week);
    // The week as painted now, Sunday first.
    QByteArray cells() const;
    QString name() const;

    ydBaseLineEdit *nameEdit() const { return m_name; }
    YdAlarmScheduleFrame *day(int index) const { return m_days[index]; }
    YdClientSvgPushBtn *drawButton() const { return m_draw; }
    YdClientSvgPushBtn *eraseButton() const { return m_erase; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *reverseButton() const { return m_reverse; }
    QPushButton *clearAllButton() const { return m_clearAll; }
    QPushButton *saveButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void onBtnSelOrClearRsp();
    void onBtnSelectAllRsp();
    void onBtnReverseRsp();
    void onBtnClearAllRsp();
    void onBtnSaveRsp();

private:
    QStringList m_names;
    QString m_initialName;
    QLabel *m_nameLabel = nullptr;
    ydBaseLineEdit *m_name = nullptr;
    YdClientSvgPushBtn *m_draw = nullptr;
    YdClientSvgPushBtn *m_erase = nullptr;
    QButtonGroup *m_modes = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_reverse = nullptr;
    QPushButton *m_clearAll = nullptr;
    YdAlarmScheduleFrame *m_days[kDays] = {};
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
