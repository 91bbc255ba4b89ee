/*
 * Parses text into Value trees and writes them back as compact JSON. Parser walks a string_view
 * once with a single cursor, pos_; each parse_ method starts at the current character and leaves
 * pos_ just after what it consumed, and any failure turns the whole parse into nullopt. Writing is
 * a recursive walk that produces no whitespace. Value::find is the lookup over the ordered member
 * list that parsing builds.
 */
#include "core/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qm::json {

// Scans every member rather than stopping at the first match, so the last of equal keys wins: in
// {"a":1,"a":2}, find("a") gives 2.
const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const Value* found = nullptr;
  for (const auto& [k, v] : as_object()) {
    if (k == key) found = &v;
  }
  return found;
}

namespace {

constexpr int kMaxDepth = 200;

// One-shot parser: pos_ only moves forward, so each instance parses its text once through
// document().
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  // Whitespace after the value is allowed, anything else is not: "1 " parses, "1 2" fails because
  // pos_ stops at the "2".
  std::optional<Value> document() {
    auto value = parse_value(0);
    skip_space();
    if (!value || pos_ != s_.size()) return std::nullopt;
    return value;
  }

 private:
  void skip_space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }

  // Matches `word` exactly at pos_ and moves past it; a partial match such as "nul" at the end of
  // the text fails without moving pos_.
  bool literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // Each array or object passes depth + 1 to its items, so a value nested deeper than kMaxDepth is
  // refused before the recursion goes further.
  std::optional<Value> parse_value(int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    skip_space();
    if (pos_ >= s_.size()) return std::nullopt;
    switch (s_[pos_]) {
      case 'n': return literal("null") ? std::optional<Value>(Value()) : std::nullopt;
      case 't': return literal("true") ? std::optional<Value>(Value(true)) : std::nullopt;
      case 'f': return literal("false") ? std::optional<Value>(Value(false)) : std::nullopt;
      case '"': {
        auto text = parse_string();
        if (!text) return std::nullopt;
        return Value(std::move(*text));
      }
      case '[': return parse_array(depth);
      case '{': return parse_object(depth);
      // Every other first character is tried as a number, so a stray character such as "x" fails
      // there.
      default: return parse_number();
    }
  }

  // Entered on "[" and skips it; an empty array "[ ]" returns at once, and a trailing comma as in
  // "[1,]" fails because parse_value then sees "]".
  std::optional<Value> parse_array(int depth) {
    ++pos_;
    Array items;
    skip_space();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return Value(std::move(items));
    }
    for (;;) {
      auto item = parse_value(depth + 1);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
      skip_space();
      if (pos_ >= s_.size()) return std::nullopt;
      if (s_[pos_] == ',') { ++pos_; continue; }
      if (s_[pos_] == ']') { ++pos_; return Value(std::move(items)); }
      return std::nullopt;
    }
  }

  // Same shape as parse_array, except each member needs a quoted key and a ":" before its value;
  // members are appended in text order and duplicates are kept.
  std::optional<Value> parse_object(int depth) {
    ++pos_;
    Object members;
    skip_space();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return Value(std::move(members));
    }
    for (;;) {
      skip_space();
      if (pos_ >= s_.size() || s_[pos_] != '"') return std::nullopt;
      auto key = parse_string();
      if (!key) return std::nullopt;
      skip_space();
      if (pos_ >= s_.size() || s_[pos_] != ':') return std::nullopt;
      ++pos_;
      auto value = parse_value(depth + 1);
      if (!value) return std::nullopt;
      members.emplace_back(std::move(*key), std::move(*value));
      skip_space();
      if (pos_ >= s_.size()) return std::nullopt;
      if (s_[pos_] == ',') { ++pos_; continue; }
      if (s_[pos_] == '}') { ++pos_; return Value(std::move(members)); }
      return std::nullopt;
    }
  }

  std::optional<unsigned> hex4() {
    if (pos_ + 4 > s_.size()) return std::nullopt;
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[pos_++];
      code <<= 4;
      if (c >= '0' && c <= '9') code |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') code |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') code |= static_cast<unsigned>(c - 'A' + 10);
      else return std::nullopt;
    }
    return code;
  }

  // Encodes one code point as UTF-8 in one to four bytes, e.g. 0xE9 becomes 0xC3 0xA9.
  static void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // Called with pos_ on the opening quote and returns with pos_ just past the closing one. Raw
  // control characters are refused, other bytes are copied unchanged, and escapes are decoded.
  std::optional<std::string> parse_string() {
    ++pos_;  // the opening quote
    std::string out;
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) return std::nullopt;
      switch (s_[pos_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto code = hex4();
          if (!code) return std::nullopt;
          if (*code >= 0xD800 && *code < 0xDC00) {
            // A high surrogate must be followed by its low half.
            if (!literal("\\u")) return std::nullopt;
            auto low = hex4();
            if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
            *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          } else if (*code >= 0xDC00 && *code < 0xE000) {
            // A low surrogate with no high one before it is refused.
            return std::nullopt;
          }
          append_utf8(out, *code);
          break;
        }
        default: return std::nullopt;
      }
    }
    // Reached when the text ends before the closing quote.
    return std::nullopt;
  }

  // Checks the JSON number grammar before converting. A leading "0" takes no further digits, so in
  // "[01]" the number ends after "0" and the array fails on "1".
  std::optional<Value> parse_number() {
    const std::size_t start = pos_;
    auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return std::nullopt;
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (!digits()) return std::nullopt;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digits()) return std::nullopt;
    }
    const std::string text(s_.substr(start, pos_ - start));
    // strtod sees only text already checked against the grammar; an overflowing value such as
    // 1e999 comes back infinite and is refused below.
    const double number = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(number)) return std::nullopt;
    return Value(number);
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// Escapes only the quote, the backslash and control characters. Characters such as "/" and bytes
// at or above 0x80 are written as they are.
void write_string(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void write(std::string& out, const Value& value) {
  if (value.is_null()) {
    out += "null";
  } else if (value.is_bool()) {
    out += value.as_bool() ? "true" : "false";
  } else if (value.is_number()) {
    const double n = value.as_number();
    char text[32];
    // Integral values below 2^53 in magnitude are printed without a fraction, so 3.0 becomes "3";
    // other values use 17 significant digits, so 1e20 becomes "1e+20".
    if (std::nearbyint(n) == n && std::fabs(n) < 9007199254740992.0) {
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(n));
    } else {
      std::snprintf(text, sizeof text, "%.17g", n);
    }
    out += text;
  } else if (value.is_string()) {
    write_string(out, value.as_string());
  } else if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& item : value.as_array()) {
      if (!first) out += ',';
      first = false;
      write(out, item);
    }
    out += ']';
  } else {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value.as_object()) {
      if (!first) out += ',';
      first = false;
      write_string(out, key);
      out += ':';
      write(out, item);
    }
    out += '}';
  }
}

}  // namespace

std::optional<Value> parse(std::string_view text) { return Parser(text).document(); }

std::string dump(const Value& value) {
  std::string out;
  write(out, value);
  return out;
}

}  // namespace qm::json
