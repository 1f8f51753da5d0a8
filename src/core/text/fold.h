#pragma once

// The search key of a text, shared by the table filters of the screens and by
// the SQL function fold() that the name searches call, so that a search in a
// list and a search in the database agree on what matches.
//
// Folding: the Arabic letter forms that people type interchangeably become
// one letter (أ إ آ ٱ → ا, ة → ه, ى ئ → ي, ؤ → و), the eight harakat marks
// U+064B..U+0652 are removed, then the text is case-folded and trimmed.
//
//   text::fold(u"  أحمد ") == u"احمد"

#include <QString>

#include <cstddef>
#include <string>

namespace text {

QString fold(const QString& text);

// The same folding on UTF-8 bytes into `out` (which is replaced). Text made
// only of ASCII and the Arabic block is folded byte by byte; anything else
// goes through fold() above, so both give the same result.
void fold_utf8(const char* data, std::size_t size, std::string& out);

// The byte-by-byte part alone, for callers that bring their own buffer (the
// SQL function): folds `size` bytes into `out`, which has room for `size`
// bytes (folding never lengthens such text), and returns the folded length;
// returns -1, with `out` unspecified, when the text holds anything outside
// ASCII and the Arabic block, which only fold() handles.
std::ptrdiff_t fold_utf8_simple(const char* data, std::size_t size, char* out);

}  // namespace text
