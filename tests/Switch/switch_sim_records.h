#pragma once
// The device record of a switch the simulated switch face lists: reached
// over HTTPS on the switch's own listener, its HTTP client replying into
// the record as a logged-in switch's does.

#include "devicecertpins.h"
#include "deviceiteminfo.h"
#include "httpobj.h"

#include <QJsonObject>
#include <QNetworkAccessManager>

namespace switchtest {

// Each test's face has a certificate of its own: a port an earlier test of
// the same process listened on must not carry that test's pin, or the
// client takes the new certificate for a changed one and refuses it.
inline void forgetEarlierCertificate(int port)
{
    DeviceCertPins::shared().forget(QStringLiteral("127.0.0.1"), port);
}

// `s` is one element of the face's "switches" answer.
inline DeviceIteminfo *switchRecord(const QJsonObject &s, int id, QNetworkAccessManager *nam)
{
    auto *d = new DeviceIteminfo(true);
    d->m_id = id;
    d->m_name = s.value("name").toString();
    d->m_mac = s.value("mac").toString();
    d->m_address = "127.0.0.1";
    d->m_webPort = s.value("port").toInt();
    d->m_portType = 1;
    d->m_devType = 7;
    d->m_connStatus = 1;
    d->m_devTypeCode = qint64(s.value("type").toDouble());
    // The electric ports and the uplinks.
    const int ports = s.value("ports").toInt();
    d->m_channelNum = uint(ports + (ports == 16 ? 2 : 1));
    forgetEarlierCertificate(d->m_webPort);
    d->m_httpObj = new httpObj(d, d, nam);
    QObject::connect(d->m_httpObj, &httpObj::HttpResp, d, &DeviceIteminfo::recHttpResp);
    QObject::connect(d->m_httpObj, &httpObj::httpRespWithParam, d, &DeviceIteminfo::recHttpRespWithParam);
    return d;
}

} // namespace switchtest
