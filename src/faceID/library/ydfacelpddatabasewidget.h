#pragma once
// The database file tab of the library page: the operator copies the whole
// face library (type 0) or plate library (type 2) of the checked recorders
// from or into one "*.db" file. The page takes the direction, the file or
// folder and the device password; the per-device transfers of the database
// model do the rest and show their progress and state in the table.

#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class YdEquipmentHeadView;
class YdFaceConfigDataBaseDelegate;
class YdFaceConfigDateBaseModel;

class YdFaceLpdDataBaseWidget : public QWidget {
    Q_OBJECT
public:
    enum Direction { Export = 0, Import = 1 };

    explicit YdFaceLpdDataBaseWidget(int libraryType, QWidget *parent = nullptr);
    ~YdFaceLpdDataBaseWidget() override;

    // The password prompt (also of the local configuration page's database
    // transfer): the typed password, empty when not accepted.
    static QString askPassword(QWidget *parent);

    int libraryType() const { return m_libraryType; }
    QString importPath() const { return m_importPath; }
    QString exportPath() const { return m_exportPath; }
    QComboBox *comboBox() const { return m_comboBox; }
    QLineEdit *lineEdit() const { return m_lineEdit; }
    QPushButton *selPathButton() const { return m_BtnSelPath; }
    QPushButton *importButton() const { return m_DataBaseImport; }
    QPushButton *exportButton() const { return m_DataBaseExPort; }
    QTableView *tableView() const { return m_tableView; }
    YdFaceConfigDateBaseModel *model() const { return m_model; }
    YdEquipmentHeadView *header() const { return m_header; }

public slots:
    void ChangeWay(int type);
    void SelPath();
    void ReFreshDevList(quint64 deviceId);
    void ReFreshDevList();
    void TransDbInfo();
    void recvloadData(int row);

private:
    void setupUi();
    // The prompt the page asks with (the program's, or a test's).
    QString password();
    bool allowed();

    int m_libraryType;
    QString m_importPath;
    QString m_exportPath;
    QComboBox *m_comboBox = nullptr;
    QLineEdit *m_lineEdit = nullptr;
    QPushButton *m_BtnSelPath = nullptr;
    QPushButton *m_DataBaseImport = nullptr;
    QPushButton *m_DataBaseExPort = nullptr;
    QTableView *m_tableView = nullptr;
    YdFaceConfigDateBaseModel *m_model = nullptr;
    YdFaceConfigDataBaseDelegate *m_delegate = nullptr;
    YdEquipmentHeadView *m_header = nullptr;
};
