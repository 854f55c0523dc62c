#pragma once
// A module the program opens beside itself the first time something of it is
// asked for (the web windows, the online maps): a start that uses none of it
// does not load the libraries it needs. Each module exports one function,
// looked up by name, that returns the object behind the program's interface
// to it. Tests that link the module's code install that object as built in.

#include <QDebug>
#include <QFunctionPointer>
#include <QString>

namespace yd::modules {

// Opens the module file at `path`, every symbol bound at once, and returns
// its exported function `entry`; null with why in `problem` when the file is
// not there, does not load or lacks the function. A module opened stays
// loaded for the rest of the process (its classes live in it).
QFunctionPointer openEntry(const QString &path, const char *entry, QString *problem);

// The file `file` beside the program (the working folder without an
// application object).
QString besideProgram(const QString &file);

// One module's state: where it lies, what it gave, why it last failed. The
// interface `T` comes from the entry `T *entry()`.
template <class T>
class Slot {
public:
    // `what` names the module's content in the log ("the web windows").
    Slot(const char *file, const char *entry, const char *what) : m_file(file), m_entry(entry), m_what(what) {}

    // The built-in object, the one the module gave, or the module opened now
    // (then `fresh` is set); null when it cannot be opened, with why in
    // `problem`. Each call after a failure tries again, so that a module put
    // in place meanwhile is found; the log hears of a failure once until its
    // reason changes.
    T *get(QString *problem = nullptr, bool *fresh = nullptr)
    {
        T *p = current();
        if (fresh)
            *fresh = false;
        if (!p) {
            QString why;
            const QString file = path();
            if (QFunctionPointer f = openEntry(file, m_entry, &why)) {
                p = reinterpret_cast<T *(*)()>(f)();
                if (!p)
                    why = QStringLiteral("%1 has no %2").arg(file, QLatin1String(m_entry));
            }
            if (p) {
                m_opened = p;
                if (fresh)
                    *fresh = true;
            } else if (why != m_problem) {
                qWarning().noquote() << "the" << m_what << "cannot be opened:" << why;
            }
            m_problem = why;
        }
        if (problem)
            *problem = p ? QString() : m_problem;
        return p;
    }
    // What is in use without trying to open anything.
    T *current() const { return m_builtIn ? m_builtIn : m_opened; }

    QString path() const { return m_path.isEmpty() ? besideProgram(QLatin1String(m_file)) : m_path; }
    void setPath(const QString &path) { m_path = path; }
    void setBuiltIn(T *object) { m_builtIn = object; }

private:
    const char *m_file;
    const char *m_entry;
    const char *m_what;
    QString m_path;
    T *m_builtIn = nullptr;
    T *m_opened = nullptr;
    QString m_problem;
};

} // namespace yd::modules
