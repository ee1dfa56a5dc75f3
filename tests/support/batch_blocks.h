#pragma once
// A batch variable's block as the plant leaves it for a short text: the text, then zeros up to
// the block's size. For the runs that tests and benchmarks put into the history.

#include <string>

#include "run/batch_text.h"

namespace konsivo::test {

inline std::string paddedBlock(const std::string& text)
{
    std::string block = text;
    block.resize(BatchBlockSize, '\0');
    return block;
}

}  // namespace konsivo::test
