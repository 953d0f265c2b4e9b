// The ranking file's safe save as the file stands: a read-only file is
// refused, the mode, owner and symbolic links are kept, and a folder that
// refuses new files gets the file written in place.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "ranking_table_files.h"

namespace {

// Runs platform::replace_file on real files in a temporary folder and checks the result code
// together with what is left on disk. The fixture gives each test a ranking.txt holding OLD; the
// test changes its mode, kind, owner or folder, saves NEW over it, then looks at the bytes and
// whether a ".new" file remains. Where folder permissions matter, the save goes through
// run_as_player, and its lambda returns 0 for the expected outcome.
const std::string OLD = "OLD 1\r\n";
const std::string NEW = "NEW 2\r\n";

int replace_with_new(const std::filesystem::path& path) {
    return platform::replace_file(path.c_str(), NEW.data(), NEW.size());
}

class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The file has a subfolder of its own, so a test can make that folder read-only and leave
        // the temporary root as it is.
        file_ = folder_.path() / "ranking" / "ranking.txt";
        write_bytes(file_, OLD);
    }
    bool nothing_left_beside(const std::filesystem::path& file) {
        return !std::filesystem::exists(file.string() + ".new", ignored_);
    }
    TempFolder folder_;
    std::filesystem::path file_;
    // Selects the overload of exists that reports through an error code instead of throwing.
    std::error_code ignored_;
};

TEST_F(ReplaceFile, AFileThatCannotBeOpenedForWritingIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* what;
        unsigned file_mode;
        unsigned folder_mode;
    };
    const Case cases[] = {
        {"read-only file in a writable folder", 0444, 0755},
        {"read-only file in a read-only folder", 0444, 0555},
    };
    for (const Case& c : cases) {
        // The bytes go in before the modes are tightened, while file and folder still accept
        // writes.
        write_bytes(file_, OLD);
        std::filesystem::permissions(file_, std::filesystem::perms(c.file_mode));
        std::filesystem::permissions(file_.parent_path(), std::filesystem::perms(c.folder_mode));
        int status = run_as_player(folder_.path(), [&] { return replace_with_new(file_) == -1 ? 0 : 1; });
        // The folder is opened up again before the checks, so a failed expectation cannot leave it
        // read-only for the next round or the clean-up.
        std::filesystem::permissions(file_.parent_path(), std::filesystem::perms(0755));
        EXPECT_EQ(status, 0) << c.what << ": the save did not fail";
        EXPECT_EQ(read_bytes(file_), OLD) << c.what;
        EXPECT_EQ(file_mode(file_), c.file_mode) << c.what;
        EXPECT_TRUE(nothing_left_beside(file_)) << c.what;
        // Without the write bit back, the next round's write of OLD could fail for an ordinary
        // user.
        std::filesystem::permissions(file_, std::filesystem::perms(0644));
    }
}

// The mode decides, not the right to open: root may open a file nobody may
// write, and the game still leaves it alone.
TEST_F(ReplaceFile, AFileWithNoWriteBitIsRefusedWhoeverRunsTheGame) {
    std::filesystem::permissions(file_, std::filesystem::perms(0444));
    // Called directly, not through run_as_player, so a test run as root really tries the save as
    // root.
    EXPECT_EQ(replace_with_new(file_), -1);
    EXPECT_EQ(read_bytes(file_), OLD);
    EXPECT_EQ(file_mode(file_), 0444u);
    EXPECT_TRUE(nothing_left_beside(file_));
    std::filesystem::permissions(file_, std::filesystem::perms(0644));
}

// A FIFO where the ranking should be: refused at once, read or written,
// never waited on, and left a FIFO.
TEST_F(ReplaceFile, AFifoInTheFilesPlaceIsRefusedWithoutWaiting) {
    std::filesystem::remove(file_);
    ASSERT_EQ(::mkfifo(file_.c_str(), 0644), 0);
    std::vector<char> contents;
    // No writer holds the other end, so an ordinary blocking open for reading would hang the test
    // here.
    EXPECT_FALSE(platform::read_file(file_.c_str(), contents));
    EXPECT_EQ(replace_with_new(file_), -1);
    EXPECT_TRUE(std::filesystem::is_fifo(file_));
    EXPECT_TRUE(nothing_left_beside(file_));
}

TEST_F(ReplaceFile, TheFileKeepsItsModeAndOwner) {
    // Each mode keeps the owner's write bit, since a file without one is refused. 0664 also shows
    // that the umask does not decide: under the common 022 a newly created file would come out as
    // 0644.
    for (unsigned mode : {0600u, 0640u, 0604u, 0664u, 0755u}) {
        std::filesystem::permissions(file_, std::filesystem::perms(mode));
        struct stat before;
        ASSERT_EQ(::stat(file_.c_str(), &before), 0);
        ASSERT_EQ(replace_with_new(file_), 0) << std::oct << mode;
        struct stat after;
        ASSERT_EQ(::stat(file_.c_str(), &after), 0);
        EXPECT_EQ(read_bytes(file_), NEW);
        // The mask drops the file type bits that st_mode also carries, and keeps the set-id and
        // sticky bits.
        EXPECT_EQ(after.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        // OLD goes back so that finding NEW in the next round proves a fresh save.
        write_bytes(file_, OLD);
    }
    // As root the owner can be kept even when it is someone else.
    if (::geteuid() == 0) {
        // A file newly made by root would normally belong to root, so these ids survive only if
        // the save keeps or restores them.
        ASSERT_EQ(::chown(file_.c_str(), 1234, 5678), 0);
        ASSERT_EQ(replace_with_new(file_), 0);
        struct stat after;
        ASSERT_EQ(::stat(file_.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, 1234u);
        EXPECT_EQ(after.st_gid, 5678u);
    }
}

TEST_F(ReplaceFile, ASymbolicLinkStaysALinkAndTheFileItPointsToIsReplaced) {
    // ranking.txt -> ../saves/link.txt -> real.txt: a relative link to a relative link.
    const std::filesystem::path saves = folder_.path() / "saves";
    const std::filesystem::path real = saves / "real.txt";
    write_bytes(real, OLD);
    std::filesystem::permissions(real, std::filesystem::perms(0600));
    std::filesystem::create_symlink("real.txt", saves / "link.txt");
    // A symbolic link cannot be created over an existing name.
    std::filesystem::remove(file_);
    // A relative target is resolved from the folder that holds the link, here ranking, and not
    // from the working directory.
    std::filesystem::create_symlink("../saves/link.txt", file_);

    ASSERT_EQ(replace_with_new(file_), 0);
    // A rename onto the link's own name would leave a regular file here and the old bytes in
    // real.txt.
    EXPECT_TRUE(std::filesystem::is_symlink(file_));
    EXPECT_TRUE(std::filesystem::is_symlink(saves / "link.txt"));
    EXPECT_EQ(read_bytes(real), NEW);
    EXPECT_EQ(file_mode(real), 0600u);
    // A leftover could lie beside the first link or beside the final target, so both places are
    // checked.
    EXPECT_TRUE(nothing_left_beside(file_));
    EXPECT_TRUE(nothing_left_beside(real));
}

TEST_F(ReplaceFile, AFolderThatRefusesNewFilesGetsTheFileWrittenInPlace) {
    struct Case {
        const char* what;
        std::string before;
    };
    // NEW is 7 bytes long. Written over the 34 bytes of the first case without a cut, it would
    // leave 27 old bytes behind it; the second case grows from 3 bytes to 7.
    const Case cases[] = {
        {"a longer old file is cut to the new length", "A MUCH LONGER OLD RANKING 1\r\nB 2\r\n"},
        {"a shorter old file grows", "X\r\n"},
    };
    for (const Case& c : cases) {
        write_bytes(file_, c.before);
        std::filesystem::permissions(file_, std::filesystem::perms(0644));
        // Without its write bits the folder takes no new names and no renames, while the bytes of
        // an existing file can still be changed under the file's own mode.
        std::filesystem::permissions(file_.parent_path(), std::filesystem::perms(0555));
        int status = run_as_player(folder_.path(), [&] { return replace_with_new(file_) == 0 ? 0 : 1; });
        std::filesystem::permissions(file_.parent_path(), std::filesystem::perms(0755));
        EXPECT_EQ(status, 0) << c.what << ": the save failed";
        EXPECT_EQ(read_bytes(file_), NEW) << c.what;
        EXPECT_TRUE(nothing_left_beside(file_)) << c.what;
    }
}

}  // namespace
