#pragma once
// The maintenance page of the switch settings: factory reset, reboot and
// firmware upgrade. The page sends nothing: it names the operation to the
// dialog, which has the login password typed again, fetches the switch's
// salt, sends the protected request and reports back. While the switch
// restarts (after a reset, a reboot or an accepted upgrade) the page counts
// down and then asks for the switch to be logged in again.

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class ydBaseLineEdit;

class ydRemoteSwitchSettingSysMain : public QWidget {
    Q_OBJECT
public:
    // The largest upgrade file held in memory.
    static constexpr qint64 kMaxUpgradeFileSize = 64 * 1024 * 1024;
    // Seconds counted down while the switch restarts.
    static constexpr int kRebootCountdown = 60;
    static constexpr int kUpgradeCountdown = 90;

    explicit ydRemoteSwitchSettingSysMain(QWidget *parent = nullptr);

    void setPassword(const QString &password) { m_password = password; }
    void setStatusText(const QString &text);
    void upgradeFailed();
    void upgradeFinished();
    void setBusy(bool busy);
    // A protected operation's outcome as the dialog reports it.
    void operationDone(int operation, bool accepted);

    // What an upgrade is in the middle of: the file is on its way or the
    // switch is taking it. Closing the dialog then asks first.
    bool upgrading() const { return m_upgrading; }
    bool busy() const { return m_busy; }
    int countdown() const { return m_countdown; }
    int progress() const { return m_progress; }
    // Picks the upgrade file (a file dialog unless a test replaces it).
    void setFileChooser(std::function<QString(QWidget *)> chooser) { m_chooseFile = std::move(chooser); }
    // Timer periods, 500 ms and 1000 ms unless a test shortens them.
    void setTickIntervals(int progressMs, int countdownMs);

    QString upgradeFileName;
    qint64 upgradeFileSize = 0;
    QByteArray upgradeFileData;

    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *rebootButton() const { return m_reboot; }
    QPushButton *openFileButton() const { return m_openFile; }
    QPushButton *upgradeButton() const { return m_upgrade; }
    QProgressBar *progressBar() const { return m_bar; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *countdownLabel() const { return m_countdownLabel; }
    ydBaseLineEdit *pathField() const { return m_path; }

signals:
    void UserOperatesig(int Type);
    void disablebtn(bool b);
    void loginDevice();
    void DownLoadLogSig();

public slots:
    void onRestoreClicked();
    void onRebootClicked();
    void onDownLoadLogClicked();
    void onOpenFileClicked();
    void onUpgradeClicked();

private:
    void progressTick();
    void countdownTick();
    void startCountdown(int seconds);
    void backToIdle();
    bool loadFile(const QString &path);

    QString m_password;
    int m_progress = 1;
    int m_countdown = kUpgradeCountdown;
    // The operation sent and not yet answered (0 when none).
    int m_waiting = 0;
    bool m_busy = false;
    bool m_upgrading = false;
    QTimer *m_progressTimer = nullptr;
    QTimer *m_countdownTimer = nullptr;
    std::function<QString(QWidget *)> m_chooseFile;

    QPushButton *m_restore = nullptr, *m_reboot = nullptr, *m_downloadLog = nullptr, *m_openFile = nullptr,
                *m_upgrade = nullptr;
    ydBaseLineEdit *m_path = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_countdownLabel = nullptr;
};
