// The record a stored file carries: in its own metadata (MP4 items, PNG text chunks) and beside it.

#include "library/media_record.h"
#include "library/mp4_tags.h"

#include "mock-gateway/fixtures.h"
#include "testsupport/media_bytes.h"
#include "testsupport/temp_dir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sys/wait.h>

using namespace reelvane;
using namespace reelvane::testutil;
namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// Each byte passes through uint8_t first, because a plain char may be signed and 0x80 would
// otherwise spread ones over the higher bytes. The caller makes sure that four bytes are there.
std::uint32_t be32(std::string_view b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) |
           (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

// The size field is big-endian and counts its own 8-byte header: box("ftyp", "isom") is 12 bytes
// long and starts with 00 00 00 0c.
std::string box(std::string_view type, std::string_view payload) {
    std::string out(4, '\0');
    const auto n = std::uint32_t(8 + payload.size());
    out[0] = char(n >> 24), out[1] = char(n >> 16), out[2] = char(n >> 8), out[3] = char(n);
    return out + std::string(type) + std::string(payload);
}

// Start is the offset of the box header within the whole buffer and size includes that header, so
// the payload lies in [start + 8, start + size).
struct Found {
    std::size_t start = 0, size = 0;
};

// The first box of `type` among those laid end to end in b[from, to).
std::optional<Found> find(std::string_view b, std::size_t from, std::size_t to,
                          std::string_view type) {
    while (from + 8 <= to) {
        const std::size_t size = be32(b, from);
        // A size below 8 cannot cover the header and, if zero, would keep the loop on the spot; a
        // box reaching past its parent is malformed. Either way the search ends without a result.
        if (size < 8 || from + size > to)
            return std::nullopt;
        if (b.substr(from + 4, 4) == type)
            return Found{from, size};
        from += size;
    }
    return std::nullopt;
}

// The text items of the file's moov/udta/meta/ilst, by item name.
std::map<std::string, std::vector<std::string>> mp4Items(std::string_view f) {
    std::map<std::string, std::vector<std::string>> out;
    auto moov = find(f, 0, f.size(), "moov");
    // When a level of the path is missing the map stays empty, so a test sees missing items rather
    // than a crash.
    if (!moov)
        return out;
    auto udta = find(f, moov->start + 8, moov->start + moov->size, "udta");
    if (!udta)
        return out;
    auto meta = find(f, udta->start + 8, udta->start + udta->size, "meta");
    if (!meta)
        return out;
    // Children of meta begin 12 bytes in: after the 8-byte header come 4 bytes of version and
    // flags, which moov and udta do not have.
    auto ilst = find(f, meta->start + 12, meta->start + meta->size, "ilst");
    if (!ilst)
        return out;
    // The children of ilst are the items themselves: the type of each is the item's name, and its
    // text sits in a nested data box.
    for (std::size_t at = ilst->start + 8; at + 8 <= ilst->start + ilst->size;) {
        const std::size_t size = be32(f, at);
        auto data = find(f, at + 8, at + size, "data");
        // The text follows 16 bytes of the data box: the header, a 4-byte type and a 4-byte
        // locale. For "enc" the box is 19 bytes long, which leaves 3.
        if (data)
            out[std::string(f.substr(at + 4, 4))].emplace_back(
                f.substr(data->start + 16, data->size - 16));
        at += size;
    }
    return out;
}

// The prompt mixes Chinese text with quotation marks, so a writer that breaks UTF-8 or JSON
// escaping is caught by the comparisons below.
model::Task sampleTask() {
    model::Task t;
    t.ID = "0f8fad5b-d9cb-469f-a165-70867728950e";
    t.ExternalTaskID = "ext-1";
    t.Prompt = "雪地里的小猫, \"quoted\"";
    t.Duration = 15;
    t.AspectRatio = "9:16";
    t.Style = "anime";
    t.ImageURLs = std::vector<std::string>{"https://img/1.png"};
    model::Provider p;
    p.Name = "sora2m";
    t.Provider = p;
    model::Model m;
    m.Name = "sora-2";
    t.Model = m;
    t.CreatedAt = nowUtc();
    t.CompletedAt = nowUtc();
    return t;
}

// The length is given explicitly because the data contains zero bytes, and a string built from the
// pointer alone would end at the first.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00"
    "\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0b\x74\x45\x58\x74\x43\x6f\x6d\x6d\x65"
    "\x6e\x74\x00\x6f\x6c\x64\x44\x96\xce\x39\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf"
    "\xc0\x00\x00\x03\x01\x01\x00\xc9\xfe\x92\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    92);

// exiftool's JSON of the file, or nothing when exiftool is not installed.
std::optional<json::value> exiftool(const fs::path& file) {
    if (std::system("command -v exiftool >/dev/null 2>&1") != 0)
        return std::nullopt;
    const std::string cmd = "exiftool -j -G0 -Description -Comment '" + file.string() + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return std::nullopt;
    std::string out;
    char buf[4096];
    while (const auto n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    ::pclose(p);
    // With -j exiftool prints an array holding one object per file, and -G0 puts the group in
    // front of each key, as in "PNG:Comment".
    return json::parse(out).at(0);
}

} // namespace

TEST(MediaRecord, NamesTheRequestFieldsAsTheCreateRequestDoes) {
    const auto record = library::mediaRecord(sampleTask());
    for (const auto* key : {"prompt", "provider", "model", "duration", "aspectRatio", "style",
                            "imageUrls", "taskId", "externalTaskId", "createdAt", "completedAt",
                            "program", "version"})
        EXPECT_TRUE(record.contains(key)) << key;
    EXPECT_EQ(record.at("provider"), "sora2m");
    EXPECT_EQ(record.at("duration"), 15);
    EXPECT_EQ(record.at("imageUrls"), json::parse(R"(["https://img/1.png"])"));
}

TEST(Mp4Tags, SetsTheItemsWithoutTouchingTheMediaBytes) {
    TempDir dir;
    const fs::path file = dir / "v.mp4";
    const std::string original(mockgateway::sampleVideo());
    writeFile(file, original);
    const auto task = sampleTask();
    ASSERT_TRUE(library::embedMediaRecord(file, task));

    const std::string stored = readFile(file);
    // Everything before the end of the old file is where it was, mdat included.
    EXPECT_TRUE(isStampedCopy(stored, original));
    const auto mdatBefore = find(original, 0, original.size(), "mdat");
    ASSERT_TRUE(mdatBefore);
    // Uses the old offset in the new file, so the media data must be unchanged in place as well as
    // in content. The sample tables in moov refer to it by absolute file position and would point
    // at wrong bytes if it moved.
    EXPECT_EQ(stored.substr(mdatBefore->start, mdatBefore->size),
              original.substr(mdatBefore->start, mdatBefore->size));
    auto items = mp4Items(stored);
    EXPECT_EQ(items["desc"], std::vector<std::string>{task.Prompt});
    // The literal is split because a hex escape takes in all hex digits that follow: in "\xA9cmt"
    // the c would become part of the number. "\xA9too" further down needs no split, as t is not a
    // hex digit.
    ASSERT_EQ(items["\xA9"
                    "cmt"]
                  .size(),
              1u);
    // Compared as parsed JSON, so the order of keys and the spacing do not matter.
    EXPECT_EQ(json::parse(items["\xA9"
                                "cmt"][0]),
              library::mediaRecord(task));

    // Again: the items are replaced, not repeated.
    ASSERT_TRUE(library::writeMp4Tags(file, "second", "{}"));
    items = mp4Items(readFile(file));
    EXPECT_EQ(items["desc"], std::vector<std::string>{"second"});
    // Only the description and the comment are there, so the second write left no extra item
    // behind.
    EXPECT_EQ(items.size(), 2u);

    if (auto tags = exiftool(file)) {
        EXPECT_EQ(tags->at("QuickTime:Description"), "second");
        EXPECT_EQ(tags->at("QuickTime:Comment"), "{}");
    } else {
        // Skipping comes last, after the checks that need no outside tool have run.
        GTEST_SKIP() << "exiftool is not installed: no independent read-back";
    }
}

TEST(Mp4Tags, KeepsOtherItemsWhenMoovIsTheLastBox) {
    TempDir dir;
    const fs::path file = dir / "v.mov";
    const std::string data(std::string(16, 'x') + "mdat-bytes" + std::string(100, '\7'));
    std::string hdlr = std::string(8, '\0') + "mdirappl" + std::string(9, '\0');
    // The explicit length of 8 keeps the zero bytes: type 1 marks UTF-8 text, and the locale is
    // zero. Putting this item in the file beforehand shows whether foreign tags survive.
    const std::string encoder = box("\xA9too", box("data", std::string("\0\0\0\1\0\0\0\0", 8) + "enc"));
    const std::string moov =
        box("moov", box("mvhd", std::string(100, '\0')) +
                        box("udta", box("meta", std::string(4, '\0') + box("hdlr", hdlr) +
                                                    box("ilst", encoder))));
    const std::string original = box("ftyp", "isom") + box("mdat", data) + moov;
    writeFile(file, original);

    ASSERT_TRUE(library::writeMp4Tags(file, "一只猫", R"({"a":1})"));
    const std::string stored = readFile(file);
    const auto mdat = find(stored, 0, stored.size(), "mdat");
    ASSERT_TRUE(mdat);
    EXPECT_EQ(stored.substr(mdat->start, mdat->size), box("mdat", data));
    auto items = mp4Items(stored);
    EXPECT_EQ(items["\xA9too"], std::vector<std::string>{"enc"});
    EXPECT_EQ(items["desc"], std::vector<std::string>{"一只猫"});
    // The old moov keeps its place and size but is now typed "free", which players skip. Nothing
    // before it had to move, and the moov with the new tags comes after it.
    EXPECT_EQ(stored.substr(original.size() - moov.size() + 4, 4), "free");
}

TEST(Mp4Tags, RefusesWhatIsNoSoundMp4AndLeavesItAlone) {
    TempDir dir;
    // An empty error text means that any message will do, as long as the file is refused. In "box
    // past the end" the first box is a valid 12 bytes, but the next size is read from the letters
    // "yyyy" and reaches far beyond the file. In the last case the child claims 80 bytes inside a
    // moov with a payload of 8.
    const struct {
        const char* name;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"webm", "\x1a\x45\xdf\xa3 not an mp4 at all", "不支持写入此格式的元数据"},
        {"empty", "", "不支持写入此格式的元数据"},
        {"box past the end", box("ftyp", "isom").substr(0, 4) + "ftyp" + std::string(200, 'y'),
         ""},
        {"no moov", box("ftyp", "isom") + box("mdat", "abc"), "MP4 文件中没有 moov"},
        {"moov with a broken child", box("ftyp", "isom") + box("moov", std::string("\0\0\0\x50udta", 8)), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The names carry no extension, yet "no moov" has to reach the MP4 error, so the format
        // must be recognised by content.
        const fs::path file = dir / c.name;
        writeFile(file, c.bytes);
        auto st = library::embedMediaRecord(file, sampleTask());
        ASSERT_FALSE(st);
        if (!c.error.empty()) {
            EXPECT_EQ(st.error().text, c.error);
        }
        // A refusal must leave each byte as it was, so a video that cannot be tagged is still
        // stored intact.
        EXPECT_EQ(readFile(file), c.bytes);
    }
}

TEST(PngText, AddsTextChunksBeforeTheEndAndReplacesTheirOlderOnes) {
    TempDir dir;
    const fs::path file = dir / "i.png";
    writeFile(file, kPng);
    const auto task = sampleTask();
    ASSERT_TRUE(library::embedMediaRecord(file, task));
    const std::string stored = readFile(file);
    // The closing IEND chunk is 12 bytes long: length, type and checksum of 4 bytes each, with no
    // data.
    EXPECT_TRUE(stored.ends_with(kPng.substr(kPng.size() - 12))) << "IEND stays last";
    // Looks for the chunk type directly followed by its keyword, so the new comment must also be
    // stored in another chunk type than tEXt.
    EXPECT_EQ(stored.find("tEXtComment"), std::string::npos) << "the old comment is replaced";
    EXPECT_NE(stored.find("IDAT"), std::string::npos);

    if (auto tags = exiftool(file)) {
        EXPECT_EQ(tags->at("PNG:Description"), task.Prompt.c_str());
        EXPECT_EQ(json::parse(tags->at("PNG:Comment").as_string()), library::mediaRecord(task));
    } else {
        GTEST_SKIP() << "exiftool is not installed: no independent read-back";
    }
}

TEST(Sidecar, BesideTheFileWithTheRecord) {
    TempDir dir;
    const fs::path file = dir / "ext-1_雪地.mp4";
    // The content is no real video: writing the sidecar does not depend on the media being
    // readable.
    writeFile(file, "x");
    const auto task = sampleTask();
    ASSERT_TRUE(library::writeSidecar(file, task));
    // The suffix is added to the full name instead of replacing .mp4, so files that differ only in
    // extension get separate records.
    EXPECT_EQ(library::sidecarPath(file), dir / "ext-1_雪地.mp4.json");
    EXPECT_EQ(json::parse(readFile(dir / "ext-1_雪地.mp4.json")),
              library::mediaRecord(task));
}
