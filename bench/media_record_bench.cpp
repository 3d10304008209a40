// Writing a downloaded video's record: the MP4 items and the sidecar of a 20 MB video, the cost a
// download pays on top of its transfer. The video's mdat is compared before and after.

#include "library/media_record.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

using namespace reelvane;
namespace fs = std::filesystem;

namespace {

std::string box(std::string_view type, std::string_view payload) {
    std::string out(4, '\0');
    const auto n = std::uint32_t(8 + payload.size());
    out[0] = char(n >> 24), out[1] = char(n >> 16), out[2] = char(n >> 8), out[3] = char(n);
    return out + std::string(type) + std::string(payload);
}

// ftyp, a moov of a typical size before the media (a "fast start" file), then 20 MB of mdat.
std::string video() {
    std::string media(20u << 20, '\0');
    std::mt19937 rng(7);
    for (auto& c : media)
        c = char(rng());
    return box("ftyp", "isom") + box("moov", box("mvhd", std::string(100, '\0')) +
                                                 box("trak", std::string(40000, '\1'))) +
           box("mdat", media);
}

model::Task task() {
    model::Task t;
    t.ID = "0f8fad5b-d9cb-469f-a165-70867728950e";
    t.ExternalTaskID = "ext-1";
    t.Prompt = std::string(300, 'p');
    t.Duration = 10;
    t.AspectRatio = "16:9";
    model::Provider p;
    p.Name = "sora2m";
    t.Provider = p;
    return t;
}

void BM_RecordOf20MBVideo(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "reelvane-media-bench";
    fs::create_directories(dir);
    const fs::path file = dir / "v.mp4";
    const std::string bytes = video();
    const model::Task t = task();
    for (auto _ : state) {
        state.PauseTiming();
        { std::ofstream(file, std::ios::binary) << bytes; }
        state.ResumeTiming();
        if (!library::embedMediaRecord(file, t) || !library::writeSidecar(file, t))
            state.SkipWithError("writing the record failed");
    }
    std::ifstream in(file, std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(in)), {});
    const std::size_t mdat = bytes.size() - (20u << 20) - 8;
    state.counters["mdat_unchanged"] = after.compare(mdat, bytes.size() - mdat, bytes, mdat) == 0;
    fs::remove_all(dir);
}
BENCHMARK(BM_RecordOf20MBVideo)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
