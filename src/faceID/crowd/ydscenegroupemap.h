#pragma once
// The site map of the current crowd-control group on the live page: the map
// picture with each camera of the group at its place and its Enter and Exit
// counts beside it. It draws the group map record it is given and follows
// its count updates.

#include <QPointer>
#include <QWidget>

class ydSceneSingleEmap;

class ydSceneGroupEmap : public QWidget {
    Q_OBJECT
public:
    explicit ydSceneGroupEmap(QWidget *parent = nullptr);

    void setRecord(ydSceneSingleEmap *record);
    ydSceneSingleEmap *record() const { return m_record; }

signals:
    void SendSetEmapSig();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<ydSceneSingleEmap> m_record;
};
