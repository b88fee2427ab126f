// Design file reading and writing, and the move rule.
#include "SimDesign.h"

#include "SimFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

namespace vsim {

// Turns design text into a Design and back, and shifts single items within the workspace.
// LoadDesignFile hands a file's bytes to ParseDesign, whose Parser goes line by line and stops at
// the first error. Each accepted line is kept in lines with its own line end, and an item's line
// also holds that item's index in items. MoveItem changes points and marks the item moved;
// WriteDesign then reformats marked items and repeats other lines as read, so an unmoved design
// comes back byte for byte. The indexes in lines must therefore stay in step with items.
const char* KindKeyword(ItemKind kind) {
    switch (kind) {
    case ItemKind::Via: return "via";
    case ItemKind::Line: return "line";
    case ItemKind::Text: return "text";
    case ItemKind::Component: return "component";
    }
    return "?";
}

// Tells how many entries of Item::points are in use. The parser, the writer and MoveItem all loop
// up to this number, so the second point of a via is neither read, written nor moved.
int PointCount(ItemKind kind) { return kind == ItemKind::Line ? 2 : 1; }

// Compares names exactly, case included, and returns the first match or -1. In a parsed design
// there is at most one, since ItemLine refuses duplicates.
int Design::FindItem(const std::string& name) const {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '+' || c == '.' || c == '/';
}

// A run of blanks separates like a single one, and blanks at either end give no empty field. A
// line of blanks alone gives an empty list, which is why Line sorts such lines out before it looks
// at f[0].
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// A word of the design file in a message: quoted, and cut to its first
// QUOTED_PREFIX characters (then marked with ...), so that a log or journal
// line stays short whatever the file holds.
constexpr std::size_t QUOTED_PREFIX = 32;

// The length of the well-formed UTF-8 character that starts at s[at], or 0
// where none does: a byte of another code page (Latin-1's 0xE9 for "é"), a
// sequence cut short, overlong or beyond U+10FFFF, a surrogate, a control
// character. Each lead byte's range for the byte after it, from the UTF-8
// table of well-formed sequences.
std::size_t Utf8CharLength(const std::string& s, std::size_t at) {
    struct Lead {
        unsigned char first, last;     // lead bytes
        std::size_t length;
        unsigned char secondLo, secondHi;  // the byte after the lead
    };
    // The narrowed second-byte ranges do the excluding: 0xE0 needs 0xA0 or more, else the form is
    // overlong, and 0xED stops at 0x9F, before the surrogates. A lead byte in no row, such as 0x80
    // or 0xFF, falls through to the final 0.
    static const Lead LEADS[] = {
        {0x20, 0x7E, 1, 0, 0},       {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
        {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
        {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
    };
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    for (const Lead& lead : LEADS) {
        if (byte(at) < lead.first || byte(at) > lead.last) continue;
        // Must come before the loop below, which reads up to length - 1 bytes past the lead.
        if (at + lead.length > s.size()) return 0;
        for (std::size_t i = 1; i < lead.length; ++i) {
            const unsigned char lo = i == 1 ? lead.secondLo : 0x80, hi = i == 1 ? lead.secondHi : 0xBF;
            if (byte(at + i) < lo || byte(at + i) > hi) return 0;
        }
        return lead.length;
    }
    return 0;
}

// Characters are shown as they are; a byte that is none (see above) as its
// code, \xE9, since a terminal or log cannot show it, and the cut never
// falls inside a character.
std::string Quoted(const std::string& s) {
    std::string text = "\"";
    std::size_t at = 0;
    // Counts characters or escaped bytes, not bytes of the string: 32 two-byte characters take 64
    // bytes and are still shown whole.
    for (std::size_t shown = 0; at < s.size() && shown < QUOTED_PREFIX; ++shown) {
        const std::size_t length = Utf8CharLength(s, at);
        if (length > 0) {
            text.append(s, at, length);
            at += length;
        } else {
            char code[8];
            // The cast keeps the value within 0 to 255, so the escape is four characters and fits
            // the buffer; a negative char would print as eight hex digits.
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(s[at++]));
            text += code;
        }
    }
    // Input left over after the loop means the word was cut. A word of exactly 32 characters gets
    // no dots.
    return text + (at < s.size() ? "\"..." : "\"");
}

// A character of a word in a message: itself where it is printable ASCII,
// else its code, since a byte of a multi-byte character alone (0xC3 of
// UTF-8's "é") is no text a terminal or log can show.
std::string CharacterText(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) return std::string("the character '") + c + "'";
    char buf[32];
    std::snprintf(buf, sizeof buf, "the byte 0x%02X", byte);
    return buf;
}

// A decimal integer: an optional "-" and one or more ASCII digits.
bool ParseInt32(const std::string& field, const char* what, int32_t& value, std::string& why) {
    std::size_t i = 0;
    bool negative = false;
    if (i < field.size() && field[i] == '-') {
        negative = true;
        ++i;
    }
    // Catches both an empty field and a lone "-".
    if (i == field.size()) {
        why = std::string(what) + " " + Quoted(field) + " is not an integer";
        return false;
    }
    int64_t magnitude = 0;
    bool tooLarge = false;
    for (; i < field.size(); ++i) {
        char c = field[i];
        if (c < '0' || c > '9') {
            why = std::string(what) + " " + Quoted(field) + " is not an integer";
            return false;
        }
        // Adding stops once the value is too large, so magnitude cannot overflow, but the loop
        // goes on checking digits: 99999999999x is reported as no integer rather than as out of
        // range.
        if (!tooLarge) {
            magnitude = magnitude * 10 + (c - '0');
            if (magnitude > int64_t{1} << 32) tooLarge = true;
        }
    }
    // The sign is applied in 64 bits, so that -2147483648 is accepted although 2147483648 is not.
    int64_t v = negative ? -magnitude : magnitude;
    if (tooLarge || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        why = std::string(what) + " " + Quoted(field) + " is outside the signed 32-bit range";
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

// Accepts only the exact texts KEY=0 and KEY=1, so "fixed=true" or "Fixed=1" is an error. On
// failure value keeps what it held.
bool ParseFlag(const std::string& field, const char* key, bool& value, std::string& why) {
    std::string k = std::string(key) + "=";
    if (field == k + "0") {
        value = false;
        return true;
    }
    if (field == k + "1") {
        value = true;
        return true;
    }
    why = "expected " + k + "0 or " + k + "1, found " + Quoted(field);
    return false;
}

// Searches through KindKeyword, so that reading and writing share one spelling. A kind left out of
// this list could be written but would be refused as an unknown keyword when read.
bool ParseKind(const std::string& keyword, ItemKind& kind) {
    for (ItemKind k : {ItemKind::Component, ItemKind::Line, ItemKind::Via, ItemKind::Text}) {
        if (keyword == KindKeyword(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

// Shown in the field-count error; it has to match the order in which ItemLine takes the fields.
const char* ItemForm(ItemKind kind) {
    return kind == ItemKind::Line ? "NAME X1 Y1 X2 Y2 fixed=0|1 selected=0|1" : "NAME X Y fixed=0|1 selected=0|1";
}

std::string PointText(int32_t x, int32_t y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// Fills the caller's Design in one pass. The workspace line has to precede the items, because each
// point is checked against it as it is read. Run resets the design but not m_haveWorkspace or
// m_names, so one Parser serves one Run.
class Parser {
public:
    Parser(Design& design, ParseError& error) : m_design(design), m_error(error) {}

    bool Run(const std::string& text) {
        m_design = Design();
        std::size_t pos = 0;
        int number = 0;
        // A line end at the very end of the text starts no further empty line. Empty text skips
        // the loop and fails below for want of a workspace.
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            bool hasEnd = end != std::string::npos;
            if (!hasEnd) end = text.size();
            std::string line = text.substr(pos, end - pos);
            pos = hasEnd ? end + 1 : end;
            ++number;
            // One CR before the LF (or at the very end) belongs to the line
            // end; any other CR stays in the line's text.
            bool cr = !line.empty() && line.back() == '\r';
            if (cr) line.pop_back();
            m_end = std::string(cr ? "\r" : "") + (hasEnd ? "\n" : "");
            // The first line alone decides crlf, which WriteDesign uses just for lines it adds;
            // lines read from the file keep their own m_end.
            if (number == 1) m_design.crlf = cr && hasEnd;
            if (!Line(number, line)) return false;
        }
        if (!m_haveWorkspace) return Fail(0, "no workspace line");
        return true;
    }

private:
    bool Fail(int line, const std::string& why) {
        m_error.line = line;
        m_error.message = why;
        return false;
    }

    bool Line(int number, const std::string& line) {
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        // Blank and comment lines are stored before the control-character check, so a comment may
        // hold such bytes and is still written back unchanged.
        if (first == line.size() || line[first] == '#') {
            m_design.lines.push_back({line, m_end, -1});
            return true;
        }
        // The unsigned type matters: bytes from 0x80 up would be negative in a signed char and be
        // taken for control characters. A line ending in CR CR LF loses one CR to the line end,
        // and the other is reported here as 0x0D.
        for (unsigned char c : line) {
            if ((c < 0x20 && c != '\t') || c == 0x7F) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "control character 0x%02X", c);
                return Fail(number, buf);
            }
        }
        std::vector<std::string> f = SplitFields(line);
        if (f[0] == "workspace") return Workspace(number, line, f);
        ItemKind kind;
        if (!ParseKind(f[0], kind)) {
            return Fail(number, "unknown keyword " + Quoted(f[0]) +
                                    " (expected workspace, component, line, via or text)");
        }
        return ItemLine(number, line, kind, f);
    }

    bool Workspace(int number, const std::string& line, const std::vector<std::string>& f) {
        if (m_haveWorkspace) {
            return Fail(number, "second workspace line (the first is line " + std::to_string(m_workspaceLine) + ")");
        }
        // f includes the keyword, hence 5 here and the 1 taken off in the message.
        if (f.size() != 5) {
            return Fail(number, "workspace needs 4 fields (X0 Y0 X1 Y1), found " + std::to_string(f.size() - 1));
        }
        Rect r;
        std::string why;
        if (!ParseInt32(f[1], "x0", r.x0, why) || !ParseInt32(f[2], "y0", r.y0, why) ||
            !ParseInt32(f[3], "x1", r.x1, why) || !ParseInt32(f[4], "y1", r.y1, why)) {
            return Fail(number, why);
        }
        if (r.x0 >= r.x1 || r.y0 >= r.y1) return Fail(number, "workspace needs x0 < x1 and y0 < y1");
        m_design.workspace = r;
        m_haveWorkspace = true;
        m_workspaceLine = number;
        m_design.lines.push_back({line, m_end, -1});
        return true;
    }

    // Runs every check before it touches m_names or the design, so a refused line leaves no
    // partial item behind.
    bool ItemLine(int number, const std::string& line, ItemKind kind, const std::vector<std::string>& f) {
        const std::size_t points = static_cast<std::size_t>(PointCount(kind));
        // Keyword and name, two numbers for each point, two flags: 6 for a via, 8 for a line. The
        // message leaves the keyword out and says 5 or 7.
        const std::size_t expected = 2 + 2 * points + 2;
        if (f.size() != expected) {
            std::string why = std::string(KindKeyword(kind)) + " needs " + std::to_string(expected - 1) +
                              " fields (" + ItemForm(kind) + "), found " + std::to_string(f.size() - 1);
            if (f.size() > expected) why += "; names cannot contain spaces";
            return Fail(number, why);
        }
        if (!m_haveWorkspace) return Fail(number, "item before the workspace line");

        Item item;
        item.kind = kind;
        item.name = f[1];
        for (char c : item.name) {
            if (!IsNameChar(c)) {
                return Fail(number, "name " + Quoted(item.name) + " has " + CharacterText(c) +
                                        "; names use letters, digits and _ - + . /");
            }
        }
        static const char* const coordNames[2][4] = {{"x", "y"}, {"x1", "y1", "x2", "y2"}};
        const char* const* coord = coordNames[points - 1];
        std::string why;
        // For a line's second point, p = 1 reads f[4] and f[5] and names them x2 and y2 in an
        // error.
        for (std::size_t p = 0; p < points; ++p) {
            if (!ParseInt32(f[2 + 2 * p], coord[2 * p], item.points[p].x, why) ||
                !ParseInt32(f[3 + 2 * p], coord[2 * p + 1], item.points[p].y, why)) {
                return Fail(number, why);
            }
        }
        if (!ParseFlag(f[expected - 2], "fixed", item.fixed, why) ||
            !ParseFlag(f[expected - 1], "selected", item.selected, why)) {
            return Fail(number, why);
        }
        // The map holds the line number of each name, so that the message can point to the first
        // use.
        auto dup = m_names.find(item.name);
        if (dup != m_names.end()) {
            return Fail(number, "duplicate name " + Quoted(item.name) + " (first on line " +
                                    std::to_string(dup->second) + ")");
        }
        for (std::size_t p = 0; p < points; ++p) {
            if (!m_design.workspace.Contains(item.points[p].x, item.points[p].y)) {
                return Fail(number, "point " + PointText(item.points[p].x, item.points[p].y) + " of " +
                                        Quoted(item.name) + " lies outside the workspace");
            }
        }
        m_names[item.name] = number;
        item.sourceLine = number;
        // Has to run before the item is added: the size of items is at this moment the index the
        // item will get.
        m_design.lines.push_back({line, m_end, static_cast<int>(m_design.items.size())});
        m_design.items.push_back(item);
        return true;
    }

    Design& m_design;
    ParseError& m_error;
    std::string m_end;  // the line end of the line being read
    bool m_haveWorkspace = false;
    int m_workspaceLine = 0;
    std::map<std::string, int> m_names;
};

}  // namespace

// The old content of design is gone even when this fails, and it then holds the lines accepted
// before the error. The error is set only on failure.
bool ParseDesign(const std::string& text, Design& design, ParseError& error) {
    Parser parser(design, error);
    return parser.Run(text);
}

// Writes the fields in the order ItemLine reads them, with single spaces; special spacing in a
// moved item's line is thereby lost.
std::string FormatItem(const Item& item) {
    std::string s = std::string(KindKeyword(item.kind)) + " " + item.name;
    for (int p = 0; p < PointCount(item.kind); ++p) {
        s += " " + std::to_string(item.points[p].x) + " " + std::to_string(item.points[p].y);
    }
    s += item.fixed ? " fixed=1" : " fixed=0";
    s += item.selected ? " selected=1" : " selected=0";
    return s;
}

std::string WriteDesign(const Design& design) {
    const char* eol = design.crlf ? "\r\n" : "\n";
    std::string out;
    std::vector<bool> written(design.items.size(), false);
    // A design without source lines gets a heading and its workspace line first, since the items
    // that follow could not be parsed without one.
    if (design.lines.empty()) {
        const Rect& w = design.workspace;
        out += "# Vectrim simulated design";
        out += eol;
        out += "workspace " + std::to_string(w.x0) + " " + std::to_string(w.y0) + " " + std::to_string(w.x1) + " " +
               std::to_string(w.y1) + eol;
    }
    for (const SourceLine& line : design.lines) {
        if (line.itemIndex >= 0 && static_cast<std::size_t>(line.itemIndex) < design.items.size()) {
            const Item& item = design.items[line.itemIndex];
            // A moved item gets new text in its old place, and its original line end is added
            // below.
            out += item.moved ? FormatItem(item) : line.text;
            written[line.itemIndex] = true;
        } else {
            out += line.text;
        }
        out += line.end;
    }
    // Items that have no line of their own follow the last line; that line
    // gets an end first if the file had none there.
    bool more = false;
    for (bool w : written) more = more || !w;
    // Without this, the first added item would be joined to the last source line. With no source
    // lines the heading has already ended its line.
    if (more && !design.lines.empty() && design.lines.back().end.empty()) out += eol;
    for (std::size_t i = 0; i < design.items.size(); ++i) {
        if (!written[i]) out += FormatItem(design.items[i]) + eol;
    }
    return out;
}

bool LoadDesignFile(const std::string& path, Design& design, std::string& message) {
    // Binary mode keeps the CR bytes, which the parser needs to restore each line end; text mode
    // on Windows would drop them.
    std::FILE* f = OpenFile(path, "rb");
    if (!f) {
        message = path + ": cannot open the design file (" + std::strerror(errno) + ")";
        return false;
    }
    std::string text;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    // fread returns 0 both at the end and on an error, so the stream is asked which it was before
    // it is closed.
    bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        message = path + ": cannot read the design file";
        return false;
    }
    ParseError error;
    if (!ParseDesign(text, design, error)) {
        message = path + (error.line > 0 ? ":" + std::to_string(error.line) : std::string()) + ": " + error.message;
        return false;
    }
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& message) {
    // Opening empties an existing file at once, so a later failure leaves it incomplete.
    std::FILE* f = OpenFile(path, "wb");
    if (!f) {
        message = path + ": cannot create the file (" + std::strerror(errno) + ")";
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered data may fail to reach the file only at the flush or close, so both results count.
    // With ok on the right, both calls run even after an earlier failure.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) message = path + ": cannot write the file";
    return ok;
}

const char* MoveStatusText(MoveStatus status) {
    switch (status) {
    case MoveStatus::Ok: return "moved";
    case MoveStatus::OutsideWorkspace: return "outside workspace";
    case MoveStatus::Overflow: return "coordinate overflow";
    }
    return "?";
}

// Moves all points of the item or none, working on a copy until the checks have passed. The fixed
// flag is not looked at here, so honouring it is up to the caller. An index out of range throws
// from at().
MoveStatus MoveItem(Design& design, std::size_t index, int32_t dx, int32_t dy) {
    Item& item = design.items.at(index);
    const int n = PointCount(item.kind);
    std::array<Point, 2> moved = item.points;
    for (int p = 0; p < n; ++p) {
        // Added in 64 bits, so that 2147483647 + 1 becomes 2147483648 and is found out of range
        // instead of overflowing.
        int64_t x = int64_t{item.points[p].x} + dx;
        int64_t y = int64_t{item.points[p].y} + dy;
        if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max() ||
            y < std::numeric_limits<int32_t>::min() || y > std::numeric_limits<int32_t>::max()) {
            return MoveStatus::Overflow;
        }
        moved[p] = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    }
    // A separate loop, so an overflow in either point is reported ahead of a point outside the
    // workspace.
    for (int p = 0; p < n; ++p) {
        if (!design.workspace.Contains(moved[p].x, moved[p].y)) return MoveStatus::OutsideWorkspace;
    }
    // A zero offset succeeds without marking the item, so WriteDesign keeps its line exactly as
    // read.
    if (dx != 0 || dy != 0) {
        item.points = moved;
        item.moved = true;
    }
    return MoveStatus::Ok;
}

std::string FormatMils(int64_t dbu) {
    // dbu * 10000 / 2540, rounded half away from zero, in 1/10000 mil.
    bool negative = dbu < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart.
    uint64_t magnitude = negative ? uint64_t(0) - uint64_t(dbu) : uint64_t(dbu);
    // Adding half the divisor to the magnitude rounds both signs alike: 1 gives 11270 / 2540 = 4,
    // shown as 0.0004, and 3810 gives 15000, shown as 1.5.
    uint64_t scaled = (magnitude * 10000 + DBU_PER_MIL / 2) / DBU_PER_MIL;
    uint64_t whole = scaled / 10000;
    uint64_t frac = scaled % 10000;
    std::string s = (negative && scaled != 0 ? "-" : "") + std::to_string(whole);
    if (frac != 0) {
        char buf[8];
        // The padding keeps the leading zeros that give the digits their place: 4 must become
        // 0004. The loop below then strips trailing zeros and stops at a digit, since frac is not
        // 0.
        std::snprintf(buf, sizeof buf, "%04u", static_cast<unsigned>(frac));
        std::string f = buf;
        while (f.back() == '0') f.pop_back();
        s += "." + f;
    }
    return s;
}

}  // namespace vsim
