#include "yd_discovery_datagram.h"

#include "x25519.h"

#include <QDebug>
#include <QUuid>

#include <google/protobuf/stubs/logging.h>

namespace yd_discovery {

namespace {
// Malformed datagrams from the LAN are dropped quietly; the protobuf library's
// own complaints go to the debug output, not to stderr.
void protobufToDebug(google::protobuf::LogLevel, const char *, int, const std::string &message)
{
    qDebug() << "protobuf:" << QString::fromStdString(message);
}
const bool kProtobufLogRouted = [] {
    google::protobuf::SetLogHandler(protobufToDebug);
    return true;
}();
} // namespace

QByteArray frame(const multicast::Multicast &msg)
{
    const size_t size = msg.ByteSizeLong();
    QByteArray out(int(size) + 2, Qt::Uninitialized);
    out[0] = char(kPrefix0);
    out[1] = char(kPrefix1);
    if (!msg.SerializeToArray(out.data() + 2, int(size)))
        return {};
    return out;
}

bool parseDatagram(const QByteArray &datagram, multicast::Multicast *out)
{
    out->Clear();
    if (datagram.size() <= 2)
        return true;
    return out->ParseFromArray(datagram.constData() + 2, datagram.size() - 2);
}

QByteArray newMessageId()
{
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toLower();
}

QByteArray buildSearchRequest(const QByteArray &publicKey, const QString &manufacturer)
{
    multicast::Multicast msg;
    const QByteArray id = newMessageId();
    msg.add_msg_id(id.constData(), size_t(id.size()));
    msg.set_public_key(publicKey.constData(), size_t(publicKey.size()));
    auto *search = msg.mutable_search_device_request();
    search->set_filter_manufacture(!manufacturer.isEmpty());
    search->set_delay(kSearchDelay);
    if (!manufacturer.isEmpty())
        search->add_manufactures(manufacturer.toStdString());
    // Switches first, then cameras, then recorders.
    search->add_categories(multicast::CATEGORY_SWITCH);
    search->add_categories(multicast::CATEGORY_IPC);
    search->add_categories(multicast::CATEGORY_RECORDER);
    return frame(msg);
}

QByteArray buildSealedRequest(const QByteArray &publicKey, const QByteArray &multiId, const QByteArray &sealed)
{
    multicast::Multicast msg;
    const QByteArray id = newMessageId();
    msg.add_msg_id(id.constData(), size_t(id.size()));
    msg.set_public_key(publicKey.constData(), size_t(publicKey.size()));
    auto *req = msg.mutable_request();
    req->set_number_1(0);
    auto *pack = req->add_pack_requests();
    pack->set_multi_id(multiId.constData(), size_t(multiId.size()));
    pack->set_enc_data(sealed.constData(), size_t(sealed.size()));
    return frame(msg);
}

QStringList characterRuleTexts(const multicast::DeviceInfoLimit::StringRule &rule)
{
    static const char *const names[] = {"ALPHA", "alpha", "ALLAlpha", "digit", "special"};
    QStringList out;
    for (int v : rule.character_combinations()) {
        if (v >= 0 && v < int(std::size(names)))
            out << QString::fromLatin1(names[v]);
    }
    return out;
}

OpenedReply openReply(X25519Context *ctx, const QByteArray &datagram)
{
    OpenedReply result;
    multicast::Multicast msg;
    if (!parseDatagram(datagram, &msg))
        return result;
    const bool isReply = msg.body_case() == multicast::Multicast::kReply;
    qDebug() << "****:" << isReply;
    if (!isReply) {
        result.status = OpenedReply::NotAReply;
        return result;
    }
    result.devicePublicKey = QByteArray::fromStdString(msg.public_key());
    std::string plain;
    if (!decrypt(ctx, msg.public_key(), msg.reply().enc_data(), plain, false)) {
        qDebug() << "decrypt fail";
        result.status = OpenedReply::DecryptFailed;
        return result;
    }
    if (!result.reply.ParseFromString(plain))
        return result;
    result.status = OpenedReply::Opened;
    return result;
}

} // namespace yd_discovery
