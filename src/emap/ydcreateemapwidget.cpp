/*
 * Lets the user describe a new map, either a place on the online map or an imported picture, and
 * delivers it as a YdEmap through doneRequest. setOnlineMode switches the one location field and
 * the stacked page between the two kinds, and m_online then decides which path OK takes. A search
 * asks the web page to find the text; when the channel reports back, getSearchLocation reads the
 * centre and zoom and stores them in a cache shared by all dialogs. Both OK paths end in finish,
 * which adds the parent map; the online one gets there later, when the page has answered.
 */
#include "ydcreateemapwidget.h"

#include "ydfiledialog.h"

#include "bounded_picture.h"
#include "language_text.h"
#include "mapchannel.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "onlinemaps.h"
#include "widgets_env.h"
#include "ydcombobox.h"
#include "ydemap.h"
#include "ydemappicture.h"
#include "ydemaptreemodel.h"
#include "ydlineedit.h"

#include <QButtonGroup>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantMap>

namespace {
const int kCacheSize = 10;

// A centre and zoom from the page; no object (no map loaded) gives zeros.
void readView(const QVariant &answer, double *x, double *y, double *zoom)
{
    // An answer that is no object converts to an empty map, and a missing key then reads as 0.
    const QVariantMap m = answer.toMap();
    *x = m.value(QStringLiteral("x")).toDouble();
    *y = m.value(QStringLiteral("y")).toDouble();
    *zoom = m.value(QStringLiteral("scale")).toDouble();
    // One bad value discards all three, so a half-valid view never gets out: x = 200, y = 10, zoom
    // = 12 gives 0, 0, 0. The finite test is needed because NaN compares false with every limit
    // and would pass the range checks.
    if (!qIsFinite(*x) || !qIsFinite(*y) || !qIsFinite(*zoom) || qAbs(*x) > 180 || qAbs(*y) > 90 || *zoom < 0
        || *zoom > 30)
        *x = *y = *zoom = 0;
}
} // namespace

// Returned by reference because setImageFile writes the new folder through it.
QString &YdCreateEmapWidget::lastFolder() { return lastUsedFolder(); }

QMap<QString, YdEmap *> &YdCreateEmapWidget::searchCache()
{
    // The places found keep for the program's run; the cache owns them and
    // frees what it still holds at the end (they were left behind before).
    struct Cache {
        QMap<QString, YdEmap *> places;
        ~Cache() { qDeleteAll(places); }
    };
    static Cache cache;
    // Callers get the live map. An entry must be taken out before it is deleted, or the destructor
    // above would delete it a second time, and a pointer read from it is valid just until that
    // entry is replaced or dropped.
    return cache.places;
}

QString YdCreateEmapWidget::mapFolder()
{
    return QFileInfo(Model_Settings::userIniPath()).absolutePath() + QStringLiteral("/E-Map/");
}

YdCreateEmapWidget::YdCreateEmapWidget(YdEMapsModel *maps, QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("YdCreateEmapWidget"));
    setFixedWidth(435);
    auto *main = new QVBoxLayout(this);
    main->setSpacing(10);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(10);
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto edit = [this](const char *name) {
        auto *e = new ydBaseLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumSize(230, 35);
        e->setMaximumWidth(230);
        return e;
    };
    m_labMapName = label("m_labMapName", languageText(2326));
    m_editMapName = edit("m_editMapName");
    grid->addWidget(m_labMapName, 0, 0);
    grid->addWidget(m_editMapName, 0, 1);
    m_labParMap = label("m_labParMap", languageText(2327));
    m_boxParMap = new ydBaseComboBox(this);
    m_boxParMap->setObjectName(QStringLiteral("m_boxParMap"));
    m_boxParMap->setEditable(false);
    m_boxParMap->setMinimumSize(230, 35);
    m_boxParMap->setMaximumWidth(230);
    grid->addWidget(m_labParMap, 1, 0);
    grid->addWidget(m_boxParMap, 1, 1);
    m_labMapType = label("m_labMapType", languageText(2328));
    m_btnBaiduMap = new QRadioButton(languageText(2332), this);
    m_btnBaiduMap->setObjectName(QStringLiteral("m_btnBaiduMap"));
    m_btnPicMap = new QRadioButton(languageText(2331), this);
    m_btnPicMap->setObjectName(QStringLiteral("m_btnPicMap"));
    // The group is exclusive by default, so checking one kind unchecks the other.
    m_group = new QButtonGroup(this);
    m_group->addButton(m_btnBaiduMap);
    m_group->addButton(m_btnPicMap);
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(m_btnBaiduMap);
    kinds->addWidget(m_btnPicMap);
    kinds->addStretch(1);
    grid->addWidget(m_labMapType, 2, 0);
    grid->addLayout(kinds, 2, 1);
    m_labLocation = label("m_labLocation", languageText(2329));
    m_editLocation = edit("m_editLocation");
    m_btnSearch = new QPushButton(languageText(475), this);
    m_btnSearch->setObjectName(QStringLiteral("tablebtn"));
    m_btnSearch->setFixedWidth(65);
    m_btnSel = new QPushButton(this);
    m_btnSel->setObjectName(QStringLiteral("m_btnSel"));
    m_btnSel->setIcon(QIcon(wImage(QStringLiteral("emap/folderEmap"))));
    m_btnSel->setIconSize(QSize(24, 24));
    m_btnSel->setFixedSize(24, 24);
    // A picture only: the tip says what it opens.
    m_btnSel->setToolTip(languageText(1086));
    // The skin draws the folder in its light text colour: on the page's dark
    // ground, with no padding, which at this size left no room for it.
    m_btnSel->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;padding:0px;}"
                                           "QPushButton:hover{background:#465a50;}"));
    auto *where = new QHBoxLayout;
    where->addWidget(m_editLocation);
    where->addWidget(m_btnSearch);
    where->addWidget(m_btnSel);
    grid->addWidget(m_labLocation, 3, 0);
    grid->addLayout(where, 3, 1);
    main->addLayout(grid);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    m_stack->setFixedSize(415, 220);
    m_baiduWidget = new QWidget;
    m_baiduWidget->setObjectName(QStringLiteral("m_baiduWidget"));
    auto *webLayout = new QVBoxLayout(m_baiduWidget);
    webLayout->setContentsMargins(0, 0, 0, 0);
    // Without online maps the web engine is never started: the page would
    // stay hidden anyway. Without their module there is no live map to pick
    // a place on, so only picture maps are offered.
    m_context = new MapChannel(this);
    // This is the way back from a search: the page reports through the channel, and
    // getSearchLocation then asks for the view it has reached.
    connect(m_context, &MapChannel::getSearchLocationRecv, this, &YdCreateEmapWidget::getSearchLocation);
    yd::onlinemaps::Maps *onlineMaps =
        Model_Settings::instance()->onlineMapsEnabled() ? yd::onlinemaps::maps() : nullptr;
    if (onlineMaps) {
        m_subWebView = onlineMaps->makeSearchView(m_baiduWidget, m_context);
        m_subWebView->widget()->setObjectName(QStringLiteral("m_subWebView"));
        webLayout->addWidget(m_subWebView->widget());
    }
    // From here on a null m_subWebView stands for no online map. That covers both the setting
    // being off and maps() returning null, and the methods below test the pointer rather than the
    // setting.
    const bool online = m_subWebView != nullptr;
    m_picWidget = new QWidget;
    m_picWidget->setObjectName(QStringLiteral("m_picWidget"));
    auto *picLayout = new QVBoxLayout(m_picWidget);
    picLayout->setContentsMargins(0, 0, 0, 0);
    m_picView = new QLabel(m_picWidget);
    m_picView->setObjectName(QStringLiteral("m_picView"));
    m_picView->setStyleSheet(QStringLiteral("background-color:#F3F1EC;"));
    picLayout->addWidget(m_picView);
    // The pages were made without a parent; the stack takes ownership of them here.
    m_stack->addWidget(m_baiduWidget);
    m_stack->addWidget(m_picWidget);
    main->addWidget(m_stack);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btnOK = new QPushButton(languageText(715), this);
    m_btnOK->setObjectName(QStringLiteral("tablebtn"));
    m_btnOK->setMinimumSize(70, 35);
    buttons->addWidget(m_btnOK);
    buttons->addStretch(1);
    m_btnCancel = new QPushButton(languageText(28), this);
    m_btnCancel->setObjectName(QStringLiteral("tablebtn"));
    m_btnCancel->setMinimumSize(70, 35);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch(1);
    main->addLayout(buttons);

    // Without a live map the online choice is hidden and cannot be checked, so the dialog starts
    // and stays in picture mode.
    m_btnBaiduMap->setVisible(online);
    m_btnBaiduMap->setCheckable(online);
    (online ? m_btnBaiduMap : m_btnPicMap)->setChecked(true);
    connect(m_btnBaiduMap, &QRadioButton::clicked, this, &YdCreateEmapWidget::SwitchMap);
    connect(m_btnPicMap, &QRadioButton::clicked, this, &YdCreateEmapWidget::SwitchMap);
    // setChecked does not emit clicked, so SwitchMap has not run and the first mode has to be
    // applied by hand.
    setOnlineMode(online);

    m_model = new YdEmapTreeModel(maps, this, true);
    m_view = new YdEmapTreeView;
    m_view->setDragAllowed(false);
    // The order counts: setView hands the box's model to the tree and takes ownership of it, and
    // expandAll needs that model to have rows to open.
    m_boxParMap->setModel(m_model);
    m_boxParMap->setView(m_view);
    m_view->expandAll();

    connect(m_btnSearch, &QPushButton::clicked, this, &YdCreateEmapWidget::onbtnSearchRespond);
    connect(m_btnOK, &QPushButton::clicked, this, &YdCreateEmapWidget::onbtnOKRespond);
    connect(m_btnCancel, &QPushButton::clicked, this, &YdCreateEmapWidget::onbtnCancelRespond);
    connect(m_btnSel, &QPushButton::clicked, this, &YdCreateEmapWidget::openFile);
}

// The live map (its widget a child of this one) leaves the page's channel
// as it goes.
YdCreateEmapWidget::~YdCreateEmapWidget() = default;

// Null when the dialog was built without a live map.
QWidget *YdCreateEmapWidget::webView() const
{
    return m_subWebView ? m_subWebView->widget() : nullptr;
}

void YdCreateEmapWidget::toast(int textId) const
{
    if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(languageText(textId), false, 0, false, 3000);
}

// The location field has two uses: an editable search text online, a read-only file path for a
// picture. Going online empties it, while going back restores the path from m_imagePath, so a
// chosen picture survives the switch but a typed place does not.
void YdCreateEmapWidget::setOnlineMode(bool online)
{
    m_online = online;
    m_btnSel->setVisible(!online);
    m_btnSearch->setVisible(online);
    m_editLocation->setReadOnly(!online);
    m_editLocation->setText(online ? QString() : m_imagePath);
    m_stack->setCurrentWidget(online ? m_baiduWidget : m_picWidget);
    m_labLocation->setText(languageText(online ? 2329 : 2333));
}

// Depends on sender(), so it works as a slot of the two radio buttons; called directly it would
// just repaint.
void YdCreateEmapWidget::SwitchMap()
{
    auto *button = qobject_cast<QRadioButton *>(sender());
    if (button && button->isChecked())
        setOnlineMode(button == m_btnBaiduMap);
    update();
}

void YdCreateEmapWidget::selectParentEmap(YdEmap *map)
{
    if (!map)
        return;
    // A map the model does not know leaves the current choice alone.
    const QModelIndex index = m_model->indexForItem(map);
    if (!index.isValid())
        return;
    // A combo box selects by row under its root index, so the root is moved to the map's parent
    // for a moment. For the third child of some map, setCurrentIndex(2) under the top root would
    // pick the third top-level map instead. The root is then put back so that the popup shows the
    // whole tree.
    m_boxParMap->setRootModelIndex(index.parent());
    m_boxParMap->setModelColumn(index.column());
    m_boxParMap->setCurrentIndex(index.row());
    m_boxParMap->setRootModelIndex(QModelIndex());
    // finish reads the parent from the view, not from the box, so both must point at the same map.
    m_view->setCurrentIndex(index);
}

void YdCreateEmapWidget::openFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), lastFolder(),
                                                      QStringLiteral("Images (*.bmp *.jpg *.jpeg *.png)"));
    // A cancelled dialog returns an empty path, which keeps the picture chosen before.
    if (!path.isEmpty())
        setImageFile(path);
}

void YdCreateEmapWidget::setImageFile(const QString &path)
{
    // The path is kept even when no preview can be made; whether the file is accepted is decided
    // by importPicture on OK. The preview is stretched to the label without keeping its
    // proportions.
    m_imagePath = path;
    m_editLocation->setText(path);
    lastFolder() = QFileInfo(path).absolutePath();
    // A picture past the bound shows no preview, as one that cannot be read.
    const QImage picture = boundedpicture::readFile(path, "e-map picture to import");
    m_picView->setPixmap(picture.isNull() ? QPixmap()
                                          : QPixmap::fromImage(picture.scaled(m_picView->size(), Qt::IgnoreAspectRatio,
                                                                              Qt::SmoothTransformation)));
}

void YdCreateEmapWidget::onbtnSearchRespond()
{
    const QString text = m_editLocation->text();
    if (text.isEmpty() || !m_subWebView)
        return;
    QMap<QString, YdEmap *> &cache = searchCache();
    // A place found before is shown from the cache, with no new search by the page.
    if (YdEmap *hit = cache.value(text)) {
        m_subWebView->runJavaScript(MapChannel::centerAndScaleScript(hit->CoordinateX, hit->CoordinateY, hit->ZoomRate));
        return;
    }
    // Makes room before the search. QMap is sorted by key, so the entry dropped is the one with
    // the lowest text, not the oldest.
    if (cache.size() >= kCacheSize)
        delete cache.take(cache.firstKey());
    // The format has no quotes around %1, so jsString must supply a complete script literal;
    // adding quotes here would break the call.
    m_subWebView->runJavaScript(QStringLiteral("LocatedCity(%1)").arg(MapChannel::jsString(text)));
}

void YdCreateEmapWidget::getSearchLocation()
{
    const QString text = m_editLocation->text();
    if (!m_subWebView)
        return;
    // The answer comes later, perhaps after the dialog has gone. The lambda therefore captures a
    // copy of the text and not this, and touches nothing but the static cache.
    m_subWebView->runJavaScript(QStringLiteral("GetCenterAndScale()"), [text](const QVariant &answer) {
        double x, y, zoom;
        readView(answer, &x, &y, &zoom);
        auto *place = new YdEmap;
        place->setView(x, y, zoom);
        QMap<QString, YdEmap *> &cache = searchCache();
        // Taking out the old entry first keeps a repeated text from evicting another one: a full
        // cache goes from 10 to 9 and back to 10. For a new text take returns null, which delete
        // accepts, and the check below makes the room.
        delete cache.take(text);
        if (cache.size() >= kCacheSize)
            delete cache.take(cache.firstKey());
        cache.insert(text, place);
    });
}

// Reserve1 carries the parent's ID, or 0 for a map at the top level. m_createdEmap and
// m_parentEmap must be set before the signal, since a directly connected receiver runs inside the
// emit.
void YdCreateEmapWidget::finish(YdEmap *map)
{
    const QModelIndex parent = m_view->currentIndex();
    m_parentEmap = parent.isValid() ? m_model->itemFromIndex(parent) : nullptr;
    map->Reserve1 = m_parentEmap ? quint64(m_parentEmap->ID) : 0;
    m_createdEmap = map;
    emit doneRequest(1, nullptr);
}

void YdCreateEmapWidget::onbtnOKRespond()
{
    const QString name = m_editMapName->text();
    if (name.isEmpty()) {
        m_editMapName->setFocus();
        QToolTip::showText(m_editMapName->mapToGlobal(QPoint(0, 0)), languageText(1085), m_editMapName);
        return;
    }
    if (!m_online && (m_editLocation->text().isEmpty() || m_imagePath.isEmpty())) {
        m_editLocation->setFocus();
        QToolTip::showText(m_editLocation->mapToGlobal(QPoint(0, 0)), languageText(1086), m_editLocation);
        return;
    }
    if (m_online) {
        // The page answers asynchronously, so a second click before the answer would create a
        // second map; the flag blocks it until the callback clears it.
        if (m_okPending || !m_subWebView)
            return;
        m_okPending = true;
        QPointer<YdCreateEmapWidget> self(this);
        // The name is copied at the click, so later typing does not alter it, while the parent is
        // read in finish when the answer arrives. The QPointer turns null if the dialog is
        // destroyed in between, and it has to be tested before any member is touched.
        m_subWebView->runJavaScript(QStringLiteral("GetCenterAndScale()"), [self, name](const QVariant &answer) {
            if (!self)
                return;
            self->m_okPending = false;
            double x, y, zoom;
            readView(answer, &x, &y, &zoom);
            auto *map = new YdEmap;
            map->Name = name;
            map->Reserve2 = YdEmap::OnlineMapFirst;
            map->Path = yd::onlinemaps::pageUrl(YdEmap::OnlineMapFirst);
            map->setView(x, y, zoom);
            self->finish(map);
        });
        return;
    }
    // The copy gets a name of its own: a map named as another one (or
    // renamed since) must not replace that map's floor plan. A file past
    // what any picture within the bound comes in is not copied: every view
    // would refuse it, and the copy would fill the map folder.
    int error = 0;
    const QString target = emappicture::importPicture(m_imagePath, mapFolder(), &error);
    if (target.isEmpty()) {
        // The error is a text number. The size message also needs its limit filled in, shifted
        // from bytes to mebibytes: 33554432 >> 20 would read 32. Of the others, 1088 is shown as
        // it is and anything else becomes 1089.
        if (error == emappicture::kTooLargeText) {
            if (Model_MsgHelper *h = Model_MsgHelper::instance())
                h->showMessage(languageText(emappicture::kTooLargeText).arg(boundedpicture::kMaxPictureFileBytes >> 20),
                               false, 0, false, 3000);
        } else {
            toast(error == 1088 ? 1088 : 1089);
        }
        return;
    }
    // Sets the copy's permissions outright, so they do not depend on those of the source file. A
    // failure here is not checked and does not stop the map from being created.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                      | QFileDevice::WriteUser | QFileDevice::ReadOther);
    auto *map = new YdEmap;
    map->Name = name;
    map->Reserve2 = YdEmap::PictureMap;
    map->Path = target;
    finish(map);
}

void YdCreateEmapWidget::onbtnCancelRespond()
{
    // The code -1 tells the receiver of a cancel, against 1 from finish; no map is made.
    emit doneRequest(-1, nullptr);
}
