#pragma once
// The custom layout editor: the list of the five custom video-wall layouts,
// a grid-size choice, merge and unmerge, and the canvas; plus the process-wide
// registry of the stored layouts and its layout file "screen.xml" beside the
// user ini file. The file is read and written only through
// YdScreenLayoutFile, the same reader and writer the video wall uses.

#include "widget_dialogbase.h"
#include "ydscreenlayoutfile.h"

#include <QMap>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class ydCustomScreen;

// Layout index (21 to 25) to the stored record of that custom layout. The
// records have no parent and are never shown.
QMap<int, ydCustomScreen *> &customScreens();
// Deletes every record and empties the registry.
void clearCustomScreens();

// Where layouts read from the layout file go besides the registry: the video
// wall's layouts, which live in a library above this one and install a sink
// at start-up.
class YdCustomLayoutSink {
public:
    virtual ~YdCustomLayoutSink() = default;
    virtual void setCustomCells(int index, const QList<ScreenCell> &cells, int rows, int columns) = 0;
};

class ydcustomcutwidget : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kMaxLayouts =
        YdScreenLayoutFile::kLastCustomIndex - YdScreenLayoutFile::kFirstCustomIndex + 1;

    explicit ydcustomcutwidget(const QString &text = QString(), QWidget *parent = nullptr);

    // The current record takes what the canvas shows.
    void commitCurrentLayout();
    // Writes the registry to the layout file; toasts the outcome unless quiet.
    bool saveLayoutFile(bool quiet);
    // Reads the layout file into the registry and hands each layout to the
    // sink. A file that cannot be read or parsed leaves the registry as it
    // was; a layout that does not match its grid is refused and named in the
    // result's problems.
    static YdScreenLayoutFile::ReadResult loadLayoutFile();
    static QString layoutFilePath();
    // The registry as the layout file holds it, ascending by index.
    static QList<CustomScreenLayout> storedLayouts();
    static void setLayoutSink(YdCustomLayoutSink *sink);
    static YdCustomLayoutSink *layoutSink();

    void setEditEnabled(bool enabled);

    QListWidget *layoutList() const { return m_list; }
    ydCustomScreen *canvas() const { return m_canvas; }
    QComboBox *gridSizeBox() const { return m_sizeBox; }
    QLineEdit *nameEdit() const { return m_nameEdit; }
    QPushButton *addButton() const { return m_addBtn; }
    QPushButton *deleteButton() const { return m_deleteBtn; }
    QPushButton *mergeButton() const { return m_mergeBtn; }
    QPushButton *unmergeButton() const { return m_unmergeBtn; }
    QPushButton *saveButton() const { return m_saveBtn; }
    // The layout index of the current list item; -1 when none.
    int currentLayoutIndex() const;

private slots:
    void SwitchScreen(int index);
    void MergeScreen();
    void UnmergeScreen();
    void ChangeLayout(QListWidgetItem *current);
    void AddLayout();
    void DelLayout();

private:
    void fillLayoutList();
    QListWidgetItem *appendItem(int layoutIndex, const QString &name);

    QPushButton *m_addBtn = nullptr;
    QPushButton *m_deleteBtn = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QComboBox *m_sizeBox = nullptr;
    QPushButton *m_mergeBtn = nullptr;
    QPushButton *m_unmergeBtn = nullptr;
    ydCustomScreen *m_canvas = nullptr;
    QPushButton *m_saveBtn = nullptr;
    QMap<QListWidgetItem *, int> m_indexOfItem;
};
