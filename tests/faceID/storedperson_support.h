#pragma once

// A person put straight into a simulated recorder's face database through
// its web API, as a test's starting state: the reply reaches the recorder's
// request hub and no page under test.

#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonObject>

namespace facepagetest {

// The person's id on that recorder (it numbers its persons itself).
inline qint64 storePersonOn(DeviceIteminfo *device, const QJsonObject &person)
{
    QJsonObject done;
    auto c = QObject::connect(device->m_faceOperate, &FaceOperateObj::FaceItemInfo_Req,
                              [&](QJsonObject obj, DeviceIteminfo *) { done = obj; });
    device->m_httpObj->postJson("/API/AI/Faces/Add",
                                QJsonObject{{"msgType", "AI_addFaces"},
                                            {"data", QJsonObject{{"MsgId", "FaceItemInfo_seed_ZEZ"},
                                                                 {"FaceInfo", QJsonArray{person}},
                                                                 {"Count", 1}}}},
                                109, 20);
    yd::test::waitUntil([&] { return !done.isEmpty(); });
    QObject::disconnect(c);
    return done.value("data").toObject().value("Id").toArray().first().toVariant().toLongLong();
}

} // namespace facepagetest
