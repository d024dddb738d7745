/*
 * A recursive-descent parser that moves one position through the text. Value picks a branch by the
 * first character and calls itself for members and items, so nesting in the text becomes nesting
 * of calls. Any error throws with the current offset, and no partial tree is returned.
 */
#include "MiniJson.h"

#include <cstdlib>
#include <stdexcept>

namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : m_text(text) {}

    JsonValue Document() {
        JsonValue value = Value();
        Space();
        // Trailing white space is accepted, anything else is not: "{} x" fails at offset 3.
        if (m_pos != m_text.size()) Fail("text after the document");
        return value;
    }

private:
    [[noreturn]] void Fail(const std::string& what) {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(m_pos));
    }

    void Space() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r' ||
                                         m_text[m_pos] == '\t'))
            ++m_pos;
    }

    // Skips white space even when it returns false, so a failed try may still move the position up
    // to the next token.
    bool Take(char c) {
        Space();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    void Expect(char c) {
        if (!Take(c)) Fail(std::string("expected '") + c + "'");
    }

    bool Word(const char* word) {
        const std::string w(word);
        // Moves on only after a full match, so Value can try the next word from the same place.
        // Near the end of the text compare sees a shorter piece and reports a difference.
        if (m_text.compare(m_pos, w.size(), w) != 0) return false;
        m_pos += w.size();
        return true;
    }

    std::string Text() {
        Expect('"');
        std::string out;
        // Escapes are consumed inside the loop, so an escaped quote does not end the string. The
        // loop also stops at the end of the text, where the final Expect reports the missing
        // quote.
        while (m_pos < m_text.size() && m_text[m_pos] != '"') {
            char c = m_text[m_pos++];
            if (c == '\\') {
                if (m_pos >= m_text.size()) Fail("unfinished escape");
                const char e = m_text[m_pos++];
                if (e == 'n') c = '\n';
                else if (e == 't') c = '\t';
                else if (e == 'r') c = '\r';
                else if (e == 'u') {
                    c = static_cast<char>(std::strtol(m_text.substr(m_pos, 4).c_str(), nullptr, 16));
                    m_pos += 4;
                } else c = e;
            }
            out += c;
        }
        Expect('"');
        return out;
    }

    JsonValue Value() {
        Space();
        JsonValue v;
        if (m_pos >= m_text.size()) Fail("unexpected end");
        const char c = m_text[m_pos];
        if (c == '{') {
            v.kind = JsonValue::Object;
            ++m_pos;
            // The empty object returns here because the loop below demands a key each time round.
            // For the same reason a comma before the closing brace fails in Text.
            if (Take('}')) return v;
            do {
                Space();
                const std::string key = Text();
                Expect(':');
                // A repeated key overwrites the earlier value.
                v.members[key] = Value();
            } while (Take(','));
            Expect('}');
        } else if (c == '[') {
            v.kind = JsonValue::Array;
            ++m_pos;
            if (Take(']')) return v;
            do v.items.push_back(Value());
            while (Take(','));
            Expect(']');
        } else if (c == '"') {
            v.kind = JsonValue::String;
            v.text = Text();
        } else if (Word("true")) {
            v.kind = JsonValue::Bool;
            v.boolean = true;
        } else if (Word("false")) {
            v.kind = JsonValue::Bool;
        } else if (Word("null")) {
            v.kind = JsonValue::Null;
        } else {
            char* end = nullptr;
            v.kind = JsonValue::Number;
            v.number = std::strtod(m_text.c_str() + m_pos, &end);
            // strtod leaves end at the start when it finds no number, which also catches stray
            // characters such as the bracket in "[1,]".
            if (end == m_text.c_str() + m_pos) Fail("unexpected character");
            m_pos = static_cast<size_t>(end - m_text.c_str());
        }
        return v;
    }

    // A reference, so the text must outlive the reader; ParseJson uses the reader within one
    // expression.
    const std::string& m_text;
    size_t m_pos = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
    auto it = members.find(key);
    if (kind != Object || it == members.end()) throw std::runtime_error("JSON: no member '" + key + "'");
    return it->second;
}

const JsonValue& JsonValue::operator[](size_t i) const {
    if (kind != Array || i >= items.size()) throw std::runtime_error("JSON: no item " + std::to_string(i));
    return items[i];
}

JsonValue ParseJson(const std::string& text) { return Reader(text).Document(); }
