// Eight bytes at a time: the codecs and the line reader skip runs of plain
// bytes a 64-bit word at a time instead of testing byte by byte.
#pragma once

#include <cstdint>
#include <cstring>

namespace mail::words {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline uint64_t Load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
// Nonzero when some byte of v is zero; its lowest set bit marks the first
// such byte exactly (bits above it may be false alarms).
inline uint64_t AnyZeroByte(uint64_t v) { return (v - kOnes) & ~v & kHighBits; }
// Nonzero when some byte of v equals c.
inline uint64_t AnyByteEqual(uint64_t v, unsigned char c) { return AnyZeroByte(v ^ (kOnes * c)); }
// Nonzero when some byte of v is below n (n at most 128).
inline uint64_t AnyByteBelow(uint64_t v, unsigned n) { return (v - kOnes * n) & ~v & kHighBits; }
inline uint64_t AnyLineBreak(uint64_t v) { return AnyByteEqual(v, '\r') | AnyByteEqual(v, '\n'); }

}  // namespace mail::words
