#pragma once
// Small picture buttons: the table-row button whose state pictures come from a
// strip turned into a style sheet (or from icons swapped on hover), the home
// page tile, and the radio button with picture indicators.

#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

class QLabel;
class QSvgRenderer;

class SSPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit SSPushButton(QWidget *parent = nullptr);

    void setImageStrip(const QString &path, const int &layout, const int &sliceSize, const int &type, const int &index);
    void applyStateImages(const QString &sliceList, int type, int index);
    void setIcons(const QString &normal, const QString &hover, const QString &checked, const QString &disabled);

    // The slice list of a strip ("top right bottom left" per slice, joined by
    // ':'), as setImageStrip builds it.
    static QString sliceList(const QSize &picture, int layout, int sliceSize);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QString m_normal, m_hover, m_checked, m_disabled;
    bool m_filterInstalled = false;
    bool m_checkedShown = false;
};

class HomeToolButton : public QWidget {
    Q_OBJECT
public:
    explicit HomeToolButton(QWidget *parent = nullptr);

    void setImages(const QString &normal, const QString &hover, const QString &third, const QString &fourth);
    void setTitle(const QString &text, int index);
    void setMouseDisabled(bool disabled) { m_mouseDisabled = disabled; }
    int hoverState() const { return m_hover; }
    QLabel *caption() const { return m_caption; }

signals:
    void mouseEnter(int index);
    void mouseLeave(int index);
    void mouseClicked(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    int m_index = 0;
    QLabel *m_caption = nullptr;
    QString m_normal, m_hoverPath;
    int m_hover = 0;
    bool m_mouseDisabled = false;
    QSvgRenderer *m_renderer = nullptr;
};

class SSRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit SSRadioButton(QWidget *parent = nullptr);
    void setIndicatorImages(const QString &unchecked, const QString &hover, const QString &checked,
                            const QString &disabled, int size);
};
