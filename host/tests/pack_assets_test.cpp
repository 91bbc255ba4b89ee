/*
 * Runs the asset packer as a child process on a fixture build directory and checks what it writes
 * to a per-process scratch directory. The output is a blob of separately Brotli-compressed files,
 * a sorted index of key, offset and size, and a list of script hashes. SetUp and TearDown clear
 * the scratch directory around each fixture test, so every test packs afresh. The last two tests
 * call the decompressor and the exact-key Store lookup directly, without packing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "core/asset_store.h"
#include "text_files.h"

namespace fs = std::filesystem;

namespace {

using qm::testing::read_text;

class PackAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test binaries running at the same time from sharing one
    // output directory. Removing the directory first drops anything left by a crashed run.
    out_ = fs::temp_directory_path() / ("qm-pack-" + std::to_string(::getpid()));
    fs::remove_all(out_);
  }
  void TearDown() override { fs::remove_all(out_); }

  int pack(const fs::path& dist) {
    // Both paths are single-quoted for the shell and all tool output is discarded. The raw
    // std::system status is returned, so callers only compare it with zero.
    const std::string cmd = std::string(QM_PACK_ASSETS) + " '" + dist.string() + "' '" +
                            out_.string() + "' > /dev/null 2>&1";
    return std::system(cmd.c_str());
  }

  fs::path out_;
};

TEST_F(PackAssets, RoundTripsEveryFileUnderItsSlashKey) {
  const fs::path dist = QM_FIXTURE_DIST;
  ASSERT_EQ(pack(dist), 0);

  const std::string blob = read_text(out_ / "assets.bin");
  std::istringstream index(read_text(out_ / "index.tsv"));
  std::map<std::string, std::string> unpacked;
  std::string key;
  std::size_t offset = 0, size = 0;
  std::string previous;
  // Each index record is read as three whitespace-separated fields, so a key here cannot contain
  // spaces. previous starts empty, so the first key must also be non-empty.
  while (index >> key >> offset >> size) {
    EXPECT_LT(previous, key) << "keys must be sorted for exact lookup";
    previous = key;
    // Each entry is decompressed on its own from its byte range, and that range must lie inside
    // the blob.
    ASSERT_LE(offset + size, blob.size());
    const auto* data = reinterpret_cast<const std::uint8_t*>(blob.data()) + offset;
    const auto plain = qm::assets::brotli_decompress({data, size});
    ASSERT_TRUE(plain.has_value()) << key;
    unpacked[key] = std::string(plain->begin(), plain->end());
  }

  std::map<std::string, std::string> expected;
  // Every regular file becomes "/" plus its relative path with forward slashes, e.g.
  // dist/guides/x.md gives /guides/x.md. Map equality then rejects both missing and extra keys and
  // any byte difference.
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (item.is_regular_file()) {
      expected["/" + fs::relative(item.path(), dist).generic_string()] = read_text(item.path());
    }
  }
  EXPECT_EQ(unpacked, expected);
  EXPECT_TRUE(unpacked.contains("/index.html"));
  EXPECT_TRUE(unpacked.contains("/guides/webchat-widget.md"));
}

TEST_F(PackAssets, ListsAScriptHashForEveryJsFileOnly) {
  ASSERT_EQ(pack(QM_FIXTURE_DIST), 0);
  EXPECT_EQ(read_text(out_ / "script_hashes.txt"),
            "'sha256-DbldJmFl2KtPeWh4WKz6KRrnVfne+dfsAAA8DRVak4U='\n"
            "'sha256-XFxQs4b1CjuKuDAtan1NQtNQeTZwXVbNxiZpyd9CS8w='\n");
}

TEST_F(PackAssets, RefusesAMissingOrIncompleteBuild) {
  EXPECT_NE(pack(out_ / "does-not-exist"), 0);
  const fs::path empty = out_ / "empty-dist";
  fs::create_directories(empty);
  EXPECT_NE(pack(empty), 0);
}

TEST(BrotliDecompress, RejectsGarbage) {
  const std::uint8_t garbage[] = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x11};
  EXPECT_FALSE(qm::assets::brotli_decompress(garbage).has_value());
}

TEST(StoreLookup, IsByExactKeyOnly) {
  const std::uint8_t a[] = {1}, b[] = {2};
  const qm::assets::Entry entries[] = {{"/a.js", a}, {"/b/index.html", b}};
  const qm::assets::Store store(entries, {});
  ASSERT_TRUE(store.find_compressed("/a.js").has_value());
  EXPECT_EQ((*store.find_compressed("/b/index.html"))[0], 2);
  // Each miss differs from a stored key in one way: no leading slash, a prefix, letter case, a
  // trailing slash, a directory prefix, an unresolved "..", or emptiness.
  for (const char* miss : {"a.js", "/a.j", "/A.js", "/a.js/", "/b", "/b/../a.js", ""}) {
    EXPECT_FALSE(store.find_compressed(miss).has_value()) << miss;
  }
}

}  // namespace
