#pragma once
// One object on a picture map: its symbol (a camera hot spot or a link to
// another map), its name plate, the selection handles, the first and last
// points of a shown person track, and the blinking alarm icons of the camera.
// The canvas makes, places and deletes these; the record outlives them.

#include <QColor>
#include <QLabel>
#include <QTimer>
#include <QWidget>

class YdEmapObject;
class alarm_modelitem;

// A label that blinks the icon of one alarm kind: 500 ms icon, 500 ms blank.
// Every blinking label of the program follows one shared timer, so that a
// map full of alarms costs one timer event per half second.
class YdLabelForAlarm : public QLabel {
    Q_OBJECT
public:
    explicit YdLabelForAlarm(QWidget *parent = nullptr);
    ~YdLabelForAlarm() override;

    void setBlinking(bool on);
    bool isBlinking() const { return m_blinking; }
    QString iconPath() const;
    static QString iconPathOf(int kind);
    void toggleIcon();
    // The shared timer (for the tests); null before the first blink.
    static QTimer *blinkTimer();
    static int blinkingCount();

    int alarmKind = 0;

private:
    bool m_blinking = false;
    int m_iconKind = -1;
    QPixmap m_icon;
};

// What the object asks of the canvas it lies on.
class YdEmapCanvasMode {
public:
    virtual ~YdEmapCanvasMode() = default;
    // True while the map is being edited (presses then keep the alarms).
    virtual bool isEditable() const = 0;
};

class Widget_emap_Object : public QWidget {
    Q_OBJECT
public:
    Widget_emap_Object(YdEmapObject *record, QWidget *parent = nullptr);

    YdEmapObject *emapObject() const { return m_record; }
    void setSelected();
    void setUnselected();
    bool isSelected() const { return selected; }
    void setDisplayName(const QString &name);
    void setTextColor(const QColor &c);
    void setBackgroundColor(const QColor &c);
    void setPicType(int type);
    void setAngle(int angle);
    void setTrackMarker(int marker);
    void refreshToolTip();
    QSize iconAreaSize() const;

    void showAlarm(alarm_modelitem *alarm);
    void showAlarm(int kind, bool active);
    void clearAlarm();
    void hideAlarmLabels();

    // What the icon area draws, by name, for the tests and the track view.
    QString symbolPicture() const;
    // The turn of the direction arrow and its picture (directional style).
    static void directionArrow(int angle, QString *picture, int *turn);
    static QString plateText(const QString &name);

    bool alarmShown() const { return m_alarmShown; }
    int trackMarker() const { return m_trackMarker; }
    QString displayName() const { return m_displayName; }
    QColor textColor() const { return m_textColor; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QList<YdLabelForAlarm *> alarmLabels() const;
    YdLabelForAlarm *labelFor(int kind) const;
    QWidget *iconArea() const { return m_Emapobject; }

signals:
    void eMapObjectPress();
    void eMapObjectDBPress();
    void eMapObjectRightPress();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void paintIconArea();

    bool selected = false;
    QWidget *m_Emapobject = nullptr;
    YdLabelForAlarm *m_motion = nullptr;
    YdLabelForAlarm *m_inputIO = nullptr;
    YdLabelForAlarm *m_covered = nullptr;
    YdLabelForAlarm *m_PIR = nullptr;
    YdLabelForAlarm *m_intelligent = nullptr;
    YdLabelForAlarm *m_Thermal = nullptr;
    YdEmapObject *m_record = nullptr;
    bool m_alarmShown = false;
    int m_trackMarker = 0;
    QString m_displayName;
    QColor m_textColor;
    QColor m_backgroundColor;
    int m_picType = 0;
    int m_angle = 90;
};
