#pragma once
// Adding or changing an account: name, password, page rights and the eight
// rights of every channel; and the small dialog that copies the rights shown
// to other accounts.

#include "widget_dialogbase.h"
#include "ydchannelright.h"

#include <QList>

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class YdUser;
class ydLineEdit;
class Widget_CipherStrength;

class Widget_Account_Copy : public Widget_DialogBase {
    Q_OBJECT
public:
    Widget_Account_Copy(const YdUser *source, QWidget *parent = nullptr);
    void setUsers(const QList<YdUser *> &users);
    QList<YdUser *> selected;
    QTableWidget *tableWidget;

public slots:
    void OnBtnSave();
    void OnBtnCancel();

private:
    QList<YdUser *> m_candidates;
    const YdUser *m_source;
};

class Widget_Account_Add : public Widget_DialogBase {
    Q_OBJECT
public:
    // `user`: the listed record of the account to change (copied; null to
    // add one). `row` is the row the page showed it in: the account is
    // found again by its ID when it is saved.
    Widget_Account_Add(bool addMode, YdUser *user, int row, QWidget *parent = nullptr);
    ~Widget_Account_Add() override;

    // Copies the page rights as the boxes stand and the channel rights as
    // collected to each target account.
    void copyRightsTo(const QList<YdUser *> &targets);
    // The channel item of a group-channel ID in the channel list.
    void setChannelChecked(qint64 groupChannelId, bool on);
    bool isChannelChecked(qint64 groupChannelId) const;
    // The channel items of the rights tree (below their devices), in order.
    QList<QTreeWidgetItem *> channelItems() const;
    // The item of a group-channel ID; null when the tree has none.
    QTreeWidgetItem *channelItem(qint64 groupChannelId) const;
    YdUser *user() const { return m_user; }
    const YdChannelRightMap &rights() const { return m_rights; }

    ydLineEdit *m_pEdtUserName, *m_pEdtCurPwd, *m_pEdtNewPwd, *m_pEdtConfirm;
    QLabel *m_pLabTips, *m_pLabRoleRight, *m_pLabCurPwd, *m_pLabNewPwd;
    QPushButton *m_pBtnCopy, *m_pBtnDefault, *m_pBtnOk;
    QCheckBox *m_pChkAll;
    QCheckBox *m_pChkAlarmConfig, *m_pChkAISearchOP, *m_pChkDataAnalyzeOP, *m_pChkAIConfigOP, *m_pChkChangePwdOP,
        *m_pChkEmapOP, *m_pChkDevice, *m_pChkLogOP, *m_pChkRecordOP, *m_pChkTopologyOP, *m_pChkAttendanceOP,
        *m_pChkAISceneOP, *m_pChkUploudCloudOP;
    QListWidget *m_pListRights;
    QTreeWidget *m_pTreeGroup;
    Widget_CipherStrength *m_pWidgetCipherStrength;

public slots:
    void OnBtnOk();
    void OnBtnCopy();
    void OnBtnDefault();
    void OnListItemChanged(QListWidgetItem *cur, QListWidgetItem *pre);
    void OnChkAllClicked(bool bCheck);
    void OnChkRight(bool bCheck = false);

private:
    QList<QCheckBox *> pageRightBoxes() const;
    QList<bool YdUser::*> pageRightFlags() const;
    void showRights();
    void collectRights();
    // Checks the form and writes it into `edited` (a copy of the edited
    // record): nothing the list shows changes before the database took it.
    bool validate(YdUser *edited);
    bool editsOwnAccount() const;

    bool m_addMode;
    int m_currentRightType = 0;
    // The editor's own copy of the account: the list's row changes only
    // through the model, once the account is stored.
    YdUser *m_user;
    bool m_ownsUser = true;
    YdChannelRightMap m_rights;
    bool m_keepPassword = false;
};
