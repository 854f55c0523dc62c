#pragma once
// What the tests of the AI scene boards' cards, lists and selector share:
// the text table, a customer look switched on for one test, snapshot
// pictures as a device would send them, and the screenshot folder.

#include "aiscenelook.h"
#include "language_text.h"
#include "model_settings.h"
#include "ydscenelook.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace aiscenetest {

inline void loadTexts()
{
    static const bool loaded = [] {
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        return true;
    }();
    (void)loaded;
}

// The boards' flag of `look`.
inline bool *lookFlag(AISceneLook look)
{
    ydSceneLookFlags &f = sceneLookFlags();
    switch (look) {
    case AISceneLook::LightOrange: return &f.lightOrange;
    case AISceneLook::WhiteGreen: return &f.whiteGreen;
    case AISceneLook::Gold: return &f.gold;
    case AISceneLook::Orange: return &f.orange;
    case AISceneLook::Maroon: return &f.maroon;
    case AISceneLook::Graphite: return &f.graphite;
    case AISceneLook::Amber: return &f.amber;
    case AISceneLook::Red: return &f.red;
    case AISceneLook::Violet: return &f.violet;
    case AISceneLook::Tangerine: return &f.tangerine;
    case AISceneLook::Teal: return &f.teal;
    case AISceneLook::Navy: return &f.navy;
    case AISceneLook::Slate: return &f.slate;
    case AISceneLook::Grey: return &f.grey;
    case AISceneLook::Standard: break;
    }
    return nullptr;
}

// Sets one customer look for the life of the object (none for Standard).
class LookScope {
public:
    explicit LookScope(AISceneLook look) : m_flag(lookFlag(look))
    {
        if (m_flag)
            *m_flag = true;
    }
    ~LookScope()
    {
        if (m_flag)
            *m_flag = false;
    }
    LookScope(const LookScope &) = delete;
    LookScope &operator=(const LookScope &) = delete;

private:
    bool *m_flag;
};

// A snapshot of `size` in four quarters of distinct colours, encoded as
// `format` ("JPG", "PNG", "BMP").
inline QByteArray snapshot(QColor colour, QSize size = QSize(160, 200), const char *format = "JPG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, size.width() / 4, size.height() / 4), colour.darker(200));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

// The colour of `image` at `point`, near enough for JPEG.
inline bool near(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

inline QString screenshotPath(const QString &name)
{
    const QString dir = yd::test::binDir() + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

inline QImage grabbed(QWidget &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace aiscenetest
