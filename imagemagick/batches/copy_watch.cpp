#include "copy_watch.h"

#include <chrono>
#include <utility>


CopyWatch::CopyWatch(std::size_t count, std::function<bool(std::size_t)> made,
                     std::function<void(std::size_t)> written)
    : count_(count), made_(std::move(made)), written_(std::move(written)) {
  thread_ = std::thread(&CopyWatch::Watch, this);
}

CopyWatch::~CopyWatch() {
  {
    const std::lock_guard<std::mutex> hold(stopping_);
    stop_ = true;
  }
  // Woken at once: a batch that ended must not wait out the watch's pause
  // before the worker starts the next one.
  stop_now_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CopyWatch::Watch() {
  std::vector<bool> told(count_, false);
  std::size_t next = 0;  // ImageMagick writes them in order
  // A few times a second is enough for a progress line and costs nothing
  // next to ImageMagick's work.
  while (next < count_) {
    {
      std::unique_lock<std::mutex> hold(stopping_);
      if (stop_now_.wait_for(hold, std::chrono::milliseconds(100), [this] { return stop_.load(); })) {
        return;
      }
    }
    for (std::size_t i = next; i < count_ && !stop_; ++i) {
      if (told[i] || !made_(i)) continue;
      told[i] = true;
      ++made_count_;
      if (written_) written_(i);
    }
    while (next < count_ && told[next]) ++next;
  }
}
