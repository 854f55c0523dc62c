/*
 * Runs the device face picker in a modal frame and installs that one blocking call behind two
 * hooks.
 */
#include "facepickers.h"

#include "aisearchstate.h"
#include "dialog_base.h"
#include "facepictures.h"
#include "language_text.h"
#include "seldevfacepicdialog.h"
#include "ydpicselwidget.h"

#include <QPointer>

namespace {
enum { TextPickerTitle = 610 };
}

bool runDeviceFacePicker(DeviceIteminfo *device, QWidget *parent, QList<QJsonObject> &pictures)
{
    facePickFlag = 1;
    auto *picker = new SelDevFacePicDialog(device);
    QPointer<SelDevFacePicDialog> guard(picker);
    int result = 0;
    {
        Dialog_Base frame(picker, languageText(TextPickerTitle), parent);
        frame.setWindowModality(Qt::ApplicationModal);
        frame.show();
        frame.activateWindow();
        frame.raise();
        result = frame.exec();
        // Read while the frame still stands. Had the picker been destroyed meanwhile, the guard
        // would be null and nothing appended.
        if (result == 1 && guard)
            guard->getSelectedPics(pictures);
    }
    facePickFlag = 0;
    return result == 1;
}

void installDeviceFacePicker()
{
    facepic::devicePicker() = &runDeviceFacePicker;
    // This hook also passes a record, which the picker does not take, so the lambda only adapts
    // the signature.
    ydPicSelwidget::snapPicker() = [](DeviceIteminfo *device, const QJsonObject &, QWidget *parent,
                                      QList<QJsonObject> &pictures) {
        return runDeviceFacePicker(device, parent, pictures);
    };
}
