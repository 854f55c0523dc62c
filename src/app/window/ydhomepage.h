#pragma once
// The home page: the first tab of the main window, a launch pad of image
// buttons in two groups (operation and configuration) that each open one
// page of the main window's page table, with a line below that describes the
// page under the pointer. Buttons show by the current user's rights and the
// customer profile; the rules run again whenever another user logs in.

#include <QWidget>

class HomeToolButton;
class QFrame;
class QLabel;
class QToolButton;
class YdCurUserRight;

class YdHomepage : public QWidget {
    Q_OBJECT
public:
    // The widgets of the page, by their form names.
    struct Form {
        QFrame *m_pFrameOperation = nullptr;
        QLabel *m_pOperationTitleLab = nullptr;
        QFrame *m_pFrameConfig = nullptr;
        QLabel *m_pConfigTitleLab = nullptr;
        QFrame *m_pInfoBottom = nullptr;
        QToolButton *m_pBtnMenuInfo = nullptr;
        QLabel *m_pInfoBottomLab = nullptr;
        QLabel *m_pLablink = nullptr;
        // The home buttons in table order (operation group first).
        QList<HomeToolButton *> buttons;
    };

    explicit YdHomepage(QWidget *parent = nullptr);
    ~YdHomepage() override;

    void setButtonsLocked(bool locked);
    void updateButtonVisibility();

    const Form &form() const { return *m_form; }
    // The home button of that object name ("m_pBtnPreview", ...), or null.
    HomeToolButton *button(const QString &objectName) const;
    // The description text id of a page index; 0 when it has none.
    static int descriptionText(int pageIndex);

signals:
    void openPageRequest(int index);

public slots:
    void clearInfo(int index);
    void openPage(int index);
    void showInfo(int index);
    void OnUserChangeResponse();
    void resizeBtnsRsp(int height);
    void on_m_pLablink_linkActivated(const QString &link);

private:
    void setupForm();
    void applyAppearance();
    void connectButtons();

    Form *m_form = nullptr;
};
