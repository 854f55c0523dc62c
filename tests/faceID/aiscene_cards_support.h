#pragma once
// What the tests of the AI scene boards' cards, lists and selector share:
// the text table, a customer look switched on for one test, snapshot
// pictures as a device would send them, and the screenshot folder.

#include "aiscenelook.h"
#include "language_text.h"
#include "model_settings.h"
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

// The settings record's flag of `look`.
inline bool *lookFlag(AISceneLook look)
{
    Model_Settings *s = Model_Settings::instance();
    switch (look) {
    case AISceneLook::LightOrange: return &s->lightOrangeLook;
    case AISceneLook::WhiteGreen: return &s->whiteGreenLook;
    case AISceneLook::Gold: return &s->goldLook;
    case AISceneLook::Orange: return &s->orangeLook;
    case AISceneLook::Maroon: return &s->maroonLook;
    case AISceneLook::Graphite: return &s->graphiteLook;
    case AISceneLook::Amber: return &s->amberLook;
    case AISceneLook::Red: return &s->redLook;
    case AISceneLook::Violet: return &s->violetLook;
    case AISceneLook::Tangerine: return &s->tangerineLook;
    case AISceneLook::Teal: return &s->tealLook;
    case AISceneLook::Navy: return &s->navyLook;
    case AISceneLook::Slate: return &s->slateLook;
    case AISceneLook::Grey: return &s->greyLook;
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
