#pragma once
// A small picture tile of the compare-picture strip: a title strip with the
// tile's number and a check box, a 74 x 70 picture and a bottom strip. Its
// look follows four dynamic properties the application style sheet selects
// on ("upload", "hover", "selected", "pressed"). Mode 0 hides the bottom
// strip and lets the owner mark the picture as not uploaded; mode 5 hides
// the check box. A left press toggles the check box; the release after it
// reports the click.

#include <QByteArray>
#include <QFrame>

class QCheckBox;
class QLabel;
class YdFacePicWidget;

class ydAttendanceFaceImageWidget : public QFrame {
    Q_OBJECT
public:
    ydAttendanceFaceImageWidget(const QByteArray &picture, int mode, QWidget *parent = nullptr);
    ~ydAttendanceFaceImageWidget() override;

    bool isChecked() const;
    void setChecked(bool checked);
    void setTitleText(const QString &text);
    void setUpload(bool upload);
    void setUploaded(bool upload) { setUpload(upload); }
    void setSelected(bool on);
    void setIndexText(const QString &text) { setTitleText(text); }
    bool isSelected() const { return selected; }

    int displayMode() const { return mode; }
    QCheckBox *checkBox() const { return m_pChkSel; }
    QLabel *titleLabel() const { return m_pLabTime; }
    QFrame *titleFrame() const { return m_pFrameTitle; }
    QFrame *bottomFrame() const { return m_pFrameBottom; }
    YdFacePicWidget *picture() const { return m_pWidgetPic; }

signals:
    void sendChkStatus(int state);
    void LeftbtnClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void repolish();

    int mode = 0;
    bool clickArmed = false;
    bool selected = false;
    QFrame *m_pFrameTitle = nullptr;
    QLabel *m_pLabTime = nullptr;
    QCheckBox *m_pChkSel = nullptr;
    YdFacePicWidget *m_pWidgetPic = nullptr;
    QFrame *m_pFrameBottom = nullptr;
    QLabel *m_pLabCh = nullptr;
    QLabel *m_pLabSimilarity = nullptr;
};
