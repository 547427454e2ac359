// Reading 100 000 rows of 10 columns through a dataset against the same statement read
// through raw libpq, and writing one cached change against the same UPDATE sent by hand.
// Prints the ratios at the end (dataset time / libpq time, same process, same data), the
// medians of the repetitions when run with, for example,
//   --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <string>

#include "bench/RatioReporter.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/rtl/TDateTime.h"
#include "tests/support/TestDb.h"

using bench::RatioReporter;

namespace {

// Must equal the row count in generate_series below: both fetch benchmarks compare what they read
// with it and report an error on a mismatch. It also turns iterations into rows per second.
constexpr int kRows = 100000;
// The order of the columns matters, because the raw reader picks its parser by position: 0 and 4
// are integers, 1, 5 and 9 decimals, 2 and 6 text, 3 and 7 dates, 8 the boolean.
const char* kSelect = "select id, qty, name, born, head, weight, plate, day, active, price from bench_rows";

// The initializer of the static runs on the first call only, so the table is rebuilt once per
// process and later calls return the same connection. It stays open until the process ends.
PGconn* benchConn() {
    static PGconn* c = [] {
        PGconn* conn = testdb::connect();
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        // The whole script goes in one PQexec, which stops at the first error and returns only the
        // last result, so a single status check covers it. Row 7, for example, gets qty 8.75, head
        // 7, weight 24.5, plate ABC7, day 2026-01-08 and active false.
        PGresult* r = PQexec(conn, R"(
            DROP TABLE IF EXISTS bench_rows;
            CREATE TABLE bench_rows AS
              SELECT g AS id, (g * 1.25)::numeric(12,2) AS qty, 'Pecuarista ' || g AS name,
                     timestamp '2026-01-01' + g * interval '1 minute' AS born, g % 50 AS head,
                     (g % 997) * 3.5::float8 AS weight, ('ABC' || (g % 10000))::varchar(10) AS plate,
                     date '2026-01-01' + (g % 365) AS day, g % 2 = 0 AS active,
                     (g % 1000)::numeric(10,2) AS price
                FROM generate_series(1, 100000) g;
            ALTER TABLE bench_rows ADD PRIMARY KEY (id);
            ANALYZE bench_rows;)");
        if (PQresultStatus(r) != PGRES_COMMAND_OK) std::fprintf(stderr, "%s\n", PQresultErrorMessage(r));
        PQclear(r);
        return conn;
    }();
    return c;
}

// Attaches the very connection the raw benchmarks use, so both sides of a ratio talk to the same
// server session. The object is created once and kept for the life of the process.
db::Database& benchDatabase() {
    static db::Database* d = [] {
        auto* database = new db::Database("Data_Base");
        database->attach(benchConn());
        return database;
    }();
    return *d;
}

// What a program reading through libpq does with each value: turn it into a C++ value (text
// is only looked at in place, the cheapest a hand-written reader can be).
void BM_FetchRawLibpq(benchmark::State& state) {
    PGconn* c = benchConn();
    for (auto _ : state) {
        // The last argument, 0, asks for results in text format, which is why the values below are
        // parsed from characters.
        PGresult* r = PQexecParams(c, kSelect, 0, nullptr, nullptr, nullptr, nullptr, 0);
        int n = PQntuples(r);
        double sum = 0;
        size_t chars = 0;
        for (int i = 0; i < n; ++i) {
            for (int col : {0, 4}) {
                long long v = 0;
                const char* s = PQgetvalue(r, i, col);
                // from_chars takes the end of the value from its length; when nothing parses, v
                // keeps its 0.
                std::from_chars(s, s + PQgetlength(r, i, col), v);
                sum += static_cast<double>(v);
            }
            for (int col : {1, 5, 9}) {
                double v = 0;
                const char* s = PQgetvalue(r, i, col);
                std::from_chars(s, s + PQgetlength(r, i, col), v);
                sum += v;
            }
            for (int col : {2, 6}) {
                std::string_view text(PQgetvalue(r, i, col), static_cast<size_t>(PQgetlength(r, i, col)));
                chars += text.size();
            }
            for (int col : {3, 7}) {
                auto d = rtl::TDateTime::tryFromSql(PQgetvalue(r, i, col));
                sum += d ? d->value() : 0;
            }
            // A boolean arrives as the text t or f, so a true row adds 1 to the sum.
            sum += PQgetvalue(r, i, 8)[0] == 't';
        }
        // Freeing the result is part of the timed work, as q.close() is on the dataset side.
        PQclear(r);
        // Makes the totals count as used, so the compiler cannot drop the parsing that produced
        // them.
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
        // A statement that failed also ends here, since its result has no rows.
        if (n != kRows) state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_FetchDataset(benchmark::State& state) {
    // Called only for its effect: the query below is never handed a database, so one has to exist
    // before it opens.
    benchDatabase();
    db::Query q;
    q.sql().setText(kSelect);
    for (auto _ : state) {
        q.open();
        const int nf = q.fieldCount();
        // The field pointers are collected once per open and reused for each row, which keeps the
        // lookup by index out of the row loop. They must be taken again after the next open.
        std::vector<db::Field*> fields;
        for (int i = 0; i < nf; ++i) fields.push_back(&q.field(i));
        double sum = 0;
        size_t chars = 0;
        int rows = 0;
        for (; !q.eof(); q.next()) {
            for (db::Field* f : fields) {
                rtl::Variant v = f->value();
                // Text is only measured through a view, as in the raw reader; every other type,
                // dates and the boolean included, is added as a number.
                if (v.type() == rtl::Variant::Type::Text)
                    chars += v.textView().size();
                else
                    sum += v.toDouble();
            }
            ++rows;
        }
        q.close();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
        if (rows != kRows) state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_UpdateRawLibpq(benchmark::State& state) {
    PGconn* c = benchConn();
    int k = 0;
    for (auto _ : state) {
        // The value runs 1, 2, up to 999, then 0 and 1 again, so each update writes something
        // different from the one before.
        std::string qty = std::to_string(++k % 1000);
        // The array points into qty, which therefore has to outlive the call.
        const char* values[2] = {qty.c_str(), "7"};
        PGresult* r =
            PQexecParams(c, "update bench_rows set qty = $1 where id = $2", 2, nullptr, values, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) state.SkipWithError(PQresultErrorMessage(r));
        PQclear(r);
    }
}

// Changes the same row 7 with the same sequence of quantities as the raw update, but through edit,
// post, applyUpdates and commitUpdates, in that order on each iteration.
void BM_UpdateCachedDataset(benchmark::State& state) {
    db::Database& d = benchDatabase();
    db::Query q;
    db::UpdateSQL u;
    q.sql().setText("select id, qty from bench_rows where id = 7");
    q.setCachedUpdates(true);
    q.setUpdateObject(&u);
    u.modifySQL().setText("update bench_rows set qty = :QTY where id = :OLD_ID");
    q.open();
    int k = 0;
    // Read after open(), so the initial select is left out and the counters cover the loop alone.
    long long st0 = d.statementCount(), rt0 = d.roundTrips();
    for (auto _ : state) {
        q.edit();
        q.fieldByName("qty").setAsFloat(++k % 1000);
        q.post();
        q.applyUpdates();
        q.commitUpdates();
    }
    // An average per iteration: 500 statements over 250 changes would print 2.
    state.counters["statements/change"] =
        static_cast<double>(d.statementCount() - st0) / static_cast<double>(state.iterations());
    state.counters["roundtrips/change"] =
        static_cast<double>(d.roundTrips() - rt0) / static_cast<double>(state.iterations());
}

// The function names registered here are the keys under which the reporter stores the times, so
// the strings given to ratio() in main must match them exactly.
BENCHMARK(BM_FetchRawLibpq)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FetchDataset)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_UpdateRawLibpq)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_UpdateCachedDataset)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    // Keep freed memory in the process for both readers alike: otherwise whichever reader
    // happens to leave the top of the heap free pays for the pages again on every run.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    // Builds the table before the first benchmark starts, whichever one that is.
    benchConn();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a filter has no times, so its median is 0 and the line is skipped,
    // which also avoids dividing by zero. Medians of 90 and 60 print 1.50: above 1 means the first
    // one named is slower.
    auto ratio = [&](const char* a, const char* b) {
        double ra = RatioReporter::median(reporter.real[a]), rb = RatioReporter::median(reporter.real[b]);
        double ca = RatioReporter::median(reporter.cpu[a]), cb = RatioReporter::median(reporter.cpu[b]);
        if (rb <= 0 || cb <= 0 || ra <= 0) return;
        std::printf("ratio %s / %s: real time %.2f, cpu time %.2f\n", a, b, ra / rb, ca / cb);
    };
    ratio("BM_FetchDataset", "BM_FetchRawLibpq");
    ratio("BM_UpdateCachedDataset", "BM_UpdateRawLibpq");
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
