#pragma once
// The task grid of the tour settings page: the tasks (saved views) of the
// selected plan as tiles behind a fixed add tile. The add tile and a tile's
// modify button (or a double click) open the view editor; a tile's delete
// button asks first. Every change is stored before the grid shows it, and a
// plan that a tour is running is left alone.

#include <QFrame>
#include <QMap>

class QLabel;
class YdClientSvgPushBtn;
class YdCruisePlan;
class YdFlowlayout;
class YdView;

class YdCruiseTaskWidget : public QFrame {
    Q_OBJECT
public:
    YdCruiseTaskWidget(const QString &picturePath, bool showBottomBar, QWidget *parent = nullptr);

    void setPicture(const QString &path);
    void setName(const QString &name);
    void fixPictureSize(const QSize &size);
    QLabel *nameLabel() const { return m_name; }
    QLabel *pictureLabel() const { return m_picture; }
    YdClientSvgPushBtn *modifyButton() const { return m_modify; }
    YdClientSvgPushBtn *deleteButton() const { return m_delete; }

signals:
    void ModifyOrDelReq(bool modify);

private:
    QLabel *m_picture = nullptr;
    QLabel *m_name = nullptr;
    YdClientSvgPushBtn *m_modify = nullptr;
    YdClientSvgPushBtn *m_delete = nullptr;
};

class YdCruisePlanWidget : public QFrame {
    Q_OBJECT
public:
    explicit YdCruisePlanWidget(QWidget *parent = nullptr);

    YdCruiseTaskWidget *addTile() const { return m_addTile; }
    // The task tiles in order.
    QList<YdCruiseTaskWidget *> taskTiles() const;
    YdView *taskOf(YdCruiseTaskWidget *tile) const { return m_tasks.value(tile); }
    YdCruisePlan *currentPlan() const { return m_plan; }
    // Tasks a plan may hold (16, or 64 in builds with large plans).
    static int taskLimit();

signals:
    void removeTaskWidget(QWidget *widget);

public slots:
    void OnSelPlanChanged(YdCruisePlan *plan);
    void ModifyOrDelRsp(bool bMod);
    void setAddBtnVisble(bool visible);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    YdCruiseTaskWidget *makeTile(YdView *task);
    bool refusedInUse() const;
    void addTask();
    void changeTask(YdCruiseTaskWidget *tile);
    void deleteTask(YdCruiseTaskWidget *tile);

    YdFlowlayout *m_flow = nullptr;
    YdCruiseTaskWidget *m_addTile = nullptr;
    YdCruisePlan *m_plan = nullptr;
    QMap<YdCruiseTaskWidget *, YdView *> m_tasks;
    QList<YdCruiseTaskWidget *> m_order;
};
