// The xsd:duration serializer of the bindings: a duration is held as a signed
// count of milliseconds (LONG64). Read from the lexical form
// [-]P[nY][nM][nD][T[nH][nM][n[.f]S]], with a year of 360 days and a month
// of 30 (a duration in months has no fixed length without a starting date;
// these are the lengths devices and our older builds agree on), fractions
// of a second rounded to the millisecond. Written as days and a time of day
// (PT05S, P2DT01H00M00S, PT00H00M00.500S): the form cameras have always
// received from us.
//
// A duration comes from a camera's reply: one whose milliseconds do not fit
// the 64-bit count is refused (SOAP_TYPE) rather than wrapped, as is any
// text that is not a duration.

#include "soapH.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr uint64_t kSecond = 1000;
constexpr uint64_t kMinute = 60 * kSecond;
constexpr uint64_t kHour = 60 * kMinute;
constexpr uint64_t kDay = 24 * kHour;
constexpr uint64_t kMonth = 30 * kDay;
constexpr uint64_t kYear = 360 * kDay;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Designators are read in either case: cameras have sent "pt5s" and the
// reader before this one took it.
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Reads a run of digits at `s` into `n`; false when there is none or it
// does not fit.
bool read_count(const char *&s, uint64_t *n) {
    if (!is_digit(*s))
        return false;
    uint64_t v = 0;
    for (; is_digit(*s); ++s)
        if (__builtin_mul_overflow(v, uint64_t{10}, &v) || __builtin_add_overflow(v, uint64_t(*s - '0'), &v))
            return false;
    *n = v;
    return true;
}

// Adds `count` units of `unit` milliseconds to `total`; false on overflow.
bool add_units(uint64_t *total, uint64_t count, uint64_t unit) {
    uint64_t ms;
    return !__builtin_mul_overflow(count, unit, &ms) && !__builtin_add_overflow(*total, ms, total);
}

// Reads the fraction after a decimal point as milliseconds, rounded on the
// fourth digit (so 0.9996 is a full second).
uint64_t read_fraction_ms(const char *&s) {
    uint64_t ms = 0;
    int digits = 0;
    bool round_up = false;
    for (; is_digit(*s); ++s, ++digits) {
        if (digits < 3)
            ms = ms * 10 + uint64_t(*s - '0');
        else if (digits == 3)
            round_up = *s >= '5';
    }
    for (; digits < 3; ++digits)
        ms *= 10;
    return ms + (round_up ? 1 : 0);
}

struct unit {
    char designator;
    uint64_t ms;
};
constexpr unit kDateUnits[] = {{'Y', kYear}, {'M', kMonth}, {'D', kDay}};
constexpr unit kTimeUnits[] = {{'H', kHour}, {'M', kMinute}, {'S', kSecond}};

// Reads one "<count>[.fraction]<designator>" into `total`, the designator
// one of `units` at or past `*next` (each at most once, in order); only
// seconds take a fraction. False when it is not one or overflows.
template <size_t N> bool read_component(const char *&s, const unit (&units)[N], size_t *next, uint64_t *total) {
    uint64_t n, fraction = 0;
    if (!read_count(s, &n))
        return false;
    const bool has_fraction = *s == '.';
    if (has_fraction) {
        ++s;
        if (!is_digit(*s))
            return false;
        fraction = read_fraction_ms(s);
    }
    while (*next < N && units[*next].designator != upper(*s))
        ++*next;
    if (*next == N || (has_fraction && upper(*s) != 'S') || !add_units(total, n, units[*next].ms) ||
        __builtin_add_overflow(*total, fraction, total))
        return false;
    ++s;
    ++*next;
    return true;
}

// The magnitude in milliseconds of the text after the sign; false when it
// is not a duration or overflows.
bool parse_magnitude(const char *s, uint64_t *total) {
    if (upper(*s++) != 'P')
        return false;
    *total = 0;
    // A duration that names no field ("P", "PT", "P1DT") is read as the
    // fields it names, as the reader before this one did: the schema wants
    // one, but a camera's whole reply is not refused for it.
    for (size_t next = 0; is_digit(*s);)
        if (!read_component(s, kDateUnits, &next, total))
            return false;
    if (upper(*s) == 'T') {
        ++s;
        for (size_t next = 0; is_digit(*s);)
            if (!read_component(s, kTimeUnits, &next, total))
                return false;
    }
    return *s == '\0';
}

} // namespace

SOAP_FMAC1 void SOAP_FMAC2 soap_default_xsd__duration(struct soap *, LONG64 *a) { *a = 0; }

SOAP_FMAC3S int SOAP_FMAC4S soap_s2xsd__duration(struct soap *soap, const char *s, LONG64 *a) {
    if (!s)
        return soap->error;
    // The schema collapses white space around a duration.
    while (is_space(*s))
        ++s;
    char text[128];
    size_t len = 0;
    for (; s[len] && len < sizeof text - 1; ++len)
        text[len] = s[len];
    if (s[len])
        return soap->error = SOAP_TYPE; // no duration is that long
    while (len && is_space(text[len - 1]))
        --len;
    text[len] = '\0';
    const bool negative = text[0] == '-';
    uint64_t magnitude;
    if (!parse_magnitude(text + (negative ? 1 : 0), &magnitude))
        return soap->error = SOAP_TYPE;
    const uint64_t limit = negative ? uint64_t{INT64_MAX} + 1 : uint64_t{INT64_MAX};
    if (magnitude > limit)
        return soap->error = SOAP_TYPE;
    *a = negative ? LONG64(0 - magnitude) : LONG64(magnitude);
    return SOAP_OK;
}

SOAP_FMAC3S const char *SOAP_FMAC4S soap_xsd__duration2s(struct soap *soap, LONG64 a) {
    char *out = soap->tmpbuf;
    const size_t size = sizeof soap->tmpbuf;
    if (a == 0) {
        std::snprintf(out, size, "PT0S");
        return out;
    }
    // The magnitude unsigned: the most negative count has no positive twin.
    const bool negative = a < 0;
    const uint64_t m = negative ? 0 - uint64_t(a) : uint64_t(a);
    const unsigned long long days = m / kDay;
    const uint64_t rest = m % kDay;
    int n = std::snprintf(out, size, "%sP", negative ? "-" : "");
    if (days)
        n += std::snprintf(out + n, size - n, "%lluD", days);
    if (rest) {
        const unsigned hours = unsigned(rest / kHour), minutes = unsigned(rest / kMinute % 60),
                       seconds = unsigned(rest / kSecond % 60), ms = unsigned(rest % kSecond);
        n += std::snprintf(out + n, size - n, "T%02uH%02uM%02u", hours, minutes, seconds);
        if (ms)
            n += std::snprintf(out + n, size - n, ".%03u", ms);
        std::snprintf(out + n, size - n, "S");
    }
    return out;
}

SOAP_FMAC1 int SOAP_FMAC2 soap_out_xsd__duration(struct soap *soap, const char *tag, int id, const LONG64 *a,
                                                 const char *type) {
    if (soap_element_begin_out(soap, tag, soap_embedded_id(soap, id, a, SOAP_TYPE_xsd__duration), type) ||
        soap_send(soap, soap_xsd__duration2s(soap, *a)))
        return soap->error;
    return soap_element_end_out(soap, tag);
}

SOAP_FMAC1 LONG64 *SOAP_FMAC2 soap_in_xsd__duration(struct soap *soap, const char *tag, LONG64 *a,
                                                    const char *type) {
    if (soap_element_begin_in(soap, tag, 0, type))
        return nullptr;
    a = static_cast<LONG64 *>(soap_id_enter(soap, soap->id, a, SOAP_TYPE_xsd__duration, sizeof(LONG64), nullptr,
                                            nullptr, nullptr, nullptr));
    if (!a)
        return nullptr;
    if (*soap->href != '#') {
        const int err = soap_s2xsd__duration(soap, soap_value(soap), a);
        if ((soap->body && soap_element_end_in(soap, tag)) || err)
            return nullptr;
    } else {
        a = static_cast<LONG64 *>(soap_id_forward(soap, soap->href, a, 0, SOAP_TYPE_xsd__duration,
                                                  SOAP_TYPE_xsd__duration, sizeof(LONG64), 0, nullptr, nullptr));
        if (soap->body && soap_element_end_in(soap, tag))
            return nullptr;
    }
    return a;
}
