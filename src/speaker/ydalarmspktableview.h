#pragma once
// The cameras an IP speaker serves, as the speaker tab of the alarm
// configuration page shows them: Add opens the picking dialog, Delete drops
// the checked rows, and only Save stores the list.

#include <QWidget>
#include <functional>

class DeviceIteminfo;
class Dialog_Base;
class QPushButton;
class QTableView;
class YdEquipmentHeadView;
class YdIpcRelationModel;
class ydSpeakerRelation;

class ydAlarmSpkTableView : public QWidget {
    Q_OBJECT
public:
    // `model` is the program's relation model, `relation` the stored links.
    ydAlarmSpkTableView(YdIpcRelationModel *model, ydSpeakerRelation *relation, QWidget *parent = nullptr);
    ~ydAlarmSpkTableView() override;

    void setCurrentSpeaker(DeviceIteminfo *speaker);
    void refreshRelations();
    void saveRelations();

    // Where toasts go (default: the toast service) and how the add dialog
    // runs (default: modal); for the page's owner and tests.
    void setToastHandler(std::function<void(const QString &, bool)> handler) { m_toast = std::move(handler); }
    void setDialogRunner(std::function<int(Dialog_Base *)> runner) { m_runDialog = std::move(runner); }

    QTableView *table() const { return m_table; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }

public slots:
    void addBtnClickSlot();
    void deleteBtnClickSlot();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void toast(int text, bool success);

    YdIpcRelationModel *m_model;
    ydSpeakerRelation *m_relation;
    YdEquipmentHeadView *m_header = nullptr;
    QTableView *m_table = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_delete = nullptr;
    DeviceIteminfo *m_speaker = nullptr;
    std::function<void(const QString &, bool)> m_toast;
    std::function<int(Dialog_Base *)> m_runDialog;
};
