#pragma once
// The side panel of the live page that holds the live face list: a header
// with the alarm setup button, an auto-hide timer for full-screen viewing and
// width rules that follow the window the live page sits in, also after its
// tab was dragged into another window.

#include <QPointer>
#include <QTimer>
#include <QWidget>

class FaceOperateObj;
class PreViewFaceList;
class QToolButton;
class YdPreview;

class YdFaceAlarmReport : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAutoHideMs = 3000;
    static constexpr int kMinWidth = 266;
    static constexpr int kNarrowMaxWidth = 540;
    static constexpr int kWideMaxWidth = 800;
    // Windows wider than this allow the wide panel.
    static constexpr int kWideWindow = 1280;

    struct Form {
        QToolButton *m_pbtnFix = nullptr;
        QToolButton *m_pbtnsetup = nullptr;
        PreViewFaceList *listWidget = nullptr;
    };

    YdFaceAlarmReport(QWidget *parent = nullptr, FaceOperateObj *hub = nullptr);
    ~YdFaceAlarmReport() override;

    const Form &form() const { return m_form; }
    PreViewFaceList *faceList() const { return m_form.listWidget; }
    bool pinned() const { return m_pinned; }
    bool fullScreenMode() const { return m_fullScreen; }
    const QTimer &autoHideTimer() const { return m_autoHide; }
    // The program window whose title bar the panel follows, null before.
    QWidget *connectedWindow() const;
    // The title bar of a program window (signals showMinRequest() and
    // showMaxRequest()), null for any other widget.
    static QObject *titleBarOf(QWidget *window);
    // The next title-bar connection counts as the run's first again.
    static void resetFirstConnection();

    // The width rules of maximise and restore, for the part above the minimum.
    static int maximisedWidth(int width) { return (width - kMinWidth) * 534 / 274 + kMinWidth; }
    static int restoredWidth(int width) { return (width - kMinWidth) * 274 / 534 + kMinWidth; }

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void setFullScreenMode(bool on);
    // The video screen's name for the same step.
    void setFullScreenState(bool on) { setFullScreenMode(on); }

signals:
    void Adjustlayout(int Status);
    void HideFaceReport();
    void OpenAlarmConfigReq();

private slots:
    void SetSolidOrDynamic();
    void CreateTitleBarConnect();
    void WinBaseMinRequestSlot();
    void WinBaseMaxRequestSlot();

private:
    void buildForm(FaceOperateObj *hub);
    void resizeInSplitter(int maxWidth, int newWidth);

    Form m_form;
    QTimer m_autoHide;
    bool m_pinned = false;
    bool m_fullScreen = false;
    QPointer<YdPreview> m_livePage;
    QPointer<QWidget> m_window;
};
