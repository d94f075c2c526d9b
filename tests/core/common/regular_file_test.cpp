#include <gtest/gtest.h>

#include <QDir>

#include <cerrno>
#include <cstring>

#include "core/common/native_paths.h"
#include "core/common/regular_file.h"
#include "core/common/texts.h"
#include "support/byte_named_files.h"
#include "support/temp_app_dir.h"

namespace {

QString System_Text(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

TEST(Regular_File, opens_regular_files_by_their_bytes_and_refuses_anything_else_at_once) {
    Temp_App_Dir dir;
    Language = 1;
    const QByteArray folder = Native_Path(dir.Path(QStringLiteral("names")));
    Byte_Named_Files made;
    ASSERT_TRUE(made.Folder(folder));
    ASSERT_TRUE(made.File(folder + "/plain.VRK", "plain\r\n"));
    ASSERT_TRUE(made.File(folder + "/caf\xC9.VRK", "caf\xC9\r\n"));
    ASSERT_TRUE(made.Fifo(folder + "/pipe.VRK"));
    ASSERT_TRUE(made.Link(folder + "/pipe.VRK", folder + "/to-pipe.VRK"));
    ASSERT_TRUE(made.Folder(folder + "/folder.VRK"));
    const QString not_regular = QStringLiteral("Not a regular file");
    const struct {
        QByteArray path;
        QByteArray bytes;  // what reads, when it opens
        QString error;     // why not, when it does not
    } cases[] = {
        {folder + "/plain.VRK", "plain\r\n", {}},
        {folder + "/caf\xC9.VRK", "caf\xC9\r\n", {}},
        // A pipe without a writer would hold a blocking open; a device is never read either.
        {folder + "/pipe.VRK", {}, not_regular},
        {folder + "/to-pipe.VRK", {}, not_regular},
        {"/dev/null", {}, not_regular},
        {folder + "/folder.VRK", {}, System_Text(EISDIR)},
        {folder + "/missing.VRK", {}, System_Text(ENOENT)},
    };
    for (const auto& c : cases) {
        Regular_File file;
        const bool opened = file.Open(Path_Text(c.path));
        EXPECT_EQ(opened, c.error.isEmpty()) << c.path.constData();
        EXPECT_EQ(file.Error(), c.error) << c.path.constData();
        EXPECT_EQ(file.Is_Open(), opened);
        if (!opened) continue;
        EXPECT_EQ(file.Size(), c.bytes.size());
        QByteArray bytes;
        EXPECT_TRUE(file.Read_Next(bytes, 1 << 20));
        EXPECT_EQ(bytes, c.bytes) << c.path.constData();
    }
}

TEST(Regular_File, reads_the_next_bytes_asked_for_fewer_only_at_the_end) {
    Temp_App_Dir dir;
    QByteArray whole(300'000, '\0');
    for (qsizetype i = 0; i < whole.size(); ++i) whole[i] = char('a' + i % 26);
    dir.Write(QStringLiteral("W.VRK"), whole);
    Regular_File file;
    ASSERT_TRUE(file.Open(dir.Path(QStringLiteral("W.VRK"))));
    QByteArray read, piece;
    QList<qsizetype> sizes;
    do {
        ASSERT_TRUE(file.Read_Next(piece, 256 * 1024));
        sizes << piece.size();
        read += piece;
    } while (!piece.isEmpty());
    EXPECT_EQ(sizes, (QList<qsizetype>{256 * 1024, 300'000 - 256 * 1024, 0}));
    EXPECT_EQ(read, whole);

    // A whole file under a bound: the bound and one byte more tells a file that is larger.
    ASSERT_TRUE(file.Open(dir.Path(QStringLiteral("W.VRK"))));
    ASSERT_TRUE(file.Read_Next(piece, 100'001));
    EXPECT_EQ(piece, whole.left(100'001));
    ASSERT_TRUE(file.Open(dir.Path(QStringLiteral("W.VRK"))));
    ASSERT_TRUE(file.Read_Next(piece, 300'001));
    EXPECT_EQ(piece, whole);
}
