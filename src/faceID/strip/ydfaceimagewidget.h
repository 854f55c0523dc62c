#pragma once
// One picture tile of the picture grids and the selected-pictures strip: a
// title row (time or name text, an edit button, a check box) above the
// picture, and a bottom row (channel text, a hidden similarity text, the
// face-information and event-playback buttons) below it. The kind given at
// construction decides which controls show:
//   1  the bottom buttons the grid's object name asks for (see kind1Buttons)
//   2, 3, 6 and 0 (any other)  no bottom row; 6 also has a move-to/delete menu
//   4  both bottom buttons      5  no check box
//   7  no edit button; both bottom buttons when asked
// A left press reports the id (picIsClick), the release after it the click
// (LeftbtnClicked); the check box reports its state (sendChkStatus). The
// bottom buttons report through the grid that holds the tile.

#include <QByteArray>
#include <QFrame>
#include <QVariant>

class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class YdClientSvgPushBtn;
class YdFacePicWidget;
class ydPopMenuWidget;

class YdFaceImageWidget : public QFrame {
    Q_OBJECT
public:
    YdFaceImageWidget(const QByteArray &picture, int kind, QWidget *parent = nullptr, bool showEditButton = false,
                      bool showBottomButtons = false);
    ~YdFaceImageWidget() override;

    bool isChecked() const;
    void setChecked(bool checked);
    void setCheckBoxVisible(bool visible);
    void setNameText(const QString &text);
    void setChText(const QString &text);
    void setSimilarityText(const QString &text);
    // Title colour by the face group's policy: < 0 none, 3 block, else allow.
    void setGroupType(int group);
    void setSelected(bool on);
    bool isSelected() const { return m_selected; }
    // The full title text, also while it shows elided.
    QString timeText() const;

    // Names of the grid parents whose kind 1 tiles show bottom buttons.
    static const char *const kBothButtonsGrid;
    static const char *const kInfoButtonGrid;
    static const char *const kPlaybackButtonGrid;

    // What the owners and tests read.
    QString nameText() const { return timeText(); }
    int displayKind() const { return m_kind; }
    QCheckBox *checkBox() const { return m_pChkSel; }
    YdFacePicWidget *picture() const { return m_pWidgetPic; }
    QLabel *timeLabel() const { return m_pLabTime; }
    QLabel *chLabel() const { return m_pLabCh; }
    QLabel *similarityLabel() const { return m_pLabSimilarity; }
    QFrame *titleFrame() const { return m_pFrameTitle; }
    QFrame *bottomFrame() const { return m_pFrameBottom; }
    YdClientSvgPushBtn *editButton() const { return m_pBtnInfo; }
    YdClientSvgPushBtn *faceInfoButton() const { return m_BtnFaceInfo; }
    YdClientSvgPushBtn *playbackButton() const { return m_BtnPlayBack; }
    ydPopMenuWidget *contextMenu() const { return m_menu; }
    QByteArray pictureBytes() const { return m_picture; }

    // The picture's identity, as a rule the record's "UUId".
    QVariant m_id;
    // 1-based place in the selected-pictures strip.
    int number = 0;

signals:
    void picIsClick(QVariant id);
    void DoubleClicked(QVariant id);
    void sendChkStatus(int state);
    void SendCurPicStatus(YdFaceImageWidget *FaceWidget, int status);
    void LeftbtnClicked();
    void OpenInfo(QVariant id);
    void setFaceInfoDelete();
    void setFaceInfoMoveTo();

private slots:
    void OnInfoClick();
    void updateLabToolTips(QLabel *label, QString newText = QString());
    void ShowBottomInfoBtn();
    void ShowBottomPlaybackBtn();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void applyKind(bool showBottomButtons);
    void showBottomButton(YdClientSvgPushBtn *button, bool *pending);
    void repolish(QWidget *w);
    bool parentIsGrid() const;
    void emitOnGrid(const char *signal);

    int m_kind = 0;
    bool m_leftPressPending = false;
    bool m_selected = false;
    bool m_timeElided = false;
    bool m_infoClickPending = false;
    bool m_playbackClickPending = false;
    QByteArray m_picture;
    ydPopMenuWidget *m_menu = nullptr;
    QAction *m_moveToAction = nullptr;
    QAction *m_deleteAction = nullptr;

    QVBoxLayout *verticalLayout = nullptr;
    QFrame *m_pFrameTitle = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *m_pLabTime = nullptr;
    YdClientSvgPushBtn *m_pBtnInfo = nullptr;
    QCheckBox *m_pChkSel = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    YdFacePicWidget *m_pWidgetPic = nullptr;
    QFrame *m_pFrameBottom = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QLabel *m_pLabCh = nullptr;
    QLabel *m_pLabSimilarity = nullptr;
    YdClientSvgPushBtn *m_BtnFaceInfo = nullptr;
    YdClientSvgPushBtn *m_BtnPlayBack = nullptr;
};
