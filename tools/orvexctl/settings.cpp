/*
 * Reads one text value through CfgSection, using a 260-byte buffer and an empty default.
 */
#include "settings.h"

#include "config/cfg_section.h"

namespace orvexctl {

std::string ReadSetting(const char* file, const char* section, const char* key) {
  char value[260];
  CfgSection(section, file).GetString(key, value, sizeof value, "");
  return value;
}

}  // namespace orvexctl
