// The one bounded read of a regular file and the descriptor owner, on real files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/helpers/file_io.hpp"
#include "scratch.hpp"

using file_io::Links;
using Status = file_io::Regular::Status;

TEST(FileIo, ReadRegularTakesAtMostTheLimitPlusOneByteOfARegularFileOnly) {
    scratch::Folder dir;
    const std::string bytes = scratch::pattern(100);
    dir.write("ten", bytes.substr(0, 10));
    dir.write("eleven", bytes.substr(0, 11));
    dir.write("large", bytes);
    dir.write("empty", "");
    dir.dir("folder");
    ASSERT_EQ(::mkfifo(dir.path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(dir.path("ten").c_str(), dir.path("link").c_str()), 0);
    struct Case {
        const char* name;
        Links links;
        Status status;
        std::size_t read;  // bytes read
        int error = 0;
    };
    const Case cases[] = {
        {"ten", Links::refused, Status::ok, 10},
        {"eleven", Links::refused, Status::ok, 11},   // one over: known as over
        {"large", Links::refused, Status::ok, 11},    // never read whole
        {"empty", Links::refused, Status::ok, 0},
        {"missing", Links::refused, Status::not_opened, 0, ENOENT},
        {"link", Links::refused, Status::not_opened, 0, ELOOP},
        {"link", Links::followed, Status::ok, 10},
        {"folder", Links::refused, Status::not_regular, 0},
        {"pipe", Links::followed, Status::not_regular, 0},  // not waited on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.links == Links::followed ? " (links followed)" : ""));
        auto r = file_io::read_regular(dir.path(c.name), 10, c.links);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.bytes, bytes.substr(0, c.read));
        EXPECT_EQ(r.over(10), c.read > 10);
        if (c.error) {
            EXPECT_EQ(r.error, c.error);
        }
        if (c.status == Status::ok) {
            EXPECT_TRUE(S_ISREG(r.st.st_mode));
        }
    }
    // Relative to an open folder, as the folder walk reads its entries.
    file_io::Fd folder(::open(dir.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(file_io::read_regular("ten", 10, Links::refused, folder.get()).bytes, bytes.substr(0, 10));
}

TEST(FileIo, AnOwnedDescriptorIsClosedOnceWhenItsOwnerEnds) {
    int raw;
    {
        file_io::Fd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        raw = fd.get();
        ASSERT_GE(raw, 0);
        file_io::Fd moved = std::move(fd);
        EXPECT_FALSE(fd);
        EXPECT_EQ(moved.get(), raw);
    }
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
    file_io::Fd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(fd.close());
    EXPECT_FALSE(fd.close());
}
