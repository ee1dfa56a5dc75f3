#pragma once
// The plant's four batch variables (order code, recipe code, batch state, batch volume) are 64-byte
// blocks whose content is the plant's own. A record keeps the bytes; people see them as text when
// the block holds a zero-terminated printable Windows-1252 text, and as hex otherwise. The hex
// form is always the 128 digits of the whole block, longer than any text a block can hold (63
// characters at most), so the two forms never meet.

#include <optional>
#include <string>
#include <string_view>

namespace konsivo {

constexpr std::size_t BatchBlockSize = 64;

// UTF-8 text, the block's 128 lowercase hex digits, or "" for an empty block (never read).
std::string batchText(std::string_view block);

// The block a batchText shown form stands for: 128 hex digits give their bytes, a text its
// Windows-1252 bytes zero-padded to the block's size; nothing for a text the block cannot hold.
std::optional<std::string> batchBlockOfText(std::string_view text);

}  // namespace konsivo
