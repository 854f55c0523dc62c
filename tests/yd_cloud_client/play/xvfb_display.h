#pragma once
// An Xvfb server of the test's own on the first free display number, with
// a connection to it; X11 window tests skip where Xvfb is missing.

#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace cloud_test {

class xvfb {
public:
  bool start() {
    // The library draws from its own threads while the test reads back.
    XInitThreads();
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return false;
    for (int n = 140 + getpid() % 50; n < 240; ++n) {
      display_name_ = ":" + std::to_string(n);
      std::vector<std::string> a = {"Xvfb", display_name_, "-screen", "0", "320x240x24", "-nolisten", "tcp"};
      std::vector<char *> args;
      for (auto &s : a) args.push_back(s.data());
      args.push_back(nullptr);
      if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, args.data(), environ) != 0) return false;
      for (int i = 0; i < 100; ++i) {
        display_ = XOpenDisplay(display_name_.c_str());
        if (display_) return true;
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) break;  // that display was taken
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      stop();
    }
    return false;
  }
  void stop() {
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int st = 0;
      waitpid(pid_, &st, 0);
    }
    pid_ = -1;
  }
  ~xvfb() { stop(); }
  Display *display() const { return display_; }

private:
  std::string display_name_;
  pid_t pid_ = -1;
  Display *display_ = nullptr;
};

}  // namespace cloud_test
