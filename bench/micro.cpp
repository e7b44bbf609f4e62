// Microbenchmarks of the steps of a press, on the benchmark's pictures
// (made by nuvrel-bench-cases into the folder NUVREL_BENCH_DIR, bench/out by
// default): taking in the file, the BMP reader, and the clue generator alone,
// on two threads as the start command runs it, on one, handed out in parts as
// the command-line tool writes it, and joined into one string as
// BuildClueText returns it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/cases.h"
#include "bmp/bmpreader.h"
#include "clues/cluetext.h"
#include "graphics/bitmap.h"
#include "platform/filestream.h"
#include "platform/threadpolicy.h"

namespace {

using namespace nuvrel;

std::unique_ptr<FileBytes> ReadFile(const std::string& name) {
  TFileStream stream(name, FileMode::kOpenRead);
  return stream.ReadAll();
}

void SetPixels(benchmark::State& state, const BlackMask& mask) {
  const double pixels = static_cast<double>(mask.Width()) * static_cast<double>(mask.Height());
  state.counters["Mpixels/s"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Registers a benchmark of one way of building the clue text on `threads`
// threads: build(bitmap, options, state) builds it once and returns its size.
template <typename Build>
void RegisterText(const std::string& title, const std::string& file, unsigned threads,
                  Build build) {
  benchmark::RegisterBenchmark(
      title.c_str(),
      [file, threads, build](benchmark::State& state) {
        TBitmap bitmap;
        bitmap.LoadFromFile(file);
        ClueTextOptions options;
        options.threads = threads;
        std::size_t size = 0;
        for (auto _ : state)
          size = build(bitmap, options, state);
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
        SetPixels(state, bitmap.Mask());
      })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

void RegisterCase(const std::string& name, const std::string& file) {
  benchmark::RegisterBenchmark(
      ("ReadFile/" + name).c_str(),
      [file](benchmark::State& state) {
        std::size_t size = 0;
        for (auto _ : state) {
          auto bytes = ReadFile(file);
          size = bytes->Bytes().size();
          benchmark::DoNotOptimize(bytes->Bytes().data());
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
      })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();

  benchmark::RegisterBenchmark(
      ("ReadBmp/" + name).c_str(),
      [file](benchmark::State& state) {
        auto bytes = ReadFile(file);
        BlackMask last;
        for (auto _ : state) {
          // As the press reads: a 1-bit picture's
          // rows are lent, not decoded; work is
          // split on threads as the loader does.
          BlackMask mask = ReadBmpCompact(bytes->Bytes(), {}, ThreadSplitter());
          benchmark::DoNotOptimize(&mask);
          state.PauseTiming();
          last = std::move(mask);  // freed outside the timing
          last = BlackMask();
          state.ResumeTiming();
        }
        state.SetBytesProcessed(
            static_cast<std::int64_t>(state.iterations() * bytes->Bytes().size()));
      })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();

  for (unsigned threads : {2u, 1u}) {
    const std::string suffix = (threads == 2 ? "/" : "1T/") + name;
    RegisterText(
        "BuildClueTextPieces" + suffix, file, threads,
        [](const TBitmap& bitmap, const ClueTextOptions& options, benchmark::State& state) {
          std::vector<TextBuffer> pieces = BuildClueTextPieces(bitmap.Mask(), options);
          std::size_t size = 0;
          for (const TextBuffer& piece : pieces)
            size += piece.Size();
          state.PauseTiming();
          pieces.clear();
          state.ResumeTiming();
          return size;
        });
    // The parts are only counted: this is the building alone, in buffers
    // that are used over and over.
    RegisterText("ClueTextStream" + suffix, file, threads,
                 [](const TBitmap& bitmap, const ClueTextOptions& options, benchmark::State&) {
                   ClueTextStream stream(bitmap.Mask(), options);
                   std::size_t size = 0;
                   stream.WriteTo([&size](std::string_view part) { size += part.size(); });
                   return size;
                 });
  }

  benchmark::RegisterBenchmark(
      ("BuildClueText/" + name).c_str(),
      [file](benchmark::State& state) {
        TBitmap bitmap;
        bitmap.LoadFromFile(file);
        std::size_t size = 0;
        for (auto _ : state) {
          std::string text = BuildClueText(bitmap);
          size = text.size();
          state.PauseTiming();
          std::string().swap(text);
          state.ResumeTiming();
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
        SetPixels(state, bitmap.Mask());
      })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = std::getenv("NUVREL_BENCH_DIR");
  const std::string folder = dir != nullptr ? dir : "bench/out";
  int found = 0;
  for (const auto& c : nuvrel::bench::Cases()) {
    const std::string file = folder + "/" + c.name + ".bmp";
    if (!std::filesystem::exists(file)) continue;
    RegisterCase(c.name, file);
    ++found;
  }
  if (found == 0) {
    std::fprintf(stderr, "no pictures in %s: run nuvrel-bench-cases %s first\n", folder.c_str(),
                 folder.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
