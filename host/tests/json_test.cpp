/*
 * Tests the JSON parser and writer. Parsed text is written back in compact form, covering escapes
 * and surrogate pairs. Malformed text, very deep nesting and numbers out of double range are
 * refused. find takes the last of repeated keys and finds nothing in non-objects.
 */
#include "core/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::json {
namespace {

TEST(Json, ParsesAndWritesBackInCompactForm) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"null", "null"},
      {" true ", "true"},
      {"[1, -2.5, 1e3, 0]", "[1,-2.5,1000,0]"},
      {R"({"a": {"b": [null, false]}, "c": "x"})", R"({"a":{"b":[null,false]},"c":"x"})"},
      {R"("tab\tquote\"slash\/")", R"("tab\tquote\"slash/")"},
      {R"("\u00e9\u20ac")", "\"\xC3\xA9\xE2\x82\xAC\""},
      {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
      {R"("\u0001")", R"("\u0001")"},
      {"9007199254740993", "9007199254740992"},
      {"0.1", "0.10000000000000001"},
  };
  for (const auto& [text, written] : cases) {
    const auto value = parse(text);
    ASSERT_TRUE(value) << text;
    EXPECT_EQ(dump(*value), written) << text;
  }
}

TEST(Json, RefusesWhatIsNotJson) {
  for (const char* text : {"", "nul", "[1,]", "{\"a\" 1}", "{a:1}", "01", "1.", "-", "1e", "\"open", "\"\\x\"",
                           "\"\\ud83d\"", "\"\\ude00\"", "\"raw\ncontrol\"", "[1] 2", "NaN", "1e999",
                           "{\"a\":1,}"}) {
    EXPECT_FALSE(parse(text)) << text;
  }
}

TEST(Json, DeepNestingIsRefusedInsteadOfExhaustingTheStack) {
  // 150 levels are accepted, while 100000 must be refused by a depth limit somewhere in between
  // rather than by running out of stack.
  EXPECT_TRUE(parse(std::string(150, '[') + std::string(150, ']')));
  EXPECT_FALSE(parse(std::string(100000, '[') + std::string(100000, ']')));
}

TEST(Json, FindTakesTheLastOfRepeatedKeys) {
  const auto value = parse(R"({"k": 1, "k": 2})");
  ASSERT_TRUE(value);
  ASSERT_NE(value->find("k"), nullptr);
  EXPECT_EQ(value->find("k")->as_number(), 2);
  EXPECT_EQ(value->find("missing"), nullptr);
  // A value that is not an object has no keys, so find yields nullptr.
  EXPECT_EQ(Value(1).find("k"), nullptr);
}

}  // namespace
}  // namespace qm::json
