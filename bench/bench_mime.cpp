// Encoding and decoding a whole message: a 1 MB text body and a 20 MB binary
// attachment, the size of a newsletter with a large document attached.
//
//   bench_mime                      Google Benchmark run (MB/s of message text)
//   bench_mime --write-message F    writes the encoded message for the peer
//   bench_mime --peak encode | --peak decode FILE
//                                   runs one pass and prints peak RSS in MB
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "bench_data.h"
#include "mail/attachments.h"
#include "mail/message.h"
#include "platform/streams.h"
#include "platform/string_list.h"

namespace {

constexpr size_t kAttachment = 20u << 20;
constexpr size_t kBody = 1u << 20;

void Fill(mail::TmsMessage& m, const std::string& attachment, const std::string& body) {
  m.Sender().SetAddress("list@example.org");
  m.Sender().SetName("The Newsletter");
  m.Recipients().AddAddress("reader@example.org");
  m.SetSubject("Issue 42");
  m.Body().SetText(body);
  auto item = std::make_unique<mail::TmsAttItem>();
  item->SetFileName("report.bin");
  item->Data().WriteString(attachment);
  m.Attachments().Add(std::move(item));
}

// Inputs ASCII-only so the body goes out as 7bit, as most newsletters do.
std::string AsciiBody() {
  std::string t = bench::TextData(kBody);
  for (auto& c : t)
    if (static_cast<unsigned char>(c) >= 128) c = 'e';
  return t;
}

const std::string& Attachment() {
  static const std::string a = bench::BinaryData(kAttachment);
  return a;
}
const std::string& Body() {
  static const std::string b = AsciiBody();
  return b;
}

std::string Encoded() {
  mail::TmsMessage m;
  Fill(m, Attachment(), Body());
  platform::TMemoryStream out;
  m.EncodeToStream(out);
  return out.DataString();
}

void BM_Encode(benchmark::State& state) {
  mail::TmsMessage m;
  Fill(m, Attachment(), Body());
  int64_t size = 0;
  for (auto _ : state) {
    platform::TMemoryStream out;
    m.EncodeToStream(out);
    size = out.Size();
  }
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_Decode(benchmark::State& state) {
  std::string text = Encoded();
  platform::TMemoryStream in;
  in.WriteString(text);
  for (auto _ : state) {
    mail::TmsMessage m;
    in.SetPosition(0);
    m.DecodeFromStream(in);
    if (m.Attachments().Count() != 1) state.SkipWithError("attachment lost");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double PeakMb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-message") == 0) {
    std::ofstream(argv[2], std::ios::binary) << Encoded();
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--peak") == 0) {
    // Measured from a process that holds only what the pass needs: the
    // message text and the objects it becomes.
    double before = 0;
    if (std::strcmp(argv[2], "encode") == 0) {
      mail::TmsMessage m;
      Fill(m, bench::BinaryData(kAttachment), AsciiBody());
      before = PeakMb();
      platform::TMemoryStream out;
      m.EncodeToStream(out);
      std::printf("{\"size_mb\": %.2f, \"peak_mb\": %.2f, \"before_mb\": %.2f}\n", out.Size() / 1048576.0, PeakMb(), before);
    } else if (argc == 4) {
      platform::TMemoryStream in;
      in.LoadFromFile(argv[3]);
      before = PeakMb();
      mail::TmsMessage m;
      m.DecodeFromStream(in);
      std::printf("{\"size_mb\": %.2f, \"peak_mb\": %.2f, \"before_mb\": %.2f}\n", in.Size() / 1048576.0, PeakMb(), before);
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
