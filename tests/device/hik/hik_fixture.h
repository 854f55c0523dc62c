// Devices of login type 1 through the facade, against the Hikvision
// stand-in; clips made by ffmpeg once per run.
#pragma once

#include "hiksdk_scenario.h"
#include "sdk_facade.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace hiktest {

constexpr int kHik = 1;

Json::Value parse(const std::string &text);

// Clips shared by the tests, made on first use; empty without ffmpeg.
struct clips {
    QString live;   // 320x240 H.264 in MPEG-TS, 2 s at 25 pictures a second
    QString sub;    // 160x120, the sub stream
    QString rec1;   // 176x144, 3 s
    QString rec2;   // 176x144, 3 s
    QString dir;
};
const clips &media();
// "codec,width,height" of the first video stream as ffprobe reads it; empty
// when ffprobe cannot read the file.
QString probe(const QString &file);

// What the adapter hands to a caller's callbacks.
struct Recorder {
    std::mutex mu;
    std::vector<std::string> statuses;
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<std::string> results; // "" for the end mark
    std::atomic<bool> closed{false};
    std::atomic<int> late{0};

    static void onStatus(const char *json, void *user);
    static void onMessage(const char *kind, const char *json, void *user);
    static void onResult(const char *text, void *user);
    std::vector<std::string> statusTexts();
    std::vector<Json::Value> messagesNamed(const std::string &kind);
    std::vector<std::string> resultsCopy();
    void clear();
};

hiksdk::device nvr(int analog, int ip, const std::string &password = "12345");
hik_time at(int y, int mo, int d, int h, int mi, int s);

class HikRoad : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts a login to `d` (already in the scenario) with `password`.
    int login(const hiksdk::device &d, const std::string &password);
    // Logs in and waits for "success".
    bool loginOk(const hiksdk::device &d);
    // A fresh scenario with `d`, a four-channel NVR (password "12345"), in
    // it when `present`, activated or not; a login with `password` is
    // started, and true once its first answer has come.
    bool firstLoginAnswer(hiksdk::device &d, bool present, bool activated, const std::string &password);
    bool waitStatus(const std::string &text);
    void *preview(unsigned channel, const std::string &extra = "");
    // The stand-in's stream of the preview that opened last.
    hiksdk::stream_info lastStream(const std::string &kind);

    void *context = nullptr;
    Recorder rec;
    QTemporaryDir tmp;
};

} // namespace hiktest
