#pragma once
// The content of the dialog that makes a map: a picture map from an image
// file (copied into the map folder), or an online map whose centre and zoom
// are picked on a live map with a place search. It never writes the
// database: the page stores `createdEmap` under `parentEmap`. The live map
// comes from the online maps' module; without it only picture maps are made.

#include "widget_dialogbase.h"

#include <QMap>
#include <QString>

class MapChannel;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class YdEmap;
class YdEMapsModel;
class YdEmapTreeModel;
class YdEmapTreeView;
class ydBaseComboBox;
class ydBaseLineEdit;
namespace yd::onlinemaps {
class SearchView;
}

class YdCreateEmapWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit YdCreateEmapWidget(YdEMapsModel *maps, QWidget *parent = nullptr);
    ~YdCreateEmapWidget() override;

    void selectParentEmap(YdEmap *map);
    YdEmap *createdEmap() const { return m_createdEmap; }
    YdEmap *parentEmap() const { return m_parentEmap; }

    // The picture chosen (what openFile does once the operator picked one).
    void setImageFile(const QString &path);
    // The folder pictures are copied into: the user settings' folder and
    // "/E-Map/".
    static QString mapFolder();
    // The program-wide last-used folder, which the picture picker shares
    // with the file choosers of the other pages.
    static QString &lastFolder();
    // The places found so far, shared by every dialog: text -> centre/zoom.
    static QMap<QString, YdEmap *> &searchCache();

    ydBaseLineEdit *nameEdit() const { return m_editMapName; }
    ydBaseLineEdit *locationEdit() const { return m_editLocation; }
    QRadioButton *onlineButton() const { return m_btnBaiduMap; }
    QRadioButton *pictureButton() const { return m_btnPicMap; }
    QPushButton *searchButton() const { return m_btnSearch; }
    QPushButton *fileButton() const { return m_btnSel; }
    QPushButton *okButton() const { return m_btnOK; }
    QStackedWidget *stack() const { return m_stack; }
    // The live map's web view, or null.
    QWidget *webView() const;
    MapChannel *mapChannel() const { return m_context; }
    bool onlineMode() const { return m_online; }

public slots:
    void onbtnSearchRespond();
    void onbtnOKRespond();
    void onbtnCancelRespond();
    void openFile();
    void SwitchMap();
    void getSearchLocation();

private:
    void setOnlineMode(bool online);
    void finish(YdEmap *map);
    void toast(int textId) const;

    QLabel *m_labMapName = nullptr, *m_labParMap = nullptr, *m_labMapType = nullptr, *m_labLocation = nullptr;
    ydBaseLineEdit *m_editMapName = nullptr, *m_editLocation = nullptr;
    ydBaseComboBox *m_boxParMap = nullptr;
    QRadioButton *m_btnBaiduMap = nullptr, *m_btnPicMap = nullptr;
    QButtonGroup *m_group = nullptr;
    QPushButton *m_btnSearch = nullptr, *m_btnSel = nullptr, *m_btnOK = nullptr, *m_btnCancel = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_baiduWidget = nullptr, *m_picWidget = nullptr;
    yd::onlinemaps::SearchView *m_subWebView = nullptr;
    QLabel *m_picView = nullptr;
    YdEmapTreeModel *m_model = nullptr;
    YdEmapTreeView *m_view = nullptr;
    MapChannel *m_context = nullptr;
    YdEmap *m_createdEmap = nullptr;
    YdEmap *m_parentEmap = nullptr;
    QString m_imagePath;
    bool m_online = false;
    bool m_okPending = false;
};
