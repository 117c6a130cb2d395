// Test support: strict readers of JSON (RFC 8259) and CSV (RFC 4180), for
// checking the program's records without trusting its own writer.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace karven::test {

struct json_value {
    enum class kind { null, boolean, number, string, array, object } type = kind::null;
    bool truth = false;
    std::string text;  // a number as written, or a string's UTF-8
    std::vector<json_value> items;
    std::vector<std::pair<std::string, json_value>> members;  // in their order

    // The member of that name; a null value when there is none.
    [[nodiscard]] const json_value& operator[](const std::string& name) const;
};

// Reads one JSON text, whitespace around it allowed. Returns false, with
// `error` saying where and why, when it is no valid JSON: strings must be
// UTF-8 with every control character escaped.
bool read_json(const std::string& text, json_value& value, std::string& error);

// Reads CSV with CR LF record ends into rows of fields. Returns false,
// with `error`, for a quote inside an unquoted field, a line end outside
// quotes that is not CR LF, or an unclosed quote.
bool read_csv(const std::string& text, std::vector<std::vector<std::string>>& rows, std::string& error);

// True when every byte of `text` belongs to a whole UTF-8 sequence.
bool is_valid_utf8(const std::string& text);

}  // namespace karven::test
