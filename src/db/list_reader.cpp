#include "db/list_reader.h"

#include <algorithm>

namespace db {

bool ListReader::Open(const std::string& path, std::string& error) {
  // A list is a regular file: anything else (a FIFO, a device such as /dev/zero, a socket, a
  // directory) is refused without blocking. "-" is standard input, a pipe read whole first.
  if (!(path == kStandardInput ? file_.OpenStandardInput(kLargestStandardInput, error) : file_.Open(path, error)))
    return false;
  size_ = file_.Size();
  const int64_t n = file_.Read(&header_, sizeof header_, error);
  if (n < 0) return false;
  has_header_ = n == static_cast<int64_t>(sizeof header_);
  if (!has_header_) {
    size_ = static_cast<uint64_t>(n);
    return true;
  }
  present_ = static_cast<uint32_t>(std::min<uint64_t>(RecordsIn(size_), Count()));
  buffer_.resize(std::min<uint32_t>(kPiece, std::max<uint32_t>(present_, 1)));
  return true;
}

const BbsRecord* ListReader::Next() {
  if (next_ < buffered_) {
    ++read_;
    return &buffer_[next_++];
  }
  if (failed_ || !has_header_ || read_ >= Count()) return nullptr;
  const uint32_t want = std::min<uint32_t>(static_cast<uint32_t>(buffer_.size()), Count() - read_);
  const int64_t n = file_.Read(buffer_.data(), uint64_t{want} * sizeof(BbsRecord), error_);
  if (n < 0) {
    failed_ = true;
    return nullptr;
  }
  first_ = read_;
  buffered_ = static_cast<uint32_t>(static_cast<uint64_t>(n) / sizeof(BbsRecord));
  next_ = 0;
  if (buffered_ < want) {
    failed_ = true;  // the file ends before its last counted record
    error_.clear();
  }
  if (buffered_ == 0) return nullptr;
  ++read_;
  return &buffer_[next_++];
}

const BbsRecord* ListReader::At(uint32_t index) {
  if (index >= first_ && index - first_ < buffered_) return &buffer_[index - first_];
  if (failed_ || !has_header_ || index >= Count()) return nullptr;
  const bool follows = index == first_ + buffered_;  // where the file stands
  if (!follows && !file_.SeekTo(sizeof header_ + uint64_t{index} * sizeof(BbsRecord), error_)) {
    failed_ = true;
    return nullptr;
  }
  const uint32_t want = follows ? std::min<uint32_t>(static_cast<uint32_t>(buffer_.size()), Count() - index) : 1;
  const int64_t n = file_.Read(buffer_.data(), uint64_t{want} * sizeof(BbsRecord), error_);
  first_ = index;
  buffered_ = n < 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(n) / sizeof(BbsRecord));
  next_ = buffered_;
  if (n < 0 || buffered_ < want) {
    failed_ = true;  // a read failed, or the file ends before its last counted record
    if (n >= 0) error_.clear();
  }
  return buffered_ > 0 ? &buffer_[0] : nullptr;
}

bool ListReader::Rewind() {
  read_ = buffered_ = next_ = first_ = 0;
  failed_ = false;
  if (file_.SeekTo(sizeof header_, error_)) return true;
  failed_ = true;
  return false;
}

bool ReadListContents(const std::string& path, ListFileContents& out, std::string& error) {
  out = ListFileContents{};
  ListReader reader;
  if (!reader.Open(path, error)) return false;
  out.size = reader.Size();
  out.has_header = reader.HasHeader();
  out.header = reader.Header();
  if (!out.has_header) return true;
  out.records.reserve(reader.Present());
  while (const BbsRecord* r = reader.Next()) out.records.push_back(*r);
  if (reader.Failed() && !reader.Error().empty()) {
    error = reader.Error();
    return false;
  }
  // What lies behind the last counted record is measured, not read.
  const uint64_t used = ListSize(out.records.size());
  if (out.records.size() == reader.Count() && out.size >= used) out.trailing = out.size - used;
  return true;
}

}  // namespace db
