#pragma once
// The small name dialog of the view tree: a name for a new folder, a
// folder's new name, or the name of the wall saved as a view. Refuses an
// empty name and a name that some folder or view already has (keeping the
// initial name is allowed).

#include "widget_dialogbase.h"
#include "ydview.h"

class QPushButton;
class ydBaseLineEdit;

class YdChangeGroupName : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit YdChangeGroupName(const QString &name, QWidget *parent = nullptr);

    void setNames(const YdNameList &names) { m_names = names; }
    YdNameList names() const { return m_names; }
    void setParentId(qint64 id) { m_parentId = id; }
    QString newName() const { return m_newName; }

    ydBaseLineEdit *nameEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Shows the dialog titled `title` over `parent`; the accepted name, or a
    // null string when it was cancelled or closed.
    static QString ask(const QString &title, const QString &initial, const YdNameList &names, qint64 parentId,
                       QWidget *parent);

private slots:
    void on_m_btnOk_clicked();
    void on_m_btnCancel_clicked();

private:
    QString m_initial;
    YdNameList m_names;
    qint64 m_parentId = 0;
    QString m_newName;
    ydBaseLineEdit *m_edit = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
