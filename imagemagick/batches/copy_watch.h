// A batch run writes each copy as soon as its image is made; watching the
// temporary files lets a folder's progress move file by file rather than
// batch by batch. (ImageMagick's own printing is held back until it ends.)
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Calls `written` (when given) once for each of `count` copies (by its
// index) that `made` finds made, from a thread of its own, until the watch
// ends (which waits for that thread). Made() counts them: a run's time
// limit starts again from each copy made.
class CopyWatch {
 public:
  CopyWatch(std::size_t count, std::function<bool(std::size_t)> made,
            std::function<void(std::size_t)> written);
  ~CopyWatch();
  CopyWatch(const CopyWatch&) = delete;
  CopyWatch& operator=(const CopyWatch&) = delete;

  const std::atomic<std::size_t>& Made() const { return made_count_; }

 private:
  void Watch();

  std::size_t count_;
  std::function<bool(std::size_t)> made_;
  std::function<void(std::size_t)> written_;
  std::atomic<bool> stop_{false};
  std::mutex stopping_;
  std::condition_variable stop_now_;
  std::atomic<std::size_t> made_count_{0};
  std::thread thread_;
};
