#pragma once
// The Base64 decoder with which the device web bridge turns an encoded
// message of its pages into the message text it hands to the parameter
// entries. Standard alphabet; characters outside it are skipped; a "="
// after a lone character of a group ends the text with nothing decoded.

#include <cstdint>
#include <string>

// Decodes at most `length` characters of `text`, stopping early at a NUL.
std::string base64_decode_text(const char *text, int32_t length);
