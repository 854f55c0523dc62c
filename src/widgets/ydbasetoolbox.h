#pragma once
// The accordion of the left-hand panels (titled pages of which exactly one
// is open), its header row, and the dock frame of the main window.

#include <QFrame>
#include <QMap>

class QLabel;
class QVBoxLayout;

class YdToolBoxItem : public QFrame {
    Q_OBJECT
public:
    YdToolBoxItem(const QString &title, int index, QWidget *parent = nullptr);

    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    int index() const { return m_index; }
    QString title() const { return m_title; }

signals:
    void itemClicked(int index);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QString m_title;
    int m_index = 0;
    bool m_open = false;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_stateLabel = nullptr;
};

class YdBaseToolBox : public QFrame {
    Q_OBJECT
public:
    explicit YdBaseToolBox(QWidget *parent = nullptr);

    void addItem(const QString &title, QWidget *page);
    int currentIndex() const { return m_currentIndex; }
    int count() const { return m_count; }
    // Header of the page at `index`, null when there is none.
    YdToolBoxItem *header(int index) const;

public slots:
    void openItem(int index);

private:
    QMap<YdToolBoxItem *, QWidget *> m_pages;
    int m_count = 0;
    int m_currentIndex = 0;
    QVBoxLayout *m_layout = nullptr;
};

class YdDockWidget : public QFrame {
    Q_OBJECT
public:
    explicit YdDockWidget(QWidget *parent = nullptr);

    void setTopWidget(QWidget *w);
    void setBottomWidget(QWidget *w);
    QWidget *topWidget() const { return m_top; }
    QWidget *bottomWidget() const { return m_bottom; }

signals:
    void hide(bool h);

protected:
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_top = nullptr;
    QWidget *m_bottom = nullptr;
};
