#pragma once
// A small framed picture tile of the compare-picture strips: a title strip
// with a number and a check box, a 74 x 70 face picture and a bottom strip.
// Its look follows the boolean properties "upload", "hover", "selected" and
// "pressed", which the application style sheet selects on.

#include <QByteArray>
#include <QFrame>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class YdFacePicWidget;

class ydAttendanceFaceImageWidget : public QFrame {
    Q_OBJECT
public:
    struct Form {
        QVBoxLayout *verticalLayout = nullptr;
        QFrame *m_pFrameTitle = nullptr;
        QHBoxLayout *horizontalLayout = nullptr;
        QLabel *m_pLabTime = nullptr;
        QCheckBox *m_pChkSel = nullptr;
        YdFacePicWidget *m_pWidgetPic = nullptr;
        QFrame *m_pFrameBottom = nullptr;
        QHBoxLayout *horizontalLayout_2 = nullptr;
        QLabel *m_pLabCh = nullptr;
        QLabel *m_pLabSimilarity = nullptr;
    };
    // Mode 0 hides the bottom strip; mode 5 hides the check box and keeps
    // "upload" true.
    static constexpr int kModeNoCheckBox = 5;

    ydAttendanceFaceImageWidget(const QByteArray &picture, int mode, QWidget *parent = nullptr);
    ~ydAttendanceFaceImageWidget() override;

    bool isChecked() const;
    void setChecked(bool checked);
    void setTitleText(const QString &text);
    void setUpload(bool upload);
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    int mode() const { return m_mode; }
    const Form &form() const { return *m_form; }
    // The names the compare strip and its owners use.
    bool isSelected() const { return m_selected; }
    int displayMode() const { return m_mode; }
    void setUploaded(bool upload) { setUpload(upload); }
    void setIndexText(const QString &text) { setTitleText(text); }
    QCheckBox *checkBox() const { return m_form->m_pChkSel; }
    QLabel *titleLabel() const { return m_form->m_pLabTime; }
    QFrame *titleFrame() const { return m_form->m_pFrameTitle; }
    QFrame *bottomFrame() const { return m_form->m_pFrameBottom; }
    YdFacePicWidget *picture() const { return m_form->m_pWidgetPic; }

signals:
    void sendChkStatus(int state);
    void LeftbtnClicked();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    // Sets a state property; re-polishes only when it changed.
    bool setState(const char *name, bool value);

    int m_mode;
    Form *m_form;
    bool m_clickArmed = false;
    bool m_selected = false;
};
