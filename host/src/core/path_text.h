#pragma once
// Path text operations for the host bridge's path commands. They work on
// the text alone (POSIX form, "/" separated) and never touch the file
// system, so a page cannot learn or reach anything through them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::path_text {

// Collapses repeated "/", "." segments and ".." with the segment before it;
// ".." above the root of an absolute path stays at the root, leading ".."
// of a relative path are kept. A trailing "/" is kept; "" becomes ".".
std::string normalize(std::string_view path);

// Joins the non-empty parts with "/" and normalises the result; no parts
// (or only empty ones) give ".".
std::string join(const std::vector<std::string>& parts);

bool is_absolute(std::string_view path);

// The last segment, ignoring trailing "/"; `suffix` is removed from its end
// when it matches and is not the whole segment.
std::string basename(std::string_view path, std::string_view suffix = {});

// Everything before the last segment: "/" for a segment under the root,
// "." when there is no directory part.
std::string dirname(std::string_view path);

// From the last "." of the last segment on; "" when it has none or the
// only "." starts the segment (".profile").
std::string extname(std::string_view path);

}  // namespace qm::path_text
