// Built by the tests with the toolkit's flags: it must compile as it stands, and fail, naming
// the reason, with any one of the texts below that code page 866 cannot hold.
#include "platform/cp866.h"

using namespace platform::literals;

constexpr auto kFine = "Проверка ─┼─ ░▒▓"_cp;
#if defined(REJECT_EURO)
constexpr auto kBad = "Цена 5€"_cp;
#elif defined(REJECT_LATIN_ACCENT)
constexpr auto kBad = "café"_cp;
#elif defined(REJECT_BAD_UTF8)
constexpr auto kBad = "A\xC1\x81"_cp;
#endif

static_assert(kFine.size() == 16);
