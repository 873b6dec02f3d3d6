// Throughput of the line codecs over 64 MB, the way the encoder and decoder
// use them: Base64 in 57-byte input lines, quoted-printable over a text
// stream, and memcpy of the same bytes as the ceiling.
//
//   bench_codecs [--write-inputs DIR] [google benchmark flags]
// --write-inputs writes binary.dat and text.dat for the peers and exits.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_data.h"
#include "mail/base64.h"
#include "mail/quoted_printable.h"
#include "platform/streams.h"
#include "platform/string_list.h"

namespace {

// 64 shifted left by 20 is 67,108,864 bytes. This is the size of each input and the byte count
// reported per iteration.
constexpr size_t kSize = 64u << 20;

// The function-local static builds the data on the first call only, and every later call returns
// the same bytes.
const std::string& Binary() {
  static const std::string data = bench::BinaryData(kSize);
  return data;
}

const std::string& Text() {
  static const std::string data = bench::TextData(kSize);
  return data;
}

void BM_Memcpy(benchmark::State& state) {
  // The destination is allocated outside the loop, so each iteration pays only for the copy.
  std::vector<char> dst(kSize);
  for (auto _ : state) {
    std::memcpy(dst.data(), Binary().data(), kSize);
    // Together with ClobberMemory, this keeps the compiler from dropping the copy as unused.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  // Counting iterations times kSize lets the library report throughput in bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_Base64Encode(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    // Each 57 input bytes become 76 Base64 characters plus CR LF, which is 78. 67,108,864 / 57
    // gives 1,177,348 full lines, and the 80 extra covers the last line: its 28 bytes become 40
    // characters plus CR LF.
    out.reserve(kSize / 57 * 78 + 80);
    std::string_view in(Binary());
    // substr clamps at the end, so the last chunk holds the 28 remaining bytes.
    for (size_t i = 0; i < in.size(); i += 57) {
      mail::Base64EncodeAppend(out, in.substr(i, 57));
      out += "\r\n";
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_Base64Decode(benchmark::State& state) {
  std::vector<std::string> lines;
  std::string_view in(Binary());
  // The lines are encoded once, before timing. Each holds one 57-byte chunk without a line end, so
  // the loop measures decoding only.
  for (size_t i = 0; i < in.size(); i += 57) lines.push_back(mail::Base64EncodeStr(in.substr(i, 57)));
  std::string out;
  for (auto _ : state) {
    out.clear();
    // The decoded lines add up to the kSize input bytes, so the string does not grow during
    // decoding.
    out.reserve(kSize);
    for (const auto& l : lines) mail::Base64DecodeAppend(out, l);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_QuotedPrintableEncode(benchmark::State& state) {
  platform::TMemoryStream stream;
  stream.WriteString(Text());
  for (auto _ : state) {
    // The list is new in each iteration, so encoded lines do not pile up across iterations.
    platform::TStringList lines;
    mail::TQuotedPrintable qp(stream, lines);
    qp.Encode();
    benchmark::DoNotOptimize(lines.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_QuotedPrintableDecode(benchmark::State& state) {
  platform::TMemoryStream source;
  source.WriteString(Text());
  platform::TStringList lines;
  {
    mail::TQuotedPrintable qp(source, lines);
    qp.Encode();
  }
  for (auto _ : state) {
    // A fresh, pre-reserved stream per iteration keeps output from accumulating and keeps growth
    // out of the timing.
    platform::TMemoryStream out;
    out.Reserve(static_cast<int64_t>(kSize));
    mail::TQuotedPrintable qp(out, lines);
    qp.Decode();
    benchmark::DoNotOptimize(out.Memory());
  }
  // Throughput is counted against the original text size, not the longer encoded lines.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

// Each benchmark runs for at least one second and reports its time in milliseconds.
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_QuotedPrintableEncode)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_QuotedPrintableDecode)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void WriteInputs(const std::string& dir) {
  // Binary mode writes CR LF and 8-bit bytes unchanged. The temporary stream is flushed and closed
  // at the end of the statement.
  std::ofstream(dir + "/binary.dat", std::ios::binary) << Binary();
  std::ofstream(dir + "/text.dat", std::ios::binary) << Text();
}

}  // namespace

int main(int argc, char** argv) {
  // Only the exact form with a directory takes this path. Any other arguments go to Google
  // Benchmark's own flag parsing.
  if (argc == 3 && std::strcmp(argv[1], "--write-inputs") == 0) {
    WriteInputs(argv[2]);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
