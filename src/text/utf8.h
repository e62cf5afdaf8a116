// UTF-8 texts in fixed-size buffers. Every char text of the system holds UTF-8; a text cut to
// fit a buffer is cut before the character that would not fit, never inside its sequence.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// The longest prefix of text of at most maxBytes bytes that ends at a character boundary. A
// broken sequence counts byte by byte, so invalid input is cut like Latin-1.
std::size_t Utf8FitLength(std::string_view text, std::size_t maxBytes);

// Copies text into buffer of size bytes, cut at a character boundary to at most size - 1 bytes,
// and terminates it. Returns the bytes copied. Nothing happens for a null buffer or size 0.
std::size_t CopyUtf8(std::string_view text, char* buffer, std::size_t size);

// Cuts a terminated text in place so that it ends at a character boundary (after a byte-wise
// cut such as snprintf's); returns its new length.
std::size_t TrimBrokenTail(char* text);

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// The byte length of the character that starts at text[0], 1 for a byte that starts none.
std::size_t Utf8SequenceLength(std::string_view text);
// The byte length of the well-formed character that starts at text[0], 0 when none does.
std::size_t WellFormedLength(std::string_view text);

}  // namespace text
