#pragma once
// The log page of the switch settings dialog: searches the switch's own log
// by main type and time range (the dialog posts the request), narrows the
// reply by sub type and port here, shows it 30 rows a page and exports all
// rows to a workbook.
#include <QAbstractTableModel>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class YdClientSvgPushBtn;
class YdDateTimeEdit;
class YdXPComboBox;
class ydBaseLineEdit;

// One row of the switch log.
struct YdSwitchLogEntry {
    QString mainType;
    QString subType;
    QString time;
    QString date;
    int port = -1; // -1: the row names no port
    QString ip;
};

class YdSwitchSettingLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit YdSwitchSettingLogModel(QObject *parent = nullptr);

    void updateData(const QList<YdSwitchLogEntry> &rows);
    void setPortCount(int count) { m_portCount = count; }
    int portCount() const { return m_portCount; }
    QString portName(int port) const;
    // The text shown for a type code: its wording, or the code itself.
    QString typeText(const QString &code) const;
    // The date and time cell of an entry.
    static QString timeText(const YdSwitchLogEntry &e);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QHash<QString, QString> m_codeText;
    QList<YdSwitchLogEntry> m_rows;
    QStringList m_titles;
    int m_portCount = 9;
};

class ydRemoteSwitchSettingLog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowsPerPage = 30;

    explicit ydRemoteSwitchSettingLog(QWidget *parent = nullptr);
    ~ydRemoteSwitchSettingLog() override;

    void setPorts(quint64 deviceTypeCode);
    QJsonObject buildSearchRequest() const;
    void AnalysisSwitchLog(const QJsonObject &reply);
    static QString switchDateText(const QString &received);
    static QString replyProblem(const QJsonObject &reply);
    // The workbook path of a chosen file name: the whole name, every dot
    // kept, with ".xlsx" added unless it ends so already (in any case).
    static QString exportFileName(const QString &chosen);
    static bool confirmReplace(QWidget *parent, const QString &path);
    void setPageCount(int rows);

    // Where an export goes; a save file dialog unless a test replaces it.
    // Empty: cancelled.
    void setExportPathChooser(std::function<QString(QWidget *)> chooser) { m_chooser = std::move(chooser); }
    // Asked before an export replaces a file the save dialog did not name
    // (the chosen name with ".xlsx" added); a question box unless replaced.
    void setReplaceConfirm(std::function<bool(QWidget *, const QString &)> ask) { m_confirmReplace = std::move(ask); }

    YdSwitchSettingLogModel *model() const { return m_model; }
    const QList<YdSwitchLogEntry> &viewList() const { return m_viewList; }
    const QList<YdSwitchLogEntry> &resultList() const { return m_resultList; }
    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    int portCount() const { return m_portCount; }

    // Controls by their object names.
    YdXPComboBox *m_pComMainType = nullptr;
    YdDateTimeEdit *m_pDateTimeEditStart = nullptr;
    YdDateTimeEdit *m_pDateTimeEditEnd = nullptr;
    QPushButton *m_pBtnSearch = nullptr;
    YdXPComboBox *m_comSubType = nullptr;
    YdXPComboBox *m_comPortType = nullptr;
    QPushButton *m_btnFilter = nullptr;
    QLineEdit *line_path = nullptr;
    QPushButton *btnexport = nullptr;
    QTableView *m_pTableViewLog = nullptr;
    YdClientSvgPushBtn *m_pBtnFirst = nullptr;
    YdClientSvgPushBtn *m_pBtnPrev = nullptr;
    ydBaseLineEdit *m_pEditPage = nullptr;
    QLabel *m_pLabPage = nullptr;
    YdClientSvgPushBtn *m_pBtnNext = nullptr;
    YdClientSvgPushBtn *m_pBtnLast = nullptr;

signals:
    void SearchSwitchLogReq();

public slots:
    void onSearchClicked();
    void SetSubType(int mainType);
    void OnPageBtnClick();
    void exportSwitchLog();
    void FilterLogInfo();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void showPage(int page);
    bool passes(const YdSwitchLogEntry &e, const QString &subCode, int port) const;

    QList<YdSwitchLogEntry> m_resultList;
    QList<YdSwitchLogEntry> m_viewList;
    int m_pageCount = 1;
    int m_currentPage = 0;
    int m_portCount = 9;
    QMap<QString, QString> m_typeMap;
    YdSwitchSettingLogModel *m_model = nullptr;
    std::function<QString(QWidget *)> m_chooser;
    std::function<bool(QWidget *, const QString &)> m_confirmReplace;
};
