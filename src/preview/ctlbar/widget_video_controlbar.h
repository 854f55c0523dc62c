#pragma once
// The thin bar along the bottom edge of a video cell that carries its
// owner's buttons. It only arranges them: as many as fit its width, in the
// owner's order, the rest in an overflow menu opened from a menu button at
// the right end. Before each layout it asks its owner which buttons to show
// (updateBtnStatus).

#include <QFrame>
#include <QList>

class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

class Widget_Video_Controlbar_Menu : public QFrame {
    Q_OBJECT
public:
    Widget_Video_Controlbar_Menu(QWidget *parent, QList<QWidget *> firstRow, QList<QWidget *> secondRow);

    void setButtons(QList<QWidget *> firstRow, QList<QWidget *> secondRow);
    QList<QWidget *> firstRow() const { return m_firstRow; }
    QList<QWidget *> secondRow() const { return m_secondRow; }

protected:
    // A close request only hides the menu: the bar keeps using it.
    void closeEvent(QCloseEvent *event) override;

private:
    void rebuild();

    QList<QWidget *> m_firstRow;
    QList<QWidget *> m_secondRow;
    QVBoxLayout *m_layout = nullptr;
    QHBoxLayout *m_row1 = nullptr;
    QHBoxLayout *m_row2 = nullptr;
};

class Widget_Video_Controlbar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMargin = 5;
    static constexpr int kSpacing = 4;
    static constexpr int kButtonWidth = 24;

    Widget_Video_Controlbar(QWidget *parent, QList<QWidget *> buttons);

    // Lays the carried buttons out again for the bar's current width.
    void relayout();
    // Forgets the given widgets (every occurrence); the widgets stay as they are.
    void removeButtons(QList<QWidget *> buttons);
    bool isMenuShown() const;
    QRect menuGeometry() const;
    void hideMenu();

    QList<QWidget *> buttons() const { return m_buttons; }
    // The buttons on the bar itself after the last layout, in order.
    QList<QWidget *> barButtons() const { return m_onBar; }
    QToolButton *menuButton() const { return m_menuButton; }
    Widget_Video_Controlbar_Menu *menu() const { return m_menu; }
    // How many buttons fit a bar of this width.
    static int capacity(int width) { return (width - 2 * kMargin + kSpacing) / (kSpacing + kButtonWidth); }

    QSize sizeHint() const override { return QSize(100, 30); }

signals:
    void controlBarWasHiden();
    void updateBtnStatus();

public slots:
    void showMenu();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QList<QWidget *> m_buttons;
    QList<QWidget *> m_onBar;
    QToolButton *m_menuButton = nullptr;
    Widget_Video_Controlbar_Menu *m_menu = nullptr;
    QHBoxLayout *m_layout = nullptr;
    bool m_firstShow = true;
};

// Registers the pictures of the cells' controls (once; every class here
// that loads one calls it first).
void initControlBarPictures();

// Whether the owner wants `w` shown: it is not explicitly hidden.
bool wantedShown(const QWidget *w);
// Makes `w` a child of `parent` without changing whether its owner wants it
// shown (a plain re-parent hides a widget).
void adoptWidget(QWidget *w, QWidget *parent);
