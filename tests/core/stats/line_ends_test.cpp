// The archive walks on a large file whose lines end with a CR alone: read in one pass, as a file
// of CR LF lines is.

#include <gtest/gtest.h>

#include <atomic>

#include "core/archive/archive_writer.h"
#include "core/stats/archive_search.h"
#include "stats_fixtures.h"
#include "support/paired_timing.h"

namespace line_ends_test {

namespace {

// 32 MiB keeps each timed run long enough that a per-line cost from lone CR ends stands out from
// the noise.
constexpr qint64 kFile_Bytes = 32 * 1024 * 1024;

// A panel cycle whose sample lines fill about kFile_Bytes, stored with CR LF or with CR alone.
QByteArray Large_Cycle(bool lone_cr) {
    Panel_Cycle cycle;
    cycle.Samples = 1;
    const QStringList lines = Panel_Cycle_Lines(cycle);
    // The head runs up to the chosen sample line and the tail starts after it, so only that one
    // line is repeated to fill the file.
    const qsizetype sample_at = lines.indexOf(QStringLiteral("01 134.0 03.10 134.1 03.12"));
    const QByteArray head = Encode_Blocks({Archive_Block{lines.first(sample_at)}});
    const QByteArray sample = Encode_Blocks({Archive_Block{{lines[sample_at]}}});
    const QByteArray tail = Encode_Blocks({Archive_Block{lines.sliced(sample_at + 1)}});
    QByteArray bytes = head;
    bytes.reserve(kFile_Bytes + tail.size());
    while (bytes.size() < kFile_Bytes) bytes += sample;
    bytes += tail;
    // Every CR LF becomes a lone CR; the line content and the count of lines stay the same.
    if (lone_cr) bytes.replace("\r\n", "\r");
    return bytes;
}

}  // namespace

TEST(Line_Ends, lone_cr_lines_are_read_by_the_statistics_and_the_set_search_as_fast_as_cr_lf) {
    Temp_App_Dir dir;
    const QString crlf_path = dir.Path(QStringLiteral("crlf/A.VRK")), lone_path = dir.Path(QStringLiteral("lone/A.VRK"));
    dir.Write(QStringLiteral("crlf/A.VRK"), Large_Cycle(false));
    dir.Write(QStringLiteral("lone/A.VRK"), Large_Cycle(true));

    Statistics_Criteria criteria;
    const auto statistics = [&](const QString& folder, qsizetype& jobs) {
        // folder is copied into the returned job; criteria and jobs are captured by reference, so
        // the job count can be read after the timing runs.
        return [&criteria, folder, &jobs] {
            Recording_Sink sink;
            std::atomic_bool stop{false};
            Run_Statistics(Statistics_Family::Sterilizers, folder, criteria, sink, stop);
            jobs = sink.Jobs.size();
        };
    };
    qsizetype crlf_jobs = 0, lone_jobs = 0;
    const auto [crlf_run, lone_run] = paired_timing::Best_Times(statistics(dir.Path(QStringLiteral("crlf")), crlf_jobs),
                                                 statistics(dir.Path(QStringLiteral("lone")), lone_jobs));
    // Both layouts must still parse as exactly one job, so the speed check compares equal work.
    EXPECT_EQ(crlf_jobs, 1);
    EXPECT_EQ(lone_jobs, 1);
    // Lone CR may take up to three times as long as CR LF; a slower run points to lines not being
    // split in the single pass.
    EXPECT_LE(lone_run, 3 * crlf_run) << "statistics: " << lone_run << " ms with CR alone, " << crlf_run
                                      << " ms with CR LF";

    Archive_Line_Reader reader;
    const auto search = [&reader](const QString& path, bool& held) {
        return [&reader, path, &held] { held = File_Holds_Set_Code(reader, path, "SET-0001"); };
    };
    bool crlf_held = true, lone_held = true;
    const auto [crlf_search, lone_search] = paired_timing::Best_Times(search(crlf_path, crlf_held), search(lone_path, lone_held));
    // Neither file holds "SET-0001", so each search reads its whole file, which is what the timing
    // compares.
    EXPECT_FALSE(crlf_held);
    EXPECT_FALSE(lone_held);
    EXPECT_FALSE(reader.Failed()) << reader.Error().toStdString();
    EXPECT_LE(lone_search, 3 * crlf_search) << "set search: " << lone_search << " ms with CR alone, " << crlf_search
                                            << " ms with CR LF";
}

}  // namespace line_ends_test
