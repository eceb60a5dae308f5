#include "copy_watch.h"

#include <chrono>
#include <utility>

#include "make_copy.h"

CopyWatch::CopyWatch(std::vector<std::filesystem::path> files,
                     std::function<void(std::size_t)> written)
    : files_(std::move(files)), written_(std::move(written)) {
  if (written_) thread_ = std::thread(&CopyWatch::Watch, this);
}

CopyWatch::~CopyWatch() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void CopyWatch::Watch() {
  std::vector<bool> told(files_.size(), false);
  std::size_t next = 0;  // ImageMagick writes them in order
  // A few times a second is enough for a progress line and costs nothing
  // next to ImageMagick's work.
  while (!stop_ && next < files_.size()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (std::size_t i = next; i < files_.size() && !stop_; ++i) {
      std::error_code error;
      if (told[i] || std::filesystem::file_size(files_[i], error) == 0 || error) continue;
      if (!IsWholeJpeg(files_[i])) continue;
      told[i] = true;
      written_(i);
    }
    while (next < files_.size() && told[next]) ++next;
  }
}
