// A font file's bytes, mapped read-only rather than read: a face is parsed
// and rasterised from the few tables and outlines it needs, so the rest of
// a file of megabytes (a CJK face) is never copied, and the pages read are
// the page cache's own, shared with every other process that uses the
// font. Movable, not copyable; the bytes live as long as the object.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

namespace morv_native::ui {

class FontFile {
 public:
  // Empty when the file cannot be opened, is empty or cannot be mapped.
  static FontFile open(const std::filesystem::path& file);

  FontFile() = default;
  FontFile(FontFile&& other) noexcept;
  FontFile& operator=(FontFile&& other) noexcept;
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;
  ~FontFile();

  bool empty() const { return size_ == 0; }
  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace morv_native::ui
