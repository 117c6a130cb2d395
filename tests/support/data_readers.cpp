// Test support: the JSON and CSV readers.
#include "support/data_readers.hpp"

#include <cstdint>

namespace karven::test {

namespace {

// A recursive descent over `s` with one shared cursor: value() looks at the next byte, picks the
// method for it and calls itself for members and items. Each parsing method leaves `pos` behind
// what it took, or returns false. `s` is a reference, so the text must outlive the reader.
struct json_reader {
    const std::string& s;
    std::size_t pos = 0;
    std::string error;

    // The first message wins. A bad escape in a member name is reported as such, although value()
    // then calls fail() again with "bad member name". Returning false lets callers fail in one
    // statement.
    bool fail(const std::string& why) {
        if (error.empty()) error = why + " at byte " + std::to_string(pos);
        return false;
    }
    void skip_blanks() {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r')) ++pos;
    }
    bool literal(const char* word, json_value& v, json_value::kind k, bool truth) {
        const std::string w = word;
        // compare() stops at the end of the text, so a cut "tru" is a plain mismatch. What follows
        // the word is left to the caller: "truex" fails there on the x.
        if (s.compare(pos, w.size(), w) != 0) return fail("unknown word");
        pos += w.size();
        v.type = k;
        v.truth = truth;
        return true;
    }
    // Shifts bind tighter than |, so the lead byte is its marker plus the top bits. 0xE9 gives
    // 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
    static void put_utf8(std::string& out, std::uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    bool hex4(std::uint32_t& c) {
        // Checked once for all four digits, so the loop can index without a test of its own.
        if (pos + 4 > s.size()) return fail("short \\u");
        c = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = s[pos++];
            c <<= 4;
            if (h >= '0' && h <= '9') c |= static_cast<std::uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f') c |= static_cast<std::uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') c |= static_cast<std::uint32_t>(h - 'A' + 10);
            else return fail("bad hex digit");
        }
        return true;
    }
    // Appends to `out` without clearing it, so callers pass an empty string. The cursor must stand
    // on the opening quote; on success it ends behind the closing one.
    bool string(std::string& out) {
        if (s[pos] != '"') return fail("no string");
        ++pos;
        const std::size_t begin = pos;
        while (pos < s.size() && s[pos] != '"') {
            const auto c = static_cast<unsigned char>(s[pos]);
            if (c < 0x20) return fail("raw control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                ++pos;
                continue;
            }
            if (++pos >= s.size()) return fail("cut escape");
            const char e = s[pos++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t c1 = 0;
                if (!hex4(c1)) return false;
                if (c1 >= 0xD800 && c1 < 0xDC00) {
                    std::uint32_t c2 = 0;
                    // The second half must follow at once as another escape. At the end of the
                    // text compare() sees fewer than two characters and reports a mismatch.
                    if (s.compare(pos, 2, "\\u") != 0) return fail("lone surrogate");
                    pos += 2;
                    if (!hex4(c2) || c2 < 0xDC00 || c2 >= 0xE000) return fail("bad surrogate pair");
                    // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // 0x1F600.
                    c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
                } else if (c1 >= 0xDC00 && c1 < 0xE000) {
                    return fail("lone surrogate");
                }
                put_utf8(out, c1);
                break;
            }
            default: return fail("unknown escape");
            }
        }
        if (pos >= s.size()) return fail("unclosed string");
        // Tests the source bytes between the quotes, not `out`. Escapes are ASCII there, and what
        // they decode to needs no test because surrogates were turned away above.
        if (!is_valid_utf8(s.substr(begin, pos - begin))) return fail("string is no UTF-8");
        ++pos;
        return true;
    }
    bool number(json_value& v) {
        const std::size_t begin = pos;
        if (s[pos] == '-') ++pos;
        // A leading zero stands alone: "012" ends behind the 0, and the caller then fails on the
        // 1.
        if (pos < s.size() && s[pos] == '0') ++pos;
        else if (pos < s.size() && s[pos] >= '1' && s[pos] <= '9')
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
        else return fail("bad number");
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') return fail("bad fraction");
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
        }
        v.type = json_value::kind::number;
        // Kept as written, so a test can tell 1.0 from 1.
        v.text = s.substr(begin, pos - begin);
        return true;
    }
    bool value(json_value& v, int depth) {
        // Bounds the recursion, and with it the stack. The outermost value has depth 0, so 65
        // nested arrays pass and a 66th fails.
        if (depth > 64) return fail("too deep");
        skip_blanks();
        if (pos >= s.size()) return fail("no value");
        const char c = s[pos];
        if (c == '{') {
            v.type = json_value::kind::object;
            ++pos;
            skip_blanks();
            if (pos < s.size() && s[pos] == '}') return ++pos, true;
            for (;;) {
                skip_blanks();
                std::string name;
                if (pos >= s.size() || !string(name)) return fail("bad member name");
                skip_blanks();
                if (pos >= s.size() || s[pos++] != ':') return fail("no colon");
                json_value member;
                if (!value(member, depth + 1)) return false;
                // Duplicate names are all kept; operator[] finds the first.
                v.members.emplace_back(name, member);
                skip_blanks();
                // A comma demands another member: in {"a":1,} the next round meets the brace where
                // a quote must be, and fails.
                if (pos < s.size() && s[pos] == ',') { ++pos; continue; }
                if (pos < s.size() && s[pos] == '}') return ++pos, true;
                return fail("bad object");
            }
        }
        if (c == '[') {
            v.type = json_value::kind::array;
            ++pos;
            skip_blanks();
            if (pos < s.size() && s[pos] == ']') return ++pos, true;
            for (;;) {
                json_value item;
                if (!value(item, depth + 1)) return false;
                v.items.push_back(item);
                skip_blanks();
                if (pos < s.size() && s[pos] == ',') { ++pos; continue; }
                if (pos < s.size() && s[pos] == ']') return ++pos, true;
                return fail("bad array");
            }
        }
        if (c == '"') {
            v.type = json_value::kind::string;
            return string(v.text);
        }
        if (c == 't') return literal("true", v, json_value::kind::boolean, true);
        if (c == 'f') return literal("false", v, json_value::kind::boolean, false);
        if (c == 'n') return literal("null", v, json_value::kind::null, false);
        // Any other byte lands here too, such as the bracket in [1,], and is turned down as a bad
        // number.
        return number(v);
    }
};

}  // namespace

const json_value& json_value::operator[](const std::string& name) const {
    // Static, so the returned reference stays good and lookups can be chained: v["a"]["b"] is null
    // when either name is missing, or when v is no object.
    static const json_value none;
    for (const auto& [n, v] : members)
        if (n == name) return v;
    return none;
}

bool read_json(const std::string& text, json_value& value, std::string& error) {
    json_reader r{text, 0, {}};
    // Clears what an earlier call left. After a failure `value` may hold the part read so far.
    value = json_value{};
    if (!r.value(value, 0)) {
        error = r.error;
        return false;
    }
    r.skip_blanks();
    if (r.pos != text.size()) {
        error = "text behind the value at byte " + std::to_string(r.pos);
        return false;
    }
    return true;
}

// Collects bytes into `field`, fields into `row` and rows into `rows`, with one pass of the outer
// loop for each field. The text a,"b""c" gives the fields a and b"c. On failure `rows` keeps the
// records finished before the error.
bool read_csv(const std::string& text, std::vector<std::vector<std::string>>& rows, std::string& error) {
    rows.clear();
    std::vector<std::string> row;
    std::string field;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (text[i] == '"') {  // a quoted field
            ++i;
            for (;;) {
                if (i >= n) {
                    error = "unclosed quote";
                    return false;
                }
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < n && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"') {
                    error = "quote in an unquoted field at byte " + std::to_string(i);
                    return false;
                }
                field += text[i++];
            }
        }
        // Also reached with nothing read, so an empty line becomes a row with one empty field.
        row.push_back(field);
        field.clear();
        if (i < n && text[i] == ',') {
            ++i;
            // The loop ends here without another pass, so the empty field behind a final comma is
            // added now: "a," has two fields.
            if (i == n) row.emplace_back();
            continue;
        }
        if (i >= n) break;
        // Also catches text behind a closing quote, as in "a"b, and a lone CR at the very end.
        if (text.compare(i, 2, "\r\n") != 0) {
            error = "a record end that is not CR LF at byte " + std::to_string(i);
            return false;
        }
        i += 2;
        rows.push_back(row);
        row.clear();
    }
    // A last record without CR LF still counts. Behind a final CR LF `row` is empty, so no extra
    // row appears.
    if (!row.empty()) rows.push_back(row);
    return true;
}

bool is_valid_utf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        // C0 and C1 are left out because they could only start overlong forms of ASCII, so
        // two-byte sequences need no range test below.
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        // Turns down overlong forms, surrogates and values past the last code point: E0 80 80
        // decodes to 0, ED A0 80 to D800, F4 90 80 80 to 110000.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp < 0xE000))
            return false;
        i += len;
    }
    return true;
}

}  // namespace karven::test
