/*
 * Implements the text-only path functions. segments splits a path into its non-empty parts,
 * normalize rebuilds a path from those parts, and join, basename, dirname and extname are built on
 * top of that splitting or on trim_trailing_slashes.
 */
#include "core/path_text.h"

namespace qm::path_text {
namespace {

// Empty segments are dropped, so "/a//b/" gives ["a", "b"] and the leading or trailing "/" are
// left to the callers to note.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = path.find('/', start);
    const std::size_t stop = end == std::string_view::npos ? path.size() : end;
    if (stop > start) out.push_back(path.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// Keeps a lone "/": "///" becomes "/", "a//" becomes "a".
std::string_view trim_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  const bool trailing = path.back() == '/';
  std::vector<std::string_view> kept;
  for (const auto segment : segments(path)) {
    if (segment == ".") continue;
    // A ".." cancels the last kept name but not an earlier ".."; e.g. "/a/../../b/./c/" becomes
    // "/b/c/", and "../a/.." becomes "..".
    if (segment == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(segment);
      }
      continue;
    }
    kept.push_back(segment);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  if (out.empty()) return ".";
  if (trailing && out != "/") out += '/';
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  // Because normalize runs on the joined text, an absolute first part keeps the result absolute,
  // e.g. ["/a", "b/../c"] gives "/a/c".
  return normalize(joined);
}

std::string basename(std::string_view path, std::string_view suffix) {
  path = trim_trailing_slashes(path);
  if (path == "/") return "";
  const std::size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The segment must be longer than the suffix, so "a.txt" with ".txt" gives "a" but ".txt" stays
  // ".txt".
  if (!suffix.empty() && base.size() > suffix.size() && base.ends_with(suffix)) {
    base.remove_suffix(suffix.size());
  }
  return std::string(base);
}

std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  path = trim_trailing_slashes(path);
  if (path == "/") return "/";
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // Slashes between the directory and the last segment are trimmed, e.g. "/a//b" gives "/a", and
  // "/a" leaves an empty directory part, which becomes "/".
  std::string_view dir = path.substr(0, slash);
  dir = trim_trailing_slashes(dir);
  if (dir.empty()) return "/";
  return std::string(dir);
}

std::string extname(std::string_view path) {
  const std::string base = basename(path);
  const std::size_t dot = base.rfind('.');
  // A dot at index 0 is not an extension; "a.tar.gz" gives ".gz", and "a." gives ".".
  if (dot == std::string::npos || dot == 0) return "";
  return base.substr(dot);
}

}  // namespace qm::path_text
