// A song's update beyond its conversion: finding Tembrix's blocks, numbering
// the new waves and writing the new song, for a song of the run's whole
// 1 MiB (the goal is 100 ms).
#include <benchmark/benchmark.h>

#include <span>
#include <string>

#include "song_update.h"
#include "song_update_run.h"

namespace {

using namespace tembrix;

// 1 MiB of a song: 32 waves with Tembrix's blocks from an earlier update, half
// of the waves changed since, and note data to fill the rest.
std::string MegabyteSong() {
    std::string song = "; a long song\r\n#opll_mode 1\r\n";
    for (int w = 0; w < 32; ++w) {
        song += "@s" + std::to_string(w) + " = {";
        for (int s = 0; s < 32; ++s) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const int sample = (s * (w + 3) * 7) & 0xFF;
            song += ' ';
            song += kHex[sample >> 4];
            song += kHex[sample & 15];
        }
        song += " }\r\n";
    }
    const std::string waves(song);
    const ConversionRecord earlier = testing::StandInWholeTextRun(song, true);
    const SongUpdate first = UpdateSong(
        {reinterpret_cast<const std::uint8_t*>(waves.data()), waves.size()}, earlier, {});
    song = first.bytes;
    // Half the waves changed since: their blocks are rewritten.
    const std::string line = "9 t120 l8 o4 @15 v12 cdefgab>c<bagfedc r4 [4 c8e8g8>c8<]\r\n";
    while (song.size() + line.size() < 1024 * 1024 - 64) {
        song += line;
    }
    for (int w = 0; w < 16; ++w) {
        const std::string header = "@s" + std::to_string(w) + " = { ";
        song[song.find(header) + header.size()] = '7';
    }
    return song;
}

void BM_UpdateMegabyteSong(benchmark::State& state) {
    const std::string song = MegabyteSong();
    const ConversionRecord run = testing::StandInWholeTextRun(song, true);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(song.data()),
                                              song.size());
    for (auto _ : state) {
        const SongUpdate update = UpdateSong(bytes, run, {});
        benchmark::DoNotOptimize(update.bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * song.size()));
}
BENCHMARK(BM_UpdateMegabyteSong)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
