// Writes the demo's nodelist: a few thousand invented nodes in zones 1 and 2, among them the
// demo's own node, its uplink and a node that never answers, with a correct check value.
//   make_demo_nodelist DIR
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "nodelist/nodelist_crc.h"

namespace {

// Builds the whole body in memory first, because the header line that precedes it carries a CRC
// over that body. Nested loops walk zone, region, net and node, and one running seed picks names,
// towns and flags, so repeated runs give identical bytes. Name and Flags turn a seed into fields,
// and Node joins them into one line.
const char* kFirst[] = {"Alex",  "Boris", "Carla", "Dmitri", "Elena", "Frank", "Greta", "Hans", "Irina", "Jon",
                        "Katja", "Lars",  "Marta", "Nils",   "Olga",  "Pavel", "Rosa",  "Sven", "Tanja", "Uwe"};
const char* kLast[] = {"Ivanov", "Schmidt", "Rossi", "Novak", "Berg", "Larsen", "Petrov", "Weber", "Costa", "Horvat"};
const char* kTown[] = {"Moscow", "Berlin", "Riga", "Prague", "Oslo", "Vienna", "Turin", "Kyiv", "Tallinn", "Bern"};
const char* kFlags[] = {"CM,IBN,INA:{host}", "IBN,INA:{host}", "CM,IBN", "IBN,ITN", "CM,XA,V34,IBN"};

// The remainder picks the first name and the quotient the last: seed 27 gives Hans_Schmidt. Names
// repeat after 200 seeds.
std::string Name(unsigned seed) { return std::string(kFirst[seed % 20]) + "_" + kLast[(seed / 20) % 10]; }

std::string Flags(unsigned seed, const std::string& host) {
  std::string flags = kFlags[seed % 5];
  auto at = flags.find("{host}");
  // 6 is the length of "{host}"; templates without it pass through unchanged.
  if (at != std::string::npos) flags.replace(at, 6, host);
  return flags;
}

void Node(std::ostringstream& out, const char* keyword, unsigned number, const std::string& system,
          const std::string& town, const std::string& sysop, unsigned seed) {
  std::string host = "f" + std::to_string(number) + ".demo.example";
  out << keyword << ',' << number << ',' << system << ',' << town << ',' << sysop << ",-Unpublished-,300,"
      << Flags(seed, host) << "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_nodelist DIR\n");
    return 2;
  }
  std::ostringstream body;
  body << ";S Demo nodelist of the ORVEX console: invented nodes only.\r\n;\r\n";
  unsigned seed = 7;
  for (unsigned zone : {2u, 1u}) {
    body << "Zone," << zone << ",Demo_Zone_" << zone << "_Gate,Somewhere," << Name(seed++)
         << ",-Unpublished-,300,CM,IBN\r\n";
    unsigned region = zone == 2 ? 50 : 13;
    body << "Region," << region << ",Demo_Region," << kTown[seed % 10] << ',' << Name(seed)
         << ",-Unpublished-,300,CM,IBN\r\n";
    ++seed;
    for (unsigned net = zone == 2 ? 5020 : 261; net < (zone == 2 ? 5035u : 270u); ++net) {
      body << "Host," << net << ",Demo_Net_" << net << ',' << kTown[net % 10] << ',' << Name(seed++)
           << ",-Unpublished-,300,CM,IBN,INA:net" << net << ".demo.example\r\n";
      for (unsigned node = 1; node <= 230; ++node) {
        // Unsigned arithmetic wraps, which this generator relies on. It steps before the fixed
        // entries below, so they use up a value too.
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so bits 8 to 23 are used.
        unsigned s = (seed >> 8) & 0xFFFF;
        if (zone == 2 && net == 5020 && node == 2) {
          body << "Hub,2,Demo_Uplink,Moscow,Olga_Petrova,-Unpublished-,300,CM,IBN:24581,INA:127.0.0.1\r\n";
          continue;
        }
        if (zone == 2 && net == 5020 && node == 3) {
          body << "Down,3,Silent_Point_BBS,Riga,Nils_Berg,-Unpublished-,300,IBN:24589,INA:127.0.0.1\r\n";
          continue;
        }
        // Pvt is tested first, so 899, divisible by both, is Pvt. An empty keyword makes the line
        // start with a comma, like the 9999 entry below.
        const char* keyword = (s % 29 == 0) ? "Pvt" : (s % 31 == 0) ? "Hold" : "";
        Node(body, keyword, node, "Demo_Station_" + std::to_string(s % 1000), kTown[s % 10], Name(s), s);
      }
      if (zone == 2 && net == 5020)
        body << ",9999,ORVEX_Demo_Node,Moscow,Demo_Sysop,-Unpublished-,300,CM,IBN:24580,INA:127.0.0.1\r\n";
    }
  }
  std::string text = body.str();
  unsigned crc = fido::nodelist::Crc16(0, text);  // every line of the body ends in CR LF
  char header[128];
  // Five digits with leading zeros: a CRC of 42 prints as 00042.
  std::snprintf(header, sizeof header, ";A Demo Nodelist for Wednesday, December 16, 2026 -- Day number 350 : %05u\r\n",
                crc);
  // Binary mode keeps CR LF untranslated, so the file matches the bytes the CRC covered.
  std::ofstream file(std::string(argv[1]) + "/NODELIST.350", std::ios::binary | std::ios::trunc);
  // The closing 0x1A, the DOS end-of-file mark, is outside the CRC.
  file << header << text << '\x1a';
  return file ? 0 : 1;
}
