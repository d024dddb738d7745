// A minimal JSON reader for tests that check the tool's --json output: parses
// a whole document into a tree of values; throws std::runtime_error on
// malformed text. Objects keep their keys in a map (order is not checked).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

struct JsonValue {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    // Member `key` of an object; throws when absent or not an object.
    const JsonValue& operator[](const std::string& key) const;
    // Item `i` of an array; throws when out of range or not an array.
    const JsonValue& operator[](size_t i) const;
    bool Has(const std::string& key) const { return kind == Object && members.count(key) > 0; }
    int Int() const { return static_cast<int>(number); }
    size_t Size() const { return kind == Array ? items.size() : members.size(); }
};

JsonValue ParseJson(const std::string& text);
