#pragma once
// Firmware upgrade through the maker's network SDK: the SDK reads the file
// and sends it over the device's own login; its progress and result messages
// become the transport's signals.

#include "upgradebase.h"

#include <atomic>
#include <cstdint>
#include <functional>

class YdPrivateUpgrade : public UpgradeBase {
    Q_OBJECT
public:
    // The SDK login handle behind a device's SDK context (0 when not logged in).
    using LoginHandleOf = std::function<uint64_t(void *context)>;

    explicit YdPrivateUpgrade(QObject *parent = nullptr);
    ~YdPrivateUpgrade() override;

    // Tests that have no device context of the SDK wrapper give their own.
    static void setLoginHandleOf(LoginHandleOf f);
    bool running() const { return m_handle != 0; }

    // The SDK's status callback: message type, value and the transport. It
    // runs on an SDK thread and only queues the report to the transport.
    static void onSdkMessage(int message, int64_t value, void *user);

public slots:
    void start() override;
    void stop() override;

private:
    uint64_t m_handle = 0;
    std::atomic<int> m_run{0}; // the current run; read by the SDK thread
};

// The login handle of a device context of the maker's SDK wrapper.
uint64_t sdkLoginHandleOf(void *context);
