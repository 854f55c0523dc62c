#pragma once
// The corrections of one person's attendance: leave, trips, make-up punches
// and the other configured leave types, each over a span of days with a
// start and an end time. Stored at once in the person's correction rows;
// built-in type names are stored by their keys and shown in the UI language.

#include "widget_dialogbase.h"

#include <QList>
#include <QMap>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableView;
class QTextEdit;
class QTimeEdit;
class QTimer;
class YdCalendar;
class YdEquipmentHeadView;
class YdPersonFillCheckModel;
class YdXPComboBox;
class ydPersonFillCheckDelegate;
class ydPersonelFillCheckTable;
class ydTransformWidget;
struct YdFillCheckInfo;

class ydAIAttendanceFillCheck : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit ydAIAttendanceFillCheck(QWidget *parent = nullptr);
    ~ydAIAttendanceFillCheck() override;

    void setPersonId(int id);
    bool isModifying() const { return m_modifying != nullptr; }
    const QList<YdFillCheckInfo *> &records() const { return m_records; }
    QMap<QString, QStringList> typeMap() const { return m_types; }
    // Built-in keys to texts of the UI language and back; other names pass.
    static QString displayName(const QString &stored);
    static QString storedName(const QString &display);

    YdCalendar *calendar() const { return m_pFrameDate; }
    YdXPComboBox *mainType() const { return m_pComMainType; }
    YdXPComboBox *subType() const { return m_pComSubType; }
    QTimeEdit *startTime() const { return m_pTimeStart; }
    QTimeEdit *endTime() const { return m_pTimeEnd; }
    QTextEdit *remark() const { return m_pTextRemark; }
    QLabel *title() const { return m_pLabTitle; }
    QPushButton *saveButton() const { return m_pBtnSave; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }
    QPushButton *backButton() const { return m_pBtnBack; }
    QPushButton *deleteButton() const { return m_pBtnDelete; }
    QTableView *table() const { return m_pTableView; }
    YdPersonFillCheckModel *model() const { return m_model; }

public slots:
    void curMaintypeChange(const QString &text);
    void onDeleteClicked();
    void onSaveClicked();
    void onCancelClicked();
    void onBackClicled();
    void modfiyRow(int row);

private:
    void refresh();
    void reload();
    void toAddMode(bool flip);
    void flip();
    void fillSubTypes(const QString &main);

    QMap<QString, QStringList> m_types; // display main type -> display sub types
    int m_personId = 0;
    QList<YdFillCheckInfo *> m_records;
    YdFillCheckInfo *m_modifying = nullptr;
    YdPersonFillCheckModel *m_model = nullptr;
    YdEquipmentHeadView *m_header = nullptr;
    ydPersonFillCheckDelegate *m_delegate = nullptr;
    ydTransformWidget *m_flip = nullptr;
    QTimer *m_timer = nullptr;
    ydPersonelFillCheckTable *m_store = nullptr;

    QPushButton *m_pBtnDelete = nullptr;
    QTableView *m_pTableView = nullptr;
    QWidget *m_ptransWidget = nullptr;
    QLabel *m_pLabTitle = nullptr;
    QPushButton *m_pBtnBack = nullptr;
    YdCalendar *m_pFrameDate = nullptr;
    YdXPComboBox *m_pComMainType = nullptr;
    YdXPComboBox *m_pComSubType = nullptr;
    QTimeEdit *m_pTimeStart = nullptr;
    QTimeEdit *m_pTimeEnd = nullptr;
    QTextEdit *m_pTextRemark = nullptr;
    QPushButton *m_pBtnSave = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
