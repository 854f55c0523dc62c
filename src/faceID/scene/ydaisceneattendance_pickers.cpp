// The attendance board's channel and group pickers.
#include "ydaisceneattendance.h"
#include "ydaisceneattendance_shared.h"

#include "aisceneframes.h"
#include "attendanceautoload.h"
#include "aisearchstate.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "deviceapienv.h"
#include "devicerecordenv.h"
#include "dialog_base.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "skin_paths.h"
#include "ydaisceneattendancedata.h"
#include "ydaisceneattendancestore.h"
#include "ydaiscenescreen.h"
#include "ydalarmoutwidget.h"
#include "ydattentdancescenetable.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddiskworkthread.h"
#include "ydlineedit.h"
#include "ydlocaldiskmng.h"
#include "ydselectdevicelabel.h"
#include "ydtreemodel.h"
#include "ydvideoscreenlayout.h"
#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpacerItem>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace attendanceboard;

// ---- pickers ----

QString ydAISceneAttendance::channelDisplayName(const ydChannelData *channel) const
{
    if (!m_device || !channel)
        return QString();
    QString name = m_device->channelName(uint(channel->channelIndex()));
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    name.replace(QLatin1String("CH"), languageText(TextChannelPrefix));
    return name;
}

int ydAISceneAttendance::runPicker(ydAlarmOutWidget *content, QPushButton *anchor, int titleText,
                                   QStringList *checked)
{
    if (m_pickerRunner) {
        const int r = m_pickerRunner(content);
        *checked = content->getCheckedNames();
        delete content;
        return r;
    }
    // The frame owns the content from here on.
    // The pickers are plain choices: the information title bar, not the
    // urgent-alarm one.
    Dialog_Base frame(content, languageText(titleText), this);
    frame.setStyleSheet(QLatin1String(kPickerFrame));
    const QPoint top = anchor->mapToGlobal(QPoint(0, 0));
    const int left = top.x() + anchor->width() + 6;
    frame.move(left, top.y());
    connect(content, &ydAlarmOutWidget::changePos, &frame, [&frame, anchor, left] {
        const QPoint t = anchor->mapToGlobal(QPoint(0, 0));
        frame.move(left, t.y() + anchor->height() - frame.height());
    });
    const int result = frame.exec();
    *checked = content->getCheckedNames();
    return result;
}

void ydAISceneAttendance::openChannelPicker()
{
    if (!m_device) {
        notify(TextNoDeviceSelected);
        return;
    }
    QStringList names;
    if (ydTreeModel *tree = ydTreeModel::instance())
        for (ydChannelData *ch : tree->channelsOfDeviceAll(quint64(m_device->m_id)))
            names << channelDisplayName(ch);
    QStringList checked;
    for (ydChannelData *ch : selectedChannels())
        checked << channelDisplayName(ch);
    QStringList picked;
    const QPointer<DeviceIteminfo> device = m_device;
    const int result =
        runPicker(new ydAlarmOutWidget(names, checked, true, nullptr), m_form->m_pBtnSelectChn, TextChannelPicker,
                  &picked);
    // The device may have gone, or another been chosen, while it ran.
    if (result == 0 && device && device == m_device)
        applyChannelPick(picked);
}

void ydAISceneAttendance::applyChannelPick(const QStringList &checkedNames)
{
    if (!m_device)
        return;
    m_selectedChannels.clear();
    if (ydTreeModel *tree = ydTreeModel::instance())
        for (ydChannelData *ch : tree->channelsOfDeviceAll(quint64(m_device->m_id)))
            if (checkedNames.contains(channelDisplayName(ch)))
                m_selectedChannels << QPointer<ydChannelData>(ch);
    saveScene();
    m_form->m_pWidPreview->setChannelList(selectedChannels());
    if (YdVideoScreenLayoutManager *layouts = YdVideoScreenLayoutManager::instance())
        m_form->m_pWidPreview->setScreenLayout(layouts->layoutAt(m_fourCells ? 1 : 0));
}

QStringList ydAISceneAttendance::offeredGroupNames() const
{
    QStringList names;
    if (!m_device)
        return names;
    for (auto it = m_device->m_faceGroups.constBegin(); it != m_device->m_faceGroups.constEnd(); ++it) {
        const QString name = it.value().value(QStringLiteral("Name")).toString();
        if (it.key() != kStrangerGroupId && name != QLatin1String(kStranger))
            names << name;
    }
    return names;
}

void ydAISceneAttendance::openGroupPicker()
{
    if (!m_device) {
        notify(TextNoDeviceSelected);
        return;
    }
    QStringList checked;
    for (int id : qAsConst(m_selectedGroups))
        checked << m_device->m_faceGroups.value(id).value(QStringLiteral("Name")).toString();
    QStringList picked;
    const QPointer<DeviceIteminfo> device = m_device;
    const int result = runPicker(new ydAlarmOutWidget(offeredGroupNames(), checked, true, nullptr),
                                 m_form->m_pBtnSelectGro, TextGroupPicker, &picked);
    if (result == 0 && device && device == m_device)
        applyGroupPick(picked);
}

void ydAISceneAttendance::applyGroupPick(const QStringList &checkedNames)
{
    if (!m_device)
        return;
    m_selectedGroups.clear();
    for (auto it = m_device->m_faceGroups.constBegin(); it != m_device->m_faceGroups.constEnd(); ++it) {
        const QString name = it.value().value(QStringLiteral("Name")).toString();
        if (it.key() != kStrangerGroupId && name != QLatin1String(kStranger) && checkedNames.contains(name))
            m_selectedGroups << int(it.key());
    }
    saveScene();
    onRefreshClicked();
}
