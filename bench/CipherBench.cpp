/*
 * Times enciphering, deciphering and the password check with Google Benchmark. Enciphering runs
 * CipherText over sample text and passes the result to EncodeText; deciphering goes the opposite
 * way, DecodeText first and then the same CipherText call with the same password and step count.
 * The sample, the stored text and the check value are made before the timed loops, so their cost
 * stays out of the figures.
 */
#include "store/Cipher.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mirvalo;

std::string SampleText(std::size_t n) {
    static const std::string line = "Termin beim Zahnarzt, danach Einkauf und Anruf bei Tante Erna.\r\n";
    std::string text;
    while (text.size() < n) {
        text += line;
    }
    // Cuts the last repeat: the line is 64 bytes, so n = 80 appends it twice (128 bytes) and keeps
    // 16 bytes of the second.
    text.resize(n);
    return text;
}

// The appointment text: 80 characters.
void BM_EncipherText80(benchmark::State& state) {
    const std::string text = SampleText(80);
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodeText(CipherText(text, "geheim", kCipherSteps)));
    }
}
BENCHMARK(BM_EncipherText80);

// A long memo: 10 KB.
void BM_EncipherMemo10K(benchmark::State& state) {
    const std::string text = SampleText(10 * 1024);
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodeText(CipherText(text, "geheim", kCipherSteps)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EncipherMemo10K)->Unit(benchmark::kMicrosecond);

void BM_DecipherMemo10K(benchmark::State& state) {
    const std::string stored = EncipherText(SampleText(10 * 1024), "geheim");
    for (auto _ : state) {
        benchmark::DoNotOptimize(CipherText(DecodeText(stored), "geheim", kCipherSteps));
    }
}
BENCHMARK(BM_DecipherMemo10K)->Unit(benchmark::kMicrosecond);

// Whether the current password opens an appointment: done for every enciphered row.
void BM_PasswordOpens(benchmark::State& state) {
    const std::string secret = CheckValue("geheim");
    for (auto _ : state) {
        benchmark::DoNotOptimize(PasswordOpens(secret, "geheim"));
    }
}
BENCHMARK(BM_PasswordOpens);

} // namespace
