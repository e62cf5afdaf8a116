#include "core/settings.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/config_location.h"

namespace settings {

namespace {

CfgSection Section(const char* name) { return CfgSection(name, ConfigFile().c_str()); }

// A path key's value: a relative path is taken relative to the configuration file's directory.
template <unsigned Size>
std::string ReadPath(const char* section, const char* key, const char* defaultValue) {
  std::string file = ConfigFile();
  char value[Size];
  CfgSection(section, file.c_str()).GetString(key, value, Size, defaultValue);
  return PathFromConfig(value, file);
}

// The value of key in section, or defaultValue, cut to size - 1 bytes as the reader cuts it.
template <unsigned Size>
std::string Read(const CfgSection& section, const char* key, const char* defaultValue) {
  char value[Size];
  section.GetString(key, value, Size, defaultValue);
  return value;
}

// The keys of a section, in the file's order, listed into a buffer of Size bytes.
template <unsigned Size>
std::vector<std::string> Keys(const char* section) {
  std::vector<char> keys(Size);
  Section(section).GetString(nullptr, keys.data(), Size, "");
  // The reader zero-fills the buffer and always leaves its last byte zero; an empty key ends
  // the list.
  std::vector<std::string> list;
  for (const char* key = keys.data(); *key != '\0'; key += std::strlen(key) + 1) list.emplace_back(key);
  return list;
}

std::string OutboundPathIn(const CfgSection& outbound, const std::string& file) {
  return PathFromConfig(Read<260>(outbound, "path", ""), file);
}
std::string OwnAddressIn(const CfgSection& outbound) { return Read<128>(outbound, "address", kDefaultOwnAddress); }

// Kept values, 0 or empty while not read. Those of the window thread alone need no lock; the
// rescan flag and the analyser patterns, read from other threads too, take the mutex.
std::mutex keptMutex;
int rescanMinutes = 0;
std::string mailerTaskName;
std::string rescanFlagPath;
int logQuantity = 0;
char quantityNotice[80];
char connectText[80];
std::atomic<int> severityColours{0};  // 0 not read yet, 1 on, 2 off
std::shared_ptr<const std::vector<std::string>> analyserPatterns;

}  // namespace

std::string OutboundPath() {
  std::string file = ConfigFile();
  return OutboundPathIn(CfgSection("outbound", file.c_str()), file);
}
std::string OwnAddress() { return OwnAddressIn(Section("outbound")); }

OutboundSettings ReadOutboundSettings() {
  std::string file = ConfigFile();
  CfgText text(file.c_str());
  CfgSection outbound("outbound", text);
  return {OutboundPathIn(outbound, file), OwnAddressIn(outbound)};
}

int RescanMinutes() {
  if (rescanMinutes == 0) rescanMinutes = Section("outbound").GetInt("rescan", 3);
  return rescanMinutes;
}

std::string NodelistPath() { return ReadPath<260>("nodelist", "path", ""); }
std::string NodelistCharset() { return Read<32>(Section("nodelist"), "charset", "cp866"); }

std::string MailerTaskName() { return Read<80>(Section("mailer"), "taskname", ""); }

std::string KeptMailerTaskName() {
  if (mailerTaskName.empty()) mailerTaskName = MailerTaskName();
  return mailerTaskName;
}

std::string RescanFlagPath() {
  std::lock_guard lock(keptMutex);
  if (rescanFlagPath.empty()) rescanFlagPath = ReadPath<260>("mailer", "rescan_flag", "\\rescan.01");
  return rescanFlagPath;
}

std::string BinkdConfigPath() { return ReadPath<260>("mailer", "config", ""); }

std::string Font(const char* key) { return Read<128>(Section("fonts"), key, ""); }

int LogQuantity(bool* readNow) {
  if (readNow != nullptr) *readNow = logQuantity == 0;
  if (logQuantity != 0) return logQuantity;
  int quantity = Section("Log").GetInt("quantity", 1);
  if (quantity > kMaxLogNumber) {
    std::snprintf(quantityNotice, sizeof quantityNotice, "Log quantity %d is too large: %d log windows", quantity,
                  kMaxLogNumber);
    quantity = kMaxLogNumber;
  }
  logQuantity = quantity;
  return logQuantity;
}

const char* LogQuantityNotice() { return quantityNotice; }

std::string LogPipe(int logNumber) {
  char key[16];
  std::snprintf(key, sizeof key, "pipe%u", static_cast<unsigned>(logNumber));
  return ReadPath<260>("log", key, "");
}

std::string LogConnect() { return Read<80>(Section("log"), "connect", ""); }

const char* ConnectText() {
  if (connectText[0] != '\0') return connectText;
  std::string value = LogConnect();
  // The value is written in double quotes: drop the first character, end at the next quote.
  const char* inner = value.empty() ? value.c_str() : value.c_str() + 1;
  std::snprintf(connectText, sizeof connectText, "%.*s", static_cast<int>(std::strcspn(inner, "\"")), inner);
  return connectText;
}

bool SeverityColours() {
  int setting = severityColours.load();
  if (setting == 0) {
    setting = Section("log").GetInt("severity colours", 1) != 0 ? 1 : 2;
    severityColours.store(setting);
  }
  return setting == 1;
}

CfgSection LogSection() { return Section("log"); }

std::vector<std::string> AnalyserPatterns() { return Keys<32768>("pipe analyser"); }

std::shared_ptr<const std::vector<std::string>> KeptAnalyserPatterns() {
  std::lock_guard lock(keptMutex);
  if (analyserPatterns == nullptr || analyserPatterns->empty()) {
    analyserPatterns = std::make_shared<const std::vector<std::string>>(AnalyserPatterns());
  }
  return analyserPatterns;
}

std::shared_ptr<const std::vector<std::string>> PeekAnalyserPatterns() {
  std::lock_guard lock(keptMutex);
  return analyserPatterns;
}

std::string AnalyserReaction(const char* pattern) { return Read<256>(Section("pipe analyser"), pattern, ""); }
std::string MelodyNotes(const char* name) { return Read<256>(Section("melodies"), name, ""); }
std::vector<std::string> CommandHistory() { return Keys<16000>("commands history"); }

std::string LongLineNotice() { return CfgLongLineNotice(ConfigFile().c_str()); }

void ForgetLogSettings() {
  logQuantity = 0;
  quantityNotice[0] = '\0';
  connectText[0] = '\0';
  severityColours.store(0);
}

void ForgetAnalyserPatterns() {
  std::lock_guard lock(keptMutex);
  analyserPatterns.reset();
}

void ForgetRescanMinutes() { rescanMinutes = 0; }

}  // namespace settings
