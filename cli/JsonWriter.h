// A small streaming JSON writer for the tool's machine-readable output: objects,
// arrays, numbers, booleans and escaped strings, with commas placed for the
// caller. Not thread-safe; one document per writer.
#pragma once

#include <string>
#include <vector>

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(const std::string& name);
    JsonWriter& Value(const std::string& text);
    JsonWriter& Value(const char* text);
    JsonWriter& Value(long long number);
    JsonWriter& Value(int number) { return Value(static_cast<long long>(number)); }
    JsonWriter& Value(double number);
    JsonWriter& Value(bool flag);

    const std::string& Text() const { return m_text; }

private:
    void BeforeValue();

    std::string m_text;
    std::vector<bool> m_hasItems;   // per open container: whether a comma is due
    bool m_afterKey = false;
};
