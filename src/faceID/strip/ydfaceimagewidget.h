#pragma once
// A face picture tile: the picture, a check box, a name and a similarity
// label. Display kinds: 0 picture and check box only, 1 adds the name,
// 2 adds the name and the similarity. A left press on the tile reports the
// tile (LeftbtnClicked) and its id (picIsClick); the check box reports its
// state (sendChkStatus). Selection is a style state of its own ("selected").

#include <QByteArray>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QLabel;
class YdFacePicWidget;

class YdFaceImageWidget : public QWidget {
    Q_OBJECT
public:
    YdFaceImageWidget(const QByteArray &picture, int displayKind, QWidget *parent = nullptr, int = 0, int = 0);

    bool isChecked() const;
    void setChecked(bool checked);
    void setNameText(const QString &text);
    QString nameText() const { return m_name; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setSimilarityText(const QString &text);
    int displayKind() const { return m_kind; }
    QCheckBox *checkBox() const { return m_check; }
    QLabel *nameLabel() const { return m_labName; }
    YdFacePicWidget *picture() const { return m_pic; }

    int number = 0;   // 1-based place in its strip
    QVariant id;

signals:
    void picIsClick(QVariant id);
    void sendChkStatus(int state);
    void LeftbtnClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elideName();

    YdFacePicWidget *m_pic = nullptr;
    QCheckBox *m_check = nullptr;
    QLabel *m_labName = nullptr;
    QLabel *m_labSimilarity = nullptr;
    QString m_name;
    int m_kind = 0;
    bool m_selected = false;
};
