#pragma once
// The plan list of the tour settings page: one row per plan (the default
// plan's row has a mark instead of a check box), rows to add, rename and
// delete plans. Plans that a running tour uses are refused with a toast.

#include <QListWidget>
#include <QMap>

class QCheckBox;
class QLabel;
class YdClientSvgPushBtn;
class YdCruisePlan;

class YdCruisePlanListItem : public QWidget {
    Q_OBJECT
public:
    YdCruisePlanListItem(const QString &name, QListWidgetItem *item, QWidget *parent, bool isDefault);

    void setName(const QString &name);
    bool isChecked() const;
    void setChecked(bool checked);
    void setModifyButtonVisible(bool visible);
    bool isDefault() const { return m_default; }
    QListWidgetItem *listItem() const { return m_item; }
    QCheckBox *checkBox() const { return m_check; }
    QLabel *nameLabel() const { return m_name; }
    YdClientSvgPushBtn *modifyButton() const { return m_modify; }

signals:
    void modifyItemReq(YdCruisePlanListItem *item);
    void stateChangeReq(int state);

private:
    QListWidgetItem *m_item;
    bool m_default;
    QCheckBox *m_check = nullptr;
    QLabel *m_mark = nullptr;
    QLabel *m_name = nullptr;
    YdClientSvgPushBtn *m_modify = nullptr;
};

class YdCruisePlanList : public QListWidget {
    Q_OBJECT
public:
    explicit YdCruisePlanList(QWidget *parent = nullptr);

    YdCruisePlanListItem *addPlanRow(const QString &name, bool isDefault);
    void deleteCheckedPlans();
    bool canDeleteChecked() const;
    void setAllChecked(bool checked);
    YdCruisePlan *currentPlan() const;
    YdCruisePlanListItem *rowWidget(int row) const;
    YdCruisePlan *planOf(YdCruisePlanListItem *row) const { return m_plans.value(row); }

signals:
    void StateChangeReq(int state);

public slots:
    void ModifyItemRsp(YdCruisePlanListItem *itemWidget);
    void addPlan();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMap<YdCruisePlanListItem *, YdCruisePlan *> m_plans;
};
