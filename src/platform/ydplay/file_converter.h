// Converts a local record file, or a recording the network SDK downloaded in
// a container FFmpeg reads (MPEG-TS), into an MP4 or AVI file on its own
// thread; a record file asked for in our own format is copied as it is.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "ydplay.h"

namespace ydplay {

class FileConverter {
 public:
  FileConverter() = default;
  ~FileConverter();
  FileConverter(const FileConverter&) = delete;
  FileConverter& operator=(const FileConverter&) = delete;

  // Checks the source and starts; false when the source cannot be read or
  // holds no video this converter can put into MP4 (H.264, H.265). A
  // container's video and AAC sound are copied as they are.
  bool start(const std::string& source, const std::string& target, YdPlayConvertCallback callback, void* user);
  // Returns after the thread has ended: no progress is reported afterwards.
  void stop();
  // The muxer a target gets: "avi" for a ".avi" name (any case), else "mp4".
  static const char* outputFormat(const std::string& target);
  // A target named as our own record file (".rf", ".lf", any case): a
  // record file source is copied as it is, not put into a container.
  static bool ownRecordTarget(const std::string& target);

 private:
  void run();
  void runRemux();
  void runCopy();

  std::string source_, target_;
  YdPlayConvertCallback callback_ = nullptr;
  void* user_ = nullptr;
  bool container_ = false;  // the source is a container, not a record file
  bool copy_ = false;       // a record file into our own format: a copy
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace ydplay
