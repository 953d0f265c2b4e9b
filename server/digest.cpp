// SHA-256 through libcrypto's EVP interface, and hexadecimal text.
#include "digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace digest {

// EVP_Digest hashes in one call and sets `length` to the 32 bytes used of the larger buffer. Empty
// input is valid and has a digest of its own.
std::string sha256(const std::string& bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::string to_hex(const std::string& bytes) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        // char may be signed; without the cast a byte from 0x80 up would give a negative index.
        // 0xAF gives 10 and 15, so "af".
        const auto value = static_cast<unsigned char>(byte);
        hex.push_back(DIGITS[value >> 4]);
        hex.push_back(DIGITS[value & 0x0F]);
    }
    return hex;
}

// An odd length leaves `*bytes` untouched, but a bad digit leaves the part decoded so far, so use
// it only after true. "4a" gives 4 * 16 + 10 = 74, and empty text gives empty bytes.
bool from_hex(const std::string& hex, std::string* bytes) {
    if (hex.size() % 2 != 0) return false;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    bytes->clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes->push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

}  // namespace digest
