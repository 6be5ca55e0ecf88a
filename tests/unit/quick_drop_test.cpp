// Files dropped on the quick panel from other applications: which addresses count, what is read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>

#include "lib/helpers/base64.hpp"
#include "lib/window/quick_drop.hpp"
#include "scratch.hpp"

namespace {

// A file manager's address for the path: every byte but unreserved ones and "/" escaped.
std::string uri_of(const std::string& path) {
    std::string uri = "file://";
    // The byte must be unsigned. Letters outside ASCII would otherwise be negative, which is
    // outside what isalnum accepts and would index before the digit strings. "Ф" is D0 A4 in UTF-8
    // and becomes "%D0%A4"; a space becomes "%20".
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') uri += char(c);
        else uri += "%" + std::string{"0123456789ABCDEF"[c >> 4], "0123456789ABCDEF"[c & 15]};
    }
    return uri;
}

// The number of files, the size and the contents are checked apart, since each can be missing
// alone: a photo over its limit still reports one file and its size, but no contents.
TEST(QuickDrop, ReadsOneLocalFileWithinItsLimit) {
    scratch::Folder dir;
    struct Case {
        std::string what;
        std::vector<std::string> uris;
        // Zero means that the drop is refused as a whole, as when one address of several is not a
        // local file.
        int files;
        long long size;   // -1: unreadable
        bool bytes;       // content handed over
    };
    std::string photo = dir.write("Фото с пробелом.PNG", scratch::pattern(12'000'000));
    // Photos may have 12,000,000 bytes and this one has a million more, so it is measured but its
    // contents are not handed over.
    std::string big = dir.write("big.jpg", scratch::pattern(13'000'000));
    std::string text = dir.write("notes.txt", scratch::pattern(44'000));
    std::string long_text = dir.write("notes.log", scratch::pattern(44'001));
    // At 50,000 bytes the PDF is far below the photo limit but above the 44,000 allowed for text,
    // so its refusal shows which limit applies.
    std::string pdf = dir.write("paper.pdf", scratch::pattern(50'000));
    std::string locked = dir.write("locked.txt", "secret");
    ::chmod(locked.c_str(), 0);
    std::string folder = dir.path("folder");
    std::filesystem::create_directory(folder);
    std::string link = dir.path("link.png");
    // The size expected for the link is the photo's 12,000,000 bytes, not the few bytes of the
    // link itself.
    std::filesystem::create_symlink(photo, link);
    const bool root = ::geteuid() == 0;  // root reads a file whatever its mode
    const Case cases[] = {
        {"photo at its limit, escaped name", {uri_of(photo)}, 1, 12'000'000, true},
        {"photo over its limit is not read", {uri_of(big)}, 1, 13'000'000, false},
        {"text at its limit", {uri_of(text)}, 1, 44'000, true},
        {"text one byte over", {uri_of(long_text)}, 1, 44'001, false},
        {"other kinds are measured by the text limit", {uri_of(pdf)}, 1, 50'000, false},
        {"a link counts as its file", {uri_of(link)}, 1, 12'000'000, true},
        {"two files", {uri_of(text), uri_of(photo)}, 2, -1, false},
        {"a folder is not a file", {uri_of(folder)}, 0, -1, false},
        {"a web address", {"https://example.com/a.png"}, 0, -1, false},
        {"a file of another machine", {"file://elsewhere" + text}, 0, -1, false},
        {"a file and a web address", {uri_of(text), "https://example.com/"}, 0, -1, false},
        {"nothing", {}, 0, -1, false},
        {"a missing file", {uri_of(dir.path("gone.png"))}, 1, -1, false},
        {"an unreadable file", {uri_of(locked)}, 1, root ? 6 : -1, root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app::Dropped d = app::read_drop(c.uris);
        EXPECT_EQ(d.files, c.files);
        EXPECT_EQ(d.size, c.size);
        EXPECT_EQ(d.bytes.has_value(), c.bytes);
    }
    // The cases above check only that contents are present. Here the name must come back unescaped
    // and the bytes must equal the file's.
    app::Dropped d = app::read_drop({uri_of(photo)});
    EXPECT_EQ(d.name, "Фото с пробелом.PNG");
    EXPECT_EQ(*d.bytes, scratch::pattern(12'000'000));
    // An address may name this machine as localhost; only another host, such as "elsewhere" above,
    // makes the file foreign.
    EXPECT_EQ(app::read_drop({"file://localhost" + text}).size, 44'000);
}

// The name holds a quote and a closing bracket that would end the call early if they were pasted
// in raw. The quote must come out as \" so that the rest stays inside the string.
TEST(QuickDrop, HandsTheDropOverAsLiterals) {
    app::Dropped d{1, "a\");alert(1)//\u2028.txt", 2, std::string("hi")};
    EXPECT_EQ(app::drop_script(d),
              "window.hostDrop?.(1, \"a\\\");alert(1)//\u2028.txt\", 2, " + std::string("\"") + base64::encode("hi") + "\")");
    // Missing contents become null and not an empty string, so the page can tell them from a file
    // with nothing in it.
    EXPECT_EQ(app::drop_script(app::Dropped{2, "", -1, std::nullopt}), "window.hostDrop?.(2, \"\", -1, null)");
}

}  // namespace
