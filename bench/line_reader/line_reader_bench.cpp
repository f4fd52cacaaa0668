// Cost of splitting a control connection's bytes into lines. Bytes per
// second must not fall as lines grow: the pieces of a line are joined once,
// so a long line fed in small chunks costs no more per byte than a short one.
//
//   line_reader_bench --benchmark_counters_tabular=true
#include "line_reader.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype streamBytes = 4 * 1024 * 1024;

// Whole lines of `lineBytes` bytes each (line feed not counted), about
// `streamBytes` in all.
QByteArray stream(qsizetype lineBytes)
{
    QByteArray line(lineBytes, 'x');
    line.append('\n');
    QByteArray all;
    all.reserve(streamBytes + line.size());
    while (all.size() < streamBytes)
        all.append(line);
    return all;
}

void feed(benchmark::State& state)
{
    const qsizetype lineBytes = state.range(0);
    const qsizetype chunkBytes = state.range(1);
    const QByteArray bytes = stream(lineBytes);
    qint64 lines = 0;
    const LineReader::LineHandler count = [&lines](const QByteArray& line) {
        benchmark::DoNotOptimize(line.constData());
        ++lines;
        return true;
    };
    for (auto _ : state) {
        LineReader reader;
        for (qsizetype at = 0; at < bytes.size(); at += chunkBytes) {
            const auto outcome = reader.feed(
                QByteArrayView(bytes).sliced(at, std::min(chunkBytes, bytes.size() - at)), count);
            if (outcome != LineReader::Outcome::NeedMore) {
                state.SkipWithError("the reader refused a line within the limit");
                return;
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["lines"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(feed)
    ->ArgNames({"line", "chunk"})
    ->ArgsProduct({{100, 4096}, {1, 1024, 64 * 1024}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
