#pragma once
// Device-list import and export of the device list page: the file dialogs,
// the pass phrase, the checks of every imported row, duplicate skipping and renaming,
// and the hand-over to the database (one new group per device, or the
// file's own groups and channels through the tree's import job). The page
// owns one; it never owns devices.

#include "devicelistfile.h"
#include "ydfiledialog.h" // lastUsedFolder

#include <QHash>
#include <QMap>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QStringList>

class DeviceIteminfo;
class Dialog_Base;
class widget_device_table;
class ydChannelData;
class ydGroupData;
class QThread;

class YdDeviceListFiles : public QObject {
    Q_OBJECT
public:
    explicit YdDeviceListFiles(widget_device_table *page);
    ~YdDeviceListFiles() override;

    // What the last import did.
    struct ImportReport {
        int added = 0;
        int duplicates = 0;
        QStringList refused; // one line per refused row, with its reason
        bool storeFailed = false;
        // Devices the database refused when each is stored on its own (the
        // others were added); 0 when a refused import stored nothing.
        int notStored = 0;
        bool finished = false;
    };
    const ImportReport &lastReport() const { return m_report; }
    // The result window of the last import while it is open.
    Dialog_Base *resultDialog() const { return m_resultDialog; }
    // The window that follows a workbook's reading while it runs.
    Dialog_Base *readProgressDialog() const { return m_progressDialog; }

    // Longest group name an import keeps (longer ones are cut).
    static constexpr int kMaxNameChars = 64;
    // Longest device name an import accepts. The program sets devices no
    // name limit, so names it keeps come back whole; the bound only stops a
    // made-up file from filling the tree with texts no one can read.
    static constexpr int kMaxDeviceNameChars = 1024;
    static constexpr int kMaxChannelNameChars = 31;

public slots:
    // ---- export ----
    void exportDevice();
    bool exportByXlsx(const QString &fileName);
    bool exportByJson(const QString &fileName);
    bool exportByXml(const QString &fileName);
    // ---- import ----
    void importDevice();
    // The import of a chosen file by its suffix.
    void importFile(const QString &path);

signals:
    // The import's result is known (and shown).
    void importFinished();
    // Percent of a workbook read so far; emitted from the reading thread.
    void readProgress(int percent);

protected:
    bool event(QEvent *e) override;

private:
    enum class Form { Json, Xml, Workbook };
    // The pass phrase of a file to write (`forNewFile`) or to open.
    QString askDeviceListPassword(bool forNewFile);
    YdDeviceList collect(bool checkedOnly) const;
    void importList(YdDeviceList &list, Form form);
    // Empty when the row may be imported, else the reason.
    QString refusalOf(const YdListDevice &d, Form form) const;
    // True when an existing or already accepted device has this address.
    bool isDuplicate(const YdListDevice &d, Form form, int p2pKind, bool isAddress) const;
    QString freeName(const QString &name, Form form);
    void indexConfiguredDevices();
    DeviceIteminfo *makeDevice(const YdListDevice &d, Form form, int p2pKind, bool isAddress);
    void finishTreeImport(const YdDeviceList &list);
    void pruneOrphanGroups();
    void dropEmptiedFolders(const YdDeviceList &list);
    void refuseUnplacedDevices();
    void onTreeImportShown(int added, bool stored);
    void onPerDeviceStored();
    void showReport();
    void resetImport();
    // A workbook is read on a worker thread; its rows come back here.
    void readWorkbookAside(const QString &path);
    void onWorkbookRead(int result, const YdDeviceList &list);
    // Says why a file was refused as a whole; false for other results.
    bool toastRefusedFile(int result);

    widget_device_table *m_page;
    ImportReport m_report;
    QPointer<Dialog_Base> m_resultDialog;
    QPointer<Dialog_Base> m_progressDialog;
    QThread *m_readThread = nullptr;

    // Import state of the tree way, keyed by the file's ids.
    QMap<quint64, DeviceIteminfo *> m_importDevices;
    QMap<quint64, ydGroupData *> m_importGroups;
    QMap<quint64, ydChannelData *> m_importChannels;
    QMap<quint64, quint64> m_skippedDevices; // file group id → file device id (0: group dropped)
    QMap<quint64, QString> m_renamedDevices;
    // Devices accepted by this import so far (duplicate and name checks).
    QList<YdListDevice> m_accepted;
    // Look-ups of the duplicate and name checks, over the configured devices
    // and the rows accepted so far.
    struct ImportIndex {
        QSet<QString> takenNames;
        QHash<QString, int> lastIndexOfName; // position in the device list
        QHash<QString, int> nextSuffix;
        QSet<QString> loginPorts;            // address + login port, by address
        QSet<QString> otherPorts;            // address + web or media port
        QSet<QString> p2pIds;
        QSet<QString> acceptedAddresses;
        QSet<QString> acceptedIds;
    };
    ImportIndex m_index;
    QList<QPointer<DeviceIteminfo>> m_staged; // per-device way, until stored
    QMap<quint64, int> m_rowOfDevice; // file id → row in the file, counted from 1
    bool m_running = false;
};
