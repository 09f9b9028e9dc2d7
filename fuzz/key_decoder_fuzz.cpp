// The terminal's key decoder over arbitrary byte streams, split at arbitrary points and fed
// with arbitrary gaps of time. Nothing crashes or hangs; every byte is consumed (once the
// waiting time has passed nothing is left pending); no more keys come out than bytes went in;
// and only key words of the PC keyboard come out: printable characters with the scan code of
// their key, Russian letters with the scan code of their key in the Russian layout, controls
// and extended keys within the BIOS's range of scan codes.
//
// Input: a byte that chooses the terminal family, then chunks: a control byte (low four bits:
// the chunk's length; high four bits: the time before it, in steps of 7 ms, so that a chunk
// may arrive within the escape wait or after it) and the chunk's bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/key_decoder.h"

namespace {

// The scan codes of the printable ASCII characters on the US keyboard, from the space on.
constexpr uint8_t kUsScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29};

// The keys of the Russian letters а..п, р..я (lower case; the upper case letter is on the same
// key), in code page 866 order.
constexpr uint8_t kRussianScanA0[16] = {0x21, 0x33, 0x20, 0x16, 0x26, 0x14, 0x27, 0x19,
                                        0x30, 0x10, 0x13, 0x25, 0x2F, 0x15, 0x24, 0x22};
constexpr uint8_t kRussianScanE0[16] = {0x23, 0x2E, 0x31, 0x12, 0x1E, 0x1A, 0x11, 0x2D,
                                        0x17, 0x18, 0x1B, 0x1F, 0x32, 0x28, 0x34, 0x2C};

bool IsKeypadWord(uint16_t w) {
  switch (w) {
    case 0x4E2B: case 0x4A2D: case 0x372A: case 0x352F: case 0x532E:
    case 0x5230: case 0x4F31: case 0x5032: case 0x5133: case 0x4B34:
    case 0x4C35: case 0x4D36: case 0x4737: case 0x4838: case 0x4939:
      return true;
    default:
      return false;
  }
}

bool IsPcKeyWord(uint16_t w) {
  const uint8_t ch = w & 0xFF, scan = w >> 8;
  if (ch == 0) return scan >= 0x01 && scan <= 0xA6;  // extended keys, Alt and modified keys
  if (ch >= 0x20 && ch <= 0x7E) return scan == kUsScan[ch - 0x20] || IsKeypadWord(w);
  if (ch < 0x20 || ch == 0x7F) return scan >= 0x01 && scan <= 0x58;
  if (ch >= 0x80 && ch <= 0x8F) return scan == kRussianScanA0[ch - 0x80];
  if (ch >= 0x90 && ch <= 0x9F) return scan == kRussianScanE0[ch - 0x90];
  if (ch >= 0xA0 && ch <= 0xAF) return scan == kRussianScanA0[ch - 0xA0];
  if (ch >= 0xE0 && ch <= 0xEF) return scan == kRussianScanE0[ch - 0xE0];
  if (ch == 0xF0 || ch == 0xF1) return scan == 0x29;
  return scan <= 0x58;  // the other characters of the code page (no key of their own: 0)
}

struct Run {
  platform::KeyDecoder decoder;
  int64_t now = 1000;
  size_t bytes_in = 0;
  size_t keys_out = 0;
  std::u16string keys;

  explicit Run(platform::TerminalFamily family) : decoder(family) { decoder.SetSignalChars(0x03, 0x1C, 0x1A); }

  void Drain() {
    while (auto key = decoder.Next(now)) {
      if (!IsPcKeyWord(*key)) std::abort();
      keys.push_back(*key);
      if (++keys_out > bytes_in) std::abort();
    }
    (void)decoder.TakeSignal();
  }
  void Feed(std::string_view bytes, int64_t gap) {
    now += gap;
    if (auto deadline = decoder.Deadline(); deadline && *deadline <= now) Drain();
    decoder.Feed(bytes, now);
    bytes_in += bytes.size();
    Drain();
  }
  // Long after the last byte: whatever was pending has been settled.
  void Finish() {
    now += 10 * platform::KeyDecoder::kEscapeWaitMs;
    Drain();
    if (decoder.Deadline()) std::abort();
    if (decoder.Next(now)) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto family = static_cast<platform::TerminalFamily>(data[0] % 3);
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  Run chunked(family);
  std::string printable;
  for (size_t pos = 0; pos < stream.size();) {
    const auto control = static_cast<uint8_t>(stream[pos++]);
    const size_t length = std::min<size_t>(control & 0x0F, stream.size() - pos);
    const std::string_view chunk = stream.substr(pos, length);
    pos += length;
    chunked.Feed(chunk, (control >> 4) * 7);
    for (char c : chunk)
      if (c >= 0x20 && c <= 0x7E) printable += c;
  }
  chunked.Finish();

  // The same bytes one at a time, each long after the one before: only keys of their own.
  Run slow(family);
  for (char c : stream) slow.Feed(std::string_view(&c, 1), 5 * platform::KeyDecoder::kEscapeWaitMs);
  slow.Finish();

  // Typed text alone (no escape, no controls) comes out exactly as typed.
  Run text(family);
  text.Feed(printable, 0);
  text.Finish();
  if (text.keys.size() != printable.size()) std::abort();
  for (size_t i = 0; i < printable.size(); ++i)
    if ((text.keys[i] & 0xFF) != static_cast<uint8_t>(printable[i])) std::abort();
  return 0;
}
