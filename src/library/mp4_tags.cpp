/*
 * Rewrites the moov box of an MP4 file in memory with new description and comment items, then
 * swaps it in with two small writes. findMoov walks the top-level boxes on disk; newMoov, newUdta,
 * newMeta and newIlst then descend one level each, copying the boxes they do not change byte for
 * byte and wrapping the result in a fresh header on the way back up. Parsed boxes are only views
 * into the buffer holding the old moov, so that buffer must outlive them. The new box has to be
 * written before the old one is given up.
 */
#include "library/mp4_tags.h"

#include "library/file_io.h"
#include "support/unique_fd.h"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <system_error>
#include <vector>

namespace reelvane::library {

namespace {

using namespace std::string_view_literals;

// The literal is split because a hex escape swallows every hex digit after it, and the "c" of
// "cmt" is one.
constexpr auto kComment = "\xA9"
                          "cmt"sv;
constexpr auto kDescription = "desc"sv;
// A moov box beyond this is no video this program downloads.
constexpr std::uint64_t kMaxMoovSize = 256ull << 20;

// A box found in a buffer: the positions count from the buffer's start and `type` points into it,
// so neither means anything without that buffer.
struct Box {
    std::string_view type;
    std::size_t start = 0;  // of the header, within the buffer
    std::size_t header = 8; // 8, or 16 with a 64-bit size
    std::size_t size = 0;   // header included

    std::size_t payload() const { return start + header; }
    std::size_t end() const { return start + size; }
};

Error damaged() {
    return Error("MP4 文件结构无效");
}

// The boxes laid end to end in buf[from, to).
Result<std::vector<Box>> childBoxes(std::string_view buf, std::size_t from, std::size_t to) {
    // On success the boxes cover the range without gaps, so copying each of them reproduces it
    // exactly. An empty range gives an empty list.
    std::vector<Box> out;
    while (from < to) {
        if (to - from < 8)
            return fail(damaged());
        Box b;
        b.start = from;
        b.type = buf.substr(from + 4, 4);
        std::uint64_t size = be32(buf, from);
        // A stored size of 1 means that the real one follows the type as 64 bits; 0 means that the
        // box runs to the end of the range.
        if (size == 1) {
            if (to - from < 16)
                return fail(damaged());
            size = be64(buf, from + 8);
            b.header = 16;
        } else if (size == 0) {
            size = to - from;
        }
        // A size below the header, such as 4, would point into the header itself, and one beyond
        // the range would reach outside the parent. Past this check `from` advances by at least 8
        // and never passes `to`.
        if (size < b.header || size > to - from)
            return fail(damaged());
        b.size = std::size_t(size);
        out.push_back(b);
        from += b.size;
    }
    return out;
}

const Box* findBox(const std::vector<Box>& boxes, std::string_view type) {
    for (const auto& b : boxes)
        if (b.type == type)
            return &b;
    return nullptr;
}

// Writes the short eight-byte header in every case, so the total must fit 32 bits. newMoov checks
// that for the outermost box, which is larger than any box nested in it.
std::string box(std::string_view type, std::string_view payload) {
    std::string out;
    out.reserve(8 + payload.size());
    putBe32(out, std::uint32_t(8 + payload.size()));
    out += type;
    out += payload;
    return out;
}

// A text item: its data box flagged UTF-8, default locale.
std::string textItem(std::string_view name, std::string_view text) {
    // The two integers are the type and the locale, and they count towards the data box: five
    // bytes of text make a data box of 8 + 8 + 5 = 21 bytes and an item of 29.
    std::string data;
    putBe32(data, 1);
    putBe32(data, 0);
    data += text;
    return box(name, box("data", data));
}

std::string metadataHandler() {
    std::string p(4, '\0'); // version and flags
    p += std::string(4, '\0');
    p += "mdir";
    p += "appl";
    p += std::string(8, '\0');
    p += '\0'; // empty name
    return box("hdlr", p);
}

struct Items {
    std::string_view description;
    std::string_view comment;
};

// The old description and comment items are left out of the copy, so repeated calls replace them
// instead of piling up. The new ones go last.
std::string newIlst(std::string_view buf, const Box* oldIlst, const Items& items) {
    std::string payload;
    if (oldIlst) {
        if (auto old = childBoxes(buf, oldIlst->payload(), oldIlst->end()))
            for (const auto& b : *old)
                if (b.type != kComment && b.type != kDescription)
                    payload += buf.substr(b.start, b.size);
    }
    payload += textItem(kDescription, items.description);
    payload += textItem(kComment, items.comment);
    return box("ilst", payload);
}

// `kids` as they are, but the first of `type` replaced by what `rebuild` makes of it, or what it
// makes of nothing appended when there is none.
template <class Rebuild>
Result<std::string> withChildRebuilt(std::string_view buf, const std::vector<Box>& kids,
                                     std::string_view type, Rebuild rebuild) {
    std::string out;
    bool placed = false;
    for (const auto& b : kids) {
        if (b.type != type || placed) {
            out += buf.substr(b.start, b.size);
            continue;
        }
        auto rebuilt = rebuild(&b);
        if (!rebuilt)
            return rebuilt;
        out += *rebuilt;
        placed = true;
    }
    // `rebuild` must therefore accept a null box. That is how a file without udta gets the whole
    // chain: newUdta, newMeta and newIlst each start from nothing.
    if (!placed) {
        auto made = rebuild(nullptr);
        if (!made)
            return made;
        out += *made;
    }
    return out;
}

// The boxes of buf[from, to), none when `parent` is absent.
Result<std::vector<Box>> kidsOf(std::string_view buf, const Box* parent, std::size_t skip = 0) {
    if (!parent)
        return std::vector<Box>{};
    return childBoxes(buf, parent->payload() + skip, parent->end());
}

Result<std::string> newMeta(std::string_view buf, const Box* oldMeta, const Items& items) {
    // The ISO form starts with version and flags; the QuickTime form goes straight to its boxes.
    const bool full = !oldMeta || (oldMeta->size >= oldMeta->header + 4 &&
                                   be32(buf, oldMeta->payload()) == 0);
    // The version and flags have to be stepped over, or their zero would be read as the size of a
    // box running to the end.
    auto kids = TRY(kidsOf(buf, oldMeta, full && oldMeta ? 4 : 0));
    // An existing meta keeps the form it had; a new one gets the ISO form.
    std::string payload = full ? std::string(4, '\0') : std::string();
    if (!findBox(kids, "hdlr"))
        payload += metadataHandler();
    auto rest = withChildRebuilt(buf, kids, "ilst", [&](const Box* ilst) -> Result<std::string> {
        return newIlst(buf, ilst, items);
    });
    if (!rest)
        return rest;
    return box("meta", payload + *rest);
}

Result<std::string> newUdta(std::string_view buf, const Box* oldUdta, const Items& items) {
    auto kids = TRY(kidsOf(buf, oldUdta));
    auto payload = withChildRebuilt(buf, kids, "meta",
                                    [&](const Box* meta) { return newMeta(buf, meta, items); });
    if (!payload)
        return payload;
    return box("udta", *payload);
}

// `moov` is the whole box as read from the file.
Result<std::string> newMoov(std::string_view moov, std::size_t header, const Items& items) {
    // The old header may be 16 bytes long, so its length comes from findMoov; the new box has a
    // header of 8.
    auto kids = TRY(childBoxes(moov, header, moov.size()));
    auto payload = withChildRebuilt(moov, kids, "udta",
                                    [&](const Box* udta) { return newUdta(moov, udta, items); });
    if (!payload)
        return payload;
    if (payload->size() + 8 > UINT32_MAX)
        return fail(damaged());
    return box("moov", *payload);
}

// Tested against the first box only, to tell a foreign file from a damaged one. Unknown types
// further on are walked over.
bool isTopLevelType(std::string_view type) {
    static constexpr std::array known = {"ftyp"sv, "moov"sv, "mdat"sv, "free"sv,
                                         "skip"sv, "wide"sv, "pnot"sv};
    for (auto k : known)
        if (type == k)
            return true;
    return false;
}

struct TopBox {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    std::size_t header = 8;
    bool toEnd = false; // stored with size 0
};

// The file's moov box, found by walking the top-level boxes.
Result<TopBox> findMoov(int fd, std::uint64_t fileSize, std::string_view path) {
    // The walk goes on to the end of the file even after moov is found. This proves that the last
    // box ends exactly where the file does, which is where the new moov will be appended.
    std::optional<TopBox> moov;
    bool first = true;
    for (std::uint64_t at = 0; at < fileSize;) {
        if (fileSize - at < 8)
            return fail(damaged());
        // Sixteen bytes cover the long header; near the end of the file there may be as few as
        // eight, which is enough for the short one.
        auto head =
            TRY(readAt(fd, at, std::size_t(std::min<std::uint64_t>(16, fileSize - at)), path));
        const std::string_view type = std::string_view(head).substr(4, 4);
        if (first && !isTopLevelType(type))
            return fail("不是 MP4 文件");
        first = false;
        TopBox b;
        b.start = at;
        b.size = be32(head);
        if (b.size == 1) {
            if (head.size() < 16)
                return fail(damaged());
            b.size = be64(head, 8);
            b.header = 16;
        } else if (b.size == 0) {
            b.size = fileSize - at;
            b.toEnd = true;
        }
        if (b.size < b.header || b.size > fileSize - at)
            return fail(damaged());
        if (type == "moov" && !moov)
            moov = b;
        at += b.size;
    }
    if (!moov)
        return fail("MP4 文件中没有 moov");
    return *moov;
}

} // namespace

Status writeMp4Tags(const std::filesystem::path& file, std::string_view description,
                    std::string_view comment) {
    const std::string path = file.string();
    // With O_NOFOLLOW the open fails if the last part of the path is a symbolic link.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return fail(fmt::format("open {}: {}", path, std::generic_category().message(errno)));
    auto size = TRY(fileSize(fd.get(), path));
    auto moov = TRY(findMoov(fd.get(), size, path));
    if (moov.size > kMaxMoovSize)
        return fail(damaged());
    auto old = TRY(readAt(fd.get(), moov.start, std::size_t(moov.size), path));
    // The new box is complete in memory before the first write, so any failure up to here leaves
    // the file untouched.
    auto fresh = TRY(newMoov(old, moov.header, {description, comment}));

    // The old box must name its own size before anything follows it.
    std::string freeHeader;
    // A size of 0 would make the old box swallow the one appended after it, so the real size is
    // put in. Otherwise the four size bytes are kept as they are; if they hold 1, the 64-bit size
    // behind the type stays in place and remains valid.
    if (moov.toEnd) {
        if (moov.size > UINT32_MAX)
            return fail(damaged());
        putBe32(freeHeader, std::uint32_t(moov.size));
    } else {
        freeHeader = old.substr(0, 4);
    }
    freeHeader += "free";
    // Appending starts at the old end of the file, so cutting back to `size` after a failed write
    // removes whatever part of the new box got there.
    if (auto st = writeAt(fd.get(), size, fresh, path); !st) {
        (void)::ftruncate(fd.get(), off_t(size));
        return st;
    }
    // Only the eight bytes of size and type are overwritten; the old payload stays in place as the
    // content of the free box.
    if (auto st = writeAt(fd.get(), moov.start, freeHeader, path); !st) {
        (void)::ftruncate(fd.get(), off_t(size));
        return st;
    }
    // Some file systems report a failed write only on close, so its result counts as well.
    if (fd.close() != 0)
        return fail(fmt::format("close {}: {}", path, std::generic_category().message(errno)));
    return {};
}

} // namespace reelvane::library
