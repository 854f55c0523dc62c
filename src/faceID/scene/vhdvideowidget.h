#pragma once
// The video part of the face, human and vehicle board: a framed panel with
// the AI scene grid and a row of four buttons below it (one window, four
// windows, channel chooser, AI mark). The chooser ticks the board device's
// channels that the grid shows; the AI mark switches the selected tile
// between its main stream (mark on) and its sub stream (mark off).

#include "deviceiteminfo.h"
#include "ydchanneldata.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class ydAISceneScreen;

class VHDVideoWidget : public QWidget {
    Q_OBJECT
public:
    explicit VHDVideoWidget(QWidget *parent = nullptr);
    ~VHDVideoWidget() override;

    void setDevice(DeviceIteminfo *device) { m_device = device; }
    DeviceIteminfo *device() const { return m_device; }
    void setChannels(const QList<ydChannelData *> &channels);
    // The selected channels that still exist.
    QList<ydChannelData *> selectedChannels() const;
    void setPanelTopVisible(bool visible);
    bool panelTopVisible() const { return m_panelTop; }

    // Takes the channels whose display names were ticked in the chooser
    // (every channel of that name, in device order), reports them and
    // shows them in the current window mode.
    void applyChannelChoice(const QList<ydChannelData *> &all, const QStringList &ticked);

    bool aiMark() const { return m_aiMark; }
    bool fourWindowMode() const { return m_fourWindows; }
    ydAISceneScreen *grid() const { return m_form.m_pWidPreview; }
    QPushButton *layout1Button() const { return m_form.m_pBtnRayout1; }
    QPushButton *layout4Button() const { return m_form.m_pBtnRayout4; }
    QPushButton *channelButton() const { return m_form.m_pBtnSelectChn; }
    QPushButton *aiMarkButton() const { return m_form.m_pBtnAiMark; }
    // Skin names of the icons the buttons show now.
    QString layout1Icon() const { return m_icon1; }
    QString layout4Icon() const { return m_icon4; }
    QString aiMarkIcon() const { return m_iconMark; }
    // The style sheet the buttons take in the current customer look.
    static QString buttonStyle();
    // The chooser frame's style sheet in the current customer look.
    static QString chooserStyle();

signals:
    void saveCurChn(QList<ydChannelData *> selChnlist);

public slots:
    void switchScreenLayout1();
    void switchScreenLayout4();
    void switchChn();
    void selVideoChangeSlot();
    void onAiMarkClicked();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    struct Form {
        QVBoxLayout *m_MainLayout = nullptr;
        QHBoxLayout *m_TopLayout = nullptr;
        QWidget *widget = nullptr;
        QVBoxLayout *m_VideoLayout = nullptr;
        ydAISceneScreen *m_pWidPreview = nullptr;
        QHBoxLayout *m_BtnLayout = nullptr;
        QPushButton *m_pBtnRayout1 = nullptr;
        QPushButton *m_pBtnRayout4 = nullptr;
        QPushButton *m_pBtnSelectChn = nullptr;
        QPushButton *m_pBtnAiMark = nullptr;
    };
    void setupForm();
    void initView();
    void setLayoutIcons(const QString &one, const QString &four);
    void setMarkIcon(const QString &name);

    Form m_form;
    QPixmap m_hLine, m_vLine, m_bottomLeft, m_bottomMid, m_bottomRight, m_topLeft, m_topMid, m_topRight;
    bool m_aiMark = false;
    bool m_fourWindows = true;
    bool m_panelTop = true;
    QPointer<DeviceIteminfo> m_device;
    QList<QPointer<ydChannelData>> m_selected;
    QString m_icon1, m_icon4, m_iconMark;
};
