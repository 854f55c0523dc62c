#pragma once
// A microphone for talk tests: a sine tone in 40 ms blocks, delivered in
// real time from its own thread. Include it only where the player's audio
// interfaces (audio_sink.h) are on the include path.

#include "audio_sink.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace yd::test {

class ToneSource : public ydplay::AudioSource {
public:
    ToneSource(int rate, double hz, ydplay::PcmHandler handler)
        : m_thread([this, rate, hz, handler] {
              std::vector<int16_t> block(size_t(rate / 25));
              size_t n = 0;
              std::unique_lock<std::mutex> g(m_mu);
              while (!m_stop) {
                  for (auto &v : block)
                      v = int16_t(12000 * std::sin(2 * M_PI * hz * double(n++) / rate));
                  g.unlock();
                  handler(block.data(), block.size());
                  g.lock();
                  // A real microphone delivers in real time.
                  m_cv.wait_for(g, std::chrono::milliseconds(40), [this] { return m_stop; });
              }
          })
    {
    }
    ~ToneSource() override
    {
        {
            std::lock_guard<std::mutex> g(m_mu);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mu;
    std::condition_variable m_cv;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace yd::test
