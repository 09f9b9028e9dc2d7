// Synthetic lists for tests and measurements: varied, invented BBSes, the same for the same seed.
#pragma once
#include <cstdint>

#include "db/list_format.h"

namespace db {

// count records (up to 65535), each sealed with its check value, under the given list date.
// Names of both alphabets (some behind digits or quotes), phones with and without 095, an
// 11-digit one and two numbers in one field, hours of all day, across midnight and at
// weekends only, empty fields and flags of both kinds.
ListImage GenerateList(uint32_t count, uint64_t seed, int32_t list_date);

}  // namespace db
