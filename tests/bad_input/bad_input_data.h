// Inputs shared by the bad-input tables: seeded random bytes, and a small outbound of two nodes
// written as binkd and a tosser leave it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "support/temp_dir.h"

// size bytes of every value 0..255, the same for the same seed.
std::string RandomBytes(std::size_t size, unsigned seed);

// Two nodes in dir/outb (own zone 2): 2:5020/1 with a netmail packet, 2:5020/2 with a file to
// send (crash). Their node lines begin with these addresses.
void WriteTwoNodes(const TempDir& dir);

// Settings of a program that works on dir/outb and touches a flag file of the test's own.
std::string GoodSettings(const TempDir& dir);
// Writes those settings, makes dir the current directory and points theOutbound, which read its
// path when this process started, at dir/outb.
void EnterProgramDirectory(TempDir& dir);

// Every entry under root: relative path to its content (regular files), "-> target" (symbolic
// links), "<dir>" or "<special>". Never opens anything but regular files.
std::map<std::string, std::string> TreeSnapshot(const std::filesystem::path& root);

// The fields of a comma-separated line.
std::size_t FieldCount(const std::string& line);
