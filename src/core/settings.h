// Every setting ORVEX and orvexctl read from orvex.cfg (found as core/config_location.h says; a
// relative path in it is taken relative to its directory): the file is named here once, and each
// section, key and default is declared once, behind a named accessor.
// Each call reads the file anew (see config/cfg_section.h) unless its value is kept: a value
// needed again and again is kept after its first read, where 0 or "" means "not read yet", so a
// configured 0 or empty value is read again at each use. A value cut to its size is cut between
// characters only where the reader does so. Any thread, unless said otherwise.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/cfg_section.h"

inline constexpr const char* kConfigFile = "orvex.cfg";

// The built-in own address, used when orvex.cfg has none.
inline constexpr const char* kDefaultOwnAddress = "2:5020/9999@fidonet";

namespace settings {

// [outbound] path: the outbound directory of the own zone; "" when not set (at most 259 bytes).
std::string OutboundPath();
// [outbound] address: the own address, the built-in one when the key is missing (at most 127).
std::string OwnAddress();
// [outbound] path and address read together, the file opened once.
struct OutboundSettings {
  std::string path;
  std::string ownAddress;
};
OutboundSettings ReadOutboundSettings();
// [outbound] rescan: minutes between rescans, 3 when not set; kept. Window thread.
int RescanMinutes();

// [nodelist] path: the nodelist directory; "" when not set (at most 259 bytes).
std::string NodelistPath();
// [nodelist] charset: the code page of the lists' texts (an iconv name), "cp866" when not set
// (at most 31 bytes).
std::string NodelistCharset();

// [mailer] taskname: the mailer's task title; "" when not set (at most 79 bytes).
std::string MailerTaskName();
// The same, kept: the title the mailer command searches the task list for. Window thread.
std::string KeptMailerTaskName();
// [mailer] rescan_flag: the file binkd watches for a rescan (at most 259 bytes); kept. The old
// default "\rescan.01" named a file in the drive's root; the caller reads it as "/rescan.01".
std::string RescanFlagPath();

// [mailer] config: binkd's configuration file (binkd.cfg); "" when not set (at most 259 bytes).
std::string BinkdConfigPath();

// [fonts] key: a font as "size.name"; "" when not set (at most 127 bytes).
std::string Font(const char* key);

// Log numbers run from 1 to kMaxLogNumber: the keys pipe<N> and charset<N>, and the windows.
inline constexpr int kMaxLogNumber = 19;
// [Log] quantity: how many log windows, 1 when not set; kept. A larger quantity than
// kMaxLogNumber gives kMaxLogNumber and a notice. readNow, when given, tells whether this call
// read the file. Window thread.
int LogQuantity(bool* readNow = nullptr);
// What the kept quantity was told with ("Log quantity 400 is too large: 19 log windows"), or "".
const char* LogQuantityNotice();
// [log] pipe<N>: the pipe of log window N; "" when not set (at most 259 bytes).
std::string LogPipe(int logNumber);
// [log] connect: the Connection button's text as written, quotes and all (at most 79 bytes).
std::string LogConnect();
// The same without its quotes (the first character dropped, the text ending at the next double
// quote); kept. Window thread.
const char* ConnectText();
// [log] "severity colours": whether error and warning lines are coloured; on when not set; kept.
bool SeverityColours();
// [log], for the code page keys "charset<N>" and "charset" (log_charset.cpp).
CfgSection LogSection();

// [pipe analyser]: the patterns in the file's order (keys listed into 32768 bytes).
std::vector<std::string> AnalyserPatterns();
// The patterns kept, or null while they are not read: the list is read again while it is empty.
// KeptAnalyserPatterns reads them when they are not kept; PeekAnalyserPatterns never reads.
std::shared_ptr<const std::vector<std::string>> KeptAnalyserPatterns();
std::shared_ptr<const std::vector<std::string>> PeekAnalyserPatterns();
// [pipe analyser] pattern: the reaction to a pattern; "" when none (at most 255 bytes).
std::string AnalyserReaction(const char* pattern);
// [melodies] name: the notes of a melody; "" when none (at most 255 bytes).
std::string MelodyNotes(const char* name);
// [commands history]: the command box's history lines (keys listed into 16000 bytes).
std::vector<std::string> CommandHistory();

// The first line of orvex.cfg too long for the reader, or "" (see CfgLongLineNotice).
std::string LongLineNotice();

// Forget kept values, as a new run would. For tests; ForgetRescanMinutes also for a new main
// dialog, whose timer reads its interval afresh.
void ForgetLogSettings();       // the log quantity and its notice, the connect text, the colours
void ForgetAnalyserPatterns();  // no reaction may be running
void ForgetRescanMinutes();

}  // namespace settings
