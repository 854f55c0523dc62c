#pragma once
// The receiver a device record hands to each device object it creates. The
// device object may still report after the record logged it out (until the
// device worker thread has destroyed it), and even after the record itself
// was deleted; the relay outlives both: it forwards reports to its record
// only while that login is current, and it is deleted (on the GUI thread)
// after the device object is gone.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

class DeviceEventRelay : public QObject {
public:
    explicit DeviceEventRelay(QObject *record) : m_record(record) {}
    // The login ended: later reports of its device object are dropped.
    void retire() { m_record = nullptr; }
    bool retired() const { return m_record.isNull(); }

protected:
    void customEvent(QEvent *e) override
    {
        if (m_record)
            QCoreApplication::sendEvent(m_record, e);
    }

private:
    QPointer<QObject> m_record;
};
