/*
 * Walks a TrueType file's tables and returns the first problem it meets as text, or an empty
 * string. read_directory cuts the file into one Span per table, and the check functions narrow
 * those spans further, so a bounds test is made against the table at hand. need throws a Problem
 * when a test fails, and truetype_problem turns it into the result. Order matters: glyph offsets
 * are shown to ascend and stay inside their table before glyph() builds spans from them, because
 * glyph() itself tests nothing.
 */
#include "engine/font_check.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tg {

namespace {

// A byte range of the file; every read is checked against it.
struct Span {
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    // Subtracts rather than adds, so a huge offset or length from the file cannot wrap round. With
    // size 100, has(90, 10) holds and has(101, 0) does not.
    bool has(std::size_t offset, std::size_t bytes) const {
        return offset <= size && bytes <= size - offset;
    }
    // Reads big-endian, high byte first: bytes 1 and 2 give 258. The number readers do no bounds
    // test, so the caller must have passed has() first.
    std::uint16_t u16(std::size_t at) const {
        return static_cast<std::uint16_t>((data[at] << 8) | data[at + 1]);
    }
    std::int16_t s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) const {
        return (static_cast<std::uint32_t>(u16(at)) << 16) | u16(at + 2);
    }
    std::optional<Span> sub(std::size_t offset) const {
        if (offset > size) return std::nullopt;
        return Span{data + offset, size - offset};
    }
};

struct Problem {
    std::string what;
};

void need(bool ok, const char* what) {
    if (!ok) throw Problem{what};
}

// The spans point into the caller's buffer and own nothing. Only kern and gpos may still be empty
// once read_directory returns; the others can be dereferenced without a test.
struct Tables {
    std::optional<Span> cmap, head, hhea, hmtx, maxp, loca, glyf, kern, gpos;
};

Tables read_directory(const Span& file) {
    need(file.has(0, 12), "shorter than a font header");
    const std::uint32_t version = file.u32(0);
    need(version == 0x00010000 || version == 0x74727565, "not a TrueType font");
    const std::size_t count = file.u16(4);
    // The header takes 12 bytes and each entry 16, with the table's offset at byte 8 of the entry
    // and its length at byte 12.
    need(file.has(12, count * 16), "its table directory is cut off");
    Tables t;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 12 + i * 16;
        const std::uint32_t offset = file.u32(entry + 8);
        const std::uint32_t length = file.u32(entry + 12);
        need(file.has(offset, length), "a table reaches past the end of the file");
        const Span span{file.data + offset, length};
        const std::array<char, 4> tag = {
            static_cast<char>(file.data[entry]), static_cast<char>(file.data[entry + 1]),
            static_cast<char>(file.data[entry + 2]), static_cast<char>(file.data[entry + 3])};
        auto is = [&tag](const char* name) {
            return tag[0] == name[0] && tag[1] == name[1] && tag[2] == name[2] && tag[3] == name[3];
        };
        if (is("cmap")) t.cmap = span;
        if (is("head")) t.head = span;
        if (is("hhea")) t.hhea = span;
        if (is("hmtx")) t.hmtx = span;
        if (is("maxp")) t.maxp = span;
        if (is("loca")) t.loca = span;
        if (is("glyf")) t.glyf = span;
        if (is("kern")) t.kern = span;
        if (is("GPOS")) t.gpos = span;
    }
    need(t.cmap && t.head && t.hhea && t.hmtx && t.maxp && t.loca && t.glyf,
         "a table every TrueType font needs is missing");
    return t;
}

void check_cmap_format4(const Span& table, std::size_t at) {
    need(table.has(at, 14), "a character map is cut off");
    const std::size_t seg_x2 = table.u16(at + 6);
    need(seg_x2 >= 2 && seg_x2 % 2 == 0, "a character map has no segments");
    // 14 bytes of header, four arrays of seg_x2 bytes each, and 2 bytes of padding after the first
    // array.
    need(table.has(at, 16 + 4 * seg_x2), "a character map is cut off");
    // The lookup trusts the binary-search fields; they must be the ones the counts give.
    const std::size_t segments = seg_x2 / 2;
    // search ends as the largest power of two not above segments, and selector as its exponent.
    // Five segments give seg_x2 10, search 4 and selector 2, so the three fields must be 8, 2 and
    // 2.
    std::size_t search = 1, selector = 0;
    while (search * 2 <= segments) {
        search *= 2;
        ++selector;
    }
    need(table.u16(at + 8) == search * 2 && table.u16(at + 10) == selector &&
             table.u16(at + 12) == seg_x2 - search * 2,
         "a character map's search fields do not match its size");
    const std::size_t ends = at + 14, starts = ends + seg_x2 + 2;
    const std::size_t range_offsets = starts + 2 * seg_x2;
    for (std::size_t s = 0; s < segments; ++s) {
        const std::size_t start = table.u16(starts + 2 * s), end = table.u16(ends + 2 * s);
        const std::size_t range_offset = table.u16(range_offsets + 2 * s);
        // Offset 0 means the segment uses no glyph array. A segment whose end is below its start
        // holds no characters, and the unsigned length computed next could wrap for it.
        if (range_offset == 0 || end < start) continue;
        // The offset counts from its own position in the array, with 2 bytes per character:
        // characters 65 to 90 need 52 bytes.
        need(table.has(range_offsets + 2 * s + range_offset, 2 * (end - start + 1)),
             "a character map points past its end");
    }
}

void check_cmap(const Span& cmap) {
    need(cmap.has(0, 4), "its character map is cut off");
    const std::size_t count = cmap.u16(2);
    need(cmap.has(4, count * 8), "its character map is cut off");
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = cmap.u32(4 + i * 8 + 4);
        need(cmap.has(at, 4), "a character map points past its end");
        switch (cmap.u16(at)) {
            case 0:
                need(cmap.has(at, 262), "a character map is cut off");
                break;
            case 4:
                check_cmap_format4(cmap, at);
                break;
            case 6:
                need(cmap.has(at, 10) && cmap.has(at + 10, 2 * std::size_t{cmap.u16(at + 8)}),
                     "a character map is cut off");
                break;
            case 12:
            case 13:
                // The group count is compared with size / 12 first, so multiplying it by 12 cannot
                // overflow even where size_t has 32 bits.
                need(cmap.has(at, 16) && cmap.u32(at + 12) <= cmap.size / 12 &&
                         cmap.has(at + 16, 12 * std::size_t{cmap.u32(at + 12)}),
                     "a character map is cut off");
                break;
            default:
                break;  // formats the rasteriser does not read
        }
    }
}

// The data runs: header, contour ends, instructions, flags, x bytes, y bytes. The flags have to be
// walked one by one, since only they tell how many coordinate bytes follow.
void check_simple_glyph(const Span& g, int contours) {
    const std::size_t ends = 10;
    need(g.has(ends, 2 * static_cast<std::size_t>(contours) + 2), "a glyph is cut off");
    const std::size_t points =
        contours == 0 ? 0 : std::size_t{g.u16(ends + 2 * (contours - 1))} + 1;
    std::size_t at = ends + 2 * contours;
    at += 2 + g.u16(at);  // the instructions
    std::size_t x_bytes = 0, y_bytes = 0;
    for (std::size_t p = 0; p < points;) {
        need(g.has(at, 1), "a glyph's outline is cut off");
        const unsigned flags = g.data[at++];
        std::size_t repeat = 1;
        if (flags & 8) {
            need(g.has(at, 1), "a glyph's outline is cut off");
            repeat += g.data[at++];
        }
        // For x, bit 2 means one byte, else bit 16 means none, else two; y uses bits 4 and 32
        // alike. Flags 10 with repeat byte 3 stand for four points and add 4 x bytes and 8 y
        // bytes.
        const std::size_t x = (flags & 2) ? 1 : (flags & 16) ? 0 : 2;
        const std::size_t y = (flags & 4) ? 1 : (flags & 32) ? 0 : 2;
        x_bytes += x * repeat;
        y_bytes += y * repeat;
        p += repeat;
    }
    need(g.has(at, x_bytes + y_bytes), "a glyph's outline is cut off");
}

struct Glyphs {
    Span glyf;
    Span loca;
    bool long_offsets = false;
    std::size_t count = 0;

    // Short offsets are stored halved: entries 50 and 80 mean bytes 100 to 160. Needs index below
    // count, and an index table already checked, since the entry after the glyph's own is read as
    // its end.
    std::optional<Span> glyph(std::size_t index) const {
        const std::size_t a = long_offsets ? loca.u32(index * 4) : 2u * loca.u16(index * 2);
        const std::size_t b = long_offsets ? loca.u32(index * 4 + 4) : 2u * loca.u16(index * 2 + 2);
        if (a == b) return std::nullopt;  // an empty glyph (a space)
        return Span{glyf.data + a, b - a};
    }
};

// The components a composite glyph draws, with every field it reads checked.
std::vector<std::size_t> composite_parts(const Span& g, std::size_t glyph_count) {
    std::vector<std::size_t> parts;
    std::size_t at = 10;
    // Each round moves at forward by at least 6 bytes and then tests it, so a "more" flag that is
    // always set ends in a failure, not an endless loop. Flags 0x21 mean 4 bytes of arguments and
    // another part to come: at goes from 10 to 18.
    for (bool more = true; more;) {
        need(g.has(at, 4), "a composite glyph is cut off");
        const unsigned flags = g.u16(at);
        const std::size_t part = g.u16(at + 2);
        need(part < glyph_count, "a composite glyph names a glyph that does not exist");
        parts.push_back(part);
        at += 4 + ((flags & 1) ? 4 : 2);
        at += (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
        need(g.has(0, at), "a composite glyph is cut off");
        more = (flags & 0x20) != 0;
    }
    return parts;
}

// A depth-first walk with its own stack instead of recursion. Each path entry holds a glyph and
// the parts it still has to visit, and a finished glyph is not checked again.
void check_glyphs(const Glyphs& glyphs) {
    // 0 unseen, 1 being checked, 2 done: a composite that contains itself would send the
    // rasteriser round for ever.
    std::vector<unsigned char> state(glyphs.count, 0);
    constexpr std::size_t kMaxNesting = 16;
    for (std::size_t first = 0; first < glyphs.count; ++first) {
        if (state[first]) continue;
        std::vector<std::pair<std::size_t, std::vector<std::size_t>>> path;
        auto enter = [&](std::size_t index) {
            state[index] = 1;
            std::vector<std::size_t> parts;
            if (auto g = glyphs.glyph(index)) {
                need(g->has(0, 10), "a glyph is cut off");
                // The rasteriser sizes each glyph's bitmap from these bounds.
                need(g->s16(2) <= g->s16(6) && g->s16(4) <= g->s16(8),
                     "a glyph's bounds are inside out");
                const int contours = g->s16(0);
                if (contours >= 0) {
                    check_simple_glyph(*g, contours);
                } else {
                    parts = composite_parts(*g, glyphs.count);
                }
            }
            path.emplace_back(index, std::move(parts));
            need(path.size() <= kMaxNesting, "composite glyphs are nested too deeply");
        };
        enter(first);
        while (!path.empty()) {
            // These refer into path, and enter may reallocate it, so they must not be used after
            // that call.
            auto& [index, parts] = path.back();
            if (parts.empty()) {
                // Has to come before pop_back, which destroys the entry that index refers to.
                state[index] = 2;
                path.pop_back();
                continue;
            }
            const std::size_t next = parts.back();
            parts.pop_back();
            // State 1 means next is still on the path: glyph 5 using 7 using 5 fails here. A part
            // shared by two glyphs is in state 2 the second time and is skipped.
            need(state[next] != 1, "a composite glyph contains itself");
            if (state[next] == 0) enter(next);
        }
    }
}

Glyphs check_glyph_tables(const Tables& t) {
    need(t.head->has(0, 54), "its head table is cut off");
    // Every size is scaled by it; the format allows 16 to 16384.
    const std::uint16_t units_per_em = t.head->u16(18);
    need(units_per_em >= 16 && units_per_em <= 16384, "its units per em are out of range");
    const int loca_format = t.head->s16(50);
    need(loca_format == 0 || loca_format == 1, "its glyph index format is unknown");
    need(t.maxp->has(0, 6), "its maxp table is cut off");
    Glyphs glyphs{*t.glyf, *t.loca, loca_format == 1, t.maxp->u16(4)};
    need(glyphs.count > 0, "it has no glyphs");
    need(t.loca->has(0, (glyphs.count + 1) * (glyphs.long_offsets ? 4 : 2)),
         "its glyph index is cut off");
    std::size_t previous = 0;
    for (std::size_t i = 0; i <= glyphs.count; ++i) {
        const std::size_t offset =
            glyphs.long_offsets ? t.loca->u32(i * 4) : 2u * t.loca->u16(i * 2);
        // Ascending offsets keep the subtraction in glyph() from wrapping, and the upper limit
        // keeps each glyph inside glyf. The loop runs to count itself because that extra entry
        // ends the last glyph.
        need(offset >= previous && offset <= t.glyf->size,
             "its glyph index points past its glyphs");
        previous = offset;
    }
    need(t.hhea->has(0, 36), "its hhea table is cut off");
    const std::size_t long_metrics = t.hhea->u16(34);
    need(long_metrics > 0, "it has no glyph metrics");
    // The first long_metrics glyphs take 4 bytes each and the rest 2: 100 glyphs with 40 long
    // entries need 160 + 120 = 280 bytes. When there are more long entries than glyphs, the rest
    // is 0 instead of a wrapped difference.
    const std::size_t short_metrics = glyphs.count > long_metrics ? glyphs.count - long_metrics : 0;
    need(t.hmtx->has(0, 4 * long_metrics + 2 * short_metrics), "its glyph metrics are cut off");
    return glyphs;
}

// A plain return accepts a font whose kerning is in a form that is not read, while need refuses
// one that is cut short. The GPOS checks make the same split.
void check_kern(const Span& kern) {
    if (!kern.has(0, 4) || kern.u16(2) < 1) return;  // read as no kerning
    if (!kern.has(0, 10) || kern.u16(8) != 1) return;
    need(kern.has(0, 18), "its kerning table is cut off");
    need(kern.has(18, 6 * std::size_t{kern.u16(10)}), "its kerning table is cut off");
}

// The highest index a coverage table gives, or nothing when the rasteriser cannot read it.
std::optional<std::size_t> check_coverage(const Span& c) {
    need(c.has(0, 4), "a kerning coverage table is cut off");
    const std::size_t count = c.u16(2);
    std::size_t highest = 0;
    switch (c.u16(0)) {
        case 1:
            need(c.has(4, 2 * count), "a kerning coverage table is cut off");
            // An empty table also gives 0, so the caller then tests room for one entry.
            return count == 0 ? 0 : count - 1;
        case 2:
            need(c.has(4, 6 * count), "a kerning coverage table is cut off");
            for (std::size_t r = 0; r < count; ++r) {
                const std::size_t at = 4 + 6 * r;
                const std::size_t start = c.u16(at), end = c.u16(at + 2);
                // A range hands out consecutive indices from its third field: glyphs 40 to 49
                // starting at 5 reach index 14. A range that runs backwards covers nothing.
                if (end >= start) highest = std::max(highest, c.u16(at + 4) + (end - start));
            }
            return highest;
        default:
            return std::nullopt;
    }
}

void check_class_def(const Span& c) {
    need(c.has(0, 2), "a kerning class table is cut off");
    switch (c.u16(0)) {
        case 1:
            need(c.has(0, 6) && c.has(6, 2 * std::size_t{c.u16(4)}),
                 "a kerning class table is cut off");
            break;
        case 2:
            need(c.has(0, 4) && c.has(4, 6 * std::size_t{c.u16(2)}),
                 "a kerning class table is cut off");
            break;
        default:
            break;
    }
}

void check_pair_positioning(const Span& table) {
    need(table.has(0, 8), "a kerning subtable is cut off");
    auto coverage = table.sub(table.u16(2));
    need(coverage.has_value(), "a kerning subtable points past its end");
    const auto highest = check_coverage(*coverage);
    if (!highest) return;
    if (table.u16(4) != 4 || table.u16(6) != 0) return;  // value formats it does not read
    if (table.u16(0) == 1) {
        // The offset array must reach the highest coverage index even when the set count at byte 8
        // is smaller.
        need(table.has(10, 2 * (*highest + 1)), "a kerning subtable is cut off");
        const std::size_t sets = std::min<std::size_t>(table.u16(8), *highest + 1);
        for (std::size_t s = 0; s < sets; ++s) {
            auto pairs = table.sub(table.u16(10 + 2 * s));
            need(pairs && pairs->has(0, 2) && pairs->has(2, 4 * std::size_t{pairs->u16(0)}),
                 "a kerning pair set is cut off");
        }
    } else if (table.u16(0) == 2) {
        need(table.has(0, 16), "a kerning subtable is cut off");
        auto first = table.sub(table.u16(8)), second = table.sub(table.u16(10));
        need(first && second, "a kerning subtable points past its end");
        check_class_def(*first);
        check_class_def(*second);
        // One 2-byte value for each pair of classes: 12 first classes by 10 second ones need 240
        // bytes after byte 16.
        need(table.has(16, 2 * std::size_t{table.u16(12)} * table.u16(14)),
             "a kerning class matrix is cut off");
    }
}

void check_gpos(const Span& gpos) {
    if (!gpos.has(0, 10) || gpos.u16(0) != 1 || gpos.u16(2) != 0) return;  // not read
    // Each offset counts from the start of the table that holds it, so the list, a lookup and a
    // subtable each get a span of their own.
    auto lookups = gpos.sub(gpos.u16(8));
    need(lookups && lookups->has(0, 2), "its positioning table is cut off");
    const std::size_t count = lookups->u16(0);
    need(lookups->has(2, 2 * count), "its positioning table is cut off");
    for (std::size_t i = 0; i < count; ++i) {
        auto lookup = lookups->sub(lookups->u16(2 + 2 * i));
        need(lookup && lookup->has(0, 6), "a positioning lookup is cut off");
        if (lookup->u16(0) != 2) continue;  // only pair positioning is read
        const std::size_t subtables = lookup->u16(4);
        need(lookup->has(6, 2 * subtables), "a positioning lookup is cut off");
        for (std::size_t s = 0; s < subtables; ++s) {
            auto table = lookup->sub(lookup->u16(6 + 2 * s));
            need(table.has_value(), "a positioning lookup points past its end");
            check_pair_positioning(*table);
        }
    }
}

}  // namespace

std::string truetype_problem(const unsigned char* data, std::size_t size) {
    if (!data || size == 0) return "the file is empty";
    try {
        const Span file{data, size};
        const Tables tables = read_directory(file);
        check_cmap(*tables.cmap);
        check_glyphs(check_glyph_tables(tables));
        if (tables.kern) check_kern(*tables.kern);
        if (tables.gpos) check_gpos(*tables.gpos);
    } catch (const Problem& p) {
        // Only Problem is turned into text; another exception, such as std::bad_alloc, goes on to
        // the caller.
        return p.what;
    }
    return {};
}

}  // namespace tg
