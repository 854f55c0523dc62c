#include "base64text.h"

namespace {

int sextetB64(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string base64_decode_text(const char *text, int32_t length)
{
    std::string out;
    if (!text || length <= 0)
        return out;
    int inGroup = 0; // alphabet characters of the current group of four
    uint32_t bits = 0;
    for (int32_t i = 0; i < length && text[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '=') {
            const bool nextIsPad = i + 1 < length && text[i + 1] == '=';
            // One character carries no whole byte: the text is broken.
            if (!nextIsPad && inGroup == 1)
                return std::string();
            continue;
        }
        const int v = sextetB64(c);
        if (v < 0)
            continue;
        bits = bits << 6 | uint32_t(v);
        ++inGroup;
        if (inGroup == 2)
            out += char(bits >> 4 & 0xFF);
        else if (inGroup == 3)
            out += char(bits >> 2 & 0xFF);
        else if (inGroup == 4) {
            out += char(bits & 0xFF);
            inGroup = 0;
            bits = 0;
        }
    }
    return out;
}
