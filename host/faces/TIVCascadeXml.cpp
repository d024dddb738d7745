/*
 * Turns a cascade document into a tree of elements by recursive descent, and reads numbers out of
 * their text on request. One position moves forward through the text: ElementAt takes an opening
 * tag, and Content gathers text and calls ElementAt again for each child until the matching
 * closing tag. A false from any step passes straight up, so Parse gives a whole tree or null. Text
 * is copied into the elements, while names remain views of the caller's document.
 */
#include "host/faces/TIVCascadeXml.h"

#include <charconv>
#include <cmath>

namespace {

// Deep enough for any cascade (they nest five levels), shallow enough that a
// hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 32;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    // Skips the declaration, comments and white space before the element.
    std::unique_ptr<TIVCascadeXml::Element> Document() {
        if (!SkipMarkup()) return nullptr;
        auto root = std::make_unique<TIVCascadeXml::Element>();
        // The root is at depth 0. After it only white space, comments and processing instructions
        // may follow, so a second root element makes the result null.
        if (!ElementAt(root.get(), 0) || !SkipMarkup() || m_pos != m_text.size()) return nullptr;
        return root;
    }

private:
    // Needs m_pos no greater than the text's size, since substr throws beyond it; at the very end
    // it compares an empty piece and gives false.
    bool StartsWith(std::string_view prefix) const { return m_text.substr(m_pos, prefix.size()) == prefix; }

    // Moves past `end`; false when the text ends first.
    bool SkipPast(std::string_view end) {
        const size_t at = m_text.find(end, m_pos);
        if (at == std::string_view::npos) return false;
        m_pos = at + end.size();
        return true;
    }

    // White space, comments and processing instructions between elements.
    bool SkipMarkup() {
        for (;;) {
            while (m_pos < m_text.size() && IsSpace(m_text[m_pos])) ++m_pos;
            if (StartsWith("<!--")) {
                if (!SkipPast("-->")) return false;
            } else if (StartsWith("<?")) {
                if (!SkipPast("?>")) return false;
            } else {
                return true;
            }
        }
    }

    std::string_view Name() {
        const size_t begin = m_pos;
        while (m_pos < m_text.size() && !IsSpace(m_text[m_pos]) && m_text[m_pos] != '>' && m_text[m_pos] != '/')
            ++m_pos;
        return m_text.substr(begin, m_pos - begin);
    }

    // Skips attributes (quoted values may hold '>' and '/'); true with `empty`
    // set for an element closed in its opening tag.
    bool TagEnd(bool* empty) {
        // Starts where Name stopped. For <a/> that is the '/', which the test at '>' then finds
        // just before it; the name already read guarantees that there is a character before.
        char quote = 0;
        for (; m_pos < m_text.size(); ++m_pos) {
            const char c = m_text[m_pos];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                *empty = m_text[m_pos - 1] == '/';
                ++m_pos;
                return true;
            }
        }
        return false;
    }

    bool ElementAt(TIVCascadeXml::Element* element, int depth) {
        // Depths 0 to 31 pass, so 32 nested levels are read and a 33rd fails the whole document.
        if (depth >= kMaxDepth || !StartsWith("<")) return false;
        ++m_pos;
        element->name = Name();
        bool empty = false;
        if (element->name.empty() || !TagEnd(&empty)) return false;
        return empty || Content(element, depth);
    }

    bool Content(TIVCascadeXml::Element* element, int depth) {
        for (;;) {
            const size_t open = m_text.find('<', m_pos);
            if (open == std::string_view::npos) return false;
            const std::string_view piece = Trimmed(m_text.substr(m_pos, open - m_pos));
            if (!piece.empty()) {
                // The space keeps numbers on either side of a comment or child apart: "1 2", a
                // comment, then "3" gives "1 2 3", not "1 23".
                if (!element->text.empty()) element->text += ' ';
                element->text.append(piece.data(), piece.size());
            }
            m_pos = open;
            if (StartsWith("<!--")) {
                if (!SkipPast("-->")) return false;
            } else if (StartsWith("</")) {
                m_pos += 2;
                if (Name() != element->name || !StartsWith(">")) return false;
                ++m_pos;
                return true;
            } else {
                // Filled in place: the recursion adds only to the child's own list, so the pointer
                // to it stays valid until it returns.
                element->children.emplace_back();
                if (!ElementAt(&element->children.back(), depth + 1)) return false;
            }
        }
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

}  // namespace

const TIVCascadeXml::Element* TIVCascadeXml::Element::Child(std::string_view childName) const {
    for (const Element& child : children)
        if (child.name == childName) return &child;
    return nullptr;
}

std::string_view TIVCascadeXml::Element::Word() const { return Trimmed(text); }

// Empty text gives true and no numbers, so callers must check the count. On false, the numbers
// before the bad piece remain in the list.
bool TIVCascadeXml::Element::Numbers(std::vector<double>* numbers) const {
    numbers->clear();
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        while (p < end && IsSpace(*p)) ++p;
        if (p == end) break;
        double value = 0;
        const std::from_chars_result read = std::from_chars(p, end, value);
        // from_chars stops at the first character it cannot use, so "1.5x" is refused at the 'x'.
        // It also accepts "inf" and "nan", which isfinite turns away.
        if (read.ec != std::errc() || (read.ptr < end && !IsSpace(*read.ptr)) || !std::isfinite(value))
            return false;
        numbers->push_back(value);
        p = read.ptr;
    }
    return true;
}

bool TIVCascadeXml::Element::Integer(int* value) const {
    const std::string_view word = Word();
    if (word.empty()) return false;
    const std::from_chars_result read = std::from_chars(word.data(), word.data() + word.size(), *value);
    // The whole word must be used up: "24.5" stops at the '.' and gives false, though *value is
    // already 24 by then.
    return read.ec == std::errc() && read.ptr == word.data() + word.size();
}

std::unique_ptr<TIVCascadeXml::Element> TIVCascadeXml::Parse(std::string_view document) {
    return Reader(document).Document();
}
