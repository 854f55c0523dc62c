#pragma once
// Release guards of the device SDKs: each SDK is released exactly once, and
// never when it was not started, whichever of start-up's cancel paths, the
// main window's destructor or the process exit comes first.

#include <functional>

class SdkLifetime {
public:
    explicit SdkLifetime(std::function<void()> release) : m_release(std::move(release)) {}
    ~SdkLifetime() { release(); }
    SdkLifetime(const SdkLifetime &) = delete;
    SdkLifetime &operator=(const SdkLifetime &) = delete;

    // Called right before the SDKs are started.
    void markStarted() { m_released = false; }
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        if (m_release)
            m_release();
    }
    bool released() const { return m_released; }

private:
    std::function<void()> m_release;
    bool m_released = true;
};

// The maker's player and network SDKs, and the ONVIF library.
SdkLifetime &makerSdkLifetime();
SdkLifetime &onvifLifetime();
// Called right after the SDKs started. Their own process-wide objects exist
// from then on and are destroyed at exit before the guards above, which were
// made earlier; a release left for the guards would reach objects already
// gone. A release registered now runs before those objects are destroyed.
void releaseSdksAtExit();
