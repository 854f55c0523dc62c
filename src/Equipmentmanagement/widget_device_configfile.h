#pragma once
// The parameter file dialog of the device list: mode 1 chooses the "*.bin"
// file one device's parameters are exported to; mode 2 chooses a file and
// imports it into a list of devices, one row per device with its state.
// A device proves nothing and gets nothing unless it hands out a salt: the
// password is sent only as the salted proof, never in clear.

#include "widget_dialogbase.h"

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <functional>

class DeviceIteminfo;
class QLabel;
class QPushButton;
class QTableView;
class ydBaseLineEdit;

class ydDeviceConfigModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Row states.
    enum State { NotStarted = 0, Sent = 1, Succeeded = 2, Failed = -1, PasswordMismatch = -2, NoKey = -3 };

    explicit ydDeviceConfigModel(QObject *parent = nullptr);

    void setDeviceList(const QList<DeviceIteminfo *> &devices);
    // Asks for the devices' password and imports `path` into every device
    // whose stored password it matches.
    void startImport(const QString &path);
    // The same without the question (the password already entered).
    void importWithPassword(const QString &path, const QString &password);
    int state(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row].state : 0; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    void analysisDeviceInfo(int index, QJsonObject obj, int res);

private:
    void setStateOf(DeviceIteminfo *dev, int state);
    void sendParameters(DeviceIteminfo *dev, const QJsonObject &saltReply);

    struct Row {
        QPointer<DeviceIteminfo> device;
        int state = NotStarted;
    };
    QList<Row> m_rows;
    QString m_path;
};

class widget_device_configfile : public Widget_DialogBase {
    Q_OBJECT
public:
    widget_device_configfile(int mode, QWidget *parent = nullptr);

    void setDeviceList(const QList<DeviceIteminfo *> &devices);
    QString path() const;
    int mode() const { return m_mode; }
    ydDeviceConfigModel *model() const { return m_model; }
    QPushButton *pathButton() const { return m_pBtnPath; }
    QPushButton *okButton() const { return m_pBtnOK; }
    QTableView *table() const { return m_table; }

    // The file chooser (a file dialog; tests replace it): mode 1 a name to
    // save, mode 2 an existing file. Empty: nothing chosen.
    using FileChooser = std::function<QString(QWidget *parent, int mode)>;
    static void setFileChooser(FileChooser chooser);
    // The chosen name with its extension (from the first dot of the file
    // name on) made ".bin"; folders keep their dots.
    static QString binPath(const QString &chosen);

public slots:
    void onPathClicked();
    void onOKClicked();

protected:
    void showEvent(QShowEvent *e) override;

private:
    int m_mode;
    QLabel *m_pLabPath = nullptr;
    ydBaseLineEdit *m_pLinePath = nullptr;
    QPushButton *m_pBtnPath = nullptr;
    QPushButton *m_pBtnOK = nullptr;
    QTableView *m_table = nullptr;
    ydDeviceConfigModel *m_model = nullptr;
};
