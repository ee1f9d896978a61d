// The one text folding behind case- and diacritic-insensitive searches, shared by
// the store's SQL function and its in-memory evaluation so both agree exactly.
// Any thread.
#pragma once

#include <string>
#include <string_view>

namespace plimo {

// Folds UTF-8 `text` for caseless (and, with `removeDiacritics`, accentless)
// matching: canonical decomposition, full Unicode case folding when
// `caseInsensitive`, every nonspacing mark dropped with `removeDiacritics`, and
// the result recomposed (NFC), so "e" never matches inside a kept "é". Invalid
// UTF-8 sequences become U+FFFD.
std::string foldText(std::string_view text, bool caseInsensitive, bool removeDiacritics);

}  // namespace plimo
