/*
 * Builds alarm JSON with pictures that really decode, and supplies a fixture with a device list, a
 * channel tree and a toast service. The three alarm makers fill in the keys of one report kind and
 * let the caller's extra keys win, so a test states only what it is about. Devices from the
 * fixture are plain pointers that live until its TearDown, where they are freed after the list and
 * the tree. A derived fixture must call the base SetUp before it adds devices, and must drop
 * widgets that refer to them before it calls the base TearDown.
 */
#pragma once
// What the live face list tests share: texts, a device list and tree of the
// test's own, alarms as the AI hub feeds them and the toast on screen.

#include "../device_tree_support.h"
#include "deviceiteminfo.h"
#include "facelisthooks.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "test_support.h"
#include "widget_popup.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "ydtreemodel.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QPainter>

#include <memory>

namespace facelisttest {

inline void loadTexts()
{
    // The static initialiser runs once per process, so each suite may call this without loading
    // the table again.
    static const bool loaded = [] {
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        return true;
    }();
    (void)loaded;
}

// A picture as a device sends it: base64 of an encoded image.
inline QString picture(QColor colour, QSize size = QSize(120, 150), const char *format = "JPG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawEllipse(QRect(QPoint(0, 0), size).adjusted(size.width() / 5, size.height() / 8, -size.width() / 5,
                                                      -size.height() / 4));
    // The painter has to let go of the image before it is saved, so that all drawing is finished.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The result is not checked: if the format cannot be written, the caller gets an empty text
    // rather than an error.
    image.save(&buffer, format, 90);
    return QString::fromLatin1(bytes.toBase64());
}

inline QString screenshotPath(const QString &name)
{
    const QString dir = yd::test::binDir() + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Alarms as the hub hands them to the list.
inline QJsonObject faceAlarm(qint64 devId, qint64 group, qint64 id, const QJsonObject &extra = {})
{
    // The device id travels as text while group and id travel as JSON numbers. A double holds
    // whole numbers exactly up to 2^53, so ids beyond 32 bits survive.
    QJsonObject o{{"alarmType", "FaceInfo"}, {"devId", QString::number(devId)}, {"DeviceName", "Gate"},
                  {"Chn", 0}, {"GrpId", double(group)}, {"Id", double(id)}, {"Image2", picture(Qt::darkCyan)}};
    // An extra key replaces a default of the same name, as {"Chn", 6} does. It cannot take a key
    // away; a test that needs one missing calls remove() on the result.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o[it.key()] = it.value();
    return o;
}

inline QJsonObject objectAlarm(qint64 devId, int type, const QJsonObject &extra = {})
{
    QJsonObject o{{"alarmType", "SnapedObjInfo"}, {"devId", QString::number(devId)}, {"DeviceName", "Gate"},
                  {"Chn", 1}, {"Type", type}, {"ObjectImage", picture(Qt::darkYellow)}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o[it.key()] = it.value();
    return o;
}

inline QJsonObject plateAlarm(qint64 devId, qint64 group, const QString &number, const QJsonObject &extra = {})
{
    // The number fills both "Id" and "SnapId". A test that sets "SnapId" afterwards makes the two
    // differ, which shows which of them an action reads.
    QJsonObject o{{"alarmType", "PlateInfo"}, {"devId", QString::number(devId)}, {"DeviceName", "Gate"},
                  {"Chn", 0}, {"Type", 10}, {"GrpId", double(group)}, {"Id", number}, {"SnapId", number},
                  {"PlateImg", picture(Qt::darkBlue, QSize(160, 60))}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o[it.key()] = it.value();
    return o;
}

// A device list and channel tree of the test's own, a toast service and
// hooks reset after each test.
class DeviceListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        loadTexts();
        qRegisterMetaType<DeviceIteminfo *>("DeviceIteminfo*");
    }
    void SetUp() override
    {
        m_tree = std::make_unique<ydTreeModel>();
        m_list = std::make_unique<YdEquipmentModel>();
        m_toasts = std::make_unique<Model_MsgHelper>();
        Model_MsgHelper::setInstance(m_toasts.get());
    }
    void TearDown() override
    {
        FaceListHooks::get() = FaceListHooks();
        // The global pointer is cleared before the service is destroyed, so it never points at a
        // deleted object.
        Model_MsgHelper::setInstance(nullptr);
        m_toasts.reset();
        // The pointers are copied out while the list still exists, and the devices are deleted
        // only after the list and the tree that refer to them are gone.
        const QList<DeviceIteminfo *> devices = m_list->allDevices();
        m_list.reset();
        m_tree.reset();
        qDeleteAll(devices);
    }
    DeviceIteminfo *addDevice(qint64 id, const QString &name)
    {
        auto *d = new DeviceIteminfo(false);
        d->m_id = id;
        d->m_groupId = 1000 + id;
        d->m_name = name;
        d->m_portType = 0;
        d->m_devType = 0; // a recorder: its channels are in the tree's lists
        m_list->addDevice(d, false);
        return d;
    }
    QString toast() const
    {
        return m_toasts && m_toasts->popup() ? m_toasts->popup()->messageText() : QString();
    }

    std::unique_ptr<ydTreeModel> m_tree;
    std::unique_ptr<YdEquipmentModel> m_list;
    std::unique_ptr<Model_MsgHelper> m_toasts;
};

} // namespace facelisttest

#include "ydgroupdata.h"

namespace facelisttest {

inline void addChannels(ydTreeModel &tree, DeviceIteminfo *d, const QList<QPair<int, QString>> &channels)
{
    faceidtest::addDeviceChannels(tree, d, channels);
}

} // namespace facelisttest
