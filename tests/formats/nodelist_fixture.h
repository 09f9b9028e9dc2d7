// Small nodelists written for the tests: every keyword, the kinds of flags, a zone, regions
// and nets, and the helpers that give them their first line's CRC.
#pragma once
#include <string>
#include <string_view>

#include "formats/crc16.h"
#include "formats/nodelist.h"

namespace nodelist_testing {

// The body (from the second line on) with LF line ends.
inline constexpr std::string_view kBody =
    ";S A small list for the tests\n"
    ";\n"
    "Zone,2,Europe_and_Russia,Moscow,Zone_Coordinator,7-095-111-2233,9600,CM,XA,V34,INA:z2.example.net,IBN\n"
    ",20,Zone_Node,Tver,Oleg_Orlov,7-0822-11-22-33,2400,V22\n"
    "Region,50,Russia,Moscow,Region_Coordinator,7-095-222-3344,33600,CM,V34,V42B\n"
    ",123,Region_Node,Kaluga,Pavel_Popov,7-0842-55-66-77,9600,V32,TBF\n"
    "Host,5020,Moscow_Net,Moscow,Net_Host,7-095-333-4455,33600,CM,XX,V34,V42B,X2C\n"
    "Hub,100,Moscow_Hub,Moscow,Hub_Person,7-095-444-5566,33600,CM,V32B,V42B\n"
    ",101,Night_Owl_BBS,Moscow,Ivan_Petrov,7-095-555-6677,14400,V32B,V42B,XA,U,TuB\n"
    ",102,Zmh_Only,Zelenograd,Anna_Smirnova,7-095-666-7788,2400,V22\n"
    "Pvt,103,Private_Point,Moscow,Hidden_Sysop,-Unpublished-,9600,MO,LO\n"
    "Hold,104,Internet_Only_Station_With_A_Long_Name,Moscow,Net_Admin,000-1-2-3-4,300,ITN:60177,INA:bbs.example.org,IBN\n"
    "Down,105,Gone_BBS,Moscow,Nobody,7-095-777-8899,9600,CM\n"
    ",106,Five_Part_Phone,Penza,Boris_Ivanov,7-84149-5-63-36,33600,V34,TAX,LO,ENC\n"
    "Host,6000,Samara_Net,Samara,Host_Two,7-846-123-4567,9600,CM\n"
    ",1,Samara_BBS,Samara,Sergey_Sidorov,7-846-765-4321,19200,V32T,V34,V42B,HST,H16,ZYX,X2S,V90C,XW\n"
    ",2,Long_Phone,Samara,Olga,7-846-765-4321-1234-5678,9600,CM\n"
    "Region,55,Other_Region,Kiev,Coordinator,380-44-123-4567,9600,CM\n"
    ",7,Kiev_Node,Kiev,Taras,380-44-765-4321,9600,V34\n"
    "Zone,1,North_America,Ottawa,Zone_One,1-613-555-0100,9600,CM\n"
    "Host,100,Ottawa_Net,Ottawa,Host_Three,1-613-555-0101,9600,CM\n"
    ",5,Maple_BBS,Ottawa,John_Smith,1-613-555-0102,33600,V34\n";

inline constexpr std::string_view kFirstLinePrefix = ";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 : ";

// body with CR LF in place of LF.
inline std::string WithCrLf(std::string_view body) {
  std::string out;
  for (char c : body) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A whole nodelist: the first line carrying the CRC of body as nodelists reckon it (every
// line taken as ending in CR LF), then body, then 0x1A. crlf: the file's own line ends.
inline std::string Nodelist(std::string_view body, bool crlf = true, std::string_view prefix = kFirstLinePrefix) {
  const std::string canonical = WithCrLf(body);
  const std::string first = std::string(prefix) + formats::nodelist::CrcText(formats::Crc16(canonical));
  return crlf ? first + "\r\n" + canonical + "\x1A" : first + "\n" + std::string(body) + "\x1A";
}

}  // namespace nodelist_testing
