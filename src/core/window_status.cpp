#include "window_status.h"

#include "device_login_mode.h"
#include "hex_digit.h"
#include "model_settings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPoint>
#include <QSettings>
#include <QSize>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace {

// The file's name, as Qt's settings layer places it for this user. Building
// the settings object only reads the file's sections, none of its values.
QString statusFilePath()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, Model_Settings::organizationName(),
                     Model_Settings::statusSettingsPath())
        .fileName();
}

// The accounts' own files: "<window-state file name>-user<id>.ini" beside it.
const QString kUserFileMark = QStringLiteral("-user");

QString userStatusFilePath(qint64 userId)
{
    const QFileInfo state(statusFilePath());
    return state.dir().filePath(state.completeBaseName() + kUserFileMark + QString::number(userId) + ".ini");
}

// The file is read here rather than by Qt's settings layer: that layer turns
// an "@Variant(...)" value into whatever Qt type its bytes name (a picture, a
// cursor, a list claiming billions of entries), building GUI objects or
// ending the program while a file of the user's folder is read. This program
// only writes rectangles, numbers, truth values and texts, in Qt's INI
// spelling, and this reader takes exactly that spelling.
class StatusIni {
public:
    // False when the file holds a value this program never writes: one in
    // Qt's serialised form.
    bool read(const QByteArray &data);
    QVariant value(const QString &key) const
    {
        return m_values.value(m_prefix.isEmpty() ? key : m_prefix.back().item + key);
    }
    // Opens the array `name`; gives its stated size.
    int beginReadArray(const QString &name)
    {
        const QString base = (m_prefix.isEmpty() ? QString() : m_prefix.back().item) + name + '/';
        m_prefix.push_back({base, base});
        return m_values.value(base + QStringLiteral("size")).toInt();
    }
    void setArrayIndex(int i) { m_prefix.back().item = m_prefix.back().base + QString::number(i + 1) + '/'; }
    void endArray() { m_prefix.pop_back(); }

private:
    struct Level {
        QString base;
        QString item;
    };
    // Value text (between '=' and the end of its line) as Qt writes it:
    // quotes, backslash escapes, and commas between the entries of a list.
    static bool unescapedValue(const QByteArray &data, int from, int to, QString &text, QStringList &list);
    static QString unescapedKey(const QByteArray &data, int from, int to);
    // False for a serialised value.
    static bool typedValue(const QString &text, QVariant &value);
    static int lineEnd(const QByteArray &data, int from, int &equals);

    QMap<QString, QVariant> m_values;
    QVector<Level> m_prefix;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Where the line starting at `from` ends: at a line break outside quotes (a
// backslash carries the line on), or at a ';' that starts a comment. `equals`
// gets the first '=' outside quotes, or -1.
int StatusIni::lineEnd(const QByteArray &data, int from, int &equals)
{
    equals = -1;
    bool quoted = false;
    int i = from;
    while (i < data.size()) {
        const char c = data.at(i);
        if (c == '\\') {
            // The escaped byte; an escaped line break (of either order) goes on.
            ++i;
            if (i < data.size()) {
                const char a = data.at(i++);
                if (i < data.size() && ((a == '\n' && data.at(i) == '\r') || (a == '\r' && data.at(i) == '\n')))
                    ++i;
            }
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        else if (c == '=' && !quoted && equals < 0)
            equals = i;
        else if ((c == '\n' || c == '\r' || c == ';') && !quoted)
            return i;
        ++i;
    }
    return int(data.size());
}

QString StatusIni::unescapedKey(const QByteArray &data, int from, int to)
{
    QString key;
    int i = from;
    while (i < to) {
        const char c = data.at(i);
        if (c == '\\') {
            key += '/';
            ++i;
            continue;
        }
        if (c == '%' && i + 1 < to) {
            const bool wide = data.at(i + 1) == 'U';
            const int first = i + 1 + (wide ? 1 : 0);
            const int digits = wide ? 4 : 2;
            if (first + digits <= to) {
                bool ok = false;
                const int code = data.mid(first, digits).toInt(&ok, 16);
                if (ok) {
                    key += QChar(code);
                    i = first + digits;
                    continue;
                }
            }
        }
        key += QLatin1Char(c);
        ++i;
    }
    // Empty parts (doubled or edge slashes) do not count, as in Qt's keys.
    return key.split('/', Qt::SkipEmptyParts).join('/');
}

bool StatusIni::unescapedValue(const QByteArray &data, int from, int to, QString &text, QStringList &list)
{
    bool isList = false;
    bool quoted = false;      // inside quotes now
    bool wasQuoted = false;   // the current entry had quotes: its spaces count
    int keep = 0;             // trailing spaces before this length are the entry's own
    auto chop = [&] {
        if (wasQuoted)
            return;
        int n = text.size();
        while (n > keep && (text.at(n - 1) == ' ' || text.at(n - 1) == '\t'))
            --n;
        text.truncate(n);
    };
    auto skipSpaces = [&](int &i) {
        while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
            ++i;
        keep = text.size();
    };
    static const char escapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                      {'v', '\v'}, {'"', '"'},   {'?', '?'},   {'\'', '\''}, {'\\', '\\'}};
    int i = from;
    skipSpaces(i);
    while (i < to) {
        const char c = data.at(i);
        if (c == '\\') {
            ++i;
            if (i >= to)
                break;
            const char e = data.at(i++);
            bool done = false;
            for (const auto &pair : escapes) {
                if (pair[0] == e) {
                    text += QLatin1Char(pair[1]);
                    done = true;
                    break;
                }
            }
            if (!done && (e == 'x' || (e >= '0' && e <= '7'))) {
                // A code of as many digits as follow, cut to 16 bits; "\x"
                // without a digit stands for nothing.
                const bool hex = e == 'x';
                if (hex && (i >= to || yd::hexDigit(data.at(i)) < 0)) {
                    keep = text.size();
                    continue;
                }
                uint code = hex ? 0u : uint(e - '0');
                while (i < to) {
                    const char next = data.at(i);
                    const int d = hex ? yd::hexDigit(next) : (next >= '0' && next <= '7' ? next - '0' : -1);
                    if (d < 0)
                        break;
                    code = (code << (hex ? 4 : 3)) + uint(d);
                    ++i;
                }
                text += QChar(ushort(code));
            } else if (!done && (e == '\n' || e == '\r')) {
                // A line carried on: the break is no part of the text.
                if (i < to && (data.at(i) == '\n' || data.at(i) == '\r') && data.at(i) != e)
                    ++i;
            }
            keep = text.size();
            continue;
        }
        if (c == '"') {
            ++i;
            wasQuoted = true;
            quoted = !quoted;
            if (!quoted)
                skipSpaces(i);
            continue;
        }
        if (c == ',' && !quoted) {
            chop();
            isList = true;
            list.append(text);
            text.clear();
            wasQuoted = false;
            ++i;
            skipSpaces(i);
            continue;
        }
        // Bytes outside escapes are Latin-1: Qt writes every other
        // character as an escape.
        text += QLatin1Char(c);
        ++i;
    }
    chop();
    if (isList)
        list.append(text);
    return isList;
}

bool StatusIni::typedValue(const QString &text, QVariant &value)
{
    value = text;
    if (!text.startsWith('@'))
        return true;
    if (text.endsWith(')')) {
        if (text.startsWith(QLatin1String("@Variant(")) || text.startsWith(QLatin1String("@DateTime(")))
            return false;
        if (text.startsWith(QLatin1String("@ByteArray("))) {
            value = text.mid(11, text.size() - 12).toLatin1();
            return true;
        }
        if (text == QLatin1String("@Invalid()")) {
            value = QVariant();
            return true;
        }
        const int open = text.indexOf('(');
        const QString kind = text.left(open);
        const QStringList args = text.mid(open + 1, text.size() - open - 2).split(' ');
        if (kind == QLatin1String("@Rect") && args.size() == 4) {
            value = QRect(args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt());
            return true;
        }
        if (kind == QLatin1String("@Size") && args.size() == 2) {
            value = QSize(args[0].toInt(), args[1].toInt());
            return true;
        }
        if (kind == QLatin1String("@Point") && args.size() == 2) {
            value = QPoint(args[0].toInt(), args[1].toInt());
            return true;
        }
    }
    // A text of the program's own that starts with '@' is written "@@...".
    if (text.startsWith(QLatin1String("@@")))
        value = text.mid(1);
    return true;
}

bool StatusIni::read(const QByteArray &data)
{
    QString section;
    int i = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (i < data.size()) {
        while (i < data.size() && isBlank(data.at(i)))
            ++i;
        if (i >= data.size())
            break;
        if (data.at(i) == ';') {   // a comment, to the end of its line
            while (i < data.size() && data.at(i) != '\n' && data.at(i) != '\r')
                ++i;
            continue;
        }
        int equals = -1;
        const int end = lineEnd(data, i, equals);
        if (data.at(i) == '[') {
            int close = data.indexOf(']', i);
            if (close < 0 || close >= end)
                close = end;
            const QByteArray name = data.mid(i + 1, close - i - 1).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QStringLiteral("general/");
            else
                section = unescapedKey(name, 0, int(name.size())) + '/';
        } else if (equals >= 0) {
            int keyEnd = equals;
            while (keyEnd > i && (data.at(keyEnd - 1) == ' ' || data.at(keyEnd - 1) == '\t'))
                --keyEnd;
            const QString key = unescapedKey(data, i, keyEnd);
            QString text;
            QStringList list;
            QVariant value;
            if (unescapedValue(data, equals + 1, end, text, list)) {
                QVariantList values;
                bool allText = true;
                for (const QString &entry : list) {
                    if (!typedValue(entry, value))
                        return false;
                    allText = allText && value.type() == QVariant::String;
                    values.append(value);
                }
                value = allText ? QVariant(list) : QVariant(values);
            } else if (!typedValue(text, value)) {
                return false;
            }
            m_values.insert((section + key).split('/', Qt::SkipEmptyParts).join('/'), value);
        }
        i = end;
    }
    return true;
}

// Opens the array `name` for reading and gives the number of its entries to
// read, never more than an arrangement can hold.
int readArray(StatusIni &s, const QString &name)
{
    return qBound(0, s.beginReadArray(name), kMaxWindowStatusEntries);
}

void writeList(QSettings &s, const WindowStatusList &windows)
{
    s.beginWriteArray("window_status", int(windows.size()));
    for (size_t w = 0; w < windows.size(); ++w) {
        const WindowStatus &win = *windows[w];
        s.setArrayIndex(int(w));
        s.setValue("windowGeometry", win.windowGeometry);
        s.setValue("isFullScreen", win.isFullScreen);
        s.setValue("isCurWindow", win.isCurWindow);
        s.setValue("isMainWindow", win.isMainWindow);
        s.setValue("maxTabIndex", win.maxTabIndex);
        s.beginWriteArray("view_status", int(win.views.size()));
        for (size_t v = 0; v < win.views.size(); ++v) {
            const ViewStatus &view = *win.views[v];
            s.setArrayIndex(int(v));
            s.setValue("viewType", view.viewType);
            s.setValue("isCurView", view.isCurView);
            s.setValue("order", view.order);
            s.setValue("mainViewName", view.mainViewName);
            s.beginWriteArray("mainview_status", int(view.mainViews.size()));
            for (size_t m = 0; m < view.mainViews.size(); ++m) {
                const MainViewStatus &wall = *view.mainViews[m];
                s.setArrayIndex(int(m));
                s.setValue("isFullScreen", wall.isFullScreen);
                s.setValue("screenIndex", wall.screenIndex);
                s.setValue("screenBeginIndex", wall.screenBeginIndex);
                s.setValue("isScreenEnlarge", wall.isScreenEnlarge);
                s.setValue("autoSwitchInterval", wall.autoSwitchInterval);
                s.setValue("autoSwitchIndependent", wall.autoSwitchIndependent);
                s.setValue("autoSwitchIsOn", wall.autoSwitchIsOn);
                s.beginWriteArray("stream_status", int(wall.streams.size()));
                for (size_t c = 0; c < wall.streams.size(); ++c) {
                    const StreamStatus &cell = *wall.streams[c];
                    s.setArrayIndex(int(c));
                    s.setValue("groupChannelID", qlonglong(cell.groupChannelID));
                    s.setValue("videoIndex", cell.videoIndex);
                    s.setValue("isCurSelected", cell.isCurSelected);
                    s.setValue("isSoundOn", cell.isSoundOn);
                }
                s.endArray();
            }
            s.endArray();
            s.beginWriteArray("Emap_status", view.emapIds.size());
            for (int e = 0; e < view.emapIds.size(); ++e) {
                s.setArrayIndex(e);
                s.setValue("emapIDIndex", view.emapIds.at(e));
            }
            s.endArray();
        }
        s.endArray();
    }
    s.endArray();
}

WindowStatusList readList(StatusIni &s)
{
    WindowStatusList windows;
    const int windowCount = readArray(s, QStringLiteral("window_status"));
    for (int w = 0; w < windowCount; ++w) {
        s.setArrayIndex(w);
        auto win = std::make_unique<WindowStatus>();
        win->windowGeometry = s.value("windowGeometry").toRect();
        win->isFullScreen = s.value("isFullScreen").toBool();
        win->isCurWindow = s.value("isCurWindow").toBool();
        win->isMainWindow = s.value("isMainWindow").toBool();
        win->maxTabIndex = s.value("maxTabIndex").toInt();
        const int viewCount = readArray(s, QStringLiteral("view_status"));
        for (int v = 0; v < viewCount; ++v) {
            s.setArrayIndex(v);
            auto view = std::make_unique<ViewStatus>();
            view->viewType = s.value("viewType").toInt();
            view->isCurView = s.value("isCurView").toBool();
            view->order = s.value("order").toInt();
            view->mainViewName = s.value("mainViewName").toString();
            const int wallCount = readArray(s, QStringLiteral("mainview_status"));
            for (int m = 0; m < wallCount; ++m) {
                s.setArrayIndex(m);
                auto wall = std::make_unique<MainViewStatus>();
                wall->isFullScreen = s.value("isFullScreen").toBool();
                wall->screenIndex = s.value("screenIndex").toInt();
                wall->screenBeginIndex = s.value("screenBeginIndex").toInt();
                wall->isScreenEnlarge = s.value("isScreenEnlarge").toInt();
                wall->autoSwitchInterval = s.value("autoSwitchInterval").toInt();
                wall->autoSwitchIndependent = s.value("autoSwitchIndependent").toInt();
                wall->autoSwitchIsOn = s.value("autoSwitchIsOn").toInt();
                const int cellCount = readArray(s, QStringLiteral("stream_status"));
                for (int c = 0; c < cellCount; ++c) {
                    s.setArrayIndex(c);
                    auto cell = std::make_unique<StreamStatus>();
                    cell->groupChannelID = s.value("groupChannelID").toLongLong();
                    cell->videoIndex = s.value("videoIndex").toInt();
                    cell->isCurSelected = s.value("isCurSelected").toInt();
                    cell->isSoundOn = s.value("isSoundOn").toInt();
                    wall->streams.push_back(std::move(cell));
                }
                s.endArray();
                view->mainViews.push_back(std::move(wall));
            }
            s.endArray();
            const int emapCount = readArray(s, QStringLiteral("Emap_status"));
            for (int e = 0; e < emapCount; ++e) {
                s.setArrayIndex(e);
                view->emapIds.append(s.value("emapIDIndex").toInt());
            }
            s.endArray();
            win->views.push_back(std::move(view));
        }
        s.endArray();
        windows.push_back(std::move(win));
    }
    s.endArray();
    return windows;
}

// A file this program did not write as it stands (one holding a serialised
// value) restores nothing: what else of it was edited is not known.
WindowStatusList readStatusFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    StatusIni ini;
    if (!ini.read(file.readAll())) {
        qWarning() << "window status file holds a serialised value, which this program never writes; "
                      "nothing of it is restored:"
                   << path;
        return {};
    }
    return readList(ini);
}

} // namespace

WindowStatusList loadWindowStatus()
{
    return readStatusFile(statusFilePath());
}

WindowStatusList readWindowStatusFile(const QString &path)
{
    return readStatusFile(path);
}

namespace {

void writeStatusFile(const QString &path, const WindowStatusList &windows)
{
    // Nothing of an earlier, longer arrangement may remain. The old file goes
    // before Qt's settings layer opens it: clearing it there would first turn
    // each of its values back into objects, serialised ones too.
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings file(path, QSettings::IniFormat);
    writeList(file, windows);
    file.sync();
}

} // namespace

WindowStatusList loadUserWindowStatus(qint64 userId)
{
    return readStatusFile(userStatusFilePath(userId));
}

void saveUserWindowStatus(qint64 userId, const WindowStatusList &windows)
{
    writeStatusFile(userStatusFilePath(userId), windows);
}

void forgetUserWindowStatus(qint64 userId)
{
    QFile::remove(userStatusFilePath(userId));
}

bool userWindowStatusKept(qint64 userId)
{
    if (userId >= 0)
        return QFileInfo::exists(userStatusFilePath(userId));
    const QFileInfo state(statusFilePath());
    return !state.dir()
                .entryList({state.completeBaseName() + kUserFileMark + QStringLiteral("*.ini")}, QDir::Files)
                .isEmpty();
}

void saveWindowStatus(WindowStatusList &windows)
{
    if (DeviceLoginMode == 1) {
        // Keep the arrangement of the last normal run; only the main window's
        // own placement follows this device-login run.
        WindowStatusList stored = loadWindowStatus();
        for (const auto &given : windows) {
            if (!given->isMainWindow)
                continue;
            for (auto &kept : stored) {
                if (!kept->isMainWindow)
                    continue;
                kept->windowGeometry = given->windowGeometry;
                kept->isFullScreen = given->isFullScreen;
                kept->isCurWindow = given->isCurWindow;
                kept->isMainWindow = given->isMainWindow;
                kept->maxTabIndex = given->maxTabIndex;
            }
        }
        windows = std::move(stored);
    }
    writeStatusFile(statusFilePath(), windows);
}
