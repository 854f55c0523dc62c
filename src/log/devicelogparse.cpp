/*
 * Turns three kinds of device answer into heap-allocated log rows and holds the type and result
 * tables they share. HTTP entries name their type in words, while SDK and parameter entries carry
 * a number that codeTypeText turns into the same texts. An empty type text is the common signal to
 * drop an entry, so each road tests it before handing a row over. Operation codes are described
 * through deviceLogText, which has texts only after buildDeviceLogTexts has run. The returned or
 * appended rows are raw pointers that nothing here deletes, so the caller takes them over.
 */
#include "devicelogparse.h"

#include "devicelogtexts.h"
#include "language_text.h"
#include "ydjson.h"
#include "ydlogbaseclass.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <memory>

namespace devicelog {

namespace {

// Texts of the main types (HTTP name and SDK code share them).
constexpr int kSystemText = 2552, kOperateText = 2553, kAlarmText = 2551, kAccountText = 2554, kRecordText = 2555,
              kStorageText = 2556, kSdkTypeOtherText = 2557, kAiText = 2558;
// AI sub kinds of HTTP rows and SDK AI rows.
constexpr int kFaceDetectionText = 83, kHumanVehicleText = 915, kPlateText = 1754;
constexpr int kStrangerText = 2186, kHumanText = 916, kVehicleText = 917, kSdkFaceText = 918;
// Detail line labels.
constexpr int kUserLabel = 2540, kResultLabel = 2541, kSourceLabel = 2542, kAddressLabel = 2559;
// SDK AI rows count their years from 2000.
constexpr int kAiYearBase = 2000;
// The two codes whose rows get a channel name; codeTypeText leaves the channel untouched for the
// others.
constexpr int kAlarmCode = 2, kAiCode = 7;

QString text(int n) { return languageText(n); }

// The match is exact, case included. An unknown name gives an empty string, which makes
// parseHttpReply skip the entry.
QString httpTypeText(const QString &name)
{
    static const QHash<QString, int> texts{{"System", kSystemText}, {"Operate", kOperateText},
                                            {"Alarm", kAlarmText},   {"Account", kAccountText},
                                            {"Record", kRecordText}, {"Storage", kStorageText},
                                            {"AI", kAiText}};
    const int n = texts.value(name, -1);
    return n < 0 ? QString() : text(n);
}

// AI entries use their own names, so "AI" itself gives an empty text here although httpTypeText
// knows it.
QString aiTypeText(const QString &name)
{
    if (name == QLatin1String("Face Detection"))
        return text(kFaceDetectionText);
    if (name == QLatin1String("Human & Vehicle"))
        return text(kHumanVehicleText);
    if (name == QLatin1String("License Plate Detection"))
        return text(kPlateText);
    return QString();
}

QString str(const Json::Value &v, const char *key) { return QString::fromStdString(ydjson::string_or(ydjson::at(v, key))); }
// Codes and kinds are read with a fallback of -1, because 0 is a real value for them: main type 0
// has a text and so has kind 0.
int num(const Json::Value &v, const char *key, int fallback = 0) { return ydjson::int_or<int>(ydjson::at(v, key), fallback); }

// The channel text "CH<n+1>" of a ChnID.
QString channelText(const Json::Value &holder) { return QStringLiteral("CH%1").arg(qint64(num(holder, "ChnID")) + 1); }

// Type text and channel of an SDK or parameter row by its main type code;
// `info` holds ChnID and, for AI rows, IntelligentType.
QString codeTypeText(int code, const Json::Value &info, QString *channel)
{
    switch (code) {
    case 0: return text(kSystemText);
    case 1: return text(kOperateText);
    // ChnID counts from 0, so ChnID 3 shows as CH4. The sum is done in 64 bits, which keeps the
    // largest int from overflowing.
    case kAlarmCode: *channel = channelText(info); return text(kAlarmText);
    case 3: return text(kAccountText);
    case 4: return text(kRecordText);
    case 5: return text(kStorageText);
    case 6: return text(kSdkTypeOtherText);
    case kAiCode: {
        *channel = channelText(info);
        // An AI row with a kind other than 0 or 1 ends with an empty text and is dropped, even
        // though its channel has been written by then.
        const int kind = num(info, "IntelligentType", -1);
        return kind == 0 ? text(kSdkFaceText) : kind == 1 ? text(kHumanVehicleText) : QString();
    }
    default: return QString();
    }
}

// The base is added to the year before padding: year 24 with base 2000 prints as 2024, and month 3
// prints as 03.
QString timeText(const Json::Value &t, int yearBase)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", num(t, "year") + yearBase, num(t, "month"),
                             num(t, "day"), num(t, "hour"), num(t, "minute"), num(t, "second"));
}

// Returns null for an entry whose type has no text; otherwise the caller owns the row.
YdLogBaseClass *sdkRecord(const Json::Value &entry, const QString &deviceName)
{
    const int code = num(entry, "MainType", -1);
    const Json::Value &sub = ydjson::at(entry, "SubInfo");
    auto r = std::make_unique<YdLogBaseClass>();
    if (code == kAiCode) {
        const Json::Value &info = ydjson::at(sub, "IntelligentInfo");
        const Json::Value &s = ydjson::at(info, "StartTime");
        const Json::Value &e = ydjson::at(info, "EndTime");
        // The date comes from the start alone; the end adds just its time of day.
        r->happenTime = QString::asprintf("[%04d-%02d-%02d] %02d:%02d:%02d-%02d:%02d:%02d", num(s, "year") + kAiYearBase,
                                          num(s, "month"), num(s, "day"), num(s, "hour"), num(s, "minute"),
                                          num(s, "second"), num(e, "hour"), num(e, "minute"), num(e, "second"));
        // The kind sits in SubInfo, one level above the IntelligentInfo that holds the details.
        // codeTypeText reads the same field from `sub` below, so both must be given this level.
        const int kind = num(sub, "IntelligentType", -1);
        if (kind == 0) {
            // The stranger flag wins over any name sent along. The two-argument arg() fills both
            // places in one pass, so a "%1" inside a face name stays as it is.
            if (num(info, "bStranger") != 0)
                r->description = text(kStrangerText);
            else if (ydjson::present(info, "GroupName"))
                r->description = QStringLiteral("%1 [%2]").arg(str(info, "FaceName"), str(info, "GroupName"));
            else
                r->description = str(info, "FaceName");
        } else if (kind == 1) {
            // Type 1 is a human; every other value counts as a vehicle.
            r->description = text(num(info, "type") == 1 ? kHumanText : kVehicleText);
        }
    } else {
        // The time object is nested in another "time" object, and its year is used as sent. An
        // entry without an operation code asks for index -1, which gives an empty description.
        r->happenTime = timeText(ydjson::at(ydjson::at(entry, "time"), "time"), 0);
        r->description = deviceLogText(num(entry, "Operation", -1));
    }
    r->deviceName = deviceName;
    r->typeText = codeTypeText(code, sub, &r->channelName);
    // The type is known only after the row is filled, so a dropped row is freed here by the
    // unique_ptr, and a kept one is released to the caller.
    return r->typeText.isEmpty() ? nullptr : r.release();
}

} // namespace

const QList<MainType> &mainTypes()
{
    // The position is the index httpMainTypeName takes, and "All" must stay first because it is
    // also the fallback there. Code 6 has a text in codeTypeText but no place in this list.
    static const QList<MainType> types{{"All", 255},   {"System", 0}, {"Operate", 1}, {"Alarm", 2},
                                       {"Account", 3}, {"Record", 4}, {"Storage", 5}, {"AI", 7}};
    return types;
}

QString httpMainTypeName(int index)
{
    const QList<MainType> &t = mainTypes();
    return QString::fromLatin1(t.value(index, t.first()).httpName);
}

QString resultCodeText(const QString &code)
{
    // The keys are matched exactly, so their spelling must stay as it stands. An empty code comes
    // back empty, which lets parseHttpReply leave out the result line.
    static const QHash<QString, int> texts{
        {"operate_success", 2502},      {"no_permission", 2503},         {"lack_of_resource", 2504},
        {"exception_error", 2505},      {"operate_failed", 2506},        {"file_error", 2507},
        {"memory_not_enough", 2508},    {"parameter_error", 2509},       {"para_check_error", 2510},
        {"write_flash_error", 2511},    {"no_hdd", 2512},                {"auth_failed", 2513},
        {"no_support", 2514},           {"unknown_error", 2515},         {"no_udisk", 2516},
        {"no_upgrade_package", 2517},   {"soft_is_new", 2518},           {"software_packet_error", 2519},
        {"language_version_error", 2520}, {"file_name_too_long", 2521},  {"update_failed", 2522},
        {"event_coverd", 2523},         {"backup_search_dir_too_long", 2524}, {"backup_no_support_mjpeg", 2525},
        {"connect_close", 2526},        {"file_invalid", 2527},          {"sapce_shortage", 2528},
        {"data_error", 2529},           {"user_not_exist", 2530},        {"first_login", 2531},
        {"weak_password", 2532},        {"time_abnormal", 2533},         {"passwd_expired", 2534},
        {"version_incompatible", 2535}, {"in_userinterface", 2536},      {"in_upgrading", 2537},
        {"user_locked", 2538},          {"part_success", 2539},
    };
    const int n = texts.value(code, -1);
    return n < 0 ? code : text(n);
}

QList<YdLogBaseClass *> parseHttpReply(const QJsonObject &reply, const QString &deviceName)
{
    QList<YdLogBaseClass *> out;
    // A missing or wrongly typed level turns into an empty object or array, so the loop then
    // simply does not run.
    const QJsonArray log = reply.value(QLatin1String("data")).toObject().value(QLatin1String("log")).toArray();
    for (const QJsonValue &v : log) {
        const QJsonObject e = v.toObject();
        // Going through QVariant also turns numbers into text; QJsonValue::toString alone would
        // give an empty string for them.
        auto s = [&e](const char *key) { return e.value(QLatin1String(key)).toVariant().toString(); };
        const QJsonValue ai = e.value(QLatin1String("ai_main_type"));
        // A non-null ai_main_type decides alone: when its name is unknown the entry is dropped,
        // and main_type is not tried.
        const QString type = !ai.isUndefined() && !ai.isNull() ? aiTypeText(ai.toString()) : httpTypeText(s("main_type"));
        if (type.isEmpty())
            continue;
        auto *r = new YdLogBaseClass;
        // An entry without an end time is a single moment; the others show a span with the date in
        // brackets.
        r->happenTime = s("end_time").isEmpty()
                            ? QStringLiteral("%1 %2").arg(s("start_date"), s("start_time"))
                            : QStringLiteral("[%1] %2-%3").arg(s("start_date"), s("start_time"), s("end_time"));
        r->typeText = type;
        r->deviceName = deviceName;
        r->description = s("sub_type");
        r->channelName = s("channel");
        // The conversion accepts a bool, a number or a text; of texts, an empty one, "0" and
        // "false" count as false.
        r->recordFlag = e.value(QLatin1String("record")).toVariant().toBool();
        QStringList details;
        const QPair<int, QString> lines[] = {{kUserLabel, s("user")},
                                             {kResultLabel, resultCodeText(s("result_code"))},
                                             {kSourceLabel, s("access_source")},
                                             {kAddressLabel, s("ip")}};
        // The lines keep the order of the array, and one without a value is left out together with
        // its label.
        for (const auto &l : lines)
            if (!l.second.isEmpty())
                details << QStringLiteral("%1:%2").arg(text(l.first), l.second);
        if (!details.isEmpty())
            r->detailText = details.join(QLatin1Char('\n'));
        out << r;
    }
    return out;
}

bool parseSdkChunk(const char *data, size_t length, const QString &deviceName, QList<YdLogBaseClass *> *out)
{
    Json::Value root;
    // An unreadable chunk returns false, the same as "more to come", so the result does not tell
    // the caller about the failure.
    if (!data || !ydjson::parse_object(data, length, root))
        return false;
    const Json::Value &d = ydjson::at(root, "data");
    const Json::Value &entries = ydjson::at(d, "logInfo");
    for (Json::ArrayIndex i = 0; i < ydjson::items(entries); ++i)
        if (YdLogBaseClass *r = sdkRecord(ydjson::at(entries, i), deviceName))
            *out << r;
    // The end mark is read apart from the entries, so a chunk with no usable rows can still end
    // the answer.
    return ydjson::present(d, "SendOver") && num(d, "SendOver") == 1;
}

QList<YdLogBaseClass *> parseParamReply(const QByteArray &textBytes, const QString &deviceName, bool *refused)
{
    QList<YdLogBaseClass *> out;
    Json::Value root;
    const bool parsed = ydjson::parse_object(textBytes.constData(), size_t(textBytes.size()), root);
    // Trimming lets "suc" with a line break after it count as a search that found nothing. The
    // flag is written in both cases, so an old value does not survive the call.
    if (refused)
        *refused = !parsed && textBytes.trimmed() != "suc";
    if (!parsed)
        return out;
    const Json::Value &entries = ydjson::at(root, "logArr");
    for (Json::ArrayIndex i = 0; i < ydjson::items(entries); ++i) {
        const Json::Value &e = ydjson::at(entries, i);
        auto r = std::make_unique<YdLogBaseClass>();
        r->happenTime = str(e, "time");
        r->description = deviceLogText(num(e, "Operation", -1));
        r->deviceName = deviceName;
        // ChnID and IntelligentType are looked up in LogInfo here, where SDK entries have them in
        // SubInfo.
        r->typeText = codeTypeText(num(e, "MainType", -1), ydjson::at(e, "LogInfo"), &r->channelName);
        if (!r->typeText.isEmpty())
            out << r.release();
    }
    return out;
}

} // namespace devicelog
