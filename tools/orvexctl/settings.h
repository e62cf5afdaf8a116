// The settings orvexctl reads from "orvex.cfg" in the current directory.
#pragma once

#include <string>

namespace orvexctl {

inline constexpr const char* kConfigFile = "orvex.cfg";

// Key of section in file, "" when the file, section or key is missing or the value is blank.
// Section names and keys are compared without regard to case; the value keeps its leading
// blanks and loses its trailing ones.
std::string ReadSetting(const char* file, const char* section, const char* key);

}  // namespace orvexctl
