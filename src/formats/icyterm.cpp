// IcyTerm's phone book (phonebook.toml): the version first, then one table per BBS,
//
//   version = "1.1.0"
//
//   [[addresses]]
//   system_name = "Северный Ветер"
//   address = "1234567"
//   protocol = "Modem"
//   terminal_type = "Ansi"
//   screen_mode = "Vga(80, 25)"
//   comment = "Телефон: 123-45-67; ..."
//
// Texts are TOML basic strings (UTF-8, with escapes). A file is read back by icyterm_reader's
// rules; the pieces that --merge keeps are the lines of each table as they stand.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "formats/icyterm_reader.h"
#include "formats/list_values.h"
#include "formats/phonebook.h"
#include "formats/reader.h"
#include "formats/registry.h"
#include "formats/text_blocks.h"
#include "formats/text_buffer.h"

namespace formats {

namespace {

constexpr std::string_view kHead = "version = \"1.1.0\"\n\n";

// A character as it stands in a TOML basic string, at p (at most 6 bytes): where it ends.
char* PutEscaped(char* p, char c) {
  const auto b = static_cast<unsigned char>(c);
  switch (c) {
    case '"': return Put(p, "\\\"");
    case '\\': return Put(p, "\\\\");
    case '\n': return Put(p, "\\n");
    case '\t': return Put(p, "\\t");
    case '\r': return Put(p, "\\r");
    default: break;
  }
  if (b >= 0x20 && b != 0x7F) {
    *p = c;
    return p + 1;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  p = Put(p, "\\u00");
  *p++ = kHex[b >> 4];
  *p++ = kHex[b & 15];
  return p;
}

// The bytes that a TOML basic string escapes: the control characters, the quote and the backslash.
constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> t{};
  for (size_t b = 0; b < t.size(); ++b) t[b] = b < 0x20 || b == 0x7F || b == '"' || b == '\\';
  return t;
}();

// A UTF-8 text as a TOML basic string, quotes and all, at p (at most 6 bytes a byte and 2): as it
// is where none of its bytes is escaped, as most names and numbers are.
char* PutQuoted(char* p, std::string_view text) {
  *p++ = '"';
  bool plain = true;
  for (const char c : text) plain &= !kEscaped[static_cast<unsigned char>(c)];
  if (plain) {
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p += text.size();
  } else {
    for (const char c : text) p = PutEscaped(p, c);
  }
  *p++ = '"';
  return p;
}

// Each code page 866 byte in a TOML basic string: its UTF-8 bytes, escaped where TOML asks
// (at most 6), and their count.
struct TomlChar {
  char bytes[7];
  uint8_t length;
};

const std::array<TomlChar, 256>& TomlChars() {
  static const std::array<TomlChar, 256> table = [] {
    std::array<TomlChar, 256> t{};
    for (size_t b = 0; b < t.size(); ++b) {
      char utf8[4];
      const char c = static_cast<char>(b);
      const char* const end = PutCp866AsUtf8(utf8, std::string_view(&c, 1));
      char* p = t[b].bytes;
      for (const char* u = utf8; u != end; ++u) p = PutEscaped(p, *u);
      t[b].length = static_cast<uint8_t>(p - t[b].bytes);
    }
    return t;
  }();
  return table;
}

// Sixteen code page 866 bytes at once, in the compiler's vectors (SSE2 and the like).
using Bytes16 = uint8_t __attribute__((vector_size(16)));
constexpr Bytes16 Each(uint8_t b) { return Bytes16{} + b; }
// Which of sixteen bytes a comparison found (0xFF where it did), a bit each.
template <typename Found>
unsigned Bits(Found found) {
  unsigned bits = 0;
#if defined(__SSE2__)
  __m128i v;
  std::memcpy(&v, &found, sizeof v);
  bits = static_cast<unsigned>(_mm_movemask_epi8(v));
#else
  uint8_t bytes[16];
  std::memcpy(bytes, &found, sizeof bytes);
  for (unsigned i = 0; i < 16; ++i) bits |= (bytes[i] >> 7) << i;
#endif
  return bits;
}

#if defined(__x86_64__)
#define ZALVOR_TOML_WIDE 1
// Where the processor has 64-byte vectors with byte permutes and compression (AVX-512 VBMI2),
// 32 characters at a time: each byte's UTF-8 lead byte (an ASCII byte itself) and, from 0x80 on,
// its second byte, both looked up in 128-byte tables; the pairs side by side, and the second
// bytes of ASCII squeezed out. Every code page 866 character from 0x80 whose UTF-8 form is two
// bytes goes so (the letters, Ё and ё, Є, Ї, Ў, °, ·, ¤, the no-break space), and printable
// ASCII but the quote and the backslash; 32 bytes with any other go through the table.
struct WideTables {
  alignas(64) uint8_t lead[128];   // 0 where the character takes three bytes
  alignas(64) uint8_t trail[128];
  alignas(64) uint8_t pairs[64];   // lead i, then trail i: 0 to 31 and 64 to 95
};

const WideTables& TheWideTables() {
  static const WideTables tables = [] {
    const std::array<TomlChar, 256>& chars = TomlChars();
    WideTables t{};
    for (size_t b = 0x80; b < 0x100; ++b)
      if (chars[b].length == 2) {
        t.lead[b - 0x80] = static_cast<uint8_t>(chars[b].bytes[0]);
        t.trail[b - 0x80] = static_cast<uint8_t>(chars[b].bytes[1]);
      }
    for (uint8_t i = 0; i < 32; ++i) {
      t.pairs[2 * i] = i;
      t.pairs[2 * i + 1] = static_cast<uint8_t>(64 + i);
    }
    return t;
  }();
  return tables;
}

bool HasWide() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
                          __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
  return has;
}

// The characters from s to end at p, as PutQuotedCp866 puts them between the quotes (64 bytes of
// room behind them).
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi2"))) char* PutWide(
    char* p, const char* s, const char* const end, const std::array<TomlChar, 256>& chars) {
  const WideTables& t = TheWideTables();
  const __m512i lead_low = _mm512_load_si512(t.lead), lead_high = _mm512_load_si512(t.lead + 64);
  const __m512i trail_low = _mm512_load_si512(t.trail), trail_high = _mm512_load_si512(t.trail + 64);
  const __m512i pairs = _mm512_load_si512(t.pairs);
  const __m512i space = _mm512_set1_epi8(0x20), printable = _mm512_set1_epi8(0x5F);
  const __m512i quote = _mm512_set1_epi8('"'), backslash = _mm512_set1_epi8('\\');
  while (s != end) {
    const auto n = static_cast<unsigned>(std::min<ptrdiff_t>(end - s, 32));
    const __mmask64 lanes = _bzhi_u32(~0u, n);
    const __m512i wide = _mm512_maskz_loadu_epi8(lanes, s);  // nothing read past end
    const __mmask64 high = _mm512_movepi8_mask(wide);
    const __mmask64 ascii = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(wide, space), printable) &
                            ~_mm512_cmpeq_epi8_mask(wide, quote) & ~_mm512_cmpeq_epi8_mask(wide, backslash);
    const __m512i lead = _mm512_permutex2var_epi8(lead_low, wide, lead_high);
    const __mmask64 two = _mm512_test_epi8_mask(lead, lead) & high;
    if (((ascii | two) & lanes) != lanes) {
      for (const char* const stop = s + n; s != stop; ++s) {
        const TomlChar& e = chars[static_cast<unsigned char>(*s)];
        std::memcpy(p, &e, sizeof e);
        p += e.length;
      }
      continue;
    }
    const __m512i trail = _mm512_permutex2var_epi8(trail_low, wide, trail_high);
    const __m512i leads = _mm512_mask_blend_epi8(high, wide, lead);
    const __m512i out = _mm512_permutex2var_epi8(leads, pairs, trail);
    const uint64_t keep = _pdep_u64(lanes, 0x5555555555555555ull) | _pdep_u64(high, 0xAAAAAAAAAAAAAAAAull);
    _mm512_storeu_si512(p, _mm512_maskz_compress_epi8(keep, out));
    p += std::popcount(keep);
    s += n;
  }
  return p;
}
#endif

// A code page 866 text as the TOML basic string of its UTF-8 form, quotes and all, at p (at
// most 6 bytes a character, 2 more and 64 of room behind them). Where the processor has 64-byte
// vectors, 32 characters at a time (PutWide); else sixteen bytes at a time: as they are when all
// are ASCII that the string holds as it is; by the shuffle when they are that and Russian
// letters; else each through the table, as the last few are.
char* PutQuotedCp866(char* p, std::string_view cp866) {
  const std::array<TomlChar, 256>& chars = TomlChars();
#ifdef ZALVOR_TOML_WIDE
  if (HasWide()) {
    *p++ = '"';
    p = PutWide(p, cp866.data(), cp866.data() + cp866.size(), chars);
    *p++ = '"';
    return p;
  }
#endif
  const bool shuffle = HasByteShuffle();
  const auto put = [&](char c) {
    const TomlChar& e = chars[static_cast<unsigned char>(c)];
    std::memcpy(p, &e, sizeof e);
    p += e.length;
  };
  const char* s = cp866.data();
  const char* const end = s + cp866.size();
  *p++ = '"';
  for (; end - s >= 16; s += 16) {
    Bytes16 v;
    std::memcpy(&v, s, sizeof v);
    const auto plain = ((v - Each(0x20)) < Each(0x5F)) & (v != Each('"')) & (v != Each('\\'));
    const unsigned ascii = Bits(plain);
    if (ascii == 0xFFFF) {
      std::memcpy(p, &v, sizeof v);
      p += sizeof v;
      continue;
    }
#ifdef ZALVOR_LETTER_SHUFFLE
    const auto letter = ((v - Each(0x80)) < Each(0x30)) | ((v - Each(0xE0)) < Each(0x10));
    const unsigned letters = Bits(letter);
    if (shuffle && (ascii | letters) == 0xFFFF) {
      p = PutLettersAsUtf8(p, v, reinterpret_cast<Block>(letter), letters, 16);
      continue;
    }
#else
    (void)shuffle;
#endif
    for (int i = 0; i < 16; ++i) put(s[i]);
  }
  for (; s != end; ++s) put(*s);
  *p++ = '"';
  return p;
}

std::string Comment(const PhonebookEntry& e) {
  std::string joined;
  for (const auto& line : e.notes) {
    if (!joined.empty()) joined += "; ";
    joined += line;
  }
  return joined;
}

// The most that a table takes, its comment of comment_room bytes at most.
size_t TableRoom(std::string_view name, const PhonebookEntry& e, size_t comment_room) {
  return 6 * (name.size() + e.digits.size() + e.telnet_host.size()) + comment_room + 200;
}

// A table at p, its comment written, quotes and all, by put_comment at the pointer it is given.
template <typename PutComment>
char* PutTable(char* p, std::string_view name, const PhonebookEntry& e, PutComment put_comment) {
  p = Put(p, "[[addresses]]\nsystem_name = ");
  p = PutQuoted(p, name);
  p = Put(p, "\naddress = ");
  if (e.telnet_host.empty()) {
    p = PutQuoted(p, e.digits);
    p = Put(p, "\nprotocol = \"Modem\"\n");
  } else {
    p = PutQuoted(p, e.telnet_host) - 1;  // the port inside its quotes
    *p++ = ':';
    p = PutNumber(p, e.telnet_port);
    p = Put(p, "\"\nprotocol = \"Telnet\"\n");
  }
  p = Put(p, "terminal_type = \"Ansi\"\nscreen_mode = \"Vga(80, 25)\"\ncomment = ");
  p = put_comment(p);
  return Put(p, "\n\n");
}

std::string Table(const PhonebookEntry& e) {
  const std::string comment = Comment(e);
  std::string s(TableRoom(e.name, e, 6 * comment.size() + 2), '\0');
  s.resize(static_cast<size_t>(
      PutTable(s.data(), e.name, e, [&](char* p) { return PutQuoted(p, comment); }) - s.data()));
  return s;
}

// The table of a record, its comment converted straight from the record's notes.
void StreamTable(TextBuffer& out, std::string_view name, const PhonebookEntry& dial, const db::BbsRecord& record) {
  PhonebookNotes notes;
  MakePhonebookNotes(record, notes);
  const std::string_view comment = notes.Joined();
  char* p = out.Room(TableRoom(name, dial, 6 * comment.size() + 2 + 64));
  out.Commit(PutTable(p, name, dial, [&](char* at) { return PutQuotedCp866(at, comment); }));
}

// The reader's rules over the whole file once it is written. The plain reader reads its lines
// as they come; where the file goes beyond that form, toml++ reads it whole at the end, so its
// bytes are kept for that (keep). A merge into a file that the plain reader read is all of such
// lines (its own and the list's), so it keeps none: a line it cannot read there refuses it.
//
// Where it keeps none, the lines are read on a thread of their own beside the writing: the
// bytes go to it in pieces of some 256 KB (copies, as the writer's buffer is filled again),
// a few at a time at most, and End waits for it to read the last. Nothing but End refuses, so
// the verdict and the moment it is given are those of reading them here.
class IcytermCheck : public PhonebookCheck {
 public:
  explicit IcytermCheck(bool keep) : keep_(keep) {}
  IcytermCheck(const IcytermCheck&) = delete;
  IcytermCheck& operator=(const IcytermCheck&) = delete;
  ~IcytermCheck() override { Join(true); }

  void Add(std::string_view bytes) override {
    if (keep_) {
      bytes_.append(bytes);
      Read(bytes);
      return;
    }
    filling_.append(bytes);
    if (filling_.size() >= kPiece) HandOn();
  }
  void End() override {
    if (!filling_.empty()) HandOn();
    Join(false);
    if (failed_) std::rethrow_exception(failed_);
    Lines(part_, true);
    if (!plain_.beyond() && plain_.Finish()) return;
    if (keep_) {
      icyterm::ReadWhole(bytes_);
      return;
    }
    throw PhonebookFormatError("line", plain_.line_number(),
                               std::string(plain_.reason()) + ", which the file merged into has not");
  }

 private:
  static constexpr size_t kPiece = 256 * 1024;
  static constexpr size_t kQueued = 4;  // pieces waiting for the thread at most

  // The bytes' lines read, a line begun and not ended carried to the next bytes.
  void Read(std::string_view bytes) {
    if (plain_.beyond()) return;
    if (!part_.empty()) {
      const size_t end = bytes.find('\n');
      if (end == std::string_view::npos) {
        part_.append(bytes);
        return;
      }
      part_.append(bytes.substr(0, end + 1));
      Lines(part_, false);
      part_.clear();
      bytes.remove_prefix(end + 1);
    }
    const size_t last = bytes.rfind('\n');
    if (last != std::string_view::npos) Lines(bytes.substr(0, last + 1), false);
    part_.assign(bytes.substr(last == std::string_view::npos ? 0 : last + 1));
  }
  void Lines(std::string_view block, bool last) {
    if (!plain_.Block(block, last)) return;
    while (plain_.Next() == icyterm::PlainToml::Step::kLine) {
    }
  }

  // The bytes gathered so far to the thread (started with the first of them); read here where no
  // thread can be started.
  void HandOn() {
    if (!started_) {
      started_ = true;
      try {
        thread_ = std::thread([this] { Work(); });
      } catch (const std::system_error&) {
      }
    }
    if (!thread_.joinable()) {
      Read(filling_);
      filling_.clear();
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queued_.size() < kQueued || failed_; });
    if (failed_) {
      filling_.clear();
      return;
    }
    queued_.push_back(std::move(filling_));
    filling_.clear();
    if (!spare_.empty()) {
      filling_ = std::move(spare_.back());
      spare_.pop_back();
    }
    lock.unlock();
    work_.notify_one();
  }
  // The thread: each piece read in turn, its room given back, until the last.
  void Work() {
    for (;;) {
      std::string piece;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [this] { return !queued_.empty() || done_; });
        if (queued_.empty() || dropped_) return;
        piece = std::move(queued_.front());
        queued_.pop_front();
      }
      room_.notify_one();
      try {
        Read(piece);
      } catch (...) {  // no room for a line: End says so
        {
          const std::lock_guard<std::mutex> lock(mutex_);
          failed_ = std::current_exception();
        }
        room_.notify_one();
        return;
      }
      piece.clear();
      const std::lock_guard<std::mutex> lock(mutex_);
      spare_.push_back(std::move(piece));
    }
  }
  // Waits for the thread to read what it was given (or, drop, to give up what it has not begun).
  void Join(bool drop) {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
      dropped_ = drop;
    }
    work_.notify_one();
    thread_.join();
  }

  bool keep_;
  std::string bytes_;  // every byte, where kept
  std::string part_;   // a line begun and not yet ended
  icyterm::PlainToml plain_;

  std::string filling_;  // bytes not yet handed on
  bool started_ = false;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable work_, room_;
  std::deque<std::string> queued_;  // handed on, not yet taken
  std::vector<std::string> spare_;  // read, their room to fill again
  bool done_ = false, dropped_ = false;
  std::exception_ptr failed_;  // what stopped the thread
};

void SameName(std::string&) {}  // IcyTerm keeps the list's names as they are

const PhonebookStream& Stream() {
  static const PhonebookStream stream{
      .head = kHead,
      .name = SameName,
      .names = EachName<SameName>,
      .entry = StreamTable,
      .check = [](size_t) {},
      .key = nullptr,
      .fresh =
          [](const PhonebookFile& existing) {
            return existing.head.find_first_not_of(" \t\r\n") == std::string::npos && existing.pieces.empty();
          },
      .check_written = []() -> std::unique_ptr<PhonebookCheck> { return std::make_unique<IcytermCheck>(true); },
      .check_merged = [](const PhonebookFile& existing) -> std::unique_ptr<PhonebookCheck> {
        return std::make_unique<IcytermCheck>(existing.beyond_plain);
      },
  };
  return stream;
}

}  // namespace

std::string IcytermPhonebook(const std::vector<PhonebookEntry>& entries, const PhonebookFile* existing,
                             MergeCounts* counts) {
  std::vector<WrittenEntry> written;
  written.reserve(entries.size());
  for (const auto& e : entries) written.push_back({e.name, Table(e), KindWritten(e)});
  return MergeWritten(Stream(), written, existing, counts);
}

PhonebookFile ReadIcytermPhonebook(std::string_view bytes) {
  if (std::optional<PhonebookFile> file = icyterm::ReadPlain(bytes)) return std::move(*file);
  return icyterm::ReadWhole(bytes);
}

const Format& IcytermFormat() {
  static const ListImport import{"icyterm", "IcyTerm's phone book phonebook.toml",
                                 ListImportOptions(), importing::ReadIcytermList};
  static const PhonebookFormat phonebook{IcytermPhonebook, ReadIcytermPhonebook, &Stream()};
  static const Format format{
      .name = "icyterm",
      .summary = "IcyTerm phone book phonebook.toml (TOML, UTF-8)",
      .default_name = "phonebook.toml",
      .example =
          "mkdir -p ~/.config/icy_term && zalvor-db export icyterm RODO_ZEV.DAT ~/.config/icy_term/phonebook.toml --merge",
      .options = {kMerge},
      .loses = std::nullopt,
      .pass = ListPass::kWhole,
      .phonebook = &phonebook,
      .reader = PhonebookReader<ReadIcytermPhonebook>,
      .import = &import,
  };
  return format;
}

}  // namespace formats
