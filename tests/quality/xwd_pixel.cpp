// Reads pixels out of an X window dump (xwd), so the end-to-end test can look
// at what the game shows without any image library.
//
//   xwd_pixel FILE pixel X Y                     prints the colour as RRGGBB
//   xwd_pixel FILE count X1 Y1 X2 Y2 RRGGBB      prints how many pixels of the
//                                               rectangle (X2, Y2 exclusive) have it
//   xwd_pixel FILE diff OTHER [X1 Y1 X2 Y2]      prints how many pixels (of the
//                                               rectangle, else of all) differ from
//                                               OTHER's and the box that holds them
//                                               ("0" alone when none do)
// Exit status 2 for a file it cannot read or a point outside the picture.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Dump {
    std::uint32_t width = 0, height = 0;
    std::uint32_t bytes_per_line = 0, bits_per_pixel = 0;
    std::uint32_t byte_order = 0;  // 0 least significant byte first
    std::uint32_t masks[3] = {};   // red, green, blue
    std::size_t pixels_at = 0;
    std::vector<unsigned char> bytes;
};

std::uint32_t big_endian(const std::vector<unsigned char>& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
           bytes[at + 3];
}

bool read_dump(const char* path, Dump& dump) {
    std::ifstream file(path, std::ios::binary);
    dump.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (dump.bytes.size() < 100) return false;
    auto field = [&](int index) { return big_endian(dump.bytes, static_cast<std::size_t>(index) * 4); };
    std::uint32_t header_size = field(0);
    if (field(1) != 7) return false;  // XWD version 7
    dump.width = field(4);
    dump.height = field(5);
    dump.byte_order = field(7);
    dump.bits_per_pixel = field(11);
    dump.bytes_per_line = field(12);
    dump.masks[0] = field(14);
    dump.masks[1] = field(15);
    dump.masks[2] = field(16);
    std::uint32_t colours = field(19);
    dump.pixels_at = header_size + colours * 12u;  // each XColor is 12 bytes
    if (dump.bits_per_pixel != 24 && dump.bits_per_pixel != 32) return false;
    return dump.pixels_at + std::size_t(dump.bytes_per_line) * dump.height <= dump.bytes.size();
}

// The value of a mask's bits, scaled to 0..255.
unsigned channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    std::uint32_t top = mask >> shift;
    return static_cast<unsigned>(((pixel & mask) >> shift) * 255u / top);
}

unsigned colour_at(const Dump& dump, std::uint32_t x, std::uint32_t y) {
    std::size_t bytes_per_pixel = dump.bits_per_pixel / 8;
    std::size_t at = dump.pixels_at + std::size_t(y) * dump.bytes_per_line + x * bytes_per_pixel;
    std::uint32_t pixel = 0;
    for (std::size_t i = 0; i < bytes_per_pixel; ++i) {
        std::uint32_t byte = dump.bytes[at + i];
        if (dump.byte_order == 0)
            pixel |= byte << (8 * i);
        else
            pixel = pixel << 8 | byte;
    }
    return channel(pixel, dump.masks[0]) << 16 | channel(pixel, dump.masks[1]) << 8 | channel(pixel, dump.masks[2]);
}

}  // namespace

int main(int argc, char** argv) {
    Dump dump;
    if (argc < 3 || !read_dump(argv[1], dump)) {
        std::fprintf(stderr, "xwd_pixel: cannot read an xwd dump from %s\n", argc > 1 ? argv[1] : "(none)");
        return 2;
    }
    std::string command = argv[2];
    if (command == "pixel" && argc == 5) {
        long x = std::strtol(argv[3], nullptr, 10), y = std::strtol(argv[4], nullptr, 10);
        if (x < 0 || y < 0 || x >= long(dump.width) || y >= long(dump.height)) return 2;
        std::printf("%06X\n", colour_at(dump, std::uint32_t(x), std::uint32_t(y)));
        return 0;
    }
    if (command == "count" && argc == 8) {
        long x1 = std::strtol(argv[3], nullptr, 10), y1 = std::strtol(argv[4], nullptr, 10);
        long x2 = std::strtol(argv[5], nullptr, 10), y2 = std::strtol(argv[6], nullptr, 10);
        unsigned wanted = static_cast<unsigned>(std::strtoul(argv[7], nullptr, 16));
        if (x1 < 0 || y1 < 0 || x2 > long(dump.width) || y2 > long(dump.height)) return 2;
        long count = 0;
        for (long y = y1; y < y2; ++y)
            for (long x = x1; x < x2; ++x)
                if (colour_at(dump, std::uint32_t(x), std::uint32_t(y)) == wanted) ++count;
        std::printf("%ld\n", count);
        return 0;
    }
    if (command == "diff" && (argc == 4 || argc == 8)) {
        Dump other;
        if (!read_dump(argv[3], other) || other.width != dump.width || other.height != dump.height) return 2;
        long from_x = 0, from_y = 0, to_x = long(dump.width), to_y = long(dump.height);
        if (argc == 8) {
            from_x = std::strtol(argv[4], nullptr, 10);
            from_y = std::strtol(argv[5], nullptr, 10);
            to_x = std::strtol(argv[6], nullptr, 10);
            to_y = std::strtol(argv[7], nullptr, 10);
            if (from_x < 0 || from_y < 0 || to_x > long(dump.width) || to_y > long(dump.height)) return 2;
        }
        long count = 0;
        std::uint32_t x1 = dump.width, y1 = dump.height, x2 = 0, y2 = 0;
        for (auto y = std::uint32_t(from_y); y < std::uint32_t(to_y); ++y)
            for (auto x = std::uint32_t(from_x); x < std::uint32_t(to_x); ++x)
                if (colour_at(dump, x, y) != colour_at(other, x, y)) {
                    ++count;
                    x1 = std::min(x1, x);
                    y1 = std::min(y1, y);
                    x2 = std::max(x2, x + 1);
                    y2 = std::max(y2, y + 1);
                }
        if (count == 0)
            std::printf("0\n");
        else
            std::printf("%ld box %u %u %u %u\n", count, x1, y1, x2, y2);
        return 0;
    }
    std::fprintf(stderr, "usage: xwd_pixel FILE pixel X Y | count X1 Y1 X2 Y2 RRGGBB | diff OTHER [X1 Y1 X2 Y2]\n");
    return 2;
}
