#pragma once
// Byte-by-byte parser of an RTSP response's status line and header block.
// Header names are stored lower-cased; repeated headers are joined with ";".

#include <map>
#include <string>

namespace rtsp::helper {

class header_parser {
public:
    enum result : int { bad = 0, good = 1, indeterminate = 2 };

    result consume(char byte);

    std::map<std::string, std::string> headers;
    std::map<std::string, std::string> query;
    int consumed = 0;

    // Value of a header by lower-case name; empty when absent.
    std::string get(const std::string &name) const;

private:
    enum state_t {
        status_start,
        status_line,
        status_cr,
        header_start,
        header_line,
        header_cr,
        blank_cr,
        finished
    };
    bool add_header_line();
    result end_of_block();

    state_t state_ = status_start;
    std::string line_;
};

// Whole-text pattern checks.
bool response_line_parser(const std::string &line, std::string &code);
bool header_field_parser(const std::string &line, std::string &name, std::string &value);
bool query_field_parser(const std::string &text, std::string &key, std::string &value);
bool status_code_parser(const std::string &code);
void parse_query(const std::string &text, std::map<std::string, std::string> &map);
// Percent-decoding of a path or query value.
std::string url_decode(const std::string &text);
// The first occurrence of `name` (given in lower case) in [begin, end),
// letters compared without regard to case, as header names are; null when
// absent.
const char *find_header_name(const char *begin, const char *end, const char *name);

// The framing of one RTSP answer at the start of a receive buffer of `total`
// bytes with a NUL written at [total]: not_rtsp when it does not start with
// "RTSP" (once four bytes are there), more while its header block or the
// body its Content-Length announces is incomplete, complete with `need` the
// bytes the answer takes.
enum class answer_frame { more, not_rtsp, complete };
answer_frame frame_answer(const char *buf, size_t total, size_t *need);

bool base64_encode_in_place(std::string &text);
bool base64_decode_in_place(std::string &text);

} // namespace rtsp::helper
