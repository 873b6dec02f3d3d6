// Deterministic inputs shared by the benchmarks and the peers (the peers get
// the same bytes through files written by bench_codecs --write-inputs).
#pragma once

#include <string>

namespace bench {

// size bytes of pseudo-random binary data (fixed seed).
std::string BinaryData(size_t size);
// size bytes of English-like text in lines of 60 to 100 characters ending
// with CR LF, with some bytes that need quoting (=, tabs at line ends, 8-bit).
std::string TextData(size_t size);

}  // namespace bench
