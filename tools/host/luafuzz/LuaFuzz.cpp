// Runs the blocks that once held the meta effects' Lua host, then random
// mutations of them and of a few ordinary blocks, each as the middle block
// of a meta text. Every run must end within the host's limits, with the
// block after it still run, and the sanitizers must find nothing.
//
//   luafuzz <rounds> <seed>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Engine/Utils/Log.h"
#include "Engine/Utils/Storage.h"
#include "Graphics/Effects/LuaMetaText.h"
#include "Graphics/Effects/LuaScriptHost.h"
#include "LuaHoldingBlocks.h"

namespace
{
// Files by name, as the main storage serves the effect libraries.
class MemoryStorage : public Storage::IStorage
{
public:
    explicit MemoryStorage(std::map<std::string, std::string> files) : m_Files(std::move(files)) {}

    // The lookup is exact, case included, and an unknown name gives null. The returned file refers
    // to the string inside m_Files, so the storage must outlive it.
    Storage::IStorageFile* OpenFile(const char* pszName) override
    {
        const auto found = m_Files.find(pszName);
        return found == m_Files.end() ? nullptr : new File(found->second);
    }
    void CloseFile(Storage::IStorageFile* pFile) override { delete pFile; }
    // require asks for a name with its special characters escaped.
    bool Enumerate(const char* pszPattern, std::vector<std::string>* pNames) override
    {
        // The pattern is reduced to a plain lower-case name: a backslash is dropped and the
        // character after it kept, so "Utils\.lua" becomes "utils.lua".
        std::string wanted;
        for (const char* p = pszPattern; *p; ++p)
            if (*p != '\\' || (++p, *p))
                wanted += char(std::tolower(static_cast<unsigned char>(*p)));
        for (const auto& [name, content] : m_Files)
        {
            std::string lower = name;
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            // Names match without regard to case but are handed back as stored, because OpenFile
            // finds only the exact spelling.
            if (lower == wanted)
                pNames->push_back(name);
        }
        // Finding nothing is not a failure: the list is then simply left as it was.
        return true;
    }

private:
    class File : public Storage::IStorageFile
    {
    public:
        explicit File(const std::string& content) : m_Content(content) {}
        int32_t GetSize() override { return int32_t(m_Content.size()); }
        bool Read(void* pBuffer, int32_t nSize) override
        {
            // A read that would pass the end is refused whole, with the buffer and position
            // untouched. The sum is made in size_t so that two large int32_t values cannot
            // overflow it.
            if (nSize < 0 || size_t(m_nAt) + size_t(nSize) > m_Content.size())
                return false;
            m_Content.copy(static_cast<char*>(pBuffer), size_t(nSize), size_t(m_nAt));
            m_nAt += nSize;
            return true;
        }
        int32_t GetPosition() override { return m_nAt; }
        void SetPosition(int32_t nOffset) override { m_nAt = nOffset; }
        const void* GetData(int32_t) override { return m_Content.data(); }
        void ReleaseData() override {}

    private:
        const std::string& m_Content;
        int32_t m_nAt = 0;
    };

    std::map<std::string, std::string> m_Files;
};

// Ordinary blocks, for mutations that stay close to real scripts.
const char* const kOrdinaryBlocks[] = {
    "require('Utils') print(Tag('b'), Variable.MatDiffMixType)",
    "local t = {} for i = 1, 10 do t[#t + 1] = string.format('%d', i) end print(table.concat(t, ','))",
    "print((string.gsub('0.500000000', '0+$', '')), string.find('a.b', '.', 1, true))",
    "local ok, e = pcall(error, 'x') print(tostring(ok), e, select('#', 1, 2))",
    "local co = coroutine.wrap(function(a) coroutine.yield(a + 1) end) print(co(1))",
};

constexpr char kPunctuation[] = " ()[]{}.,;:=+-*/%^#~<>'\"?a0\\";

// Makes one to four edits on its own copy of the block. The position is drawn anew for each edit
// because the length changes, and the loop ends once an erase has emptied the text, since a
// remainder by a size of zero is undefined.
std::string Mutated(std::string code, std::mt19937& random)
{
    const int nEdits = 1 + int(random() % 4);
    for (int n = 0; n < nEdits && !code.empty(); ++n)
    {
        const size_t nAt = random() % code.size();
        switch (random() % 5)
        {
        case 0: code[nAt] = char(code[nAt] ^ (1u << (random() % 8))); break;
        case 1: code.erase(nAt, 1 + random() % 8); break;
        // Repeats 1 to 16 characters from elsewhere in the block. substr stops at the end of the
        // text, so the piece may be shorter.
        case 2: code.insert(nAt, code.substr(random() % code.size(), 1 + random() % 16)); break;
        // sizeof counts the terminating zero, hence the - 1: it keeps a NUL from being drawn.
        case 3: code[nAt] = kPunctuation[random() % (sizeof(kPunctuation) - 1)]; break;
        // Plants a whole holding block inside the text, often in the middle of a statement.
        default: code.insert(nAt, kHoldingBlocks[random() % std::size(kHoldingBlocks)].pszCode); break;
        }
    }
    return code;
}
} // namespace

int main(int argc, char** argv)
{
    const int nRounds = argc > 1 ? std::atoi(argv[1]) : 1000;
    // Without a second argument the seed is 1, so plain runs draw the same sequence each time.
    std::mt19937 random(argc > 2 ? unsigned(std::atoi(argv[2])) : 1u);

    // Loop.lua never returns, so a block that requires it must be stopped by the host. Utils.lua
    // builds its angle brackets from the character codes 60 and 62: Tag('b') gives <b>.
    MemoryStorage storage({{"Loop.lua", "while true do end\n"},
                           {"Utils.lua", "function Tag(name) return string.char(60) .. name .. string.char(62) end\n"}});
    LuaScriptHost host;
    ConfigureMetaEffectHost(host, &storage);
    // The sandbox tests' limits, so that a runaway block ends quickly.
    host.SetLimits(2000000, 4u << 20);
    CLuaMetaText text;
    text.SetHost(&host);
    const int32_t nMix = 5;
    const LuaVariableTable variables = {{"MatDiffMixType", &nMix}};

    // The text around the block is made whatever the block does.
    double fSlowest = 0;
    std::string slowest;
    // Runs one block and returns the finished text. The same host and text object serve every run,
    // so harm done by one block can still show in a later one. A broken rule here ends the program
    // at once, unlike a wrong result in the first loop of main, which is only counted.
    const auto run = [&](const std::string& code, const char* pszName) -> std::string
    {
        // The code shares its block with print('a'). If it does not compile, Lua rejects the whole
        // chunk and the 'a' is missing as well, so mutations are judged by the end of the text
        // alone.
        const std::string source = "[<lua>print('a')" + code + "</lua>-<lua>print('next')</lua>]";
        text.SetText(source.data(), source.size());
        text.Prepare();
        // Only Update is timed; SetText and Prepare lie outside the measurement.
        const auto start = std::chrono::steady_clock::now();
        text.Update(variables);
        const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (fSeconds > fSlowest)
            fSlowest = fSeconds, slowest = code.substr(0, 160);
        const std::string& result = text.GetResult();
        // The six characters are the literal '-' between the blocks, the output of the second
        // block and the closing ']'. The size test comes first because size() - 6 would wrap on a
        // shorter result.
        const bool bAround = result.size() >= 6 && result.compare(result.size() - 6, 6, "-next]") == 0;
        // The limit is in milliseconds and gets one second of grace on top, so that a slow
        // sanitizer build does not fail a run the host did stop.
        if (!bAround || fSeconds > LuaScriptHost::kTimeLimitMs / 1000.0 + 1)
        {
            std::fprintf(stderr, "luafuzz: %s: %.2f s, result ends \"%s\"\n", pszName, fSeconds,
                         result.substr(result.size() > 20 ? result.size() - 20 : 0).c_str());
            std::exit(1);
        }
        return result;
    };

    int nFailures = 0;
    for (const HoldingBlock& row : kHoldingBlocks)
    {
        // The log only grows, so its length before the run marks where this block's own messages
        // begin.
        const size_t nLogAt = g_Log.GetText().size();
        const std::string result = run(row.pszCode, row.pszName);
        const std::string logged = g_Log.GetText().substr(nLogAt);
        // An unmutated holding block must compile, print nothing beyond the 'a' and leave its
        // expected message in the log.
        if (result != "[a-next]" || logged.find(row.pszMessage) == std::string::npos)
        {
            std::fprintf(stderr, "luafuzz: %s: result \"%s\", log:\n%s\n", row.pszName, result.c_str(),
                         logged.c_str());
            ++nFailures;
        }
    }

    for (int nRound = 0; nRound < nRounds; ++nRound)
    {
        // Half the mutations start from an ordinary block, half from a holding one. Only the
        // checks inside run apply to them, as the outcome of a mutated block is not known
        // beforehand.
        const bool bOrdinary = random() % 2 == 0;
        const std::string seed = bOrdinary ? kOrdinaryBlocks[random() % std::size(kOrdinaryBlocks)]
                                           : kHoldingBlocks[random() % std::size(kHoldingBlocks)].pszCode;
        run(Mutated(seed, random), "mutation");
    }
    std::printf("luafuzz: %zu blocks, %d mutations, slowest run %.3f s, %d failures\nslowest block: %s\n",
                std::size(kHoldingBlocks), nRounds, fSlowest, nFailures, slowest.c_str());
    return nFailures == 0 ? 0 : 1;
}
