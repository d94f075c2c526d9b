// A store cut short by a stop in its write (a kill, a power cut), made here by a file-size limit
// that ends the writing process, and the same cycle offered again, as the machine does while it
// has not been acknowledged: each kind's download through the one writer of the archive.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/archive/download_result.h"
#include "core/archive/hakko_download.h"
#include "core/archive/pcd_download.h"
#include "core/archive/washer_download.h"
#include "core/archive/washer_programs.h"
#include "core/common/prompts.h"
#include "core/settings/machine_tables.h"
#include "download_support.h"

namespace cut_store_test {

namespace {

constexpr int16_t kPcd_Sterilizer = 1;    // S1 in the plant's settings
constexpr int16_t kPanel_Sterilizer = 2;  // S2
constexpr int16_t kWasher = 1;            // W1

// A machine holding its finished cycle under a ward's work order, and its download.
struct Machine {
    const char* What;
    QString File;
    std::function<void(Download_Plant&)> Hold_Under_Work_Order;
    std::function<int()> Download;
};

const Machine kMachines[] = {
    {"panel sterilizer", "C0200001.VRK",
     [](Download_Plant&) { Sterilizers[kPanel_Sterilizer].Codice_Commessa = QStringLiteral("C0200001"); },
     [] { return Download_Hakko_Cycle(kPanel_Sterilizer, true); }},
    {"washer", "W0100001.LAV",
     [](Download_Plant&) {
         ASSERT_EQ(Read_Washer_Programs(kWasher), 0);
         Washers[kWasher].Codice_Commessa = QStringLiteral("W0100001");
     },
     [] { return Download_Washer_Cycle(kWasher, true); }},
    {"PCD sterilizer", "C0100001.VRK",
     [](Download_Plant& plant) {
         // The record names its work order in three values of four characters, first character highest.
         std::vector<int32_t> record = plant.Pcd().Cycle_Store();
         ASSERT_GT(record.size(), 8u);
         const QByteArray code = QByteArray("C0100001").leftJustified(12, '\0');
         for (int v = 0; v < 3; ++v)
             record[5 + v] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(code[4 * v])) << 24 |
                                                  static_cast<uint32_t>(static_cast<uint8_t>(code[4 * v + 1])) << 16 |
                                                  static_cast<uint32_t>(static_cast<uint8_t>(code[4 * v + 2])) << 8 |
                                                  static_cast<uint8_t>(code[4 * v + 3]));
         plant.Pcd().Set_Cycle_Store(std::move(record));
         Sterilizers[kPcd_Sterilizer].Codice_Commessa = QStringLiteral("C0100001");
     },
     [] { return Download_PCD_Cycle(kPcd_Sterilizer, true); }},
};

}  // namespace

TEST(Cut_Store, a_download_killed_in_its_write_leaves_one_whole_copy_once_its_cycle_is_offered_again) {
    for (const Machine& machine : kMachines) {
        Download_Plant plant;
        plant.Step(110);
        machine.Hold_Under_Work_Order(plant);
        const QByteArray before = Stored_Lines({"[028-Set]", ""});
        plant.Write_File(machine.File, before);
        // The whole copy as the download writes it, to compare with; then the file as it was.
        {
            Download_Operator operator_;
            ASSERT_EQ(machine.Download(), Download_Stored) << machine.What;
        }
        const QByteArray whole = plant.File_Bytes(machine.File).mid(before.size());
        ASSERT_GT(whole.size(), 200) << machine.What;
        plant.Write_File(machine.File, before);

        // Two thirds of it on disk, and the process ends at its next write.
        const auto limit = static_cast<rlim_t>(before.size() + whole.size() * 2 / 3);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit bound{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &bound);
            Quiet_Prompts quiet;
            machine.Download();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << machine.What << " " << status;
        ASSERT_EQ(plant.File_Bytes(machine.File).size(), static_cast<qsizetype>(limit)) << machine.What;

        // Offered again: stored whole, once, in the cut copy's place.
        {
            Download_Operator operator_;
            ASSERT_EQ(machine.Download(), Download_Stored) << machine.What;
        }
        const QByteArray bytes = plant.File_Bytes(machine.File);
        EXPECT_EQ(bytes, before + whole) << machine.What;
        EXPECT_FALSE(Has_Lone_Cr(bytes)) << machine.What;
        {
            Download_Operator operator_;
            EXPECT_EQ(machine.Download(), Download_Already_Stored) << machine.What;
        }
    }
}

}  // namespace cut_store_test
