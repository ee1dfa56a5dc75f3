// The texts outside the code that name the plant variables: the README and the scenario format an
// integrator reads, and the fuzz dictionary of the segment target. A variable renamed in the table
// must not leave one of them naming a variable the plant no longer has.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "link/plant_variables.h"

namespace konsivo {
namespace {

std::string sourceFile(const std::string& path)
{
    std::ifstream in(std::string(KONSIVO_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool wordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The words that have the plant variables' shape: G_, GI_ or W_, then at least two more parts.
std::set<std::string> variableNamesIn(const std::string& text)
{
    std::set<std::string> names;
    for (std::size_t at = 0; at < text.size();) {
        if (!wordChar(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && wordChar(text[end]))
            ++end;
        const std::string word = text.substr(at, end - at);
        const std::size_t prefix = word.find('_');
        const std::string head = word.substr(0, prefix);
        if ((head == "G" || head == "GI" || head == "W") && prefix != std::string::npos &&
            word.find('_', prefix + 2) != std::string::npos && word.back() != '_')
            names.insert(word);
        at = end;
    }
    return names;
}

std::set<std::string> tableNames()
{
    std::set<std::string> names;
    for (const PlantVariable& p : PlantVariables)
        names.insert(p.name);
    return names;
}

TEST(PlantVariables, TextsNameOnlyTheTablesVariables)
{
    const std::set<std::string> table = tableNames();
    ASSERT_EQ(table.size(), std::size_t{VarCount}) << "a name stands twice in the table";
    for (const char* path : {"README.md", "tools/SCENARIOS.md", "fuzz/segment.dict"}) {
        const std::string text = sourceFile(path);
        ASSERT_FALSE(text.empty()) << path;
        const std::set<std::string> named = variableNamesIn(text);
        EXPECT_FALSE(named.empty()) << path;
        for (const std::string& name : named)
            EXPECT_TRUE(table.count(name))
                << path << " names " << name << ", which the table lacks";
    }
}

TEST(PlantVariables, FuzzDictionaryHoldsEveryName)
{
    EXPECT_EQ(variableNamesIn(sourceFile("fuzz/segment.dict")), tableNames());
}

}  // namespace
}  // namespace konsivo
