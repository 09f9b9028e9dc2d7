// A file read whole for a merge: every byte, in its order, whatever its size against the steps it
// is read in, from where the file stands, and never more than asked for.
#include <gtest/gtest.h>

#include <string>

#include "platform/plain_file.h"
#include "support/test_support.h"

namespace {

std::string Bytes(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
  return bytes;
}

TEST(InputFile, ReadRestGivesEveryByteFromWhereTheFileStands) {
  testing_support::TempDir dir;
  constexpr size_t kMiB = size_t{1} << 20;
  for (const size_t size : {size_t{0}, size_t{1}, kMiB - 1, kMiB, kMiB + 1, 3 * kMiB + 12345}) {
    SCOPED_TRACE(size);
    const std::string bytes = Bytes(size);
    testing_support::WriteFile(dir.File("f"), bytes);
    for (const size_t from : {size_t{0}, size / 2}) {
      platform::InputFile file;
      std::string error, read = "left over";
      ASSERT_TRUE(file.Open(dir.File("f"), error)) << error;
      ASSERT_TRUE(file.SeekTo(from, error)) << error;
      ASSERT_TRUE(file.ReadRest(read, SIZE_MAX, error)) << error;
      EXPECT_TRUE(read == bytes.substr(from)) << read.size();
    }
  }
  // More than the most allowed: it stops once it holds more than that.
  testing_support::WriteFile(dir.File("f"), Bytes(2 * kMiB));
  platform::InputFile file;
  std::string error, read;
  ASSERT_TRUE(file.Open(dir.File("f"), error)) << error;
  ASSERT_TRUE(file.ReadRest(read, kMiB, error)) << error;
  EXPECT_GT(read.size(), kMiB);
  EXPECT_TRUE(read == Bytes(2 * kMiB).substr(0, read.size()));
}

}  // namespace
