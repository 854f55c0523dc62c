#pragma once
// An on/off switch drawn from two pictures, and one row of a filter list: a
// check box, a colour swatch and a text, toggled by a click anywhere on it.

#include <QColor>
#include <QFrame>
#include <QWidget>

class QCheckBox;
class QLabel;

class YdSwitchControl : public QWidget {
    Q_OBJECT
public:
    explicit YdSwitchControl(QWidget *parent = nullptr);

    void setImages(const QString &offPath, const QString &onPath);
    void setChecked(bool checked, bool notify);
    bool isChecked() const { return m_checked; }

signals:
    void checkedChanged(bool checked);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    bool m_checked = false;
    QString m_off;
    QString m_on;
};

// The colour mark of a record-type legend row: a small frame filled with its
// colour and outlined with the default pen. Its frame shape is set by the row
// for the style sheet; its own painting does not draw it.
class Widget_Record_color : public QFrame {
    Q_OBJECT
public:
    explicit Widget_Record_color(QWidget *parent = nullptr);
    // Stored for the next repaint; no repaint is requested.
    void setColor(const QColor &color) { m_color = color; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QColor m_color;
};

class Widget_Playback_CheckBox : public QWidget {
    Q_OBJECT
public:
    explicit Widget_Playback_CheckBox(QWidget *parent = nullptr);

    void setItem(const QString &text, const QColor &color, bool tristate);
    void setCompact(bool compact);
    Qt::CheckState checkState() const;
    bool isChecked() const;
    void setChecked(bool checked);
    void setCheckState(Qt::CheckState state);
    void setVisible(bool visible) override;
    bool isShown() const { return m_shownFlag; }
    bool isTristateRow() const { return m_tristate; }

    QCheckBox *checkBox() const { return m_check; }
    QLabel *label() const { return m_label; }
    Widget_Record_color *swatch() const { return m_swatch; }

signals:
    void checked(bool on);
    void checkAll(bool on);

public slots:
    void sendStatusChanged(bool);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool m_tristate = false;
    bool m_shownFlag = true;
    QWidget *m_box = nullptr;
    QCheckBox *m_check = nullptr;
    Widget_Record_color *m_swatch = nullptr;
    QLabel *m_label = nullptr;
};
