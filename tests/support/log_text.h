#pragma once
// What the tests expect of the log's text: the line a status write leaves, and the messages of a
// log written under the fixtures' clock (09:05:03.007).

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace konsivo::test {

// A status write's line: the code and how many attempts it took.
inline std::string statusLine(int code, int count)
{
    return "Write status [" + std::to_string(code) + "]              count (" +
        std::to_string(count) + ")";
}

// The messages after the hyphen line; fails the test on an empty log, a line without CR LF, or a
// line without the count of lost lines (none) and the fixtures' time stamp.
inline std::vector<std::string> fixedClockMessages(const std::string& text)
{
    const std::string prefix = "0 - 09:05:03.007 - ";
    std::vector<std::string> messages;
    std::size_t begin = 0;
    bool first = true;
    while (begin < text.size()) {
        const std::size_t end = text.find("\r\n", begin);
        if (end == std::string::npos) {
            ADD_FAILURE() << "log line without CR LF: " << text.substr(begin);
            break;
        }
        const std::string l = text.substr(begin, end - begin);
        begin = end + 2;
        if (first)
            EXPECT_EQ(l, "------------------");
        else if (l.rfind(prefix, 0) == 0)
            messages.push_back(l.substr(prefix.size()));
        else
            ADD_FAILURE() << "malformed log line: " << l;
        first = false;
    }
    EXPECT_FALSE(first) << "empty log";
    return messages;
}

}  // namespace konsivo::test
