// tonegen wav|ogg FREQUENCY SECONDS RATE CHANNELS OUT
// Writes a sine tone at half of full scale as RIFF/WAVE or Ogg Vorbis.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Support/ToneFiles.h"

int main(int argc, char** argv)
{
    if (argc != 7 || (std::strcmp(argv[1], "wav") != 0 && std::strcmp(argv[1], "ogg") != 0))
    {
        std::fprintf(stderr, "usage: tonegen wav|ogg FREQUENCY SECONDS RATE CHANNELS OUT\n");
        return 2;
    }
    ToneFiles::Tone tone;
    tone.fFrequency = std::atof(argv[2]);
    tone.fSeconds = std::atof(argv[3]);
    tone.nRate = uint32_t(std::atoi(argv[4]));
    tone.nChannels = uint16_t(std::atoi(argv[5]));
    const bool bOgg = std::strcmp(argv[1], "ogg") == 0;
    const std::vector<uint8_t> bytes = bOgg ? ToneFiles::Ogg(tone) : ToneFiles::Wave(tone);
    if (bytes.empty() || !ToneFiles::WriteFile(argv[6], bytes))
    {
        std::fprintf(stderr, "tonegen: cannot make %s\n", argv[6]);
        return 1;
    }
    return 0;
}
