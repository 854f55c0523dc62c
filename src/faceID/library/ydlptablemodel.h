#pragma once
// The plate table of a plate group page. Mode 0 shows the plates of one page
// of the device's group (the model owns those rows); modes 1 (CSV preview)
// and 2 (capture preview) hold a whole list of plates to import, show 18 of
// them at a time with an import status column, and own that list. Check
// boxes hold 0 or 2 and count for the rows of the page on show only.

#include "lpinfo.h"

#include <QAbstractTableModel>
#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QStringList>

class DeviceIteminfo;

class YdLPTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Mode { DeviceList = 0, CsvPreview = 1, CapturePreview = 2 };
    static constexpr int kPageSize = 18;
    static constexpr int ImportStatusRole = Qt::UserRole + 2; // 258
    enum ImportStatus { NotImported = 0, Importing = 1, ImportFailed = 2, Imported = 3 };

    YdLPTableModel(DeviceIteminfo *device, int mode, QObject *parent = nullptr);
    ~YdLPTableModel() override;

    int mode() const { return m_mode; }
    // The column of the plate number (2 in mode 0, 3 in the previews).
    int firstFieldColumn() const { return m_mode == DeviceList ? 2 : 3; }

    // Mode 0: the plates of a page from a reply's "PlateInfo".
    void setPlateInfoList(const QJsonArray &plates);
    // Mode 1: the plates of a CSV file (its bad lines kept aside); false when
    // the file cannot be read.
    bool loadCsvFile(const QString &path);
    // Mode 2: one plate per number, every other field empty.
    void loadPlateNumbers(const QStringList &numbers);
    // Modes 1 and 2: rows (page - 1) * 18 on of the whole list.
    void setCurPage(int page);

    PlateRecord *getPlateInfo(int row) const;
    QJsonArray getCheckedIds() const;
    // The checked rows of the page; they become the marked rows, importing.
    QList<PlateRecord *> getCheckedPlates();
    // The whole list of a preview (mode 0: the page rows).
    const QList<PlateRecord *> &allPlates() const { return m_mode == DeviceList ? m_rows : m_all; }
    // The lines of the CSV file refused by the reader (1-based).
    const QList<int> &badLines() const { return m_badLines; }
    // Modes 1 and 2: the checked rows leave the list (and the marked rows).
    void deleteCheckedPlates();
    // The records of a batch being sent: marked, status importing.
    void setMarkedRows(const QList<PlateRecord *> &rows);
    const QList<PlateRecord *> &markedRows() const { return m_marked; }
    // Marked row i becomes imported for code i 0, failed for any other code;
    // returns how many were imported.
    int setImportResults(const QJsonArray &codes);
    void updateHeaderCheckState();
    void clearRows();
    // Grows whenever the page rows are replaced or freed: a row pointer taken
    // before is still one of the rows only while this stays the same.
    quint64 rowsVersion() const { return m_rowsVersion; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // 0 no row of the page checked, 1 some, 2 all.
    void checkStateToHeaderView(int state);
    // The preview's list changed its length (rows left).
    void RefreshTableList(int count);

public slots:
    void onCheckStateChange(int state);

private:
    void statusChanged(const PlateRecord *record);

    int m_mode;
    QPointer<DeviceIteminfo> m_device;
    QStringList m_headers;
    QList<PlateRecord *> m_rows;   // page rows (owned in mode 0)
    QList<PlateRecord *> m_all;    // modes 1 and 2: the whole list (owned)
    QList<PlateRecord *> m_marked; // not owned
    QList<int> m_badLines;
    int m_page = 1;
    quint64 m_rowsVersion = 0;
};
