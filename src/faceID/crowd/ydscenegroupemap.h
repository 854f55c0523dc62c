#pragma once
// The site map window of the current crowd-control group on the live page:
// the map editor with three buttons over it, to add a map picture, to switch
// the editing of camera places, and to show the map full screen. The buttons
// work only while the group's map configuration has arrived; adding a
// picture and ending an edit ask the live page to save the map at once.

#include <QPointer>
#include <QWidget>

class QGridLayout;
class QStackedWidget;
class YdClientSvgPushBtn;
class ydEditSceneGroupEmapWidget;
class ydSceneSingleEmap;

class ydSceneGroupEmap : public QWidget {
    Q_OBJECT
public:
    struct Form {
        QGridLayout *gridLayout = nullptr;
        YdClientSvgPushBtn *m_BtnAddEmap = nullptr;
        YdClientSvgPushBtn *m_BtnEditEmap = nullptr;
        YdClientSvgPushBtn *m_BtnFullScreen = nullptr;
        ydEditSceneGroupEmapWidget *widget = nullptr;
    };

    // The largest picture file the map takes: it goes to the recorder in
    // the map's request, as the scene pictures the same recorder takes,
    // which are bounded at 2 MiB (ydSceneImageWidget). A larger file is
    // refused before it is read.
    static constexpr qint64 kMaxPictureBytes = qint64(2) << 20;

    explicit ydSceneGroupEmap(QWidget *parent = nullptr);
    ~ydSceneGroupEmap() override;

    const Form &form() const { return *m_form; }
    // `editable`: the group's configuration has arrived, the buttons work.
    void setGroupMap(ydSceneSingleEmap *record, bool editable);
    ydSceneSingleEmap *record() const { return m_record; }
    bool editable() const { return m_editable; }
    bool isFullScreenShown() const { return m_fullScreen; }
    void dofullOrRestoreScreen();

    // The filter of the picture chooser: "*.png *.jpg *.bmp ".
    static QString pictureFilter();

signals:
    void SendSetEmapSig();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void addPicture();
    void switchEdit();

    Form *m_form = nullptr;
    QPointer<QStackedWidget> m_stack;
    bool m_stackLooked = false;
    bool m_fullScreen = false;
    bool m_editable = false;
    QPointer<ydSceneSingleEmap> m_record;
};
