// Every setting ORVEX and orvexctl read from orvex.cfg in the current directory: the file is
// named here once, and each section, key and default is declared once, behind a named accessor.
// Each call reads the file anew (see config/cfg_section.h); a value cut to its size is cut
// between characters only where the reader does so. Any thread.
#pragma once

#include <string>

#include "config/cfg_section.h"

inline constexpr const char* kConfigFile = "orvex.cfg";

// The built-in own address, used when orvex.cfg has none.
inline constexpr const char* kDefaultOwnAddress = "2:5020/9999@fidonet";

namespace settings {

// [outbound] path: the outbound directory of the own zone; "" when not set (at most 259 bytes).
std::string OutboundPath();
// [outbound] address: the own address, the built-in one when the key is missing (at most 127).
std::string OwnAddress();
// [outbound] rescan: minutes between rescans, 3 when not set.
int RescanMinutes();

// [nodelist] path: the nodelist directory; "" when not set (at most 259 bytes).
std::string NodelistPath();
// [nodelist] charset: the code page of the lists' texts (an iconv name), "cp866" when not set
// (at most 31 bytes).
std::string NodelistCharset();

// [mailer] taskname: the mailer's task title; "" when not set (at most 79 bytes).
std::string MailerTaskName();
// [mailer] rescan_flag: the file binkd watches for a rescan (at most 259 bytes). The old
// default "\rescan.01" named a file in the drive's root; the caller reads it as "/rescan.01".
std::string RescanFlagPath();

// [fonts] key: a font as "size.name"; "" when not set (at most 127 bytes).
std::string Font(const char* key);

// [Log] quantity: how many log windows, 1 when not set.
int LogQuantity();
// [log] pipe<N>: the pipe of log window N; "" when not set (at most 259 bytes).
std::string LogPipe(int logNumber);
// [log] connect: the Connection button's text as written, quotes and all (at most 79 bytes).
std::string LogConnect();
// [log] "severity colours": whether error and warning lines are coloured; on when not set.
bool SeverityColours();
// [log], for the code page keys "charset<N>" and "charset" (log_charset.cpp).
CfgSection LogSection();

// [pipe analyser]: the patterns and their reactions.
CfgSection AnalyserSection();
// [melodies]: the notes of each melody.
CfgSection MelodiesSection();
// [commands history]: the command box's history lines.
CfgSection CommandHistorySection();

// The first line of orvex.cfg too long for the reader, or "" (see CfgLongLineNotice).
std::string LongLineNotice();

}  // namespace settings
