#pragma once
// The file tab of the configuration page: picture and video folders, record
// and snapshot formats, maximum record file size, how long alarm videos are
// kept, the free-space reserve, the language (device-login mode), and one
// sound file per alarm kind with a test play button. The page only shows
// and edits values; the configuration page's save writes them.

#include <QStringList>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class YdFileComboBox;
class YdXPComboBox;

class Widget_Config_File : public QWidget {
    Q_OBJECT
public:
    // One sound row: the alarm kind (its key is "sound/<kind>") and its label.
    struct SoundRow {
        QString kind;
        int text;
        bool intelligent;   // in the intelligent-detection group
        QLabel *label = nullptr;
        YdFileComboBox *chooser = nullptr;
        QPushButton *play = nullptr;
        bool hidden = false;
    };
    // Model codes of the device-login rules of customer profile 1 (customer
    // data: the list of model set 1, and models 2 and 3).
    struct SoundModels {
        QStringList set1;
        QString model2, model3;
    };
    static SoundModels &soundModels();

    // Below this free-space reserve (MB) nothing is saved.
    static constexpr int kMinReserveMb = 500;

    explicit Widget_Config_File(QWidget *parent = nullptr);

    void restoreDefaults();
    void showReserveTooSmall();

    QString pictureFolder() const;
    QString videoFolder() const;
    int diskFreeReserve() const;
    bool isDiskFreeAlarmOn() const;
    int recordType() const;
    int maxFileSizeIndex() const;
    int captureType() const;
    int videoStorageDays() const;
    unsigned selectedLanguage(QString *code) const;
    // The current file of the row of `kind`; empty for an unknown kind.
    QString soundFile(const QString &kind) const;
    const QVector<SoundRow> &soundRows() const { return m_rows; }
    // The file of the kept test sound (the first row played); empty before.
    QString keptSound() const { return m_keptSound; }
    // The file that the last play button press started.
    QString lastPlayed() const { return m_lastPlayed; }

    // Controls by their form names.
    YdXPComboBox *languagecomboBox, *RecordTypeCombox, *RecordSizeCombox, *RecordStorageCombox;
    QComboBox *CaptureTypeComboBox;
    YdFileComboBox *configfilepictureBox, *configfilevideoBox;
    QCheckBox *m_DiskFreecheckBox;
    QLineEdit *lineEdit;
    QLabel *m_pLabLanguage, *m_pLabStorage, *m_pLabCapture;
    QGroupBox *m_pGroupSound, *m_pGroupIntelligent;
    QScrollArea *m_pScrollSound, *m_pScrollIntelligent;

public slots:
    void doComboBoxTextChanged();
    void dotextEditedResponse(const QString &freeDisk);
    void StateChangeRes(int state);
    void RecordTypeChange(int index);
    void Languageboxtip(const QString &);
    void AlarmToolTip();
    void playSound(int row);
    // One play slot per row, in page order; each plays its own row's file.
    void playalarmsound();
    void playvideosound();
    void playmotionsound();
    void playpersonsound();
    void playpirsound();
    void playofflinesound();
    void playpidsound();
    void playlcdsound();
    void playsodsound();
    void playpdsound();
    void playfdsound();
    void playccsound();
    void playsoundsound();
    void playcdsound();
    void playqdsound();
    void playlpdsound();
    void playrsdsound();
    void playpvdsound();
    void playadsound();
    void playsensorsound();
    void playfiredetectsound();
    void playmeasuresound();
    void playvtsound();
    void playintrusion();
    void playentrance();
    void playexiting();

private:
    void buildForm();
    void initControls();
    void connectSignals();
    void fillSizeList(int recordType);
    void fillRecordTypes();
    void applyRowRules();
    void applyColours();
    void setRowHidden(const QString &kind, bool hidden);
    void playRowOf(const char *kind);

    QVector<SoundRow> m_rows;
    // What the record type and storage time lists stand for while they show
    // no item: the stored value (or, after Default, the default), so a list
    // the operator never touched saves what it found.
    int m_unlistedRecordType = 0;
    int m_unlistedStorageDays = 0;
    QString m_keptSound;
    QString m_lastPlayed;
};
