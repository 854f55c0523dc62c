#pragma once
// Where the prompt of one period comes from: an audio file that the client
// uploads in packets, or a text the recorder turns into speech itself or
// through an internet service; and the upload dialog of a file.

#include "widget_dialogbase.h"

#include <QByteArray>
#include <QJsonObject>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QToolButton;
class TimeList;
class YdXPComboBox;

class Widget_VoicePrompts_set : public Widget_DialogBase {
    Q_OBJECT
public:
    // The largest file a recorder takes as a prompt, in bytes.
    static constexpr qint64 kMaxFileBytes = 1048576;
    static constexpr int kDefaultPacketSize = 4096;

    Widget_VoicePrompts_set(TimeList *row, const QJsonObject &range, const QString &language, const QString &plate,
                            int mode, QWidget *parent = nullptr);

    // The next request's "data"; for a file it is the next packet, and the
    // packet index moves on. `endsUpload` tells whether this request is the
    // last one of its upload.
    QJsonObject buildUploadRequest(bool *endsUpload = nullptr);

    TimeList *row() const { return m_row; }
    int convertMode() const { return m_convertMode; }
    int packetSize() const { return m_packetSize; }
    int packetIndex() const { return m_packetIndex; }
    int packetCount() const { return m_packetCount; }
    QString fileName() const { return m_fileName; }
    QString filePath() const { return m_filePath; }
    QByteArray fileHead() const { return m_fileHead; }
    qint64 fileSize() const { return m_fileSize; }
    // Bytes of the file the recorder has acknowledged in the running upload.
    qint64 acknowledgedBytes() const;

    YdXPComboBox *modeBox() const { return m_comboModel; }
    YdXPComboBox *languageBox() const { return m_comboLanguage; }
    QTextEdit *textEdit() const { return m_text; }
    QPushButton *importButton() const { return m_btnImport; }
    QToolButton *removeButton() const { return m_btnRemove; }
    QToolButton *soundButton() const { return m_btnSound; }
    QLabel *languageLabel() const { return m_labLanguage; }
    QLabel *textLabel() const { return m_labText; }

    // Reads the file at `path` as the one to upload; false when it cannot be
    // read (nothing changes then).
    bool loadFile(const QString &path);

signals:
    void SendVoicePromptsSig();
    void SendUploadFileTextStatus(bool status, QString errorcode);
    // A packet was acknowledged: the bytes of the file the recorder holds.
    void SendUploadProgress(qint64 bytes);
    // An upload dialog was made for the chosen file (before its modal run).
    void uploadDialogOpened(QWidget *dialog);

public slots:
    void on_comboBoxModel_currentTextChanged(const QString &text);
    void on_btnImport_clicked();
    void on_btnRemove_clicked();
    void on_btnSound_clicked();
    void Parserespond(int index, QJsonObject obj, int res);
    void setVoiceStatus(bool bStatus);

private:
    QString modeData() const;

    QLabel *m_labModel = nullptr;
    YdXPComboBox *m_comboModel = nullptr;
    QToolButton *m_btnRemove = nullptr;
    QToolButton *m_btnSound = nullptr;
    QLabel *m_labLanguage = nullptr;
    YdXPComboBox *m_comboLanguage = nullptr;
    QLabel *m_labText = nullptr;
    QTextEdit *m_text = nullptr;
    QPushButton *m_btnImport = nullptr;

    QJsonObject m_range;
    QString m_language;
    QPointer<TimeList> m_row;
    QString m_plate;
    int m_convertMode = 0;
    QByteArray m_fileData;
    QString m_fileName;
    QString m_filePath;
    QByteArray m_fileHead;
    qint64 m_fileSize = 0;
    int m_packetSize = kDefaultPacketSize;
    int m_packetIndex = 0;
    int m_packetCount = 1;
    // Packets of the running upload the recorder has acknowledged.
    int m_packetsAcked = 0;
    int m_mode = 0;
};

class Widget_VoicePrompts_upload : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit Widget_VoicePrompts_upload(Widget_VoicePrompts_set *source, QWidget *parent = nullptr);

    void setFileInfo(const QString &path, qint64 size);
    static QString showFileSize(qint64 size);

    QLabel *fileNameLabel() const { return m_labFileName; }
    QLabel *fileSizeLabel() const { return m_labFileSize; }
    QProgressBar *progressBar() const { return m_progress; }
    QToolButton *removeButton() const { return m_btnRemove; }
    QToolButton *infoButton() const { return m_btnInfo; }
    QPushButton *uploadButton() const { return m_btnUpload; }
    QPushButton *cancelButton() const { return m_btnCancel; }

public slots:
    void onBtnRemoveClicked();
    void onBtnUploadClicked();
    void onBtnCancelClicked();
    void UploadFileTextStatusRes(bool status, QString errorcode);
    void onUploadProgress(qint64 bytes);

private:
    void showInfo(const QString &text);

    QLabel *m_labFileName = nullptr;
    QLabel *m_labFileSize = nullptr;
    QProgressBar *m_progress = nullptr;
    QToolButton *m_btnRemove = nullptr;
    QToolButton *m_btnInfo = nullptr;
    QPushButton *m_btnUpload = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QString m_filePath;
    qint64 m_fileSize = 0;
    QPointer<Widget_VoicePrompts_set> m_source;
    // Whether an upload of this dialog is under way (progress is followed).
    bool m_running = false;
};
