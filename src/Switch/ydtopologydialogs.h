#pragma once
// The small windows of the topology view: the level popup, the path picker,
// the PDF export, the rename dialog and the list of the devices behind a
// junction. All but the popup are contents of a Dialog_Base frame and end
// through doneRequest (1 accepts, -1 cancels).
#include "widget_dialogbase.h"
#include "ydtoporecords.h"

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>
#include <QPointer>

class DeviceIteminfo;
class QGraphicsScene;
class QLabel;
class QPushButton;
class QSlider;
class QTableView;
class YdXPComboBox;
class ydBaseLineEdit;
class ydRectItem;

// How many levels of the tree are shown expanded; kept under "switch/level".
class ydSwitchConfig : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kDefaultLevels = 7, kMinLevels = 1, kMaxLevels = 10;
    explicit ydSwitchConfig(QWidget *parent = nullptr);

    // The stored level count, or the default when none in range is stored.
    static int storedLevelCount();
    int levelCount() const { return m_levelCount; }
    void refresh();
    // Shows the popup over `anchor` (its left edge at the anchor's left, its
    // bottom level with the anchor's bottom, kept inside the anchor's
    // screen), or hides it when it is showing: the anchor's button toggles it.
    void toggleBeside(QWidget *anchor);
    // Where the popup goes for `anchor`, for a popup of `size`.
    static QPoint placeBeside(const QWidget *anchor, const QSize &size);
    QSlider *levelSlider() const { return m_pSliderLevel; }
    QLabel *levelLabel() const { return m_pLabLevelNum; }
    QPushButton *okButton() const { return m_pBtnOK; }

signals:
    void setConfirmlevel();

public slots:
    void LevelNumChange(int value);
    void OneAlarmChange(int value);
    void TwoAlarmChange(int value);
    void OnOKClicked();

private:
    int m_levelCount = kDefaultLevels;
    QLabel *m_pLabSetLevel = nullptr, *m_pLabLevelNum = nullptr;
    QSlider *m_pSliderLevel = nullptr;
    QLabel *m_pLabOneLevel = nullptr, *m_pLabOneLevelNum = nullptr;
    QLabel *m_pLabTwoLevel = nullptr, *m_pLabTwoLevelNum = nullptr;
    QSlider *m_pSliderOne = nullptr, *m_pSliderTwo = nullptr;
    QPushButton *m_pBtnOK = nullptr;
};

// Picks a recorder (or switch) and a camera whose chain is then drawn; for a
// recorder it asks the recorder whether the camera is one of its IP channels.
class ydShowPath : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kChannelIndex = 182, kChannelTimeoutS = 20;
    explicit ydShowPath(QWidget *parent = nullptr);

    void addNodes(const QList<ydRectItem *> &nodes);
    bool pathFlag() const { return m_flag; }
    ydRectItem *cameraNode() const { return m_ipc; }
    ydRectItem *recorderNode() const { return m_nvr; }
    YdXPComboBox *cameraBox() const { return m_pComIPCDevice; }
    YdXPComboBox *recorderBox() const { return m_pComNVRDevice; }
    QPushButton *okButton() const { return m_pBtnOk; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

public slots:
    void getDevChannInfo(int index, QJsonObject obj, int res);
    void onOkclicked();
    void onCancelclicked();

private:
    void accept();

    ydRectItem *m_ipc = nullptr, *m_nvr = nullptr;
    QList<ydRectItem *> m_cameras, m_recorders;
    bool m_flag = true;
    QPointer<DeviceIteminfo> m_asked;
    QLabel *m_pLabIPCDevice = nullptr, *m_pLabNVRDevice = nullptr;
    YdXPComboBox *m_pComIPCDevice = nullptr, *m_pComNVRDevice = nullptr;
    QPushButton *m_pBtnOk = nullptr, *m_pBtnCancel = nullptr;
};

// Writes the drawing as one A4 landscape PDF page.
class ydExportImage : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit ydExportImage(QWidget *parent = nullptr);

    void setScene(QGraphicsScene *scene);
    ydBaseLineEdit *pathField() const { return m_pLinePath; }
    QPushButton *selectButton() const { return m_pBtnSelectFile; }
    QPushButton *saveButton() const { return m_pBtnSave; }

public slots:
    void selectFile();
    void saveImage();

private:
    QString m_path;
    QGraphicsScene *m_scene = nullptr;
    QLabel *m_pLabSelectName = nullptr;
    ydBaseLineEdit *m_pLinePath = nullptr;
    QPushButton *m_pBtnSelectFile = nullptr, *m_pBtnSave = nullptr;
};

class ydModifyName : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit ydModifyName(QWidget *parent = nullptr);

    void setName(const QString &name);
    QString name() const { return m_name; }
    ydBaseLineEdit *nameField() const { return m_pLineName; }
    QPushButton *okButton() const { return m_pBtnOk; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

public slots:
    void onOkclicked();
    void onCancelclicked();

private:
    QString m_name;
    QLabel *m_pLabNameN = nullptr;
    ydBaseLineEdit *m_pLineName = nullptr;
    QPushButton *m_pBtnOk = nullptr, *m_pBtnCancel = nullptr;
};

class ydUnknownDevModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ydUnknownDevModel(QObject *parent = nullptr);

    void setDevices(const QList<YdTopoOtherDevice *> &devices);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString kindText(int kind);

private:
    QStringList m_headers;
    QList<YdTopoOtherDevice> m_rows;
};

class ydUnknownDevList : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit ydUnknownDevList(const QList<YdTopoOtherDevice *> &devices, QWidget *parent = nullptr);
    QTableView *table() const { return m_table; }
    ydUnknownDevModel *model() const { return m_model; }

private:
    QTableView *m_table = nullptr;
    ydUnknownDevModel *m_model = nullptr;
};

// Sets the openers of these dialogs among the topology hooks, so that the
// toolbar buttons and menu entries they serve are offered.
void installTopologyDialogs();
