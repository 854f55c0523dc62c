/*
 * Checks text after Qt has already changed it. The key and input-method handlers of ydLineEdit
 * raise a counter and call the base class; the resulting textChanged signal runs onTextChanged,
 * which accepts the new text or puts an allowed one in its place, then reports the outcome through
 * pwdChanged. Unless ordinaryEditing is set, the same class also swallows clipboard shortcuts and
 * selection by mouse or arrow keys. The search field shows its clear button from text changes and
 * hovering, and the hot-key field replaces typing with a lookup in one shared name list.
 */
#include "ydlineedit.h"

#include "widgets_env.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QRegExp>

ydBaseLineEdit::ydBaseLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setTextMargins(5, 3, 2, 3);
    setFixedHeight(35);
}

// ---- ydLineEdit ----

namespace {
// Counts user input while the line edit handles it, so that a refused edit is
// told from a text the page sets.
struct InputScope {
    InputScope(int &n, int &cursorBefore, int cursorNow) : count(n)
    {
        // Only the outermost handler stores the cursor, so a nested one cannot overwrite the
        // position from before the edit.
        if (count++ == 0)
            cursorBefore = cursorNow;
    }
    ~InputScope() { --count; }
    int &count;
};
} // namespace

ydLineEdit::ydLineEdit(QWidget *parent)
    : ydBaseLineEdit(parent)
{
    m_eye = new QAction(this);
    m_eye->setIcon(QIcon(wImage(QStringLiteral("login/Invisible"))));
    addAction(m_eye, QLineEdit::TrailingPosition);
    m_eye->setVisible(false);
    connect(m_eye, &QAction::triggered, this, &ydLineEdit::ShowpassWord);
    connect(this, &QLineEdit::textChanged, this, &ydLineEdit::onTextChanged, Qt::DirectConnection);
}

bool ydLineEdit::acceptable(const QString &text) const
{
    // exactMatch tests the whole text after each keystroke, so a pattern must also accept every
    // unfinished input. With [0-9]{4} the first digit "1" would already be refused.
    if (!m_pattern.isEmpty() && !QRegExp(m_pattern, Qt::CaseSensitive, QRegExp::RegExp).exactMatch(text))
        return false;
    return !(limitOn && text.size() > m_limitLength);
}

void ydLineEdit::onTextChanged(const QString &text)
{
    // The setText below emits textChanged again at once; without this return the correction would
    // call itself.
    if (m_correcting)
        return;
    // Empty text passes even when the pattern does not match it, so the field can be cleared.
    if (text.isEmpty() || acceptable(text)) {
        m_accepted = text;
        m_acceptedCursor = cursorPosition();
        emit pwdChanged(text);
        return;
    }
    QString corrected;
    int cursor = 0;
    if (m_userInput > 0) {
        // A typed or pasted character that breaks the pattern or the limit is
        // refused: the text stays what it was before, wherever the cursor was.
        corrected = m_accepted;
        // The cursor saved by InputScope. With limit 3, "abc" and the cursor at 1, typing x gives
        // "axbc"; the field returns to "abc" with the cursor at 1.
        cursor = m_acceptedCursor;
    } else {
        // A text set by the page is cut to the limit.
        corrected = limitOn ? text.left(m_limitLength) : text;
        // Cutting does not make a text fit the pattern, so it is tested again and the last
        // accepted text is the fallback.
        if (!acceptable(corrected))
            corrected = m_accepted;
        cursor = corrected.size();
    }
    m_correcting = true;
    setText(corrected);
    setCursorPosition(cursor);
    m_correcting = false;
    // Stored by hand, because the nested call returned before it could record anything.
    m_accepted = corrected;
    m_acceptedCursor = cursor;
    emit pwdChanged(corrected);
}

void ydLineEdit::setLimitedText(const QString &text)
{
    // Cutting first means that listeners of textChanged do not see the overlong text.
    setText(limitOn ? text.left(m_limitLength) : text);
}

void ydLineEdit::setShowPasswordEnabled(bool on)
{
    m_eye->setVisible(on);
    // Switching the eye off leaves the echo mode as it was.
    if (on)
        setEchoMode(QLineEdit::Password);
}

void ydLineEdit::ShowpassWord()
{
    if (echoMode() == QLineEdit::Password) {
        m_eye->setIcon(QIcon(wImage(QStringLiteral("login/Visible"))));
        setEchoMode(QLineEdit::Normal);
    } else if (echoMode() == QLineEdit::Normal) {
        m_eye->setIcon(QIcon(wImage(QStringLiteral("login/Invisible"))));
        setEchoMode(QLineEdit::Password);
    }
}

void ydLineEdit::keyPressEvent(QKeyEvent *e)
{
    const InputScope scope(m_userInput, m_acceptedCursor, cursorPosition());
    if (ordinaryEditing) {
        // QLineEdit itself copies only a selection, and only in Normal echo mode; this puts the
        // whole text on the clipboard in either case.
        if (e->matches(QKeySequence::Copy) && copyAllowed)
            QApplication::clipboard()->setText(text());
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (e->matches(QKeySequence::SelectAll) || e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Paste)
        || e->matches(QKeySequence::Cut)) {
        e->accept();
        return;
    }
    // Modifiers are not looked at, so Shift+Left moves one place like Left and selects nothing.
    switch (e->key()) {
    case Qt::Key_Home:
        setCursorPosition(0);
        break;
    case Qt::Key_End:
        setCursorPosition(text().size());
        break;
    case Qt::Key_Left:
        setCursorPosition(qMax(0, cursorPosition() - 1));
        break;
    case Qt::Key_Right:
        setCursorPosition(qMin(text().size(), cursorPosition() + 1));
        break;
    default:
        QLineEdit::keyPressEvent(e);
        return;
    }
    deselect();
    e->accept();
}

void ydLineEdit::inputMethodEvent(QInputMethodEvent *e)
{
    // Composed characters arrive here and not as key presses, so they need the same scope to be
    // refused the same way.
    const InputScope scope(m_userInput, m_acceptedCursor, cursorPosition());
    QLineEdit::inputMethodEvent(e);
}

void ydLineEdit::mousePressEvent(QMouseEvent *e)
{
    if (ordinaryEditing) {
        QLineEdit::mousePressEvent(e);
        return;
    }
    deselect();
    // The cursor is placed by hand, since the base handler would also start a selection.
    setCursorPosition(cursorPositionAt(e->pos()));
    e->accept();
}

void ydLineEdit::mouseMoveEvent(QMouseEvent *e)
{
    if (ordinaryEditing)
        QLineEdit::mouseMoveEvent(e);
    else
        e->accept();
}

void ydLineEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (ordinaryEditing)
        QLineEdit::mouseDoubleClickEvent(e);
    else
        e->accept();
}

void ydLineEdit::contextMenuEvent(QContextMenuEvent *e)
{
    // The line edit's own menu offers Select All, Paste and (once the eye
    // shows the text) Copy: the restricted field has no menu.
    if (ordinaryEditing)
        QLineEdit::contextMenuEvent(e);
    else
        e->accept();
}

// ---- ydClearLineEdit ----

ydClearLineEdit::ydClearLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    m_clear = new QAction(this);
    m_clear->setIcon(QIcon(wImage(QStringLiteral("faceID/close"))));
    addAction(m_clear, QLineEdit::TrailingPosition);
    m_clear->setVisible(false);
    connect(m_clear, &QAction::triggered, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (t.isEmpty()) {
            m_clear->setVisible(false);
            m_countsEmpty = true;
            return;
        }
        // The first non-empty text leaves the button hidden: after "a" it stays away, and "ab"
        // shows it. Entering with the mouse shows it in both cases.
        if (m_firstChangePending)
            m_firstChangePending = false;
        else
            m_clear->setVisible(true);
        m_countsEmpty = false;
    });
}

void ydClearLineEdit::enterEvent(QEvent *e)
{
    if (!m_countsEmpty && !text().isEmpty())
        m_clear->setVisible(true);
    QLineEdit::enterEvent(e);
}

void ydClearLineEdit::leaveEvent(QEvent *e)
{
    m_clear->setVisible(false);
    QLineEdit::leaveEvent(e);
}

// ---- HotkeyLineEdit ----

QStringList &hotkeyNameList()
{
    // One list for the whole process, returned by reference, so what the model fills in is what
    // the editors read.
    static QStringList names;
    return names;
}

HotkeyLineEdit::HotkeyLineEdit(int row, QWidget *parent)
    : QLineEdit(parent)
    , m_row(row)
{
}

int hotKeyPosition(const QKeyEvent *e)
{
    const int key = e->key();
    // Letters follow the twelve function keys: Qt::Key_A is 65, so Ctrl+A gives 12 and Ctrl+Z
    // gives 37. Ctrl+Shift+A fails the exact modifier test.
    if (key >= Qt::Key_A && key <= Qt::Key_Z && e->modifiers() == Qt::ControlModifier)
        return key - 53;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return key - Qt::Key_F1;
    return -1;
}

void HotkeyLineEdit::keyPressEvent(QKeyEvent *e)
{
    const int position = hotKeyPosition(e);
    // Accepted before the lookup and not passed to QLineEdit, so keys without a name neither type
    // anything nor reach the parent.
    e->accept();
    // A list that the hot-key model has not filled names no key.
    if (position < 0 || position >= hotkeyNameList().size())
        return;
    setText(hotkeyNameList().at(position));
    emit ModifyHot(m_row, position);
}
