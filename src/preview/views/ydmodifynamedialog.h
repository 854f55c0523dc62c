#pragma once
// The name dialog of the tour plans: letters and digits only, at most 32
// characters, not empty and not the name of another plan.

#include "widget_dialogbase.h"

#include <QStringList>

class QLabel;
class QToolButton;
class ydBaseLineEdit;

class YdModifyNameDialog : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit YdModifyNameDialog(QWidget *parent = nullptr);

    void setNames(const QStringList &namesInUse, const QString &current);
    QString name() const;
    ydBaseLineEdit *nameEdit() const { return m_edit; }
    QToolButton *okButton() const { return m_ok; }
    QToolButton *cancelButton() const { return m_cancel; }

    // Shows the dialog titled `title` over `parent`: the accepted name, or a
    // null string when it was cancelled or closed.
    static QString ask(const QString &title, const QStringList &namesInUse, const QString &current, QWidget *parent);

    static constexpr int kMaxLength = 32;

private:
    void onOk();

    QStringList m_names;
    ydBaseLineEdit *m_edit = nullptr;
    QToolButton *m_ok = nullptr;
    QToolButton *m_cancel = nullptr;
};
