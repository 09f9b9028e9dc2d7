// The least work that reading the list can be: the file read with one call per record, as the
// list's rules require (no record kept in memory), and every record's check value verified with
// the fastest CRC-32 on this machine. That CRC is picked once per program run, by timing the
// candidates on the same blocks that the list is made of. And the least that writing a user's
// file can be, in plain system calls, so that the program's own file code never slows its limit.
#pragma once
#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "db/crc32.h"
#include "db/record.h"

namespace perf {

using CrcFunction = uint32_t (*)(const void* bytes, size_t count);

struct CrcCandidate {
  const char* name;
  CrcFunction crc;
  double gb_per_s = 0;  // on blocks of one record's checked bytes
};

inline uint32_t LibdeflateCrc(const void* bytes, size_t count) { return libdeflate_crc32(0, bytes, count); }
inline uint32_t ZlibCrc(const void* bytes, size_t count) {
  return static_cast<uint32_t>(crc32_z(0, static_cast<const Bytef*>(bytes), count));
}

// Every candidate with its speed, the fastest first; the bytewise form, which the program used
// before, is timed for comparison but never chosen.
inline const std::vector<CrcCandidate>& CrcCandidates() {
  static const std::vector<CrcCandidate> measured = [] {
    std::vector<CrcCandidate> c = {{"libdeflate", LibdeflateCrc}, {"zlib", ZlibCrc}};
    constexpr size_t kBlocks = 8192, kBlock = db::kCheckedBytes, kStride = static_cast<size_t>(db::kRecordSize);
    std::vector<uint8_t> bytes(kBlocks * kStride);
    std::mt19937 random(1996);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    uint32_t sink = 0;
    for (CrcCandidate& k : c) {
      double best = 1e30;
      for (int round = 0; round < 7; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < kBlocks; ++i) sink += k.crc(bytes.data() + i * kStride, kBlock);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      }
      k.gb_per_s = static_cast<double>(kBlocks * kBlock) / best / 1e9;
      if (k.crc(bytes.data(), kBlock) != db::Crc32Bytewise(bytes.data(), kBlock)) {
        std::fprintf(stderr, "measurement failed: %s computes another CRC-32\n", k.name);
        std::exit(1);
      }
    }
    if (sink == 0x12345678u) std::fprintf(stderr, " ");  // keeps the timed loops
    std::sort(c.begin(), c.end(), [](const CrcCandidate& a, const CrcCandidate& b) { return a.gb_per_s > b.gb_per_s; });
    return c;
  }();
  return measured;
}
inline const CrcCandidate& FastestCrc() { return CrcCandidates().front(); }

// The speed of the byte-at-a-time CRC on the same blocks, for the record.
inline double BytewiseCrcGbPerS() {
  constexpr size_t kBlocks = 2048, kBlock = db::kCheckedBytes;
  std::vector<uint8_t> bytes(kBlocks * kBlock, 0x5A);
  uint32_t sink = 0;
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < kBlocks; ++i) sink += db::Crc32Bytewise(bytes.data() + i * kBlock, kBlock);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  if (sink == 0x12345678u) std::fprintf(stderr, " ");
  return static_cast<double>(kBlocks * kBlock) / best / 1e9;
}

// Reads the list file's header, then records 1 .. `records` (all of them by default),
// `per_read` records to a read call (one, as the list's access layer must read them, unless a
// reader of its own may take more), and verifies each one's check value with the fastest CRC.
// Returns the records checked; any failure ends the measurement.
inline uint32_t ReadAndCheckRecords(const std::string& path, uint32_t records = UINT32_MAX,
                                    uint32_t per_read = 1) {
  const CrcFunction crc = FastestCrc().crc;
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "measurement failed: %s %s\n", what, path.c_str());
    std::exit(1);
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open");
  db::DbHeader header;
  if (::read(fd, &header, sizeof header) != static_cast<ssize_t>(sizeof header)) fail("short header in");
  const uint32_t count = std::min<uint32_t>(header.RecordCount.Get(), records);
  per_read = std::max<uint32_t>(per_read, 1);
  std::vector<uint8_t> block(static_cast<size_t>(per_read) * db::kRecordSize);
  for (uint32_t i = 0; i < count; i += per_read) {
    const uint32_t n = std::min(per_read, count - i);
    const size_t bytes = static_cast<size_t>(n) * db::kRecordSize;
    if (::read(fd, block.data(), bytes) != static_cast<ssize_t>(bytes)) fail("short record in");
    for (uint32_t k = 0; k < n; ++k) {
      const uint8_t* record = block.data() + static_cast<size_t>(k) * db::kRecordSize;
      uint32_t stored;
      std::memcpy(&stored, record + db::kCheckedBytes, sizeof stored);  // little-endian
      if (crc(record, db::kCheckedBytes) + db::kCheckAddend != stored) fail("damaged record in");
    }
  }
  ::close(fd);
  return count;
}

// Reads a file through with plain system calls, 1 MiB a read into one buffer of the process's
// own: the least that reading its bytes takes (the JSON import reads it so, a piece at a time).
inline size_t ReadThrough(const std::string& path) {
  constexpr size_t kRead = size_t{1} << 20;
  const std::unique_ptr<char[]> buffer(new char[kRead]);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "measurement failed: cannot open %s\n", path.c_str());
    std::exit(1);
  }
  size_t total = 0;
  for (ssize_t n; (n = ::read(fd, buffer.get(), kRead)) > 0;) total += static_cast<size_t>(n);
  ::close(fd);
  return total;
}

// One write of finished bytes, put in place as a user's file must be: written beside the
// target under a name of its own, synced, renamed over the target, and the folder synced so
// that the new name survives a power cut. Plain system calls, none of the program's own code.
inline void WriteFileReplacing(const std::string& path, const std::string& bytes) {
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "measurement failed: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::exit(1);
  };
  const std::string temp = path + ".limit-new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("cannot create the file beside");
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("cannot write the file beside");
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) fail("cannot sync");
  if (::close(fd) != 0) fail("cannot close");
  if (::rename(temp.c_str(), path.c_str()) != 0) fail("cannot rename over");
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) fail("cannot sync the folder of");
  ::close(dir);
}

}  // namespace perf
