// The file keeps track of where it stands, so that a seek to that place costs nothing: every
// read and write must still land exactly where the seeks before it put it, also after a failed
// read and after writes that moved it.
#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"
#include "platform/file.h"
#include "support/test_support.h"

namespace {

TEST(FilePosition, ReadsLandWhereTheSeeksPutThem) {
  testing_support::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += static_cast<char>('A' + i % 26);
  testing_support::WriteFile(dir.File("f"), bytes);
  platform::File f;
  ASSERT_EQ(f.Open(dir.File("f"), platform::OpenMode::kRead), 0);
  char buf[8] = {};
  auto read_at = [&](int64_t at, size_t n) {
    f.Seek(at);
    f.ReadExact(buf, n);
    return std::string(buf, n);
  };
  EXPECT_EQ(read_at(0, 3), "ABC");
  EXPECT_EQ(read_at(3, 3), "DEF");  // where the file stands already
  EXPECT_EQ(read_at(10, 2), "KL");
  EXPECT_EQ(read_at(1, 2), "BC");   // back
  EXPECT_EQ(read_at(3, 1), "D");    // where it stands after going back
  // A read past the end fails; the next seek must go where it says, not trust the place.
  f.Seek(38);
  try {
    f.ReadExact(buf, 5);
    FAIL() << "a read past the end must fail";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.Code(), 100);
  }
  EXPECT_EQ(read_at(38, 2), "MN");
  EXPECT_EQ(read_at(0, 1), "A");
}

TEST(FilePosition, WritesAndSeeksBetweenThem) {
  testing_support::TempDir dir;
  platform::File f;
  f.Create(dir.File("out"));
  f.Write("abcdef", 6);
  f.Seek(2);
  f.Write("XY", 2);
  f.Seek(6);  // two bytes further than the write left it
  f.Write("gh", 2);
  f.Seek(8);  // where it stands
  f.Write("i", 1);
  f.Seek(0);
  f.Write("_", 1);
  f.Close();
  EXPECT_EQ(testing_support::ReadFile(dir.File("out")), "_bXYefghi");
  // Opened again, the file stands at its start.
  ASSERT_EQ(f.Open(dir.File("out"), platform::OpenMode::kReadWrite), 0);
  f.Seek(0);
  f.Write("=", 1);
  f.Close();
  EXPECT_EQ(testing_support::ReadFile(dir.File("out")), "=bXYefghi");
}

}  // namespace
