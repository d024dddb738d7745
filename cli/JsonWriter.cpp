/*
 * Builds JSON text by appending, with no tree in memory. Keys, values and opening brackets go
 * through BeforeValue, which decides whether a comma is due from a stack holding one flag per open
 * container. The caller keeps the structure right: a Key before each value in an object, and one
 * End of the matching kind for each Begin.
 */
#include "cli/JsonWriter.h"

#include <cmath>
#include <cstdio>

namespace {
std::string Escaped(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    out += escape;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}
}  // namespace

// In an object the comma goes before the key, and the value after it takes none. For
// {"a":1,"b":2}, Key("a") finds the flag false and sets it, 1 merely resets m_afterKey, and
// Key("b") finds the flag true and writes the comma.
void JsonWriter::BeforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasItems.empty()) {
        if (m_hasItems.back()) m_text += ',';
        m_hasItems.back() = true;
    }
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    m_text += '{';
    // Pushed after BeforeValue, so that any comma is settled for the enclosing container and the
    // new one starts without items.
    m_hasItems.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    m_text += '}';
    // The stack must not be empty here, as pop_back on an empty vector is undefined.
    m_hasItems.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    m_text += '[';
    m_hasItems.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    m_text += ']';
    m_hasItems.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(const std::string& name) {
    BeforeValue();
    m_text += Escaped(name) + ':';
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::Value(const std::string& text) {
    BeforeValue();
    m_text += Escaped(text);
    return *this;
}

// Without this overload a string literal would pick Value(bool), since pointer to bool is a
// built-in conversion and beats the one to std::string.
JsonWriter& JsonWriter::Value(const char* text) {
    if (!text) {
        BeforeValue();
        m_text += "null";
        return *this;
    }
    return Value(std::string(text));
}

JsonWriter& JsonWriter::Value(long long number) {
    BeforeValue();
    m_text += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::Value(double number) {
    BeforeValue();
    if (!std::isfinite(number)) {
        m_text += "null";   // JSON has no NaN or infinity
        return *this;
    }
    char text[32];
    // Nine significant digits: 0.1 is written as 0.1, and 1234567.891 as 1234567.89.
    std::snprintf(text, sizeof text, "%.9g", number);
    m_text += text;
    return *this;
}

JsonWriter& JsonWriter::Value(bool flag) {
    BeforeValue();
    m_text += flag ? "true" : "false";
    return *this;
}
