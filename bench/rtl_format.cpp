// Runtime value routines against the C library doing the nearest job, timed in
// the same process. Each benchmark reports "vs_baseline": its time per call
// divided by the baseline's (FormatFloat against snprintf, StrToFloat against
// strtod, ...). Counts and lists of a screen stay cheap while this ratio is small.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/rtl/EditMask.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

namespace {

// The spread covers zero, a whole number, a value on the edge of rounding at two decimals
// (999999.995) and nine integer digits, so the mean cost does not rest on one easy case.
const double kWeights[] = {0, 32540, 1234567.5, 18.25, 999999.995, 45210.4, 7.0, 123456789.12};
constexpr std::size_t kCount = sizeof kWeights / sizeof kWeights[0];

// Mean wall time of one call, with loop overhead included on both sides of a ratio. The index goes
// to f so that it can vary its input; reps is the divisor and must be above zero.
template <class F>
double nsPerCall(F&& f, int reps = 200000) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) f(i);
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / reps;
}

// The ratio comes from two separate nsPerCall runs, baseline first and candidate last, not from
// the library's own timing. A baseline of 50 ns and a candidate of 150 ns give vs_baseline 3.
template <class Base, class Cand>
void compare(benchmark::State& state, Base&& base, Cand&& cand) {
    const double baseNs = nsPerCall(base);
    for (auto _ : state) {
        // One library iteration is 64 candidate calls, so the time column shows 64 calls while the
        // "ns" counter shows one. 64 is a multiple of both 8 and 4, so the weights and the number
        // texts are used evenly.
        for (int i = 0; i < 64; ++i) cand(i);
    }
    const double candNs = nsPerCall(cand);
    state.counters["baseline_ns"] = baseNs;
    state.counters["ns"] = candNs;
    state.counters["vs_baseline"] = candNs / baseNs;
}

// The candidate also groups thousands, which "%.2f" does not, so part of the ratio is extra work.
void BM_FormatFloat(benchmark::State& state) {
    compare(
        state,
        [](int i) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.2f", kWeights[i % kCount]);
            benchmark::DoNotOptimize(buf);
        },
        [](int i) {
            auto s = rtl::FormatFloat("##,###,##0.00", kWeights[i % kCount]);
            benchmark::DoNotOptimize(s);
        });
}
BENCHMARK(BM_FormatFloat);

void BM_FloatToStr(benchmark::State& state) {
    compare(
        state,
        [](int i) {
            char buf[64];
            // "%.15g" drops trailing zeros, so 7.0 gives "7" and 18.25 gives "18.25".
            std::snprintf(buf, sizeof buf, "%.15g", kWeights[i % kCount]);
            benchmark::DoNotOptimize(buf);
        },
        [](int i) {
            auto s = rtl::FloatToStr(kWeights[i % kCount]);
            benchmark::DoNotOptimize(s);
        });
}
BENCHMARK(BM_FloatToStr);

void BM_StrToFloat(benchmark::State& state) {
    // Both lists hold the same four values and differ in the decimal mark, since strtod in the C
    // locale stops at a comma. The "% 4" below must follow their length.
    static const char* textsC[] = {"0.00", "32540.00", "1234567.50", "18.25"};
    static const char* textsBr[] = {"0,00", "32540,00", "1234567,50", "18,25"};
    compare(
        state, [](int i) { benchmark::DoNotOptimize(std::strtod(textsC[i % 4], nullptr)); },
        [](int i) { benchmark::DoNotOptimize(rtl::StrToFloat(textsBr[i % 4])); });
}
BENCHMARK(BM_StrToFloat);

void BM_FormatDateTime(benchmark::State& state) {
    const rtl::TDateTime t = rtl::TDateTime::fromDateTime(2026, 12, 15, 6, 30, 0);
    // As UTC this is the same 2026-12-15 06:30:00 as t; localtime_r may shift the hour, but the
    // text stays 19 characters long.
    const time_t now = 1797316200;
    compare(
        state,
        [now](int i) {
            struct tm tmv;
            const time_t at = now + i;
            localtime_r(&at, &tmv);
            char buf[32];
            std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &tmv);
            benchmark::DoNotOptimize(buf);
        },
        [t](int i) {
            // The step is one second as a fraction of a day, matching now + i. The divisor must be
            // floating point: integer division would give 0 for the first 86400 calls.
            auto s = rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", t + i / 86400.0);
            benchmark::DoNotOptimize(s);
        });
}
BENCHMARK(BM_FormatDateTime);

void BM_StrToDateTime(benchmark::State& state) {
    compare(
        state,
        [](int) {
            struct tm tmv = {};
            benchmark::DoNotOptimize(strptime("15/12/2026 06:30:00", "%d/%m/%Y %H:%M:%S", &tmv));
            benchmark::DoNotOptimize(tmv);
        },
        [](int) { benchmark::DoNotOptimize(rtl::StrToDateTime("15/12/2026 06:30:00")); });
}
BENCHMARK(BM_StrToDateTime);

void BM_SqlTimestamp(benchmark::State& state) {
    compare(
        state,
        [](int) {
            // strptime sets just the fields its format names, so the struct is zeroed on every
            // call, and that cost counts in the baseline.
            struct tm tmv = {};
            benchmark::DoNotOptimize(strptime("2026-12-15 06:30:00", "%Y-%m-%d %H:%M:%S", &tmv));
            benchmark::DoNotOptimize(tmv);
        },
        [](int) { benchmark::DoNotOptimize(rtl::TDateTime::fromSql("2026-12-15 06:30:00")); });
}
BENCHMARK(BM_SqlTimestamp);

// A fetched row of a list: copying variants against copying the same texts.
void BM_VariantRowCopy(benchmark::State& state) {
    const std::vector<std::string> texts{"12345",  "JOSE DA SILVA PECUARIA", "", "32540.5", "2026-12-15 06:30:00", "MS",
                                         "ABC1D23"};
    // Same seven columns as texts, but typed, with an empty variant where the text row has an
    // empty string.
    const std::vector<rtl::Variant> row{
        rtl::Variant(12345),    rtl::Variant("JOSE DA SILVA PECUARIA"), rtl::Variant(),
        rtl::Variant(32540.5),  rtl::Variant(rtl::TDateTime(46371.27)), rtl::Variant("MS"),
        rtl::Variant("ABC1D23")};
    compare(
        state,
        [&texts](int) {
            auto copy = texts;
            benchmark::DoNotOptimize(copy);
        },
        [&row](int) {
            auto copy = row;
            benchmark::DoNotOptimize(copy);
        });
}
BENCHMARK(BM_VariantRowCopy);

void BM_UpperCase(benchmark::State& state) {
    // The baseline's byte-wise toupper cannot convert multi-byte letters, so it gets plain ASCII
    // (32 bytes) and the candidate the accented text (29 bytes in UTF-8).
    const std::string ascii = "fazenda santa maria do rio pardo";
    const std::string accented = "fazenda são joão da ração";
    compare(
        state,
        [&ascii](int) {
            std::string s = ascii;
            // The cast to unsigned char is needed because toupper is undefined for negative char
            // values other than EOF.
            for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            benchmark::DoNotOptimize(s);
        },
        [&accented](int) {
            auto s = rtl::UpperCase(accented);
            benchmark::DoNotOptimize(s);
        });
}
BENCHMARK(BM_UpperCase);

void BM_EditMaskAccessKey(benchmark::State& state) {
    // Built once outside the timed calls, so constructing the mask is not measured. It has 44
    // digit places, the length of key.
    const rtl::EditMask mask("99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_");
    const std::string key = "35261212345678000190550010000012341000012347";
    compare(
        state,
        [&key](int) {
            std::string s;
            s.reserve(60);
            for (std::size_t i = 0; i < key.size(); ++i) {
                // These are the running sums of the mask's digit groups: 2, 2+4=6, 6+2=8 and so on
                // to 43. Eleven separators and 44 digits make 55 characters, within the 60
                // reserved; a dash replaces the mask's dots and slash.
                if (i == 2 || i == 6 || i == 8 || i == 11 || i == 14 || i == 18 || i == 20 || i == 22 || i == 25 ||
                    i == 34 || i == 43)
                    s.push_back('-');
                s.push_back(key[i]);
            }
            benchmark::DoNotOptimize(s);
        },
        [&mask, &key](int) {
            auto s = mask.editText(key);
            benchmark::DoNotOptimize(s);
        });
}
BENCHMARK(BM_EditMaskAccessKey);

} // namespace

BENCHMARK_MAIN();
