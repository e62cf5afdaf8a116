#include "core/settings.h"

#include <cstdio>

namespace settings {

namespace {

// The value of key in section, or defaultValue, cut to size - 1 bytes as the reader cuts it.
template <unsigned Size>
std::string Read(const char* section, const char* key, const char* defaultValue) {
  char value[Size];
  CfgSection(section, kConfigFile).GetString(key, value, Size, defaultValue);
  return value;
}

}  // namespace

std::string OutboundPath() { return Read<260>("outbound", "path", ""); }
std::string OwnAddress() { return Read<128>("outbound", "address", kDefaultOwnAddress); }
int RescanMinutes() { return CfgSection("outbound", kConfigFile).GetInt("rescan", 3); }

std::string NodelistPath() { return Read<260>("nodelist", "path", ""); }
std::string NodelistCharset() { return Read<32>("nodelist", "charset", "cp866"); }

std::string MailerTaskName() { return Read<80>("mailer", "taskname", ""); }
std::string RescanFlagPath() { return Read<260>("mailer", "rescan_flag", "\\rescan.01"); }

std::string Font(const char* key) { return Read<128>("fonts", key, ""); }

int LogQuantity() { return CfgSection("Log", kConfigFile).GetInt("quantity", 1); }

std::string LogPipe(int logNumber) {
  char key[16];
  std::snprintf(key, sizeof key, "pipe%u", static_cast<unsigned>(logNumber));
  return Read<260>("log", key, "");
}

std::string LogConnect() { return Read<80>("log", "connect", ""); }
bool SeverityColours() { return CfgSection("log", kConfigFile).GetInt("severity colours", 1) != 0; }
CfgSection LogSection() { return CfgSection("log", kConfigFile); }

CfgSection AnalyserSection() { return CfgSection("pipe analyser", kConfigFile); }
CfgSection MelodiesSection() { return CfgSection("melodies", kConfigFile); }
CfgSection CommandHistorySection() { return CfgSection("commands history", kConfigFile); }

std::string LongLineNotice() { return CfgLongLineNotice(kConfigFile); }

}  // namespace settings
