#pragma once
// A pop-up check list of a device's face groups, opened under a button of a
// page: the operator ticks groups (or "all"); when the pop-up closes the
// page gets the ticked items and reads the chosen group ids.

#include <QFrame>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>

class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QVBoxLayout;

class AlarmGrpWidget : public QFrame {
    Q_OBJECT
public:
    // The "all" row's id.
    static constexpr qint64 kAllId = -1;
    static constexpr int kItemHeight = 30;

    explicit AlarmGrpWidget(QWidget *parent = nullptr);

    // Refills the list from a device's face groups (id -> the group's JSON
    // as the device sends it). With `hideStranger` and not `showAll` the
    // strangers' group is left out. `unused` is kept for the callers.
    void setGroupList(const QMap<qint64, QJsonObject> &groups, bool hideStranger, int unused, bool showAll,
                      const QList<qint64> &checkedIds);
    // Appends the ids of the ticked groups, in row order ("all" never).
    void selectedGroupIds(QList<qint64> &ids) const;
    void setUpdateVisible(bool visible);

    QListWidget *list() const { return m_pListAlarmGrp; }
    QListWidgetItem *allItem() const;
    QPushButton *updateButton() const { return m_pBtnUpdata; }
    QLabel *statusLabel() const { return m_pLabStatus; }

signals:
    void clickedGroup(QList<QListWidgetItem *> items);
    void updateGroup();

public slots:
    void OnListItemClicked(QListWidgetItem *item);
    void OnUpdataBtnClick();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QListWidgetItem *addItem(const QString &text, qint64 id, Qt::CheckState state);
    QList<QListWidgetItem *> checkedItems() const;

    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *m_pLabStatus = nullptr;
    QPushButton *m_pBtnUpdata = nullptr;
    QListWidget *m_pListAlarmGrp = nullptr;
    QHash<QListWidgetItem *, qint64> m_itemIds;
    Qt::CheckState m_lastAllState = Qt::Checked;
};

// The ticked items travel by signal (queued connections and spies).
Q_DECLARE_METATYPE(QList<QListWidgetItem *>)
