#pragma once
// An extra face picture tile: the picture and a delete button above it. A
// left press reports the tile's id while its click flag is set (the strip's
// "add" tile); the delete button reports the tile.

#include <QByteArray>
#include <QJsonObject>
#include <QWidget>

class YdClientSvgPushBtn;
class YdFacePicWidget;

class YdRepeatVisitorsFaceImage : public QWidget {
    Q_OBJECT
public:
    explicit YdRepeatVisitorsFaceImage(const QByteArray &picture, QWidget *parent = nullptr);

    void setDelBtnVisible(bool visible);
    YdClientSvgPushBtn *deleteButton() const { return m_pBtnDel; }
    YdFacePicWidget *picture() const { return m_FacePic; }

    int id = 0;
    bool clickFlag = true;

signals:
    void DelPicReq(YdRepeatVisitorsFaceImage *tile);
    void RepeatPicIsClick(int id);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    YdClientSvgPushBtn *m_pBtnDel = nullptr;
    YdFacePicWidget *m_FacePic = nullptr;
};

// A repeat visitor as its list holds it: the visitor's JSON object.
struct RepeatVisitorRecord {
    QJsonObject object;
};
