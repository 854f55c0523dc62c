#pragma once
// An IP speaker of the simulator on 127.0.0.1 and its device record, tone
// files made by ffmpeg, and what the speaker got.

#include "devsim_process.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>
#include <memory>

class DeviceIteminfo;
class YdEquipmentModel;

namespace spktest {

// A tone file of `seconds` at `hz` (16 kHz WAV), made by ffmpeg.
QString makeTone(const yd::test::TempDir &dir, int hz, double seconds);

class SpeakerSim : public ::testing::Test {
protected:
    static constexpr const char *kUser = "hall";
    static constexpr const char *kPassword = "pw:Hall#1";
    void SetUp() override;
    void TearDown() override;

    // The speaker's sessions so far ({"mode", "plays", "pitch", ...}).
    QJsonArray sessions();
    // Marks the speaker on or off line in the device list, the simulator's
    // speaker dropping its links or taking them again with it.
    void setOnline(bool online);

    yd::test::DevSimProcess sim;
    yd::test::TempDir dir;
    std::unique_ptr<YdEquipmentModel> devices;
    DeviceIteminfo *speaker = nullptr;  // owned by the test, not the list
    quint16 port = 0;
    QStringList toasts;
};

} // namespace spktest
