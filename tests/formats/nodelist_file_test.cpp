/*
 * Checks how a nodelist is taken from bytes or from a file on disk, either plain or packed in a
 * ZIP archive. Zip builds the archives in memory with libarchive, so the tests need no stored
 * samples; the first test passes them straight to NodelistText, the second writes one to a
 * temporary folder for ReadNodelistFile. Refusals are checked by their return value and, in nearly
 * every case, their error text.
 */
#include "formats/nodelist_file.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/nodelist_fixture.h"

namespace {

using namespace formats::nodelist;
namespace fs = std::filesystem;

struct Member {
  std::string name, bytes;
  bool folder = false;
};

// A ZIP archive of the members, deflated, as published nodelists are packed.
std::string Zip(const std::vector<Member>& members) {
  // The archive must fit in these 4 MiB (1 << 22 bytes), as libarchive does not enlarge a buffer
  // it is given.
  std::vector<char> buffer(1 << 22);
  size_t used = 0;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_options(a, "zip:compression=deflate");
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_EQ(archive_write_open_memory(a, buffer.data(), buffer.size(), &used), ARCHIVE_OK);
  for (const Member& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_filetype(e, m.folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(m.bytes.size()));
    archive_write_header(a, e);
    if (!m.bytes.empty()) archive_write_data(a, m.bytes.data(), m.bytes.size());
    archive_entry_free(e);
  }
  // Closing writes the ZIP's central directory and brings used up to date, so the string may be
  // made only after it.
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

TEST(NodelistFile, PlainOrTheFirstFileOfAZip) {
  const std::string list = nodelist_testing::Nodelist(nodelist_testing::kBody);
  std::string text, error;
  ASSERT_TRUE(NodelistText(list, text, error));
  EXPECT_EQ(text, list);
  // The folder comes first and README last: the reader must pass over the one and stop before the
  // other.
  const std::string zip = Zip({{"NODELIST/", "", true}, {"NODELIST.122", list}, {"README", "other"}});
  EXPECT_TRUE(IsZip(zip));
  ASSERT_TRUE(NodelistText(zip, text, error)) << error;
  EXPECT_EQ(text, list);

  struct Bad {
    std::string bytes;
    std::string error;
  };
  // A ZIP keeps its central directory at the end, so half the file has lost it.
  std::string cut = zip.substr(0, zip.size() / 2);
  std::string damaged = zip;
  damaged[damaged.size() / 3] ^= 0x55;
  const std::vector<Bad> bad = {
      {Zip({}), "no file"},
      {Zip({{"only/", "", true}}), "no file"},
      {cut, "not a readable ZIP archive"},
      {damaged, "not a readable ZIP archive"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(NodelistText(b.bytes, text, error));
    EXPECT_NE(error.find(b.error), std::string::npos) << error;
  }
}

TEST(NodelistFile, ReadsRegularFilesOnly) {
  // The process number keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("nodelist_file_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string list = nodelist_testing::Nodelist(nodelist_testing::kBody);
  // The unnamed stream is destroyed at the end of the statement, so the file is flushed and closed
  // before it is read.
  std::ofstream(dir / "NODELIST.Z22", std::ios::binary) << Zip({{"NODELIST.122", list}});
  std::string text, error;
  ASSERT_TRUE(ReadNodelistFile((dir / "NODELIST.Z22").string(), text, error)) << error;
  EXPECT_EQ(text, list);
  ::mkfifo((dir / "fifo").c_str(), 0600);
  EXPECT_FALSE(ReadNodelistFile((dir / "fifo").string(), text, error));  // no writer: would block
  EXPECT_EQ(error, "Not a regular file");
  EXPECT_FALSE(ReadNodelistFile((dir / "missing").string(), text, error));
  // This is the system's own text for ENOENT, passed on unchanged.
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(ReadNodelistFile(dir.string(), text, error));
  fs::remove_all(dir);
}

}  // namespace
