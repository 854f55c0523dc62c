#pragma once
// The pop-up list of a device's plate groups: an "all" row and one check
// box per group. The plate search page uses it as its group filter and the
// plate library dialogs the same way: the caller fills it from the device's
// groups, shows it under a button and reads the checked ids. It talks to no
// device. Closing it (or a click outside) only hides it, so its owner keeps
// it for its own lifetime.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QVBoxLayout;

class PopupListWidget : public QWidget {
    Q_OBJECT
public:
    explicit PopupListWidget(QWidget *parent = nullptr);
    ~PopupListWidget() override;

    // Groups are objects with "Id" (integer) and "Name"; rows of the ids in
    // `checkedIds` start checked.
    void setGroupList(const QList<QJsonObject> &groups, const QList<qint64> &checkedIds);
    void setGroupListFromJson(const QJsonArray &groups);
    void clearGroupList();
    // The ids of the checked group rows, in no particular order.
    QList<qint64> checkedGroupIds() const;

    QListWidget *listWidget() const { return m_list; }
    // The group id of each group row (row 0, "all", has none).
    const QMap<int, int> &groupIds() const { return m_groupIds; }

    // The style sheet of the check boxes (PNG pictures in the builds that ask for them).
    static QString indicatorStyleSheet(bool pngPictures);

public slots:
    void OnGrpItemClicked(QListWidgetItem *item);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupUi();

    QVBoxLayout *m_layout = nullptr;
    QListWidget *m_list = nullptr;
    QMap<int, int> m_groupIds;
};
