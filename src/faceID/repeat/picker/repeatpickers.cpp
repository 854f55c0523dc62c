/*
 * Connects the repeat-visitor page and the face-library screens to the AI search widgets through
 * replaceable functions. The grid class forwards each call to a YdSearchPicWidget and relays that
 * widget's signals as its own, so the page needs to know only the base class. The two install
 * functions fill the hooks and must run before the hooks are used. All snapshot choices end in
 * runSnapedFacePicker, which runs the dialog modally and copies out the checked records.
 */
#include "repeatpickers.h"

#include "aisearchstate.h"
#include "dialog_base.h"
#include "language_text.h"
#include "repeatvisitorshooks.h"
#include "ydattributeswidget.h"
#include "ydfaceconfigaddfacedialog.h"
#include "ydfaceimagewidget.h"
#include "ydpicselwidget.h"
#include "ydrepeatselsnapedfacepicdialog.h"
#include "ydsearchpicwidget.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>
#include <QScreen>

namespace {
enum { TextPickerTitle = 610 };
// The name whose grids give their tiles the playback button.
const char kPlaybackGridName[] = "ShowPlaybackBtnSearchPicWidget";
} // namespace

YdRepeatSearchPicGrid::YdRepeatSearchPicGrid(QWidget *parent)
    : YdRepeatPicGrid(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new YdSearchPicWidget(this);
    m_grid->setObjectName(QLatin1String(kPlaybackGridName));
    layout->addWidget(m_grid);
    // Signals are joined to the base class's signals directly, so listeners of the base interface
    // hear the inner grid without a slot in between.
    connect(m_grid, &YdSearchPicWidget::addPicFinish, this, &YdRepeatPicGrid::addPicFinish);
    connect(m_grid, &YdSearchPicWidget::picDoubleClickReq, this, &YdRepeatPicGrid::picDoubleClickReq);
    connect(m_grid, &YdSearchPicWidget::OpenInfoPage, this, &YdRepeatPicGrid::OpenInfoPage);
    connect(m_grid, &YdSearchPicWidget::FaceIdShowPlaybackSig, this, &YdRepeatPicGrid::FaceIdShowPlaybackSig);
    connect(m_grid, &YdSearchPicWidget::selPicObj, this, &YdRepeatPicGrid::selPicObj);
}

void YdRepeatSearchPicGrid::clearPics() { m_grid->clearPics(); }

void YdRepeatSearchPicGrid::addVisitorPics(const QList<RepeatVisitorInfo> &visitors, bool showNames)
{
    m_grid->addRepeatVisitorPics(visitors, showNames, false);
}

void YdRepeatSearchPicGrid::addSnapPics(const QList<QJsonObject> &records) { m_grid->addSnapPics(records); }

void YdRepeatSearchPicGrid::setAllChecked(bool checked) { m_grid->setAllChecked(checked); }

void YdRepeatSearchPicGrid::checkPics(const QList<QVariant> &ids) { m_grid->checkPicsByIds(ids); }

QList<QJsonObject> YdRepeatSearchPicGrid::checkedPics() const
{
    QList<QJsonObject> out;
    m_grid->getCheckedPics(out);
    return out;
}

int YdRepeatSearchPicGrid::picCount() const { return m_grid->tiles().size(); }

void YdRepeatSearchPicGrid::setDevice(DeviceIteminfo *device) { m_grid->setDevice(device); }

void installRepeatVisitorGrids()
{
    RepeatVisitorsHooks &h = RepeatVisitorsHooks::get();
    h.makePicGrid = [](QWidget *parent) -> YdRepeatPicGrid * { return new YdRepeatSearchPicGrid(parent); };
    h.makeAttributePopup = [](QWidget *parent) -> QWidget * { return new YdAttributesWidget(parent); };
    h.attributeChoice = [](QWidget *popup) {
        QJsonObject choice;
        auto *attributes = qobject_cast<YdAttributesWidget *>(popup);
        // A null popup or one of another type gives an empty object. With the right type all five
        // keys are present, even where nothing is checked and the array is empty.
        if (!attributes)
            return choice;
        QJsonArray gender, age, mask, glasses, expression;
        attributes->getCheckedAttributes(gender, age, mask, glasses, expression);
        choice.insert(QStringLiteral("Gender"), gender);
        choice.insert(QStringLiteral("fAttrAge"), age);
        choice.insert(QStringLiteral("MouthMask"), mask);
        choice.insert(QStringLiteral("GlassesType"), glasses);
        choice.insert(QStringLiteral("Expression"), expression);
        return choice;
    };
}

bool runSnapedFacePicker(DeviceIteminfo *device, int mode, const QJsonObject &headPic, bool tipVisible,
                         QWidget *parent, QList<QJsonObject> &records)
{
    // The picker's searches run on the recorder's second engine while it is open.
    faceSearchEngine = 1;
    auto *picker = new YdRepeatSelSnapedFacePicDialog(device, nullptr);
    // The mode has to be set before setHeadPic, which chooses between adding to the strip and
    // replacing its content by it.
    picker->selectMode = mode;
    if (!headPic.isEmpty())
        picker->setHeadPic(headPic);
    picker->setTipVisible(tipVisible);
    // The picker is made without a parent and handed to the frame, so the guard tells after exec
    // whether it still exists.
    QPointer<YdRepeatSelSnapedFacePicDialog> guard(picker);
    int result = -1;
    {
        Dialog_Base frame(picker, languageText(TextPickerTitle), parent);
        // Centres the frame: on a 1920 x 1080 screen at the origin, a 900 x 800 frame goes from
        // centre (959, 539) minus (449, 399) to (510, 140).
        if (QScreen *screen = QGuiApplication::primaryScreen())
            frame.move(screen->geometry().center() - frame.rect().center());
        frame.raise();
        result = frame.exec();
        // The records are read while the frame is still in scope, before its destructor runs.
        if (result == 1 && guard) {
            QList<QJsonObject *> checked;
            guard->getCheckedPics(checked);
            for (QJsonObject *r : qAsConst(checked))
                records << *r;
            // getCheckedPics hands over heap copies; their values are in records by now, so they
            // are freed here.
            qDeleteAll(checked);
        }
    }
    // The engine number is shared with other search code, so it is put back whether the dialog was
    // accepted or cancelled.
    faceSearchEngine = 0;
    return result == 1;
}

void installSnapedFacePicker()
{
    // The strip of a face entry adds snapshots to that entry and searches by
    // its face; the member editor (the strip's other user) takes new faces.
    ydPicSelwidget::snapPicker() = [](DeviceIteminfo *device, const QJsonObject &owner, QWidget *parent,
                                      QList<QJsonObject> &snapshots) {
        // The parent's type tells the two callers apart. A strip gets mode 2, its owner's record
        // as query face and the select-all box; another parent gets mode 0, no query face and no
        // such box.
        const bool strip = qobject_cast<ydPicSelwidget *>(parent) != nullptr;
        return runSnapedFacePicker(device, strip ? 2 : 0, strip ? owner : QJsonObject(), strip, parent, snapshots);
    };
    YdFaceConfigAddFaceDialog::snapPicker() = [](DeviceIteminfo *device, QWidget *parent,
                                                 QList<QJsonObject> &records) {
        // Mode 1 makes a click replace the earlier choice, and the select-all box is hidden to
        // match.
        return runSnapedFacePicker(device, 1, QJsonObject(), false, parent, records);
    };
}
