// POSIX side of the adapter, the folders copies go into: held by a
// descriptor, every copy created, checked and renamed through it (openat,
// renameat), so that whatever takes the folder's name meanwhile receives
// nothing. On Linux the folder and each copy are also reached by
// /proc/self/fd, which leads to the file itself and not to its name.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "os.h"

namespace fs = std::filesystem;

namespace adapter_os {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string ErrorText() { return std::strerror(errno); }

#ifdef __linux__
fs::path DescriptorPath(std::intptr_t descriptor) {
  return fs::path("/proc/self/fd") / std::to_string(descriptor);
}
#endif

}  // namespace

HeldFolder::~HeldFolder() {
  if (handle_ != -1) close(static_cast<int>(handle_));
}

std::string HeldFolder::Open(const fs::path& name) {
  if (handle_ != -1) close(static_cast<int>(handle_));
  handle_ = -1;
  name_ = name;
  std::error_code error;
  const fs::path resolved = fs::canonical(name, error);
  if (error) return "where it leads cannot be told (" + error.message() + ")";
  // The folder itself: a link put at its place since it was resolved is not
  // followed. Held only as a place (on Linux), so a folder that this user
  // may write in but not list still takes copies.
#ifdef O_PATH
  constexpr int kPlaceOnly = O_PATH;
#else
  constexpr int kPlaceOnly = O_RDONLY;
#endif
  const int folder = open(resolved.c_str(), kPlaceOnly | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return "it cannot be opened (" + ErrorText() + ")";
  handle_ = folder;
  full_path_ = resolved;
  // What is held is what the name leads to, and where it was resolved.
  struct stat held {};
  struct stat named {};
  if (fstat(folder, &held) != 0 || stat(name.c_str(), &named) != 0 || !SameFile(held, named) ||
      FullPath(error) != resolved) {
    close(folder);
    handle_ = -1;
    return "it was moved or replaced while it was opened";
  }
  return {};
}

fs::path HeldFolder::FullPath(std::error_code& error) const {
  error.clear();
#ifdef __linux__
  const std::string path = fs::read_symlink(DescriptorPath(handle_), error).string();
  const std::string removed = " (deleted)";
  if (!error && path.size() > removed.size() &&
      path.compare(path.size() - removed.size(), removed.size(), removed) == 0) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  }
  return error ? fs::path() : fs::path(path);
#else
  return full_path_;
#endif
}

fs::path HeldFolder::Reach() const {
#ifdef __linux__
  return DescriptorPath(handle_);
#else
  return full_path_;
#endif
}

bool HeldFolder::StillNamed() const {
  struct stat held {};
  struct stat named {};
  return handle_ != -1 && fstat(static_cast<int>(handle_), &held) == 0 &&
         stat(name_.c_str(), &named) == 0 && SameFile(held, named);
}

std::size_t MostCopiesPerRun() {
  // Raised for this process and its children: they use poll, never select,
  // and a folder of thousands of photos goes by few runs.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return 2;
  const rlim_t wanted = std::min<rlim_t>(files.rlim_max, 1 << 16);
  if (files.rlim_cur < wanted) {
    rlimit raised = files;
    raised.rlim_cur = wanted;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
  }
  // Room for what each worker and ImageMagick open besides.
  const std::size_t workers = CoresForUse();
  const std::size_t open_at_once = static_cast<std::size_t>(files.rlim_cur);
  return std::max<std::size_t>(2, open_at_once / workers > 64 ? open_at_once / workers - 64 : 0);
}

PartialCopy::PartialCopy(PartialCopy&& other) noexcept
    : folder_(other.folder_), name_(std::move(other.name_)), handle_(other.handle_) {
  other.folder_ = nullptr;
  other.handle_ = -1;
}

PartialCopy& PartialCopy::operator=(PartialCopy&& other) noexcept {
  if (this != &other) {
    Remove();
    folder_ = other.folder_;
    name_ = std::move(other.name_);
    handle_ = other.handle_;
    other.folder_ = nullptr;
    other.handle_ = -1;
  }
  return *this;
}

std::string PartialCopy::Create(const HeldFolder& folder, const std::string& name,
                                const fs::path& source, bool& taken) {
  Remove();
  taken = false;
  // The source's bits, which the system narrows by the umask (and a default
  // ACL) as it does for cp: a private photo gets a private copy.
  mode_t mode = S_IRUSR | S_IWUSR;
  struct stat original {};
  if (stat(source.c_str(), &original) == 0) mode |= original.st_mode & 0777;
  const int file = openat(static_cast<int>(folder.handle_), name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (file < 0) {
    taken = errno == EEXIST;
    return ErrorText();
  }
  folder_ = &folder;
  name_ = name;
  handle_ = file;
  return {};
}

std::string PartialCopy::WrittenAs() const { return "fd:" + std::to_string(handle_); }

fs::path PartialCopy::ReadAs() const {
#ifdef __linux__
  return DescriptorPath(handle_);
#else
  return folder_->full_path_ / name_;
#endif
}

namespace {

// Whether `name` in `folder` is still the file open as `file`: only then is
// it this run's to rename or remove.
bool StillThere(int folder, const std::string& name, int file) {
  struct stat open_file {};
  struct stat named {};
  return fstat(file, &open_file) == 0 &&
         fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(open_file, named);
}

}  // namespace

std::string PartialCopy::PutInPlace(const std::string& target_name) {
  if (folder_ == nullptr) return "it was not made";
  if (!folder_->StillNamed()) return kFolderMoved;
  const int folder = static_cast<int>(folder_->handle_);
  if (!StillThere(folder, name_, static_cast<int>(handle_))) {
    return "its partial file was replaced by another";
  }
  if (renameat(folder, name_.c_str(), folder, target_name.c_str()) != 0) return ErrorText();
  close(static_cast<int>(handle_));
  folder_ = nullptr;
  handle_ = -1;
  return {};
}

void PartialCopy::Remove() {
  if (folder_ == nullptr) return;
  const int folder = static_cast<int>(folder_->handle_);
  if (StillThere(folder, name_, static_cast<int>(handle_))) unlinkat(folder, name_.c_str(), 0);
  close(static_cast<int>(handle_));
  folder_ = nullptr;
  handle_ = -1;
}

}  // namespace adapter_os
