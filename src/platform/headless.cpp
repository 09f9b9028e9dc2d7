#include "platform/headless.h"

#include "platform/cp866.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace platform {

HeadlessBackend::HeadlessBackend() {
  ClearVideo();
  previous_ = CurrentBackendOrNull();
  SetBackend(this);
}

// The back end installed before this one comes back (nested back ends in a test).
HeadlessBackend::~HeadlessBackend() { SetBackend(previous_); }

uint16_t HeadlessBackend::ReadKey() {
  if (on_read_) on_read_();
  if (keys_.empty()) throw KeysExhausted();
  uint16_t k = keys_.front();
  keys_.pop_front();
  ++keys_read_;
  return k;
}

std::string HeadlessBackend::RowText(int row, int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s += GlyphUtf8(CellChar(c, row));
  return s;
}

uint8_t HeadlessBackend::AttrAt(int col, int row) { return CellAttr(col, row); }

void HeadlessBackend::ClearVideo() { Video() = Machine::BlankVideo(); }

}  // namespace platform
