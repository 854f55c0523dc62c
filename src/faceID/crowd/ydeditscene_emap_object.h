#pragma once
// One camera hotspot on a crowd-control group map: the camera's icon with
// its name and its live Enter and Exit counts under it. A left press on the
// icon asks the editor to select it; every other press (and a double click)
// passes through to the map beneath, so that the map can clear the selection
// or start a pan.

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class ydEditSceneObject;

class ydEditScene_emap_Object : public QWidget {
    Q_OBJECT
public:
    // The part of the widget the icon covers: presses and the tip belong
    // to the hotspot only there.
    static constexpr QRect kIconArea{0, 0, 60, 76};

    explicit ydEditScene_emap_Object(ydEditSceneObject *record, QWidget *parent = nullptr);

    ydEditSceneObject *getEmapObject() const { return m_record; }
    bool isSelected() const { return m_selected; }
    void setSelected();
    void setUnselected();
    // Rewrites the name and the two counts from the camera record.
    void refreshInfo();
    QString tipText() const { return m_tip; }

    QLabel *nameLabel() const { return mLabChannelName; }
    QLabel *enterLabel() const { return m_LabdisplayEnter; }
    QLabel *exitLabel() const { return m_LabdisplayExit; }

signals:
    void eMapObjectPress();

protected:
    void enterEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected = false;
    QLabel *mLabChannelName = nullptr;
    QLabel *m_LabEnter = nullptr;
    QLabel *m_LabdisplayEnter = nullptr;
    QLabel *m_LabExit = nullptr;
    QLabel *m_LabdisplayExit = nullptr;
    // Not owned: the live page deletes the records when the next map is
    // asked for, possibly before this widget goes.
    QPointer<ydEditSceneObject> m_record;
    QString m_tip;
    QColor m_handleColour = Qt::black;
};
