#pragma once
// The fisheye mode chooser: the operator picks how a fisheye camera is
// mounted (ceiling, wall, desktop, tilt), then one of the view combinations
// that mount offers. The chooser only emits the chosen number; its owners
// apply it to their video. It keeps no per-channel state.

#include <QMap>
#include <QWidget>

class QButtonGroup;
class QGridLayout;
class QStackedWidget;
class SSRadioButton;
class YdClientSvgPushBtn;

// Display mode of a fisheye picture: 0-12 ceiling mount, 13-24 desktop,
// 25-32 wall, 33-40 tilt; 41 no dewarping. The numbers go unchanged to the
// player, so they are fixed.
enum FISHEYE_COMB_TYPE_E : int {
    FISHEYE_COMB_CEIL_FIRST = 0,
    FISHEYE_COMB_DESKTOP_FIRST = 13,
    FISHEYE_COMB_WALL_FIRST = 25,
    FISHEYE_COMB_TILT_FIRST = 33,
    FISHEYE_COMB_LAST = 40,
    FISHEYE_COMB_NONE = 41
};

Q_DECLARE_METATYPE(FISHEYE_COMB_TYPE_E)

class YdFisheyeModeWidget : public QWidget {
    Q_OBJECT
public:
    enum Page { CeilPage = 0, WallPage = 1, DesktopPage = 2, TiltPage = 3 };

    explicit YdFisheyeModeWidget(QWidget *parent = nullptr);

    // Shows the mode's page, checks its button and emits setFisheyeModeReq
    // (mode) before returning; a mode without a button only unchecks all.
    void setFisheyeMode(FISHEYE_COMB_TYPE_E mode);
    // Checks the first button of every page and shows the ceiling page;
    // emits nothing.
    void resetMode();

    // The parts of the form, for owners and tests.
    YdClientSvgPushBtn *modeButton(int mode) const { return m_modeBtnMap.value(FISHEYE_COMB_TYPE_E(mode)); }
    SSRadioButton *mountButton(Page page) const { return m_mountBtnList.value(page); }
    QList<YdClientSvgPushBtn *> pageButtons(Page page) const;
    QStackedWidget *stack() const { return m_stack; }
    // Modes whose buttons are checked, in mode order.
    QList<int> checkedModes() const;

signals:
    void setFisheyeModeReq(FISHEYE_COMB_TYPE_E mode);
    void hideFisheye();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void modeClicked(YdClientSvgPushBtn *button, FISHEYE_COMB_TYPE_E mode, bool checked);

    QList<SSRadioButton *> m_mountBtnList;
    QList<YdClientSvgPushBtn *> m_ceilBtnList;
    QList<YdClientSvgPushBtn *> m_wallBtnList;
    QList<YdClientSvgPushBtn *> m_desktopBtnList;
    QList<YdClientSvgPushBtn *> m_tiltBtnList;
    QMap<FISHEYE_COMB_TYPE_E, YdClientSvgPushBtn *> m_modeBtnMap;
    QStackedWidget *m_stack = nullptr;
    QList<QWidget *> m_pages;
};
