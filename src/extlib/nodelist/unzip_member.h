// Unpacking a zipped nodelist (NODELIST.Znn, the official distribution archive) through the
// system's "unzip" program, started directly (never through a shell) with its output read
// from a pipe. No unzip, a damaged archive or a member larger than maxSize gives nothing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fido::nodelist {

// The member named base.* (any case), or every member when the archive has no such name.
std::optional<std::string> UnzipMember(const std::filesystem::path& archive, std::string_view base,
                                       std::size_t maxSize);

}  // namespace fido::nodelist
