// The "CameraGroups.txt" reader: keywords only at column 0, digit runs as
// numbers, lock lines, and damaged texts that never throw or blow up.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "CameraGroupRules.h"
#include "Engine/Utils/MetaStorage.h"
#include "ScreensaverTestSupport.h"
#include "Support/LogCapture.h"
#include "Engine/Utils/DiskStorage.h"

namespace ScreensaverTestSupport
{
// Reads the rules from the source folder, for the selection and loading tests too. The storage is
// a local whose address is handed to the main storage, so it has to be removed before the function
// returns.
CameraGroupRules ShippedRules()
{
    Storage::CDiskStorage folder;
    folder.SetRootPath(ASHGROVE_SCREENSAVER_SOURCE);
    GetMainStorage().AddStorage(&folder, true);
    CameraGroupRules rules = ReadCameraGroupRules();
    GetMainStorage().RemoveStorage(&folder);
    return rules;
}
} // namespace ScreensaverTestSupport

namespace
{
using Set = std::set<int>;
using Locks = std::vector<std::vector<int>>;

// Sets compare without regard to the order in the text, but lock lines must match in order, both
// the lines and the numbers in them.
bool operator==(const CameraGroupRules& a, const CameraGroupRules& b)
{
    return a.startGroups == b.startGroups && a.reversiveGroups == b.reversiveGroups &&
           a.staticGroups == b.staticGroups && a.cycledGroups == b.cycledGroups && a.fadeGroups == b.fadeGroups &&
           a.lockLines == b.lockLines;
}
} // namespace

TEST(CameraGroupRules, LinesAndKeywords)
{
    struct Row
    {
        const char* pszName;
        std::vector<std::string> lines;
        CameraGroupRules expected;
    };
    // The expected sets stand in the order start, reversive, static, cycled, fade, then the lock
    // lines. A line that starts with neither a known keyword nor # becomes a lock line if it holds
    // numbers, so one blank or a small letter in front turns "Start groups: 1, 2" into the lock
    // {1, 2}. The music line is the exception: its 4 and 5 must not become a lock.
    const Row rows[] = {
        {"each keyword",
         {"Start groups: 1, 2", "Reversive groups: 3", "Static groups: 4", "Cycled groups: 5",
          "Groups with fade: 6, 7"},
         {{1, 2}, {3}, {4}, {5}, {6, 7}, {}}},
        {"a leading blank makes a lock line", {" Start groups: 1, 2"}, {{}, {}, {}, {}, {}, {{1, 2}}}},
        {"lower case makes a lock line", {"start groups: 3 4"}, {{}, {}, {}, {}, {}, {{3, 4}}}},
        {"a comment", {"# Static groups: 5", "#1, 2"}, {}},
        {"digit runs", {"1,,5 x7"}, {{}, {}, {}, {}, {}, {{1, 5, 7}}}},
        {"leading zeros and no separator after the keyword", {"Static groups:09 0010"}, {{}, {}, {9, 10}, {}, {}, {}}},
        {"the music line", {"Groups with music: 4, 5"}, {}},
        {"repeated keywords add up", {"Groups with fade: 1", "Groups with fade: 2, 1"}, {{}, {}, {}, {}, {1, 2}, {}}},
        {"a lock line without numbers", {"no numbers here", ""}, {}},
        {"repeats within a lock line", {"3, 7, 3"}, {{}, {}, {}, {}, {}, {{3, 7}}}},
        {"carriage returns as empty lines", {"2, 3", "", "Start groups: 2"}, {{2}, {}, {}, {}, {}, {{2, 3}}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        // Compared inside EXPECT_TRUE because lookup from gtest's own templates does not find an
        // operator in this unnamed namespace.
        EXPECT_TRUE(ParseCameraGroupRules(row.lines) == row.expected);
    }
}

TEST(CameraGroupRules, NumbersAboveTheCapAreDroppedAndLoggedOnce)
{
    // The cap itself is allowed: 1000 stays and 1001 goes. The fifty nines fit no integer type and
    // must be dropped without overflow. With 99999 that makes three, and the lock line keeps its
    // other numbers, 4 and 8.
    const LogCapture log;
    const CameraGroupRules rules =
        ParseCameraGroupRules({"Start groups: 1000, 1001, 5", "Static groups: " + std::string(50, '9'), "4, 99999, 8"});
    EXPECT_EQ(rules.startGroups, (Set{5, 1000}));
    EXPECT_TRUE(rules.staticGroups.empty());
    EXPECT_EQ(rules.lockLines, (Locks{{4, 8}}));
    EXPECT_EQ(log.Count("CameraGroups.txt: 3 numbers above 1000 dropped\n"), 1u);
    // One entry sums up the whole text, not one for each dropped number or line.
    EXPECT_EQ(log.Count("dropped"), 1u);
}

TEST(CameraGroupRules, TheShippedFile)
{
    const CameraGroupRules rules = ScreensaverTestSupport::ShippedRules();
    EXPECT_EQ(rules.startGroups, (Set{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(rules.fadeGroups, (Set{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(rules.reversiveGroups, (Set{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(rules.staticGroups.empty());
    EXPECT_TRUE(rules.cycledGroups.empty());
    EXPECT_EQ(rules.lockLines, (Locks{{1, 5, 6, 7}, {2, 3}, {4, 8, 9}, {2, 6, 8}, {3, 7}}));

    const LogCapture log;
    // A file that cannot be found gives empty rules and a log entry with its name, not an
    // exception.
    EXPECT_TRUE(ReadCameraGroupRules("NoSuchRules.txt") == CameraGroupRules{});
    EXPECT_TRUE(log.Contains("NoSuchRules.txt"));
}

// Each text has one line damaged: the reader never throws, every number is
// within the cap, what was dropped is logged once, and the other lines'
// rules stay in force.
TEST(CameraGroupRules, DamagedTexts)
{
    // These lines give the same rules that the test of the shipped file expects; the two that
    // start with # add nothing.
    const std::vector<std::string> shipped = {"1, 5, 6, 7",
                                              "2, 3",
                                              "4, 8, 9",
                                              "2, 6, 8",
                                              "3, 7",
                                              "Start groups: 1, 2, 3, 5, 6, 7",
                                              "Groups with fade: 1, 2, 3, 4, 5, 6, 7, 8, 9",
                                              "Reversive groups: 1, 2, 3, 4, 5, 6, 7, 8, 9",
                                              "# Cycled groups:",
                                              "# Static groups:"};
    const char* const fragments[] = {"Start", "groups:", "Static groups", "Groups with", "Cycled groups:", "#", ":"};
    // The fixed seed gives the same 10000 cases on each run, so a case number in a failure can be
    // found again.
    std::mt19937 random(35);
    // Gives 0 to n - 1, so n must not be 0; callers with a line's length pass size() + 1, which
    // also allows the position at its end.
    const auto below = [&](size_t n) { return size_t(random() % n); };
    // A set is sorted, so its first and last number bound all the others.
    const auto within = [](const std::set<int>& s) { return s.empty() || (*s.begin() >= 0 && *s.rbegin() <= 1000); };
    // std::includes needs sorted ranges, which sets provide; an empty a is a subset of anything.
    const auto subset = [](const std::set<int>& a, const std::set<int>& b)
    { return std::includes(b.begin(), b.end(), a.begin(), a.end()); };

    for (int nCase = 0; nCase < 10000; ++nCase)
    {
        std::vector<std::string> lines = shipped;
        const size_t nLine = below(lines.size());
        // Refers into this case's copy, so the damage below changes one line and leaves the
        // shipped text whole.
        std::string& line = lines[nLine];
        switch (below(6))
        {
        case 0: // random bytes, zero bytes among them
            for (size_t i = 0, n = 1 + below(40); i < n; ++i)
                line.insert(below(line.size() + 1), 1, char(random()));
            break;
        case 1: // a long line, now and then 100 kB
        {
            const size_t n = below(50) == 0 ? 100000 : 1 + below(2000);
            std::string filler;
            // The literal has 14 characters, the tab being the last, so the index runs from 0 to
            // 13.
            for (size_t i = 0; i < n; ++i)
                filler += "0123456789, x\t"[below(14)];
            line.insert(below(line.size() + 1), filler);
            break;
        }
        case 2: // a long digit run
            line.insert(below(line.size() + 1), std::string(1 + below(60), char('0' + below(10))));
            break;
        case 3: // a keyword fragment
            // Half of the fragments go to column 0, the place where keywords are recognised, and
            // the others anywhere in the line.
            line.insert(below(2) ? 0 : below(line.size() + 1), fragments[below(std::size(fragments))]);
            break;
        case 4: // cut in the middle
            line.resize(below(line.size() + 1));
            break;
        default: // zero bytes
            for (size_t i = 0, n = 1 + below(4); i < n; ++i)
                line.insert(below(line.size() + 1), 1, '\0');
            break;
        }

        const LogCapture log;
        CameraGroupRules rules;
        ASSERT_NO_THROW(rules = ParseCameraGroupRules(lines)) << "case " << nCase;
        ASSERT_LE(log.Count("dropped"), 1u) << "case " << nCase;
        for (const std::set<int>* pSet :
             {&rules.startGroups, &rules.reversiveGroups, &rules.staticGroups, &rules.cycledGroups, &rules.fadeGroups})
            ASSERT_TRUE(within(*pSet)) << "case " << nCase;
        for (const std::vector<int>& locks : rules.lockLines)
            ASSERT_TRUE(within(std::set<int>(locks.begin(), locks.end()))) << "case " << nCase;

        // Parsing the text without the damaged line gives what the intact lines say by themselves.
        // If the start line was hit, for example, kept has no start groups but all five lock
        // lines, and these must turn up in the damaged result.
        std::vector<std::string> others = shipped;
        others.erase(others.begin() + std::ptrdiff_t(nLine));
        const CameraGroupRules kept = ParseCameraGroupRules(others);
        // Subset, not equality, since the damaged line may still add numbers. Static and cycled
        // groups are left out because no intact line sets them.
        ASSERT_TRUE(subset(kept.startGroups, rules.startGroups) && subset(kept.fadeGroups, rules.fadeGroups) &&
                    subset(kept.reversiveGroups, rules.reversiveGroups))
            << "case " << nCase;
        for (const std::vector<int>& locks : kept.lockLines)
            ASSERT_NE(std::find(rules.lockLines.begin(), rules.lockLines.end(), locks), rules.lockLines.end())
                << "case " << nCase;
    }
}
