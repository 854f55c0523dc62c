#include "mapchannel.h"

#include "language_text.h"
#include "model_msghelper.h"
#include "model_settings.h"

#include <QLocale>
#include <QSettings>
#include <QVariantMap>

namespace {
// A text setting of the map group ("emap/<name>").
QString textSetting(const char *name, const QString &fallback = QString())
{
    QSettings *s = Model_Settings::qsettings();
    const QString key = QStringLiteral("emap") + QLatin1Char('/') + QLatin1String(name);
    return s ? s->value(key, fallback).toString() : fallback;
}
} // namespace

MapChannel::MapChannel(QObject *parent) : QObject(parent) {}

QString MapChannel::firstProviderHost()
{
    return textSetting("FirstProviderHost", QStringLiteral("maps.googleapis.com"));
}

QString MapChannel::secondProviderHost()
{
    return textSetting("SecondProviderHost", QStringLiteral("api.map.baidu.com"));
}

QString MapChannel::mapKey(int type)
{
    if (type == 1)
        return textSetting("SecondProviderKey");
    if (Model_Settings::instance()->alternativeMapKey)
        return textSetting("FirstProviderAltKey");
    return textSetting("FirstProviderKey");
}

int MapChannel::alertTextId(const QString &msg)
{
    if (msg == QLatin1String("Invalid Request"))
        return 2403;
    if (msg == QLatin1String("Request Denied"))
        return 2404;
    if (msg == QLatin1String("Request TimeOut"))
        return 2405;
    if (msg == QLatin1String("Request come to nothing"))
        return 2406;
    return 291;
}

QString MapChannel::centerAndScaleScript(double x, double y, double zoom)
{
    // Every digit of the stored view: six significant ones put a centre at
    // 116.40437 on 116.404, tens of metres off at the zooms cameras are
    // placed at. QString::number writes in the C locale.
    auto number = [](double v) { return QString::number(qIsFinite(v) ? v : 0.0, 'g', QLocale::FloatingPointShortest); };
    return QStringLiteral("SetCenterAndScale({x:%1, y:%2, scale:%3})").arg(number(x), number(y), number(zoom));
}

QString MapChannel::jsString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        // Line and paragraph separators end a script line; </script> has no
        // meaning inside runJavaScript but a stray '<' costs nothing to hide.
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

void MapChannel::ProcessEmapObjectPress(int ID) { emit ProcessEmapObjectPressRecv(ID); }
void MapChannel::ProcessEmapObjectDBPress(int ID) { emit ProcessEmapObjectDBPressRecv(ID); }
void MapChannel::removeMarker(QString name, int ID) { emit removeMarkerRecv(name, ID); }
void MapChannel::modifyMarker(int ID) { emit modifyMarkerRecv(ID); }

void MapChannel::onMarkerDragEnd(QVariant v)
{
    const QVariantMap m = v.toMap();
    bool okX = false, okY = false, okId = false;
    const double x = m.value(QStringLiteral("x")).toDouble(&okX);
    const double y = m.value(QStringLiteral("y")).toDouble(&okY);
    const quint64 id = m.value(QStringLiteral("id")).toULongLong(&okId);
    // The page is outside input: a place that is no place is not passed on.
    if (!okX || !okY || !okId || !qIsFinite(x) || !qIsFinite(y) || x < -180.0 || x > 180.0 || y < -90.0 || y > 90.0)
        return;
    emit onMarkerDragEndRecv(x, y, id);
}

void MapChannel::InitLoadEmap() { emit LoadEmapRecv(); }
void MapChannel::ChangeEmapCenterAndScale(QVariant v) { emit ChangeEmapCenterAndScaleRecv(v); }
void MapChannel::getSearchLocation() { emit getSearchLocationRecv(); }
void MapChannel::LoadMapJS(int type) { emit sendMapKey(mapKey(type)); }

void MapChannel::alert(QString msg)
{
    if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(languageText(alertTextId(msg)), false, 0, false, 3000);
}
