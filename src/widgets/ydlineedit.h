#pragma once
// Line edits of the forms: the plain field, the password/name field with an
// eye button, length limit and pattern, the search field with a clear button,
// and the hot-key cell editor.

#include <QLineEdit>
#include <QStringList>

class QAction;

class ydBaseLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ydBaseLineEdit(QWidget *parent = nullptr);
};

class ydLineEdit : public ydBaseLineEdit {
    Q_OBJECT
public:
    explicit ydLineEdit(QWidget *parent = nullptr);

    void setLimitLength(int length) { m_limitLength = length; }
    int limitLength() const { return m_limitLength; }
    void setLimitedText(const QString &text);
    void setShowPasswordEnabled(bool on);
    void setPattern(const QString &pattern) { m_pattern = pattern; }
    QAction *eyeAction() const { return m_eye; }

    // The owning page switches the limit on together with the length.
    bool limitOn = false;
    bool copyAllowed = false;
    bool ordinaryEditing = false;

signals:
    void pwdChanged(QString text);

public slots:
    void ShowpassWord();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    bool acceptable(const QString &text) const;
    void onTextChanged(const QString &text);

    int m_limitLength = 32;
    QAction *m_eye = nullptr;
    QString m_pattern;
    QString m_accepted;
    int m_acceptedCursor = 0;
    int m_userInput = 0;
    bool m_correcting = false;
};

class ydClearLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ydClearLineEdit(QWidget *parent = nullptr);
    QAction *clearAction() const { return m_clear; }

protected:
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    QAction *m_clear = nullptr;
    bool m_countsEmpty = false;
    bool m_firstChangePending = true;
};

// The 38 hot-key names ("F1".."F12", "CTRL+A".."CTRL+Z") that the hot-key
// model fills when it loads.
QStringList &hotkeyNameList();

// The place of a key press among the hot-key names: a function key with any
// modifiers, or Ctrl (alone) with a letter; -1 for any other key.
int hotKeyPosition(const QKeyEvent *e);

class HotkeyLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit HotkeyLineEdit(int row, QWidget *parent = nullptr);

signals:
    void ModifyHot(int Row, int HotIndex);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    int m_row;
};
