#pragma once
// The general tab of the configuration page: language, log keeping time,
// side-bar auto-hide, default live stream, GPU number and load threshold, a
// column of on/off options, the database bundle buttons and, in one customer
// build, the cloud copy of the base database. It reads the stored values
// when built and hands its values to the configuration page's save.

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class YdXPComboBox;
class ydAuth;

class Widget_Config_General : public QWidget {
    Q_OBJECT
public:
    explicit Widget_Config_General(QWidget *parent = nullptr);

    unsigned selectedLanguage(QString *code) const;
    int logKeepingIndex() const;
    int sideBarDelay() const;
    int liveDefaultStream() const;
    // Whether the operator chose another default stream on this page since
    // it was loaded or last saved: the live view writes the same key each
    // time the wall's stream is switched, and a save must not put the
    // page's older value back over it. Never outside the build that shows
    // the row.
    bool liveDefaultStreamChanged() const;
    // The choice shown is the one stored now.
    void liveDefaultStreamSaved();
    int gpuNumber() const;
    int cpuThreshold() const;
    QString cloudFolder() const;
    bool gpuRowShown() const { return m_gpuRowShown; }
    void restoreDefaults();
    ydAuth *cloud() const { return m_auth; }
    // The cloud store's service account: a JSON file kept beside the user
    // ini (owner-only), named by "tessa/AccountFile".
    static QString cloudAccountFile();

    // Controls by their form names.
    YdXPComboBox *languagecomboBox, *logKTimecomboBox, *m_pComBoxSideBar, *m_pComCPU;
    QLabel *languagelabel, *viewlabel_2, *m_pLabTessa, *m_pLabSideHide, *m_pLabDataBase, *m_pLabDefailtStream;
    QLabel *label_GPU, *label_num;
    QLineEdit *m_pLineRandStr;
    QPushButton *m_pBtnUpload, *m_pBtnUpdate, *m_pBtnExportDB, *m_pBtnImportDB;
    QWidget *m_pSideBar;
    QRadioButton *m_pRadioBtnMain, *m_pRadioBtnSub;
    QSpinBox *spinBox_GPUNumber;
    QCheckBox *thresholdBox, *rememberpwdcheckBox, *mAutoOpensound, *IgnoreAllHddAlarmcheckBox, *logincheckBox,
        *statuecheckBox, *autoLivecheckBox, *streamcheckBox, *substreamCheckBox, *SynccheckBox, *AutostartcheckBox,
        *savePathCheckBox, *devautologincheckBox;

signals:
    void rebootZEZ();

public slots:
    void Languageboxtip(const QString &);
    void LogKTimeboxtip(const QString &);
    void SideBarTimeboxtip(const QString &);
    void ExportLocalDB();
    void ImportLocalDB();
    void UpLoadTessaDB();
    void DownLoadTessaDB();

private:
    void buildForm();
    void loadSettings();
    void loadPerformanceRows();
    void loadCloudAccount();
    int takeCloudCopy(const QString &file);

    ydAuth *m_auth = nullptr;
    // What the operator gave for the download in flight: the cloud copy
    // opens with it when it arrives.
    QString m_cloudPassword;
    bool m_gpuRowShown = false;
    // The default stream the radio buttons showed when loaded or last saved;
    // -1 where the row is hidden.
    int m_shownStream = -1;
};
