/*
 * Checks the SHA-256 digest against known vectors chosen around the 64-byte block size. It also
 * checks Base64 encoding for every input-length remainder, and the quoted CSP hash form built from
 * the two.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sha256.h"

namespace {

// A view over the string's bytes with no copy, valid only while the string lives.
std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string hex(const qm::Sha256Digest& d) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (auto b : d) {
    // The high nibble comes first in lowercase, so each byte gives two characters.
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

TEST(Sha256, KnownVectorsAcrossBlockBoundaries) {
  struct Case {
    std::string input;
    std::string digest;
  };
  // The empty input is hashed as a padding-only block. 1000 bytes is 15 full blocks plus a 40-byte
  // tail, so chaining across many blocks is covered too.
  const std::vector<Case> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits in the first padding block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // 64 bytes: exactly one full block plus a padding-only block.
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(qm::sha256(bytes(c.input))), c.digest) << "input length " << c.input.size();
  }
}

TEST(Base64, PaddingForEveryRemainder) {
  EXPECT_EQ(qm::base64_encode(bytes("")), "");
  // One leftover byte gives two '=' and two leftover bytes give one. For example, "fo" is 16 bits
  // padded to 18: three characters plus '='.
  EXPECT_EQ(qm::base64_encode(bytes("f")), "Zg==");
  EXPECT_EQ(qm::base64_encode(bytes("fo")), "Zm8=");
  EXPECT_EQ(qm::base64_encode(bytes("foo")), "Zm9v");
  EXPECT_EQ(qm::base64_encode(bytes("foob")), "Zm9vYg==");
  const std::vector<std::uint8_t> high = {0xfb, 0xff, 0xbf};
  // 0xfb 0xff 0xbf splits into the 6-bit values 62, 63, 62, 63, covering the two non-alphanumeric
  // characters.
  EXPECT_EQ(qm::base64_encode(high), "+/+/");
}

TEST(CspScriptHash, MatchesTheScriptSourceForm) {
  EXPECT_EQ(qm::csp_script_hash(bytes("console.log('quillmere');\n")),
            "'sha256-DbldJmFl2KtPeWh4WKz6KRrnVfne+dfsAAA8DRVak4U='");
}

}  // namespace
