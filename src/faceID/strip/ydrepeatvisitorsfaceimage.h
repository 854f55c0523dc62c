#pragma once
// A face picture tile of a face entry's strip: the picture and a small
// delete button above its top right corner. A left press reports the tile's
// id while the tile may be clicked (the strip's "add" tile); the delete
// button reports the tile. The "hover" and "pressed" properties follow the
// pointer so that the application style sheet draws the border.

#include <QByteArray>
#include <QFrame>
#include <QJsonObject>

#include <memory>

class QHBoxLayout;
class QVBoxLayout;
class YdClientSvgPushBtn;
class YdFacePicWidget;

class YdRepeatVisitorsFaceImage : public QFrame {
    Q_OBJECT
public:
    explicit YdRepeatVisitorsFaceImage(const QByteArray &picture, QWidget *parent = nullptr);
    ~YdRepeatVisitorsFaceImage() override;

    void setDelBtnVisible(bool visible);
    YdClientSvgPushBtn *deleteButton() const;
    YdFacePicWidget *picture() const;

    bool m_bCanClick = true;
    int m_nPicId = 0;
    // The names the strip has used for the two (same members).
    int &id = m_nPicId;
    bool &clickFlag = m_bCanClick;

signals:
    void DelPicReq(YdRepeatVisitorsFaceImage *pic);
    void RepeatPicIsClick(int id);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void OnDelBtnClick();

private:
    struct Form;
    void setState(const char *name, bool on);
    std::unique_ptr<Form> ui;
};

// A repeat visitor as its list holds it: the visitor's JSON object.
struct RepeatVisitorRecord {
    QJsonObject object;
};
