#pragma once
// The database list of the recorders: one row per recorder that can back up
// or import its face (or plate) database, with a check box, the device name,
// an online icon, the row's status or progress and an operation button. The
// model owns one transfer worker per listed device and starts the chosen
// operation on one row or on every checked row; the delegate draws the icon,
// progress and button cells and turns clicks into checks and row requests.

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QPushButton>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

class DataBase;
class DeviceIteminfo;
class SSPushButton;

class YdFaceConfigDateBaseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kOnlineRole = Qt::UserRole + 1;    // 257
    static constexpr int kOperationRole = Qt::UserRole + 2; // 258
    static constexpr int kProgressRole = Qt::UserRole + 3;  // 259
    enum Column { CheckColumn, NumberColumn, NameColumn, OnlineColumn, StatusColumn, ButtonColumn };

    YdFaceConfigDateBaseModel(int detectType, QObject *parent = nullptr);
    ~YdFaceConfigDateBaseModel() override;

    // Where the devices come from: every configured device, in ascending id
    // order (the program's device list unless a test gives its own).
    static std::function<QList<DeviceIteminfo *>()> &deviceSource();

    void updateDeviceList();
    // Starts the operation on every checked row with the same path (a folder
    // for a backup, the file for an import).
    void transDbInfo(const QString &path, const QString &password);
    const QList<DataBase *> &workers() const { return m_dbList; }

    int m_operateType = 1; // 1 import, 0 backup: for every row's next start

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // 0 no row checked, 1 some, 2 all.
    void checkStateToHeaderView(int state);

public slots:
    void OperateBase(int row, QString password);
    void onCheckStateChange(int state);

private:
    void updateHeaderCheckState();
    bool kept(const DeviceIteminfo *d) const;
    void refresh();

    QList<DataBase *> m_dbList;
    QStringList m_headerList;
    int m_detectType = 0;
    QMap<qint64, DataBase *> m_dbMap; // owned, by device id
};

class YdFaceConfigDataBaseDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 25;
    static constexpr int kToolTipMs = 5000;

    explicit YdFaceConfigDataBaseDelegate(QObject *parent = nullptr);
    ~YdFaceConfigDataBaseDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The centred button square of a cell.
    static QRect buttonRect(const QRect &cell);
    // The check indicator of a check cell.
    static QRect checkRect(const QStyleOptionViewItem &option);
    int buttonState() const { return m_btnState; }

signals:
    void SendloadDate(int row);

private:
    QIcon m_offlineIcon;
    QIcon m_onlineIcon;
    std::unique_ptr<QPushButton> m_pStatusButton;
    std::unique_ptr<SSPushButton> m_pUploadButton;
    std::unique_ptr<SSPushButton> m_pDownloadButton;
    QPoint m_mousePos;
    int m_btnWidth = kButtonSize;
    int m_btnHeight = kButtonSize;
    int m_btnState = -1;
    bool m_bEventResult = false;
};
