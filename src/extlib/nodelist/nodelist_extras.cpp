/*
 * Turns the control file's text into two tables, one of cost rules and one of passwords, and
 * answers from them. Read finds the file and hands its text to Parse, which feeds the lines to
 * ParseLine; CostOf scans the rules in file order, while PasswordOf looks up the packed address.
 * Reading goes on past bad lines, so one mistake does not lose the other settings.
 */
#include "nodelist/nodelist_extras.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "nodelist/list_files.h"
#include "nodelist/text_fields.h"

namespace fido::nodelist {

namespace {

constexpr std::size_t kMaxPassword = 39;
constexpr unsigned kMaxCost = 65535;

// The words are views into line, so they are valid only as long as its text is.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (true) {
    start = line.find_first_not_of(" \t", start);
    if (start == std::string_view::npos) return words;
    std::size_t end = line.find_first_of(" \t", start);
    words.push_back(line.substr(start, end == std::string_view::npos ? line.npos : end - start));
    if (end == std::string_view::npos) return words;
    start = end;
  }
}

// The digits of a phone or prefix made of digits and dashes; false for anything else.
bool DialDigits(std::string_view phone, std::string& digits) {
  // Text without digits, such as "-", also succeeds and leaves digits empty; callers have to test
  // for that.
  digits.clear();
  for (char c : phone) {
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
    } else if (c != '-') {
      return false;
    }
  }
  return true;
}

bool ParseCost(std::string_view text, std::uint16_t& cost) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > kMaxCost) return false;
  cost = static_cast<std::uint16_t>(value);
  return true;
}

std::filesystem::path FindIgnoringCase(const std::filesystem::path& directory, std::string_view name) {
  std::error_code ec;
  for (const auto& entry : DirectoryEntries(directory)) {
    if (EqualsIgnoreCase(entry.path().filename().string(), name) && entry.is_regular_file(ec)) return entry.path();
  }
  return {};
}

}  // namespace

NodelistExtras NodelistExtras::Read(const std::filesystem::path& directory, std::string& problem) {
  std::filesystem::path file = FindIgnoringCase(directory, kFileName);
  if (file.empty()) return {};
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file.filename().string(), problem);
}

NodelistExtras NodelistExtras::Parse(std::string_view text, std::string_view name, std::string& problem) {
  NodelistExtras extras;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = TrimBlanks(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    // ParseLine stands first so that it runs for the line even once problem is set; a text already
    // in problem is kept.
    if (!extras.ParseLine(line) && problem.empty()) {
      problem = std::string(name) + ": line " + std::to_string(lineNumber) + " not understood";
    }
  }
  return extras;
}

bool NodelistExtras::ParseLine(std::string_view line) {
  std::vector<std::string_view> words = Words(line);
  if (words.size() != 3) return false;
  if (EqualsIgnoreCase(words[0], "Cost")) {
    CostRule rule;
    bool all = words[1] == "*";
    // Both "*" and "-" store an empty prefix, which every number starts with; "--" also has no
    // digits but is refused.
    if (!all && (!DialDigits(words[1], rule.prefix) || (rule.prefix.empty() && words[1] != "-"))) return false;
    if (!ParseCost(words[2], rule.cost)) return false;
    costs_.push_back(std::move(rule));
    return true;
  }
  if (EqualsIgnoreCase(words[0], "Password")) {
    auto key = ParseAddressForNodelist(words[1]);
    if (!key || words[2].size() > kMaxPassword) return false;
    passwords_.try_emplace(*key, words[2]);
    return true;
  }
  return false;
}

std::uint16_t NodelistExtras::CostOf(std::string_view phone) const {
  std::string digits;
  if (!DialDigits(phone, digits) || digits.empty()) return 0;
  // With rules 7-095- at 10 and then - at 100, phone 7-095-123 becomes "7095123" and costs 10, and
  // 1-212-555 costs 100; in the reverse order both would cost 100.
  auto match =
      std::find_if(costs_.begin(), costs_.end(), [&](const CostRule& rule) { return digits.starts_with(rule.prefix); });
  return match == costs_.end() ? 0 : match->cost;
}

// The view points into passwords_, so it must not outlive this object; an unlisted key gives an
// empty view, and a point does not inherit the password of its node.
std::string_view NodelistExtras::PasswordOf(NodeKey key) const {
  auto found = passwords_.find(key);
  return found == passwords_.end() ? std::string_view{} : std::string_view{found->second};
}

}  // namespace fido::nodelist
