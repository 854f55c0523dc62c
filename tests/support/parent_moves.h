// Which parent each object had at each parent change, as the application
// saw them: a widget built in place has one entry (its construction); one
// moved after it was built has more, and Qt walks its whole tree again to
// re-polish it under the new parent.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class ParentMoves : public QObject {
public:
    ParentMoves() { QCoreApplication::instance()->installEventFilter(this); }
    ~ParentMoves() override { QCoreApplication::instance()->removeEventFilter(this); }
    // The parents `o` was given, in order, since the last clear().
    QList<const QObject *> parentsOf(const QObject *o) const { return m_parents.value(o); }
    void clear() { m_parents.clear(); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::ParentChange)
            m_parents[o] << o->parent();
        return false;
    }

private:
    QHash<const QObject *, QList<const QObject *>> m_parents;
};
